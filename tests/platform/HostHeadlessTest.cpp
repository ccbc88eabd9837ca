// The headless host's own duties: frames kept for tests, and audio drained at the clock's pace.
#include "platform/host/headless/HeadlessHost.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/kernel/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(HeadlessHost, KeepsTheLastFrameOfAWindow) {
  Kivo::HeadlessHost host;
  Kivo::HostWindowId window = host.CreateWindow({"Frames", {0, 0, 4, 2}, true, true, false});
  std::vector<std::uint32_t> pixels = {1, 2, 3, 4, 0, 0, 5, 6, 7, 8, 0, 0}; // pitch of six pixels
  host.PresentFrame(window, {pixels.data(), 4, 2, 6 * 4});
  std::vector<std::uint32_t> shown;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(host.ReadWindowFrame(window, shown, width, height));
  EXPECT_EQ(width, 4);
  EXPECT_EQ(height, 2);
  // Rows are stored without their padding: the two zeros at the end of each source row are gone.
  EXPECT_EQ(shown, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(host.FindWindow(window)->frameCount, 1);
  EXPECT_FALSE(host.ReadWindowFrame(window + 1, shown, width, height));
}

TEST(HeadlessHost, AudioIsPulledByHandOrAtTheClocksPace) {
  Kivo::HeadlessHost host;
  // Atomic because, once unpaused, the callback runs while this thread sleeps and reads the count.
  std::atomic<long> frames{0};
  ASSERT_TRUE(host.OpenAudio({44100, 2}, [&](std::int16_t* samples, int count) {
    for (int i = 0; i < count * 2; ++i) {
      samples[i] = 7;
    }
    frames += count;
  }));
  std::vector<std::int16_t> out;
  host.PullAudio(out, 10);
  // Ten frames of two channels make 20 samples.
  EXPECT_EQ(out.size(), 20u);
  EXPECT_EQ(out[19], 7);
  EXPECT_EQ(frames.load(), 10);

  // Virtual time is switched on before unpausing; otherwise the real clock would start draining
  // frames.
  KivoClock::UseVirtualTime(5000);
  host.PauseAudio(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(frames.load(), 10) << "virtual time stands still";
  KivoClock::Advance(1000);
  // One virtual second at 44100 Hz is owed 44100 frames. They arrive in the background, so the
  // loop polls for up to about 3 seconds.
  for (int i = 0; i < 600 && frames.load() < 10 + 44100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(frames.load(), 10 + 44100);
  // Closed while frames still exists: host is declared first and is therefore destroyed last.
  host.CloseAudio();
  KivoClock::UseRealTime();
  // A sample rate of zero is refused.
  EXPECT_FALSE(host.OpenAudio({0, 2}, [](std::int16_t*, int) {}));
}

} // namespace
