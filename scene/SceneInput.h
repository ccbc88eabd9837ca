// How a screen or a dialog hands the input it receives to the scene it holds: keys go to every
// object, the wheel to the first object's focus child.
#pragma once

#include "scene/Scene.h"

class sListener;

// The first object's focus child; null for an empty scene.
sObj* SceneFocusChild(const Scene& scene);
// Numbers the objects in list order, makes `listener` hear them all and lets each take the focus.
void AttachScene(const Scene& scene, sListener* listener);

void SendKeyChar(const Scene& scene, char character);
void SendKeyDown(const Scene& scene, int key);
void SendKeyUp(const Scene& scene, int key);
void SendMouseWheel(const Scene& scene, int delta);
