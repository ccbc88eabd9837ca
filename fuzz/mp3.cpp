// MP3 streams and sound effects: the decoder over libmpg123.
#include "fuzz/MusicFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = KivoFuzz::InputFile(data, size, "mp3");
  Kivo::Music::OpenError error = Kivo::Music::OpenError::None;
  if (auto decoder = Kivo::Music::OpenMp3Decoder(path, error)) {
    KivoFuzz::Drain(*decoder);
  }
  std::remove(path.c_str());
  return 0;
}
