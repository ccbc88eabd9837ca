// The game recorded into a demo file on the headless host and played back from it. Both runs start
// alike: a fresh copy of the demo data, an empty registry, the same starting profile (or none),
// the same desktop and the virtual clock. A recording is driven by a player that computes its
// input from the running game and steps the main loop itself; a playback is the program's own
// main loop. Each run keeps what it ended with.
#pragma once

#include "game/GameApp.h"
#include "scene/PlayerProfiles.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace GameDemo {

struct Outcome {
  bool initialized = false;
  int updates = 0;
  int screen = 0; // the front-most screen when the run ended, 0 when none
  // After every update: the game's random state and the engine's next number.
  std::vector<std::uint32_t> randoms;
  std::vector<std::uint32_t> pixels; // the last frame, drawn again from the final state
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> profile; // the profiles as the run saved them (a replay: its own file)
  // The player's own "profile.dat" after the run, in the per-user folder and in the program's
  // folder (empty when there is none).
  std::vector<std::uint8_t> playerFile;
  std::vector<std::uint8_t> programFolderFile;
  bool playbackBroken = false;
  std::string brokenReason;
};

// 64-bit FNV-1a, for the outcome file of a committed demo.
std::uint64_t Hash(const void* data, std::size_t size);

// The front-most screen that exists, 0 when none.
int ShownScreen(const Kivo::GameApp& app);

class Player;
using Script = std::function<void(Player&)>;

// Records into `demoFile` what the script plays, then closes the window as a person would.
Outcome Record(const std::string& demoFile, const Script& script,
               const std::optional<PlayerProfile>& startProfile = std::nullopt);
Outcome Play(const std::string& demoFile, const std::optional<PlayerProfile>& startProfile = std::nullopt);
// The desktop the next runs start on (1024 x 768 until changed).
void SetDesktop(int width, int height);
// A run with these demo options of the command line; recorded with the script when there is one.
Outcome RunWith(const std::vector<std::string>& options, const Script& script,
                const std::optional<PlayerProfile>& startProfile = std::nullopt);

// What a script does to the running game: host input in the game's pixels, and steps of the main
// loop. Every helper gives up (returns false) after its limit rather than run on forever.
class Player {
public:
  explicit Player(Kivo::GameApp& app) : app(app) {}

  Kivo::GameApp& app;

  // One pass of the main loop up to and including an update, `updates` times.
  void Step(int updates = 1);
  bool StepUntil(const std::function<bool()>& done, int limit = 3000);
  // Steps until the screen fader rests.
  bool StepUntilIdle(int limit = 600);
  int ShownScreen() const { return GameDemo::ShownScreen(app); }

  // In the game's pixels, which full screen scales onto the desktop. A press at the place of the
  // last one waits long enough not to make a double click.
  void Move(int x, int y);
  void Press(int x, int y, int button = 1);
  void Release(int x, int y, int button = 1);
  void Click(int x, int y, int button = 1);
  void Drag(int fromX, int fromY, int toX, int toY);
  void Type(const std::string& text);
  void Key(int virtualKey);

private:
  void Mouse(int type, int x, int y, int button);
  int lastPressUpdate = -1000;
  int lastPressX = -100;
  int lastPressY = -100;
};

} // namespace GameDemo
