// Ogg Vorbis streams through Tremor, read from the file as they play.
#include "platform/music/MusicDecoder.h"
#include "platform/win32/Windows.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Kivo::Music {

namespace {

std::size_t OggReadCallback(void* buffer, std::size_t size, std::size_t count, void* file) {
  return std::fread(buffer, size, count, static_cast<std::FILE*>(file));
}
int OggSeekCallback(void* file, ogg_int64_t offset, int whence) {
  return fseeko(static_cast<std::FILE*>(file), static_cast<off_t>(offset), whence);
}
int OggCloseCallback(void* file) {
  return std::fclose(static_cast<std::FILE*>(file));
}
long OggTellCallback(void* file) {
  return static_cast<long>(ftello(static_cast<std::FILE*>(file)));
}

class OggDecoder : public Decoder {
public:
  ~OggDecoder() override {
    if (mOpen) {
      ov_clear(&mStream);
    }
  }

  bool Open(std::FILE* file, OpenError& error) {
    ov_callbacks callbacks{};
    callbacks.read_func = &OggReadCallback;
    callbacks.seek_func = &OggSeekCallback;
    callbacks.close_func = &OggCloseCallback;
    callbacks.tell_func = &OggTellCallback;
    if (ov_open_callbacks(file, &mStream, nullptr, 0, callbacks) != 0) {
      std::fclose(file);
      error = OpenError::Format;
      return false;
    }
    mOpen = true;
    vorbis_info* info = ov_info(&mStream, -1);
    if (info == nullptr || (info->channels != 1 && info->channels != 2) || info->rate <= 0 ||
        info->rate > 192000) {
      error = OpenError::Format;
      return false;
    }
    mChannels = info->channels;
    mRate = static_cast<int>(info->rate);
    // As strong as the sound-effect reader: a known length, and a first piece that decodes. A
    // song the library cannot start stays silent.
    if (ov_pcm_total(&mStream, -1) <= 0) {
      error = OpenError::Format;
      return false;
    }
    const std::size_t channels = static_cast<std::size_t>(mChannels);
    mPending.resize(kFirstFrames * channels);
    const std::size_t first = Decode(mPending.data(), kFirstFrames);
    if (first == 0) {
      error = OpenError::Format;
      return false;
    }
    mPending.resize(first * channels);
    return true;
  }

  std::size_t Read(std::int16_t* out, std::size_t frames) override {
    const std::size_t channels = static_cast<std::size_t>(mChannels);
    std::size_t done = 0;
    if (mPendingAt < mPending.size()) {
      const std::size_t samples = std::min(mPending.size() - mPendingAt, frames * channels);
      std::copy_n(mPending.data() + mPendingAt, samples, out);
      mPendingAt += samples;
      done = samples / channels;
    }
    return done + Decode(out + done * channels, frames - done);
  }

  bool Seek(std::uint64_t frame) override {
    if (mBroken) {
      return false; // after damage the library is not to be asked again
    }
    mPending.clear();
    mPendingAt = 0;
    mEnded = false;
    return ov_pcm_seek(&mStream, static_cast<ogg_int64_t>(frame)) == 0;
  }

  std::uint64_t Length() override {
    ogg_int64_t total = ov_pcm_total(&mStream, -1);
    return total > 0 ? static_cast<std::uint64_t>(total) : 0;
  }

private:
  static constexpr std::size_t kFirstFrames = 1024;

  std::size_t Decode(std::int16_t* out, std::size_t frames) {
    const std::size_t frameBytes = 2 * static_cast<std::size_t>(mChannels);
    std::size_t done = 0;
    int holes = 0;
    while (done < frames && !mEnded) {
      int section = 0;
      const std::size_t wanted = std::min<std::size_t>((frames - done) * frameBytes, 1 << 16);
      long got = ov_read(&mStream, reinterpret_cast<char*>(out + done * mChannels), static_cast<int>(wanted),
                         &section);
      if (got == OV_HOLE && ++holes < 64) {
        continue; // a damaged page; the decoder picks up at the next one
      }
      vorbis_info* info = got > 0 ? ov_info(&mStream, section) : nullptr;
      if (got <= 0 || info == nullptr || info->channels != mChannels) {
        // The end, damage, or a chained part in another layout. After an error the library can
        // fault on its next read, even one after a seek, so the song ends for good.
        mEnded = true;
        mBroken = mBroken || got != 0;
        break;
      }
      done += static_cast<std::size_t>(got) / frameBytes;
    }
    return done;
  }

  OggVorbis_File mStream{};
  bool mOpen = false;
  bool mEnded = false;
  bool mBroken = false;
  std::vector<std::int16_t> mPending; // decoded while opening, handed out first
  std::size_t mPendingAt = 0;
};

} // namespace

std::unique_ptr<Decoder> OpenOggDecoder(const std::string& path, OpenError& error) {
  std::FILE* file = KivoFileOpen(path.c_str(), "rb");
  if (file == nullptr) {
    error = OpenError::FileOpen;
    return nullptr;
  }
  auto decoder = std::make_unique<OggDecoder>();
  if (!decoder->Open(file, error)) {
    return nullptr;
  }
  return decoder;
}

} // namespace Kivo::Music
