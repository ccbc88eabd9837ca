// The interface through which dialogs report their button events.
#pragma once

namespace Kivo {

class DialogListener {
public:
  virtual ~DialogListener() = default;

  virtual void OnDialogButtonDown(int /*dialogId*/, int /*buttonId*/) {}
  virtual void OnDialogButtonClicked(int /*dialogId*/, int /*buttonId*/) {}
};

} // namespace Kivo
