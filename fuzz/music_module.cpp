// Tracker modules from memory, with order seeks and repeats as the music libraries use them.
#include "fuzz/MusicFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kivo::Music::OpenError error = Kivo::Music::OpenError::None;
  auto decoder = Kivo::Music::OpenModuleDecoder(data, size, error);
  if (decoder == nullptr) {
    return 0;
  }
  decoder->SetRepeat(false);
  decoder->SetAmplify(100);
  KivoFuzz::Drain(*decoder);
  if (decoder->OrderCount() > 1) {
    decoder->SeekOrder(decoder->OrderCount() - 1);
    std::vector<std::int16_t> buffer(1024 * 2);
    decoder->Read(buffer.data(), 1024);
  }
  return 0;
}
