// The music decoders read files by name, so each input is written to a file of this process.
#pragma once

#include "platform/music/MusicDecoder.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace KivoFuzz {

inline std::string InputFile(const std::uint8_t* data, std::size_t size, const char* extension) {
  const std::string path = "/tmp/kivo-fuzz-" + std::to_string(getpid()) + "." + extension;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file != nullptr) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  return path;
}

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
