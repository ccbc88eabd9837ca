// How a draw combines with the destination.
#pragma once

namespace Kivo {

// Glyph layers use -1 for "the drawing context's mode".
enum DrawMode : int {
  DRAWMODE_NORMAL = 0,   // alpha blend
  DRAWMODE_ADDITIVE = 1, // add, saturating
};

} // namespace Kivo
