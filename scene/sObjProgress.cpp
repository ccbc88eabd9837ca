/*
 * Moves a shown value towards a target by at most one speed step per update and draws it as a
 * partly revealed bar with a knob. Mouse input bypasses the easing: a press or drag projects the
 * cursor onto the line between the midpoints of the quad's left and right edges, writes value and
 * target together and tells the listener. That line must follow the quad, so it is recomputed once
 * the properties are read and again in UpdateCenter. Drawing places the knob's quad, which hit
 * testing then reuses.
 */
#include "scene/sObjProgress.h"

#include "render/Graphics.h"
#include "render/Image.h"
#include "scene/AnimationLibrary.h"
#include "scene/DataArchive.h"
#include "scene/KindProperties.h"
#include "scene/ObjectFactory.h"
#include "scene/sListener.h"
#include "scene/UiKindSupport.h"

#include <algorithm>
#include <cmath>

namespace {

sVector2 Midpoint(const sVector2& a, const sVector2& b) {
  return sVector2{a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * 0.5f};
}

// NaN counts as 0.
float Clamp01(float v) {
  return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}

} // namespace

void sObjProgress::ApplyProperties() {
  for (const auto& [key, valueText] : properties) {
    if (ReadColourKey(*this, key, valueText)) {
      continue;
    }
    if (key == "_keyImg") {
      barImage = GetResImage(valueText);
    } else if (key == "_keyImgBack") {
      backImage = GetResImage(valueText);
    } else if (key == "_keyImgCenter") {
      slider.image = GetResImage(valueText);
      if (slider.image != nullptr) {
        slider.red = slider.green = slider.blue = 255;
        slider.alpha = 255;
      }
    } else if (key == "_fSpeed") {
      speed = DataToFloat(valueText);
    }
  }
  UpdateAxis();
}

// Corners run left-up, right-up, right-down, left-down, so 0 and 3 bound the left edge, 1 and 2
// the right.
void sObjProgress::UpdateAxis() {
  leftPoint = Midpoint(quad.corners[0], quad.corners[3]);
  rightPoint = Midpoint(quad.corners[1], quad.corners[2]);
}

void sObjProgress::UpdateCenter() {
  sObj::UpdateCenter();
  UpdateAxis();
}

// Images are released by the key still held in the properties; clearing the pointers keeps a
// second call from releasing them again.
void sObjProgress::ReleaseResources() {
  if (barImage != nullptr) {
    ReleaseResImage(GetProperty(this, "_keyImg"));
  }
  if (backImage != nullptr) {
    ReleaseResImage(GetProperty(this, "_keyImgBack"));
  }
  if (slider.image != nullptr) {
    ReleaseResImage(GetProperty(this, "_keyImgCenter"));
  }
  barImage = backImage = slider.image = nullptr;
}

void sObjProgress::SetTarget(float newTarget) {
  target = Clamp01(newTarget);
}

// The exact comparison works because Clamp01 yields exactly 1 and Update assigns the target itself
// on its last step.
bool sObjProgress::IsFull() {
  return value == 1.0f;
}

float sObjProgress::GetValue() {
  return value;
}

void sObjProgress::SetValueFromPoint(int x, int y) {
  const sVector2 axis{rightPoint.x - leftPoint.x, rightPoint.y - leftPoint.y};
  const sVector2 v{static_cast<float>(x) - leftPoint.x, static_cast<float>(y) - leftPoint.y};
  const float length = axis.Length();
  // The dot product over the squared length is the fraction along the axis: for an axis of (200,
  // 0) and a point 50 right and 10 down, 10000 / 40000 = 0.25.
  const float squared = length * length;
  // A bar without length has every point at its start.
  const float f = squared > 0.0f ? Clamp01((v.x * axis.x + v.y * axis.y) / squared) : 0.0f;
  target = value = f;
  if (listener != nullptr) {
    listener->OnValueChanged(name, f);
  }
}

// The last step lands on the target instead of passing it: from 0.5 with speed 0.2 and target 0.6,
// 0.7 would be too far, so value becomes 0.6.
void sObjProgress::Update(int) {
  const float up = value + speed;
  if (target > up) {
    value = up;
  } else if (target > value) {
    value = target;
  }
  const float down = value - speed;
  if (target < down) {
    value = down;
  } else if (target < value) {
    value = target;
  }
}

bool sObjProgress::IsHit(int x, int y) const {
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  return IsPointInQuad(quad, fx, fy) ||
         (slider.image != nullptr && sliderPlaced && IsPointInQuad(slider.quad, fx, fy));
}

void sObjProgress::OnMouseMove(int x, int y) {
  if (!draggable) {
    return;
  }
  if (visible && parent != nullptr && IsHit(x, y)) {
    if (parent->focusChild != nullptr) {
      parent->focusChild->YieldFocus(this);
    } else {
      TakeFocus();
    }
  }
  // A drag goes on outside the bar too; the projection clamps the value to its ends.
  if (dragging) {
    SetValueFromPoint(x, y);
  }
}

bool sObjProgress::OnMouseDown(int x, int y, int) {
  if (!draggable || !IsHit(x, y)) {
    return false;
  }
  dragging = true;
  SetValueFromPoint(x, y);
  return true;
}

bool sObjProgress::OnMouseUp(int, int, int) {
  if (!draggable || !dragging) {
    return false;
  }
  dragging = false;
  return true;
}

// Focus stays here during a drag, and passes only to an object under the same parent.
bool sObjProgress::YieldFocus(sObj* other) {
  if (dragging || other == nullptr || other->parent != parent) {
    return false;
  }
  return other->TakeFocus();
}

void sObjProgress::Draw(Kivo::Graphics* g) {
  if (!visible) {
    return;
  }
  SetObjectColour(g, *this);
  if (backImage != nullptr) {
    g->DrawCellQuad(backImage, quad, 1, 1);
  }
  if (barImage != nullptr) {
    g->DrawQuadPartial(barImage, quad, value);
  }
  if (slider.image == nullptr) {
    return;
  }
  const sVector2 p{leftPoint.x + (rightPoint.x - leftPoint.x) * value,
                   leftPoint.y + (rightPoint.y - leftPoint.y) * value};
  const sVector2 lu{p.x - static_cast<float>(slider.image->GetWidth() / 2),
                    p.y - static_cast<float>(slider.image->GetHeight() / 2)};
  // FitToImage derives the other three corners from this one, so it is set first.
  slider.quad.corners[0] = lu;
  slider.FitToImage();
  sliderPlaced = true;
  slider.red = red;
  slider.green = green;
  slider.blue = blue;
  slider.alpha = alpha;
  slider.Draw(g);
}

KIVO_REGISTER_OBJECT_KIND(6, sObjProgress)
