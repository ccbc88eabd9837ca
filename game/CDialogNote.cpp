/*
 * Fills the notebook page from the current profile and holds the level in its open-dialog state
 * until the page is closed. The constructor finds the scene objects, notes whether the level was
 * still waiting for its first notebook, and calls FillPage. At the end OnDialogResult hands that
 * note back to the level, which uses it to decide on the tutorial.
 */
#include "game/CDialogNote.h"

#include "framework/WidgetManager.h"
#include "game/CGame.h"
#include "scene/DataArchive.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjSprite.h"
#include "scene/sObjText.h"
#include "scene/TextTable.h"

#include <cstdio>

namespace Kivo {

namespace {

std::string Key(const char* format, int a, int b) {
  char key[48];
  std::snprintf(key, sizeof key, format, a, b);
  return key;
}

std::string Key(const char* format, int a, int b, int c) {
  char key[48];
  std::snprintf(key, sizeof key, format, a, b, c);
  return key;
}

} // namespace

CDialogNote::CDialogNote(const std::string& layoutName, DialogId id, CGame* levelScreen, Widget* parentWidget)
    : CBaseDialog(layoutName, id, parentWidget), level(levelScreen) {
  for (int i = 0; i < kLines; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "txtPurpose%d", i + 1);
    // An object missing from the layout leaves a null entry, which FillPage skips.
    purposes[i] = dynamic_cast<sObjText*>(FindObject(scene, name));
  }
  docjeInfo = dynamic_cast<sObjText*>(FindObject(scene, "txtDocje_info"));
  factInfo = dynamic_cast<sObjText*>(FindObject(scene, "txtFact_info"));
  dataInfo = dynamic_cast<sObjText*>(FindObject(scene, "txtData_info"));
  picture = dynamic_cast<sObjSprite*>(FindObject(scene, "img"));
  if (level != nullptr) {
    // Must be read before the next line overwrites playState, or the tutorial would never start
    // from this dialog.
    openedAtStart = level->playState == CGame::kNotebookPending;
    level->playState = CGame::kDialogOpen;
  }
  FillPage();
}

void CDialogNote::FillPage() {
  if (gCurrentProfile == nullptr) {
    return;
  }
  // The profile counts from 0 and the text keys from 1: stage 0 and location 2 give "lev_1_3_1"
  // for the first line.
  const int stage = gCurrentProfile->stage + 1;
  const int location = gCurrentProfile->location + 1;
  const int done = gCurrentProfile->levelsDone;
  for (int i = 0; i < kLines; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "sprChk%d", i + 1);
    if (auto* tick = dynamic_cast<sObjSprite*>(FindObject(scene, name)); tick != nullptr) {
      if (i <= done) {
        // With one level done, the first tick shows column 2, the second column 1, and the third
        // and fourth are hidden. The task lines below follow the same split into done, current and
        // still to come.
        tick->celColumn = i < done ? 2 : 1;
      } else {
        tick->SetVisible(false);
      }
    }
    sObjText* line = purposes[i];
    if (line == nullptr) {
      continue;
    }
    line->text = GetText(Key("lev_%d_%d_%d", stage, location, i + 1));
    if (i < done) {
      line->red = 197;
      line->green = 157;
      line->blue = 105;
    } else if (i == done) {
      line->SetAlpha(255);
    } else {
      line->SetVisible(false);
    }
  }
  if (dataInfo != nullptr) {
    dataInfo->text = GetText(Key("data_%d_%d", stage, location));
  }
  if (docjeInfo != nullptr) {
    docjeInfo->text = GetText(Key("docj_%d_%d", stage, location));
  }
  if (factInfo != nullptr) {
    factInfo->text = GetText(Key("fact_%d_%d", stage, location));
  }
  if (picture != nullptr) {
    picture->image = GetResImage(Key("img_%d_%d", stage, location));
  }
}

bool CDialogNote::BelongsTo(const Widget* owner) const {
  return owner != nullptr && (static_cast<const Widget*>(level) == owner || CBaseDialog::BelongsTo(owner));
}

void CDialogNote::ForgetOwner() {
  // With the level pointer cleared, OnDialogResult neither reports to the level nor moves the
  // focus to it.
  level = nullptr;
  CBaseDialog::ForgetOwner();
}

void CDialogNote::OnDialogResult(std::string buttonName) {
  // Everything needed afterwards is copied now, because the base call may close this dialog.
  CGame* screen = level;
  const bool startTutorial = openedAtStart;
  WidgetManager* manager = mManager;
  CBaseDialog::OnDialogResult(std::move(buttonName));
  if (screen != nullptr) {
    screen->OnLevelDialogClosed(startTutorial);
    if (manager != nullptr) {
      manager->SetFocus(screen);
    }
  }
}

} // namespace Kivo
