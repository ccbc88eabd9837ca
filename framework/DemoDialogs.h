// The two dialogs of demo playback, "Marker List" and "Jump To Time", and the texts they work with.
#pragma once

#include "platform/win32/Windows.h"

#include <string>

namespace Kivo {

// The list line of a marker t milliseconds before the end: "name (hh:mm:ss)".
std::string DemoMarkerLine(const std::string& name, long long millisecondsBeforeEnd);
// The update a typed time ("1:30", "1:02:03", "" for 0) before the end leads to.
int DemoJumpTarget(const std::string& text, int totalUpdates, int updatePeriodMs);

INT_PTR CALLBACK DemoMarkerListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DemoJumpDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace Kivo
