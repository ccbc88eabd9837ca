// A compiled layout holding one object of every visual kind, loaded through the scene archive,
// run for a few simulated seconds and drawn through Direct3D on the headless screen: each kind
// must show where and as it should.
#include "../render/DisplayTestSupport.h"
#include "../scene/ArchiveFixture.h"

#include "framework/KivoAppBase.h"
#include "game/ResourceIds.h"
#include "platform/d3d7/D3D7.h"
#include "render/Graphics.h"
#include "render/SysFont.h"
#include "resources/ImageLib.h"
#include "scene/ObjectFactory.h"
#include "scene/sObjBaloon.h"
#include "scene/sObjMain.h"
#include "scene/sObjSound.h"
#include "scene/sObjSprite.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Kivo::test::ShownIn;

// Pictures as functions of the pixel: opaque unless the function gives alpha itself.
void SavePicture(const std::filesystem::path& path, int width, int height,
                 const std::function<std::uint32_t(int, int)>& pixel) {
  std::filesystem::create_directories(path.parent_path());
  std::unique_ptr<ImageLib::Image> image = ImageLib::CreateImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image->GetBits()[y * width + x] = pixel(x, y);
    }
  }
  ASSERT_TRUE(ImageLib::SavePngImage(path.string(), *image));
}

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kYellow = 0xFFFFFF00u;
constexpr std::uint32_t kMagenta = 0xFFFF00FFu;
constexpr std::uint32_t kCyan = 0xFF00FFFFu;
constexpr std::uint32_t kOrange = 0xFFFF8000u;
constexpr std::uint32_t kSlate = 0xFF304050u;

const char* const kSample = R"scene(layout Main
object Main main
  prop _sNameGame "Kivo demo"
  prop _sVersion 1.0
  prop _iXRes 800
  prop _iYRes 600
end

layout sample
object cam camera
  quad 0 0 800 0 800 600 0 600
  prop _iFillRect 1
  prop _iAniKey_dusk 2
  prop _iAniRate_dusk 10
  prop _sAniKey_dusk_1 c(255,0,0,60)
  prop _sAniKey_dusk_2 c(255,0,0,60)
  prop _sAnimYet dusk
  object spr sprite
    quad 50 50 114 50 114 114 50 114
    prop _keyImg cels
    prop _iPlayRenderAniYet 1
    prop _fRateRenderAni 2
    prop _iAniKey_move 2
    prop _iAniRate_move 1
    prop _sAniKey_move_1 t(0,0)
    prop _sAniKey_move_2 t(0,100)
    prop _sSoundBegin_move snd
    prop _sAnimYet move
  end
  object turn sprite
    quad 700 50 764 50 764 114 700 114
    prop _keyImg cels
    prop _iAniKey_turn 2
    prop _iAniRate_turn 10
    prop _sAniKey_turn_1 r(0)
    prop _sAniKey_turn_2 "r(45) s(0.5,0.5)"
    prop _sAnimYet turn
  end
  object spark sprite
    quad 700 150 764 150 764 214 700 214
    prop _keyImg leafPic
    prop _iAlph 128
    prop _sModeDraw ADD
  end
  object cloud cloud
    quad 200 50 264 50 264 114 200 114
    prop _keyImg halves
    prop _fXVel 0.0025
  end
  object leaf leaf
    quad 300 50 364 50 364 114 300 114
    prop _keyImg leafPic
    prop _fCenterX 300
    prop _fCenterY 82
    prop _fAltitudeMax 0.05
    prop _fVelMax 0.1
    prop _fTimeOne 1
    prop _iRight_up 1
    prop _iRight_down 1
  end
  object water water
    quad 400 50 464 50 464 114 400 114
    prop _keyImgMask mask
    prop _keyImgTexture ripples
    prop _fXScale 2
    prop _fYScale 2
    prop _fXVel 0.01
  end
  object box quad
    quad 500 50 564 50 564 114 500 114
    prop _colObj 16711680
    prop _sAniLoad_1 fade_in
    prop _sAnimYet fade_in
  end
  object glow quad
    quad 600 50 664 50 664 114 600 114
    prop _colObj 128
    prop _sModeDraw ADD
  end
  object balloon balloon
    quad 100 300 400 300 400 340 100 340
    prop _keyImgFon slate
    prop _keyImgLU corner
    prop _keyImgRU corner
    prop _keyImgRD corner
    prop _keyImgLD corner
    prop _sFont FONT_TEXT
    prop _iLineSpacing 20
    prop _iAlign -1
    prop _iAniKey_appear 2
    prop _iAniRate_appear 10
    prop _sAniKey_appear_1 c(0,255,255,255)
    prop _sAniKey_appear_2 c(255,255,255,255)
    prop _iAniKey_hide 2
    prop _iAniRate_hide 10
    prop _sAniKey_hide_1 c(255,255,255,255)
    prop _sAniKey_hide_2 c(0,255,255,255)
  end
  object snd sound
    prop _keySound SOUND_FIND
    prop _iPan 20
  end
end
resource
  prop key cels
  prop path data\images\cels.png
  prop preload 0
  prop column 2
  prop row 1
end
resource
  prop key halves
  prop path data\images\halves.png
  prop preload 0
  prop column 1
  prop row 1
end
resource
  prop key leafPic
  prop path data\images\leaf.png
  prop preload 0
  prop column 1
  prop row 1
end
resource
  prop key mask
  prop path data\images\mask.png
  prop preload 0
  prop column 1
  prop row 1
end
resource
  prop key ripples
  prop path data\images\ripples.png
  prop preload 0
  prop column 1
  prop row 1
end
resource
  prop key slate
  prop path data\images\slate.png
  prop preload 0
  prop column 1
  prop row 1
end
resource
  prop key corner
  prop path data\images\corner.png
  prop preload 0
  prop column 1
  prop row 1
end
)scene";

class SampleLayout : public ArchiveFolder {
protected:
  void SetUp() override {
    ArchiveFolder::SetUp();
    const std::filesystem::path images = mFolder / "data" / "images";
    SavePicture(images / "cels.png", 64, 32, [](int x, int) { return x < 32 ? kRed : kGreen; });
    SavePicture(images / "halves.png", 64, 64, [](int x, int) { return x < 32 ? kYellow : kMagenta; });
    SavePicture(images / "leaf.png", 64, 64, [](int, int) { return kCyan; });
    SavePicture(images / "mask.png", 64, 64, [](int, int) { return 0xFFFFFFFFu; });
    SavePicture(images / "ripples.png", 16, 16, [](int, int) { return kOrange; });
    SavePicture(images / "slate.png", 8, 8, [](int, int) { return kSlate; });
    SavePicture(images / "corner.png", 10, 10, [](int, int) { return kSlate; });
    std::filesystem::create_directories(mFolder / "data" / "animations");
    // A library animation, read when the archive opens: from transparent to opaque blue.
    std::ofstream(mFolder / "data" / "animations" / "fade_in.atxt") << "keys=2\nrate=2\nkey_1=c(0,0,0,255)\n"
                                                                       "key_2=c(255,0,0,255)\n";
    Install(kSample);
  }

  void TearDown() override {
    BindFontId(4, nullptr);
    BindSoundId(9, -1);
    ArchiveFolder::TearDown();
  }
};

// Rounding of the blends keeps colours within a step or two.
bool Near(std::uint32_t shown, std::uint32_t expected, int tolerance = 6) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((shown >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF);
    if (d < -tolerance || d > tolerance) {
      return false;
    }
  }
  return true;
}

} // namespace

TEST_F(SampleLayout, EveryKindShowsWhereItShouldAfterThreeSeconds) {
  Kivo::test::SetDesktop(1920, 1080, 32);
  Kivo::KivoAppBase app;
  app.width = 800;
  app.height = 600;
  // The application owns its display and deletes it.
  app.display = new Kivo::DDInterface(&app);
  Kivo::DDInterface& display = *app.display;
  HWND window = Kivo::test::MakeWindow(0, 0, 800, 600);
  display.mIs3D = true;
  const int code = display.InitDisplay(window, true);
  if (code == Kivo::DDInterface::RESULT_UNKNOWN) {
    GTEST_SKIP() << display.mErrorText;
  }
  ASSERT_EQ(code, Kivo::DDInterface::RESULT_OK) << display.mErrorText;
  Kivo::SysFont font("DejaVu Sans", 16, true);
  BindFontId(4, &font);
  BindSoundId(9, 7);

  Scene config;
  ASSERT_TRUE(LoadScene("Main", config));
  auto* main = dynamic_cast<sObjMain*>(config.at(0));
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->gameName, "Kivo demo");
  EXPECT_EQ(main->windowWidth, 800);
  DeleteScene(config);

  ASSERT_TRUE(LoadScene("sample", mScene));
  BindAnimationEvents(mScene);
  auto* balloon = dynamic_cast<sObjBaloon*>(FindObject(mScene, "balloon"));
  auto* sound = dynamic_cast<sObjSound*>(FindObject(mScene, "snd"));
  ASSERT_NE(balloon, nullptr);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->soundId, 7);
  EXPECT_EQ(sound->pan, 20);
  EXPECT_EQ(balloon->alpha, 0) << "rests in the first pose of \"appear\"";
  sObj* box = FindObject(mScene, "box");
  ASSERT_TRUE(box->HasAnimation("fade_in")) << "copied from the library read with the archive";
  EXPECT_NE(box->currentAnimation, nullptr);
  box->Update(0);
  EXPECT_EQ(box->alpha, 0) << "the fade's first pose";
  balloon->ShowAt(0, 0, "Hello");

  for (int update = 0; update < 300; ++update) {
    for (sObj* object : mScene) {
      // Attached objects are updated by their parents; here the tree is flat.
      object->Update(update);
    }
  }

  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1;
  // The game's transforms: world and view the identity, an orthographic projection over the screen.
  D3DMATRIX projection = identity;
  projection._11 = 2.0f / 800.0f;
  projection._22 = 2.0f / 600.0f;
  {
    Kivo::Graphics g(display.GetScreenImage());
    g.SetColor(Kivo::Color(255, 255, 255));
    g.FillRect(0, 0, 800, 600);
    g.SetImageTinting(true);
    g.Begin3DTransforms(identity, projection, identity);
    for (sObj* object : mScene) {
      object->Draw(&g);
    }
    g.End3DTransforms();
    g.SetImageTinting(false);
  }
  ASSERT_TRUE(display.Redraw(nullptr)) << display.mErrorText;
  const Kivo::test::Shown shown = ShownIn(window);
  ASSERT_EQ(shown.width, 800);

  const std::uint32_t dusk = 0x00003Cu;
  EXPECT_TRUE(Near(shown.At(780, 580), dusk)) << std::hex << shown.At(780, 580);
  // The sprite moved down by 100 and shows its second cel; its first place is background again.
  EXPECT_TRUE(Near(shown.At(82, 182), kGreen)) << std::hex << shown.At(82, 182);
  EXPECT_TRUE(Near(shown.At(82, 60), dusk)) << std::hex << shown.At(82, 60);
  // Turned by 45 degrees and halved about its centre; the corners of its old place are empty.
  EXPECT_TRUE(Near(shown.At(732, 82), kRed)) << std::hex << shown.At(732, 82);
  EXPECT_TRUE(Near(shown.At(732, 64), kRed)) << std::hex << shown.At(732, 64);
  EXPECT_TRUE(Near(shown.At(712, 62), dusk)) << std::hex << shown.At(712, 62);
  // Half-transparent cyan added onto the dusk.
  EXPECT_TRUE(Near(shown.At(732, 182), 0x0080BCu)) << std::hex << shown.At(732, 182);
  // The cloud scrolled three quarters of its width: its left part shows the right half.
  EXPECT_TRUE(Near(shown.At(204, 82), kMagenta)) << std::hex << shown.At(204, 82);
  EXPECT_TRUE(Near(shown.At(230, 82), kYellow)) << std::hex << shown.At(230, 82);
  // The leaf swings only at its right corners.
  EXPECT_TRUE(Near(shown.At(304, 82), kCyan)) << std::hex << shown.At(304, 82);
  EXPECT_TRUE(Near(shown.At(432, 82), kOrange)) << std::hex << shown.At(432, 82);
  EXPECT_TRUE(Near(shown.At(532, 82), 0x0000FFu)) << std::hex << shown.At(532, 82);
  // Additive red over the dusk blue.
  EXPECT_TRUE(Near(shown.At(632, 82), 0x80003Cu)) << std::hex << shown.At(632, 82);
  // The balloon: its background and corners around the text, and light text pixels inside.
  EXPECT_TRUE(Near(shown.At(395, 334), kSlate)) << std::hex << shown.At(395, 334);
  EXPECT_TRUE(Near(shown.At(95, 295), kSlate)) << std::hex << shown.At(95, 295);
  int light = 0;
  for (int y = 300; y < 340; ++y) {
    for (int x = 100; x < 200; ++x) {
      light += Near(shown.At(x, y), 0xFFFFFFu, 60);
    }
  }
  EXPECT_GT(light, 20) << "the balloon's text";
  // The pictures go before the display they were made for.
  DeleteScene(mScene);
  CloseDataArchive();
  DestroyWindow(window);
}
