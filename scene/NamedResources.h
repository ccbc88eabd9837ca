// The fonts and sounds that scene objects name in their properties ("_sFont", "_keySound"). The
// names and the loaded resources belong to the game, which hands the scene its lookup once, at
// start-up; until then no name is known.
#pragma once

#include <string>

namespace Kivo {
class Font;
}

struct NamedResource {
  // The name is one of the game's fonts or sounds.
  bool known = false;
  bool isFont = false;
  // The bound font: null before binding and for a sound.
  Kivo::Font* font = nullptr;
  // The bound sound's slot in the sound manager: -1 before binding and for a font.
  int sound = -1;
};

using NamedResourceLookup = NamedResource (*)(const std::string& name);

void SetNamedResourceLookup(NamedResourceLookup lookup);
NamedResource NamedResourceByName(const std::string& name);
