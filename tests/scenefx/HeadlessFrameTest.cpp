// A compiled layout with effect objects and a game sprite, loaded through the scene archive, run
// for a few simulated seconds and drawn through Direct3D on the headless screen: additive
// particles brighten the background and the game sprite shows its picture.
#include "../render/DisplayTestSupport.h"
#include "../scene/ArchiveFixture.h"
#include "SceneFxSupport.h"

#include "framework/KivoAppBase.h"
#include "platform/d3d7/D3D7.h"
#include "render/Graphics.h"
#include "resources/ImageLib.h"
#include "scene/GameRandom.h"
#include "scene/ParticleEffect.h"
#include "scene/ParticleManager.h"
#include "scene/sObjEff.h"
#include "scene/sObjGameSprite.h"

#include <cstring>

namespace {

// Writes pictures and a compiled effect to disk, packs them with a text layout, loads that as a
// scene and compares pixels of the shown window. SavePicture fills an image from a function of x
// and y, and the fixture uses it before installing the layout. The test sets up the display and
// the global particle pool, loads the scene, runs 300 updates and draws one frame. Scene objects
// draw inside the 3D transforms and the global pool after them. The global transforms point at
// locals of the test, so they are reset before it ends.
void SavePicture(const std::filesystem::path& path, int width, int height, std::uint32_t (*pixel)(int, int)) {
  std::filesystem::create_directories(path.parent_path());
  std::unique_ptr<ImageLib::Image> image = ImageLib::CreateImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image->GetBits()[y * width + x] = pixel(x, y);
    }
  }
  ASSERT_TRUE(ImageLib::SavePngImage(path.string(), *image));
}

// Particles that stay where they are born, blue, added to what lies below.
const char* const kGlow = R"(emitter
  flags additive scaled
  life 0.5
  emission 100
  rate 100
  start_look 1 0 0 0 96 255
  middle_look 1 0 0 0 96 255
  end_look 1 0 0 0 96 255
  image data\images\effect\glow.png
end
)";

// privateGlow names its own particle and emitter limits and so gets a private pool; globalGlow
// leaves them out and uses gParticleManager. Their quads are centred on (200, 300) and (600, 300),
// the points read back later. The two sprites are 40 by 40, the size of their pictures, so one
// picture pixel covers one screen pixel.
const char* const kFrameLayout = R"(layout frame
object root object
object privateGlow effect
  quad 190 290 210 290 210 310 190 310
  prop _keyEff glow
  prop _iStarted 1
  prop _iMaxPart 200
  prop _iMaxEmm 2
end
object globalGlow effect
  quad 590 290 610 290 610 310 590 310
  prop _keyEff glow
  prop _iStarted 1
end
object item gamesprite
  quad 400 100 440 100 440 140 400 140
  prop _keyImg item
  prop _iGroup 1
end
object shadow gamesprite
  quad 400 400 440 400 440 440 400 440
  prop _keyImg solid
end
end
resource
  prop key glow
  prop path data\images\effect\glow.png
  prop preload 0
  prop column 1
  prop row 1
end
resource
  prop key solid
  prop path data\images\solid.png
  prop preload 0
  prop column 1
  prop row 1
end
resource
  prop key item
  prop path data\images\item.png
  prop preload 0
  prop column 1
  prop row 1
end
)";

// A dark grey leaves room in each channel for added light to show.
constexpr std::uint32_t kBackground = 0x202020u;

// Compares red, green and blue one by one and ignores the top byte. With the default tolerance
// 0x26 still passes for 0x20, and 0x27 does not. The casts to int come before the subtraction,
// which would otherwise wrap for a darker pixel.
bool Near(std::uint32_t shown, std::uint32_t expected, int tolerance = 6) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((shown >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF);
    if (d < -tolerance || d > tolerance) {
      return false;
    }
  }
  return true;
}

class HeadlessFrame : public ArchiveFolder {
protected:
  void SetUp() override {
    // The base set-up comes first, since the files below are written under its mFolder.
    ArchiveFolder::SetUp();
    const std::filesystem::path images = mFolder / "data" / "images";
    SavePicture(images / "effect" / "glow.png", 8, 8, [](int, int) { return 0xFFFFFFFFu; });
    // Green on the left half, transparent on the right.
    SavePicture(images / "item.png", 40, 40, [](int x, int) { return x < 20 ? 0xFF00FF00u : 0x00000000u; });
    // Red appears nowhere else in the scene, so any of it left in the silhouette would show.
    SavePicture(images / "solid.png", 40, 40, [](int, int) { return 0xFFFF0000u; });
    const std::vector<std::uint8_t> bytes = CompileEffectText(kGlow);
    std::filesystem::create_directories(mFolder / "data" / "effect");
    // Binary mode keeps Windows from turning a byte 0x0A into two. The temporary stream closes at
    // the end of the statement, so the file is complete before Install.
    std::ofstream(mFolder / "data" / "effect" / "glow.eff", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Install(kFrameLayout);
    SeedRand(3);
  }
};

} // namespace

TEST_F(HeadlessFrame, ParticlesBrightenTheBackgroundAndTheGameSpriteShowsItsPicture) {
  Kivo::test::SetDesktop(1920, 1080, 32);
  Kivo::KivoAppBase app;
  app.width = 800;
  app.height = 600;
  app.display = new Kivo::DDInterface(&app); // owned by the application
  Kivo::DDInterface& display = *app.display;
  HWND window = Kivo::test::MakeWindow(0, 0, 800, 600);
  display.mIs3D = true;
  const int code = display.InitDisplay(window, true);
  // RESULT_UNKNOWN skips the test with the display's own error text; any other code but RESULT_OK
  // fails it.
  if (code == Kivo::DDInterface::RESULT_UNKNOWN) {
    GTEST_SKIP() << display.mErrorText;
  }
  ASSERT_EQ(code, Kivo::DDInterface::RESULT_OK) << display.mErrorText;
  // The pool needs its arrays before the layout loads, as globalGlow is marked as started and
  // takes an emitter from it.
  gParticleManager.Init(kGlobalParticles, kGlobalEmitters);

  ASSERT_TRUE(LoadScene("frame", mScene));
  // The cast gives null both for a missing object and for one of another class, so the checks
  // below cover both.
  auto* item = dynamic_cast<sObjGameSprite*>(FindObject(mScene, "item"));
  auto* privateGlow = dynamic_cast<sObjEff*>(FindObject(mScene, "privateGlow"));
  ASSERT_NE(item, nullptr);
  ASSERT_NE(privateGlow, nullptr);
  EXPECT_EQ(item->group, 1);
  ASSERT_TRUE(privateGlow->hasPrivatePool);
  // The other item shows its silhouette; the first glints.
  auto* shadow = dynamic_cast<sObjGameSprite*>(FindObject(mScene, "shadow"));
  ASSERT_NE(shadow, nullptr);
  shadow->BuildMaskImage();
  shadow->ShowMask(true);
  ASSERT_TRUE(shadow->showMask);
  // The long total keeps the sparkles lit for the frame: a first life lasts at least 0.3 * 10 = 3
  // seconds.
  item->InitSparkles(3, 10.0f, 10.0f);
  item->StartSparkles(GetResImage("glow"));

  for (int update = 0; update < 300; ++update) {
    for (sObj* object : mScene) {
      object->Update(update);
    }
    // The global pool is no scene object, so the loop above does not advance it.
    gParticleManager.Update();
  }
  // A rate of 100 per second and a life of 0.5 keep about 50 particles alive, so 10 is a loose
  // lower limit.
  EXPECT_GT(privateGlow->privatePool.LiveParticles(), 10);
  EXPECT_GT(gParticleManager.LiveParticles(), 10);
  // The click test of the find games agrees with what is drawn.
  EXPECT_TRUE(item->IsHitAt(405.0f, 120.0f));
  EXPECT_FALSE(item->IsHitAt(435.0f, 120.0f));

  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1;
  D3DMATRIX projection = identity;
  // Scales 800 by 600 scene units to the clip range, which is 2 wide and 2 high: 400 units become
  // 1.
  projection._11 = 2.0f / 800.0f;
  projection._22 = 2.0f / 600.0f;
  sMatrix4 sceneProjection;
  std::memcpy(sceneProjection.m, &projection, sizeof projection);
  // The global keeps a pointer to a local matrix, which has to live until the last draw.
  gSceneTransforms = SceneTransforms{nullptr, &sceneProjection, nullptr};
  {
    Kivo::Graphics g(display.GetScreenImage());
    g.SetColor(Kivo::Color(kBackground));
    g.FillRect(0, 0, 800, 600);
    // The glow picture is white, so the blue of the particles can only come from tinting.
    g.SetImageTinting(true);
    g.Begin3DTransforms(identity, projection, identity);
    for (sObj* object : mScene) {
      object->Draw(&g);
    }
    // The global pool's particles are in screen coordinates, so they are drawn once the scene's
    // transforms have ended.
    g.End3DTransforms();
    // The screen draws the global pool over its objects.
    gParticleManager.Draw(&g);
    g.SetImageTinting(false);
  }
  ASSERT_TRUE(display.Redraw(nullptr)) << display.mErrorText;
  const Kivo::test::Shown shown = Kivo::test::ShownIn(window);
  ASSERT_EQ(shown.width, 800);

  EXPECT_TRUE(Near(shown.At(100, 500), kBackground)) << std::hex << shown.At(100, 500);
  for (int x : {200, 600}) {
    // Blue added to the grey; red and green stay as the background has them.
    const std::uint32_t p = shown.At(x, 300);
    EXPECT_GE(p & 0xFF, 0x20u + 0x50u) << std::hex << p << " at " << std::dec << x;
    EXPECT_TRUE(Near(p & 0xFFFF00u, kBackground & 0xFFFF00u)) << std::hex << p;
    // The glow picture is 8 wide and reaches 4 pixels from its centre, so 20 pixels away the
    // background is untouched.
    EXPECT_TRUE(Near(shown.At(x + 20, 300), kBackground)) << "the glow stays at its point";
  }
  // The picture where no glint lies.
  int greenX = -1, greenY = -1;
  // Searches the green half, two pixels in from its edges, for a point more than 5 pixels from
  // each sparkle on at least one axis. A glint reaches only 4. The search ends at the first match,
  // and greenX stays -1 if there is none.
  for (int y = 102; y < 138 && greenX < 0; y += 2) {
    for (int x = 402; x < 418 && greenX < 0; x += 2) {
      bool clearOfGlints = true;
      for (const Sparkle& sparkle : item->sparkles) {
        clearOfGlints = clearOfGlints && (std::abs(sparkle.x - static_cast<float>(x)) > 5.0f ||
                                          std::abs(sparkle.y - static_cast<float>(y)) > 5.0f);
      }
      if (clearOfGlints) {
        greenX = x;
        greenY = y;
      }
    }
  }
  ASSERT_GE(greenX, 0);
  EXPECT_TRUE(Near(shown.At(greenX, greenY), 0x00FF00u)) << std::hex << shown.At(greenX, greenY);
  // Picture column 32 is transparent, so the background has to show through.
  EXPECT_TRUE(Near(shown.At(432, 120), kBackground)) << std::hex << shown.At(432, 120);
  // The silhouette: white inside, a black rim, nothing of the red picture.
  int sparkled = 0;
  for (const Sparkle& sparkle : item->sparkles) {
    // The bool counts as 0 or 1.
    sparkled += sparkle.timer.IsRunning();
  }
  EXPECT_EQ(sparkled, 3);
  // The wider tolerance allows for the rounding of the blended white. The points are the inside,
  // the left edge and the last corner pixel.
  EXPECT_TRUE(Near(shown.At(410, 430), 0xFFFFFFu, 12)) << std::hex << shown.At(410, 430);
  EXPECT_TRUE(Near(shown.At(400, 420), 0x000000u, 12)) << std::hex << shown.At(400, 420);
  EXPECT_TRUE(Near(shown.At(439, 439), 0x000000u, 12)) << std::hex << shown.At(439, 439);
  // Each sparkle adds its white glint, faded to the sparkle's alpha, to the green picture.
  for (const Sparkle& sparkle : item->sparkles) {
    // Green is already full in the picture, so only red and blue can show the added light. Red is
    // read without a mask, which relies on a zero top byte in the shown pixel. The sum matches one
    // alpha only where glints do not overlap, and the fixed seed settles that.
    const std::uint32_t p = shown.At(static_cast<int>(sparkle.x), static_cast<int>(sparkle.y));
    EXPECT_NEAR(static_cast<int>(p >> 16), sparkle.alpha, 4) << std::hex << p;
    EXPECT_NEAR(static_cast<int>(p & 0xFF), sparkle.alpha, 4) << std::hex << p;
    EXPECT_LT(sparkle.x, 420.0f) << "on the opaque half";
  }

  gSceneTransforms = SceneTransforms{};
  // The pool is emptied before the scene goes, so that no particle outlives the effect it points
  // into.
  gParticleManager.Clear();
  DeleteScene(mScene);
  CloseDataArchive();
  DestroyWindow(window);
}
