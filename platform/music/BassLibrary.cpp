// The "bass.dll" module of this platform: Ogg Vorbis, WAV and MP3 streams and tracker modules,
// decoded a little ahead of the software mixer as they play.
#include "platform/dsound/AudioMixer.h"
#include "platform/music/Bass.h"
#include "platform/music/StreamChannel.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

using Kivo::Music::OpenError;
using Kivo::Music::StreamChannel;

// Modules are read whole (the player needs all of them); real ones are a few megabytes.
constexpr std::size_t kMaxModuleBytes = 64u * 1024u * 1024u;

// What a handle stands for. Both functions that create one set the stream before handing it to
// AddChannel, so code that finds a channel in the table uses the stream without a null check.
struct Channel {
  std::unique_ptr<StreamChannel> stream;
  // Percent, kept within 0 to 100 by ChannelSetAttributes; MixInto combines it with the global
  // volume for the channel's kind.
  int volume = 100;
  // A copy kept so that MusicGetAttribute can answer without asking the decoder. MusicSetAttribute
  // must change both together.
  int amplify = 50;
  // Decides which global volume applies, which free function accepts the handle, and whether order
  // positions have a meaning.
  bool module = false;
};

// The single source through which all channels reach the mixer. The entry points change the
// channel table and the volumes while holding the mixer's mutex, and new code that touches them
// should do the same.
class BassOutput : public Kivo::AudioSource {
public:
  void MixInto(float* stereo, int frames) override;

  // Initialized means attached to the mixer with the output acquired; started only decides whether
  // MixInto adds sound. Stop clears the second and leaves the first, so channels can still be
  // opened and controlled while the output is silent.
  bool initialized = false;
  bool started = false;
  int streamVolume = 100;
  int musicVolume = 100;
  DWORD bufferLength = 500;
  // Begins at 1 because 0 is what the load functions return on failure.
  DWORD nextHandle = 1;
  std::map<DWORD, std::unique_ptr<Channel>> channels;
};

// A function-local static is built on first use, so it exists whenever an entry point needs it,
// whatever the order of static initialization.
BassOutput& Output() {
  static BassOutput output;
  return output;
}

// One value per thread, so a failure on one thread does not overwrite the code another thread is
// about to read.
thread_local int gError = BASS_OK;

// Used for success as well: passing BASS_OK clears the code left by an earlier failure. T is
// deduced from the second argument, which is why callers write HSTREAM{0} or cast -1 to the exact
// return type.
template <typename T> T Fail(int code, T result) {
  gError = code;
  return result;
}

// Format leaves the switch and shares the final return, so an unexpected value is also reported as
// an unusable file.
int ErrorCode(OpenError error) {
  switch (error) {
  case OpenError::None:
    return BASS_OK;
  case OpenError::FileOpen:
    return BASS_ERROR_FILEOPEN;
  case OpenError::Memory:
    return BASS_ERROR_MEM;
  case OpenError::Format:
    break;
  }
  return BASS_ERROR_FILEFORM;
}

void BassOutput::MixInto(float* stereo, int frames) {
  // Returning early takes no frames from the channels, so after Start they carry on from where
  // they were instead of having run on in silence.
  if (!started) {
    return;
  }
  for (auto& [handle, channel] : channels) {
    const int global = channel->module ? musicVolume : streamVolume;
    // Both percentages become one factor: a channel at 80 under a global volume of 50 plays at 0.8
    // * 0.5 = 0.4. It is worked out afresh on each call, so volume changes take effect at the next
    // mix. The channel's play state is not checked here but left to the stream.
    const float gain = static_cast<float>(channel->volume) / 100.0f * static_cast<float>(global) / 100.0f;
    channel->stream->MixInto(stereo, frames, Kivo::kMixerRate, gain);
  }
}

// Takes ownership and makes the channel visible to the mixer, so it must be fully set up before
// this call. It locks the mutex itself, and callers hold no lock when they call it.
DWORD AddChannel(std::unique_ptr<Channel> channel) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  BassOutput& out = Output();
  DWORD handle = out.nextHandle++;
  // After handle 0xFFFFFFFF the counter wraps to 0, which means failure to callers, so it is moved
  // on to 1.
  if (out.nextHandle == 0) {
    out.nextHandle = 1;
  }
  out.channels[handle] = std::move(channel);
  return handle;
}

// The channel is released after the lock, so the audio thread is not held up by it.
BOOL RemoveChannel(DWORD handle, bool module) {
  // Must stay declared above the lock. Locals are destroyed in reverse order, so the mutex is
  // released first and only then is the channel destroyed.
  std::unique_ptr<Channel> doomed;
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  auto it = Output().channels.find(handle);
  // The kind has to match too: StreamFree on a module's handle reports a bad handle and leaves the
  // module playing.
  if (it == Output().channels.end() || it->second->module != module) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  doomed = std::move(it->second);
  Output().channels.erase(it);
  return Fail(BASS_OK, TRUE);
}

// Call it with the mixer's mutex held and use the pointer only while it stays held, since
// RemoveChannel or Free on another thread could destroy the channel. It uses find rather than
// operator[], so looking up an unknown handle adds no empty entry.
Channel* Find(DWORD handle) {
  auto it = Output().channels.find(handle);
  return it != Output().channels.end() ? it->second.get() : nullptr;
}

// --- output ---

BOOL WINAPI Init(int device, DWORD, DWORD, HWND, const GUID*) {
  BassOutput& out = Output();
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  // From -1 upwards each device number is accepted and leads to the same mixer output.
  if (device < -1) {
    return Fail(BASS_ERROR_ILLPARAM, FALSE);
  }
  // Refusing a second Init keeps AcquireOutput and Attach to one call for each matching Free.
  if (out.initialized) {
    return Fail(BASS_ERROR_ALREADY, FALSE);
  }
  Kivo::AudioMixer::Instance().AcquireOutput();
  Kivo::AudioMixer::Instance().Attach(&out);
  out.initialized = true;
  out.started = true;
  return Fail(BASS_OK, TRUE);
}

BOOL WINAPI Free() {
  BassOutput& out = Output();
  {
    std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
    if (!out.initialized) {
      return Fail(BASS_ERROR_INIT, FALSE);
    }
    // Detached before the channels go, all under one lock. Clearing the table makes every
    // outstanding handle invalid. The global volumes and the handle counter are kept, so a later
    // Init goes on with fresh numbers and an old handle does not at once name a new channel.
    Kivo::AudioMixer::Instance().Detach(&out);
    out.channels.clear();
    out.initialized = false;
    out.started = false;
  }
  // The inner scope has already ended the lock, so the output is released without the mutex held.
  Kivo::AudioMixer::Instance().ReleaseOutput();
  return Fail(BASS_OK, TRUE);
}

BOOL WINAPI Stop() {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  if (!Output().initialized) {
    return Fail(BASS_ERROR_INIT, FALSE);
  }
  // The channels keep their own playing or paused state, and Start brings back those that were
  // playing.
  Output().started = false;
  return Fail(BASS_OK, TRUE);
}

BOOL WINAPI Start() {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  if (!Output().initialized) {
    return Fail(BASS_ERROR_INIT, FALSE);
  }
  Output().started = true;
  return Fail(BASS_OK, TRUE);
}

// A negative value leaves that volume as it is and one above 100 is cut to 100: music -1 with
// stream 150 changes only the stream volume, to 100. The middle argument, for samples, is ignored.
// It works before Init as well.
BOOL WINAPI SetGlobalVolumes(int music, int, int stream) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  if (music >= 0) {
    Output().musicVolume = std::min(music, 100);
  }
  if (stream >= 0) {
    Output().streamVolume = std::min(stream, 100);
  }
  return Fail(BASS_OK, TRUE);
}

// Out-of-range values are refused here, not clamped. The parameter is unsigned, so a caller's -1
// arrives as a huge number and is refused too.
BOOL WINAPI SetVolume(DWORD volume) {
  if (volume > 100) {
    return Fail(BASS_ERROR_ILLPARAM, FALSE);
  }
  Kivo::AudioMixer::Instance().SetMasterGain(static_cast<float>(volume) / 100.0f);
  return Fail(BASS_OK, TRUE);
}

DWORD WINAPI GetVolume() {
  // Adding 0.5 rounds to the nearest percent; without it a gain that works out as 28.9999 would be
  // cut to 28.
  return Fail(BASS_OK, static_cast<DWORD>(Kivo::AudioMixer::Instance().MasterGain() * 100.0f + 0.5f));
}

// Returns the value actually kept, so asking for a volume of 150 gives back 100. An unknown option
// returns all bits set.
DWORD WINAPI SetConfig(DWORD option, DWORD value) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  BassOutput& out = Output();
  switch (option) {
  case BASS_CONFIG_BUFFER:
    out.bufferLength = value;
    return Fail(BASS_OK, value);
  case BASS_CONFIG_GVOL_STREAM:
    // The comparison is unsigned, so -1 arrives as 0xFFFFFFFF and becomes 100, whereas
    // SetGlobalVolumes takes a negative value to mean no change.
    out.streamVolume = static_cast<int>(std::min<DWORD>(value, 100));
    return Fail(BASS_OK, static_cast<DWORD>(out.streamVolume));
  case BASS_CONFIG_GVOL_MUSIC:
    out.musicVolume = static_cast<int>(std::min<DWORD>(value, 100));
    return Fail(BASS_OK, static_cast<DWORD>(out.musicVolume));
  default:
    return Fail(BASS_ERROR_ILLPARAM, static_cast<DWORD>(-1));
  }
}

DWORD WINAPI GetConfig(DWORD option) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  switch (option) {
  case BASS_CONFIG_BUFFER:
    return Fail(BASS_OK, Output().bufferLength);
  case BASS_CONFIG_GVOL_STREAM:
    return Fail(BASS_OK, static_cast<DWORD>(Output().streamVolume));
  case BASS_CONFIG_GVOL_MUSIC:
    return Fail(BASS_OK, static_cast<DWORD>(Output().musicVolume));
  default:
    // The buffer option can hold any DWORD, including this one, so the error code is what tells a
    // failure from a stored value.
    return Fail(BASS_ERROR_ILLPARAM, static_cast<DWORD>(-1));
  }
}

BOOL WINAPI GetInfo(BASS_INFO* info) {
  // Checked before the pointer, so a null pointer before Init reports the missing Init.
  if (!Output().initialized) {
    return Fail(BASS_ERROR_INIT, FALSE);
  }
  if (info == nullptr) {
    return Fail(BASS_ERROR_ILLPARAM, FALSE);
  }
  *info = BASS_INFO{};
  // The record was cleared just above, so fields not set here read as 0. The two rates match the
  // clamp in ChannelSetAttributes; change them together.
  info->minrate = 100;
  info->maxrate = 192000;
  info->freq = Kivo::kMixerRate;
  info->speakers = 2;
  return Fail(BASS_OK, TRUE);
}

// A constant that needs no Init and leaves the last error code as it was.
DWORD WINAPI GetVersion() {
  return 0x02000000;
}

// --- channels ---

DWORD StateOf(const Channel& c) {
  // The stream knows three states, so BASS_ACTIVE_STALLED is not among the results.
  switch (c.stream->GetState()) {
  case StreamChannel::State::Playing:
    return BASS_ACTIVE_PLAYING;
  case StreamChannel::State::Paused:
    return BASS_ACTIVE_PAUSED;
  case StreamChannel::State::Stopped:
    break;
  }
  return BASS_ACTIVE_STOPPED;
}

// Bytes in one frame of decoded 16-bit sound: 2 for mono, 4 for stereo. It converts between the
// byte positions callers use and the frames the stream counts in. ChannelSetPosition divides by
// it, so the decoder must report at least one channel.
std::size_t FrameBytes(const Channel& c) {
  return 2u * static_cast<std::size_t>(c.stream->GetDecoder().Channels());
}

BOOL WINAPI ChannelStop(DWORD handle) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  c->stream->Stop();
  return Fail(BASS_OK, TRUE);
}

// Serves streams and modules alike, as do the other Channel functions that look up a handle.
BOOL WINAPI ChannelPlay(DWORD handle, BOOL restart) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  // Compared with FALSE so that any nonzero value counts as a request to restart.
  c->stream->Play(restart != FALSE);
  return Fail(BASS_OK, TRUE);
}

BOOL WINAPI ChannelPause(DWORD handle) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  // A channel that is stopped or already paused is left alone and the call fails, so pausing twice
  // reports an error the second time.
  if (c->stream->GetState() != StreamChannel::State::Playing) {
    return Fail(BASS_ERROR_NOTAVAIL, FALSE);
  }
  c->stream->Pause();
  return Fail(BASS_OK, TRUE);
}

BOOL WINAPI ChannelSetAttributes(DWORD handle, int freq, int volume, int) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  // Zero or a negative rate means leave it alone, and so does a negative volume; other values are
  // clamped, so a rate of 50 becomes 100 and a volume of 250 becomes 100. Pan is accepted and
  // ignored, and ChannelGetAttributes reports it as 0.
  if (freq > 0) {
    c->stream->SetRate(std::clamp(freq, 100, 192000));
  }
  if (volume >= 0) {
    c->volume = std::min(volume, 100);
  }
  return Fail(BASS_OK, TRUE);
}

BOOL WINAPI ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  // Each output is optional; a null pointer skips that value.
  if (freq != nullptr) {
    *freq = static_cast<DWORD>(c->stream->GetRate());
  }
  if (volume != nullptr) {
    *volume = static_cast<DWORD>(c->volume);
  }
  if (pan != nullptr) {
    *pan = 0;
  }
  return Fail(BASS_OK, TRUE);
}

// A stream's position is a byte offset into its decoded 16-bit PCM; a module's, with the top bit
// of the low 32 bits set, an order in the low word.
BOOL WINAPI ChannelSetPosition(DWORD handle, QWORD position) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  bool moved = false;
  // For a module, 0x80000005 seeks to order 5, and bits 16 to 30 are dropped by the mask. For a
  // stream the same number is an ordinary byte offset, which is why the kind is tested first.
  if (c->module && (position & 0x80000000u) != 0) {
    moved = c->stream->SeekOrder(static_cast<int>(position & 0xFFFFu));
  } else {
    // Whole-number division rounds down to a frame: byte 1003 of a stereo stream becomes frame
    // 250, that is byte 1000, so the channels cannot get swapped.
    moved = c->stream->SeekFrame(position / FrameBytes(*c));
  }
  return moved ? Fail(BASS_OK, TRUE) : Fail(BASS_ERROR_POSITION, FALSE);
}

// Counts frames played and scales them to bytes: 44100 stereo frames give 176400. Modules are also
// answered in bytes; their order comes from MusicGetOrderPosition. A bad handle gives all 64 bits
// set, since 0 is a valid position.
QWORD WINAPI ChannelGetPosition(DWORD handle) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, static_cast<QWORD>(-1));
  }
  return Fail(BASS_OK, static_cast<QWORD>(c->stream->PlayedFrames() * FrameBytes(*c)));
}

QWORD WINAPI ChannelGetLength(DWORD handle) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, static_cast<QWORD>(-1));
  }
  return Fail(BASS_OK, static_cast<QWORD>(c->stream->GetDecoder().Length() * FrameBytes(*c)));
}

// An unknown handle counts as stopped and the error code is not touched, so a caller can keep
// polling a channel after it has been freed.
DWORD WINAPI ChannelIsActive(DWORD handle) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  return c != nullptr ? StateOf(*c) : BASS_ACTIVE_STOPPED;
}

BOOL WINAPI ChannelSetFlags(DWORD handle, DWORD flags) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  // The flags replace the setting instead of adding to it: a value without the loop bit turns
  // looping off.
  c->stream->SetLooping((flags & BASS_SAMPLE_LOOP) != 0);
  return Fail(BASS_OK, TRUE);
}

BOOL WINAPI ChannelPreBuf(DWORD handle) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  // Playing fills the buffer ahead; there is nothing to do before.
  return Find(handle) != nullptr ? Fail(BASS_OK, TRUE) : Fail(BASS_ERROR_HANDLE, FALSE);
}

// --- streams ---

HSTREAM WINAPI StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
  if (!Output().initialized) {
    return Fail(BASS_ERROR_INIT, HSTREAM{0});
  }
  // Only whole files named by path are accepted here; memory blocks and partial ranges are
  // refused, unlike in MusicLoad.
  if (mem || file == nullptr || offset != 0 || length != 0) {
    return Fail(BASS_ERROR_NOTAVAIL, HSTREAM{0});
  }
  const std::string path(static_cast<const char*>(file));
  OpenError error = OpenError::None;
  // The file is opened without holding the mixer's mutex, which AddChannel takes only for the
  // brief insertion, so a slow open does not block mixing through that lock.
  auto decoder = Kivo::Music::OpenStreamDecoder(path, Kivo::Music::LowerExtension(path), error);
  if (decoder == nullptr) {
    return Fail(ErrorCode(error), HSTREAM{0});
  }
  auto channel = std::make_unique<Channel>();
  channel->stream = std::make_unique<StreamChannel>(std::move(decoder));
  channel->stream->SetLooping((flags & BASS_SAMPLE_LOOP) != 0);
  return Fail(BASS_OK, AddChannel(std::move(channel)));
}

BOOL WINAPI StreamFree(HSTREAM handle) {
  return RemoveChannel(handle, false);
}

// --- modules ---

HMUSIC WINAPI MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD) {
  if (!Output().initialized) {
    return Fail(BASS_ERROR_INIT, HMUSIC{0});
  }
  if (file == nullptr) {
    return Fail(BASS_ERROR_ILLPARAM, HMUSIC{0});
  }
  std::string bytes;
  if (mem) {
    // Copies exactly length bytes starting at offset, so the caller's block must be at least
    // offset + length bytes long. Here a length of 0 gives no data; it does not mean the rest, as
    // it does for a file.
    bytes.assign(static_cast<const char*>(file) + offset, length);
  } else {
    OpenError error = OpenError::None;
    if (!Kivo::Music::ReadWholeFile(static_cast<const char*>(file), kMaxModuleBytes, bytes, error)) {
      return Fail(ErrorCode(error), HMUSIC{0});
    }
    // This also catches an empty file at offset 0. It keeps substr from throwing on an offset past
    // the end and leaves at least one byte for the decoder.
    if (offset >= bytes.size()) {
      return Fail(BASS_ERROR_FILEFORM, HMUSIC{0});
    }
    // For a 1000-byte file and offset 200, a length of 0 keeps the remaining 800 bytes, and a
    // length of 900 is cut to the same 800.
    bytes = bytes.substr(offset, length != 0 ? length : std::string::npos);
  }
  OpenError error = OpenError::None;
  auto decoder = Kivo::Music::OpenModuleDecoder(bytes.data(), bytes.size(), error);
  if (decoder == nullptr) {
    return Fail(ErrorCode(error), HMUSIC{0});
  }
  auto channel = std::make_unique<Channel>();
  // Set before AddChannel, because from then on the mixer may read it to choose the volume.
  channel->module = true;
  channel->stream = std::make_unique<StreamChannel>(std::move(decoder));
  channel->stream->SetLooping((flags & BASS_SAMPLE_LOOP) != 0);
  return Fail(BASS_OK, AddChannel(std::move(channel)));
}

BOOL WINAPI MusicFree(HMUSIC handle) {
  return RemoveChannel(handle, true);
}

// Amplification is the only attribute; 50 plays the module as written.
DWORD WINAPI MusicGetAttribute(HMUSIC handle, DWORD attribute) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  // A stream's handle is refused just like an unknown one; the other Music queries make the same
  // test.
  if (c == nullptr || !c->module) {
    return Fail(BASS_ERROR_HANDLE, static_cast<DWORD>(-1));
  }
  if (attribute != BASS_MUSIC_ATTRIB_AMPLIFY) {
    return Fail(BASS_ERROR_ILLPARAM, static_cast<DWORD>(-1));
  }
  return Fail(BASS_OK, static_cast<DWORD>(c->amplify));
}

BOOL WINAPI MusicSetAttribute(HMUSIC handle, DWORD attribute, DWORD value) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr || !c->module) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  // Values above 100 are refused and the old amplification stays, where a channel volume would
  // have been clamped.
  if (attribute != BASS_MUSIC_ATTRIB_AMPLIFY || value > 100) {
    return Fail(BASS_ERROR_ILLPARAM, FALSE);
  }
  c->amplify = static_cast<int>(value);
  c->stream->GetDecoder().SetAmplify(c->amplify);
  return Fail(BASS_OK, TRUE);
}

DWORD WINAPI MusicGetOrders(HMUSIC handle) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr || !c->module) {
    return Fail(BASS_ERROR_HANDLE, static_cast<DWORD>(-1));
  }
  return Fail(BASS_OK, static_cast<DWORD>(c->stream->GetDecoder().OrderCount()));
}

// The current order in the low word (the row is not kept).
DWORD WINAPI MusicGetOrderPosition(HMUSIC handle) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr || !c->module) {
    return Fail(BASS_ERROR_HANDLE, static_cast<DWORD>(-1));
  }
  // The mask keeps the high word 0, so a valid answer cannot be mistaken for the all-bits-set
  // failure value.
  return Fail(BASS_OK, static_cast<DWORD>(c->stream->GetDecoder().CurrentOrder()) & 0xFFFFu);
}

// --- samples and effects: not offered by this platform ---

HSAMPLE WINAPI SampleLoad(BOOL, const void*, QWORD, DWORD, DWORD, DWORD) {
  // No sample handle is ever given out, so the other sample functions can answer that any handle
  // is bad without looking it up.
  return Fail(BASS_ERROR_NOTAVAIL, HSAMPLE{0});
}
BOOL WINAPI SampleFree(HSAMPLE) {
  return Fail(BASS_ERROR_HANDLE, FALSE);
}
BOOL WINAPI SampleInfo(HSAMPLE, BASS_SAMPLE*) {
  return Fail(BASS_ERROR_HANDLE, FALSE);
}
HCHANNEL WINAPI SampleGetChannel(HSAMPLE, BOOL) {
  return Fail(BASS_ERROR_HANDLE, HCHANNEL{0});
}
BOOL WINAPI SampleStop(HSAMPLE) {
  return Fail(BASS_ERROR_HANDLE, FALSE);
}
BOOL WINAPI ChannelSlideAttributes(DWORD, int, int, int, DWORD) {
  return Fail(BASS_ERROR_NOTAVAIL, FALSE);
}
DWORD WINAPI ChannelIsSliding(DWORD) {
  // Slides are refused above, so none is ever in progress; this is a true answer and therefore a
  // success.
  return Fail(BASS_OK, DWORD{0});
}
DWORD WINAPI ChannelGetLevel(DWORD) {
  return Fail(BASS_ERROR_NOTAVAIL, static_cast<DWORD>(-1));
}
HSYNC WINAPI ChannelSetSync(DWORD, DWORD, QWORD, SYNCPROC, void*) {
  return Fail(BASS_ERROR_NOTAVAIL, HSYNC{0});
}
BOOL WINAPI ChannelRemoveSync(DWORD, HSYNC) {
  return Fail(BASS_ERROR_HANDLE, FALSE);
}
DWORD WINAPI ChannelGetData(DWORD, void*, DWORD) {
  return Fail(BASS_ERROR_NOTAVAIL, static_cast<DWORD>(-1));
}
// Registered under both the set and the get name, as SampleInfo is for samples; either way no
// effect handle exists to act on.
BOOL WINAPI FXParameters(HFX, void*) {
  return Fail(BASS_ERROR_HANDLE, FALSE);
}
HFX WINAPI ChannelSetFX(DWORD, DWORD, int) {
  return Fail(BASS_ERROR_NOTAVAIL, HFX{0});
}
BOOL WINAPI ChannelRemoveFX(DWORD, HFX) {
  return Fail(BASS_ERROR_HANDLE, FALSE);
}
HPLUGIN WINAPI PluginLoad(const char*, DWORD) {
  return Fail(BASS_ERROR_NOTAVAIL, HPLUGIN{0});
}
// Reading does not clear the code: it stays until this thread's next call that goes through Fail.
int WINAPI ErrorGetCode() {
  return gError;
}

// Erases the signature for the export table. The compiler can no longer check it, so the caller
// must cast back to a type in Bass.h that matches the function exactly, calling convention
// included.
template <typename F> FARPROC Proc(F f) {
  return reinterpret_cast<FARPROC>(f);
}

// Exists for its initializer, which registers the table during static initialization. A new entry
// point needs a row here and a matching type in Bass.h. BASS_Init and BASS_MusicLoad have the
// forms of BASS_InitProc and BASS_MusicLoadProc, not of the Old variants with fewer parameters.
const bool registered =
    KivoRegisterModule("bass.dll", {{"BASS_Init", Proc(&Init)},
                                    {"BASS_Free", Proc(&Free)},
                                    {"BASS_Stop", Proc(&Stop)},
                                    {"BASS_Start", Proc(&Start)},
                                    {"BASS_SetGlobalVolumes", Proc(&SetGlobalVolumes)},
                                    {"BASS_SetVolume", Proc(&SetVolume)},
                                    {"BASS_SetConfig", Proc(&SetConfig)},
                                    {"BASS_GetConfig", Proc(&GetConfig)},
                                    {"BASS_GetVolume", Proc(&GetVolume)},
                                    {"BASS_GetInfo", Proc(&GetInfo)},
                                    {"BASS_GetVersion", Proc(&GetVersion)},
                                    {"BASS_ChannelStop", Proc(&ChannelStop)},
                                    {"BASS_ChannelPlay", Proc(&ChannelPlay)},
                                    {"BASS_ChannelPause", Proc(&ChannelPause)},
                                    {"BASS_ChannelSetAttributes", Proc(&ChannelSetAttributes)},
                                    {"BASS_ChannelGetAttributes", Proc(&ChannelGetAttributes)},
                                    {"BASS_ChannelSetPosition", Proc(&ChannelSetPosition)},
                                    {"BASS_ChannelGetPosition", Proc(&ChannelGetPosition)},
                                    {"BASS_ChannelIsActive", Proc(&ChannelIsActive)},
                                    {"BASS_ChannelSetFlags", Proc(&ChannelSetFlags)},
                                    {"BASS_ChannelSlideAttributes", Proc(&ChannelSlideAttributes)},
                                    {"BASS_ChannelIsSliding", Proc(&ChannelIsSliding)},
                                    {"BASS_ChannelGetLevel", Proc(&ChannelGetLevel)},
                                    {"BASS_ChannelSetSync", Proc(&ChannelSetSync)},
                                    {"BASS_ChannelRemoveSync", Proc(&ChannelRemoveSync)},
                                    {"BASS_ChannelGetData", Proc(&ChannelGetData)},
                                    {"BASS_FXSetParameters", Proc(&FXParameters)},
                                    {"BASS_FXGetParameters", Proc(&FXParameters)},
                                    {"BASS_ChannelSetFX", Proc(&ChannelSetFX)},
                                    {"BASS_ChannelRemoveFX", Proc(&ChannelRemoveFX)},
                                    {"BASS_MusicLoad", Proc(&MusicLoad)},
                                    {"BASS_MusicFree", Proc(&MusicFree)},
                                    {"BASS_MusicGetAttribute", Proc(&MusicGetAttribute)},
                                    {"BASS_MusicSetAttribute", Proc(&MusicSetAttribute)},
                                    {"BASS_StreamCreateFile", Proc(&StreamCreateFile)},
                                    {"BASS_StreamFree", Proc(&StreamFree)},
                                    {"BASS_MusicGetOrders", Proc(&MusicGetOrders)},
                                    {"BASS_MusicGetOrderPosition", Proc(&MusicGetOrderPosition)},
                                    {"BASS_SampleLoad", Proc(&SampleLoad)},
                                    {"BASS_SampleFree", Proc(&SampleFree)},
                                    {"BASS_SampleSetInfo", Proc(&SampleInfo)},
                                    {"BASS_SampleGetInfo", Proc(&SampleInfo)},
                                    {"BASS_SampleGetChannel", Proc(&SampleGetChannel)},
                                    {"BASS_SampleStop", Proc(&SampleStop)},
                                    {"BASS_ErrorGetCode", Proc(&ErrorGetCode)},
                                    {"BASS_PluginLoad", Proc(&PluginLoad)},
                                    {"BASS_ChannelGetLength", Proc(&ChannelGetLength)},
                                    {"BASS_ChannelPreBuf", Proc(&ChannelPreBuf)}});

} // namespace
