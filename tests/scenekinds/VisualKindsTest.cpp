// The visual kinds one by one: the sprite's cel animation and draw mode, cloud, leaf, water and
// plain quad, the camera's mapping and fill, the configuration and sound objects, and the
// speech balloon's layout, texts and hiding.
#include "SceneKindsSupport.h"

#include "audio/SoundInstance.h"
#include "audio/SoundManager.h"
#include "framework/KivoAppBase.h"
#include "game/ResourceIds.h"
#include "platform/win32/kernel/DebugOutput.h"
#include "render/Font.h"
#include "render/Graphics.h"
#include "render/MemoryImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceManagerException.h"
#include "scene/ObjectFactory.h"
#include "scene/sCamera.h"
#include "scene/sObjBaloon.h"
#include "scene/sObjCloud.h"
#include "scene/sObjLeaf.h"
#include "scene/sObjMain.h"
#include "scene/sObjQuad.h"
#include "scene/sObjSound.h"
#include "scene/sObjSprite.h"
#include "scene/sObjWater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Builds a picture by its numbers alone: cels of 32 x 32 pixels and a grid of the given size, with
// no pixels behind it. Sheet(4, 1) is 128 x 32.
Kivo::Image Sheet(int columns, int rows) {
  Kivo::Image image;
  image.mWidth = 32 * columns;
  image.mHeight = 32 * rows;
  image.mCelColumns = columns;
  image.mCelRows = rows;
  return image;
}

// The cels shown, one entry per change, over `updates` updates.
std::vector<std::pair<int, int>> CelsShown(sObjSprite& sprite, int updates) {
  // The starting cel is the first entry, so a sprite that never changes its cel gives a list of
  // size 1, not 0.
  std::vector<std::pair<int, int>> cels = {{sprite.celColumn, sprite.celRow}};
  for (int i = 0; i < updates; ++i) {
    sprite.Update(i);
    // Comparing with the last entry merges repeats, so the list holds the order of the cels but
    // not how long each was held. The same cel may appear again later, as it does in loops.
    if (cels.back() != std::make_pair(sprite.celColumn, sprite.celRow)) {
      cels.emplace_back(sprite.celColumn, sprite.celRow);
    }
  }
  return cels;
}

// Puts a sprite into a drawable state without loading anything. The properties have to be applied
// before the timer is built, because the timer divides by celRate, which a "_fRateRenderAni" key
// changes. The picture must outlive the sprite's use, since only its address is handed over.
void Prepare(sObjSprite& sprite, Kivo::Image* image, PropertyList properties) {
  sprite.quad = Square(0, 0, 32);
  sprite.properties = std::move(properties);
  sprite.ApplyProperties();
  sprite.image = image; // no archive: the picture is handed over directly
  const float cels = static_cast<float>(image->mCelColumns * image->mCelRows);
  // The period of one cel is the number of cels divided by the rate, so a larger sheet shows each
  // cel longer at the same rate. Six cels at rate 60 give 0.1 s, ten updates of 0.01 s. The tests
  // below choose their update counts from this.
  sprite.celTimer = CountdownTimer{cels / sprite.celRate, 0.0f, 0.01f};
}

using Cels = std::vector<std::pair<int, int>>;

} // namespace

// Covers the three ways of running through a sheet, then the two cases where the cel must not
// move: a step of 0 and a sheet with a single cel. Cel columns and rows count from 1.
TEST(Sprite, CelAnimationOnceLoopAndPingPong) {
  Kivo::Image four = Sheet(4, 1);
  sObjSprite once;
  Prepare(once, &four, {});
  once.StartCelAnimation();
  std::vector<int> changes;
  int column = once.celColumn;
  // Counting from 1 makes each recorded number the count of updates done so far. Three changes at
  // about 34 updates apiece end near update 102, so 200 updates also show that no fourth change
  // follows.
  for (int i = 1; i <= 200; ++i) {
    once.Update(i);
    if (once.celColumn != column) {
      changes.push_back(i);
      column = once.celColumn;
    }
  }
  // Four cels at rate 12: each shown for 4 / 12 s.
  ASSERT_EQ(changes.size(), 3u);
  // 4 / 12 s is 33.3 updates of 0.01 s, so the change falls on the 34th. The tolerance of 1 leaves
  // room for rounding in the float countdown.
  EXPECT_NEAR(changes[0], 34, 1);
  EXPECT_NEAR(changes[1] - changes[0], 34, 1);
  EXPECT_EQ(once.celColumn, 4);
  EXPECT_FALSE(once.playing) << "once stops on the last cel";

  Kivo::Image sixCels = Sheet(3, 2);
  sObjSprite back;
  // With a step of -1 the animation starts on the last cel, (3, 2), and walks back through the row
  // before it moves up to (3, 1). After (1, 1) it wraps to (3, 2) again.
  Prepare(back, &sixCels,
          {{"_sTypeRenderAni", "RENDER_CIRCLE"}, {"_iVelRenderAni", "-1"}, {"_fRateRenderAni", "60"}});
  back.StartCelAnimation();
  Cels backCels = CelsShown(back, 120);
  ASSERT_GE(backCels.size(), 9u);
  // At ten updates per cel, 120 updates give about a dozen changes. Cutting the list to one full
  // round of six and half of the next keeps the comparison independent of the exact number.
  backCels.resize(9);
  EXPECT_EQ(backCels, (Cels{{3, 2}, {2, 2}, {1, 2}, {3, 1}, {2, 1}, {1, 1}, {3, 2}, {2, 2}, {1, 2}}));

  Kivo::Image three = Sheet(3, 1);
  sObjSprite pong;
  // Three cels at rate 30 also last 0.1 s each, so 100 updates are enough for the seven entries
  // compared: up to cel 3, back to cel 1 and up again.
  Prepare(pong, &three, {{"_sTypeRenderAni", "RENDER_PING_PONG"}, {"_fRateRenderAni", "30"}});
  pong.StartCelAnimation();
  Cels pongCels = CelsShown(pong, 100);
  ASSERT_GE(pongCels.size(), 7u);
  pongCels.resize(7);
  EXPECT_EQ(pongCels, (Cels{{1, 1}, {2, 1}, {3, 1}, {2, 1}, {1, 1}, {2, 1}, {3, 1}}));

  sObjSprite still;
  // The default rate of 12 gives three cels 0.25 s each, so the timer runs out several times
  // within the 100 updates and the cel still has to stay.
  Prepare(still, &three, {{"_iVelRenderAni", "0"}, {"_sTypeRenderAni", "RENDER_CIRCLE"}});
  still.StartCelAnimation();
  EXPECT_EQ(CelsShown(still, 100).size(), 1u);
  EXPECT_TRUE(still.playing) << "a step of 0 keeps the cel while the timer runs";

  Kivo::Image one = Sheet(1, 1);
  sObjSprite single;
  Prepare(single, &one, {});
  single.StartCelAnimation();
  EXPECT_FALSE(single.playing) << "one cel never animates";
  // Stopping a sprite that is not playing has to be harmless and leave it on its first cel.
  single.StopCelAnimation();
  EXPECT_EQ(single.celColumn, 1);
}

TEST(Sprite, DrawsItsCelInItsColourAndDrawModeOrNothing) {
  struct Case {
    const char* mode; // null: no key
    int expectedMode;
  };
  // The comparison with "NORMAL" is exact. A missing key and "NORMAL" give mode 0, while "normal"
  // in small letters ends up in mode 1 together with "ADD".
  const Case cases[] = {{nullptr, 0}, {"NORMAL", 0}, {"normal", 1}, {"ADD", 1}};
  Kivo::Image two = Sheet(2, 1);
  for (const Case& c : cases) {
    DrawRecorder target;
    Kivo::Graphics g(&target);
    g.SetImageTinting(true);
    sObjSprite sprite;
    // The colour key is a decimal number with red in its lowest byte: 255 is 0x0000FF and becomes
    // red 255, green 0, blue 0. The alpha comes from its own key.
    PropertyList properties = {{"_colObj", "255"}, {"_iAlph", "128"}};
    if (c.mode != nullptr) {
      properties.emplace_back("_sModeDraw", c.mode);
    }
    Prepare(sprite, &two, properties);
    sprite.celColumn = 2;
    sprite.Draw(&g);
    ASSERT_EQ(target.draws.size(), 1u);
    const DrawRecorder::Draw& d = target.draws[0];
    EXPECT_EQ(d.drawMode, c.expectedMode) << (c.mode ? c.mode : "(none)");
    EXPECT_EQ(d.color, Kivo::Color(255, 0, 0, 128));
    // Vertex 1 is the top-left corner in strip order. Column 2 of 2 begins at (2 - 1) / 2 = 0.5 of
    // the sheet's width.
    EXPECT_FLOAT_EQ(d.vertices[1].u, 0.5f) << "the second of two cels";
    EXPECT_EQ(g.GetDrawMode(), 0) << "the mode is put back";
    sprite.visible = false;
    sprite.Draw(&g);
    EXPECT_EQ(target.draws.size(), 1u);
  }

  // A cel past the grid is reported once, not refused: the quad is drawn as asked. A picture
  // without a grid draws nothing.
  KivoDebugOutput::Capture debug;
  // A new target starts the count of draws at zero, apart from those made in the loop above.
  DrawRecorder target;
  Kivo::Graphics g(&target);
  sObjSprite sprite;
  sprite.name = "star";
  Prepare(sprite, &two, {});
  sprite.celColumn = 7;
  sprite.Draw(&g);
  // The second draw of the same bad cel must add a quad but no second line to the debug text,
  // which is compared as a whole below.
  sprite.Draw(&g);
  EXPECT_EQ(target.draws.size(), 2u);
  EXPECT_EQ(debug.Text(), "sprite \"star\": cel (7, 1) lies outside its 2 x 1 picture grid\n");
  Kivo::Image gridless = Sheet(2, 1);
  // The grid is 2 x 0, so no cel can be cut from it. The count of draws must stay at the two made
  // by the other sprite.
  gridless.mCelRows = 0;
  sObjSprite bare;
  Prepare(bare, &gridless, {});
  bare.Draw(&g);
  EXPECT_EQ(target.draws.size(), 2u);
}

TEST(Sprite, OpaquePixelsAndPlaces) {
  Kivo::MemoryImage picture;
  picture.Create(3, 2);
  std::uint32_t* bits = picture.GetBits();
  for (int i = 0; i < 6; ++i) {
    // Even indices get full alpha with black, odd ones zero alpha with white. A check that looked
    // at the colour instead of the alpha byte would pick exactly the wrong pixels.
    bits[i] = i % 2 == 0 ? 0xFF000000u : 0x00FFFFFFu;
  }
  sObjSprite sprite;
  sprite.quad = Square(10, 20, 3);
  sprite.image = &picture;
  sprite.CollectOpaquePixels();
  // The indices are row by row through the 3 x 2 picture and are collected from the last pixel to
  // the first, so the order is part of what is checked.
  EXPECT_EQ(sprite.opaquePixels, (std::vector<int>{4, 2, 0}));
  sVector2 at;
  // Index 4 in a picture 3 wide is column 1, row 1, which gives (10 + 1, 20 + 1). The offset is in
  // picture pixels and is not stretched to the quad: scaling 2 rows to the quad's height of 3
  // would give 21.5 for y.
  sprite.PixelToPoint(4, at);
  EXPECT_FLOAT_EQ(at.x, 11.0f);
  EXPECT_FLOAT_EQ(at.y, 21.0f);
  Kivo::Image two = Sheet(2, 1);
  sprite.image = &two;
  // The quad takes the size of one cel, not of the whole sheet: the left-up corner (10, 20) stays
  // and 32 is added on both axes, though the sheet is 64 wide.
  sprite.FitToImage();
  EXPECT_FLOAT_EQ(sprite.quad.corners[2].x, 42.0f);
  EXPECT_FLOAT_EQ(sprite.quad.corners[2].y, 52.0f);
}

// Follows one quad through a camera, first at rest and then zoomed in, and reads the result from
// the corners the target recorded.
TEST(Sprite, TheCameraMapsTheDrawnQuad) {
  DrawRecorder target;
  Kivo::Graphics g(&target);
  Kivo::Image one = Sheet(1, 1);
  sObjSprite sprite;
  Prepare(sprite, &one, {});
  sprite.quad = Square(100, 50, 100);

  // A camera zooming onto (100, 50)-(500, 350) through its own animation, which holds the view
  // for a last segment: the mapping is the one of the last pose drawn while it runs.
  sCamera camera;
  camera.quad = Square(0, 0, 800);
  // Square gives 800 x 800, so the two lower corners are pulled up to make the view 800 x 600.
  camera.quad.corners[2].y = camera.quad.corners[3].y = 600;
  // The eight numbers of a key are offsets to the resting corners in the order left-up, right-up,
  // right-down, left-down. For the second key this gives (100, 50), (500, 50), (500, 350) and
  // (100, 350), half the view's size in both directions.
  camera.properties = {{"_iAniKey_zoom", "3"},
                       {"_iAniRate_zoom", "10"},
                       {"_sAniKey_zoom_1", "v(0,0,0,0,0,0,0,0)"},
                       {"_sAniKey_zoom_2", "v(100,50,-300,50,-300,-250,100,-250)"},
                       {"_sAniKey_zoom_3", "v(100,50,-300,50,-300,-250,100,-250)"}};
  camera.ApplyProperties();
  sprite.camera = &camera;
  sprite.Draw(&g);
  ASSERT_EQ(target.draws.size(), 1u);
  EXPECT_EQ(DrawRecorder::Corners(target.draws[0]).corners[0].x, 100.0f)
      << "a default camera maps onto itself";

  camera.PlayAnimation("zoom");
  // Each pose is updated and then drawn, because drawing the camera is what sets the mapping the
  // sprite uses. The limit of 50 ends the loop even if the animation does not.
  for (int i = 0; i < 50 && camera.currentAnimation != nullptr; ++i) {
    camera.Update(i);
    camera.Draw(&g);
  }
  sprite.Draw(&g);
  const sQuad drawn = DrawRecorder::Corners(target.draws.back());
  // A view of 400 x 300 shown on 800 x 600 doubles distances from its left-up corner. The sprite's
  // corner (100, 50) goes to (0, 0), and (200, 150) goes to ((200 - 100) * 2, (150 - 50) * 2) =
  // (200, 200).
  EXPECT_NEAR(drawn.corners[0].x, 0.0f, 1e-3);
  EXPECT_NEAR(drawn.corners[0].y, 0.0f, 1e-3);
  EXPECT_NEAR(drawn.corners[2].x, 200.0f, 1e-3);
  EXPECT_NEAR(drawn.corners[2].y, 200.0f, 1e-3);
  EXPECT_TRUE(target.draws.back().kind == "strip");
}

TEST(Camera, FillsItsViewInItsColour) {
  DrawRecorder target;
  Kivo::Graphics g(&target);
  sCamera camera;
  camera.properties = {{"_iFillRect", "1"}, {"_iAlph", "77"}, {"_colObj", "255"}};
  camera.ApplyProperties();
  // The fill does not depend on visibility: a hidden camera still paints its rectangle.
  camera.visible = false;
  camera.Draw(&g);
  ASSERT_EQ(target.draws.size(), 1u);
  EXPECT_EQ(target.draws[0].kind, "fill");
  EXPECT_EQ(target.draws[0].rect, Kivo::Rect(0, 0, 800, 600));
  EXPECT_EQ(target.draws[0].color, Kivo::Color(255, 255, 255, 77)) << "the camera reads no colour key";

  sCamera plain;
  // Only a number switches the fill on. A word such as "yes" leaves it off, so the count stays at
  // the one fill of the first camera.
  plain.properties = {{"_iFillRect", "yes"}};
  plain.ApplyProperties();
  plain.Draw(&g);
  EXPECT_EQ(target.draws.size(), 1u);
}

// One target records the draws of four kinds in turn, so each part checks the next entry and the
// running count. A draw added in one part shifts the indices of those after it.
TEST(OtherPictures, CloudLeafWaterAndQuad) {
  DrawRecorder target;
  Kivo::Graphics g(&target);
  Kivo::Image picture = Sheet(1, 1);

  sObjCloud cloud;
  cloud.quad = Square(0, 0, 64);
  cloud.properties = {{"_fXVel", "0.25"}, {"_fYVel", "-0.125"}, {"_sModeDraw", "ADD"}};
  cloud.ApplyProperties();
  cloud.image = &picture;
  cloud.visible = false;
  // The speeds are per update, not per second: three updates give 3 * 0.25 = 0.75 in u and 3 *
  // -0.125 = -0.375 in v.
  RunUpdates(cloud, 3);
  cloud.visible = true;
  cloud.Draw(&g);
  ASSERT_EQ(target.draws.size(), 1u);
  EXPECT_EQ(target.draws[0].kind, "wrapped");
  EXPECT_EQ(target.draws[0].drawMode, 1);
  EXPECT_FLOAT_EQ(target.draws[0].vertices[1].u, 0.75f) << "scrolled while invisible";
  EXPECT_FLOAT_EQ(target.draws[0].vertices[1].v, -0.375f);

  // A leaf without corner flags stays at rest; flagged corners swing about the centre.
  sObjLeaf still;
  still.quad = Square(100, 100, 50);
  // The swing centre (100, 125) is the middle of the quad's left edge, like a leaf held by its
  // stem side.
  still.properties = {{"_fCenterX", "100"},
                      {"_fCenterY", "125"},
                      {"_fAltitudeMax", "0.5"},
                      {"_fVelMax", "0.2"},
                      {"_fTimeOne", "1"}};
  still.ApplyProperties();
  RunUpdates(still, 40);
  EXPECT_FLOAT_EQ(still.quad.corners[2].x, 150.0f);
  EXPECT_FLOAT_EQ(still.quad.corners[2].y, 150.0f);
  // The copy takes over the settings and whatever state the 40 updates left. Only the new flag for
  // the right-down corner separates it from the leaf that stayed at rest.
  sObjLeaf swinging = still;
  swinging.properties.emplace_back("_iRight_down", "1");
  swinging.ApplyProperties();
  swinging.visible = false;
  bool moved = false;
  for (int i = 0; i < 300; ++i) {
    swinging.Update(i);
    // The movement is remembered over the whole run, because the corner may be back near its
    // resting place at the last update. The unflagged left-up corner is checked after each update.
    moved = moved || std::abs(swinging.quad.corners[2].y - 150.0f) > 1.0f;
    ASSERT_FLOAT_EQ(swinging.quad.corners[0].x, 100.0f);
  }
  EXPECT_TRUE(moved);
  // The corner rests at (150, 150), an offset of (50, 25) from the centre. Turning keeps that
  // distance of about 55.9, whatever the angle at the end.
  const float radius = std::hypot(swinging.quad.corners[2].x - 100.0f, swinging.quad.corners[2].y - 125.0f);
  EXPECT_NEAR(radius, std::hypot(50.0f, 25.0f), 1e-3) << "a corner turns about the swing centre";

  sObjWater water;
  water.quad = Square(0, 0, 64);
  water.properties = {{"_fXScale", "2"}, {"_fYScale", "3"}, {"_fXVel", "0.125"}};
  water.ApplyProperties();
  water.Draw(&g);
  EXPECT_EQ(target.draws.size(), 1u) << "nothing without both pictures";
  Kivo::Image mask = Sheet(1, 1);
  water.mask = &mask;
  water.texture = &picture;
  RunUpdates(water, 2);
  water.Draw(&g);
  ASSERT_EQ(target.draws.size(), 2u);
  const DrawRecorder::Draw& d = target.draws[1];
  EXPECT_EQ(d.kind, "dual");
  EXPECT_EQ(d.image, &mask);
  EXPECT_EQ(d.second, &picture);
  // Two updates of 0.125 shift the texture by 0.25, and the scale of 2 puts the right side at 0.25
  // + 2 = 2.25. There is no vertical speed, so the lower edge is the scale itself, 3.
  EXPECT_FLOAT_EQ(d.vertices[1].u2, 0.25f) << "left-up of the texture";
  EXPECT_FLOAT_EQ(d.vertices[2].u2, 2.25f);
  EXPECT_FLOAT_EQ(d.vertices[2].v2, 3.0f);

  // A quad fills the rectangle of its left-up corner, top width and left height.
  sObjQuad box;
  // The quad is crooked on purpose. The width is 60.9 - 10.7 = 50.2 and the height 80.9 - 20.2 =
  // 60.7, cut to 50 and 60, and the right-down corner (70, 90) has no influence.
  box.quad = sQuad{{{10.7f, 20.2f}, {60.9f, 25.0f}, {70, 90}, {12, 80.9f}}};
  box.properties = {{"_colObj", "65280"}, {"_sModeDraw", "NORMAL"}};
  box.ApplyProperties();
  box.Draw(&g);
  ASSERT_EQ(target.draws.size(), 3u);
  EXPECT_EQ(target.draws[2].rect, Kivo::Rect(10, 20, 50, 60));
  EXPECT_EQ(target.draws[2].color, Kivo::Color(0, 255, 0, 255));
  EXPECT_EQ(target.draws[2].drawMode, 0);
  // A plain quad has no picture to take its size from, and its width becomes 320.
  box.FitToImage();
  EXPECT_FLOAT_EQ(box.quad.corners[2].x, 10.7f + 320.0f);
}

namespace {

// Writes the calls that matter into the manager's log, so that one list shows the order across
// manager and instances. It holds a reference to that log, which therefore has to outlive it.
struct FakeInstance : Kivo::SoundInstance {
  std::vector<std::string>& log;
  explicit FakeInstance(std::vector<std::string>& l) : log(l) {}
  void Release() override {
    log.push_back("release");
    // The instance deletes itself, so nobody may use the pointer after Release and it must be
    // created with new.
    delete this;
  }
  void SetBaseVolume(double) override {}
  void SetBasePan(int) override {}
  void ShiftPitch(double) override {}
  // Volumes are logged as tenths in whole numbers, so 0.5 reads "volume 5" and the full 1.0 reads
  // "volume 10".
  void SetVolume(double v) override { log.push_back("volume " + std::to_string(static_cast<int>(v * 10))); }
  void SetPan(int p) override { log.push_back("pan " + std::to_string(p)); }
  bool Play(bool looping, bool autoRelease) override {
    log.push_back(std::string("play") + (looping ? " loop" : "") + (autoRelease ? " auto" : ""));
    return true;
  }
  void Stop() override { log.push_back("stop"); }
  bool IsPlaying() override { return true; }
  bool IsReleased() override { return false; }
  double GetVolume() override { return 1.0; }
};

struct FakeSounds : Kivo::SoundManager {
  std::vector<std::string> log;
  bool IsInitialized() override { return true; }
  Kivo::SoundId LoadSoundByName(const std::string&) override { return -1; }
  bool LoadSoundAt(unsigned, const std::string&) override { return false; }
  void ReleaseSound(unsigned) override {}
  void SetVolumeScale(double) override {}
  bool SetBaseVolume(unsigned, double) override { return true; }
  bool SetBasePan(unsigned, int) override { return true; }
  // The new instance belongs to the caller until it calls Release. The log entry carries the id
  // that was bound, not the identifier of the resource name.
  Kivo::SoundInstance* CreateInstance(unsigned id) override {
    log.push_back("create " + std::to_string(id));
    return new FakeInstance(log);
  }
  void ReleaseAllSounds() override {}
  void ReleaseAllChannels() override {}
  double GetSystemVolume() override { return 1; }
  void SetSystemVolume(double) override {}
  void NoOpHook() override {}
  void SetWindow(HWND) override {}
  void StopAll() override {}
  Kivo::SoundId FindFreeSoundId() override { return 0; }
  int CountLoadedSounds() override { return 0; }
};

} // namespace

TEST(SoundObject, PlaysOneInstanceAtATime) {
  Kivo::KivoAppBase app;
  FakeSounds sounds;
  // The sound objects are given no manager themselves; they reach this one through the application
  // object.
  app.soundManager = &sounds;
  BindSoundId(ResourceIdByName("SOUND_FIND"), 12);
  // Font slot 0 only has to be non-null, so that "FONT_GENERAL" is a name with something bound to
  // it. The pointer is no real font and must not be used as one.
  BindFontId(0, reinterpret_cast<Kivo::Font*>(&sounds));

  sObjSound sound;
  sound.properties = {{"_keySound", "SOUND_FIND"},
                      {"_fTimeRepeat", "2.5"},
                      {"_fVolume", "0.5"},
                      {"_iStarted", "1"},
                      {"_iPan", "30"}};
  sound.ApplyProperties();
  EXPECT_EQ(sounds.log, (std::vector<std::string>{"create 12", "pan 30", "volume 5", "play loop"}))
      << "started after every key is read";
  // Entries 0 to 3 came from the automatic start, so the second start begins at index 4.
  sound.Play();
  EXPECT_EQ(sounds.log[4], "release") << "the first instance goes before the second is made";
  EXPECT_EQ(sounds.log[5], "create 12");
  sound.Stop();
  EXPECT_EQ(sounds.log.back(), "release");
  EXPECT_EQ(sounds.log[sounds.log.size() - 2], "stop");
  EXPECT_FALSE(sound.playing);

  sounds.log.clear();
  sObjSound quiet;
  quiet.properties = {{"_keySound", "SOUND_NONE"}, {"_iPan", "-100"}};
  quiet.ApplyProperties();
  quiet.Play();
  quiet.Stop();
  EXPECT_TRUE(sounds.log.empty()) << "a name that is no sound leaves nothing to play";
  sObjSound font;
  font.properties = {{"_keySound", "FONT_GENERAL"}};
  font.ApplyProperties();
  EXPECT_EQ(font.soundId, -1) << "a font's identifier is no sound";

  sObjSound centred;
  centred.properties = {{"_keySound", "SOUND_FIND"}, {"_iPan", "-100"}};
  centred.ApplyProperties();
  centred.Play();
  // A pan of -100 results in no SetPan call, a missing volume key means full volume, and without a
  // repeat time the sound is not looped.
  EXPECT_EQ(sounds.log, (std::vector<std::string>{"create 12", "volume 10", "play"}));
  centred.ReleaseResources();
  EXPECT_EQ(sounds.log.back(), "release");
  // Locals are destroyed in reverse order, so the application outlives the fake manager and must
  // not keep its address. The bindings are shared by the whole program and would reach other
  // tests.
  app.soundManager = nullptr;
  BindSoundId(ResourceIdByName("SOUND_FIND"), -1);
  BindFontId(0, nullptr);
}

TEST(ResourceIdentifiers, NamesAndSlots) {
  // The identifiers do not follow the alphabet: "SOUND_APPLAUSE" has 52, the last one before 53,
  // which stands for a name not found. Names are compared with their case.
  EXPECT_EQ(ResourceIdByName("FONT_TEXT"), 4);
  EXPECT_EQ(ResourceIdByName("SOUND_APPLAUSE"), 52);
  EXPECT_EQ(ResourceIdByName("SOUND_QUES_VENTIL"), 34);
  EXPECT_EQ(ResourceIdByName("SOUND_QUEST_VENTILATOR"), 40);
  EXPECT_EQ(ResourceIdByName("font_text"), 53);
  EXPECT_EQ(ResourceIdByName(""), 53);
  EXPECT_EQ(ResourceIdName(53), "");
  // An identifier with nothing bound answers -1 as a sound and null as a font.
  EXPECT_EQ(SoundById(4), -1);
  EXPECT_EQ(FontById(9), nullptr);
}

TEST(MainObject, ReadsOnlyItsKeys) {
  sObjMain main;
  main.properties = {{"_sNameGame", "Demo "},
                     {"_sVersion", "1.2"},
                     {"_iXRes", "1024"},
                     {"_sAnimYet", "x"},
                     {"_iAniKey_x", "2"}};
  main.ApplyProperties();
  EXPECT_EQ(main.gameName, "Demo ");
  EXPECT_EQ(main.version, "1.2");
  EXPECT_EQ(main.windowWidth, 1024);
  EXPECT_EQ(main.windowHeight, 600) << "a size the layout does not give";
  EXPECT_TRUE(main.animations.empty());
  EXPECT_TRUE(IsObjectKindRegistered(0));
  for (int code : {3, 9, 13, 14, 16, 17, 18, 19}) {
    EXPECT_TRUE(IsObjectKindRegistered(code)) << code;
  }
  EXPECT_NE(dynamic_cast<sObjBaloon*>(CreateObjByType(16).get()), nullptr);
}

namespace {

// Every character 10 wide, 12 high; texts drawn are kept.
struct BoxFont : Kivo::Font {
  std::vector<std::string> drawn;
  BoxFont() {
    ascent = 9;
    height = 12;
  }
  // Widths are plain multiples of 10, the same whether measured by string or by character, so line
  // breaks can be worked out by hand.
  int StringWidth(const std::string& text) override { return 10 * static_cast<int>(text.size()); }
  int KernedCharWidth(char, char) override { return 10; }
  void DrawString(Kivo::Graphics*, int, int, const std::string& text, const Kivo::Color&,
                  const Kivo::Rect&) override {
    // Empty strings are left out, so the size of the list is the number of lines with text.
    if (!text.empty()) {
      drawn.push_back(text);
    }
  }
  Kivo::Font* Clone() override { return new BoxFont(*this); }
};

struct BalloonFixture {
  BoxFont font;
  // The pictures and the font are declared before the balloon, so they are still alive when the
  // balloon is destroyed.
  Kivo::Image corner = Sheet(1, 1); // 32 x 32
  Kivo::Image arrowPicture;
  sObjBaloon balloon;

  explicit BalloonFixture(const char* fontName = "FONT_TEXT") {
    // The font must be in slot 4, the identifier of "FONT_TEXT", before the properties are
    // applied, since the balloon looks it up by name there.
    BindFontId(4, &font);
    arrowPicture.mWidth = 20;
    arrowPicture.mHeight = 10;
    balloon.name = "talk";
    balloon.quad = sQuad{{{100, 100}, {300, 100}, {300, 140}, {100, 140}}};
    balloon.properties = {{"_sFont", fontName},          {"_iLineSpacing", "15"},
                          {"_iDeltaFrom", "2"},          {"_fXPointArr", "5"},
                          {"_fYPointArr", "7"},          {"_fAngleArrow", "90"},
                          {"_iAniKey_appear", "2"},      {"_iAniRate_appear", "10"},
                          {"_sAniKey_appear_1", "c(0)"}, {"_sAniKey_appear_2", "c(255)"},
                          {"_iAniKey_hide", "2"},        {"_iAniRate_hide", "10"},
                          {"_sAniKey_hide_1", "c(255)"}, {"_sAniKey_hide_2", "c(0)"}};
    // The pictures are handed over directly, before the layout that needs them.
    balloon.cornerLU = balloon.cornerRU = balloon.cornerRD = balloon.cornerLD = &corner;
    balloon.arrow = &arrowPicture;
    balloon.arrowQuad = sQuad{{{0, 0}, {20, 0}, {20, 10}, {0, 10}}};
    balloon.ApplyProperties();
  }
  // The font disappears with the fixture, so the shared slot must not keep its address.
  ~BalloonFixture() { BindFontId(4, nullptr); }
  // The mean of two opposite corners stays the same when the quad turns about its middle, so the
  // position can be checked apart from the angle.
  sVector2 ArrowMiddle() const {
    const sQuad& a = balloon.arrowQuad;
    return sVector2{(a.corners[0].x + a.corners[2].x) / 2, (a.corners[0].y + a.corners[2].y) / 2};
  }
};

} // namespace

// Takes one balloon through its states: waiting, appearing, shown, hiding for a new text,
// interrupted while hiding, and hidden. Each step starts from the state the one before left, so
// their order matters.
TEST(Balloon, TextSizesTheFrameAndWaitsForTheHide) {
  BalloonFixture f;
  EXPECT_FLOAT_EQ(f.balloon.wrapWidth, 200.0f);
  EXPECT_EQ(f.balloon.alpha, 0) << "rests in the first pose of \"appear\"";
  f.balloon.ShowAt(0, 0, std::string(45, 'a')); // 450 wide
  EXPECT_TRUE(f.balloon.pending);
  EXPECT_FLOAT_EQ(f.balloon.quad.corners[2].y, 140.0f) << "shown only on the next update";
  f.balloon.Update(1);
  EXPECT_FLOAT_EQ(f.balloon.quad.corners[2].x, 300.0f);
  // The wrap width of 200 holds 20 characters, so 45 make lines of 20, 20 and 5. The height is one
  // font height plus two line spacings, 12 + 2 * 15 = 42.
  EXPECT_FLOAT_EQ(f.balloon.quad.corners[2].y, 100.0f + 12.0f + 2 * 15.0f);
  EXPECT_FLOAT_EQ(f.balloon.pieceRD.corners[2].x, 332.0f) << "the frame around the new size";
  EXPECT_FLOAT_EQ(f.balloon.pieceRD.corners[2].y, 174.0f);
  // The arrow sits at the right-down corner of the frame plus its offset, turned a quarter.
  EXPECT_NEAR(f.ArrowMiddle().x, 337.0f, 1e-3);
  EXPECT_NEAR(f.ArrowMiddle().y, 181.0f, 1e-3);
  // The arrow is 20 x 10 at rest. After a quarter turn its height is the former 20.
  EXPECT_NEAR(std::abs(f.balloon.arrowQuad.corners[2].y - f.balloon.arrowQuad.corners[0].y), 20.0f, 1e-3);
  RunUpdates(f.balloon, 15);
  EXPECT_TRUE(f.balloon.shown);
  EXPECT_EQ(f.balloon.alpha, 255);

  DrawRecorder target;
  Kivo::Graphics g(&target);
  f.balloon.Draw(&g);
  EXPECT_EQ(target.draws.size(), 5u) << "arrow and four corners; no edges or background given";
  EXPECT_EQ(f.font.drawn.size(), 3u) << "the text in three lines";

  // A new text hides the old one first, then appears with its own size.
  f.balloon.ShowAt(0, 0, "short");
  EXPECT_FALSE(f.balloon.shown);
  EXPECT_TRUE(f.balloon.pending);
  EXPECT_NE(f.balloon.currentAnimation, nullptr);
  // The 30 updates have to cover both animations, first "hide" and then "appear". Only after the
  // first does the new text take effect and the frame shrink to one line, 100 + 12.
  RunUpdates(f.balloon, 30);
  EXPECT_EQ(f.balloon.text, "short");
  EXPECT_FLOAT_EQ(f.balloon.quad.corners[2].y, 112.0f);
  EXPECT_NEAR(f.ArrowMiddle().y, 112.0f + 32 + 7, 1e-3) << "the arrow keeps its place at the corner";
  EXPECT_TRUE(f.balloon.shown);

  // A second text while one waits is shown at once.
  f.balloon.ShowAt(0, 0, "one");
  // The first call started the hide and left "one" waiting. The second call drops both, the
  // waiting text and the running animation, and shows "two" at full alpha.
  f.balloon.ShowAt(0, 0, "two");
  EXPECT_EQ(f.balloon.text, "two");
  EXPECT_EQ(f.balloon.currentAnimation, nullptr);
  EXPECT_EQ(f.balloon.alpha, 255);

  f.balloon.Hide();
  RunUpdates(f.balloon, 20);
  EXPECT_EQ(f.balloon.alpha, 0);
  EXPECT_FALSE(f.balloon.shown);
  f.balloon.Hide();
  EXPECT_EQ(f.balloon.currentAnimation, nullptr) << "nothing to hide at alpha 0";
}

TEST(Balloon, EmptyTextsAndBalloonsWithoutAFont) {
  BalloonFixture f;
  f.balloon.SetText(0, 0, "");
  // An empty text starts no animation and does not resize the balloon, which keeps the 40 height
  // of its layout.
  EXPECT_EQ(f.balloon.currentAnimation, nullptr);
  EXPECT_FLOAT_EQ(f.balloon.quad.corners[2].y, 140.0f);

  // This fixture binds its own font to slot 4 as well, but the name it asks for matches nothing,
  // so its balloon has no font. Then neither text nor frame is drawn.
  BalloonFixture mute("FONT_NOTHING");
  EXPECT_EQ(mute.balloon.font, nullptr);
  mute.balloon.ShowAt(0, 0, "hello");
  RunUpdates(mute.balloon, 30);
  DrawRecorder target;
  Kivo::Graphics g(&target);
  mute.balloon.Draw(&g);
  EXPECT_TRUE(target.draws.empty());
  EXPECT_TRUE(mute.font.drawn.empty());
}

namespace {

// Fonts and sounds by id from a list; any other id throws as the manager does.
struct ListedResources : Kivo::ResourceManager {
  std::vector<std::string> asked;
  std::vector<std::string> missing;
  BoxFont font;
  ListedResources() : Kivo::ResourceManager(nullptr) {}
  bool Has(const std::string& id) {
    // The request is noted before the answer, so a missing resource is the last entry when the
    // binding stops there.
    asked.push_back(id);
    return std::find(missing.begin(), missing.end(), id) == missing.end();
  }
  Kivo::Font* GetFontOrThrow(const std::string& id) override {
    if (!Has(id)) {
      throw Kivo::ResourceManagerException("Font resource not found: " + id);
    }
    return &font;
  }
  Kivo::SoundId GetSoundOrThrow(const std::string& id) override {
    if (!Has(id)) {
      throw Kivo::ResourceManagerException("Sound resource not found: " + id);
    }
    // The result is the position of the request, counted from 1, so each sound gets a different id
    // that also shows when it was asked for.
    return static_cast<Kivo::SoundId>(asked.size());
  }
};

} // namespace

TEST(ResourceIdentifiers, BindingStopsAtTheFirstMissingResource) {
  ListedResources manager;
  ASSERT_TRUE(BindLoadingResources(&manager));
  EXPECT_EQ(manager.asked, (std::vector<std::string>{"FONT_GENERAL", "FONT_GENERAL_BLACK", "FONT_SMALL",
                                                     "FONT_STAGE", "FONT_TEXT", "FONT_TUTORIAL"}));
  EXPECT_EQ(FontById(ResourceIdByName("FONT_STAGE")), &manager.font);

  manager.asked.clear();
  manager.missing = {"SOUND_KAMIN"};
  // The exception from the manager is turned into the return value false. Sounds bound before the
  // missing one stay bound.
  EXPECT_FALSE(BindGameResources(&manager));
  EXPECT_EQ(manager.asked.front(), "SOUND_AKVA_BURBULATOR");
  EXPECT_EQ(manager.asked.back(), "SOUND_KAMIN");
  EXPECT_EQ(SoundById(ResourceIdByName("SOUND_AKVA_BURBULATOR")), 1);
  EXPECT_EQ(SoundById(ResourceIdByName("SOUND_WHEIGHT")), -1) << "after the missing one alphabetically";
  manager.missing.clear();
  manager.asked.clear();
  EXPECT_TRUE(BindGameResources(&manager));
  // A second attempt asks for everything from the start. With the six fonts above, 47 sounds make
  // 53 names, which matches the identifiers 0 to 52.
  EXPECT_EQ(manager.asked.size(), 47u);
  EXPECT_EQ(manager.asked.back(), "SOUND_WHEIGHT");
  // The slots outlast the test, and the font slots point into the local manager, so both kinds are
  // cleared for each identifier.
  for (ResourceId id = 0; id < kNoResourceId; ++id) {
    BindFontId(id, nullptr);
    BindSoundId(id, -1);
  }
}
