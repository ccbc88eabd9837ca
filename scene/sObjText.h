// A text block drawn word-wrapped in its quad with one of the game's fonts.
#pragma once

#include "scene/sObj.h"

#include <string>

namespace Kivo {
class Font;
}

class sObjText : public sObj {
public:
  std::string text;
  Kivo::Font* font = nullptr; // not owned
  std::string fontName;
  // 0 centred, 1 right-aligned, other values left-aligned; a text without "_iAlign" is centred.
  int align = 0;
  // A text without "_iLineSpacing" keeps the font's own line spacing.
  int lineSpacing = -1;

  void ApplyProperties() override;
  void Draw(Kivo::Graphics* g) override;
  ~sObjText() override = default;
};
