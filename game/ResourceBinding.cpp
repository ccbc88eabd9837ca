/*
 * Points the font and sound slots at resources the manager has already loaded, looking them up by
 * the names of their identifiers. A ResourceManagerException ends the binding with false, and the
 * slots bound before it keep their values.
 */
#include "game/GameApp.h"
#include "resources/ResourceManager.h"

#include <algorithm>
#include <vector>

namespace Kivo {

bool BindLoadingResources(ResourceManager* manager) {
  // Alphabetical order of the names, written as numbers: FONT_SMALL is 5 and comes third.
  static constexpr ResourceId kOrder[] = {0, 1, 5, 2, 4, 3};
  try {
    for (ResourceId id : kOrder) {
      BindFontId(id, manager->GetFontOrThrow(ResourceIdName(id)));
    }
  } catch (const ResourceManagerException&) {
    return false;
  }
  return true;
}

bool BindGameResources(ResourceManager* manager) {
  std::vector<ResourceId> order;
  for (ResourceId id = kFirstSoundId; id <= kLastSoundId; ++id) {
    order.push_back(id);
  }
  std::sort(order.begin(), order.end(),
            [](ResourceId a, ResourceId b) { return ResourceIdName(a) < ResourceIdName(b); });
  try {
    for (ResourceId id : order) {
      BindSoundId(id, manager->GetSoundOrThrow(ResourceIdName(id)));
    }
  } catch (const ResourceManagerException&) {
    return false;
  }
  return true;
}

} // namespace Kivo
