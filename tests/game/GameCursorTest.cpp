// The game's own cursor as the player sees it: drawn with its tip at the pointer, in a window and
// full screen on a wider desktop, over the whole picture and over the black bars beside it.
#include "GameFixture.h"

#include "platform/host/headless/HeadlessHost.h"
#include "platform/win32/user/WindowHost.h"
#include "render/DDInterface.h"

#include <algorithm>

namespace {

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1, count = 0;
};

} // namespace

class GameCursor : public GameRun {
protected:
  // The pointer moves to a point of the shown frame, and the cursor thread's next look follows.
  void PointAt(int x, int y) {
    app->loopRunning = true; // the main loop's timer looks at where the mouse is
    Kivo::HostEvent e;
    e.type = Kivo::HostEventType::MouseMove;
    e.window = Kivo::HostWindowOf(app->hwnd);
    e.x = x;
    e.y = y;
    Kivo::HeadlessHost::Active()->InjectEvent(e);
    Pump();
    Step(3); // the timer's look at where the mouse is
    POINT at{};
    GetCursorPos(&at);
    ScreenToClient(app->hwnd, &at);
    app->display->SetSoftwareCursorPos(at.x, at.y);
  }

  // What a present shows differently with the pointer at (x, y) than with it far away, around
  // (x, y), in frame pixels; the scene is not updated in between.
  Box CursorAt(int x, int y, int awayX, int awayY) {
    PointAt(x, y);
    // The same scene, drawn once with the cursor away and once at the pointer.
    app->display->SetSoftwareCursorPos(awayX, awayY);
    Frame();
    const std::vector<std::uint32_t> before = frame;
    app->display->SetSoftwareCursorPos(x, y);
    Frame();
    Box box{frameWidth, frameHeight, -1, -1, 0};
    for (int py = std::max(y - 32, 0); py < std::min(y + 64, frameHeight); ++py) {
      for (int px = std::max(x - 32, 0); px < std::min(x + 64, frameWidth); ++px) {
        const std::size_t i = static_cast<std::size_t>(py) * static_cast<std::size_t>(frameWidth) + px;
        if (frame[i] != before[i]) {
          box.left = std::min(box.left, px);
          box.top = std::min(box.top, py);
          box.right = std::max(box.right, px);
          box.bottom = std::max(box.bottom, py);
          ++box.count;
        }
      }
    }
    return box;
  }

  void ExpectTipAt(int x, int y, int awayX, int awayY) {
    SCOPED_TRACE(testing::Message() << "pointer at " << x << "," << y);
    const Box box = CursorAt(x, y, awayX, awayY);
    ASSERT_GT(box.count, 40) << "no cursor is drawn at the pointer";
    EXPECT_NEAR(box.left, x, 1) << "the arrow's tip is its left end";
    EXPECT_NEAR(box.top, y, 1) << "the arrow's tip is its top";
    EXPECT_GT(box.right - box.left, 8);
    EXPECT_GT(box.bottom - box.top, 12);
  }
};

TEST_F(GameCursor, InAWindowTheArrowsTipIsAtThePointer) {
  ToMainMenu("Anna");
  app->SetWindowed(true);
  Step(30);
  ASSERT_TRUE(app->windowed);
  ExpectTipAt(400, 300, 100, 100);
  ExpectTipAt(780, 580, 100, 100);
}

// A 16:9 desktop shows the 4:3 picture between black bars; the pointer is anywhere on it.
TEST_F(GameCursor, FullScreenTheCursorFollowsThePointerOverThePictureAndTheBars) {
  Kivo::HeadlessHost::Active()->SetDesktopMode({1280, 720, 32, 60});
  ToMainMenu("Anna");
  ASSERT_FALSE(app->windowed);
  Step(30);
  Frame();
  ASSERT_EQ(frameWidth, 1280);
  ASSERT_EQ(frameHeight, 720);
  ExpectTipAt(640, 360, 300, 100);  // the middle
  ExpectTipAt(1100, 650, 300, 100); // the right third, low: beyond the game's 800 x 600
  ExpectTipAt(60, 360, 640, 360);   // the left bar
  ExpectTipAt(1200, 100, 640, 360); // the right bar

  // Back over the picture, the bars of both flipped surfaces are black again.
  app->display->SetSoftwareCursorPos(640, 360);
  for (int i = 0; i < 2; ++i) {
    Frame();
    int lit = 0;
    for (int y = 0; y < 720; ++y) {
      for (int x : {40, 60, 80, 100, 1180, 1200, 1220}) {
        lit += frame[static_cast<std::size_t>(y) * 1280 + x] != 0 ? 1 : 0;
      }
    }
    EXPECT_EQ(lit, 0) << "a trail of the cursor on the bars";
  }
}
