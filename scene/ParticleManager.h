// Particle pools: fixed arrays of particles and emitters allocated once. Emitters started from
// an effect's definitions spawn particles into free slots of their own pool; live particles are
// linked newest first through their slots, so spawning, updating and killing allocate nothing.
#pragma once

#include "scene/CountdownTimer.h"
#include "scene/EmitterDefinition.h"

#include <cstdint>
#include <memory>

namespace Kivo {
class Graphics;
class Image;
} // namespace Kivo

class ParticleManager;
class ParticleEffect;

struct Particle {
  std::uint32_t flags = 0; // 0: free
  float x = 0.0f;
  float y = 0.0f;
  float velocityX = 0.0f;
  float velocityY = 0.0f;
  float accelerationX = 0.0f;
  float accelerationY = 0.0f;
  CountdownTimer life;
  std::int32_t repeatsLeft = 0;
  Particle* previous = nullptr;
  Particle* next = nullptr;
  const EmitterDefinition* definition = nullptr; // owned by its effect
  Kivo::Image* image = nullptr;

  void Clear() { *this = Particle(); }
};

class CEmmiter {
public:
  ParticleManager* pool = nullptr;
  bool active = false;
  Kivo::Image* image = nullptr;
  const EmitterDefinition* definition = nullptr; // its particle and emitter parts
  CountdownTimer emissionTimer;
  CountdownTimer startDelayTimer;
  float ratePerUpdate = 0.0f;
  float carry = 0.0f;
  SpawnDomain positionDomain;
  SpawnDomain velocityDomain;

  virtual ~CEmmiter() = default;
  virtual void Spawn(Particle& particle);

  void Start(sVector2 point, Kivo::Image* picture, const EmitterDefinition& from);
  // One update; false once the emission time has run out (the emitter is free again).
  bool Tick();
};

class ParticleManager {
public:
  // Pools beyond these sizes are refused as data faults.
  static constexpr int kMaxParticles = 100000;
  static constexpr int kMaxEmitters = 10000;

  int particleCount = 0;
  std::unique_ptr<Particle[]> particles;
  Particle* head = nullptr; // most recent
  Particle* tail = nullptr;
  int emitterCount = 0;
  std::unique_ptr<CEmmiter[]> emitters;

  ParticleManager() = default;
  ParticleManager(const ParticleManager&) = delete;
  ParticleManager& operator=(const ParticleManager&) = delete;

  // Replaces the arrays; sizes below 0 or above the limits give an empty pool and a debug line.
  void Init(int particleSlots, int emitterSlots);
  void Update();
  void Draw(Kivo::Graphics* g);
  // Frees every particle and stops every emitter.
  void Clear();
  // Frees the particles and emitters that belong to the effect, which is about to go.
  void Forget(const ParticleEffect& effect);

  // The first inactive emitter, or null (with one debug line until one is free again).
  CEmmiter* FindFreeEmitter();
  // The first free particle slot in array order, or null.
  Particle* FindFreeParticle();
  void LinkAtHead(Particle& particle);
  void Unlink(Particle& particle);
  int LiveParticles() const;

private:
  bool mReportedNoEmitter = false;
  bool mReportedNoParticle = false;
  friend class CEmmiter;
};

// The pool the screens update, draw and clear; the game's loading gives it its sizes.
extern ParticleManager gParticleManager;
constexpr int kGlobalParticles = 4000;
constexpr int kGlobalEmitters = 300;

// The look of a live particle now: start to middle, then middle to end over its life.
ParticleLook CurrentLook(const Particle& particle);
