// The push button: one column of a grid image per state (disabled, normal, hover, pressed), a
// cross-fade from the previous state's column, an optional caption, and a click reported to the
// listener on a release that follows a press inside.
#pragma once

#include "scene/sObj.h"

#include <string>

namespace Kivo {
class Font;
}

class sObjButton : public sObj {
public:
  enum State { kDisabled = 0, kNormal = 1, kHover = 2, kPressed = 3 };

  Kivo::Image* image = nullptr; // a resource image, not owned
  std::string caption;
  Kivo::Font* captionFont = nullptr; // not owned
  std::string captionFontName;
  int captionOffsetX = 0;
  int captionOffsetY = 0;
  int stateCels[4] = {1, 1, 1, 1};
  int state = kNormal;
  int fadeAlpha = 0;
  int fadingCel = 1;

  void ApplyProperties() override;
  void ReleaseResources() override;
  void SetListener(sListener* value) override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseMove(int x, int y) override;
  bool OnMouseDown(int x, int y, int clickCode) override;
  bool OnMouseUp(int x, int y, int clickCode) override;
  void TrackMouseLeave(int x, int y) override;
  void Update(int updateCount) override;
  ~sObjButton() override = default;
  virtual void OnClick();

  // Fades the current state's column out over whatever state comes next.
  void BeginStateFade();
};
