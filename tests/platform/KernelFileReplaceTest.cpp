// Replacing a file in one step and committing written data.
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test a new temporary folder as the current folder, so that the relative paths in the
// tests stay inside it.
class KernelFileReplace : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the string must be writable and holds the
    // real name afterwards.
    std::string pattern = (fs::temp_directory_path() / "kivo-replace-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    mRoot = pattern;
    mPrevious = fs::current_path();
    fs::current_path(mRoot);
  }
  void TearDown() override {
    fs::current_path(mPrevious);
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ignored;
    fs::remove_all(mRoot, ignored);
  }
  static void Write(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next call.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path mRoot;
  fs::path mPrevious;
};

TEST_F(KernelFileReplace, ReplacesOnlyWhenAsked) {
  fs::create_directories("Saves");
  Write("Saves/profile.dat", "old");
  Write("Saves/profile.tmp", "new");
  // Without the flag an existing name is refused, as MoveFileA does.
  EXPECT_FALSE(MoveFileExA("saves\\profile.tmp", "saves\\profile.dat", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(MoveFileExA("saves\\PROFILE.tmp", "saves\\Profile.dat",
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(Read("Saves/profile.dat"), "new");
  EXPECT_FALSE(fs::exists("Saves/profile.tmp"));

  // A missing source must leave the existing target as it was; the last read proves it.
  EXPECT_FALSE(MoveFileExA("saves\\missing", "saves\\profile.dat", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(MoveFileExA("saves\\profile.dat", "saves\\other", 0x2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Read("Saves/profile.dat"), "new");
}

TEST_F(KernelFileReplace, CommitFlushesAnOpenFile) {
  FILE* file = KivoFileOpen("data.bin", "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_GE(std::fputs("bytes", file), 0);
  // _commit works on the descriptor and does not see bytes still held in the stream's buffer, so
  // they are flushed first.
  ASSERT_EQ(std::fflush(file), 0);
  const int descriptor = _fileno(file);
  ASSERT_GE(descriptor, 0);
  EXPECT_EQ(_commit(descriptor), 0);
  // Read before fclose, so closing the stream cannot be what wrote the bytes.
  EXPECT_EQ(Read("data.bin"), "bytes");
  std::fclose(file);
  EXPECT_EQ(_fileno(nullptr), -1);
  EXPECT_EQ(_commit(-1), -1);
}

} // namespace
