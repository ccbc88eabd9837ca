// The uncompressed formats the game's sound readers take: RIFF WAVE with 16-bit PCM and Sun AU
// with mu-law samples.
#include "tools/synth/Score.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace synth {

namespace {

// Writes the lowest `bytes` bytes of the value, low byte first: 0x1234 in two bytes becomes 34 12.
void PutLE(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<unsigned char>(value >> (8 * i)));
  }
}

void PutBE(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int i = 3; i >= 0; --i) {
    out.push_back(static_cast<unsigned char>(value >> (8 * i)));
  }
}

void PutTag(std::vector<unsigned char>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

// Clamping before scaling keeps the result within -32767 to 32767, so the narrowing cast cannot
// overflow.
std::int16_t Pcm16(float sample) {
  return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

void Wav(const Rendered& sound, std::vector<unsigned char>& out) {
  const auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
  PutTag(out, "RIFF");
  // RIFF counts what follows its first 8 bytes: 4 for WAVE, 24 for the format chunk, 8 for the
  // data chunk's header, then the samples.
  PutLE(out, 36 + dataBytes, 4);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutLE(out, 16, 4);
  PutLE(out, 1, 2); // PCM
  PutLE(out, 1, 2); // mono
  PutLE(out, static_cast<std::uint32_t>(sound.rate), 4);
  // Bytes per second, then bytes per sample frame and bits per sample; they must agree with 16-bit
  // mono.
  PutLE(out, static_cast<std::uint32_t>(sound.rate * 2), 4);
  PutLE(out, 2, 2);
  PutLE(out, 16, 2);
  PutTag(out, "data");
  PutLE(out, dataBytes, 4);
  for (float s : sound.samples) {
    PutLE(out, static_cast<std::uint16_t>(Pcm16(s)), 2);
  }
}

// G.711 mu-law.
unsigned char MuLaw(std::int16_t pcm) {
  // The bias guarantees that bit 7 or a higher one is set, which the exponent search needs, and
  // the clip keeps the sum at 32767 or less.
  constexpr int kBias = 0x84;
  constexpr int kClip = 32635;
  int sample = pcm;
  const int sign = sample < 0 ? 0x80 : 0;
  if (sample < 0) {
    sample = -sample;
  }
  sample = std::min(sample, kClip) + kBias;
  int exponent = 7;
  // Finds the highest set bit, and the four bits below it become the mantissa. For 1000 the biased
  // value is 1132, whose top bit 0x400 gives exponent 3 and mantissa 1, so the inverted byte is
  // 0xCE.
  for (int mask = 0x4000; (sample & mask) == 0 && exponent > 0; mask >>= 1) {
    --exponent;
  }
  const int mantissa = (sample >> (exponent + 3)) & 0x0F;
  return static_cast<unsigned char>(~(sign | (exponent << 4) | mantissa));
}

void Au(const Rendered& sound, std::vector<unsigned char>& out) {
  PutTag(out, ".snd");
  PutBE(out, 28); // the header and four bytes of empty annotation
  // The data size in bytes equals the sample count, because mu-law takes one byte per sample.
  PutBE(out, static_cast<std::uint32_t>(sound.samples.size()));
  PutBE(out, 1); // mu-law
  PutBE(out, static_cast<std::uint32_t>(sound.rate));
  PutBE(out, 1);
  PutBE(out, 0);
  for (float s : sound.samples) {
    out.push_back(MuLaw(Pcm16(s)));
  }
}

bool EndsWith(const std::string& text, const char* end) {
  const std::string tail(end);
  // The size test comes first, so a text shorter than the ending does not make the subtraction
  // wrap. Case matters: ".WAV" does not match.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// The path selects the format and nothing is written to it. `bytes` is cleared first, so it is
// empty after a refusal.
bool EncodeSound(const Rendered& sound, const std::string& path, std::vector<unsigned char>& bytes,
                 std::string& error) {
  bytes.clear();
  if (EndsWith(path, ".wav")) {
    Wav(sound, bytes);
  } else if (EndsWith(path, ".au")) {
    Au(sound, bytes);
  } else {
    error = path + ": the output must end in .wav or .au";
    return false;
  }
  return true;
}

} // namespace synth
