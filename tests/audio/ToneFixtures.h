// Tones made at test time (Ogg Vorbis by the encoder program) or committed (a small MP3 made
// for the project), and the measures that tell a right decode from a wrong one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace SoundTest {

// Left: `frequency` at `level` (0..1 of full scale); right, when stereo: twice the frequency at
// half the level.
inline bool EncodeToneOgg(const std::string& path, double frequency, double level, int rate, int channels,
                          double seconds) {
  const std::string command = std::string("'") + KIVO_OGG_TONE_ENCODER + "' '" + path + "' " +
                              std::to_string(frequency) + " " + std::to_string(level) + " " +
                              std::to_string(rate) + " " + std::to_string(channels) + " " +
                              std::to_string(seconds);
  return std::system(command.c_str()) == 0;
}

// A 0.25 s mono MP3 of 1000 Hz at half of full scale, 44.1 kHz.
inline std::string Mp3ToneFixture() {
  return std::string(KIVO_AUDIO_FIXTURES) + "/tone1k.mp3";
}

// One channel of interleaved 16-bit samples.
inline std::vector<double> ChannelOf(const std::int16_t* samples, std::size_t frames, int channels,
                                     int channel) {
  std::vector<double> out(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    out[i] = samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
  }
  return out;
}

// The frequency of a steady tone from its rising zero crossings.
inline double ToneFrequency(const std::vector<double>& samples, int rate) {
  int crossings = 0;
  std::size_t first = 0, last = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (crossings == 0) {
        first = i;
      }
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) {
    return 0.0;
  }
  return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

// The peak of a sine from its root mean square.
inline double TonePeak(const std::vector<double>& samples) {
  double sum = 0.0;
  for (double s : samples) {
    sum += s * s;
  }
  return samples.empty() ? 0.0 : std::sqrt(2.0 * sum / static_cast<double>(samples.size()));
}

} // namespace SoundTest
