// The game's fixed identifiers of its fonts (0 to 5) and sounds (6 to 52), each bound once to the
// loaded resource; scene objects name them in their properties.
#pragma once

#include <string>

namespace Kivo {
class Font;
class ResourceManager;
} // namespace Kivo

using ResourceId = int;

inline constexpr ResourceId kFirstFontId = 0;
inline constexpr ResourceId kLastFontId = 5;
inline constexpr ResourceId kFirstSoundId = 6;
inline constexpr ResourceId kLastSoundId = 52;
inline constexpr ResourceId kNoResourceId = 53;

// The identifiers in their order; each name is also the resource's id in the manifest.
// clang-format off
#define KIVO_FONT_RESOURCE_IDS(X)                                                                            \
  X(FONT_GENERAL) X(FONT_GENERAL_BLACK) X(FONT_STAGE) X(FONT_TUTORIAL) X(FONT_TEXT)                          \
  X(FONT_SMALL)
#define KIVO_SOUND_RESOURCE_IDS(X)                                                                           \
  X(SOUND_BTN_CLK) X(SOUND_CHPOK) X(SOUND_DEFEAT) X(SOUND_FIND) X(SOUND_LEVELUP)                             \
  X(SOUND_MISS) X(SOUND_TIMEUP) X(SOUND_TIP_FULL) X(SOUND_TIP_USE) X(SOUND_CARD_FLIP)                        \
  X(SOUND_COLLECTED) X(SOUND_CLOCK) X(SOUND_ELECTRIC_RAZR) X(SOUND_ENERGY_UP)                                \
  X(SOUND_SPRING) X(SOUND_GOOD_OBJECT) X(SOUND_OUT_SCREEN) X(SOUND_CHELK_SEIF)                               \
  X(SOUND_RUCHKA_SEIF) X(SOUND_AKVA_HOR) X(SOUND_AKVA_VERT) X(SOUND_AKVA_CHUPA)                              \
  X(SOUND_AKVA_BURBULATOR) X(SOUND_DUSK) X(SOUND_QUEST_UNI) X(SOUND_QUEST_LOOSE)                             \
  X(SOUND_QUEST_VASA_CAPUT) X(SOUND_QUEST_DOOR) X(SOUND_QUES_VENTIL)                                         \
  X(SOUND_QUEST_WOOD_WHEEL) X(SOUND_QUEST_GAZPLITA) X(SOUND_EXPLOSION)                                       \
  X(SOUND_QUEST_KETTLER) X(SOUND_QUEST_BURBULAT) X(SOUND_QUEST_VENTILATOR) X(SOUND_WHEIGHT)                  \
  X(SOUND_KONVEER) X(SOUND_QUEST_STONE) X(SOUND_QUEST_CANNON) X(SOUND_FONTAIN)                               \
  X(SOUND_QUEST_PLITA) X(SOUND_KAMIN) X(SOUND_WATERFALL) X(SOUND_NATURE) X(SOUND_FISH)                       \
  X(SOUND_ROCKET_TRESK) X(SOUND_APPLAUSE)
// clang-format on

// The identifiers by name, for code that needs the number: ResId::SOUND_KAMIN is 47.
namespace ResId {
#define KIVO_RESOURCE_ID_ENUMERATOR(name) name,
enum : ResourceId {
  KIVO_FONT_RESOURCE_IDS(KIVO_RESOURCE_ID_ENUMERATOR) KIVO_SOUND_RESOURCE_IDS(KIVO_RESOURCE_ID_ENUMERATOR)
};
#undef KIVO_RESOURCE_ID_ENUMERATOR
} // namespace ResId

// The slots under the identifiers' own names: the bound font (null before binding) or the bound
// sound's slot number in the sound manager (-1 before binding), e.g. SOUND_BTN_CLK.
#define KIVO_DECLARE_FONT_SLOT(name) extern Kivo::Font* name;
#define KIVO_DECLARE_SOUND_SLOT(name) extern int name;
KIVO_FONT_RESOURCE_IDS(KIVO_DECLARE_FONT_SLOT)
KIVO_SOUND_RESOURCE_IDS(KIVO_DECLARE_SOUND_SLOT)
#undef KIVO_DECLARE_FONT_SLOT
#undef KIVO_DECLARE_SOUND_SLOT

// "" for any value outside 0..52.
std::string ResourceIdName(ResourceId id);
// Exact and case-sensitive; kNoResourceId for any other name.
ResourceId ResourceIdByName(const std::string& name);

// What a slot holds: a font identifier gives its font, a sound identifier its sound; the other
// field keeps its empty value (null, -1), as do both for a value outside 0..52.
struct ResourceSlot {
  Kivo::Font* font = nullptr;
  int sound = -1;
};
ResourceSlot ResourceById(ResourceId id);

// The slots. A font id gives its font (null before binding), a sound id its sound slot number
// (-1 before binding); an id of the other group, or outside 0..52, gives null or -1.
Kivo::Font* FontById(ResourceId id);
int SoundById(ResourceId id);
void BindFontId(ResourceId id, Kivo::Font* font);
void BindSoundId(ResourceId id, int sound);

// Binds the six fonts of the loaded group "Loading", in the order FONT_GENERAL,
// FONT_GENERAL_BLACK, FONT_SMALL, FONT_STAGE, FONT_TEXT, FONT_TUTORIAL. False at the first font the
// manager does not have loaded (its error text says which); slots bound before keep their fonts.
bool BindLoadingResources(Kivo::ResourceManager* manager);
// Binds the 47 sounds of the loaded group "Game" in the alphabetical order of their names, with the
// same failure rule.
bool BindGameResources(Kivo::ResourceManager* manager);
