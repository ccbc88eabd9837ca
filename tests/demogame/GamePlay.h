// A person's way through the demo game, computed from what the running game shows: the start to
// the main menu, the map to a level, the story scene and the tutorial, and each mini-game kind
// solved with clicks, drags and keys at the places the loaded level put its things.
#pragma once

#include "GameDemo.h"

#include <string>

namespace Kivo {
class CGame;
}

namespace GameDemo {

// Splash, loading and its click, and on a first start the player's name; false when the main menu
// never settles.
bool ToMainMenu(Player& player, const std::string& newPlayerName);
// From the main menu: "Play", the map's "Play", the story scene clicked through line by line, the
// tutorial skipped and the notebook closed; the level then plays. Null when no level came.
Kivo::CGame* MenuToLevel(Player& player);
// Plays the level shown until it is won and completed, then goes on to the next screen at rest, or
// only into the fade towards it.
bool WinLevel(Player& player, Kivo::CGame* level, bool toNextScreen = true);

// The level's name, "Level_S_L_N".
std::string LevelName(const Kivo::CGame* level);

} // namespace GameDemo
