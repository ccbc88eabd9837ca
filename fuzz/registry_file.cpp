// Parses the input as the registry file; what parses must come back unchanged through a write.
#include "platform/win32/registry/RegistryTree.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  KivoRegistry::Tree tree;
  std::string error;
  if (!KivoRegistry::Parse(text, tree, error)) {
    return 0;
  }
  const std::string written = KivoRegistry::Serialize(tree);
  KivoRegistry::Tree again;
  if (!KivoRegistry::Parse(written, again, error) || KivoRegistry::Serialize(again) != written) {
    __builtin_trap();
  }
  return 0;
}
