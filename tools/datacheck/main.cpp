// datacheck: checks a game folder's data the way the game loads it.
//
//   datacheck [GAME_FOLDER]
//
// Prints one line per fault and ends with 1 when there is any.
#include "audio/DSoundManager.h"
#include "framework/KivoAppBase.h"
#include "framework/SystemInfo.h"
#include "platform/win32/User.h"
#include "tools/datacheck/DataCheck.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: datacheck [GAME_FOLDER]\n";
    return 2;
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
  const datacheck::CheckResult result = datacheck::CheckGameData(folder, std::cout, &app);
  std::error_code ignored;
  std::filesystem::remove_all(cache, ignored);
  std::cout << "datacheck: " << result.layouts << " layouts, " << result.objects << " objects, "
            << result.resources << " resources, " << result.faults << " faults\n";
  return result.faults == 0 ? 0 : 1;
}
