// The screen on which a level is played: the level's layout with the HUD "mnGame" over it, the
// mini-game its "type_game" names, the tutorial overlay and the level messages on the wave banner.
// It runs the clock, the hint recharge and the misclick sign, pauses while the window is inactive,
// and hands a won level over to the level completion.
#pragma once

#include "game/CBaseMenu.h"
#include "game/LevelTutor.h"
#include "game/minigames/cObjMiniBase.h"
#include "scene/CountdownTimer.h"
#include "scene/Scene.h"

#include <functional>
#include <memory>
#include <string>

class sObjButton;
class sObjProgress;
class sObjText;

namespace Kivo {

class CBaseDialog;
class DDImage;

// The hidden test mode and what has been typed towards its word.
extern bool gLevelTestMode;
extern std::string gTypedChars;
// The test word: "test_word" of the section "main" of "settings.ini", "plomb" without one.
std::string LevelTestWord();
void AppendTypedChar(char character);
// True when the typed characters end with the word; they are then emptied.
bool MatchTypedWord(const std::string& word);

class CGame : public CBaseMenu {
public:
  enum PlayState : unsigned char { kNotebookPending = 0, kDialogOpen = 1, kPlaying = 2 };

  std::unique_ptr<cObjMiniBase> miniGame;
  std::string kindName;
  int pauseAlpha = 0;
  Scene hud;
  CountdownTimer winDelay;
  CountdownTimer timeOutDelay;
  CountdownTimer hintRecharge;
  sObjProgress* timeBar = nullptr;
  std::string timeFormat;
  sObjText* timeText = nullptr;
  sObjProgress* hintBar = nullptr;
  sObjButton* hintButton = nullptr;
  sObjProgress* itemsBar = nullptr;
  std::string itemsFormat;
  sObjText* itemsText = nullptr;
  sObj* coverHint = nullptr;   // "sprDisabled1"
  sObj* coverPanel2 = nullptr; // "sprDisabled2"
  sObj* coverItems = nullptr;  // "sprDisabled"
  sObj* hintEffect = nullptr;
  sObj* hintClosedEffect = nullptr;
  unsigned char playState = kNotebookPending;
  std::unique_ptr<LevelTutor> tutor;
  std::unique_ptr<DDImage> messageImage;
  sObj* cross = nullptr;
  // Set when the level cannot be played; the screen then leaves for the map once the fader rests.
  bool unplayable = false;
  bool leaving = false;
  // A level counts once: a second completion during the fade away would skip the next level.
  bool completed = false;

  explicit CGame(const std::string& layoutName);
  ~CGame() override;

  bool IsGameStarted() const override;

  void StartLevel(bool first);
  // Counts the level in the profile, saves it and fades to what comes next.
  void LevelComplete();
  void ShowMessage(const std::string& first, const std::string& second, int bannerMode);
  void ShowMessageAt(const std::string& first, const std::string& second, int bannerMode, float y);
  // The notebook, level menu and defeat menu; they set the play state while open.
  // Nothing opens once the level is leaving (completed, or the fader is taking it away).
  void OpenLevelDialog(const std::string& layoutName, int dialogId);
  bool IsLeaving() const;
  // Detaches and closes every dialog that reports to this screen, and those opened from them.
  void CloseLevelDialogs();
  // Called by the level's dialogs when they close.
  void OnLevelDialogClosed(bool notebookOpenedByItself);

  void OnAttach(WidgetManager* manager) override;
  void Update() override;
  void Draw(Graphics* g) override;
  void DrawOverlay(Graphics* g) override;
  void OnKeyChar(char character) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseDrag(int x, int y) override;
  void OnMouseDownCode(int x, int y, int clickCode) override;
  void OnMouseUpCode(int x, int y, int clickCode) override;

  void OnButtonPressed(std::string buttonName) override;
  void OnAnimationEnd(std::string objectName, std::string animationName) override;
  void OnGameEvent(std::string eventName) override;

  // The dialogs of the level by layout name; without one a plain dialog of that layout is shown.
  using DialogMaker = std::function<CBaseDialog*(CGame& owner, const std::string& layoutName, int dialogId)>;
  static void RegisterDialog(const std::string& layoutName, DialogMaker maker);

private:
  void UpdateHintRecharge();
  bool UpdateEnd();
};

} // namespace Kivo
