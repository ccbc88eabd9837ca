// Up to four full-window pictures in turn (4 down to 1), then the loading screen.
#pragma once

#include "game/CBaseMenu.h"

class sObjSprite;

namespace Kivo {

class CSplashMenu : public CBaseMenu {
public:
  sObjSprite* splash = nullptr;
  int counter = 4;

  explicit CSplashMenu(const std::string& layoutName);
  ~CSplashMenu() override;

  // False when no picture is left.
  bool ShowNextSplash();
  void OnAnimationEnd(std::string objectName, std::string animationName) override;
  void OnMouseDownCode(int x, int y, int clickCode) override;

private:
  void DropPicture();
};

} // namespace Kivo
