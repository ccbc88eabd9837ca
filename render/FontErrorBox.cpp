// The default way descriptor errors reach the user: the application's error box.
#include "render/FontData.h"

#include "framework/KivoAppBase.h"

namespace Kivo {

namespace {

void ShowAppErrorBox([[maybe_unused]] KivoAppBase* app, [[maybe_unused]] const std::string& message) {
  if (app != nullptr) {
    app->ShowErrorBox(message);
  }
}

} // namespace

FontErrorBoxFunction gFontErrorBox = &ShowAppErrorBox;

} // namespace Kivo
