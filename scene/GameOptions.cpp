#include "scene/GameOptions.h"

// The defaults of a first start without profiles.
bool gOptFullScreen = true;
bool gOptCustomCursors = true;
