// Effect objects loaded from a compiled layout: the shared effect cache, starting, repeating and
// stopping, private pools, bad names, and the start by a key-frame animation's event.
#include "../scene/ArchiveFixture.h"
#include "SceneFxSupport.h"

#include "game/GameApp.h"

#include "platform/win32/kernel/DebugOutput.h"
#include "render/Graphics.h"
#include "scene/GameRandom.h"
#include "scene/ParticleEffect.h"
#include "scene/sObjEff.h"

#include <cstring>

namespace {

// The waits in the tests follow from these numbers. At 100 updates a second the emission lasts
// about 10 updates and a particle 50, so a burst is gone after roughly 60.
const char* const kBurst = R"(emitter
  life 0.5
  emission 0.1
  rate 1000
  image spark.png
end
)";

// "first" has no pool limits and uses the global pool, while _iMaxPart and _iMaxEmm give "second"
// and "glow" pools of their own. "mover" names the effect its animation begins, and "slider"
// already has an animation running when loaded. The quads put the centres at distinct points, so a
// position tells which object started an emitter.
const char* const kEffectLayout = R"(layout fx
object root object
object first effect
  quad 90 90 110 90 110 110 90 110
  prop _keyEff burst
  prop _iStarted 1
  prop _fTimeRepeat 0.5
end
object second effect
  quad 290 90 310 90 310 110 290 110
  prop _keyEff burst
  prop _iMaxPart 40
  prop _iMaxEmm 2
end
object stray effect
  prop _keyEff ..\secret
end
object mover object
  quad 500 400 520 400 520 420 500 420
  prop _iAniKey_go 2
  prop _iAniRate_go 10
  prop _sAniKey_go_1 t(0,0)
  prop _sAniKey_go_2 t(0,0)
  prop _sEffBegin_go second
end
end
layout trail
object root object
object glow effect
  prop _keyEff burst
  prop _iMaxPart 10
  prop _iMaxEmm 1
end
object slider object
  quad 600 400 620 400 620 420 600 420
  prop _iAniKey_glide 2
  prop _iAniRate_glide 10
  prop _sAniKey_glide_1 t(0,0)
  prop _sAniKey_glide_2 t(40,0)
  prop _sEffPlayed_glide glow
  prop _sAnimYet glide
end
end
resource
  prop key spark
  prop path data\images\spark.png
  prop preload 1
  prop column 1
  prop row 1
end
)";

// Records the transform bracket and the picture draws between.
class BracketRecorder : public BlitRecorder {
public:
  std::vector<std::string> calls;
  void Begin3DTransforms(const _D3DMATRIX&, const _D3DMATRIX&, const _D3DMATRIX&) override {
    calls.push_back("begin");
  }
  void End3DTransforms() override { calls.push_back("end"); }
  // Passes the draw on to the base recorder, while the two transform overrides only note their
  // names.
  void BlitFloat(Image* image, float x, float y, const Kivo::Rect& s, const Kivo::Rect& c,
                 const Kivo::Color& color, int mode) override {
    calls.push_back("blit");
    BlitRecorder::BlitFloat(image, x, y, s, c, color, mode);
  }
};

// Sums the active fields as they are, so the result is a count only while each is 0 or 1.
int ActiveEmitters(const ParticleManager& pool) {
  int n = 0;
  for (int i = 0; i < pool.emitterCount; ++i) {
    n += pool.emitters[i].active;
  }
  return n;
}

class EffectObjects : public ArchiveFolder {
protected:
  // The order matters: "first" starts while the scene loads, so the pool, the effect file and the
  // picture must be ready before LoadScene.
  void SetUp() override {
    ArchiveFolder::SetUp();
    // A fixed seed makes the random particle values the same in each run.
    SeedRand(77);
    gParticleManager.Init(kGlobalParticles, kGlobalEmitters);
    const std::vector<std::uint8_t> bytes = CompileEffectText(kBurst);
    std::filesystem::create_directories(mFolder / "data" / "effect");
    std::ofstream(mFolder / "data" / "effect" / "burst.eff", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Install(kEffectLayout);
    // The picture stands in the resource list already, as a preload one would.
    gResourceRecords[0].image = Picture(4, 4, [](int, int) { return 0xFFFFFFFFu; });
    KivoDebugOutput::Capture debug;
    ASSERT_TRUE(LoadScene("fx", mScene));
    // The capture ends with SetUp, so its text is kept for the test that checks the load messages.
    mDebug = debug.Text();
    // Has to follow loading, since an animation may name an effect anywhere in the scene.
    BindAnimationEvents(mScene);
    first = dynamic_cast<sObjEff*>(FindObject(mScene, "first"));
    second = dynamic_cast<sObjEff*>(FindObject(mScene, "second"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
  }
  void TearDown() override {
    // The scene is released here, so the cache can be checked for emptiness only afterwards.
    ArchiveFolder::TearDown();
    gParticleManager.Clear();
    EXPECT_TRUE(EffectCache.empty()) << "the scene's release drops every use";
  }
  // One round stands for a hundredth of a second. Only the global pool is updated here; a private
  // pool advances through its object's Update. The count passed on starts at 0 again with each
  // call.
  void Run(int updates) {
    for (int i = 0; i < updates; ++i) {
      for (sObj* object : mScene) {
        object->Update(i);
      }
      gParticleManager.Update();
    }
  }

  sObjEff* first = nullptr;
  sObjEff* second = nullptr;
  std::string mDebug;
};

} // namespace

TEST_F(EffectObjects, ObjectsOfOneEffectShareItUntilTheLastLetsGo) {
  ASSERT_EQ(EffectCache.size(), 2u) << "burst, and the stray's empty effect";
  // "first" loaded the file and made the entry; "second" found it there, which is what its shared
  // flag records.
  EXPECT_EQ(first->cacheEntry, second->cacheEntry);
  EXPECT_FALSE(first->shared);
  EXPECT_TRUE(second->shared);
  EXPECT_EQ(first->cacheEntry->users, 2);
  ASSERT_EQ(first->cacheEntry->effect->definitions.size(), 1u);
  EXPECT_EQ(first->cacheEntry->effect->images[0], gResourceRecords[0].image.get());

  first->ReleaseResources();
  ASSERT_EQ(EffectCache.size(), 2u);
  EXPECT_EQ(second->cacheEntry->users, 1);
  EXPECT_EQ(second->cacheEntry->effect->definitions.size(), 1u) << "still loaded for the second";
  // The last user takes the entry with it, so only the stray's remains.
  second->ReleaseResources();
  EXPECT_EQ(EffectCache.size(), 1u);
  EXPECT_EQ(gParticleManager.LiveParticles(), 0) << "particles of a released effect go with it";
}

TEST_F(EffectObjects, AStartedObjectRepeatsUntilStoppedAndItsParticlesFinish) {
  EXPECT_EQ(ActiveEmitters(gParticleManager), 1) << "_iStarted starts it at once";
  EXPECT_EQ(gParticleManager.emitters[0].positionDomain.X(), 100.0f) << "at the object's centre";
  EXPECT_TRUE(first->repeating);
  // 0.2 s is past the emission but within the particles' life of 0.5 s, so no emitter is active
  // while particles still live.
  Run(20);
  EXPECT_EQ(ActiveEmitters(gParticleManager), 0) << "the emission of 0.1 s is over";
  const int live = gParticleManager.LiveParticles();
  EXPECT_GT(live, 10);
  Run(31); // the repeat period of 0.5 s has run out
  EXPECT_EQ(ActiveEmitters(gParticleManager), 1);
  // Ends the repeating only. The emitter just started keeps running, which the next five updates
  // show.
  first->Stop();
  EXPECT_FALSE(first->repeating);
  Run(5);
  EXPECT_EQ(ActiveEmitters(gParticleManager), 1) << "a started emitter runs to its end";
  EXPECT_GT(gParticleManager.LiveParticles(), 0);
  // 0.8 s is more than emission and life together, 0.6 s, so a repeat that wasn't stopped would
  // show up here.
  Run(80);
  EXPECT_EQ(ActiveEmitters(gParticleManager), 0);
  EXPECT_EQ(gParticleManager.LiveParticles(), 0);
  first->StartAt({40.0f, 50.0f});
  EXPECT_EQ(gParticleManager.emitters[0].positionDomain.Y(), 50.0f);

  // Following a point: the repeat starts where the point is then.
  sVector2 target{10.0f, 10.0f};
  // The object keeps the address, not the value, so target has to live as long as updates run.
  first->StartFollowing(&target);
  target = {600.0f, 500.0f};
  // One update past the repeat period of 0.5 s, so the second start uses the moved point.
  Run(51);
  bool foundMoved = false;
  // The repeat may take any slot, so the whole pool is searched.
  for (int i = 0; i < gParticleManager.emitterCount; ++i) {
    foundMoved = foundMoved || (gParticleManager.emitters[i].active &&
                                gParticleManager.emitters[i].positionDomain.X() == 600.0f);
  }
  EXPECT_TRUE(foundMoved);
}

TEST_F(EffectObjects, APrivatePoolIsUpdatedAndDrawnInScreenCoordinatesByItsObject) {
  ASSERT_TRUE(second->hasPrivatePool);
  EXPECT_EQ(second->privatePool.particleCount, 40);
  EXPECT_EQ(second->privatePool.emitterCount, 2);
  // Removes the burst "first" began while loading. Five updates are too few for it to repeat, so
  // the global pool has to stay empty.
  gParticleManager.Clear();
  second->Start();
  EXPECT_EQ(ActiveEmitters(second->privatePool), 1);
  EXPECT_EQ(ActiveEmitters(gParticleManager), 0);
  Run(5);
  EXPECT_GT(second->privatePool.LiveParticles(), 0);
  EXPECT_EQ(gParticleManager.LiveParticles(), 0);

  BracketRecorder target;
  Kivo::Graphics g(&target);
  second->Draw(&g);
  ASSERT_GE(target.calls.size(), 3u);
  // "end" comes before "begin" because the game's transforms are already on: they are lifted for
  // screen coordinates and set again afterwards.
  EXPECT_EQ(target.calls.front(), "end");
  EXPECT_EQ(target.calls.back(), "begin");
  // The two bracket calls and one blit for each live particle.
  EXPECT_EQ(target.calls.size(), 2u + static_cast<std::size_t>(second->privatePool.LiveParticles()));
  // Objects of the global pool draw nothing themselves.
  BracketRecorder other;
  Kivo::Graphics h(&other);
  first->Draw(&h);
  EXPECT_TRUE(other.calls.empty());
}

TEST_F(EffectObjects, AnAnimationEventStartsTheEffectItNames) {
  sObj* mover = FindObject(mScene, "mover");
  ASSERT_NE(mover, nullptr);
  ASSERT_EQ(mover->animations.size(), 1u);
  EXPECT_EQ(mover->animations[0].effBeginObject, second);
  mover->PlayAnimation("go");
  ASSERT_EQ(ActiveEmitters(second->privatePool), 1);
  // The mover's quad runs from 500 to 520, so its centre is 510. The effect object's own centre,
  // 300, must not be used.
  EXPECT_EQ(second->privatePool.emitters[0].positionDomain.X(), 510.0f) << "at the mover's centre";
  EXPECT_EQ(second->privatePool.emitters[0].positionDomain.Y(), 410.0f);
}

TEST_F(EffectObjects, AnInitialAnimationGetsItsTrailWhenItsEventsAreBound) {
  Scene scene;
  ASSERT_TRUE(LoadScene("trail", scene));
  auto* glow = dynamic_cast<sObjEff*>(FindObject(scene, "glow"));
  sObj* slider = FindObject(scene, "slider");
  ASSERT_NE(glow, nullptr);
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(slider->currentAnimation, nullptr) << "_sAnimYet starts it while loading";
  // The animation already runs, but its effect is not yet tied to an object, so binding has to
  // start the trail afterwards.
  EXPECT_EQ(ActiveEmitters(glow->privatePool), 0);
  BindAnimationEvents(scene);
  // The address of the slider's animated centre is followed, so the slider must outlive the
  // following.
  EXPECT_EQ(glow->followedPoint, &slider->animatedCenter);
  EXPECT_EQ(ActiveEmitters(glow->privatePool), 1);
  // The fixture releases only its own scene. Left alone, this one would keep "burst" in the cache
  // and fail the check in TearDown.
  DeleteScene(scene);
}

// The pool's particles are drawn in screen coordinates; what follows is drawn with the game's own
// matrices again.
TEST(EffectObjectDrawing, APrivatePoolBeginsTheGamesTransformsAgain) {
  struct MatrixRecorder : BlitRecorder {
    std::vector<_D3DMATRIX> begun;
    void Begin3DTransforms(const _D3DMATRIX& world, const _D3DMATRIX& projection,
                           const _D3DMATRIX& view) override {
      // Keeps the parameter order, world, projection, view, which the expected list below has to
      // match.
      begun.insert(begun.end(), {world, projection, view});
    }
  };
  // Draw isn't handed the app and has to find its matrices by itself, so the app must exist before
  // the call.
  Kivo::GameApp app;
  app.worldMatrix.SetIdentity();
  // Each matrix gets different contents, so a swapped pair fails the comparison.
  app.worldMatrix.m[3][0] = 7.0f;
  app.viewMatrix.SetIdentity();
  app.viewMatrix.m[3][1] = -3.0f;
  app.projectionMatrix.SetIdentity();
  app.projectionMatrix.SetOrtho(800.0f, 600.0f, 0.0f, 1.0f);
  sObjEff effect;
  // Set by hand with no effect loaded: the transforms must be lifted and set again even with no
  // particle to draw.
  effect.hasPrivatePool = true;
  MatrixRecorder target;
  Kivo::Graphics g(&target);
  effect.Draw(&g);
  // Three matrices mean exactly one Begin call.
  ASSERT_EQ(target.begun.size(), 3u);
  const sMatrix4* expected[] = {&app.worldMatrix, &app.projectionMatrix, &app.viewMatrix};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::memcmp(&target.begun[static_cast<std::size_t>(i)], expected[i]->m, sizeof(_D3DMATRIX)), 0)
        << "matrix " << i;
  }
}

TEST_F(EffectObjects, ANameThatIsNoPlainFileNameGivesAnEmptyEffect) {
  auto* stray = dynamic_cast<sObjEff*>(FindObject(mScene, "stray"));
  ASSERT_NE(stray, nullptr);
  ASSERT_NE(stray->cacheEntry, nullptr);
  EXPECT_TRUE(stray->cacheEntry->effect->definitions.empty());
  EXPECT_NE(mDebug.find("effect \"..\\secret\": no plain file name"), std::string::npos) << mDebug;
  // Clears the burst of "first", so an active emitter could only come from the stray.
  gParticleManager.Clear();
  stray->Start();
  EXPECT_EQ(ActiveEmitters(gParticleManager), 0);
  // A slash, a colon or too long a name gives an empty path, so a name can't lead out of the
  // effect folder.
  EXPECT_EQ(EffectFilePath("a/b"), "");
  EXPECT_EQ(EffectFilePath("a:b"), "");
  EXPECT_EQ(EffectFilePath(std::string(201, 'e')), "");
  EXPECT_EQ(EffectFilePath("sparks"), "data\\effect\\sparks.eff");
}
