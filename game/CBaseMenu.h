// A full-window screen over a layout of the scene archive; it listens to all of its objects.
#pragma once

#include "framework/Widget.h"
#include "scene/Scene.h"
#include "scene/sListener.h"

#include <optional>
#include <string>

namespace Kivo {

class CBaseMenu : public Widget, public sListener {
public:
  Scene scene;
  bool paused = false;

  explicit CBaseMenu(const std::string& layoutName);
  ~CBaseMenu() override;

  void OnAttach(WidgetManager* manager) override;
  void OnDetach(WidgetManager* manager) override;
  void Update() override;
  void Draw(Graphics* g) override;
  void OnKeyChar(char character) override;
  void OnKeyDown(int key) override;
  void OnKeyUp(int key) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseDrag(int x, int y) override;
  void OnMouseDown(int x, int y, int button, int clickCount) override;
  void OnMouseDownCode(int x, int y, int clickCode) override;
  void OnMouseUpCode(int x, int y, int clickCode) override;
  void OnMouseWheel(int delta) override;

  virtual void OnBackgroundMouseDown(int x, int y, int clickCode) { (void)x, (void)y, (void)clickCode; }
  virtual void OnBackgroundMouseUp(int x, int y, int clickCode) { (void)x, (void)y, (void)clickCode; }
  virtual void SetPaused(bool on) { paused = on; }
  // The level screen answers whether its mini-game has started; the story screen draws it then.
  virtual bool IsGameStarted() const { return false; }

protected:
  // The first object's focus child; null for an empty scene.
  sObj* FocusChild() const;
  // True for a screen that draws nothing but its scene (or what it checks here): while its scene
  // keeps still and looks as at its last draw, the screen is not drawn again by itself.
  virtual bool MayRest() const { return false; }

private:
  // Whether the screen may skip its own redraw this update; remembers the look it leaves drawn.
  bool RestsUnchanged();

  std::optional<std::string> mDrawnLook;
};

// The application's three screen transforms around the objects' drawing.
void DrawSceneObjects(Graphics* g, const Scene& scene);

} // namespace Kivo
