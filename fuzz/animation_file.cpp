// Reads the input as an ".atxt" animation and plays it on an object in every play type, drawing
// its poses, so that damaged key frames, paths, counts and rates all reach the playback.
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/AnimationLibrary.h"
#include "scene/sObj.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (KivoDebugOutput::SetSink([](std::string_view) {}), true);
  (void)quiet;
  AnimationRecord record;
  ReadAnimationText(record, data, size, "fuzz.atxt");
  record.name = "fuzz";
  for (int playType = kPlayOnce; playType <= kPlayPingPong; ++playType) {
    sObj object;
    object.quad = sQuad{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
    object.UpdateCenter();
    object.animations.push_back(record);
    object.ApplyFirstKeyFrame("fuzz");
    object.PlayAnimationMode("fuzz", playType);
    for (int update = 0; update < 300; ++update) {
      object.Update(update);
      object.ApplyCurrentFrame();
    }
    object.StopAnimation();
  }
  return 0;
}
