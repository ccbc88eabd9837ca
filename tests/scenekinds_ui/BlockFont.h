// A font for these tests: every printable byte of the code page is a solid block, so a drawn
// frame shows where each character went.
#pragma once

#include <memory>

namespace Kivo {
class ImageFont;
}

inline constexpr int kBlockWidth = 6;   // inked pixels of a character
inline constexpr int kBlockAdvance = 8; // pixels from one character to the next
inline constexpr int kBlockHeight = 10; // the font's height and ascent

std::unique_ptr<Kivo::ImageFont> MakeBlockFont();
