// Listing names: the mounted packs' entries first, then the folder.
#include "resources/PakInterface.h"

#include "resources/PakPath.h"

#include <algorithm>
#include <cstring>
#include <memory>

void DeletePakFindState(PakFindState* state) {
  delete state;
}

// The returned HANDLE is really a PakFindState pointer, not a system find handle, so it belongs in
// FindNext and EndFind and must not reach FindClose or FindNextFileA.
HANDLE PakInterface::FindFirst(const char* pattern, WIN32_FIND_DATAA* findData) {
  if (pattern == nullptr || findData == nullptr) {
    return INVALID_HANDLE_VALUE;
  }
  auto state = std::make_unique<PakFindState>();
  state->pattern = NormalizePakPath(pattern);
  // A pack match leaves findHandle untouched; FindNext reads an invalid one as "still walking the
  // packs".
  if (!MatchNextEntry(state.get(), findData)) {
    state->findHandle = FindFirstFileA(state->pattern.c_str(), findData);
    if (state->findHandle == INVALID_HANDLE_VALUE) {
      DeletePakFindState(state.release());
      return INVALID_HANDLE_VALUE;
    }
  }
  // The caller always holds the state, also once the folder is being listed, so FindNext and
  // EndFind can tell the two phases apart.
  return static_cast<HANDLE>(state.release());
}

BOOL PakInterface::FindNext(HANDLE find, WIN32_FIND_DATAA* findData) {
  if (find == nullptr || find == INVALID_HANDLE_VALUE || findData == nullptr) {
    return FALSE;
  }
  auto* state = static_cast<PakFindState*>(find);
  if (state->findHandle != INVALID_HANDLE_VALUE) {
    return FindNextFileA(state->findHandle, findData);
  }
  if (MatchNextEntry(state, findData)) {
    return TRUE;
  }
  // The folder's first hit is the result of this very call, so no name is lost at the change-over.
  // Names are not compared with those already listed: a file both packed and on disk comes up
  // twice. When the folder has no match, the caller still owns the state and must pass it to
  // EndFind.
  state->findHandle = FindFirstFileA(state->pattern.c_str(), findData);
  return state->findHandle != INVALID_HANDLE_VALUE ? TRUE : FALSE;
}

BOOL PakInterface::EndFind(HANDLE find) {
  if (find == nullptr || find == INVALID_HANDLE_VALUE) {
    return TRUE;
  }
  auto* state = static_cast<PakFindState*>(find);
  if (state->findHandle != INVALID_HANDLE_VALUE) {
    FindClose(state->findHandle);
  }
  DeletePakFindState(state);
  return TRUE;
}

// Splits the pattern at its first '*': "DATA\*.TXT" gives the head "DATA\" and the rest ".TXT",
// and a key must begin with the one and end with the other. A pattern without a star reports no
// match, which sends the caller on to the folder.
bool PakInterface::MatchNextEntry(PakFindState* state, WIN32_FIND_DATAA* findData) {
  const std::size_t star = state->pattern.find('*');
  if (star == std::string::npos) {
    return false;
  }
  const std::string head = state->pattern.substr(0, star);
  const std::string rest = state->pattern.substr(star + 1);
  // The position is kept as a key, not an iterator, and upper_bound moves strictly past it, so no
  // entry is reported twice.
  auto it = state->lastKey.empty() ? mEntries.begin() : mEntries.upper_bound(state->lastKey);
  for (; it != mEntries.end(); ++it) {
    const std::string& key = it->first;
    // A nameless entry has nothing to list, and its empty key would restart the walk.
    if (key.empty() || key.compare(0, head.size(), head) != 0) {
      continue;
    }
    // Both "*" and "*.*" accept any ending, so names without a dot match as well.
    if (!rest.empty() && rest != ".*") {
      if (key.size() < rest.size() || key.compare(key.size() - rest.size(), rest.size(), rest) != 0) {
        continue;
      }
    }
    const PakEntry& entry = it->second;
    *findData = WIN32_FIND_DATAA{};
    const std::size_t tail = std::min(rest.size(), key.size());
    if (key.find('\\', key.size() - tail) != std::string::npos) {
      findData->dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    }
    findData->ftCreationTime = entry.fileTime;
    findData->ftLastAccessTime = entry.fileTime;
    findData->ftLastWriteTime = entry.fileTime;
    findData->nFileSizeLow = static_cast<DWORD>(entry.size);
    const std::size_t slash = entry.name.rfind('\\');
    const std::string leaf = slash == std::string::npos ? entry.name : entry.name.substr(slash + 1);
    // cFileName holds MAX_PATH characters, 260, so a leaf is cut at 259 to leave room for the
    // terminator.
    const std::size_t length = std::min(leaf.size(), sizeof(findData->cFileName) - 1);
    std::memcpy(findData->cFileName, leaf.data(), length);
    findData->cFileName[length] = '\0';
    state->lastKey = key;
    return true;
  }
  return false;
}
