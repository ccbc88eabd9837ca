// Reads the input as a score, renders it and writes it as WAV and AU in memory.
#include "tools/synth/Score.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2048) {
    return 0;
  }
  const std::string score(reinterpret_cast<const char*>(data), size);
  synth::Rendered sound;
  std::string error;
  if (synth::RenderScore(score, "input.score", sound, error)) {
    std::vector<unsigned char> bytes;
    synth::EncodeSound(sound, "input.wav", bytes, error);
    synth::EncodeSound(sound, "input.au", bytes, error);
  }
  return 0;
}
