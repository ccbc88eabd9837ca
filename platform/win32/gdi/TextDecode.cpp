#include "platform/win32/gdi/TextDecode.h"

#include "platform/win32/Kernel.h"

#include <cstdint>
#include <vector>

namespace gdi {

std::u32string DecodeCodePage(UINT codePage, const char* text, int length) {
  std::u32string result;
  if (text == nullptr || length <= 0) {
    return result;
  }
  std::vector<WCHAR> wide(static_cast<std::size_t>(length));
  int count = MultiByteToWideChar(codePage, 0, text, length, wide.data(), length);
  if (count <= 0) {
    // A code page the kernel cannot read: bytes stand for themselves, so nothing goes missing.
    result.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
      result.push_back(static_cast<std::uint8_t>(text[i]));
    }
    return result;
  }
  result.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    result.push_back(static_cast<char32_t>(wide[static_cast<std::size_t>(i)]));
  }
  return result;
}

} // namespace gdi
