// picmaker RECIPE OUTPUT.png: draws the picture a recipe describes (see content/README.md).
#include "tools/picmaker/PictureRecipe.h"
#include "tools/recipe/RecipeText.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: picmaker RECIPE OUTPUT.png\n";
    return 2;
  }
  std::string text;
  if (!recipe::ReadTextFile(argv[1], text)) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::string error;
  const bool drawn = picmaker::RenderPicture(text, argv[1], argv[2], error);
  // The text faces' caches, so that a leak check of the tool sees only its own memory.
  cairo_debug_reset_static_data();
  FcFini();
  if (!drawn) {
    std::cerr << error << "\n";
    return 1;
  }
  return 0;
}
