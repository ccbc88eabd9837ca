// A solver per mini-game kind: each reads the loaded level (the dealt board, where the wanted
// things lie) and plays it through the player's host input until it is won.
#pragma once

#include "GameDemo.h"

namespace Kivo {
class CGame;
}

namespace GameDemo {

// False when the level's kind has no solver or the solver got stuck.
bool PlayKind(Player& player, Kivo::CGame* level);

} // namespace GameDemo
