/*
 * Copies a file opened through the pack layer into a string, and installs that routine for font
 * descriptors.
 */
#include "resources/PakDescriptorReader.h"

#include "render/DescriptorFile.h"
#include "resources/PakFile.h"

namespace Kivo {

bool ReadDescriptorThroughPak(const std::string& path, std::string& contents) {
  contents.clear();
  PakFile* file = PakFileOpen(path.c_str(), "r");
  if (file == nullptr) {
    return false;
  }
  char buffer[4096];
  std::size_t count = 0;
  // The last block may be short, so count, not the buffer size, sets how much is appended.
  while ((count = PakFileRead(buffer, 1, sizeof(buffer), file)) > 0) {
    contents.append(buffer, count);
  }
  PakFileClose(file);
  return true;
}

void InstallPakDescriptorReader() {
  SetDescriptorFileReader(&ReadDescriptorThroughPak);
}

} // namespace Kivo
