/*
 * Lays picture sprites out one step apart along the bar; in a horizontal bar a pick glides them
 * until the picked one is centred or an end of the strip meets its outermost slot. ApplyProperties
 * derives the step and item size, so it has to run before AddItem, which uses both. SelectItem
 * only plans the glide and starts the grow and shrink animations; Update carries them out bit by
 * bit. A press counts only while the bar holds its parent's focus, which OnMouseMove obtains.
 */
#include "scene/sObjSlideBar.h"

#include "scene/AnimationLibrary.h"
#include "scene/DataArchive.h"
#include "scene/KindProperties.h"
#include "scene/ObjectFactory.h"
#include "scene/sListener.h"
#include "scene/UiKindSupport.h"

#include <algorithm>
#include <cmath>

namespace {

// Keys 0 and 5 are the ends of the six-key range. The first leaves the scale at KeyFrame's
// default, so the size runs from there to the given scale.
AnimationRecord BuildScaleAnimation(const char* name, float scale) {
  AnimationRecord record;
  record.name = name;
  record.keyCount = 6;
  record.rate = 30;
  record.playType = kPlayOnce;
  KeyFrame first;
  first.key = 0;
  first.cosine = true;
  KeyFrame last;
  last.key = 5;
  last.scaleX = last.scaleY = scale;
  last.cosine = true;
  record.frames = {first, last};
  return record;
}

} // namespace

AnimationRecord BuildSelectOnAnimation() {
  return BuildScaleAnimation("sel_on", 1.2f);
}

// The factor is 1 / 1.2, which undoes the growth of "sel_on": a width of 100 grown to 120 comes
// back to about 100.
AnimationRecord BuildSelectOffAnimation() {
  return BuildScaleAnimation("sel_off", 0.8333333f);
}

void sObjSlideBar::ApplyProperties() {
  visibleCount = 3;
  orientation = 0;
  itemWidth = 100.0f;
  for (const auto& [key, value] : properties) {
    if (ReadColourKey(*this, key, value)) {
      continue;
    }
    if (key == "_iNumPict") {
      visibleCount = DataToInt(value);
    } else if (key == "_sType") {
      if (value == "HOR") {
        orientation = 0;
      } else if (value == "VERT") {
        orientation = 1;
      }
    } else if (key == "_fWidthPic") {
      itemWidth = DataToFloat(value);
    } else if (key == "_fHeightPic") {
      itemHeight = DataToFloat(value);
    }
  }
  // A count below 1 would divide by zero or flip the strip: one item fits then.
  if (visibleCount < 1) {
    visibleCount = 1;
  }
  halfItemWidth = itemWidth / 2.0f;
  halfItemHeight = itemHeight / 2.0f;
  const float length =
      orientation == 0 ? quad.corners[2].x - quad.corners[0].x : quad.corners[2].y - quad.corners[0].y;
  // A horizontal bar 300 wide that shows 3 items has a step of 100.
  step = length / static_cast<float>(visibleCount);
  UpdateCenter();
}

void sObjSlideBar::ReleaseResources() {
  for (sObjSprite& item : items) {
    item.ReleaseResources();
  }
  items.clear();
}

bool sObjSlideBar::AddItem(std::string itemName, std::string imageKey) {
  Kivo::Image* image = GetResImage(imageKey);
  if (image == nullptr) {
    return false;
  }
  sObjSprite item;
  item.name = std::move(itemName);
  item.image = image;
  item.animations.push_back(BuildSelectOnAnimation());
  item.animations.push_back(BuildSelectOffAnimation());
  // The item's own ReleaseResources looks up this key to release the picture.
  item.properties.emplace_back("_keyImg", std::move(imageKey));
  items.push_back(item);
  // The list holds a copy, so the placing below has to work on that one and not on the local item.
  sObjSprite& added = items.back();
  const float w = itemWidth / 2.0f;
  const float h = itemHeight / 2.0f;
  // Built around the origin to match the centre of (0, 0); LayoutItems then moves it to its slot.
  added.quad = sQuad{{{-w, -h}, {w, -h}, {w, h}, {-w, h}}};
  added.center = sVector2{0.0f, 0.0f};
  LayoutItems();
  // Copied after the layout, so the animated shape starts at the slot and not at the origin.
  added.animatedQuad = added.quad;
  added.animatedCenter = added.center;
  return true;
}

// Puts every item back in its starting slot, which drops any earlier glide. Centres lie half a
// step in: with the left edge at 50 and a step of 100 they are 100, 200, 300.
void sObjSlideBar::LayoutItems() {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const float along = step / 2.0f + static_cast<float>(i) * step;
    const sVector2 point = orientation == 0 ? sVector2{quad.corners[0].x + along, center.y}
                                            : sVector2{center.x, quad.corners[0].y + along};
    items[i].SetCenter(point);
  }
}

void sObjSlideBar::SelectItem(int itemIndex) {
  if (items.empty() || itemIndex < 0 || itemIndex >= static_cast<int>(items.size())) {
    return;
  }
  // The selected index starts at 0, so hasSelection is what tells a first pick of item 0 from a
  // repeated one.
  if ((itemIndex == selected && hasSelection) || itemIndex > maxIndex) {
    return;
  }
  sObjSprite& item = items[static_cast<std::size_t>(itemIndex)];
  float d = center.x - item.center.x;
  if (static_cast<int>(items.size()) <= visibleCount) {
    // All of them fit: the row stays centred whichever is chosen.
    d = center.x - (items.front().center.x + items.back().center.x) / 2.0f;
  } else {
    // The strip may not pull its ends past the outermost slots. With a bar from 0 to 300, a step
    // of 100 and five items at 50 to 450, picking the last asks for -300; that would put it at
    // 150, short of 250, so the move becomes -200.
    const float right = quad.corners[2].x - step / 2.0f;
    const float left = quad.corners[0].x + step / 2.0f;
    const float lastX = items.back().center.x;
    const float firstX = items.front().center.x;
    if (lastX + d < right) {
      d = right - lastX;
    }
    if (firstX + d > left) {
      d = left - firstX;
    }
  }
  // Data that puts the items absurdly far apart still glides in a bounded number of updates.
  const int steps = step != 0.0f ? std::min(TruncateToInt(std::fabs(d / step)), 100000) : 0;
  // Longer moves take more updates, and the fixed 40 keeps the divisor above zero: -200 with a
  // step of 100 takes 42 updates of about -4.76 each.
  const int updates = steps + 40;
  scrollStep = d / static_cast<float>(updates);
  scrollLeft = updates;
  // ReleaseResources empties the list without resetting the index, so the index is checked before
  // use.
  if (hasSelection && selected >= 0 && selected < static_cast<int>(items.size())) {
    sObjSprite& previous = items[static_cast<std::size_t>(selected)];
    previous.StopAnimation();
    previous.PlayAnimation("sel_off");
  } else {
    hasSelection = true;
  }
  item.StopAnimation();
  item.PlayAnimation("sel_on");
  selected = itemIndex;
  if (listener != nullptr) {
    listener->OnSlideBarItem(name, item.name, 1);
  }
}

void sObjSlideBar::SelectItemByName(std::string itemName) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].name == itemName) {
      SelectItem(static_cast<int>(i));
      return;
    }
  }
}

void sObjSlideBar::SelectPrevious() {
  if (selected > 0) {
    SelectItem(selected - 1);
  }
}

void sObjSlideBar::SelectNext() {
  if (selected < static_cast<int>(items.size()) - 1) {
    SelectItem(selected + 1);
  }
}

// All four corners must lie in the bar, so an item that has partly slid out cannot be clicked.
bool sObjSlideBar::IsItemInside(const sObjSprite& item) {
  for (const sVector2& corner : item.quad.corners) {
    if (!IsPointInQuad(quad, corner.x, corner.y)) {
      return false;
    }
  }
  return true;
}

float sObjSlideBar::GetPosition() {
  const int count = static_cast<int>(items.size());
  return count < 2 ? 0.0f : static_cast<float>(selected) / static_cast<float>(count - 1);
}

int sObjSlideBar::GetItemCount() {
  return static_cast<int>(items.size());
}

void sObjSlideBar::Update(int updateCount) {
  if (!visible) {
    return;
  }
  if (scrollLeft > 0) {
    if (orientation == 0) {
      for (sObjSprite& item : items) {
        item.MoveBy(sVector2{scrollStep, 0.0f});
        // The animated shape is brought along, or it would stay behind at the old place.
        item.animatedQuad = item.quad;
        item.animatedCenter = item.center;
      }
    }
    --scrollLeft;
  }
  for (sObjSprite& item : items) {
    item.Update(updateCount);
  }
}

void sObjSlideBar::Draw(Kivo::Graphics* g) {
  for (sObjSprite& item : items) {
    item.Draw(g);
  }
}

void sObjSlideBar::OnMouseMove(int x, int y) {
  if (!visible || !IsPointInQuad(quad, static_cast<float>(x), static_cast<float>(y)) || parent == nullptr) {
    return;
  }
  if (parent->focusChild != nullptr && parent->focusChild->YieldFocus(this)) {
    return;
  }
  // Focus is taken directly only when nobody holds it; otherwise the holder decides through
  // YieldFocus.
  if (parent->focusChild == nullptr) {
    TakeFocus();
  }
}

bool sObjSlideBar::OnMouseDown(int x, int y, int clickCode) {
  if (parent == nullptr || parent->focusChild != this) {
    return false;
  }
  int found = -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (IsItemInside(items[i]) &&
        IsPointInQuad(items[i].quad, static_cast<float>(x), static_cast<float>(y))) {
      found = static_cast<int>(i);
      break;
    }
  }
  // A press between items is still consumed while the bar has the focus.
  if (found < 0) {
    return true;
  }
  // Click code 2 reports the item already selected, whichever item was hit, and starts no glide.
  if (clickCode == 2) {
    if (listener != nullptr && selected >= 0 && selected < static_cast<int>(items.size())) {
      listener->OnSlideBarItem(name, items[static_cast<std::size_t>(selected)].name, 2);
    }
    return true;
  }
  SelectItem(found);
  return true;
}

KIVO_REGISTER_OBJECT_KIND(12, sObjSlideBar)
