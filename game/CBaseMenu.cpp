/*
 * Runs a full-window screen over one loaded scene. The constructor loads the objects and may start
 * music, OnAttach connects them to this screen, and after that updates, drawing and input are
 * passed on to them. Clicks go to the focus child first, and what it does not take goes to the
 * background hooks that subclasses fill in. Update decides on redrawing: at each update during a
 * screen fade, otherwise at every second one, unless the screen may rest and its look has not
 * changed.
 */
#include "game/CBaseMenu.h"

#include "framework/WidgetManager.h"
#include "game/CFade.h"
#include "game/GameApp.h"
#include "render/Graphics.h"
#include "scene/DataArchive.h"
#include "scene/SceneInput.h"
#include "scene/SceneLook.h"
#include "scene/sObj.h"

#include <cstring>

namespace Kivo {

namespace {

// A plain byte copy; the static_assert stops the build if the two matrix types ever differ in
// size.
_D3DMATRIX ToD3D(const sMatrix4& matrix) {
  _D3DMATRIX out;
  static_assert(sizeof out == sizeof matrix.m);
  std::memcpy(&out, matrix.m, sizeof out);
  return out;
}

} // namespace

void DrawSceneObjects(Graphics* g, const Scene& scene) {
  g->SetImageTinting(true);
  g->Begin3DTransforms(ToD3D(gGameApp->worldMatrix), ToD3D(gGameApp->projectionMatrix),
                       ToD3D(gGameApp->viewMatrix));
  for (sObj* object : scene) {
    object->Draw(g);
  }
  g->End3DTransforms();
  g->SetImageTinting(false);
}

CBaseMenu::CBaseMenu(const std::string& layoutName) {
  LoadScene(layoutName, scene);
  BindAnimationEvents(scene);
  if (!scene.empty()) {
    // The scene's properties sit on its first object, so an empty scene must be ruled out before
    // this read. Without a music_play value the track is left alone.
    const std::string music = GetProperty(scene[0], "music_play");
    if (!music.empty()) {
      gGameApp->PlayMusicTrack(MusicIndexByName(music));
    }
  }
}

CBaseMenu::~CBaseMenu() {
  DeleteScene(scene);
}

sObj* CBaseMenu::FocusChild() const {
  return SceneFocusChild(scene);
}

void CBaseMenu::OnAttach(WidgetManager* manager) {
  Widget::OnAttach(manager);
  AttachScene(scene, this);
}

void CBaseMenu::OnDetach(WidgetManager* manager) {
  Widget::OnDetach(manager);
}

void CBaseMenu::Update() {
  Widget::Update();
  for (sObj* object : scene) {
    object->Update(mUpdateCounter);
  }
  // The last cursor position is sent again at each update, so an object that moves under a resting
  // mouse still notices it.
  if (mHasFocus && mManager != nullptr) {
    for (sObj* object : scene) {
      object->OnMouseMove(mManager->mLastMouseX, mManager->mLastMouseY);
    }
  }
  const CFade* fader = gGameApp->fader.get();
  if (fader != nullptr && fader->state != Idle) {
    // The fader paints over this screen, so the remembered look no longer matches the window.
    // Dropping it makes RestsUnchanged answer false once the fade is over, which forces a redraw.
    mDrawnLook.reset();
    Invalidate();
  } else if (mUpdateCounter % 2 == 0 && !RestsUnchanged()) {
    Invalidate();
  }
}

bool CBaseMenu::RestsUnchanged() {
  if (!MayRest()) {
    return false;
  }
  std::optional<std::string> look = StillSceneLook(scene);
  // If either look is missing, the scene counts as changed and is drawn.
  const bool unchanged = look.has_value() && mDrawnLook.has_value() && *look == *mDrawnLook;
  mDrawnLook = std::move(look);
  return unchanged;
}

void CBaseMenu::Draw(Graphics* g) {
  DrawSceneObjects(g, scene);
}

void CBaseMenu::OnKeyChar(char character) {
  SendKeyChar(scene, character);
  Invalidate();
}

void CBaseMenu::OnKeyDown(int key) {
  SendKeyDown(scene, key);
  Invalidate();
}

void CBaseMenu::OnKeyUp(int key) {
  SendKeyUp(scene, key);
  Invalidate();
}

void CBaseMenu::OnMouseMove(int x, int y) {
  for (sObj* object : scene) {
    object->OnMouseMove(x, y);
    object->TrackMouseLeave(x, y);
  }
  Invalidate();
}

void CBaseMenu::OnMouseDrag(int x, int y) {
  // The qualified call bypasses a subclass's OnMouseMove, so a drag gets just the base handling.
  CBaseMenu::OnMouseMove(x, y);
}

void CBaseMenu::OnMouseDown(int, int, int, int) {
  Invalidate();
}

void CBaseMenu::OnMouseDownCode(int x, int y, int clickCode) {
  Invalidate();
  sObj* focus = FocusChild();
  if (focus == nullptr || !focus->OnMouseDown(x, y, clickCode)) {
    OnBackgroundMouseDown(x, y, clickCode);
  }
}

void CBaseMenu::OnMouseUpCode(int x, int y, int clickCode) {
  Invalidate();
  sObj* focus = FocusChild();
  if (focus == nullptr || !focus->OnMouseUp(x, y, clickCode)) {
    OnBackgroundMouseUp(x, y, clickCode);
  }
}

void CBaseMenu::OnMouseWheel(int delta) {
  SendMouseWheel(scene, delta);
  Invalidate();
}

} // namespace Kivo
