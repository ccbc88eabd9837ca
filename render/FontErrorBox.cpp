// The default way descriptor errors reach the user: the application's error box.
#include "render/FontData.h"

#if __has_include("framework/KivoAppBase.h")
#include "framework/KivoAppBase.h"
#define KIVO_HAVE_APP 1
#endif

namespace Kivo {

namespace {

void ShowAppErrorBox([[maybe_unused]] KivoAppBase* app, [[maybe_unused]] const std::string& message) {
#ifdef KIVO_HAVE_APP
  if (app != nullptr) {
    app->ShowErrorBox(message);
  }
#endif
}

} // namespace

FontErrorBoxFunction gFontErrorBox = &ShowAppErrorBox;

} // namespace Kivo
