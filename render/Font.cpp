/*
 * Defaults for fonts that override little: text has no width and draws nothing, while both
 * character widths follow an overridden StringWidth.
 */
#include "render/Font.h"

namespace Kivo {

int Font::StringWidth(const std::string&) {
  return 0;
}

int Font::CharWidth(char character) {
  return StringWidth(std::string(1, character));
}

int Font::KernedCharWidth(char character, char) {
  return CharWidth(character);
}

void Font::DrawString(Graphics*, int, int, const std::string&, const Color&, const Rect&) {}

} // namespace Kivo
