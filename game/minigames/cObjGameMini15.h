// "quest": loose objects fly to their places, inventory items are picked up and used in order on
// parts of the scene, which open further parts, until the final object is clicked. The game
// sprites' groups give the roles: 1 a loose object, 3 a part that needs items or a plain click,
// 4 an inventory item; their keys name what they open, need and show.
#pragma once

#include "game/minigames/cObjMiniBase.h"
#include "scene/sObjText.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class sObjGameSprite;
class sObjEff;

struct QuestElement {
  sObjGameSprite* object = nullptr;
  bool final = false;
  bool active = true;
  bool appearPending = false;
  bool endPending = false;
  int disabled = 0;
  bool byHand = false;
  std::vector<QuestElement*> needs;
  std::vector<QuestElement*> opens;
  std::vector<sObj*> shows;
  std::vector<QuestElement*> ends;
  std::vector<sObjGameSprite*> targets;
  sObj* place = nullptr;
  sObjText label;
  std::vector<sObjEff*> effects;
  sObj* sound = nullptr;
  sVector2 effectOffset;
  sVector2 effectPoint;
};

struct QuestCollectible {
  sObjGameSprite* item = nullptr;
  sObj* target = nullptr;
  QuestElement* element = nullptr;
};

class cObjGameMini15 : public cObjMiniBase {
public:
  // Stable addresses: elements point at each other.
  std::vector<std::unique_ptr<QuestElement>> elements;
  std::vector<QuestCollectible> collectibles;
  sVector2 pointer;
  QuestElement* held = nullptr;
  QuestElement* hovered = nullptr;
  QuestElement* finalElement = nullptr;
  std::uint8_t endPhase = 0; // 0 playing, 1 waiting for the final element, 2 final element sparkling
  bool hintAvailable = true;
  std::vector<sObjText*> labels;
  CountdownTimer endTimer{2.0f, 0.0f, 0.01f};
  sObj* collectedSound = nullptr; // "soundCollected"
  sObj* appearEffect = nullptr;   // "effSprAppear"
  sObj* lastCamera = nullptr;     // "cameraLast"
  bool endWithoutClick = false;
  int trailCounter = 0;

  ~cObjGameMini15() override;
  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseUp(int x, int y, int clickCode) override;
  void OnMouseDown(int x, int y, int clickCode) override;
  void Load(Scene* level, Scene* hud) override;
  bool HasHint() override { return hintAvailable; }
  bool HasPanel2() override { return true; }
  std::uint8_t GetHintPos(sVector2& first, sVector2& second) override;

  void ReadElement(QuestElement& element);
  QuestElement* FindElement(const std::string& name);
  QuestElement* ElementAt(sVector2 point);
  QuestCollectible* CollectibleAt(sVector2 point);
  void OpenElement(QuestElement& element);
  void CollectorArrived(QuestElement* element);
  void EmitAppearEffect(sObj* object);
  void FlyCollectible(QuestCollectible& collectible);
  void StartHoverSparkles(QuestElement& element);
  void StopHoverSparkles(QuestElement& element);
  void RunFinalSequence();
  bool AnythingLeftToOpen() const;
};
