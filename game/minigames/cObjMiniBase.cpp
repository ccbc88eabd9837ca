/*
 * Supplies what the mini-game kinds share: level loading, the countdown with its misclick penalty,
 * the clock text, object lookup and HUD drawing, plus helpers for quads and two-key animations.
 * Load fills in the timers and flags, Update advances them, and OnMisclick feeds the penalty that
 * Update turns into a faster clock. A time limit of zero minutes switches the whole timing part
 * off. Drawing goes through a begin and end pair that sets the application's transforms around the
 * HUD objects.
 */
#include "game/minigames/cObjMiniBase.h"

#include "game/minigames/LevelNumbers.h"

#include "game/GameApp.h"
#include "render/Graphics.h"
#include "scene/sListener.h"
#include "scene/sObj.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

bool gClockFreeze = false;

namespace {

// Copies the matrix byte for byte, so both types must have the same size; the assertion stops the
// build if they ever differ.
_D3DMATRIX ToD3D(const sMatrix4& matrix) {
  _D3DMATRIX out;
  static_assert(sizeof out == sizeof matrix.m);
  std::memcpy(&out, matrix.m, sizeof out);
  return out;
}

// Data formats are used only when they hold exactly two integer conversions and nothing else
// that printf would read.
bool IsTwoIntFormat(const char* format) {
  int conversions = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      continue;
    }
    ++p;
    if (*p == '%') {
      continue;
    }
    while (*p == '0' || *p == '-' || *p == '+' || *p == ' ' || *p == '#') {
      ++p;
    }
    int width = 0;
    while (*p >= '0' && *p <= '9') {
      width = width * 10 + (*p++ - '0');
    }
    // Whatever follows the width must be the conversion itself, so "%02d:%02d" passes while "%ld",
    // "%.2d" and "%s" do not. A lone "%" at the end also fails here, before the loop could step
    // past the terminator.
    if (width > 8 || (*p != 'd' && *p != 'i' && *p != 'u')) {
      return false;
    }
    ++conversions;
  }
  return conversions == 2;
}

// A timer that is not running still gets its total, so OnMisclick can start it later by copying
// total into remaining.
void StartTimer(CountdownTimer& timer, float seconds, bool running) {
  timer.total = seconds;
  timer.remaining = running ? seconds : 0.0f;
  timer.step = 0.01f;
}

} // namespace

cObjMiniBase::~cObjMiniBase() {
  timeLimit.Clear();
  misclickWindow.Clear();
  penalty.Clear();
}

void cObjMiniBase::Load(Scene* level, Scene* hud) {
  levelScene = level;
  hudScene = hud;
  hudPosition = level != nullptr ? ::FindObject(*level, "game_menu_draw") : nullptr;
  won = false;
  lost = false;
  crossPending = false;
  timeLimitMinutes = 0;
  lastMinutes = 0;
  lastSeconds = 0;
  const sObj* root = level != nullptr && !level->empty() ? (*level)[0] : nullptr;
  // Derived kinds add their own refusals after calling this Load, so the list is emptied here for
  // each new level.
  refusals.clear();
  // Without the property timeLimitMinutes stays 0, which Update takes as no limit, and no timer is
  // started.
  if (!GetProperty(root, "_iTimeMinut").empty() &&
      ReadLevelNumber(*this, root, "_iTimeMinut", 0, kMaxTimeLimitMinutes, timeLimitMinutes)) {
    StartTimer(timeLimit, static_cast<float>(static_cast<unsigned>(timeLimitMinutes) * 60u), true);
    StartTimer(penalty, 2.0f, false);
    StartTimer(misclickWindow, 6.0f, false);
  }
  if (GetProperty(root, "_iDrawCongra") == "0") {
    congratulation = false;
  }
  trail = FindObject("effSleif");
}

void cObjMiniBase::Update(int updateCount) {
  (void)updateCount;
  if (gClockFreeze || timeLimitMinutes == 0 || won || lost) {
    return;
  }
  // The test comes before the tick, so the game is lost on the first update that finds the clock
  // already stopped, not on the one that stops it.
  if (timeLimit.IsRunning()) {
    timeLimit.Tick();
  } else {
    lost = true;
  }
  misclickWindow.Tick();
  penalty.Tick();
  if (penalty.IsRunning()) {
    // Nine ticks on top of the one above make the limit run ten times as fast while the penalty
    // lasts.
    for (int i = 0; i < 9; ++i) {
      timeLimit.Tick();
    }
  }
}

// Counts misclicks that follow each other within the window. The first opens the window with a
// count of 1, each later one renews it, and the fourth closes it and starts the penalty. With a
// window total of 0, as when no limit was ever set, each misclick takes the first branch and no
// penalty comes.
void cObjMiniBase::OnMisclick() {
  if (misclickWindow.remaining == 0.0f || misclickWindow.total == 0.0f) {
    misclickCount = 1;
    misclickWindow.remaining = misclickWindow.total;
    return;
  }
  misclickWindow.remaining = misclickWindow.total;
  if (++misclickCount >= 4) {
    misclickCount = 0;
    misclickWindow.remaining = 0.0f;
    penalty.remaining = penalty.total;
    penaltyStarted = true;
  }
}

// Forgets the current run of misclicks but leaves a penalty that has already begun.
void cObjMiniBase::ResetMisclicks() {
  misclickCount = 0;
  misclickWindow.remaining = 0.0f;
}

float cObjMiniBase::GetTimeText(const char* format, std::string& text) {
  const float r = timeLimit.remaining;
  const int minutes = static_cast<int>(static_cast<double>(r) * 0.01666);
  // The factor is slightly below 1/60, so a whole minute falls to the one before: 120.0 gives 1
  // minute and 60 seconds, shown below as 59. At 125.0 it gives 2 and 5.
  int seconds = static_cast<int>(r) - 60 * minutes;
  // The text is left alone while the shown time stays the same. The unclipped seconds are the ones
  // remembered, so the comparison uses the same values each time.
  if (minutes != lastMinutes || seconds != lastSeconds) {
    lastMinutes = minutes;
    lastSeconds = seconds;
    if (seconds == 60) {
      seconds = 59;
    }
    if (format != nullptr && IsTwoIntFormat(format)) {
      char buffer[12];
      // The result is cut to 11 characters and a terminator if a wide format makes it longer.
      std::snprintf(buffer, sizeof buffer, format, minutes, seconds);
      text = buffer;
    } else if (format != nullptr) {
      text = format;
    }
  }
  // The test for a zero total also prevents a division by zero.
  return timeLimit.total == 0.0f ? 1.0f : timeLimit.remaining / timeLimit.total;
}

float cObjMiniBase::GetItemsText(const char* format, std::string& text) {
  (void)format;
  text.clear();
  return 0.0f;
}

// The default reports one point, placed far off at (-1000, -1000).
std::uint8_t cObjMiniBase::GetHintPos(sVector2& first, sVector2& second) {
  (void)second;
  first = sVector2{-1000.0f, -1000.0f};
  return 1;
}

void cObjMiniBase::SendEvent(std::string eventName) {
  if (listener != nullptr) {
    listener->OnGameEvent(std::move(eventName));
  }
}

sObj* cObjMiniBase::FindObject(const std::string& name) const {
  // The leading :: selects the free function; without it the name would find this member.
  sObj* found = levelScene != nullptr ? ::FindObject(*levelScene, name) : nullptr;
  if (found == nullptr && hudScene != nullptr) {
    found = ::FindObject(*hudScene, name);
  }
  return found;
}

bool cObjMiniBase::BeginSceneTransforms(Kivo::Graphics* g) {
  if (gGameApp == nullptr) {
    return false;
  }
  g->SetImageTinting(true);
  g->Begin3DTransforms(ToD3D(gGameApp->worldMatrix), ToD3D(gGameApp->projectionMatrix),
                       ToD3D(gGameApp->viewMatrix));
  return true;
}

void cObjMiniBase::EndSceneTransforms(Kivo::Graphics* g) {
  g->End3DTransforms();
  g->SetImageTinting(false);
}

void cObjMiniBase::Draw(Kivo::Graphics* g) {
  // When the level has its own HUD position object, nothing is drawn here. The order of the two
  // tests matters, since transforms begun and then abandoned would have no matching end.
  if (hudPosition != nullptr || !BeginSceneTransforms(g)) {
    return;
  }
  DrawObjects(g);
  EndSceneTransforms(g);
}

void cObjMiniBase::DrawObjects(Kivo::Graphics* g) {
  if (hudScene == nullptr) {
    return;
  }
  for (sObj* object : *hudScene) {
    object->Draw(g);
  }
}

// Corners run top left, top right, bottom right, bottom left. Column 2, row 1 with cells of 50 and
// an origin of (10, 20) starts at (110, 70).
void SetQuadFromGrid(int column, int row, float cellSize, sQuad& quad, sVector2 origin) {
  const float x0 = static_cast<float>(column) * cellSize + origin.x;
  const float y0 = static_cast<float>(row) * cellSize + origin.y;
  quad.corners[0] = sVector2{x0, y0};
  quad.corners[1] = sVector2{x0 + cellSize, y0};
  quad.corners[2] = sVector2{x0 + cellSize, y0 + cellSize};
  quad.corners[3] = sVector2{x0, y0 + cellSize};
}

sQuad& RotateQuadCorners(sQuad& quad, int code) {
  // The copy is needed because the corners are overwritten in place. Code 0 turns the order 0, 1,
  // 2, 3 into 1, 2, 3, 0.
  const sQuad old = quad;
  switch (code) {
  case 0:
    for (int i = 0; i < 4; ++i) {
      quad.corners[i] = old.corners[(i + 1) % 4];
    }
    break;
  case 1:
    for (int i = 0; i < 4; ++i) {
      quad.corners[i] = old.corners[(i + 2) % 4];
    }
    break;
  case 2:
    for (int i = 0; i < 4; ++i) {
      quad.corners[i] = old.corners[(i + 3) % 4];
    }
    break;
  default:
    break;
  }
  return quad;
}

namespace {

void MakeTwoKeyAnimation(AnimationRecord& record, const char* name, std::uint32_t rate, int playType,
                         KeyFrame first, KeyFrame last) {
  record.name = name;
  // Keys 0 to 12 inclusive make 13. The two frames are appended, so the record should arrive with
  // no frames.
  record.keyCount = 13;
  record.rate = rate;
  record.playType = playType;
  first.key = 0;
  last.key = 12;
  record.frames.push_back(first);
  record.frames.push_back(last);
}

} // namespace

void MakeGlowAnimation(AnimationRecord& record) {
  KeyFrame from;
  KeyFrame to;
  from.alpha = 0.0f;
  to.alpha = 255.0f;
  MakeTwoKeyAnimation(record, "glow", 24, kPlayPingPong, from, to);
}

void MakeRotateAnimation(AnimationRecord& record) {
  KeyFrame from;
  KeyFrame to;
  from.rotation = 0.0f;
  // One full turn in radians, so the loop's last key looks the same as its first.
  to.rotation = 6.2831855f;
  MakeTwoKeyAnimation(record, "rotate", 4, kPlayLoop, from, to);
}

void MakeShowOffAnimation(AnimationRecord& record) {
  KeyFrame from;
  KeyFrame to;
  from.alpha = 255.0f;
  to.alpha = 0.0f;
  MakeTwoKeyAnimation(record, "show_off", 24, kPlayOnce, from, to);
}
