// "find_list_mask": the side list shows the silhouettes of the wanted items, a few at a time; a
// click on an item in the picture sends it flying into its list position. The other two list
// kinds ("find_list_text", "find_list_object") build on its queues and list.
#pragma once

#include "game/minigames/cObjMiniBase.h"
#include "game/minigames/FindItems.h"

#include <vector>

class sObjGameSprite;

class cObjGameMini : public cObjMiniBase {
public:
  int listLength = 3;
  int itemsToFind = 5;
  int foundCount = 0;
  std::vector<sObjGameSprite*> ordinaryQueue;
  std::vector<sObjGameSprite*> staticQueue;
  std::vector<ListSlot> list;
  float listX = 739.0f;
  float listY = 160.0f;
  sObj* collectedSound = nullptr; // "soundCollected"
  int travelSteps = 0;            // every third one leaves a trail

  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override;
  void OnMouseDown(int x, int y, int clickCode) override;
  void Load(Scene* level, Scene* hud) override;
  float GetItemsText(const char* format, std::string& text) override;
  bool HasHint() override { return true; }
  bool HasPanel2() override { return true; }
  bool HasItemsCounter() override { return true; }
  std::uint8_t GetHintPos(sVector2& first, sVector2& second) override;

  virtual void FillSlot(ListSlot& slot);
  void RemoveSlot(int index);
  virtual void GlideSlot(sQuad& quad, float y);
  // One step of a found item travelling to its position.
  virtual void FlyToSlot(ListSlot& slot);
  virtual void MorphToSlot(ListSlot& slot);
  bool AnySlotFilled() const;

protected:
  enum class Variant { Mask, Text, Object };
  explicit cObjGameMini(Variant kind) : variant(kind) {}

public:
  cObjGameMini() : cObjGameMini(Variant::Mask) {}

protected:
  Variant variant;

  // The next item to list, or none: ordinary ones first, static ones one at a time after them.
  sObjGameSprite* TakeNextItem();
  // Box of the listed item's picture, fitted between the size bounds, centred on list x.
  sQuad FittedBox(const sObjGameSprite* item, float top) const;
  void DrawSceneObjects(Kivo::Graphics* g);
  // The list's gliding and travelling for the first two kinds.
  void UpdateList();
};
