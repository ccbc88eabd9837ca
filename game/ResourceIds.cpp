/*
 * Ties the fixed identifiers to their names and to the global slots that hold the loaded fonts and
 * sound numbers. The two macro lists generate the slots, the name table and the address tables in
 * one order, so an identifier works as an index into them. The Bind functions fetch loaded
 * resources by name and fill the slots, and scene code reaches the slots by name through the
 * lookup handed over before main.
 */
#include "game/ResourceIds.h"

#include "resources/ResourceManager.h"
#include "scene/NamedResources.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#define KIVO_DEFINE_FONT_SLOT(name) Kivo::Font* name = nullptr;
#define KIVO_DEFINE_SOUND_SLOT(name) int name = -1;
KIVO_FONT_RESOURCE_IDS(KIVO_DEFINE_FONT_SLOT)
KIVO_SOUND_RESOURCE_IDS(KIVO_DEFINE_SOUND_SLOT)
#undef KIVO_DEFINE_FONT_SLOT
#undef KIVO_DEFINE_SOUND_SLOT

namespace {

#define KIVO_RESOURCE_ID_NAME(name) #name,
// The size is fixed by kNoResourceId: lists with more names do not compile, and shorter ones would
// leave null entries at the end, so the constants have to change together with the lists.
constexpr std::array<const char*, kNoResourceId> kNames = {
    KIVO_FONT_RESOURCE_IDS(KIVO_RESOURCE_ID_NAME) KIVO_SOUND_RESOURCE_IDS(KIVO_RESOURCE_ID_NAME)};
#undef KIVO_RESOURCE_ID_NAME

#define KIVO_RESOURCE_SLOT_ADDRESS(name) &name,
// Holds addresses, not values, so that binding through an id also changes what code sees when it
// reads FONT_GENERAL by name.
const std::array<Kivo::Font**, kLastFontId + 1> kFontSlots = {
    KIVO_FONT_RESOURCE_IDS(KIVO_RESOURCE_SLOT_ADDRESS)};
const std::array<int*, kLastSoundId - kFirstSoundId + 1> kSoundSlots = {
    KIVO_SOUND_RESOURCE_IDS(KIVO_RESOURCE_SLOT_ADDRESS)};
#undef KIVO_RESOURCE_SLOT_ADDRESS

static_assert(kNames.size() == kNoResourceId, "53 identifiers");

bool IsFont(ResourceId id) {
  return id >= kFirstFontId && id <= kLastFontId;
}

bool IsSound(ResourceId id) {
  return id >= kFirstSoundId && id <= kLastSoundId;
}

NamedResource LookUpNamedResource(const std::string& name) {
  const ResourceId id = ResourceIdByName(name);
  if (id == kNoResourceId) {
    return {};
  }
  // A known name counts as found even while its slot is unbound; the font is then null and the
  // sound -1.
  return NamedResource{true, IsFont(id), FontById(id), SoundById(id)};
}

// Handed over before main, so that every program and test that links the game resolves the same
// names; the lookup reads the slots as they are bound at the time.
[[maybe_unused]] const bool gNamedResourcesHanded = (SetNamedResourceLookup(&LookUpNamedResource), true);

} // namespace

std::string ResourceIdName(ResourceId id) {
  if (id < 0 || id >= kNoResourceId) {
    return {};
  }
  return kNames[static_cast<std::size_t>(id)];
}

ResourceId ResourceIdByName(const std::string& name) {
  // Built on the first lookup, which the main thread makes while it loads the first scenes.
  static const std::map<std::string, ResourceId> byName = [] {
    std::map<std::string, ResourceId> map;
    for (ResourceId id = 0; id < kNoResourceId; ++id) {
      map.emplace(ResourceIdName(id), id);
    }
    return map;
  }();
  const auto found = byName.find(name);
  return found == byName.end() ? kNoResourceId : found->second;
}

ResourceSlot ResourceById(ResourceId id) {
  return ResourceSlot{FontById(id), SoundById(id)};
}

Kivo::Font* FontById(ResourceId id) {
  return IsFont(id) ? *kFontSlots[static_cast<std::size_t>(id)] : nullptr;
}

int SoundById(ResourceId id) {
  // Sounds start at 6, so the id is shifted: SOUND_KAMIN, 47, sits at index 41.
  return IsSound(id) ? *kSoundSlots[static_cast<std::size_t>(id - kFirstSoundId)] : -1;
}

// An id that is no font is ignored, so a sound id passed here changes nothing.
void BindFontId(ResourceId id, Kivo::Font* font) {
  if (IsFont(id)) {
    *kFontSlots[static_cast<std::size_t>(id)] = font;
  }
}

void BindSoundId(ResourceId id, int sound) {
  if (IsSound(id)) {
    *kSoundSlots[static_cast<std::size_t>(id - kFirstSoundId)] = sound;
  }
}

bool BindLoadingResources(Kivo::ResourceManager* manager) {
  static const ResourceId kOrder[] = {ResId::FONT_GENERAL, ResId::FONT_GENERAL_BLACK, ResId::FONT_SMALL,
                                      ResId::FONT_STAGE,   ResId::FONT_TEXT,          ResId::FONT_TUTORIAL};
  try {
    for (ResourceId id : kOrder) {
      BindFontId(id, manager->GetFontOrThrow(ResourceIdName(id)));
    }
  } catch (const Kivo::ResourceManagerException&) {
    return false;
  }
  return true;
}

bool BindGameResources(Kivo::ResourceManager* manager) {
  std::vector<ResourceId> order;
  for (ResourceId id = kFirstSoundId; id <= kLastSoundId; ++id) {
    order.push_back(id);
  }
  // The numbers follow the macro list, not the alphabet: SOUND_AKVA_BURBULATOR, 28, is bound first
  // and SOUND_BTN_CLK, 6, comes sixth.
  std::sort(order.begin(), order.end(),
            [](ResourceId a, ResourceId b) { return ResourceIdName(a) < ResourceIdName(b); });
  try {
    for (ResourceId id : order) {
      BindSoundId(id, manager->GetSoundOrThrow(ResourceIdName(id)));
    }
  } catch (const Kivo::ResourceManagerException&) {
    return false;
  }
  return true;
}
