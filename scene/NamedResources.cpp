#include "scene/NamedResources.h"

namespace {
// Constant-initialised, so a lookup handed over from another file's static initialiser stays.
NamedResourceLookup gLookup = nullptr;
} // namespace

void SetNamedResourceLookup(NamedResourceLookup lookup) {
  gLookup = lookup;
}

NamedResource NamedResourceByName(const std::string& name) {
  return gLookup != nullptr ? gLookup(name) : NamedResource{};
}
