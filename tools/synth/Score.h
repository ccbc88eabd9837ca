// A small synthesizer: a text score of voices (wave, envelope, notes and chords) mixed into mono
// samples, and writers for WAV, Sun AU and Ogg Vorbis.
#pragma once

#include <string>
#include <vector>

namespace synth {

struct Rendered {
  int rate = 22050;
  std::vector<float> samples; // -1..1
};

// False with "file:line: reason" in `error`.
bool RenderScore(const std::string& text, const std::string& name, Rendered& out, std::string& error);

// The file's bytes for the format its extension names: ".wav" (16-bit PCM) or ".au" (mu-law).
// False for another extension.
bool EncodeSound(const Rendered& sound, const std::string& path, std::vector<unsigned char>& bytes,
                 std::string& error);
// Ogg Vorbis bytes; false when the encoder refuses the sound. Defined in OggEncoder.cpp, which only
// the synth program links.
bool EncodeOgg(const Rendered& sound, std::vector<unsigned char>& bytes);

} // namespace synth
