// The game's fixed identifiers of its fonts (0 to 5) and sounds (6 to 52), each bound once to the
// loaded resource; scene objects name them in their properties.
#pragma once

#include <string>

namespace Kivo {
class Font;
}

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
