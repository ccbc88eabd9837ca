// A dialog's own fade: its objects' alpha and the dim layer behind it, 5 steps an update.
#pragma once

#include "scene/Scene.h"

#include <cstdint>

class sListener;

namespace Kivo {
class CBaseDialog;
}

class DialogFader {
public:
  static constexpr std::uint8_t kIdle = 0;
  static constexpr std::uint8_t kFadingIn = 255;
  static constexpr std::uint8_t kFadingOut = 1;

  Scene* objects = nullptr;
  Kivo::CBaseDialog* owner = nullptr;
  std::uint8_t direction = kIdle;
  int objectAlpha = 0;
  int backgroundAlpha = 0;
  int targetBackgroundAlpha = 0;

  void Start(Scene* scene, Kivo::CBaseDialog* dialog, bool fadeIn, int targetAlpha);
  void Update();
  void ApplyAlpha();
  bool IsActive() const { return direction != kIdle; }
};
