// datacheck: checks a game folder's data the way the game loads it.
//
//   datacheck [GAME_FOLDER]
//
// Prints one line per fault and ends with 1 when there is any.
#include "framework/KivoAppBase.h"
#include "tools/datacheck/DataCheck.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: datacheck [GAME_FOLDER]\n";
    return 2;
  }
  // Message boxes of the loaders go to stderr instead of waiting for a click.
  setenv("KIVO_HOST", "headless", 1);
  const std::string folder = argc == 2 ? argv[1] : ".";
  // Kinds load their pictures through the application, as in the game.
  Kivo::KivoAppBase app;
  const datacheck::CheckResult result = datacheck::CheckGameData(folder, std::cout);
  std::cout << "datacheck: " << result.layouts << " layouts, " << result.objects << " objects, "
            << result.resources << " resources, " << result.faults << " faults\n";
  return result.faults == 0 ? 0 : 1;
}
