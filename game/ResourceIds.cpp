#include "game/ResourceIds.h"

#include "resources/ResourceManager.h"
#include "resources/ResourceManagerException.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace {

constexpr std::array<const char*, kNoResourceId> kNames = {
    "FONT_GENERAL",
    "FONT_GENERAL_BLACK",
    "FONT_STAGE",
    "FONT_TUTORIAL",
    "FONT_TEXT",
    "FONT_SMALL",
    "SOUND_BTN_CLK",
    "SOUND_CHPOK",
    "SOUND_DEFEAT",
    "SOUND_FIND",
    "SOUND_LEVELUP",
    "SOUND_MISS",
    "SOUND_TIMEUP",
    "SOUND_TIP_FULL",
    "SOUND_TIP_USE",
    "SOUND_CARD_FLIP",
    "SOUND_COLLECTED",
    "SOUND_CLOCK",
    "SOUND_ELECTRIC_RAZR",
    "SOUND_ENERGY_UP",
    "SOUND_SPRING",
    "SOUND_GOOD_OBJECT",
    "SOUND_OUT_SCREEN",
    "SOUND_CHELK_SEIF",
    "SOUND_RUCHKA_SEIF",
    "SOUND_AKVA_HOR",
    "SOUND_AKVA_VERT",
    "SOUND_AKVA_CHUPA",
    "SOUND_AKVA_BURBULATOR",
    "SOUND_DUSK",
    "SOUND_QUEST_UNI",
    "SOUND_QUEST_LOOSE",
    "SOUND_QUEST_VASA_CAPUT",
    "SOUND_QUEST_DOOR",
    "SOUND_QUES_VENTIL",
    "SOUND_QUEST_WOOD_WHEEL",
    "SOUND_QUEST_GAZPLITA",
    "SOUND_EXPLOSION",
    "SOUND_QUEST_KETTLER",
    "SOUND_QUEST_BURBULAT",
    "SOUND_QUEST_VENTILATOR",
    "SOUND_WHEIGHT",
    "SOUND_KONVEER",
    "SOUND_QUEST_STONE",
    "SOUND_QUEST_CANNON",
    "SOUND_FONTAIN",
    "SOUND_QUEST_PLITA",
    "SOUND_KAMIN",
    "SOUND_WATERFALL",
    "SOUND_NATURE",
    "SOUND_FISH",
    "SOUND_ROCKET_TRESK",
    "SOUND_APPLAUSE",
};

std::array<Kivo::Font*, kLastFontId + 1> gFontSlots{};

std::array<int, kLastSoundId + 1>& SoundSlots() {
  static std::array<int, kLastSoundId + 1> slots = [] {
    std::array<int, kLastSoundId + 1> s{};
    s.fill(-1);
    return s;
  }();
  return slots;
}

bool IsFont(ResourceId id) {
  return id >= kFirstFontId && id <= kLastFontId;
}

bool IsSound(ResourceId id) {
  return id >= kFirstSoundId && id <= kLastSoundId;
}

} // namespace

std::string ResourceIdName(ResourceId id) {
  if (id < 0 || id >= kNoResourceId) {
    return {};
  }
  return kNames[static_cast<std::size_t>(id)];
}

ResourceId ResourceIdByName(const std::string& name) {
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

Kivo::Font* FontById(ResourceId id) {
  return IsFont(id) ? gFontSlots[static_cast<std::size_t>(id)] : nullptr;
}

int SoundById(ResourceId id) {
  return IsSound(id) ? SoundSlots()[static_cast<std::size_t>(id)] : -1;
}

void BindFontId(ResourceId id, Kivo::Font* font) {
  if (IsFont(id)) {
    gFontSlots[static_cast<std::size_t>(id)] = font;
  }
}

void BindSoundId(ResourceId id, int sound) {
  if (IsSound(id)) {
    SoundSlots()[static_cast<std::size_t>(id)] = sound;
  }
}

bool BindLoadingResources(Kivo::ResourceManager* manager) {
  const ResourceId order[] = {0, 1, 5, 2, 4, 3}; // general, general black, small, stage, text, tutorial
  try {
    for (ResourceId id : order) {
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
