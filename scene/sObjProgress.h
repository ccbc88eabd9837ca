// A value from 0 to 1 shown as a partly drawn bar with a slider picture at the value's point.
// The shown value eases towards a target; a draggable bar is set with the mouse and reports it.
#pragma once

#include "scene/sObjSprite.h"

class sObjProgress : public sObj {
public:
  // A bar without "_fSpeed" shows its target at once.
  float speed = 1.0f;
  Kivo::Image* barImage = nullptr; // resource images, not owned
  Kivo::Image* backImage = nullptr;
  sObjSprite slider;
  float target = 0.0f;
  sVector2 leftPoint;  // midpoint of the left edge
  sVector2 rightPoint; // midpoint of the right edge
  bool dragging = false;
  bool draggable = false;
  float value = 0.0f;
  // The knob's quad is placed when the bar is drawn; until then it covers nothing.
  bool sliderPlaced = false;

  void ApplyProperties() override;
  void ReleaseResources() override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseMove(int x, int y) override;
  bool OnMouseDown(int x, int y, int clickCode) override;
  bool OnMouseUp(int x, int y, int clickCode) override;
  bool YieldFocus(sObj* other) override;
  void UpdateCenter() override;
  void Update(int updateCount) override;
  ~sObjProgress() override = default;
  // Projects the point on the bar's axis, sets the value there at once and reports it.
  virtual void SetValueFromPoint(int x, int y);
  // Clamped to 0..1.
  virtual void SetTarget(float newTarget);
  virtual bool IsFull();
  virtual float GetValue();

  void SetDraggable(bool on) { draggable = on; }

private:
  void UpdateAxis();
  bool IsHit(int x, int y) const;
};
