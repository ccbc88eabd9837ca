// The wave banner: the fade-in over two thirds of the hold while the wave calms, the roll to the
// right, the fading leave and the vanish.
#include "game/WaveBanner.h"
#include "render/Image.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Start cuts the 680 by 100 picture into 40 strips and lays it at x 0, y 235. Only the size of the
// picture is set, as these tests draw nothing.
struct Banner : ::testing::Test {
  Kivo::Image picture;
  WaveBanner banner;
  int updates = 0;

  void SetUp() override {
    picture.mWidth = 680;
    picture.mHeight = 100;
  }
  void Start(int mode, int hold) { banner.Start(mode, 40, 6.05f, 40.0f, &picture, 0, 235, hold, 30.0f); }
  void Run(int n) {
    for (int i = 0; i < n; ++i) {
      // The counter carries on over several Run calls, so the banner sees update numbers 1, 2, 3
      // and so on without a gap.
      banner.Update(++updates);
    }
  }
  // The largest distance of a top point from the banner's line.
  float Amplitude() const {
    float most = 0;
    for (const WaveBannerStrip& edge : banner.edges) {
      most = std::max(most, std::abs(edge.topY - banner.y));
    }
    return most;
  }
};

} // namespace

TEST_F(Banner, StartLaysTheEdgesFlatAcrossThePicture) {
  Start(0, 1);
  // 40 strips have 41 edges, 680 / 40 = 17 apart. The bottom lies at 235 + 100 = 335. The edges
  // are also linked to their neighbours, with null at both ends.
  ASSERT_EQ(banner.edges.size(), 41u);
  EXPECT_TRUE(banner.active);
  EXPECT_EQ(banner.alpha, 0);
  EXPECT_FLOAT_EQ(banner.stripWidth, 17.0f);
  EXPECT_FLOAT_EQ(banner.edges.back().topX, 680.0f);
  EXPECT_FLOAT_EQ(banner.edges.back().bottomY, 335.0f);
  EXPECT_NEAR(banner.edges.back().topU, 1.0f, 1e-4f);
  EXPECT_EQ(banner.firstEdge, &banner.edges.front());
  EXPECT_EQ(banner.edges.front().previous, nullptr);
  EXPECT_EQ(banner.edges.back().next, nullptr);
}

TEST_F(Banner, OneSecondHoldReachesFullAlphaAfter67UpdatesAsTheWaveCalms) {
  Start(2, 1);
  Run(1);
  EXPECT_GT(Amplitude(), 25.0f) << "the wave starts near the wobble of 30";
  // A hold of 1 lasts 100 updates, and two thirds of that is 66.7: alpha is still below 255 after
  // 66 updates and full after 67.
  Run(65);
  EXPECT_LT(banner.alpha, 255);
  Run(1);
  EXPECT_EQ(banner.alpha, 255);
  EXPECT_LT(Amplitude(), 0.6f);
  Run(20);
  EXPECT_FLOAT_EQ(Amplitude(), 0.0f);
  EXPECT_EQ(banner.alpha, 255);
  Run(20);
  EXPECT_FALSE(banner.active) << "mode 2 vanishes at the end of the hold";
}

TEST_F(Banner, TravelRollsOffToTheRightAndEnds) {
  Start(0, 1);
  Run(100);
  const float x = banner.x;
  EXPECT_FLOAT_EQ(x, 0.0f) << "the hold keeps it in place";
  Run(10);
  EXPECT_GT(banner.x, x);
  // The limit of 400 makes a banner that never ends fail the test instead of hanging it.
  for (int i = 0; i < 400 && banner.active; ++i) {
    Run(1);
  }
  EXPECT_FALSE(banner.active);
  EXPECT_GT(banner.x - banner.radius, 800.0f);
}

TEST_F(Banner, NoHoldTravelsInvisibly) {
  Start(0, 0);
  Run(5);
  // With no hold there is no time to fade in, so alpha stays 0 while the travel starts at once.
  EXPECT_EQ(banner.alpha, 0);
  EXPECT_GT(banner.x, 0.0f);
  EXPECT_TRUE(banner.active);
}

TEST_F(Banner, LeaveFadesOutWithAGrowingWave) {
  Start(1, 1);
  // Update 101 is the first after the hold: the leave has begun, but the alpha is still full.
  Run(101);
  EXPECT_TRUE(banner.leaving);
  EXPECT_EQ(banner.alpha, 255);
  Run(30);
  EXPECT_LT(banner.alpha, 255);
  const float early = Amplitude();
  Run(20);
  EXPECT_GT(Amplitude(), early);
  for (int i = 0; i < 60 && banner.active; ++i) {
    Run(1);
  }
  EXPECT_FALSE(banner.active);
  EXPECT_LE(banner.alpha, 0);
}

TEST_F(Banner, ANullPictureChangesNothing) {
  Start(0, 1);
  Run(10);
  const int alpha = banner.alpha;
  // Every argument differs from the running banner's, so a Start that stored some of them before
  // looking at the picture would show in the edge count or the mode.
  banner.Start(2, 10, 1, 1, nullptr, 5, 5, 3, 1);
  EXPECT_TRUE(banner.active);
  EXPECT_EQ(banner.edges.size(), 41u);
  EXPECT_EQ(banner.alpha, alpha);
  EXPECT_EQ(banner.mode, 0);
}
