// The level's notebook: the tasks of the location with ticks for the levels done, the place's
// facts and its picture. The one that opens by itself at the start of a level starts the tutorial
// when it closes.
#pragma once

#include "game/CBaseDialog.h"

class sObjSprite;
class sObjText;

namespace Kivo {

class CGame;

class CDialogNote : public CBaseDialog {
public:
  static constexpr int kLines = 4;

  CGame* level = nullptr;
  sObjText* purposes[kLines] = {};
  sObjText* docjeInfo = nullptr;
  sObjText* factInfo = nullptr;
  sObjText* dataInfo = nullptr;
  sObjSprite* picture = nullptr;
  bool openedAtStart = false;

  CDialogNote(const std::string& layoutName, DialogId id, CGame* levelScreen, Widget* parentWidget = nullptr);

  void OnDialogResult(std::string buttonName) override;
  bool BelongsTo(const Widget* owner) const override;
  void ForgetOwner() override;

private:
  void FillPage();
};

} // namespace Kivo
