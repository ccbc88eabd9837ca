// The fishing game's play: a carriage that travels along the top of an aquarium with a hook on a
// line. A click sends the carriage out, a second one stops it and drops the hook, which brings up
// the first fish or stone it touches; at home a numbered stone is carried off and its number flies
// to the next slot, a wrong stone dissolves and a fish swims off again. Fish flee from the pointer.
// The mini-game kind holds one and forwards its slots to it.
#pragma once

#include "game/minigames/HangingNodes.h"
#include "game/minigames/MoveNodes.h"
#include "game/minigames/NodeSpriteBinding.h"
#include "game/minigames/RotatorNodes.h"
#include "scene/Scene.h"

#include <list>
#include <string>
#include <vector>

class sObjSound;

class FishingTank : public zkt::time_process_listner<int>, public CSceneNodeListener {
public:
  enum Tags { kRootTag = 0, kCatchTag = 1, kFishTag = 2, kStoneTag = 3 };
  enum ArmState { kIdle = 0, kOutbound = 1, kReturning = 2, kReturningWithCatch = 3 };
  static constexpr std::uint8_t kStoneTaken = 2;
  static constexpr std::uint8_t kStoneWanted = 4;
  static constexpr int kCarriageTicks = 500;
  static constexpr int kHookTicks = 400;
  static constexpr int kSwingStepTicks = 50;
  static constexpr float kDeliverySpeed = 2.0f;
  static constexpr float kSinkSpeed = 1.0f;

  sObj* numberSlots[4] = {};
  sObjSound* soundHorizontal = nullptr;
  sObjSound* soundVertical = nullptr;
  BindingMap bindings;
  CSceneNode root;
  CArmNode carriage;
  CSwingNode hookSwing;
  CThreadNode thread;
  CArmNode hookArm;
  CSceneNode hook;
  CSceneNode catchPoint;
  std::list<CStoneNode> stones; // pointers into the lists stay valid
  std::list<CFishNode> fishes;
  int wantedCount = 0;
  int deliveredCount = 0;
  FloatRect swimArea{10.0f, 150.0f, 580.0f, 300.0f};
  CMoveNode deliveryCarrier;
  CMoveNode numberCarrier;
  bool won = false;
  Scene* levelScene = nullptr; // not owned

  FishingTank();
  FishingTank(const FishingTank&) = delete;
  FishingTank& operator=(const FishingTank&) = delete;
  virtual ~FishingTank() = default;

  void Load(Scene* level);
  // Why the level cannot be won, as Load found it.
  std::vector<std::string> refusals;
  void Update(int updateCount);
  void OnMouseMove(int x, int y);
  void OnMouseDown(int x, int y, int clickCode);

  void AddStone(sObj* object);
  void AddFish(sObj* object);
  void ScareFish(int x, int y);
  CFishNode* FishAt(int x, int y);
  CStoneNode* StoneAt(int x, int y);
  void CatchFish(CFishNode* fish);
  void CatchStone(CStoneNode* stone);
  void OnHookBottom();
  void OnHookUp();
  void TurnBack();
  void OnCarriageHome();
  bool IsFree(const CSceneNode& node) const { return node.parent != nullptr && node.parent->tag == kRootTag; }

  void OnProcessEvent(zkt::time_process<int>* process, int event, int parameter) override;
  void OnNodeTransformed(CSceneNode* node) override;

protected:
  virtual void PlayGameSound(int resourceId);

private:
  void HangOnHook(CSceneNode* node, int soundId);
  void ShowHandCel(int column);
  void OnDeliveryArrived();
  void OnNumberArrived();
};
