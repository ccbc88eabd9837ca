// The level's menu, and the same class over the defeat layout: play the level again, go to the
// map, the options, leave for the main menu, or go back into the level.
#pragma once

#include "game/CBaseDialog.h"

namespace Kivo {

class CGame;

// The buttons' names, in code page 1251 as the data has them.
inline constexpr const char* kButtonReplay = "\xEA\xED\xCF\xE5\xF0\xE5\xE8\xE3\xF0";
inline constexpr const char* kButtonMap = "\xEA\xED\xCA\xE0\xF0\xF2\xE0";
inline constexpr const char* kButtonSettings = "\xEA\xED\xCD\xE0\xF1\xF2\xF0";
inline constexpr const char* kButtonLeave = "\xEA\xED\xC2\xFB\xF5\xEE\xE4";

class CDialogGameMenu : public CBaseDialog {
public:
  // Null once the menu has sent the game away from the level: the screen switch deletes it
  // while the menu still fades out.
  CGame* level = nullptr;
  bool leaving = false;

  CDialogGameMenu(const std::string& layoutName, DialogId id, CGame* levelScreen);

  void OnButtonPressed(std::string buttonName) override;
  void OnKeyChar(char character) override;
  void OnDialogResult(std::string buttonName) override;
  bool BelongsTo(const Widget* owner) const override;
  void ForgetOwner() override;

  // Fades to the screen in place of the level and fades the menu out with the pressed name.
  void LeaveLevel(int screen, const std::string& buttonName);
};

} // namespace Kivo
