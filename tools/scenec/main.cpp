// scenec: compiles scene descriptions into the scene archive, and dumps an archive as text.
//
//   scenec compile -o data/data.dtm menus.scene levels.scene ...
//   scenec dump data/data.dtm [-o archive.scene] [--codepage 1251]
#include "tools/recipe/RecipeText.h"
#include "tools/scenec/SceneDescription.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

int Usage() {
  std::cerr << "usage: scenec compile -o ARCHIVE DESCRIPTION...\n"
               "       scenec dump ARCHIVE [-o DESCRIPTION] [--codepage N]\n";
  return 2;
}

int Compile(const std::string& output, const std::vector<std::string>& inputs) {
  scenec::SceneDescription description;
  std::vector<std::string> errors;
  for (const std::string& input : inputs) {
    std::string text;
    if (!recipe::ReadTextFile(input, text)) {
      errors.push_back(input + ": cannot be read");
      continue;
    }
    scenec::ParseDescription(text, input, description, errors);
  }
  std::vector<std::uint8_t> bytes;
  if (errors.empty()) {
    scenec::WriteArchive(description, bytes, errors);
  }
  for (const std::string& error : errors) {
    std::cerr << error << "\n";
  }
  if (!errors.empty()) {
    std::cerr << "scenec: " << output << " not written\n";
    return 1;
  }
  if (!recipe::WriteFileAtomically(output, bytes.data(), bytes.size())) {
    std::cerr << output << ": cannot be written\n";
    return 1;
  }
  return 0;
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

} // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    return Usage();
  }
  std::string output;
  unsigned codePage = 0;
  std::vector<std::string> rest;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (args[i] == "--codepage" && i + 1 < args.size()) {
      codePage = static_cast<unsigned>(std::strtoul(args[++i].c_str(), nullptr, 10));
      if (codePage == 0) {
        return Usage();
      }
    } else {
      rest.push_back(args[i]);
    }
  }
  if (args[0] == "compile" && !output.empty() && !rest.empty()) {
    return Compile(output, rest);
  }
  if (args[0] == "dump" && rest.size() == 1) {
    return Dump(rest[0], output, codePage);
  }
  return Usage();
}
