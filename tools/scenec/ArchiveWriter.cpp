// Lays the archive out as header, name table, resource list and then each layout's records in
// pre-order, refusing what the reader could not give back as written.
#include "scene/DataArchiveFormat.h"
#include "tools/scenec/SceneDescription.h"

#include <bit>
#include <limits>
#include <map>

namespace scenec {

namespace {

// Appends little-endian fields to the caller's vector. It checks nothing and narrows counts and
// lengths as they come, so WriteArchive lets Checker refuse what would not fit before the first
// byte is written.
class Output {
public:
  explicit Output(std::vector<std::uint8_t>& bytes) : mBytes(bytes) {}

  void U16(std::uint16_t value) {
    // Low byte first: 0x0102 is stored as 02 01.
    mBytes.push_back(static_cast<std::uint8_t>(value));
    mBytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void U32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
      mBytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  }
  void F32(float value) { U32(std::bit_cast<std::uint32_t>(value)); }
  void Bytes(const std::string& text) { mBytes.insert(mBytes.end(), text.begin(), text.end()); }
  // A NUL-padded name field.
  void Name(const std::string& name) {
    // A name longer than the field would make the unsigned subtraction below wrap to an enormous
    // padding, which is why names are checked for length beforehand.
    Bytes(name);
    mBytes.insert(mBytes.end(), kRecordNameSize - name.size(), 0);
  }
  void Properties(const std::vector<DescribedProperty>& properties) {
    for (const DescribedProperty& property : properties) {
      // Both lengths come before both texts, and the texts have no terminator. Key "path" with
      // value "a.png" gives 04 00 05 00 and then nine characters, 13 bytes in all; Checker::Object
      // counts the same.
      U16(static_cast<std::uint16_t>(property.key.size()));
      U16(static_cast<std::uint16_t>(property.value.size()));
      Bytes(property.key);
      Bytes(property.value);
    }
  }
  // What this writes has to stay exactly kRecordHeaderSize bytes long, since the offsets in the
  // name table are worked out from that constant before anything is written.
  void RecordHeader(const std::string& name, const sQuad& quad, std::int32_t typeCode,
                    std::size_t propertyCount, std::size_t childCount) {
    Name(name);
    for (const sVector2& corner : quad.corners) {
      F32(corner.x);
      F32(corner.y);
    }
    U32(static_cast<std::uint32_t>(typeCode));
    U16(static_cast<std::uint16_t>(propertyCount));
    U16(static_cast<std::uint16_t>(childCount));
  }

private:
  std::vector<std::uint8_t>& mBytes;
};

// Collects refusals in the caller's list instead of stopping at the first, so one run reports the
// faults of the whole description.
class Checker {
public:
  explicit Checker(std::vector<std::string>& errors) : mErrors(errors) {}

  void Refuse(const SourcePlace& place, const std::string& reason) {
    mErrors.push_back(place.Describe() + ": " + reason);
  }

  void Name(const SourcePlace& place, const std::string& what, const std::string& name) {
    // The name field is padded with NULs, so a NUL inside a name could not be told from the
    // padding. The message shows only the part before it.
    if (name.find('\0') != std::string::npos) {
      Refuse(place, what + " \"" + name.substr(0, name.find('\0')) + "...\" holds a NUL byte");
    } else if (name.size() > kMaxNameLength) {
      Refuse(place, what + " \"" + name + "\" has " + std::to_string(name.size()) + " characters, at most " +
                        std::to_string(kMaxNameLength) + " fit");
    }
  }

  void Properties(const std::vector<DescribedProperty>& properties, const SourcePlace& owner) {
    // The count is stored in 16 bits. A wrong count is reported at the owner's line, an overlong
    // key or value at the property's own.
    if (properties.size() > std::numeric_limits<std::uint16_t>::max()) {
      Refuse(owner, std::to_string(properties.size()) + " properties, at most 65535 fit");
    }
    for (const DescribedProperty& property : properties) {
      if (property.key.size() > kMaxTextLength) {
        Refuse(property.place, "key \"" + property.key.substr(0, 24) + "...\" has " +
                                   std::to_string(property.key.size()) + " bytes, at most 127 fit");
      }
      if (property.value.size() > kMaxTextLength) {
        Refuse(property.place, "the value of \"" + property.key + "\" has " +
                                   std::to_string(property.value.size()) + " bytes, at most 127 fit");
      }
    }
  }

  // Size of the record with all its descendants.
  std::uint64_t Object(const DescribedObject& object) {
    // Checks the subtree and measures it in one walk. The size is returned even when something was
    // refused; WriteArchive then gives up before using it to write.
    Name(object.place, "object name", object.name);
    Properties(object.properties, object.place);
    if (object.children.size() > std::numeric_limits<std::uint16_t>::max()) {
      Refuse(object.place, "object \"" + object.name + "\" has " + std::to_string(object.children.size()) +
                               " children, at most 65535 fit");
    }
    // Has to match what WriteObject emits byte for byte, or every later layout's offset is wrong.
    // A childless object with one 13-byte property takes kRecordHeaderSize + 13.
    std::uint64_t size = kRecordHeaderSize;
    for (const DescribedProperty& property : object.properties) {
      size += 4 + property.key.size() + property.value.size();
    }
    for (const DescribedObject& child : object.children) {
      size += Object(child);
    }
    return size;
  }

private:
  std::vector<std::string>& mErrors;
};

// Parent first, then each child with its whole subtree. Nothing marks the end of an object: only
// the child count in its header tells where its subtree stops.
void WriteObject(Output& out, const DescribedObject& object) {
  out.RecordHeader(object.name, object.quad, object.typeCode, object.properties.size(),
                   object.children.size());
  out.Properties(object.properties);
  for (const DescribedObject& child : object.children) {
    WriteObject(out, child);
  }
}

} // namespace

// Works in two passes: the first checks and measures everything, the second writes. On failure
// `bytes` is left as it was. `errors` may already hold entries, so success is judged by whether
// the list has grown.
bool WriteArchive(const SceneDescription& description, std::vector<std::uint8_t>& bytes,
                  std::vector<std::string>& errors) {
  const std::size_t errorsBefore = errors.size();
  Checker check(errors);
  if (description.layouts.empty()) {
    errors.push_back("no layout is described; the game opens no archive without one");
  }

  std::map<std::string, SourcePlace> seen;
  std::vector<std::uint64_t> sizes;
  for (const DescribedLayout& layout : description.layouts) {
    check.Name(layout.place, "layout name", layout.name);
    // emplace keeps the first entry, so a third layout of the same name is also reported against
    // the first one's place.
    const auto [earlier, fresh] = seen.emplace(layout.name, layout.place);
    if (!fresh) {
      check.Refuse(layout.place,
                   "layout \"" + layout.name + "\" is already described at " + earlier->second.Describe());
    }
    sizes.push_back(check.Object(layout.root));
  }
  if (description.resources.size() > std::numeric_limits<std::uint16_t>::max()) {
    check.Refuse(description.resources.back().place, "more than 65535 resources");
  }
  // The list is a record too, so it has a header, and this size, even when no resource is
  // described.
  std::uint64_t resourceSize = kRecordHeaderSize;
  const std::size_t perResource =
      description.resources.empty() ? 0 : description.resources.front().properties.size();
  for (const DescribedResource& resource : description.resources) {
    check.Properties(resource.properties, resource.place);
    if (resource.properties.size() != perResource) {
      // Groups have no headers: every resource has the first one's count of properties.
      check.Refuse(resource.place, "a resource with " + std::to_string(resource.properties.size()) +
                                       " properties; every resource needs as many as the first (" +
                                       std::to_string(perResource) + ", at " +
                                       description.resources.front().place.Describe() + ")");
    }
    for (const DescribedProperty& property : resource.properties) {
      resourceSize += 4 + property.key.size() + property.value.size();
    }
  }

  const std::uint64_t nameTableOffset = kArchiveHeaderSize;
  const std::uint64_t resourceOffset = nameTableOffset + description.layouts.size() * kArchiveEntrySize;
  std::uint64_t end = resourceOffset + resourceSize;
  std::vector<std::uint64_t> offsets;
  // Layouts follow the resource list without gaps. If that list ends at byte 500 and the layouts
  // take 100 and 60 bytes, their offsets are 500 and 600 and the archive ends at 660.
  for (std::uint64_t size : sizes) {
    offsets.push_back(end);
    end += size;
  }
  // The sums are kept in 64 bits so that this test sees the real length. No offset or size exceeds
  // `end`, so the narrowing casts below lose nothing once it has passed.
  if (end > std::numeric_limits<std::uint32_t>::max()) {
    errors.push_back("the archive would take " + std::to_string(end) + " bytes; offsets reach 4 GiB at most");
  }
  if (errors.size() != errorsBefore) {
    return false;
  }

  bytes.clear();
  bytes.reserve(static_cast<std::size_t>(end));
  Output out(bytes);
  // Words 0 to 2 are not read by the game.
  const std::uint32_t header[7] = {0,
                                   0,
                                   0,
                                   static_cast<std::uint32_t>(nameTableOffset),
                                   static_cast<std::uint32_t>(description.layouts.size()),
                                   static_cast<std::uint32_t>(resourceOffset),
                                   static_cast<std::uint32_t>(resourceSize)};
  for (std::uint32_t word : header) {
    out.U32(word);
  }
  for (std::size_t i = 0; i < description.layouts.size(); ++i) {
    out.Name(description.layouts[i].name);
    out.U32(static_cast<std::uint32_t>(offsets[i]));
    out.U32(static_cast<std::uint32_t>(sizes[i]));
  }
  // The list's header carries the shape of the groups: its property count is that of a single
  // resource, its child count the number of resources. Name, quad and type code stay zero.
  out.RecordHeader("", sQuad{}, 0, perResource, description.resources.size());
  for (const DescribedResource& resource : description.resources) {
    out.Properties(resource.properties);
  }
  // The order must be that of the sizes and offsets above, because the name table already points
  // at these positions.
  for (const DescribedLayout& layout : description.layouts) {
    WriteObject(out, layout.root);
  }
  return true;
}

} // namespace scenec
