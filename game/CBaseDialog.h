// A modal dialog over a layout of the scene archive: it fades in when shown, the first button
// press plays the click and fades it out, and the end of the fade reports the pressed name.
#pragma once

#include "framework/Dialog.h"
#include "game/DialogFader.h"
#include "scene/Scene.h"
#include "scene/sListener.h"

#include <string>

namespace Kivo {

using DialogId = int;

class CBaseDialog : public Dialog, public sListener {
public:
  Scene scene;
  std::string pressedName;
  DialogFader fader;
  DialogId dialogId = 0;
  Widget* parent = nullptr;
  int dimAlpha = 100;

  CBaseDialog(const std::string& layoutName, DialogId id, Widget* parentWidget = nullptr);
  ~CBaseDialog() override;

  void OnAttach(WidgetManager* manager) override;
  void OnDetach(WidgetManager* manager) override;
  void Update() override;
  void Draw(Graphics* g) override;
  void Resize(int x, int y, int width, int height) override;
  void OnKeyChar(char character) override;
  void OnKeyDown(int key) override;
  void OnKeyUp(int key) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseDrag(int x, int y) override;
  void OnMouseDown(int x, int y, int button, int clickCount) override;
  void OnMouseUp(int x, int y, int button, int clickCount) override;
  void OnMouseDownCode(int x, int y, int clickCode) override;
  void OnMouseUpCode(int x, int y, int clickCode) override;
  void OnMouseWheel(int delta) override;

  // Registers the dialog, sizes it to the window and starts the fade-in.
  virtual void Show(Widget* opener);
  virtual void Close();
  // Whether the dialog reports to that widget; a level's dialogs answer for their level screen.
  virtual bool BelongsTo(const Widget* owner) const { return owner != nullptr && parent == owner; }
  // The owner is about to be deleted: forget it (the dialog is closed right after).
  virtual void ForgetOwner() { parent = nullptr; }

  void OnButtonPressed(std::string buttonName) override;
  void OnDialogResult(std::string buttonName) override;

protected:
  sObj* FocusChild() const;
  // Another dialog opened from this one is shown.
  bool Covered() const;
};

} // namespace Kivo
