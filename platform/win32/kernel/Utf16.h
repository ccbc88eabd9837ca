// UTF-16 byte data (text files, wide registry values) to wchar_t text and back. Surrogate pairs
// join into one character; a lone surrogate is kept as it is, so that data survives a round trip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace KivoUtf16 {

enum class ByteOrder { LittleEndian, BigEndian };

// An odd trailing byte is ignored.
std::wstring Decode(const void* bytes, std::size_t byteCount, ByteOrder order = ByteOrder::LittleEndian);
// Characters above U+10FFFF become U+FFFD.
std::vector<std::uint8_t> Encode(std::wstring_view text, ByteOrder order = ByteOrder::LittleEndian);

} // namespace KivoUtf16
