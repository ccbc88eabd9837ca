/*
 * Looks an object up by exact name, passing over null entries.
 */
#include "scene/Scene.h"

#include "scene/sObj.h"

sObj* FindObject(const Scene& scene, const std::string& name) {
  for (sObj* object : scene) {
    if (object != nullptr && object->name == name) {
      return object;
    }
  }
  return nullptr;
}
