// Image fonts rendered from an outline font: a glyph sheet (PNG with alpha) and the descriptor
// that maps every character of a code page onto it.
#pragma once

#include <string>

namespace fontsheet {

// Renders the font recipe into `outputBase` + ".png" and ".txt". False with a reason in `error`.
bool MakeFontSheet(const std::string& recipeText, const std::string& recipeName,
                   const std::string& outputBase, std::string& error);

} // namespace fontsheet
