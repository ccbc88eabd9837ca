// One ".eff" file: its emitter definitions and the picture of each, and the cache of loaded
// effects that effect objects share by name.
#pragma once

#include "scene/EmitterDefinition.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kivo {
class Image;
}

class ParticleManager;

class ParticleEffect {
public:
  std::vector<EmitterDefinition> definitions;
  std::vector<Kivo::Image*> images; // resource images; null when the key is empty or unknown

  ParticleEffect() = default;
  ParticleEffect(const ParticleEffect&) = delete;
  ParticleEffect& operator=(const ParticleEffect&) = delete;
  ~ParticleEffect();

  // False, with no definitions, when the file cannot be read or is no effect file.
  bool Load(const char* path);
  // The same from bytes in memory; only whole records that fit are taken, at most
  // kMaxEmitterDefinitions. Every refusal and cut leaves a debug line naming `name`.
  bool LoadFromBytes(const std::uint8_t* data, std::size_t size, const char* name);
  // One free emitter per definition, in order, from the global pool or the given one; the first
  // definition without a free emitter ends the start.
  void Start(sVector2 point);
  void StartInPool(sVector2 point, ParticleManager& pool);
  // Frees the pools' particles of this effect and releases its pictures; empties both lists.
  void Release();
  bool Owns(const EmitterDefinition* definition) const;
};

// The key as the resource list knows it: the part after the last '\' or '/' less its extension.
std::string EffectImageKey(const char* storedKey);

struct EffectCacheEntry {
  std::string name;
  std::unique_ptr<ParticleEffect> effect;
  int users = 0; // effect objects holding the entry
};

extern std::vector<std::unique_ptr<EffectCacheEntry>> EffectCache;

// "data\effect\<name>.eff"; empty for a name that is no plain file name (a separator, ':', "..",
// or longer than 200 characters).
std::string EffectFilePath(const std::string& name);
// The entry of that name, loading it when it is not cached; the caller becomes one of its users.
EffectCacheEntry* AcquireEffect(const std::string& name, bool* wasCached = nullptr);
// Drops one user; the last one removes the entry and releases its effect.
void ReleaseEffect(EffectCacheEntry* entry);
// Every pool particle is freed and every cached effect released (program exit, tests).
void ClearEffectCache();
