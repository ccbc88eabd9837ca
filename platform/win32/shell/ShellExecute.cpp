// Opening web addresses in the user's browser; nothing else is ever started.
#include "platform/win32/Shell.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The prefix must be in lower case, since only the text is folded. A text shorter than the prefix
// stops at its terminating zero, which matches no prefix character.
bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    const char c = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text + 32) : *text;
    if (c != *prefix) {
      return false;
    }
  }
  return true;
}

// Forks twice so the browser is no child of ours, and learns through a close-on-exec pipe whether
// the program could be started at all.
bool LaunchXdgOpen(const char* address) {
  const char* const argv[] = {"xdg-open", address, nullptr};
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    close(report[0]);
    setsid();
    const pid_t grandchild = fork();
    if (grandchild != 0) {
      // The middle process exits at once, so the parent's waitpid is brief and the orphaned
      // grandchild is adopted elsewhere. _exit skips the exit handlers and stdio buffers inherited
      // from the parent.
      _exit(grandchild < 0 ? 1 : 0);
    }
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
    }
    execvp(argv[0], const_cast<char* const*>(argv));
    // Reached only when execvp failed; a successful start closes the pipe without a byte being
    // written.
    const int error = errno;
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  // The parent must give up its own write end, or the read below would never see the end of the
  // pipe.
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // Zero bytes read means the program started; an error number in the pipe or a failed second fork
  // means it did not.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

std::atomic<KivoUrlLauncher> gLauncher{&LaunchXdgOpen};

// Any value above 32 means success.
HINSTANCE Result(int code) {
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code));
}

} // namespace

bool KivoIsBrowserUrl(LPCSTR address) {
  if (address == nullptr) {
    return false;
  }
  std::size_t schemeLength = 0;
  if (StartsWithNoCase(address, "http://")) {
    schemeLength = 7;
  } else if (StartsWithNoCase(address, "https://")) {
    schemeLength = 8;
  } else {
    return false;
  }
  const std::size_t length = std::strlen(address);
  if (length == schemeLength || address[schemeLength] == '/') {
    return false;
  }
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(address[i]);
    if (c <= 0x20 || c == 0x7F) {
      return false;
    }
  }
  return true;
}

KivoUrlLauncher KivoSetUrlLauncher(KivoUrlLauncher launcher) {
  // Null puts the default launcher back; the previous one is returned so that the caller can
  // restore it.
  return gLauncher.exchange(launcher != nullptr ? launcher : &LaunchXdgOpen);
}

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR, INT) {
  if (file == nullptr || *file == '\0') {
    return Result(SE_ERR_FNF);
  }
  const bool defaultVerb = operation == nullptr || *operation == '\0';
  // The length test turns the prefix match into a full comparison: "OPEN" passes, "opened" does
  // not.
  if (!defaultVerb && !(std::strlen(operation) == 4 && StartsWithNoCase(operation, "open"))) {
    return Result(SE_ERR_ACCESSDENIED);
  }
  if ((parameters != nullptr && *parameters != '\0') || !KivoIsBrowserUrl(file)) {
    return Result(SE_ERR_ACCESSDENIED);
  }
  if (!gLauncher.load()(file)) {
    return Result(SE_ERR_NOASSOC);
  }
  return Result(42);
}
