/*
 * Tests a point against the quad's four edges in turn; a point exactly on an edge counts as
 * inside.
 */
#include "scene/sQuad.h"

bool IsPointInQuad(const sQuad& quad, float x, float y) {
  for (int i = 0; i < 4; ++i) {
    const sVector2& a = quad.corners[i];
    const sVector2& b = quad.corners[(i + 1) % 4];
    const float cross = static_cast<float>((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x));
    if (cross < 0.0f) {
      return false;
    }
  }
  return true;
}
