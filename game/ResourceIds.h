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

// "" for any value outside 0..52.
std::string ResourceIdName(ResourceId id);
// Exact and case-sensitive; kNoResourceId for any other name.
ResourceId ResourceIdByName(const std::string& name);

// The slots. A font id gives its font (null before binding), a sound id its sound slot number
// (-1 before binding); an id of the other group, or outside 0..52, gives null or -1.
Kivo::Font* FontById(ResourceId id);
int SoundById(ResourceId id);
void BindFontId(ResourceId id, Kivo::Font* font);
void BindSoundId(ResourceId id, int sound);

// Binds the six fonts (after the group "Loading" is loaded), then the 47 sounds in the order of
// their names (after the group "Game"). False at the first one the manager lacks; the slots bound
// before it keep their values, and the manager's error text says which.
bool BindLoadingResources(Kivo::ResourceManager* manager);
bool BindGameResources(Kivo::ResourceManager* manager);
