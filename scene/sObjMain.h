// The configuration object: the root of the layout "Main", with the game's name, version and
// window size; further settings are read from its properties by key.
#pragma once

#include "scene/sObj.h"

class sObjMain : public sObj {
public:
  std::string gameName;
  std::string version;
  // Used when the layout gives no size.
  int windowWidth = 800;
  int windowHeight = 600;

  void ApplyProperties() override;
};
