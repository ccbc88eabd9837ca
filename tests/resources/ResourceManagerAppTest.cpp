// The application reads the manifest through its resource manager and reports a failure in its
// error box, ending the process when asked.
#include "ResourceManagerTestSupport.h"

#include "platform/host/headless/HeadlessHost.h"

#include <cstdio>

using namespace restest;

namespace {

class ResourceAppTest : public ResourceTest {};
// The suite name ends in DeathTest so that GoogleTest runs it ahead of the other suites.
class ResourceAppDeathTest : public ResourceTest {};

// Echoes the box text so that a dying child shows what it reported.
class EchoingApp : public App {
public:
  // With capture off, the base class passes the text on to the host's message box instead of just
  // collecting it.
  EchoingApp() { captureErrors = false; }
  void ShowErrorBox(const std::string& text) override {
    std::fprintf(stderr, "box: %s\n", text.c_str());
    App::ShowErrorBox(text);
  }
};

TEST_F(ResourceAppTest, AGoodManifestIsReadWithoutABox) {
  WriteText(manifestPath, Manifest("<Image path=\"a.png\"/>\n"));
  app.ParseResourceManifest(manifestPath);
  EXPECT_TRUE(app.errorBoxes.empty());
  EXPECT_EQ(app.resourceManager->mImageMap.count("a"), 1u);
}

TEST_F(ResourceAppTest, TheReportShowsTheFirstErrorInTheHostsBox) {
  Kivo::HeadlessHost* host = Kivo::HeadlessHost::Active();
  ASSERT_NE(host, nullptr);
  WriteText(manifestPath, Manifest("<Image path=\"a.png\" anim=\"spin\"/>\n"));
  ASSERT_FALSE(app.resourceManager->LoadManifest(manifestPath));
  // The host may already hold boxes from earlier, so the test counts from here rather than from
  // zero.
  const std::size_t before = host->ShownMessageBoxes().size();
  app.captureErrors = false;
  // LoadManifest only records its error; this call is what shows it. False asks for the box
  // without ending the process.
  app.ReportResourceError(false);
  const auto boxes = host->ShownMessageBoxes();
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_EQ(boxes.back().text, "Invalid animation type." + Suffix(5));
  EXPECT_EQ(boxes.back().caption, "FATAL ERROR");
}

TEST_F(ResourceAppDeathTest, AnUnreadableManifestEndsTheProcessAfterTheBox) {
  // In this style the child starts the test program afresh and runs this test from its beginning,
  // so the fixture's setup happens again there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string missing = folder + "none.xml";
  // If ParseResourceManifest returned, the child would leave with code 3. Code 0 together with the
  // box text on stderr shows that the report itself ended the process.
  EXPECT_EXIT(
      {
        EchoingApp dying;
        dying.ParseResourceManifest(missing);
        std::fprintf(stderr, "still running\n");
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "box: Resource file not found: .*none\\.xml");
  EXPECT_EXIT(
      {
        EchoingApp dying;
        WriteText(manifestPath,
                  "<ResourceManifest><Resources id=\"G\"><Sound/></Resources></ResourceManifest>");
        dying.ParseResourceManifest(manifestPath);
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "box: No path specified\\. on Line 1");
}

} // namespace
