/*
 * Plays the memory game on the places that the level's layout provides. Load hides the layout's
 * card objects, copies their quads and deals faces to them. A press fills first or second and
 * starts a flip; Update moves the running cards on and, once both picks rest, shrinks a match or
 * turns a mismatch back after a delay. A card rests when t is exactly 1, and both the press test
 * and the pair test depend on that.
 */
#include "game/minigames/cObjGameMini12.h"

#include "game/minigames/FindItems.h"
#include "game/minigames/LevelNumbers.h"
#include "game/minigames/MiniGameRegistry.h"
#include "game/minigames/PuzzleGeometry.h"
#include "game/ResourceIds.h"
#include "render/Graphics.h"
#include "scene/DataArchive.h"
#include "scene/sMatrix3.h"
#include "scene/sObj.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace Kivo::Puzzles;

namespace {

MiniGameRegistration kind12Registration("cards", [] { return std::make_unique<cObjGameMini12>(); });

float Distance(sVector2 a, sVector2 b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

void Turn(sQuad& quad, sVector2 centre, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  for (sVector2& p : quad.corners) {
    // Both offsets are taken before p is overwritten, since each new coordinate needs the old x
    // and y.
    const float x = p.x - centre.x, y = p.y - centre.y;
    p = {centre.x + x * c - y * s, centre.y + x * s + y * c};
  }
}

} // namespace

void cObjGameMini12::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  mismatchDelay = 50;
  first = second = -1;
  char key[16];
  for (int f = 0; f < kCardFaces; ++f) {
    // Face images are numbered from card1, while the layout objects below start at card0.
    std::snprintf(key, sizeof key, "card%d", f + 1);
    faces[f] = GetResImage(key);
  }
  back = GetResImage("card_back");
  int wanted = 0;
  if (GetProperty(LevelRoot(*this), "_iNumCard").empty()) {
    Refuse("no \"_iNumCard\"");
  }
  ReadLevelNumber(*this, nullptr, "_iNumCard", 2, kMaxLevelItems, wanted);
  // Only the cards the layout has, in pairs.
  cards.clear();
  for (int i = 0; i < wanted && level != nullptr; ++i) {
    std::snprintf(key, sizeof key, "card%d", i);
    sObj* object = ::FindObject(*level, key);
    // The names must run on without a gap: with card0, card1 and card3 in the layout the loop ends
    // at card2, and card3 is neither hidden nor dealt.
    if (object == nullptr) {
      break;
    }
    object->SetVisible(false);
    MemoryCard card;
    card.quad = card.start = card.end = object->quad;
    card.centre = QuadCenter(object->quad);
    cards.push_back(card);
  }
  // Cut before dealing, so that the deal and the card list have the same length and share indexes.
  cards.resize(static_cast<std::size_t>(CardsDeal::PlayableCount(static_cast<int>(cards.size()))));
  if (!Refused() && cards.size() < 2) {
    Refuse("no pair of card objects \"card0\", \"card1\"");
  }
  deal.Deal(static_cast<int>(cards.size()));
  sObj* trail = FindObject("effCardTrack");
  for (MemoryCard& card : cards) {
    card.trail = trail;
  }
  flipSound = FindObject("soundCardFlip");
  findSound = FindObject("soundFind");
}

void cObjGameMini12::StartFlip(MemoryCard& card) {
  card.t = 0.0f;
  card.start = card.quad;
  card.end = card.quad;
  // Swapping left and right corners makes the end quad a mirror image, so the card narrows to a
  // line at t 0.5 and widens again.
  std::swap(card.end.corners[0], card.end.corners[1]);
  std::swap(card.end.corners[2], card.end.corners[3]);
  const float d = Distance(card.end.corners[2], card.start.corners[2]);
  // The corner travels 1.5 units an update: a card 100 wide gets a step of 0.015 and turns in 67
  // updates. A zero distance gives 1, which ends the flip in one update.
  card.step = d > 0.0f ? 1.5f / d : 1.0f;
}

void cObjGameMini12::StartShrink(MemoryCard& card) {
  card.state = 1;
  card.start = card.end = card.quad;
  card.centre = {(card.quad.corners[0].x + card.quad.corners[2].x) * 0.5f,
                 (card.quad.corners[0].y + card.quad.corners[2].y) * 0.5f};
  for (sVector2& p : card.end.corners) {
    // Each corner ends at a tenth of its distance from the centre, so one 50 away travels 45.
    p = {card.centre.x + (p.x - card.centre.x) * 0.1f, card.centre.y + (p.y - card.centre.y) * 0.1f};
  }
  card.t = 0.0f;
  const float d = Distance(card.end.corners[2], card.start.corners[2]);
  card.step = d > 0.0f ? 1.5f / d : 1.0f;
}

void cObjGameMini12::Animate(MemoryCard& card) {
  if (card.state == 1) {
    ++card.trailCounter;
    // Both ends of the movement are turned, so the quad interpolated between them spins while it
    // shrinks.
    Turn(card.start, card.centre, 0.15f);
    Turn(card.end, card.centre, 0.15f);
    if (card.trail != nullptr && card.trailCounter >= 2) {
      for (int corner : {0, 3, 1, 2}) {
        Kivo::Puzzles::StartEffectAt(card.trail, card.quad.corners[corner]);
      }
      card.trailCounter = 0;
    }
    // Tested before t advances, because Update stops calling this method once t reaches 1 and the
    // card would then never be marked gone.
    if (card.t + card.step >= 1.0f) {
      card.state = 2;
    }
  }
  // The clamp makes t land on exactly 1, which the equality tests elsewhere need.
  card.t = std::min(card.t + card.step, 1.0f);
  // The picture changes at the halfway point, when a flipping card is seen edge on.
  if (card.t >= 0.5f) {
    card.faceShown = card.faceWanted;
  }
  for (int i = 0; i < 4; ++i) {
    card.quad.corners[i].x =
        card.start.corners[i].x + (card.end.corners[i].x - card.start.corners[i].x) * card.t;
    card.quad.corners[i].y =
        card.start.corners[i].y + (card.end.corners[i].y - card.start.corners[i].y) * card.t;
  }
}

void cObjGameMini12::OnMouseDown(int x, int y, int clickCode) {
  (void)clickCode;
  if (first >= 0 && second >= 0) {
    return;
  }
  // Draw paints the cards in ascending order, so searching backwards gives the press to the one on
  // top.
  for (int i = static_cast<int>(cards.size()) - 1; i >= 0; --i) {
    MemoryCard& card = cards[i];
    if (card.t != 1.0f || card.state != 0 || i == first ||
        !IsPointInQuad(card.quad, static_cast<float>(x), static_cast<float>(y))) {
      continue;
    }
    (first < 0 ? first : second) = i;
    PlaySoundObject(flipSound);
    StartFlip(card);
    card.faceWanted = true;
    return;
  }
}

void cObjGameMini12::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
  for (MemoryCard& card : cards) {
    if (card.t != 1.0f && card.state != 2) {
      Animate(card);
    }
  }
  if (first >= 0 && second >= 0 && cards[first].t == 1.0f && cards[second].t == 1.0f) {
    if (deal.Matches(first, second)) {
      PlaySoundObject(findSound);
      StartShrink(cards[first]);
      StartShrink(cards[second]);
      deal.Remove(first, second);
      first = second = -1;
    } else if (--mismatchDelay <= 0) {
      PlaySoundObject(flipSound);
      StartFlip(cards[first]);
      StartFlip(cards[second]);
      cards[first].faceWanted = cards[second].faceWanted = false;
      mismatchDelay = 50;
      first = second = -1;
    }
  }
  if (!won) {
    bool all = true;
    for (const MemoryCard& card : cards) {
      all = all && card.t == 1.0f && card.state == 2;
    }
    won = all;
  }
}

std::uint8_t cObjGameMini12::GetHintPos(sVector2& a, sVector2& b) {
  int i = -1, j = -1;
  if (!deal.Hint(i, j)) {
    return 255;
  }
  a = cards[i].centre;
  b = cards[j].centre;
  return 4;
}

void cObjGameMini12::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  BeginLevelDraw(*this, g);
  g->SetColorARGB(255, 255, 255, 255);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const MemoryCard& card = cards[i];
    if (card.state == 2) {
      continue;
    }
    if (card.faceShown) {
      const sQuad& q = card.quad;
      // A card showing its face lies on the mirrored quad, so the corners are swapped back to keep
      // the picture from being reversed.
      const sQuad drawing{{q.corners[1], q.corners[0], q.corners[3], q.corners[2]}};
      g->DrawCellQuad(faces[deal.face[i]], drawing, 1, 1);
    } else {
      g->DrawCellQuad(back, card.quad, 1, 1);
    }
  }
  EndLevelDraw(g);
}
