// What the widget toolkit needs of the application object. The application derives from it (it
// also makes the application a button and dialog listener); tests use a double.
#pragma once

#include "framework/ButtonListener.h"
#include "framework/DialogListener.h"

namespace Kivo {

class AppServices : public ButtonListener, public DialogListener {
public:
  // The one living instance becomes the process-wide application.
  AppServices();
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;
  ~AppServices() override;

  // Cursor kinds: 0 arrow, 1 hand, 2 drag hand.
  virtual void SetCursorKind(int kind) = 0;
  virtual bool IsHardware3DOn() const = 0;
  // One step of the message pump; false when nested loops must end.
  virtual bool PumpStep(bool* updated) = 0;
  virtual bool CloseDialog(int dialogId) = 0;
};

// Set by the application's construction, cleared by its destruction; null without one.
extern AppServices* gAppServices;

} // namespace Kivo
