/*
 * Forwards effect requests to one handler table kept in a function-local static, so it exists by
 * its first use. Each call checks its own handler, so a table with some entries left null still
 * works.
 */
#include "scene/EffectEvents.h"

namespace {

EffectEventHandlers& Handlers() {
  static EffectEventHandlers handlers;
  return handlers;
}

} // namespace

void SetEffectEventHandlers(const EffectEventHandlers& handlers) {
  Handlers() = handlers;
}

void StartEffectAt(sObj* effect, sVector2 point) {
  if (effect != nullptr && Handlers().startAt != nullptr) {
    Handlers().startAt(effect, point);
  }
}

void StartEffectFollowing(sObj* effect, const sVector2* point) {
  if (effect != nullptr && Handlers().startFollowing != nullptr) {
    Handlers().startFollowing(effect, point);
  }
}

void StopEffect(sObj* effect) {
  if (effect != nullptr && Handlers().stop != nullptr) {
    Handlers().stop(effect);
  }
}
