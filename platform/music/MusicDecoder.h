// Decoders behind the platform's music libraries: each gives interleaved 16-bit frames a piece at a
// time, so a song costs its decoder's state and never its decoded length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Kivo::Music {

enum class OpenError { None, FileOpen, Format, Memory };

class Decoder {
public:
  virtual ~Decoder() = default;
  int Channels() const { return mChannels; }
  int Rate() const { return mRate; }
  // Up to `frames` frames into `out`; fewer only at the end of the song, 0 after it.
  virtual std::size_t Read(std::int16_t* out, std::size_t frames) = 0;
  virtual bool Seek(std::uint64_t frame) = 0;
  // Frames in the whole song; 0 when it is not known.
  virtual std::uint64_t Length() = 0;

  // Modules only: they play by orders, repeat by themselves and have their own amplification.
  virtual bool IsModule() const { return false; }
  virtual bool SeekOrder(int) { return false; }
  virtual int CurrentOrder() { return -1; }
  virtual int OrderCount() { return 0; }
  virtual void SetRepeat(bool) {}
  virtual void SetAmplify(int) {}

protected:
  int mChannels = 2;
  int mRate = 44100;
};

// The stream kinds by the lower-cased extension: "ogg", "wav", "mp3". The file is opened through
// the platform's file layer and read as the song plays.
std::unique_ptr<Decoder> OpenStreamDecoder(const std::string& path, const std::string& extension,
                                           OpenError& error);
std::unique_ptr<Decoder> OpenOggDecoder(const std::string& path, OpenError& error);
std::unique_ptr<Decoder> OpenWavDecoder(const std::string& path, OpenError& error);
std::unique_ptr<Decoder> OpenMp3Decoder(const std::string& path, OpenError& error);
// A tracker module from its bytes (copied), rendered at 44.1 kHz stereo.
std::unique_ptr<Decoder> OpenModuleDecoder(const void* data, std::size_t size, OpenError& error);

// A whole file read through the platform's file layer; false when it cannot be read or is larger
// than `limit`.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes, OpenError& error);

// The text after the last '.', lower-cased.
std::string LowerExtension(const std::string& path);

} // namespace Kivo::Music
