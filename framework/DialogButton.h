// A dialog's button: drawn nine-sliced from its component image (or as a plain button without
// one), with the label one pixel off while pressed.
#pragma once

#include "framework/ButtonWidget.h"

namespace Kivo {

class DialogButton : public ButtonWidget {
public:
  // Not owned.
  Image* mComponentImage = nullptr;
  int mPressedOffsetX = 1;
  int mPressedOffsetY = 1;

  DialogButton(int id, Image* componentImage, ButtonListener* listener);

  void Draw(Graphics* g) override;
};

} // namespace Kivo
