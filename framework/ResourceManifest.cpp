// The application's reading of the resource manifest and its report of a resource failure.
#include "framework/KivoAppBase.h"
#include "resources/ResourceManager.h"

namespace Kivo {

void KivoAppBase::ParseResourceManifest(const std::string& fileName) {
  if (!resourceManager->LoadManifest(fileName)) {
    ReportResourceError(true);
  }
}

void KivoAppBase::ReportResourceError(bool exit) {
  ShowErrorBox(resourceManager->GetErrorText());
  if (exit) {
    HardExit(0);
  }
}

} // namespace Kivo
