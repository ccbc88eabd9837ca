/*
 * Keeps one process-wide map from kind name to maker, which registration fills and creation looks
 * up to build a fresh game owned by the caller.
 */
#include "game/minigames/MiniGameRegistry.h"

#include <map>
#include <utility>

namespace {

// Built on first use, so that kinds registering during static initialisation find it.
std::map<std::string, MiniGameMaker>& Makers() {
  static std::map<std::string, MiniGameMaker> makers;
  return makers;
}

} // namespace

void RegisterMiniGame(const std::string& typeName, MiniGameMaker maker) {
  Makers()[typeName] = std::move(maker);
}

void UnregisterMiniGame(const std::string& typeName) {
  Makers().erase(typeName);
}

bool IsMiniGameRegistered(const std::string& typeName) {
  return Makers().count(typeName) != 0;
}

std::unique_ptr<cObjMiniBase> CreateMiniGame(const std::string& typeName) {
  const auto found = Makers().find(typeName);
  // Calling an empty std::function throws, so a name registered with an empty maker yields null
  // like an unknown one.
  if (found == Makers().end() || !found->second) {
    return nullptr;
  }
  return found->second();
}
