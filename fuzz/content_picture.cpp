// Reads the input as a picture recipe and renders it without writing the picture.
#include "tools/picmaker/PictureRecipe.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Recipes are short; a long input only spends the run on one huge canvas.
  if (size > 2048) {
    return 0;
  }
  const std::string recipe(reinterpret_cast<const char*>(data), size);
  std::string error;
  picmaker::RenderPicture(recipe, "input.pic", "", error);
  // The text faces' caches would otherwise stay behind and look like leaks after every input.
  cairo_debug_reset_static_data();
  FcFini();
  return 0;
}
