// What the objects of a scene would draw, as bytes to compare between updates: a screen whose
// scene keeps still and looks as it did at its last draw need not be drawn again.
#pragma once

#include "scene/Scene.h"

#include <optional>
#include <string>

// Empty when some object changes by itself from update to update: a key-frame or cel animation
// running, a camera, a button's cross-fade, or a kind not known to keep still.
std::optional<std::string> StillSceneLook(const Scene& scene);
