/*
 * Checks how pictures named in the archive's resource list get loaded, kept and released. The
 * fixture saves three real pictures and installs a list of five records, two of which have no
 * file. Pictures arrive either when GetResImage first asks for them or through PreloadResources,
 * and both ways fill the same gResourceRecords. Tests compare image pointers to tell a kept
 * picture from one loaded again, and capture stderr to read the error messages.
 */
#include "ArchiveFixture.h"
#include "framework/KivoAppBase.h"
#include "render/Image.h"
#include "resources/ImageLib.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Returns void because ASSERT_TRUE can only be used in such functions. A failed assertion leaves
// this helper but not the SetUp that called it.
void SavePicture(const std::filesystem::path& path, int width, int height) {
  std::filesystem::create_directories(path.parent_path());
  std::unique_ptr<ImageLib::Image> image = ImageLib::CreateImage(width, height);
  for (int i = 0; i < width * height; ++i) {
    image->GetBits()[i] = 0xff000000u | static_cast<std::uint32_t>(i * 40);
  }
  ASSERT_TRUE(ImageLib::SavePngImage(path.string(), *image));
}

// The order matters, as tests reach cards and logo by index 0 and 1. The path of logo differs in
// case from the file saved by SetUp, bare has no extension, and neither of the lost pictures is
// ever saved. Each record has five properties because the compiler wants the same number in every
// resource.
const char* const kResources = R"(layout empty
object e object
end
resource
  prop key cards
  prop path data\images\cards.png
  prop preload 0
  prop column 4
  prop row 2
end
resource
  prop key logo
  prop path data\Images\LOGO.PNG
  prop preload 1
  prop column 1
  prop row 1
end
resource
  prop key bare
  prop path data\images\bare
  prop preload 0
  prop column 1
  prop row 1
end
resource
  prop key lost
  prop path data\images\lost.png
  prop preload 0
  prop column 1
  prop row 1
end
resource
  prop key lostPreload
  prop path data\images\lost2.png
  prop preload 1
  prop column 1
  prop row 1
end
)";

} // namespace

class ResourceImages : public ArchiveFolder {
protected:
  void SetUp() override {
    ArchiveFolder::SetUp();
    SavePicture(mFolder / "data" / "images" / "cards.png", 8, 4);
    SavePicture(mFolder / "data" / "images" / "logo.png", 3, 3);
    SavePicture(mFolder / "data" / "images" / "bare.png", 2, 5);
    Install(kResources);
  }

  Kivo::KivoAppBase mApp;
};

TEST_F(ResourceImages, LoadedOnFirstUseWithTheirCelGrid) {
  Kivo::Image* cards = GetResImage("cards");
  ASSERT_NE(cards, nullptr);
  EXPECT_EQ(cards->GetWidth(), 8);
  EXPECT_EQ(cards->GetHeight(), 4);
  EXPECT_EQ(cards->mCelColumns, 4);
  EXPECT_EQ(cards->mCelRows, 2);
  // The height of 4 is split over 2 rows.
  EXPECT_EQ(cards->GetCellHeight(), 2);
  EXPECT_EQ(GetResImage("cards"), cards);
  // Keys are matched with their case, unlike the path of logo.
  EXPECT_EQ(GetResImage("Cards"), nullptr);

  // A path without an extension lets the loader try the types it knows.
  Kivo::Image* bare = GetResImage("bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetHeight(), 5);

  // Releasing drops the image but keeps the record, so the next request loads the picture again.
  // Closing the archive also drops images and leaves all five records in place.
  ReleaseResImage("cards");
  EXPECT_EQ(gResourceRecords[0].image, nullptr);
  ASSERT_NE(GetResImage("cards"), nullptr);
  CloseDataArchive();
  EXPECT_EQ(gResourceRecords[0].image, nullptr);
  EXPECT_EQ(gResourceRecords.size(), 5u);
}

TEST_F(ResourceImages, PreloadFillsTheFlaggedOnesAndMovesTheBar) {
  std::vector<float> bar;
  ::testing::internal::CaptureStderr();
  PreloadResources(0.2f, 0.4f, [&](float value) { bar.push_back(value); });
  const std::string boxes = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(bar.size(), 5u);
  // The bar goes from 0.2 to 0.4 in five equal steps of 0.04. Records that are not preloaded, and
  // the one that fails, move it too, so it always arrives at the end value.
  EXPECT_FLOAT_EQ(bar[0], 0.24f);
  EXPECT_FLOAT_EQ(bar[4], 0.4f);
  EXPECT_EQ(gResourceRecords[0].image, nullptr);
  ASSERT_NE(gResourceRecords[1].image, nullptr);
  EXPECT_FALSE(gResourceRecords[1].loadFailed);
  const ResourceRecord* lost = nullptr;
  for (const ResourceRecord& record : gResourceRecords) {
    lost = record.key == "lostPreload" ? &record : lost;
  }
  ASSERT_NE(lost, nullptr);
  EXPECT_TRUE(lost->loadFailed) << "the start-up check after preloading sees it";
  EXPECT_NE(boxes.find("[Error] lostPreload - resource\n data\\images\\lost2.png - not found"),
            std::string::npos)
      << boxes;

  Kivo::Image* logo = gResourceRecords[1].image.get();
  // With the file gone, the picture cannot be loaded a second time. Getting the same pointer, even
  // after ReleaseResImage, shows that a preloaded picture stays in memory.
  std::filesystem::remove(mFolder / "data" / "images" / "logo.png");
  EXPECT_EQ(GetResImage("logo"), logo);
  ReleaseResImage("logo");
  EXPECT_EQ(GetResImage("logo"), logo);
}

TEST_F(ResourceImages, AMissingImageIsReportedOnce) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(GetResImage("lost"), nullptr);
  // The second request must also return null, but without a second message; the search below
  // starts just after the first message to look for one.
  EXPECT_EQ(GetResImage("lost"), nullptr);
  const std::string boxes = ::testing::internal::GetCapturedStderr();
  const std::string box = "[data\\images\\lost.png] Not Found Item!";
  const std::size_t first = boxes.find(box);
  ASSERT_NE(first, std::string::npos) << boxes;
  EXPECT_EQ(boxes.find(box, first + 1), std::string::npos) << boxes;
}

TEST_F(ResourceImages, PreloadingBesideTheMainThreadLoadsEachPictureOnce) {
  ::testing::internal::CaptureStderr();
  // Both threads may want logo at the same moment. Whichever loads it, the pointer handed out must
  // be the one that stays in the record, or a caller would be left with a picture that has been
  // replaced.
  std::thread loader([] { PreloadResources(0.2f, 0.4f); });
  Kivo::Image* seen = nullptr;
  for (int i = 0; i < 50 && seen == nullptr; ++i) {
    seen = GetResImage("logo");
  }
  // Joined before any ASSERT, since leaving the test with a joinable thread would terminate the
  // program.
  loader.join();
  ::testing::internal::GetCapturedStderr();
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(GetResImage("logo"), seen);
  EXPECT_EQ(gResourceRecords[1].image.get(), seen);
}
