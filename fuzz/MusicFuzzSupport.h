// What the music decoders are asked while a song plays.
#pragma once

#include "platform/music/MusicDecoder.h"

#include <cstdint>
#include <vector>

namespace KivoFuzz {

// Decodes a bounded amount, seeks back and decodes a little again, as a looping song does.
inline void Drain(Kivo::Music::Decoder& decoder) {
  std::vector<std::int16_t> buffer(4096 * 2);
  std::size_t total = 0;
  while (total < 44100 * 4) {
    const std::size_t got = decoder.Read(buffer.data(), 4096);
    if (got == 0) {
      break;
    }
    total += got;
  }
  decoder.Length();
  if (decoder.Seek(0)) {
    decoder.Read(buffer.data(), 4096);
  }
}

} // namespace KivoFuzz
