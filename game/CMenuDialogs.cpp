/*
 * Plays a conversation from a script and then gives way to the level. The constructor loads the
 * script for the profile's place in the game and ties three slots to layout objects; OnAttach
 * builds the level and starts RunScript, which works through the lines until a spoken line or a
 * wait_time stops it. A background click or the timer in Update resumes it at the following line,
 * and the end of the script leads to HandOver. The command handlers are plain functions that reach
 * the screen through the static current, so it must be set before a line runs.
 */
#include "game/CMenuDialogs.h"

#include "framework/WidgetManager.h"
#include "game/GameApp.h"
#include "game/ResourceIds.h"
#include "platform/win32/Kernel.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "scene/DataArchive.h"
#include "scene/FileHelpers.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjBaloon.h"
#include "scene/sObjSprite.h"
#include "scene/TextTable.h"

#include <cstdio>
#include <utility>

namespace Kivo {

CMenuDialogs* CMenuDialogs::current = nullptr;

namespace {

// Null covers both no running screen and no slot of that name, so a caller holding a slot may use
// current without a test.
PersonageSlot* Slot(const std::string& name) {
  return CMenuDialogs::current != nullptr ? CMenuDialogs::current->FindPersonage(name) : nullptr;
}

// The first argument is the slot's present name. The slot then takes the character's name, so
// later lines must use the new one: giving pers1 the character hero with suffix sad asks for
// hero_body and hero_head_sad.
void CmdPersonage(const char* args) {
  ScannedText slotName, character, suffix;
  float headX = 0.0f, headY = 0.0f;
  int mirror = 0;
  ScanScriptArgs(args, "ssffsi", &slotName.text, &character.text, &headX, &headY, &suffix.text, &mirror);
  PersonageSlot* slot = Slot(slotName.Get());
  if (slot == nullptr) {
    OutputDebugStringA(("Story: \"personage\" names no slot: " + slotName.Get() + "\n").c_str());
    return;
  }
  CMenuDialogs& screen = *CMenuDialogs::current;
  slot->name = character.Get();
  // The body comes first because the head is placed from the body's top edge, which shifts when a
  // picture of another height is fitted.
  screen.SetBodyImage(*slot, slot->name + "_body");
  screen.SetHeadImage(*slot, slot->name + "_head_" + suffix.Get());
  screen.PlaceHead(*slot, headX, headY);
  // A non-zero flag flips the slot's present facing rather than setting a fixed one.
  if (mirror != 0) {
    screen.MirrorPersonage(*slot);
  }
}

void CmdWaitTime(const char* args) {
  float seconds = 0.0f;
  ScanScriptArgs(args, "f", &seconds);
  if (CMenuDialogs* screen = CMenuDialogs::current) {
    screen->waitTimer.total = screen->waitTimer.remaining = seconds;
    screen->waitTimer.step = 0.01f;
    screen->waitingTimer = true;
  }
}

void CmdCenter(const char* args) {
  ScannedText name;
  float x = 0.0f, y = 0.0f;
  ScanScriptArgs(args, "sff", &name.text, &x, &y);
  if (PersonageSlot* slot = Slot(name.Get())) {
    CMenuDialogs::current->MovePersonage(*slot, x, y);
  }
}

void CmdPlayAni(const char* args) {
  ScannedText name, animation;
  ScanScriptArgs(args, "ss", &name.text, &animation.text);
  if (PersonageSlot* slot = Slot(name.Get())) {
    for (sObj* part : {static_cast<sObj*>(slot->body), static_cast<sObj*>(slot->head)}) {
      if (part != nullptr) {
        part->PlayAnimation(animation.Get().c_str());
      }
    }
  }
}

void CmdInitByAni(const char* args) {
  ScannedText name, animation;
  ScanScriptArgs(args, "ss", &name.text, &animation.text);
  if (PersonageSlot* slot = Slot(name.Get())) {
    for (sObj* part : {static_cast<sObj*>(slot->body), static_cast<sObj*>(slot->head)}) {
      if (part != nullptr) {
        part->ApplyFirstKeyFrame(animation.Get().c_str());
      }
    }
  }
}

const ScriptCommand kStoryCommands[] = {
    {"personage", CmdPersonage}, {"wait_time", CmdWaitTime},    {"center", CmdCenter},
    {"play_ani", CmdPlayAni},    {"init_by_ani", CmdInitByAni}, {nullptr, nullptr},
};

// The corners run top left, top right, bottom right, bottom left, so swapping both horizontal
// pairs turns the picture left to right over the same rectangle. A second call undoes it.
void MirrorQuad(sQuad& q) {
  std::swap(q.corners[0], q.corners[1]);
  std::swap(q.corners[2], q.corners[3]);
}

// A 100 by 60 picture centred on (400, 300) gets corner 0 at (350, 270) and corner 2 at (450,
// 330); mirrored, corner 0 is (450, 270).
void FitQuad(sObj& object, float cx, float cy, float w, float h, bool mirrored) {
  object.quad.corners[0] = sVector2{cx - w / 2, cy - h / 2};
  object.quad.corners[1] = sVector2{cx + w / 2, cy - h / 2};
  object.quad.corners[2] = sVector2{cx + w / 2, cy + h / 2};
  object.quad.corners[3] = sVector2{cx - w / 2, cy + h / 2};
  if (mirrored) {
    MirrorQuad(object.quad);
  }
  // The animated copies must follow the resting ones, or they would still hold the former size and
  // place.
  object.animatedQuad = object.quad;
  object.center = object.animatedCenter = sVector2{cx, cy};
}

// The middle of the body's top edge.
sVector2 TopMiddle(const PersonageSlot& slot) {
  if (slot.body == nullptr) {
    return sVector2{slot.centreX, slot.centreY};
  }
  // Averaging the two top corners gives the same point whether or not the quad is mirrored.
  const sQuad& q = slot.body->quad;
  return sVector2{(q.corners[0].x + q.corners[1].x) / 2, (q.corners[0].y + q.corners[1].y) / 2};
}

} // namespace

// The numbers count from one: 1, 2, 3 gives data\dialogs\dlg_1_2_3.dtxt.
std::string CMenuDialogs::ScriptPath(int stage, int location, int level) {
  char path[96];
  std::snprintf(path, sizeof path, "data\\dialogs\\dlg_%d_%d_%d.dtxt", stage, location, level);
  return path;
}

// Without a profile or a script, finished keeps its initial true, and RunScript then goes straight
// to the level.
CMenuDialogs::CMenuDialogs(const std::string& layoutName) : CBaseMenu(layoutName) {
  if (gCurrentProfile == nullptr) {
    return;
  }
  const std::string path =
      ScriptPath(gCurrentProfile->stage + 1, gCurrentProfile->location + 1, gCurrentProfile->levelsDone + 1);
  if (!LoadScript(path.c_str(), script, kStoryCommands)) {
    return;
  }
  finished = false;
  // For n = 1 the objects are pers1_head, pers1 and b_pers1. An object of another kind gives null
  // from the cast, hence the null tests wherever a part is used.
  for (int n = 1; n <= 3; ++n) {
    PersonageSlot& slot = slots[n - 1];
    const std::string base = "pers" + std::to_string(n);
    slot.name = base;
    slot.head = dynamic_cast<sObjSprite*>(FindObject(scene, base + "_head"));
    slot.body = dynamic_cast<sObjSprite*>(FindObject(scene, base));
    slot.balloon = dynamic_cast<sObjBaloon*>(FindObject(scene, "b_" + base));
    slot.mirrored = false;
    if (slot.body != nullptr) {
      slot.centreX = slot.body->center.x;
      slot.centreY = slot.body->center.y;
    }
  }
}

CMenuDialogs::~CMenuDialogs() {
  // Another screen may have made itself current in the meantime, and its pointer must survive.
  if (current == this) {
    current = nullptr;
  }
  ClearScript(script);
  waitTimer.Clear();
}

void CMenuDialogs::OnAttach(WidgetManager* manager) {
  CBaseMenu::OnAttach(manager);
  if (!gGameApp->CreateLevelScreen()) {
    OutputDebugStringA("Story: the level of the current profile does not exist; back to the main menu\n");
    finished = true;
    gGameApp->FadeToScreen(kScreenMainMenu, kScreenStory, 0);
    return;
  }
  current = this;
  RunScript();
}

void CMenuDialogs::Update() {
  CBaseMenu::Update();
  if (finished) {
    return;
  }
  if (waitingTimer) {
    waitTimer.Tick();
    if (!waitTimer.IsRunning()) {
      // Cleared before the run, as the next line may be another wait_time that sets it again.
      waitingTimer = false;
      RunScript();
    }
  }
  Invalidate();
}

void CMenuDialogs::Draw(Graphics* g) {
  CBaseMenu* level = gGameApp->ScreenAt(kScreenLevel);
  if (level != nullptr && level->IsGameStarted()) {
    level->Draw(g);
  }
  // The level recedes behind the speakers.
  g->SetColorARGB(150, 0, 0, 0);
  g->FillRect(0, 0, 800, 600);
  CBaseMenu::Draw(g);
}

// A click during a wait_time does nothing, since waitingClick is set by spoken lines alone.
void CMenuDialogs::OnBackgroundMouseDown(int, int, int) {
  if (!finished && waitingClick) {
    waitingClick = false;
    RunScript();
  }
}

void CMenuDialogs::OnButtonPressed(std::string buttonName) {
  if (buttonName != "btnNextMenu") {
    return;
  }
  gGameApp->PlaySound(SoundById(ResId::SOUND_BTN_CLK));
  HandOver();
}

// A line that yields a speaker is spoken and waits for a click; other lines are commands, run in a
// row up to a wait_time. If finished is already set, no line is read and the level takes over at
// once.
void CMenuDialogs::RunScript() {
  if (!finished) {
    current = this;
    HideSpeechBalloons();
    const int count = static_cast<int>(script.lines.size());
    while (script.current >= 0 && script.current < count) {
      const std::string& line = script.lines[static_cast<std::size_t>(script.current)];
      std::string key;
      const std::string speaker = SplitKeyValue(line, '=', key);
      if (speaker.empty()) {
        const std::string command = RunScriptLine(line, script);
        // Advanced before the return, so that the resumed run starts on the following line.
        ++script.current;
        if (command == "wait_time") {
          return;
        }
        continue;
      }
      // hero_sad gives hero and sad. Cutting at the last underscore lets a name contain others:
      // old_man_sad gives old_man and sad.
      const std::size_t cut = speaker.rfind('_');
      const std::string personage = cut == std::string::npos ? speaker : speaker.substr(0, cut);
      const std::string suffix = cut == std::string::npos ? std::string() : speaker.substr(cut + 1);
      const std::string text = GetDialogText(key);
      if (text.empty()) {
        OutputDebugStringA(
            ("Story: no dialog text for the key " + key + " in " + script.path + "\n").c_str());
      }
      if (PersonageSlot* slot = FindPersonage(personage)) {
        ShowSpeech(*slot, text, suffix);
      } else {
        OutputDebugStringA(("Story: no personage named " + personage + " in " + script.path + "\n").c_str());
      }
      // A line with no text or an unknown speaker still waits for its click.
      ++script.current;
      waitingClick = true;
      return;
    }
    finished = true;
  }
  HandOver();
}

void CMenuDialogs::HandOver() {
  CBaseMenu* level = gGameApp->ScreenAt(kScreenLevel);
  // A level that already has a manager is not added twice, so a second call merely repeats the
  // fade.
  if (level != nullptr && level->mManager == nullptr) {
    level->Resize(0, 0, gGameApp->width, gGameApp->height);
    gGameApp->widgetManager->AddWidget(level);
    gGameApp->widgetManager->SendToBack(level);
  }
  gGameApp->FadeToScreen(kScreenLevel, kScreenStory, 0);
}

// Names change with the personage command; if two slots share one, the first is found.
PersonageSlot* CMenuDialogs::FindPersonage(const std::string& name) {
  for (PersonageSlot& slot : slots) {
    if (slot.name == name) {
      return &slot;
    }
  }
  return nullptr;
}

void CMenuDialogs::HideSpeechBalloons() {
  for (PersonageSlot& slot : slots) {
    if (slot.balloon != nullptr) {
      slot.balloon->Hide();
    }
  }
}

void CMenuDialogs::ShowSpeech(PersonageSlot& slot, const std::string& text, const std::string& suffix) {
  if (slot.balloon == nullptr) {
    return;
  }
  slot.balloon->ShowAt(100, 100, text);
  SetHeadImage(slot, slot.name + "_head_" + suffix);
}

// The picture keeps its own pixel size around the slot's centre. If none is found, the body's
// image becomes null and its quad stays as it was.
void CMenuDialogs::SetBodyImage(PersonageSlot& slot, const std::string& key) {
  if (slot.body == nullptr) {
    return;
  }
  Image* image = GetResImage(key);
  slot.body->image = image;
  if (image != nullptr) {
    FitQuad(*slot.body, slot.centreX, slot.centreY, static_cast<float>(image->GetWidth()),
            static_cast<float>(image->GetHeight()), slot.mirrored);
  }
}

void CMenuDialogs::SetHeadImage(PersonageSlot& slot, const std::string& key) {
  if (slot.head == nullptr) {
    return;
  }
  Image* image = GetResImage(key);
  // An unknown key keeps the present head, so a speaker written without a suffix can go on with
  // the last face.
  if (image == nullptr) {
    return;
  }
  slot.head->image = image;
  const sVector2 top = TopMiddle(slot);
  FitQuad(*slot.head, top.x + slot.headOffsetX, top.y + slot.headOffsetY,
          static_cast<float>(image->GetWidth()), static_cast<float>(image->GetHeight()), slot.mirrored);
}

// The head is shifted, not refitted, so its size stays. With the top middle at (400, 200), an
// offset of (0, -30) and the head's middle at (300, 300), it moves by (100, -130).
void CMenuDialogs::PlaceHead(PersonageSlot& slot, float offsetX, float offsetY) {
  slot.headOffsetX = offsetX;
  slot.headOffsetY = offsetY;
  if (slot.head == nullptr) {
    return;
  }
  const sVector2 top = TopMiddle(slot);
  const sQuad& q = slot.head->quad;
  const sVector2 middle{(q.corners[0].x + q.corners[2].x) / 2, (q.corners[0].y + q.corners[2].y) / 2};
  slot.head->MoveBy(sVector2{top.x + offsetX - middle.x, top.y + offsetY - middle.y});
}

// The body moves by the difference from the tracked centre: from (200, 400) to (350, 400) is a
// shift of (150, 0). The head follows afterwards because PlaceHead reads the body's new top edge.
void CMenuDialogs::MovePersonage(PersonageSlot& slot, float x, float y) {
  if (slot.body != nullptr) {
    slot.body->MoveBy(sVector2{x - slot.centreX, y - slot.centreY});
  }
  slot.centreX = x;
  slot.centreY = y;
  PlaceHead(slot, slot.headOffsetX, slot.headOffsetY);
}

// The outlines do not move, so the centres stay valid. The head offset is not negated either: the
// head keeps its place over the body.
void CMenuDialogs::MirrorPersonage(PersonageSlot& slot) {
  slot.mirrored = !slot.mirrored;
  for (sObj* part : {static_cast<sObj*>(slot.body), static_cast<sObj*>(slot.head)}) {
    if (part != nullptr) {
      MirrorQuad(part->quad);
      part->animatedQuad = part->quad;
    }
  }
}

} // namespace Kivo
