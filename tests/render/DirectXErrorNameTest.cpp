/*
 * Checks the text given for DirectX result codes: a symbolic name where one is known, otherwise
 * the code in lower-case hex. Samples cover the DirectDraw, Direct3D, DirectSound and general COM
 * codes, and a sweep over the low sixteen bits of two facilities counts the names and proves them
 * distinct.
 */
#include "render/DirectXErrorName.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

TEST(DirectXErrorName, NamesEachFamilyOfCodes) {
  // Several header names can share one value, as DDERR_GENERIC and DSERR_GENERIC are both E_FAIL,
  // so the expected string fixes which name is given.
  const struct {
    HRESULT code;
    const char* name;
  } cases[] = {
      {DDERR_SURFACELOST, "DDERR_SURFACELOST"},
      {DDERR_ALREADYINITIALIZED, "DDERR_ALREADYINITIALIZED"},
      {DDERR_INVALIDPIXELFORMAT, "DDERR_INVALIDPIXELFORMAT"},
      {DDERR_EXPIRED, "DDERR_EXPIRED"},
      {DDERR_DEVICEDOESNTOWNSURFACE, "DDERR_DEVICEDOESNTOWNSURFACE"},
      {D3DERR_SCENE_IN_SCENE, "D3DERR_SCENE_IN_SCENE"},
      {D3DERR_BADMAJORVERSION, "D3DERR_BADMAJORVERSION"},
      {D3DERR_INVALIDVERTEXFORMAT, "D3DERR_INVALIDVERTEXFORMAT"},
      {D3DERR_NOTINBEGINSTATEBLOCK, "D3DERR_NOTINBEGINSTATEBLOCK"},
      {DSERR_ALLOCATED, "DSERR_ALLOCATED"},
      {DSERR_BUFFERLOST, "DSERR_BUFFERLOST"},
      {DSERR_UNINITIALIZED, "DSERR_UNINITIALIZED"},
      // The general COM codes, each with its one fixed name.
      {E_NOTIMPL, "DDERR_UNSUPPORTED"},
      {E_NOINTERFACE, "DSERR_NOINTERFACE"},
      {E_FAIL, "DSERR_GENERIC"},
      {CLASS_E_NOAGGREGATION, "DSERR_NOAGGREGATION"},
      {CO_E_NOTINITIALIZED, "DDERR_NOTINITIALIZED"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_INVALIDARG, "DDERR_INVALIDPARAMS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Kivo::DirectXErrorName(c.code), c.name) << std::hex << c.code;
  }
}

TEST(DirectXErrorName, TheHeaderValuesOfSomeCodes) {
  // HRESULT is signed and failure codes have the top bit set, hence the cast before comparing with
  // unsigned constants. DDERR_SURFACELOST is code 450, or 0x1C2, below the facility part 0x8876.
  EXPECT_EQ(static_cast<std::uint32_t>(DDERR_SURFACELOST), 0x887601C2u);
  EXPECT_EQ(static_cast<std::uint32_t>(DDERR_WASSTILLDRAWING), 0x8876021Cu);
  EXPECT_EQ(static_cast<std::uint32_t>(D3DERR_SCENE_IN_SCENE), 0x887602F8u);
  EXPECT_EQ(static_cast<std::uint32_t>(D3DERR_INVALIDVERTEXFORMAT), 0x88760800u);
  EXPECT_EQ(static_cast<std::uint32_t>(DSERR_BUFFERLOST), 0x88780096u);
  EXPECT_EQ(static_cast<std::uint32_t>(DSERR_NODRIVER), 0x88780078u);
}

TEST(DirectXErrorName, UnnamedCodesArePrintedInLowerCaseHex) {
  // There is no prefix and no padding: the success codes 0 and 1 print as single digits.
  EXPECT_EQ(Kivo::DirectXErrorName(0), "0");
  EXPECT_EQ(Kivo::DirectXErrorName(S_FALSE), "1");
  EXPECT_EQ(Kivo::DirectXErrorName(0x7fff), "7fff");
  // A DirectDraw-facility code no header names.
  EXPECT_EQ(Kivo::DirectXErrorName(MAKE_DDHRESULT(4)), "88760004");
  EXPECT_EQ(Kivo::DirectXErrorName(MAKE_DSHRESULT(11)), "8878000b");
  EXPECT_EQ(Kivo::DirectXErrorName(E_POINTER), "80004003");
}

// Every code of the two facilities that has a name has one of its own family, and the lists
// are complete: 176 DirectDraw and Direct3D names, 10 DirectSound names, all distinct.
TEST(DirectXErrorName, FacilitiesCarryTheirFullNameLists) {
  std::set<std::string> drawNames;
  std::set<std::string> soundNames;
  for (unsigned code = 0; code < 0x10000; ++code) {
    const HRESULT draw = MAKE_DDHRESULT(code);
    const std::string drawName = Kivo::DirectXErrorName(draw);
    if (drawName.rfind("DDERR_", 0) == 0 || drawName.rfind("D3DERR_", 0) == 0) {
      // insert reports false for a name already in the set, so two codes with the same name fail
      // here.
      EXPECT_TRUE(drawNames.insert(drawName).second) << drawName;
    } else {
      char hex[16];
      // The cast gives %x the unsigned value it expects; eight digits and the terminator fit into
      // the buffer.
      std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(draw));
      EXPECT_EQ(drawName, hex);
    }
    const std::string soundName = Kivo::DirectXErrorName(MAKE_DSHRESULT(code));
    if (soundName.rfind("DSERR_", 0) == 0) {
      EXPECT_TRUE(soundNames.insert(soundName).second) << soundName;
    }
  }
  EXPECT_EQ(drawNames.size(), 176u);
  EXPECT_EQ(soundNames.size(), 10u);
}

} // namespace
