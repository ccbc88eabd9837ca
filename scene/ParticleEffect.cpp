/*
 * Reads effect files into emitter definitions with a picture for each, and shares loaded effects
 * by name with a count of users. AcquireEffect finds or loads an entry, Start hands its
 * definitions to free emitters, and ReleaseEffect drops the entry with its last user. Particles
 * and emitters point into the definitions, so Release makes the global pool forget them before the
 * lists are emptied.
 */
#include "scene/ParticleEffect.h"

#include "framework/StringUtils.h"
#include "scene/DataArchive.h"
#include "scene/FileHelpers.h"
#include "scene/ParticleManager.h"

#include <algorithm>
#include <cstring>

// Held through unique_ptr so that the entry pointers given out by AcquireEffect stay valid when
// the vector grows or loses other entries.
std::vector<std::unique_ptr<EffectCacheEntry>> EffectCache;

namespace {

// The global pool lives in another file and may be gone first at exit: the cached effects then
// go without asking it, and the resource list frees their pictures itself.
struct EffectCacheAtExit {
  // Defined after EffectCache in the same file, so it is destroyed before it, while the entries
  // can still be walked.
  ~EffectCacheAtExit() {
    for (const auto& entry : EffectCache) {
      entry->effect->definitions.clear();
    }
  }
} gEffectCacheAtExit;

} // namespace

ParticleEffect::~ParticleEffect() {
  // Pool particles point into the definitions; with none, nothing in a pool is this effect's.
  if (!definitions.empty()) {
    gParticleManager.Forget(*this);
  }
}

std::string EffectImageKey(const char* storedKey) {
  std::string key(storedKey, strnlen(storedKey, EmitterDefinition::kImageKeySize - 1));
  const std::size_t slash = key.find_last_of("\\/");
  if (slash != std::string::npos) {
    key.erase(0, slash + 1);
  }
  // Searched after the folders are gone, so a dot in a folder name does not count.
  // "fx.1\star.01.png" gives "star.01".
  const std::size_t dot = key.rfind('.');
  if (dot != std::string::npos) {
    key.erase(dot);
  }
  return key;
}

bool ParticleEffect::Load(const char* path) {
  FileBuffer buffer;
  if (path == nullptr || !buffer.SetPath(path) || !LoadFileBuffer(buffer)) {
    definitions.clear();
    images.clear();
    return false;
  }
  return LoadFromBytes(buffer.data, buffer.size, path);
}

bool ParticleEffect::LoadFromBytes(const std::uint8_t* data, std::size_t size, const char* name) {
  definitions.clear();
  images.clear();
  EffectFileHeader header;
  if (data == nullptr || size < sizeof header) {
    Kivo::DebugPrint("%s: no effect file (%zu bytes)\n", name, size);
    return false;
  }
  std::memcpy(&header, data, sizeof header);
  if (header.headerSize != kEffectHeaderSize) {
    Kivo::DebugPrint("%s: no effect file (header size %u, not 16)\n", name, header.headerSize);
    return false;
  }
  // The size check above keeps this subtraction from wrapping. Data with room for two and a half
  // records gives 2, and a listed count of 5 is then cut to 2.
  const std::size_t fit = (size - sizeof header) / sizeof(EmitterDefinition);
  std::size_t count = header.count;
  if (count > fit || count > kMaxEmitterDefinitions) {
    count = std::min<std::size_t>(fit, kMaxEmitterDefinitions);
    Kivo::DebugPrint("%s: %u emitter definitions listed, %zu read\n", name, header.count, count);
  }
  // Both lists get their full size here and run in parallel by index. Emitters and particles later
  // keep addresses of these elements, so the list must not be resized while they are in use.
  definitions.resize(count);
  images.assign(count, nullptr);
  for (std::size_t i = 0; i < count; ++i) {
    EmitterDefinition& d = definitions[i];
    std::memcpy(&d, data + sizeof header + i * sizeof(EmitterDefinition), sizeof(EmitterDefinition));
    d.imageKey[EmitterDefinition::kImageKeySize - 1] = '\0';
    if (d.imageKey[0] != '\0') {
      const std::string key = EffectImageKey(d.imageKey);
      // The stored key is replaced by its short form, which Release and ImageKeyUsedElsewhere
      // later use as it stands. It has at most kImageKeySize - 1 characters, so a terminating zero
      // remains.
      std::memset(d.imageKey, 0, sizeof d.imageKey);
      std::memcpy(d.imageKey, key.data(), key.size());
      images[i] = GetResImage(key);
    }
  }
  return true;
}

void ParticleEffect::Start(sVector2 point) {
  StartInPool(point, gParticleManager);
}

void ParticleEffect::StartInPool(sVector2 point, ParticleManager& pool) {
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    // Finding an emitter does not reserve it; it counts as taken once its Start sets it active, so
    // the two calls stay together.
    CEmmiter* emitter = pool.FindFreeEmitter();
    if (emitter == nullptr) {
      return;
    }
    emitter->Start(point, images[i], definitions[i]);
  }
}

bool ParticleEffect::Owns(const EmitterDefinition* definition) const {
  // Ownership is decided by address, not by content, so it holds only while the definitions stay
  // where they were at the start.
  return definition != nullptr && !definitions.empty() && definition >= definitions.data() &&
         definition < definitions.data() + definitions.size();
}

namespace {

// Another cached effect may draw the same picture; it keeps it loaded.
bool ImageKeyUsedElsewhere(const ParticleEffect& self, const std::string& key) {
  for (const auto& entry : EffectCache) {
    if (entry->effect == nullptr || entry->effect.get() == &self) {
      continue;
    }
    const ParticleEffect& other = *entry->effect;
    for (std::size_t i = 0; i < other.definitions.size(); ++i) {
      if (other.images[i] != nullptr && key == other.definitions[i].imageKey) {
        return true;
      }
    }
  }
  return false;
}

} // namespace

void ParticleEffect::Release() {
  // This has to come before the lists are emptied, because Forget asks Owns, which compares with
  // the address range of the definitions.
  gParticleManager.Forget(*this);
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    if (images[i] != nullptr && !ImageKeyUsedElsewhere(*this, definitions[i].imageKey)) {
      ReleaseResImage(definitions[i].imageKey);
    }
  }
  definitions.clear();
  images.clear();
}

std::string EffectFilePath(const std::string& name) {
  // "rain" gives "data\effect\rain.eff", while "a..b" and "c:rain" give an empty path.
  if (name.empty() || name.size() > 200 || name.find_first_of("\\/:") != std::string::npos ||
      name.find("..") != std::string::npos) {
    return {};
  }
  return "data\\effect\\" + name + ".eff";
}

EffectCacheEntry* AcquireEffect(const std::string& name, bool* wasCached) {
  for (const auto& entry : EffectCache) {
    if (entry->name == name) {
      ++entry->users;
      if (wasCached != nullptr) {
        *wasCached = true;
      }
      return entry.get();
    }
  }
  auto entry = std::make_unique<EffectCacheEntry>();
  entry->name = name;
  entry->effect = std::make_unique<ParticleEffect>();
  entry->users = 1;
  const std::string path = EffectFilePath(name);
  if (path.empty()) {
    Kivo::DebugPrint("effect \"%s\": no plain file name; the effect stays empty\n", name.c_str());
  } else {
    // A missing file leaves an effect that starts nothing.
    entry->effect->Load(path.c_str());
  }
  // The entry is cached even when nothing was loaded, so the file is not tried again for this name
  // while someone uses the entry.
  EffectCache.push_back(std::move(entry));
  if (wasCached != nullptr) {
    *wasCached = false;
  }
  return EffectCache.back().get();
}

void ReleaseEffect(EffectCacheEntry* entry) {
  if (entry == nullptr || --entry->users > 0) {
    return;
  }
  const auto found =
      std::find_if(EffectCache.begin(), EffectCache.end(),
                   [&](const std::unique_ptr<EffectCacheEntry>& e) { return e.get() == entry; });
  if (found == EffectCache.end()) {
    return;
  }
  // Ownership moves to a local variable, so the entry lives through Release and is destroyed on
  // return; the caller's pointer is dead after that.
  std::unique_ptr<EffectCacheEntry> owned = std::move(*found);
  EffectCache.erase(found);
  owned->effect->Release();
}

void ClearEffectCache() {
  gParticleManager.Clear();
  while (!EffectCache.empty()) {
    std::unique_ptr<EffectCacheEntry> owned = std::move(EffectCache.back());
    // Each entry leaves the cache before its release, so a picture shared by several effects is
    // kept until the last of them goes. User counts are ignored here, and entry pointers still
    // held elsewhere become invalid.
    EffectCache.pop_back();
    owned->effect->Release();
  }
}
