// effc: compiles effect descriptions into ".eff" files, and dumps an effect file as text.
//
//   effc compile -o data/effect/sparks.eff sparks.effect
//   effc dump data/effect/sparks.eff [-o sparks.effect]
#include "tools/effc/EffectSource.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

int Usage() {
  std::cerr << "usage: effc compile -o EFFECT DESCRIPTION\n"
               "       effc dump EFFECT [-o DESCRIPTION]\n";
  return 2;
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return !in.bad();
}

// Through a temporary file, so that a failed write leaves the old output as it was.
bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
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
  if (!ReadFile(rest[0], input)) {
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
    if (!WriteFile(output, bytes.data(), bytes.size())) {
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
    if (!WriteFile(output, text.data(), text.size())) {
      std::cerr << output << ": cannot be written\n";
      return 1;
    }
    return 0;
  }
  return Usage();
}
