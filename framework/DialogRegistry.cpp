// Open dialogs by id with their modal layers, web addresses, the product version and loading progress.
#include "framework/KivoAppBase.h"

#include "framework/Dialog.h"
#include "framework/WidgetManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Kivo {

Dialog* KivoAppBase::NewDialog(int dialogId, bool modal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode) {
  return new Dialog(nullptr, nullptr, dialogId, modal, header, lines, footer, buttonMode);
}

Dialog* KivoAppBase::ShowDialog(int dialogId, bool modal, const std::string& header, const std::string& lines,
                                const std::string& footer, int buttonMode) {
  // Whatever holds this id is closed before its replacement is built.
  CloseDialog(dialogId);
  Dialog* dialog = NewDialog(dialogId, modal, header, lines, footer, buttonMode);
  AddDialogWithId(dialogId, dialog);
  return dialog;
}

Dialog* KivoAppBase::GetDialog(int dialogId) {
  auto it = dialogMap.find(dialogId);
  return it == dialogMap.end() ? nullptr : it->second;
}

void KivoAppBase::AddDialog(Dialog* dialog) {
  AddDialogWithId(dialog->mId, dialog);
}

void KivoAppBase::AddDialogWithId(int dialogId, Dialog* dialog) {
  if (GetDialog(dialogId) == dialog) {
    // Closing it first would delete the very dialog being registered.
    return;
  }
  CloseDialog(dialogId);
  // A width of 0 means the dialog has not been laid out yet. In an 800 by 600 application it
  // becomes 400 wide at x 200, y 120; the height is asked for last because it depends on the
  // width. A dialog that already has a width keeps its own placement.
  if (dialog->mWidth == 0) {
    int dialogWidth = width / 2;
    int dialogHeight = dialog->GetPreferredHeight(dialogWidth);
    dialog->Resize((width - dialogWidth) / 2, height / 5, dialogWidth, dialogHeight);
  }
  dialogMap[dialogId] = dialog;
  dialogList.push_back(dialog);
  widgetManager->AddWidget(dialog);
  if (dialog->IsModal()) {
    widgetManager->PushModal(dialog);
    OnModalDialogOpened();
  }
}

bool KivoAppBase::CloseDialogFull(int dialogId, bool removeWidget, bool deleteIt) {
  auto it = dialogMap.find(dialogId);
  if (it == dialogMap.end()) {
    return false;
  }
  Dialog* dialog = it->second;
  // Only a result still at -1 becomes 0 on closing; any other value is kept.
  if (dialog->mResult == -1) {
    dialog->mResult = 0;
  }
  // Both registry entries go before the widget manager and the modal hook are called, so a lookup
  // of this id from there no longer finds the closing dialog.
  dialogList.remove(dialog);
  dialogMap.erase(it);
  // Deleting implies removal, otherwise the widget manager would be left with a pointer to a
  // dialog queued for deletion.
  if (removeWidget || deleteIt) {
    widgetManager->RemoveWidget(dialog);
  }
  if (dialog->IsModal()) {
    OnModalDialogClosed();
    widgetManager->PopModal(dialog);
  }
  // The dialog is still used by the steps above, so this comes last. With deleteIt false the
  // object survives and its disposal is up to the caller.
  if (deleteIt) {
    DeferDelete(dialog);
  }
  return true;
}

bool KivoAppBase::CloseDialog(int dialogId) {
  return CloseDialogFull(dialogId, true, true);
}

// Goes by the dialog's own mId, so the dialog must have been registered under that id.
bool KivoAppBase::CloseDialogObject(Dialog* dialog) {
  return CloseDialog(dialog->mId);
}

int KivoAppBase::DialogCount() {
  return static_cast<int>(dialogMap.size());
}

// Folds a dialog's two standard buttons into application button ids: for dialog 5, button 1000
// becomes 2005 and button 1001 becomes 3005. Other buttons are ignored. Dialog ids from 0 to 999
// keep the two ranges apart.
void KivoAppBase::OnDialogButtonDown(int dialogId, int buttonId) {
  if (buttonId == 1000) {
    OnButtonDown(dialogId + 2000);
  } else if (buttonId == 1001) {
    OnButtonDown(dialogId + 3000);
  }
}

void KivoAppBase::OnDialogButtonClicked(int dialogId, int buttonId) {
  if (buttonId == 1000) {
    OnButtonClicked(dialogId + 2000);
  } else if (buttonId == 1001) {
    OnButtonClicked(dialogId + 3000);
  }
}

bool KivoAppBase::OpenUrlInBrowser(const std::string& address, bool quitAfter) {
  // A repeated request for the address already pending launches nothing, and its quitAfter is
  // ignored.
  if (urlPending && pendingUrl == address) {
    return true;
  }
  quitAfterUrl = quitAfter;
  urlPending = true;
  pendingUrl = address;
  urlTime = GetTickCount();
  HINSTANCE result = ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecute reports success with a value above 32; smaller values are error codes.
  if (reinterpret_cast<INT_PTR>(result) > 32) {
    return true;
  }
  OnUrlOpenTimedOut(address);
  return false;
}

void KivoAppBase::OnUrlOpenTimedOut(const std::string&) {
  urlPending = false;
}

void KivoAppBase::OnUrlOpenConfirmed(const std::string&) {
  urlPending = false;
  if (quitAfterUrl) {
    ShutdownApp();
  }
}

std::string KivoAppBase::GetProductVersion(const std::string& path) {
  // The flag is set before the lookup, so a failed lookup is not tried again on later calls.
  if (!versionFunctionsLooked) {
    versionFunctionsLooked = true;
    if (versionModule != nullptr) {
      getFileVersionInfoSize = reinterpret_cast<GetFileVersionInfoSizeFn>(
          GetProcAddress(versionModule, "GetFileVersionInfoSizeA"));
      getFileVersionInfo =
          reinterpret_cast<GetFileVersionInfoFn>(GetProcAddress(versionModule, "GetFileVersionInfoA"));
      verQueryValue = reinterpret_cast<VerQueryValueFn>(GetProcAddress(versionModule, "VerQueryValueA"));
    }
  }
  if (getFileVersionInfoSize == nullptr || getFileVersionInfo == nullptr || verQueryValue == nullptr) {
    return {};
  }
  DWORD handle = 0;
  DWORD size = getFileVersionInfoSize(path.c_str(), &handle);
  if (size == 0) {
    return {};
  }
  std::vector<BYTE> info(size);
  if (!getFileVersionInfo(path.c_str(), 0, size, info.data())) {
    return {};
  }
  // The block names are language 0409, US English, with code page 04B0 (1200, Unicode) or 04E4
  // (1252, Western). The first one present wins.
  for (const char* query :
       {"\\StringFileInfo\\040904B0\\ProductVersion", "\\StringFileInfo\\040904E4\\ProductVersion"}) {
    void* value = nullptr;
    UINT length = 0;
    if (verQueryValue(info.data(), query, &value, &length) && value != nullptr) {
      const char* text = static_cast<const char*>(value);
      // The value points into the local info block, so it is copied out before that block goes.
      // The length bounds the scan in case no terminator is found.
      return std::string(text, strnlen(text, length));
    }
  }
  return {};
}

double KivoAppBase::LoadingProgress() {
  if (loadingNoticed) {
    return 1.0;
  }
  if (!loadingStarted || expectedLoadingTasks == 0) {
    return 0.0;
  }
  // The cast keeps the fraction, so 3 of 4 tasks give 0.75 and not 0; the cap covers more tasks
  // completing than were expected.
  return std::min(1.0, static_cast<double>(completedLoadingTasks) / expectedLoadingTasks);
}

} // namespace Kivo
