// The key-frame playback of the scene object: starting an animation by name, stepping it one
// segment at a time on the 10 ms updates, interpolating and applying the pose, and the end, wait
// and event handling.
#include "scene/sObj.h"

#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "scene/AnimationLibrary.h"
#include "scene/EffectEvents.h"
#include "scene/GameRandom.h"
#include "scene/Interpolation.h"
#include "scene/KindProperties.h"
#include "scene/sListener.h"
#include "scene/sMatrix3.h"
#include "scene/sObjSound.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

namespace {

constexpr float kTimerStep = 0.01f;

void StartTimer(CountdownTimer& timer, float seconds) {
  timer.total = seconds;
  timer.remaining = seconds;
  timer.step = kTimerStep;
}

// Progress of a segment; an endless one (rate 0) stays at its start.
float SegmentProgress(const CountdownTimer& timer) {
  // A total of 0 would divide by zero, and an infinite one would give NaN. Otherwise a 0.5 s
  // segment with 0.125 s left gives 1 - 0.25 = 0.75.
  if (timer.total == 0.0f || !std::isfinite(timer.total)) {
    return 0.0f;
  }
  return 1.0f - timer.remaining / timer.total;
}

float Lerp(float a, float b, float t) {
  return a + t * (b - a);
}

void PlaySoundObject(sObj* object) {
  if (auto* sound = dynamic_cast<sObjSound*>(object)) {
    sound->Play();
  }
}

void InvalidateScreen() {
  if (Kivo::gKivoApp != nullptr && Kivo::gKivoApp->widgetManager != nullptr) {
    Kivo::gKivoApp->widgetManager->Invalidate();
  }
}

} // namespace

// Children step first, whether or not this object plays anything. A running wait then freezes the
// segment and pass timers, and a new segment is picked once the segment timer has run out.
void sObj::Update(int updateCount) {
  for (sObj* child : children) {
    child->Update(updateCount);
  }
  if (currentAnimation == nullptr) {
    return;
  }
  if (waitTimer.IsRunning()) {
    waitTimer.Tick();
    return;
  }
  segmentTimer.Tick();
  passTimer.Tick();
  if (segmentTimer.IsRunning()) {
    return;
  }
  AnimationRecord* record = currentAnimation;
  // Wide, so that a key count of the int's minimum from the data stays defined.
  const long long lastKey = static_cast<long long>(record->keyCount) - 1;
  switch (playType) {
  case kPlayOnce:
    // keyIndex holds the key the finished segment ended on. With keyCount 5 and frames at keys 0,
    // 2 and 4 it goes 0, 2, 4, and at 4 the animation ends.
    if (keyIndex < lastKey) {
      NextKeySegment(record, fromKey, toKey, keyIndex, direction);
      InvalidateScreen();
    } else {
      StartEffectAt(record->effEndObject, animatedCenter);
      OnAnimationEnd();
    }
    break;
  case kPlayLoop:
    if (keyIndex >= lastKey) {
      StartEffectAt(record->effEndObject, animatedCenter);
      keyIndex = 0;
      // The next pass begins with the one wait, at its first pose.
      passTimer.remaining = 0.0f;
    }
    NextKeySegment(record, fromKey, toKey, keyIndex, direction);
    InvalidateScreen();
    break;
  case kPlayPingPong:
    // The turn at the last key leaves passTimer alone, and NextKeySegment waits only when walking
    // forwards, so the pause falls at key 0. Clearing passTimer there makes the next segment count
    // as the start of a pass even if some time is left on it.
    if (direction > 0 && keyIndex >= lastKey) {
      direction = -1;
    }
    if (direction < 0 && keyIndex == 0) {
      direction = 1;
      passTimer.remaining = 0.0f;
    }
    NextKeySegment(record, fromKey, toKey, keyIndex, direction);
    InvalidateScreen();
    break;
  default:
    break;
  }
}

void sObj::PlayAnimation(const char* animationName) {
  PlayAnimationMode(animationName, -1);
}

// A negative mode takes the record's own play type. The old animation is dropped before the
// lookup, so an unknown name leaves nothing playing, and OnAnimationEnd is not called for the one
// cut off.
void sObj::PlayAnimationMode(const char* animationName, int mode) {
  currentAnimation = nullptr;
  playType = kPlayNone;
  keyIndex = 0;
  AnimationRecord* record = FindAnimation(animationName);
  if (record == nullptr) {
    return;
  }
  currentAnimation = record;
  playType = mode < 0 ? record->playType : mode;
  // Rate 4 gives 0.25 s per key, so a segment from key 0 to key 3 lasts 0.75 s. Rate 0 gives an
  // infinite segment.
  secondsPerKey =
      record->rate == 0 ? std::numeric_limits<float>::infinity() : 1.0f / static_cast<float>(record->rate);
  const long long spans = static_cast<long long>(record->keyCount) - 1;
  // Zero spans are handled apart because infinity times 0 would be NaN.
  passTimer.total = spans == 0 ? 0.0f : secondsPerKey * static_cast<float>(spans);
  // An empty pass timer tells NextKeySegment that a pass begins, and that starts the wait.
  passTimer.remaining = 0.0f;
  passTimer.step = kTimerStep;
  direction = 1;
  StartEffectAt(record->effBeginObject, center);
  StartEffectFollowing(record->effPlayedObject, &animatedCenter);
  PlaySoundObject(record->soundBeginObject);
}

// Returns the first record of that name, or null. The pointer leads into animations, which
// ReadAnimationProperties clears, so it does not outlast a rereading.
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

// Applies the final pose while the key pointers are still set, then makes it the resting shape for
// whatever plays next.
void sObj::OnAnimationEnd() {
  ApplyCurrentFrame();
  AnimationRecord* record = currentAnimation;
  const std::string animationName = record != nullptr ? record->name : std::string();
  waitTimer.remaining = 0.0f;
  segmentTimer.remaining = 0.0f;
  passTimer.remaining = 0.0f;
  if (record != nullptr) {
    StopEffect(record->effPlayedObject);
    PlaySoundObject(record->soundEndObject);
  }
  quad = animatedQuad;
  currentAnimation = nullptr;
  fromKey = nullptr;
  toKey = nullptr;
  playType = kPlayNone;
  keyIndex = 0;
  UpdateCenter();
  // The state is cleared before this call, so an animation the listener starts from here is not
  // wiped out again.
  if (listener != nullptr) {
    listener->OnAnimationEnd(name, animationName);
  }
}

// Finds the frame whose key equals key and takes its neighbour in the walk direction as the
// target. Frames at 0, 2 and 5 with key 2 and walk 1 give the pair 2 and 5; key becomes 5, and at
// rate 10 the segment lasts 0.3 s. Without such a pair nothing changes. Neighbours go by position
// in frames, not by key number.
void sObj::NextKeySegment(AnimationRecord* record, KeyFrame*& from, KeyFrame*& to, int& key, int walk) {
  if (record == nullptr || record->frames.size() < 2 || walk == 0) {
    return;
  }
  std::vector<KeyFrame>& frames = record->frames;
  const long long count = static_cast<long long>(frames.size());
  long long found = -1;
  for (long long i = walk < 0 ? 1 : 0; i < count && i + walk >= 0 && i + walk < count; ++i) {
    if (frames[static_cast<std::size_t>(i)].key == key) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    return;
  }
  from = &frames[static_cast<std::size_t>(found)];
  to = &frames[static_cast<std::size_t>(found + walk)];
  const long long diff = static_cast<long long>(to->key) - from->key;
  key = static_cast<int>(std::clamp<long long>(key + diff, INT_MIN, INT_MAX));
  const float keys = static_cast<float>(diff < 0 ? -diff : diff);
  StartTimer(segmentTimer, keys == 0.0f ? 0.0f : secondsPerKey * keys);
  if (!passTimer.IsRunning()) {
    passTimer.remaining = passTimer.total;
    passTimer.step = kTimerStep;
    if (walk > 0) {
      StartWait();
    }
  }
  // The segment timer has just been filled, so this shows the pose of from. A wait started above
  // therefore holds the object in that pose.
  ApplyCurrentFrame();
}

// Corner offsets are blended only if both frames have them; a mixed pair is treated as rotation,
// scale and translation. The cosine flag of a rules the geometry, while alpha, colours and pivot
// are blended linearly in either case.
void sObj::InterpolateKeyFrames(const KeyFrame& a, const KeyFrame& b, KeyFrame& out, float t) {
  if (a.useCorners && b.useCorners) {
    out.useCorners = true;
    for (int i = 0; i < 8; i += 2) {
      if (a.cosine) {
        out.cosine = true;
        sVector2 corner;
        CosInterp2D(corner, sVector2{a.corners[i], a.corners[i + 1]},
                    sVector2{b.corners[i], b.corners[i + 1]}, t);
        out.corners[i] = corner.x;
        out.corners[i + 1] = corner.y;
      } else {
        out.corners[i] = Lerp(a.corners[i], b.corners[i], t);
        out.corners[i + 1] = Lerp(a.corners[i + 1], b.corners[i + 1], t);
      }
    }
  } else {
    out.useCorners = false;
    auto blend = [&](float x, float y) { return a.cosine ? CosInterp(x, y, t) : Lerp(x, y, t); };
    out.rotation = blend(a.rotation, b.rotation);
    out.scaleX = blend(a.scaleX, b.scaleX);
    out.scaleY = blend(a.scaleY, b.scaleY);
    out.translateX = blend(a.translateX, b.translateX);
    out.translateY = blend(a.translateY, b.translateY);
    if (!a.path.empty()) {
      sVector2 point{out.translateX, out.translateY};
      // The blended translation goes in as the starting value of point. Walking backwards reads
      // the path from its other end: t 0.25 becomes 0.75.
      PathPointAt(a, direction > 0 ? t : 1.0f - t, point);
      out.translateX = point.x;
      out.translateY = point.y;
    }
  }
  out.alpha = Lerp(a.alpha, b.alpha, t);
  out.red = Lerp(a.red, b.red, t);
  out.green = Lerp(a.green, b.green, t);
  out.blue = Lerp(a.blue, b.blue, t);
  out.pivot = sVector2{Lerp(a.pivot.x, b.pivot.x, t), Lerp(a.pivot.y, b.pivot.y, t)};
}

void sObj::ApplyKeyFrame(const KeyFrame& frame) {
  animatedQuad = quad;
  alpha = TruncateToInt(frame.alpha);
  red = TruncateToInt(frame.red);
  green = TruncateToInt(frame.green);
  blue = TruncateToInt(frame.blue);
  TransformQuad(frame.pivot, center, animatedQuad, frame);
  TransformChildren(frame.pivot, frame);
  UpdateAnimatedCenter();
}

// The first pass creates the records, the second fills them from this object's own properties.
// Library records are in the list by then, so these properties can override their rate, waits and
// single frames.
void sObj::ReadAnimationProperties() {
  animations.clear();
  for (const auto& [key, value] : properties) {
    if (key == "_sAnimYet") {
      initialAnimation = value;
    } else if (key.rfind("_iAniKey_", 0) == 0) {
      AnimationRecord record;
      record.name = key.substr(9);
      record.keyCount = DataToInt(value);
      animations.push_back(std::move(record));
    } else if (key.rfind("_sAniLoad_", 0) == 0) {
      if (FindAnimation(value.c_str()) == nullptr) {
        if (const AnimationRecord* loaded = FindLoadedAnimation(value.c_str())) {
          animations.push_back(*loaded);
        }
      }
    }
  }

  // One frame is parsed into for every key of every record, so unset values carry over.
  KeyFrame frame;
  for (AnimationRecord& record : animations) {
    auto property = [&](const char* base) {
      return GetProperty(this, std::string(base) + "_" + record.name);
    };
    std::string value = property("_iAniRate");
    if (!value.empty()) {
      record.rate = static_cast<std::uint32_t>(DataToInt(value));
    }
    value = property("_sAnimType");
    if (!value.empty()) {
      record.playType = AnimationPlayTypeOf(value);
    }
    const std::pair<const char*, std::string*> names[] = {
        {"_sEffBegin", &record.effBegin}, {"_sEffPlayed", &record.effPlayed},
        {"_sEffEnd", &record.effEnd},     {"_sSoundBegin", &record.soundBegin},
        {"_sSoundEnd", &record.soundEnd},
    };
    for (const auto& [base, target] : names) {
      value = property(base);
      if (!value.empty()) {
        *target = value;
      }
    }
    value = property("_fTimeWait");
    if (!value.empty()) {
      record.waitTime = DataToFloat(value);
      record.waitRandom = false;
    } else {
      value = property("_fTimeWaitRnd");
      if (!value.empty()) {
        record.waitTime = DataToFloat(value);
        record.waitRandom = true;
      }
    }
    // Key k of "_sAniKey_<name>_<k>", 1 .. keyCount, first value of each; only the keys present
    // are visited, so a huge key count from the data costs nothing.
    const std::string prefix = "_sAniKey_" + record.name + "_";
    // Sorted, because each frame inherits what its text leaves unset from the one parsed before,
    // and NextKeySegment relies on the order of the frames. Key 2 must come before key 10 however
    // the properties are listed.
    std::map<int, const std::string*> keyed;
    for (const auto& [key, text] : properties) {
      if (text.empty() || key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) {
        continue;
      }
      const std::string suffix = key.substr(prefix.size());
      const int k = DataToInt(suffix);
      // Writing the number back rejects "03" and also the keys of a longer name: for record "go",
      // "_sAniKey_go_up_1" leaves "up_1".
      if (k < 1 || k > record.keyCount || std::to_string(k) != suffix) {
        continue;
      }
      keyed.emplace(k, &text);
    }
    for (const auto& [k, text] : keyed) {
      ParseKeyFrame(frame, *text);
      // The properties count keys from 1, keyIndex counts from 0.
      frame.key = k - 1;
      bool replaced = false;
      for (KeyFrame& existing : record.frames) {
        if (existing.key == frame.key) {
          existing = frame;
          replaced = true;
          break;
        }
      }
      if (!replaced) {
        record.frames.push_back(frame);
      }
    }
  }
}

// Changes target in place. Unless corner offsets are given, each corner is scaled, then rotated
// about the pivot, then moved; scaling after rotation would skew a turned quad. With pivot x 100,
// corner x 110, scaleX 2, no rotation and translateX 5, the corner goes to 100 + 20 + 5 = 125.
void sObj::TransformQuad(sVector2 pivotOffset, sVector2 centre, sQuad& target, const KeyFrame& frame) {
  if (frame.useCorners) {
    for (int i = 0; i < 4; ++i) {
      target.corners[i].x += frame.corners[2 * i];
      target.corners[i].y += frame.corners[2 * i + 1];
    }
    return;
  }
  const sVector2 pivot{centre.x + pivotOffset.x, centre.y + pivotOffset.y};
  sMatrix3 scale;
  scale.SetIdentity();
  scale.SetScale(frame.scaleX, frame.scaleY);
  sMatrix3 rotation;
  rotation.SetIdentity();
  rotation.SetRotation(frame.rotation);
  for (sVector2& corner : target.corners) {
    const sVector2 local{corner.x - pivot.x, corner.y - pivot.y};
    sVector2 scaled;
    local.Transformed(scaled, scale);
    sVector2 turned;
    scaled.Transformed(turned, rotation);
    corner.x = turned.x + pivot.x + frame.translateX;
    corner.y = turned.y + pivot.y + frame.translateY;
  }
}

// Carries the direct children along about this object's pivot. A child playing its own animation
// keeps its animatedQuad and gets this motion on top; another one starts from its resting quad.
void sObj::TransformChildren(sVector2 pivotOffset, const KeyFrame& frame) {
  for (sObj* child : children) {
    if (child->playType == kPlayNone) {
      child->animatedQuad = child->quad;
    }
    TransformQuad(pivotOffset, center, child->animatedQuad, frame);
  }
}

void sObj::ApplyCurrentFrame() {
  if (currentAnimation == nullptr || fromKey == nullptr || toKey == nullptr) {
    return;
  }
  KeyFrame out;
  InterpolateKeyFrames(*fromKey, *toKey, out, SegmentProgress(segmentTimer));
  ApplyKeyFrame(out);
}

// Blending at t 0 yields the first frame, which then becomes the resting shape. A second call
// would apply the transform again: translateX 5 twice moves the object by 10.
void sObj::ApplyFirstKeyFrame(const char* animationName) {
  AnimationRecord* record = FindAnimation(animationName);
  if (record == nullptr || record->frames.empty()) {
    return;
  }
  KeyFrame out;
  InterpolateKeyFrames(record->frames.front(), record->frames.back(), out, 0.0f);
  ApplyKeyFrame(out);
  quad = animatedQuad;
  center = animatedCenter;
}

// Jumps to the pose of the last frame, wherever playback stood, and makes it the resting shape.
// Unlike OnAnimationEnd it does not call the listener. With nothing playing it does nothing.
void sObj::StopAnimation() {
  if (currentAnimation == nullptr) {
    return;
  }
  if (!currentAnimation->frames.empty()) {
    KeyFrame out;
    InterpolateKeyFrames(currentAnimation->frames.front(), currentAnimation->frames.back(), out, 1.0f);
    ApplyKeyFrame(out);
    center = animatedCenter;
    quad = animatedQuad;
  }
  waitTimer.remaining = 0.0f;
  segmentTimer.remaining = 0.0f;
  passTimer.remaining = 0.0f;
  currentAnimation = nullptr;
  fromKey = nullptr;
  toKey = nullptr;
  playType = kPlayNone;
  keyIndex = 0;
}

void sObj::StartWait() {
  if (currentAnimation == nullptr || currentAnimation->waitTime == 0.0f) {
    return;
  }
  const float wait =
      currentAnimation->waitRandom ? RandFloat(0.0f, currentAnimation->waitTime) : currentAnimation->waitTime;
  StartTimer(waitTimer, wait);
}
