// Sun AU files: 8-bit mu-law (played as 16-bit) and 8-bit linear.
#include "audio/DSoundManager.h"
#include "audio/SoundFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Kivo {

namespace {

// The seven low bits hold the loudness inverted, so higher codes are quieter: 255 and 127 both
// give 0, while 128 gives 31616 and 0 gives -31616. Each row of 16 codes doubles the step of the
// row above it, from 2 up to 256, and the rows join without a jump (240 gives 30, 239 gives 32).
std::int16_t ExpandMuLaw(std::uint8_t b) {
  int sign = b >= 128 ? 1 : -1;
  int c = b | 128;
  int v;
  if (c >= 240) {
    v = (255 - c) * 2;
  } else if (c >= 224) {
    v = (247 - c) * 4;
  } else if (c >= 208) {
    v = (235 - c) * 8;
  } else if (c >= 192) {
    v = (221 - c) * 16;
  } else if (c >= 176) {
    v = (206 - c) * 32;
  } else if (c >= 160) {
    v = 12192 - 64 * c;
  } else if (c >= 144) {
    v = 22368 - 128 * c;
  } else {
    // The loudest code (c = 128) continues its row instead of dropping to a near-silent click.
    v = 40672 - 256 * c;
  }
  // The largest v is 7904, and 7904 * 4 = 31616 still fits in 16 bits.
  return static_cast<std::int16_t>(sign * v * 4);
}

} // namespace

bool DSoundManager::LoadAuFile(unsigned id, const std::string& path) {
  if (id >= kSlotCount) {
    return false;
  }
  SoundFile file(path);
  if (!file.IsOpen() || !file.ReadTag(".snd")) {
    return false;
  }
  std::uint32_t offset = 0, size = 0, encoding = 0, rate = 0, channels = 0;
  if (!file.ReadU32BigEndian(offset) || !file.ReadU32BigEndian(size) || !file.ReadU32BigEndian(encoding) ||
      !file.ReadU32BigEndian(rate) || !file.ReadU32BigEndian(channels)) {
    return false;
  }
  // The tag and the five fields take 24 bytes, so a smaller offset would point back into the
  // header. Checking against the file size here also keeps the subtraction below from wrapping.
  if (offset < 24 || offset > file.Size() || !file.Seek(offset)) {
    return false;
  }
  std::uint64_t available = file.Size() - offset;
  if (size == 0xFFFFFFFFu) {
    size = static_cast<std::uint32_t>(std::min<std::uint64_t>(available, kMaxSoundBytes)); // unknown size
  }
  if (size > available) {
    return false;
  }
  int bits;
  if (encoding == 1) {
    bits = 16;
  } else if (encoding == 2) {
    bits = 8;
  } else {
    return false;
  }
  // Mu-law doubles in size when expanded, so 1000 file bytes need a 2000-byte buffer. The product
  // is formed in 64 bits so that a huge size cannot wrap past the limit check.
  std::uint64_t bytes = static_cast<std::uint64_t>(bits) * size / 8;
  if (bytes > kMaxSoundBytes || channels > 2) {
    return false;
  }
  // Zero channels, an empty body or an odd rate are refused inside this call, which returns null.
  IDirectSoundBuffer* buffer =
      CreateSlotBuffer(static_cast<int>(channels), rate, bits, static_cast<std::uint32_t>(bytes));
  if (buffer == nullptr) {
    return false;
  }
  void* part1 = nullptr;
  void* part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  if (FAILED(buffer->Lock(0, static_cast<DWORD>(bytes), &part1, &bytes1, &part2, &bytes2, 0)) ||
      bytes1 < bytes) {
    buffer->Release();
    return false;
  }
  std::vector<std::uint8_t> samples(size);
  std::size_t read = file.Read(samples.data(), size);
  file.Close();
  if (encoding == 1) {
    auto* out = static_cast<std::uint8_t*>(part1);
    for (std::size_t i = 0; i < size; ++i) {
      auto sample = static_cast<std::uint16_t>(ExpandMuLaw(samples[i]));
      // PCM in the buffer is little-endian, so the low byte goes first.
      out[2 * i] = static_cast<std::uint8_t>(sample & 0xFF);
      out[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
    }
  } else {
    // The file's samples are signed; the buffer plays bytes as unsigned around 128.
    auto* out = static_cast<std::uint8_t*>(part1);
    for (std::size_t i = 0; i < size; ++i) {
      // Flipping the top bit adds 128: silence 0x00 becomes 0x80 and the lowest value 0x80 becomes
      // 0x00.
      out[i] = static_cast<std::uint8_t>(samples[i] ^ 0x80);
    }
  }
  // Unlock is tested first so that it runs even after a short read.
  if (FAILED(buffer->Unlock(part1, bytes1, part2, bytes2)) || read != size) {
    buffer->Release();
    return false;
  }
  StoreSlot(id, buffer, static_cast<std::uint32_t>(bytes));
  return true;
}

} // namespace Kivo
