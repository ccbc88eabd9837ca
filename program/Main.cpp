// The program's entry point. Until the game exists it runs the test screen.
#include "platform/host/Host.h"
#include "platform/win32/Windows.h"
#include "program/TestApp.h"

#include <memory>

int main(int argc, char** argv) {
  KivoSetCommandLine(argc, argv);
  // Before anything is read or written: without a display the program ends here with a message.
  Kivo::GetHost();
  KivoHandleCloseSignals(true);
  auto app = std::make_unique<TestApp>();
  app->InitApp();
  app->StartApp();
  app.reset();
  return 0;
}
