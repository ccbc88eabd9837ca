// The keys the picture kinds share: colour, alpha and draw mode, and setting the drawing
// context's colour from an object.
#pragma once

#include <string>

class sObj;

namespace Kivo {
class Graphics;
class Image;
} // namespace Kivo

// "_colObj" (0xBBGGRR in one decimal integer) and "_iAlph"; false for any other key.
bool ReadColourKey(sObj& object, const std::string& key, const std::string& value);
// "_sModeDraw": additive for every value but exactly "NORMAL".
bool IsAdditiveDrawMode(const std::string& value);
void SetObjectColour(Kivo::Graphics* g, const sObj& object);
// Cel size of an image: the width or height divided by the grid when it has at least two cels
// that way.
// Truncation towards 0 that stays defined for data out of the int range (NaN gives 0).
int TruncateToInt(float value);
float CelWidth(const Kivo::Image& image);
float CelHeight(const Kivo::Image& image);
