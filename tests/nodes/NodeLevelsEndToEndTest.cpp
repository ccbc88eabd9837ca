#include "game/CBaseDialog.h"
#include "game/CGame.h"
#include "game/DialogIds.h"
#include "game/minigames/cObjGameMini13.h"
#include "game/minigames/cObjGameMini14.h"
#include "GameFixture.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/Host.h"
#include "platform/win32/kernel/Clock.h"
#include "platform/win32/user/WindowHost.h"
#include "render/DDInterface.h"
#include "scene/DataArchive.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The demo's levels of these kinds: stage 2, location 1.
constexpr int kStage = 1;
constexpr int kLocation = 0;

class NodeLevel : public GameRun {
protected:
  // Through loading to the level, with a new profile placed on it and the notebook closed.
  void StartLevel(int levelsDone) {
    Start();
    for (int i = 0; i < 2000 && app->ScreenAt(Kivo::kScreenLoading) == nullptr; ++i) {
      Step();
    }
    ASSERT_EQ(app->ScreenAt(Kivo::kScreenSplash), nullptr);
    StepUntilLoaded();
    StepUntilIdle();
    ASSERT_EQ(gLoadingState, 2);
    ASSERT_TRUE(AddProfile("Tester"));
    ASSERT_NE(gCurrentProfile, nullptr);
    gCurrentProfile->stage = kStage;
    gCurrentProfile->highestStage = kStage;
    gCurrentProfile->location = kLocation;
    gCurrentProfile->levelsDone = levelsDone;
    app->FadeToScreen(Kivo::kScreenLevel, Kivo::kScreenLoading, 0);
    StepUntilIdle();
    Step();
    StepUntilIdle();
    level = dynamic_cast<Kivo::CGame*>(app->ScreenAt(Kivo::kScreenLevel));
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(ShownScreen(), Kivo::kScreenLevel);
    for (int i = 0; i < 50 && level->playState != Kivo::CGame::kPlaying; ++i) {
      if (auto* note = dynamic_cast<Kivo::CBaseDialog*>(app->GetDialog(Kivo::kDialogNote))) {
        note->OnDialogResult("btnOk");
      }
      Step();
    }
    ASSERT_EQ(level->playState, Kivo::CGame::kPlaying);
    StepUntilIdle();
  }

  void Mouse(Kivo::HostEventType type, int gameX, int gameY) {
    const POINT at = ToWindow(gameX, gameY);
    Kivo::HostEvent e;
    e.type = type;
    e.window = Kivo::HostWindowOf(app->hwnd);
    e.x = at.x;
    e.y = at.y;
    e.button = Kivo::HostMouseButton::Left;
    Kivo::HeadlessHost::Active()->InjectEvent(e);
    Pump();
  }
  void Drag(sVector2 from, sVector2 to) {
    const int fx = static_cast<int>(from.x), fy = static_cast<int>(from.y);
    const int tx = static_cast<int>(to.x), ty = static_cast<int>(to.y);
    KivoClock::Advance(2000); // no double click with the last press
    Mouse(Kivo::HostEventType::MouseMove, fx, fy);
    Step();
    Mouse(Kivo::HostEventType::MouseButtonDown, fx, fy);
    Step();
    for (int i = 1; i <= 4; ++i) {
      Mouse(Kivo::HostEventType::MouseMove, fx + (tx - fx) * i / 4, fy + (ty - fy) * i / 4);
      Step();
    }
    Mouse(Kivo::HostEventType::MouseButtonUp, tx, ty);
    Step();
  }

  // The saved progress: the first record of the profile file.
  PlayerProfile SavedProfile() const {
    // The game names its files with "\\" separators, which its file layer turns into "/".
    std::string path = gProfilePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PlayerProfile saved;
    saved.levelsDone = -1;
    if (bytes.size() >= sizeof(ProfileHeader) + sizeof saved) {
      std::memcpy(&saved, bytes.data() + sizeof(ProfileHeader), sizeof saved);
    }
    return saved;
  }

  // The won level is counted: the next level of the location, or the location done or left for
  // the next place of the map; the saved file holds the same, and the level screen hands over.
  void ExpectLevelCounted(int levelsDoneBefore) {
    auto advanced = [&](const PlayerProfile& p) {
      return p.stage != kStage || p.location != kLocation || p.levelsDone == levelsDoneBefore + 1 ||
             p.locationDone[kLocation] == 1;
    };
    for (int i = 0; i < 1000 && gCurrentProfile != nullptr && !advanced(*gCurrentProfile); ++i) {
      Step();
    }
    ASSERT_NE(gCurrentProfile, nullptr);
    EXPECT_TRUE(advanced(*gCurrentProfile));
    char next[64];
    std::snprintf(next, sizeof next, "Level_%d_%d_%d", kStage + 1, kLocation + 1, levelsDoneBefore + 2);
    if (HasScene(next)) {
      EXPECT_EQ(gCurrentProfile->location, kLocation);
      EXPECT_EQ(gCurrentProfile->levelsDone, levelsDoneBefore + 1);
    }
    const PlayerProfile saved = SavedProfile();
    EXPECT_EQ(saved.stage, gCurrentProfile->stage);
    EXPECT_EQ(saved.location, gCurrentProfile->location);
    EXPECT_EQ(saved.levelsDone, gCurrentProfile->levelsDone);
    EXPECT_EQ(saved.locationDone[kLocation], gCurrentProfile->locationDone[kLocation]);
    StepUntilIdle();
    // Another screen, or the level screen of the next level of this location (after the last one
    // a secret place that follows at once may show its own first level).
    if (ShownScreen() == Kivo::kScreenLevel && HasScene(next)) {
      const Kivo::CBaseMenu* shown = app->ScreenAt(Kivo::kScreenLevel);
      ASSERT_FALSE(shown->scene.empty());
      EXPECT_EQ(shown->scene.front()->name, next) << "the won level hands over";
    }
  }

  bool Uses3D() const { return app->display != nullptr && app->display->mIs3D; }

  Kivo::CGame* level = nullptr;
};

TEST_F(NodeLevel, BalanceIsWonByLoadingThePansEvenlyInEachPuzzle) {
  ASSERT_NO_FATAL_FAILURE(StartLevel(0));
  auto* game = dynamic_cast<cObjGameMini13*>(level->miniGame.get());
  ASSERT_NE(game, nullptr) << "Level_2_1_1 is a balance level";
  EXPECT_TRUE(Uses3D()) << "the scene objects draw only through Direct3D";
  BalanceScale& scale = game->Play();
  ASSERT_EQ(scale.puzzles.size(), 1u) << "the level chains a second puzzle";

  int solved = 0;
  for (int round = 0; round < 4 && !game->IsWon(); ++round) {
    // Split the weights into two sets of equal sum.
    std::vector<CWeightNode*> weights;
    for (CWeightNode& w : scale.weights) {
      weights.push_back(&w);
    }
    ASSERT_FALSE(weights.empty());
    ASSERT_LT(weights.size(), 16u);
    unsigned split = 0;
    for (unsigned mask = 1; mask < (1u << weights.size()) - 1; ++mask) {
      float sides[2] = {};
      for (std::size_t i = 0; i < weights.size(); ++i) {
        sides[(mask >> i) & 1] += weights[i]->weight;
      }
      if (sides[0] == sides[1]) {
        split = mask;
        break;
      }
    }
    ASSERT_NE(split, 0u) << "the puzzle's weights can be balanced";

    // Before: the beam is level, so both pans hang at the same height.
    const sObj* pan0 = scale.bindings.Find(&scale.pans[0])->sprite;
    const sObj* pan1 = scale.bindings.Find(&scale.pans[1])->sprite;
    const float levelY = pan0->center.y;
    EXPECT_NEAR(pan1->center.y, levelY, 0.5f);

    for (std::size_t i = 0; i < weights.size(); ++i) {
      const sObj* picture = scale.bindings.Find(weights[i])->sprite;
      const sObj* pan = (split >> i) & 1 ? pan1 : pan0;
      Drag(picture->center, pan->center);
      ASSERT_EQ(weights[i]->parent, (split >> i) & 1 ? &scale.pans[1] : &scale.pans[0]) << round << " " << i;
      Step(60); // apart from the next press, which would make a double click
      if (i == 0) {
        // One weight alone tips its side down, and the picture moves with it.
        const sObj* loaded = (split & 1) ? pan1 : pan0;
        EXPECT_GT(loaded->center.y, levelY + 1.0f);
        Frame();
        const sObj* bound = scale.bindings.Find(weights[0])->sprite;
        const std::uint32_t pixel = At(static_cast<int>(bound->center.x), static_cast<int>(bound->center.y));
        const int red = (pixel >> 16) & 255, green = (pixel >> 8) & 255, blue = pixel & 255;
        // The weights are grey metal: the weight is drawn where its node now is.
        EXPECT_LT(std::abs(red - blue), 40) << std::hex << pixel;
        EXPECT_GT(green, 60) << std::hex << pixel;
      }
    }
    // Settled: won, or the next puzzle loaded behind the black fader.
    const std::size_t left = scale.puzzles.size();
    for (int i = 0; i < 600 && !game->IsWon() && scale.puzzles.size() == left; ++i) {
      Step();
    }
    ++solved;
    if (!game->IsWon()) {
      ASSERT_EQ(scale.puzzles.size(), left - 1);
      Frame();
      EXPECT_LT(Brightness(0, 0, 680, 600), 10.0) << "the new puzzle comes in from black";
      for (int i = 0; i < 200 && scale.fader.currentAnimation != nullptr; ++i) {
        Step();
      }
      Frame();
      EXPECT_GT(Brightness(0, 0, 680, 600), 20.0) << "and fades in";
    } else {
      EXPECT_NEAR(scale.beam.angle, 0.0f, 0.1f);
      EXPECT_NEAR(pan0->center.y, levelY, 0.5f);
    }
  }
  ASSERT_TRUE(game->IsWon());
  EXPECT_EQ(solved, 2);
  ExpectLevelCounted(0);
}

TEST_F(NodeLevel, AquariumIsWonByFishingUpTheNumberedStones) {
  ASSERT_NO_FATAL_FAILURE(StartLevel(1));
  auto* game = dynamic_cast<cObjGameMini14*>(level->miniGame.get());
  ASSERT_NE(game, nullptr) << "Level_2_1_2 is an aquarium level";
  EXPECT_TRUE(Uses3D());
  FishingTank& tank = game->Play();
  ASSERT_GT(tank.wantedCount, 0);

  const POINT corner{5, 590}; // a click spot that is no HUD object
  int dives = 0;
  while (tank.deliveredCount < tank.wantedCount && dives < 12) {
    // The next wanted stone still on the bottom.
    const CStoneNode* target = nullptr;
    for (const CStoneNode& stone : tank.stones) {
      if ((stone.flags & FishingTank::kStoneWanted) != 0 && (stone.flags & FishingTank::kStoneTaken) == 0 &&
          stone.parent == &tank.root) {
        target = &stone;
        break;
      }
    }
    if (target == nullptr) {
      Step(); // deliveries still flying
      continue;
    }
    ASSERT_EQ(tank.carriage.state, FishingTank::kIdle);
    Click(corner.x, corner.y);
    Step();
    ASSERT_EQ(tank.carriage.state, FishingTank::kOutbound);
    // Ride until the carriage is over the stone: it stops there for the dive, and the hook's
    // swing has died down long before the hook is as deep as the stones.
    for (int i = 0; i < 600 && tank.carriage.state == FishingTank::kOutbound; ++i) {
      if (tank.carriage.x <= target->x + 1.0f) {
        break;
      }
      Step();
    }
    ASSERT_EQ(tank.carriage.state, FishingTank::kOutbound) << "the carriage reached the stone";
    Click(corner.x, corner.y);
    ++dives;
    for (int i = 0; i < 2000 && tank.carriage.state != FishingTank::kIdle; ++i) {
      Step();
    }
    for (int i = 0; i < 1000 && (tank.deliveryCarrier.IsRunning() || tank.numberCarrier.IsRunning()); ++i) {
      Step();
    }
  }
  EXPECT_EQ(tank.deliveredCount, tank.wantedCount);
  // Every delivered number sits lit in its slot.
  Frame();
  for (int i = 0; i < tank.wantedCount; ++i) {
    const sObj* slot = tank.numberSlots[i];
    ASSERT_NE(slot, nullptr);
    const std::uint32_t pixel = At(static_cast<int>(slot->center.x) - 20, static_cast<int>(slot->center.y));
    EXPECT_GT(pixel & 255, 100u) << "slot " << i << " lit: " << std::hex << pixel;
  }
  for (int i = 0; i < 10 && !game->IsWon(); ++i) {
    Step();
  }
  ASSERT_TRUE(game->IsWon());
  ExpectLevelCounted(1);
}

} // namespace
