/*
 * Moves the shared gFadeAlpha up and down and has the screens switched at the top. When it is back
 * at 0, the fader goes behind the other widgets and the new screen gets the focus.
 */
#include "game/CFade.h"

#include "framework/WidgetManager.h"
#include "game/CBaseMenu.h"
#include "game/GameApp.h"
#include "game/GameGlobals.h"
#include "render/Graphics.h"

namespace Kivo {

void CFade::Update() {
  Widget::Update();
  if (state == FadingOut) {
    // Steps of 5: from 0, the 51st update reaches 255 and switches the screen.
    const int sum = gFadeAlpha + 5;
    if (sum >= 255) {
      gFadeAlpha = 255;
      state = FadingIn;
      gGameApp->SwitchScreen(targetScreen, deleteIndex, param);
    } else {
      gFadeAlpha = sum;
    }
    Invalidate();
  } else if (state == FadingIn) {
    const int result = gFadeAlpha - 5;
    if (result > 0) {
      gFadeAlpha = result;
    } else {
      gFadeAlpha = 0;
      state = Idle;
      if (mManager != nullptr) {
        mManager->SendToBack(this);
        mManager->SetFocus(gGameApp->ScreenAt(targetScreen));
      }
    }
    Invalidate();
  }
}

void CFade::Draw(Graphics* g) {
  if (state == Idle) {
    return;
  }
  g->SetColor(Color(0, 0, 0, gFadeAlpha));
  g->FillRect(0, 0, gGameApp->width, gGameApp->height);
}

} // namespace Kivo
