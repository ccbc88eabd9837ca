// The state a drawing context carries; a plain value copied by the state stack.
#pragma once

#include "render/Color.h"
#include "render/Rect.h"

namespace Kivo {

class Font;
class Image;

class GraphicsState {
public:
  Image* destImage = nullptr; // not owned
  float transX = 0.0f;
  float transY = 0.0f;
  Rect clipRect;
  Color color = Color::Black;
  Font* font = nullptr; // not owned
  int drawMode = 0;     // DrawMode
  bool imageTinting = false;
  bool quickStretch = false;
  bool colorCodes = true;
  bool smoothSampling = false;
  bool destIs3D = false;
};

} // namespace Kivo
