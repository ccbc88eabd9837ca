// The display's hardware test: the Direct3D tester on our DirectDraw, with the application's
// registry key and input recording.
#pragma once

#include "render/D3DTester.h"
#include "render/DisplayApp.h"

#include <string>

namespace Kivo {

// What the tester needs of the application object.
class D3DTesterApp {
public:
  virtual ~D3DTesterApp() = default;
  // The application's registryKey.
  virtual std::string TesterRegistryKey() = 0;
  virtual bool IsPlayingDemo() = 0;
  // While recording they write the value, while playing back they replace it, otherwise nothing.
  virtual void DemoExchangeString(std::string& value) = 0;
  virtual void DemoExchangeBool(bool& value) = 0;
};

class HardwareTester final : public DisplayTester, private D3DTesterHost {
public:
  explicit HardwareTester(D3DTesterApp* app) : mApp(app), mTester(this) {}

  void SetVideoMemoryLimits(int minimumMB, int recommendedMB) override;
  void Run(IDirectDraw7* directDraw, HWND window) override;
  bool NewVerdict() const override { return mTester.mNewVerdict; }
  std::string FailureReason() const override { return mTester.mFailureReason; }
  std::string Warning() const override { return mTester.mWarning; }
  const D3DTester& Tester() const { return mTester; }

private:
  std::string RegistryKey() override;
  bool IsPlayingDemo() override;
  void DemoExchangeString(std::string& value) override;
  void DemoExchangeBool(bool& value) override;
  bool CreateDirectDraw(D3DTesterDirectDraw** directDraw, HRESULT* result) override;

  D3DTesterApp* mApp;
  D3DTester mTester;
};

} // namespace Kivo
