// A strip of picture items one step apart along the bar's quad: a click picks one, the strip
// glides so that it comes into view, the picked item grows and the previous one shrinks back, and
// the pick is reported to the listener.
#pragma once

#include "scene/sObjSprite.h"

#include <string>
#include <vector>

class sObjSlideBar : public sObj {
public:
  int visibleCount = 3;
  int orientation = 0; // 0 horizontal, 1 vertical
  float itemWidth = 100.0f;
  float itemHeight = 0.0f;
  float halfItemWidth = 0.0f;
  float halfItemHeight = 0.0f;
  float step = 0.0f; // between item centres
  float scrollStep = 0.0f;
  int scrollLeft = 0; // updates of gliding left
  int selected = 0;
  int maxIndex = 0;
  bool hasSelection = false;
  std::vector<sObjSprite> items;

  void ApplyProperties() override;
  void ReleaseResources() override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseMove(int x, int y) override;
  bool OnMouseDown(int x, int y, int clickCode) override;
  void Update(int updateCount) override;
  ~sObjSlideBar() override = default;
  // False when the image key names no image.
  virtual bool AddItem(std::string itemName, std::string imageKey);
  virtual void LayoutItems();
  virtual void SelectItem(int itemIndex);
  virtual void SelectItemByName(std::string itemName);
  virtual void SelectPrevious();
  virtual void SelectNext();
  virtual bool IsItemInside(const sObjSprite& item);
  // selected / (count - 1); 0 with fewer than two items.
  virtual float GetPosition();
  virtual int GetItemCount();
};

// The grow and shrink-back animations of a picked item.
AnimationRecord BuildSelectOnAnimation();
AnimationRecord BuildSelectOffAnimation();
