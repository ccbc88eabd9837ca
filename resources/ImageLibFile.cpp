/*
 * Wraps one pack-layer handle so that the readers can open, read, seek and measure a file without
 * handling errors themselves: with nothing open, reads give 0 bytes, Seek gives false and Size
 * gives -1. Open closes the previous file first, so one object can serve several files in turn.
 */
#include "resources/ImageLibFile.h"

#include "resources/PakFile.h"

#include <cstdio>

namespace ImageLib {

bool ImageFile::Open(const std::string& path) {
  Close();
  mHandle = PakFileOpen(path.c_str(), "rb");
  return mHandle != nullptr;
}

void ImageFile::Close() {
  if (mHandle != nullptr) {
    PakFileClose(mHandle);
    mHandle = nullptr;
  }
}

std::size_t ImageFile::Read(void* buffer, std::size_t bytes) {
  if (mHandle == nullptr || bytes == 0) {
    return 0;
  }
  return PakFileRead(buffer, 1, bytes, mHandle);
}

// A binary read: the character read of a pack skips bytes that read as carriage returns.
int ImageFile::GetByte() {
  unsigned char byte = 0;
  return Read(&byte, 1) == 1 ? byte : -1;
}

bool ImageFile::Seek(std::int64_t offset) {
  // The upper bound keeps the cast to long from changing the offset where long has 32 bits.
  return mHandle != nullptr && offset >= 0 && offset <= 0x7FFFFFFF &&
         PakFileSeek(mHandle, static_cast<long>(offset), SEEK_SET) == 0;
}

std::int64_t ImageFile::Size() {
  if (mHandle == nullptr) {
    return -1;
  }
  PakFile* file = mHandle;
  const long here = PakFileTell(file);
  if (here < 0 || PakFileSeek(file, 0, SEEK_END) != 0) {
    return -1;
  }
  const long size = PakFileTell(file);
  PakFileSeek(file, here, SEEK_SET);
  return size;
}

} // namespace ImageLib
