// The demo file: a header (magic, format version, random seed, product version, markers, total
// updates) and the event stream, read and written here without the application, so a damaged
// file can be checked on its own. Every read is bounded by the bits the stream still holds.
#pragma once

#include "framework/Buffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kivo {

constexpr std::uint32_t kDemoMagic = 0x42BEEF78;
constexpr std::int32_t kDemoVersion = 2;
// The stream's bit positions are ints, so no recording holds more than 2^31 bits (256 MiB).
constexpr std::size_t kMaxDemoFileBytes = std::size_t{1} << 28;

// Long-form commands; the short form has 0 (relative move) and 1 (button) of its own.
enum DemoCommand : int {
  DEMO_MOUSE_MOVE = 0,
  DEMO_ACTIVATE = 1,
  DEMO_MINIMIZE = 2,
  DEMO_KEY_DOWN = 3,
  DEMO_KEY_UP = 4,
  DEMO_CHAR = 5,
  DEMO_CLOSE = 6,
  DEMO_MOUSE_ENTER = 7,
  DEMO_MOUSE_LEAVE = 8,
  DEMO_LOADING_DONE = 9,
  DEMO_REGISTRY_READ = 11,
  DEMO_REGISTRY_WRITE = 12,
  DEMO_HTTP_RESULT = 17,
  DEMO_DATA = 18,
  DEMO_MOUSE_WHEEL = 21,
  DEMO_DISPLAY_MODE = 23,
  DEMO_SKIP = 31,
};
enum DemoShortCommand : int { DEMO_SHORT_MOVE = 0, DEMO_SHORT_BUTTON = 1 };

struct DemoMarker {
  std::string name;
  std::int32_t update = 0;
};

struct DemoFileContents {
  std::int32_t version = 0;
  std::uint32_t seed = 0;
  std::string productVersion;
  std::vector<DemoMarker> markers;
  std::int32_t totalUpdates = 0;
  std::vector<std::uint8_t> stream;
};

// Checks in the order playback reports them; `error` is the text the player sees.
bool ParseDemoFile(const std::uint8_t* data, std::size_t size, const std::string& productVersion,
                   DemoFileContents& contents, std::string& error);
std::vector<std::uint8_t> WriteDemoFile(std::uint32_t seed, const std::string& productVersion,
                                        const std::vector<DemoMarker>& markers, std::int32_t totalUpdates,
                                        const Buffer& stream);

struct DemoHeader {
  int delta = 0;
  bool shortForm = false;
  int command = 0;
};

// What an event carries; which fields are set depends on the command.
struct DemoPayload {
  int x = 0; // moves: the position, or the step of a relative move
  int y = 0;
  bool flag = false;   // activation, minimised, button down, registry success, windowed, wide character
  int value = 0;       // key, character, click count, wheel steps, refresh rate, value type, transfer result
  std::int32_t id = 0; // transfer id
  std::vector<std::uint8_t> bytes; // registry value, data block
  std::string text;                // response body
};

int DemoBitsLeft(const Buffer& stream);
// Fewer bits than any event needs: what is left is the padding of the last byte.
bool DemoStreamAtEnd(const Buffer& stream);
// False, with the reason, when the stream ends inside the header or names no known command.
bool ReadDemoHeader(Buffer& stream, DemoHeader& header, std::string& error);
// False, with the reason, when the stream ends inside the payload or a length reaches past it.
bool ReadDemoPayload(Buffer& stream, const DemoHeader& header, DemoPayload& payload, std::string& error);

} // namespace Kivo
