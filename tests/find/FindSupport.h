// A level in memory for the hidden-object kinds: game sprites of test pictures at chosen places,
// the "finded" animation in the library, and a clock that updates the objects and then the kind.
#pragma once

#include "../scenefx/SceneFxSupport.h"
#include "../scenekinds/SceneKindsSupport.h"

#include "game/minigames/cObjMiniBase.h"
#include "scene/AnimationLibrary.h"
#include "scene/GameRandom.h"
#include "scene/sObjGameSprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class FindLevel : public ::testing::Test {
protected:
  void SetUp() override {
    SeedRand(3);
    // A 20x20 picture whose right half is transparent: clicks at x + 15 miss it.
    AddResource("half", Picture(20, 20, [](int x, int) { return x < 10 ? 0xFF3070C0u : 0u; }));
    AddResource("tall", Picture(30, 100, [](int, int) { return 0xFFC07030u; }));
    AnimationRecord finded;
    finded.name = "finded";
    finded.keyCount = 4;
    finded.rate = 8;
    for (int i = 0; i < 4; ++i) {
      KeyFrame frame;
      frame.key = i;
      frame.scaleX = frame.scaleY = i % 2 == 1 ? 1.3f : 1.0f;
      finded.frames.push_back(frame);
    }
    gAnimationLibrary.push_back(finded);
    root = std::make_unique<sObj>();
    root->name = "Level_test";
    scene.push_back(root.get());
  }
  void TearDown() override {
    gAnimationLibrary.clear();
    gResourceRecords.clear();
    gClockFreeze = false;
  }

  void Property(const std::string& key, const std::string& value) {
    root->properties.push_back({key, value});
  }

  sObjGameSprite* Item(const std::string& name, float x, float y, PropertyList extra = {{"_iGroup", "1"}},
                       const std::string& picture = "half") {
    auto item = std::make_unique<sObjGameSprite>();
    item->name = name;
    item->typeCode = 7;
    item->properties = {{"_keyImg", picture}};
    item->properties.insert(item->properties.end(), extra.begin(), extra.end());
    item->ApplyProperties();
    const float w = static_cast<float>(item->image->GetWidth());
    const float h = static_cast<float>(item->image->GetHeight());
    item->quad = sQuad{{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}};
    item->UpdateCenter();
    item->animatedQuad = item->quad;
    scene.push_back(item.get());
    owned.push_back(std::move(item));
    return owned.back().get();
  }

  // One update of the level screen: the objects, then the kind.
  void Run(cObjMiniBase& kind, int updates) {
    for (int i = 0; i < updates; ++i) {
      for (sObj* object : scene) {
        object->Update(i);
      }
      kind.Update(i);
    }
  }
  // Updates until the condition holds; false when it does not within the limit.
  template <class Condition> bool RunUntil(cObjMiniBase& kind, Condition done, int limit = 3000) {
    for (int i = 0; i < limit && !done(); ++i) {
      Run(kind, 1);
    }
    return done();
  }
  static void Click(cObjMiniBase& kind, const sObjGameSprite* item) {
    kind.OnMouseDown(static_cast<int>(item->quad.corners[0].x) + 2,
                     static_cast<int>(item->quad.corners[0].y) + 2, 1);
  }
  static void ClickTransparent(cObjMiniBase& kind, const sObjGameSprite* item) {
    kind.OnMouseDown(static_cast<int>(item->quad.corners[0].x) + 15,
                     static_cast<int>(item->quad.corners[0].y) + 5, 1);
  }

  std::unique_ptr<sObj> root;
  std::vector<std::unique_ptr<sObjGameSprite>> owned;
  Scene scene;
  Scene hud;
};
