// Reads the input as a scene archive the way the game does: header, name table, every layout's
// record tree and the resource list, then prints it back as the scene compiler's dump does.
#include "scene/DataArchive.h"
#include "scene/DataArchiveFormat.h"
#include "tools/scenec/SceneDescription.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kArchiveHeaderSize) {
    return 0;
  }
  const DataArchiveHeader header = ParseArchiveHeader(data);
  std::string error;
  std::vector<DataArchiveEntry> entries;
  const std::uint64_t tableOffset = header.NameTableOffset();
  if (tableOffset <= size &&
      ParseNameTable(data + tableOffset, size - tableOffset, header.EntryCount(), entries, error)) {
    for (const DataArchiveEntry& entry : entries) {
      if (entry.offset > size || entry.size > size - entry.offset) {
        continue;
      }
      std::vector<ParsedObjectRecord> records;
      ParseObjectTree(data + entry.offset, entry.size, records, error);
      ParseObjectTree(data + entry.offset, entry.size, records, error, TextReading::AsStored);
    }
  }
  const std::uint64_t listOffset = header.ResourceListOffset();
  const std::uint64_t listSize = header.ResourceListSize();
  if (listOffset <= size && listSize <= size - listOffset) {
    std::vector<PropertyList> groups;
    if (ParseResourceGroups(data + listOffset, listSize, groups, error)) {
      ResourceRecord record;
      for (const PropertyList& group : groups) {
        ReadResourceRecord(group, record);
      }
    }
  }
  std::string text;
  scenec::DumpArchive(data, size, text, error);
  return 0;
}
