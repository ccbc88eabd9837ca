// Test doubles for the widget toolkit: an application, a font, a recording destination image and
// a widget that logs what the tree and the manager do to it.
#pragma once

#include "framework/AppServices.h"
#include "framework/Widget.h"
#include "framework/WidgetManager.h"
#include "render/Font.h"
#include "render/Graphics.h"
#include "render/Image.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Kivo {

// Lets tests drive the widget tree and its manager and read back what happened as plain data.
// ManagerFixture joins a FakeApp, a WidgetManager and one shared log; its widgets append strings
// to that log, and Take hands over the entries gathered so far. RecordingImage turns image calls
// into DrawOp values, while TestFont turns text into TextDraw entries. GoogleTest finds the
// PrintTo overloads by argument-dependent lookup, so they must stay in the namespace of Rect and
// Color to give readable failure messages.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.mX << ", " << r.mY << ", " << r.mWidth << ", " << r.mHeight << ")";
}

inline void PrintTo(const Color& c, std::ostream* os) {
  *os << "(" << c.mRed << ", " << c.mGreen << ", " << c.mBlue << ", " << c.mAlpha << ")";
}

} // namespace Kivo

namespace widget_test {

using Log = std::vector<std::string>;

class FakeApp : public Kivo::AppServices {
public:
  std::vector<int> cursorKinds;
  bool hardware3D = false;
  int pumpSteps = 0;
  // What each pump step does; returns whether the pump goes on.
  std::function<bool()> onPumpStep = [] { return true; };
  std::vector<int> closedDialogs;
  std::vector<std::pair<int, int>> dialogButtonsDown;
  std::vector<std::pair<int, int>> dialogButtonsClicked;

  void SetCursorKind(int kind) override { cursorKinds.push_back(kind); }
  bool IsHardware3DOn() const override { return hardware3D; }
  // The count goes up before the callback runs, so the callback sees 1 during the first step. The
  // bool pointer is left untouched.
  bool PumpStep(bool*) override {
    ++pumpSteps;
    return onPumpStep();
  }
  bool CloseDialog(int dialogId) override {
    closedDialogs.push_back(dialogId);
    return true;
  }
  void OnDialogButtonDown(int dialogId, int buttonId) override {
    dialogButtonsDown.emplace_back(dialogId, buttonId);
  }
  void OnDialogButtonClicked(int dialogId, int buttonId) override {
    dialogButtonsClicked.emplace_back(dialogId, buttonId);
  }
};

// The translation is kept apart from the position: text drawn at x 5 under a translation of 100 is
// stored as x 5 and transX 100, not 105.
struct TextDraw {
  std::string text;
  int x;
  int y;
  Kivo::Color color;
  float transX;
  float transY;
};

// Every character 6 pixels wide; ascent 10, height 14.
class TestFont : public Kivo::Font {
public:
  // Clone copies this pointer, not the vector, so text drawn through a clone shows up in the
  // original's list too.
  std::shared_ptr<std::vector<TextDraw>> draws = std::make_shared<std::vector<TextDraw>>();

  TestFont() {
    ascent = 10;
    height = 14;
  }
  // Counts bytes, so "abc" is 18 wide and an empty string 0.
  int StringWidth(const std::string& text) override { return static_cast<int>(text.size()) * 6; }
  // The clip rectangle is dropped; text outside it is recorded all the same.
  void DrawString(Kivo::Graphics* g, int x, int y, const std::string& text, const Kivo::Color& color,
                  const Kivo::Rect&) override {
    draws->push_back({text, x, y, color, g->transX, g->transY});
  }
  Kivo::Font* Clone() override { return new TestFont(*this); }
};

struct DrawOp {
  std::string kind; // "fill", "outline" or "blit"
  Kivo::Rect rect;
  Kivo::Color color;
  Kivo::Image* source = nullptr;
  Kivo::Rect sourceRect;

  // Compares each field, with source by address: two different pictures of equal size do not
  // match.
  bool operator==(const DrawOp&) const = default;
};

class RecordingImage : public Kivo::Image {
public:
  std::vector<DrawOp> ops;

  RecordingImage(int width, int height) {
    mWidth = width;
    mHeight = height;
  }
  void FillRect(const Kivo::Rect& rect, const Kivo::Color& color, int) override {
    ops.push_back({"fill", rect, color, nullptr, {}});
  }
  void DrawRect(const Kivo::Rect& rect, const Kivo::Color& color, int) override {
    ops.push_back({"outline", rect, color, nullptr, {}});
  }
  // The recorded rectangle is the destination, sized from the source part: a 20 x 10 part drawn at
  // (5, 7) gives (5, 7, 20, 10). The unnamed last argument is not recorded.
  void Blit(Kivo::Image* source, int x, int y, const Kivo::Rect& sourceRect, const Kivo::Color& color,
            int) override {
    ops.push_back(
        {"blit", Kivo::Rect(x, y, sourceRect.mWidth, sourceRect.mHeight), color, source, sourceRect});
  }
};

// A picture of a given size that draws nothing itself.
class Picture : public Kivo::Image {
public:
  Picture(int width, int height) {
    mWidth = width;
    mHeight = height;
  }
};

// Logs every callback as "<name>:<event>" with the arguments that matter.
class LogWidget : public Kivo::Widget {
public:
  // Not owned. It may be null only for a widget that never logs, since Say does not check it.
  Log* log;
  std::string name;
  std::function<void()> onUpdate;
  std::function<void(Kivo::Graphics*)> onDraw;
  bool acceptsPoint = true;

  LogWidget(Log* sink, std::string widgetName, int x = 0, int y = 0, int width = 0, int height = 0)
      : log(sink), name(std::move(widgetName)) {
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
  }

  void Say(const std::string& what) { log->push_back(name + ":" + what); }
  static std::string XY(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

  // The entry is written before the callback, so it stays in the log even if the callback throws
  // or removes the widget.
  void Update() override {
    Widget::Update();
    Say("update");
    if (onUpdate) {
      onUpdate();
    }
  }
  // The cast cuts the translation toward zero, so 12.75 is logged as 12.
  void Draw(Kivo::Graphics* g) override {
    Say("draw@" + XY(static_cast<int>(g->transX), static_cast<int>(g->transY)));
    if (onDraw) {
      onDraw(g);
    }
  }
  void DrawOverlay(Kivo::Graphics* g) override {
    Say("overlay@" + XY(static_cast<int>(g->transX), static_cast<int>(g->transY)));
  }
  void OnMouseEnter() override { Say("enter"); }
  void OnMouseLeave() override { Say("leave"); }
  void OnMouseMove(int x, int y) override { Say("move " + XY(x, y)); }
  void OnMouseDrag(int x, int y) override { Say("drag " + XY(x, y)); }
  void OnMouseDown(int x, int y, int button, int clicks) override {
    Say("down " + XY(x, y) + " b" + std::to_string(button) + " c" + std::to_string(clicks));
  }
  void OnMouseUp(int x, int y, int button, int clicks) override {
    Say("up " + XY(x, y) + " b" + std::to_string(button) + " c" + std::to_string(clicks));
  }
  void OnMouseWheel(int delta) override { Say("wheel " + std::to_string(delta)); }
  void OnKeyDown(int key) override {
    Say("keydown " + std::to_string(key));
    Widget::OnKeyDown(key);
  }
  void OnKeyUp(int key) override { Say("keyup " + std::to_string(key)); }
  void OnKeyChar(char c) override { Say(std::string("char ") + c); }
  void OnFocusGained() override {
    Widget::OnFocusGained();
    Say("focus");
  }
  void OnFocusLost() override {
    Widget::OnFocusLost();
    Say("blur");
  }
  // The base goes first, so whatever it causes to be logged comes ahead of this widget's own
  // entry.
  void OnDetach(Kivo::WidgetManager* manager) override {
    Widget::OnDetach(manager);
    Say("detach");
  }
  bool AcceptsPoint(int, int) override { return acceptsPoint; }
};

// A manager over a 640 x 480 application area shown 1:1 in the window.
struct ManagerFixture {
  FakeApp app;
  Kivo::WidgetManager manager{&app};
  Log log;
  std::vector<std::unique_ptr<LogWidget>> owned;

  ManagerFixture() { manager.SetCoordinateMapping(Kivo::Rect(0, 0, 640, 480), Kivo::Rect(0, 0, 640, 480)); }
  // Runs before the members are destroyed, so widgets are detached while they and the log still
  // exist. The false keeps the manager from deleting widgets that owned will free.
  ~ManagerFixture() { manager.RemoveAllWidgets(false, true); }

  // Each widget has its own heap allocation, so returned pointers stay valid while owned grows. A
  // null parent leaves the widget outside the tree.
  LogWidget* Make(const std::string& name, int x, int y, int width, int height,
                  Kivo::WidgetContainer* parent) {
    owned.push_back(std::make_unique<LogWidget>(&log, name, x, y, width, height));
    LogWidget* widget = owned.back().get();
    if (parent != nullptr) {
      parent->AddWidget(widget);
    }
    return widget;
  }
  LogWidget* Add(const std::string& name, int x, int y, int width, int height) {
    return Make(name, x, y, width, height, &manager);
  }
  // The log since the last call.
  Log Take() {
    Log taken;
    // Swapping empties the log in place; the widgets keep pointing at the same vector.
    taken.swap(log);
    return taken;
  }
  // Reaches only widgets created through Make, plus the manager itself.
  void CleanAll() {
    for (auto& widget : owned) {
      widget->mDirty = false;
    }
    manager.mDirty = false;
  }
};

} // namespace widget_test
