/*
 * Connects the Direct3D tester to the application by passing it a wrapped DirectDraw and answering
 * its callbacks, with neutral results when there is no application object.
 */
#include "render/HardwareTester.h"

#include "render/DDTesterDirectDraw.h"

namespace Kivo {

void HardwareTester::SetVideoMemoryLimits(int minimumMB, int recommendedMB) {
  mTester.SetVideoMemoryLimits(minimumMB, recommendedMB);
}

void HardwareTester::Run(IDirectDraw7* directDraw, HWND window) {
  // The wrapper lives for one run and this function's reference is released afterwards; a null
  // DirectDraw reaches the tester as null.
  D3DTesterDirectDraw* wrapped = directDraw != nullptr ? new DDTesterDirectDraw(directDraw) : nullptr;
  mTester.Run(wrapped, window);
  if (wrapped != nullptr) {
    wrapped->Release();
  }
}

std::string HardwareTester::RegistryKey() {
  return mApp != nullptr ? mApp->TesterRegistryKey() : std::string();
}

bool HardwareTester::IsPlayingDemo() {
  return mApp != nullptr && mApp->IsPlayingDemo();
}

void HardwareTester::DemoExchangeString(std::string& value) {
  if (mApp != nullptr) {
    mApp->DemoExchangeString(value);
  }
}

void HardwareTester::DemoExchangeBool(bool& value) {
  if (mApp != nullptr) {
    mApp->DemoExchangeBool(value);
  }
}

bool HardwareTester::CreateDirectDraw(D3DTesterDirectDraw** directDraw, HRESULT* result) {
  return DDTesterDirectDraw::CreateFromLibrary(directDraw, result);
}

} // namespace Kivo
