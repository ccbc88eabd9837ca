/*
 * Registers the newest application object globally; a replaced one leaves its successor's pointer
 * alone.
 */
#include "framework/AppServices.h"

namespace Kivo {

AppServices* gAppServices = nullptr;

AppServices::AppServices() {
  gAppServices = this;
}

AppServices::~AppServices() {
  if (gAppServices == this) {
    gAppServices = nullptr;
  }
}

} // namespace Kivo
