// The effect object: names an effect of "data\effect\", shares it through the effect cache, and
// starts it at a point, at its centre or following a moving point, once or every repeat period,
// in the global particle pool or in a private pool of its own that it updates and draws.
#pragma once

#include "platform/d3d7/D3D7.h"
#include "scene/ParticleManager.h"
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

// The transforms the scene objects are drawn with; the game application fills them. An effect
// object with a private pool draws its particles in screen coordinates and then restores them.
struct SceneTransforms {
  D3DMATRIX world{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  D3DMATRIX projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  D3DMATRIX view{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
extern SceneTransforms gSceneTransforms;
