#include "framework/AppServices.h"
#include "framework/WidgetText.h"

#include <type_traits>

namespace Kivo {

namespace {

constexpr const char* DEFAULT_FACE = "Arial Unicode MS";

#ifdef KIVO_WIDGETS_HAVE_SYSFONT
template <typename F> Font* MakeSystemFont(AppServices* app, int points, int charset) {
  if constexpr (std::is_constructible_v<F, AppServices*, const std::string&, int, int>) {
    return new F(app, std::string(DEFAULT_FACE), points, charset);
  } else {
    (void)app;
    (void)points;
    (void)charset;
    return nullptr;
  }
}
#endif

} // namespace

Font* CreateDefaultSystemFont(AppServices* app, int points, int charset) {
#ifdef KIVO_WIDGETS_HAVE_SYSFONT
  return MakeSystemFont<SysFont>(app, points, charset);
#else
  (void)app;
  (void)points;
  (void)charset;
  (void)DEFAULT_FACE;
  return nullptr;
#endif
}

} // namespace Kivo
