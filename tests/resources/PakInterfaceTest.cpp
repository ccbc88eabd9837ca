/*
 * Checks mounting, opening, reading, seeking and finding on packs built in memory and written to
 * the test's folder. PlainPak lays out the records, Scramble or WritePak makes the stored file,
 * and MountPak must succeed before Open can find an entry. The PakFile from Open has a non-null
 * entry for pack data and a null one for a folder file, which is how the tests tell the sources
 * apart. Each test mounts on its own local PakInterface, but the scramble byte is shared by the
 * whole process.
 */
#include "resources/PakInterface.h"

#include "PakTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Collects what is left from the current position in blocks of 7 one-byte elements, so longer
// texts take several reads: the 12 bytes of "back picture" arrive as 7, then 5, then 0, which ends
// the loop.
std::string ReadAll(PakInterface& pak, PakFile* file) {
  std::string out;
  char buffer[7];
  std::size_t count = 0;
  while ((count = pak.Read(buffer, 1, sizeof(buffer), file)) > 0) {
    out.append(buffer, count);
  }
  return out;
}

// Gives "<missing>" for a name that does not open, to keep it apart from an empty entry, whose
// contents are "". The file is closed here, so callers hold nothing.
std::string OpenAndRead(PakInterface& pak, const char* name, const char* mode = "rb") {
  PakFile* file = pak.Open(name, mode);
  if (file == nullptr) {
    return "<missing>";
  }
  std::string contents = ReadAll(pak, file);
  pak.Close(file);
  return contents;
}

// Each byte's value equals its offset, so a byte read back tells where it came from. The run
// includes 0, the carriage return 13 and values above 127.
std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) {
    bytes += static_cast<char>(i);
  }
  return bytes;
}

} // namespace

using PakMount = PakFolderTest;

TEST_F(PakMount, APackMadeWithAnotherScrambleByteMountsOnlyOnceThatByteIsSet) {
  WriteBytes("other.pak", Scramble(PlainPak({{"readme.txt", "hello"}}), 0x3C));
  ASSERT_EQ(GetPakScrambleByte(), kPakScrambleValue);
  {
    PakInterface pak;
    EXPECT_FALSE(pak.MountPak("other.pak")) << "the default byte reads a damaged table";
  }
  SetPakScrambleByte(0x3C);
  {
    PakInterface pak;
    EXPECT_TRUE(pak.MountPak("other.pak"));
    EXPECT_EQ(OpenAndRead(pak, "readme.txt"), "hello");
  }
  // Other tests rely on the default byte, so it must be back before this one ends. The checks
  // after the change are EXPECTs, which carry on after a failure and still reach this line.
  SetPakScrambleByte(kPakScrambleValue);
}

TEST_F(PakMount, EntriesAreFoundInAnyCaseWithEitherSeparatorAndOnlyForReadModes) {
  WritePak("test.pak", {{"Data\\Images\\Back.png", "back picture"}, {"readme.txt", "hello"}, {"empty", ""}});
  PakInterface pak;
  ASSERT_TRUE(pak.MountPak("test.pak"));

  // Case, slash direction, a doubled slash and a ".." step all lead to the same entry.
  for (const char* name : {"data/images/Back.png", "DATA\\IMAGES\\BACK.PNG",
                           "data//images/../images/back.png", "data\\images/back.PNG"}) {
    EXPECT_EQ(OpenAndRead(pak, name), "back picture") << name;
  }
  for (const char* mode : {"r", "rb", "rt", "RB", "Rt"}) {
    PakFile* file = pak.Open("readme.txt", mode);
    ASSERT_NE(file, nullptr) << mode;
    EXPECT_NE(file->entry, nullptr) << mode;
    pak.Close(file);
  }
  EXPECT_EQ(OpenAndRead(pak, "EMPTY"), "");

  // A writing mode never looks in the pack: it makes a folder file.
  std::filesystem::create_directories("data/images");
  PakFile* written = pak.Open("data/images/back.png", "wb");
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->entry, nullptr);
  pak.Close(written);
  EXPECT_TRUE(std::filesystem::exists("data/images/back.png"));
  // The folder file just made has the same name and is empty, so this text shows that a read mode
  // asks the pack before the folder.
  EXPECT_EQ(OpenAndRead(pak, "data/images/back.png"), "back picture");
}

TEST_F(PakMount, LaterRecordsAndLaterPacksReplaceEarlierOnes) {
  // a.txt and A.TXT are one name to the pack, so the later record wins. two.pak then takes over
  // only-one.txt, while a.txt still comes from one.pak.
  WritePak("one.pak", {{"a.txt", "first"}, {"A.TXT", "second"}, {"only-one.txt", "one"}});
  WritePak("two.pak", {{"only-one.TXT", "two"}});
  PakInterface pak;
  ASSERT_TRUE(pak.MountPak("one.pak"));
  EXPECT_EQ(OpenAndRead(pak, "a.txt"), "second");
  ASSERT_TRUE(pak.MountPak("two.pak"));
  EXPECT_EQ(OpenAndRead(pak, "only-one.txt"), "two");
  EXPECT_EQ(OpenAndRead(pak, "a.txt"), "second");
}

// Mounting also makes an entry under the pack's own file name. It spans the whole file, header and
// table included.
TEST_F(PakMount, ThePackItselfReadsAsOneDescrambledEntry) {
  const std::vector<PakRecord> records = {{"x", "data"}};
  WritePak("self.pak", records);
  PakInterface pak;
  ASSERT_TRUE(pak.MountPak("self.pak"));
  EXPECT_EQ(OpenAndRead(pak, "SELF.PAK"), PlainPak(records));
}

TEST_F(PakMount, FolderFilesServeWhatThePackLacksAndMissingNamesGiveNull) {
  WritePak("test.pak", {{"in-pack.txt", "packed"}});
  WriteBytes("Loose.txt", "loose");
  PakInterface pak;
  ASSERT_TRUE(pak.MountPak("test.pak"));
  PakFile* file = pak.Open("loose.TXT", "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->entry, nullptr);
  EXPECT_EQ(ReadAll(pak, file), "loose");
  pak.Close(file);
  EXPECT_EQ(pak.Open("nowhere.txt", "rb"), nullptr);
  EXPECT_EQ(pak.Open("nowhere.txt", "r"), nullptr);
}

TEST_F(PakMount, DamagedPacksAreRefusedAndLeaveNoTrace) {
  const std::vector<PakRecord> good = {{"a.txt", "alpha"}, {"b.txt", "bravo!"}};
  const std::string plain = PlainPak(good);
  const std::size_t tableEnd = plain.size() - 11; // just after the end-of-table byte
  std::string beyond = plain;
  // The size follows the 8-byte header, 2 more bytes and the 5 of the name, so it starts at offset
  // 15. With 7 claimed instead of 5, the two entries need 13 bytes where 11 exist.
  beyond[8 + 2 + 5] = 7; // a.txt claims 7 bytes: b.txt then runs past the end
  std::string huge = plain;
  // The four size bytes together become 4294967295; added to an offset in 32 bits, that would wrap
  // round to a small number and seem to fit.
  for (int i = 0; i < 4; ++i) {
    huge[8 + 2 + 5 + i] = static_cast<char>(0xFF);
  }
  std::string noEnd = PlainPak({});
  noEnd.pop_back();
  // The cuts follow from the table layout: 12 bytes end two characters into the name a.txt, and 17
  // end two bytes into its four-byte size.
  const struct {
    const char* what;
    std::string bytes;
    bool scrambled;
  } cases[] = {
      {"empty file", "", true},
      {"short header", plain.substr(0, 6), true},
      {"another magic", PlainPak(good, 0xBAC04AC1u), true},
      {"version 1", PlainPak(good, kPakMagic, 1), true},
      {"unscrambled", plain, false},
      {"table cut inside a name", plain.substr(0, 12), true},
      {"table cut inside a size", plain.substr(0, 17), true},
      {"table without its end", plain.substr(0, tableEnd - 1), true},
      {"header only, no end of table", noEnd, true},
      {"data cut short", plain.substr(0, plain.size() - 1), true},
      {"entry beyond the end", beyond, true},
      {"size near 4 GiB", huge, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("bad.pak", c.scrambled ? Scramble(c.bytes) : c.bytes);
    PakInterface pak;
    EXPECT_FALSE(pak.MountPak("bad.pak"));
    EXPECT_EQ(pak.Open("a.txt", "rb"), nullptr);
    // The pack file itself is then only a folder file, read as stored.
    PakFile* file = pak.Open("bad.pak", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->entry, nullptr);
    pak.Close(file);
    WIN32_FIND_DATAA data;
    HANDLE find = pak.FindFirst("*", &data);
    // FindFirst has already filled data, so the name is checked before FindNext asks for another.
    // The handle does not change, so the break ends the loop.
    while (find != INVALID_HANDLE_VALUE) {
      EXPECT_NE(std::string(data.cFileName), "a.txt");
      if (!pak.FindNext(find, &data)) {
        break;
      }
    }
    pak.EndFind(find);
  }
  WriteBytes("bad.pak", Scramble(plain));
  PakInterface pak;
  EXPECT_TRUE(pak.MountPak("bad.pak")) << "the undamaged pack mounts";
  EXPECT_FALSE(pak.MountPak("no-such.pak"));
}

TEST_F(PakMount, ARefusedPackKeepsEarlierPacksIntact) {
  WritePak("good.pak", {{"a.txt", "alpha"}});
  // The cut falls inside the name of the only record. A failed mount must not remove or replace
  // entries that were there before.
  WriteBytes("bad.pak", Scramble(PlainPak({{"a.txt", "other"}}).substr(0, 12)));
  PakInterface pak;
  ASSERT_TRUE(pak.MountPak("good.pak"));
  EXPECT_FALSE(pak.MountPak("bad.pak"));
  EXPECT_EQ(OpenAndRead(pak, "a.txt"), "alpha");
}

using PakEntryReads = PakFolderTest;

// The calls that behave as the C library does, on an entry and on a folder file alike.
TEST_F(PakEntryReads, ReadSeekTellAndGetCharMatchOnEntriesAndFolderFiles) {
  const std::string bytes = AllBytes();
  WritePak("test.pak", {{"bytes.bin", bytes}});
  WriteBytes("loose.bin", bytes);
  PakInterface pak;
  ASSERT_TRUE(pak.MountPak("test.pak"));
  for (const char* name : {"bytes.bin", "loose.bin"}) {
    SCOPED_TRACE(name);
    PakFile* file = pak.Open(name, "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->entry != nullptr, std::string(name) == "bytes.bin");

    EXPECT_EQ(pak.GetChar(file), 0);
    EXPECT_EQ(pak.Tell(file), 1);
    unsigned char block[4];
    // Two elements of 2 bytes take the position from 1 to 5; the result counts elements, not
    // bytes.
    ASSERT_EQ(pak.Read(block, 2, 2, file), 2u);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[3], 4);
    EXPECT_EQ(pak.Seek(file, 200, SEEK_SET), 0);
    EXPECT_EQ(pak.GetChar(file), 200) << "bytes above 127 come back positive";
    EXPECT_EQ(pak.Seek(file, -10, SEEK_CUR), 0);
    EXPECT_EQ(pak.Tell(file), 191);
    EXPECT_EQ(pak.Seek(file, 0, SEEK_END), 0);
    EXPECT_EQ(pak.Tell(file), 256);
    EXPECT_EQ(pak.Seek(file, -1, SEEK_END), 0);
    EXPECT_EQ(pak.GetChar(file), 255);
    EXPECT_EQ(pak.GetChar(file), -1);
    // The end is checked after a read has failed there, because the C library sets its end mark on
    // a read past the last byte, not on reaching it. A successful seek clears the mark.
    EXPECT_NE(pak.AtEnd(file), 0);
    EXPECT_EQ(pak.Read(block, 1, 4, file), 0u);

    EXPECT_EQ(pak.Seek(file, 0, SEEK_SET), 0);
    EXPECT_EQ(pak.AtEnd(file), 0);
    std::string whole(256, '\0');
    EXPECT_EQ(pak.Read(whole.data(), 1, 1000, file), 256u);
    EXPECT_EQ(whole, bytes);
    EXPECT_EQ(pak.Close(file), 0);
  }
}

TEST_F(PakEntryReads, SeeksAreClampedToTheEntryAndPartialElementsAreNotCounted) {
  WritePak("test.pak", {{"ten", "0123456789"}, {"next", "XYZ"}});
  PakInterface pak;
  ASSERT_TRUE(pak.MountPak("test.pak"));
  PakFile* file = pak.Open("ten", "rb");
  ASSERT_NE(file, nullptr);
  // Seek returns 0 even for a target outside the entry and stops at the nearer edge: -5 gives 0,
  // 50 gives 10, 3 past the end gives 10, and 20 back from there gives 0. The C library's fseek
  // instead fails for a position before the start.
  EXPECT_EQ(pak.Seek(file, -5, SEEK_SET), 0);
  EXPECT_EQ(pak.Tell(file), 0);
  EXPECT_EQ(pak.Seek(file, 50, SEEK_SET), 0);
  EXPECT_EQ(pak.Tell(file), 10);
  EXPECT_EQ(pak.Seek(file, 3, SEEK_END), 0);
  EXPECT_EQ(pak.Tell(file), 10);
  EXPECT_EQ(pak.Seek(file, -20, SEEK_CUR), 0);
  EXPECT_EQ(pak.Tell(file), 0);
  EXPECT_EQ(pak.Seek(file, 4, 7), 0) << "an unknown origin leaves the position";
  EXPECT_EQ(pak.Tell(file), 0);

  char buffer[13] = {};
  // 12 bytes are asked for and 10 are left: two whole elements of 4 count, and the last 2 bytes
  // are copied uncounted. The zeroed 13-byte buffer supplies the terminator.
  EXPECT_EQ(pak.Read(buffer, 4, 3, file), 2u);
  EXPECT_STREQ(buffer, "0123456789") << "the partial element is copied, and nothing of the next entry";
  EXPECT_EQ(pak.Tell(file), 10);
  EXPECT_NE(pak.AtEnd(file), 0);
  EXPECT_EQ(pak.Read(buffer, 0, 3, file), 0u);
  pak.Close(file);
}

TEST_F(PakEntryReads, TextReadsSkipCarriageReturnsAndUngetStepsBack) {
  WritePak("test.pak", {{"lines.txt", "ab\r\nc"}, {"cr-last", "x\r"}});
  PakInterface pak;
  ASSERT_TRUE(pak.MountPak("test.pak"));
  PakFile* file = pak.Open("lines.txt", "r");
  ASSERT_NE(file, nullptr);
  char line[16];
  ASSERT_NE(pak.GetLine(line, sizeof(line), file), nullptr);
  EXPECT_STREQ(line, "ab\n");
  ASSERT_NE(pak.GetLine(line, sizeof(line), file), nullptr);
  EXPECT_STREQ(line, "c");
  EXPECT_EQ(pak.GetLine(line, sizeof(line), file), nullptr);

  pak.Seek(file, 0, SEEK_SET);
  char small[2];
  ASSERT_NE(pak.GetLine(small, sizeof(small), file), nullptr);
  EXPECT_STREQ(small, "a") << "at most length - 1 characters";

  pak.Seek(file, 0, SEEK_SET);
  std::string chars;
  for (int c = pak.GetChar(file); c != -1; c = pak.GetChar(file)) {
    chars += static_cast<char>(c);
  }
  EXPECT_EQ(chars, "ab\nc");
  EXPECT_EQ(pak.UngetChar('q', file), 'q');
  EXPECT_EQ(pak.GetChar(file), 'c') << "unget moves back; the character itself is not stored";
  pak.Seek(file, 0, SEEK_SET);
  // At the start there is nothing to step back over, so the position stays 0 though the character
  // is still returned.
  EXPECT_EQ(pak.UngetChar('q', file), 'q');
  EXPECT_EQ(pak.Tell(file), 0);
  pak.Close(file);

  file = pak.Open("cr-last", "r");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(pak.GetChar(file), 'x');
  EXPECT_EQ(pak.GetChar(file), -1) << "a carriage return at the end is skipped into the end";
  pak.Close(file);
  EXPECT_EQ(pak.OpenWide(L"lines.txt", L"r"), nullptr);
}

// What a reader sees after reading characters and ungetting them is the same whether the text
// comes from a pack entry or a folder file: the carriage returns a character read skipped come
// back with the unget.
TEST_F(PakEntryReads, UngetAfterSkippedCarriageReturnsGivesTheFolderFilesText) {
  const std::string texts[] = {"<\r\na>t</a>", "ab\r\r\nc", "x\r", "\r\r", "a\rb\rc", "\r\n\r\n"};
  std::vector<PakRecord> records;
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    records.push_back({"packed" + std::to_string(i), texts[i]});
    WriteBytes("folder" + std::to_string(i), texts[i]);
  }
  WritePak("text.pak", records);
  PakInterface pak;
  ASSERT_TRUE(pak.MountPak("text.pak"));
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    // With 3 reads, text 1 gives a, b and the line feed at offset 4, having skipped two carriage
    // returns. Ungetting the line feed must lead back to offset 2, or the whole text would not be
    // seen again.
    for (int reads = 1; reads <= 3; ++reads) {
      std::string seen[2];
      for (int source = 0; source < 2; ++source) {
        PakFile* file = pak.Open(((source == 0 ? "packed" : "folder") + std::to_string(i)).c_str(), "r");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(source == 0, file->entry != nullptr);
        std::vector<int> got;
        for (int n = 0; n < reads; ++n) {
          got.push_back(pak.GetChar(file));
        }
        // Characters go back last first, and a -1 is passed too: for the text of two carriage
        // returns, the first read skips both and meets the end, and the unget has to bring both
        // back.
        for (auto c = got.rbegin(); c != got.rend(); ++c) {
          pak.UngetChar(*c, file);
        }
        seen[source] = ReadAll(pak, file);
        pak.Close(file);
      }
      EXPECT_EQ(seen[0], texts[i]) << "pack, " << reads << " reads of text " << i;
      EXPECT_EQ(seen[1], texts[i]) << "folder, " << reads << " reads of text " << i;
    }
  }
}

using PakFind = PakFolderTest;

TEST_F(PakFind, PackEntriesAreListedInKeyOrderThenTheFolder) {
  WritePak("test.pak", {{"data\\Images\\b.png", "bb", 11, 22},
                        {"data\\images\\a.png", "a"},
                        {"data\\images\\c.jpg", "c"},
                        {"data\\other\\d.png", "d"}});
  WriteBytes("data/images/disk.png", "disk");
  PakInterface pak;
  ASSERT_TRUE(pak.MountPak("test.pak"));

  WIN32_FIND_DATAA data;
  std::vector<std::string> names;
  // The names come in key order, not record order, so a.png precedes b.png. c.jpg fails the
  // pattern, d.png lies in another folder, and disk.png follows from the real folder.
  HANDLE find = pak.FindFirst("data/images/*.png", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    names.push_back(data.cFileName);
    if (names.back() == "b.png") {
      EXPECT_EQ(data.nFileSizeLow, 2u);
      EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, 11u);
      EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, 22u);
      EXPECT_EQ(data.dwFileAttributes, 0u);
    }
  } while (pak.FindNext(find, &data));
  EXPECT_EQ(pak.EndFind(find), TRUE);
  EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.png", "disk.png"}));

  // Without a wildcard only the folder is asked.
  find = pak.FindFirst("data/images/a.png", &data);
  // a.png is in the pack alone, so a failed find does not mean that Open would fail.
  EXPECT_EQ(find, INVALID_HANDLE_VALUE);
  find = pak.FindFirst("data/images/disk.png", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "disk.png");
  EXPECT_FALSE(pak.FindNext(find, &data));
  pak.EndFind(find);

  // A rest that reaches back over a separator reports a folder.
  find = pak.FindFirst("data\\*\\d.png", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "d.png");
  // d.png is a file entry, yet it carries the folder flag: the flag follows from the pattern's
  // shape, with a separator after the wildcard, not from the entry.
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  pak.EndFind(find);

  EXPECT_EQ(pak.FindFirst("nothing/*.png", &data), INVALID_HANDLE_VALUE);
}
