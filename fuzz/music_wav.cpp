// WAV music streams: the platform's own RIFF walk and PCM reads.
#include "fuzz/MusicFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = KivoFuzz::InputFile(data, size, "wav");
  Kivo::Music::OpenError error = Kivo::Music::OpenError::None;
  if (auto decoder = Kivo::Music::OpenWavDecoder(path, error)) {
    KivoFuzz::Drain(*decoder);
  }
  std::remove(path.c_str());
  return 0;
}
