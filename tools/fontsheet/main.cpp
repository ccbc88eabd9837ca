// fontsheet RECIPE OUTPUT_BASE: writes OUTPUT_BASE.png (the glyph sheet) and OUTPUT_BASE.txt (its
// font descriptor) from a font recipe (see content/README.md).
#include "tools/fontsheet/FontSheet.h"
#include "tools/recipe/RecipeText.h"

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fontsheet RECIPE OUTPUT_BASE\n";
    return 2;
  }
  std::string text;
  if (!recipe::ReadTextFile(argv[1], text)) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::string error;
  if (!fontsheet::MakeFontSheet(text, argv[1], argv[2], error)) {
    std::cerr << error << "\n";
    return 1;
  }
  return 0;
}
