// What the game looks up by name in its data, checked without playing: each level's kind loaded
// on its layout (its refusals, the objects and pictures it names), the HUD, the map, the notebook
// pages, the story scripts and the tutorials, and the texts the code fills with numbers.
#pragma once

#include <functional>
#include <string>

namespace datacheck {

using FaultSink = std::function<void(const std::string& fault)>;

// Works in the game folder with the archive open and the text tables loaded. `withKinds` loads
// every level's kind, which needs the application's image loader.
void CheckGameLookups(const FaultSink& fault, bool withKinds);

} // namespace datacheck
