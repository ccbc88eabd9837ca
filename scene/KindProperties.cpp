/*
 * Turns property texts into an object's colour, passes that colour to the graphics, and holds
 * small conversions for numbers and image cels.
 */
#include "scene/KindProperties.h"

#include "render/Graphics.h"
#include "render/Image.h"
#include "scene/AnimationLibrary.h"
#include "scene/sObj.h"

#include <climits>
#include <cmath>

bool ReadColourKey(sObj& object, const std::string& key, const std::string& value) {
  if (key == "_colObj") {
    // Red is the lowest byte: 0x804020 gives red 0x20, green 0x40 and blue 0x80.
    const unsigned colour = static_cast<unsigned>(DataToInt(value));
    object.red = static_cast<int>(colour & 0xFF);
    object.green = static_cast<int>((colour >> 8) & 0xFF);
    object.blue = static_cast<int>((colour >> 16) & 0xFF);
    return true;
  }
  if (key == "_iAlph") {
    object.alpha = DataToInt(value);
    return true;
  }
  return false;
}

bool IsAdditiveDrawMode(const std::string& value) {
  // Every text but this exact one counts as additive, the empty one included.
  return value != "NORMAL";
}

void SetObjectColour(Kivo::Graphics* g, const sObj& object) {
  // The casts keep the low 8 bits, so 256 becomes 0.
  g->SetColorARGB(static_cast<std::uint8_t>(object.alpha), static_cast<std::uint8_t>(object.red),
                  static_cast<std::uint8_t>(object.green), static_cast<std::uint8_t>(object.blue));
}

int TruncateToInt(float value) {
  if (std::isnan(value)) {
    return 0;
  }
  if (value <= -2147483648.0f) {
    return INT_MIN;
  }
  // Casting an out-of-range float is undefined, hence the clamps.
  if (value >= 2147483647.0f) {
    return INT_MAX;
  }
  return static_cast<int>(value);
}

float CelWidth(const Kivo::Image& image) {
  const float width = static_cast<float>(image.GetWidth());
  // A column count of 0 or 1 means an undivided image.
  return image.mCelColumns >= 2 ? width / static_cast<float>(image.mCelColumns) : width;
}

float CelHeight(const Kivo::Image& image) {
  const float height = static_cast<float>(image.GetHeight());
  return image.mCelRows >= 2 ? height / static_cast<float>(image.mCelRows) : height;
}
