/*
 * Runs a scripted tutorial on top of a level. Each step shows hints, arrows and lit areas, then
 * RunScript stops at a wait command, and the matching timer, button, animation end, click or level
 * event calls it again. While the script runs, FilterMouseDown decides which clicks may pass to
 * the level; once finished is set, they all may. Command handlers reach the screen through the
 * static current. AttachToLevel has to come before Start, because rect_strict looks up its objects
 * in the level's scene.
 */
#include "game/CMenuTutor.h"

#include "game/GameApp.h"
#include "game/ResourceIds.h"
#include "platform/win32/Kernel.h"
#include "render/Graphics.h"
#include "scene/FileHelpers.h"
#include "scene/KindProperties.h"
#include "scene/PlayerProfiles.h"
#include "scene/sMatrix3.h"
#include "scene/sObjButton.h"
#include "scene/sObjText.h"
#include "scene/TextTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Kivo {

CMenuTutor* CMenuTutor::current = nullptr;

namespace {

constexpr const char* kArrowNames[3] = {"tutArrow", "tutArrow1", "tutArrow2"};
constexpr int kLinesPerStep = 10000;

// Keys 0 and 6 are the two ends, hence a count of 7. Colour is not set here: the constructor fills
// it in for each object.
AnimationRecord MakeFade(const char* name, float from, float to) {
  AnimationRecord record;
  record.name = name;
  record.keyCount = 7;
  record.rate = 12;
  record.playType = kPlayOnce;
  KeyFrame first;
  first.key = 0;
  first.alpha = from;
  KeyFrame last;
  last.key = 6;
  last.alpha = to;
  record.frames = {first, last};
  return record;
}

// Both frames start out alike, so this record alone moves nothing; PlayArrowPong writes the shift
// into the last one when the arrow's direction is known.
AnimationRecord MakeArrowPong() {
  AnimationRecord record;
  record.name = "arrow_pong";
  record.keyCount = 8;
  record.rate = 20;
  record.playType = kPlayPingPong;
  KeyFrame first;
  KeyFrame last;
  last.key = 7;
  record.frames = {first, last};
  return record;
}

void CmdShow(const char* args) {
  ScannedText key;
  float x = 0.0f, y = 0.0f;
  ScanScriptArgs(args, "sff", &key.text, &x, &y);
  if (CMenuTutor::current != nullptr) {
    CMenuTutor::current->CmdShow(key.Get(), x, y);
  }
}

void CmdArrowShow(const char* args) {
  float x = 0.0f, y = 0.0f;
  int angle = 0;
  ScanScriptArgs(args, "ffi", &x, &y, &angle);
  if (CMenuTutor::current != nullptr) {
    CMenuTutor::current->CmdArrowShow(x, y, static_cast<float>(angle));
  }
}

// awaitedName is shared with the button wait, so it belongs to whichever of the two commands ran
// last.
void CmdWaitAniEnd(const char* args) {
  ScannedText object, animation;
  ScanScriptArgs(args, "ss", &object.text, &animation.text);
  if (CMenuTutor* t = CMenuTutor::current) {
    t->waitingAnimationEnd = true;
    t->awaitedName = object.Get();
    t->awaitedAnimation = animation.Get();
  }
}

void TutorCmdWaitTime(const char* args) {
  float seconds = 0.0f;
  ScanScriptArgs(args, "f", &seconds);
  if (CMenuTutor* t = CMenuTutor::current) {
    t->waitingTimer = true;
    t->waitTimer.total = t->waitTimer.remaining = seconds;
    t->waitTimer.step = 0.01f;
  }
}

// The ok button appears whatever button the script names. CmdShow hides it, so a hint has it on
// view only once the script reaches this wait.
void CmdWaitButton(const char* args) {
  ScannedText button;
  ScanScriptArgs(args, "s", &button.text);
  if (CMenuTutor* t = CMenuTutor::current) {
    t->waitingButton = true;
    if (t->okButton != nullptr) {
      t->okButton->SetVisible(true);
      t->okButton->state = sObjButton::kNormal;
      t->okButton->fadeAlpha = 0;
    }
    t->awaitedName = button.Get();
  }
}

// The area is a copy of the object's quad at this moment and does not follow later movement. With
// four areas in use, or no level attached, the command has no effect.
void CmdRectStrict(const char* args) {
  ScannedText name;
  ScanScriptArgs(args, "s", &name.text);
  CMenuTutor* t = CMenuTutor::current;
  if (t == nullptr) {
    return;
  }
  const int area = t->FreeArea();
  if (area < 0 || t->levelScene == nullptr) {
    return;
  }
  if (sObj* object = FindObject(*t->levelScene, name.Get())) {
    t->areas[area] = object->quad;
    t->areaUsed[area] = true;
  } else {
    OutputDebugStringA(("Tutorial: rect_strict names no object of the level: " + name.Get() + "\n").c_str());
  }
}

void CmdWaitClickLeft(const char*) {
  if (CMenuTutor::current != nullptr) {
    CMenuTutor::current->waitingLeftClick = true;
  }
}

void CmdWaitClickRight(const char*) {
  if (CMenuTutor::current != nullptr) {
    CMenuTutor::current->waitingRightClick = true;
  }
}

// Each line adds one event and the label to jump to; naming an event again replaces its label.
// RunScript gathers neighbouring lines of this kind into one wait.
void CmdWaitEvent(const char* args) {
  ScannedText event, label;
  ScanScriptArgs(args, "ss", &event.text, &label.text);
  if (CMenuTutor* t = CMenuTutor::current) {
    t->waitingLevelEvent = true;
    t->eventLabels[event.Get()] = label.Get();
  }
}

// The eight numbers are x and y pairs: v[0], v[1] make corner 0 and v[6], v[7] make corner 3.
// Unlike rect_strict, this needs no level object.
void CmdRectStrictVert(const char* args) {
  float v[8] = {};
  ScanScriptArgs(args, "ffffffff", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
  CMenuTutor* t = CMenuTutor::current;
  if (t == nullptr) {
    return;
  }
  const int area = t->FreeArea();
  if (area < 0) {
    return;
  }
  for (int i = 0; i < 4; ++i) {
    t->areas[area].corners[i] = sVector2{v[2 * i], v[2 * i + 1]};
  }
  t->areaUsed[area] = true;
}

// The hold lasts for one step, as RunScript clears it when the next one begins.
void CmdBlockQuant(const char*) {
  if (CMenuTutor::current != nullptr) {
    CMenuTutor::current->gameStepHeld = true;
  }
}

// RunScript still adds one to the position after this command, so the run goes on with the line
// after the one set here.
void CmdGoto(const char* args) {
  ScannedText label;
  ScanScriptArgs(args, "s", &label.text);
  if (CMenuTutor::current != nullptr) {
    GotoScriptLabel(label.Get(), CMenuTutor::current->script);
  }
}

// RunScript compares the wait commands by these names. A new wait must be listed there as well, or
// the run would carry on past it.
const ScriptCommand kTutorCommands[] = {
    {"show", CmdShow},
    {"arrow_show", CmdArrowShow},
    {"wait_event_ani_end", CmdWaitAniEnd},
    {"wait_event_time", TutorCmdWaitTime},
    {"wait_event_btn_pressed", CmdWaitButton},
    {"rect_strict", CmdRectStrict},
    {"wait_event_click_left", CmdWaitClickLeft},
    {"wait_event_click_right", CmdWaitClickRight},
    {"wait_event", CmdWaitEvent},
    {"rect_strict_vert", CmdRectStrictVert},
    {"block_quant", CmdBlockQuant},
    {"goto", CmdGoto},
    {nullptr, nullptr},
};

} // namespace

const ScriptCommand* CMenuTutor::Commands() {
  return kTutorCommands;
}

// The numbers count from one: 2, 1, 4 gives data\tutorial\tut_2_1_4.txt.
std::string CMenuTutor::ScriptPath(int stage, int location, int level) {
  char path[96];
  std::snprintf(path, sizeof path, "data\\tutorial\\tut_%d_%d_%d.txt", stage, location, level);
  return path;
}

CMenuTutor::CMenuTutor(const std::string& layoutName) : CBaseMenu(layoutName) {
  std::string path;
  if (gCurrentProfile != nullptr) {
    path = ScriptPath(gCurrentProfile->stage + 1, gCurrentProfile->location + 1,
                      gCurrentProfile->levelsDone + 1);
  }
  back = FindObject(scene, "sprBack");
  text = dynamic_cast<sObjText*>(FindObject(scene, "txtTutor"));
  okButton = dynamic_cast<sObjButton*>(FindObject(scene, "ok"));
  for (int i = 0; i < 3; ++i) {
    arrows[i] = FindObject(scene, kArrowNames[i]);
  }
  AnimationRecord showOn = MakeFade("show_on", 0.0f, 255.0f);
  AnimationRecord showOff = MakeFade("show_off", 255.0f, 0.0f);
  for (sObj* object : scene) {
    for (AnimationRecord* record : {&showOn, &showOff}) {
      // The two records are reused for the whole scene, so the colours are rewritten before each
      // copy is stored. With the object's own colour in both frames, the fade changes alpha alone.
      for (KeyFrame& frame : record->frames) {
        frame.red = static_cast<float>(object->red);
        frame.green = static_cast<float>(object->green);
        frame.blue = static_cast<float>(object->blue);
      }
    }
    // The skip button gets no fades: Start, Skip and RunScript switch it directly, and it has to
    // stay on view from step to step.
    if (object->name != "btnNextMenu") {
      object->animations.push_back(showOn);
      object->animations.push_back(showOff);
    }
    object->SetAlpha(0);
    object->SetVisible(false);
  }
  for (sObj* arrow : arrows) {
    if (arrow != nullptr) {
      arrow->animations.push_back(MakeArrowPong());
    }
  }
  // Only a loaded script clears finished. Without a profile the path stays empty and no load is
  // tried.
  if (path.empty() || !LoadScript(path.c_str(), script, kTutorCommands)) {
    return;
  }
  finished = false;
}

CMenuTutor::~CMenuTutor() {
  if (current == this) {
    current = nullptr;
  }
  ClearScript(script);
}

// The level's scene is kept as a pointer, so it must outlive its use here. Setting the listener is
// what brings button presses and animation ends to this screen.
void CMenuTutor::AttachToLevel(const Scene* level) {
  levelScene = level;
  int i = 0;
  for (sObj* object : scene) {
    object->SetIndex(i++);
    object->SetListener(this);
  }
}

void CMenuTutor::Start() {
  current = this;
  // Shown from the tutorial's first step only: before it (under the story scene, behind the
  // notebook) it would offer to skip what has not begun.
  if (sObj* skip = FindObject(scene, "btnNextMenu"); skip != nullptr && !finished) {
    skip->SetVisible(true);
    skip->SetAlpha(255);
  }
  RunScript();
}

// Returns -1 when all four areas are taken, which callers must test before indexing.
int CMenuTutor::FreeArea() const {
  for (int i = 0; i < 4; ++i) {
    if (!areaUsed[i]) {
      return i;
    }
  }
  return -1;
}

// Plays one step: what the last step showed fades out, its areas and its hold are dropped, and
// lines run up to the next wait. Whoever calls this after a wait clears that wait's flag first,
// since the new lines may set it again.
void CMenuTutor::RunScript() {
  if (finished) {
    return;
  }
  current = this;
  for (sObj* object : scene) {
    object->PlayAnimation("show_off");
  }
  for (bool& used : areaUsed) {
    used = false;
  }
  gameStepHeld = false;
  const int count = static_cast<int>(script.lines.size());
  // A "goto" back to a label without a wait between would run for ever.
  int budget = kLinesPerStep;
  while (script.current >= 0 && script.current < count) {
    // Moving to the end makes the runaway script finish in the ordinary way below the loop.
    if (--budget < 0) {
      OutputDebugStringA(("Tutorial: " + script.path + " runs on without waiting; it is ended\n").c_str());
      script.current = count;
      break;
    }
    const std::string command = RunScriptLine(script.lines[static_cast<std::size_t>(script.current)], script);
    // Advanced before any return, so that the next step starts after the wait.
    ++script.current;
    if (command == "wait_event_ani_end" || command == "wait_event_time" ||
        command == "wait_event_btn_pressed" || command == "wait_event_click_left" ||
        command == "wait_event_click_right") {
      return;
    }
    // Neighbouring wait_event lines are alternatives. With two of them followed by a show, the
    // first sees another wait_event next and goes on, the second sees show and stops. As the last
    // line of the script it stops too, since next is then empty.
    if (command == "wait_event") {
      std::string next;
      if (script.current < count) {
        GetScriptCommandName(script.lines[static_cast<std::size_t>(script.current)], next);
      }
      if (next != "wait_event") {
        return;
      }
    }
    if (finished) {
      return;
    }
  }
  finished = true;
  if (sObj* skip = FindObject(scene, "btnNextMenu")) {
    skip->SetVisible(false);
  }
}

void CMenuTutor::Update() {
  CBaseMenu::Update();
  if (finished) {
    return;
  }
  if (waitingTimer) {
    waitTimer.Tick();
    if (!waitTimer.IsRunning()) {
      waitingTimer = false;
      RunScript();
    }
  }
  Invalidate();
}

// Darkens the screen outside the box around the used areas. The extreme starting values give way
// to the first corner; with no area they leave left above right, and nothing is shaded.
void CMenuTutor::Draw(Graphics* g) {
  float left = 1e9f;
  float top = 1e9f;
  float right = -1e9f;
  float bottom = -1e9f;
  for (int i = 0; i < 4; ++i) {
    if (!areaUsed[i]) {
      continue;
    }
    for (const sVector2& corner : areas[i].corners) {
      left = std::min(left, corner.x);
      top = std::min(top, corner.y);
      right = std::max(right, corner.x);
      bottom = std::max(bottom, corner.y);
    }
  }
  if (!finished && left < right && top < bottom) {
    // An area from (100, 50) to (200, 90) gives a box from (96, 46) to (204, 94). The strips above
    // and below span the full width, and the two at the sides are 48 high, so no strip overlaps
    // another and the shade stays even.
    const int x0 = TruncateToInt(left) - 4;
    const int y0 = TruncateToInt(top) - 4;
    const int x1 = TruncateToInt(right) + 4;
    const int y1 = TruncateToInt(bottom) + 4;
    const int width = gGameApp->width;
    const int height = gGameApp->height;
    g->SetColorARGB(120, 0, 0, 0);
    g->FillRect(0, 0, width, y0);
    g->FillRect(0, y1, width, height - y1);
    g->FillRect(0, y0, x0, y1 - y0);
    g->FillRect(x1, y0, width - x1, y1 - y0);
    g->SetColorARGB(255, 255, 214, 90);
    // Each ring lies one pixel further out, so the frame thickens outwards and leaves the lit area
    // free.
    for (int ring = 0; ring < 3; ++ring) {
      g->DrawRect(x0 - ring, y0 - ring, x1 - x0 + 2 * ring, y1 - y0 + 2 * ring);
    }
  }
  CBaseMenu::Draw(g);
}

// While the tutorial runs, a step without areas allows no point at all.
bool CMenuTutor::IsInAllowedRect(float x, float y) const {
  if (finished) {
    return true;
  }
  for (int i = 0; i < 4; ++i) {
    if (areaUsed[i] && IsPointInQuad(areas[i], x, y)) {
      return true;
    }
  }
  return false;
}

// True lets the click go on to the level. The skip button is tested first so that it works during
// any wait, and its clicks are kept from the level.
bool CMenuTutor::FilterMouseDown(int x, int y, int clickCode) {
  if (finished) {
    return true;
  }
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  sObj* skip = FindObject(scene, "btnNextMenu");
  if (skip != nullptr && skip->visible && IsPointInQuad(skip->quad, fx, fy)) {
    CBaseMenu::OnMouseDownCode(x, y, clickCode);
    return false;
  }
  if (waitingLeftClick || waitingRightClick) {
    // A positive code is a left click, a negative one a right click. While a left click is
    // awaited, -1 is swallowed and the wait goes on.
    const bool rightKind = waitingLeftClick ? clickCode > 0 : clickCode < 0;
    if (!rightKind || !IsInAllowedRect(fx, fy)) {
      return false;
    }
    // The areas were tested above because RunScript clears them. The click that ends the wait also
    // goes on to the level, so the player's action takes effect there.
    waitingLeftClick = waitingRightClick = false;
    RunScript();
    return true;
  }
  CBaseMenu::OnMouseDownCode(x, y, clickCode);
  return IsInAllowedRect(fx, fy);
}

// An event without a label is ignored and the wait continues. A known one ends the wait for all
// the alternatives and picks the branch to run.
void CMenuTutor::OnLevelEvent(const std::string& eventName) {
  if (finished || !waitingLevelEvent) {
    return;
  }
  const auto found = eventLabels.find(eventName);
  if (found == eventLabels.end()) {
    return;
  }
  waitingLevelEvent = false;
  GotoScriptLabel(found->second, script);
  RunScript();
}

// Setting finished makes Update, the click filter and the event handlers stand aside; moving to
// the end of the script leaves no line to run.
void CMenuTutor::Skip() {
  gGameApp->PlaySound(SoundById(ResId::SOUND_BTN_CLK));
  finished = true;
  script.current = static_cast<int>(script.lines.size());
  for (sObj* object :
       {back, static_cast<sObj*>(okButton), static_cast<sObj*>(text), arrows[0], arrows[1], arrows[2]}) {
    if (object != nullptr) {
      object->SetVisible(false);
    }
  }
  for (bool& used : areaUsed) {
    used = false;
  }
  if (sObj* skip = FindObject(scene, "btnNextMenu")) {
    skip->SetVisible(false);
  }
}

void CMenuTutor::OnButtonPressed(std::string buttonName) {
  if (finished) {
    return;
  }
  if (buttonName == "btnNextMenu") {
    Skip();
  } else if (waitingButton && buttonName == awaitedName) {
    gGameApp->PlaySound(SoundById(ResId::SOUND_BTN_CLK));
    waitingButton = false;
    RunScript();
  }
}

// The shift runs from corner 1 towards corner 0, so it follows the arrow's rotation. With the
// corners at (140, 50) and (100, 50) the difference (-40, 0) is cut to (-8, 0), and the arrow
// swings 8 units out and back.
void CMenuTutor::PlayArrowPong(sObj* arrow) {
  AnimationRecord* pong = arrow->FindAnimation("arrow_pong");
  if (pong == nullptr || pong->frames.size() < 2) {
    return;
  }
  sVector2 v{arrow->quad.corners[0].x - arrow->quad.corners[1].x,
             arrow->quad.corners[0].y - arrow->quad.corners[1].y};
  v.SetLength(8.0f);
  pong->frames.back().translateX = v.x;
  pong->frames.back().translateY = v.y;
  arrow->PlayAnimation("arrow_pong");
}

void CMenuTutor::OnAnimationEnd(std::string objectName, std::string animationName) {
  if (!finished && waitingAnimationEnd && objectName == awaitedName && animationName == awaitedAnimation) {
    waitingAnimationEnd = false;
    RunScript();
  }
  // An arrow fades in first and starts to swing when that fade ends.
  if (animationName != "show_on") {
    return;
  }
  for (sObj* arrow : arrows) {
    if (arrow != nullptr && arrow->name == objectName) {
      PlayArrowPong(arrow);
      return;
    }
  }
}

// Background, text and button move by one offset, which keeps their layout: with the background's
// centre at (400, 300), a target of (200, 150) shifts all three by (-200, -150). Without a
// background they stay where they are.
void CMenuTutor::CmdShow(const std::string& key, float x, float y) {
  if (back != nullptr) {
    const sVector2 offset{x - back->center.x, y - back->center.y};
    for (sObj* object : {back, static_cast<sObj*>(text), static_cast<sObj*>(okButton)}) {
      if (object != nullptr) {
        object->MoveBy(offset);
      }
    }
  }
  if (text != nullptr) {
    text->text = GetText(key);
  }
  if (back != nullptr) {
    back->SetVisible(true);
  }
  if (text != nullptr) {
    text->SetVisible(true);
  }
  if (okButton != nullptr) {
    okButton->SetVisible(false);
  }
  // RunScript has just started show_off on these objects, so it is stopped before the fade in.
  for (sObj* object : {back, static_cast<sObj*>(okButton), static_cast<sObj*>(text)}) {
    if (object != nullptr) {
      object->StopAnimation();
      object->PlayAnimation("show_on");
    }
  }
  // Hiding the arrows frees them for CmdArrowShow, so in a script show must come before the
  // arrow_show lines of its step.
  for (sObj* arrow : arrows) {
    if (arrow != nullptr) {
      arrow->SetVisible(false);
    }
  }
}

// Takes the first hidden arrow, so up to three can be on view; a further call does nothing.
void CMenuTutor::CmdArrowShow(float x, float y, float degrees) {
  for (int i = 0; i < 3; ++i) {
    sObj* arrow = arrows[i];
    if (arrow == nullptr || arrow->visible) {
      continue;
    }
    const float a = degrees * 3.14159265358979f / 180.0f;
    arrow->StopAnimation();
    arrow->SetCenter(sVector2{x, y});
    sMatrix3 rotation;
    // The quad still holds the arrow's earlier turn, so only the difference is applied: from 90 to
    // 45 degrees it turns by -45.
    rotation.SetRotation(a - arrowAngles[i]);
    const sVector2 c = arrow->center;
    // The corners are taken relative to the centre and put back afterwards, so the arrow turns in
    // place. The centre must be set before this.
    for (sVector2& corner : arrow->quad.corners) {
      const sVector2 turned = rotation.TransformPoint(sVector2{corner.x - c.x, corner.y - c.y});
      corner = sVector2{turned.x + c.x, turned.y + c.y};
    }
    arrow->animatedQuad = arrow->quad;
    arrowAngles[i] = a;
    arrow->SetVisible(true);
    arrow->PlayAnimation("show_on");
    return;
  }
}

} // namespace Kivo
