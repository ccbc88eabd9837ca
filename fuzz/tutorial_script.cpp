// Runs the input as a tutorial script on an overlay without a layout: every command with whatever
// arguments it holds, resumed through every kind of wait, events, clicks and animation ends.
#include "game/CMenuTutor.h"
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/ScriptReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (KivoDebugOutput::SetSink([](std::string_view) {}), true);
  (void)quiet;
  Kivo::CMenuTutor tutor("mnTutor");
  Scene level;
  tutor.AttachToLevel(&level);
  SplitScriptLines(data, size, tutor.script);
  tutor.script.commands = Kivo::CMenuTutor::Commands();
  tutor.finished = tutor.script.lines.empty();
  tutor.Start();
  for (int round = 0; round < 64 && !tutor.finished; ++round) {
    if (tutor.waitingTimer) {
      tutor.waitingTimer = false;
      tutor.RunScript();
    }
    tutor.OnLevelEvent(round % 2 == 0 ? "found" : "miss");
    tutor.OnAnimationEnd(tutor.awaitedName, tutor.awaitedAnimation);
    (void)tutor.FilterMouseDown(5, 5, round % 3 - 1);
    (void)tutor.IsInputBlocked();
    if (tutor.waitingButton) {
      tutor.waitingButton = false;
      tutor.RunScript();
    }
  }
  return 0;
}
