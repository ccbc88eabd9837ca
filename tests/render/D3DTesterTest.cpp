/*
 * Checks the test that decides whether 3D hardware may be used, along with the verdict it reports
 * and stores. The fixture runs the tester over a fake DirectDraw with memory surfaces, while
 * D3D7Test injects faults and texture formats into the software device. The host counts DirectDraw
 * creations and collects the exchanged verdict. The registry carries a verdict from one tester to
 * the next, so the order of runs inside a test matters. Other tests call the pixel helpers
 * directly, and the last two use the platform's DirectDraw through local host classes.
 */
#include "render/D3DTester.h"
#include "platform/d3d7/D3DTestHooks.h"
#include "platform/d3d7/SurfaceBridge.h"
#include "platform/win32/Windows.h"
#include "render/DDTesterDirectDraw.h"
#include "render/HardwareTester.h"
#include "tests/d3d7/FakeSurface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

using namespace Kivo;

namespace {

// DirectDraw as the hardware test sees it, over memory surfaces and our software device.
class FakeTesterDirectDraw final : public D3DTesterDirectDraw {
public:
  // Starts at one for the fixture's own hold. CreateDirectDraw adds one for the tester, so a count
  // of 1 after a run shows that the tester gave its references back.
  int refs = 1;
  // Picks the layout of the next render surface: 16 gives 5-6-5, 24 gives eight bits per channel,
  // and other values fall through to the 32-bit target.
  int renderBits = 32;
  HRESULT vidMemResult = DD_OK;
  DWORD vidMem = 256u << 20;
  int renderSurfaces = 0;
  // Owns the surfaces that are handed out as raw pointers. Holding them through unique_ptr keeps
  // their addresses fixed while the vector grows.
  std::vector<std::unique_ptr<FakeSurface>> surfaces;

  void AddRef() override { ++refs; }
  void Release() override { --refs; }
  HRESULT GetDeviceIdentifier(std::string& driver, std::string& description, GUID& guid) override {
    // A real file, so the driver has a date.
    char self[512] = {};
    // readlink writes no terminator. Leaving out the last byte of the zeroed buffer keeps the path
    // a valid C string even when it is cut short.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    driver = n > 0 ? self : "fake.dll";
    description = "Fake Adapter";
    guid = GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    return DD_OK;
  }
  HRESULT GetAvailableVidMem(DWORD& total) override {
    total = vidMem;
    return vidMemResult;
  }
  HRESULT QueryDirect3D7(IDirect3D7** d3d) override { return CreateDirect3D7(nullptr, d3d); }
  HRESULT SetCooperativeLevel(HWND, DWORD) override { return DD_OK; }
  // Counts the call as well as making the surface. A tester that answers from its stored record
  // asks for no surface, so the count tells the tests whether the drawing checks ran.
  HRESULT CreateRenderSurface(int w, int h, IDirectDrawSurface7** s) override {
    ++renderSurfaces;
    if (renderBits == 16) {
      surfaces.push_back(
          std::make_unique<FakeSurface>(w, h, 16, kD3DPixelRGB, 0xF800, 0x07E0, 0x1F, 0, 0x2000));
    } else if (renderBits == 24) {
      surfaces.push_back(
          std::make_unique<FakeSurface>(w, h, 24, kD3DPixelRGB, 0xFF0000, 0xFF00, 0xFF, 0, 0x2000));
    } else {
      surfaces.emplace_back(FakeSurface::Target32(w, h));
    }
    *s = surfaces.back()->AsSurface();
    return DD_OK;
  }
  HRESULT CreateTexture(int w, int h, const PixelFormatDesc& f, IDirectDrawSurface7** s) override {
    surfaces.push_back(std::make_unique<FakeSurface>(w, h, static_cast<int>(f.bitCount), f.flags, f.redMask,
                                                     f.greenMask, f.blueMask, f.alphaMask, kD3DCapsTexture));
    *s = surfaces.back()->AsSurface();
    return DD_OK;
  }
  // Accepts only pointers that this class handed out, because it casts them back to FakeSurface.
  // The caller gets the surface's own memory, not a copy, so writes through bits change the
  // picture at once.
  HRESULT Lock(IDirectDrawSurface7* surface, DWORD, LockedSurface* locked) override {
    FakeSurface* s = reinterpret_cast<FakeSurface*>(surface);
    locked->bits = s->memory.data();
    locked->pitch = s->info.pitch;
    locked->width = s->info.width;
    locked->height = s->info.height;
    locked->format = {32,
                      s->info.pixelFlags,
                      0,
                      s->info.bitCount,
                      s->info.redMask,
                      s->info.greenMask,
                      s->info.blueMask,
                      s->info.alphaMask};
    return DD_OK;
  }
  HRESULT Unlock(IDirectDrawSurface7* surface) override {
    // An unlock counts as a change of the picture even when the caller only read, since nothing
    // here records what the lock was for.
    ++reinterpret_cast<FakeSurface*>(surface)->info.version;
    return DD_OK;
  }
  void Release(IDirectDrawSurface7* surface) override { reinterpret_cast<FakeSurface*>(surface)->Release(); }
};

class FakeTesterHost final : public D3DTesterHost {
public:
  bool playing = false;
  bool hasCreate = true;
  int creates = 0;
  std::vector<std::string> strings;
  std::vector<bool> bools;
  FakeTesterDirectDraw directDraw;

  std::string RegistryKey() override { return "Kivo\\TesterTest\\"; }
  bool IsPlayingDemo() override { return playing; }
  // While recording, values pile up in call order; while playing, they are taken from the front in
  // that same order. Playback needs a prepared string for each call, since front on an empty
  // vector is undefined.
  void DemoExchangeString(std::string& value) override {
    if (playing) {
      value = strings.front();
      strings.erase(strings.begin());
    } else {
      strings.push_back(value);
    }
  }
  void DemoExchangeBool(bool& value) override {
    if (playing) {
      // The entry stays in place, so one prepared value answers repeated calls.
      value = bools.front();
    } else {
      bools.push_back(value);
    }
  }
  // Returning false stands for a system without the creation function, a separate case from an
  // error in result. On success the caller owns one reference and has to release it.
  bool CreateDirectDraw(D3DTesterDirectDraw** dd, HRESULT* result) override {
    if (!hasCreate) {
      return false;
    }
    ++creates;
    directDraw.AddRef();
    *dd = &directDraw;
    *result = DD_OK;
    return true;
  }
};

class HardwareTest : public ::testing::Test {
protected:
  FakeSurfaceQueryScope queryScope; // first in, last out
  void SetUp() override {
    D3D7Test::Reset();
    // Card lists are read from the current folder: give each test its own.
    folder = std::filesystem::temp_directory_path() / ("kivo-hwtest-" + std::to_string(getpid()));
    // The process id in the name keeps test programs that run side by side out of each other's
    // card lists.
    std::filesystem::create_directories(folder);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
  }
  void TearDown() override {
    // Leaves the folder before deleting it, so the process does not keep a current folder that no
    // longer exists.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    D3D7Test::Reset();
  }

  // Both limits are in megabytes. They are part of what a stored record must match, so a test that
  // wants the checks to run afresh passes another pair, such as 6 and 15 after 6 and 14.
  std::unique_ptr<D3DTester> Tester(int minMB = 6, int recMB = 14) {
    auto t = std::make_unique<D3DTester>(&host);
    t->SetVideoMemoryLimits(minMB, recMB);
    return t;
  }

  // Opens the key that holds the tester's record, made of SOFTWARE, the host's RegistryKey and
  // Test3D, and creates it when absent. The caller has to close it.
  HKEY OpenKey() {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Kivo\\TesterTest\\Test3D", 0, nullptr,
                    REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
  }

  // A missing value comes back as an empty string, so a comparison with "" cannot tell it from a
  // stored empty text. The zeroed buffer and the byte held back from size keep the result
  // terminated.
  std::string ReadString(const char* name) {
    HKEY key = OpenKey();
    char buffer[256] = {};
    DWORD type = 0, size = sizeof(buffer) - 1;
    RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return buffer;
  }

  void WriteString(const char* name, const std::string& value) {
    HKEY key = OpenKey();
    // The size of a REG_SZ value includes the terminator, hence the extra byte.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
  }

  FakeTesterHost host;
  std::filesystem::path folder;
  std::filesystem::path previous;
};

} // namespace

// renderSurfaces works as a counter of full runs: 1 after the first, still 1 when the record
// matches, 2 after the recorded refusal, and 3 once the limits change from 6/14 to 6/16. The steps
// build on each other's registry content and cannot be reordered.
TEST_F(HardwareTest, OurDevicePassesEveryCheckAndTheAnswerIsCached) {
  auto tester = Tester();
  tester->Run(nullptr, nullptr);
  EXPECT_EQ(tester->mFailureReason, "");
  EXPECT_EQ(tester->mWarning, "");
  EXPECT_TRUE(tester->mNewVerdict);
  EXPECT_TRUE(TestTilesA8R8G8B8);
  EXPECT_GE(tester->mDriverYear, 2002); // the adapter's driver file is a real file
  EXPECT_EQ(host.directDraw.renderSurfaces, 1);
  EXPECT_EQ(host.directDraw.refs, 1); // every object released
  EXPECT_EQ(ReadString("FailureReason"), "");
  // Failure reason and warning are exchanged even when both are empty, so a recording holds two
  // strings for this run.
  EXPECT_EQ(host.strings, (std::vector<std::string>{"", ""}));

  // A matching record with no failure: no drawing, the stored warning stays, written back.
  WriteString("Warning", "stored warning");
  auto again = Tester();
  again->Run(nullptr, nullptr);
  EXPECT_EQ(host.directDraw.renderSurfaces, 1);
  EXPECT_FALSE(again->mNewVerdict);
  EXPECT_EQ(again->mWarning, "stored warning");
  EXPECT_EQ(ReadString("Warning"), "stored warning");

  // A recorded refusal is tested again; the verdict is not new.
  WriteString("FailureReason", "old refusal");
  auto retest = Tester();
  retest->Run(nullptr, nullptr);
  EXPECT_EQ(host.directDraw.renderSurfaces, 2);
  EXPECT_EQ(retest->mFailureReason, "");
  EXPECT_FALSE(retest->mNewVerdict);
  EXPECT_EQ(ReadString("FailureReason"), "");

  // Changed limits: the record no longer matches.
  auto changed = Tester(6, 16);
  changed->Run(nullptr, nullptr);
  EXPECT_EQ(host.directDraw.renderSurfaces, 3);
  EXPECT_TRUE(changed->mNewVerdict);
}

TEST_F(HardwareTest, VideoMemoryLimits) {
  HDC dc = GetDC(nullptr);
  // Bytes taken by the desktop picture. At 1920x1080 with 32 bits this is 4 * 1080 * 1920 =
  // 8294400, so the fake reports 15728640 - 8294400 + 1000 = 7435240 bytes and the sum lands just
  // above 15 MB.
  const long long desktop = static_cast<long long>(GetDeviceCaps(dc, BITSPIXEL)) / 8 *
                            GetDeviceCaps(dc, VERTRES) * GetDeviceCaps(dc, HORZRES);
  ReleaseDC(nullptr, dc);
  // Desktop plus reported memory: 15 MB.
  host.directDraw.vidMem = static_cast<DWORD>((15LL << 20) - desktop + 1000);
  auto ok = Tester(6, 14);
  ok->Run(nullptr, nullptr);
  EXPECT_EQ(ok->mFailureReason, "");
  EXPECT_EQ(ok->mWarning, "");
  // A low-memory warning of the preparation is dropped when the record misses and the checks run.
  auto low = Tester(6, 16);
  low->Run(nullptr, nullptr);
  EXPECT_EQ(low->mFailureReason, "");
  EXPECT_EQ(low->mWarning, "");
  // 15 MB is below the minimum of 20, so the run ends in a refusal, which is written to the
  // registry just as a pass is.
  auto refused = Tester(20, 30);
  refused->Run(nullptr, nullptr);
  EXPECT_EQ(refused->mFailureReason, "Not enough video memory.");
  EXPECT_EQ(ReadString("FailureReason"), "Not enough video memory.");
}

// Having an alpha format is what counts. With 4-4-4-4 alone the test passes with a warning and the
// tile flag is cleared; with 5-6-5 alone, which has no alpha mask, 3D is refused.
TEST_F(HardwareTest, TextureFormatsDecideTheTiles) {
  D3D7Test::SetTextureFormats({{0x41, 16, 0x0F00, 0x00F0, 0x000F, 0xF000}});
  auto a4 = Tester();
  a4->Run(nullptr, nullptr);
  EXPECT_EQ(a4->mFailureReason, "");
  EXPECT_EQ(a4->mWarning, "A8R8G8B8 texture format not supported.");
  EXPECT_FALSE(TestTilesA8R8G8B8);
  D3D7Test::SetTextureFormats({{0x40, 16, 0xF800, 0x07E0, 0x001F, 0}});
  auto none = Tester(6, 15);
  // The first run passed and left a record for 6/14. With the same limits this run could be
  // answered from that record and would not look at the new formats.
  none->Run(nullptr, nullptr);
  EXPECT_EQ(none->mFailureReason, "A4R4G4B4 and A8R8G8B8 texture formats not supported.");
}

TEST_F(HardwareTest, WrongBlendsAndDirectXErrorsRefuse3D) {
  // A device that ignores the source blend factor draws the half-red square opaque.
  D3D7Test::SetRecording(true);
  // The faked call still answers D3D_OK, so the tester sees no error code. Only the pixels it
  // reads back show that the blend went wrong.
  D3D7Test::FailCall("SetRenderState", D3D_OK, 1, 1);
  auto broken = Tester();
  broken->Run(nullptr, nullptr);
  EXPECT_EQ(broken->mFailureReason, "Alpha blend Not Supported");
  auto names = D3D7Test::CallNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "BeginScene"), 1); // no later check ran

  D3D7Test::Reset();
  // Unlike wrong pixels, an error code is reported with the name of the failing call and the
  // symbolic name of the code.
  D3D7Test::FailCall("DrawPrimitive", DDERR_SURFACELOST, 3, 1);
  auto failing = Tester(6, 15);
  failing->Run(nullptr, nullptr);
  EXPECT_EQ(failing->mFailureReason, "DXError - DrawPrimitive: DDERR_SURFACELOST");

  D3D7Test::Reset();
  D3D7Test::FailCall("CreateDevice", DDERR_INVALIDOBJECT, 0, 1);
  auto noDevice = Tester(6, 16);
  noDevice->Run(nullptr, nullptr);
  EXPECT_EQ(noDevice->mFailureReason, "DXError - CreateDevice: DDERR_INVALIDOBJECT");

  // Now the host offers no DirectDraw at all, so the refusal comes before any device call and
  // carries its own text instead of a DXError.
  host.hasCreate = false;
  auto noDirectDraw = Tester(6, 17);
  noDirectDraw->Run(nullptr, nullptr);
  EXPECT_EQ(noDirectDraw->mFailureReason, "No DirectDrawCreateEx");
}

TEST_F(HardwareTest, SixteenBitSurfacesPassAndTwentyFourBitOnesAreRefused) {
  host.directDraw.renderBits = 16;
  auto t16 = Tester();
  t16->Run(nullptr, nullptr);
  EXPECT_EQ(t16->mFailureReason, "");

  // Read-back of a 24-bit surface.
  FakeTesterDirectDraw dd;
  D3DTester t24(&host);
  dd.renderBits = 24;
  // The tester is given the pointer by hand, so the reference it would have received from
  // CreateDirectDraw is added here.
  dd.AddRef();
  t24.mDirectDraw7 = &dd;
  dd.CreateRenderSurface(100, 100, &t24.mRenderSurface);
  t24.mReadBack.Create(100, 100);
  try {
    t24.CopySurfaceToTestImage();
    ADD_FAILURE() << "no exception";
  } catch (const D3DTester::TestException& e) {
    EXPECT_EQ(e.message, "Can't test 24-bit mode.");
  }
}

// Without list files, a 2001 driver is accepted only for a known vendor word, and it must be a
// whole word: "Matic" contains "ati" and still fails. A 2003 driver is accepted under a generic
// name too. Once vhw.dat exists it decides instead, and an entry in vhwb.dat overrules it.
TEST_F(HardwareTest, CardListsAndVendorWords) {
  D3DTester t(&host);
  t.mDriverYear = 2001;
  EXPECT_FALSE(t.IsSupportedCard("Generic Adapter"));
  EXPECT_TRUE(t.IsSupportedCard("NVIDIA GeForce"));
  EXPECT_TRUE(t.IsSupportedCard("ATI Rage"));
  EXPECT_FALSE(t.IsSupportedCard("Matic"));
  t.mDriverYear = 2003;
  EXPECT_TRUE(t.IsSupportedCard("Generic Adapter"));
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // next call reads it. Blank lines, outer spaces and letter case must not matter, and "generic
  // ADAP" has to match as a part of the name.
  std::ofstream("vhw.dat") << "\n  generic ADAP \nother\n";
  t.mDriverYear = 2001;
  EXPECT_TRUE(t.IsSupportedCard("Generic Adapter"));
  EXPECT_FALSE(t.IsSupportedCard("NVIDIA GeForce")); // the list decides
  std::ofstream("vhwb.dat") << "  GENERIC adapter  \n";
  EXPECT_FALSE(t.IsSupportedCard("Generic Adapter"));
  // The line has 5000 characters and the name 4000 with a different first letter, so neither
  // contains the other whole; the match has to come from a shorter piece of the line. The blank
  // vhwb.dat line must not block every card.
  std::ofstream("vhw.dat") << std::string(5000, 'x') << "\n";
  std::ofstream("vhwb.dat") << "\n";
  EXPECT_TRUE(t.IsSupportedCard("a" + std::string(3999, 'x')));
}

// The recorded verdict replaces the whole test: no DirectDraw object is created. The strings are
// consumed as failure reason first, then warning.
TEST_F(HardwareTest, PlaybackTakesTheRecordedVerdict) {
  host.playing = true;
  host.strings = {"recorded failure", "recorded warning"};
  host.bools = {true};
  auto t = Tester();
  t->Run(nullptr, nullptr);
  EXPECT_EQ(host.creates, 0);
  EXPECT_EQ(t->mFailureReason, "recorded failure");
  EXPECT_EQ(t->mWarning, "recorded warning");
  EXPECT_TRUE(t->mNewVerdict);
}

TEST(D3DTestImage, PixelChecks) {
  D3DTestImage empty;
  // A size of zero or less in either direction gives an empty image without a pixel buffer.
  empty.Create(0, 10);
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.pixels, nullptr);
  empty.Create(-3, -3);
  EXPECT_EQ(empty.height, 0);
  D3DTestImage block(64);
  block.Fill(0xFF7F007F);
  // Starts at -1 so that a check that leaves the count unwritten is noticed.
  int wrong = -1;
  EXPECT_TRUE(D3DTester::CheckUniformBlock(block, 0x7F007F, wrong));
  EXPECT_EQ(wrong, 0);
  // One step off in red and blue (80 and 7E against 7F) is within tolerance, so the count stays 0,
  // but the block is no longer uniform and the result turns false.
  block.FillColumns(3, 2, 2, 0xFF80007E);
  EXPECT_FALSE(D3DTester::CheckUniformBlock(block, 0x7F007F, wrong));
  EXPECT_EQ(wrong, 0);
  // Uniform but in the wrong colour: the result is true and the count reports 100, not the 4096
  // pixels of the block. Callers have to look at both.
  block.Fill(0xFFFF007F);
  EXPECT_TRUE(D3DTester::CheckUniformBlock(block, 0x7F007F, wrong));
  EXPECT_EQ(wrong, 100);
  D3DTestImage stripes(64);
  stripes.DrawStripes();
  EXPECT_EQ(D3DTester::CheckStripes(stripes), 0);
  D3DTestImage shifted(64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      shifted.pixels[y * 64 + x] = (x & 1) ? 0xff000000u : 0xffffffffu;
    }
  }
  // Swapping black and white makes each compared pixel wrong. The outermost rows and columns are
  // not compared, which leaves 62 * 62 = 3844 of the 64 * 64.
  EXPECT_EQ(D3DTester::CheckStripes(shifted), 62 * 62);
  // Red and blue differ by 7 each, so 49 + 49 = 98; the different alpha bytes do not count.
  EXPECT_EQ(D3DTester::ColorDistanceSquared(0xFF780078, 0x007F007F), 98);
  EXPECT_EQ(HighestSetBit(0xF800), 15);
  EXPECT_EQ(HighestSetBit(1), 0);
  // 5-6-5 pure blue reads back as 248, alpha 255.
  std::uint16_t pixel = 0x001F;
  LockedSurface locked;
  locked.bits = reinterpret_cast<std::uint8_t*>(&pixel);
  locked.pitch = 2;
  locked.width = locked.height = 1;
  locked.format = {32, 0x40, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
  D3DTestImage one;
  one.Create(1, 1);
  // The five blue bits are shifted up without refilling the low bits: 31 * 8 = 248, or F8. The
  // format has no alpha mask, so alpha is set to full.
  one.ReadSurface16(locked);
  EXPECT_EQ(one.At(0, 0), 0xFF0000F8u);
}

TEST(HardwareTestOnThePlatform, TheBlendChecksPassOnOurDirectDrawAndDevice) {
  D3D7Test::Reset();
  struct Host final : D3DTesterHost {
    std::string RegistryKey() override { return "Kivo\\PlatformTest"; }
    bool IsPlayingDemo() override { return false; }
    void DemoExchangeString(std::string&) override {}
    void DemoExchangeBool(bool&) override {}
    bool CreateDirectDraw(D3DTesterDirectDraw** dd, HRESULT* result) override {
      return DDTesterDirectDraw::CreateFromLibrary(dd, result);
    }
  } host;
  D3DTester tester(&host);
  tester.SetVideoMemoryLimits(6, 14);
  // Preparation has to succeed before RunTests may draw, so a failure here ends the test and
  // prints the reason.
  ASSERT_TRUE(tester.PrepareTest(nullptr, nullptr)) << tester.mFailureReason;
  EXPECT_TRUE(tester.RunTests()) << tester.mFailureReason;
  EXPECT_EQ(tester.mFailureReason, "");
  EXPECT_TRUE(TestTilesA8R8G8B8);
  // What the adapter's identity gives beyond the drawing checks, for the display to judge.
  if (!tester.mWarning.empty()) {
    std::printf("hardware test warning: %s\n", tester.mWarning.c_str());
  }
}

TEST(HardwareTestOnThePlatform, TheDisplaysTesterRunsOnAGivenDirectDraw) {
  D3D7Test::Reset();
  struct App final : D3DTesterApp {
    std::vector<std::string> recorded;
    // The key ends in a slash, yet the record is looked up below under DisplayTest\Test3D, so the
    // tester has to cope with a trailing separator.
    std::string TesterRegistryKey() override { return "Kivo\\DisplayTest/"; }
    bool IsPlayingDemo() override { return false; }
    void DemoExchangeString(std::string& value) override { recorded.push_back(value); }
    void DemoExchangeBool(bool&) override {}
  } app;
  IDirectDraw7* dd = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
  HardwareTester tester(&app);
  tester.SetVideoMemoryLimits(6, 14);
  tester.Run(dd, nullptr);
  EXPECT_EQ(tester.FailureReason(), "");
  EXPECT_TRUE(tester.NewVerdict());
  EXPECT_EQ(app.recorded.size(), 2u);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Kivo\\DisplayTest\\Test3D", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  // Starting from 0 makes a value that was not written differ from the expected 2.
  DWORD version = 0, type = 0, size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<BYTE*>(&version), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(version, 2u);
  RegCloseKey(key);
  EXPECT_EQ(dd->Release(), 0u); // the tester kept no reference
}
