// Mounts the input as a pack and reads every entry by each of the ways the file layer offers.
#include "fuzz/support/FuzzSupport.h"
#include "resources/PakInterface.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void ReadEntry(PakInterface& pak, const std::string& name) {
  PakFile* file = pak.Open(name.c_str(), "rb");
  if (file == nullptr) {
    return;
  }
  std::vector<char> chunk(97);
  while (pak.Read(chunk.data(), 1, chunk.size(), file) == chunk.size()) {
  }
  pak.Seek(file, 0, SEEK_SET);
  int count = 0;
  for (int c = pak.GetChar(file); c >= 0; c = pak.GetChar(file)) {
    if (++count % 5 == 0) {
      pak.UngetChar(c, file);
      pak.GetChar(file);
    }
  }
  pak.Seek(file, -7, SEEK_END);
  pak.Tell(file);
  while (pak.GetLine(chunk.data(), static_cast<int>(chunk.size()), file) != nullptr) {
  }
  pak.Close(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteInput("input.pak", data, size);
  PakInterface pak;
  if (!pak.MountPak(path)) {
    return 0;
  }
  PakFindState state;
  state.pattern = "*";
  WIN32_FIND_DATAA found;
  for (int listed = 0; listed < 64 && pak.MatchNextEntry(&state, &found); ++listed) {
    ReadEntry(pak, state.lastKey);
  }
  return 0;
}
