// The whole game looked at as a player meets it, in two parts: a first start through the splash,
// the loading screen and the name box, every dialog of the main menu (stacked ones too), then the
// map, the story scene, the tutorial and every level of the first stage; and from a player at the
// second stage, its levels up to the final win screen. Each level is entered from the map, shows
// its notebook and its in-level menu, is solved by the kind players and ends with its win text.
// Every step is saved as a numbered PNG in the build folder's "tour" (KIVO_TOUR_DIR) and read for
// what a program can see is wrong: a text still holding a printf conversion, a "not found" line or
// message box, a text wider or taller than its box, a picture a shown object names that is not
// there, dialog buttons off their panel or over each other, a map whose stage tiles do not match
// its stages, a level whose in-level menu cannot be opened, and a level of the demo that the
// journey never reached.
#include "GameDemo.h"
#include "GamePlay.h"
#include "KindPlayers.h"

#include "framework/WidgetManager.h"
#include "game/CBaseDialog.h"
#include "game/CDialogGameMenu.h"
#include "game/CFade.h"
#include "game/CGame.h"
#include "game/CMenuDialogs.h"
#include "game/CMenuTutor.h"
#include "game/DialogIds.h"
#include "game/GameGlobals.h"
#include "game/TutorialOverlay.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/Host.h"
#include "platform/win32/user/WindowHost.h"
#include "platform/win32/Windows.h"
#include "render/DDInterface.h"
#include "render/DrawnTextWatch.h"
#include "render/Graphics.h"
#include "resources/ImageLib.h"
#include "scene/DataArchive.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObj.h"
#include "scene/sObjButton.h"
#include "scene/sObjCheck.h"
#include "scene/sObjSlideBar.h"
#include "scene/sObjSprite.h"
#include "scene/sObjText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kEnter = 0x0D;
constexpr int kEscape = 0x1B;

// Findings of today's data that other work mends (the level panel's clock and item counter still
// showing their format strings), each exactly as the tour words it. Empty this list as those mends
// arrive: an entry that no longer occurs fails the tour as well, so that the list cannot outlive
// its reason.
const std::vector<std::string> kKnownFindings = {};

struct Finding {
  std::string step;
  std::string what;
  std::string Line() const { return step + ": " + what; }
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

struct Box {
  float left, top, right, bottom;
};

Box BoxOf(const sQuad& q) {
  Box b{q.corners[0].x, q.corners[0].y, q.corners[0].x, q.corners[0].y};
  for (const sVector2& c : q.corners) {
    b.left = std::min(b.left, c.x);
    b.top = std::min(b.top, c.y);
    b.right = std::max(b.right, c.x);
    b.bottom = std::max(b.bottom, c.y);
  }
  return b;
}

bool Overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const Box& inner, const Box& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

std::vector<const sObj*> VisibleButtons(const std::vector<sObj*>& scene) {
  std::vector<const sObj*> buttons;
  for (const sObj* object : scene) {
    if (object->visible && dynamic_cast<const sObjButton*>(object) != nullptr) {
      buttons.push_back(object);
    }
  }
  return buttons;
}

// The wooden frame of the dialogs' panel picture is this wide; the buttons belong on the parchment.
constexpr float kPanelFrame = 22.0f;

const int kDialogIds[] = {Kivo::kDialogExit,     Kivo::kDialogPlayer,   Kivo::kDialogOptions,
                          Kivo::kDialogName,     Kivo::kDialogDelete,   Kivo::kDialogDublicate,
                          Kivo::kDialogNote,     Kivo::kDialogGameMenu, Kivo::kDialogCredits,
                          Kivo::kDialogGameExit, Kivo::kDialogContinue};

class Tour {
public:
  Tour(GameDemo::Player& player, fs::path folder, std::string prefix)
      : player(player), app(player.app), folder(std::move(folder)), prefix(std::move(prefix)) {}
  // The watch reads into this tour: it ends with it, however the tour ends.
  ~Tour() { Kivo::WatchDrawnText(nullptr); }
  Tour(const Tour&) = delete;
  Tour& operator=(const Tour&) = delete;

  GameDemo::Player& player;
  Kivo::GameApp& app;
  fs::path folder;
  std::string prefix; // of the part's screenshots
  // The journey ends on the map once it shows this stage; -1 goes on to the final win screen.
  int lastStage = -1;
  std::vector<Finding> findings;
  std::vector<std::string> steps;
  int levelsPlayed = 0;
  std::set<std::string> played;
  bool reachedEnd = false;

  // Draws the screen as it stands, saves it and reads what it shows, with what was drawn since the
  // step before (a banner's text is drawn into its picture once, before it is seen).
  void Shot(const std::string& name) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d-", static_cast<int>(steps.size()) + 1);
    const std::string step = prefix + number + name;
    steps.push_back(step);
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    DrawFrame(pixels, width, height);
    Save(step, pixels, width, height);
    for (const std::string& what : pending) {
      Add(step, what);
    }
    pending.clear();
    ReadMessageBoxes(step);
    for (int id : kDialogIds) {
      if (Kivo::CBaseDialog* dialog = Dialog(id); dialog != nullptr && !dialog->fader.IsActive()) {
        ReadDialogLayout(step, *dialog);
        ReadPictures(step, dialog->scene);
      }
    }
    if (Kivo::CBaseMenu* screen = app.ScreenAt(GameDemo::ShownScreen(app))) {
      ReadPictures(step, screen->scene);
      if (auto* level = dynamic_cast<Kivo::CGame*>(screen)) {
        ReadPictures(step, level->hud);
      }
    }
  }

  // A picture named by a shown object that is not there draws nothing where it should be.
  void ReadPictures(const std::string& step, const std::vector<sObj*>& scene) {
    for (const sObj* object : scene) {
      const std::string key = GetProperty(object, "_keyImg");
      if (!object->visible || key.empty()) {
        continue;
      }
      const Kivo::Image* image = nullptr;
      if (const auto* sprite = dynamic_cast<const sObjSprite*>(object)) {
        image = sprite->image;
      } else if (const auto* button = dynamic_cast<const sObjButton*>(object)) {
        image = button->image;
      } else if (const auto* check = dynamic_cast<const sObjCheck*>(object)) {
        image = check->image;
      } else {
        continue;
      }
      if (image == nullptr) {
        Add(step, "the picture \"" + key + "\" of " + object->name + " is missing");
      }
    }
  }

  // Its buttons on its panel's parchment, none over another.
  void ReadDialogLayout(const std::string& step, const Kivo::CBaseDialog& dialog) {
    const sObj* panel = FindObject(dialog.scene, "panel");
    const std::vector<const sObj*> buttons = VisibleButtons(dialog.scene);
    const std::string layout = dialog.scene.empty() ? "?" : dialog.scene.front()->name;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const Box box = BoxOf(buttons[i]->quad);
      if (panel != nullptr) {
        Box parchment = BoxOf(panel->quad);
        parchment = {parchment.left + kPanelFrame, parchment.top + kPanelFrame, parchment.right - kPanelFrame,
                     parchment.bottom - kPanelFrame};
        if (!Inside(box, parchment)) {
          Add(step, layout + ": the button " + buttons[i]->name + " leaves the panel's parchment");
        }
      }
      for (std::size_t j = i + 1; j < buttons.size(); ++j) {
        if (Overlap(box, BoxOf(buttons[j]->quad))) {
          Add(step, layout + ": the buttons " + buttons[i]->name + " and " + buttons[j]->name + " overlap");
        }
      }
    }
  }

  // A tile for each stage, each whole on the screen and under no button.
  void ReadMapLayout(const std::string& step) {
    Kivo::CBaseMenu* map = app.ScreenAt(Kivo::kScreenMap);
    auto* bar = dynamic_cast<sObjSlideBar*>(FindObject(map->scene, "slider"));
    if (bar == nullptr) {
      Add(step, "the map has no stage tiles");
      return;
    }
    if (bar->items.size() != gMapStages.size()) {
      Add(step, "the map shows " + std::to_string(bar->items.size()) + " stage tiles for " +
                    std::to_string(gMapStages.size()) + " stages");
    }
    const Box screen{0.0f, 0.0f, static_cast<float>(app.width), static_cast<float>(app.height)};
    for (const sObjSprite& tile : bar->items) {
      const Box box = BoxOf(tile.quad);
      if (!Inside(box, screen)) {
        Add(step, "the stage tile " + tile.name + " is cut at the screen's edge");
      }
      for (const sObj* button : VisibleButtons(map->scene)) {
        if (Overlap(box, BoxOf(button->quad))) {
          Add(step, "the button " + button->name + " covers the stage tile " + tile.name);
        }
      }
    }
  }

  // Reads every text the game draws, from now on.
  void Watch() {
    Kivo::WatchDrawnText([this](const Kivo::DrawnText& drawn) { ReadText(drawn); });
  }

  void Add(const std::string& step, const std::string& what) {
    for (const Finding& f : findings) {
      if (f.step == step && f.what == what) {
        return;
      }
    }
    findings.push_back({step, what});
  }

  Kivo::CBaseDialog* Dialog(int id) { return dynamic_cast<Kivo::CBaseDialog*>(app.GetDialog(id)); }

  // Waits until the dialog has faded in; null when it never came.
  Kivo::CBaseDialog* AwaitDialog(int id, int limit = 200) {
    player.StepUntil([&] { return Dialog(id) != nullptr && !Dialog(id)->fader.IsActive(); }, limit);
    Kivo::CBaseDialog* dialog = Dialog(id);
    return dialog != nullptr && !dialog->fader.IsActive() ? dialog : nullptr;
  }

  bool AwaitGone(int id, int limit = 300) {
    return player.StepUntil([&] { return app.GetDialog(id) == nullptr; }, limit);
  }

  // Presses a visible button of a dialog or screen's layout by its name.
  bool Press(const std::vector<sObj*>& scene, const std::string& button, const std::string& step) {
    const sObj* object = FindObject(scene, button);
    if (object == nullptr || !object->visible) {
      Add(step, "no visible button " + button);
      return false;
    }
    player.Click(static_cast<int>(object->center.x), static_cast<int>(object->center.y));
    return true;
  }

  bool ScreenAtRest(int slot) const {
    return GameDemo::ShownScreen(app) == slot && app.fader->state == Kivo::Idle;
  }

private:
  void DrawFrame(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    // Without the pointer, which the cursor thread moves in its own time.
    app.display->SetSoftwareCursorImage(nullptr);
    Kivo::Graphics clear(app.widgetManager->mImage);
    clear.SetColor(Kivo::Color(0, 0, 0, 255));
    clear.FillRect(0, 0, app.width, app.height);
    app.widgetManager->InvalidateAll();
    app.forcePresent = true;
    app.nextFrameTime = timeGetTime();
    ASSERT_TRUE(app.DrawFrame());
    ASSERT_TRUE(Kivo::ReadWindowFrame(app.hwnd, pixels, width, height));
  }

  void Save(const std::string& step, const std::vector<std::uint32_t>& pixels, int width, int height) {
    std::unique_ptr<ImageLib::Image> image = ImageLib::CreateImage(width, height);
    ASSERT_NE(image, nullptr);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      image->GetBits()[i] = pixels[i] | 0xFF000000u;
    }
    EXPECT_TRUE(ImageLib::SavePngImage((folder / (step + ".png")).string(), *image)) << step;
  }

  void ReadText(const Kivo::DrawnText& drawn) {
    // A conversion the formatting never replaced, whole ("%d", "%02d", "%s") or cut ("%02").
    static const std::regex conversion(R"(%[-+#0]*[0-9]*(\.[0-9]+)?(hh|h|ll|l|z)?[diouxXeEfFgGcsp]|%[0-9])");
    auto note = [&](const std::string& what) {
      if (std::find(pending.begin(), pending.end(), what) == pending.end()) {
        pending.push_back(what);
      }
    };
    if (std::regex_search(drawn.text, conversion)) {
      note("format string drawn: \"" + drawn.text + "\"");
    }
    if (Lower(drawn.text).find("not found") != std::string::npos) {
      note("\"not found\" drawn: \"" + drawn.text + "\"");
    }
    if (drawn.box.mWidth <= 0 && drawn.box.mHeight <= 0) {
      return;
    }
    if (drawn.brokenWord) {
      note("a word cut across lines of its " + std::to_string(drawn.box.mWidth) + " pixel box: \"" +
           drawn.text + "\"");
    } else if (drawn.width > drawn.box.mWidth + 1) {
      note("text wider than its box (" + std::to_string(drawn.width) + " in " +
           std::to_string(drawn.box.mWidth) + "): \"" + drawn.text + "\"");
    }
    // A box of one line's height may hold its line's descent below it; more is another line.
    if (drawn.box.mHeight > 0 && drawn.height > drawn.box.mHeight + 8) {
      note("text taller than its box (" + std::to_string(drawn.height) + " in " +
           std::to_string(drawn.box.mHeight) + "): \"" + drawn.text + "\"");
    }
  }

  void ReadMessageBoxes(const std::string& step) {
    const auto boxes = Kivo::HeadlessHost::Active()->ShownMessageBoxes();
    for (std::size_t i = messageBoxesSeen; i < boxes.size(); ++i) {
      Add(step, "message box \"" + boxes[i].caption + "\": " + boxes[i].text);
    }
    messageBoxesSeen = boxes.size();
  }

  std::vector<std::string> pending;
  std::size_t messageBoxesSeen = Kivo::HeadlessHost::Active()->ShownMessageBoxes().size();
};

// The splash pictures, the loading screen and the name box of a first start.
void FirstStart(Tour& tour) {
  GameDemo::Player& player = tour.player;
  int splash = 0;
  for (int i = 0; i < 40 && tour.app.ScreenAt(Kivo::kScreenLoading) == nullptr; ++i) {
    player.StepUntilIdle();
    if (tour.app.ScreenAt(Kivo::kScreenSplash) != nullptr) {
      tour.Shot("splash-" + std::to_string(++splash));
      player.Click(400, 300);
    }
  }
  tour.Shot("loading");
  tour.app.AwaitLoadingThread();
  ASSERT_TRUE(
      player.StepUntil([&] { return gLoadingState == 2 && tour.app.fader->state == Kivo::Idle; }, 5000));
  tour.Shot("loading-done");
  player.Click(400, 300);
  ASSERT_TRUE(player.StepUntil([&] { return tour.ScreenAtRest(Kivo::kScreenMainMenu); }));
  Kivo::CBaseDialog* name = tour.AwaitDialog(Kivo::kDialogName);
  ASSERT_NE(name, nullptr) << "a first start asks the player's name";
  tour.Shot("name-empty");
  player.Type("Pia");
  tour.Shot("name-typed");
  player.Key(kEnter);
  ASSERT_TRUE(tour.AwaitGone(Kivo::kDialogName));
  player.Step(20);
  tour.Shot("main-menu");
}

// Every dialog the main menu opens, and those opened on top of them.
void MainMenuDialogs(Tour& tour) {
  GameDemo::Player& player = tour.player;
  auto menu = [&] { return tour.app.ScreenAt(Kivo::kScreenMainMenu)->scene; };

  ASSERT_TRUE(tour.Press(menu(), "btnWelcome", "main-menu"));
  Kivo::CBaseDialog* players = tour.AwaitDialog(Kivo::kDialogPlayer);
  ASSERT_NE(players, nullptr);
  tour.Shot("players");
  ASSERT_TRUE(tour.Press(players->scene, "btnCreate", "players"));
  Kivo::CBaseDialog* name = tour.AwaitDialog(Kivo::kDialogName);
  ASSERT_NE(name, nullptr);
  tour.Shot("players-new-name");
  player.Type("Tom");
  player.Key(kEnter);
  ASSERT_TRUE(tour.AwaitGone(Kivo::kDialogName));
  player.Step(30);
  tour.Shot("players-two");
  const std::string selected = gCurrentProfile != nullptr ? gCurrentProfile->name : "";
  ASSERT_TRUE(tour.Press(players->scene, "btnDelete", "players-two"));
  Kivo::CBaseDialog* question = tour.AwaitDialog(Kivo::kDialogDelete);
  ASSERT_NE(question, nullptr);
  const std::string step = "players-delete-question";
  tour.Shot(step);
  const auto* ask = dynamic_cast<const sObjText*>(FindObject(question->scene, "txtAsk"));
  if (ask == nullptr || ask->text.find(selected) == std::string::npos) {
    tour.Add(tour.steps.back(), "the delete question does not name the player \"" + selected + "\"");
  }
  ASSERT_TRUE(tour.Press(question->scene, "btnNo", step));
  ASSERT_TRUE(tour.AwaitGone(Kivo::kDialogDelete));
  player.Step(30);
  ASSERT_TRUE(tour.Press(players->scene, "btnOk", "players"));
  ASSERT_TRUE(tour.AwaitGone(Kivo::kDialogPlayer));
  player.Step(30);

  // A dialog of the main menu: opened by its button, shot, and closed by the button that leaves it.
  auto visit = [&](const char* button, int dialogId, const char* shot, const char* close) {
    ASSERT_TRUE(tour.Press(menu(), button, "main-menu"));
    Kivo::CBaseDialog* dialog = tour.AwaitDialog(dialogId);
    ASSERT_NE(dialog, nullptr);
    tour.Shot(shot);
    ASSERT_TRUE(tour.Press(dialog->scene, close, shot));
    ASSERT_TRUE(tour.AwaitGone(dialogId));
  };
  ASSERT_NO_FATAL_FAILURE(visit("btnOptions", Kivo::kDialogOptions, "options", "btnOk"));
  ASSERT_NO_FATAL_FAILURE(visit("btnCredits", Kivo::kDialogCredits, "credits", "btnOk"));
  ASSERT_NO_FATAL_FAILURE(visit("btnExit", Kivo::kDialogExit, "exit-question", "btnNo"));
  player.Step(30);
  tour.Shot("main-menu-again");
}

// The story scene shown before a level, line by line.
void StoryScene(Tour& tour, const std::string& before) {
  GameDemo::Player& player = tour.player;
  int line = 0;
  for (int i = 0; i < 5000 && tour.app.ScreenAt(Kivo::kScreenStory) != nullptr; ++i) {
    auto* story = dynamic_cast<Kivo::CMenuDialogs*>(tour.app.ScreenAt(Kivo::kScreenStory));
    if (story != nullptr && story->waitingClick && tour.app.fader->state == Kivo::Idle) {
      player.Step(40); // the balloon grown
      tour.Shot("story-" + before + "-" + std::to_string(++line));
      player.Click(400, 300);
    }
    player.Step();
  }
}

// The tutorial over a level, step by step: a click where it points, its OK button.
void Tutorial(Tour& tour, Kivo::CGame* level, const std::string& name) {
  GameDemo::Player& player = tour.player;
  auto* overlay = dynamic_cast<Kivo::TutorialOverlay*>(level->tutor.get());
  if (overlay == nullptr || overlay->Menu().finished) {
    return;
  }
  Kivo::CMenuTutor& tutor = overlay->Menu();
  int step = 0;
  // A panel is looked at once, however many presses it takes while it fades in.
  std::optional<std::string> looked;
  auto look = [&] {
    const std::string shown = tutor.text != nullptr ? tutor.text->text : "";
    if (looked != shown) {
      player.Step(60); // the panel and the arrow in place
      tour.Shot(name + "-tutorial-" + std::to_string(++step));
      looked = shown;
    }
  };
  for (int i = 0; i < 3000 && !tutor.finished; ++i) {
    player.Step();
    if (tour.app.GetDialog(Kivo::kDialogNote) != nullptr) {
      continue; // the notebook first
    }
    if (tutor.waitingLeftClick) {
      look();
      int x = 400;
      int y = 300;
      for (int a = 0; a < 4; ++a) {
        if (tutor.areaUsed[a]) {
          const sVector2 c = QuadCenter(tutor.areas[a]);
          x = static_cast<int>(c.x);
          y = static_cast<int>(c.y);
          break;
        }
      }
      player.Click(x, y);
      player.Step(5);
    } else if (tutor.waitingButton && tutor.okButton != nullptr && tutor.okButton->visible) {
      look();
      player.Click(static_cast<int>(tutor.okButton->center.x), static_cast<int>(tutor.okButton->center.y));
      player.Step(5);
    }
  }
  if (!tutor.finished) {
    tour.Add(name, "the tutorial never finished");
  }
}

// The in-level menu by the panel's menu button, or by Escape where the panel has none, what it
// opens, and back to the level.
void InLevelMenu(Tour& tour, Kivo::CGame* level, const std::string& name) {
  GameDemo::Player& player = tour.player;
  const sObj* button = FindObject(level->hud, "btnMenu");
  if (button != nullptr && button->visible) {
    player.Click(static_cast<int>(button->center.x), static_cast<int>(button->center.y));
  } else {
    player.Key(kEscape);
  }
  Kivo::CBaseDialog* menu = tour.AwaitDialog(Kivo::kDialogGameMenu, 120);
  if (menu == nullptr) {
    tour.Add(name, "no way out: neither a menu button nor Escape opens the in-level menu");
    return;
  }
  tour.Shot(name + "-menu");
  if (tour.levelsPlayed > 1) {
    // Its dialogs once are enough; every level shows that it has the menu.
    ASSERT_TRUE(tour.Press(menu->scene, "btnResume", name + "-menu"));
    tour.AwaitGone(Kivo::kDialogGameMenu);
    player.Step(20);
    return;
  }
  ASSERT_TRUE(tour.Press(menu->scene, Kivo::kButtonSettings, name + "-menu"));
  Kivo::CBaseDialog* options = tour.AwaitDialog(Kivo::kDialogOptions);
  ASSERT_NE(options, nullptr);
  tour.Shot(name + "-menu-options");
  ASSERT_TRUE(tour.Press(options->scene, "btnOk", name + "-menu-options"));
  tour.AwaitGone(Kivo::kDialogOptions);
  player.Step(30);
  ASSERT_TRUE(tour.Press(menu->scene, Kivo::kButtonLeave, name + "-menu"));
  Kivo::CBaseDialog* leave = tour.AwaitDialog(Kivo::kDialogGameExit);
  ASSERT_NE(leave, nullptr);
  tour.Shot(name + "-menu-leave-question");
  ASSERT_TRUE(tour.Press(leave->scene, "btnNo", name + "-menu-leave-question"));
  tour.AwaitGone(Kivo::kDialogGameExit);
  player.Step(30);
  ASSERT_TRUE(tour.Press(menu->scene, "btnResume", name + "-menu"));
  tour.AwaitGone(Kivo::kDialogGameMenu);
  player.Step(20);
}

// A level from its first frame to its win text.
void Level(Tour& tour, Kivo::CGame* level) {
  GameDemo::Player& player = tour.player;
  const std::string name = GameDemo::LevelName(level).substr(std::string("Level_").size());
  ++tour.levelsPlayed;
  tour.played.insert(GameDemo::LevelName(level));
  if (Kivo::CBaseDialog* notebook = tour.AwaitDialog(Kivo::kDialogNote, 300)) {
    tour.Shot(name + "-notebook");
    ASSERT_TRUE(tour.Press(notebook->scene, "btnClose", name + "-notebook"));
    tour.AwaitGone(Kivo::kDialogNote);
  }
  player.Step(20);
  Tutorial(tour, level, name);
  ASSERT_TRUE(player.StepUntil([&] { return level->playState == Kivo::CGame::kPlaying; }, 600))
      << name << " never started";
  player.Step(30);
  tour.Shot(name + "-start");
  InLevelMenu(tour, level, name);
  ASSERT_TRUE(player.StepUntil([&] { return level->playState == Kivo::CGame::kPlaying; }, 300));
  ASSERT_TRUE(GameDemo::PlayKind(player, level)) << name << " was not solved";
  ASSERT_TRUE(player.StepUntil([&] { return level->miniGame->IsWon(); }, 1000)) << name;
  // The win text, grown in.
  player.Step(40);
  tour.Shot(name + "-won");
  ASSERT_TRUE(player.StepUntil([&] { return level->completed; }, 1500)) << name << " never completed";
  player.StepUntilIdle();
}

void Journey(Tour& tour) {
  GameDemo::Player& player = tour.player;
  ASSERT_TRUE(tour.Press(tour.app.ScreenAt(Kivo::kScreenMainMenu)->scene, "btnStart", "main-menu"));
  std::string lastLevel;
  int maps = 0;
  for (int guard = 0; guard < 100 && !tour.reachedEnd; ++guard) {
    player.StepUntil([&] { return tour.app.fader->state == Kivo::Idle; }, 600);
    player.Step(10);
    const int screen = GameDemo::ShownScreen(tour.app);
    if (tour.app.ScreenAt(Kivo::kScreenStory) != nullptr) {
      StoryScene(tour, lastLevel.empty() ? "first" : lastLevel);
    } else if (screen == Kivo::kScreenMap) {
      player.Step(60); // the arrow's flight
      tour.Shot("map-" + std::to_string(++maps));
      tour.ReadMapLayout(tour.steps.back());
      if (tour.lastStage >= 0 && gCurrentProfile != nullptr && gCurrentProfile->stage >= tour.lastStage) {
        tour.reachedEnd = true;
        return;
      }
      ASSERT_TRUE(tour.Press(tour.app.ScreenAt(Kivo::kScreenMap)->scene, "btnGame", "map"));
    } else if (screen == Kivo::kScreenLevel) {
      auto* level = dynamic_cast<Kivo::CGame*>(tour.app.ScreenAt(Kivo::kScreenLevel));
      ASSERT_NE(level, nullptr);
      ASSERT_NE(GameDemo::LevelName(level), lastLevel) << "the level came again after its win";
      lastLevel = GameDemo::LevelName(level);
      ASSERT_NO_FATAL_FAILURE(Level(tour, level));
    } else if (screen == Kivo::kScreenWin) {
      player.Step(60);
      tour.Shot("win-screen");
      tour.reachedEnd = tour.lastStage < 0;
      if (!tour.reachedEnd) {
        FAIL() << "the final win screen came before the stage the part ends at";
      }
    } else if (screen == Kivo::kScreenMainMenu) {
      if (auto* ask = tour.AwaitDialog(Kivo::kDialogContinue, 30)) {
        tour.Shot("continue-question");
        ASSERT_TRUE(tour.Press(ask->scene, "btnYes", "continue-question"));
      } else {
        FAIL() << "the journey fell back to the main menu after " << lastLevel;
      }
    } else {
      player.Step(20);
    }
  }
}

// What one part of the tour met.
struct PartOutcome {
  std::vector<Finding> findings;
  std::vector<std::string> steps;
  std::set<std::string> played;
  std::set<std::string> levels; // the demo's levels of the stages the part crosses
  bool reachedEnd = false;
};

// Runs a part of the tour: `prefix` names its screenshots, `stages` the stages whose levels it
// must all meet, `lastStage` where it stops (-1: the final win screen).
PartOutcome RunPart(const std::string& prefix, int firstStage, int lastStage,
                    const std::optional<PlayerProfile>& startProfile,
                    const std::function<void(Tour&)>& toMainMenu) {
  const fs::path folder = KIVO_TOUR_DIR;
  std::error_code ignored;
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) {
      fs::remove(entry.path(), ignored);
    }
  }
  PartOutcome part;
  const GameDemo::Outcome outcome = GameDemo::RunWith(
      {},
      [&](GameDemo::Player& player) {
        // The screenshots in the game's own size.
        player.app.SetWindowed(true);
        Tour tour(player, folder, prefix);
        tour.lastStage = lastStage;
        tour.Watch();
        [&] {
          ASSERT_NO_FATAL_FAILURE(toMainMenu(tour));
          ASSERT_NO_FATAL_FAILURE(Journey(tour));
        }();
        part.findings = tour.findings;
        part.steps = tour.steps;
        part.played = tour.played;
        part.reachedEnd = tour.reachedEnd;
        const int stages = lastStage < 0 ? 9 : lastStage;
        for (int stage = firstStage + 1; stage <= stages; ++stage) {
          for (int location = 1; location <= 10; ++location) {
            for (int number = 1; number <= 10; ++number) {
              const std::string name = "Level_" + std::to_string(stage) + "_" + std::to_string(location) +
                                       "_" + std::to_string(number);
              if (HasScene(name)) {
                part.levels.insert(name);
              }
            }
          }
        }
      },
      startProfile);
  EXPECT_TRUE(outcome.initialized);
  return part;
}

void ExpectNoFaults(const PartOutcome& part) {
  EXPECT_TRUE(part.reachedEnd) << "the part ended early, after " << part.steps.size() << " steps";
  EXPECT_GE(part.levels.size(), 1u);
  for (const std::string& level : part.levels) {
    EXPECT_TRUE(part.played.count(level) != 0) << level << " was never met on the way";
  }
  // One line per finding, with the steps it was seen at.
  std::vector<std::pair<std::string, std::string>> grouped;
  for (const Finding& finding : part.findings) {
    auto it =
        std::find_if(grouped.begin(), grouped.end(), [&](const auto& g) { return g.first == finding.what; });
    if (it == grouped.end()) {
      grouped.emplace_back(finding.what, finding.step);
    } else {
      it->second += ", " + finding.step;
    }
  }
  std::set<std::string> knownSeen;
  for (const auto& [what, where] : grouped) {
    if (std::find(kKnownFindings.begin(), kKnownFindings.end(), what) != kKnownFindings.end()) {
      knownSeen.insert(what);
      std::printf("known, mended elsewhere: %s (at %s)\n", what.c_str(), where.c_str());
      continue;
    }
    ADD_FAILURE() << what << "\n  at " << where;
  }
  for (const std::string& known : kKnownFindings) {
    EXPECT_TRUE(knownSeen.count(known) != 0) << "mended, take it off kKnownFindings: " << known;
  }
}

// The first stage from a first start: every dialog of the main menu on the way, then the journey
// up to the map that shows the second stage.
TEST(GameTour, AFirstStartThroughTheMenusAndTheFirstStageShowsNoFaultAProgramCanSee) {
  ExpectNoFaults(RunPart("1-", 0, 1, std::nullopt, [](Tour& tour) {
    ASSERT_NO_FATAL_FAILURE(FirstStart(tour));
    ASSERT_NO_FATAL_FAILURE(MainMenuDialogs(tour));
  }));
}

// The second stage, from a player who stands at its start, to the final win screen.
TEST(GameTour, TheSecondStageToTheWinScreenShowsNoFaultAProgramCanSee) {
  PlayerProfile start;
  std::snprintf(start.name, sizeof start.name, "%s", "Pia");
  start.stage = 1;
  start.highestStage = 1;
  ExpectNoFaults(RunPart("2-", 1, -1, start, [](Tour& tour) {
    ASSERT_TRUE(GameDemo::ToMainMenu(tour.player, "Pia"));
    tour.Shot("main-menu");
  }));
}

} // namespace
