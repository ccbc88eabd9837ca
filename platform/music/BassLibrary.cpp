// The "bass.dll" module of this platform: streams (Ogg Vorbis, WAV) decoded whole into memory and
// played through the software mixer. There is no module player and no MP3 decoder, so those
// loads fail with a format error.
#include "platform/dsound/AudioMixer.h"
#include "platform/music/Bass.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Enough for about nine minutes of 44.1 kHz stereo; longer songs are refused rather than let
// grow without bound.
constexpr std::size_t kMaxDecodedBytes = 96u * 1024u * 1024u;

struct Channel {
  std::vector<std::int16_t> pcm; // interleaved
  int channels = 2;
  int rate = 44100;
  std::size_t frames = 0;
  double position = 0.0; // in source frames
  DWORD state = BASS_ACTIVE_STOPPED;
  bool loop = false;
  int volume = 100;
};

class BassOutput : public Kivo::AudioSource {
public:
  void MixInto(float* stereo, int frames) override;

  bool initialized = false;
  bool started = false;
  int streamVolume = 100;
  int musicVolume = 100;
  DWORD bufferLength = 500;
  DWORD nextHandle = 1;
  std::map<DWORD, std::unique_ptr<Channel>> channels;
};

BassOutput& Output() {
  static BassOutput output;
  return output;
}

thread_local int gError = BASS_OK;

template <typename T> T Fail(int code, T result) {
  gError = code;
  return result;
}

void BassOutput::MixInto(float* stereo, int frames) {
  if (!started) {
    return;
  }
  for (auto& [handle, channel] : channels) {
    Channel& c = *channel;
    if (c.state != BASS_ACTIVE_PLAYING || c.frames == 0) {
      continue;
    }
    float gain = static_cast<float>(c.volume) / 100.0f * static_cast<float>(streamVolume) / 100.0f;
    double step = static_cast<double>(c.rate) / Kivo::kMixerRate;
    for (int i = 0; i < frames; ++i) {
      if (c.position >= static_cast<double>(c.frames)) {
        if (!c.loop) {
          c.state = BASS_ACTIVE_STOPPED;
          c.position = 0.0;
          break;
        }
        c.position -= static_cast<double>(c.frames);
      }
      std::size_t frame = static_cast<std::size_t>(c.position);
      const std::int16_t* s = &c.pcm[frame * static_cast<std::size_t>(c.channels)];
      float left = s[0];
      float right = c.channels > 1 ? s[1] : s[0];
      stereo[2 * i] += left * gain;
      stereo[2 * i + 1] += right * gain;
      c.position += step;
    }
  }
}

std::string PlainPath(const char* name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string LowerExtension(const std::string& path) {
  std::size_t dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
  for (char& ch : extension) {
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return extension;
}

std::uint32_t Little(const std::uint8_t* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | p[i];
  }
  return value;
}

// RIFF/WAVE with PCM of 8 or 16 bits, mono or stereo.
int DecodeWav(const std::string& path, Channel& out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return BASS_ERROR_FILEOPEN;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return BASS_ERROR_FILEFORM;
  }
  int format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  const std::uint8_t* data = nullptr;
  std::size_t dataBytes = 0;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    std::uint32_t size = Little(&bytes[at + 4], 4);
    std::size_t body = at + 8;
    std::size_t available = std::min<std::size_t>(size, bytes.size() - body);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && available >= 16) {
      format = static_cast<int>(Little(&bytes[body], 2));
      channels = static_cast<int>(Little(&bytes[body + 2], 2));
      rate = Little(&bytes[body + 4], 4);
      bits = static_cast<int>(Little(&bytes[body + 14], 2));
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      data = &bytes[body];
      dataBytes = available;
    }
    at = body + available + (size & 1u);
  }
  if (format != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0 ||
      rate > 192000 || data == nullptr) {
    return BASS_ERROR_FILEFORM;
  }
  std::size_t sampleBytes = static_cast<std::size_t>(bits / 8);
  std::size_t frames = dataBytes / (sampleBytes * static_cast<std::size_t>(channels));
  if (frames * static_cast<std::size_t>(channels) * 2 > kMaxDecodedBytes) {
    return BASS_ERROR_MEM;
  }
  out.pcm.resize(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < out.pcm.size(); ++i) {
    out.pcm[i] = bits == 8 ? static_cast<std::int16_t>((data[i] - 128) * 256)
                           : static_cast<std::int16_t>(Little(data + 2 * i, 2));
  }
  out.channels = channels;
  out.rate = static_cast<int>(rate);
  out.frames = frames;
  return BASS_OK;
}

std::size_t OggRead(void* buffer, std::size_t size, std::size_t count, void* file) {
  return std::fread(buffer, size, count, static_cast<std::FILE*>(file));
}
int OggSeek(void* file, ogg_int64_t offset, int whence) {
  return std::fseek(static_cast<std::FILE*>(file), static_cast<long>(offset), whence);
}
int OggClose(void* file) {
  return std::fclose(static_cast<std::FILE*>(file));
}
long OggTell(void* file) {
  return std::ftell(static_cast<std::FILE*>(file));
}

int DecodeOgg(const std::string& path, Channel& out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return BASS_ERROR_FILEOPEN;
  }
  OggVorbis_File stream;
  ov_callbacks callbacks{};
  callbacks.read_func = &OggRead;
  callbacks.seek_func = &OggSeek;
  callbacks.close_func = &OggClose;
  callbacks.tell_func = &OggTell;
  if (ov_open_callbacks(file, &stream, nullptr, 0, callbacks) != 0) {
    std::fclose(file);
    return BASS_ERROR_FILEFORM;
  }
  vorbis_info* info = ov_info(&stream, -1);
  if (info == nullptr || (info->channels != 1 && info->channels != 2) || info->rate <= 0 ||
      info->rate > 192000) {
    ov_clear(&stream);
    return BASS_ERROR_FILEFORM;
  }
  out.channels = info->channels;
  out.rate = static_cast<int>(info->rate);
  std::vector<char> bytes;
  char chunk[4096];
  int section = 0;
  int result = BASS_OK;
  for (;;) {
    long got = ov_read(&stream, chunk, sizeof(chunk), &section);
    if (got == 0) {
      break;
    }
    if (got < 0) {
      // A damaged page in the middle is skipped; the decoder resynchronises on the next one.
      if (got == OV_HOLE) {
        continue;
      }
      result = BASS_ERROR_FILEFORM;
      break;
    }
    if (bytes.size() + static_cast<std::size_t>(got) > kMaxDecodedBytes) {
      result = BASS_ERROR_MEM;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  ov_clear(&stream);
  if (result != BASS_OK) {
    return result;
  }
  std::size_t frameBytes = 2 * static_cast<std::size_t>(out.channels);
  out.frames = bytes.size() / frameBytes;
  out.pcm.resize(out.frames * static_cast<std::size_t>(out.channels));
  std::memcpy(out.pcm.data(), bytes.data(), out.pcm.size() * 2);
  return BASS_OK;
}

Channel* Find(DWORD handle) {
  auto it = Output().channels.find(handle);
  return it != Output().channels.end() ? it->second.get() : nullptr;
}

// --- output ---

BOOL WINAPI Init(int device, DWORD, DWORD, HWND, const GUID*) {
  BassOutput& out = Output();
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  if (device < -1) {
    return Fail(BASS_ERROR_ILLPARAM, FALSE);
  }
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
    Kivo::AudioMixer::Instance().Detach(&out);
    out.channels.clear();
    out.initialized = false;
    out.started = false;
  }
  Kivo::AudioMixer::Instance().ReleaseOutput();
  return Fail(BASS_OK, TRUE);
}

BOOL WINAPI Stop() {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  if (!Output().initialized) {
    return Fail(BASS_ERROR_INIT, FALSE);
  }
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

BOOL WINAPI SetVolume(DWORD volume) {
  if (volume > 100) {
    return Fail(BASS_ERROR_ILLPARAM, FALSE);
  }
  Kivo::AudioMixer::Instance().SetMasterGain(static_cast<float>(volume) / 100.0f);
  return Fail(BASS_OK, TRUE);
}

DWORD WINAPI GetVolume() {
  return Fail(BASS_OK, static_cast<DWORD>(Kivo::AudioMixer::Instance().MasterGain() * 100.0f + 0.5f));
}

DWORD WINAPI SetConfig(DWORD option, DWORD value) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  BassOutput& out = Output();
  switch (option) {
  case BASS_CONFIG_BUFFER:
    out.bufferLength = value;
    return Fail(BASS_OK, value);
  case BASS_CONFIG_GVOL_STREAM:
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
    return Fail(BASS_ERROR_ILLPARAM, static_cast<DWORD>(-1));
  }
}

BOOL WINAPI GetInfo(BASS_INFO* info) {
  if (!Output().initialized) {
    return Fail(BASS_ERROR_INIT, FALSE);
  }
  if (info == nullptr) {
    return Fail(BASS_ERROR_ILLPARAM, FALSE);
  }
  *info = BASS_INFO{};
  info->minrate = 100;
  info->maxrate = 192000;
  info->freq = Kivo::kMixerRate;
  info->speakers = 2;
  return Fail(BASS_OK, TRUE);
}

DWORD WINAPI GetVersion() {
  return 0x02000000;
}

// --- channels ---

BOOL WINAPI ChannelStop(DWORD handle) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  c->state = BASS_ACTIVE_STOPPED;
  return Fail(BASS_OK, TRUE);
}

BOOL WINAPI ChannelPlay(DWORD handle, BOOL restart) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  if (restart) {
    c->position = 0.0;
  }
  c->state = BASS_ACTIVE_PLAYING;
  return Fail(BASS_OK, TRUE);
}

BOOL WINAPI ChannelPause(DWORD handle) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  if (c->state != BASS_ACTIVE_PLAYING) {
    return Fail(BASS_ERROR_NOTAVAIL, FALSE);
  }
  c->state = BASS_ACTIVE_PAUSED;
  return Fail(BASS_OK, TRUE);
}

BOOL WINAPI ChannelSetAttributes(DWORD handle, int freq, int volume, int) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  if (freq > 0) {
    c->rate = std::clamp(freq, 100, 192000);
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
  if (freq != nullptr) {
    *freq = static_cast<DWORD>(c->rate);
  }
  if (volume != nullptr) {
    *volume = static_cast<DWORD>(c->volume);
  }
  if (pan != nullptr) {
    *pan = 0;
  }
  return Fail(BASS_OK, TRUE);
}

// Positions are byte offsets into the decoded 16-bit PCM.
BOOL WINAPI ChannelSetPosition(DWORD handle, QWORD position) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  QWORD frame = position / (2u * static_cast<QWORD>(c->channels));
  if (frame >= c->frames) {
    return Fail(BASS_ERROR_POSITION, FALSE);
  }
  c->position = static_cast<double>(frame);
  return Fail(BASS_OK, TRUE);
}

QWORD WINAPI ChannelGetPosition(DWORD handle) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, static_cast<QWORD>(-1));
  }
  return Fail(BASS_OK, static_cast<QWORD>(c->position) * 2u * static_cast<QWORD>(c->channels));
}

QWORD WINAPI ChannelGetLength(DWORD handle) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, static_cast<QWORD>(-1));
  }
  return Fail(BASS_OK, static_cast<QWORD>(c->frames) * 2u * static_cast<QWORD>(c->channels));
}

DWORD WINAPI ChannelIsActive(DWORD handle) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  return c != nullptr ? c->state : BASS_ACTIVE_STOPPED;
}

BOOL WINAPI ChannelSetFlags(DWORD handle, DWORD flags) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  Channel* c = Find(handle);
  if (c == nullptr) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  c->loop = (flags & BASS_SAMPLE_LOOP) != 0;
  return Fail(BASS_OK, TRUE);
}

BOOL WINAPI ChannelPreBuf(DWORD handle) {
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  // Everything is decoded at creation, so there is nothing left to buffer.
  return Find(handle) != nullptr ? Fail(BASS_OK, TRUE) : Fail(BASS_ERROR_HANDLE, FALSE);
}

// --- streams ---

HSTREAM WINAPI StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
  if (!Output().initialized) {
    return Fail(BASS_ERROR_INIT, HSTREAM{0});
  }
  if (mem || file == nullptr || offset != 0 || length != 0) {
    return Fail(BASS_ERROR_NOTAVAIL, HSTREAM{0});
  }
  std::string path = PlainPath(static_cast<const char*>(file));
  std::string extension = LowerExtension(path);
  auto channel = std::make_unique<Channel>();
  int result = BASS_ERROR_FILEFORM;
  if (extension == "ogg") {
    result = DecodeOgg(path, *channel);
  } else if (extension == "wav") {
    result = DecodeWav(path, *channel);
  } else if (!std::ifstream(path)) {
    result = BASS_ERROR_FILEOPEN;
  }
  if (result != BASS_OK) {
    return Fail(result, HSTREAM{0});
  }
  channel->loop = (flags & BASS_SAMPLE_LOOP) != 0;
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  BassOutput& out = Output();
  DWORD handle = out.nextHandle++;
  if (out.nextHandle == 0) {
    out.nextHandle = 1;
  }
  out.channels[handle] = std::move(channel);
  return Fail(BASS_OK, handle);
}

BOOL WINAPI StreamFree(HSTREAM handle) {
  // The decoded song is released after the lock, so the audio thread is not held up by it.
  std::unique_ptr<Channel> doomed;
  std::lock_guard lock(Kivo::AudioMixer::Instance().Mutex());
  auto it = Output().channels.find(handle);
  if (it == Output().channels.end()) {
    return Fail(BASS_ERROR_HANDLE, FALSE);
  }
  doomed = std::move(it->second);
  Output().channels.erase(it);
  return Fail(BASS_OK, TRUE);
}

// --- modules, samples, effects: not offered by this platform ---

HMUSIC WINAPI MusicLoad(BOOL, const void*, QWORD, DWORD, DWORD, DWORD) {
  return Fail(BASS_ERROR_FILEFORM, HMUSIC{0});
}
BOOL WINAPI MusicFree(HMUSIC) {
  return Fail(BASS_ERROR_HANDLE, FALSE);
}
DWORD WINAPI MusicGetAttribute(HMUSIC, DWORD) {
  return Fail(BASS_ERROR_HANDLE, static_cast<DWORD>(-1));
}
BOOL WINAPI MusicSetAttribute(HMUSIC, DWORD, DWORD) {
  return Fail(BASS_ERROR_HANDLE, FALSE);
}
DWORD WINAPI MusicGetOrders(HMUSIC) {
  return Fail(BASS_ERROR_HANDLE, static_cast<DWORD>(-1));
}
DWORD WINAPI MusicGetOrderPosition(HMUSIC) {
  return Fail(BASS_ERROR_HANDLE, static_cast<DWORD>(-1));
}
HSAMPLE WINAPI SampleLoad(BOOL, const void*, QWORD, DWORD, DWORD, DWORD) {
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
int WINAPI ErrorGetCode() {
  return gError;
}

template <typename F> FARPROC Proc(F f) {
  return reinterpret_cast<FARPROC>(f);
}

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
