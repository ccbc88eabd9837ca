// MP3 streams through libmpg123, read from the file as they play.
#include "platform/music/MusicDecoder.h"
#include "platform/win32/Windows.h"

#include <mpg123.h>

#include <cstdio>
#include <mutex>

namespace Kivo::Music {

namespace {

// mpg123 expects the byte count, 0 at the end of the file and -1 on failure. An error after some
// bytes were read still returns those bytes; only a read that got nothing reports it.
ssize_t ReadCallback(void* file, void* buffer, size_t bytes) {
  const size_t got = std::fread(buffer, 1, bytes, static_cast<std::FILE*>(file));
  return got == 0 && std::ferror(static_cast<std::FILE*>(file)) ? -1 : static_cast<ssize_t>(got);
}
// fseeko answers only success or failure, while mpg123 expects the new absolute position, as lseek
// gives it, so ftello supplies it.
off_t SeekCallback(void* file, off_t offset, int whence) {
  if (fseeko(static_cast<std::FILE*>(file), offset, whence) != 0) {
    return -1;
  }
  return ftello(static_cast<std::FILE*>(file));
}

class Mp3Decoder : public Decoder {
public:
  // The handle goes before the file its callbacks read from. A failed Open also ends here,
  // possibly with no handle.
  ~Mp3Decoder() override {
    if (mHandle != nullptr) {
      mpg123_close(mHandle);
      mpg123_delete(mHandle);
    }
    if (mFile != nullptr) {
      std::fclose(mFile);
    }
  }

  bool Open(std::FILE* file, OpenError& error) {
    // Ownership passes at once, so each failing return below leaves the file for the destructor to
    // close.
    mFile = file;
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    // Preset so that the plain failing returns below report Format; success clears it at the end.
    error = OpenError::Format;
    int result = MPG123_OK;
    mHandle = mpg123_new(nullptr, &result);
    if (mHandle == nullptr) {
      error = OpenError::Memory;
      return false;
    }
    mpg123_param(mHandle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Bounds how far the decoder hunts through junk for a frame, so garbage is refused quickly.
    mpg123_param(mHandle, MPG123_RESYNC_LIMIT, 4096, 0.0);
    // Only signed 16-bit output is enabled again, at each rate the library lists, because Read has
    // it written straight into int16 samples.
    mpg123_format_none(mHandle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) {
      mpg123_format(mHandle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    // The callbacks must be in place before the handle is opened. The null cleanup callback leaves
    // closing the file to this class.
    if (mpg123_replace_reader_handle(mHandle, &ReadCallback, &SeekCallback, nullptr) != MPG123_OK ||
        mpg123_open_handle(mHandle, file) != MPG123_OK) {
      return false;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mHandle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        (channels != 1 && channels != 2) || encoding != MPG123_ENC_SIGNED_16) {
      return false;
    }
    // The format is fixed from here on, even should a later frame differ.
    mpg123_format_none(mHandle);
    mpg123_format(mHandle, rate, channels, encoding);
    mChannels = channels;
    mRate = static_cast<int>(rate);
    error = OpenError::None;
    return true;
  }

  std::size_t Read(std::int16_t* out, std::size_t frames) override {
    const std::size_t frameBytes = 2 * static_cast<std::size_t>(mChannels);
    std::size_t done = 0;
    while (done < frames && !mEnded) {
      size_t got = 0;
      const int result = mpg123_read(mHandle, reinterpret_cast<unsigned char*>(out + done * mChannels),
                                     (frames - done) * frameBytes, &got);
      // Counted before the result is judged, since the last samples can arrive together with
      // MPG123_DONE. A stereo frame is 4 bytes, so 4096 bytes add 1024 frames.
      done += got / frameBytes;
      if (result == MPG123_NEW_FORMAT) {
        continue;
      }
      if (result != MPG123_OK) {
        mEnded = true; // MPG123_DONE, or damage it cannot get past
      }
    }
    return done;
  }

  bool Seek(std::uint64_t frame) override {
    // Cleared so that a song that has played out can be read again after rewinding.
    mEnded = false;
    return mpg123_seek(mHandle, static_cast<off_t>(frame), SEEK_SET) >= 0;
  }

  std::uint64_t Length() override {
    const off_t length = mpg123_length(mHandle);
    return length > 0 ? static_cast<std::uint64_t>(length) : 0;
  }

private:
  std::FILE* mFile = nullptr;
  mpg123_handle* mHandle = nullptr;
  bool mEnded = false;
};

} // namespace

std::unique_ptr<Decoder> OpenMp3Decoder(const std::string& path, OpenError& error) {
  std::FILE* file = KivoFileOpen(path.c_str(), "rb");
  if (file == nullptr) {
    error = OpenError::FileOpen;
    return nullptr;
  }
  auto decoder = std::make_unique<Mp3Decoder>();
  if (!decoder->Open(file, error)) {
    return nullptr;
  }
  return decoder;
}

} // namespace Kivo::Music
