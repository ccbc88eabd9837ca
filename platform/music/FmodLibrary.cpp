// The "fmod.dll" module of this platform: whole decoded samples on numbered channels and tracker
// modules rendered as they play, both mixed by the software mixer once the library is started.
// Volumes run 0..100. A paused channel or module still counts as playing.
#include "platform/dsound/AudioMixer.h"
#include "platform/music/Fmod.h"
#include "platform/music/StreamChannel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Implements the library's entry points on top of the shared audio mixer and registers them under
// their exported names. Loading or allocating creates a sample or module, whose raw pointer
// becomes the caller's handle and is kept in a set that owns it. Init sizes the channel array and
// attaches one FmodOutput to the mixer, which then pulls sound through MixInto; playing needs Init
// first, while loading does not. Entry points that use a handle check it against the sets, under
// the mixer's mutex, before touching the object. Close detaches the output and frees what is left.
struct FSOUND_SAMPLE {
  // Interleaved PCM: 8-bit values are unsigned with silence at 128, 16-bit values are signed with
  // the low byte first. The size is fixed once the sample is created, so pointers given out by
  // SampleLock stay valid until the sample is freed.
  std::vector<std::uint8_t> data;
  unsigned mode = FSOUND_16BITS | FSOUND_STEREO | FSOUND_LOOP_OFF;
  int channels = 2;
  int bits = 16;
  int rate = 44100;
  // Length in frames, where one frame holds one value per channel; loop points use the same unit.
  std::size_t frames = 0;
  std::size_t loopStart = 0;
  std::size_t loopEnd = 0; // inclusive
  // Reported by SampleGetDefaults. MixSample scales by the channel's own 0..100 volume, not by
  // this one.
  int volume = 255;
  int pan = 128;
  int priority = 0;

  // Stereo 16-bit gives 2 * 16 / 8 = 4 bytes, mono 8-bit gives 1.
  std::size_t FrameBytes() const { return static_cast<std::size_t>(channels * bits / 8); }
};

// A loaded song: the stream renders it, while volume and pause are applied outside the stream by
// FmodOutput::MixInto. MusicLoadSong sets the stream before the module enters the set, so a known
// module has one.
struct FMUSIC_MODULE {
  std::unique_ptr<Kivo::Music::StreamChannel> stream;
  int volume = 100;
  bool paused = false;
};

namespace {

using Kivo::Music::StreamChannel;

// Samples are decoded whole, so their size is bounded like a sound effect's.
constexpr std::size_t kMaxSampleBytes = 64u * 1024u * 1024u;
constexpr std::size_t kMaxModuleBytes = 64u * 1024u * 1024u;
// Upper limit on the channel count that Init accepts.
constexpr int kMaxChannels = 256;

// Playback state of one numbered channel. The sample pointer is borrowed from FmodOutput::samples,
// so SampleFree has to reset the channels that use a sample before deleting it.
struct SampleChannel {
  FSOUND_SAMPLE* sample = nullptr;
  // Read position in sample frames. The fraction carries over between mixes, which keeps the pitch
  // right when the sample and mixer rates differ.
  double position = 0.0;
  bool playing = false;
  bool paused = false;
  bool loop = false;
  int volume = 100;
};

// The single state object behind the entry points. MixInto takes no lock itself and walks
// containers that the entry points change, so it must run with the mixer's mutex held.
class FmodOutput : public Kivo::AudioSource {
public:
  void MixInto(float* stereo, int frames) override;
  void MixSample(SampleChannel& channel, float* stereo, int frames);

  bool initialized = false;
  int bufferMilliseconds = 200;
  // Empty until Init and again after Close, which makes ChannelAt refuse any channel number in
  // those states.
  std::vector<SampleChannel> channels;
  // Both sets own their objects through raw pointers: erasing an entry does not delete it, so
  // whoever removes one must also free it.
  std::set<FSOUND_SAMPLE*> samples;
  std::set<FMUSIC_MODULE*> modules;
};

// Built on first use, so it does not depend on the order in which static objects of different
// source files are initialized.
FmodOutput& Output() {
  static FmodOutput output;
  return output;
}

// Sharing the mixer's own mutex keeps the entry points and the mixing from seeing each other's
// half-made changes.
std::recursive_mutex& Lock() {
  return Kivo::AudioMixer::Instance().Mutex();
}

// Adds one channel's sound to the buffer, converting the rate by stepping through the source and
// taking the frame at the truncated position, without interpolation. A sample at half the mixer
// rate steps 0.5, so each source frame is used twice.
void FmodOutput::MixSample(SampleChannel& c, float* stereo, int frames) {
  const FSOUND_SAMPLE& s = *c.sample;
  // Must come before s.frames - 1 below, which would wrap around for an empty sample.
  if (s.frames == 0) {
    c.playing = false;
    return;
  }
  const float gain = static_cast<float>(c.volume) / 100.0f;
  const double step = static_cast<double>(s.rate) / Kivo::kMixerRate;
  const std::size_t loopEnd = std::min(s.loopEnd, s.frames - 1);
  for (int i = 0; i < frames; ++i) {
    auto frame = static_cast<std::size_t>(c.position);
    // Past the inclusive loop end, the position moves back by whole loop lengths and keeps its
    // fraction. With loop points 100 and 199 the span is 100, so 200.25 becomes 100.25. The inner
    // loop repeats because a large step, or loop points changed during play, can leave the
    // position several spans ahead; the span is at least 1, so it ends.
    if (c.loop && frame > loopEnd) {
      const double span = static_cast<double>(loopEnd + 1 - std::min(s.loopStart, loopEnd));
      while (c.position >= static_cast<double>(loopEnd + 1)) {
        c.position -= span;
      }
      frame = static_cast<std::size_t>(c.position);
    }
    // End of a sample that does not loop: the channel becomes free and the rest of the buffer
    // keeps what other sources put there.
    if (frame >= s.frames) {
      c.playing = false;
      return;
    }
    const std::uint8_t* p = &s.data[frame * s.FrameBytes()];
    float left, right;
    // Brings 8-bit data to the 16-bit scale: 128 becomes 0, 0 becomes -32768 and 255 becomes
    // 32512. Mono is copied to both sides.
    if (s.bits == 8) {
      left = static_cast<float>((p[0] - 128) * 256);
      right = s.channels > 1 ? static_cast<float>((p[1] - 128) * 256) : left;
    } else {
      // The cast to 16 bits restores the sign: bytes 0x00 0x80 join to 0x8000, which becomes
      // -32768.
      left = static_cast<std::int16_t>(p[0] | (p[1] << 8));
      right = s.channels > 1 ? static_cast<std::int16_t>(p[2] | (p[3] << 8)) : left;
    }
    // Adds instead of assigning, so channels and modules sum in one buffer. No clipping is done
    // here.
    stereo[2 * i] += left * gain;
    stereo[2 * i + 1] += right * gain;
    c.position += step;
  }
}

void FmodOutput::MixInto(float* stereo, int frames) {
  for (SampleChannel& channel : channels) {
    if (channel.playing && !channel.paused && channel.sample != nullptr) {
      MixSample(channel, stereo, frames);
    }
  }
  for (FMUSIC_MODULE* module : modules) {
    // Skipping a paused module leaves its stream untouched, so it resumes where it stopped.
    if (!module->paused) {
      module->stream->MixInto(stereo, frames, Kivo::kMixerRate, static_cast<float>(module->volume) / 100.0f);
    }
  }
}

// Returns null for a number out of range, including FSOUND_FREE. Use the pointer only while
// holding the lock, since Init and Close replace the array's contents.
SampleChannel* ChannelAt(int channel) {
  FmodOutput& out = Output();
  if (channel < 0 || channel >= static_cast<int>(out.channels.size())) {
    return nullptr;
  }
  return &out.channels[static_cast<std::size_t>(channel)];
}

// Compares the address with the live handles and never reads through it, so a handle that has been
// freed can be refused without touching its memory. The caller must hold the lock.
bool KnownSample(FSOUND_SAMPLE* sample) {
  return sample != nullptr && Output().samples.count(sample) != 0;
}

bool KnownModule(FMUSIC_MODULE* module) {
  return module != nullptr && Output().modules.count(module) != 0;
}

// Builds mode bits from a format: stereo, 16-bit, not looping gives 0x40 | 0x10 | 0x01 = 0x51.
unsigned ModeOf(int channels, int bits, bool loop) {
  return (bits == 8 ? FSOUND_8BITS : FSOUND_16BITS) | (channels == 1 ? FSOUND_MONO : FSOUND_STEREO) |
         (loop ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF);
}

// Moves ownership from the unique_ptr to the set and returns the raw pointer as the handle.
FSOUND_SAMPLE* AddSample(std::unique_ptr<FSOUND_SAMPLE> sample) {
  std::lock_guard lock(Lock());
  FSOUND_SAMPLE* raw = sample.release();
  Output().samples.insert(raw);
  return raw;
}

// --- output ---

signed char WINAPI SetBufferSize(int milliseconds) {
  std::lock_guard lock(Lock());
  // The buffer length can only be set before Init; afterwards the call is refused.
  if (Output().initialized || milliseconds < 0) {
    return 0;
  }
  Output().bufferMilliseconds = milliseconds;
  return 1;
}

// The window is ignored; the result only tells whether the call came before Init.
signed char WINAPI SetHWND(void*) {
  return Output().initialized ? 0 : 1;
}

// The rate is checked but not kept, because mixing runs at kMixerRate whatever the caller asks
// for. A second Init without a Close fails and leaves the running state alone.
signed char WINAPI Init(int mixRate, int maxChannels, unsigned) {
  FmodOutput& out = Output();
  {
    std::lock_guard lock(Lock());
    if (out.initialized || mixRate <= 0 || maxChannels <= 0 || maxChannels > kMaxChannels) {
      return 0;
    }
    out.channels.assign(static_cast<std::size_t>(maxChannels), SampleChannel{});
    out.initialized = true;
  }
  // Attached only after the channel array is ready, so the first MixInto already finds complete
  // state.
  Kivo::AudioMixer::Instance().AcquireOutput();
  Kivo::AudioMixer::Instance().Attach(&out);
  return 1;
}

// Frees every sample and module, as closing the library does; later calls with their handles are
// refused.
void WINAPI Close() {
  FmodOutput& out = Output();
  // Declared outside the locked block so that the samples and modules are destroyed when the
  // function returns, after the mutex is released.
  std::vector<std::unique_ptr<FSOUND_SAMPLE>> samples;
  std::vector<std::unique_ptr<FMUSIC_MODULE>> modules;
  {
    std::lock_guard lock(Lock());
    if (!out.initialized) {
      return;
    }
    // Detaching comes before the containers are emptied. The early return above keeps
    // ReleaseOutput paired with a successful Init.
    Kivo::AudioMixer::Instance().Detach(&out);
    out.channels.clear();
    for (FSOUND_SAMPLE* sample : out.samples) {
      // Each unique_ptr takes over the raw pointer, so the sets must be cleared below or they
      // would keep handles to deleted objects.
      samples.emplace_back(sample);
    }
    for (FMUSIC_MODULE* module : out.modules) {
      modules.emplace_back(module);
    }
    out.samples.clear();
    out.modules.clear();
    out.initialized = false;
  }
  Kivo::AudioMixer::Instance().ReleaseOutput();
}

// --- samples ---

// WAV, Ogg Vorbis or MP3 by the file's extension, decoded whole into 16-bit PCM.
FSOUND_SAMPLE* WINAPI SampleLoad(int, const char* name, unsigned, int) {
  if (name == nullptr) {
    return nullptr;
  }
  const std::string path(name);
  Kivo::Music::OpenError error = Kivo::Music::OpenError::None;
  // Opening and decoding run without the lock, so a long file does not hold up the mixer; only
  // AddSample takes it.
  auto decoder = Kivo::Music::OpenStreamDecoder(path, Kivo::Music::LowerExtension(path), error);
  if (decoder == nullptr) {
    return nullptr;
  }
  auto sample = std::make_unique<FSOUND_SAMPLE>();
  sample->channels = decoder->Channels();
  sample->rate = decoder->Rate();
  // The caller's mode is not used: a loaded sample is reported as 16-bit without looping, so
  // PlaySound plays it once unless SetLoopMode follows.
  sample->mode = ModeOf(sample->channels, 16, false);
  const std::size_t frameBytes = sample->FrameBytes();
  std::vector<std::int16_t> chunk(4096 * static_cast<std::size_t>(sample->channels));
  for (;;) {
    const std::size_t got = decoder->Read(chunk.data(), 4096);
    if (got == 0) {
      break;
    }
    // Checked before each append, so the data never grows past the limit. For 16-bit stereo at
    // 44100 Hz, 64 MiB is about 380 seconds.
    if (sample->data.size() + got * frameBytes > kMaxSampleBytes) {
      return nullptr;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.data());
    sample->data.insert(sample->data.end(), bytes, bytes + got * frameBytes);
  }
  sample->frames = sample->data.size() / frameBytes;
  if (sample->frames == 0) {
    return nullptr;
  }
  // By default the loop covers the whole sample; the end is inclusive, hence the minus one.
  sample->loopEnd = sample->frames - 1;
  return AddSample(std::move(sample));
}

// Creates a silent sample of length frames, to be filled through SampleLock. The index argument is
// ignored.
FSOUND_SAMPLE* WINAPI SampleAlloc(int, int length, unsigned mode, int rate, int volume, int pan,
                                  int priority) {
  if (length <= 0 || rate < 100 || rate > 192000) {
    return nullptr;
  }
  auto sample = std::make_unique<FSOUND_SAMPLE>();
  // Without a mono or 8-bit flag the sample is stereo and 16-bit; if both flags of a pair are set,
  // mono and 8-bit win.
  sample->channels = (mode & FSOUND_MONO) != 0 ? 1 : 2;
  sample->bits = (mode & FSOUND_8BITS) != 0 ? 8 : 16;
  const std::size_t bytes = static_cast<std::size_t>(length) * sample->FrameBytes();
  if (bytes > kMaxSampleBytes) {
    return nullptr;
  }
  // Silence is 128 in unsigned 8-bit data and 0 in signed 16-bit data.
  sample->data.assign(bytes, sample->bits == 8 ? 128 : 0);
  sample->frames = static_cast<std::size_t>(length);
  sample->loopEnd = sample->frames - 1;
  // Kept as given, so a loop bit set here makes PlaySound start the sample looping.
  sample->mode = mode;
  sample->rate = rate;
  sample->volume = volume;
  sample->pan = pan;
  sample->priority = priority;
  return AddSample(std::move(sample));
}

void WINAPI SampleFree(FSOUND_SAMPLE* sample) {
  // Declared before the lock, so it is destroyed after it: the sample's memory is released once
  // the mutex is free.
  std::unique_ptr<FSOUND_SAMPLE> doomed;
  std::lock_guard lock(Lock());
  if (!KnownSample(sample)) {
    return;
  }
  // Channels using the sample go back to their defaults, or the next mix would read freed memory.
  for (SampleChannel& channel : Output().channels) {
    if (channel.sample == sample) {
      channel = SampleChannel{};
    }
  }
  Output().samples.erase(sample);
  doomed.reset(sample);
}

// Gives direct access to part of the sample's bytes; offset and length count bytes, not frames.
// The buffer is linear, so the range is always one piece and the second part is reported as null
// with length 0.
signed char WINAPI SampleLock(FSOUND_SAMPLE* sample, int offset, int length, void** part1, void** part2,
                              unsigned* length1, unsigned* length2) {
  std::lock_guard lock(Lock());
  // The handle is checked before its data is read, and negative values are refused before the
  // casts, which would turn them into huge sizes.
  if (!KnownSample(sample) || offset < 0 || length < 0 || part1 == nullptr || length1 == nullptr ||
      static_cast<std::size_t>(offset) + static_cast<std::size_t>(length) > sample->data.size()) {
    return 0;
  }
  *part1 = sample->data.data() + offset;
  *length1 = static_cast<unsigned>(length);
  if (part2 != nullptr) {
    *part2 = nullptr;
  }
  if (length2 != nullptr) {
    *length2 = 0;
  }
  return 1;
}

// Writes through SampleLock's pointer already went into the sample, so nothing is copied back
// here.
signed char WINAPI SampleUnlock(FSOUND_SAMPLE* sample, void*, void*, unsigned, unsigned) {
  std::lock_guard lock(Lock());
  return KnownSample(sample) ? 1 : 0;
}

// Both points are frame numbers and the end is included: 0 and frames - 1 loop the whole sample.
// Channels already playing it follow the new points at the next mix.
signed char WINAPI SampleSetLoopPoints(FSOUND_SAMPLE* sample, int start, int end) {
  std::lock_guard lock(Lock());
  if (!KnownSample(sample) || start < 0 || end < start || static_cast<std::size_t>(end) >= sample->frames) {
    return 0;
  }
  sample->loopStart = static_cast<std::size_t>(start);
  sample->loopEnd = static_cast<std::size_t>(end);
  return 1;
}

unsigned WINAPI SampleGetLength(FSOUND_SAMPLE* sample) {
  std::lock_guard lock(Lock());
  return KnownSample(sample) ? static_cast<unsigned>(sample->frames) : 0;
}

signed char WINAPI SampleGetDefaults(FSOUND_SAMPLE* sample, int* rate, int* volume, int* pan, int* priority) {
  std::lock_guard lock(Lock());
  if (!KnownSample(sample)) {
    return 0;
  }
  if (rate != nullptr) {
    *rate = sample->rate;
  }
  if (volume != nullptr) {
    *volume = sample->volume;
  }
  if (pan != nullptr) {
    *pan = sample->pan;
  }
  if (priority != nullptr) {
    *priority = sample->priority;
  }
  return 1;
}

unsigned WINAPI SampleGetMode(FSOUND_SAMPLE* sample) {
  std::lock_guard lock(Lock());
  return KnownSample(sample) ? sample->mode : 0;
}

// --- sample channels ---

int WINAPI PlaySound(int channel, FSOUND_SAMPLE* sample) {
  std::lock_guard lock(Lock());
  FmodOutput& out = Output();
  if (!out.initialized || !KnownSample(sample)) {
    return -1;
  }
  // Takes the lowest channel that is not playing; a paused one is not taken. If all are busy,
  // channel stays -1 and ChannelAt refuses it below. An explicit number replaces whatever plays
  // there.
  if (channel == FSOUND_FREE) {
    for (std::size_t i = 0; i < out.channels.size(); ++i) {
      if (!out.channels[i].playing) {
        channel = static_cast<int>(i);
        break;
      }
    }
  }
  SampleChannel* c = ChannelAt(channel);
  if (c == nullptr) {
    return -1;
  }
  *c = SampleChannel{};
  // The channel was just reset, so playback starts at frame 0, unpaused, at volume 100. SetVolume
  // and SetPaused therefore have to follow PlaySound to affect the new sound.
  c->sample = sample;
  c->playing = true;
  c->loop = (sample->mode & FSOUND_LOOP_NORMAL) != 0;
  return channel;
}

signed char WINAPI StopSound(int channel) {
  std::lock_guard lock(Lock());
  SampleChannel* c = ChannelAt(channel);
  if (c == nullptr) {
    return 0;
  }
  // The channel becomes available to FSOUND_FREE again; its sample pointer and volume stay until
  // the next PlaySound.
  c->playing = false;
  c->paused = false;
  c->position = 0.0;
  return 1;
}

signed char WINAPI SetVolume(int channel, int volume) {
  std::lock_guard lock(Lock());
  SampleChannel* c = ChannelAt(channel);
  if (c == nullptr) {
    return 0;
  }
  c->volume = std::clamp(volume, 0, 100);
  return 1;
}

signed char WINAPI SetPaused(int channel, signed char paused) {
  std::lock_guard lock(Lock());
  SampleChannel* c = ChannelAt(channel);
  if (c == nullptr) {
    return 0;
  }
  c->paused = paused != 0;
  return 1;
}

// 2 loops, anything else plays once.
signed char WINAPI SetLoopMode(int channel, unsigned mode) {
  std::lock_guard lock(Lock());
  SampleChannel* c = ChannelAt(channel);
  if (c == nullptr) {
    return 0;
  }
  // Changes this channel only; the mode stored in the sample still decides how the next PlaySound
  // starts.
  c->loop = mode == FSOUND_LOOP_NORMAL;
  return 1;
}

// Drops to 0 after StopSound, or once MixSample has run past the end of a sample that does not
// loop.
signed char WINAPI IsPlaying(int channel) {
  std::lock_guard lock(Lock());
  SampleChannel* c = ChannelAt(channel);
  return c != nullptr && c->playing ? 1 : 0;
}

// --- streams: fetched by the back end, never called; not offered ---

FSOUND_STREAM* WINAPI StreamOpenFile(const char*, unsigned, int) {
  return nullptr;
}
signed char WINAPI StreamClose(FSOUND_STREAM*) {
  return 0;
}
int WINAPI StreamPlay(int, FSOUND_STREAM*) {
  return -1;
}

// --- modules ---

FMUSIC_MODULE* WINAPI MusicLoadSong(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  std::string bytes;
  Kivo::Music::OpenError error = Kivo::Music::OpenError::None;
  if (!Kivo::Music::ReadWholeFile(name, kMaxModuleBytes, bytes, error)) {
    return nullptr;
  }
  // Reading and parsing happen before the lock is taken. The bytes may go away on return, because
  // libopenmpt does not need them after the module is created.
  auto decoder = Kivo::Music::OpenModuleDecoder(bytes.data(), bytes.size(), error);
  if (decoder == nullptr) {
    return nullptr;
  }
  auto module = std::make_unique<FMUSIC_MODULE>();
  module->stream = std::make_unique<StreamChannel>(std::move(decoder));
  std::lock_guard lock(Lock());
  FMUSIC_MODULE* raw = module.release();
  Output().modules.insert(raw);
  return raw;
}

signed char WINAPI MusicPlaySong(FMUSIC_MODULE* module) {
  std::lock_guard lock(Lock());
  if (!Output().initialized || !KnownModule(module)) {
    return 0;
  }
  // Clears an earlier pause, which would otherwise keep MixInto from rendering the restarted song.
  module->paused = false;
  module->stream->Play(true);
  return 1;
}

signed char WINAPI MusicStopSong(FMUSIC_MODULE* module) {
  std::lock_guard lock(Lock());
  if (!KnownModule(module)) {
    return 0;
  }
  module->stream->Stop();
  module->paused = false;
  return 1;
}

// 2 loops, anything else plays once.
signed char WINAPI MusicSetLooping(FMUSIC_MODULE* module, signed char looping) {
  std::lock_guard lock(Lock());
  if (!KnownModule(module)) {
    return 0;
  }
  module->stream->SetLooping(looping == 2);
  return 1;
}

// The handle test comes first, so an unknown module is never dereferenced; a refused order also
// gives 0.
signed char WINAPI MusicSetOrder(FMUSIC_MODULE* module, int order) {
  std::lock_guard lock(Lock());
  return KnownModule(module) && module->stream->SeekOrder(order) ? 1 : 0;
}

signed char WINAPI MusicSetPaused(FMUSIC_MODULE* module, signed char paused) {
  std::lock_guard lock(Lock());
  if (!KnownModule(module)) {
    return 0;
  }
  module->paused = paused != 0;
  return 1;
}

signed char WINAPI MusicSetMasterVolume(FMUSIC_MODULE* module, int volume) {
  std::lock_guard lock(Lock());
  if (!KnownModule(module)) {
    return 0;
  }
  // Out-of-range values are clamped, so 150 becomes 100; MixInto divides by 100 to get the gain.
  module->volume = std::clamp(volume, 0, 100);
  return 1;
}

signed char WINAPI MusicIsPlaying(FMUSIC_MODULE* module) {
  std::lock_guard lock(Lock());
  return KnownModule(module) && module->stream->GetState() == StreamChannel::State::Playing ? 1 : 0;
}

// Erases the function's type for the export table; the caller must cast the address back to the
// matching signature before calling it.
template <typename F> FARPROC Proc(F f) {
  return reinterpret_cast<FARPROC>(f);
}

// Initialized at startup for the side effect of registering the table. The number after @ is the
// size of the arguments in bytes on 32-bit x86: the seven arguments of SampleLock make 7 * 4 = 28.
// A changed parameter list would need a changed name.
const bool registered =
    KivoRegisterModule("fmod.dll", {{"_FSOUND_SetBufferSize@4", Proc(&SetBufferSize)},
                                    {"_FSOUND_SetHWND@4", Proc(&SetHWND)},
                                    {"_FSOUND_Init@12", Proc(&Init)},
                                    {"_FSOUND_Close@0", Proc(&Close)},
                                    {"_FSOUND_Sample_Load@16", Proc(&SampleLoad)},
                                    {"_FSOUND_Sample_Alloc@28", Proc(&SampleAlloc)},
                                    {"_FSOUND_Sample_Free@4", Proc(&SampleFree)},
                                    {"_FSOUND_Sample_Lock@28", Proc(&SampleLock)},
                                    {"_FSOUND_Sample_Unlock@20", Proc(&SampleUnlock)},
                                    {"_FSOUND_Sample_SetLoopPoints@12", Proc(&SampleSetLoopPoints)},
                                    {"_FSOUND_Sample_GetLength@4", Proc(&SampleGetLength)},
                                    {"_FSOUND_Sample_GetDefaults@20", Proc(&SampleGetDefaults)},
                                    {"_FSOUND_Sample_GetMode@4", Proc(&SampleGetMode)},
                                    {"_FSOUND_PlaySound@8", Proc(&PlaySound)},
                                    {"_FSOUND_StopSound@4", Proc(&StopSound)},
                                    {"_FSOUND_SetVolume@8", Proc(&SetVolume)},
                                    {"_FSOUND_SetPaused@8", Proc(&SetPaused)},
                                    {"_FSOUND_SetLoopMode@8", Proc(&SetLoopMode)},
                                    {"_FSOUND_IsPlaying@4", Proc(&IsPlaying)},
                                    {"_FSOUND_Stream_OpenFile@12", Proc(&StreamOpenFile)},
                                    {"_FSOUND_Stream_Close@4", Proc(&StreamClose)},
                                    {"_FSOUND_Stream_Play@8", Proc(&StreamPlay)},
                                    {"_FMUSIC_LoadSong@4", Proc(&MusicLoadSong)},
                                    {"_FMUSIC_PlaySong@4", Proc(&MusicPlaySong)},
                                    {"_FMUSIC_StopSong@4", Proc(&MusicStopSong)},
                                    {"_FMUSIC_SetLooping@8", Proc(&MusicSetLooping)},
                                    {"_FMUSIC_SetOrder@8", Proc(&MusicSetOrder)},
                                    {"_FMUSIC_SetPaused@8", Proc(&MusicSetPaused)},
                                    {"_FMUSIC_SetMasterVolume@8", Proc(&MusicSetMasterVolume)},
                                    {"_FMUSIC_IsPlaying@4", Proc(&MusicIsPlaying)}});

} // namespace
