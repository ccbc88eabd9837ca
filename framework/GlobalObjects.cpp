#include "framework/GlobalObjects.h"

#include "framework/Buffer.h"
#include "framework/CrashReport.h"
#include "platform/win32/Windows.h"
#include "resources/PakFile.h"

#include <cstdio>
#include <vector>

namespace Kivo {

std::string DialogYesLabel = "YES";
std::string DialogNoLabel = "NO";
std::string DialogOkLabel = "OK";
std::string DialogCancelLabel = "CANCEL";

std::string CrashAttachmentName;
bool CrashAttachmentWanted = false;

namespace {

// Crashes before the entry point and after it are reported too.
struct CrashHandlerInstallation {
  CrashHandlerInstallation() { InstallCrashHandler(); }
  ~CrashHandlerInstallation() { RemoveCrashHandler(); }
};
const CrashHandlerInstallation gCrashHandlerInstallation;

} // namespace

bool LoadCrashAttachment(Buffer& buffer) {
  // Through the pack layer, so an attachment inside a mounted pack is found too.
  PakFile* file = PakFileOpen(CrashAttachmentName.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  PakFileSeek(file, 0, SEEK_END);
  long size = PakFileTell(file);
  PakFileSeek(file, 0, SEEK_SET);
  std::vector<unsigned char> block(size > 0 ? static_cast<size_t>(size) : 0);
  size_t read = block.empty() ? 0 : PakFileRead(block.data(), 1, block.size(), file);
  PakFileClose(file);
  buffer.Clear();
  buffer.Assign(block.data(), static_cast<int>(read));
  return true;
}

} // namespace Kivo
