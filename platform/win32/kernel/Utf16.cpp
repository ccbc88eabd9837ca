// UTF-16 data to wchar_t (UTF-32 here) and back.
#include "platform/win32/kernel/Utf16.h"

namespace KivoUtf16 {

namespace {

// The index counts 16-bit units, and the caller must keep it in range. The bytes 3D D8 read as
// 0xD83D in little-endian order.
std::uint32_t UnitAt(const std::uint8_t* bytes, std::size_t index, ByteOrder order) {
  const std::uint32_t first = bytes[index * 2];
  const std::uint32_t second = bytes[index * 2 + 1];
  return order == ByteOrder::LittleEndian ? (first | (second << 8)) : ((first << 8) | second);
}

void PutUnit(std::vector<std::uint8_t>& out, std::uint32_t unit, ByteOrder order) {
  const auto low = static_cast<std::uint8_t>(unit & 0xFF);
  const auto high = static_cast<std::uint8_t>((unit >> 8) & 0xFF);
  if (order == ByteOrder::LittleEndian) {
    out.push_back(low);
    out.push_back(high);
  } else {
    out.push_back(high);
    out.push_back(low);
  }
}

} // namespace

std::wstring Decode(const void* bytes, std::size_t byteCount, ByteOrder order) {
  std::wstring text;
  if (bytes == nullptr) {
    return text;
  }
  const auto* data = static_cast<const std::uint8_t*>(bytes);
  const std::size_t units = byteCount / 2;
  text.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t unit = UnitAt(data, i, order);
    // A high surrogate in the last unit has no partner to read, so it falls through and is kept
    // alone.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
      const std::uint32_t next = UnitAt(data, i + 1, order);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    text += static_cast<wchar_t>(unit);
  }
  return text;
}

std::vector<std::uint8_t> Encode(std::wstring_view text, ByteOrder order) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 2);
  for (wchar_t character : text) {
    std::uint32_t value = static_cast<std::uint32_t>(character);
    if (value > 0x10FFFF) {
      value = 0xFFFD;
    }
    if (value >= 0x10000) {
      value -= 0x10000;
      // The reverse split: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D and
      // lower bits 0x200 give 0xDE00.
      PutUnit(out, 0xD800 + (value >> 10), order);
      PutUnit(out, 0xDC00 + (value & 0x3FF), order);
    } else {
      // Lone surrogates also pass here unchanged, which keeps the round trip exact.
      PutUnit(out, value, order);
    }
  }
  return out;
}

} // namespace KivoUtf16
