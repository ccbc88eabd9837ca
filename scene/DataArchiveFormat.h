// The byte layout of the scene archive "data\data.dtm", little-endian throughout, and bounded
// readers over bytes already in memory. Every count and offset is checked against the bytes it
// claims before it is used; a reader that fails says why in `error`.
#pragma once

#include "scene/PropertyList.h"
#include "scene/sQuad.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t kArchiveHeaderSize = 28;
inline constexpr std::size_t kArchiveEntrySize = 32;
inline constexpr std::size_t kRecordHeaderSize = 64;
inline constexpr std::size_t kRecordNameSize = 24; // NUL-terminated, so 23 characters
inline constexpr std::size_t kMaxNameLength = kRecordNameSize - 1;
inline constexpr std::size_t kMaxTextLength = 127; // a key or value is read into 128 zeroed bytes

// Words 0 to 2 are not read by the game.
struct DataArchiveHeader {
  std::uint32_t words[7] = {};

  std::uint32_t NameTableOffset() const { return words[3]; }
  std::uint32_t EntryCount() const { return words[4]; }
  std::uint32_t ResourceListOffset() const { return words[5]; }
  std::uint32_t ResourceListSize() const { return words[6]; }
};

struct DataArchiveEntry {
  std::string name; // up to its NUL
  std::uint32_t offset = 0;
  std::uint32_t size = 0; // the root record with all its descendants
};

// One object record as stored: header fields and properties; `parent` indexes the list it is in,
// -1 for the root.
struct ParsedObjectRecord {
  std::string name;
  sQuad quad;
  std::int32_t typeCode = 0;
  PropertyList properties;
  std::uint16_t childCount = 0;
  int parent = -1;
};

// How keys and values are taken: as the game reads them (up to the first NUL, at most 127 bytes)
// or every stored byte, for tools that must give the file back as it is.
enum class TextReading { AsGame, AsStored };

DataArchiveHeader ParseArchiveHeader(const std::uint8_t* bytes);
bool ParseNameTable(const std::uint8_t* bytes, std::size_t size, std::uint32_t count,
                    std::vector<DataArchiveEntry>& entries, std::string& error);
// The whole tree of the record at the start of the bytes, in pre-order. False, with nothing in
// `records`, when any part of it lies past the end.
bool ParseObjectTree(const std::uint8_t* bytes, std::size_t size, std::vector<ParsedObjectRecord>& records,
                     std::string& error, TextReading reading = TextReading::AsGame);
// The resource list: P properties for each of N resources after one record header.
bool ParseResourceGroups(const std::uint8_t* bytes, std::size_t size, std::vector<PropertyList>& groups,
                         std::string& error, TextReading reading = TextReading::AsGame);

// A stored name or text as the game reads it: up to the first NUL, at most `limit` bytes.
std::string StoredText(const std::uint8_t* bytes, std::size_t length, std::size_t limit);

std::uint16_t ReadU16(const std::uint8_t* bytes);
std::uint32_t ReadU32(const std::uint8_t* bytes);
float ReadF32(const std::uint8_t* bytes);
