// The interface through which buttons report presses, clicks, holds and hovering by button id.
#pragma once

namespace Kivo {

class ButtonListener {
public:
  virtual ~ButtonListener() = default;

  virtual void OnButtonDownClicks(int id, int clickCount);
  virtual void OnButtonDown(int /*id*/) {}
  // Released while the mouse is over the button.
  virtual void OnButtonClicked(int /*id*/) {}
  // Once per update while pressed with the mouse over it.
  virtual void OnButtonHeld(int /*id*/) {}
  virtual void OnButtonHoverEnter(int /*id*/) {}
  virtual void OnButtonHoverLeave(int /*id*/) {}
  // In the button's coordinates.
  virtual void OnButtonHoverMove(int /*id*/, int /*x*/, int /*y*/) {}
};

inline void ButtonListener::OnButtonDownClicks(int id, int) {
  OnButtonDown(id);
}

} // namespace Kivo
