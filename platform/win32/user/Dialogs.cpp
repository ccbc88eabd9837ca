// Modal dialogs built from in-memory templates: the dialog window, its controls in dialog units of
// its font, and the loop that runs until EndDialog.
#include "platform/win32/Gdi.h"
#include "platform/win32/user/Controls.h"
#include "platform/win32/user/TextEncoding.h"
#include "platform/win32/user/UserState.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace Kivo::User {

namespace {

// Runs modal dialogs: a template is read, the dialog window is created hidden with its controls,
// the dialog procedure gets WM_INITDIALOG, and a nested message loop runs until EndDialog marks
// the dialog as ended. gDialogs, under gDialogLock, ties these together: the window procedure
// looks up the dialog procedure there, EndDialog stores the result there and the loop reads it. An
// entry is added once the controls exist and removed before the window is destroyed, so the dialog
// procedure sees no messages outside that span.
struct RunningDialog {
  DLGPROC proc = nullptr;
  bool ended = false;
  INT_PTR result = 0;
  HFONT font = nullptr;
};

std::mutex gDialogLock;
std::map<HWND, RunningDialog> gDialogs;
constexpr const char* kDialogClass = "#32770";

// Copies the pointer out so that the lock is free again when the procedure runs; it may call
// EndDialog, which takes the same lock.
DLGPROC ProcOf(HWND hwnd) {
  std::lock_guard guard(gDialogLock);
  auto it = gDialogs.find(hwnd);
  return it != gDialogs.end() ? it->second.proc : nullptr;
}

LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DLGPROC proc = ProcOf(hwnd);
  if (proc != nullptr && proc(hwnd, message, wParam, lParam) != 0) {
    return 0;
  }
  if (message == WM_CLOSE) {
    // A dialog is ended, not destroyed, by its close box: as a cancel.
    if (proc != nullptr) {
      proc(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    // Default handling of WM_CLOSE destroys the window, which the modal loop still needs, so the
    // message stops here.
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void RegisterDialogClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &DialogWindowProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    RegisterClassA(&wc);
  });
}

// Reads the template's 16-bit words, never past its end.
class TemplateReader {
public:
  TemplateReader(const BYTE* start, std::size_t size) : mStart(start), mSize(size) {}
  bool Ok() const { return mOk; }
  std::size_t Pos() const { return mPos; }
  const BYTE* Take(std::size_t count) {
    // Since mPos never exceeds mSize, the subtraction cannot wrap. A failure sticks: later reads
    // fail too, so one Ok() test covers a whole run of reads.
    if (!mOk || mSize - mPos < count) {
      mOk = false;
      return nullptr;
    }
    const BYTE* at = mStart + mPos;
    mPos += count;
    return at;
  }
  WORD Word() {
    // Built from single bytes, low byte first, so alignment does not matter: 34 12 gives 0x1234. A
    // failed read also gives 0, which only Ok() tells from a real zero.
    const BYTE* at = Take(2);
    return at != nullptr ? static_cast<WORD>(at[0] | at[1] << 8) : 0;
  }
  std::string String() {
    std::u16string text;
    for (WORD c = Word(); mOk && c != 0; c = Word()) {
      text += static_cast<char16_t>(c);
    }
    std::string out;
    for (char16_t c : text) {
      out += c < 256 ? static_cast<char>(c) : '?';
    }
    return out;
  }
  // 0, an ordinal (0xFFFF then the ordinal) or a string.
  void NameOrOrdinal(WORD& ordinal, std::string& name) {
    ordinal = 0;
    name.clear();
    const BYTE* at = mStart + mPos;
    // Only peeks, after checking that two bytes are left. Words 0xFFFF, 0x0080 give ordinal 0x80
    // and an empty name; a lone 0 goes through String() and gives ordinal 0 and an empty name.
    if (mSize - mPos >= 2 && at[0] == 0xFF && at[1] == 0xFF) {
      Word();
      ordinal = Word();
    } else {
      name = String();
    }
  }
  // Counts from the start of the template: position 18 skips 2 bytes, position 20 none.
  void AlignTo4() { Take((4 - mPos % 4) % 4); }

private:
  const BYTE* mStart;
  std::size_t mSize;
  std::size_t mPos = 0;
  bool mOk = true;
};

const char* ClassOfOrdinal(WORD ordinal) {
  switch (ordinal) {
  case kDialogClassButton:
    return "BUTTON";
  case kDialogClassEdit:
    return "EDIT";
  case kDialogClassListBox:
    return "LISTBOX";
  default:
    return nullptr;
  }
}

bool InDialog(HWND dialog, HWND hwnd) {
  for (int depth = 0; depth < 16 && hwnd != nullptr; ++depth) {
    if (hwnd == dialog) {
      return true;
    }
    std::shared_ptr<Window> window = FindWindow(hwnd);
    hwnd = window != nullptr ? window->parent : nullptr;
  }
  return false;
}

HWND DefaultButton(HWND dialog) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  for (const auto& [hwnd, window] : state.windows) {
    if (window->parent == dialog && (window->style & BS_DEFPUSHBUTTON) != 0 &&
        strcasecmp(window->windowClass.name.c_str(), "BUTTON") == 0) {
      return hwnd;
    }
  }
  return nullptr;
}

} // namespace

} // namespace Kivo::User

using namespace Kivo::User;

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM initParam) {
  if (dialogTemplate == nullptr || dialogProc == nullptr) {
    return -1;
  }
  RegisterDialogClass();
  // A template block from GlobalAlloc knows its size; otherwise items are read as far as they go.
  SIZE_T size = GlobalSize(const_cast<DLGTEMPLATE*>(dialogTemplate));
  TemplateReader reader(reinterpret_cast<const BYTE*>(dialogTemplate), size != 0 ? size : 1u << 16);
  const BYTE* headerBytes = reader.Take(sizeof(DLGTEMPLATE));
  if (headerBytes == nullptr) {
    return -1;
  }
  DLGTEMPLATE header;
  std::memcpy(&header, headerBytes, sizeof(header));
  WORD ordinal = 0;
  std::string name;
  reader.NameOrOrdinal(ordinal, name); // menu: none is supported
  reader.NameOrOrdinal(ordinal, name); // class: the dialog class
  const std::string title = reader.String();
  int points = 8;
  std::string face = "MS Sans Serif";
  // Size and face are present only with this style; reading them without it would swallow the
  // start of the first item.
  if ((header.style & DS_SETFONT) != 0) {
    points = static_cast<short>(reader.Word());
    face = reader.String();
  }
  if (!reader.Ok()) {
    return -1;
  }

  // Points to pixels at 96 dpi, with 36 added to round: 8 points give 804 / 72 = 11. The minus
  // sign asks for character height rather than cell height.
  HFONT font = CreateFontA(-((points * 96 + 36) / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                           face.c_str());
  // Dialog units: a quarter of the font's average letter width, an eighth of its height.
  int baseX = 6;
  int baseY = 13;
  if (HDC dc = CreateCompatibleDC(nullptr); dc != nullptr) {
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    SIZE letters{};
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (GetTextMetricsA(dc, &metrics) && GetTextExtentPoint32A(dc, alphabet, 52, &letters)) {
      // The width of 52 letters divided by 26 is twice the average, which is then halved with
      // rounding: 338 gives 13, then 7. The minimum of 1 keeps sizes from collapsing to zero.
      baseX = std::max(1, static_cast<int>((letters.cx / 26 + 1) / 2));
      baseY = std::max(1, static_cast<int>(metrics.tmHeight));
    }
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  auto px = [baseX](int units) { return units * baseX / 4; };
  auto py = [baseY](int units) { return units * baseY / 8; };

  POINT origin{0, 0};
  if (owner != nullptr) {
    ClientToScreen(owner, &origin);
  }
  // The dialog stays hidden until WM_INITDIALOG has been handled, and is a popup even if the
  // template asks for a child.
  const DWORD style = (header.style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
  RECT outer{0, 0, px(header.cx), py(header.cy)};
  AdjustWindowRectEx(&outer, style, FALSE, header.dwExtendedStyle);
  HWND dialog = CreateWindowExA(header.dwExtendedStyle, kDialogClass, title.c_str(), style,
                                origin.x + px(header.x), origin.y + py(header.y), outer.right - outer.left,
                                outer.bottom - outer.top, owner, nullptr, instance, nullptr);
  if (dialog == nullptr) {
    DeleteObject(font);
    return -1;
  }
  for (WORD i = 0; i < header.cdit && reader.Ok(); ++i) {
    reader.AlignTo4();
    const BYTE* itemBytes = reader.Take(sizeof(DLGITEMTEMPLATE));
    if (itemBytes == nullptr) {
      break;
    }
    DLGITEMTEMPLATE item;
    std::memcpy(&item, itemBytes, sizeof(item));
    WORD classOrdinal = 0;
    std::string className;
    reader.NameOrOrdinal(classOrdinal, className);
    WORD titleOrdinal = 0;
    std::string itemTitle;
    reader.NameOrOrdinal(titleOrdinal, itemTitle);
    const WORD extra = reader.Word();
    reader.Take(extra);
    const char* cls = className.empty() ? ClassOfOrdinal(classOrdinal) : className.c_str();
    // An unknown class skips just this item, whose bytes are all consumed by now; a reader failure
    // ends the loop at its next test.
    if (!reader.Ok() || cls == nullptr) {
      continue;
    }
    HWND control =
        CreateWindowExA(item.dwExtendedStyle, cls, itemTitle.c_str(), item.style | WS_CHILD, px(item.x),
                        py(item.y), px(item.cx), py(item.cy), dialog,
                        reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(item.id)), instance, nullptr);
    if (control != nullptr) {
      SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      if ((item.style & WS_VISIBLE) != 0) {
        ShowWindow(control, SW_SHOWNA);
      }
    }
  }
  {
    std::lock_guard guard(gDialogLock);
    // Must come before WM_INITDIALOG, where the procedure may already call EndDialog.
    gDialogs[dialog] = RunningDialog{dialogProc, false, 0, font};
  }
  // Remembered so that an owner that was already disabled stays disabled afterwards.
  const bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
  if (ownerWasEnabled) {
    EnableWindow(owner, FALSE);
  }
  SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  dialogProc(dialog, WM_INITDIALOG, 0, initParam);

  auto ended = [dialog]() {
    std::lock_guard guard(gDialogLock);
    auto it = gDialogs.find(dialog);
    return it == gDialogs.end() || it->second.ended;
  };
  // If WM_INITDIALOG ended the dialog, it is never shown and the loop does not run.
  if (!ended()) {
    ShowWindow(dialog, SW_SHOW);
  }
  MSG msg;
  while (!ended()) {
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage(static_cast<int>(msg.wParam)); // for the loop outside
      break;
    }
    const bool input = (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
                       (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MBUTTONDBLCLK);
    // Only input is dropped; paints and timers of windows outside the dialog are still dispatched.
    if (input && !InDialog(dialog, msg.hwnd)) {
      continue; // the disabled owner takes no input meanwhile
    }
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
      HWND button = msg.wParam == VK_RETURN ? DefaultButton(dialog) : nullptr;
      int id = button != nullptr ? GetWindowLongA(button, GWL_ID) : IDCANCEL;
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  INT_PTR result = 0;
  {
    std::lock_guard guard(gDialogLock);
    result = gDialogs[dialog].result;
    gDialogs.erase(dialog);
  }
  // Done before the dialog is destroyed, so that the owner can take the activation back.
  if (ownerWasEnabled) {
    EnableWindow(owner, TRUE);
  }
  DestroyWindow(dialog);
  // The font goes last because the dialog and its controls were given it with WM_SETFONT.
  DeleteObject(font);
  if (owner != nullptr && IsWindow(owner)) {
    SetActiveWindow(owner);
  }
  return result;
}

// Only marks the dialog; the loop in DialogBoxIndirectParamA destroys the window. A second call
// before the loop ends replaces the result, and a window that is not a running dialog gives FALSE.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  std::lock_guard guard(gDialogLock);
  auto it = gDialogs.find(dialog);
  if (it == gDialogs.end()) {
    return FALSE;
  }
  it->second.ended = true;
  it->second.result = result;
  Kivo::GetHost().Wake();
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  for (const auto& [hwnd, window] : state.windows) {
    // A control's id is kept in the menu field, since the item loop above passes it to
    // CreateWindowExA as the menu. Only direct children count, and windows being destroyed are
    // passed over.
    if (window->parent == dialog && !window->destroying &&
        static_cast<int>(reinterpret_cast<std::uintptr_t>(window->menu)) == id) {
      return hwnd;
    }
  }
  return nullptr;
}
