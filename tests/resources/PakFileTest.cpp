// The pack-aware file functions and their users, through the process-wide interface.
#include "resources/PakFile.h"

#include "framework/Buffer.h"
#include "framework/GlobalObjects.h"
#include "PakTestSupport.h"
#include "render/DescriptorFile.h"
#include "resources/PakDescriptorReader.h"

#include <gtest/gtest.h>

#include <string>

using PakFileFunctions = PakFolderTest;

TEST_F(PakFileFunctions, TheProcessWideInterfaceIsRegisteredAndLaterOnesAreNot) {
  ASSERT_NE(gPakInterface, nullptr);
  EXPECT_EQ(FindPakInterface(), gPakInterface);
  {
    // The registered interface stays in place: making and destroying a second one neither replaces
    // the pointer nor clears it.
    PakInterface another;
    EXPECT_EQ(FindPakInterface(), gPakInterface);
  }
  EXPECT_EQ(FindPakInterface(), gPakInterface);
}

TEST_F(PakFileFunctions, ReadEntriesAndFolderFilesThroughTheRegisteredInterface) {
  WritePak("functions.pak", {{"fn\\entry.txt", "entry text"}});
  WriteBytes("fn/loose.txt", "loose text");
  ASSERT_TRUE(gPakInterface->MountPak("functions.pak"));
  // Both texts are 10 characters long with "text" at offset 6, so the same seeks and reads fit the
  // pack entry and the folder file; the first character differs, 'e' or 'l'.
  for (const char* name : {"FN/Entry.TXT", "fn/loose.txt"}) {
    SCOPED_TRACE(name);
    PakFile* file = PakFileOpen(name, "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PakFileGetChar(file), std::string(name) == "fn/loose.txt" ? 'l' : 'e');
    // PakFileUngetChar takes the file first, unlike PakInterface::UngetChar, and returns the
    // character it was given: 'l' comes back even for the entry that starts with 'e'.
    EXPECT_EQ(PakFileUngetChar(file, 'l'), 'l');
    EXPECT_EQ(PakFileSeek(file, 0, SEEK_END), 0);
    EXPECT_EQ(PakFileTell(file), 10);
    EXPECT_EQ(PakFileSeek(file, 6, SEEK_SET), 0);
    char tail[5] = {};
    EXPECT_EQ(PakFileRead(tail, 1, 4, file), 4u);
    EXPECT_STREQ(tail, "text");
    EXPECT_EQ(PakFileGetChar(file), -1);
    EXPECT_NE(PakFileAtEnd(file), 0);
    EXPECT_EQ(PakFileClose(file), 0);
  }
  EXPECT_EQ(PakFileOpen("fn/missing.txt", "rb"), nullptr);
}

TEST_F(PakFileFunctions, TheCrashAttachmentIsReadFromThePackOrTheFolder) {
  // The explicit length 10 keeps the null byte and what follows it; built from the literal alone,
  // the string would stop after "demo".
  WritePak("crash.pak", {{"crash\\run.dmo", std::string("demo\0bytes", 10)}});
  ASSERT_TRUE(gPakInterface->MountPak("crash.pak"));
  Kivo::Buffer buffer;
  Kivo::CrashAttachmentName = "crash/RUN.dmo";
  ASSERT_TRUE(Kivo::LoadCrashAttachment(buffer));
  ASSERT_EQ(buffer.ByteLength(), 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), 10), std::string("demo\0bytes", 10));

  Kivo::CrashAttachmentName = "crash/none.dmo";
  EXPECT_FALSE(Kivo::LoadCrashAttachment(buffer));
  EXPECT_EQ(buffer.ByteLength(), 10) << "the buffer is untouched";
  // The name is a global, so it is emptied for the tests that follow.
  Kivo::CrashAttachmentName.clear();
}

TEST_F(PakFileFunctions, FontDescriptorsAreReadFromThePackFirst) {
  WritePak("fonts.pak", {{"fonts\\menu.txt", "Define Packed 1;\r\n"}});
  WriteBytes("fonts/menu.txt", "Define Folder 1;\n");
  // menu.txt is in both places, so its text tells which source won; other.txt is in the folder
  // alone and shows the fallback.
  WriteBytes("fonts/other.txt", "Define Other 1;\n");
  ASSERT_TRUE(gPakInterface->MountPak("fonts.pak"));
  Kivo::InstallPakDescriptorReader();
  std::string contents;
  ASSERT_TRUE(Kivo::ReadDescriptorFile("fonts\\MENU.txt", contents));
  EXPECT_EQ(contents, "Define Packed 1;\r\n");
  ASSERT_TRUE(Kivo::ReadDescriptorFile("fonts/other.txt", contents));
  EXPECT_EQ(contents, "Define Other 1;\n");
  EXPECT_FALSE(Kivo::ReadDescriptorFile("fonts/none.txt", contents));
  // The installed reader would outlast this test, so it is taken out again.
  Kivo::SetDescriptorFileReader(nullptr);
}
