// A real window on the sdl host: it opens, shows a frame, receives a click and a key pushed into
// SDL's queue, and closes through the window manager's close request.
#include "platform/host/Host.h"
#include "platform/win32/user/WindowHost.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>
#include <SDL.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The window handle is not kept, so messages to different windows using Proc cannot be told apart.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Shared by both tests and filled in order of arrival, also by messages sent straight to Proc
// while a window is being created or destroyed.
std::vector<Seen> gSeen;

// Recording comes before handling, so messages left to the default procedure are seen too. That
// procedure answers WM_CLOSE by destroying the window, which brings WM_DESTROY here and, through
// PostQuitMessage, WM_QUIT into the queue.
LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  gSeen.push_back({message, wParam, lParam});
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool Saw(UINT message) {
  for (const Seen& s : gSeen) {
    if (s.message == message) {
      return true;
    }
  }
  return false;
}

// Returns the earliest match, so the list must be cleared before looking for a second message of
// the same kind. The pointer refers into gSeen and is invalid once the list is cleared or grows.
const Seen* Find(UINT message) {
  for (const Seen& s : gSeen) {
    if (s.message == message) {
      return &s;
    }
  }
  return nullptr;
}

// Pumps for up to `limit`, until the message has arrived.
bool PumpUntil(UINT message, std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
  auto end = std::chrono::steady_clock::now() + limit;
  // A message already in the list ends the wait at once, without pumping. Otherwise the queue is
  // drained completely in each round, so messages behind the awaited one are recorded as well.
  while (!Saw(message) && std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT belongs to no window and is not dispatched to Proc, so it is recorded by hand.
      if (msg.message == WM_QUIT) {
        gSeen.push_back({WM_QUIT, msg.wParam, 0});
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return Saw(message);
}

// Finds the SDL window behind a Win32 handle by trying the ids 1 to 63; ids without a window give
// null and are passed over. Titles must therefore differ between windows that are open together.
SDL_Window* SdlWindowTitled(const char* title) {
  for (Uint32 id = 1; id < 64; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (window != nullptr && std::strcmp(SDL_GetWindowTitle(window), title) == 0) {
      return window;
    }
  }
  return nullptr;
}

TEST(SdlWindow, OpensReceivesAClickAndAKeyAndCloses) {
  if (std::strcmp(Kivo::GetHost().Name(), "sdl") != 0) {
    GTEST_SKIP() << "needs a display; CTest runs this under Xvfb on the sdl host";
  }
  WNDCLASSA cls{};
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = Proc;
  cls.lpszClassName = "RealWindow";
  ASSERT_NE(RegisterClassA(&cls), ATOM{0});
  // 646 by 505 is the outer size: borders and caption take 6 across and 25 down, leaving the 640
  // by 480 that the frame below fills.
  HWND hwnd =
      CreateWindowExA(0, "RealWindow", "Kivo real window", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                      100, 100, 646, 505, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);

  std::vector<std::uint32_t> frame(640 * 480, 0x00336699u);
  ASSERT_TRUE(Kivo::PresentWindowFrame(hwnd, {frame.data(), 640, 480, 640 * 4}));
  std::vector<std::uint32_t> shown;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(Kivo::ReadWindowFrame(hwnd, shown, width, height));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(shown[1234], 0x00336699u);

  SDL_Window* window = SdlWindowTitled("Kivo real window");
  ASSERT_NE(window, nullptr);
  Uint32 id = SDL_GetWindowID(window);
  SDL_WarpMouseInWindow(window, 50, 60);

  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.windowID = id;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.state = SDL_PRESSED;
  click.button.clicks = 1;
  click.button.x = 50;
  click.button.y = 60;
  // SDL copies the event into its queue, so the same struct can be changed and pushed again as the
  // release.
  SDL_PushEvent(&click);
  click.type = SDL_MOUSEBUTTONUP;
  click.button.state = SDL_RELEASED;
  SDL_PushEvent(&click);
  // The press was queued before the release, so once the release has arrived the press is in the
  // list too.
  ASSERT_TRUE(PumpUntil(WM_LBUTTONUP));
  const Seen* down = Find(WM_LBUTTONDOWN);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->wParam, WPARAM{MK_LBUTTON});
  EXPECT_EQ(GET_X_LPARAM(down->lParam), 50);
  EXPECT_EQ(GET_Y_LPARAM(down->lParam), 60);

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = id;
  key.key.state = SDL_PRESSED;
  key.key.keysym.scancode = SDL_SCANCODE_A;
  key.key.keysym.sym = SDLK_a;
  SDL_PushEvent(&key);
  // In SDL a key press and the text it produces are separate events, so both are pushed; WM_CHAR,
  // the later one, is awaited.
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = id;
  std::strcpy(text.text.text, "a");
  SDL_PushEvent(&text);
  ASSERT_TRUE(PumpUntil(WM_CHAR));
  const Seen* keyDown = Find(WM_KEYDOWN);
  ASSERT_NE(keyDown, nullptr);
  EXPECT_EQ(keyDown->wParam, WPARAM{'A'});
  // The low word is the repeat count, 1, and the next byte is the scan code of the A key, 0x1E.
  // The upper bits are zero for a key that was not down before.
  EXPECT_EQ(static_cast<DWORD>(keyDown->lParam), 0x001E0001u);
  EXPECT_EQ(Find(WM_CHAR)->wParam, WPARAM{'a'});

  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = id;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&close);
  ASSERT_TRUE(PumpUntil(WM_DESTROY));
  EXPECT_TRUE(Saw(WM_CLOSE));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(PumpUntil(WM_QUIT)) << "the window procedure ended the loop";
}

TEST(SdlWindow, FullScreenIsLetterboxedOnTheDesktopAndMapsTheMouseBack) {
  if (std::strcmp(Kivo::GetHost().Name(), "sdl") != 0) {
    GTEST_SKIP() << "needs a display; CTest runs this under Xvfb on the sdl host";
  }
  // Messages left by the other test would otherwise satisfy PumpUntil at once.
  gSeen.clear();
  WNDCLASSA cls{};
  cls.lpfnWndProc = Proc;
  cls.lpszClassName = "RealFullScreen";
  RegisterClassA(&cls);
  HWND hwnd = CreateWindowExA(WS_EX_TOPMOST, "RealFullScreen", "Kivo full screen", WS_POPUP | WS_VISIBLE, 0,
                              0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  Kivo::SetWindowFullScreen(hwnd, true);
  std::vector<std::uint32_t> frame(640 * 480, 0x00FF0000u);
  ASSERT_TRUE(Kivo::PresentWindowFrame(hwnd, {frame.data(), 640, 480, 640 * 4}));
  // The test posts no WM_NULL, so this normally just pumps for the full time, and the result is
  // ignored.
  PumpUntil(WM_NULL, std::chrono::milliseconds(200)); // let the window settle on the desktop

  SDL_Window* window = SdlWindowTitled("Kivo full screen");
  ASSERT_NE(window, nullptr);
  int desktopWidth = 0;
  int desktopHeight = 0;
  SDL_GetWindowSize(window, &desktopWidth, &desktopHeight);
  EXPECT_EQ(desktopWidth, GetSystemMetrics(SM_CXSCREEN)) << "the window covers the desktop";
  EXPECT_EQ(desktopHeight, GetSystemMetrics(SM_CYSCREEN));
  RECT client;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 640) << "the program keeps its own size";

  // The centre of the desktop is the centre of the program's picture, whatever the scale.
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.windowID = SDL_GetWindowID(window);
  click.button.button = SDL_BUTTON_LEFT;
  click.button.state = SDL_PRESSED;
  click.button.x = desktopWidth / 2;
  click.button.y = desktopHeight / 2;
  SDL_PushEvent(&click);
  ASSERT_TRUE(PumpUntil(WM_LBUTTONDOWN));
  const Seen* down = Find(WM_LBUTTONDOWN);
  EXPECT_NEAR(GET_X_LPARAM(down->lParam), 320, 1);
  EXPECT_NEAR(GET_Y_LPARAM(down->lParam), 240, 1);

  // Frames of another size stand for a display mode of that size.
  std::vector<std::uint32_t> wide(800 * 450, 0x0000FF00u);
  ASSERT_TRUE(Kivo::PresentWindowFrame(hwnd, {wide.data(), 800, 450, 800 * 4}));
  // Without this the WM_LBUTTONDOWN of the first click would end the wait and be the one Find
  // returns.
  gSeen.clear();
  click.button.x = desktopWidth / 2; // pushing ran SDL's own mapping on the event we passed
  click.button.y = desktopHeight / 2;
  SDL_PushEvent(&click);
  ASSERT_TRUE(PumpUntil(WM_LBUTTONDOWN));
  down = Find(WM_LBUTTONDOWN);
  EXPECT_NEAR(GET_X_LPARAM(down->lParam), 400, 1);
  EXPECT_NEAR(GET_Y_LPARAM(down->lParam), 225, 1);

  // The window is under every point of that screen, beyond its own 640 x 480; the bars beside
  // the picture are outside the screen, and the pointer there moves nothing.
  auto moveTo = [&](int x, int y) {
    gSeen.clear();
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = SDL_GetWindowID(window);
    move.motion.x = x;
    move.motion.y = y;
    SDL_PushEvent(&move);
    return PumpUntil(WM_MOUSEMOVE, std::chrono::milliseconds(300));
  };
  // The picture fills the desktop's width and is centred in its height. On a 1280 x 1024 desktop
  // it is 1280 * 450 / 800 = 720 high, which leaves a bar of (1024 - 720) / 2 = 152 above and
  // below.
  const int pictureTop = (desktopHeight - desktopWidth * 450 / 800) / 2;
  // Seven eighths of the 800 wide picture is x = 700, past the window's own 640. The point lies 8
  // desktop pixels above the picture's lower edge, so it is still inside the picture.
  ASSERT_TRUE(moveTo(desktopWidth * 7 / 8, desktopHeight - pictureTop - 8));
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_NEAR(cursor.x, 700, 2);
  EXPECT_EQ(WindowFromPoint(cursor), hwnd) << "in the picture, beyond the window's own size";
  // The next move needs a bar thick enough to aim at; on a desktop of 16:9 or wider, pictureTop
  // would not be positive.
  ASSERT_GT(pictureTop, 4) << "the desktop is taller than 16:9";
  EXPECT_FALSE(moveTo(desktopWidth / 2, pictureTop / 2)) << "no mouse message from a bar";
  GetCursorPos(&cursor);
  // Cursor positions are in the program's coordinates, where a point above the picture is
  // negative: with a bar of 152, y = 76 maps to (76 - 152) * 450 / 720, about -47.
  EXPECT_LT(cursor.y, 0);
  EXPECT_EQ(WindowFromPoint(cursor), nullptr) << "over a bar the pointer is outside the program's screen";

  // Back in a window of its own size, frames are shown there one to one.
  Kivo::SetWindowFullScreen(hwnd, false);
  std::vector<std::uint32_t> blue(640 * 480, 0x000000FFu);
  // Index 641 is row 1, column 1. A single white pixel shows up any shift or scaling that a plain
  // blue frame would hide.
  blue[641] = 0x00FFFFFFu;
  ASSERT_TRUE(Kivo::PresentWindowFrame(hwnd, {blue.data(), 640, 480, 640 * 4}));
  PumpUntil(WM_NULL, std::chrono::milliseconds(200));
  // The two variables are reused and now hold the size of the restored window, not that of the
  // desktop.
  SDL_GetWindowSize(window, &desktopWidth, &desktopHeight);
  EXPECT_EQ(desktopWidth, 640);
  EXPECT_EQ(desktopHeight, 480);
  std::vector<std::uint32_t> shown;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(Kivo::ReadWindowFrame(hwnd, shown, width, height));
  ASSERT_EQ(width, 640);
  EXPECT_EQ(shown[641], 0x00FFFFFFu);
  EXPECT_EQ(shown[640 * 480 - 1], 0x000000FFu);
  gSeen.clear();
  click.button.x = 1;
  click.button.y = 1;
  SDL_PushEvent(&click);
  ASSERT_TRUE(PumpUntil(WM_LBUTTONDOWN));
  down = Find(WM_LBUTTONDOWN);
  EXPECT_EQ(GET_X_LPARAM(down->lParam), 1) << "no scaling in a window";
  EXPECT_EQ(GET_Y_LPARAM(down->lParam), 1);
  // Destroying the window makes Proc post WM_QUIT; pumping until it arrives takes it out of the
  // thread's queue, where later code would find it.
  DestroyWindow(hwnd);
  PumpUntil(WM_QUIT);
}

} // namespace
