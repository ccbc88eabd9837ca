// The interface kinds inside the running application on the headless host: a layout compiled by
// the scene compiler and loaded with its pictures, a widget that hands the widget manager's input
// to the objects as a screen does, input injected through the host, updates run on demand and
// the presented frame read back.
#pragma once

#include "BlockFont.h"

#include "framework/KivoAppBase.h"
#include "framework/Widget.h"
#include "render/ImageFont.h"
#include "scene/DataArchive.h"
#include "scene/Scene.h"
#include "scene/sListener.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class sObj;

// Records every event as one line, in order.
class EventLog : public sListener {
public:
  std::vector<std::string> events;

  void OnButtonPressed(std::string buttonName) override;
  void OnCheckChanged(std::string checkName, int checked) override;
  void OnValueChanged(std::string progressName, float value) override;
  void OnListItem(std::string listName, std::string itemText) override;
  void OnSlideBarItem(std::string slideBarName, std::string itemName, int how) override;
  std::vector<std::string> Take();
};

// Hands input to the objects of one Scene the way a screen does: moves (and drags) to every
// object with the leave pass after each, presses, releases and the wheel to the focus child of
// the first object, keys and characters to every object.
class SceneWidget : public Kivo::Widget {
public:
  Scene* scene = nullptr;
  int updates = 0;

  void Update() override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseDrag(int x, int y) override;
  void OnMouseDownCode(int x, int y, int clickCode) override;
  void OnMouseUpCode(int x, int y, int clickCode) override;
  void OnMouseWheel(int delta) override;
  void OnKeyDown(int key) override;
  void OnKeyUp(int key) override;
  void OnKeyChar(char character) override;

private:
  sObj* FocusChild() const;
};

// One textured or filled quad that Direct3D was asked to draw, in screen pixels.
struct DrawnQuad {
  float left, top, right, bottom;
  float uLeft, uRight;  // texture coordinates across
  std::uint32_t colour; // 0xAARRGGBB the quad was tinted or filled with
};

struct Picture {
  std::string key;
  int columns;
  int width; // of the whole sheet
  int height;
  std::vector<std::uint32_t> columnColours; // 0xRRGGBB per column, opaque
};

class UiApp : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the pictures, compiles the description with a resource entry for each, loads the
  // layout and attaches the widget as listener owner.
  void Load(const std::string& objects, const std::vector<Picture>& pictures = {});
  sObj* Find(const std::string& name) const;
  template <class Kind> Kind* Get(const std::string& name) const {
    Kind* object = dynamic_cast<Kind*>(Find(name));
    EXPECT_NE(object, nullptr) << name;
    return object;
  }

  // Host input, in the window's client coordinates, then the application's pump.
  void Move(int x, int y);
  void Press(int x, int y, int button = 1);
  void Release(int x, int y, int button = 1);
  void Click(int x, int y, int button = 1);
  void DoubleClick(int x, int y);
  void Wheel(int x, int y, int notches);
  void Key(int virtualKey);
  void Type(const std::string& utf8);
  void Pump();
  void RunUpdates(int count);

  // Draws the whole widget tree, presents it and reads back what the window shows (0xRRGGBB),
  // keeping the quads handed to Direct3D on the way: the headless stand-in records them but
  // shows only the plain 2D drawing (text, fills, blits).
  void Frame();
  // Quads of the last frame whose box lies within a pixel of the given one.
  std::vector<DrawnQuad> QuadsAt(float left, float top, float right, float bottom) const;
  // Column, from 1, of a grid picture `width` pixels wide that the quad shows.
  static int ColumnShown(const DrawnQuad& quad, int width, int columns);
  std::uint32_t At(int x, int y) const;
  // Pixels of the rectangle whose colour is within a few steps of `rgb`.
  int Count(int x, int y, int width, int height, std::uint32_t rgb) const;

  class App : public Kivo::KivoAppBase {
  public:
    App();
  };

  App app;
  SceneWidget widget;
  EventLog log;
  Scene scene;
  std::unique_ptr<Kivo::ImageFont> font;
  std::filesystem::path folder;
  std::filesystem::path previousFolder;
  std::vector<std::uint32_t> frame;
  std::vector<DrawnQuad> quads;
  int frameWidth = 0;
  int frameHeight = 0;
  int clientX = 0;
  int clientY = 0;
};
