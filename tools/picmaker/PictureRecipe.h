// Pictures drawn from recipes: a small drawing language over cairo (shapes, gradients, outlines,
// text, macros), rendered into a PNG with alpha.
#pragma once

#include <string>

namespace picmaker {

// Renders the recipe text into `pngPath`; with an empty path it only renders. False with
// "file:line: reason" in `error`.
bool RenderPicture(const std::string& recipe, const std::string& recipeName, const std::string& pngPath,
                   std::string& error);

} // namespace picmaker
