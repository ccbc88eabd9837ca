// The check box: one column of a grid image per state (disabled, unchecked, checked), toggled by
// a press while the pointer hovers it with the focus, and reported to the listener.
#pragma once

#include "scene/sObj.h"

class sObjCheck : public sObj {
public:
  enum State { kDisabled = 0, kUnchecked = 1, kChecked = 2 };

  Kivo::Image* image = nullptr; // a resource image, not owned
  int stateCels[3] = {1, 1, 1};
  int state = kUnchecked;
  bool hover = false;

  void ApplyProperties() override;
  void ReleaseResources() override;
  void SetListener(sListener* value) override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseMove(int x, int y) override;
  bool OnMouseDown(int x, int y, int clickCode) override;
  void Update(int updateCount) override;
  ~sObjCheck() override = default;
  virtual void OnToggle();

  // Raises no event.
  void SetChecked(bool checked);
};
