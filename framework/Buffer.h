// A growable byte buffer written and read bit by bit, least significant bit first; whole bytes,
// 16- and 32-bit values are little-endian. Its layout is the demo file format, so it must not change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kivo {

class Buffer {
public:
  // Strings carry a signed 16-bit length, so longer ones are cut to keep the stream readable.
  static constexpr int kMaxStringLength = 32767;

  Buffer() = default;
  virtual ~Buffer() = default;

  void PutByte(std::uint8_t value);
  void PutBits(std::uint32_t value, int bitCount);
  void PutBool(bool value);
  void PutInt16(std::int16_t value);
  void PutInt32(std::int32_t value);
  void PutString(const std::string& text);
  void PutBytes(const void* data, int count);

  std::uint8_t GetByte();
  std::uint32_t GetBits(int bitCount, bool signExtend);
  bool GetBool();
  std::int16_t GetInt16();
  std::int32_t GetInt32();
  std::string GetString();
  void GetBytes(void* destination, int count);

  const std::uint8_t* Data() const { return bytes.empty() ? nullptr : bytes.data(); }
  int ByteLength() const { return (bitLength + 7) / 8; }
  bool AtEnd() const { return readBitPos >= bitLength; }
  void Rewind() { readBitPos = 0; }
  // Back to a position read before, for a reader that looked at a block meant for another.
  void SeekRead(int bitPos) { readBitPos = bitPos; }
  void Clear();
  void Assign(const void* data, int count);

  int BitLength() const { return bitLength; }
  int ReadBitPos() const { return readBitPos; }
  int WriteBitPos() const { return writeBitPos; }

private:
  void RaiseBitLength() {
    if (bitLength < writeBitPos) {
      bitLength = writeBitPos;
    }
  }

  std::vector<std::uint8_t> bytes;
  std::int32_t bitLength = 0;
  std::int32_t readBitPos = 0;
  std::int32_t writeBitPos = 0;
};

} // namespace Kivo
