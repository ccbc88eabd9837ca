// The system's "BUTTON" and "EDIT" controls, drawn by the layer into their top-level window, and
// the headless host's stand-in for the user's click on a window that waits for one.
#pragma once

#include "platform/win32/User.h"

namespace Kivo::User {

// Registers the control classes the first time a window is created.
void EnsureSystemControlClasses();
// Default processing of a top-level window for its controls: mouse presses go to the control
// under the pointer; painting draws the controls. False when the window has no control there.
bool ForwardMouseToControl(HWND hwnd, UINT message, LPARAM lParam);
void PaintControls(HWND hwnd);
// On the headless host: when a visible window with push buttons waits for a click and nothing
// else can happen (no message, no timer of its own), the scripted message-box answers choose the
// button (ok or yes: the first, no or cancel: the second). True when a click was posted.
bool AnswerWaitingWindowFromScript();

} // namespace Kivo::User
