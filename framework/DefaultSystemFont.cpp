#include "framework/DefaultSystemFont.h"

#include "framework/AppServices.h"
#include "render/SysFont.h"

#include "framework/KivoAppBase.h"

namespace Kivo {

Font* CreateDefaultSystemFont(AppServices* app, int points, int charset) {
  KivoAppBase* application = nullptr;
  // A test double of the services is no application: the font then measures without a window.
  application = dynamic_cast<KivoAppBase*>(app);
  return new SysFont(application, "Arial Unicode MS", points, charset);
}

} // namespace Kivo
