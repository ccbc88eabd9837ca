// datacheck: checks a game folder's data the way the game loads it.
//
//   datacheck [--known FILE] [GAME_FOLDER]
//
// Prints one line per fault and ends with 1 when there is any. FILE lists findings already known
// (one fault text a line, without "fault: "): they are printed as known and not counted, and a
// listed finding that is no longer found is a fault, so that the list only ever shrinks.
#include "audio/DSoundManager.h"
#include "framework/KivoAppBase.h"
#include "framework/SystemInfo.h"
#include "platform/win32/User.h"
#include "tools/datacheck/DataCheck.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  std::string knownFile;
  if (argc >= 3 && std::string(argv[1]) == "--known") {
    knownFile = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc > 2) {
    std::cerr << "usage: datacheck [--known FILE] [GAME_FOLDER]\n";
    return 2;
  }
  std::set<std::string> known;
  if (!knownFile.empty()) {
    std::ifstream list(knownFile);
    if (!list) {
      std::cerr << "datacheck: the list of known findings \"" << knownFile << "\" cannot be read\n";
      return 2;
    }
    for (std::string line; std::getline(list, line);) {
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      if (!line.empty() && line[0] != '#') {
        known.insert(line);
      }
    }
  }
  // Message boxes of the loaders go to stderr instead of waiting for a click.
  setenv("KIVO_HOST", "headless", 1);
  const std::string folder = argc == 2 ? argv[1] : ".";
  // Kinds load their pictures through the application, as in the game; sounds load into a sound
  // manager of its own, on a window that is never shown.
  Kivo::KivoAppBase app;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = &DefWindowProcA;
  windowClass.lpszClassName = "DataCheckWindow";
  RegisterClassA(&windowClass);
  HWND window =
      CreateWindowExA(0, "DataCheckWindow", "datacheck", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  // Sounds decoded from Ogg or AU are cached; the cache goes to a folder of this run, never beside
  // the data or into the player's folder.
  const char* tmp = std::getenv("TMPDIR");
  std::string cache = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kivo-datacheck-XXXXXX";
  if (mkdtemp(cache.data()) == nullptr) {
    std::cerr << "datacheck: no temporary folder for the sound cache\n";
    return 2;
  }
  Kivo::SetSharedDataFolder(cache + "/");
  app.soundManager = new Kivo::DSoundManager(window, false);
  std::ostringstream report;
  datacheck::CheckResult result = datacheck::CheckGameData(folder, report, &app);
  std::error_code ignored;
  std::filesystem::remove_all(cache, ignored);
  std::set<std::string> seen;
  std::istringstream lines(report.str());
  for (std::string line; std::getline(lines, line);) {
    const std::string fault = line.rfind("fault: ", 0) == 0 ? line.substr(7) : std::string();
    if (!fault.empty() && known.count(fault) != 0) {
      seen.insert(fault);
      --result.faults;
      std::cout << "known: " << fault << "\n";
    } else {
      std::cout << line << "\n";
    }
  }
  for (const std::string& fault : known) {
    if (seen.count(fault) == 0) {
      std::cout << "fault: the known finding \"" << fault << "\" is no longer found; take it off "
                << knownFile << "\n";
      ++result.faults;
    }
  }
  std::cout << "datacheck: " << result.layouts << " layouts, " << result.objects << " objects, "
            << result.resources << " resources, " << result.faults << " faults";
  if (!known.empty()) {
    std::cout << " (" << seen.size() << " known ones not counted)";
  }
  std::cout << "\n";
  return result.faults == 0 ? 0 : 1;
}
