// Sound files built byte by byte, a window for the manager, and a fresh working folder per test.
#pragma once

#include "audio/DSoundInstance.h"
#include "audio/DSoundManager.h"
#include "framework/SystemInfo.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/Host.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace SoundTest {

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits of v with the low byte first, so 0x1234 is stored as 34 12. Higher bits
// are dropped without notice, which lets Put32 pass v >> 16 and callers pass values they have
// widened to 32 bits.
inline void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The low half goes first and each half is low byte first too, so 0x11223344 is stored as 44 33 22
// 11, the order RIFF needs.
inline void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// AU headers store the high byte first, the reverse of RIFF: 24 is written as 00 00 00 18.
inline void Put32BigEndian(Bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    b.push_back(static_cast<std::uint8_t>(v >> shift));
  }
}
// Copies exactly four characters and no terminator, so the tag must have at least four; "fmt "
// needs its trailing space.
inline void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) {
    b.push_back(static_cast<std::uint8_t>(tag[i]));
  }
}

// The defaults describe plain 16-bit stereo PCM, so a test sets just the fields it cares about.
// The values are not checked against each other, which lets a test ask for a header that no reader
// should accept.
struct WavLayout {
  int channels = 2;
  std::uint32_t rate = 44100;
  int bits = 16;
  int formatTag = 1;
  std::uint32_t fmtSize = 16; // 18 adds the extension size word
  bool withFmt = true;
  Bytes extraChunkBeforeData; // a whole chunk, written as given
};

inline Bytes MakeWav(const Bytes& pcm, const WavLayout& layout = {}) {
  Bytes b;
  PutTag(b, "RIFF");
  Put32(b, 0); // patched below
  PutTag(b, "WAVE");
  b.insert(b.end(), layout.extraChunkBeforeData.begin(), layout.extraChunkBeforeData.end());
  if (layout.withFmt) {
    PutTag(b, "fmt ");
    Put32(b, layout.fmtSize);
    Put16(b, static_cast<std::uint32_t>(layout.formatTag));
    Put16(b, static_cast<std::uint32_t>(layout.channels));
    Put32(b, layout.rate);
    // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 frames per second the byte rate
    // below is 176400.
    std::uint32_t align = static_cast<std::uint32_t>(layout.channels * layout.bits / 8);
    Put32(b, layout.rate * align);
    Put16(b, align);
    Put16(b, static_cast<std::uint32_t>(layout.bits));
    // The fields above already fill 16 bytes. A size of 18 adds two zero bytes, so that the length
    // announced in the chunk header stays true.
    for (std::uint32_t i = 16; i < layout.fmtSize; ++i) {
      b.push_back(0);
    }
  }
  PutTag(b, "data");
  Put32(b, static_cast<std::uint32_t>(pcm.size()));
  b.insert(b.end(), pcm.begin(), pcm.end());
  // The RIFF size leaves out the tag and the size field itself, 8 bytes together. With default
  // settings and 8 bytes of PCM the file has 52 bytes and the field holds 44. It can be patched
  // only now, when the full length is known.
  std::uint32_t riff = static_cast<std::uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) {
    b[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
  }
  return b;
}

inline Bytes MakeAu(const Bytes& samples, std::uint32_t encoding, std::uint32_t rate = 8000,
                    std::uint32_t channels = 1) {
  Bytes b;
  PutTag(b, ".snd");
  // The offset of the samples: six header fields of four bytes each make 24.
  Put32BigEndian(b, 24);
  Put32BigEndian(b, static_cast<std::uint32_t>(samples.size()));
  Put32BigEndian(b, encoding);
  Put32BigEndian(b, rate);
  Put32BigEndian(b, channels);
  b.insert(b.end(), samples.begin(), samples.end());
  return b;
}

// 16-bit samples of one constant value, little-endian.
inline Bytes ConstantPcm16(int frames, int channels, std::int16_t value) {
  Bytes b;
  for (int i = 0; i < frames * channels; ++i) {
    Put16(b, static_cast<std::uint16_t>(value));
  }
  return b;
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  // A bare name such as "beep.wav" has an empty parent path, which is no valid folder to create,
  // so "." takes its place.
  std::filesystem::create_directories(path.parent_path().empty() ? "." : path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened comes back as an empty vector, the same as an empty file; callers
// tell by the size.
inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads back what Put32 wrote. There is no bounds check: at + 3 must lie inside b.
inline std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

inline HWND TestWindow() {
  // The static makes the class registration and the window happen once per process, on the first
  // call. Later managers share the handle, so no test may destroy it.
  static HWND window = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &TestWindowProc;
    wc.lpszClassName = "SoundTestWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "SoundTestWindow", "sound", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                           nullptr);
  }();
  return window;
}

inline Kivo::HeadlessHost& Headless() {
  Kivo::GetHost();
  Kivo::HeadlessHost* host = Kivo::HeadlessHost::Active();
  // A reference cannot be null, so a run without an active headless host ends here and not later
  // inside some test.
  if (host == nullptr) {
    std::abort();
  }
  return *host;
}

// The slot's PCM bytes, read back through a lock of its buffer.
inline Bytes SlotBytes(Kivo::DSoundManager& manager, unsigned id) {
  IDirectSoundBuffer* buffer = manager.GetSlotBuffer(id);
  std::uint32_t size = manager.GetSlotByteSize(id);
  if (buffer == nullptr) {
    return {};
  }
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (FAILED(buffer->Lock(0, size, &p1, &n1, &p2, &n2, 0))) {
    return {};
  }
  // The bytes are copied before Unlock, after which p1 may no longer be used. A lock from offset 0
  // that is no longer than the buffer does not wrap, so the first region holds everything.
  Bytes out(static_cast<std::uint8_t*>(p1), static_cast<std::uint8_t*>(p1) + n1);
  buffer->Unlock(p1, n1, p2, n2);
  return out;
}

// An empty slot gives a format of zeros, so a comparison with a real channel count or rate fails
// instead of reading garbage.
inline WAVEFORMATEX SlotFormat(Kivo::DSoundManager& manager, unsigned id) {
  WAVEFORMATEX format{};
  if (IDirectSoundBuffer* buffer = manager.GetSlotBuffer(id)) {
    buffer->GetFormat(&format, sizeof(format), nullptr);
  }
  return format;
}

// Every test works in its own folder, with the shared data folder inside it.
class SoundFolder : public ::testing::Test {
protected:
  void SetUp() override {
    // HOME must be set, since its value goes straight into a path. The folders are made before the
    // move into them, and file names in the tests are relative to this place.
    mRoot = std::filesystem::path(std::getenv("HOME")) / "work";
    std::filesystem::create_directories(mRoot / "appdata");
    std::filesystem::current_path(mRoot);
    Kivo::SetSharedDataFolder((mRoot / "appdata").string() + "\\");
    Headless().SetAudioAutoConsume(false);
  }
  void TearDown() override { Kivo::SetSharedDataFolder(""); }

  std::unique_ptr<Kivo::DSoundManager> LiveManager() {
    auto manager = std::make_unique<Kivo::DSoundManager>(TestWindow(), false);
    // This check does not stop the test: the manager is returned even when it stayed silent, and
    // the caller's own assertions then fail.
    EXPECT_TRUE(manager->IsInitialized());
    return manager;
  }
  std::filesystem::path CacheFile(const std::string& name) const {
    return mRoot / "appdata" / "cached" / (name + ".wav");
  }

  std::filesystem::path mRoot;
};

} // namespace SoundTest
