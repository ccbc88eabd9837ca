// kivo_texttable [--code-page N] SOURCE OUTPUT: writes the game's UTF-16 text table OUTPUT from
// the UTF-8 SOURCE (code page 1251 unless told otherwise). Nothing is written when the source has
// a problem; each one is printed as SOURCE:LINE: reason.
#include "tools/texttable/TextTableSource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

int Usage() {
  std::cerr << "usage: kivo_texttable [--code-page N] SOURCE OUTPUT\n";
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  UINT codePage = 1251;
  int argument = 1;
  if (argument < argc && std::strcmp(argv[argument], "--code-page") == 0) {
    if (argument + 1 >= argc) {
      return Usage();
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(argv[argument + 1], &end, 10);
    if (end == argv[argument + 1] || *end != '\0' || value > 65535) {
      return Usage();
    }
    codePage = static_cast<UINT>(value);
    argument += 2;
  }
  if (argc - argument != 2) {
    return Usage();
  }
  const std::string sourcePath = argv[argument];
  const std::filesystem::path outputPath = argv[argument + 1];

  std::ifstream in(sourcePath, std::ios::binary);
  if (!in) {
    std::cerr << sourcePath << ": cannot be read\n";
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  std::string table;
  std::vector<TextTableProblem> problems;
  if (!CompileTextTable(source, codePage, table, problems)) {
    for (const TextTableProblem& problem : problems) {
      std::cerr << sourcePath << ":" << problem.line << ": " << problem.reason << "\n";
    }
    return 1;
  }

  // Written beside the output and renamed over it, so a failed run never leaves half a table.
  std::filesystem::path temporary = outputPath;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(table.data(), static_cast<std::streamsize>(table.size()));
    out.close();
    if (!out) {
      std::cerr << outputPath.string() << ": cannot be written\n";
      std::filesystem::remove(temporary);
      return 1;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, outputPath, error);
  if (error) {
    std::cerr << outputPath.string() << ": cannot be written (" << error.message() << ")\n";
    std::filesystem::remove(temporary);
    return 1;
  }
  return 0;
}
