// synth SCORE OUTPUT.(wav|au|ogg): renders a score (see content/README.md) into a sound file.
#include "tools/recipe/RecipeText.h"
#include "tools/synth/Score.h"

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: synth SCORE OUTPUT.wav|OUTPUT.au|OUTPUT.ogg\n";
    // Status 2 marks a wrong command line; the failures further down return 1.
    return 2;
  }
  std::string text;
  if (!recipe::ReadTextFile(argv[1], text)) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::string error;
  synth::Rendered sound;
  std::vector<unsigned char> bytes;
  if (!synth::RenderScore(text, argv[1], sound, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  const std::string output = argv[2];
  // The size test keeps size() - 4 from wrapping and needs a character before the suffix. The
  // match is case-sensitive, so "a.ogg" goes to EncodeOgg while "a.OGG" and ".ogg" go to
  // EncodeSound.
  if (output.size() > 4 && output.compare(output.size() - 4, 4, ".ogg") == 0) {
    if (!synth::EncodeOgg(sound, bytes)) {
      std::cerr << output << ": the Vorbis encoder refused the sound\n";
      return 1;
    }
  } else if (!synth::EncodeSound(sound, output, bytes, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  // Reached only once encoding has succeeded, so a bad score leaves the output path untouched.
  if (!recipe::WriteFileAtomically(argv[2], bytes.data(), bytes.size())) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
