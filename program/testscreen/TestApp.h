// The program's application until the game exists: an 800 by 600 window that shows the test screen.
#pragma once

#include "framework/KivoAppBase.h"

#include <memory>

class TestScreen;

class TestApp : public Kivo::KivoAppBase {
public:
  TestApp();
  ~TestApp() override;

  void InitApp() override;

  // Null until InitApp has built the windows.
  TestScreen* GetScreen() const { return mScreen.get(); }

private:
  std::unique_ptr<TestScreen> mScreen;
};
