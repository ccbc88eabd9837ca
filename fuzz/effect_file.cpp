// Reads the input as an ".eff" effect file, starts it in a small pool and runs it for a while;
// a file the dump accepts must compile back to the same bytes.
#include "platform/win32/kernel/DebugOutput.h"
#include "render/Graphics.h"
#include "scene/ParticleEffect.h"
#include "scene/ParticleManager.h"
#include "tools/effc/EffectSource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (KivoDebugOutput::SetSink([](std::string_view) {}), true);
  (void)quiet;
  {
    ParticleEffect effect;
    effect.LoadFromBytes(data, size, "fuzz.eff");
    ParticleManager pool;
    pool.Init(64, 4);
    effect.StartInPool(sVector2{100.0f, 100.0f}, pool);
    Kivo::Graphics g;
    for (int update = 0; update < 50; ++update) {
      pool.Update();
      pool.Draw(&g);
    }
    pool.Clear();
  }
  std::string text;
  std::string error;
  if (effc::DumpEffect(data, size, text, error)) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> errors;
    if (!effc::CompileEffect(text, "dump", bytes, errors) || bytes.size() != size ||
        !std::equal(bytes.begin(), bytes.end(), data)) {
      std::abort();
    }
  }
  return 0;
}
