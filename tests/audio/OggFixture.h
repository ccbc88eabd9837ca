// A tiny Ogg Vorbis file built bit by bit: one codebook, a floor that marks every channel unused,
// so each audio packet is a single byte and decodes to silence. There is no encoder on the build
// machine, so this is how the reader meets a stream the library accepts.
#pragma once

#include "SoundFixtures.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace SoundTest {

class BitWriter {
public:
  // Vorbis packs from the lowest bit of each byte up.
  void Write(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (mBit == 0) {
        mBytes.push_back(0);
      }
      if ((value >> i) & 1u) {
        mBytes.back() = static_cast<std::uint8_t>(mBytes.back() | (1u << mBit));
      }
      mBit = (mBit + 1) % 8;
    }
  }
  void WriteBytes(const std::string& text) {
    for (char c : text) {
      Write(static_cast<std::uint8_t>(c), 8);
    }
  }
  Bytes Take() { return mBytes; }

private:
  Bytes mBytes;
  int mBit = 0;
};

inline std::uint32_t OggCrc(const Bytes& page) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) {
        r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      }
      t[i] = r;
    }
    return t;
  }();
  std::uint32_t crc = 0;
  for (std::uint8_t b : page) {
    crc = (crc << 8) ^ table[((crc >> 24) ^ b) & 0xFF];
  }
  return crc;
}

inline Bytes OggPage(const std::vector<Bytes>& packets, std::uint8_t flags, std::uint64_t granule,
                     std::uint32_t sequence) {
  Bytes lacing;
  Bytes body;
  for (const Bytes& packet : packets) {
    std::size_t size = packet.size();
    while (size >= 255) {
      lacing.push_back(255);
      size -= 255;
    }
    lacing.push_back(static_cast<std::uint8_t>(size));
    body.insert(body.end(), packet.begin(), packet.end());
  }
  Bytes page;
  PutTag(page, "OggS");
  page.push_back(0);
  page.push_back(flags);
  Put32(page, static_cast<std::uint32_t>(granule));
  Put32(page, static_cast<std::uint32_t>(granule >> 32));
  Put32(page, 0x4B49564F); // serial
  Put32(page, sequence);
  Put32(page, 0); // checksum, filled below
  page.push_back(static_cast<std::uint8_t>(lacing.size()));
  page.insert(page.end(), lacing.begin(), lacing.end());
  page.insert(page.end(), body.begin(), body.end());
  std::uint32_t crc = OggCrc(page);
  for (int i = 0; i < 4; ++i) {
    page[22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  return page;
}

// Blocks of 256 samples; `audioPackets` packets give (audioPackets - 1) * 128 samples per channel.
// The last page claims `claimedSamples` (the true count when 0).
inline Bytes MakeSilentOgg(int channels, std::uint32_t rate, int audioPackets,
                           std::uint64_t claimedSamples = 0) {
  BitWriter id;
  id.Write(1, 8);
  id.WriteBytes("vorbis");
  id.Write(0, 32);
  id.Write(static_cast<std::uint32_t>(channels), 8);
  id.Write(rate, 32);
  id.Write(0, 32);
  id.Write(64000, 32);
  id.Write(0, 32);
  id.Write(8, 4); // blocksize 0: 256
  id.Write(8, 4); // blocksize 1: 256
  id.Write(1, 1);

  BitWriter comment;
  comment.Write(3, 8);
  comment.WriteBytes("vorbis");
  comment.Write(4, 32);
  comment.WriteBytes("test");
  comment.Write(0, 32);
  comment.Write(1, 1);

  BitWriter setup;
  setup.Write(5, 8);
  setup.WriteBytes("vorbis");
  setup.Write(0, 8); // one codebook
  setup.Write(0x564342, 24);
  setup.Write(1, 16); // dimensions
  setup.Write(2, 24); // entries
  setup.Write(0, 1);  // not ordered
  setup.Write(0, 1);  // not sparse
  setup.Write(0, 5);  // length 1
  setup.Write(0, 5);  // length 1
  setup.Write(0, 4);  // no lookup
  setup.Write(0, 6);  // one time transform
  setup.Write(0, 16);
  setup.Write(0, 6);    // one floor
  setup.Write(1, 16);   // floor type 1
  setup.Write(0, 5);    // no partitions
  setup.Write(0, 2);    // multiplier 1
  setup.Write(7, 4);    // range bits
  setup.Write(0, 6);    // one residue
  setup.Write(0, 16);   // residue type 0
  setup.Write(0, 24);   // begin
  setup.Write(128, 24); // end
  setup.Write(31, 24);  // partition size 32
  setup.Write(0, 6);    // one classification
  setup.Write(0, 8);    // class book
  setup.Write(0, 3);    // no cascade
  setup.Write(0, 1);
  setup.Write(0, 6);  // one mapping
  setup.Write(0, 16); // mapping type 0
  setup.Write(0, 1);  // one submap
  setup.Write(0, 1);  // no coupling
  setup.Write(0, 2);
  setup.Write(0, 8); // submap: time
  setup.Write(0, 8); // floor 0
  setup.Write(0, 8); // residue 0
  setup.Write(0, 6); // one mode
  setup.Write(0, 1); // short blocks
  setup.Write(0, 16);
  setup.Write(0, 16);
  setup.Write(0, 8); // mapping 0
  setup.Write(1, 1); // framing

  std::vector<Bytes> audio;
  for (int i = 0; i < audioPackets; ++i) {
    BitWriter packet;
    packet.Write(0, 1); // audio
    for (int c = 0; c < channels; ++c) {
      packet.Write(0, 1); // floor unused: silence
    }
    audio.push_back(packet.Take());
  }
  // Two audio pages, so the stream's start is known from the first and the last can overstate.
  std::size_t half = audio.size() / 2;
  std::vector<Bytes> first(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(half));
  std::vector<Bytes> rest(audio.begin() + static_cast<std::ptrdiff_t>(half), audio.end());
  std::uint64_t firstSamples = half > 0 ? (half - 1) * 128 : 0;
  std::uint64_t samples =
      claimedSamples != 0 ? claimedSamples : static_cast<std::uint64_t>(audioPackets - 1) * 128;
  Bytes file = OggPage({id.Take()}, 0x02, 0, 0);
  for (const Bytes& page : {OggPage({comment.Take(), setup.Take()}, 0x00, 0, 1),
                            OggPage(first, 0x00, firstSamples, 2), OggPage(rest, 0x04, samples, 3)}) {
    file.insert(file.end(), page.begin(), page.end());
  }
  return file;
}

} // namespace SoundTest
