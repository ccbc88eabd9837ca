// effc: compiles effect descriptions into ".eff" files, and dumps an effect file as text.
//
//   effc compile -o data/effect/sparks.eff sparks.effect
//   effc dump data/effect/sparks.eff [-o sparks.effect]
#include "tools/effc/EffectSource.h"
#include "tools/recipe/RecipeText.h"

#include <iostream>

namespace {

int Usage() {
  std::cerr << "usage: effc compile -o EFFECT DESCRIPTION\n"
               "       effc dump EFFECT [-o DESCRIPTION]\n";
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string output;
  std::vector<std::string> rest;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else {
      rest.push_back(args[i]);
    }
  }
  if (args.empty() || rest.size() != 1) {
    return Usage();
  }
  std::string input;
  if (!recipe::ReadTextFile(rest[0], input)) {
    std::cerr << rest[0] << ": cannot be read\n";
    return 1;
  }
  if (args[0] == "compile" && !output.empty()) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> errors;
    if (!effc::CompileEffect(input, rest[0], bytes, errors)) {
      for (const std::string& error : errors) {
        std::cerr << error << "\n";
      }
      std::cerr << "effc: " << output << " not written\n";
      return 1;
    }
    if (!recipe::WriteFileAtomically(output, bytes.data(), bytes.size())) {
      std::cerr << output << ": cannot be written\n";
      return 1;
    }
    return 0;
  }
  if (args[0] == "dump") {
    std::string text;
    std::string error;
    if (!effc::DumpEffect(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), text, error)) {
      std::cerr << rest[0] << ": " << error << "\n";
      return 1;
    }
    if (output.empty()) {
      std::cout << text;
      return std::cout ? 0 : 1;
    }
    if (!recipe::WriteFileAtomically(output, text.data(), text.size())) {
      std::cerr << output << ": cannot be written\n";
      return 1;
    }
    return 0;
  }
  return Usage();
}
