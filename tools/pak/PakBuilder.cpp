/*
 * Turns a folder into a pack file and reads such a file back. CollectFolder lists and vets the
 * files, BuildPack writes the header, the table and then the data in the same order, and CheckPack
 * reads the result through ReadPackTable before it is renamed into place. The table stores sizes
 * but no offsets, so an entry's place follows from the sizes of those before it, and table and
 * data must keep one order. The whole file, header included, is XORed with a single byte. A
 * refusal is a false return with a text in error.
 */
#include "tools/pak/PakBuilder.h"

#include "resources/PakFile.h"
#include "resources/PakInterface.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace KivoPak {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFileTimeEpoch = 11644473600ull; // 1601 to 1970, seconds
// The largest value a 32-bit size field can hold. It limits the whole pack, table included, as
// well as a single file.
constexpr std::uint64_t kMaxPackBytes = 0xFFFFFFFFull;

std::string Upper(std::string text) {
  for (char& c : text) {
    // The step through unsigned char is needed because std::toupper is undefined for negative
    // values, which bytes above 127 can be as plain char.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

// Lowest byte first, whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// Reverses PutU32 by starting at the highest byte. It does not check the length, so callers must
// know that four bytes exist from at.
std::uint32_t GetU32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// XOR undoes itself, so the same call scrambles and restores; a value of 0 changes nothing.
void Scramble(std::string& bytes, std::uint8_t value) {
  for (char& c : bytes) {
    c = static_cast<char>(static_cast<std::uint8_t>(c) ^ value);
  }
}

bool ReadFile(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The header, the table and the flags byte that ends it.
std::string Table(const std::vector<Entry>& entries) {
  std::string out;
  PutU32(out, kPakMagic);
  PutU32(out, kPakVersion);
  // An entry takes 2 + name length + 12 bytes. A single file "a.txt" gives 8 + 19 + 1 = 28 bytes,
  // so its data starts at 28.
  for (const Entry& entry : entries) {
    out += '\0';
    // One byte of length is the reason CollectFolder refuses names over 255 bytes; 256 would be
    // stored as 0.
    out += static_cast<char>(entry.name.size());
    out += entry.name;
    PutU32(out, static_cast<std::uint32_t>(entry.size));
    PutU32(out, entry.timeLow);
    PutU32(out, entry.timeHigh);
  }
  out += static_cast<char>(kPakEndOfTableFlag);
  return out;
}

// The program's own reader must see the same entries with the same bytes.
bool CheckByMounting(const fs::path& pack, const std::vector<Entry>& entries, std::string& error) {
  if (gPakInterface == nullptr || !gPakInterface->MountPak(pack.string())) {
    error = "the program cannot mount " + pack.string();
    return false;
  }
  for (const Entry& entry : entries) {
    std::string expected;
    if (!ReadFile(entry.source, expected)) {
      error = "cannot read " + entry.source.string();
      return false;
    }
    // The pack's own name is mounted too; a disk file of the same name must not answer instead.
    PakFile* file = PakFileOpen(entry.name.c_str(), "rb");
    // One byte more than expected, so that an entry that is too long shows: for a 10-byte source,
    // an 11th byte read makes the strings differ.
    std::string got(expected.size() + 1, '\0');
    const std::size_t read = file != nullptr ? PakFileRead(got.data(), 1, got.size(), file) : 0;
    if (file != nullptr) {
      PakFileClose(file);
    }
    got.resize(read);
    if (got != expected) {
      error = "the mounted pack gives other bytes for " + entry.name;
      return false;
    }
  }
  return true;
}

} // namespace

bool CollectFolder(const fs::path& folder, std::vector<Entry>& entries, std::string& error) {
  entries.clear();
  std::error_code code;
  if (!fs::is_directory(folder, code)) {
    error = folder.string() + " is not a folder";
    return false;
  }
  std::map<std::string, std::string> keys; // upper-cased name -> name
  for (auto it = fs::recursive_directory_iterator(folder, code);
       !code && it != fs::recursive_directory_iterator(); it.increment(code)) {
    const fs::directory_entry& item = *it;
    // Folders get no entry of their own, so an empty one leaves no trace in the pack.
    if (item.is_directory(code)) {
      continue;
    }
    const std::string relative = fs::relative(item.path(), folder, code).generic_string();
    if (!item.is_regular_file(code)) {
      error = relative + ": not a plain file";
      return false;
    }
    // Has to come before the replace below: afterwards a file "a\b" and a file "b" in folder "a"
    // would have the same name.
    if (relative.find('\\') != std::string::npos) {
      error = relative + ": a name with \"\\\" in it would read as a folder";
      return false;
    }
    Entry entry;
    entry.name = relative;
    std::replace(entry.name.begin(), entry.name.end(), '/', '\\');
    if (entry.name.size() > 255) {
      error = relative + ": the name is longer than 255 bytes";
      return false;
    }
    entry.size = item.file_size(code);
    if (code || entry.size > kMaxPackBytes) {
      error = relative + ": too large for a pack entry (at most 4 GiB - 1 bytes)";
      return false;
    }
    struct stat info {};
    if (stat(item.path().c_str(), &info) != 0) {
      error = relative + ": cannot read its write time";
      return false;
    }
    // Counts steps of 100 ns since 1601: 1970-01-01 00:00:00 gives 116444736000000000. The table
    // holds the count as two 32-bit halves.
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(info.st_mtim.tv_sec) + kFileTimeEpoch) * 10000000ull +
        static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 100u;
    entry.timeLow = static_cast<std::uint32_t>(ticks & 0xFFFFFFFFu);
    entry.timeHigh = static_cast<std::uint32_t>(ticks >> 32);
    entry.source = item.path();
    // emplace leaves an existing key alone, so known is the file met first: after "A.txt", "a.txt"
    // maps to the same key and is refused.
    const auto [known, inserted] = keys.emplace(Upper(entry.name), entry.name);
    if (!inserted) {
      error = entry.name + " and " + known->second + " differ only in case; one would hide the other";
      return false;
    }
    entries.push_back(std::move(entry));
  }
  if (code) {
    error = folder.string() + ": " + code.message();
    return false;
  }
  // Directory order is unspecified; sorting makes the table's order depend on the names alone.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

bool BuildPack(const std::vector<Entry>& entries, const fs::path& out, const Options& options,
               std::string& error) {
  std::string table = Table(entries);
  std::uint64_t total = table.size();
  for (const Entry& entry : entries) {
    total += entry.size;
  }
  if (total > kMaxPackBytes) {
    error = "the pack would be 4 GiB or more, which the format cannot address";
    return false;
  }
  const fs::path temporary = out.string() + ".partial";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) {
      error = "cannot create " + temporary.string();
      return false;
    }
    Scramble(table, options.scramble);
    file.write(table.data(), static_cast<std::streamsize>(table.size()));
    for (const Entry& entry : entries) {
      std::string data;
      // The table already states entry.size, so a source that grew or shrank since it was
      // collected would shift the data of the entries after it.
      if (!ReadFile(entry.source, data) || data.size() != entry.size) {
        error = entry.source.string() + " could not be read whole (did it change?)";
        file.close();
        fs::remove(temporary);
        return false;
      }
      Scramble(data, options.scramble);
      file.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    file.close();
    // Tested after close, because close writes out what is still buffered and can fail at that
    // point, as on a full disk.
    if (!file) {
      error = "cannot write " + temporary.string();
      fs::remove(temporary);
      return false;
    }
  }
  if (!CheckPack(temporary, entries, options, error)) {
    fs::remove(temporary);
    return false;
  }
  std::error_code code;
  fs::rename(temporary, out, code);
  if (code) {
    error = "cannot put the pack in place: " + code.message();
    fs::remove(temporary);
    return false;
  }
  return true;
}

bool ReadPackTable(const fs::path& pack, const Options& options, std::vector<Entry>& entries,
                   std::string& error) {
  entries.clear();
  std::string bytes;
  if (!ReadFile(pack, bytes)) {
    error = "cannot read " + pack.string();
    return false;
  }
  Scramble(bytes, options.scramble);
  // Nine bytes make the smallest pack: magic, version and the end flag of an empty table.
  if (bytes.size() < 9 || GetU32(bytes, 0) != kPakMagic || GetU32(bytes, 4) != kPakVersion) {
    error = pack.string() + " is not a pack (or uses another scramble byte)";
    return false;
  }
  std::size_t at = 8;
  // Counted from the start of the data, which is known only once the end flag is found; the loop
  // after the table adds that start. For the lone "a.txt" this is 0 first and 28 in the end.
  std::uint64_t offset = 0;
  for (;;) {
    if (at >= bytes.size()) {
      error = "the table runs past the end of the file";
      return false;
    }
    if ((static_cast<std::uint8_t>(bytes[at]) & kPakEndOfTableFlag) != 0) {
      ++at;
      break;
    }
    if (at + 2 > bytes.size()) {
      error = "the table runs past the end of the file";
      return false;
    }
    const std::size_t length = static_cast<std::uint8_t>(bytes[at + 1]);
    // The name and the twelve bytes of size and times must all fit before they are read.
    if (at + 2 + length + 12 > bytes.size()) {
      error = "the table runs past the end of the file";
      return false;
    }
    Entry entry;
    entry.name = bytes.substr(at + 2, length);
    entry.size = GetU32(bytes, at + 2 + length);
    entry.timeLow = GetU32(bytes, at + 6 + length);
    entry.timeHigh = GetU32(bytes, at + 10 + length);
    entry.offset = offset;
    offset += entry.size;
    entries.push_back(std::move(entry));
    at += 2 + length + 12;
  }
  for (Entry& entry : entries) {
    entry.offset += at;
  }
  // Here offset is the sum of all sizes, so one test bounds every entry. CheckPack relies on it,
  // as std::string::compare throws when its start lies past the end.
  if (at + offset > bytes.size()) {
    error = "the entries' data runs past the end of the file";
    return false;
  }
  return true;
}

bool CheckPack(const fs::path& pack, const std::vector<Entry>& entries, const Options& options,
               std::string& error) {
  std::vector<Entry> stored;
  if (!ReadPackTable(pack, options, stored, error)) {
    return false;
  }
  if (stored.size() != entries.size()) {
    error = "the pack holds another number of entries than was written";
    return false;
  }
  std::string bytes;
  ReadFile(pack, bytes);
  Scramble(bytes, options.scramble);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string expected;
    if (stored[i].name != entries[i].name || stored[i].size != entries[i].size ||
        stored[i].timeLow != entries[i].timeLow || stored[i].timeHigh != entries[i].timeHigh ||
        !ReadFile(entries[i].source, expected) ||
        bytes.compare(stored[i].offset, stored[i].size, expected) != 0) {
      error = "the pack does not give back " + entries[i].name;
      return false;
    }
  }
  // Mounting is tried just for packs with the program's own scramble byte; for another byte the
  // comparison above decides.
  return options.scramble != kPakScrambleValue || CheckByMounting(pack, entries, error);
}

std::string ListPack(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& entry : entries) {
    // Undoes the sum made in CollectFolder; parts of a second are dropped.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(entry.timeHigh) << 32) | entry.timeLow;
    const auto seconds = static_cast<std::time_t>(ticks / 10000000ull - kFileTimeEpoch);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // The longest name gives 12 + 2 + 19 + 2 + 255 + 1 = 291 characters, which fits.
    char line[400];
    char when[32];
    std::strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S", &utc);
    std::snprintf(line, sizeof(line), "%12llu  %s  %s\n", static_cast<unsigned long long>(entry.size), when,
                  entry.name.c_str());
    out += line;
  }
  return out;
}

} // namespace KivoPak
