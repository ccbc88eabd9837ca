/*
 * Counts a dialog's object and background alpha up or down from the values Start sets, and when a
 * fade-out ends hands the owner the name of its pressed button.
 */
#include "game/DialogFader.h"

#include "game/CBaseDialog.h"
#include "scene/sObj.h"

void DialogFader::Start(Scene* scene, Kivo::CBaseDialog* dialog, bool fadeIn, int targetAlpha) {
  objects = scene;
  owner = dialog;
  targetBackgroundAlpha = targetAlpha;
  direction = fadeIn ? kFadingIn : kFadingOut;
  backgroundAlpha = fadeIn ? 0 : targetAlpha;
  objectAlpha = fadeIn ? 0 : 255;
}

void DialogFader::Update() {
  if (direction == kIdle) {
    return;
  }
  if (direction == kFadingIn) {
    // The background stops at its own target while the objects go on to 255: with a target of 100
    // it is done after 20 updates, the objects after 51.
    backgroundAlpha =
        backgroundAlpha + 5 >= targetBackgroundAlpha ? targetBackgroundAlpha : backgroundAlpha + 5;
    objectAlpha += 5;
    if (objectAlpha >= 255) {
      objectAlpha = 255;
      direction = kIdle;
      ApplyAlpha();
    }
    return;
  }
  backgroundAlpha = backgroundAlpha - 5 <= 0 ? 0 : backgroundAlpha - 5;
  objectAlpha -= 5;
  if (objectAlpha <= 0) {
    objectAlpha = 0;
    // Set before the callback, so that a fade started from it is kept.
    direction = kIdle;
    if (owner != nullptr) {
      // The owner may close and be deleted later; its name is copied first.
      const std::string pressed = owner->pressedName;
      static_cast<sListener*>(owner)->OnDialogResult(pressed);
    }
  }
}

void DialogFader::ApplyAlpha() {
  if (objects == nullptr) {
    return;
  }
  for (sObj* object : *objects) {
    object->SetAlpha(objectAlpha);
  }
}
