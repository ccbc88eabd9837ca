// SIGTERM and SIGINT ask the program to close its window, so that it ends in order and keeps its
// settings and progress; a second one ends it at once, for a program that no longer answers.
#include "platform/win32/Kernel.h"

#include <atomic>
#include <csignal>
#include <signal.h>

namespace {

constexpr int kCloseSignals[] = {SIGTERM, SIGINT};

std::atomic<bool> gPending{false};
bool gInstalled = false;
struct sigaction gPrevious[2];

void DefaultAgain() {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int signal : kCloseSignals) {
    sigaction(signal, &fallback, nullptr);
  }
}

void OnCloseSignal(int) {
  gPending.store(true);
  DefaultAgain();
}

} // namespace

void KivoHandleCloseSignals(bool on) {
  if (on == gInstalled) {
    return;
  }
  gPending.store(false);
  if (on) {
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) {
      sigaction(kCloseSignals[i], &action, &gPrevious[i]);
    }
  } else {
    for (int i = 0; i < 2; ++i) {
      sigaction(kCloseSignals[i], &gPrevious[i], nullptr);
    }
  }
  gInstalled = on;
}

bool KivoCloseSignalPending() {
  return gPending.load();
}

void KivoClearCloseSignal() {
  gPending.store(false);
}
