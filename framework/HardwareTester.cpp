// The display's hardware tester: the Direct3D capability test run on the display's DirectDraw
// object, with the application answering what the test asks of it.
#include "framework/KivoAppBase.h"

#include "render/D3DTester.h"
#include "render/DDTesterDirectDraw.h"

namespace Kivo {

namespace {

class AppHardwareTester final : public DisplayTester, private D3DTesterHost {
public:
  explicit AppHardwareTester(KivoAppBase* app) : mApp(app), mTester(this) {}

  void SetVideoMemoryLimits(int minimumMB, int recommendedMB) override {
    mTester.SetVideoMemoryLimits(minimumMB, recommendedMB);
  }
  void Run(IDirectDraw7* directDraw, HWND window) override {
    D3DTesterDirectDraw* wrapped = directDraw != nullptr ? new DDTesterDirectDraw(directDraw) : nullptr;
    mTester.Run(wrapped, window);
    if (wrapped != nullptr) {
      wrapped->Release();
    }
  }
  bool NewVerdict() const override { return mTester.mNewVerdict; }
  std::string FailureReason() const override { return mTester.mFailureReason; }
  std::string Warning() const override { return mTester.mWarning; }

private:
  std::string RegistryKey() override { return mApp->registryKey; }
  bool IsPlayingDemo() override { return mApp->playingDemo; }
  // Input recording does not exchange values yet: a live run keeps its own.
  void DemoExchangeString(std::string&) override {}
  void DemoExchangeBool(bool&) override {}
  bool CreateDirectDraw(D3DTesterDirectDraw** directDraw, HRESULT* result) override {
    return DDTesterDirectDraw::CreateFromLibrary(directDraw, result);
  }

  KivoAppBase* mApp;
  D3DTester mTester;
};

} // namespace

std::unique_ptr<DisplayTester> KivoAppBase::CreateHardwareTester() {
  return std::make_unique<AppHardwareTester>(this);
}

} // namespace Kivo
