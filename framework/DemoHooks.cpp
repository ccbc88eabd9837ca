// The main loop's demo hooks. Without a demo being recorded or played they answer as a live run.
#include "framework/KivoAppBase.h"

namespace Kivo {

void KivoAppBase::ReplayDemoEvents() {}
bool KivoAppBase::DemoLoadingDoneReplayed() const {
  return loadingDone;
}
int KivoAppBase::DemoLastUpdate() const {
  return -1;
}
void KivoAppBase::RecordLoadingDone() {}

} // namespace Kivo
