/*
 * Builds two small dialogs in memory, runs them modally over the main window and turns what is
 * picked or typed into app->demoTargetUpdate. Each Show method fills a DialogTemplate and runs it
 * with its dialog procedure between BeginPopup and EndPopup. The procedures reach the application
 * through gKivoApp and answer 0 while there is none. People see times counted back from the end,
 * while targets are updates counted from the start, so the conversions need demoTotalUpdates and
 * updatePeriod.
 */
#include "framework/DemoDialogs.h"

#include "framework/Common.h"
#include "framework/KivoAppBase.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace Kivo {

namespace {

constexpr int kListId = 100;
// Both ids can be 100 because the list and the edit field never share a dialog.
constexpr int kEditId = 100;
// DS_SETFONT announces a point size and a face name after the title, so the constructor has to
// write both.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// A dialog template in memory, in the layout the dialog functions read.
class DialogTemplate {
public:
  DialogTemplate(const char* title, short x, short y, short cx, short cy) {
    mCountAt = Header(kDialogStyle, 0, x, y, cx, cy);
    Word(0); // no menu
    Word(0); // the dialog class
    String(title);
    Word(8);
    String("Tahoma");
  }
  void Item(WORD classOrdinal, const char* title, DWORD style, DWORD exStyle, short x, short y, short cx,
            short cy, WORD id) {
    // Each item must start on a multiple of four bytes, and the strings can end between them. With
    // the title "Marker List" the header takes 62 bytes, so two zeros are added before the first
    // item.
    while (mBytes.size() % 4 != 0) {
      mBytes.push_back(0);
    }
    Dword(style);
    Dword(exStyle);
    for (short value : {x, y, cx, cy}) {
      Word(static_cast<WORD>(value));
    }
    Word(id);
    // This word says that a class ordinal follows instead of a class name.
    Word(0xFFFF);
    Word(classOrdinal);
    String(title);
    Word(0); // no creation data
    ++mCount;
    // The count lies in the header already written, so it is patched in place, low byte first,
    // after each item.
    mBytes[mCountAt] = static_cast<BYTE>(mCount);
    mBytes[mCountAt + 1] = static_cast<BYTE>(mCount >> 8);
  }
  // Runs it modally over the main window; -1 when its memory cannot be had.
  INT_PTR Run(DLGPROC proc) const {
    // With GMEM_FIXED the handle is itself the pointer, so the block can be filled without locking
    // it.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, mBytes.size());
    if (block == nullptr) {
      return -1;
    }
    std::memcpy(block, mBytes.data(), mBytes.size());
    HWND owner = gKivoApp != nullptr ? gKivoApp->hwnd : nullptr;
    // The call returns only after the dialog has ended, so the template can be freed right after
    // it. It also gives -1 when the dialog cannot be created.
    INT_PTR result = DialogBoxIndirectParamA(nullptr, static_cast<LPCDLGTEMPLATEA>(block), owner, proc, 0);
    GlobalFree(block);
    return result;
  }

private:
  std::size_t Header(DWORD style, DWORD exStyle, short x, short y, short cx, short cy) {
    Dword(style);
    Dword(exStyle);
    std::size_t at = mBytes.size();
    for (short value : {static_cast<short>(0), x, y, cx, cy}) {
      Word(static_cast<WORD>(value));
    }
    return at; // the item count of a dialog header
  }
  void Word(WORD value) {
    mBytes.push_back(static_cast<BYTE>(value));
    mBytes.push_back(static_cast<BYTE>(value >> 8));
  }
  void Dword(DWORD value) {
    Word(static_cast<WORD>(value));
    Word(static_cast<WORD>(value >> 16));
  }
  // Widens each byte to a 16-bit character. The unsigned cast keeps a byte such as 0xE9 at 0x00E9;
  // sign extension would make it 0xFFE9.
  void String(const char* text) {
    for (const char* c = text; *c != 0; ++c) {
      Word(static_cast<unsigned char>(*c));
    }
    Word(0);
  }

  std::vector<BYTE> mBytes;
  std::size_t mCountAt = 0;
  WORD mCount = 0;
};

// Needs gKivoApp to be set; DemoJumpDialogProc has tested it before it calls this.
std::string JumpKeyPath() {
  return "SOFTWARE\\" + RemoveTrailingSlash(gKivoApp->registryKey);
}

} // namespace

// Fractions of a second are dropped: 3723999 ms gives 01:02:03.
std::string DemoMarkerLine(const std::string& name, long long t) {
  return FormatString("%s (%02d:%02d:%02d)", name.c_str(), static_cast<int>(t / 3600000),
                      static_cast<int>(t / 60000 % 60), static_cast<int>(t / 1000 % 60));
}

int DemoJumpTarget(const std::string& text, int totalUpdates, int updatePeriodMs) {
  long long seconds = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = text.find(':', start);
    // Each colon moves the sum up by a factor of 60: "1:02:03" runs through 1, 62 and 3723. An
    // empty part counts as 0.
    seconds = seconds * 60 + std::atoi(text.substr(start, colon - start).c_str());
    if (colon == std::string::npos) {
      break;
    }
    start = colon + 1;
  }
  // The extra second makes up for the fraction DemoMarkerLine drops, so typing a marker's shown
  // time lands at or before it. "1:30" at 10 ms per update goes back 9100 updates, not 9000.
  const long long back = (seconds + 1) * 1000 / std::max(updatePeriodMs, 1);
  return static_cast<int>(totalUpdates - back);
}

INT_PTR CALLBACK DemoMarkerListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  KivoAppBase* app = gKivoApp;
  if (app == nullptr) {
    return 0;
  }
  HWND list = GetDlgItem(dialog, kListId);
  switch (message) {
  case WM_INITDIALOG: {
    RECT client{};
    GetClientRect(dialog, &client);
    MoveWindow(list, 10, 10, client.right - 20, client.bottom - 20, FALSE);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    for (const DemoMarker& marker : app->demoMarkers) {
      // Markers already reached are left out, so a row number is not an index into demoMarkers.
      if (marker.update <= app->updateCount) {
        continue;
      }
      const long long t = static_cast<long long>(app->demoTotalUpdates - marker.update) * app->updatePeriod;
      const std::string line = DemoMarkerLine(marker.name, t);
      LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
      // The row carries its update, which the double-click reads back without needing the marker
      // again.
      SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(index), marker.update);
      SIZE size{};
      GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &size);
      // A list box does not work out its scroll width itself, so the widest line sets it, with one
      // average character as margin.
      const LRESULT wanted = size.cx + metrics.tmAveCharWidth;
      if (wanted > SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0)) {
        SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(wanted), 0);
      }
    }
    // The font belongs to the list and must be out of the context before that is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    SetFocus(list);
    return 1;
  }
  case WM_COMMAND:
    // The list sends this only because its template has LBS_NOTIFY.
    if (HIWORD(wParam) == LBN_DBLCLK) {
      LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
      if (selected != LB_ERR) {
        const int update =
            static_cast<int>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
        if (update > app->updateCount) {
          app->demoTargetUpdate = update;
          EndDialog(dialog, 0);
        }
      }
      return 1;
    }
    // Escape arrives as IDCANCEL too, although this dialog has no Cancel button.
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(dialog, 0);
      return 1;
    }
    return 0;
  case WM_CLOSE:
    EndDialog(dialog, 0);
    return 1;
  default:
    return 0;
  }
}

INT_PTR CALLBACK DemoJumpDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  KivoAppBase* app = gKivoApp;
  if (app == nullptr) {
    return 0;
  }
  HWND edit = GetDlgItem(dialog, kEditId);
  switch (message) {
  case WM_INITDIALOG: {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, JumpKeyPath().c_str(), 0, KEY_READ | KEY_WRITE, &key) ==
        ERROR_SUCCESS) {
      char text[1001] = {};
      DWORD type = 0;
      DWORD length = 1000;
      if (RegQueryValueExA(key, "DemoJumpTime", nullptr, &type, reinterpret_cast<BYTE*>(text), &length) ==
              ERROR_SUCCESS &&
          type == REG_SZ) {
        // The query was offered 1000 of the 1001 bytes, so the last index is always free for the
        // zero.
        text[std::min<DWORD>(length, 1000)] = 0; // stored values need not end in a zero
        SetWindowTextA(edit, text);
        SendMessageA(edit, EM_SETSEL, 0, -1);
      }
      RegCloseKey(key);
    }
    SetFocus(edit);
    return 1;
  }
  case WM_COMMAND:
    if (LOWORD(wParam) == IDOK) {
      char text[501] = {};
      GetWindowTextA(edit, text, 501);
      HKEY key = nullptr;
      DWORD disposition = 0;
      char keyClass[] = "Key";
      // Failing to store the text only means it is not offered next time; the jump below still
      // happens.
      if (RegCreateKeyExA(HKEY_CURRENT_USER, JumpKeyPath().c_str(), 0, keyClass, 0, KEY_ALL_ACCESS, nullptr,
                          &key, &disposition) == ERROR_SUCCESS) {
        RegSetValueExA(key, "DemoJumpTime", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::strlen(text) + 1));
        RegCloseKey(key);
      }
      app->demoTargetUpdate = DemoJumpTarget(text, app->demoTotalUpdates, app->updatePeriod);
      EndDialog(dialog, 1);
      return 1;
    }
    // A button click or Escape has 0 in the high word and closes the dialog. Notifications of the
    // edit field, such as a changed text, have a code there and must not.
    if (HIWORD(wParam) == 0) {
      EndDialog(dialog, 0);
      return 1;
    }
    return 0;
  case WM_CLOSE:
    EndDialog(dialog, 0);
    return 1;
  default:
    return 0;
  }
}

// The result is 0 however the list was closed and -1 when it could not be shown; the choice itself
// is in demoTargetUpdate.
int KivoAppBase::ShowDemoMarkerList() {
  DialogTemplate dialog("Marker List", 10, 10, 200, 200);
  dialog.Item(kDialogClassListBox, "", WS_VISIBLE | WS_CHILD | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY,
              WS_EX_CLIENTEDGE, 5, 5, 190, 195, kListId);
  BeginPopup();
  int result = static_cast<int>(dialog.Run(&DemoMarkerListProc));
  EndPopup();
  return result;
}

// Gives 1 after Ok, 0 after any other way of closing and -1 when the dialog could not be shown.
int KivoAppBase::ShowDemoJumpDialog() {
  DialogTemplate dialog("Jump To Time", 10, 10, 200, 50);
  dialog.Item(kDialogClassEdit, "", WS_VISIBLE | WS_CHILD, WS_EX_CLIENTEDGE, 5, 5, 190, 15, kEditId);
  dialog.Item(kDialogClassButton, "Ok", WS_VISIBLE | WS_CHILD | BS_DEFPUSHBUTTON, 0, 30, 25, 60, 15, IDOK);
  dialog.Item(kDialogClassButton, "Cancel", WS_VISIBLE | WS_CHILD | BS_PUSHBUTTON, 0, 100, 25, 60, 15,
              IDCANCEL);
  BeginPopup();
  int result = static_cast<int>(dialog.Run(&DemoJumpDialogProc));
  EndPopup();
  return result;
}

} // namespace Kivo
