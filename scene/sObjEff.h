// The effect object: names an effect of "data\effect\", shares it through the effect cache, and
// starts it at a point, at its centre or following a moving point, once or every repeat period,
// in the global particle pool or in a private pool of its own that it updates and draws.
#pragma once

#include "platform/d3d7/D3D7.h"
#include "scene/ParticleManager.h"
#include "scene/sMatrix4.h"
#include "scene/sObj.h"

struct EffectCacheEntry;

class sObjEff : public sObj {
public:
  EffectCacheEntry* cacheEntry = nullptr;
  ParticleManager privatePool;
  CountdownTimer repeatTimer;
  float repeatPeriod = 0.0f; // seconds
  bool repeating = false;
  bool shared = false; // the entry was found in the cache
  bool hasPrivatePool = false;
  const sVector2* followedPoint = nullptr; // not owned

  sObjEff();
  // Copies share the cache entry as one more user; the private pool starts empty.
  sObjEff(const sObjEff& other);
  sObjEff& operator=(const sObjEff&) = delete;
  ~sObjEff() override;

  void ApplyProperties() override;
  void ReleaseResources() override;
  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override;
  void PlayAnimation(const char* animationName) override;
  void OnAnimationEnd() override;

  void StartAt(sVector2 point);
  void Start();
  void StartFollowing(const sVector2* point);
  // Emitters already started run to the end of their emission, their particles to the end of
  // their lives.
  void Stop();

  ParticleManager& Pool() { return hasPrivatePool ? privatePool : gParticleManager; }
};

// The matrices the scene objects are drawn with: the game application points these at its own
// world, projection and view matrices for as long as it lives. An effect object with a private
// pool draws its particles in screen coordinates and then begins them again; a null matrix is the
// identity.
struct SceneTransforms {
  const sMatrix4* world = nullptr;
  const sMatrix4* projection = nullptr;
  const sMatrix4* view = nullptr;
};
extern SceneTransforms gSceneTransforms;
