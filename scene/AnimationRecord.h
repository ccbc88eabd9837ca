// A named key-frame animation of a scene object, with the objects its events trigger.
#pragma once

#include "scene/KeyFrame.h"

#include <cstdint>
#include <string>
#include <vector>

class sObj;

enum AnimationPlayType : std::int32_t {
  kPlayNone = 0,
  kPlayOnce = 1,
  kPlayLoop = 2,
  kPlayPingPong = 3,
};

struct AnimationRecord {
  std::string name;
  std::int32_t keyCount = 0;
  std::uint32_t rate = 0; // keys per second
  std::vector<KeyFrame> frames;
  std::int32_t playType = kPlayOnce;
  // Event objects are found by name in the object's own Scene; not owned.
  std::string effBegin;
  sObj* effBeginObject = nullptr;
  std::string effPlayed;
  sObj* effPlayedObject = nullptr;
  std::string effEnd;
  sObj* effEndObject = nullptr;
  std::string soundBegin;
  sObj* soundBeginObject = nullptr;
  std::string soundEnd;
  sObj* soundEndObject = nullptr;
  bool waitRandom = false;
  float waitTime = 0.0f; // seconds before each forward pass
};
