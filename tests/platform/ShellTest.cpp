/*
 * Exercises opening web addresses, finding the data folder and asking for version information.
 * Most launch tests swap in a recording launcher through KivoSetUrlLauncher, so they see what
 * would be started without starting it; one test keeps the default launcher and puts a script
 * named xdg-open on the PATH. The folder tests steer SHGetFolderPathA through HOME and
 * XDG_DATA_HOME, which are process-wide, so each sets or clears what it depends on first.
 */
#include "platform/win32/Shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Shared by the launcher and the tests, since the launcher is a plain function pointer and cannot
// carry state. SetUp resets both variables.
std::vector<std::string> gLaunched;
bool gLaunchSucceeds = true;

bool RecordingLauncher(const char* address) {
  gLaunched.push_back(address);
  return gLaunchSucceeds;
}

class ShellExecuteTest : public ::testing::Test {
protected:
  void SetUp() override {
    gLaunched.clear();
    gLaunchSucceeds = true;
    // The setter hands back the launcher it replaces; TearDown puts that one back so that the
    // default launcher test does not reach the recorder.
    mPrevious = KivoSetUrlLauncher(&RecordingLauncher);
  }
  void TearDown() override { KivoSetUrlLauncher(mPrevious); }

  // ShellExecuteA returns its status as a handle, so it is cast to an integer: above 32 is
  // success, 32 or less is an error code.
  static INT_PTR Open(const char* verb, const char* file, const char* parameters = nullptr) {
    return reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, verb, file, parameters, nullptr, 1));
  }

  KivoUrlLauncher mPrevious = nullptr;
};

TEST(ShellUrlCheck, OnlyWebAddressesAreAccepted) {
  const struct {
    const char* address;
    bool accepted;
  } cases[] = {
      {"http://example.com/", true},
      {"https://example.com/path?q=1&r=2#frag", true},
      {"HTTPS://Example.com", true},
      {"http://", false},
      {"http:///etc/passwd", false},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"mailto:someone@example.com", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/", false},
      {"-e http://example.com", false},
      {"http://example.com/a b", false},
      {"http://example.com/\nrm -rf ~", false},
      {"http://example.com/\t", false},
      {"http://example.com/\x7F", false},
      {"httpx://example.com", false},
      {"", false},
      {nullptr, false},
  };
  // Rejected rows cover a missing host, other schemes, a scheme that merely starts with "http",
  // text before the scheme, and spaces or control characters anywhere in the address.
  for (const auto& c : cases) {
    // A null char pointer must not be streamed, so the message names it instead.
    EXPECT_EQ(KivoIsBrowserUrl(c.address), c.accepted) << (c.address ? c.address : "(null)");
  }
}

TEST_F(ShellExecuteTest, OpensWebAddressesThroughTheLauncher) {
  // The three calls show that a null verb means open and that the verb's case does not matter.
  EXPECT_GT(Open("open", "https://example.com/x"), 32);
  EXPECT_GT(Open(nullptr, "http://example.com/y"), 32);
  EXPECT_GT(Open("OPEN", "http://example.com/z"), 32);
  EXPECT_EQ(gLaunched, (std::vector<std::string>{"https://example.com/x", "http://example.com/y",
                                                 "http://example.com/z"}));
}

TEST_F(ShellExecuteTest, RefusesEverythingElseWithoutStartingAnything) {
  EXPECT_EQ(Open("open", "file:///etc/passwd"), SE_ERR_ACCESSDENIED);
  EXPECT_EQ(Open("open", "/bin/sh"), SE_ERR_ACCESSDENIED);
  EXPECT_EQ(Open("open", "http://example.com/ two"), SE_ERR_ACCESSDENIED);
  // Verbs are compared whole: "openx" is refused although it begins with "open". An otherwise good
  // address is also refused when parameters come with it.
  EXPECT_EQ(Open("edit", "http://example.com/"), SE_ERR_ACCESSDENIED);
  EXPECT_EQ(Open("openx", "http://example.com/"), SE_ERR_ACCESSDENIED);
  EXPECT_EQ(Open("runas", "http://example.com/"), SE_ERR_ACCESSDENIED);
  EXPECT_EQ(Open("open", "http://example.com/", "--new-window"), SE_ERR_ACCESSDENIED);
  // An empty or null file is reported as not found, a different code from the refusals above.
  EXPECT_EQ(Open("open", ""), SE_ERR_FNF);
  EXPECT_EQ(Open("open", nullptr), SE_ERR_FNF);
  EXPECT_TRUE(gLaunched.empty());
}

TEST_F(ShellExecuteTest, ALauncherFailureIsAnError) {
  gLaunchSucceeds = false;
  EXPECT_LE(Open("open", "http://example.com/"), 32);
  // The launcher was reached once, so the error comes from its result and not from the address
  // check, and there was no second try.
  EXPECT_EQ(gLaunched.size(), 1u);
}

// The real launcher, with a stand-in xdg-open on the PATH that only notes its arguments.
TEST(ShellDefaultLauncher, StartsXdgOpenWithTheAddressAsOneArgument) {
  const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "fake-bin";
  std::filesystem::create_directories(folder);
  const std::filesystem::path noted = folder / "noted";
  {
    // The inner block closes the script before it is run; Linux will not execute a file that is
    // still open for writing.
    std::ofstream script(folder / "xdg-open");
    // Writes the argument count and then each argument, each followed by a bar, so a single
    // argument X gives "1|X|". The text goes to a .tmp file that is then renamed, so the loop
    // below cannot see a half-written result.
    script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << noted.string() << ".tmp'\nmv '" << noted.string()
           << ".tmp' '" << noted.string() << "'\n";
  }
  std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
  // Copied into a string because the pointer from getenv may no longer hold after setenv.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The fake folder comes first so that its xdg-open is found; the system folders stay for the
  // script's mv.
  setenv("PATH", (folder.string() + ":/usr/bin:/bin").c_str(), 1);

  // Full of characters a shell would act on, yet without a space, which the address check refuses.
  // If a shell parsed it, the address would be split up or a file named pwned would appear.
  const char* address = "https://example.com/a;b$(touch${IFS}pwned)`id`&c='d'";
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", address, nullptr, nullptr, 1));
  EXPECT_GT(result, 32);
  // The browser runs detached; wait for it to note what it got.
  for (int i = 0; i < 500 && !std::filesystem::exists(noted); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The loop gives up after 500 waits of 10 ms, about five seconds; the file is then missing and
  // the comparison below fails on an empty line.
  std::ifstream in(noted);
  std::string got;
  std::getline(in, got);
  EXPECT_EQ(got, std::string("1|") + address + "|");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned"));

  // Without xdg-open nothing can be started, and that is reported.
  setenv("PATH", (folder / "empty").c_str(), 1);
  // The PATH now names only a folder that was never created, so no xdg-open can be found.
  EXPECT_LE(
      reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", "http://example.com/", nullptr, nullptr, 1)),
      32);
  setenv("PATH", oldPath.c_str(), 1);
}

TEST(ShellFolders, DataFolderIsCreatedPrivateWhenMissing) {
  // Neither "made" nor "share" is created here, so the call has two levels to make, and both are
  // checked for mode 0700.
  const std::filesystem::path data = std::filesystem::path(std::getenv("HOME")) / "made" / "share";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  // Filled beforehand so that a call that leaves the buffer alone would be noticed.
  char path[MAX_PATH] = "junk";
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  EXPECT_EQ(std::string(path), data.string());
  struct stat info;
  ASSERT_EQ(stat(path, &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(data.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // The per-user id gives the same folder; flags are accepted.
  char same[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, same), S_OK);
  EXPECT_STREQ(same, path);
}

TEST(ShellFolders, FallsBackToTheHomeFolderAndRefusesWhatItCannotGive) {
  // Other tests in this process set the variable, and the fallback to HOME applies only without
  // it.
  unsetenv("XDG_DATA_HOME");
  char path[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::string(path), std::string(std::getenv("HOME")) + "/.local/share");

  EXPECT_EQ(SHGetFolderPathA(nullptr, 0x0005 /* personal documents */, nullptr, 0, path), E_FAIL);
  // The buffer still held the folder from the call before, so an empty string shows that a failure
  // clears it.
  EXPECT_STREQ(path, "");

  // A file in the way.
  const std::filesystem::path blocked = std::filesystem::path(std::getenv("HOME")) / "blocked";
  // The temporary stream closes at the end of the statement, leaving a regular file where the
  // folder would have to go.
  std::ofstream(blocked) << "x";
  setenv("XDG_DATA_HOME", blocked.c_str(), 1);
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), E_FAIL);
  // A folder name too long for the caller's buffer.
  setenv("XDG_DATA_HOME", ("/" + std::string(300, 'a')).c_str(), 1);
  // The name is 301 characters long, more than the 260 of MAX_PATH, so the call has to fail rather
  // than cut it short.
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), E_FAIL);
}

TEST(VersionLibrary, ReportsNoVersionResource) {
  // The outputs here and below start out non-zero, so the checks prove that the calls reset them
  // even though they report failure.
  DWORD handle = 99;
  EXPECT_EQ(GetFileVersionInfoSizeA("/proc/self/exe", &handle), 0u);
  EXPECT_EQ(handle, 0u);
  char block[64];
  EXPECT_FALSE(GetFileVersionInfoA("/proc/self/exe", 0, sizeof block, block));
  void* value = block;
  UINT length = 5;
  EXPECT_FALSE(VerQueryValueA(block, "\\StringFileInfo\\040904B0\\ProductVersion", &value, &length));
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(length, 0u);
}

} // namespace
