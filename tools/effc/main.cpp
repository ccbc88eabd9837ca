// effc: compiles effect descriptions into ".eff" files, and dumps an effect file as text.
//
//   effc compile -o data/effect/sparks.eff sparks.effect
//   effc dump data/effect/sparks.eff [-o sparks.effect]
#include "tools/effc/EffectSource.h"
#include "tools/recipe/RecipeText.h"
#include "tools/recipe/ToolCommand.h"

#include <iostream>

namespace {

int Usage() {
  std::cerr << "usage: effc compile -o EFFECT DESCRIPTION\n"
               "       effc dump EFFECT [-o DESCRIPTION]\n";
  // Exit status 2 marks a wrong command line; an input that cannot be read, or cannot be dumped,
  // gives 1.
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  const recipe::ToolCommand command =
      recipe::ParseToolCommand(std::vector<std::string>(argv + 1, argv + argc));
  if (argc < 2 || command.rest.size() != 1) {
    return Usage();
  }
  const std::string& source = command.rest[0];
  std::string input;
  // The input is read before the verb is looked at, so an unreadable file gives status 1 even when
  // the verb is unknown.
  if (!recipe::ReadTextFile(source, input)) {
    std::cerr << source << ": cannot be read\n";
    return 1;
  }
  // Compiling needs an output path: without one, control falls through to the usage text at the
  // end.
  if (command.verb == "compile" && !command.output.empty()) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> errors;
    if (!effc::CompileEffect(input, source, bytes, errors)) {
      return recipe::ReportNotWritten("effc", command.output, errors);
    }
    return recipe::WriteToolOutput(command.output, bytes.data(), bytes.size());
  }
  // Unlike compile, dump passes its output path on even when it is empty, since -o is optional
  // here.
  if (command.verb == "dump") {
    std::string text;
    std::string error;
    if (!effc::DumpEffect(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), text, error)) {
      std::cerr << source << ": " << error << "\n";
      return 1;
    }
    return recipe::WriteToolOutput(command.output, text.data(), text.size());
  }
  return Usage();
}
