/*
 * Shows a dialog whose contents are scene objects loaded from a named layout, over a backdrop
 * dimmed by the fader. Show registers the dialog with the app and starts the fader; a button press
 * records its name and starts the fader again with the opposite flag; OnDialogResult closes the
 * dialog. Input is passed on to the scene, and a shared list of live dialogs tells each one
 * whether a child dialog has taken its place.
 */
#include "game/CBaseDialog.h"

#include "framework/WidgetManager.h"
#include "game/CBaseMenu.h"
#include "game/GameApp.h"
#include "game/ResourceIds.h"
#include "render/Graphics.h"
#include "scene/DataArchive.h"
#include "scene/SceneInput.h"
#include "scene/sObj.h"

#include <algorithm>
#include <vector>

namespace Kivo {

namespace {

// Every dialog that exists, so that one can tell whether another is shown on top of it.
std::vector<const CBaseDialog*>& LiveDialogs() {
  // The pointers are not owned: the constructor adds each dialog and the destructor must take it
  // out, or Covered() would read a dead one.
  static std::vector<const CBaseDialog*> dialogs;
  return dialogs;
}

} // namespace

CBaseDialog::CBaseDialog(const std::string& layoutName, DialogId id, Widget* parentWidget)
    : Dialog(nullptr, nullptr, id, true, "", "", "", 2), dialogId(id), parent(parentWidget) {
  mClip = false;
  LoadScene(layoutName, scene);
  BindAnimationEvents(scene);
  LiveDialogs().push_back(this);
}

CBaseDialog::~CBaseDialog() {
  std::erase(LiveDialogs(), this);
  DeleteScene(scene);
}

// Only an attached dialog counts: one that names this as its parent but has no manager yet, or no
// longer, does not hide it.
bool CBaseDialog::Covered() const {
  return std::any_of(LiveDialogs().begin(), LiveDialogs().end(), [&](const CBaseDialog* other) {
    return other != this && other->parent == this && other->mManager != nullptr;
  });
}

sObj* CBaseDialog::FocusChild() const {
  return SceneFocusChild(scene);
}

void CBaseDialog::Show(Widget* opener) {
  // Added before Resize, because Resize takes the focus only when a manager is set.
  gGameApp->AddDialogWithId(dialogId, this);
  Resize(0, 0, gGameApp->width, gGameApp->height);
  fader.Start(&scene, this, true, dimAlpha);
  if (auto* screen = dynamic_cast<CBaseMenu*>(opener); screen != nullptr) {
    if (sObj* focus = screen->scene.empty() ? nullptr : screen->scene[0]->focusChild; focus != nullptr) {
      // A point off the screen makes the opener's focused object see the pointer leave, so it does
      // not stay highlighted under the dialog.
      focus->OnMouseMove(-100, -100);
    }
  }
}

// Copies the parent and manager first, so that nothing after CloseDialog reads a member of this
// object.
void CBaseDialog::Close() {
  Widget* focusTo = parent;
  WidgetManager* manager = mManager;
  gGameApp->CloseDialog(dialogId);
  if (focusTo != nullptr && manager != nullptr) {
    manager->SetFocus(focusTo);
  }
}

void CBaseDialog::Resize(int x, int y, int width, int height) {
  Dialog::Resize(x, y, width, height);
  if (mManager != nullptr) {
    mManager->SetFocus(this);
  }
}

void CBaseDialog::OnAttach(WidgetManager* manager) {
  Widget::OnAttach(manager);
  AttachScene(scene, this);
}

void CBaseDialog::OnDetach(WidgetManager* manager) {
  Widget::OnDetach(manager);
}

void CBaseDialog::Update() {
  for (sObj* object : scene) {
    object->Update(mUpdateCounter);
  }
  fader.Update();
  Widget::Update();
  Invalidate();
}

void CBaseDialog::Draw(Graphics* g) {
  g->SetColor(Color(0, 0, 0, fader.backgroundAlpha));
  // The backdrop is filled even when covered; only the panel is left out.
  g->FillRect(0, 0, gGameApp->width, gGameApp->height);
  // A dialog opened from this one takes its place: the two panels are not drawn over each other.
  if (Covered()) {
    return;
  }
  if (fader.IsActive()) {
    fader.ApplyAlpha();
  }
  DrawSceneObjects(g, scene);
}

void CBaseDialog::OnKeyChar(char character) {
  SendKeyChar(scene, character);
  Invalidate();
}

void CBaseDialog::OnKeyDown(int key) {
  SendKeyDown(scene, key);
  Invalidate();
}

void CBaseDialog::OnKeyUp(int key) {
  SendKeyUp(scene, key);
  Invalidate();
}

void CBaseDialog::OnMouseMove(int x, int y) {
  // Every object sees each move, whereas presses and releases go only to the focus child and are
  // dropped when there is none.
  for (sObj* object : scene) {
    object->OnMouseMove(x, y);
  }
  Invalidate();
}

void CBaseDialog::OnMouseDrag(int x, int y) {
  // The qualified call bypasses virtual dispatch, so a subclass's own OnMouseMove does not run on
  // a drag.
  CBaseDialog::OnMouseMove(x, y);
}

// The dialog part's own buttons and dragging are never used.
void CBaseDialog::OnMouseDown(int, int, int, int) {}
void CBaseDialog::OnMouseUp(int, int, int, int) {}

void CBaseDialog::OnMouseDownCode(int x, int y, int clickCode) {
  Invalidate();
  if (sObj* focus = FocusChild(); focus != nullptr) {
    focus->OnMouseDown(x, y, clickCode);
  }
}

void CBaseDialog::OnMouseUpCode(int x, int y, int clickCode) {
  Invalidate();
  if (sObj* focus = FocusChild(); focus != nullptr) {
    focus->OnMouseUp(x, y, clickCode);
  }
}

void CBaseDialog::OnMouseWheel(int delta) {
  SendMouseWheel(scene, delta);
  Invalidate();
}

// The first press wins: once pressedName is set, later presses neither click nor restart the
// fader. An empty name would not lock it.
void CBaseDialog::OnButtonPressed(std::string buttonName) {
  if (!pressedName.empty()) {
    return;
  }
  gGameApp->PlaySound(SoundById(ResId::SOUND_BTN_CLK));
  pressedName = buttonName;
  fader.Start(&scene, this, false, dimAlpha);
}

// The result text is ignored; any result closes the dialog.
void CBaseDialog::OnDialogResult(std::string) {
  Close();
}

} // namespace Kivo
