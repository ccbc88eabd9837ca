/*
 * Packs values into a byte vector at any bit position and unpacks them again. The writers all end
 * in PutByte or PutBits, which advance writeBitPos and then raise bitLength; the readers end in
 * GetByte or GetBits, which advance readBitPos. Nothing in the stream marks a value's type, so a
 * reader must ask for the same kinds of value in the same order as they were written.
 */
#include "framework/Buffer.h"

#include <algorithm>

namespace Kivo {

// Off a byte boundary the value is split over two bytes: 0xFF written at bit 3 puts 0xF8 into the
// last byte and 0x07 into a new one.
void Buffer::PutByte(std::uint8_t value) {
  const int shift = writeBitPos % 8;
  if (shift == 0) {
    bytes.push_back(value);
  } else {
    bytes.back() |= static_cast<std::uint8_t>(value << shift);
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 - shift)));
  }
  writeBitPos += 8;
  RaiseBitLength();
}

void Buffer::PutBits(std::uint32_t value, int bitCount) {
  for (int i = 0; i < bitCount; ++i) {
    // A zero byte is added on reaching each boundary, so the loop only has to set the one bits.
    if (writeBitPos % 8 == 0) {
      bytes.push_back(0);
    }
    if ((value >> i) & 1u) {
      bytes[writeBitPos / 8] |= static_cast<std::uint8_t>(1u << (writeBitPos % 8));
    }
    ++writeBitPos;
  }
  RaiseBitLength();
}

void Buffer::PutBool(bool value) {
  PutByte(value ? 1 : 0);
}

void Buffer::PutInt16(std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  PutByte(static_cast<std::uint8_t>(bits & 0xFF));
  PutByte(static_cast<std::uint8_t>(bits >> 8));
}

void Buffer::PutInt32(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) {
    PutByte(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
  }
}

void Buffer::PutString(const std::string& text) {
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), kMaxStringLength));
  PutInt16(static_cast<std::int16_t>(length));
  PutBytes(text.data(), length);
}

void Buffer::PutBytes(const void* data, int count) {
  const auto* source = static_cast<const std::uint8_t*>(data);
  for (int i = 0; i < count; ++i) {
    PutByte(source[i]);
  }
}

std::uint8_t Buffer::GetByte() {
  const int stored = static_cast<int>(bytes.size());
  // Rounding up demands the second byte of an unaligned read: at bit 3 with one byte stored, (3 +
  // 7) / 8 = 1, so the result is 0 and the position stays.
  if ((readBitPos + 7) / 8 >= stored) {
    return 0;
  }
  const int index = readBitPos / 8;
  const int shift = readBitPos % 8;
  std::uint8_t result = bytes[index];
  if (shift != 0) {
    result = static_cast<std::uint8_t>((bytes[index] >> shift) | (bytes[index + 1] << (8 - shift)));
  }
  readBitPos += 8;
  return result;
}

std::uint32_t Buffer::GetBits(int bitCount, bool signExtend) {
  const int stored = static_cast<int>(bytes.size());
  std::uint32_t result = 0;
  std::uint32_t lastBit = 0;
  for (int i = 0; i < bitCount; ++i) {
    if (readBitPos / 8 >= stored) {
      break;
    }
    lastBit = (bytes[readBitPos / 8] >> (readBitPos % 8)) & 1u;
    if (lastBit) {
      result |= 1u << i;
    }
    ++readBitPos;
  }
  // The last bit read is the sign: 3 bits 101 give 5, extended to 0xFFFFFFFD, which is -3. A count
  // of 32 is left out because shifting by the full width is undefined.
  if (signExtend && lastBit && bitCount < 32) {
    result |= ~0u << bitCount;
  }
  return result;
}

bool Buffer::GetBool() {
  return GetByte() != 0;
}

std::int16_t Buffer::GetInt16() {
  // Separate statements fix the order of the two reads, which a single expression would leave
  // open.
  const std::uint16_t low = GetByte();
  const std::uint16_t high = GetByte();
  return static_cast<std::int16_t>(low | (high << 8));
}

std::int32_t Buffer::GetInt32() {
  std::uint32_t value = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    value |= static_cast<std::uint32_t>(GetByte()) << shift;
  }
  return static_cast<std::int32_t>(value);
}

std::string Buffer::GetString() {
  const int length = GetInt16();
  std::string text;
  // A zero or negative length gives an empty string and reads nothing further.
  if (length > 0) {
    text.reserve(length);
    for (int i = 0; i < length; ++i) {
      text.push_back(static_cast<char>(GetByte()));
    }
  }
  return text;
}

void Buffer::GetBytes(void* destination, int count) {
  auto* target = static_cast<std::uint8_t*>(destination);
  for (int i = 0; i < count; ++i) {
    target[i] = GetByte();
  }
}

void Buffer::Clear() {
  bytes.clear();
  bitLength = 0;
  readBitPos = 0;
  writeBitPos = 0;
}

// Keeps the read position, so a buffer that was read before needs Rewind or Clear to be read from
// the start.
void Buffer::Assign(const void* data, int count) {
  const auto* source = static_cast<const std::uint8_t*>(data);
  bytes.assign(source, source + count);
  bitLength = 8 * count;
}

} // namespace Kivo
