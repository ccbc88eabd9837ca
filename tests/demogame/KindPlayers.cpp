/*
 * Brings a loaded mini-game level to its end by clicking, dragging and moving as a player would.
 * PlayKind, at the bottom, finds the solver from the dynamic type of the level's miniGame. The
 * solver reads the live board, works out the moves and sends them through Player, without writing
 * to the game's state itself. Between moves it steps the game until the animation has ended,
 * because positions and states are read afresh for the next click. Some solvers return IsWon,
 * others return true once their moves are made, so true alone doesn't prove a win.
 */
#include "KindPlayers.h"

#include "game/CGame.h"
#include "game/minigames/BalanceScale.h"
#include "game/minigames/cObjGameMini.h"
#include "game/minigames/cObjGameMini10.h"
#include "game/minigames/cObjGameMini11.h"
#include "game/minigames/cObjGameMini12.h"
#include "game/minigames/cObjGameMini13.h"
#include "game/minigames/cObjGameMini14.h"
#include "game/minigames/cObjGameMini15.h"
#include "game/minigames/cObjGameMini16.h"
#include "game/minigames/cObjGameMini17.h"
#include "game/minigames/cObjGameMini2.h"
#include "game/minigames/cObjGameMini3.h"
#include "game/minigames/cObjGameMini4.h"
#include "game/minigames/cObjGameMini5.h"
#include "game/minigames/cObjGameMini6.h"
#include "game/minigames/cObjGameMini7.h"
#include "game/minigames/cObjGameMini8.h"
#include "game/minigames/cObjGameMini9.h"
#include "game/minigames/FishingTank.h"
#include "game/minigames/PuzzleGeometry.h"
#include "render/Image.h"
#include "scene/HitTestImage.h"
#include "scene/sObjGameSprite.h"

#include "tests/support/PuzzleSolvers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <queue>

using namespace Kivo::Puzzles;
using PuzzleSolvers::FusePath;
using PuzzleSolvers::FuseStep;
using PuzzleSolvers::SolveSlides;

namespace GameDemo {

namespace {

// The casts drop the fraction, so a point such as 100.9 is clicked at 100. The jigsaw passes
// button 2 to turn a piece.
void ClickAt(Player& player, sVector2 at, int button = 1) {
  player.Click(static_cast<int>(at.x), static_cast<int>(at.y), button);
}

// The n-th of several clicks on one thing, a few pixels beside the one before, so that they are
// quick single clicks rather than double clicks.
void ClickAgain(Player& player, sVector2 at, int n, int button = 1) {
  // Even n goes 6 pixels left and odd n 6 right, so with x = 100 the clicks fall at 94, 106, 94.
  // Neighbouring clicks are 12 pixels apart, and the target must reach 6 pixels to both sides of
  // the point.
  ClickAt(player, {at.x + static_cast<float>(n % 2 == 0 ? -6 : 6), at.y}, button);
}

// --- the hidden-object kinds ---

// A point of the item's picture, placed at the quad's left-up corner, on an opaque pixel nearest
// the picture's middle.
std::optional<sVector2> OpaquePoint(const sObjGameSprite* item, const sQuad& where) {
  auto* image = item->image;
  if (image == nullptr) {
    return std::nullopt;
  }
  const int w = image->GetWidth();
  const int h = image->GetHeight();
  // Tests squares growing around the middle, so "nearest" is measured by the larger of the x and y
  // distances, with ties going to the upper, then the left pixel. A 40 by 20 picture starts at
  // (20, 10), then tries from (19, 9). The squares run past the picture's edges, so HitTestImage
  // has to answer for points outside it too.
  for (int r = 0; r < std::max(w, h); ++r) {
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        const int x = w / 2 + dx;
        const int y = h / 2 + dy;
        if (HitTestImage(image, sVector2{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f})) {
          // The offset is added to corner 0 unscaled and unrotated, which holds only while the
          // quad shows the picture upright at its own size.
          return sVector2{where.corners[0].x + static_cast<float>(x),
                          where.corners[0].y + static_cast<float>(y)};
        }
      }
    }
  }
  return std::nullopt;
}

// True means the click was sent, not that the item was found; the callers watch the item's state
// for that.
bool ClickItem(Player& player, const sObjGameSprite* item, const sQuad& where) {
  const auto at = OpaquePoint(item, where);
  if (!at.has_value()) {
    ADD_FAILURE() << "no opaque pixel in " << item->name;
    return false;
  }
  ClickAt(player, *at);
  return true;
}

// Each round handles the first listed item still in state 0. The limit of 80 rounds covers both
// the clicks and the single steps spent waiting for a new item, and the result is whatever IsWon
// says at the end.
bool PlayList(Player& player, cObjGameMini* kind) {
  auto* object = dynamic_cast<cObjGameMini4*>(kind);
  for (int round = 0; round < 80 && !kind->IsWon(); ++round) {
    ListSlot* slot = nullptr;
    for (ListSlot& s : kind->list) {
      if (s.item != nullptr && s.item->gameState == 0) {
        slot = &s;
        break;
      }
    }
    if (slot == nullptr) {
      player.Step();
      continue;
    }
    // The item is remembered apart from its slot, because the slot's content can change during the
    // wait below.
    sObjGameSprite* item = slot->item;
    if (object != nullptr) {
      // The item is chosen in the list first, then its silhouette in the picture.
      player.Click(static_cast<int>(item->center.x), static_cast<int>(item->center.y));
      // The silhouette is found through savedQuad, while the item's current centre, just clicked,
      // is its place in the list.
      if (!ClickItem(player, item, item->savedQuad)) {
        return false;
      }
      player.StepUntil([&] { return item->gameState == 2; }, 600);
    } else {
      if (!ClickItem(player, item, item->quad)) {
        return false;
      }
      // Waits until no slot holds the item, so that the next round can't choose it again.
      player.StepUntil(
          [&] {
            return std::none_of(kind->list.begin(), kind->list.end(),
                                [&](const ListSlot& s) { return s.item == item; });
          },
          600);
    }
  }
  return kind->IsWon();
}

bool PlayItems(Player& player, const std::vector<sObjGameSprite*>& items) {
  for (sObjGameSprite* item : items) {
    // The state is read when the item's turn comes, so an item that an earlier click has already
    // brought to state 1 or 3 is passed over.
    if (item->gameState != 1 && item->gameState != 3 && !ClickItem(player, item, item->quad)) {
      return false;
    }
    player.Step(5);
  }
  return true;
}

// --- the picture puzzles ---

bool PlaySwap(Player& player, cObjGameMini5* kind) {
  auto settle = [&] { player.StepUntil([&] { return kind->moving[0] < 0 && kind->moving[1] < 0; }, 600); };
  // A solved board would give the loop below nothing to click, so the first two pieces are
  // exchanged and the loop then puts them back.
  if (kind->board.IsSolved()) {
    ClickAt(player, QuadCentre(kind->quads[0]));
    ClickAt(player, QuadCentre(kind->quads[1]));
    settle();
  }
  // One pass is enough: each swap brings k home, and the piece it displaces was not at home, so no
  // finished piece is disturbed. With pieces 2, 0, 1 standing on homes 0, 1, 2, swapping 0 with 2
  // and then 1 with 2 solves all three.
  for (int k = 0; k < static_cast<int>(kind->quads.size()); ++k) {
    if (kind->board.AtHome(k)) {
      continue;
    }
    const int there = kind->board.PieceAt(k); // the piece standing on k's home
    ClickAt(player, QuadCentre(kind->quads[k]));
    ClickAt(player, QuadCentre(kind->quads[there]));
    settle();
  }
  return true;
}

bool PlayTurn(Player& player, cObjGameMini6* kind) {
  for (int k = 0; k < static_cast<int>(kind->quads.size()); ++k) {
    // Turn 3 is the goal here. A piece that already has it gets no click, and the turn is read
    // again only once the last one has finished, with four clicks as the limit.
    for (int guard = 0; kind->board.turn[k] != 3 && guard < 4; ++guard) {
      ClickAgain(player, QuadCentre(kind->quads[k]), guard);
      player.StepUntil([&] { return kind->turning < 0; }, 600);
    }
  }
  return true;
}

bool PlayFifteen(Player& player, cObjGameMini7* kind) {
  // The whole solution is worked out before the first click, so every slide must take effect for
  // the later ones to fit. An empty list means there is nothing to slide; a negative first entry
  // marks an unsolvable deal.
  const std::vector<int> slides = SolveSlides(kind->board);
  if (!slides.empty() && slides[0] < 0) {
    ADD_FAILURE() << "the fifteen's deal has no solution";
    return false;
  }
  for (int k : slides) {
    // quads[k] is read just before the click because earlier slides may have moved the piece.
    ClickAt(player, QuadCentre(kind->quads[k]));
    player.StepUntil([&] { return kind->moving < 0; }, 600);
  }
  return true;
}

bool PlayJigsaw(Player& player, cObjGameMini8* kind) {
  for (int guard = 0; !kind->board.loose.empty() && guard < 64; ++guard) {
    const int k = kind->board.loose.back();
    ClickAt(player, kind->board.pieces[k].centre);
    // The click must pick up exactly this piece. With another one held, or none, the turning and
    // placing below would act on the wrong thing.
    if (kind->board.held != k) {
      ADD_FAILURE() << "the jigsaw's piece " << k << " was not taken";
      return false;
    }
    for (int turns = 0; kind->board.pieces[k].turn != 3 && turns < 4; ++turns) {
      ClickAt(player, kind->board.pieces[k].centre, 2);
      player.StepUntil([&] { return !kind->glides[k].Moving(); }, 600);
    }
    const sVector2 home = QuadCentre(kind->board.PlaceQuad(k));
    // grab is the offset from the pointer to the piece's centre, so it is subtracted to make the
    // centre land on its home. With home (300, 200) and grab (4, -3) the click goes to (296, 203).
    // It is read after the turning, in case that changes it.
    ClickAt(player, {home.x - kind->board.grab.x, home.y - kind->board.grab.y});
    player.StepUntil([&] { return !kind->AnyGliding(); }, 600);
  }
  return true;
}

// Pairs are found from the dealt faces, without trying cards. For faces 5, 7, 5, 7 card 0 goes
// with 2 and card 1 with 3; cards 2 and 3 have then left state 0 and are skipped.
bool PlayCards(Player& player, cObjGameMini12* kind) {
  const int n = static_cast<int>(kind->cards.size());
  for (int a = 0; a < n; ++a) {
    for (int b = a + 1; b < n; ++b) {
      if (kind->cards[a].state == 0 && kind->cards[b].state == 0 &&
          kind->deal.face[a] == kind->deal.face[b]) {
        ClickAt(player, kind->cards[a].centre);
        // The second card is clicked only when the first one's t has reached exactly 1, and the
        // next pair begins only after the second card is in state 2.
        player.StepUntil([&] { return kind->cards[a].t == 1.0f; }, 600);
        ClickAt(player, kind->cards[b].centre);
        player.StepUntil([&] { return kind->cards[b].state == 2; }, 600);
        break;
      }
    }
  }
  return true;
}

// The search runs on a trial board fresh from Reset, not on the level's own, so the level must
// still be as Reset leaves it when this is called.
bool PlayLamps(Player& player, cObjGameMini9* kind) {
  const int n = kind->board.side;
  // Every first-column pattern, then each lamp pressed beside an unlit one, until all are lit.
  for (unsigned m = 0; m < (1u << n); ++m) {
    LampsBoard trial;
    trial.Reset(n);
    std::vector<int> presses;
    for (int j = 0; j < n; ++j) {
      if ((m >> j) & 1u) {
        trial.Press(0, j);
        presses.push_back(j);
      }
    }
    for (int i = 1; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        // Once the first column's presses are chosen the rest follow: an unlit lamp in column i -
        // 1 is corrected by pressing its neighbour in column i. Nothing corrects the last column,
        // hence the AllLit test.
        if (!trial.lit[trial.Index(i - 1, j)]) {
          trial.Press(i, j);
          presses.push_back(i * n + j);
        }
      }
    }
    if (trial.AllLit()) {
      for (int k : presses) {
        ClickAt(player, QuadCentre(kind->quads[k]));
      }
      return true;
    }
  }
  ADD_FAILURE() << "no way to light every lamp";
  return false;
}

bool PlayJumper(Player& player, cObjGameMini11* kind) {
  // The trampoline under the item that falls onto its line first, where it will cross it.
  for (int t = 0; t < 40000 && !kind->IsWon(); ++t) {
    float bestSteps = 1e9f;
    // Where the trampoline waits when no item in state 1 comes down within the 400 simulated
    // steps.
    float bestX = 340;
    for (const JumperItem& item : kind->items) {
      if (item.state != 1) {
        continue;
      }
      // A copy is flown ahead, so the real item's flight is left alone.
      JumperFlight f = item.flight;
      for (int s = 0; s < 400; ++s) {
        f.Step();
        // y grows downwards, so a positive velocity means falling; an item passing the line on its
        // way up doesn't count.
        if (f.velocity.y > 0 && f.centre.y >= kind->trampoline.corners[0].y + 4) {
          if (static_cast<float>(s) < bestSteps) {
            bestSteps = static_cast<float>(s);
            bestX = f.centre.x;
          }
          break;
        }
      }
    }
    player.Move(static_cast<int>(bestX), 500);
  }
  return true;
}

bool PlayConnector(Player& player, cObjGameMini10* kind) {
  // The board is ready for clicks only when each cell is filled, no tile is moving and none is
  // connected. A won game counts as not busy, so the wait ends then too.
  auto busy = [&] {
    if (kind->IsWon()) {
      return false;
    }
    for (std::size_t k = 0; k < kind->views.size(); ++k) {
      if (!kind->board.filled[k] || kind->views[k].moving || kind->board.tiles[k].connected) {
        return true;
      }
    }
    return false;
  };
  for (int round = 0; round < 200 && !kind->IsWon(); ++round) {
    player.StepUntil([&] { return !busy(); }, 3000);
    if (kind->IsWon()) {
      break;
    }
    // A column still short of lamps first; any linkable column keeps the game going.
    std::vector<FuseStep> path;
    bool found = false;
    // The first pass looks only at columns whose third lamp is unlit; the second accepts any
    // column, if only to bring in new tiles.
    for (int pass = 0; pass < 2 && !found; ++pass) {
      for (int c = 0; c < kind->board.columns && !found; ++c) {
        if (pass == 1 || !kind->lamps[c].lit[2]) {
          found = FusePath(kind->board, c, path);
        }
      }
    }
    if (!found) {
      ADD_FAILURE() << "the connector's board cannot be linked, round " << round;
      return false;
    }
    for (const FuseStep& s : path) {
      if (kind->IsWon() || kind->board.AnyConnected()) {
        break; // a turn linked a network already: let it burn first
      }
      const int k = kind->board.Index(s.c, s.r);
      // A tile already open on both sides of the path is left as it is; others are clicked up to
      // four times. Each turn is waited for, since it may link a network or win the game.
      for (int clicks = 0;
           clicks < 4 && !(kind->board.tiles[k].open[s.in] && kind->board.tiles[k].open[s.out]); ++clicks) {
        ClickAgain(player, QuadCentre(kind->views[k].cell), clicks);
        player.StepUntil([&] { return kind->IsWon() || !kind->views[k].moving; }, 600);
        if (kind->IsWon() || kind->board.AnyConnected()) {
          break;
        }
      }
    }
    player.Step(2);
  }
  return kind->IsWon();
}

// --- the scene-node kinds ---

bool PlayBalance(Player& player, cObjGameMini13* game) {
  BalanceScale& scale = game->Play();
  for (int round = 0; round < 6 && !game->IsWon(); ++round) {
    // The weights split into two sets of equal sum.
    std::vector<CWeightNode*> weights;
    // The pointers lead into scale.weights, so they are gathered anew for each puzzle.
    for (CWeightNode& w : scale.weights) {
      weights.push_back(&w);
    }
    // The upper limit keeps the search small: 15 weights make 32766 masks.
    if (weights.empty() || weights.size() >= 16) {
      ADD_FAILURE() << "the balance has " << weights.size() << " weights";
      return false;
    }
    unsigned split = 0;
    // Mask 0 and the full mask would leave one pan empty and are not tried, which lets split 0
    // mean "none found". Weights 3, 1, 2 match at mask 1: the first weighs 3 on one side, the
    // others 1 + 2 on the other.
    for (unsigned mask = 1; mask < (1u << weights.size()) - 1 && split == 0; ++mask) {
      float sides[2] = {};
      for (std::size_t i = 0; i < weights.size(); ++i) {
        sides[(mask >> i) & 1] += weights[i]->weight;
      }
      if (sides[0] == sides[1]) {
        split = mask;
      }
    }
    if (split == 0) {
      ADD_FAILURE() << "the balance's weights cannot be split evenly";
      return false;
    }
    for (std::size_t i = 0; i < weights.size(); ++i) {
      // Both positions are looked up just before each drag, so they follow any movement caused by
      // the weights already placed.
      const sObj* picture = scale.bindings.Find(weights[i])->sprite;
      const sObj* pan = scale.bindings.Find(&scale.pans[(split >> i) & 1])->sprite;
      player.Drag(static_cast<int>(picture->center.x), static_cast<int>(picture->center.y),
                  static_cast<int>(pan->center.x), static_cast<int>(pan->center.y));
      player.Step(60);
    }
    // Won, or the next puzzle faded in from black.
    const std::size_t left = scale.puzzles.size();
    player.StepUntil([&] { return game->IsWon() || scale.puzzles.size() != left; }, 800);
    if (!game->IsWon()) {
      player.StepUntil([&] { return scale.fader.currentAnimation == nullptr; }, 400);
      player.Step(10);
    }
  }
  return game->IsWon();
}

// Each dive takes two clicks on the same spot: the first sends the carriage out, the second drops
// the hook. Only real dives count towards the 16, not the steps spent waiting without a target.
bool PlayFishing(Player& player, cObjGameMini14* game) {
  FishingTank& tank = game->Play();
  const sVector2 corner{5, 590}; // a spot that is no button of the level
  for (int dives = 0; tank.deliveredCount < tank.wantedCount && dives < 16;) {
    const CStoneNode* target = nullptr;
    for (const CStoneNode& stone : tank.stones) {
      // A stone is a target while it is wanted, not yet taken and still hangs directly under the
      // tank's root.
      if ((stone.flags & FishingTank::kStoneWanted) != 0 && (stone.flags & FishingTank::kStoneTaken) == 0 &&
          stone.parent == &tank.root) {
        target = &stone;
        break;
      }
    }
    if (target == nullptr) {
      player.Step(); // deliveries still flying
      continue;
    }
    player.StepUntil([&] { return tank.carriage.state == FishingTank::kIdle; }, 1000);
    ClickAt(player, corner);
    // Ride until the carriage is over the stone, then drop the hook.
    player.StepUntil(
        [&] { return tank.carriage.state != FishingTank::kOutbound || tank.carriage.x <= target->x + 1.0f; },
        600);
    // The carriage comes from the larger x, so it is over a stone at x = 200 once its own x is 201
    // or less. The wait also ends if it leaves the outbound state.
    ClickAt(player, corner);
    ++dives;
    player.StepUntil([&] { return tank.carriage.state == FishingTank::kIdle; }, 2000);
    // Deliveries must finish before the count is compared and the next stone chosen.
    player.StepUntil([&] { return !tank.deliveryCarrier.IsRunning() && !tank.numberCarrier.IsRunning(); },
                     1000);
  }
  return tank.deliveredCount == tank.wantedCount;
}

// --- the tower's kinds ---

sVector2 Centre(const sObj* object) {
  return QuadCenter(object->quad);
}

// Works in three stages that must follow one another: collectibles to their places, items to the
// parts that need them, then the final object, whose click wins the quest.
bool PlayQuest(Player& player, cObjGameMini15* quest) {
  // The loose things fly to their places.
  // They load in state 1 (waiting to be picked up); each must reach its place.
  for (QuestCollectible& coin : quest->collectibles) {
    if (coin.item != nullptr && coin.item->gameState == 1) {
      ClickAt(player, Centre(coin.item));
      player.StepUntil([&] { return coin.item->gameState >= 3; }, 600);
    }
    if (coin.item != nullptr && coin.item->gameState < 3) {
      ADD_FAILURE() << "the quest's collectible \"" << coin.item->name << "\" never reached its place";
      return false;
    }
  }
  // Each part that needs items gets them, one at a time in the order it needs them.
  for (int round = 0; round < 20 && quest->endPhase == 0; ++round) {
    bool used = false;
    for (const auto& element : quest->elements) {
      // The final element is left out here because it is clicked only after endPhase has reached
      // 2.
      if (element->final || element->needs.empty()) {
        continue;
      }
      QuestElement* item = element->needs.front();
      // An item that can't be seen yet is not an error; a later round tries it again, perhaps
      // after another part has been served.
      if (item->object == nullptr || !item->object->visible) {
        continue;
      }
      const std::size_t needed = element->needs.size();
      ClickAt(player, Centre(item->object));
      player.Step(5);
      // Without the item in hand, a click on the part would not deliver it.
      if (quest->held != item) {
        continue;
      }
      ClickAt(player, Centre(element->object));
      player.Step(30);
      // Progress is counted by the needs list getting shorter, not by the clicks; a round without
      // any waits 50 steps before the next.
      used = used || element->needs.size() < needed;
    }
    if (!used) {
      player.Step(50);
    }
  }
  // endPhase 2 and a non-null finalElement are both required before its object is clicked.
  if (!player.StepUntil([&] { return quest->endPhase == 2; }, 1500) || quest->finalElement == nullptr) {
    ADD_FAILURE() << "the quest's final object never came";
    return false;
  }
  ClickAt(player, Centre(quest->finalElement->object));
  return player.StepUntil([&] { return quest->IsWon(); }, 600);
}

bool PlayDusk(Player& player, cObjGameMini16* dusk) {
  for (sObjGameSprite* patch : dusk->darkObjects) {
    // A patch is done at state 3 and gets at most 12 clicks. The win is asked for right after the
    // last patch, with no further wait.
    for (int i = 0; i < 12 && patch->gameState != 3; ++i) {
      ClickAgain(player, Centre(patch), i);
      player.Step(3);
    }
  }
  return dusk->IsWon();
}

bool PlayCodeLock(Player& player, cObjGameMini17* lock) {
  // The code is read from the lock itself and must have at least wheelCount characters, as each
  // wheel is compared with the character at its index.
  const std::string code = lock->code;
  for (int i = 0; i < lock->wheelCount; ++i) {
    for (int turns = 0;
         turns < 10 && lock->EnteredCode()[static_cast<std::size_t>(i)] != code[static_cast<std::size_t>(i)];
         ++turns) {
      // The entered code is compared again only after the wheel's text has stopped moving, so a
      // half-finished turn isn't taken for a wrong digit. Ten clicks per wheel is the limit.
      ClickAgain(player, Centre(lock->glows[i]), turns);
      player.StepUntil([&] { return lock->firstTexts[i]->currentAnimation == nullptr; }, 100);
    }
  }
  ClickAt(player, Centre(lock->handle));
  // The key is clicked only once the lock is in state 2, which the handle brings about.
  if (!player.StepUntil([&] { return lock->state == 2; }, 1000)) {
    ADD_FAILURE() << "the safe did not open on " << code;
    return false;
  }
  ClickAt(player, Centre(lock->key));
  return player.StepUntil([&] { return lock->IsWon(); }, 1000);
}

} // namespace

// The order of the casts matters where one kind derives from another, since the first match wins.
// cObjGameMini4 has no branch of its own: it is taken by the first one, and PlayList tells it
// apart. A level without a mini-game fails every cast and ends in the failure at the bottom.
bool PlayKind(Player& player, Kivo::CGame* level) {
  cObjMiniBase* kind = level->miniGame.get();
  if (auto* game = dynamic_cast<cObjGameMini*>(kind)) {
    return PlayList(player, game);
  }
  if (auto* game = dynamic_cast<cObjGameMini2*>(kind)) {
    return PlayItems(player, game->differences);
  }
  if (auto* game = dynamic_cast<cObjGameMini3*>(kind)) {
    return PlayItems(player, game->items);
  }
  if (auto* game = dynamic_cast<cObjGameMini5*>(kind)) {
    return PlaySwap(player, game);
  }
  if (auto* game = dynamic_cast<cObjGameMini6*>(kind)) {
    return PlayTurn(player, game);
  }
  if (auto* game = dynamic_cast<cObjGameMini7*>(kind)) {
    return PlayFifteen(player, game);
  }
  if (auto* game = dynamic_cast<cObjGameMini8*>(kind)) {
    return PlayJigsaw(player, game);
  }
  if (auto* game = dynamic_cast<cObjGameMini9*>(kind)) {
    return PlayLamps(player, game);
  }
  if (auto* game = dynamic_cast<cObjGameMini10*>(kind)) {
    return PlayConnector(player, game);
  }
  if (auto* game = dynamic_cast<cObjGameMini11*>(kind)) {
    return PlayJumper(player, game);
  }
  if (auto* game = dynamic_cast<cObjGameMini12*>(kind)) {
    return PlayCards(player, game);
  }
  if (auto* game = dynamic_cast<cObjGameMini13*>(kind)) {
    return PlayBalance(player, game);
  }
  if (auto* game = dynamic_cast<cObjGameMini14*>(kind)) {
    return PlayFishing(player, game);
  }
  if (auto* game = dynamic_cast<cObjGameMini15*>(kind)) {
    return PlayQuest(player, game);
  }
  if (auto* game = dynamic_cast<cObjGameMini16*>(kind)) {
    return PlayDusk(player, game);
  }
  if (auto* game = dynamic_cast<cObjGameMini17*>(kind)) {
    return PlayCodeLock(player, game);
  }
  // The first scene entry's name stands for the level in the message, or "?" when the scene is
  // empty.
  ADD_FAILURE() << "no player for the kind of " << (level->scene.empty() ? "?" : level->scene.front()->name);
  return false;
}

} // namespace GameDemo
