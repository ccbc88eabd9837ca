/*
 * Decodes the archive's bytes into headers, name table entries, object records and property lists,
 * without touching the file. The small readers at the top assemble little-endian values and trust
 * the caller to have checked the length. Object trees and the resource list are walked by one
 * ByteCursor, which passes through the same header and property readers. Those only return false;
 * the public parsers word the error and empty their output list.
 */
#include "scene/DataArchiveFormat.h"

#include "framework/StringUtils.h"

#include <bit>
#include <cstdint>
#include <cstring>

std::uint16_t ReadU16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more shifted by
// 24 would not fit an int.
std::uint32_t ReadU32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The bits are taken over unchanged: 00 00 80 3F reads as 0x3F800000, which is 1.0. NaN and
// infinity pass through as well.
float ReadF32(const std::uint8_t* bytes) {
  return std::bit_cast<float>(ReadU32(bytes));
}

// Stops at the first of three ends: the field's length, the limit or a NUL. A 24-byte name field
// with no NUL thus gives 23 characters under kMaxNameLength.
std::string StoredText(const std::uint8_t* bytes, std::size_t length, std::size_t limit) {
  std::size_t used = 0;
  while (used < length && used < limit && bytes[used] != 0) {
    ++used;
  }
  return std::string(reinterpret_cast<const char*>(bytes), used);
}

// Needs kArchiveHeaderSize readable bytes, 7 words of 4; it has no size to check against.
DataArchiveHeader ParseArchiveHeader(const std::uint8_t* bytes) {
  DataArchiveHeader header;
  for (int i = 0; i < 7; ++i) {
    header.words[i] = ReadU32(bytes + 4 * i);
  }
  return header;
}

bool ParseNameTable(const std::uint8_t* bytes, std::size_t size, std::uint32_t count,
                    std::vector<DataArchiveEntry>& entries, std::string& error) {
  entries.clear();
  if (static_cast<std::uint64_t>(count) * kArchiveEntrySize > size) {
    error = Kivo::FormatString("the name table of %u entries needs %llu bytes, %zu are there", count,
                               static_cast<unsigned long long>(count) * kArchiveEntrySize, size);
    return false;
  }
  entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* row = bytes + i * kArchiveEntrySize;
    DataArchiveEntry entry;
    // A row is 24 bytes of name, then the offset and the size. These two are taken as stored here;
    // they are checked against the file only when the layout is read.
    entry.name = StoredText(row, kRecordNameSize, kMaxNameLength);
    entry.offset = ReadU32(row + 24);
    entry.size = ReadU32(row + 28);
    entries.push_back(std::move(entry));
  }
  return true;
}

namespace {

// A cursor that refuses to step past its end.
class ByteCursor {
public:
  ByteCursor(const std::uint8_t* bytes, std::size_t size) : mBytes(bytes), mSize(size) {}

  std::size_t Position() const { return mPosition; }
  std::size_t Left() const { return mSize - mPosition; }
  const std::uint8_t* Here() const { return mBytes + mPosition; }
  // Comparing with Left() instead of adding keeps mPosition at or below mSize, so Left() can't
  // wrap. A refused step leaves the cursor where it was.
  bool Skip(std::size_t count) {
    if (count > Left()) {
      return false;
    }
    mPosition += count;
    return true;
  }

private:
  // Not owned: the bytes must outlive the cursor.
  const std::uint8_t* mBytes;
  std::size_t mSize;
  std::size_t mPosition = 0;
};

bool ReadRecordHeader(ByteCursor& cursor, ParsedObjectRecord& record, std::uint16_t& propertyCount) {
  if (cursor.Left() < kRecordHeaderSize) {
    return false;
  }
  const std::uint8_t* header = cursor.Here();
  record.name = StoredText(header, kRecordNameSize, kMaxNameLength);
  // The four corners fill bytes 24 to 55, 8 bytes each: corner 2 has x at 40 and y at 44. The type
  // code follows at 56 and the two counts at 60 and 62, which ends the header at 64.
  for (int i = 0; i < 4; ++i) {
    record.quad.corners[i].x = ReadF32(header + 24 + 8 * i);
    record.quad.corners[i].y = ReadF32(header + 28 + 8 * i);
  }
  record.typeCode = static_cast<std::int32_t>(ReadU32(header + 56));
  propertyCount = ReadU16(header + 60);
  record.childCount = ReadU16(header + 62);
  return cursor.Skip(kRecordHeaderSize);
}

// Each property is two 16-bit lengths followed by the key and value bytes: a key of 3 and a value
// of 5 take 4 + 8 = 12 bytes. On false the properties read so far stay in the list, and the
// callers discard them.
bool ReadProperties(ByteCursor& cursor, std::uint16_t count, PropertyList& properties, TextReading reading) {
  properties.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    if (cursor.Left() < 4) {
      return false;
    }
    const std::uint16_t keyLength = ReadU16(cursor.Here());
    const std::uint16_t valueLength = ReadU16(cursor.Here() + 2);
    cursor.Skip(4);
    if (cursor.Left() < static_cast<std::size_t>(keyLength) + valueLength) {
      return false;
    }
    const char* stored = reinterpret_cast<const char*>(cursor.Here());
    std::string key = reading == TextReading::AsGame ? StoredText(cursor.Here(), keyLength, kMaxTextLength)
                                                     : std::string(stored, keyLength);
    std::string value = reading == TextReading::AsGame
                            ? StoredText(cursor.Here() + keyLength, valueLength, kMaxTextLength)
                            : std::string(stored + keyLength, valueLength);
    // Steps over the stored lengths, not the shortened ones. Of a 200-byte value the game reading
    // keeps at most 127 bytes, yet the cursor must pass all 200 to reach the next property.
    cursor.Skip(static_cast<std::size_t>(keyLength) + valueLength);
    properties.emplace_back(std::move(key), std::move(value));
  }
  return true;
}

} // namespace

bool ParseObjectTree(const std::uint8_t* bytes, std::size_t size, std::vector<ParsedObjectRecord>& records,
                     std::string& error, TextReading reading) {
  records.clear();
  ByteCursor cursor(bytes, size);
  // Pre-order without recursion: a damaged record may claim a tree as deep as the file allows.
  struct Open {
    int index;
    std::uint16_t childrenLeft;
  };
  // The records still waiting for children, innermost last. A root with children A and C, where A
  // has child B, is stored as root, A, B, C and gets the parents -1, 0, 1, 0. Indexes are kept
  // because `records` may move its elements as it grows.
  std::vector<Open> open;
  do {
    ParsedObjectRecord record;
    std::uint16_t propertyCount = 0;
    const std::size_t start = cursor.Position();
    if (!ReadRecordHeader(cursor, record, propertyCount)) {
      error = Kivo::FormatString("the record at byte %zu runs past the end (%zu bytes)", start, size);
      records.clear();
      return false;
    }
    if (!ReadProperties(cursor, propertyCount, record.properties, reading)) {
      error =
          Kivo::FormatString("the %u properties of record \"%s\" at byte %zu run past the end (%zu bytes)",
                             propertyCount, record.name.c_str(), start, size);
      records.clear();
      return false;
    }
    record.parent = open.empty() ? -1 : open.back().index;
    if (!open.empty()) {
      // Counted as soon as the child's header and properties are read, before the child's own
      // children are.
      --open.back().childrenLeft;
    }
    const std::uint16_t children = record.childCount;
    records.push_back(std::move(record));
    if (children > 0) {
      open.push_back(Open{static_cast<int>(records.size() - 1), children});
    }
    // A loop, since one record can complete several levels: the last child of a last child closes
    // both its parent and its grandparent. When the root closes, reading ends and later bytes are
    // ignored.
    while (!open.empty() && open.back().childrenLeft == 0) {
      open.pop_back();
    }
  } while (!open.empty());
  return true;
}

bool ParseResourceGroups(const std::uint8_t* bytes, std::size_t size, std::vector<PropertyList>& groups,
                         std::string& error, TextReading reading) {
  groups.clear();
  ByteCursor cursor(bytes, size);
  // Only the two counts of this header are used: childCount is the number of resources and
  // propertyCount the number of properties in each of them.
  ParsedObjectRecord header;
  std::uint16_t propertyCount = 0;
  if (!ReadRecordHeader(cursor, header, propertyCount)) {
    error = Kivo::FormatString("the resource list of %zu bytes is shorter than its 64-byte header", size);
    return false;
  }
  // Each property takes at least 4 bytes, which bounds what the counts may claim.
  if (static_cast<std::uint64_t>(header.childCount) * propertyCount * 4 > cursor.Left()) {
    error = Kivo::FormatString("the resource list claims %u resources of %u properties in %zu bytes",
                               header.childCount, propertyCount, size);
    return false;
  }
  groups.reserve(header.childCount);
  for (std::uint16_t i = 0; i < header.childCount; ++i) {
    PropertyList group;
    if (!ReadProperties(cursor, propertyCount, group, reading)) {
      error = Kivo::FormatString("resource %u of %u runs past the end of the resource list (%zu bytes)",
                                 i + 1, header.childCount, size);
      groups.clear();
      return false;
    }
    groups.push_back(std::move(group));
  }
  return true;
}
