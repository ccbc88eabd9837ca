// The manager's tables: failure recording, lookups, counting, group loading and unloading.
#include "resources/ResourceManager.h"

#include "audio/SoundManager.h"
#include "framework/KivoAppBase.h"
#include "framework/StringUtils.h"
#include "render/Font.h"

namespace Kivo {

void ResourceManager::ImageRes::Unload() {
  image.Release();
}

// The slot is given back only if one is held and the sound manager still exists. The id is reset
// either way, so a second call does nothing and IsLoaded reports the entry as not loaded.
void ResourceManager::SoundRes::Unload() {
  if (soundId >= 0 && gKivoApp != nullptr && gKivoApp->soundManager != nullptr) {
    gKivoApp->soundManager->ReleaseSound(static_cast<unsigned>(soundId));
  }
  soundId = -1;
}

// The call is qualified because virtual dispatch no longer reaches derived classes in a
// destructor. Erasing a font entry from its map therefore frees the font too.
ResourceManager::FontRes::~FontRes() {
  FontRes::Unload();
}

void ResourceManager::FontRes::Unload() {
  delete font;
  font = nullptr;
  fontImage = nullptr;
}

ResourceManager::ResourceManager(KivoAppBase* app) : mApp(app) {}

// Unloading has to come before clear(): SoundRes has no destructor of its own, so destroying the
// entry would not give its sound slot back.
ResourceManager::~ResourceManager() {
  for (ResMap* map : {&mImageMap, &mSoundMap, &mFontMap}) {
    for (auto& item : *map) {
      item.second->Unload();
    }
    map->clear();
  }
}

bool ResourceManager::RecordFailure(const std::string& message) {
  if (mFailed) {
    return false;
  }
  mFailed = true;
  mErrorText = message;
  if (mParser) {
    if (mParser->GetCurrentLine() > 0) {
      mErrorText += " on Line " + std::to_string(mParser->GetCurrentLine());
    }
    if (!mParser->GetFileName().empty()) {
      mErrorText += " in File '" + mParser->GetFileName() + "'";
    }
  }
  return false;
}

// The casts rely on kind, which each derived constructor sets to match its own type.
bool ResourceManager::IsLoaded(const BaseRes* entry) {
  switch (entry->kind) {
  case RESOURCE_IMAGE:
    return static_cast<const ImageRes*>(entry)->image.GetSharedImage() != nullptr;
  case RESOURCE_SOUND:
    return static_cast<const SoundRes*>(entry)->soundId != -1;
  case RESOURCE_FONT:
    return static_cast<const FontRes*>(entry)->font != nullptr;
  }
  return false;
}

// Clears any earlier failure, without which LoadNextEntry would refuse to run. An unknown group
// name gets a new, empty list, so there is then nothing to load.
void ResourceManager::BeginGroupLoad(const std::string& group) {
  mErrorText.clear();
  mFailed = false;
  mCurrentGroupName = group;
  mLoadList = &mGroups[group];
  mLoadPosition = mLoadList->begin();
}

// Loads at most one entry per call, passing over those the program supplies or that are already
// loaded. False means either the end of the list or a failure; HasFailed tells the two apart.
bool ResourceManager::LoadNextEntry() {
  if (mFailed || mLoadList == nullptr) {
    return false;
  }
  while (mLoadPosition != mLoadList->end()) {
    BaseRes* entry = *mLoadPosition;
    ++mLoadPosition;
    if (entry->programSupplied || IsLoaded(entry)) {
      continue;
    }
    switch (entry->kind) {
    case RESOURCE_IMAGE:
      return LoadImageEntry(static_cast<ImageRes*>(entry));
    case RESOURCE_SOUND:
      return LoadSoundEntry(static_cast<SoundRes*>(entry));
    case RESOURCE_FONT:
      return LoadFontEntry(static_cast<FontRes*>(entry));
    }
  }
  return false;
}

// After a failure the entries loaded so far stay loaded, but the group is not noted in
// mLoadedGroups.
bool ResourceManager::LoadGroup(const std::string& group) {
  mErrorText.clear();
  mFailed = false;
  BeginGroupLoad(group);
  while (LoadNextEntry()) {
  }
  if (mFailed) {
    return false;
  }
  mLoadedGroups.insert(group);
  return true;
}

// Entries stay declared, only their contents go, so the same group can be loaded again. An empty
// group name matches every entry of the map.
void ResourceManager::UnloadGroupInMap(ResMap& map, const std::string& group) {
  for (auto& item : map) {
    if (group.empty() || item.second->group == group) {
      item.second->Unload();
    }
  }
}

void ResourceManager::UnloadGroup(const std::string& group) {
  UnloadGroupInMap(mImageMap, group);
  UnloadGroupInMap(mSoundMap, group);
  UnloadGroupInMap(mFontMap, group);
  mLoadedGroups.erase(group);
}

// An entry that is declared but not loaded throws just like an unknown id. The exception carries
// the first recorded failure, which may be an older one than this lookup. The failure also stops
// LoadNextEntry until the next BeginGroupLoad. The sound and font lookups work the same way.
SharedImageHandle ResourceManager::GetImageOrThrow(const std::string& id) {
  auto found = mImageMap.find(id);
  if (found != mImageMap.end() && IsLoaded(found->second.get())) {
    return static_cast<ImageRes*>(found->second.get())->image;
  }
  RecordFailure(FormatString("Image resource not found: %s", id.c_str()));
  throw ResourceManagerException(GetErrorText());
}

SoundId ResourceManager::GetSoundOrThrow(const std::string& id) {
  auto found = mSoundMap.find(id);
  if (found != mSoundMap.end() && IsLoaded(found->second.get())) {
    return static_cast<SoundRes*>(found->second.get())->soundId;
  }
  RecordFailure(FormatString("Sound resource not found: %s", id.c_str()));
  throw ResourceManagerException(GetErrorText());
}

Font* ResourceManager::GetFontOrThrow(const std::string& id) {
  auto found = mFontMap.find(id);
  if (found != mFontMap.end() && IsLoaded(found->second.get())) {
    return static_cast<FontRes*>(found->second.get())->font;
  }
  RecordFailure(FormatString("Font resource not found: %s", id.c_str()));
  throw ResourceManagerException(GetErrorText());
}

// Returns null both for an unknown id and for a font not loaded yet, and records no failure;
// LoadFontEntry depends on that to word its own message.
Font* ResourceManager::FindFont(const std::string& id) {
  auto found = mFontMap.find(id);
  return found == mFontMap.end() ? nullptr : static_cast<FontRes*>(found->second.get())->font;
}

// With an empty group the whole map is counted, program-supplied entries included; with a named
// group those are left out.
int ResourceManager::CountGroupEntries(const std::string& group, const ResMap& map) const {
  if (group.empty()) {
    return static_cast<int>(map.size());
  }
  int count = 0;
  for (const auto& item : map) {
    if (item.second->group == group && !item.second->programSupplied) {
      ++count;
    }
  }
  return count;
}

int ResourceManager::CountGroupSounds(const std::string& group) const {
  return CountGroupEntries(group, mSoundMap);
}

} // namespace Kivo
