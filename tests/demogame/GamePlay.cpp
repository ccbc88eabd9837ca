#include "GamePlay.h"

#include "KindPlayers.h"

#include "framework/WidgetManager.h"
#include "game/CBaseDialog.h"
#include "game/CFade.h"
#include "game/CGame.h"
#include "game/CMenuDialogs.h"
#include "game/CMenuTutor.h"
#include "game/DialogIds.h"
#include "game/GameGlobals.h"
#include "game/TutorialOverlay.h"
#include "scene/sObj.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace GameDemo {

namespace {

constexpr int kEnter = 0x0D;

void ClickObject(Player& player, const sObj* object) {
  player.Click(static_cast<int>(object->center.x), static_cast<int>(object->center.y));
}

// The first visible button of a dialog's layout, or null.
const sObj* DialogButton(const Kivo::CBaseDialog* dialog, const std::string& preferred = "") {
  const sObj* first = nullptr;
  for (const sObj* object : dialog->scene) {
    if (object->visible && object->name.rfind("btn", 0) == 0) {
      if (object->name == preferred) {
        return object;
      }
      first = first != nullptr ? first : object;
    }
  }
  return first;
}

Kivo::CBaseDialog* Dialog(Player& player, int id) {
  return dynamic_cast<Kivo::CBaseDialog*>(player.app.GetDialog(id));
}

} // namespace

std::string LevelName(const Kivo::CGame* level) {
  return level != nullptr && !level->scene.empty() ? level->scene.front()->name : "";
}

bool ToMainMenu(Player& player, const std::string& newPlayerName) {
  // The splash pictures: a click cuts each wait short.
  for (int i = 0; i < 40 && player.app.ScreenAt(Kivo::kScreenLoading) == nullptr; ++i) {
    player.StepUntilIdle();
    if (player.app.ScreenAt(Kivo::kScreenSplash) != nullptr) {
      player.Click(400, 300);
    }
  }
  // The loading thread runs in its own time, whatever the virtual clock says: the run waits for it
  // (the recording notes the update at which it was seen to finish).
  player.app.AwaitLoadingThread();
  if (!player.StepUntil([&] { return gLoadingState == 2 && player.app.fader->state == Kivo::Idle; }, 5000)) {
    ADD_FAILURE() << "loading never asked for its click";
    return false;
  }
  player.Click(400, 300);
  if (!player.StepUntil([&] {
        return player.ShownScreen() == Kivo::kScreenMainMenu && player.app.fader->state == Kivo::Idle;
      })) {
    ADD_FAILURE() << "the main menu never showed";
    return false;
  }
  player.Step(5);
  if (Dialog(player, Kivo::kDialogName) != nullptr) {
    player.Step(60); // faded in
    player.Type(newPlayerName);
    player.Key(kEnter);
    player.StepUntil([&] { return Dialog(player, Kivo::kDialogName) == nullptr; }, 300);
  }
  player.Step(20);
  return player.app.GetDialog(Kivo::kDialogName) == nullptr && player.ShownScreen() == Kivo::kScreenMainMenu;
}

Kivo::CGame* MenuToLevel(Player& player) {
  const sObj* start = FindObject(player.app.ScreenAt(Kivo::kScreenMainMenu)->scene, "btnStart");
  if (start == nullptr) {
    ADD_FAILURE() << "no play button on the main menu";
    return nullptr;
  }
  ClickObject(player, start);
  // With levels of the place done, the menu first asks whether to go straight on: yes.
  player.Step(5);
  if (auto* ask = Dialog(player, Kivo::kDialogContinue)) {
    player.StepUntil([&] { return !ask->fader.IsActive(); }, 200);
    const sObj* yes = DialogButton(ask, "btnYes");
    if (yes == nullptr) {
      ADD_FAILURE() << "the question to go on has no yes";
      return nullptr;
    }
    ClickObject(player, yes);
  } else {
    player.StepUntil(
        [&] { return player.ShownScreen() == Kivo::kScreenMap && player.app.fader->state == Kivo::Idle; });
    Kivo::CBaseMenu* map = player.app.ScreenAt(Kivo::kScreenMap);
    const sObj* play = map != nullptr ? FindObject(map->scene, "btnGame") : nullptr;
    if (play == nullptr) {
      ADD_FAILURE() << "the map with its play button never showed";
      return nullptr;
    }
    player.Step(20);
    ClickObject(player, play);
  }
  // The story scene, one line per click, until the level shows.
  Kivo::CGame* level = nullptr;
  for (int i = 0; i < 5000 && level == nullptr; ++i) {
    player.Step();
    auto* story = dynamic_cast<Kivo::CMenuDialogs*>(player.app.ScreenAt(Kivo::kScreenStory));
    if (story != nullptr && story->waitingClick && player.app.fader->state == Kivo::Idle) {
      player.Click(400, 300);
    }
    if (story == nullptr && player.app.fader->state == Kivo::Idle &&
        player.ShownScreen() == Kivo::kScreenLevel) {
      level = dynamic_cast<Kivo::CGame*>(player.app.ScreenAt(Kivo::kScreenLevel));
    }
  }
  if (level == nullptr) {
    ADD_FAILURE() << "no level came after the map";
    return nullptr;
  }
  // The tutorial, by its skip button; the notebook, which opens by itself, by its own button.
  for (int i = 0; i < 600 && level->playState != Kivo::CGame::kPlaying; ++i) {
    player.Step();
    auto* overlay = dynamic_cast<Kivo::TutorialOverlay*>(level->tutor.get());
    if (auto* notebook = Dialog(player, Kivo::kDialogNote);
        notebook != nullptr && !notebook->fader.IsActive()) {
      if (const sObj* button = DialogButton(notebook, "btnClose")) {
        ClickObject(player, button);
        player.Step(40);
      }
    } else if (overlay != nullptr && !overlay->Menu().finished) {
      const sObj* skip = FindObject(overlay->Menu().scene, "btnNextMenu");
      if (skip != nullptr && skip->visible) {
        ClickObject(player, skip);
      }
    }
  }
  player.Step(20);
  if (level->playState != Kivo::CGame::kPlaying) {
    ADD_FAILURE() << "the level never started: " << LevelName(level);
    return nullptr;
  }
  return level;
}

bool WinLevel(Player& player, Kivo::CGame* level, bool toNextScreen) {
  if (level == nullptr || level->miniGame == nullptr) {
    return false;
  }
  const std::string name = LevelName(level);
  if (!PlayKind(player, level)) {
    ADD_FAILURE() << name << " was not solved";
    return false;
  }
  if (!player.StepUntil([&] { return level->miniGame->IsWon(); }, 1000)) {
    ADD_FAILURE() << name << " is not won";
    return false;
  }
  // The win delay, then the hand-over to the next screen.
  if (!player.StepUntil([&] { return level->completed; }, 1500)) {
    ADD_FAILURE() << name << " was won but never completed";
    return false;
  }
  if (!toNextScreen) {
    player.Step(20); // into the fade, the won level still seen
    return true;
  }
  player.StepUntilIdle();
  // The next screen at rest: the notebook of the next level, which opens by itself, shown whole.
  player.Step(5);
  if (auto* notebook = Dialog(player, Kivo::kDialogNote)) {
    player.StepUntil([&] { return !notebook->fader.IsActive(); }, 200);
  }
  player.Step(20);
  return true;
}

} // namespace GameDemo
