// Ogg Vorbis songs from a file, played as the mixer plays them: a looping channel topped up at the
// output rate, a seek into the song, then a restart that plays past the end and round again.
#include "fuzz/support/FuzzSupport.h"
#include "platform/dsound/AudioMixer.h"
#include "platform/music/StreamChannel.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Mutations mostly break page checksums; mend them so they reach the decoder.
  std::vector<std::uint8_t> bytes(data, data + size);
  fuzz::FixOggChecksums(bytes.data(), bytes.size());
  const std::string path = fuzz::WriteInput("input.ogg", bytes.data(), bytes.size());
  Kivo::Music::OpenError error = Kivo::Music::OpenError::None;
  auto decoder = Kivo::Music::OpenOggDecoder(path, error);
  if (decoder == nullptr) {
    return 0;
  }
  const std::uint64_t length = decoder->Length();
  Kivo::Music::StreamChannel channel(std::move(decoder));
  channel.SetLooping(true);
  channel.Play(true);
  std::vector<float> mix(2 * 4096);
  auto play = [&](int blocks) {
    for (int i = 0; i < blocks && channel.GetState() == Kivo::Music::StreamChannel::State::Playing; ++i) {
      channel.MixInto(mix.data(), 4096, Kivo::kMixerRate, 0.5f);
    }
  };
  play(8);
  if (length > 1) {
    channel.SeekFrame(length / 2);
    play(4);
  }
  channel.Play(true);
  play(static_cast<int>(std::min<std::uint64_t>(length / 2048 + 4, 64)));
  return 0;
}
