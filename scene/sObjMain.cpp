/*
 * Copies the game's name, version and window size out of the layout's properties; an absent key
 * leaves its field as it was.
 */
#include "scene/sObjMain.h"

#include "scene/AnimationLibrary.h"
#include "scene/ObjectFactory.h"

void sObjMain::ApplyProperties() {
  for (const auto& [key, value] : properties) {
    if (key == "_sNameGame") {
      gameName = value;
    } else if (key == "_sVersion") {
      version = value;
    } else if (key == "_iXRes") {
      windowWidth = DataToInt(value);
    } else if (key == "_iYRes") {
      windowHeight = DataToInt(value);
    }
  }
}

KIVO_REGISTER_OBJECT_KIND(0, sObjMain)
