// PCM WAV streams (8 or 16 bits, mono or stereo), read from the file as they play.
#include "platform/music/MusicDecoder.h"
#include "platform/win32/Windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Kivo::Music {

namespace {

// Builds the value from the highest byte down, whatever the machine's byte order: 44 AC 00 00
// gives 0xAC44, or 44100.
std::uint32_t Little(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | p[i];
  }
  return value;
}

class WavDecoder : public Decoder {
public:
  // Takes ownership of the file, which must not be null: the destructor closes it, also after a
  // failed Open.
  explicit WavDecoder(std::FILE* file) : mFile(file) {}
  ~WavDecoder() override { std::fclose(mFile); }

  bool Open(OpenError& error) {
    error = OpenError::Format;
    unsigned char header[12];
    if (std::fread(header, 1, 12, mFile) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0) {
      return false;
    }
    if (fseeko(mFile, 0, SEEK_END) != 0) {
      return false;
    }
    const off_t fileSize = ftello(mFile);
    off_t at = 12;
    int format = 0, bits = 0;
    std::uint32_t rate = 0;
    // Walks the chunks that follow the 12-byte RIFF header. The walk stops at the first data
    // chunk, so fmt has to come before it; otherwise format is still 0 and the file is refused
    // below.
    while (at + 8 <= fileSize) {
      unsigned char chunk[8];
      if (fseeko(mFile, at, SEEK_SET) != 0 || std::fread(chunk, 1, 8, mFile) != 8) {
        return false;
      }
      const std::uint32_t size = Little(chunk + 4, 4);
      const off_t body = at + 8;
      // A size running past the end is cut to what the file holds, so a truncated song still plays
      // to its last whole frame.
      const off_t available = std::min<off_t>(size, fileSize - body);
      if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
        unsigned char fmt[16];
        if (std::fread(fmt, 1, 16, mFile) != 16) {
          return false;
        }
        format = static_cast<int>(Little(fmt, 2));
        mChannels = static_cast<int>(Little(fmt + 2, 2));
        rate = Little(fmt + 4, 4);
        bits = static_cast<int>(Little(fmt + 14, 2));
      } else if (std::memcmp(chunk, "data", 4) == 0) {
        mDataStart = body;
        mDataBytes = static_cast<std::uint64_t>(available);
        break;
      }
      // Chunks are padded to an even length: a 5-byte chunk at 12 has its body at 20 and the next
      // chunk at 26.
      at = body + available + (size & 1u);
    }
    // Format 1 is plain PCM. mDataStart is still -1 when no data chunk was found.
    if (format != 1 || (mChannels != 1 && mChannels != 2) || (bits != 8 && bits != 16) || rate == 0 ||
        rate > 192000 || mDataStart < 0) {
      return false;
    }
    mRate = static_cast<int>(rate);
    mSampleBytes = bits / 8;
    mFrameBytes = static_cast<std::size_t>(mSampleBytes * mChannels);
    // The division drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames.
    mFrames = mDataBytes / mFrameBytes;
    error = OpenError::None;
    return Seek(0);
  }

  std::size_t Read(std::int16_t* out, std::size_t frames) override {
    // Seek and the shortening below keep mPosition from exceeding mFrames; otherwise this unsigned
    // subtraction would wrap.
    frames = static_cast<std::size_t>(std::min<std::uint64_t>(frames, mFrames - mPosition));
    std::size_t done = 0;
    unsigned char bytes[4096];
    while (done < frames) {
      const std::size_t count = std::min(frames - done, sizeof(bytes) / mFrameBytes);
      const std::size_t got = std::fread(bytes, mFrameBytes, count, mFile);
      const std::size_t samples = got * static_cast<std::size_t>(mChannels);
      std::int16_t* target = out + done * static_cast<std::size_t>(mChannels);
      for (std::size_t i = 0; i < samples; ++i) {
        // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512. 16-bit ones are already signed, so 65535 turns into -1.
        target[i] = mSampleBytes == 1 ? static_cast<std::int16_t>((bytes[i] - 128) * 256)
                                      : static_cast<std::int16_t>(Little(bytes + 2 * i, 2));
      }
      done += got;
      if (got < count) {
        mFrames = mPosition + done; // the file is shorter than its header said
        break;
      }
    }
    mPosition += done;
    return done;
  }

  bool Seek(std::uint64_t frame) override {
    // The position just past the last frame is allowed; Read then returns 0.
    if (frame > mFrames) {
      return false;
    }
    mPosition = frame;
    return fseeko(mFile, mDataStart + static_cast<off_t>(frame * mFrameBytes), SEEK_SET) == 0;
  }

  std::uint64_t Length() override { return mFrames; }

private:
  std::FILE* mFile;
  off_t mDataStart = -1;
  std::uint64_t mDataBytes = 0;
  int mSampleBytes = 2;
  std::size_t mFrameBytes = 4;
  std::uint64_t mFrames = 0;
  std::uint64_t mPosition = 0;
};

} // namespace

std::unique_ptr<Decoder> OpenWavDecoder(const std::string& path, OpenError& error) {
  std::FILE* file = KivoFileOpen(path.c_str(), "rb");
  if (file == nullptr) {
    error = OpenError::FileOpen;
    return nullptr;
  }
  auto decoder = std::make_unique<WavDecoder>(file);
  if (!decoder->Open(error)) {
    return nullptr;
  }
  return decoder;
}

} // namespace Kivo::Music
