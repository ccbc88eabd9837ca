#include "framework/CrashWindows.h"

#include "framework/HttpTransfer.h"

namespace Kivo {

std::string crashServerAddress;

HTTPTransfer& CrashTransfer() {
  static HTTPTransfer transfer;
  return transfer;
}

} // namespace Kivo
