/*
 * Hands a screen's input to its scene by direct calls in list order. Each loop calls through the
 * pointer unchecked, so the list must hold no null here.
 */
#include "scene/SceneInput.h"

#include "scene/sObj.h"

sObj* SceneFocusChild(const Scene& scene) {
  return scene.empty() ? nullptr : scene[0]->focusChild;
}

void AttachScene(const Scene& scene, sListener* listener) {
  int i = 0;
  for (sObj* object : scene) {
    object->SetIndex(i++);
    object->SetListener(listener);
    object->TakeFocus();
  }
}

// A handler must not add or remove objects of this list, as that would invalidate the running
// loop.
void SendKeyChar(const Scene& scene, char character) {
  for (sObj* object : scene) {
    object->OnKeyChar(character);
  }
}

void SendKeyDown(const Scene& scene, int key) {
  for (sObj* object : scene) {
    object->OnKeyDown(key);
  }
}

void SendKeyUp(const Scene& scene, int key) {
  for (sObj* object : scene) {
    object->OnKeyUp(key);
  }
}

void SendMouseWheel(const Scene& scene, int delta) {
  if (sObj* focus = SceneFocusChild(scene); focus != nullptr) {
    focus->OnMouseWheel(0, 0, delta);
  }
}
