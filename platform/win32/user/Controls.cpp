/*
 * Runs buttons, edits and list boxes as windows that share one procedure, ControlProc, but do not
 * paint themselves. Their parent hands them its mouse messages through ForwardMouseToControl and
 * draws them in PaintControls, so a change to a control's text, rows or selected row ends in
 * Repaint, which invalidates the parent. Fonts, selections and rows live in gControls under
 * gControlLock; titles and the window table belong to State, which has its own lock. The rest
 * presses buttons for the headless host and adapts a few wide-character calls to UTF-8.
 */
#include "platform/win32/user/Controls.h"

#include "platform/win32/Gdi.h"
#include "platform/win32/user/TextEncoding.h"
#include "platform/win32/user/UserState.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Kivo::User {

namespace {

struct ListItem {
  std::string text; // UTF-8
  LPARAM data = 0;
};

// What a control needs beyond its Window record. An entry appears with these defaults on first use
// and is erased at WM_NCDESTROY, so a later window with the same handle value does not inherit it.
struct ControlState {
  HFONT font = nullptr;
  // Edits: the selected characters (end -1: to the end).
  int selectionStart = 0;
  int selectionEnd = 0;
  // List boxes.
  std::vector<ListItem> items;
  // -1 means no row; otherwise an index into items.
  int selected = -1;
  int horizontalExtent = 0;
};

// In pixels. Painting and the mouse hit test must share it, or clicks would drift away from the
// rows on screen.
constexpr int kListItemHeight = 16;

// Guards gControls. A thread must not lock a std::mutex twice, so it has to be released before
// anything that can send a message back to ControlProc. It is not held together with the State
// lock here.
std::mutex gControlLock;
std::map<HWND, ControlState> gControls;

// Ignores case, as Win32 does for class names: "Button" matches "BUTTON".
bool IsClass(const Window& window, const char* name) {
  return strcasecmp(window.windowClass.name.c_str(), name) == 0;
}

// Uses find and not [], so asking does not create an entry. Null means that no font has been set.
HFONT FontOf(HWND hwnd) {
  std::lock_guard guard(gControlLock);
  auto it = gControls.find(hwnd);
  return it != gControls.end() ? it->second.font : nullptr;
}

// For a child window, the menu argument of CreateWindowEx carries the control id.
int ControlId(const Window& window) {
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(window.menu));
}

// Tells the parent with WM_COMMAND: id in the low word, BN_CLICKED in the high word, the control's
// handle in lParam. A disabled control reports nothing.
void Click(HWND control) {
  std::shared_ptr<Window> window = FindWindow(control);
  if (window == nullptr || !window->enabled || window->parent == nullptr) {
    return;
  }
  Send(window->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ControlId(*window)), BN_CLICKED),
       reinterpret_cast<LPARAM>(control));
}

// The list box counterpart of Click; only lists created with LBS_NOTIFY report to their parent.
void Notify(HWND control, WORD code) {
  std::shared_ptr<Window> window = FindWindow(control);
  if (window == nullptr || window->parent == nullptr || (window->style & LBS_NOTIFY) == 0) {
    return;
  }
  Send(window->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ControlId(*window)), code),
       reinterpret_cast<LPARAM>(control));
}

// Invalidates the parent's whole client area, since PaintControls redraws the background and the
// visible controls in one pass.
void Repaint(HWND control) {
  std::shared_ptr<Window> window = FindWindow(control);
  if (window != nullptr && window->parent != nullptr) {
    InvalidateRect(window->parent, nullptr, TRUE);
  }
}

// True means handled, with the result in answer. The caller must preset answer to 0, because some
// cases leave it alone. False passes the message on to ControlProc's own switch.
bool HandleListMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
  std::unique_lock guard(gControlLock);
  ControlState& state = gControls[hwnd];
  const int count = static_cast<int>(state.items.size());
  const int index = static_cast<int>(wParam);
  // A wParam of -1 becomes a negative index and fails here, like one past the end: with 3 rows
  // only 0 to 2 pass.
  const bool valid = index >= 0 && index < count;
  switch (message) {
  case LB_ADDSTRING:
    state.items.push_back({NarrowToUtf8(reinterpret_cast<const char*>(lParam)), 0});
    // The count from before the insertion is the new row's index: 0 for the first string, 1 for
    // the second.
    answer = count;
    break;
  case LB_RESETCONTENT:
    state.items.clear();
    state.selected = -1;
    break;
  case LB_GETCOUNT:
    answer = count;
    break;
  case LB_SETCURSEL:
    // An index out of range, -1 included, clears the selection and answers LB_ERR.
    state.selected = valid ? index : -1;
    answer = valid ? index : LB_ERR;
    break;
  case LB_GETCURSEL:
    answer = state.selected >= 0 ? state.selected : LB_ERR;
    break;
  case LB_SETITEMDATA:
    if (valid) {
      state.items[static_cast<std::size_t>(index)].data = lParam;
    }
    answer = valid ? 0 : LB_ERR;
    break;
  case LB_GETITEMDATA:
    answer = valid ? state.items[static_cast<std::size_t>(index)].data : LB_ERR;
    break;
  case LB_GETTEXTLEN:
    // Measured after conversion from UTF-8, so it matches the bytes LB_GETTEXT copies, less the
    // terminator.
    answer =
        valid ? static_cast<LRESULT>(Utf8ToCodePage(state.items[static_cast<std::size_t>(index)].text).size())
              : LB_ERR;
    break;
  case LB_GETTEXT:
    if (valid && lParam != 0) {
      const std::string text = Utf8ToCodePage(state.items[static_cast<std::size_t>(index)].text);
      // The caller's buffer needs one byte more than LB_GETTEXTLEN answers: a text of 5 bytes
      // writes 6.
      std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
      answer = static_cast<LRESULT>(text.size());
    } else {
      answer = LB_ERR;
    }
    break;
  case LB_SETHORIZONTALEXTENT:
    state.horizontalExtent = index;
    break;
  case LB_GETHORIZONTALEXTENT:
    answer = state.horizontalExtent;
    break;
  case LB_GETITEMHEIGHT:
    answer = kListItemHeight;
    break;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: {
    // There is no scroll offset: y 40 gives 40 / 16, row 2. A press below the last row keeps the
    // selection but still takes the focus.
    const int hit = GET_Y_LPARAM(lParam) / kListItemHeight;
    if (hit >= 0 && hit < count) {
      state.selected = hit;
    }
    // SetFocus and Notify send messages whose handlers may ask this list something, such as
    // LB_GETCURSEL, which would lock the mutex again.
    guard.unlock();
    SetFocus(hwnd);
    Repaint(hwnd);
    if (hit >= 0 && hit < count) {
      Notify(hwnd, message == WM_LBUTTONDBLCLK ? LBN_DBLCLK : LBN_SELCHANGE);
    }
    return true;
  }
  default:
    return false;
  }
  guard.unlock();
  // Of the messages that get this far, only these three alter what PaintControls draws.
  if (message == LB_ADDSTRING || message == LB_RESETCONTENT || message == LB_SETCURSEL) {
    Repaint(hwnd);
  }
  return true;
}

// List boxes try HandleListMessage first; whatever it declines joins the other two classes in the
// switch below. The shared pointer keeps the Window record alive even if a handler destroys the
// control during the call.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  const bool button = IsClass(*window, "BUTTON");
  if (IsClass(*window, "LISTBOX")) {
    LRESULT answer = 0;
    if (HandleListMessage(hwnd, message, wParam, lParam, answer)) {
      return answer;
    }
  }
  switch (message) {
  case EM_SETSEL: {
    std::lock_guard guard(gControlLock);
    gControls[hwnd].selectionStart = static_cast<int>(wParam);
    gControls[hwnd].selectionEnd = static_cast<int>(lParam);
    return 0;
  }
  case EM_GETSEL: {
    std::lock_guard guard(gControlLock);
    const ControlState& state = gControls[hwnd];
    const int length = static_cast<int>(window->title.size());
    // Both ends are limited to the title's length in UTF-8 bytes. After EM_SETSEL with 0 and -1, a
    // 5-byte title answers 0 and 5.
    const int end = state.selectionEnd < 0 ? length : std::min(state.selectionEnd, length);
    return MAKELPARAM(static_cast<WORD>(std::min(state.selectionStart, length)), static_cast<WORD>(end));
  }
  case WM_SETFONT: {
    std::lock_guard guard(gControlLock);
    gControls[hwnd].font = reinterpret_cast<HFONT>(wParam);
    return 0;
  }
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(FontOf(hwnd));
  case WM_NCDESTROY: {
    std::lock_guard guard(gControlLock);
    gControls.erase(hwnd);
    return 0;
  }
  case WM_SETTEXT: {
    LRESULT done = DefWindowProcA(hwnd, message, wParam, lParam);
    Repaint(hwnd);
    return done;
  }
  case WM_LBUTTONDOWN:
    if (window->enabled) {
      SetFocus(hwnd);
    }
    return 0;
  case WM_LBUTTONUP:
    // A button reports its click on release; the press only moves the focus.
    if (button) {
      Click(hwnd);
    }
    return 0;
  case WM_CHAR: {
    if (button) {
      if (wParam == ' ' || wParam == 13) {
        Click(hwnd);
      }
      return 0;
    }
    if ((window->style & ES_READONLY) != 0 || !window->enabled) {
      return 0;
    }
    // Editing happens at the end of the text: characters are appended and backspace removes the
    // last one.
    std::string text = window->title;
    {
      // Typing over a selection of the whole text replaces it.
      std::lock_guard guard(gControlLock);
      ControlState& state = gControls[hwnd];
      const bool all = state.selectionStart == 0 &&
                       (state.selectionEnd < 0 || state.selectionEnd >= static_cast<int>(text.size()));
      if (all && !text.empty() && (wParam == 8 || wParam >= 32)) {
        text.clear();
        // Clearing the text was all that backspace had to do, and 0 matches no branch below. A
        // printable character stays and becomes the new text.
        wParam = wParam == 8 ? 0 : wParam;
      }
      // Dropping the selection makes the next character append instead of replacing this one.
      state.selectionStart = state.selectionEnd = 0;
    }
    if (wParam == 8) {
      // One key press must remove a whole UTF-8 character. For the bytes C3 A9, A9 matches the
      // mask and goes here, then C3 goes below.
      while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
        text.pop_back(); // the continuation bytes of the last character
      }
      if (!text.empty()) {
        text.pop_back();
      }
    } else if (wParam == 13 && (window->style & ES_MULTILINE) != 0) {
      text += "\r\n";
    } else if (wParam >= 32 && wParam < 256) {
      const char typed[2] = {static_cast<char>(wParam), 0}; // a byte of the ANSI code page
      text += NarrowToUtf8(typed);
    }
    {
      std::lock_guard guard(GetState().lock);
      window->title = text;
    }
    Repaint(hwnd);
    return 0;
  }
  default:
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// Lists direct children only, with hidden and disabled ones left for callers to filter. The shared
// pointers let callers send messages while walking the list, after the lock is released.
std::vector<std::shared_ptr<Window>> ControlsOf(HWND parent) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  std::vector<std::shared_ptr<Window>> out;
  for (const auto& [hwnd, window] : state.windows) {
    if (window->parent == parent && !window->destroying &&
        (IsClass(*window, "BUTTON") || IsClass(*window, "EDIT") || IsClass(*window, "LISTBOX"))) {
      out.push_back(window);
    }
  }
  return out;
}

void FillBox(HDC dc, RECT box, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &box, brush);
  // Without this, each repaint would leak brushes.
  DeleteObject(brush);
}

// Right and bottom are exclusive, hence the - 1: a box from 0 to 100 has its last column at 99.
void FrameBox(HDC dc, const RECT& box, COLORREF color) {
  FillBox(dc, {box.left, box.top, box.right, box.top + 1}, color);
  FillBox(dc, {box.left, box.bottom - 1, box.right, box.bottom}, color);
  FillBox(dc, {box.left, box.top, box.left + 1, box.bottom}, color);
  FillBox(dc, {box.right - 1, box.top, box.right, box.bottom}, color);
}

} // namespace

void EnsureSystemControlClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const char* name : {"BUTTON", "EDIT", "LISTBOX"}) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &ControlProc;
      wc.lpszClassName = name;
      wc.hCursor = LoadCursorA(nullptr, std::strcmp(name, "EDIT") == 0 ? IDC_IBEAM : IDC_ARROW);
      RegisterClassA(&wc);
    }
  });
}

bool ForwardMouseToControl(HWND hwnd, UINT message, LPARAM lParam) {
  std::shared_ptr<Window> parent = FindWindow(hwnd);
  if (parent == nullptr) {
    return false;
  }
  RECT client = ClientRectOnScreen(*parent);
  // lParam is relative to the parent's client area, while control rectangles are in screen
  // coordinates. With the client area at x 100, a press at 30 becomes 130, and a control starting
  // at 120 receives 10.
  POINT p{client.left + GET_X_LPARAM(lParam), client.top + GET_Y_LPARAM(lParam)};
  for (const std::shared_ptr<Window>& control : ControlsOf(hwnd)) {
    const RECT& r = control->rect;
    // The right and bottom edges are left out, so two controls that touch cannot both claim a
    // point.
    if (control->visible && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
      Send(control->handle, message, 0,
           MAKELPARAM(static_cast<WORD>(p.x - r.left), static_cast<WORD>(p.y - r.top)));
      return true;
    }
  }
  return false;
}

void PaintControls(HWND hwnd) {
  std::shared_ptr<Window> parent = FindWindow(hwnd);
  std::vector<std::shared_ptr<Window>> controls = ControlsOf(hwnd);
  // Returning before the background fill keeps a window without controls from having its own
  // drawing covered.
  if (parent == nullptr || controls.empty() || !parent->visible) {
    return;
  }
  RECT client = ClientRectOnScreen(*parent);
  HDC dc = GetDC(hwnd);
  if (dc == nullptr) {
    return;
  }
  FillBox(dc, {0, 0, client.right - client.left, client.bottom - client.top}, RGB(240, 240, 240));
  SetBkMode(dc, TRANSPARENT);
  for (const std::shared_ptr<Window>& control : controls) {
    if (!control->visible) {
      continue;
    }
    RECT box{control->rect.left - client.left, control->rect.top - client.top,
             control->rect.right - client.left, control->rect.bottom - client.top};
    HFONT font = FontOf(control->handle);
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    std::string text = Utf8ToCodePage(control->title);
    if (IsClass(*control, "BUTTON")) {
      FillBox(dc, box, RGB(225, 225, 225));
      FrameBox(dc, box, (control->style & BS_DEFPUSHBUTTON) != 0 ? RGB(0, 90, 200) : RGB(120, 120, 120));
      SetTextColor(dc, control->enabled ? RGB(0, 0, 0) : RGB(150, 150, 150));
      DrawTextA(dc, text.c_str(), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    } else if (IsClass(*control, "LISTBOX")) {
      FillBox(dc, box, RGB(255, 255, 255));
      FrameBox(dc, box, RGB(130, 130, 130));
      std::vector<ListItem> items;
      int selected = -1;
      {
        // The rows are copied so that the lock is not held while drawing.
        std::lock_guard guard(gControlLock);
        items = gControls[control->handle].items;
        selected = gControls[control->handle].selected;
      }
      for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        // Rows begin one pixel inside the frame: with box.top 50, row 2 runs from 50 + 1 + 32 = 83
        // to 99.
        RECT line{box.left + 1, box.top + 1 + i * kListItemHeight, box.right - 1,
                  box.top + 1 + (i + 1) * kListItemHeight};
        if (line.top >= box.bottom - 1) {
          break;
        }
        // A row that fits only in part is cut off at the frame.
        line.bottom = std::min(line.bottom, box.bottom - 1);
        if (i == selected) {
          FillBox(dc, line, RGB(0, 90, 200));
        }
        SetTextColor(dc, i == selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
        RECT inner{line.left + 2, line.top, line.right, line.bottom};
        std::string itemText = Utf8ToCodePage(items[static_cast<std::size_t>(i)].text);
        DrawTextA(dc, itemText.c_str(), -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      }
    } else {
      // An edit without a border gets no fill, so its text stands directly on the window's
      // background.
      if ((control->style & WS_BORDER) != 0) {
        FillBox(dc, box, (control->style & ES_READONLY) != 0 ? RGB(248, 248, 248) : RGB(255, 255, 255));
        FrameBox(dc, box, RGB(130, 130, 130));
      }
      RECT inner{box.left + 3, box.top + 2, box.right - 3, box.bottom - 2};
      SetTextColor(dc, RGB(0, 0, 0));
      UINT format =
          (control->style & ES_MULTILINE) != 0 ? DT_WORDBREAK | DT_NOPREFIX : DT_SINGLELINE | DT_NOPREFIX;
      DrawTextA(dc, text.c_str(), -1, &inner, format);
    }
    // Restored for each control, so that the next one without a font of its own does not inherit
    // this font.
    if (old != nullptr) {
      SelectObject(dc, old);
    }
  }
  ReleaseDC(hwnd, dc);
}

// Joins the edit texts and button labels of the topmost usable window into one message-box text,
// then turns the scripted answer into that button's WM_COMMAND.
bool AnswerWaitingWindowFromScript() {
  if (std::strcmp(GetHost().Name(), "headless") != 0) {
    return false;
  }
  HWND top = nullptr;
  {
    State& state = GetState();
    std::lock_guard guard(state.lock);
    // Activate appends to zOrder, so the walk from the end meets the topmost window first.
    for (auto it = state.zOrder.rbegin(); it != state.zOrder.rend() && top == nullptr; ++it) {
      auto found = state.windows.find(*it);
      if (found != state.windows.end() && found->second->visible && found->second->enabled &&
          !found->second->destroying) {
        top = *it;
      }
    }
    if (top == nullptr) {
      return false;
    }
    for (const Timer& timer : state.timers) {
      if (timer.hwnd == top || timer.hwnd == nullptr) {
        return false; // its timers, or the thread's, will wake it
      }
    }
  }
  std::shared_ptr<Window> window = FindWindow(top);
  std::vector<std::shared_ptr<Window>> buttons;
  std::string text;
  for (const std::shared_ptr<Window>& control : ControlsOf(top)) {
    if (IsClass(*control, "BUTTON") && control->visible && control->enabled) {
      buttons.push_back(control);
    } else if (IsClass(*control, "EDIT") && control->visible) {
      text += control->title + "\n";
    }
  }
  // The lock was released after the search, so the window may have gone since.
  if (window == nullptr) {
    return false;
  }
  if (buttons.empty()) {
    // A dialog with nothing to press (a list to choose from) is closed: nobody will choose.
    if (!IsClass(*window, "#32770")) {
      return false;
    }
    std::fprintf(stderr, "kivo: dialog [%s] closed, nobody there to choose\n", window->title.c_str());
    Post(top, WM_CLOSE, 0, 0);
    return true;
  }
  for (const std::shared_ptr<Window>& button : buttons) {
    text += "[" + button->title + "] ";
  }
  HostMessageBoxAnswer answer =
      GetHost().ShowMessageBox(window->host, text, window->title,
                               buttons.size() == 1 ? HostMessageBoxButtons::Ok : HostMessageBoxButtons::YesNo,
                               HostMessageBoxIcon::None);
  // A lone button is chosen whatever the answer. With three or more, only the first two can be
  // chosen.
  bool first =
      buttons.size() == 1 || answer == HostMessageBoxAnswer::Ok || answer == HostMessageBoxAnswer::Yes;
  const std::shared_ptr<Window>& chosen = first ? buttons[0] : buttons[1];
  // Posted, so the handler runs when the program next takes a message and not inside this call.
  Post(top, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ControlId(*chosen)), BN_CLICKED),
       reinterpret_cast<LPARAM>(chosen->handle));
  return true;
}

} // namespace Kivo::User

using namespace Kivo::User;

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  std::string name = className != nullptr ? WideToUtf8(className) : std::string();
  std::string title = windowName != nullptr ? WideToUtf8(windowName) : std::string();
  // A null window name stays null, so CreateWindowExA can still tell it from an empty one.
  return CreateWindowExA(exStyle, name.c_str(), windowName != nullptr ? title.c_str() : nullptr, style, x, y,
                         width, height, parent, menu, instance, param);
}

// Going through WM_SETTEXT lets the window's own procedure take part; for a control that brings
// the repaint.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  std::string utf8 = text != nullptr ? WideToUtf8(text) : std::string();
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(utf8.c_str())) != 0 ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr || text == nullptr || maxCount <= 0) {
    return 0;
  }
  std::wstring wide = Utf8ToWide(window->title);
  // maxCount includes the terminator: "Hello" with maxCount 4 copies "Hel" and returns 3.
  std::size_t n = std::min<std::size_t>(wide.size(), static_cast<std::size_t>(maxCount - 1));
  std::wmemcpy(text, wide.data(), n);
  text[n] = L'\0';
  return static_cast<int>(n);
}

// The two brushes are created once and shared by all callers, so a caller must not delete them.
// Any index but COLOR_WINDOW gets the grey one.
HBRUSH GetSysColorBrush(int index) {
  static HBRUSH face = CreateSolidBrush(RGB(240, 240, 240));
  static HBRUSH window = CreateSolidBrush(RGB(255, 255, 255));
  return index == COLOR_WINDOW ? window : face;
}
