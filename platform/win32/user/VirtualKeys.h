// Virtual keys and the PC set-1 scan codes that go into key messages' lParam.
#pragma once

namespace Kivo::User {

struct KeyScan {
  int scanCode = 0;
  bool extended = false;
};

// The usual scan code of a virtual key on a US keyboard; {0, false} for keys without one.
KeyScan ScanCodeOf(int virtualKey);

// The side-neutral key of a left/right key (VK_LSHIFT -> VK_SHIFT); other keys are unchanged.
int SideNeutralKey(int virtualKey, bool& rightSide);

} // namespace Kivo::User
