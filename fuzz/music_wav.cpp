// WAV music streams: the platform's own RIFF walk and PCM reads.
#include "fuzz/MusicFuzzSupport.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteInput("input.wav", data, size);
  Kivo::Music::OpenError error = Kivo::Music::OpenError::None;
  if (auto decoder = Kivo::Music::OpenWavDecoder(path, error)) {
    KivoFuzz::Drain(*decoder);
  }
  return 0;
}
