#include "framework/DefaultSystemFont.h"

#include "framework/AppServices.h"
#include "render/SysFont.h"

#if __has_include("framework/KivoAppBase.h")
#include "framework/KivoAppBase.h"
#define KIVO_WIDGETS_HAVE_APP 1
#endif

namespace Kivo {

Font* CreateDefaultSystemFont(AppServices* app, int points, int charset) {
  KivoAppBase* application = nullptr;
#ifdef KIVO_WIDGETS_HAVE_APP
  // A test double of the services is no application: the font then measures without a window.
  application = dynamic_cast<KivoAppBase*>(app);
#else
  (void)app;
#endif
  return new SysFont(application, "Arial Unicode MS", points, charset);
}

} // namespace Kivo
