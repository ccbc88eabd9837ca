// The single-instance lock and hand-over between two processes of the same user.
#include "UserTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace UserTest;

namespace {

// Tests of a named mutex that is backed by a lock file and a socket in a per-user folder. The lock
// tells a second process that the first is running; the socket carries the name of a registered
// message to it, which the first then posts to its own windows.
class SingleInstance : public WindowTest {
protected:
  // Runs `body` in a child process and returns its exit code (the child never runs the
  // parent's exit handlers).
  template <typename Body> int InChild(Body body) {
    // A failed EXPECT in the child would be lost with its copy of the test state, so bodies report
    // by exit code, with 0 for success.
    pid_t pid = fork();
    if (pid == 0) {
      _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // 100 stands for a child that ended by a signal, so a crash cannot pass for success; bodies
    // should not return it themselves.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  }

  // Pumps for up to three seconds of real time for messages of the given id.
  std::vector<Record> WaitFor(UINT message) {
    // The request comes from outside this thread and takes real time to arrive, so the wait cannot
    // run on the virtual clock. An idle round sleeps 10 ms, and 300 of them give the limit; a
    // round that dispatches a message does not sleep.
    KivoClock::UseRealTime();
    for (int i = 0; i < 300 && Only({message}).empty(); ++i) {
      MSG msg;
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
      } else {
        usleep(10000);
      }
    }
    // Takes what is still queued as well, so that an unwanted second message shows up in the
    // caller's count.
    Pump();
    return Only({message});
  }

  // Needs XDG_RUNTIME_DIR to be set: building a string from a null pointer is undefined. The test
  // that unsets the variable works with its own paths instead.
  std::string Folder() { return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/kivo"; }
};

TEST_F(SingleInstance, SecondProcessFindsTheLockAndRaisesTheFirst) {
  HWND hwnd = MakeWindow();
  // Registered before the child runs, because the first instance accepts only names it knows.
  // "SomethingElse" is registered in the child after the fork, so this process has never heard of
  // it.
  UINT notify = RegisterWindowMessageA("NotifyKivoTest");
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "KivoTestMutex");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));

  int child = InChild([] {
    HANDLE second = CreateMutexA(nullptr, TRUE, "KivoTestMutex");
    // An existing mutex still gives a valid handle; only the last error tells the two cases apart,
    // so it has to be read before another call can change it.
    if (second == nullptr || GetLastError() != DWORD(ERROR_ALREADY_EXISTS)) {
      return 1;
    }
    // A message the first instance never registered does not reach it; the payload never crosses.
    PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("SomethingElse"), 1, 2);
    // Sent with 5 and 7, yet expected below with both parameters zero: the name alone crosses.
    PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("NotifyKivoTest"), 5, 7);
    return 0;
  });
  ASSERT_EQ(child, 0);
  std::vector<Record> got = WaitFor(notify);
  // One record means that the known name arrived once and the unknown one was dropped.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].hwnd, hwnd);
  EXPECT_EQ(got[0].wParam, WPARAM{0});
  EXPECT_EQ(got[0].lParam, LPARAM{0});
  CloseHandle(mutex);
}

TEST_F(SingleInstance, ClosingTheHandleReleasesTheLock) {
  HANDLE first = CreateMutexA(nullptr, TRUE, "KivoReleaseMutex");
  ASSERT_NE(first, nullptr);
  // The second handle is valid too and has to be closed as well before the name is free.
  HANDLE again = CreateMutexA(nullptr, TRUE, "KivoReleaseMutex");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS)) << "in the same process too";
  CloseHandle(again);
  ASSERT_TRUE(CloseHandle(first));
  // Asked from another process, since that is where the lock has to be seen as free. If it were
  // still held, the child would read ERROR_ALREADY_EXISTS and return 1.
  EXPECT_EQ(InChild([] {
              CreateMutexA(nullptr, TRUE, "KivoReleaseMutex");
              return GetLastError() == DWORD(ERROR_SUCCESS) ? 0 : 1;
            }),
            0);
}

TEST_F(SingleInstance, NamesNeverBecomePaths) {
  // Each dot, slash and backslash becomes an underscore, so "../../" turns into six of them and
  // the file name starts with "______escape_Global_x", followed by a dash and a suffix.
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "../../escape/Global\\x");
  ASSERT_NE(mutex, nullptr);
  std::string folder = Folder();
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  // Only the owner may enter the folder, whatever the umask of the process.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_FALSE(std::filesystem::exists(folder + "/../../escape"));
  bool lockFound = false;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find('/'), std::string::npos);
    // rfind from position 0 is a prefix test; the suffix after the dash is left open here.
    if (name.rfind("______escape_Global_x-", 0) == 0 && entry.path().extension() == ".lock") {
      lockFound = true;
    }
    if (entry.path().extension() == ".sock") {
      struct stat socketInfo {};
      // lstat looks at the entry itself and would not follow a link to some other file.
      ASSERT_EQ(lstat(entry.path().c_str(), &socketInfo), 0);
      EXPECT_EQ(socketInfo.st_mode & 0777, 0600u);
    }
  }
  EXPECT_TRUE(lockFound);
  CloseHandle(mutex);
  // Names that differ only in replaced characters are different mutexes.
  HANDLE a = CreateMutexA(nullptr, TRUE, "Game Mutex");
  // Both names become "Game_Mutex" once the blank is replaced, so the suffix has to keep their
  // files apart. The last error read next belongs to this second call.
  HANDLE b = CreateMutexA(nullptr, TRUE, "Game_Mutex");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  CloseHandle(a);
  CloseHandle(b);
}

TEST_F(SingleInstance, OnlyAWellFormedRequestCrosses) {
  HWND hwnd = MakeWindow();
  UINT notify = RegisterWindowMessageA("NotifyRequestTest");
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "KivoRequestMutex");
  std::string socketPath;
  // The socket exists as soon as the mutex does. Its full name has a suffix the test does not
  // know, so it is looked up by prefix and extension.
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
    if (entry.path().filename().string().rfind("KivoRequestMutex-", 0) == 0 &&
        entry.path().extension() == ".sock") {
      socketPath = entry.path().string();
    }
  }
  ASSERT_FALSE(socketPath.empty());
  // Writes raw bytes to the socket, which PostMessageA would not allow, with one connection per
  // request. An ASSERT in here leaves the lambda only, not the test.
  auto send = [&](const std::string& request) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and one byte is held back, so the path stays terminated; a path
    // too long for sun_path is cut and the connect then fails.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    close(fd);
  };
  send("NotifyRequestTest");          // no end of line
  send(std::string(300, 'N') + "\n"); // too long
  send("Notify\x01RequestTest\n");    // control character
  send("NotifyRequestTest extra\n");  // another name
  // The one valid request, in lower case because message names ignore case. Since requests are
  // served in order, its arrival shows that the four before it have been dealt with, and a count
  // of one shows that none of them got through.
  send("notifyrequesttest\n");        // served after the others: one connection at a time, in order
  std::vector<Record> got = WaitFor(notify);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].hwnd, hwnd);
  CloseHandle(mutex);
  EXPECT_FALSE(std::filesystem::exists(socketPath)) << "the socket goes with the lock";
}

TEST_F(SingleInstance, ASharedTemporaryFolderThatIsNotOursIsPassedOverForOneInTheHome) {
  namespace fs = std::filesystem;
  // Copied into strings, because the pointers from getenv may not survive the setenv and unsetenv
  // calls below.
  const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string previousTmp = oldTmp != nullptr ? oldTmp : "";
  const fs::path tmp = fs::path(std::getenv("HOME")) / "shared-tmp";
  const fs::path elsewhere = fs::path(std::getenv("HOME")) / "elsewhere";
  // The per-user name tried in the temporary folder, for user id 1000 "shared-tmp/kivo-1000". Each
  // case puts something unacceptable at this very path.
  const fs::path planted = tmp / ("kivo-" + std::to_string(getuid()));
  const fs::path homeFolder = fs::path(std::getenv("HOME")) / ".cache" / "kivo-runtime" / "kivo";
  // Without a runtime folder the choice falls to TMPDIR, and then to the folder in the home.
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", tmp.c_str(), 1);

  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a folder open to all",
       [&] {
         fs::create_directories(planted);
         fs::permissions(planted, fs::perms::all);
       }},
      {"a link to someone else's folder",
       [&] {
         fs::create_directories(elsewhere);
         fs::create_directory_symlink(elsewhere, planted);
       }},
      {"a file", [&] { std::ofstream(planted) << "x"; }},
      {"a folder of another user",
       [&] {
         fs::create_directories(planted);
         fs::permissions(planted, fs::perms::owner_all);
         if (getuid() == 0) {
           ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "a folder of another user" && getuid() != 0) {
      continue; // only root can give a folder away
    }
    // Each case starts from nothing. remove_all deletes a link without following it, and clearing
    // the home folder ensures that a lock found there later was made by this case.
    fs::remove_all(tmp);
    fs::remove_all(elsewhere);
    fs::remove_all(homeFolder);
    fs::create_directories(tmp);
    c.plant();
    HANDLE first = CreateMutexA(nullptr, TRUE, "KivoPlantedMutex");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    HANDLE second = CreateMutexA(nullptr, TRUE, "KivoPlantedMutex");
    // Both calls have to settle on the same fallback folder, otherwise the second would find no
    // lock and report a new mutex.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS)) << "the single-instance check still holds";
    CloseHandle(second);
    CloseHandle(first);
    bool lockInHome = false;
    // The lock file is still there after both handles are closed, so the folder can be searched
    // afterwards.
    for (const auto& entry : fs::directory_iterator(homeFolder)) {
      lockInHome = lockInHome || entry.path().extension() == ".lock";
    }
    EXPECT_TRUE(lockInHome);
    EXPECT_EQ(fs::status(homeFolder).permissions() & fs::perms::all, fs::perms::owner_all);
    // Only the link case creates this folder; for the others it does not exist and the check
    // passes.
    EXPECT_TRUE(!fs::exists(elsewhere) || fs::is_empty(elsewhere)) << "nothing is made through the link";
  }

  // This user's own private folder there is used as before.
  fs::remove_all(tmp);
  fs::remove_all(homeFolder);
  fs::create_directories(tmp);
  // Nothing is planted this time: the folder is created in the temporary folder, and the one in
  // the home must not appear.
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "KivoPlantedMutex");
  EXPECT_TRUE(fs::is_directory(planted / "kivo"));
  EXPECT_FALSE(fs::exists(homeFolder));
  CloseHandle(mutex);
  setenv("TMPDIR", previousTmp.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

TEST_F(SingleInstance, UnnamedMutexesNeverExistAlready) {
  HANDLE a = CreateMutexA(nullptr, TRUE, nullptr);
  // With no name there is nothing to share, so the second call must not report an existing mutex
  // either.
  HANDLE b = CreateMutexA(nullptr, TRUE, nullptr);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  CloseHandle(a);
  CloseHandle(b);
}

} // namespace
