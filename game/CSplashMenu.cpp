/*
 * Shows numbered pictures one after another by chaining three animations on a single sprite: the
 * end of each starts the next, and the end of splash_out lowers the counter and loads the next
 * picture. When none is left, or the sprite is missing from the layout, it fades to the loading
 * screen.
 */
#include "game/CSplashMenu.h"

#include "game/GameApp.h"
#include "render/DDImage.h"
#include "scene/AnimationRecord.h"
#include "scene/sObjSprite.h"

#include <cstdio>

namespace Kivo {

CSplashMenu::CSplashMenu(const std::string& layoutName) : CBaseMenu(layoutName) {
  splash = dynamic_cast<sObjSprite*>(FindObject(scene, "splash"));
  if (splash != nullptr) {
    // DropPicture deletes whatever image the sprite holds, so an image set by the layout is
    // detached first and only pictures loaded here are deleted.
    splash->image = nullptr;
  }
  if (!ShowNextSplash()) {
    // Nothing to show: go straight on rather than wait for ever on a blank screen.
    gGameApp->FadeToScreen(kScreenLoading, kScreenSplash, 0);
  }
}

CSplashMenu::~CSplashMenu() {
  DropPicture();
}

void CSplashMenu::DropPicture() {
  if (splash != nullptr && splash->image != nullptr) {
    delete splash->image;
    splash->image = nullptr;
  }
}

bool CSplashMenu::ShowNextSplash() {
  // A number with neither a .jpg nor a .png is logged and passed over. With only splash_2.png
  // present, 4 and 3 are skipped, 2 is shown, and after it 1 is tried and false returned.
  while (counter >= 1) {
    if (splash == nullptr) {
      return false;
    }
    DropPicture();
    char name[64];
    std::snprintf(name, sizeof name, "data\\splash\\splash_%d.jpg", counter);
    DDImage* picture = gGameApp->LoadDDImage(name, true);
    if (picture == nullptr) {
      std::snprintf(name, sizeof name, "data\\splash\\splash_%d.png", counter);
      picture = gGameApp->LoadDDImage(name, true);
    }
    if (picture != nullptr) {
      picture->mCelRows = 1;
      picture->mCelColumns = 1;
      picture->ConvertToPalette();
      splash->image = picture;
      splash->PlayAnimation("splash_in");
      return true;
    }
    std::string line = std::string("Splash picture skipped: data\\splash\\splash_") +
                       std::to_string(counter) + " (.jpg or .png)\n";
    OutputDebugStringA(line.c_str());
    --counter;
  }
  return false;
}

void CSplashMenu::OnAnimationEnd(std::string, std::string animationName) {
  if (splash == nullptr) {
    return;
  }
  if (animationName == "splash_in") {
    splash->PlayAnimation("splash_wait");
  } else if (animationName == "splash_wait") {
    splash->PlayAnimation("splash_out");
  } else if (animationName == "splash_out") {
    --counter;
    if (!ShowNextSplash()) {
      gGameApp->FadeToScreen(kScreenLoading, kScreenSplash, 0);
    }
  }
}

void CSplashMenu::OnMouseDownCode(int, int, int) {
  // A press cuts short only the waiting phase; during splash_in and splash_out it is ignored.
  if (splash != nullptr && splash->currentAnimation != nullptr &&
      splash->currentAnimation->name == "splash_wait") {
    splash->OnAnimationEnd();
  }
}

} // namespace Kivo
