// scenec: compiles scene descriptions into the scene archive, and dumps an archive as text.
//
//   scenec compile -o data/data.dtm menus.scene levels.scene ...
//   scenec dump data/data.dtm [-o archive.scene] [--codepage 1251]
#include "tools/recipe/RecipeText.h"
#include "tools/recipe/ToolCommand.h"
#include "tools/scenec/SceneDescription.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

// Returns 2 for a wrong command line, which keeps it apart from the 1 that Dump returns when an
// archive cannot be read or decoded.
int Usage() {
  std::cerr << "usage: scenec compile -o ARCHIVE DESCRIPTION...\n"
               "       scenec dump ARCHIVE [-o DESCRIPTION] [--codepage N]\n";
  return 2;
}

// Parses the inputs in the order given into one description, so their layouts follow each other in
// that order. An unreadable file is noted and the others are still parsed, so one run gathers the
// refusals from all inputs.
int Compile(const std::string& output, const std::vector<std::string>& inputs) {
  scenec::SceneDescription description;
  std::vector<std::string> errors;
  for (const std::string& input : inputs) {
    std::string text;
    if (!recipe::ReadTextFile(input, text)) {
      errors.push_back(input + ": cannot be read");
      continue;
    }
    // The result can be dropped because a refusal also leaves an entry in `errors`, and that list
    // decides below.
    scenec::ParseDescription(text, input, description, errors);
  }
  std::vector<std::uint8_t> bytes;
  // WriteArchive runs only on a description without refusals. It can add refusals of its own, so
  // the list is tested again afterwards.
  if (errors.empty()) {
    scenec::WriteArchive(description, bytes, errors);
  }
  if (!errors.empty()) {
    return recipe::ReportNotWritten("scenec", output, errors);
  }
  return recipe::WriteToolOutput(output, bytes.data(), bytes.size());
}

int Dump(const std::string& input, const std::string& output, unsigned codePage) {
  std::string bytes;
  if (!recipe::ReadTextFile(input, bytes)) {
    std::cerr << input << ": cannot be read\n";
    return 1;
  }
  std::string text;
  std::string error;
  if (!scenec::DumpArchive(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), text, error,
                           codePage)) {
    std::cerr << input << ": " << error << "\n";
    return 1;
  }
  return recipe::WriteToolOutput(output, text.data(), text.size());
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    return Usage();
  }
  const recipe::ToolCommand command =
      recipe::ParseToolCommand(std::vector<std::string>(argv + 1, argv + argc), {"--codepage"});
  // 0 means no code page, as in DumpArchive's default. strtoul also yields 0 for text that starts
  // with no number, so `--codepage abc` and `--codepage 0` both end in the usage text.
  unsigned codePage = 0;
  for (const auto& [option, value] : command.options) {
    codePage = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
    if (codePage == 0) {
      return Usage();
    }
  }
  if (command.verb == "compile" && !command.output.empty() && !command.rest.empty()) {
    return Compile(command.output, command.rest);
  }
  // An empty output passes here because -o is optional for a dump, while compile insists on one.
  if (command.verb == "dump" && command.rest.size() == 1) {
    return Dump(command.rest[0], command.output, codePage);
  }
  return Usage();
}
