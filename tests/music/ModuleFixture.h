// A four-channel tracker module written byte by byte: one looped square-wave sample and one short
// pattern per level, so each order position is heard at its own loudness.
#pragma once

#include "tests/audio/SoundFixtures.h"

#include <vector>

namespace SoundTest {

// Orders play patterns 0, 1, ...; pattern k plays the sample at volume `levels[k]` (0..64) for four
// rows at speed 1 (80 ms) and then breaks to the next order.
inline Bytes MakeModule(const std::vector<int>& levels) {
  Bytes b(20, 0);
  const char title[] = "kivo test";
  std::copy(title, title + sizeof(title) - 1, b.begin());
  constexpr int kSampleWords = 16;
  for (int sample = 0; sample < 31; ++sample) {
    Bytes header(30, 0);
    if (sample == 0) {
      header[22] = 0;
      header[23] = kSampleWords; // length in words, big-endian
      header[25] = 64;           // volume
      header[26] = 0;
      header[27] = 0; // repeat start
      header[28] = 0;
      header[29] = kSampleWords; // repeat length
    } else {
      header[29] = 1; // no repeat
    }
    b.insert(b.end(), header.begin(), header.end());
  }
  b.push_back(static_cast<std::uint8_t>(levels.size()));
  b.push_back(127);
  Bytes orders(128, 0);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    orders[i] = static_cast<std::uint8_t>(i);
  }
  b.insert(b.end(), orders.begin(), orders.end());
  PutTag(b, "M.K.");
  for (int level : levels) {
    Bytes pattern(64 * 4 * 4, 0);
    auto cell = [&](int row, int channel) {
      return &pattern[static_cast<std::size_t>((row * 4 + channel) * 4)];
    };
    const int period = 428;
    std::uint8_t* note = cell(0, 0);
    note[0] = static_cast<std::uint8_t>(period >> 8);
    note[1] = static_cast<std::uint8_t>(period & 0xFF);
    note[2] = 0x1C; // sample 1, effect C: set volume
    note[3] = static_cast<std::uint8_t>(level);
    std::uint8_t* speed = cell(0, 1);
    speed[2] = 0x0F; // effect F: speed 1
    speed[3] = 0x01;
    std::uint8_t* jump = cell(3, 2);
    jump[2] = 0x0D; // effect D: break to the next order
    b.insert(b.end(), pattern.begin(), pattern.end());
  }
  for (int i = 0; i < 2 * kSampleWords; ++i) {
    b.push_back(i < kSampleWords ? 0x60 : 0xA0);
  }
  return b;
}

} // namespace SoundTest
