/*
 * Checks the bit stream of Kivo::Buffer, both the bytes it stores and the values it gives back.
 * Puts append at a write position and gets advance a separate read position, so fields must be
 * read in the order and with the widths they were written; the stream does not record them. Bytes
 * copies the stored data without moving the read position, for the tests that fix the layout.
 * Reads that meet the end give zero or the bits that were left instead of failing.
 */
#include "framework/Buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An empty buffer has a null data pointer, which becomes an empty vector here.
std::vector<std::uint8_t> Bytes(const Kivo::Buffer& buffer) {
  const std::uint8_t* data = buffer.Data();
  return data == nullptr ? std::vector<std::uint8_t>()
                         : std::vector<std::uint8_t>(data, data + buffer.ByteLength());
}

TEST(Buffer, EmptyBufferReadsZeros) {
  Kivo::Buffer buffer;
  EXPECT_EQ(buffer.Data(), nullptr);
  EXPECT_EQ(buffer.ByteLength(), 0);
  EXPECT_TRUE(buffer.AtEnd());
  EXPECT_EQ(buffer.GetByte(), 0);
  EXPECT_EQ(buffer.GetBits(7, true), 0u);
  EXPECT_EQ(buffer.GetString(), "");

  // Something is written first, so that Clear has bytes and a write position to reset.
  buffer.PutInt32(-1);
  buffer.Clear();
  EXPECT_EQ(buffer.Data(), nullptr);
  EXPECT_EQ(buffer.ByteLength(), 0);
  EXPECT_EQ(buffer.BitLength(), 0);
  EXPECT_EQ(buffer.WriteBitPos(), 0);
  EXPECT_TRUE(buffer.AtEnd());
}

TEST(Buffer, BitsAreStoredLeastSignificantFirstAcrossByteBoundaries) {
  Kivo::Buffer buffer;
  buffer.PutBits(5, 3);
  buffer.PutByte(0xAB);
  // The 5 fills bits 0 to 2. The low five bits of 0xAB, 01011, move up by three to 0x58 and give
  // 0x5D with the 5; the upper three bits, 101, become 0x05.
  EXPECT_EQ(Bytes(buffer), (std::vector<std::uint8_t>{0x5D, 0x05}));
  EXPECT_EQ(buffer.BitLength(), 11);
  EXPECT_EQ(buffer.ByteLength(), 2);
  EXPECT_EQ(buffer.GetBits(3, false), 5u);
  EXPECT_EQ(buffer.GetByte(), 0xAB);
  EXPECT_TRUE(buffer.AtEnd());
}

TEST(Buffer, SignedFieldsReadBackWithSignExtension) {
  Kivo::Buffer buffer;
  // In six bits -2 is 111110, the same pattern as 62, so the two fields differ only in how they
  // are read.
  buffer.PutBits(static_cast<std::uint32_t>(-2), 6);
  buffer.PutBits(62, 6);
  EXPECT_EQ(static_cast<std::int32_t>(buffer.GetBits(6, true)), -2);
  EXPECT_EQ(buffer.GetBits(6, false), 62u);
  // A 32-bit field and a zero-width field.
  buffer.Clear();
  // Widths 32 and 0 are the limits where a plain shift or mask goes wrong, since shifting a 32-bit
  // value by 32 is undefined in C++.
  buffer.PutBits(0x80000001u, 32);
  buffer.PutBits(1, 0);
  EXPECT_EQ(buffer.BitLength(), 32);
  EXPECT_EQ(buffer.GetBits(32, true), 0x80000001u);
  EXPECT_EQ(buffer.GetBits(0, true), 0u);
}

TEST(Buffer, MultiByteValuesAreLittleEndian) {
  Kivo::Buffer buffer;
  buffer.PutInt32(258);
  buffer.PutInt16(static_cast<std::int16_t>(0xBEEF));
  buffer.PutBool(true);
  buffer.PutBool(false);
  // 258 is 0x0102, so its low byte 0x02 comes first. Each bool takes a whole byte.
  EXPECT_EQ(Bytes(buffer), (std::vector<std::uint8_t>{0x02, 0x01, 0x00, 0x00, 0xEF, 0xBE, 0x01, 0x00}));
  EXPECT_EQ(buffer.GetInt32(), 258);
  EXPECT_EQ(buffer.GetInt16(), static_cast<std::int16_t>(0xBEEF));
  EXPECT_TRUE(buffer.GetBool());
  EXPECT_FALSE(buffer.GetBool());
}

TEST(Buffer, UnalignedValuesRoundTrip) {
  Kivo::Buffer buffer;
  // One leading bit pushes the later fields off the byte boundaries, so each of them is split
  // across bytes.
  buffer.PutBits(1, 1);
  buffer.PutInt32(-123456789);
  buffer.PutString("hello");
  buffer.PutInt16(-2);
  buffer.PutBits(3, 2);
  EXPECT_EQ(buffer.GetBits(1, false), 1u);
  EXPECT_EQ(buffer.GetInt32(), -123456789);
  EXPECT_EQ(buffer.GetString(), "hello");
  EXPECT_EQ(buffer.GetInt16(), -2);
  EXPECT_EQ(buffer.GetBits(2, false), 3u);
  EXPECT_TRUE(buffer.AtEnd());
}

TEST(Buffer, StringsAreALengthAndTheirBytes) {
  Kivo::Buffer buffer;
  buffer.PutString("ab");
  buffer.PutString("");
  // The length is 16 bits, low byte first, with no terminator; the empty string is just two zero
  // bytes.
  EXPECT_EQ(Bytes(buffer), (std::vector<std::uint8_t>{0x02, 0x00, 0x61, 0x62, 0x00, 0x00}));
  EXPECT_EQ(buffer.GetString(), "ab");
  EXPECT_EQ(buffer.GetString(), "");
  EXPECT_TRUE(buffer.AtEnd());
}

TEST(Buffer, NegativeStoredLengthReadsAsEmptyAndLeavesTheBytes) {
  // The first two bytes read as 0x8000, which is -32768 in 16 signed bits. Only they are consumed,
  // so the next read finds the x.
  const std::uint8_t stored[] = {0x00, 0x80, 'x', 'y'};
  Kivo::Buffer buffer;
  buffer.Assign(stored, sizeof stored);
  EXPECT_EQ(buffer.GetString(), "");
  EXPECT_EQ(buffer.GetByte(), 'x');
}

TEST(Buffer, OverlongStringIsCutSoTheStreamStaysReadable) {
  Kivo::Buffer buffer;
  const std::string longText(40000, 'q');
  buffer.PutString(longText);
  buffer.PutInt32(77);
  // 32767 is the largest signed 16-bit length. Length and bytes are cut alike, otherwise the 77
  // would be read from the middle of the text.
  EXPECT_EQ(buffer.GetString(), std::string(32767, 'q'));
  EXPECT_EQ(buffer.GetInt32(), 77);
}

TEST(Buffer, ReadsPastTheStoredBytes) {
  Kivo::Buffer buffer;
  buffer.PutBits(0xFFF, 12);
  buffer.GetBits(9, false);
  // An unaligned byte read needs the byte after the current one.
  EXPECT_EQ(buffer.GetByte(), 0);
  // The failed byte read must not move the position, so the three remaining bits can still be
  // read.
  EXPECT_EQ(buffer.ReadBitPos(), 9);
  EXPECT_EQ(buffer.GetBits(3, false), 7u);
  EXPECT_EQ(buffer.GetInt32(), 0);

  // A field cut off by the end keeps the bits it got; the sign comes from the last bit read.
  buffer.Clear();
  buffer.PutBits(0xFFFF, 16);
  buffer.GetBits(12, false);
  // Four one bits are left of the eight asked for, giving 0x0F. The last of them is a one, so the
  // sign fills bits 8 and up, while bits 4 to 7 stay zero.
  EXPECT_EQ(buffer.GetBits(8, true), 0xFFFFFF0Fu);
  EXPECT_EQ(buffer.ReadBitPos(), 16);
}

TEST(Buffer, AssignReplacesTheBytesButNotThePositions) {
  const std::uint8_t stored[] = {0x34, 0x12, 0x56};
  Kivo::Buffer buffer;
  buffer.Assign(stored, 3);
  EXPECT_EQ(buffer.BitLength(), 24);
  EXPECT_EQ(buffer.ReadBitPos(), 0);
  // The write position stays 0 although 24 bits are stored; the end of reading follows the stored
  // length, not this position.
  EXPECT_EQ(buffer.WriteBitPos(), 0);
  EXPECT_EQ(buffer.GetInt16(), 0x1234);
  EXPECT_FALSE(buffer.AtEnd());
  EXPECT_EQ(buffer.GetByte(), 0x56);
  EXPECT_TRUE(buffer.AtEnd());
}

TEST(Buffer, RewindReadsAgainWhileWritingGoesOn) {
  Kivo::Buffer buffer;
  buffer.PutInt16(7);
  EXPECT_EQ(buffer.GetInt16(), 7);
  buffer.PutInt16(8);
  EXPECT_EQ(buffer.GetInt16(), 8);
  // Only the read position goes back. The write position stays at 32, after two 16-bit values.
  buffer.Rewind();
  EXPECT_EQ(buffer.GetInt16(), 7);
  EXPECT_EQ(buffer.GetInt16(), 8);
  EXPECT_EQ(buffer.WriteBitPos(), 32);
}

} // namespace
