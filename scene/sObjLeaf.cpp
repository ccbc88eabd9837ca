/*
 * Swings chosen corners of a picture by rotating them about a centre and writing the result into
 * the quad, which the inherited drawing uses. ApplyProperties has to run first, because it stores
 * the resting corners from which Update rebuilds the quad.
 */
#include "scene/sObjLeaf.h"

#include "scene/AnimationLibrary.h"
#include "scene/DataArchive.h"
#include "scene/GameRandom.h"
#include "scene/KindProperties.h"
#include "scene/ObjectFactory.h"
#include "scene/sMatrix3.h"

#include <cmath>

void sObjLeaf::ApplyProperties() {
  for (const auto& [key, value] : properties) {
    if (ReadColourKey(*this, key, value)) {
      continue;
    }
    if (key == "_keyImg") {
      image = GetResImage(value);
    } else if (key == "_sModeDraw") {
      additive = IsAdditiveDrawMode(value);
    } else if (key == "_fCenterX") {
      swingCenterX = DataToFloat(value);
    } else if (key == "_fCenterY") {
      swingCenterY = DataToFloat(value);
    } else if (key == "_fAltitudeMax") {
      amplitudeMax = DataToFloat(value);
    } else if (key == "_fVelMax") {
      phaseSpeedMax = DataToFloat(value);
    } else if (key == "_fTimeOne") {
      swingSeconds = DataToFloat(value);
    } else if (key == "_iLeft_up") {
      swingLeftUp = DataToInt(value) != 0;
    } else if (key == "_iLeft_down") {
      swingLeftDown = DataToInt(value) != 0;
    } else if (key == "_iRight_down") {
      swingRightDown = DataToInt(value) != 0;
    } else if (key == "_iRight_up") {
      swingRightUp = DataToInt(value) != 0;
    }
  }
  UpdateCenter();
  swingCenter = sVector2{swingCenterX, swingCenterY};
  restCorners = quad;
  for (sVector2& corner : restCorners.corners) {
    // Stored relative to the centre, so that a rotation about the origin turns the corners about
    // the centre.
    corner.x -= swingCenter.x;
    corner.y -= swingCenter.y;
  }
}

void sObjLeaf::Update(int) {
  swingTimer.Tick();
  if (!swingTimer.IsRunning()) {
    amplitude = RandFloat(0.0f, amplitudeMax);
    phase = 0.0f;
    // Without a largest amplitude the leaf has no speed to scale.
    phaseStep = amplitudeMax != 0.0f ? amplitude * phaseSpeedMax / amplitudeMax : 0.0f;
    swingTimer.total = swingSeconds;
    swingTimer.remaining = swingSeconds;
    swingTimer.step = 0.01f;
    return;
  }
  // Runs from 0 to 1 over the swing, so the factor 1 - t fades the angle out; halfway through, an
  // amplitude of 0.2 reaches at most 0.1.
  const float t = 1.0f - swingTimer.remaining / swingTimer.total;
  const float angle = std::sin(phase) * (1.0f - t) * amplitude;
  phase -= phaseStep;
  sMatrix3 rotation;
  rotation.SetZero();
  rotation.SetIdentity();
  rotation.SetRotation(angle);
  // Starting from the resting corners each time keeps rounding errors from building up.
  quad = restCorners;
  // In the quad's corner order, clockwise from left-up, which differs from the order of the
  // fields.
  const bool flags[4] = {swingLeftUp, swingRightUp, swingRightDown, swingLeftDown};
  for (int i = 0; i < 4; ++i) {
    if (flags[i]) {
      sVector2 turned;
      quad.corners[i].Transformed(turned, rotation);
      quad.corners[i] = turned;
    }
    quad.corners[i].x += swingCenter.x;
    quad.corners[i].y += swingCenter.y;
  }
}

KIVO_REGISTER_OBJECT_KIND(14, sObjLeaf)
