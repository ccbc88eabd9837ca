// A bitmap font the test screen builds in memory (no font or image files exist yet): a 5 by 7
// pixel face for capitals, digits and a few signs, drawn two screen pixels per font pixel.
#pragma once

#include <memory>

namespace Kivo {
class ImageFont;
}

// Glyph cell and advance, in screen pixels.
inline constexpr int kGlyphWidth = 10;
inline constexpr int kGlyphHeight = 14;
inline constexpr int kGlyphAdvance = 12;

// White glyphs with transparent surroundings; the drawing colour tints them.
std::unique_ptr<Kivo::ImageFont> MakeTestImageFont();
