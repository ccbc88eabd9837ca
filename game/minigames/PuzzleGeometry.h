// Grid cells and quarter turns of textured quads, shared by the picture boards.
#pragma once

#include "scene/sQuad.h"

namespace Kivo::Puzzles {

// The square cell (column, row) of side `size`, laid from `origin`.
sQuad GridCellQuad(int column, int row, float size, sVector2 origin);
// Moves the corners along: 0 a quarter turn of the picture, 1 a half, 2 three quarters;
// any other code leaves the quad.
void TurnQuadCorners(sQuad& quad, int code);
sVector2 QuadCentre(const sQuad& quad);
void MoveQuad(sQuad& quad, float dx, float dy);

} // namespace Kivo::Puzzles
