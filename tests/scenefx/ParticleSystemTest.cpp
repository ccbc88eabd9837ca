// Particle pools: a particle's life and look, emission rates and delays, full pools, repeats,
// acceleration aimed at the origin, spawn domains and what a pool draws.
#include "SceneFxSupport.h"

#include "platform/win32/kernel/DebugOutput.h"
#include "render/DrawMode.h"
#include "render/Graphics.h"
#include "scene/GameRandom.h"
#include "scene/ParticleEffect.h"
#include "scene/ParticleManager.h"

#include <cmath>

namespace {

// Drives particle pools by hand, one Update at a time, and compares the exact counts, positions
// and looks that follow. An emitter is started with an origin, an image and a definition; updates
// then spawn particles into the pool's array, and the live ones hang on a list from head. Emitters
// and particles point at the definition instead of copying it, so it has to outlive their use of
// it. One update stands for 0.01 seconds, which is how the tests turn lives and rates into update
// counts. Most tests use a pool of their own; the fixture sets up and clears the global one.
class Particles : public ::testing::Test {
protected:
  void SetUp() override {
    SeedRand(1234);
    gParticleManager.Init(kGlobalParticles, kGlobalEmitters);
  }
  void TearDown() override {
    gParticleManager.Clear();
    gResourceRecords.clear();
  }
  void Run(ParticleManager& pool, int updates) {
    for (int i = 0; i < updates; ++i) {
      pool.Update();
    }
  }
};

} // namespace

TEST_F(Particles, ALifeGoesFromTheStartLookThroughTheMiddleToTheEnd) {
  // A life of one second, 100 particles per second and 0.02 seconds of emission: two ticks, the
  // second of which spawns the only particle.
  EmitterDefinition d = PointDefinition(1.0f, 100, 0.02f);
  // The order is scale, angle, red, green, blue, alpha.
  d.startLook = {1.0f, 0.0f, 255, 0, 0, 255};
  d.middleLook = {2.0f, 1.0f, 0, 255, 0, 128};
  d.endLook = {0.0f, 3.0f, 0, 0, 255, 0};
  d.middleFraction = 0.5f;
  d.velocityDomain.kind = kDomainPoint;
  d.velocityDomain.v[0] = 2.0f;
  d.velocityMultiplier = 0.5f;
  ParticleManager pool;
  pool.Init(4, 1);
  pool.emitters[0].Start({10.0f, 20.0f}, nullptr, d);
  Run(pool, 2); // the second tick has a carry of 1
  ASSERT_EQ(pool.LiveParticles(), 1);
  // The reference goes into the pool's array, not to a copy, so it follows the particle through
  // all the updates below.
  Particle& p = *pool.head;
  EXPECT_EQ(p.x, 10.0f);
  EXPECT_EQ(p.y, 20.0f);
  ParticleLook look = CurrentLook(p);
  EXPECT_FLOAT_EQ(look.scale, 1.0f);
  EXPECT_FLOAT_EQ(look.red, 255.0f);

  pool.Update(); // moves by its velocity, which then halves
  EXPECT_FLOAT_EQ(p.x, 12.0f);
  EXPECT_FLOAT_EQ(p.velocityX, 1.0f);
  // With the update above this makes 50, or 0.5 of the one second life, where the middle look is
  // reached.
  Run(pool, 49); // half the life
  look = CurrentLook(p);
  EXPECT_NEAR(look.scale, 2.0f, 0.01f);
  EXPECT_NEAR(look.green, 255.0f, 1.0f);
  EXPECT_NEAR(look.alpha, 128.0f, 1.0f);
  Run(pool, 25); // three quarters: half way from the middle to the end
  look = CurrentLook(p);
  // Half way from scale 2 to 0 is 1, from angle 1 to 3 is 2, and from blue 0 to 255 is 127.5.
  EXPECT_NEAR(look.scale, 1.0f, 0.02f);
  EXPECT_NEAR(look.angle, 2.0f, 0.02f);
  EXPECT_NEAR(look.blue, 127.5f, 1.5f);
  Run(pool, 25);
  look = CurrentLook(p);
  EXPECT_NEAR(look.blue, 255.0f, 0.5f);
  EXPECT_NEAR(look.alpha, 0.0f, 0.5f);
  // At the end of its life the particle still holds its slot; a later update takes it off the
  // list.
  EXPECT_EQ(pool.LiveParticles(), 1);
  // Two updates, because a hundred steps of 0.01 may leave the timer a rounding error above zero.
  Run(pool, 2);
  EXPECT_EQ(pool.LiveParticles(), 0) << "the slot is free once the life has run out";
  // Zero flags mark a slot as free.
  EXPECT_EQ(pool.particles[0].flags, 0u);
}

TEST_F(Particles, MiddleFractionsAtTheEdges) {
  // With a middle fraction of 0 or 1 one part of the life has no length, and plain interpolation
  // would divide by zero. For fraction 0 at half the life the scale is 10 + 0.5 * (20 - 10) = 15.
  // For fraction 1 it is 5 there, and at the very end the end look takes over from the middle one.
  struct Case {
    float middle;
    float progress;
    float scale; // start 0, middle 10, end 20
  } cases[] = {
      {0.0f, 0.0f, 10.0f}, {0.0f, 0.5f, 15.0f}, {0.0f, 1.0f, 20.0f}, // middle to end over the whole life
      {1.0f, 0.5f, 5.0f},  {1.0f, 1.0f, 20.0f},                      // the end of such a life is the end look
      {0.5f, 0.5f, 10.0f},
  };
  for (const Case& c : cases) {
    EmitterDefinition d;
    d.startLook.scale = 0.0f;
    d.middleLook.scale = 10.0f;
    d.endLook.scale = 20.0f;
    d.middleFraction = c.middle;
    Particle p;
    p.definition = &d;
    // The timer holds total, remaining time and step, so a progress of 0.5 leaves 0.5 of the one
    // second.
    p.life = {1.0f, 1.0f - c.progress, 0.01f};
    EXPECT_FLOAT_EQ(CurrentLook(p).scale, c.scale) << c.middle << " at " << c.progress;
  }
}

TEST_F(Particles, RatesDelaysAndEmissionTimes) {
  // 100 per second adds 1 a tick: nothing on the first, then one particle every update.
  EmitterDefinition steady = PointDefinition(10.0f, 100, 1.0f);
  ParticleManager pool;
  // Room for 200 particles keeps the array's size from limiting the counts below.
  pool.Init(200, 2);
  pool.emitters[0].Start({}, nullptr, steady);
  pool.Update();
  EXPECT_EQ(pool.LiveParticles(), 0);
  for (int i = 1; i <= 10; ++i) {
    pool.Update();
    EXPECT_EQ(pool.LiveParticles(), i);
  }

  // 300 per second: about half of the carry comes out per tick, the rest stays.
  pool.Clear();
  EmitterDefinition fast = PointDefinition(10.0f, 300, 1.0f);
  pool.emitters[0].Start({}, nullptr, fast);
  pool.Update();
  pool.Update(); // carry 3: spawns two (bound falls as the carry does)
  EXPECT_EQ(pool.LiveParticles(), 2);
  // The carry was 3 when the spawning began. Each spawn takes 1 from it and the loop compares its
  // count with what is left, so it stops after two with 1 over. The tick then adds 3 more, which
  // makes 4.
  EXPECT_FLOAT_EQ(pool.emitters[0].carry, 4.0f);

  // Emission time 0: nothing, and the emitter is free on its first tick after the delay.
  pool.Clear();
  // At 1000 per second even one tick of emission would show, so a count of zero proves that the
  // emission time is respected.
  EmitterDefinition none = PointDefinition(1.0f, 1000, 0.0f);
  none.startDelay = 0.05f;
  pool.emitters[0].Start({}, nullptr, none);
  // The delay of 0.05 seconds takes five ticks, and the sixth frees the emitter.
  Run(pool, 5);
  EXPECT_TRUE(pool.emitters[0].active) << "still in its start delay";
  pool.Update();
  EXPECT_FALSE(pool.emitters[0].active);
  EXPECT_EQ(pool.LiveParticles(), 0);
  EXPECT_EQ(pool.FindFreeEmitter(), &pool.emitters[0]);
}

TEST_F(Particles, APoolThatRunsOutOfEmittersStartsOnlyTheFirstDefinitions) {
  ParticleEffect effect;
  effect.definitions = {PointDefinition(1.0f, 100, 1.0f), PointDefinition(1.0f, 100, 1.0f),
                        PointDefinition(1.0f, 100, 1.0f)};
  // One image entry for each definition, here without a picture.
  effect.images.assign(3, nullptr);
  ParticleManager pool;
  // Two emitters for three definitions, so the third cannot start.
  pool.Init(10, 2);
  // Collects the debug output from here to the end of the test, for all the pools in it.
  KivoDebugOutput::Capture debug;
  effect.StartInPool({5.0f, 5.0f}, pool);
  EXPECT_TRUE(pool.emitters[0].active);
  EXPECT_TRUE(pool.emitters[1].active);
  // Comparing addresses shows that the emitter uses the effect's own definition.
  EXPECT_EQ(pool.emitters[0].definition, &effect.definitions[0]);
  EXPECT_EQ(pool.emitters[1].definition, &effect.definitions[1]);
  EXPECT_NE(debug.Text().find("all 2 emitters are busy"), std::string::npos) << debug.Text();
  // A second start finds no emitter at all; the report is not repeated.
  effect.StartInPool({5.0f, 5.0f}, pool);
  // The busy emitters keep running; a new start does not take them over.
  EXPECT_EQ(pool.emitters[0].definition, &effect.definitions[0]);
  // Looks for a second "busy" after the first one.
  EXPECT_EQ(debug.Text().find("busy", debug.Text().find("busy") + 1), std::string::npos);

  // A full particle array skips the spawns and keeps the carry.
  ParticleManager small;
  small.Init(3, 1);
  small.emitters[0].Start({}, nullptr, effect.definitions[0]);
  Run(small, 10);
  EXPECT_EQ(small.LiveParticles(), 3);
  // One tick adds 1, so ten updates bring 10. Three were spent on the particles that fit, none of
  // which has died yet, and about 7 remain.
  EXPECT_GT(small.emitters[0].carry, 6.0f);
  EXPECT_NE(debug.Text().find("all 3 particles are alive"), std::string::npos) << debug.Text();
  // The empty pool of a refused size starts nothing and draws nothing.
  ParticleManager refused;
  // A negative size leaves the pool without emitters, and starting and updating it still have to
  // work.
  refused.Init(-1, 5);
  EXPECT_EQ(refused.emitterCount, 0);
  effect.StartInPool({}, refused);
  refused.Update();
}

TEST_F(Particles, RepeatsLiveOnWhereTheyAre) {
  EmitterDefinition d = PointDefinition(0.1f, 100, 0.02f);
  // Two repeats after the first life make three lives in all.
  d.repeatCount = 2;
  d.velocityDomain.v[1] = 1.0f;
  ParticleManager pool;
  pool.Init(4, 1);
  pool.emitters[0].Start({0.0f, 0.0f}, nullptr, d);
  Run(pool, 2);
  ASSERT_EQ(pool.LiveParticles(), 1);
  Particle& p = *pool.head;
  int updates = 0;
  float lastY = p.y;
  // The limit of 100 ends the loop if the particle never dies, and the count below then fails.
  while (pool.LiveParticles() == 1 && updates < 100) {
    pool.Update();
    ++updates;
    EXPECT_GE(p.y, lastY) << "never moved back";
    lastY = p.y;
  }
  // Three lives, each followed by one update that renews it or, the last time, frees it.
  CountdownTimer one{0.1f, 0.1f, 0.01f};
  int ticks = 0;
  // Counts the ticks of one life with the same timer type, so any rounding in ten steps of 0.01 is
  // the same on both sides. Ten ticks would give 3 * (10 + 1) = 33 updates.
  for (; one.IsRunning(); ++ticks) {
    one.Tick();
  }
  EXPECT_EQ(updates, 3 * (ticks + 1));
  // The particle moves 1 per update. A return to the origin at each repeat would leave it near 10.
  EXPECT_GT(lastY, 25.0f);
}

TEST_F(Particles, AccelerationAimedAtTheRingCentreHasTheDefinitionsStrength) {
  EmitterDefinition d = PointDefinition(5.0f, 1000, 0.05f);
  d.flags = kParticleTowardOrigin;
  // The strength is the length of this vector, the root of 0.09 + 0.16, which is 0.5. Only the
  // direction is replaced for each particle.
  d.accelerationX = 0.3f;
  d.accelerationY = 0.4f;
  d.positionDomain.kind = kDomainRing;
  // Both radii are 50, so each particle starts at that distance from the emitter and has a clear
  // direction back to it.
  d.positionDomain.v[8] = 50.0f;
  d.positionDomain.v[9] = 50.0f;
  // Random velocities move the particles off their spawn points but must not change the strength
  // of the acceleration.
  d.velocityDomain.kind = kDomainBox;
  d.velocityDomain.v[0] = -3.0f;
  d.velocityDomain.v[1] = -3.0f;
  d.velocityDomain.v[2] = 3.0f;
  d.velocityDomain.v[3] = 3.0f;
  ParticleManager pool;
  pool.Init(50, 1);
  pool.emitters[0].Start({200.0f, 100.0f}, nullptr, d);
  // The tick adds 10 to the carry, so the second update spawns 5 and the third 8, enough for the
  // check.
  Run(pool, 3);
  ASSERT_GT(pool.LiveParticles(), 5);
  for (const Particle* p = pool.head; p != nullptr; p = p->next) {
    const float dx = p->x - 200.0f, dy = p->y - 100.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float a = std::sqrt(p->accelerationX * p->accelerationX + p->accelerationY * p->accelerationY);
    EXPECT_NEAR(a, 0.5f, 0.01f);
    // Pointing back at the centre from where it was spawned.
    EXPECT_NEAR((p->accelerationX * -dx + p->accelerationY * -dy) / (a * r), 1.0f, 0.05f);
  }
  // Without an acceleration the flag changes nothing.
  pool.Clear();
  // The definition is changed only after Clear, when nothing in the pool points at it any more.
  d.accelerationX = d.accelerationY = 0.0f;
  pool.emitters[0].Start({200.0f, 100.0f}, nullptr, d);
  Run(pool, 3);
  ASSERT_NE(pool.head, nullptr);
  EXPECT_EQ(pool.head->accelerationX, 0.0f);
  EXPECT_EQ(pool.head->accelerationY, 0.0f);
}

TEST_F(Particles, SpawnDomainsAsStoredAndSampled) {
  SpawnDomain box;
  box.kind = kDomainBox;
  // The x values come in the wrong order, 30 before 10, and loading sorts them into lower and
  // upper bound.
  box.v[0] = 30.0f, box.v[1] = 5.0f, box.v[2] = 10.0f, box.v[3] = 25.0f;
  SpawnDomain loaded;
  loaded.LoadFrom(box);
  EXPECT_EQ(loaded.v[0], 10.0f);
  EXPECT_EQ(loaded.v[2], 30.0f);
  SpawnDomain line;
  line.kind = kDomainLine;
  line.v[0] = 1.0f, line.v[1] = 2.0f, line.v[2] = 11.0f, line.v[3] = 22.0f;
  // Loading turns the line's end point into an offset from its start: 11 - 1 = 10 and 22 - 2 = 20.
  loaded.LoadFrom(line);
  EXPECT_EQ(loaded.v[2], 10.0f);
  EXPECT_EQ(loaded.v[3], 20.0f);
  for (int i = 0; i < 50; ++i) {
    const sVector2 p = loaded.Sample();
    // The offset (10, 20) gives a slope of 2 through the start point (1, 2).
    EXPECT_NEAR(p.y - 2.0f, 2.0f * (p.x - 1.0f), 0.001f) << "on the line";
    EXPECT_GE(p.x, 1.0f);
    EXPECT_LE(p.x, 11.0f);
  }
  // A sector gives points within its radii and angles, not its origin's corner.
  SpawnDomain sector;
  // The angles come as 1.5 and 0, with radii 10 and 20. The samples lie between the two angles,
  // less than a quarter turn, so neither coordinate falls below the centre's. The 0.01 in the
  // checks covers rounding.
  sector.SetSector(100.0f, 100.0f, 1.5f, 0.0f, 10.0f, 20.0f);
  EXPECT_EQ(sector.v[8], 20.0f);
  EXPECT_EQ(sector.v[6], 0.0f);
  EXPECT_FLOAT_EQ(sector.v[5], 6.28f);
  for (int i = 0; i < 50; ++i) {
    const sVector2 p = sector.Sample();
    const float r = std::hypot(p.x - 100.0f, p.y - 100.0f);
    EXPECT_GE(r, 9.99f);
    EXPECT_LE(r, 20.01f);
    EXPECT_GE(p.x, 100.0f - 0.01f);
    EXPECT_GE(p.y, 100.0f - 0.01f);
  }
  SpawnDomain unknown;
  unknown.kind = 9;
  unknown.v[0] = 5.0f;
  // A kind the sampler does not know gives zero and ignores the stored values.
  EXPECT_EQ(unknown.Sample().x, 0.0f);
}

TEST_F(Particles, DrawingTintsAddsAndTransformsByTheFlags) {
  // Width and height differ, so swapped halves would show in the expected positions.
  Kivo::Image* spark = AddResource("spark", Picture(8, 6, [](int, int) { return 0xFFFFFFFFu; }));
  struct Case {
    std::uint32_t flags;
    const char* kind;
    int drawMode;
  } cases[] = {
      {0, "float", Kivo::DRAWMODE_NORMAL},
      {kParticleAdditive, "float", Kivo::DRAWMODE_ADDITIVE},
      {kParticleScaled | kParticleAdditive, "stretched", Kivo::DRAWMODE_ADDITIVE},
      {kParticleRotated, "rotated", Kivo::DRAWMODE_NORMAL},
      {kParticleRotated | kParticleScaled, "matrix", Kivo::DRAWMODE_NORMAL},
  };
  for (const Case& c : cases) {
    EmitterDefinition d = PointDefinition(1.0f, 100, 0.02f);
    d.flags = c.flags;
    // Each case has the same scale and angle, and only the flags decide whether they count. The
    // first case is drawn at its plain size although the scale is 2.
    d.startLook = {2.0f, 0.5f, 300.0f, 128.9f, 10.0f, 200.0f};
    d.middleFraction = 0.5f;
    ParticleManager pool;
    pool.Init(4, 1);
    pool.emitters[0].Start({100.0f, 50.0f}, spark, d);
    pool.Update();
    // The first update only fills the carry and the second spawns the single particle, which is
    // drawn with its start look.
    pool.Update();
    BlitRecorder target;
    Kivo::Graphics g(&target);
    pool.Draw(&g);
    ASSERT_EQ(target.draws.size(), 1u) << c.kind;
    const BlitRecorder::Draw& draw = target.draws[0];
    EXPECT_EQ(draw.kind, c.kind);
    EXPECT_EQ(draw.drawMode, c.drawMode) << c.kind;
    EXPECT_EQ(draw.color, Kivo::Color(255, 128, 10, 200)) << "truncated, and held to 0..255";
    EXPECT_EQ(g.GetDrawMode(), Kivo::DRAWMODE_NORMAL) << "left normal";
    // Wrapped in a string so that the text is compared and not the pointers.
    if (std::string(c.kind) == "float") {
      EXPECT_EQ(draw.x, 96.0f); // centred with the integer halves of 8 x 6
      EXPECT_EQ(draw.y, 47.0f);
    } else if (std::string(c.kind) == "stretched") {
      // Scale 2 makes 8 by 6 into 16 by 12. Centred on (100, 50), the corner is at 100 - 8 = 92
      // and 50 - 6 = 44.
      EXPECT_EQ(draw.dest, Kivo::Rect(92, 44, 16, 12));
    } else if (std::string(c.kind) == "rotated") {
      EXPECT_FLOAT_EQ(static_cast<float>(draw.angle), 0.5f);
    }
  }
}

TEST_F(Particles, ClearAndReleaseFreeWhatPointsIntoAnEffect) {
  ParticleEffect effect;
  effect.definitions = {PointDefinition(5.0f, 200, 1.0f)};
  effect.images = {nullptr};
  ParticleEffect other;
  other.definitions = {PointDefinition(5.0f, 200, 1.0f)};
  other.images = {nullptr};
  // Start without a pool uses the global one.
  effect.Start({});
  other.Start({});
  Run(gParticleManager, 5);
  const int both = gParticleManager.LiveParticles();
  ASSERT_GT(both, 4);
  effect.Release();
  // The two definitions are equal and started together, so they spawn the same number: 1 + 2 + 2 +
  // 2 = 7 each in five updates. Release takes away exactly its own half.
  EXPECT_EQ(gParticleManager.LiveParticles(), both / 2);
  for (const Particle* p = gParticleManager.head; p != nullptr; p = p->next) {
    // What is left points at the other effect, so no particle refers to the released one.
    EXPECT_EQ(p->definition, &other.definitions[0]);
  }
  gParticleManager.Clear();
  EXPECT_EQ(gParticleManager.head, nullptr);
  // After Clear the search for a free slot begins at the first element again.
  EXPECT_EQ(gParticleManager.FindFreeParticle(), &gParticleManager.particles[0]);
  EXPECT_EQ(gParticleManager.FindFreeEmitter(), &gParticleManager.emitters[0]);
}
