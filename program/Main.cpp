// The game's entry point: one application object, initialised, run until the program ends and
// destroyed, which saves the profiles.
#include "game/GameApp.h"
#include "game/GameGlobals.h"
#include "platform/host/Host.h"
#include "platform/win32/Windows.h"

#include <memory>

namespace {

// 0, or 1 when the start ended on a missing or damaged data file.
int WinMain(HINSTANCE instance) {
  gArrowCursor = LoadCursorA(nullptr, IDC_ARROW);
  auto app = std::make_unique<Kivo::GameApp>();
  app->instanceHandle = instance;
  app->InitApp();
  app->StartApp();
  const bool failed = app->startFailed;
  app.reset();
  return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
  KivoSetCommandLine(argc, argv);
  // Before anything is read or written: without a display the program ends here with a message.
  Kivo::GetHost();
  KivoHandleCloseSignals(true);
  return WinMain(GetModuleHandleA(nullptr));
}
