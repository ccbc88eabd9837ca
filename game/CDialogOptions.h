// Sound and music volume, full screen and the game's own cursors: each applied at once and kept in
// the current profile.
#pragma once

#include "game/CBaseDialog.h"

class sObjProgress;

namespace Kivo {

// The check boxes' names, in code page 1251 as the data has them.
inline constexpr const char* kCheckFullScreen = "\xCE\xEA\xEE\xED\xD0\xE5\xE6\xE8\xEC";
inline constexpr const char* kCheckOwnCursors = "\xF1\xE2\xEE\xE8\xCA\xF3\xF0\xF1\xEE\xF0\xFB";

class CDialogOptions : public CBaseDialog {
public:
  sObjProgress* soundSlider = nullptr;
  sObjProgress* musicSlider = nullptr;

  CDialogOptions(const std::string& layoutName, DialogId id, Widget* parentWidget);

  void OnValueChanged(std::string progressName, float value) override;
  void OnCheckChanged(std::string checkName, int checked) override;
};

} // namespace Kivo
