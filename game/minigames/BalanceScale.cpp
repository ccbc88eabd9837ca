/*
 * Runs a balance puzzle in which weights are dragged onto two pans until their totals match. Load
 * checks the puzzle, ties its scene objects to a node tree of root, stand, beam and pans, and
 * queues the follow-up puzzles. The mouse handlers move weight nodes between root and the pans and
 * turn the beam; the stand rocks after it, and only when that ends can the puzzle count as
 * balanced. Transformed nodes are projected onto their sprites through the bindings. Update then
 * sets won, or starts the fade at whose end the next puzzle replaces the scene.
 */
#include "game/minigames/BalanceScale.h"

#include "framework/StringUtils.h"
#include "game/GameApp.h"
#include "game/GameGlobals.h"
#include "game/minigames/LevelNumbers.h"
#include "game/ResourceIds.h"
#include "render/Image.h"
#include "scene/AnimationLibrary.h"
#include "scene/DataArchive.h"
#include "scene/sObj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

constexpr float kMaxWeight = 10000.0f;

// A weight's value, 1 when it has none; the check of the puzzle has named a bad one.
float WeightOf(const Scene& scene, const sObj* object, std::vector<std::string>& refusals) {
  float weight = 1.0f;
  ReadLevelNumber(refusals, scene.empty() ? nullptr : scene.front(), object, "_fWeight", 0.001f, kMaxWeight,
                  weight);
  return weight;
}

// Whether the weights can lie on two pans with totals less than a tenth apart, as the balance asks.
bool SplitsEvenly(const std::vector<float>& weights) {
  // In hundredths; every reachable difference between the pans.
  std::set<long long> differences{0};
  for (float w : weights) {
    // Whole hundredths keep the sums exact. Weights 1, 2 and 3 give the differences {100}, then
    // {100, 300}, then {0, 200, 400, 600}; the 0 means they split.
    const long long units = std::llround(static_cast<double>(w) * 100.0);
    std::set<long long> next;
    for (long long d : differences) {
      next.insert(d + units);
      // Which pan is heavier does not matter, so the absolute value is enough and keeps the set
      // smaller.
      next.insert(std::llabs(d - units));
    }
    differences = std::move(next);
    // The set can double with each weight; this bound limits time and memory.
    if (differences.size() > (1u << 20)) {
      return true; // too many to follow: taken as splittable
    }
  }
  // The set is sorted, so the first entry is the smallest difference; 10 hundredths are the 0.1
  // that IsBalanced allows.
  return *differences.begin() < 10;
}

} // namespace

// Builds the fixed part of the tree: the beam hangs on the stand and the pans on the beam, so a
// swing of the stand carries them all. The positions set here hold until SetupPuzzle takes those
// of the scene.
BalanceScale::BalanceScale() {
  root.tag = kRootTag;
  beam.tag = kBeamTag;
  stand.tag = kStandTag;
  beam.beamSpeed = 1.0f;
  root.AddChild(&stand);
  stand.x = 320.0f;
  stand.y = 100.0f;
  stand.AddChild(&beam);
  for (int i = 0; i < 2; ++i) {
    pans[i].tag = kPanTags[i];
    pans[i].x = i == 0 ? -229.0f : 229.0f;
    pans[i].pivotY = 183.0f;
    pans[i].listener = this;
    beam.AddChild(&pans[i]);
  }
  beam.processListener = this;
  stand.processListener = this;
  beam.listener = this;

  fader.name = "fader";
  fader.red = fader.green = fader.blue = 0;
  // Starts transparent; the quad covers 680 by 600 once a fade raises its alpha.
  fader.alpha = 0;
  fader.quad.corners[0] = {0.0f, 0.0f};
  fader.quad.corners[1] = {680.0f, 0.0f};
  fader.quad.corners[2] = {680.0f, 600.0f};
  fader.quad.corners[3] = {0.0f, 600.0f};
  fader.UpdateCenter();
  fader.animatedQuad = fader.quad;
  fader.UpdateAnimatedCenter();
  for (const char* name : {"fade_in", "fade_out"}) {
    // An animation that is not loaded is left out, and the code that plays it asks HasAnimation
    // first.
    if (AnimationRecord* record = FindLoadedAnimation(name)) {
      fader.animations.push_back(*record);
    }
  }
  fader.SetListener(this);
}

// The level must not be null and has to outlive its use here, since only the pointer is kept. An
// empty scene still gets its refusals but queues no puzzles.
void BalanceScale::Load(Scene* level) {
  levelScene = level;
  refusals.clear();
  CheckPuzzle(*levelScene, "", refusals);
  SetupPuzzle();
  puzzles.clear();
  if (levelScene->empty()) {
    return;
  }
  for (int i = 1;; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "_sLev_%d", i);
    const std::string name = GetProperty(levelScene->front(), key);
    // The list ends at the first number with no name or no such scene, so a gap hides the entries
    // after it.
    if (name.empty() || !HasScene(name)) {
      break;
    }
    puzzles.push_back(name);
    // Its objects as stored: building them would take pictures the shown puzzle shares.
    std::vector<ParsedObjectRecord> records;
    ReadSceneRecords(name, records);
    std::vector<std::unique_ptr<sObj>> owned;
    Scene puzzle;
    for (const ParsedObjectRecord& record : records) {
      auto object = std::make_unique<sObj>();
      object->name = record.name;
      object->properties = record.properties;
      puzzle.push_back(object.get());
      // The scene holds bare pointers; owned keeps the objects alive until the check is over.
      owned.push_back(std::move(object));
    }
    CheckPuzzle(puzzle, "puzzle \"" + name + "\": ", refusals);
  }
}

void BalanceScale::CheckPuzzle(const Scene& scene, const std::string& prefix,
                               std::vector<std::string>& refusals) {
  bool pans[2] = {false, false};
  std::vector<float> weights;
  std::vector<std::string> found;
  for (const sObj* object : scene) {
    if (StartsWith(object->name, "sprWeight")) {
      weights.push_back(WeightOf(scene, object, found));
    } else if (object->name == "sprPan0" || object->name == "sprPan1") {
      // The last character gives the index: "sprPan1" marks entry 1.
      pans[object->name.back() - '0'] = true;
    }
  }
  for (const std::string& why : found) {
    refusals.push_back(prefix + why);
  }
  if (!pans[0] || !pans[1]) {
    refusals.push_back(prefix + "no pans \"sprPan0\" and \"sprPan1\"");
  }
  if (weights.empty()) {
    // The split is tested only when all weights were read without complaint, because a replaced
    // value would make the answer meaningless.
    refusals.push_back(prefix + "no weights \"sprWeight...\"");
  } else if (found.empty() && !SplitsEvenly(weights)) {
    refusals.push_back(prefix + "the weights cannot be split into two equal halves");
  }
}

// The difference of the totals is used directly as the angle: 12 against 5 gives 7, while 50
// against 0 is held at 30.
float BalanceScale::TargetAngle() const {
  const float d = pans[0].weightTotal - pans[1].weightTotal;
  return std::clamp(d, -30.0f, 30.0f);
}

bool BalanceScale::IsBalanced() const {
  if (!atRest) {
    return false;
  }
  const float a = TargetAngle();
  if (!(a > -0.1f && a < 0.1f)) {
    return false;
  }
  // Two empty pans also differ by 0, so a weight that still lies elsewhere has to rule the balance
  // out.
  return std::none_of(weights.begin(), weights.end(), [this](const CWeightNode& w) { return !OnPan(w); });
}

void BalanceScale::AddWeight(sObj* object) {
  // The root and the bindings keep this node's address, so weights must be a container that leaves
  // its elements in place as it grows.
  CWeightNode& weight = weights.emplace_back();
  weight.tag = kWeightTag;
  std::vector<std::string> named; // the check of the puzzle has reported them
  weight.weight = WeightOf(*levelScene, object, named);
  weight.listener = this;
  const Kivo::Image* image = ObjectImage(object);
  const int height = image != nullptr ? image->GetHeight() : 0;
  weight.pivotX = 0.0f;
  // Puts the node's origin half a height below the sprite's center: center y 200 and height 40
  // give pivotY -20 and y 220. An odd height rounds away from zero, 41 to -21.
  weight.pivotY = static_cast<float>((-height) >> 1);
  weight.x = object->center.x - weight.pivotX;
  weight.y = object->center.y - weight.pivotY;
  // A weight dropped beside the pans returns to this place.
  weight.homeX = weight.x;
  weight.homeY = weight.y;
  root.AddChild(&weight);
  bindings.Add(&weight, object);
}

void BalanceScale::SetupPuzzle() {
  for (sObj* object : *levelScene) {
    const std::string& name = object->name;
    if (StartsWith(name, "sprWeight")) {
      AddWeight(object);
    }
    if (StartsWith(name, "sprBeam")) {
      // The pans below are measured from this point, so the beam object has to come before them in
      // the scene.
      stand.x = object->center.x;
      stand.y = object->center.y;
      bindings.Add(&beam, object);
    }
    if (StartsWith(name, "sprPan")) {
      // Pans other than 0 and 1 have no node and stay as the scene put them.
      const long n = std::strtol(name.c_str() + 6, nullptr, 10);
      if (n != 0 && n != 1) {
        continue;
      }
      CPanNode& pan = pans[n];
      bindings.Add(&pan, object);
      pan.pivotY = object->center.y - stand.y;
      pan.x = object->center.x - stand.x;
      pan.y = 0.0f;
      std::vector<std::string> named;
      ReadLevelNumber(named, levelScene->front(), object, "_fPanBottom", -kMaxLevelCoordinate,
                      kMaxLevelCoordinate, pan.bottom);
    }
  }
  root.SetDirty();
}

// Detaches the weight nodes from everything that points at them before they are destroyed; the
// stand, beam and pans stay for the next puzzle.
void BalanceScale::ClearPuzzle() {
  for (CPanNode& pan : pans) {
    for (CSceneNode* child : pan.children) {
      // Without this the loop below would ask the pan to remove a child it has already dropped.
      child->parent = nullptr;
    }
    pan.children.clear();
    pan.weightTotal = 0.0f;
  }
  bindings.Clear();
  for (CWeightNode& weight : weights) {
    if (weight.parent != nullptr) {
      weight.parent->RemoveChild(&weight);
    }
  }
  weights.clear();
  dragged = nullptr;
}

// The new objects go into the same Scene, so levelScene stays valid. From the deletion until
// ClearPuzzle the bindings still name the old sprites, so no node may be projected in between.
void BalanceScale::LoadPuzzle(const std::string& sceneName) {
  DeleteScene(*levelScene);
  LoadScene(sceneName, *levelScene);
  OnPuzzleLoaded();
  ClearPuzzle();
  SetupPuzzle();
}

CWeightNode* BalanceScale::PickWeight(int x, int y) {
  // Goes backwards, so where weights overlap the one added last is taken.
  for (auto it = weights.rbegin(); it != weights.rend(); ++it) {
    const NodeSpriteBinding* binding = bindings.Find(&*it);
    if (binding != nullptr && HitTestBoundSprite(*binding, x, y)) {
      return &*it;
    }
  }
  return nullptr;
}

CPanNode* BalanceScale::PanAt(int x, int y) {
  for (CPanNode& pan : pans) {
    const NodeSpriteBinding* binding = bindings.Find(&pan);
    if (binding != nullptr &&
        IsPointInQuad(binding->sprite->quad, static_cast<float>(x), static_cast<float>(y))) {
      return &pan;
    }
  }
  return nullptr;
}

void BalanceScale::OnMouseDown(int x, int y) {
  dragged = PickWeight(x, y);
  if (dragged == nullptr) {
    return;
  }
  if (OnPan(*dragged)) {
    auto* pan = static_cast<CPanNode*>(dragged->parent);
    pan->RemoveChild(dragged);
    // The total has to follow the child list, because TargetAngle reads only the totals.
    pan->weightTotal -= dragged->weight;
    beam.RotateToAtSpeed(TargetAngle());
    // The old x and y were relative to the pan; under root the weight starts at the cursor, so its
    // drag offset below becomes 0.
    dragged->x = static_cast<float>(x);
    dragged->y = static_cast<float>(y);
    dragged->SetDirty();
    root.AddChild(dragged);
  }
  if (dragged->parent == &root) {
    // Keeps the grabbed point under the cursor: a node at 200 pressed at 190 gets offset 10.
    dragOffsetX = dragged->x - static_cast<float>(x);
    dragOffsetY = dragged->y - static_cast<float>(y);
  }
  PlayClick();
}

void BalanceScale::OnMouseMove(int x, int y) {
  // Outside the drag area the weight stays at its last position but remains held.
  if (dragged == nullptr || x < dragX || y < dragY || x >= dragX + dragWidth || y >= dragY + dragHeight) {
    return;
  }
  dragged->x = static_cast<float>(x) + dragOffsetX;
  dragged->y = static_cast<float>(y) + dragOffsetY;
  dragged->SetDirty();
}

void BalanceScale::OnMouseUp(int x, int y) {
  if (dragged == nullptr) {
    return;
  }
  if (CPanNode* pan = PanAt(x, y)) {
    root.RemoveChild(dragged);
    pan->AddChild(dragged);
    pan->weightTotal += dragged->weight;
    // Turns the cursor into an offset from the pan: x 400 over a pan at 380 gives 20.
    dragged->x = static_cast<float>(x) - pan->world.m[0][2];
    dragged->y = pan->bottom;
    dragged->SetDirty();
    beam.RotateToAtSpeed(TargetAngle());
    // Holds the win back until the beam and then the stand have stopped. Lifting a weight needs no
    // such reset, as a weight off the pans already fails IsBalanced.
    atRest = false;
  } else {
    // The weight is a child of root here, even if it came from a pan, so its home position applies
    // directly.
    dragged->x = dragged->homeX;
    dragged->y = dragged->homeY;
    dragged->SetDirty();
  }
  dragged = nullptr;
  PlayClick();
}

// Chains the two movements: the end of the beam's turn starts the stand's swing, and the end of
// that swing sets atRest. The casts compare against the base part that the event delivers.
void BalanceScale::OnProcessEvent(zkt::time_process<int>* process, int event, int) {
  if (event != zkt::kProcessStopped) {
    return;
  }
  if (process == static_cast<zkt::time_process<int>*>(&beam)) {
    // The stand rocks the way the beam last moved.
    stand.Swing(beam.speed, kSwingTicks);
  } else if (process == static_cast<zkt::time_process<int>*>(&stand)) {
    atRest = true;
  }
}

void BalanceScale::OnNodeTransformed(CSceneNode* node) {
  bindings.ProjectNode(node);
}

void BalanceScale::Update(int updateCount) {
  fader.Update(updateCount);
  root.UpdateTransform();
  // A running fade also returns here; otherwise the still balanced puzzle would start the fade
  // again on each update.
  if (won || !IsBalanced() || fader.currentAnimation != nullptr) {
    return;
  }
  if (puzzles.empty()) {
    won = true;
  } else if (fader.HasAnimation("fade_in")) {
    fader.PlayAnimation("fade_in");
  } else {
    // Without the fade the next puzzle comes at once.
    HandleAnimationEnd("fader", "fade_in");
  }
}

// Swaps in the next puzzle when the fade-in has ended, then uncovers it. The end of "fade_out" and
// an empty queue are ignored, so front() is not called on an empty list.
void BalanceScale::HandleAnimationEnd(const std::string& objectName, const std::string& animationName) {
  if (objectName != "fader" || animationName != "fade_in" || puzzles.empty()) {
    return;
  }
  // A copy, because erase destroys the string in the queue.
  const std::string next = puzzles.front();
  puzzles.erase(puzzles.begin());
  LoadPuzzle(next);
  if (fader.HasAnimation("fade_out")) {
    fader.PlayAnimation("fade_out");
  }
}

void BalanceScale::OnAnimationEnd(std::string objectName, std::string animationName) {
  HandleAnimationEnd(objectName, animationName);
}

void BalanceScale::PlayClick() {
  // gGameApp starts out null, and without an application the puzzle works silently.
  if (gGameApp != nullptr) {
    gGameApp->PlaySound(SoundById(ResId::SOUND_BTN_CLK));
  }
}
