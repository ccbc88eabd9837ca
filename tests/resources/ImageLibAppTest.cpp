// The application decodes its image files, companion alpha included, and holds the JPEG 2000
// codec from construction until shutdown.
#include "ImageLibTestFiles.h"

#include "framework/KivoAppBase.h"
#include "render/DDImage.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ImageLibTest;

namespace {

class ImageApp : public Kivo::KivoAppBase {
public:
  ImageApp() {
    productName = "ImageLibAppTest";
    commandLineRead = true;
  }
};

} // namespace

TEST(ImageLibApp, LoadsImagesWithTheirAlphaAndTheCodecUntilShutdown) {
  const std::string folder = Folder();
  const Pixels colours = Pattern(3, 2);
  WriteFile(folder + "pic.tga", Tga(3, 2, colours));
  // The companion is named with a leading underscore and has the same size. Its six pixels hold
  // the value 0x44, which becomes the alpha byte of the loaded image.
  WriteFile(folder + "_pic.tga", Tga(3, 2, Pixels(6, 0x44u)));
  WriteFile(folder + "deep.j2k", J2k(4, 4, Pattern(4, 4), false));

  ImageApp app;
  // The path has no extension; the loader has to find pic.tga and its companion by itself.
  std::unique_ptr<Kivo::DDImage> image(app.LoadDDImage(folder + "pic", false));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetWidth(), 3);
  ASSERT_EQ(image->GetHeight(), 2);
  const std::uint32_t* bits = image->GetBits();
  ASSERT_NE(bits, nullptr);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // Colour keeps its low 24 bits and takes the companion's alpha, so a colour of 0x123456 is
    // expected as 0x44123456.
    EXPECT_EQ(bits[i], (colours[i] & 0xFFFFFFu) | 0x44000000u) << i;
  }
  EXPECT_EQ(app.LoadDDImage(folder + "missing", false), nullptr);

  // Loading the same file before and after shutdown shows that the later refusal comes from the
  // released codec and not from the file.
  EXPECT_TRUE(ImageLib::LoadJ2kImage(folder + "deep.j2k"));
  app.ShutdownApp();
  EXPECT_FALSE(ImageLib::LoadJ2kImage(folder + "deep.j2k"));
}
