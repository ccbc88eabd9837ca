/*
 * Runs one level: the constructor loads the scene, the HUD and a mini-game of the kind the scene
 * names, and StartLevel loads that mini-game and fits the HUD to what it offers. Update passes a
 * row of gates before the mini-game advances: pause, an unplayable level, an open dialog, a
 * running fade, the end of the level and a blocking tutorial. playState goes from the pending
 * notebook through an open dialog to play, and OnLevelDialogClosed is the way back to play. Mouse
 * presses are offered to the HUD first, then to the tutorial, then to the mini-game.
 */
#include "game/CGame.h"

#include "game/TutorialOverlay.h"
#include "scene/DataFormat.h"

#include "audio/MusicInterface.h"
#include "framework/WidgetManager.h"
#include "game/CBaseDialog.h"
#include "game/CFade.h"
#include "game/DialogIds.h"
#include "game/GameApp.h"
#include "game/minigames/MiniGameRegistry.h"
#include "game/WaveBanner.h"
#include "platform/win32/Windows.h"
#include "render/DDImage.h"
#include "render/Font.h"
#include "render/Graphics.h"
#include "scene/DataArchive.h"
#include "scene/IniReader.h"
#include "scene/ParticleManager.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObj.h"
#include "scene/sObjButton.h"
#include "scene/sObjEff.h"
#include "scene/sObjProgress.h"
#include "scene/sObjText.h"
#include "scene/TextTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace Kivo {

bool gLevelTestMode = false;
std::string gTypedChars;

namespace {

std::map<std::string, CGame::DialogMaker>& DialogMakers() {
  // Built at the first call, so RegisterDialog also works while other file-scope objects are still
  // being initialised.
  static std::map<std::string, CGame::DialogMaker> makers;
  return makers;
}

LevelTutorMaker& TutorMaker() {
  static LevelTutorMaker maker;
  return maker;
}

// The level's dialog when no maker is registered for its layout: any button closes it.
class LevelDialog : public CBaseDialog {
public:
  LevelDialog(CGame& level, const std::string& layoutName, int id, bool openedByItself)
      : CBaseDialog(layoutName, id, &level), owner(&level), byItself(openedByItself) {}

  void OnDialogResult(std::string buttonName) override {
    // Copied before the base call, which may close this dialog; its members should not be read
    // after that.
    CGame* level = owner;
    const bool notebook = byItself;
    CBaseDialog::OnDialogResult(std::move(buttonName));
    if (level != nullptr) {
      level->OnLevelDialogClosed(notebook);
    }
  }

  bool BelongsTo(const Widget* level) const override {
    return level != nullptr && (owner == level || CBaseDialog::BelongsTo(level));
  }
  void ForgetOwner() override {
    // The level is held twice, here and as the base class's parent, so both pointers have to be
    // cleared.
    owner = nullptr;
    CBaseDialog::ForgetOwner();
  }

  CGame* owner;
  bool byItself;
};

_D3DMATRIX ToD3D(const sMatrix4& matrix) {
  _D3DMATRIX out;
  std::memcpy(&out, matrix.m, sizeof out);
  return out;
}

// Prepares the timer but leaves it at rest with nothing remaining. It is set going later by
// copying total into remaining, as UpdateEnd and the hint button do.
void StartTimer(CountdownTimer& timer, float seconds) {
  timer.total = seconds;
  timer.remaining = 0.0f;
  timer.step = 0.01f;
}

std::string LevelName(int stage, int location, int level) {
  char name[64];
  std::snprintf(name, sizeof name, "Level_%d_%d_%d", stage, location, level);
  return name;
}

int LevelMusicTrack() {
  const PlayerProfile* profile = gCurrentProfile;
  // The range check comes before the table is indexed; a missing profile or a value out of range
  // gets track 1.
  if (profile == nullptr || profile->stage < 0 || profile->stage >= kMusicStages || profile->location < 0 ||
      profile->location >= kMusicLocations || profile->levelsDone < 0 ||
      profile->levelsDone >= kMusicLevelsPerLocation) {
    return 1;
  }
  // Sixteen entries for a stage and four for a location: stage 1, location 2 and one level done
  // give entry 16 + 8 + 1 = 25.
  return gMusicLevels[static_cast<std::size_t>(profile->stage * 16 + profile->location * 4 +
                                               profile->levelsDone)];
}

void PlayGameSound(int id) {
  // A negative id means no sound.
  if (gGameApp != nullptr && id >= 0) {
    gGameApp->PlaySound(id);
  }
}

} // namespace

void RegisterLevelTutor(LevelTutorMaker maker) {
  TutorMaker() = std::move(maker);
}

std::unique_ptr<LevelTutor> MakeLevelTutor(const std::string& layoutName) {
  if (TutorMaker()) {
    // The maker's result is passed on as it is, even null, so CGame tests tutor before using it.
    return TutorMaker()(layoutName);
  }
  return std::make_unique<TutorialOverlay>(layoutName);
}

std::string LevelTestWord() {
  char word[32];
  // An empty entry counts as missing. This matters because MatchTypedWord would find an empty word
  // at the end of any text and so match at every key.
  if (ReadIniString("settings.ini", "main", "test_word", word, sizeof word) == 0 && word[0] != '\0') {
    return word;
  }
  return "plomb";
}

void AppendTypedChar(char character) {
  // Only the end is ever compared; a long session must not grow it without bound.
  if (gTypedChars.size() > 256) {
    // At 257 characters the first 193 go and the last 64 stay. That is enough for the test word,
    // which is read into a buffer of 32.
    gTypedChars.erase(0, gTypedChars.size() - 64);
  }
  gTypedChars.push_back(character);
}

bool MatchTypedWord(const std::string& word) {
  if (word.size() > gTypedChars.size()) {
    return false;
  }
  if (gTypedChars.compare(gTypedChars.size() - word.size(), word.size(), word) != 0) {
    return false;
  }
  // Cleared after a match, so that letters already used cannot count towards the next one.
  gTypedChars.clear();
  return true;
}

void CGame::RegisterDialog(const std::string& layoutName, DialogMaker maker) {
  // A second registration for the same layout replaces the first.
  DialogMakers()[layoutName] = std::move(maker);
}

CGame::CGame(const std::string& layoutName) : CBaseMenu(layoutName) {
  gWaveBanner.active = false;
  if (scene.empty()) {
    return;
  }
  kindName = GetProperty(scene[0], "type_game");
  LoadScene("mnGame", hud);
  BindAnimationEvents(hud);
  miniGame = CreateMiniGame(kindName);
  if (miniGame != nullptr) {
    // Stays false until StartLevel has loaded the mini-game; IsGameStarted and Update both rely on
    // it.
    miniGame->started = false;
  } else {
    const std::string line = "Level \"" + layoutName + "\": the kind \"" + kindName +
                             "\" of \"type_game\" is not known; back to the map\n";
    OutputDebugStringA(line.c_str());
    // The screen cannot be left from inside its constructor, so the flag makes Update fade back to
    // the map later.
    unplayable = true;
  }
  timeBar = dynamic_cast<sObjProgress*>(FindObject(hud, "progressBarTime"));
  timeText = dynamic_cast<sObjText*>(FindObject(hud, "txtTime"));
  if (timeText != nullptr) {
    // Kept apart from the object, because GetTimeText later overwrites the object's text with the
    // filled-in result.
    timeFormat = timeText->text.substr(0, 11);
  }
  hintButton = dynamic_cast<sObjButton*>(FindObject(hud, "btnHint"));
  hintBar = dynamic_cast<sObjProgress*>(FindObject(hud, "progressBarHint"));
  if (hintBar != nullptr) {
    hintBar->SetVisible(false);
  }
  hintClosedEffect = FindObject(hud, "effHintClosed");
  coverHint = FindObject(hud, "sprDisabled1");
  coverPanel2 = FindObject(hud, "sprDisabled2");
  coverItems = FindObject(hud, "sprDisabled");
  itemsBar = dynamic_cast<sObjProgress*>(FindObject(hud, "progressBarItems"));
  itemsText = dynamic_cast<sObjText*>(FindObject(hud, "txtItems"));
  if (itemsText != nullptr) {
    // The mini-games fill this text from the data with one int.
    itemsFormat = OneIntegerFormat(itemsText->text.substr(0, 31));
  }
  // Without a display there is no picture, and ShowMessage and ShowMessageAt then return without
  // doing anything.
  if (gGameApp != nullptr && gGameApp->display != nullptr) {
    messageImage = std::make_unique<DDImage>(gGameApp->display);
    messageImage->Create(680, 130);
    messageImage->ConvertToPalette();
  }
  cross = FindObject(hud, "sprCross");
  if (cross != nullptr) {
    // Invisible until Update plays its "go" animation at the place of a miss.
    cross->alpha = 0;
  }
  tutor = MakeLevelTutor("mnTutor");
  if (gGameApp != nullptr) {
    gGameApp->PlayMusicTrack(LevelMusicTrack());
  }
}

CGame::~CGame() {
  // Comes first, while this object is still whole: the dialogs are matched against it, and their
  // pointers to it are cleared before they close.
  CloseLevelDialogs();
  DeleteScene(hud);
  if (miniGame != nullptr) {
    miniGame->started = false;
    miniGame.reset();
  }
  gParticleManager.Clear();
  tutor.reset();
  // The banner shows the message picture this screen owns.
  gWaveBanner.active = false;
  gWaveBanner.image = nullptr;
  messageImage.reset();
  winDelay.Clear();
  timeOutDelay.Clear();
  hintRecharge.Clear();
}

void CGame::StartLevel(bool first) {
  (void)first;
  StartTimer(winDelay, 3.0f);
  StartTimer(timeOutDelay, 3.0f);
  StartTimer(hintRecharge, 60.0f);
  if (miniGame == nullptr) {
    return;
  }
  miniGame->Load(&scene, &hud);
  if (miniGame->Refused()) {
    // Refused as a missing level is: the player is back on the map, never on a board without end.
    std::string line = "Level \"" + (scene.empty() ? std::string() : scene[0]->name) + "\" refused:";
    for (const std::string& why : miniGame->refusals) {
      line += " " + why + ";";
    }
    // The last character, the semicolon after the last reason, becomes the line break.
    line.back() = '\n';
    OutputDebugStringA(line.c_str());
    // With the mini-game gone and unplayable set, Update treats the level like one of an unknown
    // kind.
    miniGame.reset();
    unplayable = true;
    return;
  }
  miniGame->started = true;
  miniGame->SetListener(this);
  hintEffect = miniGame->FindObject("effHint");
  // With a hint the cover is taken off; without one the cover stays and the button is hidden
  // instead. The second panel and the items counter below are uncovered in the same way.
  if (miniGame->HasHint()) {
    if (coverHint != nullptr) {
      coverHint->SetVisible(false);
    }
  } else if (hintButton != nullptr) {
    hintButton->SetVisible(false);
  }
  if (timeText != nullptr) {
    // Filled once here, so that the bare format does not show before the first update of the
    // mini-game.
    miniGame->GetTimeText(timeFormat.c_str(), timeText->text);
  }
  if (miniGame->HasPanel2() && coverPanel2 != nullptr) {
    coverPanel2->SetVisible(false);
  }
  if (miniGame->HasItemsCounter()) {
    if (coverItems != nullptr) {
      coverItems->SetVisible(false);
    }
    if (itemsText != nullptr) {
      miniGame->GetItemsText(itemsFormat.c_str(), itemsText->text);
    }
  } else if (itemsText != nullptr) {
    // Under the cover the counter would keep its unfilled format.
    itemsText->SetVisible(false);
  }
}

void CGame::OnAttach(WidgetManager* manager) {
  CBaseMenu::OnAttach(manager);
  int i = 0;
  // The base class attached the scene's objects; the HUD is a scene of its own and is connected
  // here, with this screen as its listener.
  for (sObj* object : hud) {
    object->SetIndex(i++);
    object->SetListener(this);
    object->TakeFocus();
  }
  if (hintButton != nullptr) {
    hintButton->stateCels[sObjButton::kDisabled] = 2;
  }
  if (tutor != nullptr) {
    i = 0;
    for (sObj* object : tutor->scene) {
      object->SetIndex(i++);
      // The tutorial's objects report to the tutorial and not to the level, so their events do not
      // reach the level's button handler directly.
      object->SetListener(tutor.get());
      object->TakeFocus();
    }
    tutor->SetLevelScene(&scene);
  }
}

bool CGame::IsLeaving() const {
  if (leaving || completed) {
    return true;
  }
  const CFade* fader = gGameApp != nullptr ? gGameApp->fader.get() : nullptr;
  // deleteIndex names a screen slot and not an object, so the slot's present screen is compared
  // with this one. A level that is no longer in the slot is not matched by a fade meant for its
  // successor.
  return fader != nullptr && fader->state != Idle && fader->deleteIndex == kScreenLevel &&
         gGameApp->ScreenAt(kScreenLevel) == this;
}

void CGame::CloseLevelDialogs() {
  if (gGameApp == nullptr) {
    return;
  }
  // Dialogs opened from the level's dialogs go first: they report to those.
  for (int id : {kDialogGameExit, kDialogOptions, kDialogGameMenu, kDialogNote}) {
    auto* dialog = dynamic_cast<CBaseDialog*>(gGameApp->GetDialog(id));
    if (dialog == nullptr) {
      continue;
    }
    bool ours = dialog->BelongsTo(this);
    for (int levelId : {kDialogGameMenu, kDialogNote}) {
      auto* opener = dynamic_cast<CBaseDialog*>(gGameApp->GetDialog(levelId));
      // Catches dialogs that belong to the level only through another one: the options opened from
      // the menu have the menu as parent, and the menu belongs to the level. The openers come
      // later in the outer list, so they have not been closed yet when this is tested.
      ours = ours ||
             (opener != nullptr && opener != dialog && opener->BelongsTo(this) && dialog->BelongsTo(opener));
    }
    if (ours) {
      // Must come before the close, so that the dialog no longer holds a pointer to a level that
      // is being deleted.
      dialog->ForgetOwner();
      gGameApp->CloseDialog(id);
    }
  }
}

void CGame::OpenLevelDialog(const std::string& layoutName, int dialogId) {
  // A level on its way out opens nothing: the screen switch deletes it under the dialog.
  if (IsLeaving()) {
    return;
  }
  const bool byItself = playState == kNotebookPending;
  CBaseDialog* dialog = nullptr;
  // The notebook's constructor reads the play state before it is set.
  if (auto maker = DialogMakers().find(layoutName); maker != DialogMakers().end() && maker->second) {
    dialog = maker->second(*this, layoutName, dialogId);
  }
  playState = kDialogOpen;
  // Reached when no maker is registered for the layout, or when the maker returned null. The test
  // for the notebook's id keeps another dialog from starting the tutorial.
  if (dialog == nullptr) {
    dialog = new LevelDialog(*this, layoutName, dialogId, byItself && dialogId == kDialogNote);
  }
  dialog->Show(this);
}

bool CGame::IsGameStarted() const {
  return miniGame != nullptr && miniGame->started;
}

void CGame::OnLevelDialogClosed(bool notebookOpenedByItself) {
  playState = kPlaying;
  if (notebookOpenedByItself && tutor != nullptr) {
    tutor->Start();
  }
}

void CGame::Update() {
  // The base update, the particles and the tutorial run even in a pause; the gates below stop only
  // what follows them.
  CBaseMenu::Update();
  gParticleManager.Update();
  if (tutor != nullptr) {
    tutor->Update();
  }
  if (paused) {
    // The dark layer grows by 4 an update, so it takes 40 updates from 0 to 160.
    if (pauseAlpha < 160) {
      pauseAlpha += 4;
    }
    Invalidate();
    return;
  }
  // After a pause the level stays frozen until the layer is gone, another 40 updates from 160, so
  // play does not go on behind a dark window.
  if (pauseAlpha != 0) {
    pauseAlpha = pauseAlpha - 4 < 0 ? 0 : pauseAlpha - 4;
    Invalidate();
    return;
  }
  const CFade* fader = gGameApp != nullptr ? gGameApp->fader.get() : nullptr;
  const bool faderIdle = fader == nullptr || fader->state == Idle;
  // Right after the screen switch the window is still fully black, so "fake_back" can disappear
  // without being seen.
  if (fader != nullptr && fader->state == FadingIn && gFadeAlpha == 255) {
    if (sObj* back = FindObject(scene, "fake_back"); back != nullptr) {
      back->SetVisible(false);
    }
  }
  if (unplayable) {
    // Only once this screen is the one shown, so the request does not cut into the fade that showed it.
    if (!leaving && faderIdle && gGameApp != nullptr) {
      // Set before the request, so that the following updates do not ask for the fade again.
      leaving = true;
      gGameApp->FadeToScreen(kScreenMap, kScreenLevel, 0);
    }
    return;
  }
  // The first notebook waits until the story screen is gone and the fade has ended.
  if (playState == kNotebookPending && gGameApp != nullptr && gGameApp->ScreenAt(kScreenStory) == nullptr &&
      faderIdle) {
    OpenLevelDialog("dlgNoteBook", kDialogNote);
  }
  for (sObj* object : hud) {
    object->Update(mUpdateCounter);
  }
  // The HUD above this line goes on moving under a dialog or a fade, but the banner, the end of
  // the level and the mini-game wait.
  if (playState == kDialogOpen || !faderIdle) {
    return;
  }
  gWaveBanner.Update(mUpdateCounter);
  if (UpdateEnd()) {
    return;
  }
  if ((tutor != nullptr && tutor->IsInputBlocked()) || miniGame == nullptr || !miniGame->started) {
    return;
  }
  miniGame->Update(mUpdateCounter);
  Invalidate();
  // The mini-game raises these flags and they are cleared here, so one miss plays one cross. A
  // penalty raised in the same update waits for the next one, because of the else.
  if (miniGame->crossPending) {
    miniGame->crossPending = false;
    if (cross != nullptr) {
      cross->StopAnimation();
      cross->SetCenter(miniGame->crossPoint);
      cross->PlayAnimation("go");
    }
    PlayGameSound(SOUND_MISS);
  } else if (miniGame->penaltyStarted) {
    miniGame->penaltyStarted = false;
    ShowMessageAt(GetText("straf"), "", 1, 50.0f);
  }
  if (timeText != nullptr) {
    const float left = miniGame->GetTimeText(timeFormat.c_str(), timeText->text);
    if (timeBar != nullptr) {
      timeBar->SetTarget(left);
    }
  }
  if (miniGame->HasItemsCounter() && itemsText != nullptr) {
    const float items = miniGame->GetItemsText(itemsFormat.c_str(), itemsText->text);
    if (itemsBar != nullptr) {
      itemsBar->SetTarget(items);
    }
  }
  UpdateHintRecharge();
}

// Won or lost: true when the update ends here.
bool CGame::UpdateEnd() {
  if (miniGame == nullptr) {
    return false;
  }
  // Tested before the loss, so a level that is both won and lost counts as won.
  if (miniGame->IsWon()) {
    if (miniGame->HasItemsCounter() && itemsText != nullptr && itemsBar != nullptr) {
      itemsBar->SetTarget(miniGame->GetItemsText(itemsFormat.c_str(), itemsText->text));
    }
    if (winDelay.IsRunning()) {
      // The win is spread over many updates: the first one plays the sound and starts the delay,
      // the later ones land here, and the tick that ends the delay completes the level.
      winDelay.Tick();
      if (!winDelay.IsRunning()) {
        LevelComplete();
      }
      return true;
    }
    if (gGameApp != nullptr && gGameApp->musicInterface != nullptr) {
      gGameApp->musicInterface->FadeAllOut(true, 0.1);
    }
    PlayGameSound(SOUND_LEVELUP);
    const PlayerProfile* profile = gCurrentProfile;
    // The profile counts from 0 and the scene names from 1. With stage 0, location 0 and one level
    // done, the level being played is Level_1_1_2, and Level_1_1_3 is looked for.
    const bool further = profile != nullptr && HasScene(LevelName(profile->stage + 1, profile->location + 1,
                                                                  profile->levelsDone + 2));
    // With another level in this location, or a mini-game that wants no congratulation, the wait
    // is short and no banner is shown.
    if (further || !miniGame->congratulation) {
      winDelay.total = 0.1f;
    } else {
      winDelay.total = 3.0f;
      ShowMessage(GetText("level_up"), GetText("congra"), 1);
    }
    winDelay.remaining = winDelay.total;
    // False, unlike at a loss: the rest of this update still runs, and the next one begins to tick
    // the delay.
    return false;
  }
  if (miniGame->IsLost()) {
    if (timeOutDelay.IsRunning()) {
      timeOutDelay.Tick();
      if (!timeOutDelay.IsRunning()) {
        PlayGameSound(SOUND_DEFEAT);
        // Set before the call as well, so that play stops even if OpenLevelDialog turns the
        // request down because the level is leaving.
        playState = kDialogOpen;
        OpenLevelDialog("dlgDefeatMenu", kDialogGameMenu);
      }
      return true;
    }
    if (!winDelay.IsRunning()) {
      PlayGameSound(SOUND_TIMEUP);
      timeOutDelay.remaining = timeOutDelay.total;
      ShowMessage(GetText("no_time"), "", 1);
    }
    return true;
  }
  return false;
}

void CGame::UpdateHintRecharge() {
  // The recharge concerns only a button that a used hint has disabled.
  if (!miniGame->HasHint() || hintButton == nullptr || hintButton->state != sObjButton::kDisabled) {
    return;
  }
  if (hintRecharge.IsRunning()) {
    // Ticked behind all the early returns of Update, so the recharge stands still during a pause,
    // an open dialog or a blocking tutorial step.
    hintRecharge.Tick();
    if (hintBar != nullptr) {
      hintBar->SetTarget(hintRecharge.Progress());
    }
    return;
  }
  if (hintBar != nullptr) {
    hintBar->SetVisible(false);
  }
  hintButton->BeginStateFade();
  hintButton->state = sObjButton::kNormal;
  hintButton->alpha = 255;
  PlayGameSound(SOUND_TIP_FULL);
}

void CGame::Draw(Graphics* g) {
  // The mini-game was given both scenes in Load, so the drawing is left to it; without one they
  // are drawn here.
  if (miniGame != nullptr) {
    miniGame->Draw(g);
  } else {
    DrawSceneObjects(g, scene);
    DrawSceneObjects(g, hud);
  }
  if (gGameApp != nullptr) {
    g->SetImageTinting(true);
    if (cross != nullptr) {
      g->Begin3DTransforms(ToD3D(gGameApp->worldMatrix), ToD3D(gGameApp->projectionMatrix),
                           ToD3D(gGameApp->viewMatrix));
      cross->Draw(g);
      g->End3DTransforms();
    }
    // The banner has its own three matrices, so the cross's transforms must be ended before these
    // begin.
    g->Begin3DTransforms(ToD3D(gBannerWorld), ToD3D(gBannerProjection), ToD3D(gBannerView));
    gWaveBanner.Draw(g);
    g->End3DTransforms();
    g->SetImageTinting(false);
  }
  gParticleManager.Draw(g);
  if (tutor != nullptr) {
    tutor->Draw(g);
  }
  // The layer is also asked for while it fades out after a pause, but not while the story screen
  // exists.
  if ((paused || pauseAlpha != 0) && (gGameApp == nullptr || gGameApp->ScreenAt(kScreenStory) == nullptr)) {
    RequestOverlay(2);
  }
}

void CGame::DrawOverlay(Graphics* g) {
  const int width = gGameApp != nullptr ? gGameApp->width : 800;
  const int height = gGameApp != nullptr ? gGameApp->height : 600;
  g->SetColorARGB(static_cast<std::uint8_t>(pauseAlpha), 0, 0, 0);
  g->FillRect(0, 0, width, height);
  if (FONT_GENERAL != nullptr) {
    g->SetFont(FONT_GENERAL);
    // The word is twice as opaque as the dark layer: 200 at a layer of 100. The cap applies from
    // 128 on, where doubling would no longer fit into a byte.
    const int textAlpha = pauseAlpha * 2 > 255 ? 255 : pauseAlpha * 2;
    g->SetColorARGB(static_cast<std::uint8_t>(textAlpha), 255, 255, 255);
    g->DrawString("PAUSE", (width - FONT_GENERAL->StringWidth("PAUSE")) / 2, height / 2);
  }
}

void CGame::OnKeyChar(char character) {
  AppendTypedChar(character);
  // Typing the word again switches the mode off. The letter that completes it is still handled
  // below if the mode is now on.
  if (MatchTypedWord(LevelTestWord())) {
    gLevelTestMode = !gLevelTestMode;
  }
  if (!gLevelTestMode) {
    // Outside the test mode no typed character reaches the mini-game.
    return;
  }
  switch (character) {
  case 'e':
    LevelComplete();
    break;
  case 'h':
    // Ends the wait only; the button itself is enabled by the next UpdateHintRecharge.
    hintRecharge.remaining = 0.0f;
    break;
  case 'a':
    if (gCurrentProfile != nullptr) {
      gCurrentProfile->highestStage = 11;
    }
    break;
  case 27:
    PlayGameSound(SOUND_BTN_CLK);
    OpenLevelDialog("dlgGameMenu", kDialogGameMenu);
    break;
  case 'd':
    gClockFreeze = !gClockFreeze;
    break;
  case 't':
    LoadTexts(static_cast<UINT>(gCodePage));
    LoadDialogTexts(static_cast<UINT>(gCodePage));
    break;
  default:
    break;
  }
  if (miniGame != nullptr) {
    miniGame->OnKey(character);
  }
}

void CGame::OnMouseMove(int x, int y) {
  CBaseMenu::OnMouseMove(x, y);
  if (miniGame != nullptr) {
    miniGame->OnMouseMove(x, y);
  }
  for (sObj* object : hud) {
    object->OnMouseMove(x, y);
  }
  if (tutor != nullptr) {
    tutor->OnMouseMove(x, y);
  }
}

void CGame::OnMouseDrag(int x, int y) {
  // The HUD's objects are not told of a drag, unlike in OnMouseMove.
  CBaseMenu::OnMouseMove(x, y);
  if (miniGame != nullptr) {
    miniGame->OnMouseMove(x, y);
  }
  if (tutor != nullptr) {
    tutor->OnMouseMove(x, y);
  }
}

void CGame::OnMouseDownCode(int x, int y, int clickCode) {
  Invalidate();
  // The HUD is asked only while its first object has a focus child, and the first object that
  // takes the press keeps it from the tutorial and the mini-game.
  if (!hud.empty() && hud[0]->focusChild != nullptr) {
    for (sObj* object : hud) {
      if (object->OnMouseDown(x, y, clickCode)) {
        return;
      }
    }
  }
  // A false answer means that the tutorial holds the press back from the mini-game.
  if (tutor != nullptr && !tutor->FilterMouseDown(x, y, clickCode)) {
    return;
  }
  if (miniGame != nullptr) {
    miniGame->OnMouseDown(x, y, clickCode);
  }
}

void CGame::OnMouseUpCode(int x, int y, int clickCode) {
  Invalidate();
  if (!hud.empty() && hud[0]->focusChild != nullptr) {
    for (sObj* object : hud) {
      if (object->OnMouseUp(x, y, clickCode)) {
        return;
      }
    }
  }
  // A release is not filtered by the tutorial as a press is: unless the HUD took it, the mini-game
  // gets it first and the tutorial after it.
  if (miniGame != nullptr) {
    miniGame->OnMouseUp(x, y, clickCode);
  }
  if (tutor != nullptr) {
    tutor->OnMouseUp(x, y, clickCode);
  }
}

void CGame::OnButtonPressed(std::string buttonName) {
  // Once the level is decided, the buttons are dead, so no menu or hint can cut into the closing
  // delay.
  if (miniGame != nullptr && (miniGame->IsWon() || miniGame->IsLost())) {
    return;
  }
  if (buttonName == "btnMenu") {
    PlayGameSound(SOUND_BTN_CLK);
    OpenLevelDialog("dlgGameMenu", kDialogGameMenu);
  } else if (buttonName == "btnHint") {
    PlayGameSound(SOUND_TIP_USE);
    if (miniGame == nullptr) {
      return;
    }
    sVector2 first;
    sVector2 second;
    const std::uint8_t code = miniGame->GetHintPos(first, second);
    // 255 means there is no place to show. Codes 1 and 2 use the mini-game's own effect at one or
    // two points, 3 and 4 the closed one likewise; another code shows no effect but still starts
    // the recharge.
    if (code != 255) {
      hintRecharge.remaining = hintRecharge.total;
      if (hintBar != nullptr) {
        hintBar->SetVisible(true);
      }
      sObj* effect = code == 3 || code == 4   ? hintClosedEffect
                     : code == 1 || code == 2 ? hintEffect
                                              : nullptr;
      if (auto* particles = dynamic_cast<sObjEff*>(effect); particles != nullptr) {
        particles->StartAt(first);
        if (code == 2 || code == 4) {
          particles->StartAt(second);
        }
      }
    }
    // Disabled even when there was nothing to show. No recharge is running in that case, so
    // UpdateHintRecharge soon enables the button again.
    if (hintButton != nullptr) {
      hintButton->BeginStateFade();
      hintButton->state = sObjButton::kDisabled;
      hintButton->alpha = 100;
    }
  } else if (buttonName == "btnPurpose") {
    PlayGameSound(SOUND_BTN_CLK);
    OpenLevelDialog("dlgNoteBook", kDialogNote);
  }
}

void CGame::OnAnimationEnd(std::string objectName, std::string animationName) {
  if (miniGame != nullptr) {
    miniGame->OnAnimationEnd(objectName, animationName);
  }
  if (tutor != nullptr) {
    tutor->OnAnimationEnd(objectName, animationName);
  }
}

void CGame::OnGameEvent(std::string eventName) {
  if (tutor != nullptr) {
    tutor->OnLevelEvent(std::move(eventName));
  }
}

void CGame::ShowMessage(const std::string& first, const std::string& second, int bannerMode) {
  if (first.empty() || messageImage == nullptr) {
    return;
  }
  Graphics g(messageImage.get());
  // The same picture serves all messages, so the previous one has to be wiped first.
  g.ClearRect(0, 0, 680, 130);
  g.SetColorARGB(255, 255, 255, 255);
  if (FONT_STAGE != nullptr) {
    // The headline in the large font, the line under it in the smaller one, each with its own line
    // spacing, the pair centred in the banner's height.
    Font* small = FONT_GENERAL != nullptr ? FONT_GENERAL : FONT_STAGE;
    g.SetFont(FONT_STAGE);
    const int firstHeight = g.MeasureWrappedText(680, first);
    g.SetFont(small);
    const int secondHeight = second.empty() ? 0 : g.MeasureWrappedText(680, second);
    const int gap = second.empty() ? 0 : 6;
    // Heights of 60 and 30 with the gap of 6 give (130 - 96) / 2 = 17 as the top. A text taller
    // than the picture starts at 0 and not above it.
    const int top = std::max(0, (130 - firstHeight - gap - secondHeight) / 2);
    // Set again because measuring the second line has left the smaller font selected.
    g.SetFont(FONT_STAGE);
    g.WriteWrappedText(Rect(0, top, 680, firstHeight), first, -1, 0);
    if (!second.empty()) {
      g.SetFont(small);
      g.WriteWrappedText(Rect(0, top + firstHeight + gap, 680, secondHeight), second, -1, 0);
    }
  }
  gWaveBanner.Start(bannerMode, 40, 6.05f, 40.0f, messageImage.get(), 0.0f, 235.0f, 1, 30.0f);
}

// The simpler form: both lines use the general font and get one line's height each, the second
// starting 2 pixels below the first. The caller chooses the banner's y, where ShowMessage passes a
// fixed 235.
void CGame::ShowMessageAt(const std::string& first, const std::string& second, int bannerMode, float y) {
  if (first.empty() || messageImage == nullptr) {
    return;
  }
  Graphics g(messageImage.get());
  g.ClearRect(0, 0, 680, 130);
  g.SetFont(FONT_GENERAL);
  g.SetColorARGB(255, 255, 255, 255);
  if (FONT_GENERAL != nullptr) {
    const int h = FONT_GENERAL->GetHeight();
    g.WriteWrappedText(Rect(0, 0, 680, h), first, -1, 0);
    if (!second.empty()) {
      g.WriteWrappedText(Rect(0, h + 2, 680, h), second, -1, 0);
    }
  }
  gWaveBanner.Start(bannerMode, 40, 6.05f, 40.0f, messageImage.get(), 0.0f, y, 3, 30.0f);
}

} // namespace Kivo
