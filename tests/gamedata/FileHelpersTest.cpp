/*
 * Checks the helpers that open, read, write and load binary files, working on real files in a test
 * folder. Most tests write a file with the fixture, open it through OpenBinaryFile and compare
 * what the helpers return with the known bytes. Output arrays are filled with a marker first where
 * a write beyond the reported count has to show. The later tests cover FileBuffer, which keeps a
 * path and the loaded bytes together and must be left empty after a failed load, a move or a free.
 */
#include "scene/FileHelpers.h"

#include "GameDataTestSupport.h"

#include <cstring>
#include <string>

namespace {

class FileHelpersTest : public GameDataFolderTest {
protected:
  // 45 bytes: more than two pieces of 20 and a short rest.
  static std::string Sample() {
    std::string bytes;
    // Letters repeat after 26, so a byte tells its place: offset 30 holds 'E', as 30 - 26 = 4. A
    // read from a wrong offset therefore gives different text.
    for (int i = 0; i < 45; ++i) {
      bytes += static_cast<char>('A' + i % 26);
    }
    return bytes;
  }
};

TEST_F(FileHelpersTest, ModesOpenReadWriteOrNothing) {
  const std::string file = Path("file.bin").string();
  // Unknown modes give null even for a file that exists.
  Write("file.bin", "abc");
  for (int mode : {0, 4, -1}) {
    EXPECT_EQ(OpenBinaryFile(file.c_str(), mode), nullptr) << mode;
  }
  EXPECT_EQ(OpenBinaryFile(Path("missing.bin").string().c_str(), kFileRead), nullptr);
  // Opening for reading and writing must not create a missing file; only the write mode does that.
  EXPECT_EQ(OpenBinaryFile(Path("missing.bin").string().c_str(), kFileReadWrite), nullptr);
  EXPECT_EQ(OpenBinaryFile("", kFileRead), nullptr);
  EXPECT_EQ(OpenBinaryFile(nullptr, kFileRead), nullptr);

  // Read and write keeps the contents and writes in place.
  std::FILE* both = OpenBinaryFile(file.c_str(), kFileReadWrite);
  ASSERT_NE(both, nullptr);
  EXPECT_TRUE(WriteBytes(both, "X", 1, 1));
  // Closing comes before the check, because written bytes may still sit in the stream's buffer
  // until then.
  CloseBinaryFile(both);
  EXPECT_EQ(Read("file.bin"), "Xbc");

  // Write truncates.
  std::FILE* write = OpenBinaryFile(file.c_str(), kFileWrite);
  ASSERT_NE(write, nullptr);
  // Two items of four bytes make the eight bytes written.
  EXPECT_TRUE(WriteBytes(write, "12345678", 4, 2));
  CloseBinaryFile(write);
  EXPECT_EQ(Read("file.bin"), "12345678");
}

TEST_F(FileHelpersTest, DataPathsWithBackslashesAndAnyCaseFindTheFile) {
  Write("Data/Images/Map.ini", "[stage0]");
  const std::string written = mRoot.string() + "\\data\\IMAGES\\map.INI";
  std::FILE* file = OpenBinaryFile(written.c_str(), kFileRead);
  ASSERT_NE(file, nullptr);
  // The array is one byte longer than the read and zeroed, so the text is terminated for the
  // comparison.
  char text[9] = {};
  EXPECT_EQ(ReadWholeFile(file, text, 8), 8u);
  EXPECT_STREQ(text, "[stage0]");
  CloseBinaryFile(file);
}

TEST_F(FileHelpersTest, WritingAFileOpenedForReadingFails) {
  Write("file.bin", "abc");
  std::FILE* file = OpenBinaryFile(Path("file.bin").string().c_str(), kFileRead);
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(WriteBytes(file, "xyz", 1, 3));
  CloseBinaryFile(file);
  EXPECT_FALSE(WriteBytes(nullptr, "xyz", 1, 3));
}

TEST_F(FileHelpersTest, ReadFileAtReadsTheAskedRangeAndStopsAtTheEnd) {
  Write("file.bin", Sample());
  std::FILE* file = OpenBinaryFile(Path("file.bin").string().c_str(), kFileRead);
  ASSERT_NE(file, nullptr);
  struct Case {
    std::uint32_t offset;
    std::size_t length;
    std::size_t expected;
  };
  // All ranges are read through the same open file, so each call has to find its own offset,
  // wherever the last one stopped. Offset 30 with length 40 gives 45 - 30 = 15 bytes; a start at
  // or past the end gives 0.
  for (const Case& c : {Case{0, 45, 45}, Case{3, 41, 41}, Case{7, 20, 20}, Case{30, 40, 15}, Case{45, 5, 0},
                        Case{100, 5, 0}, Case{10, 0, 0}}) {
    char out[64];
    std::memset(out, '#', sizeof out);
    const std::size_t got = ReadFileAt(file, c.offset, out, c.length);
    ASSERT_EQ(got, c.expected) << c.offset << "+" << c.length;
    // substr throws when its start lies past the end, so offset 100 is limited to 45, where it
    // yields an empty string.
    EXPECT_EQ(std::string(out, got), Sample().substr(std::min<std::size_t>(c.offset, 45), got));
    // Nothing beyond what was read is touched.
    EXPECT_EQ(out[got], '#');
  }
  CloseBinaryFile(file);
}

TEST_F(FileHelpersTest, ReadWholeFileStopsAtTheEndOrAtTheCapacity) {
  Write("file.bin", Sample());
  std::FILE* file = OpenBinaryFile(Path("file.bin").string().c_str(), kFileRead);
  ASSERT_NE(file, nullptr);
  char out[64];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(ReadWholeFile(file, out, 33), 33u);
  EXPECT_EQ(out[33], '#');
  // The second call goes on from where the first stopped and does not rewind: 45 - 33 = 12 bytes
  // are left.
  EXPECT_EQ(ReadWholeFile(file, out, sizeof out), 12u);
  EXPECT_EQ(std::string(out, 12), Sample().substr(33));
  CloseBinaryFile(file);
}

TEST_F(FileHelpersTest, LoadFileBufferHoldsTheWholeFile) {
  Write("data/file.bin", Sample());
  FileBuffer buffer((mRoot.string() + "\\DATA\\file.bin").c_str());
  ASSERT_TRUE(LoadFileBuffer(buffer));
  ASSERT_EQ(buffer.size, 45u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), buffer.size), Sample());

  // Moving hands the bytes over; the moved-from buffer holds nothing.
  FileBuffer other(std::move(buffer));
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.size, 0u);
  EXPECT_EQ(other.size, 45u);
  FreeFileBuffer(other);
  EXPECT_EQ(other.data, nullptr);
  EXPECT_EQ(other.size, 0u);
}

TEST_F(FileHelpersTest, LoadFileBufferFailsWithoutBytes) {
  Write("empty.bin", "");
  std::filesystem::create_directories(Path("folder"));
  // An empty file counts as a failure, like a missing one. A folder is tried because on Linux it
  // can be opened for reading and fails only at the read.
  for (const char* name : {"empty.bin", "missing.bin", "folder"}) {
    FileBuffer buffer(Path(name).string().c_str());
    EXPECT_FALSE(LoadFileBuffer(buffer)) << name;
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0u);
  }
}

TEST_F(FileHelpersTest, PathsThatDoNotFitAreRefused) {
  const std::string longName = mRoot.string() + "/" + std::string(300, 'x');
  FileBuffer buffer;
  EXPECT_FALSE(buffer.SetPath(longName.c_str()));
  // A path that is too long is dropped whole. A shortened one could name some other file, while
  // the empty path makes the load fail.
  EXPECT_STREQ(buffer.path, "");
  EXPECT_FALSE(LoadFileBuffer(buffer));
  // A path array filled without a terminator is not read past its end.
  std::memset(buffer.path, 'a', FileBuffer::kPathSize);
  EXPECT_FALSE(LoadFileBuffer(buffer));
}

} // namespace
