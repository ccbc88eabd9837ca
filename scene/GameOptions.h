// The game's global options that a new profile takes over: full screen and the game's own cursors.
#pragma once

extern bool gOptFullScreen;
extern bool gOptCustomCursors;
