/*
 * Builds and transforms quads whose corners run around the edge from the origin corner, along the
 * row first. Turning reassigns positions among the corner indices, so a picture tied to those
 * indices turns while the quad covers the same area.
 */
#include "game/minigames/PuzzleGeometry.h"

#include <utility>

namespace Kivo::Puzzles {

sQuad GridCellQuad(int column, int row, float size, sVector2 origin) {
  const float x0 = static_cast<float>(column) * size + origin.x;
  const float y0 = static_cast<float>(row) * size + origin.y;
  sQuad quad;
  quad.corners[0] = {x0, y0};
  quad.corners[1] = {x0 + size, y0};
  quad.corners[2] = {x0 + size, y0 + size};
  quad.corners[3] = {x0, y0 + size};
  return quad;
}

void TurnQuadCorners(sQuad& quad, int code) {
  sVector2* p = quad.corners;
  // The copy is needed because the quarter turns overwrite corners that later assignments still
  // read.
  const sQuad old = quad;
  switch (code) {
  case 0:
    p[0] = old.corners[1], p[1] = old.corners[2], p[2] = old.corners[3], p[3] = old.corners[0];
    break;
  case 1:
    std::swap(p[0], p[2]);
    std::swap(p[1], p[3]);
    break;
  case 2:
    p[0] = old.corners[3], p[1] = old.corners[0], p[2] = old.corners[1], p[3] = old.corners[2];
    break;
  default:
    break;
  }
}

sVector2 QuadCentre(const sQuad& quad) {
  // The midpoint of one diagonal is enough for cells and their quarter turns; it holds for any
  // parallelogram.
  return {(quad.corners[0].x + quad.corners[2].x) * 0.5f, (quad.corners[0].y + quad.corners[2].y) * 0.5f};
}

void MoveQuad(sQuad& quad, float dx, float dy) {
  for (sVector2& p : quad.corners) {
    p.x += dx;
    p.y += dy;
  }
}

} // namespace Kivo::Puzzles
