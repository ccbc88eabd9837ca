// Reading the manifest: ids, paths, groups and the attributes of image entries, and the texts of
// manifest errors with their line and file.
#include "ResourceManagerTestSupport.h"

using namespace restest;
using Kivo::ResourceManager;

namespace {

class ResourceManifest : public ResourceTest {};

TEST_F(ResourceManifest, DefaultsGiveIdsAndPathsAndGroupsJoinAcrossElements) {
  // The second SetDefaults changes the prefix alone, so the path default must carry over to the
  // entries after it. "Game" and "game" are one group declared in two places, with another group
  // in between.
  const std::string text = "<ResourceManifest>\n"
                           "<Resources id=\"Game\">\n"
                           "<SetDefaults path=\"images\\\" idprefix=\"IMG_/\"/>\n"
                           "<Image path=\"a.png\"/>\n"
                           "<SetDefaults idprefix=\"\"/>\n"
                           "<Image path=\"sub/b.jpg\"></Image>\n"
                           "<Image id=\"named\" path=\"!program\"/>\n"
                           "<Sound path=\"!extern\"/>\n"
                           "</Resources>\n"
                           "<Resources id=\"Other\"><Sound path=\"b\"/></Resources>\n"
                           "<Resources id=\"game\"><Font id=\"b\" path=\"f.txt\"/></Resources>\n"
                           "</ResourceManifest>\n";
  ASSERT_TRUE(Load(text)) << manager.GetErrorText();

  // The id is the prefix plus the file name without folder and extension. The slash that ends the
  // prefix "IMG_/" does not become part of it.
  ResourceManager::ImageRes* a = Image("IMG_a");
  ASSERT_NE(a, nullptr);
  // The default path was written with a backslash and comes out with a forward slash.
  EXPECT_EQ(a->path, "images/a.png");
  EXPECT_EQ(a->group, "Game");
  ResourceManager::ImageRes* b = Image("b");
  // With the prefix emptied, sub/b.jpg gets the plain id "b", while its path still starts with the
  // default folder.
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->path, "images/sub/b.jpg");
  ResourceManager::ImageRes* program = Image("named");
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(program->programSupplied);
  EXPECT_EQ(program->path, "!program");
  // A "!" path is stored as written and, without separators or dot, is its own id.
  ASSERT_EQ(manager.mSoundMap.count("!extern"), 1u);
  // The "!program" form marks an image as supplied by the program; another name after "!" does not
  // set that mark.
  EXPECT_FALSE(manager.mSoundMap["!extern"]->programSupplied);
  // The same id in another kind's map is allowed.
  EXPECT_EQ(manager.mSoundMap.count("b"), 1u);
  EXPECT_EQ(manager.mFontMap.count("b"), 1u);

  // Group names meet case-insensitively in the table; entries keep their declared order.
  const auto& list = manager.mGroups.at("GAME");
  // Three images and one sound from the first "Game" element plus the font from "game" make five.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list.front(), a);
  EXPECT_EQ(list.back()->kind, Kivo::RESOURCE_FONT);

  // The empty name counts all three images, while counting by group leaves out the one the program
  // supplies and gives two.
  EXPECT_EQ(manager.CountGroupEntries("", manager.mImageMap), 3);
  EXPECT_EQ(manager.CountGroupEntries("Game", manager.mImageMap), 2);
  EXPECT_EQ(manager.CountGroupSounds("Game"), 1);
  EXPECT_EQ(manager.CountGroupSounds("Other"), 1);
  EXPECT_EQ(manager.CountGroupSounds(""), 2);
}

// Each entry isolates one group of attributes: none at all, the flags, a ping-pong cycle, a loop
// with a frame map, and the two display-dependent forms of nobits.
TEST_F(ResourceManifest, ImageAttributesReachTheEntry) {
  const std::string body =
      "<Image path=\"plain.png\"/>\n"
      "<Image path=\"flags.png\" nopal=\"1\" a4r4g4b4=\"\" a8r8g8b8=\"1\" minsubdivide=\"1\" ddsurface=\"1\" "
      "noalpha=\"1\" alphaimage=\"m.png\" alphagrid=\"g.png\" alphacolor=\"ff8000\" variant=\"v2\" "
      "nobits=\"0\"/>\n"
      "<Image path=\"ping.png\" rows=\"2\" cols=\"4\" anim=\"PingPong\" framedelay=\"5\" begindelay=\"20\" "
      "enddelay=\"30\"/>\n"
      "<Image path=\"loop.png\" cols=\"3\" anim=\"loop\" framedelay=\"2\" perframedelay=\"4, 0,6\" "
      "framemap=\"2,0,1\"/>\n"
      "<Image path=\"twod.png\" nobits2d=\"1\"/>\n"
      "<Image path=\"threed.png\" nobits3d=\"1\"/>\n";
  ASSERT_TRUE(Load(Manifest(body))) << manager.GetErrorText();

  ResourceManager::ImageRes* plain = Image("plain");
  ASSERT_NE(plain, nullptr);
  // An entry without attributes wants a palette and searches for alpha; nopal and noalpha are what
  // turn these off.
  EXPECT_TRUE(plain->palettize);
  EXPECT_TRUE(plain->findAlpha);
  EXPECT_FALSE(plain->purgePixels);
  EXPECT_EQ(plain->rows, 1);
  EXPECT_EQ(plain->cols, 1);
  EXPECT_EQ(plain->alphaColor, 0xFFFFFF);
  EXPECT_EQ(plain->animation.mKind, Kivo::ANIM_NONE);
  EXPECT_EQ(plain->path, folder + "plain.png");

  ResourceManager::ImageRes* flags = Image("flags");
  ASSERT_NE(flags, nullptr);
  EXPECT_FALSE(flags->palettize);
  // The attribute is present with an empty value, which still switches the flag on.
  EXPECT_TRUE(flags->a4r4g4b4);
  EXPECT_TRUE(flags->a8r8g8b8);
  EXPECT_TRUE(flags->minSubdivide);
  EXPECT_TRUE(flags->ddSurface);
  EXPECT_FALSE(flags->findAlpha);
  EXPECT_TRUE(flags->purgePixels) << "a flag counts whatever its value";
  EXPECT_EQ(flags->alphaImagePath, folder + "m.png");
  EXPECT_EQ(flags->alphaGridPath, folder + "g.png");
  // The colour is read as hexadecimal digits without any prefix.
  EXPECT_EQ(flags->alphaColor, 0xFF8000);
  EXPECT_EQ(flags->variant, "v2");

  ResourceManager::ImageRes* ping = Image("ping");
  ASSERT_NE(ping, nullptr);
  EXPECT_EQ(ping->rows, 2);
  EXPECT_EQ(ping->cols, 4);
  EXPECT_EQ(ping->animation.mKind, Kivo::ANIM_PING_PONG);
  EXPECT_EQ(ping->animation.mDelay, 5);
  // Four cels forth and back: 0 1 2 3 2 1, the first and last with their own delays.
  EXPECT_EQ(ping->animation.mFrameOrder, (std::vector<int>{0, 1, 2, 3, 2, 1}));
  // The two rows add no frames: the cycle runs over the 4 columns, and the way back repeats the 2
  // inner ones, so 4 + 2 = 6.
  EXPECT_EQ(ping->animation.mFrameCount, 6);
  EXPECT_EQ(ping->animation.mFrameDelays, (std::vector<int>{20, 5, 5, 5, 5, 30}));
  // One full cycle lasts 20 + 4 * 5 + 30 = 70, with the begin and end delays replacing the frame
  // delay at both ends.
  EXPECT_EQ(ping->animation.mTotalTime, 70);

  ResourceManager::ImageRes* loop = Image("loop");
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->animation.mKind, Kivo::ANIM_LOOP);
  EXPECT_EQ(loop->animation.mFrameOrder, (std::vector<int>{2, 0, 1}));
  // A per-frame delay of 0 falls back to framedelay: "4, 0,6" with a framedelay of 2 gives 4, 2
  // and 6, together 12. The space after the comma does no harm.
  EXPECT_EQ(loop->animation.mFrameDelays, (std::vector<int>{4, 2, 6}));
  EXPECT_EQ(loop->animation.mTotalTime, 12);

  // Without a display the application runs without hardware 3D.
  ASSERT_FALSE(app.IsHardware3DOn());
  // nobits2d takes effect because 3D is off, and nobits3d is ignored for the same reason. The
  // choice is made while the manifest is read.
  EXPECT_TRUE(Image("twod")->purgePixels);
  EXPECT_FALSE(Image("threed")->purgePixels);
}

TEST_F(ResourceManifest, SoundAndFontAttributes) {
  const std::string body = "<Sound path=\"s1\" volume=\"0.25\" pan=\"-300\"/>\n"
                           "<Sound path=\"s2\"/>\n"
                           "<Font id=\"sys\" path=\"!sys:Sans Serif\" size=\"12\" bold=\"1\" shadow=\"1\"/>\n"
                           "<Font id=\"img\" path=\"w.txt\" image=\"sheet.png\" tags=\"a, b\"/>\n";
  ASSERT_TRUE(Load(Manifest(body))) << manager.GetErrorText();
  // The map holds its entries through their common base, so the cast relies on the sound map
  // containing sound entries alone.
  auto* s1 = static_cast<ResourceManager::SoundRes*>(manager.mSoundMap.at("s1").get());
  EXPECT_DOUBLE_EQ(s1->volume, 0.25);
  EXPECT_EQ(s1->pan, -300);
  // No slot is assigned by reading the manifest; -1 stands until the group is loaded.
  EXPECT_EQ(s1->soundId, -1);
  auto* s2 = static_cast<ResourceManager::SoundRes*>(manager.mSoundMap.at("s2").get());
  // A negative volume marks the attribute as missing, which keeps it apart from a volume of 0.
  EXPECT_DOUBLE_EQ(s2->volume, -1.0);
  EXPECT_EQ(s2->pan, 0);

  auto* sys = static_cast<ResourceManager::FontRes*>(manager.mFontMap.at("sys").get());
  EXPECT_TRUE(sys->sysFont);
  // The "!sys:" prefix only selects the kind of font and is removed; what remains is the face
  // name, spaces included, with no default folder in front.
  EXPECT_EQ(sys->path, "Sans Serif");
  EXPECT_EQ(sys->size, 12);
  EXPECT_TRUE(sys->bold);
  EXPECT_FALSE(sys->italic);
  EXPECT_TRUE(sys->shadow);
  auto* img = static_cast<ResourceManager::FontRes*>(manager.mFontMap.at("img").get());
  EXPECT_FALSE(img->sysFont);
  EXPECT_EQ(img->imagePath, "sheet.png") << "the font sheet takes no default path";
  EXPECT_EQ(img->path, folder + "w.txt");
  // The tag list is kept as written at this stage and is split when the font is loaded.
  EXPECT_EQ(img->tags, "a, b");
}

TEST_F(ResourceManifest, ErrorsCarryTheirLineAndFile) {
  struct Case {
    const char* name;
    std::string body; // the lines after the SetDefaults line (line 4)
    std::string message;
    int line;
  };
  const Case cases[] = {
      {"duplicate", "<Image path=\"a.png\"/>\n<Image id=\"a\" path=\"x.png\"/>\n",
       "Resource already defined.", 6},
      {"bad anim", "<Image path=\"a.png\"\n anim=\"bounce\"/>\n", "Invalid animation type.", 6},
      {"unknown element", "\n<Picture path=\"a.png\"/>\n", "Invalid Section 'Picture'", 6},
      {"no cels", "<Image path=\"a.png\" cols=\"0\"/>\n", "Invalid cel grid.", 5},
      {"too many cels", "<Image path=\"a.png\" rows=\"1000000000\" anim=\"pingpong\"/>\n",
       "Invalid cel grid.", 5},
      {"no path", "<Sound id=\"s\"/>\n", "No path specified.", 5},
      {"sys font without size", "<Font path=\"!sys:Sans\"/>\n", "SysFont needs point size", 5},
      {"sys font of size 0", "<Font path=\"!sys:Sans\" size=\"0\"/>\n", "SysFont needs point size", 5},
      {"text in a group", "stray\n<Image path=\"a.png\"/>\n", "Element Not Expected 'stray'", 6},
      {"entry not closed at once", "<Image path=\"a.png\"><Sound path=\"s\"/></Image>\n",
       "Unexpected element found.", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A manager keeps its first error, so reusing one would make each later case compare against
    // the text of the first.
    App local;
    Kivo::ResourceManager& fresh = *local.resourceManager;
    WriteText(manifestPath, Manifest(c.body));
    EXPECT_FALSE(fresh.LoadManifest(manifestPath));
    EXPECT_TRUE(fresh.HasFailed());
    EXPECT_EQ(fresh.GetErrorText(), c.message + Suffix(c.line));
  }
}

TEST_F(ResourceManifest, DocumentLevelErrors) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  // These faults lie outside any entry: in the root element, in the sections below it, or in the
  // XML itself.
  const Case cases[] = {
      {"empty", "", "Expecting ResourceManifest tag"},
      {"blank", "  \n\n \n", "Expecting ResourceManifest tag"},
      {"other root", "<!-- x -->\n<Manifest/>\n", "Expecting ResourceManifest tag"},
      {"group without id", "<ResourceManifest>\n<Resources>\n</Resources></ResourceManifest>",
       "No id specified."},
      {"other section", "<ResourceManifest>\n<Groups id=\"a\">\n</Groups></ResourceManifest>",
       "Invalid Section 'Groups'"},
      {"parser error", "<ResourceManifest>\n<Resources id=\"a\">\n</Other>",
       "End 'Other' Doesn't Match Start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App local;
    Kivo::ResourceManager& fresh = *local.resourceManager;
    WriteText(manifestPath, c.text);
    EXPECT_FALSE(fresh.LoadManifest(manifestPath));
    const std::string text = fresh.GetErrorText();
    // Finding the message at position 0 means that the text starts with it. The line number after
    // it is left open, and the check below just asks for the file name.
    EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
    EXPECT_NE(text.find(" in File '" + manifestPath + "'"), std::string::npos) << text;
  }
}

TEST_F(ResourceManifest, MissingFileAndUnfinishedGroup) {
  EXPECT_FALSE(manager.LoadManifest(folder + "absent.xml"));
  // The text is compared by its start, so whatever follows the file name does not matter here.
  EXPECT_EQ(manager.GetErrorText().rfind("Resource file not found: " + folder + "absent.xml", 0), 0u)
      << manager.GetErrorText();

  // A manifest that ends inside a group without a parser error is read without an error.
  App local;
  WriteText(manifestPath, "<ResourceManifest><Resources id=\"G\"><Image path=\"a.png\"/>");
  EXPECT_TRUE(local.resourceManager->LoadManifest(manifestPath)) << local.resourceManager->GetErrorText();
  // The entry read before the text broke off is declared like one from a complete manifest.
  EXPECT_EQ(local.resourceManager->mImageMap.count("a"), 1u);
}

TEST_F(ResourceManifest, EntriesBeforeAnErrorStayDeclaredAndTheFirstErrorIsKept) {
  // The middle entry is the faulty one, which shows what happens to the entries before it, to
  // itself and to those after it.
  ASSERT_FALSE(
      Load(Manifest("<Image path=\"a.png\"/>\n<Image path=\"b.png\" anim=\"x\"/>\n<Image path=\"c\"/>\n")));
  EXPECT_EQ(manager.mImageMap.count("a"), 1u);
  // The id was entered in the map before the animation type was checked, so the faulty entry stays
  // declared as well.
  EXPECT_EQ(manager.mImageMap.count("b"), 1u);
  // Reading stops at the first error, so the third line is never reached.
  EXPECT_EQ(manager.mImageMap.count("c"), 0u);
  // RecordFailure returns false even when it keeps the older text, so a caller can return its
  // result directly.
  EXPECT_FALSE(manager.RecordFailure("later"));
  EXPECT_EQ(manager.GetErrorText(), "Invalid animation type." + Suffix(6));
}

} // namespace
