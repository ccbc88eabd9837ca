/*
 * Holds a single watch function, created empty on first use and replaced by WatchDrawnText, and
 * passes it each reported text.
 */
#include "render/DrawnTextWatch.h"

#include <utility>

namespace Kivo {

namespace {

DrawnTextWatch& Watch() {
  static DrawnTextWatch watch;
  return watch;
}

} // namespace

void WatchDrawnText(DrawnTextWatch watch) {
  Watch() = std::move(watch);
}

bool DrawnTextWatched() {
  return static_cast<bool>(Watch());
}

void ReportDrawnText(const DrawnText& drawn) {
  if (Watch()) {
    Watch()(drawn);
  }
}

} // namespace Kivo
