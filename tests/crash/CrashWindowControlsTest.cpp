// The button and edit controls the crash windows are made of, used as the user would on the
// sdl host: they are drawn into their window, a click on a button reaches its parent, and typing
// goes into an edit; and a transfer started during a demo replay leaves the network alone.
#include "LocalHttpServer.h"

#include "framework/CrashWindows.h"
#include "framework/HttpTransfer.h"
#include "framework/KivoAppBase.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/win32/user/WindowHost.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

namespace {

// Builds a plain window with two buttons and an edit, then drives it from the host side. Mouse,
// key and text events are injected into the headless host, Pump carries them through the message
// queue to the window procedures, and the results are read back as pixels, as WM_COMMAND values
// that ProbeProc stores in this list, and as window text. Nothing takes effect until Pump has run.
// The second test needs no window and checks only the transfer's state and the server's request
// list.
std::vector<WPARAM> gCommands;

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    gCommands.push_back(wParam);
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// PeekMessageA does not wait, so the loop ends as soon as the queue is empty.
void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

TEST(CrashWindowControls, ButtonsAreDrawnAndClickedAndEditsTakeTyping) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &ProbeProc;
  wc.lpszClassName = "ControlsProbe";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND window = CreateWindowExA(0, "ControlsProbe", "Probe", WS_POPUP, 100, 100, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // For a child window the menu argument is its control id; the 7 comes back in the low word of
  // the WM_COMMAND parameter.
  HWND button = CreateWindowExW(0, L"BUTTON", L"Press", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 10, 10, 80,
                                24, window, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  HWND disabled = CreateWindowExW(0, L"BUTTON", L"Off", WS_CHILD | WS_VISIBLE | WS_DISABLED, 100, 10, 80, 24,
                                  window, reinterpret_cast<HMENU>(8), nullptr, nullptr);
  HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE, 10, 50, 180,
                              40, window, nullptr, nullptr, nullptr);
  ASSERT_TRUE(button != nullptr && disabled != nullptr && edit != nullptr);
  // The window has to be shown and its paint messages handled before the frame is read.
  ShowWindow(window, SW_SHOW);
  Pump();

  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(Kivo::ReadWindowFrame(window, pixels, width, height));
  ASSERT_EQ(width, 200);
  // Coordinates count from the window's top left corner; the mask drops the top byte and leaves
  // the 24 colour bits.
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF; };
  EXPECT_EQ(at(5, 5), 0xF0F0F0u);   // the window's face
  EXPECT_EQ(at(12, 12), 0xE1E1E1u); // inside the button
  EXPECT_EQ(at(12, 52), 0xFFFFFFu); // inside the edit
  // The button covers x 10 to 89 and y 10 to 33. The loops stay one pixel inside its edge, so a
  // pixel that differs from the face colour belongs to the label.
  bool labelInked = false;
  for (int y = 11; y < 33; ++y) {
    for (int x = 11; x < 89; ++x) {
      labelInked = labelInked || at(x, y) != 0xE1E1E1u;
    }
  }
  EXPECT_TRUE(labelInked);

  Kivo::HeadlessHost* host = Kivo::HeadlessHost::Active();
  ASSERT_NE(host, nullptr);
  Kivo::HostWindowId hostWindow = Kivo::HostWindowOf(window);
  auto click = [&](int x, int y) {
    // A click needs both the press and the release, and both name the parent window: finding the
    // control under the point is part of the test.
    for (Kivo::HostEventType type :
         {Kivo::HostEventType::MouseButtonDown, Kivo::HostEventType::MouseButtonUp}) {
      Kivo::HostEvent event;
      event.type = type;
      event.window = hostWindow;
      event.x = x;
      event.y = y;
      host->InjectEvent(event);
    }
    Pump();
  };
  click(50, 20);
  click(140, 20); // disabled: nothing
  ASSERT_EQ(gCommands.size(), 1u);
  EXPECT_EQ(LOWORD(gCommands[0]), 7);
  EXPECT_EQ(HIWORD(gCommands[0]), BN_CLICKED);

  // The edit must have the focus first, because the text event names only the top window.
  click(50, 60);
  EXPECT_EQ(GetFocus(), edit);
  Kivo::HostEvent typed;
  typed.type = Kivo::HostEventType::Text;
  typed.window = hostWindow;
  // The two bytes C3 A9 are one character in UTF-8, so five characters arrive; the backspace
  // removes the "!" and leaves four.
  typed.text = "Hi \xC3\xA9!";
  host->InjectEvent(typed);
  Kivo::HostEvent back;
  back.type = Kivo::HostEventType::KeyDown;
  back.window = hostWindow;
  back.virtualKey = VK_BACK;
  host->InjectEvent(back);
  Pump();
  wchar_t text[32];
  ASSERT_EQ(GetWindowTextW(edit, text, 32), 4);
  EXPECT_EQ(std::wstring(text), L"Hi \u00E9");
  DestroyWindow(window);
}

TEST(CrashWindowControls, ATransferDuringADemoReplayStartsNoWorker) {
  LocalHttpServer server({{{"HTTP/1.1 200 OK\r\n\r\n"}}});
  Kivo::KivoAppBase app;
  // Must be set before SendRequest. The transfer then reports that it is in progress, though
  // nothing is sent, and stays so until it is reset.
  app.playingDemo = true;
  Kivo::HTTPTransfer transfer;
  Kivo::crashServerAddress = server.Address();
  transfer.SendRequest("GET / HTTP/1.1\r\n\r\n");
  Kivo::crashServerAddress.clear();
  EXPECT_EQ(transfer.PollResult(), Kivo::TRANSFER_IN_PROGRESS);
  transfer.ResetTransfer();
  EXPECT_EQ(transfer.PollResult(), Kivo::TRANSFER_NOT_STARTED);
  EXPECT_TRUE(server.Requests().empty());
}

} // namespace
