/*
 * Checks the Win32 file calls on a file system that tells upper from lower case: paths written the
 * Windows way must reach the file on disk whatever their spelling. The fixture makes a new
 * temporary folder current; tests set up files with std::filesystem and streams, act through the
 * Win32 or C runtime style calls, and look at the disk again directly. Failures are judged by the
 * return value together with the last error or errno, which has to be read before another call
 * changes it. File times are checked apart, without the fixture.
 */
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test works in a fresh folder of its own, made the current folder.
class KernelFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp fills in the X characters in this very string, which is why it is copied to mRoot
    // only afterwards.
    std::string pattern = (fs::temp_directory_path() / "kivo-kernel-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    mRoot = pattern;
    mPrevious = fs::current_path();
    fs::current_path(mRoot);
  }
  void TearDown() override {
    // The old folder is restored before the temporary one is removed, so that the process is not
    // left in a deleted folder.
    fs::current_path(mPrevious);
    std::error_code ignored;
    fs::remove_all(mRoot, ignored);
  }

  static void Write(const fs::path& path, const std::string& contents) {
    // A bare file name has an empty parent; "." stands in for it, as the current folder exists
    // already.
    fs::create_directories(path.parent_path().empty() ? fs::path(".") : path.parent_path());
    // The stream is a temporary and closes here, so later calls see the full contents.
    std::ofstream(path, std::ios::binary) << contents;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  static std::string ReadHandle(HANDLE file) {
    std::string contents;
    // Kept small so that longer contents need several reads.
    char buffer[7];
    DWORD got = 0;
    // The end of the file is a successful read of 0 bytes, so the count has to end the loop as
    // well as a failure.
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
      contents.append(buffer, got);
    }
    return contents;
  }
  // Lists the names in the order the search returns them; an empty list means that the search did
  // not start.
  static std::vector<std::string> Find(const char* pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) {
      return names;
    }
    // FindFirstFileA has already filled in the first match, so it is stored before the next one is
    // fetched.
    do {
      names.emplace_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    // Tells a search that ran to its end from one that broke off. It is checked before FindClose,
    // which could change the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    return names;
  }

  fs::path mRoot;
  fs::path mPrevious;
};

TEST_F(KernelFiles, WindowsPathsReachFilesWhateverTheirCase) {
  Write("data/images/x.png", "picture");
  EXPECT_EQ(KivoMapPath("DATA\\Images\\x.PNG"), "data/images/x.png");
  EXPECT_EQ(KivoMapPath((mRoot.string() + "\\Data\\IMAGES\\X.png").c_str()),
            mRoot.string() + "/data/images/x.png");
  // "." is dropped, "data\.." cancels out, and the closing separator is kept as a slash.
  EXPECT_EQ(KivoMapPath(".\\data\\..\\DATA\\images\\"), "data/images/");
  // ".." is taken by name, also out of a folder that does not exist.
  EXPECT_EQ(KivoMapPath("Nothing\\..\\DATA\\.\\Images\\X.PNG"), "data/images/x.png");
  // Leading ".." parts have no name before them to cancel and stay in the path.
  EXPECT_EQ(KivoMapPath("..\\..\\Data"), "../../Data");
  // The first ".." cancels DATA; the second has nothing left to cancel.
  EXPECT_EQ(KivoMapPath("DATA\\..\\.."), "..");

  HANDLE file = CreateFileA("DATA\\Images\\x.PNG", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(file, nullptr), 7u);
  EXPECT_EQ(ReadHandle(file), "picture");
  EXPECT_TRUE(CloseHandle(file));
  // A handle that was closed is refused the second time.
  EXPECT_FALSE(CloseHandle(file));

  FILE* stream = KivoFileOpen("Data\\IMAGES\\X.Png", "rb");
  ASSERT_NE(stream, nullptr);
  // Zeroed and longer than the 7 bytes read, so the contents end in a terminator for the string
  // comparison.
  char buffer[16] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof(buffer), stream), 7u);
  std::fclose(stream);
  EXPECT_STREQ(buffer, "picture");

  // The exact comparison means that a plain folder carries no other attribute.
  EXPECT_EQ(GetFileAttributesA("data\\IMAGES"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA("DATA\\images\\X.PNG") & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(_access("Data\\Images\\x.png", 4), 0);
}

TEST_F(KernelFiles, NamesDifferingOnlyInCaseResolveDeterministically) {
  // These must become separate files and folders, so the test needs a temporary folder on a
  // case-sensitive file system.
  Write("Pic.png", "upper");
  Write("pic.png", "lower");
  Write("Dir/a.txt", "in upper");
  Write("dir/a.txt", "in lower");
  const struct {
    const char* written;
    // 'P' (0x50) sorts before 'p' (0x70), so "Pic.png" wins when no spelling fits exactly. The
    // choice is made for each part of the path: "dir" fits exactly in the last row, and only then
    // is "A.TXT" looked up inside it.
    const char* mapped;
  } cases[] = {
      {"pic.png", "pic.png"}, // exact match first
      {"Pic.png", "Pic.png"}, // exact match first
      {"PIC.PNG", "Pic.png"}, // else the first in byte order
      {"pIC.png", "Pic.png"}, {"DIR\\A.TXT", "Dir/a.txt"}, {"dir\\A.TXT", "dir/a.txt"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.written);
    EXPECT_EQ(KivoMapPath(testCase.written), testCase.mapped);
    // Every call gives the same answer.
    EXPECT_EQ(KivoMapPath(testCase.written), KivoMapPath(testCase.written));
  }
  HANDLE file = CreateFileA("PIC.PNG", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadHandle(file), "upper");
  CloseHandle(file);
  // Both files match without case, but a name without wildcards yields just the one that the
  // mapping picks.
  EXPECT_EQ(Find("PIC.PNG"), std::vector<std::string>{"Pic.png"});
}

TEST_F(KernelFiles, MappingSeesFolderChangesAtOnce) {
  fs::create_directories("saves");
  // Only the folder exists yet, so its spelling is corrected and the unknown last part stays as
  // written.
  EXPECT_EQ(KivoMapPath("SAVES\\Slot.DAT"), "saves/Slot.DAT");
  // Created and replaced faster than the folder's time stamp moves on.
  Write("saves/slot.dat", "1");
  EXPECT_EQ(KivoMapPath("SAVES\\Slot.DAT"), "saves/slot.dat");
  fs::remove("saves/slot.dat");
  Write("saves/SLOT.dat", "2");
  // The answer "slot.dat" given a moment ago must not be reused: that name is gone.
  EXPECT_EQ(KivoMapPath("SAVES\\Slot.DAT"), "saves/SLOT.dat");
  FILE* file = KivoFileOpen("saves\\slot.DAT", "r");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fgetc(file), '2');
  std::fclose(file);
}

TEST_F(KernelFiles, MissingFilesFailCleanly) {
  Write("data/present.txt", "x");
  const struct {
    const char* path;
    // A missing last part is a missing file; a missing folder before it, or a file used as a
    // folder, is a missing path.
    LONG error;
  } cases[] = {
      {"data\\missing.txt", ERROR_FILE_NOT_FOUND},
      {"nowhere\\missing.txt", ERROR_PATH_NOT_FOUND},
      {"data\\present.txt\\below", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.path);
    SetLastError(0);
    EXPECT_EQ(CreateFileA(testCase.path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(testCase.error));
    // The other calls must report the same error for the same path as CreateFileA does.
    EXPECT_EQ(GetFileAttributesA(testCase.path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(testCase.error));
    EXPECT_FALSE(DeleteFileA(testCase.path));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(testCase.error));
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA(testCase.path, &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(testCase.error));
    EXPECT_EQ(KivoFileOpen(testCase.path, "r"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(testCase.error));
    EXPECT_EQ(_access(testCase.path, 0), -1);
  }
  EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(KivoFileOpen(nullptr, "r"), nullptr);
  // A folder is not a file.
  EXPECT_EQ(CreateFileA("DATA", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Handles that are not files are refused, not used.
  DWORD got = 5;
  char buffer[4];
  EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, buffer, sizeof(buffer), &got, nullptr));
  // The count was 5 before the call, so 0 shows that a refused read still resets it.
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
}

TEST_F(KernelFiles, FindFirstFileMatchesWildcardsWithoutCase) {
  for (const char* name :
       {"B1.dmo", "b22.DMO", "notes.txt", "image1.png", "Image2.PNG", "image10.png", "noext"}) {
    // Each file contains its own name, which gives it a known size: "B1.dmo" has 6 bytes.
    Write(fs::path("demos") / name, name);
  }
  fs::create_directories("demos/Sub.dir");
  using Names = std::vector<std::string>;
  const struct {
    // "*.*" also takes names without a dot, and "*." takes only names without an extension, with
    // "." and ".." among them. "?" stands for one character here, so "IMAGE?.png" leaves out
    // image10.png. Both kinds of slash work as separators.
    const char* pattern;
    // Matches are expected in byte order, capitals before small letters, so "Sub.dir" comes before
    // "b22.DMO".
    Names names;
  } cases[] = {
      {"demos\\*.*",
       {".", "..", "B1.dmo", "Image2.PNG", "Sub.dir", "b22.DMO", "image1.png", "image10.png", "noext",
        "notes.txt"}},
      {"DEMOS\\b*.dmo", {"B1.dmo", "b22.DMO"}},
      {"demos\\IMAGE?.png", {"Image2.PNG", "image1.png"}},
      {"demos\\*.png", {"Image2.PNG", "image1.png", "image10.png"}},
      {"demos\\noext.*", {"noext"}},
      {"demos\\*.", {".", "..", "noext"}},
      {"demos\\NOTES.TXT", {"notes.txt"}},
      {"Demos/*o*.t?t", {"notes.txt"}},
      {"demos\\*.bmp", {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.pattern);
    EXPECT_EQ(Find(testCase.pattern), testCase.names);
  }
  SetLastError(0);
  WIN32_FIND_DATAA data;
  // A folder without a match and a folder that does not exist give different errors.
  EXPECT_EQ(FindFirstFileA("demos\\*.bmp", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileA("nothing\\*.*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  HANDLE find = FindFirstFileA("demos\\B1.DMO", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // The name comes back as it is spelled on disk, not as the caller wrote it.
  EXPECT_STREQ(data.cFileName, "B1.dmo");
  EXPECT_EQ(data.nFileSizeLow, 6u);
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // Last-write time within a minute of now, in FILETIME ticks.
  const unsigned long long ticks =
      (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime;
  // The subtracted number is 1970-01-01 counted in 100-nanosecond ticks from 1601; ten million
  // ticks make a second, which gives Unix time.
  const long long seconds = static_cast<long long>((ticks - 116444736000000000ull) / 10000000ull);
  EXPECT_LT(std::llabs(seconds - static_cast<long long>(std::time(nullptr))), 60);
  // Without wildcards there is one match, so the next step already reports the end.
  EXPECT_FALSE(FindNextFileA(find, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(find));
  EXPECT_FALSE(FindClose(find));

  find = FindFirstFileA("demos\\sub.DIR", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  // A search handle can also be closed with CloseHandle.
  EXPECT_TRUE(CloseHandle(find));
}

TEST_F(KernelFiles, LinkedFoldersAreNotListedAsFolders) {
  Write("outside/keep.txt", "keep");
  fs::create_directories("tree");
  fs::create_directory_symlink(mRoot / "outside", "tree/link");
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA("tree\\link", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // A caller that walks a tree by the directory attribute will therefore not step through the link
  // into the folder outside.
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  FindClose(find);
  // Deleting it as a file removes the link, never what it points to.
  EXPECT_TRUE(DeleteFileA("tree\\LINK"));
  EXPECT_EQ(Read("outside/keep.txt"), "keep");
}

TEST_F(KernelFiles, CreatingWritingAndSeeking) {
  fs::create_directories("Data/Saves");
  // A stale error is planted so that the check below proves a successful creation resets it.
  SetLastError(ERROR_FILE_NOT_FOUND);
  HANDLE file = CreateFileA("DATA\\saves\\Profile.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  DWORD put = 0;
  EXPECT_TRUE(WriteFile(file, "0123456789", 10, &put, nullptr));
  EXPECT_EQ(put, 10u);
  // The file has 10 bytes, so 4 back from the end is position 6.
  EXPECT_EQ(SetFilePointer(file, -4, nullptr, FILE_END), 6u);
  EXPECT_EQ(ReadHandle(file), "6789");
  EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
  // Relative to the position 2 just set: 2 + 3 = 5.
  EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_CURRENT), 5u);
  // 5 - 6 would lie before the start of the file. The move is refused and the position stays at 5,
  // as the next query shows.
  EXPECT_EQ(SetFilePointer(file, -6, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 5u);
  // Cuts the file at the current position, leaving "01234".
  EXPECT_TRUE(SetEndOfFile(file));
  EXPECT_EQ(GetFileSize(file, nullptr), 5u);
  EXPECT_TRUE(CloseHandle(file));
  // The new file went into the folder that was there, not a new "DATA/saves".
  EXPECT_EQ(Read("Data/Saves/Profile.dat"), "01234");
  EXPECT_FALSE(fs::exists("DATA"));

  const struct {
    // The rows run in order on one file. CREATE_ALWAYS has to come last, because it empties the
    // file whose contents the earlier rows expect.
    DWORD creation;
    bool opens;
    LONG error;
    const char* contentsAfter;
  } cases[] = {
      {OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "01234"},
      {CREATE_NEW, false, ERROR_FILE_EXISTS, "01234"},
      {CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.creation);
    file = CreateFileA("data\\SAVES\\profile.DAT", GENERIC_WRITE, 0, nullptr, testCase.creation, 0, nullptr);
    // The last error matters after a successful open too: ERROR_ALREADY_EXISTS tells the caller
    // that the file was there before. It is read before CloseHandle can change it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(testCase.error));
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, testCase.opens);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
    }
    EXPECT_EQ(Read("Data/Saves/Profile.dat"), testCase.contentsAfter);
  }

  FILE* stream = KivoFileOpen("DATA\\SAVES\\New Game.txt", "wt");
  ASSERT_NE(stream, nullptr);
  std::fputs("line\n", stream);
  std::fclose(stream);
  // Text mode adds no carriage return: the line ends in a single newline.
  EXPECT_EQ(Read("Data/Saves/New Game.txt"), "line\n");
}

TEST_F(KernelFiles, FoldersDeletingAndRenaming) {
  fs::create_directories("Data");
  EXPECT_TRUE(CreateDirectoryA("DATA\\Shots", nullptr));
  EXPECT_TRUE(fs::is_directory("Data/Shots"));
  EXPECT_FALSE(CreateDirectoryA("data\\SHOTS", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryA("nothing\\below", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  Write("Data/Shots/a.png", "a");
  Write("Data/Shots/b.png", "b");
  // "B.png" differs from the existing "b.png" only in case, which is enough to refuse the move.
  EXPECT_FALSE(MoveFileA("data\\shots\\A.PNG", "DATA\\Shots\\B.png"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(Read("Data/Shots/b.png"), "b");
  EXPECT_TRUE(MoveFileA("data\\shots\\A.PNG", "DATA\\Shots\\c.png"));
  EXPECT_EQ(Read("Data/Shots/c.png"), "a");
  // Only the case changes: the file takes the new spelling.
  EXPECT_TRUE(MoveFileA("data\\shots\\c.png", "data\\shots\\C.PNG"));
  EXPECT_EQ(Read("Data/Shots/C.PNG"), "a");
  EXPECT_FALSE(fs::exists("Data/Shots/c.png"));

  // The folder still holds b.png and C.PNG.
  EXPECT_FALSE(RemoveDirectoryA("data\\SHOTS"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  // A folder cannot be deleted as a file, and the error differs from the one for a folder that is
  // not empty.
  EXPECT_FALSE(DeleteFileA("data\\SHOTS"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(DeleteFileA("DATA\\shots\\c.png"));
  EXPECT_EQ(_unlink("DATA\\shots\\B.PNG"), 0);
  // The C runtime style calls report through errno instead of the last error.
  EXPECT_EQ(_unlink("DATA\\shots\\B.PNG"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(RemoveDirectoryA("data\\SHOTS"));
  EXPECT_FALSE(fs::exists("Data/Shots"));

  EXPECT_EQ(_mkdir("DATA\\Demo"), 0);
  // "demo" finds the existing "Demo", so no second folder appears beside it.
  EXPECT_EQ(_mkdir("DATA\\demo"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_TRUE(fs::is_directory("Data/Demo"));
  EXPECT_EQ(_chdir("data\\DEMO"), 0);
  char folder[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(sizeof(folder), folder);
  // The temporary folder may itself be reached through a link, so the expected path is resolved
  // first. The result shows the spelling on disk, not "data\DEMO".
  EXPECT_EQ(std::string(folder, length), (fs::canonical(mRoot) / "Data/Demo").string());
  // When the buffer is too small, the result is the size needed, which counts the terminator; on
  // success it does not.
  EXPECT_EQ(GetCurrentDirectoryA(3, folder), length + 1);
  // Two levels up from Data/Demo is the test's root, where the relative paths below start again.
  EXPECT_TRUE(SetCurrentDirectoryA("..\\.."));
  EXPECT_EQ(_rmdir("DATA\\DEMO"), 0);
  EXPECT_FALSE(SetCurrentDirectoryA("data\\Demo"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(KernelFiles, ReadOnlyMappingsShowTheFile) {
  // Longer than 65536 bytes, so that a second view can start at that offset and still show 70000 -
  // 65536 = 4464 bytes.
  std::string contents(70000, '\0');
  for (std::size_t i = 0; i < contents.size(); ++i) {
    contents[i] = static_cast<char>(i * 7 + i / 256);
  }
  Write("Main.pak", contents);
  HANDLE file = CreateFileA("MAIN.PAK", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const DWORD size = GetFileSize(file, nullptr);
  ASSERT_EQ(size, contents.size());
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, size, "gPakInterfaceP_1");
  ASSERT_NE(mapping, nullptr);
  // The file was opened for reading only, so a writable mapping is refused.
  EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  // A read-only mapping cannot reach past the end of the file.
  EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, size + 1, nullptr), nullptr);

  // A length of 0 maps everything from the offset to the end.
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  const void* tail = MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 0);
  ASSERT_NE(tail, nullptr);
  // Offsets must be multiples of 65536, so 100 is refused while 65536 above is accepted.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 100, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size + 1), nullptr);

  // Views stay valid once the handles are closed.
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(std::memcmp(view, contents.data(), contents.size()), 0);
  EXPECT_EQ(std::memcmp(tail, contents.data() + 65536, contents.size() - 65536), 0);
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(UnmapViewOfFile(tail));
  // The address no longer belongs to a view, so a second unmap fails.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));

  Write("empty.pak", "");
  file = CreateFileA("empty.pak", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // A size of 0 means the size of the file, which is 0 here, and an empty mapping cannot be made.
  EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
  CloseHandle(file);
}

TEST(KernelFileTime, FileTimesConvertToCalendarDates) {
  const struct {
    unsigned long long ticks;
    // The fields are year, month, weekday with Sunday as 0, day, hour, minute, second and
    // milliseconds. The row for 1900 falls just after a February of 28 days, the one for 2000 on a
    // leap day, so both sides of the century rule are covered.
    SYSTEMTIME expected;
  } cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {94405824000000000ull, {1900, 3, 4, 1, 0, 0, 0, 0}},
      {125963012967890000ull, {2000, 2, 2, 29, 12, 34, 56, 789}},
      {134432351999990000ull, {2026, 12, 4, 31, 23, 59, 59, 999}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.ticks);
    // A FILETIME holds the 64-bit count as two halves of 32 bits, the low one first.
    const FILETIME time{static_cast<DWORD>(testCase.ticks & 0xFFFFFFFFu),
                        static_cast<DWORD>(testCase.ticks >> 32)};
    SYSTEMTIME result{};
    ASSERT_TRUE(FileTimeToSystemTime(&time, &result));
    // SYSTEMTIME is eight 16-bit fields without padding, so comparing the bytes compares the
    // weekday and milliseconds as well.
    EXPECT_EQ(std::memcmp(&result, &testCase.expected, sizeof(result)), 0)
        << result.wYear << "-" << result.wMonth << "-" << result.wDay << " dow " << result.wDayOfWeek << " "
        << result.wHour << ":" << result.wMinute << ":" << result.wSecond << "." << result.wMilliseconds;
  }
  // Sets the top bit of the 64-bit count; such times are refused.
  const FILETIME tooLarge{0, 0x80000000u};
  SYSTEMTIME result{};
  EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &result));
}

} // namespace
