/*
 * Opens the scene archive and turns its layouts into live objects. OpenDataArchive fills the
 * shared header, name table and resource records, and the other functions rely on these: a layout
 * is looked up in the name table, its byte range is read from the reopened file, and the bytes are
 * parsed into records before objects are built. Each range read is checked against the file's
 * length first, and read faults go to the debug output. BindAnimationEvents belongs after
 * LoadScene, since it finds event objects by name among those already in the Scene.
 */
#include "scene/DataArchive.h"

#include "framework/StringUtils.h"
#include "scene/AnimationLibrary.h"
#include "scene/EffectEvents.h"
#include "scene/FileHelpers.h"
#include "scene/ObjectFactory.h"
#include "scene/sObj.h"

#include <cstdint>
#include <memory>
#include <vector>

std::unique_ptr<DataArchiveHeader> gArchiveHeader;
std::vector<DataArchiveEntry> gArchiveNameTable;

namespace {

void ReportArchiveFault(const std::string& what) {
  Kivo::DebugPrint("%s: %s\n", kDataArchivePath, what.c_str());
}

// The file's length, or -1 when it cannot be told.
long long FileLength(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) {
    return -1;
  }
  const long length = std::ftell(file);
  std::rewind(file);
  return length;
}

// Reads exactly `length` bytes at `offset`, refusing ranges past the end of the file before any
// buffer is sized by them.
bool ReadRange(std::FILE* file, std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& bytes,
               const char* what) {
  const long long fileLength = FileLength(file);
  // The length is compared with what is left after the offset, as offset + length could wrap. In a
  // file of 100 bytes, offset 90 with length 20 is refused because 20 > 10. The offset test comes
  // first, so the subtraction can't go below 0.
  if (fileLength < 0 || offset > static_cast<std::uint64_t>(fileLength) ||
      length > static_cast<std::uint64_t>(fileLength) - offset) {
    ReportArchiveFault(Kivo::FormatString(
        "%s at byte %llu, %llu bytes long, lies outside the file of %lld bytes", what,
        static_cast<unsigned long long>(offset), static_cast<unsigned long long>(length), fileLength));
    return false;
  }
  bytes.assign(static_cast<std::size_t>(length), 0);
  const std::size_t read =
      length == 0 ? 0 : ReadFileAt(file, static_cast<std::uint32_t>(offset), bytes.data(), bytes.size());
  // An empty range counts as a failure too: with length 0 nothing is read, so a name table of 0
  // entries makes OpenDataArchive return false.
  if (read == 0 || read != length) {
    ReportArchiveFault(Kivo::FormatString("%s could not be read (%zu of %llu bytes)", what, read,
                                          static_cast<unsigned long long>(length)));
    return false;
  }
  return true;
}

// The stored properties go after those the object already holds, and the caller must still run
// ApplyProperties.
void ApplyRecord(sObj& object, const ParsedObjectRecord& record) {
  object.quad = record.quad;
  object.UpdateCenter();
  object.properties.insert(object.properties.end(), record.properties.begin(), record.properties.end());
}

// The match is exact, and the first of two equal names wins. The pointer leads into
// gArchiveNameTable, so it holds only until the table is refilled or cleared.
const DataArchiveEntry* FindLayout(const std::string& name) {
  for (const DataArchiveEntry& entry : gArchiveNameTable) {
    if (entry.name == name) {
      return &entry;
    }
  }
  return nullptr;
}

// A layout's whole object tree, read and checked; false when the archive has no such layout, and
// false with the fault reported when it cannot be read or is damaged.
bool ReadLayoutRecords(const std::string& name, std::vector<ParsedObjectRecord>& records) {
  records.clear();
  const DataArchiveEntry* found = FindLayout(name);
  if (found == nullptr) {
    return false;
  }
  std::FILE* file = OpenBinaryFile(kDataArchivePath, kFileRead);
  if (file == nullptr) {
    ReportArchiveFault("cannot be opened");
    return false;
  }
  std::vector<std::uint8_t> bytes;
  const bool read = ReadRange(file, found->offset, found->size, bytes, ("layout \"" + name + "\"").c_str());
  CloseBinaryFile(file);
  if (!read) {
    return false;
  }
  std::string error;
  if (!ParseObjectTree(bytes.data(), bytes.size(), records, error)) {
    ReportArchiveFault("layout \"" + name + "\": " + error);
    return false;
  }
  return true;
}

} // namespace

bool ReadArchiveNameTable(std::FILE* file) {
  if (gArchiveHeader == nullptr || file == nullptr) {
    return false;
  }
  std::vector<std::uint8_t> bytes;
  // Widened to 64 bits before multiplying: 0x08000000 entries of 32 bytes are 0x100000000 bytes,
  // which would wrap to 0 in 32 bits and pass the range check.
  const std::uint64_t length = static_cast<std::uint64_t>(gArchiveHeader->EntryCount()) * kArchiveEntrySize;
  if (!ReadRange(file, gArchiveHeader->NameTableOffset(), length, bytes, "the name table")) {
    return false;
  }
  std::string error;
  if (!ParseNameTable(bytes.data(), bytes.size(), gArchiveHeader->EntryCount(), gArchiveNameTable, error)) {
    ReportArchiveFault(error);
    return false;
  }
  return true;
}

bool LoadResourceList(std::FILE* file) {
  if (gArchiveHeader == nullptr || file == nullptr) {
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadRange(file, gArchiveHeader->ResourceListOffset(), gArchiveHeader->ResourceListSize(), bytes,
                 "the resource list")) {
    return false;
  }
  std::vector<PropertyList> groups;
  std::string error;
  if (!ParseResourceGroups(bytes.data(), bytes.size(), groups, error)) {
    ReportArchiveFault(error);
    return false;
  }
  // Carries five fields from one resource to the next. If one group sets 4 columns and the next
  // doesn't mention them, the next has 4 as well; the record's other fields start at their
  // defaults.
  ResourceRecord previous;
  for (const PropertyList& group : groups) {
    ResourceRecord record;
    record.key = previous.key;
    record.path = previous.path;
    record.preload = previous.preload;
    record.columns = previous.columns;
    record.rows = previous.rows;
    ReadResourceRecord(group, record);
    // Copied before the record is moved into the list, since its strings can't be relied on after
    // the move.
    previous.key = record.key;
    previous.path = record.path;
    previous.preload = record.preload;
    previous.columns = record.columns;
    previous.rows = record.rows;
    gResourceRecords.push_back(std::move(record));
  }
  return true;
}

bool OpenDataArchive() {
  gResourceRecords.clear();
  // Made before the file is opened because both table readers return false without a header.
  gArchiveHeader = std::make_unique<DataArchiveHeader>();
  std::FILE* file = OpenBinaryFile(kDataArchivePath, kFileRead);
  if (file == nullptr) {
    ReportArchiveFault("cannot be opened");
    return false;
  }
  std::vector<std::uint8_t> bytes;
  bool ok = ReadRange(file, 0, kArchiveHeaderSize, bytes, "the header");
  if (ok) {
    *gArchiveHeader = ParseArchiveHeader(bytes.data());
    ok = ReadArchiveNameTable(file) && LoadResourceList(file);
  }
  CloseBinaryFile(file);
  if (ok) {
    LoadAnimations();
  }
  return ok;
}

// With the name table empty, HasScene and LoadScene return false for every name until the archive
// is opened again.
void CloseDataArchive() {
  gArchiveNameTable.clear();
  gArchiveHeader.reset();
  for (ResourceRecord& record : gResourceRecords) {
    record.image.reset();
  }
}

bool HasScene(const std::string& name) {
  return FindLayout(name) != nullptr;
}

bool ReadSceneRecords(const std::string& name, std::vector<ParsedObjectRecord>& records) {
  if (!ReadLayoutRecords(name, records)) {
    records.clear();
    return false;
  }
  return true;
}

bool LoadScene(const std::string& name, Scene& scene) {
  // The whole tree is checked before the first object is made, so a damaged record changes nothing.
  std::vector<ParsedObjectRecord> records;
  if (!ReadLayoutRecords(name, records)) {
    return false;
  }

  // front() is valid because a tree that parses holds at least its root.
  if (records.front().typeCode == 0) {
    // The configuration root is read alone; its children are never built.
    std::unique_ptr<sObj> object = CreateObjByType(0);
    object->name = records.front().name;
    object->typeCode = 0;
    object->parent = nullptr;
    object->focusChild = nullptr;
    ApplyRecord(*object, records.front());
    object->ApplyProperties();
    scene.push_back(object.release());
    return true;
  }

  // Holds the object made from each record under the same index, so that a record's parent index
  // can be turned into a pointer.
  std::vector<sObj*> built(records.size(), nullptr);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ParsedObjectRecord& record = records[i];
    std::unique_ptr<sObj> object = CreateObjByType(record.typeCode);
    object->name = record.name;
    object->typeCode = record.typeCode;
    // Pre-order puts a parent before its children, so its slot is already filled when a child asks
    // for it.
    object->parent = record.parent < 0 ? nullptr : built[static_cast<std::size_t>(record.parent)];
    if (object->parent == nullptr) {
      object->focusChild = nullptr;
    }
    ApplyRecord(*object, record);
    // Properties are applied once the name, type, parent and quad are set, and OnLoaded follows
    // them. It runs before the object's children exist, because their records come later.
    object->ApplyProperties();
    object->OnLoaded();
    built[i] = object.get();
    // From here the Scene's raw pointer is the only owner, and DeleteScene must free it.
    scene.push_back(object.release());
  }
  return true;
}

void DeleteScene(Scene& scene) {
  for (sObj*& object : scene) {
    if (object == nullptr) {
      continue;
    }
    object->ReleaseResources();
    std::unique_ptr<sObj> owned(object);
    // The slot is emptied before `owned` destroys the object at the end of the pass, so the Scene
    // never holds a pointer to a destroyed object.
    object = nullptr;
  }
  scene.clear();
}

void BindAnimationEvents(Scene& scene) {
  for (sObj* object : scene) {
    if (object == nullptr) {
      continue;
    }
    for (AnimationRecord& record : object->animations) {
      // Pairs each event name with the pointer it fills, so one loop serves all five. An event
      // without a name keeps its pointer as it was.
      const std::pair<const std::string*, sObj**> events[] = {
          {&record.effBegin, &record.effBeginObject}, {&record.effPlayed, &record.effPlayedObject},
          {&record.effEnd, &record.effEndObject},     {&record.soundBegin, &record.soundBeginObject},
          {&record.soundEnd, &record.soundEndObject},
      };
      for (const auto& [eventName, eventObject] : events) {
        if (eventName->empty()) {
          continue;
        }
        *eventObject = FindObject(scene, *eventName);
        // An initial animation began before its events were bound: its trail starts now.
        if (eventObject == &record.effPlayedObject && object->currentAnimation == &record &&
            record.effPlayedObject != nullptr) {
          StartEffectFollowing(record.effPlayedObject, &object->animatedCenter);
        }
      }
    }
  }
}
