// The font interface through which all text is measured and drawn.
#pragma once

#include "render/Color.h"
#include "render/Rect.h"

#include <string>

namespace Kivo {

class Graphics;

class Font {
public:
  int ascent = 0;
  // Part of the ascent the first line of wrapped text may leave out at the top.
  int ascentPadding = 0;
  int height = 0;
  int lineSpacingOffset = 0;

  Font() = default;
  Font(const Font& other) = default;
  Font& operator=(const Font& other) = default;
  virtual ~Font() = default;

  virtual int GetAscent() { return ascent; }
  virtual int GetAscentPadding() { return ascentPadding; }
  virtual int GetDescent() { return height - ascent; }
  virtual int GetHeight() { return height; }
  virtual int GetLineSpacingOffset() { return lineSpacingOffset; }
  virtual int GetLineSpacing() { return height + lineSpacingOffset; }

  // Text is narrow bytes in the game's code page.
  virtual int StringWidth(const std::string& text);
  virtual int CharWidth(char character);
  virtual int KernedCharWidth(char character, char previous);
  // x and y are untranslated and y is the baseline: the font applies the context's translation itself.
  virtual void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                          const Rect& clip);

  // A new heap copy of the concrete font; the caller owns it.
  virtual Font* Clone() = 0;
};

} // namespace Kivo
