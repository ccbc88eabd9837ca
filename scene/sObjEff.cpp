/*
 * Ties a cached effect to a scene object and decides when and where it starts. The start calls all
 * end in StartAt, which launches the effect in the pool chosen by Pool and rearms the repeat
 * timer; Update starts it again when that timer runs out. A private pool is advanced and drawn
 * here, while the global one is not. Each object holds one use of its cache entry, taken in
 * ApplyProperties or by copying and given up in ReleaseResources.
 */
#include "scene/sObjEff.h"

#include "render/Graphics.h"
#include "scene/AnimationLibrary.h"
#include "scene/EffectEvents.h"
#include "scene/ObjectFactory.h"
#include "scene/ParticleEffect.h"

#include <cstring>

SceneTransforms gSceneTransforms;

namespace {

// Seconds taken off the repeat timer per update, so a period of 2 lasts about 200 updates.
constexpr float kEffTimerStep = 0.01f;

D3DMATRIX ToD3D(const sMatrix4* matrix) {
  D3DMATRIX out{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (matrix != nullptr) {
    std::memcpy(&out, matrix->m, sizeof out);
  }
  return out;
}

// Gives null for an object of another kind, so the handlers below ignore it.
sObjEff* AsEffect(sObj* object) {
  return dynamic_cast<sObjEff*>(object);
}

// Animations reach effect objects through these.
const bool kHandlersInstalled = [] {
  EffectEventHandlers handlers;
  handlers.startAt = [](sObj* object, sVector2 point) {
    if (sObjEff* effect = AsEffect(object)) {
      effect->StartAt(point);
    }
  };
  handlers.startFollowing = [](sObj* object, const sVector2* point) {
    if (sObjEff* effect = AsEffect(object)) {
      effect->StartFollowing(point);
    }
  };
  handlers.stop = [](sObj* object) {
    if (sObjEff* effect = AsEffect(object)) {
      effect->Stop();
    }
  };
  SetEffectEventHandlers(handlers);
  return true;
}();

} // namespace

sObjEff::sObjEff() {
  alpha = 255;
}

sObjEff::sObjEff(const sObjEff& other)
    : sObj(other), cacheEntry(other.cacheEntry), repeatTimer(other.repeatTimer),
      repeatPeriod(other.repeatPeriod), repeating(other.repeating), shared(true),
      followedPoint(other.followedPoint) {
  // The copy will release one use of its own, so that use has to be counted here.
  if (cacheEntry != nullptr) {
    ++cacheEntry->users;
  }
  if (other.hasPrivatePool) {
    privatePool.Init(other.privatePool.particleCount, other.privatePool.emitterCount);
    hasPrivatePool = true;
  }
}

sObjEff::~sObjEff() {
  ReleaseResources();
}

void sObjEff::ApplyProperties() {
  bool started = false;
  int maxParticles = 0;
  int maxEmitters = 0;
  for (const auto& [key, value] : properties) {
    if (key == "_keyEff") {
      EffectCacheEntry* previous = cacheEntry;
      // The new entry is acquired before the old one is released, so naming the same effect again
      // does not drop its last user in between.
      cacheEntry = AcquireEffect(value, &shared);
      ReleaseEffect(previous);
    } else if (key == "_fTimeRepeat") {
      repeatPeriod = DataToFloat(value);
      if (repeatPeriod != 0.0f) {
        repeatTimer.total = repeatPeriod;
        repeatTimer.remaining = 0.0f;
        repeatTimer.step = kEffTimerStep;
      }
    } else if (key == "_iStarted") {
      started = value != "0";
    } else if (key == "_iMaxPart") {
      maxParticles = DataToInt(value);
    } else if (key == "_iMaxEmm") {
      maxEmitters = DataToInt(value);
    }
  }
  // Both limits are needed; with only one of them the effect uses the global pool.
  if (maxParticles != 0 && maxEmitters != 0) {
    privatePool.Init(maxParticles, maxEmitters);
    hasPrivatePool = true;
  }
  // Starting waits for the end of the loop because the start flag may come before the effect or
  // the pool limits.
  if (started) {
    Start();
  }
  sObj::ApplyProperties();
}

void sObjEff::StartAt(sVector2 point) {
  followedPoint = nullptr;
  if (cacheEntry != nullptr) {
    cacheEntry->effect->StartInPool(point, Pool());
  }
  repeatTimer.remaining = repeatTimer.total;
  repeating = true;
}

void sObjEff::Start() {
  StartAt(currentAnimation != nullptr ? animatedCenter : center);
}

void sObjEff::StartFollowing(const sVector2* point) {
  if (point == nullptr) {
    Start();
    return;
  }
  StartAt(*point);
  // Set after StartAt, which clears it.
  followedPoint = point;
}

void sObjEff::Stop() {
  repeatTimer.remaining = 0.0f;
  repeating = false;
  followedPoint = nullptr;
}

void sObjEff::PlayAnimation(const char* animationName) {
  sObj::PlayAnimation(animationName);
  // The base call comes first so that Start sees the animation state it leaves when choosing
  // between the two centres.
  Start();
}

void sObjEff::OnAnimationEnd() {
  sObj::OnAnimationEnd();
  Stop();
}

void sObjEff::Update(int updateCount) {
  sObj::Update(updateCount);
  if (repeatPeriod != 0.0f && repeating) {
    repeatTimer.Tick();
    if (!repeatTimer.IsRunning()) {
      if (followedPoint != nullptr) {
        // The point is read afresh, so each repeat begins where it is now. It must therefore
        // outlive the following, until Stop or a start elsewhere.
        StartFollowing(followedPoint);
      } else {
        Start();
      }
    }
  }
  if (hasPrivatePool) {
    privatePool.Update();
  }
}

void sObjEff::Draw(Kivo::Graphics* g) {
  if (!hasPrivatePool) {
    return;
  }
  g->End3DTransforms();
  privatePool.Draw(g);
  g->Begin3DTransforms(ToD3D(gSceneTransforms.world), ToD3D(gSceneTransforms.projection),
                       ToD3D(gSceneTransforms.view));
}

void sObjEff::ReleaseResources() {
  repeating = false;
  followedPoint = nullptr;
  // The private pool's particles point into the effect.
  privatePool.Clear();
  ReleaseEffect(cacheEntry);
  cacheEntry = nullptr;
  shared = false;
}

KIVO_REGISTER_OBJECT_KIND(15, sObjEff)
