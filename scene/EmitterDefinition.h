// The records of an ".eff" effect file, laid out byte for byte as the file stores them: the file
// is copied into them whole, so the offsets below are the format.
#pragma once

#include "scene/sVector2.h"

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "effect records are read in place");

// Scale, angle (radians), red, green, blue, alpha (0..255).
struct ParticleLook {
  float scale = 1.0f;
  float angle = 0.0f;
  float red = 255.0f;
  float green = 255.0f;
  float blue = 255.0f;
  float alpha = 255.0f;
};

enum SpawnDomainKind : std::int32_t {
  kDomainPoint = 0,
  kDomainLine = 1,
  kDomainBox = 2,
  kDomainParallelogram = 3,
  kDomainRing = 4,
  kDomainSector = 5,
};

// Where a particle starts or how fast it goes: a kind and ten numbers (file offsets 4 to 40).
struct SpawnDomain {
  std::int32_t kind = kDomainPoint;
  float v[10] = {};

  float& X() { return v[0]; }
  float& Y() { return v[1]; }
  float X() const { return v[0]; }
  float Y() const { return v[1]; }

  void SetLine(float x1, float y1, float x2, float y2);
  void SetBox(float x1, float y1, float x2, float y2);
  void SetParallelogram(float x, float y, float e1x, float e1y, float e2x, float e2y);
  void SetSector(float x, float y, float angleA, float angleB, float radiusA, float radiusB);
  // The sampled form of a domain as the file stores it.
  void LoadFrom(const SpawnDomain& stored);
  // Draws its random numbers from the game's generator.
  sVector2 Sample() const;
};

// Particle flags.
constexpr std::uint32_t kParticleInUse = 0x1;
constexpr std::uint32_t kParticleRotated = 0x2;
constexpr std::uint32_t kParticleScaled = 0x4;
constexpr std::uint32_t kParticleAdditive = 0x8;
constexpr std::uint32_t kParticleTowardOrigin = 0x40;
constexpr std::uint32_t kParticleAwayFromOrigin = 0x80;

struct EmitterDefinition {
  static constexpr std::size_t kImageKeySize = 128;

  std::uint8_t unread0[36] = {};
  // The particle part.
  std::uint32_t flags = 0;
  float life = 5.0f; // seconds
  float velocityMultiplier = 1.0f;
  float accelerationX = 0.0f; // pixels per update squared
  float accelerationY = 0.0f;
  float middleFraction = 0.0f;
  std::int32_t repeatCount = 0; // extra lives
  ParticleLook startLook;
  ParticleLook middleLook;
  ParticleLook endLook;
  // The emitter part.
  float emissionTime = 0.0f; // seconds
  float startDelay = 0.0f;
  std::uint8_t unused144[28] = {};
  std::int32_t rate = 0; // particles per second
  SpawnDomain positionDomain;
  SpawnDomain velocityDomain;
  std::uint8_t unread264[8] = {};
  char imageKey[kImageKeySize] = {};

  void SetDefaults() { *this = EmitterDefinition(); }
};

static_assert(sizeof(SpawnDomain) == 44);
static_assert(sizeof(EmitterDefinition) == 400);
static_assert(offsetof(EmitterDefinition, flags) == 36);
static_assert(offsetof(EmitterDefinition, startLook) == 64);
static_assert(offsetof(EmitterDefinition, middleLook) == 88);
static_assert(offsetof(EmitterDefinition, endLook) == 112);
static_assert(offsetof(EmitterDefinition, emissionTime) == 136);
static_assert(offsetof(EmitterDefinition, rate) == 172);
static_assert(offsetof(EmitterDefinition, positionDomain) == 176);
static_assert(offsetof(EmitterDefinition, velocityDomain) == 220);
static_assert(offsetof(EmitterDefinition, imageKey) == 272);

// The ".eff" header: two words nobody reads, the header size (16) and the record count.
struct EffectFileHeader {
  std::uint32_t unread[2] = {};
  std::uint32_t headerSize = 16;
  std::uint32_t count = 0;
};
static_assert(sizeof(EffectFileHeader) == 16);

constexpr std::uint32_t kEffectHeaderSize = 16;
// More definitions than this are not loaded: no effect of the game comes near it.
constexpr std::uint32_t kMaxEmitterDefinitions = 256;
