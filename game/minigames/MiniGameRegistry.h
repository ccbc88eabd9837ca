// The mini-game kinds by their "type_game" name: each kind registers a maker, and the level screen
// creates the kind its level names. Names are compared exactly.
#pragma once

#include "game/minigames/cObjMiniBase.h"

#include <functional>
#include <memory>
#include <string>

using MiniGameMaker = std::function<std::unique_ptr<cObjMiniBase>()>;

// A later registration under the same name replaces the earlier one.
void RegisterMiniGame(const std::string& typeName, MiniGameMaker maker);
void UnregisterMiniGame(const std::string& typeName);
bool IsMiniGameRegistered(const std::string& typeName);
// Null when no kind has that name.
std::unique_ptr<cObjMiniBase> CreateMiniGame(const std::string& typeName);

// For a kind's own file: `static MiniGameRegistration registration("cards", [] { ... });`
struct MiniGameRegistration {
  MiniGameRegistration(const std::string& typeName, MiniGameMaker maker) {
    RegisterMiniGame(typeName, std::move(maker));
  }
};
