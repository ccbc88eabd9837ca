#include "framework/GlobalObjects.h"

#include "framework/Buffer.h"
#include "platform/win32/Windows.h"

#include <cstdio>
#include <vector>

namespace Kivo {

std::string DialogYesLabel = "YES";
std::string DialogNoLabel = "NO";
std::string DialogOkLabel = "OK";
std::string DialogCancelLabel = "CANCEL";

std::string CrashAttachmentName;
bool CrashAttachmentWanted = false;

bool LoadCrashAttachment(Buffer& buffer) {
  std::FILE* file = KivoFileOpen(CrashAttachmentName.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  std::vector<unsigned char> block(size > 0 ? static_cast<size_t>(size) : 0);
  size_t read = block.empty() ? 0 : std::fread(block.data(), 1, block.size(), file);
  std::fclose(file);
  buffer.Clear();
  buffer.Assign(block.data(), static_cast<int>(read));
  return true;
}

} // namespace Kivo
