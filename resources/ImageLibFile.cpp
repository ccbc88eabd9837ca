#include "resources/ImageLibFile.h"

#include "platform/win32/Windows.h"

#include <cstdio>

namespace ImageLib {

namespace {

FILE* FileOf(void* handle) {
  return static_cast<FILE*>(handle);
}

} // namespace

bool ImageFile::Open(const std::string& path) {
  Close();
  mHandle = KivoFileOpen(path.c_str(), "rb");
  return mHandle != nullptr;
}

void ImageFile::Close() {
  if (mHandle != nullptr) {
    std::fclose(FileOf(mHandle));
    mHandle = nullptr;
  }
}

std::size_t ImageFile::Read(void* buffer, std::size_t bytes) {
  if (mHandle == nullptr || bytes == 0) {
    return 0;
  }
  return std::fread(buffer, 1, bytes, FileOf(mHandle));
}

int ImageFile::GetByte() {
  if (mHandle == nullptr) {
    return -1;
  }
  const int c = std::fgetc(FileOf(mHandle));
  return c == EOF ? -1 : c;
}

bool ImageFile::Seek(std::int64_t offset) {
  return mHandle != nullptr && offset >= 0 && offset <= 0x7FFFFFFF &&
         std::fseek(FileOf(mHandle), static_cast<long>(offset), SEEK_SET) == 0;
}

std::int64_t ImageFile::Size() {
  if (mHandle == nullptr) {
    return -1;
  }
  FILE* file = FileOf(mHandle);
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) {
    return -1;
  }
  const long size = std::ftell(file);
  std::fseek(file, here, SEEK_SET);
  return size;
}

} // namespace ImageLib
