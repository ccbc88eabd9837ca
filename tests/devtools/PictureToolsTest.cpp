// The screenshot and the image dump on the headless host, into the user's pictures folder: the
// screenshot is a PNG of exactly the drawn frame under the next free number; the dump lists and
// writes every live image, largest first, in a folder it rebuilds.
#include "DevToolsFixture.h"

#include "render/MemoryImage.h"
#include "resources/ImageLib.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace Kivo::test {
namespace {

// Calls SaveScreenshot and WriteImageDump on a DevApp and reads the pictures back through the PNG
// and JPEG loaders, so what is compared is the decoded picture and not the file's bytes. The
// pictures folder lies on disk and outlasts a test, so it is emptied before each one to make the
// file numbers predictable. The small helpers read a file whole and plant files for the code under
// test to count, pass over or remove.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folder must exist already, as a stream creates none. The temporary closes at the end of the
// statement, so the file is complete on return.
void Touch(const std::filesystem::path& path) {
  std::ofstream(path) << "x";
}

class PictureTools : public DevToolsTest {
protected:
  void SetUp() override {
    std::filesystem::remove_all(DevApp::PicturesFolder());
    DevToolsTest::SetUp();
  }
};

TEST_F(PictureTools, AScreenshotHoldsExactlyTheDrawnFrame) {
  int shot = 0;
  for (bool threeD : {true, false}) {
    SCOPED_TRACE(threeD ? "Direct3D" : "software");
    app.SetHardware3D(threeD, true);
    app.DrawNow();
    app.SaveScreenshot();
    ++shot;
    const auto file = DevApp::ScreenshotFolder() / ("image" + std::to_string(shot) + ".png");
    std::unique_ptr<ImageLib::Image> png = ImageLib::LoadPngImage(file.string());
    ASSERT_NE(png, nullptr) << file;
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> frame = app.ShownFrame(width, height);
    ASSERT_EQ(png->GetWidth(), 800);
    ASSERT_EQ(png->GetHeight(), 600);
    ASSERT_EQ(width, 800);
    int different = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
      const std::uint32_t p = png->GetBits()[i];
      // Adds 1 for a pixel that is not opaque or differs in colour. 0xFF102030 in the PNG matches
      // 0x00102030 in the frame, whose top byte is ignored.
      different += (p >> 24) != 0xFF || (p & 0xFFFFFF) != (frame[i] & 0xFFFFFF);
    }
    EXPECT_EQ(different, 0);
  }
}

TEST_F(PictureTools, TheScreenshotTakesTheNextFreeNumber) {
  const auto folder = DevApp::ScreenshotFolder();
  std::filesystem::create_directories(folder);
  // Two of these names count, with 3 and 12. The next number is one past the highest, 13, and does
  // not fill the gap at 4; the other names must not lead to 41 or 78.
  for (const char* name : {"image3.png", "image12.png", "imageX.png", "other40.png", "image77.jpg"}) {
    Touch(folder / name);
  }
  app.DrawNow();
  app.SaveScreenshot();
  EXPECT_TRUE(std::filesystem::exists(folder / "image13.png"));
  app.SaveScreenshot();
  EXPECT_TRUE(std::filesystem::exists(folder / "image14.png"));
  EXPECT_FALSE(std::filesystem::exists(folder / "image78.png"));
}

TEST(PictureToolsWithoutDisplay, AScreenshotNeedsADrawSurface) {
  std::filesystem::remove_all(DevApp::PicturesFolder());
  DevApp app; // never started: no display
  app.SaveScreenshot();
  EXPECT_FALSE(std::filesystem::exists(DevApp::ScreenshotFolder()));
}

TEST_F(PictureTools, TheDumpWritesEveryLiveImageLargestFirst) {
  // Pictures of our own beside the program's: a large one and a palettized one without 32-bit pixels.
  auto large = std::make_unique<MemoryImage>(&app);
  large->Create(300, 200);
  for (int i = 0; i < 300 * 200; ++i) {
    // The product wraps at 32 bits and the shift leaves 24, so the alpha stays 0xFF: i = 1 gives
    // 0xFF9E3779. Varied pixels make a shifted or swapped row show.
    large->GetBits()[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
  }
  large->NoteBitsChanged();
  auto palettized = std::make_unique<MemoryImage>(&app);
  palettized->Create(16, 8);
  ASSERT_TRUE(palettized->ConvertToPalette());
  // Without these pixels the dump has to work from the palette: 16 x 8 = 128 index bytes and 256 x
  // 4 = 1,024 for the colours make the 1,152 expected below.
  palettized->mBits.reset();

  std::filesystem::create_directories(DevApp::DumpFolder());
  Touch(DevApp::DumpFolder() / "left-over.txt");
  const std::size_t live = app.liveImages.size();
  app.WriteImageDump();

  const std::string html = ReadText(DevApp::DumpFolder() / "imagelist.html");
  EXPECT_FALSE(std::filesystem::exists(DevApp::DumpFolder() / "left-over.txt")) << "the folder is rebuilt";
  EXPECT_EQ(html.rfind("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>", 0), 0u);
  std::size_t rows = 0;
  for (std::size_t at = html.find("<TR>"); at != std::string::npos; at = html.find("<TR>", at + 1)) {
    ++rows;
  }
  EXPECT_EQ(rows, live);
  for (std::size_t i = 0; i < live; ++i) {
    char img[32];
    char thumb[32];
    std::snprintf(img, sizeof img, "img%04zu.png", i);
    std::snprintf(thumb, sizeof thumb, "thumb%04zu.jpg", i);
    EXPECT_TRUE(std::filesystem::exists(DevApp::DumpFolder() / img)) << img;
    std::unique_ptr<ImageLib::Image> small = ImageLib::LoadJpegImage((DevApp::DumpFolder() / thumb).string());
    ASSERT_NE(small, nullptr) << thumb;
    EXPECT_EQ(small->GetWidth(), 64);
  }

  // The test screen's 800 x 600 screen image comes first; our large picture follows it with its
  // pixels, and the palettized one shows its colour table but no 32-bit pixels.
  std::smatch sizes;
  std::vector<std::string> order;
  std::regex size("(\\d+) x (\\d+)<BR>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), size); it != std::sregex_iterator(); ++it) {
    order.push_back((*it)[1].str() + "x" + (*it)[2].str());
  }
  // Gives order.size() for a size that is not listed, which is what the two ASSERT_LT lines test
  // for.
  auto position = [&](const std::string& s) {
    return std::find(order.begin(), order.end(), s) - order.begin();
  };
  ASSERT_LT(position("300x200"), static_cast<long>(order.size()));
  ASSERT_LT(position("16x8"), static_cast<long>(order.size()));
  EXPECT_LT(position("300x200"), position("16x8"));
  EXPECT_NE(html.find("300 x 200<BR>240,000 bytes</TD>\n<TD>mBits<BR>240,000</TD>"), std::string::npos);
  EXPECT_NE(html.find("16 x 8<BR>1,152 bytes</TD>\n<TD>&nbsp;</TD>\n<TD>Palletized<BR>1,152</TD>"),
            std::string::npos);

  char img[32];
  // Relies on the sizes standing in the list in the order of the file numbers, so that an index in
  // order is also a picture's number.
  std::snprintf(img, sizeof img, "img%04ld.png", position("300x200"));
  std::unique_ptr<ImageLib::Image> png = ImageLib::LoadPngImage((DevApp::DumpFolder() / img).string());
  ASSERT_NE(png, nullptr);
  ASSERT_EQ(png->GetWidth(), 300);
  EXPECT_TRUE(std::equal(png->GetBits(), png->GetBits() + 300 * 200, large->GetBits()));
  EXPECT_NE(html.find("<TD>Totals</TD>"), std::string::npos);
  // 32 is the length of the closing text, its line end included.
  EXPECT_EQ(html.substr(html.size() - 32), "</TABLE></CENTER></BODY></HTML>\n");
}

} // namespace
} // namespace Kivo::test
