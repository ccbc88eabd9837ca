// MP3 streams and sound effects: the decoder over libmpg123.
#include "fuzz/MusicFuzzSupport.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteInput("input.mp3", data, size);
  Kivo::Music::OpenError error = Kivo::Music::OpenError::None;
  if (auto decoder = Kivo::Music::OpenMp3Decoder(path, error)) {
    KivoFuzz::Drain(*decoder);
  }
  return 0;
}
