// Loading groups: images with their flags and alpha files, sounds into slots, fonts, and the
// lookups and failures around them.
#include "ResourceManagerTestSupport.h"

#include "audio/DSoundManager.h"
#include "render/DDImage.h"
#include "render/ImageFont.h"
#include "render/SysFont.h"

#include <functional>

using namespace restest;
using ImageLibTest::Pixels;
using ImageLibTest::Tga;
using ImageLibTest::WriteFile;
using Kivo::ResourceManager;

namespace {

// Adds image files and lookups to the shared fixture. Names passed to WriteImage are relative to
// the test folder, as are the entry paths in a manifest made by Manifest.
class ResourceLoad : public ResourceTest {
protected:
  void WriteImage(const std::string& name, int width, int height, const Pixels& pixels) {
    WriteFile(folder + name, Tga(width, height, pixels));
  }
  Kivo::DDImage* LoadedImage(const std::string& id) {
    // The handle is gone when this returns, so the raw pointer stays good only while the loaded
    // entry or another handle still refers to the image.
    Kivo::SharedImageHandle handle = manager.GetImageOrThrow(id);
    return handle.GetSharedImage();
  }
  // Runs a lookup that is expected to throw and hands back the exception's text. Without an
  // exception the test is marked failed and the empty result lets it carry on.
  std::string ThrownText(const std::function<void()>& lookup) {
    try {
      lookup();
    } catch (const Kivo::ResourceManagerException& e) {
      return e.mText;
    }
    ADD_FAILURE() << "no exception";
    return {};
  }
};

TEST_F(ResourceLoad, ImagesGetTheirGridAnimationAndFlags) {
  WriteImage("opaque.tga", 4, 2, Pixels(8, 0xFF102030u));
  // One pixel is half transparent and one fully transparent, so this image has partial alpha,
  // while opaque.tga is a single solid colour.
  WriteImage("soft.tga", 2, 2, {0xFF000000u, 0x80FFFFFFu, 0xFF0000FFu, 0x00000000u});
  // Three entries share the file opaque.tga but differ in variant, so each gets an image of its
  // own and the flags of one do not reach the others.
  const std::string body =
      "<Image path=\"opaque.tga\" rows=\"1\" cols=\"2\" anim=\"once\" framedelay=\"3\" a4r4g4b4=\"1\" "
      "minsubdivide=\"1\"/>\n"
      "<Image id=\"flat\" path=\"opaque.tga\" variant=\"flat\" nopal=\"1\" nobits=\"1\" a8r8g8b8=\"1\"/>\n"
      "<Image id=\"surface\" path=\"opaque.tga\" variant=\"dd\" ddsurface=\"1\" nopal=\"1\"/>\n"
      "<Image path=\"soft.tga\" ddsurface=\"1\" nopal=\"1\"/>\n";
  ASSERT_TRUE(Load(Manifest(body))) << manager.GetErrorText();
  ASSERT_TRUE(manager.LoadGroup("Main")) << manager.GetErrorText();
  // The group was loaded as "Main" and is found as "main": the set of loaded groups ignores letter
  // case.
  EXPECT_TRUE((manager.mLoadedGroups.count("main") != 0));

  Kivo::DDImage* opaque = LoadedImage("opaque");
  ASSERT_NE(opaque, nullptr);
  EXPECT_EQ(opaque->GetWidth(), 4);
  EXPECT_EQ(opaque->mCelRows, 1);
  EXPECT_EQ(opaque->mCelColumns, 2);
  // The image is 4 pixels wide and split into 2 columns, which gives cels of 2 pixels.
  EXPECT_EQ(opaque->GetCellWidth(), 2);
  ASSERT_NE(opaque->mFrameAnimation, nullptr);
  EXPECT_EQ(opaque->mFrameAnimation->mKind, Kivo::ANIM_ONCE);
  EXPECT_EQ(opaque->mFrameAnimation->mFrameCount, 2);
  // Two cels at a frame delay of 3 make a cycle of 2 * 3 = 6.
  EXPECT_EQ(opaque->mFrameAnimation->mTotalTime, 6);
  EXPECT_EQ(opaque->mTextureFlags, Kivo::TEXTURE_A4R4G4B4 | Kivo::TEXTURE_MIN_SUBDIVIDE);
  // One colour: the palette form stands in for the 32-bit pixels.
  EXPECT_NE(opaque->mPaletteIndices, nullptr);
  EXPECT_FALSE(opaque->mPurgeWanted);

  Kivo::DDImage* flat = LoadedImage("flat");
  ASSERT_NE(flat, nullptr);
  EXPECT_NE(flat, opaque) << "another variant is another image";
  // The flat entry has nopal, so it keeps its 32-bit pixels although its single colour would fit a
  // palette; nobits is what asks for the purge.
  EXPECT_EQ(flat->mPaletteIndices, nullptr);
  EXPECT_TRUE(flat->mPurgeWanted);
  EXPECT_EQ(flat->mTextureFlags, Kivo::TEXTURE_A8R8G8B8);
  EXPECT_EQ(flat->mFrameAnimation, nullptr);

  Kivo::DDImage* surface = LoadedImage("surface");
  ASSERT_NE(surface, nullptr);
  EXPECT_TRUE(surface->mSurfaceWanted);
  // This entry has no nobits attribute; for an opaque image the wanted surface alone leads to the
  // purge of its pixels.
  EXPECT_TRUE(surface->mPurgeWanted);
  Kivo::DDImage* soft = LoadedImage("soft");
  ASSERT_NE(soft, nullptr);
  EXPECT_TRUE(soft->mHasAlpha);
  EXPECT_FALSE(soft->mSurfaceWanted) << "partial alpha keeps the pixels";
  EXPECT_FALSE(soft->mPurgeWanted);

  // A handle from the lookup is a reference of its own.
  Kivo::SharedImageHandle held = manager.GetImageOrThrow("soft");
  manager.UnloadGroup("Main");
  EXPECT_FALSE((manager.mLoadedGroups.count("Main") != 0));
  EXPECT_EQ(held.GetSharedImage(), soft);
  EXPECT_EQ(ThrownText([&] { manager.GetImageOrThrow("soft"); }), "Image resource not found: soft");
  ASSERT_TRUE(manager.LoadGroup("Main")) << "entries load again after an unload";
  // The held handle kept the shared image in existence, so the second load finds that image again
  // instead of making a new one.
  EXPECT_EQ(LoadedImage("soft"), soft);
}

// Covers a full-size alpha file, an alpha cel repeated over a grid, and two entries that resolve
// to one shared image.
TEST_F(ResourceLoad, AlphaFilesAreMergedOnceForASharedImage) {
  WriteImage("pic.tga", 4, 2, Pixels(8, 0xFF336699u));
  // The low byte of each mask pixel becomes the alpha of the picture's pixel. The mask's own top
  // byte has no effect: 0xFF000010 gives 0x10 and 0x00000011 gives 0x11.
  WriteImage("mask.tga", 4, 2,
             {0xFF000010u, 0xFF000020u, 0xFF000030u, 0xFF000040u, 0u, 0x11u, 0x22u, 0xFF0000FFu});
  // The 4x2 picture in a 2x2 grid has cels of 2x1 pixels, which is exactly the size of this file.
  WriteImage("cell.tga", 2, 1, {0xFFAAAA05u, 0xFFAAAA06u});
  WriteImage("small.tga", 2, 2, Pixels(4, 0xFFFFFFFFu));
  const std::string body =
      "<Image id=\"masked\" path=\"pic.tga\" alphaimage=\"mask.tga\" nopal=\"1\"/>\n"
      "<Image id=\"again\" path=\"pic.tga\" alphaimage=\"small.tga\" rows=\"2\" nopal=\"1\"/>\n"
      "<Image id=\"grid\" path=\"pic.tga\" variant=\"g\" alphagrid=\"cell.tga\" rows=\"2\" cols=\"2\" "
      "nopal=\"1\"/>\n";
  ASSERT_TRUE(Load(Manifest(body))) << manager.GetErrorText();
  ASSERT_TRUE(manager.LoadGroup("Main")) << manager.GetErrorText();

  Kivo::DDImage* masked = LoadedImage("masked");
  ASSERT_NE(masked, nullptr);
  // The second entry shares the image: its mismatching alpha file is not read, its grid applies.
  EXPECT_EQ(LoadedImage("again"), masked);
  // The first entry gave no rows, so the value 2 can only have come from the second entry.
  EXPECT_EQ(masked->mCelRows, 2);
  const std::uint32_t* bits = masked->GetBits();
  ASSERT_NE(bits, nullptr);
  const std::uint32_t alphas[] = {0x10, 0x20, 0x30, 0x40, 0x00, 0x11, 0x22, 0xFF};
  for (int i = 0; i < 8; ++i) {
    // The colour is kept and only the top byte replaced: pixel 0 becomes 0x10336699 and pixel 7
    // becomes 0xFF336699.
    EXPECT_EQ(bits[i], (alphas[i] << 24) | 0x336699u) << i;
  }
  EXPECT_TRUE(masked->mHasAlpha);

  Kivo::DDImage* grid = LoadedImage("grid");
  ASSERT_NE(grid, nullptr);
  const std::uint32_t* cells = grid->GetBits();
  ASSERT_NE(cells, nullptr);
  for (int i = 0; i < 8; ++i) {
    // The cel repeats every 2 pixels and a row has 4, so even indexes are left cel pixels with
    // alpha 0x05 and odd ones right cel pixels with 0x06.
    EXPECT_EQ(cells[i] >> 24, i % 2 == 0 ? 0x05u : 0x06u) << i;
  }
}

// Each faulty entry is followed by a good one, to show that the group load stops at the failure
// instead of passing over it.
TEST_F(ResourceLoad, ImageFailuresAreRecordedAndStopTheGroup) {
  WriteImage("pic.tga", 4, 2, Pixels(8, 0xFF000000u));
  WriteImage("small.tga", 2, 2, Pixels(4, 0xFFFFFFFFu));
  struct Case {
    std::string entry;
    std::string message;
  };
  // In the last case four columns make cels of 1x2 pixels, which the 2x2 alpha file does not
  // match.
  const Case cases[] = {
      {"<Image path=\"absent.tga\"/>", "Failed to load image: " + folder + "absent.tga"},
      {"<Image path=\"pic.tga\" alphaimage=\"none.tga\"/>", "Failed to load image: " + folder + "none.tga"},
      {"<Image path=\"pic.tga\" alphaimage=\"small.tga\"/>",
       "AlphaImage size mismatch between " + folder + "pic.tga and " + folder + "small.tga"},
      {"<Image path=\"pic.tga\" alphagrid=\"small.tga\" cols=\"4\"/>",
       "GridAlphaImage size mismatch between " + folder + "pic.tga and " + folder + "small.tga"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // A new application per case gives a manager with no recorded error and no ids declared by the
    // case before.
    App local;
    ResourceManager& fresh = *local.resourceManager;
    WriteText(manifestPath, Manifest(c.entry + "\n<Image id=\"after\" path=\"pic.tga\" variant=\"x\"/>\n"));
    // Missing or mismatching files do not fail the manifest; they come to light when the group
    // loads.
    ASSERT_TRUE(fresh.LoadManifest(manifestPath)) << fresh.GetErrorText();
    EXPECT_FALSE(fresh.LoadGroup("Main"));
    EXPECT_EQ(fresh.GetErrorText(), c.message);
    EXPECT_FALSE((fresh.mLoadedGroups.count("Main") != 0));
    EXPECT_FALSE(fresh.LoadNextEntry()) << "nothing loads until the next group load";
    auto* after = static_cast<ResourceManager::ImageRes*>(fresh.mImageMap.at("after").get());
    // The entry is declared and its file exists, so an empty handle here means that the load never
    // got to it.
    EXPECT_EQ(after->image.GetSharedImage(), nullptr);
    // Only the first error is kept, so a later lookup reports it.
    try {
      fresh.GetImageOrThrow("after");
      ADD_FAILURE() << "no exception";
    } catch (const Kivo::ResourceManagerException& e) {
      EXPECT_EQ(e.mText, c.message);
    }
  }
}

// Steps through a group one entry at a time, restarting in between, with an entry that the program
// itself must supply in the middle.
TEST_F(ResourceLoad, IncrementalLoadingSkipsProgramEntriesAndLoadedOnes) {
  WriteImage("a.tga", 1, 1, {0xFF000000u});
  WriteImage("b.tga", 1, 1, {0xFF000000u});
  ASSERT_TRUE(Load(
      Manifest("<Image path=\"a.tga\"/>\n<Image id=\"p\" path=\"!program\"/>\n<Image path=\"b.tga\"/>\n")));
  // Counting by group leaves out the "!program" entry, while an empty group name counts the
  // entries of the whole map, that one included.
  EXPECT_EQ(manager.CountGroupEntries("Main", manager.mImageMap), 2);
  EXPECT_EQ(manager.CountGroupEntries("", manager.mImageMap), 3);

  manager.BeginGroupLoad("Main");
  EXPECT_TRUE(manager.LoadNextEntry());
  EXPECT_NE(LoadedImage("a"), nullptr);
  // Starting over puts the position back at the first entry. What is already loaded is passed by,
  // so restarting loads nothing twice.
  manager.BeginGroupLoad("Main");
  EXPECT_TRUE(manager.LoadNextEntry()) << "b, passing the loaded a and the program's entry";
  EXPECT_NE(LoadedImage("b"), nullptr);
  EXPECT_FALSE(manager.LoadNextEntry());
  EXPECT_FALSE((manager.mLoadedGroups.count("Main") != 0)) << "only a whole-group load marks the group";
  // The entry is declared, but nobody has supplied its image, so the lookup fails just as it would
  // for an unknown id.
  EXPECT_EQ(ThrownText([&] { manager.GetImageOrThrow("p"); }), "Image resource not found: p");

  // A group no manifest declared loads, empty.
  EXPECT_TRUE(manager.LoadGroup("Nowhere"));
  EXPECT_TRUE((manager.mLoadedGroups.count("Nowhere") != 0));
}

TEST_F(ResourceLoad, SoundsReachSlotsWithTheirVolumeAndPan) {
  // The recording manager stands in for real sound output and notes each load, volume, pan and
  // release by slot number.
  RecordingSounds* sounds = InstallSounds();
  ASSERT_TRUE(Load(
      Manifest("<Sound path=\"click\" volume=\"0.5\" pan=\"-200\"/>\n<Sound id=\"plain\" path=\"s/x\"/>\n"
               "<Sound path=\"quiet\" volume=\"0\"/>\n")));
  EXPECT_EQ(manager.CountGroupSounds("Main"), 3);
  ASSERT_TRUE(manager.LoadGroup("Main")) << manager.GetErrorText();
  const Kivo::SoundId click = manager.GetSoundOrThrow("click");
  const Kivo::SoundId plain = manager.GetSoundOrThrow("plain");
  const Kivo::SoundId quiet = manager.GetSoundOrThrow("quiet");
  // Slots are handed out in declaration order, starting from the recorder's first free number.
  EXPECT_EQ(click, 7);
  EXPECT_EQ(plain, 8);
  EXPECT_EQ(quiet, 9);
  EXPECT_EQ(sounds->loaded[7], folder + "click");
  EXPECT_EQ(sounds->loaded[8], folder + "s/x");
  EXPECT_DOUBLE_EQ(sounds->volumes.at(7), 0.5);
  EXPECT_EQ(sounds->pans.at(7), -200);
  // A missing attribute must lead to no call at all, which differs from setting a default value.
  EXPECT_EQ(sounds->volumes.count(8), 0u) << "no volume given";
  EXPECT_EQ(sounds->pans.count(8), 0u);
  // Zero is a real volume and must reach the slot, unlike a missing one.
  EXPECT_DOUBLE_EQ(sounds->volumes.at(9), 0.0);

  // Unloading a group without entries must leave the loaded slots alone; the empty name below
  // unloads the entries of every group.
  manager.UnloadGroup("Other");
  EXPECT_TRUE(sounds->released.empty());
  manager.UnloadGroup("");
  EXPECT_EQ(sounds->released.size(), 3u);
  try {
    manager.GetSoundOrThrow("click");
    ADD_FAILURE() << "no exception";
  } catch (const Kivo::ResourceManagerException& e) {
    EXPECT_EQ(e.mText, "Sound resource not found: click");
  }
}

// 16-bit mono PCM in a canonical 44-byte header.
ImageLibTest::Bytes Wav(const ImageLibTest::Bytes& pcm) {
  ImageLibTest::Bytes b;
  b.reserve(44 + pcm.size());
  // Copies exactly four characters and leaves out the literal's terminating zero, which would
  // shift every field behind it.
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
  };
  auto u16 = [&](std::uint32_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
  };
  tag("RIFF");
  // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36 plus the samples, so 236 for 200
  // bytes of samples.
  u32(static_cast<std::uint32_t>(36 + pcm.size()));
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(22050);
  // Bytes per second follow from the other fields: 22050 samples * 1 channel * 2 bytes = 44100.
  // Changing the rate or the sample size means changing this too.
  u32(44100);
  u16(2);
  u16(16);
  tag("data");
  u32(static_cast<std::uint32_t>(pcm.size()));
  b.insert(b.end(), pcm.begin(), pcm.end());
  return b;
}

// Uses the real sound manager in place of the recorder, so a file has to be found, decoded and
// stored in a slot buffer.
TEST_F(ResourceLoad, ASoundFileFillsARealSlotUntilUnloaded) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &DefWindowProcA;
  wc.lpszClassName = "ResourceSoundWindow";
  RegisterClassA(&wc);
  HWND window =
      CreateWindowExA(0, "ResourceSoundWindow", "sound", 0, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
  // The test owns this manager and deletes it below, before the window it was created with is
  // destroyed.
  auto* sounds = new Kivo::DSoundManager(window, false);
  app.soundManager = sounds;
  ASSERT_TRUE(sounds->IsInitialized());
  WriteFile(folder + "beep.wav", Wav(ImageLibTest::Bytes(200, 0x10)));
  // The manifest names "beep" while the file is beep.wav, so the extension has to be supplied
  // during loading.
  ASSERT_TRUE(Load(Manifest("<Sound path=\"beep\" volume=\"0.5\" pan=\"100\"/>\n")));
  ASSERT_TRUE(manager.LoadGroup("Main")) << manager.GetErrorText();
  const Kivo::SoundId id = manager.GetSoundOrThrow("beep");
  ASSERT_GE(id, 0);
  EXPECT_NE(sounds->GetSlotBuffer(static_cast<unsigned>(id)), nullptr);
  // The slot holds just the 200 bytes of samples, without the 44-byte header.
  EXPECT_EQ(sounds->GetSlotByteSize(static_cast<unsigned>(id)), 200u);
  manager.UnloadGroup("Main");
  EXPECT_EQ(sounds->GetSlotBuffer(static_cast<unsigned>(id)), nullptr);
  delete app.soundManager;
  // Cleared so that the application is not left pointing at the deleted manager.
  app.soundManager = nullptr;
  DestroyWindow(window);
}

// Runs three loads on one manager, so each expected text also shows that the error of the load
// before it was dropped.
TEST_F(ResourceLoad, SoundFailures) {
  RecordingSounds* sounds = InstallSounds();
  ASSERT_TRUE(Load(Manifest("<Sound path=\"click\"/>\n")));
  sounds->loadSucceeds = false;
  EXPECT_FALSE(manager.LoadGroup("Main"));
  EXPECT_EQ(manager.GetErrorText(), "Failed to load sound: " + folder + "click");
  sounds->loadSucceeds = true;
  // A negative number makes the recorder report that no slot is free. This fails before any file
  // is loaded, so it has its own text.
  sounds->nextFree = -1;
  EXPECT_FALSE(manager.LoadGroup("Main"));
  EXPECT_EQ(manager.GetErrorText(), "Out of free sound ids");
  // With a slot free again the same entry loads, so the two failures left nothing behind that
  // blocks it.
  sounds->nextFree = 0;
  EXPECT_TRUE(manager.LoadGroup("Main")) << "a group load clears the earlier failure";
  EXPECT_EQ(manager.GetErrorText(), "");
}

TEST_F(ResourceLoad, FontsFromSheetsReferencesAndSystemFaces) {
  WriteImage("sheet.tga", 10, 8, Pixels(80, 0xFFFFFFFFu));
  // The widths of A and B add up to 4 + 6 = 10, the width of the sheet written above.
  WriteText(folder + "widths.txt", "3 7\nA 4\nB 6\n");
  // The sheet's path includes the folder because a font's image attribute takes no default path.
  // The tags are separated by a comma with a space and by a tab, to cover both.
  const std::string body = "<Font id=\"sheet\" path=\"widths.txt\" image=\"" + folder +
                           "sheet.tga\" tags=\"bold, Shiny\tbig\"/>\n"
                           "<Font id=\"copy\" path=\"!ref:sheet\"/>\n"
                           "<Font id=\"sys\" path=\"!sys:Sans\" size=\"14\" shadow=\"1\"/>\n";
  ASSERT_TRUE(Load(Manifest(body))) << manager.GetErrorText();
  ASSERT_TRUE(manager.LoadGroup("Main")) << manager.GetErrorText();

  // The cast gives null for another kind of font, so this also checks that an image attribute
  // leads to a sheet font.
  auto* sheet = dynamic_cast<Kivo::ImageFont*>(manager.GetFontOrThrow("sheet"));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->CharWidth('A'), 4);
  // A, B, space and A measure 4 + 6 + 3 + 4 = 17; the space takes its width of 3 from the first
  // number in the widths file.
  EXPECT_EQ(sheet->StringWidth("AB A"), 17);
  // The tags were written in mixed case, and these upper-case queries still match them.
  EXPECT_TRUE(sheet->HasTag("BOLD"));
  EXPECT_TRUE(sheet->HasTag("SHINY"));
  EXPECT_TRUE(sheet->HasTag("BIG"));
  EXPECT_EQ(sheet->tags.size(), 3u);

  Kivo::Font* copy = manager.GetFontOrThrow("copy");
  ASSERT_NE(copy, nullptr);
  // A reference produces a font object of its own with the same widths, not a second pointer to
  // the first font.
  EXPECT_NE(copy, sheet);
  EXPECT_EQ(copy->StringWidth("AB"), 10);

  auto* sys = dynamic_cast<Kivo::SysFont*>(manager.GetFontOrThrow("sys"));
  ASSERT_NE(sys, nullptr);
  EXPECT_TRUE(sys->shadow);
  EXPECT_FALSE(sys->simulateBold);

  EXPECT_EQ(manager.FindFont("none"), nullptr);
  EXPECT_FALSE(manager.HasFailed()) << "FindFont records nothing";
  manager.UnloadGroup("Main");
  // After the unload FindFont answers with null, where GetFontOrThrow below raises an exception
  // for the same id.
  EXPECT_EQ(manager.FindFont("sheet"), nullptr);
  try {
    manager.GetFontOrThrow("sheet");
    ADD_FAILURE() << "no exception";
  } catch (const Kivo::ResourceManagerException& e) {
    EXPECT_EQ(e.mText, "Font resource not found: sheet");
  }
}

TEST_F(ResourceLoad, FontFailures) {
  struct Case {
    std::string entry;
    std::string message;
  };
  // The test writes none of these files. The second case therefore lacks w.txt as well, and its
  // expected text pins that the sheet image is tried before the widths.
  const Case cases[] = {
      {"<Font path=\"missing.txt\"/>", "Failed to load font: " + folder + "missing.txt"},
      {"<Font path=\"w.txt\" image=\"" + folder + "nosheet.tga\"/>",
       "Failed to load image: " + folder + "nosheet.tga"},
      {"<Font id=\"r\" path=\"!ref:ghost\"/>", "Ref font not found: ghost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    App local;
    ResourceManager& fresh = *local.resourceManager;
    WriteText(manifestPath, Manifest(c.entry + "\n"));
    // The unknown "!ref:" target passes here too: references are resolved when the group loads,
    // not while the manifest is read.
    ASSERT_TRUE(fresh.LoadManifest(manifestPath)) << fresh.GetErrorText();
    EXPECT_FALSE(fresh.LoadGroup("Main"));
    EXPECT_EQ(fresh.GetErrorText(), c.message);
  }
}

} // namespace
