/*
 * Connects the sliders and check boxes to the current profile. The constructor shows the stored
 * settings, and the two change handlers write a new value to the profile and apply it in the same
 * step. With no current profile the handlers do nothing.
 */
#include "game/CDialogOptions.h"

#include "game/GameApp.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjCheck.h"
#include "scene/sObjProgress.h"

namespace Kivo {

CDialogOptions::CDialogOptions(const std::string& layoutName, DialogId id, Widget* parentWidget)
    : CBaseDialog(layoutName, id, parentWidget) {
  soundSlider = dynamic_cast<sObjProgress*>(FindObject(scene, "progSound"));
  musicSlider = dynamic_cast<sObjProgress*>(FindObject(scene, "progMusic"));
  // Without a profile the controls keep the layout's state, and the sliders are not made draggable
  // here.
  if (gCurrentProfile == nullptr) {
    return;
  }
  if (soundSlider != nullptr) {
    soundSlider->SetDraggable(true);
    soundSlider->SetTarget(gCurrentProfile->soundVolume);
  }
  if (musicSlider != nullptr) {
    musicSlider->SetDraggable(true);
    musicSlider->SetTarget(gCurrentProfile->musicVolume);
  }
  if (auto* box = dynamic_cast<sObjCheck*>(FindObject(scene, kCheckFullScreen)); box != nullptr) {
    box->SetChecked(gCurrentProfile->fullScreen != 0);
  }
  if (auto* box = dynamic_cast<sObjCheck*>(FindObject(scene, kCheckOwnCursors)); box != nullptr) {
    // Shows the global option in force, while the full-screen box above shows the profile's value.
    box->SetChecked(gOptCustomCursors);
  }
}

void CDialogOptions::OnValueChanged(std::string progressName, float) {
  if (gCurrentProfile == nullptr) {
    return;
  }
  if (progressName == "progSound" && soundSlider != nullptr) {
    // The value is read from the slider itself; the handler's float argument is ignored.
    gCurrentProfile->soundVolume = soundSlider->GetValue();
    gGameApp->SetSfxVolume(gCurrentProfile->soundVolume);
  } else if (progressName == "progMusic" && musicSlider != nullptr) {
    gCurrentProfile->musicVolume = musicSlider->GetValue();
    gGameApp->SetMusicVolume(gCurrentProfile->musicVolume);
  }
}

void CDialogOptions::OnCheckChanged(std::string checkName, int checked) {
  if (gCurrentProfile == nullptr) {
    return;
  }
  if (checkName == kCheckFullScreen) {
    // The global is set before the switch because the call below passes it on, inverted.
    gOptFullScreen = checked != 0;
    gCurrentProfile->fullScreen = checked != 0 ? 1 : 0;
    gGameApp->SwitchScreenMode(!gOptFullScreen, gOptHardware3D, false);
  } else if (checkName == kCheckOwnCursors) {
    gOptCustomCursors = checked != 0;
    gCurrentProfile->customCursors = checked != 0 ? 1 : 0;
    gGameApp->EnableCustomCursors(gOptCustomCursors);
  }
}

} // namespace Kivo
