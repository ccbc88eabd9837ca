/*
 * Runs pools of particles and emitters in fixed arrays. Each update first moves the linked
 * particles and drops the dead ones, then ticks the active emitters, which fill free slots and
 * link them at the head; drawing walks the same list. A slot is taken through its flags and live
 * through its links, so both have to change together. Init must run first to give a pool its
 * slots, and Forget must run before the definitions of an effect go away.
 */
#include "scene/ParticleManager.h"

#include "framework/StringUtils.h"
#include "render/DrawMode.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/LazyTransform.h"
#include "scene/KindProperties.h"
#include "scene/ParticleEffect.h"

#include <algorithm>
#include <cmath>

ParticleManager gParticleManager;

namespace {

// Timers count in seconds and get 0.01 as their step, so a start delay of 0.5 lasts about 50
// updates. The rate is divided by 100 to match.
constexpr float kParticleTimerStep = 0.01f;

void StartTimer(CountdownTimer& timer, float seconds) {
  timer.total = seconds;
  timer.remaining = seconds;
  timer.step = kParticleTimerStep;
}

float Lerp(float a, float b, float f) {
  return a + (b - a) * f;
}

ParticleLook LerpLook(const ParticleLook& a, const ParticleLook& b, float f) {
  return ParticleLook{Lerp(a.scale, b.scale, f), Lerp(a.angle, b.angle, f), Lerp(a.red, b.red, f),
                      Lerp(a.green, b.green, f), Lerp(a.blue, b.blue, f),   Lerp(a.alpha, b.alpha, f)};
}

int Channel(float value) {
  // Truncated before clamping, so a NaN channel becomes 0 and 300 becomes 255.
  return std::clamp(TruncateToInt(value), 0, 255);
}

// False when the particle's last life has ended.
bool UpdateParticle(Particle& p) {
  if (!p.life.IsRunning()) {
    if (p.repeatsLeft > 0) {
      --p.repeatsLeft;
      // Only the life starts again; position and velocity carry on from where they are. With
      // repeatsLeft at 2 a particle lives three lives in all.
      p.life.remaining = p.life.total;
      return true;
    }
    // This frees the slot for FindFreeParticle; the caller must still unlink it, or the list would
    // go on through a free slot.
    p.flags = 0;
    return false;
  }
  p.life.Tick();
  // The particle moves by its old velocity before that is changed. Velocity 4 with multiplier 0.5
  // and acceleration 1 moves it by 4, then by 3, then by 2.5.
  p.x += p.velocityX;
  p.y += p.velocityY;
  const float multiplier = p.definition->velocityMultiplier;
  p.velocityX = p.velocityX * multiplier + p.accelerationX;
  p.velocityY = p.velocityY * multiplier + p.accelerationY;
  return true;
}

void DrawParticle(Kivo::Graphics* g, const Particle& p) {
  if (p.image == nullptr) {
    return;
  }
  const ParticleLook look = CurrentLook(p);
  // Colours need no such test, since Channel brings them into range.
  if (!std::isfinite(look.scale) || !std::isfinite(look.angle)) {
    return;
  }
  g->SetDrawMode((p.flags & kParticleAdditive) != 0 ? Kivo::DRAWMODE_ADDITIVE : Kivo::DRAWMODE_NORMAL);
  g->SetColor(Kivo::Color(Channel(look.red), Channel(look.green), Channel(look.blue), Channel(look.alpha)));
  const bool scaled = (p.flags & kParticleScaled) != 0;
  const bool rotated = (p.flags & kParticleRotated) != 0;
  if (scaled || rotated) {
    Kivo::LazyTransform transform;
    if (scaled) {
      transform.Scale(look.scale, look.scale);
    }
    if (rotated) {
      transform.Rotate(look.angle);
    }
    g->DrawImageCellTransformed(p.image, p.x, p.y, 0, 0, transform);
  } else {
    // Half the picture's size is taken off here to centre it, in whole pixels: a width of 33
    // shifts it by 16. The transformed call above gets x and y unshifted.
    g->DrawImageCellFloat(p.image, p.x - static_cast<float>(p.image->GetWidth() / 2),
                          p.y - static_cast<float>(p.image->GetHeight() / 2), 0, 0, false);
  }
  // Reset after each particle, so an additive one does not change the mode for whatever is drawn
  // next.
  g->SetDrawMode(Kivo::DRAWMODE_NORMAL);
}

} // namespace

ParticleLook CurrentLook(const Particle& p) {
  const EmitterDefinition& d = *p.definition;
  const float t = p.life.Progress();
  const float m = d.middleFraction;
  // With m at 0.25, t = 0.1 lies 0.4 of the way from start to middle, and t = 0.625 lies halfway
  // from middle to end. With m at 0 this branch is not entered for t from 0 up, so nothing is
  // divided by zero.
  if (t < m) {
    return LerpLook(d.startLook, d.middleLook, t / m);
  }
  if (m >= 1.0f) {
    // The end of a life whose middle is its end.
    return d.endLook;
  }
  return LerpLook(d.middleLook, d.endLook, (t - m) / (1.0f - m));
}

void CEmmiter::Start(sVector2 point, Kivo::Image* picture, const EmitterDefinition& from) {
  active = true;
  // Only the address is kept, so the definition must stay in place until the emitter is started
  // anew or Forget clears it.
  definition = &from;
  image = picture;
  // A rate of 250 gives 2.5 particles per update.
  ratePerUpdate = static_cast<float>(from.rate) / 100.0f;
  carry = 0.0f;
  StartTimer(emissionTimer, from.emissionTime);
  StartTimer(startDelayTimer, from.startDelay);
  positionDomain.LoadFrom(from.positionDomain);
  // Set after LoadFrom, so the start point takes the place of the origin from the definition.
  positionDomain.X() = point.x;
  positionDomain.Y() = point.y;
  velocityDomain.LoadFrom(from.velocityDomain);
}

bool CEmmiter::Tick() {
  if (startDelayTimer.IsRunning()) {
    // The emission timer does not run during the delay, so a delayed emitter still gets its full
    // emission time.
    startDelayTimer.remaining = std::max(startDelayTimer.remaining - kParticleTimerStep, 0.0f);
    return true;
  }
  if (!emissionTimer.IsRunning()) {
    active = false;
    return false;
  }
  emissionTimer.Tick();
  // Each spawn lowers the bound as well: about half the carry's whole part comes out per tick.
  for (int i = 0; i < TruncateToInt(carry); ++i) {
    Particle* slot = pool->FindFreeParticle();
    if (slot == nullptr) {
      // Nothing frees during the loop; the carry stays for later.
      break;
    }
    Spawn(*slot);
    // With a carry of 4 the bound falls 4, 3, 2 while i rises 0, 1, 2, so two particles come out
    // and 2 stays in the carry.
    carry -= 1.0f;
  }
  // Added after spawning, so the first emitting update spawns nothing. A rate of 50 adds 0.5 each
  // time: the first particle comes on the third update, then one on every second update.
  carry += ratePerUpdate;
  return true;
}

void CEmmiter::Spawn(Particle& p) {
  const EmitterDefinition& d = *definition;
  p.definition = &d;
  p.image = image;
  // The in-use bit is added whatever the definition's flags are; without it FindFreeParticle would
  // hand out this live slot again.
  p.flags = d.flags | kParticleInUse;
  p.repeatsLeft = d.repeatCount;
  StartTimer(p.life, d.life);
  p.accelerationX = d.accelerationX;
  p.accelerationY = d.accelerationY;
  const sVector2 velocity = velocityDomain.Sample();
  const sVector2 position = positionDomain.Sample();
  p.velocityX = velocity.x;
  p.velocityY = velocity.y;
  p.x = position.x;
  p.y = position.y;
  const bool toward = (d.flags & kParticleTowardOrigin) != 0;
  // When both flags are set, toward wins.
  const bool away = !toward && (d.flags & kParticleAwayFromOrigin) != 0;
  if ((toward || away) && (d.accelerationX != 0.0f || d.accelerationY != 0.0f)) {
    const sVector2 strength{d.accelerationX, d.accelerationY};
    sVector2 direction = toward ? sVector2{positionDomain.X() - position.x, positionDomain.Y() - position.y}
                                : sVector2{position.x - positionDomain.X(), position.y - positionDomain.Y()};
    // Only the length of the given acceleration counts here. For (3, 4) the strength is 5, so a
    // particle 10 to the right of the origin and drawn toward it gets (-5, 0).
    direction.SetLength(strength.Length());
    p.accelerationX = direction.x;
    p.accelerationY = direction.y;
  }
  pool->LinkAtHead(p);
}

void ParticleManager::Init(int particleSlots, int emitterSlots) {
  if (particleSlots < 0 || emitterSlots < 0 || particleSlots > kMaxParticles || emitterSlots > kMaxEmitters) {
    Kivo::DebugPrint("particle pool of %d particles and %d emitters refused (at most %d and %d)\n",
                     particleSlots, emitterSlots, kMaxParticles, kMaxEmitters);
    particleSlots = 0;
    emitterSlots = 0;
  }
  particleCount = particleSlots;
  particles = std::make_unique<Particle[]>(static_cast<std::size_t>(particleSlots));
  // The old particles went with the old array, so links to them must not remain.
  head = tail = nullptr;
  emitterCount = emitterSlots;
  emitters = std::make_unique<CEmmiter[]>(static_cast<std::size_t>(emitterSlots));
  for (int i = 0; i < emitterCount; ++i) {
    emitters[i].pool = this;
  }
  mReportedNoEmitter = mReportedNoParticle = false;
}

void ParticleManager::Update() {
  for (Particle* p = head; p != nullptr;) {
    // Read first, because Unlink sets the particle's own links to null.
    Particle* next = p->next;
    if (!UpdateParticle(*p)) {
      Unlink(*p);
    }
    p = next;
  }
  // Emitters come after the particles, so slots freed above can be filled in the same update, and
  // a new particle makes its first move in the next one.
  for (int i = 0; i < emitterCount; ++i) {
    if (emitters[i].active) {
      emitters[i].Tick();
    }
  }
}

void ParticleManager::Draw(Kivo::Graphics* g) {
  if (head == nullptr) {
    return;
  }
  g->SetImageTinting(true);
  // The list runs from newest to oldest, so older particles are drawn over newer ones.
  for (const Particle* p = head; p != nullptr; p = p->next) {
    DrawParticle(g, *p);
  }
}

void ParticleManager::Clear() {
  for (Particle* p = head; p != nullptr;) {
    Particle* next = p->next;
    p->Clear();
    p = next;
  }
  head = tail = nullptr;
  for (int i = 0; i < emitterCount; ++i) {
    emitters[i].emissionTimer.remaining = 0.0f;
    emitters[i].active = false;
  }
}

void ParticleManager::Forget(const ParticleEffect& effect) {
  for (Particle* p = head; p != nullptr;) {
    Particle* next = p->next;
    // Walking the linked particles is enough: a free slot may keep an old definition pointer, but
    // Spawn overwrites it before the slot is linked again.
    if (effect.Owns(p->definition)) {
      Unlink(*p);
      p->Clear();
    }
    p = next;
  }
  for (int i = 0; i < emitterCount; ++i) {
    // Stopped emitters are checked too, since they keep their definition pointer after their time
    // has run out.
    if (effect.Owns(emitters[i].definition)) {
      emitters[i].active = false;
      emitters[i].emissionTimer.remaining = 0.0f;
      emitters[i].definition = nullptr;
      emitters[i].image = nullptr;
    }
  }
}

CEmmiter* ParticleManager::FindFreeEmitter() {
  for (int i = 0; i < emitterCount; ++i) {
    if (!emitters[i].active) {
      // Finding one ends the shortage, so the next shortage gets a debug line of its own.
      mReportedNoEmitter = false;
      return &emitters[i];
    }
  }
  if (!mReportedNoEmitter) {
    mReportedNoEmitter = true;
    Kivo::DebugPrint("particle pool: all %d emitters are busy; an effect starts only in part\n",
                     emitterCount);
  }
  return nullptr;
}

Particle* ParticleManager::FindFreeParticle() {
  for (int i = 0; i < particleCount; ++i) {
    // The slot stays free until Spawn sets its flags, so a second call before that returns the
    // same one.
    if ((particles[i].flags & kParticleInUse) == 0) {
      mReportedNoParticle = false;
      return &particles[i];
    }
  }
  if (!mReportedNoParticle) {
    mReportedNoParticle = true;
    Kivo::DebugPrint("particle pool: all %d particles are alive; emitters wait for free slots\n",
                     particleCount);
  }
  return nullptr;
}

void ParticleManager::LinkAtHead(Particle& p) {
  p.previous = nullptr;
  p.next = head;
  if (head != nullptr) {
    head->previous = &p;
  } else {
    tail = &p;
  }
  head = &p;
}

void ParticleManager::Unlink(Particle& p) {
  // A particle with no links that is neither head nor tail passes through both tests without
  // changing the list.
  if (p.previous != nullptr) {
    p.previous->next = p.next;
  } else if (head == &p) {
    head = p.next;
  }
  if (p.next != nullptr) {
    p.next->previous = p.previous;
  } else if (tail == &p) {
    tail = p.previous;
  }
  p.previous = p.next = nullptr;
}

int ParticleManager::LiveParticles() const {
  int n = 0;
  for (const Particle* p = head; p != nullptr; p = p->next) {
    ++n;
  }
  return n;
}
