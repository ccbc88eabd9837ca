/*
 * Looks up the scan code and extended flag of a virtual key, and folds left and right modifiers
 * into one neutral key. Both functions are plain lookups without shared state. ScanCodeOf knows
 * Shift, Ctrl and Alt by their neutral codes, so a sided key has to pass through SideNeutralKey
 * first: VK_RCONTROL given directly yields {0, false}. The side then survives only in rightSide,
 * since the neutral keys report extended as false.
 */
#include "platform/win32/user/VirtualKeys.h"

#include "platform/win32/User.h"

namespace Kivo::User {

KeyScan ScanCodeOf(int vk) {
  // Letter rows of the US layout, in scan-code order.
  static const char* const kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  // Codes run on along a row, so the index in the row is added to its start: 'S' is at index 1 of
  // the second row, 0x1E + 1 = 0x1F.
  static const int kRowStart[] = {0x10, 0x1E, 0x2C};
  if (vk >= 'A' && vk <= 'Z') {
    for (int row = 0; row < 3; ++row) {
      for (int i = 0; kRows[row][i] != 0; ++i) {
        if (kRows[row][i] == vk) {
          return {kRowStart[row] + i, false};
        }
      }
    }
  }
  // '0' is handled apart because its key follows '9' on the keyboard: '9' gives 0x0A and '0' gives
  // 0x0B.
  if (vk >= '1' && vk <= '9') {
    return {0x02 + (vk - '1'), false};
  }
  // The run ends at F10 with 0x44; F11 and F12 have separate codes below.
  if (vk >= VK_F1 && vk <= VK_F10) {
    return {0x3B + (vk - VK_F1), false};
  }
  switch (vk) {
  case '0':
    return {0x0B, false};
  case VK_ESCAPE:
    return {0x01, false};
  case VK_OEM_MINUS:
    return {0x0C, false};
  case VK_OEM_PLUS:
    return {0x0D, false};
  case VK_BACK:
    return {0x0E, false};
  case VK_TAB:
    return {0x0F, false};
  case VK_OEM_4:
    return {0x1A, false};
  case VK_OEM_6:
    return {0x1B, false};
  case VK_RETURN:
    return {0x1C, false};
  case VK_CONTROL:
    return {0x1D, false};
  case VK_OEM_1:
    return {0x27, false};
  case VK_OEM_7:
    return {0x28, false};
  case VK_OEM_3:
    return {0x29, false};
  case VK_SHIFT:
    return {0x2A, false};
  case VK_OEM_5:
    return {0x2B, false};
  case VK_OEM_COMMA:
    return {0x33, false};
  case VK_OEM_PERIOD:
    return {0x34, false};
  case VK_OEM_2:
    return {0x35, false};
  case VK_MULTIPLY:
    return {0x37, false};
  case VK_MENU:
    return {0x38, false};
  case VK_SPACE:
    return {0x39, false};
  case VK_CAPITAL:
    return {0x3A, false};
  case VK_NUMLOCK:
    return {0x45, true};
  case VK_SCROLL:
    return {0x46, false};
  // The keypad shares its codes with the navigation keys, and the extended flag tells them apart:
  // VK_NUMPAD7 is {0x47, false}, VK_HOME is {0x47, true}.
  case VK_NUMPAD7:
    return {0x47, false};
  case VK_NUMPAD8:
    return {0x48, false};
  case VK_NUMPAD9:
    return {0x49, false};
  case VK_SUBTRACT:
    return {0x4A, false};
  case VK_NUMPAD4:
    return {0x4B, false};
  case VK_NUMPAD5:
    return {0x4C, false};
  case VK_NUMPAD6:
    return {0x4D, false};
  case VK_ADD:
    return {0x4E, false};
  case VK_NUMPAD1:
    return {0x4F, false};
  case VK_NUMPAD2:
    return {0x50, false};
  case VK_NUMPAD3:
    return {0x51, false};
  case VK_NUMPAD0:
    return {0x52, false};
  case VK_DECIMAL:
    return {0x53, false};
  case VK_OEM_102:
    return {0x56, false};
  case VK_F11:
    return {0x57, false};
  case VK_F12:
    return {0x58, false};
  // The same code as VK_OEM_2, the main slash key, which is not extended.
  case VK_DIVIDE:
    return {0x35, true};
  case VK_SNAPSHOT:
    return {0x37, true};
  case VK_PAUSE:
    return {0x45, false};
  case VK_HOME:
    return {0x47, true};
  case VK_UP:
    return {0x48, true};
  case VK_PRIOR:
    return {0x49, true};
  case VK_LEFT:
    return {0x4B, true};
  case VK_RIGHT:
    return {0x4D, true};
  case VK_END:
    return {0x4F, true};
  case VK_DOWN:
    return {0x50, true};
  case VK_NEXT:
    return {0x51, true};
  case VK_INSERT:
    return {0x52, true};
  case VK_DELETE:
    return {0x53, true};
  case VK_LWIN:
    return {0x5B, true};
  case VK_RWIN:
    return {0x5C, true};
  case VK_APPS:
    return {0x5D, true};
  default:
    return {0, false};
  }
}

int SideNeutralKey(int vk, bool& rightSide) {
  // Cleared first, so the caller gets a defined value for keys without a side too.
  rightSide = false;
  switch (vk) {
  case VK_LSHIFT:
    return VK_SHIFT;
  case VK_RSHIFT:
    rightSide = true;
    return VK_SHIFT;
  case VK_LCONTROL:
    return VK_CONTROL;
  case VK_RCONTROL:
    rightSide = true;
    return VK_CONTROL;
  case VK_LMENU:
    return VK_MENU;
  case VK_RMENU:
    rightSide = true;
    return VK_MENU;
  default:
    return vk;
  }
}

} // namespace Kivo::User
