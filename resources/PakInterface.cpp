/*
 * Mounts pack files as read-only mappings and serves their entries through calls shaped like the C
 * library's. MountPak checks a pack's whole table, then adds its entries to one map keyed by
 * upper-cased name; Open looks names up there and otherwise opens the folder file. The handle it
 * returns steers the later calls: with an entry, bytes come from the mapped view and are
 * descrambled as they are read; without one, the C library does the work. Handles point into the
 * map, so the interface must outlive them.
 */
#include "resources/PakInterface.h"

#include "framework/Common.h"
#include "resources/PakFormat.h"
#include "resources/PakPath.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace {
// One value serves all packs and is applied at each read, so changing it also changes what already
// mounted packs yield.
std::atomic<std::uint8_t> gPakScrambleByte{kPakScrambleValue};
} // namespace

std::uint8_t GetPakScrambleByte() {
  return gPakScrambleByte.load();
}

void SetPakScrambleByte(std::uint8_t value) {
  gPakScrambleByte.store(value);
}

namespace {

// Constant-initialised, so interfaces built by static constructors of any file find it ready.
std::atomic<PakInterface*> gRegisteredInterface{nullptr};

// A pack being mounted; closes what it holds unless it is handed over.
struct PakMapping {
  MountedPak pak;
  // Undoes the steps of MountPak in reverse order; the tests let it run after a failure at any
  // step.
  ~PakMapping() {
    if (pak.view != nullptr) {
      UnmapViewOfFile(pak.view);
    }
    if (pak.mapping != nullptr) {
      CloseHandle(pak.mapping);
    }
    if (pak.file != INVALID_HANDLE_VALUE) {
      CloseHandle(pak.file);
    }
  }
  MountedPak Release() {
    MountedPak taken = pak;
    // With the default empty handles back in place, the destructor closes nothing and the returned
    // copy is the sole owner.
    pak = MountedPak{};
    return taken;
  }
};

// Reads descrambled fields from the view; every read is bounded by the file's size.
class TableReader {
public:
  TableReader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}

  bool Bytes(void* out, std::size_t count) {
    // mOffset never exceeds mSize, so the subtraction cannot wrap, whereas mOffset + count could.
    if (count > mSize - mOffset) {
      return false;
    }
    auto* target = static_cast<std::uint8_t*>(out);
    const std::uint8_t scramble = GetPakScrambleByte();
    for (std::size_t i = 0; i < count; ++i) {
      target[i] = mData[mOffset + i] ^ scramble;
    }
    mOffset += count;
    return true;
  }
  bool U8(std::uint8_t& value) { return Bytes(&value, 1); }
  bool U32(std::uint32_t& value) {
    std::uint8_t b[4];
    if (!Bytes(b, 4)) {
      return false;
    }
    // Little-endian: C0 4A C0 BA gives 0xBAC04AC0. The cast keeps the top byte from being shifted
    // into an int's sign bit.
    value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return true;
  }
  std::size_t Offset() const { return mOffset; }

private:
  const std::uint8_t* mData;
  std::size_t mSize;
  std::size_t mOffset = 0;
};

// Case is ignored, but "r+" and "wb" do not match and so go to the folder.
bool IsPackMode(const char* mode) {
  std::string upper = Kivo::ToUpper(mode);
  return upper == "R" || upper == "RB" || upper == "RT";
}

} // namespace

PakInterface* gPakInterface = new (std::nothrow) PakInterface();

PakInterface* FindPakInterface() {
  return gRegisteredInterface.load(std::memory_order_acquire);
}

// Registers only if the slot is still null, so a second interface leaves the first in place. This
// happens in the body, when the members are already built.
PakInterface::PakInterface() {
  PakInterface* none = nullptr;
  gRegisteredInterface.compare_exchange_strong(none, this, std::memory_order_acq_rel);
}

// Clears the slot only if it holds this object; after that the PakFile functions fall back to the
// C library. Unregistering comes before the views are unmapped.
PakInterface::~PakInterface() {
  PakInterface* self = this;
  gRegisteredInterface.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  for (MountedPak& pak : mPaks) {
    UnmapViewOfFile(pak.view);
    CloseHandle(pak.mapping);
    CloseHandle(pak.file);
  }
}

bool PakInterface::MountPak(const std::string& fileName) {
  PakMapping mapping;
  mapping.pak.file = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (mapping.pak.file == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD sizeHigh = 0;
  const DWORD size = GetFileSize(mapping.pak.file, &sizeHigh);
  // Entry offsets are ints.
  if (size == INVALID_FILE_SIZE || sizeHigh != 0 || size == 0 || size > static_cast<DWORD>(INT_MAX)) {
    return false;
  }
  mapping.pak.mapping = CreateFileMappingA(mapping.pak.file, nullptr, PAGE_READONLY, 0, size, nullptr);
  if (mapping.pak.mapping == nullptr) {
    return false;
  }
  mapping.pak.view =
      static_cast<const std::uint8_t*>(MapViewOfFile(mapping.pak.mapping, FILE_MAP_READ, 0, 0, 0));
  if (mapping.pak.view == nullptr) {
    return false;
  }
  mapping.pak.size = size;

  TableReader reader(mapping.pak.view, size);
  std::uint32_t magic = 0;
  std::uint32_t version = 0;
  // A pack scrambled with another byte fails here, as its magic comes out as a different number.
  if (!reader.U32(magic) || !reader.U32(version) || magic != kPakMagic || version != kPakVersion) {
    return false;
  }

  // The whole table is read and checked before anything is added, so a bad pack leaves no trace.
  std::vector<PakEntry> table;
  // The sum of the sizes so far, which is the next entry's start within the data. It is checked
  // against the file size after each entry, so the casts to int stay in range.
  std::uint64_t running = 0;
  for (;;) {
    std::uint8_t flags = 0;
    if (!reader.U8(flags)) {
      return false;
    }
    if ((flags & kPakEndOfTableFlag) != 0) {
      break;
    }
    std::uint8_t nameLength = 0;
    char name[256];
    std::uint32_t entrySize = 0;
    PakEntry entry;
    if (!reader.U8(nameLength) || !reader.Bytes(name, nameLength) || !reader.U32(entrySize) ||
        !reader.U32(entry.fileTime.dwLowDateTime) || !reader.U32(entry.fileTime.dwHighDateTime)) {
      return false;
    }
    entry.name.assign(name, nameLength);
    entry.start = static_cast<int>(running);
    entry.size = static_cast<int>(std::min<std::uint32_t>(entrySize, INT_MAX));
    running += entrySize;
    if (running > size) {
      return false;
    }
    table.push_back(std::move(entry));
  }
  // The reader has just passed the end flag, so its offset is where the data begins. Two entries
  // with five-letter names make 8 + 2 * 19 + 1 = 47 bytes; with sizes 10 and 20 they start at 47
  // and 57, and the file needs at least 77 bytes.
  const std::uint64_t headerLength = reader.Offset();
  if (headerLength + running > size) {
    return false;
  }

  // List elements do not move, so entries can keep this pointer while further packs are mounted.
  MountedPak* pak = &mPaks.emplace_back(mapping.Release());
  PakEntry& own = mEntries[Kivo::ToUpper(fileName)];
  // The pack itself becomes an entry too, covering the whole file from offset 0.
  own = PakEntry{pak, fileName, FILETIME{}, 0, static_cast<int>(size)};
  for (PakEntry& entry : table) {
    entry.pak = pak;
    entry.start += static_cast<int>(headerLength);
    std::string key = Kivo::ToUpper(entry.name);
    // An existing name is replaced, so the pack mounted last wins.
    mEntries[key] = std::move(entry);
  }
  return true;
}

PakFile* PakInterface::OpenWide(const wchar_t*, const wchar_t*) {
  return nullptr;
}

PakFile* PakInterface::Open(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr) {
    return nullptr;
  }
  if (IsPackMode(mode)) {
    const std::string key = NormalizePakPath(name);
    // A key over the limit skips the lookup and is tried in the folder, like a name no pack has.
    if (key.size() <= kPakMaxKeyLength) {
      auto found = mEntries.find(key);
      if (found != mEntries.end()) {
        return new PakFile{&found->second, 0, nullptr};
      }
    }
  }
  std::FILE* file = KivoFileOpen(name, mode);
  if (file == nullptr) {
    return nullptr;
  }
  return new PakFile{nullptr, 0, file};
}

int PakInterface::Close(PakFile* file) {
  if (file == nullptr) {
    return 0;
  }
  // An entry's handle owns no file; the mapping stays with the interface.
  if (file->entry == nullptr && file->file != nullptr) {
    std::fclose(file->file);
  }
  delete file;
  return 0;
}

int PakInterface::Seek(PakFile* file, long offset, int origin) {
  if (file == nullptr) {
    return -1;
  }
  if (file->entry == nullptr) {
    return std::fseek(file->file, offset, origin);
  }
  const long long size = file->entry->size;
  long long position = file->position;
  switch (origin) {
  case SEEK_SET:
    position = offset;
    break;
  case SEEK_CUR:
    position += offset;
    break;
  case SEEK_END:
    position = size + offset;
    break;
  default:
    break;
  }
  // Out-of-range targets are clamped, not refused: in an entry of 100 bytes, SEEK_END with -30
  // gives 70, and SEEK_CUR with 50 from there gives 100, not 120. Read relies on the position
  // staying within 0..size.
  file->position = static_cast<int>(std::clamp(position, 0LL, size));
  file->charReadCount = 0;
  return 0;
}

long PakInterface::Tell(PakFile* file) {
  if (file == nullptr) {
    return -1;
  }
  if (file->entry == nullptr) {
    return std::ftell(file->file);
  }
  return file->position;
}

std::size_t PakInterface::Read(void* buffer, std::size_t elementSize, std::size_t count, PakFile* file) {
  if (file == nullptr || buffer == nullptr || elementSize == 0 || count == 0) {
    return 0;
  }
  if (file->entry == nullptr) {
    return std::fread(buffer, elementSize, count, file->file);
  }
  const PakEntry& entry = *file->entry;
  const std::size_t available = static_cast<std::size_t>(entry.size - file->position);
  // Dividing avoids overflow in elementSize * count. With 10 bytes left, 3 elements of 4 exceed 10
  // / 4 = 2, so all 10 bytes are copied and the result is 2 whole elements; the position still
  // moves by 10.
  const std::size_t bytes = count > available / elementSize ? available : elementSize * count;
  const std::uint8_t* source = entry.pak->view + entry.start + file->position;
  auto* target = static_cast<std::uint8_t*>(buffer);
  const std::uint8_t scramble = GetPakScrambleByte();
  for (std::size_t i = 0; i < bytes; ++i) {
    target[i] = source[i] ^ scramble;
  }
  file->position += static_cast<int>(bytes);
  file->charReadCount = 0;
  return bytes / elementSize;
}

int PakInterface::GetChar(PakFile* file) {
  if (file == nullptr) {
    return -1;
  }
  if (file->entry == nullptr) {
    return std::fgetc(file->file);
  }
  const PakEntry& entry = *file->entry;
  const int start = file->position;
  auto remember = [file, start](bool reachedEnd) {
    auto& reads = file->charReads;
    // When the array is full, the oldest read is dropped to make room for this one.
    if (file->charReadCount == static_cast<int>(reads.size())) {
      std::copy(reads.begin() + 1, reads.end(), reads.begin());
      --file->charReadCount;
    }
    reads[static_cast<std::size_t>(file->charReadCount++)] = {start, reachedEnd};
  };
  // In "a\r\nb" from position 1, the carriage return is skipped, '\n' is returned and the position
  // becomes 3; the remembered start 1 lets UngetChar return to before the '\r'.
  while (file->position < entry.size) {
    const std::uint8_t c = entry.pak->view[entry.start + file->position++] ^ GetPakScrambleByte();
    if (c != '\r') {
      remember(false);
      return c;
    }
  }
  // A read that was already at the end moved nothing, so there is nothing to remember.
  if (file->position != start) {
    remember(true);
  }
  return -1;
}

int PakInterface::UngetChar(int character, PakFile* file) {
  if (file == nullptr) {
    return -1;
  }
  if (file->entry == nullptr) {
    return std::ungetc(character, file->file);
  }
  // Only the position moves back: the next read gives the entry's own byte again. It goes back to
  // where that read began, so the carriage returns it skipped are read again (by Read too), as
  // they are from a folder file; beyond the reads remembered, one byte back.
  const PakFile::CharRead* last =
      file->charReadCount > 0 ? &file->charReads[static_cast<std::size_t>(file->charReadCount - 1)] : nullptr;
  if (character == -1) {
    // As ungetc: the end is not pushed back, but carriage returns skipped to reach it are.
    if (last != nullptr && last->reachedEnd) {
      file->position = last->start;
      --file->charReadCount;
    }
    return -1;
  }
  if (last != nullptr) {
    file->position = last->start;
    --file->charReadCount;
  } else {
    // Stops at 0, so an unget at the start stays inside the entry.
    file->position = std::max(file->position - 1, 0);
  }
  return character;
}

wchar_t* PakInterface::GetWideLine(wchar_t* buffer, int, PakFile*) {
  return buffer;
}

// Works like fgets, but drops carriage returns from entries: "ab\r\ncd" gives "ab\n", then "cd".
// One place is kept for the terminator, so with length 4 the line "abcdef\n" arrives as "abc",
// "def" and "\n".
char* PakInterface::GetLine(char* buffer, int length, PakFile* file) {
  if (file == nullptr || buffer == nullptr || length <= 0) {
    return nullptr;
  }
  if (file->entry == nullptr) {
    return std::fgets(buffer, length, file->file);
  }
  const PakEntry& entry = *file->entry;
  int stored = 0;
  while (stored < length - 1 && file->position < entry.size) {
    const char c = static_cast<char>(entry.pak->view[entry.start + file->position++] ^ GetPakScrambleByte());
    if (c == '\r') {
      continue;
    }
    buffer[stored++] = c;
    if (c == '\n') {
      break;
    }
  }
  buffer[stored] = '\0';
  file->charReadCount = 0;
  // Null also covers a tail of nothing but carriage returns, which stores no character.
  if (stored == 0 && file->position >= entry.size) {
    return nullptr;
  }
  return buffer;
}

// For an entry this turns 1 as soon as the last byte is consumed, without the failed read that
// feof needs. With only carriage returns left it is still 0, although GetChar would give -1.
int PakInterface::AtEnd(PakFile* file) {
  if (file == nullptr) {
    return 1;
  }
  if (file->entry == nullptr) {
    return std::feof(file->file);
  }
  return file->position >= file->entry->size ? 1 : 0;
}
