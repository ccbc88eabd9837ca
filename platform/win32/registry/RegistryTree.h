// The registry's contents in memory and their text form in the registry file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace KivoRegistry {

// Key and value names are compared without regard to ASCII case, as the registry does.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

bool EqualNoCase(const std::string& a, const std::string& b);

struct Value {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;

  bool operator==(const Value&) const = default;
};

struct Key {
  std::map<std::string, Value, NoCaseLess> values;
};

// Keys by full path ("HKEY_CURRENT_USER\SOFTWARE\Game"); every ancestor of a key is present too.
using Tree = std::map<std::string, Key, NoCaseLess>;

bool IsRootName(const std::string& name);

// What the registry holds, and so what a registry file may say: more than any setting needs,
// little enough that a file cannot make the reader use unbounded time or memory.
constexpr std::size_t kMaxKeyDepth = 32;       // levels below the root
constexpr std::size_t kMaxKeyNameLength = 255; // one level's name
constexpr std::size_t kMaxValueNameLength = 16383;
constexpr std::size_t kMaxValueSize = 1u << 20;
constexpr std::size_t kMaxKeys = 4096; // ancestors included

// A full key path ("HKEY_CURRENT_USER\SOFTWARE\Game") within the depth and name limits.
bool KeyPathWithinLimits(const std::string& path);
// Adds the key and every missing level above it; false, changing nothing, when that would
// exceed kMaxKeys. Only the levels that are missing are visited.
bool AddKeyWithAncestors(Tree& tree, const std::string& path, Key** added = nullptr);

// The file's text. Names and texts are percent-escaped, so any byte survives the round trip.
std::string Serialize(const Tree& tree);
// False with a reason on anything that is not exactly what Serialize writes.
bool Parse(const std::string& text, Tree& tree, std::string& error);

} // namespace KivoRegistry
