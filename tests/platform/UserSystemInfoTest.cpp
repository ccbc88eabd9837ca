// System metrics and parameters from the host's desktop, and the calls with nothing behind them.
#include "UserTestSupport.h"

#include <cstdlib>

using namespace UserTest;

namespace {

// The host is shared by the tests, so the desktop mode changed here is put back afterwards to
// 1024x768, 32 bits, 60 Hz.
class SystemInfo : public WindowTest {
protected:
  void TearDown() override {
    mHost->SetDesktopMode({1024, 768, 32, 60});
    WindowTest::TearDown();
  }
};

TEST_F(SystemInfo, MetricsFollowTheDesktopAndWorkArea) {
  mHost->SetDesktopMode({1920, 1080, 32, 75});
  // The work area is 40 lower than the screen, so a metric taken from the wrong one of the two
  // shows up.
  mHost->SetWorkArea({0, 0, 1920, 1040});
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 1920);
  // The full-screen client height comes from the work area less one caption, not from the screen
  // height of 1080.
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 1040 - GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(GetSystemMetrics(SM_TABLETPC), 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
  EXPECT_EQ(GetDoubleClickTime(), 500u);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, 1920);
  EXPECT_EQ(work.bottom, 1040);
  EXPECT_EQ(Kivo::GetHost().DesktopMode().refreshRate, 75);
}

TEST_F(SystemInfo, NoScreenSaverIsEverActiveOrRunning) {
  BOOL value = TRUE;
  // The value starts as TRUE, so reading FALSE proves that the call wrote it.
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &value, 0));
  EXPECT_FALSE(value);
  value = TRUE;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &value, 0));
  EXPECT_FALSE(value);
  int timeout = 0;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &timeout, 0));
  EXPECT_GT(timeout, 0);
  EXPECT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0));
  // A query with nowhere to put its result fails, while the set call above needs no buffer.
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));
}

TEST(SystemCalls, MultimediaAndComNeedNothing) {
  EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
  // Reports success without needing the file to exist.
  EXPECT_TRUE(PlaySoundA("c:\\windows\\media\\Windows XP Menu Command.wav", nullptr, SND_ASYNC));
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // S_FALSE means already initialized on this thread. It still counts, so two CoUninitialize calls
  // follow; a missing one would make a later first CoInitialize return S_FALSE.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  CoUninitialize();
  EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
  // Stock icons load, but a program's own icon name gives null.
  EXPECT_EQ(LoadIconA(nullptr, "IDI_MAIN_ICON"), nullptr);
}

TEST(HeadlessDesktop, ReadFromTheEnvironment) {
  struct Case {
    const char* value;
    Kivo::HostDisplayMode mode;
  };
  // A missing depth becomes 32 and a missing rate 60. One bad part rejects the whole value:
  // "640x480x15" gives 1024x768, not 640x480 with another depth.
  const Case cases[] = {{"1920x1080x32", {1920, 1080, 32, 60}}, {"800x600x16@75", {800, 600, 16, 75}},
                        {"1280x720@50", {1280, 720, 32, 50}},   {"huge", {1024, 768, 32, 60}},
                        {"0x0", {1024, 768, 32, 60}},           {"640x480x15", {1024, 768, 32, 60}}};
  for (const Case& c : cases) {
    // Set before the host is built, since the constructor reads it.
    setenv("KIVO_DESKTOP", c.value, 1);
    Kivo::HeadlessHost host;
    Kivo::HostDisplayMode mode = host.DesktopMode();
    EXPECT_EQ(mode.width, c.mode.width) << c.value;
    EXPECT_EQ(mode.height, c.mode.height) << c.value;
    EXPECT_EQ(mode.bitsPerPixel, c.mode.bitsPerPixel) << c.value;
    EXPECT_EQ(mode.refreshRate, c.mode.refreshRate) << c.value;
    EXPECT_EQ(host.WorkArea().width, c.mode.width);
  }
  unsetenv("KIVO_DESKTOP");
}

TEST(HostChoice, TestsRunHeadless) {
  EXPECT_STREQ(Kivo::GetHost().Name(), "headless");
}

} // namespace

namespace {

TEST(SystemCalls, GetLastInputInfoIsFoundInUser32) {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  ASSERT_NE(user32, nullptr);
  using Function = BOOL (*)(PLASTINPUTINFO);
  // Looked up by name and called through a pointer, the way a program that does not link to it
  // would.
  auto function = reinterpret_cast<Function>(GetProcAddress(user32, "GetLastInputInfo"));
  ASSERT_NE(function, nullptr);
  // The structure has to carry its own size before the call.
  LASTINPUTINFO info{sizeof(LASTINPUTINFO), 0};
  EXPECT_TRUE(function(&info));
}

} // namespace
