// What key-frame animations ask of the effect objects their events name. The effect kind
// installs its handlers at start-up; until then the calls do nothing.
#pragma once

#include "scene/sVector2.h"

class sObj;

struct EffectEventHandlers {
  void (*startAt)(sObj* effect, sVector2 point) = nullptr;
  // The effect keeps following the point (an object's animated centre) until it is stopped.
  void (*startFollowing)(sObj* effect, const sVector2* point) = nullptr;
  void (*stop)(sObj* effect) = nullptr;
};

void SetEffectEventHandlers(const EffectEventHandlers& handlers);

// Null effects are skipped.
void StartEffectAt(sObj* effect, sVector2 point);
void StartEffectFollowing(sObj* effect, const sVector2* point);
void StopEffect(sObj* effect);
