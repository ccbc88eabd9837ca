// The black fader in front of every screen change: it darkens the window, has the old screen
// replaced at full black, and brightens again over the new one.
#pragma once

#include "framework/Widget.h"

namespace Kivo {

enum FadeState : int { FadingIn = 0, FadingOut = 1, Idle = 3 };

class CFade : public Widget {
public:
  FadeState state = Idle;
  int deleteIndex = -1;
  int targetScreen = 0;
  int param = 0;

  ~CFade() override = default;
  void Update() override;
  void Draw(Graphics* g) override;
};

} // namespace Kivo
