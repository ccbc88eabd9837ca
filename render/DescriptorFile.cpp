/*
 * Reads whole files into a string through a replaceable reader held in one atomic pointer, which
 * starts out as the folder reader.
 */
#include "render/DescriptorFile.h"

#include "platform/win32/Windows.h"

#include <atomic>
#include <cstdio>

namespace Kivo {

namespace {

bool ReadFromFolder(const std::string& path, std::string& contents) {
  return ReadFolderFile(path, contents);
}

std::atomic<DescriptorFileReader> gReader{&ReadFromFolder};

} // namespace

void SetDescriptorFileReader(DescriptorFileReader reader) {
  // Null restores the folder reader, so gReader is never null and ReadDescriptorFile calls it
  // unchecked.
  gReader = reader != nullptr ? reader : &ReadFromFolder;
}

bool ReadFolderFile(const std::string& path, std::string& contents) {
  contents.clear();
  // Through the platform's path mapping: data paths use backslashes and any mix of case.
  std::FILE* file = KivoFileOpen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    contents.append(buffer, count);
  }
  // fread returns 0 at the end and on an error alike; after an error `contents` keeps what was
  // read.
  bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

bool ReadDescriptorFile(const std::string& path, std::string& contents) {
  contents.clear();
  return gReader.load()(path, contents);
}

} // namespace Kivo
