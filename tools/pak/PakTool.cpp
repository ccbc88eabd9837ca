// kivo-pak: packs a folder into a pack file the program mounts, and lists a pack.
//   kivo-pak pack FOLDER OUT.pak [--scramble N]
//   kivo-pak list PACK.pak [--scramble N]
// N is the scramble byte (decimal or 0x hexadecimal); the default is the program's.
#include "tools/pak/PakBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: kivo-pak pack FOLDER OUT.pak [--scramble N]\n"
                       "       kivo-pak list PACK.pak [--scramble N]\n");
  return 2;
}

bool ParseByte(const std::string& text, std::uint8_t& value) {
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || parsed > 255) {
    return false;
  }
  value = static_cast<std::uint8_t>(parsed);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  KivoPak::Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--scramble") {
      if (i + 1 >= args.size() || !ParseByte(args[i + 1], options.scramble)) {
        return Usage();
      }
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      --i;
    }
  }
  std::string error;
  if (args.size() == 3 && args[0] == "pack") {
    std::vector<KivoPak::Entry> entries;
    if (!KivoPak::CollectFolder(args[1], entries, error) ||
        !KivoPak::BuildPack(entries, args[2], options, error)) {
      std::fprintf(stderr, "kivo-pak: %s\n", error.c_str());
      return 1;
    }
    std::printf("kivo-pak: %zu files packed into %s\n", entries.size(), args[2].c_str());
    return 0;
  }
  if (args.size() == 2 && args[0] == "list") {
    std::vector<KivoPak::Entry> entries;
    if (!KivoPak::ReadPackTable(args[1], options, entries, error)) {
      std::fprintf(stderr, "kivo-pak: %s\n", error.c_str());
      return 1;
    }
    std::fputs(KivoPak::ListPack(entries).c_str(), stdout);
    return 0;
  }
  return Usage();
}
