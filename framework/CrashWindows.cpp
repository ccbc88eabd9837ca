/*
 * Shows a crash report in plain Win32 windows and, if the user agrees, posts it to the report
 * server. ShowCrashWindow runs one message loop for all its windows on the calling thread, and the
 * window procedures lead from report to description to progress by hiding one window and showing
 * the next. Continue starts a second thread that builds the request and hands it to the shared
 * transfer, whose outcome the progress window polls with a timer. The window procedures end the
 * loop by setting gDone.
 */
#include "framework/CrashWindows.h"

#include "framework/Buffer.h"
#include "framework/GlobalObjects.h"
#include "framework/HttpTransfer.h"
#include "framework/KivoAppBase.h"
#include "platform/win32/Windows.h"

#include <atomic>
#include <random>

namespace Kivo {

std::string crashServerAddress;

namespace {

std::wstring gHeaderText = L"An unexpected error has occured!";
std::wstring gRequestText = L"Please help out by providing as much information as you can about this crash.";
std::wstring gFailureText = L"Failed to connect to server.";

// The title, report and user text are filled on the window thread before the upload thread starts,
// which then reads them without a lock.
std::string gErrorTitle;
std::string gErrorText;
std::string gUserText;
// Ends the loop in ShowCrashWindow, which clears it again for each report.
std::atomic<bool> gDone{false};
bool gWin9x = false;
HFONT gNormalFont = nullptr;
HFONT gBoldFont = nullptr;
HFONT gArialBoldFont = nullptr;
HFONT gCourierFont = nullptr;
int gDotCounter = 0;
HWND gSubmitWindow = nullptr;
HWND gProgressWindow = nullptr;
HWND gProgressText = nullptr;
HWND gUserEdit = nullptr;

// None of these is 0, the id given to the text fields, so a field's notifications match no button.
enum ControlId {
  kSendReport = 101,
  kCloseNow = 102,
  kContinue = 103,
  kDetailsAbort = 104,
  kProgressAbort = 105,
};

// WS_DLGFRAME together with the border in WS_POPUPWINDOW gives a title bar; there is no sizing
// frame, as the controls have fixed places.
constexpr DWORD kTopStyle = WS_POPUPWINDOW | WS_CLIPCHILDREN | WS_DLGFRAME | WS_MINIMIZEBOX;

// Points to pixels at 96 dpi, rounded to nearest by the added 36: 8 points give (768 + 36) / 72 =
// 11, returned as -11. The minus sign makes CreateFontA take it as character height, not cell
// height.
int FontHeight(int points) {
  return -((points * 96 + 36) / 72);
}

HFONT MakeFont(const char* face, int points, bool bold) {
  return CreateFontA(FontHeight(points), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                     0, face);
}

void SetFont(HWND control, HFONT font) {
  if (!gWin9x && control != nullptr) {
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

// Width and height are those of the client area; AdjustWindowRect adds the frame, so it must get
// the same style as the window. The class name is widened char by char, which suits plain ASCII
// names only.
HWND MakeTopWindow(const char* className, const wchar_t* caption, int x, int y, int width, int height) {
  RECT outer{0, 0, width, height};
  AdjustWindowRect(&outer, kTopStyle, FALSE);
  std::wstring wideClass(className, className + std::char_traits<char>::length(className));
  return CreateWindowExW(0, wideClass.c_str(), caption, kTopStyle, x, y, outer.right - outer.left,
                         outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
}

// For a child window the menu argument carries the control id, which comes back in the low word of
// wParam with WM_COMMAND.
HWND MakeControl(HWND parent, const wchar_t* className, const std::wstring& text, DWORD style, int x, int y,
                 int width, int height, int id, HFONT font) {
  HWND control =
      CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                      reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
  SetFont(control, font);
  return control;
}

HWND MakeButton(HWND parent, const wchar_t* label, int x, int y, int width, int height, int id, HFONT font,
                bool enabled) {
  return MakeControl(parent, L"BUTTON", label, BS_DEFPUSHBUTTON | (enabled ? 0 : WS_DISABLED), x, y, width,
                     height, id, font);
}

void RegisterCrashClass(const char* name, WNDPROC proc) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconA(nullptr, IDI_ERROR);
  wc.lpszClassName = name;
  RegisterClassA(&wc); // a second report finds the classes there already
}

std::wstring Wide(const std::string& text) {
  std::wstring out;
  // The unsigned char matters: byte 0xE9 becomes U+00E9, where a signed char would be
  // sign-extended to U+FFE9.
  for (unsigned char c : text) {
    out += static_cast<wchar_t>(c);
  }
  return out;
}

// What the upload will carry, shown before the user agrees to send it.
std::wstring UploadNotice() {
  std::wstring notice = L"\r\nSending gives " + Wide(crashServerAddress) +
                        L": the report above, your description and the product's name and version";
  // BuildCrashUploadRequest tests the same condition before it loads the file, so keep the two in
  // step.
  if (CrashAttachmentWanted) {
    notice += L", and the file " + Wide(CrashAttachmentName) + L" (the recording of this session's input)";
  }
  return notice + L".";
}

// Runs on the upload thread, so the windows keep responding; the result is picked up by the
// progress window's timer 0.
void SubmitCrashReport(void*) {
  CrashTransfer().SendRequest(BuildCrashUploadRequest(gUserText));
}

void StartSubmit() {
  _beginthread(&SubmitCrashReport, 0, nullptr);
}

LRESULT CALLBACK ProgressWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_CLOSE:
    // Kept, not destroyed: its timer must see the aborted transfer to end the crash window's loop.
    CrashTransfer().Abort();
    return 0;
  case WM_COMMAND:
    if (LOWORD(wParam) == kProgressAbort) {
      CrashTransfer().Abort();
    }
    break;
  case WM_TIMER:
    if (wParam == 0) {
      TransferResult result = CrashTransfer().PollResult();
      // Done and aborted both end the crash window's loop; results meaning not started or in
      // progress just wait for the next tick.
      if (result == TRANSFER_DONE || result == TRANSFER_ABORTED) {
        gDone = true;
      } else if (result != TRANSFER_NOT_STARTED && result != TRANSFER_IN_PROGRESS) {
        // The reset must come before the message box: the box pumps messages, so this timer goes
        // on firing beneath it, and a failure still standing would open another box.
        CrashTransfer().ResetTransfer();
        if (MessageBoxW(hwnd, gFailureText.c_str(), L"Connection Failed", MB_RETRYCANCEL) == IDRETRY) {
          // Retry builds the request anew from the same texts and leaves gDone unset, so polling
          // goes on.
          StartSubmit();
          return 0;
        }
        gDone = true;
      }
    } else if (wParam == 1) {
      ++gDotCounter;
      std::wstring text = L"Please Wait";
      // Zero to nine dots: the ninth tick shows nine, the tenth starts again with none.
      for (int i = 0; i < gDotCounter % 10; ++i) {
        text += L" .";
      }
      SetWindowTextW(gProgressText, text.c_str());
    }
    break;
  default:
    break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void ShowProgressWindow() {
  RegisterCrashClass("SEHProgressWindow", &ProgressWindowProc);
  gDotCounter = 0;
  gProgressWindow = MakeTopWindow("SEHProgressWindow", L"Submitting Report", 64, 64, 240, 64);
  gProgressText =
      MakeControl(gProgressWindow, L"EDIT", L"Please Wait", ES_READONLY, 24, 10, 224, 24, 0, gBoldFont);
  MakeButton(gProgressWindow, L"Abort", 72, 36, 96, 22, kProgressAbort, gNormalFont, true);
  // Timer 0 polls the transfer every 20 ms; timer 1 adds a dot each second.
  SetTimer(gProgressWindow, 0, 20, nullptr);
  SetTimer(gProgressWindow, 1, 1000, nullptr);
  ShowWindow(gProgressWindow, SW_SHOW);
}

LRESULT CALLBACK SubmitInfoWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    gDone = true;
    // Returning here keeps DefWindowProcA from destroying the window.
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kContinue) {
    ShowWindow(hwnd, SW_HIDE);
    // GetWindowTextW copies at most 8191 characters and a terminator; the zero-filled buffer stays
    // terminated even if nothing is copied.
    std::vector<wchar_t> text(8193);
    GetWindowTextW(gUserEdit, text.data(), 8192);
    gUserText.clear();
    for (const wchar_t* c = text.data(); *c != 0; ++c) {
      // Characters below 256 become one byte each, the reverse of Wide; others, such as U+20AC,
      // become a question mark.
      gUserText += *c < 256 ? static_cast<char>(*c) : '?';
    }
    ShowProgressWindow();
    // Started last, since the new thread reads gUserText.
    StartSubmit();
  } else if (message == WM_COMMAND && LOWORD(wParam) == kDetailsAbort) {
    gDone = true;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void ShowSubmitInfoWindow() {
  RegisterCrashClass("SubmitInfoWindow", &SubmitInfoWindowProc);
  bool app = gKivoApp != nullptr;
  gSubmitWindow = MakeTopWindow("SubmitInfoWindow", L"Error Details", 80, 80, 400, 300);
  MakeControl(gSubmitWindow, L"EDIT", gRequestText + UploadNotice(), ES_MULTILINE | ES_READONLY, 8, 8, 384,
              84, 0, gArialBoldFont);
  gUserEdit = MakeControl(gSubmitWindow, L"EDIT", L"", ES_MULTILINE | WS_BORDER | WS_VSCROLL, 8, 92, 384, 168,
                          0, gNormalFont);
  // Without an application object the upload can't be continued, only aborted.
  MakeButton(gSubmitWindow, L"Continue", 8, 268, 188, 24, kContinue, gArialBoldFont, app);
  MakeButton(gSubmitWindow, L"Abort", 204, 268, 188, 24, kDetailsAbort, gArialBoldFont, true);
  ShowWindow(gSubmitWindow, SW_SHOW);
  SetFocus(gUserEdit);
}

LRESULT CALLBACK CrashWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    gDone = true;
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kSendReport) {
    ShowWindow(hwnd, SW_HIDE);
    ShowSubmitInfoWindow();
  } else if (message == WM_COMMAND && LOWORD(wParam) == kCloseNow) {
    gDone = true;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A boundary of its own for each upload, made again until no part holds it.
std::string MakeBoundary(const std::vector<std::string>& parts) {
  std::random_device device;
  std::mt19937_64 random(device());
  for (;;) {
    char digits[40];
    std::snprintf(digits, sizeof(digits), "%016llx%08llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random() & 0xFFFFFFFF));
    std::string boundary = std::string(27, '-') + digits;
    bool unused = true;
    for (const std::string& part : parts) {
      unused = unused && part.find(boundary) == std::string::npos;
    }
    if (unused) {
      return boundary;
    }
  }
}

// A field name inside the quotes of its disposition line, as forms send them.
std::string QuoteFieldName(const std::string& name) {
  std::string out;
  for (char c : name) {
    out += c == '"'    ? std::string("%22")
           : c == '\r' ? std::string("%0D")
           : c == '\n' ? std::string("%0A")
                       : std::string(1, c);
  }
  return out;
}

} // namespace

HTTPTransfer& CrashTransfer() {
  static HTTPTransfer transfer;
  return transfer;
}

// Called on the upload thread. With no application object the product and version are sent empty
// and the application's own fields are left out.
std::string BuildCrashUploadRequest(const std::string& userText) {
  KivoAppBase* app = gKivoApp;
  std::vector<std::pair<std::string, std::string>> fields;
  if (app != nullptr) {
    for (const auto& [name, value] : app->GetCrashFormFields()) {
      fields.emplace_back(QuoteFieldName(name), value);
    }
  }
  fields.emplace_back("prod", app != nullptr ? app->productName : std::string());
  fields.emplace_back("version", app != nullptr ? app->productVersion : std::string());
  fields.emplace_back("usertext", userText);
  fields.emplace_back("errortitle", gErrorTitle);
  fields.emplace_back("errortext", gErrorText);
  std::string attachment;
  bool attached = false;
  if (CrashAttachmentWanted) {
    Buffer file;
    if (LoadCrashAttachment(file)) {
      if (file.ByteLength() > 0) {
        attachment.assign(reinterpret_cast<const char*>(file.Data()),
                          static_cast<std::size_t>(file.ByteLength()));
      }
      // Kept apart from the attachment's length, so a file that loads but is empty is still sent,
      // as an empty part.
      attached = true;
    }
  }
  std::vector<std::string> parts;
  for (const auto& [name, value] : fields) {
    parts.push_back(name);
    parts.push_back(value);
  }
  parts.push_back(attachment);
  // Chosen only after names, values and attachment are all gathered, as it must occur in none of
  // them.
  const std::string boundary = MakeBoundary(parts);

  std::string body;
  for (const auto& [name, value] : fields) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
            "\r\n";
  }
  if (attached) {
    body += "--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"vantok.dmo\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n" + attachment + "\r\n";
  }
  // The two trailing dashes mark the end of the form.
  body += "--" + boundary + "--\r\n";
  // Content-Length counts the body alone, so the body has to be complete before the headers are
  // written.
  return "POST /brisol_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + boundary +
         "\r\nUser-Agent: Mozilla/4.0 (compatible; vantok)\r\nHost: " + crashServerAddress +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void ShowCrashWindow(const std::string& reportText, const std::string& errorTitle) {
  gErrorText = reportText;
  gErrorTitle = errorTitle;
  gDone = false;
  OSVERSIONINFOA version{};
  // GetVersionExA fails unless the size is set first.
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionExA(&version);
  // Must be known before any control is made, because SetFont leaves the default font in place on
  // Windows 9x.
  gWin9x = version.dwPlatformId != VER_PLATFORM_WIN32_NT;
  gNormalFont = MakeFont("Tahoma", 8, false);
  gBoldFont = MakeFont("Tahoma", 10, true);
  gArialBoldFont = MakeFont("Arial", 9, true);
  gCourierFont = MakeFont("Courier New", 8, false);

  RegisterCrashClass("SEHWindow", &CrashWindowProc);
  HWND window = MakeTopWindow("SEHWindow", L"Fatal Error!", 64, 64, 400, 300);
  MakeControl(window, L"EDIT", gHeaderText, ES_MULTILINE | ES_READONLY, 8, 8, 384, 84, 0, gArialBoldFont);
  MakeControl(window, L"EDIT", Wide(reportText), ES_MULTILINE | ES_READONLY | WS_BORDER | WS_VSCROLL, 8, 92,
              384, 168, 0, gCourierFont);
  bool app = gKivoApp != nullptr;
  // The single button spans the width of the pair it replaces: 188 + 8 + 188 = 384.
  if (!crashServerAddress.empty()) {
    MakeButton(window, L"Send Report", 8, 268, 188, 24, kSendReport, gArialBoldFont, app);
    MakeButton(window, L"Close Now", 204, 268, 188, 24, kCloseNow, gArialBoldFont, true);
  } else {
    MakeButton(window, L"Close Now", 8, 268, 384, 24, kCloseNow, gArialBoldFont, true);
  }
  ShowWindow(window, SW_SHOW);

  MSG msg;
  // gDone is tested before GetMessageA, so a handler that sets it ends the loop without waiting
  // for another message. WM_QUIT (0) and an error (-1) end it too.
  while (!gDone && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  DestroyWindow(window);
  for (HFONT* font : {&gNormalFont, &gBoldFont, &gArialBoldFont, &gCourierFont}) {
    DeleteObject(*font);
    *font = nullptr;
  }
}

} // namespace Kivo
