// The animation operations of the scene object. Only what an object without key-frame playback
// needs is here: attached objects are updated, records are found by name, and an object that
// plays nothing stays as it is.
#include "scene/sObj.h"

#include <cstring>

void sObj::Update(int updateCount) {
  for (sObj* child : children) {
    child->Update(updateCount);
  }
}

void sObj::PlayAnimation(const char* animationName) {
  PlayAnimationMode(animationName, -1);
}

void sObj::PlayAnimationMode(const char* animationName, int) {
  currentAnimation = nullptr;
  playType = kPlayNone;
  keyIndex = 0;
  (void)animationName;
}

AnimationRecord* sObj::FindAnimation(const char* animationName) {
  if (animationName == nullptr) {
    return nullptr;
  }
  for (AnimationRecord& record : animations) {
    if (record.name == animationName) {
      return &record;
    }
  }
  return nullptr;
}

bool sObj::HasAnimation(const char* animationName) {
  return FindAnimation(animationName) != nullptr;
}

void sObj::OnAnimationEnd() {}

void sObj::NextKeySegment(AnimationRecord*, KeyFrame*&, KeyFrame*&, int&, int) {}

void sObj::InterpolateKeyFrames(const KeyFrame&, const KeyFrame&, KeyFrame&, float) {}

void sObj::ApplyKeyFrame(const KeyFrame&) {}

void sObj::ReadAnimationProperties() {
  animations.clear();
}

void sObj::TransformQuad(sVector2, sVector2, sQuad&, const KeyFrame&) {}

void sObj::TransformChildren(sVector2, const KeyFrame&) {}

void sObj::ApplyCurrentFrame() {}

void sObj::ApplyFirstKeyFrame(const char*) {}

void sObj::StopAnimation() {}

void sObj::StartWait() {}
