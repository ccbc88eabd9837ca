// What scene objects, dialog faders and mini-games report to the screen that holds them. Every
// operation ignores its arguments unless overridden; names arrive as copies and are compared
// exactly by the receiver.
#pragma once

#include <string>

class sListener {
public:
  virtual void OnButtonPressed(std::string buttonName) { (void)buttonName; }
  virtual void OnDialogResult(std::string buttonName) { (void)buttonName; }
  // checked: 1 when the box is now checked, 0 when not.
  virtual void OnCheckChanged(std::string checkName, int checked) { (void)checkName, (void)checked; }
  // value: 0 .. 1.
  virtual void OnValueChanged(std::string progressName, float value) { (void)progressName, (void)value; }
  virtual void OnListItem(std::string listName, std::string itemText) { (void)listName, (void)itemText; }
  // how: 1 the item was selected, 2 it was double-clicked.
  virtual void OnSlideBarItem(std::string slideBarName, std::string itemName, int how) {
    (void)slideBarName, (void)itemName, (void)how;
  }
  virtual void OnAnimationEnd(std::string objectName, std::string animationName) {
    (void)objectName, (void)animationName;
  }
  virtual void OnGameEvent(std::string eventName) { (void)eventName; }

protected:
  // Holders are never destroyed through the interface.
  ~sListener() = default;
};
