/*
 * Builds the local matrices of nodes that hang from a pivot: each moves to the pivot and then by
 * its own x and y, and only the pan puts a turn between the two.
 */
#include "game/minigames/HangingNodes.h"

#include "game/minigames/RotatorNodes.h"

namespace {

// A parent that does not turn counts as level.
float AngleOf(const CSceneNode* node) {
  const auto* rotator = dynamic_cast<const CRotatorNode*>(node);
  return rotator != nullptr ? rotator->angle : 0.0f;
}

} // namespace

void CPanNode::BuildLocalMatrix(Kivo::Matrix3x3& matrix) {
  matrix.Translate(pivotX, pivotY);
  if (parent != nullptr) {
    const float grandparentAngle = parent->parent != nullptr ? AngleOf(parent->parent) : 0.0f;
    // A parent at 10 degrees under a grandparent at 5 gives -15.
    matrix.RotateDegrees(-AngleOf(parent) - grandparentAngle);
  }
  matrix.Translate(x, y);
}

void CWeightNode::BuildLocalMatrix(Kivo::Matrix3x3& matrix) {
  matrix.Translate(pivotX, pivotY);
  matrix.Translate(x, y);
}

void CThreadNode::BuildLocalMatrix(Kivo::Matrix3x3& matrix) {
  matrix.Translate(pivotX, pivotY);
  matrix.Translate(x, y);
}
