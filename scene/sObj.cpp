/*
 * Provides the base behaviour of scene objects: copying, property loading, focus, movement and
 * empty input hooks for the kinds to override. An object keeps its resting quad and centre beside
 * animated copies; loading and moving set both, while a running animation is applied at draw time.
 * Focus is a single link in the parent, shared by its children. Animation state points into the
 * object's own records, so each copy must redirect those pointers.
 */
#include "scene/sObj.h"

#include "render/Graphics.h"
#include "scene/sCamera.h"

namespace {

// The same element in the copy's records, or null when the pointer is not into the source's.
KeyFrame* MatchingFrame(const KeyFrame* frame, const std::vector<AnimationRecord>& from,
                        std::vector<AnimationRecord>& to) {
  if (frame == nullptr) {
    return nullptr;
  }
  for (std::size_t r = 0; r < from.size(); ++r) {
    const std::vector<KeyFrame>& frames = from[r].frames;
    // The frame's offset in its source vector selects its twin: the third frame of record 1
    // becomes the third frame of record 1 in the copy. Both lists must therefore have the same
    // shape, which holds right after the records are copied.
    if (!frames.empty() && frame >= frames.data() && frame < frames.data() + frames.size()) {
      return &to[r].frames[static_cast<std::size_t>(frame - frames.data())];
    }
  }
  return nullptr;
}

} // namespace

// Parent, focus child, listener, camera and children are copied as plain pointers, so both objects
// refer to the same ones, and the children's own parent links are not changed. The three animation
// pointers are absent from the list because the body sets them.
sObj::sObj(const sObj& other)
    : name(other.name), quad(other.quad), center(other.center), typeCode(other.typeCode),
      properties(other.properties), parent(other.parent), focusChild(other.focusChild),
      visible(other.visible), red(other.red), green(other.green), blue(other.blue), alpha(other.alpha),
      index(other.index), listener(other.listener), camera(other.camera), animatedQuad(other.animatedQuad),
      animatedCenter(other.animatedCenter), initialAnimation(other.initialAnimation),
      playType(other.playType), keyIndex(other.keyIndex), secondsPerKey(other.secondsPerKey),
      direction(other.direction), animations(other.animations), segmentTimer(other.segmentTimer),
      passTimer(other.passTimer), waitTimer(other.waitTimer), children(other.children) {
  RebaseAnimationReferences(other);
}

sObj& sObj::operator=(const sObj& other) {
  // Without this test a self-assignment would lose its running animation, since
  // RebaseAnimationReferences clears currentAnimation before reading the source's.
  if (this == &other) {
    return *this;
  }
  name = other.name;
  quad = other.quad;
  center = other.center;
  typeCode = other.typeCode;
  properties = other.properties;
  parent = other.parent;
  focusChild = other.focusChild;
  visible = other.visible;
  red = other.red;
  green = other.green;
  blue = other.blue;
  alpha = other.alpha;
  index = other.index;
  listener = other.listener;
  camera = other.camera;
  animatedQuad = other.animatedQuad;
  animatedCenter = other.animatedCenter;
  initialAnimation = other.initialAnimation;
  playType = other.playType;
  keyIndex = other.keyIndex;
  secondsPerKey = other.secondsPerKey;
  direction = other.direction;
  animations = other.animations;
  segmentTimer = other.segmentTimer;
  passTimer = other.passTimer;
  waitTimer = other.waitTimer;
  children = other.children;
  // Must follow the assignment of the records, which can move or replace the frames the old
  // pointers referred to.
  RebaseAnimationReferences(other);
  return *this;
}

void sObj::RebaseAnimationReferences(const sObj& source) {
  // Stays null when the source plays nothing or its pointer is not one of its own records.
  currentAnimation = nullptr;
  if (source.currentAnimation != nullptr) {
    for (std::size_t r = 0; r < source.animations.size(); ++r) {
      if (&source.animations[r] == source.currentAnimation) {
        currentAnimation = &animations[r];
      }
    }
  }
  // The segment in progress may still run on the frames of the animation it replaced.
  fromKey = MatchingFrame(source.fromKey, source.animations, animations);
  toKey = MatchingFrame(source.toKey, source.animations, animations);
}

sObj::~sObj() {
  segmentTimer.Clear();
  passTimer.Clear();
  waitTimer.Clear();
}

int sObj::GetIndex() {
  return index;
}

void sObj::SetIndex(int value) {
  index = value;
}

void sObj::ApplyProperties() {
  // Dropped before the properties are read again, so no earlier animation or start name survives a
  // reload.
  currentAnimation = nullptr;
  initialAnimation.clear();
  ReadAnimationProperties();
  UpdateCenter();
  // The animated copy starts at rest on the loaded quad, and its centre is computed from that
  // copy, so the order matters.
  animatedQuad = quad;
  UpdateAnimatedCenter();
  fromKey = nullptr;
  toKey = nullptr;
  // Started last, because the resets above would otherwise wipe out the segment it sets up.
  if (!initialAnimation.empty()) {
    PlayAnimation(initialAnimation.c_str());
  }
}

void sObj::FitToImage() {}

void sObj::OnLoaded() {}

void sObj::ReleaseResources() {}

void sObj::SetListener(sListener* value) {
  listener = value;
}

void sObj::Draw(Kivo::Graphics*) {
  // The base draws nothing itself; it only brings the animated state up to date.
  if (currentAnimation != nullptr) {
    ApplyCurrentFrame();
  }
}

void sObj::OnMouseMove(int, int) {}

bool sObj::OnMouseDown(int, int, int) {
  return false;
}

bool sObj::OnMouseUp(int, int, int) {
  return false;
}

void sObj::OnMouseWheel(int, int, int) {}

void sObj::OnKeyUp(int) {}

void sObj::OnKeyDown(int) {}

void sObj::OnKeyChar(char) {}

void sObj::SetVisible(bool value) {
  visible = value;
}

bool sObj::TakeFocus() {
  if (parent == nullptr) {
    return false;
  }
  // Overwrites the previous holder without asking it; NegotiateFocus is the way that asks first.
  parent->focusChild = this;
  return true;
}

bool sObj::YieldFocus(sObj* other) {
  // Focus passes only between objects with the same parent. Two objects without a parent get past
  // this test, but TakeFocus then returns false.
  if (other == nullptr || other->parent != parent) {
    return false;
  }
  return other->TakeFocus();
}

sVector2 QuadCenter(const sQuad& q) {
  auto mid = [](float a, float b) { return a + (b - a) * 0.5f; };
  const sQuadCorner& lu = q.corners[0];
  const sQuadCorner& ru = q.corners[1];
  const sQuadCorner& rd = q.corners[2];
  const sQuadCorner& ld = q.corners[3];
  const float topX = mid(lu.x, ru.x);
  const float bottomX = mid(ld.x, rd.x);
  const float topY = mid(lu.y, ru.y);
  const float bottomY = mid(ld.y, rd.y);
  // The result is the average of the four corners: a rectangle from (0, 0) to (100, 40) gives (50,
  // 20).
  return sVector2{mid(topX, bottomX), mid(topY, bottomY)};
}

void sObj::UpdateCenter() {
  center = QuadCenter(quad);
}

void sObj::UpdateAnimatedCenter() {
  animatedCenter = QuadCenter(animatedQuad);
}

void sObj::SetAlpha(int value) {
  alpha = value;
}

void sObj::TrackMouseLeave(int, int) {}

void sObj::SetCenter(sVector2 point) {
  // The shift is measured from the stored centre, so that must match the quad beforehand. Moving
  // from (50, 50) to (80, 40) adds 30 and -10 to every corner.
  const float dx = point.x - center.x;
  const float dy = point.y - center.y;
  for (sVector2& corner : quad.corners) {
    corner.x += dx;
    corner.y += dy;
  }
  // Any displacement an animation had given the animated quad is discarded; a running one is
  // applied again at the next draw.
  animatedQuad = quad;
  center = point;
  animatedCenter = point;
}

void sObj::MoveBy(sVector2 offset) {
  center.x += offset.x;
  center.y += offset.y;
  // Both centres and both quads end up equal, as in SetCenter.
  animatedCenter = center;
  for (sVector2& corner : quad.corners) {
    corner.x += offset.x;
    corner.y += offset.y;
  }
  animatedQuad = quad;
}

std::string GetProperty(const sObj* object, const std::string& key) {
  if (object == nullptr) {
    return {};
  }
  for (const auto& [propertyKey, value] : object->properties) {
    if (propertyKey == key) {
      return value;
    }
  }
  // A key that is present with an empty value looks the same to the caller as a missing one.
  return {};
}

void DrawObjectCel(Kivo::Graphics* g, const sQuad& quad, Kivo::Image* image, int column, int row,
                   sCamera* camera) {
  if (camera != nullptr) {
    // Mapping goes into a local quad, so the object keeps its scene coordinates for the next draw.
    sQuad mapped;
    camera->MapQuad(quad, mapped);
    g->DrawCellQuad(image, mapped, column, row);
    return;
  }
  g->DrawCellQuad(image, quad, column, row);
}
