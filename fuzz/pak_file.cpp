// Mounts the input as a pack and reads every entry by each of the ways the file layer offers. Text
// read with ungets must come out as it does from a folder file holding the entry's bytes.
#include "fuzz/support/FuzzSupport.h"
#include "resources/PakInterface.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string ReadRest(PakInterface& pak, PakFile* file) {
  std::string out;
  char chunk[97];
  std::size_t count = 0;
  while ((count = pak.Read(chunk, 1, sizeof(chunk), file)) > 0) {
    out.append(chunk, count);
  }
  return out;
}

// Reads `reads` characters, ungets them all, then reads the rest as bytes.
std::string ReadAfterUngets(PakInterface& pak, PakFile* file, int reads) {
  std::vector<int> got;
  for (int i = 0; i < reads; ++i) {
    got.push_back(pak.GetChar(file));
  }
  for (auto c = got.rbegin(); c != got.rend(); ++c) {
    pak.UngetChar(*c, file);
  }
  return ReadRest(pak, file);
}

void ReadEntry(PakInterface& pak, const std::string& name, const std::string& folderCopy) {
  PakFile* file = pak.Open(name.c_str(), "r");
  if (file == nullptr) {
    return;
  }
  const std::string bytes = ReadRest(pak, file);
  fuzz::WriteInput(folderCopy, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  PakFile* copy = pak.Open((fuzz::Folder() + folderCopy).c_str(), "r");
  if (copy == nullptr) {
    __builtin_trap();
  }
  for (int reads = 1; reads <= 3; ++reads) {
    pak.Seek(file, 0, SEEK_SET);
    pak.Seek(copy, 0, SEEK_SET);
    if (ReadAfterUngets(pak, file, reads) != ReadAfterUngets(pak, copy, reads)) {
      __builtin_trap();
    }
  }
  pak.Close(copy);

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
  char line[61];
  while (pak.GetLine(line, static_cast<int>(sizeof(line)), file) != nullptr) {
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
    ReadEntry(pak, state.lastKey, "entry.bin");
  }
  return 0;
}
