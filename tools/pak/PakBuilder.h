// Building and reading pack files: a folder's files become entries named with "\" separators, in
// byte order of their names, stamped with the files' write times.
#pragma once

#include "resources/PakFormat.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace KivoPak {

struct Entry {
  std::string name; // as stored: relative, "\" between folders
  std::uint64_t size = 0;
  std::uint32_t timeLow = 0;
  std::uint32_t timeHigh = 0;
  std::filesystem::path source; // the file it was made from (packing only)
  std::uint64_t offset = 0;     // of its data in the pack (reading only)
};

struct Options {
  std::uint8_t scramble = kPakScrambleValue;
};

// The files under `folder`, sorted. False with a message for anything the format cannot hold: a
// name over 255 bytes or with a "\" of its own, two names that differ only in case (the later
// would hide the earlier), a file of 4 GiB or more, something that is not a plain file.
bool CollectFolder(const std::filesystem::path& folder, std::vector<Entry>& entries, std::string& error);

// Writes the pack beside `out`, checks it by reading every entry back (and, with the program's
// scramble byte, by mounting it as the program does), and only then puts it in place; a pack that
// would reach 4 GiB is refused. An existing file at `out` is kept on any failure.
bool BuildPack(const std::vector<Entry>& entries, const std::filesystem::path& out, const Options& options,
               std::string& error);

// The table of a pack; false with a message for a file that is not one or is damaged.
bool ReadPackTable(const std::filesystem::path& pack, const Options& options, std::vector<Entry>& entries,
                   std::string& error);

// Reads the entries of a pack back and compares them with their sources.
bool CheckPack(const std::filesystem::path& pack, const std::vector<Entry>& entries, const Options& options,
               std::string& error);

// One line per entry: size, write time (UTC), name.
std::string ListPack(const std::vector<Entry>& entries);

} // namespace KivoPak
