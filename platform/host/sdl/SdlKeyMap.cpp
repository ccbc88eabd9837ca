// SDL keys to Win32 virtual keys. Letters and digits follow the key's meaning in the user's
// layout (as Win32 virtual keys do); the other keys follow their position.
#include "platform/host/sdl/SdlHost.h"
#include "platform/win32/User.h"

#include <SDL.h>

namespace Kivo {

// Asks the key code first, then the contiguous scan code ranges, then the table, and the first
// match wins. The flag is cleared up front, so the early returns all leave it false and just a
// table row can set it.
int SdlKeyToVirtualKey(int scancode, int keycode, bool& extended) {
  extended = false;
  if (keycode >= 'a' && keycode <= 'z') {
    // The virtual key of a letter is its upper-case ASCII code: a key that types 'q' (0x71) in the
    // user's layout gives 0x51, wherever it sits on the keyboard.
    return keycode - 'a' + 'A';
  }
  // A Cyrillic layout, for example, gives key codes above 0x7F, so the position decides: two past
  // SDL_SCANCODE_A gives 'C'.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z && !(keycode >= 0 && keycode < 0x80)) {
    return 'A' + (scancode - SDL_SCANCODE_A); // a letter key whose layout gives no ASCII letter
  }
  // The digit row goes by position alone, so a layout that types '&' on the first key still gives
  // '1'. SDL numbers 0 after 9, which is why 0 has a row in the table.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return '1' + (scancode - SDL_SCANCODE_1);
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return VK_F1 + (scancode - SDL_SCANCODE_F1);
  }
  // Zero stands after 9 in SDL but before 1 in Win32, so this offset cannot cover it and the table
  // does. Num Lock plays no part here.
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
    return VK_NUMPAD1 + (scancode - SDL_SCANCODE_KP_1);
  }
  // The extended flag tells apart keys that share a virtual key: both Enter keys give VK_RETURN,
  // and the keypad's one is extended.
  struct Entry {
    int scancode;
    int vk;
    bool extended;
  };
  static const Entry kKeys[] = {
      {SDL_SCANCODE_0, '0', false},
      {SDL_SCANCODE_RETURN, VK_RETURN, false},
      {SDL_SCANCODE_ESCAPE, VK_ESCAPE, false},
      {SDL_SCANCODE_BACKSPACE, VK_BACK, false},
      {SDL_SCANCODE_TAB, VK_TAB, false},
      {SDL_SCANCODE_SPACE, VK_SPACE, false},
      {SDL_SCANCODE_MINUS, VK_OEM_MINUS, false},
      {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, false},
      {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, false},
      {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, false},
      {SDL_SCANCODE_BACKSLASH, VK_OEM_5, false},
      {SDL_SCANCODE_SEMICOLON, VK_OEM_1, false},
      {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, false},
      {SDL_SCANCODE_GRAVE, VK_OEM_3, false},
      {SDL_SCANCODE_COMMA, VK_OEM_COMMA, false},
      {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, false},
      {SDL_SCANCODE_SLASH, VK_OEM_2, false},
      {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, false},
      {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, true},
      {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, false},
      {SDL_SCANCODE_PAUSE, VK_PAUSE, false},
      {SDL_SCANCODE_INSERT, VK_INSERT, true},
      {SDL_SCANCODE_HOME, VK_HOME, true},
      {SDL_SCANCODE_PAGEUP, VK_PRIOR, true},
      {SDL_SCANCODE_DELETE, VK_DELETE, true},
      {SDL_SCANCODE_END, VK_END, true},
      {SDL_SCANCODE_PAGEDOWN, VK_NEXT, true},
      {SDL_SCANCODE_RIGHT, VK_RIGHT, true},
      {SDL_SCANCODE_LEFT, VK_LEFT, true},
      {SDL_SCANCODE_DOWN, VK_DOWN, true},
      {SDL_SCANCODE_UP, VK_UP, true},
      {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, true},
      {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, true},
      {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, false},
      {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, false},
      {SDL_SCANCODE_KP_PLUS, VK_ADD, false},
      {SDL_SCANCODE_KP_ENTER, VK_RETURN, true},
      {SDL_SCANCODE_KP_0, VK_NUMPAD0, false},
      {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, false},
      {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, false},
      {SDL_SCANCODE_APPLICATION, VK_APPS, true},
      {SDL_SCANCODE_LCTRL, VK_LCONTROL, false},
      {SDL_SCANCODE_LSHIFT, VK_LSHIFT, false},
      {SDL_SCANCODE_LALT, VK_LMENU, false},
      {SDL_SCANCODE_LGUI, VK_LWIN, true},
      {SDL_SCANCODE_RCTRL, VK_RCONTROL, true},
      {SDL_SCANCODE_RSHIFT, VK_RSHIFT, false},
      {SDL_SCANCODE_RALT, VK_RMENU, true},
      {SDL_SCANCODE_RGUI, VK_RWIN, true},
      {SDL_SCANCODE_MODE, VK_RMENU, true},
  };
  // No scan code is listed twice, so the order of the rows does not matter.
  for (const Entry& entry : kKeys) {
    if (entry.scancode == scancode) {
      extended = entry.extended;
      return entry.vk;
    }
  }
  return 0;
}

} // namespace Kivo
