// kivo_texttable [--code-page N] SOURCE OUTPUT: writes the game's UTF-16 text table OUTPUT from
// the UTF-8 SOURCE (code page 1251 unless told otherwise). Nothing is written when the source has
// a problem; each one is printed as SOURCE:LINE: reason.
#include "tools/recipe/RecipeText.h"
#include "tools/texttable/TextTableSource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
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

  std::string source;
  if (!recipe::ReadTextFile(sourcePath, source)) {
    std::cerr << sourcePath << ": cannot be read\n";
    return 1;
  }

  std::string table;
  std::vector<TextTableProblem> problems;
  if (!CompileTextTable(source, codePage, table, problems)) {
    for (const TextTableProblem& problem : problems) {
      std::cerr << sourcePath << ":" << problem.line << ": " << problem.reason << "\n";
    }
    return 1;
  }

  if (!recipe::WriteFileAtomically(outputPath.string(), table.data(), table.size())) {
    std::cerr << outputPath.string() << ": cannot be written\n";
    return 1;
  }
  return 0;
}
