#include "render/DescriptorFile.h"

#include <atomic>
#include <fstream>
#include <iterator>

namespace Kivo {

namespace {

bool ReadFromFolder(const std::string& path, std::string& contents) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return false;
  }
  contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

std::atomic<DescriptorFileReader> gReader{&ReadFromFolder};

} // namespace

void SetDescriptorFileReader(DescriptorFileReader reader) {
  gReader = reader != nullptr ? reader : &ReadFromFolder;
}

bool ReadDescriptorFile(const std::string& path, std::string& contents) {
  contents.clear();
  return gReader.load()(path, contents);
}

} // namespace Kivo
