// What a scene description holds: the layouts with their object trees and the resource list,
// each piece with the file and line it came from, so that refusals can point at it.
#pragma once

#include "scene/PropertyList.h"
#include "scene/sQuad.h"

#include <cstdint>
#include <string>
#include <vector>

namespace scenec {

struct SourcePlace {
  std::string file;
  int line = 0;

  std::string Describe() const { return file + ":" + std::to_string(line); }
};

struct DescribedProperty {
  std::string key;
  std::string value;
  SourcePlace place;
};

struct DescribedObject {
  std::string name;
  std::int32_t typeCode = 1;
  sQuad quad;
  std::vector<DescribedProperty> properties;
  std::vector<DescribedObject> children;
  SourcePlace place;
};

struct DescribedLayout {
  std::string name;
  DescribedObject root;
  SourcePlace place;
};

struct DescribedResource {
  std::vector<DescribedProperty> properties;
  SourcePlace place;
};

struct SceneDescription {
  std::vector<DescribedLayout> layouts;
  std::vector<DescribedResource> resources;
};

// Reads one description file's text and appends what it holds. False when any line is refused;
// every refusal is one "file:line: reason" entry of `errors`.
bool ParseDescription(const std::string& text, const std::string& fileName, SceneDescription& into,
                      std::vector<std::string>& errors);

// The archive bytes: header, name table, resource list, then the layouts' records in order.
// False, with every refusal in `errors`, when the archive cannot hold what is described.
bool WriteArchive(const SceneDescription& description, std::vector<std::uint8_t>& bytes,
                  std::vector<std::string>& errors);

// The archive as description text that compiles back to the same bytes when it came from the
// compiler. False when the archive does not read.
// With a code page, the text starts with its codepage statement and shows the page's characters
// in UTF-8.
bool DumpArchive(const std::uint8_t* bytes, std::size_t size, std::string& text, std::string& error,
                 unsigned codePage = 0);

} // namespace scenec
