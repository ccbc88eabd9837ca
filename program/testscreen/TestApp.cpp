/*
 * Builds the test screen only if the base start-up did not set quitting, and takes it out of
 * widgetManager before freeing it, since the manager got a raw pointer.
 */
#include "program/testscreen/TestApp.h"

#include "framework/WidgetManager.h"
#include "program/testscreen/TestScreen.h"

TestApp::TestApp() {
  width = 800;
  height = 600;
  productName = "Kivo";
  title = "Kivo test screen";
  registryKey = "Kivo";
}

TestApp::~TestApp() {
  if (mScreen != nullptr) {
    widgetManager->RemoveWidget(mScreen.get());
    mScreen.reset();
  }
}

void TestApp::InitApp() {
  Kivo::KivoAppBase::InitApp();
  if (quitting) {
    return;
  }
  mScreen = std::make_unique<TestScreen>(this);
  widgetManager->AddWidget(mScreen.get());
}
