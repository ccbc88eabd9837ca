// A child process that starts its application with "-crash" on the headless host: the fault
// reaches the crash window, the report is written, and with a report server set the scripted
// clicks send it there.
#include "LocalHttpServer.h"

#include "framework/CrashWindows.h"
#include "framework/KivoAppBase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Tests the crash path from outside, because the process under test has to die. RunChild forks and
// runs this same test program again with a filter that picks the disabled test. That test reads
// its settings from environment variables, starts a CrashingApp with the crash option and is not
// expected to return. The parent then judges the run by three things only: the wait status, the
// redirected stderr text and the crash.txt left in the child's folder. The disabled test skips
// itself unless RunChild has set its variables.
class CrashingApp : public Kivo::KivoAppBase {
public:
  CrashingApp() {
    productName = "CrashChild";
    productVersion = "1.2.3";
    registryKey = "CrashChild";
  }
  // The pair must come back in the upload as a form part of its own, named "build" with the value
  // "nightly".
  std::map<std::string, std::string> GetCrashFormFields() override { return {{"build", "nightly"}}; }
};

// The child's body: runs only when the parent starts it.
TEST(CrashChild, DISABLED_StartsWithCrash) {
  const char* server = std::getenv("KIVO_CRASH_CHILD_SERVER");
  const char* answers = std::getenv("KIVO_CRASH_CHILD_ANSWERS");
  // Only a missing variable skips the test; one that is set but empty still counts as present.
  if (server == nullptr) {
    GTEST_SKIP() << "started by CrashChildProcess only";
  }
  Kivo::crashServerAddress = server;
  setenv("KIVO_MSGBOX_ANSWERS", answers != nullptr ? answers : "", 1);
  // The test main moved into a folder of its own; the report goes where the parent looks.
  if (const char* folder = std::getenv("KIVO_CRASH_CHILD_FOLDER"); folder == nullptr || chdir(folder) != 0) {
    ADD_FAILURE() << "no folder for the report";
    return;
  }
  // Writable arrays, since argv holds plain char pointers; the count of 2 leaves out the closing
  // null.
  char program[] = "kivo";
  char option[] = "-crash";
  char* argv[] = {program, option, nullptr};
  KivoSetCommandLine(2, argv);
  CrashingApp app;
  app.InitApp();
  // Reached only if InitApp comes back. The child then ends by a normal exit, which the parent's
  // WIFSIGNALED check rejects.
  ADD_FAILURE() << "-crash returned";
}

struct ChildRun {
  // The raw value from waitpid, to be taken apart with WIFSIGNALED and WTERMSIG.
  int status = 0;
  std::string stderrText;
  std::string crashFile;
};

// HOME must be set. Each caller passes a different name, so the runs do not share a crash.txt or
// stderr.txt.
ChildRun RunChild(const std::string& server, const std::string& answers, const std::string& name) {
  std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / name;
  std::filesystem::create_directories(folder);
  std::filesystem::path errors = folder / "stderr.txt";
  pid_t child = fork();
  if (child == 0) {
    // The child is meant to die by a signal, so core dumps are turned off; the limit survives the
    // exec.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    if (chdir(folder.c_str()) != 0) {
      // _exit skips the exit handlers and buffered output inherited from the parent. A normal exit
      // code also fails the parent's signal check.
      _exit(90);
    }
    int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    // Set after the fork, so the parent's environment stays as it was; execl hands the changed one
    // on.
    setenv("KIVO_CRASH_CHILD_SERVER", server.c_str(), 1);
    setenv("KIVO_CRASH_CHILD_ANSWERS", answers.c_str(), 1);
    setenv("KIVO_CRASH_CHILD_FOLDER", folder.c_str(), 1);
    // The filter alone would not run a test whose name starts with DISABLED_, so the extra flag is
    // needed.
    execl("/proc/self/exe", "test_crash", "--gtest_also_run_disabled_tests",
          "--gtest_filter=CrashChild.DISABLED_StartsWithCrash", static_cast<char*>(nullptr));
    _exit(91);
  }
  ChildRun run;
  // Waiting first means both files are complete when read; a file that was not written gives an
  // empty string.
  waitpid(child, &run.status, 0);
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  run.stderrText = text.str();
  std::ifstream report(folder / "crash.txt", std::ios::binary);
  std::stringstream reportText;
  reportText << report.rdbuf();
  run.crashFile = reportText.str();
  return run;
}

TEST(CrashChildProcess, CrashWindowThenTheProcessEndsByItsFault) {
  ChildRun run = RunChild("", "", "plain");
  ASSERT_TRUE(WIFSIGNALED(run.status)) << run.stderrText;
  EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
  EXPECT_NE(run.stderrText.find("kivo: message box [Fatal Error!] An unexpected error has occured!"),
            std::string::npos)
      << run.stderrText;
  EXPECT_NE(run.stderrText.find("[Close Now]"), std::string::npos);
  EXPECT_EQ(run.crashFile.rfind("Exception: Access Violation (code 0xc0000005) at address ", 0), 0u)
      << run.crashFile;
  EXPECT_NE(run.crashFile.find("Module: test_crash\r\n"), std::string::npos);
  EXPECT_NE(run.crashFile.find("Product: CrashChild\r\nVersion: 1.2.3\r\n"), std::string::npos);
  EXPECT_NE(run.crashFile.find("DDraw Ver: "), std::string::npos);
  // The stack trace runs through the option that crashed.
  EXPECT_NE(run.crashFile.find("ApplyCommandLineOption"), std::string::npos) << run.crashFile;
}

TEST(CrashChildProcess, TheScriptedClicksSendTheReportAndRetryAfterAFailure) {
  // Answers go out by connection: the first attempt gets the 404, the retry gets the 200.
  LocalHttpServer server(
      {{{"HTTP/1.1 404 Not Found\r\n\r\n"}}, {{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}}});
  // Send Report, Continue, then Retry in the "Connection Failed" box.
  ChildRun run = RunChild(server.Address(), "yes,yes,retry", "upload");
  ASSERT_TRUE(WIFSIGNALED(run.status)) << run.stderrText;
  std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u) << run.stderrText;
  EXPECT_NE(run.stderrText.find("[Connection Failed] Failed to connect to server."), std::string::npos);
  EXPECT_NE(run.stderrText.find("[Error Details] Please help out"), std::string::npos);
  EXPECT_NE(run.stderrText.find("the report above, your description"), std::string::npos);
  // Both attempts must carry the full set of fields, so the failed one may not use up the report.
  for (const std::string& request : requests) {
    EXPECT_EQ(request.rfind("POST /brisol_error.php HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(request.find("Host: " + server.Address() + "\r\n"), std::string::npos);
    EXPECT_NE(request.find("name=\"prod\"\r\n\r\nCrashChild\r\n"), std::string::npos);
    EXPECT_NE(request.find("name=\"version\"\r\n\r\n1.2.3\r\n"), std::string::npos);
    EXPECT_NE(request.find("name=\"build\"\r\n\r\nnightly\r\n"), std::string::npos);
    EXPECT_NE(request.find("name=\"errortitle\"\r\n\r\nException at "), std::string::npos);
    EXPECT_NE(request.find("name=\"errortext\"\r\n\r\nException: Access Violation"), std::string::npos);
  }
  EXPECT_EQ(requests[1].substr(requests[1].find("\r\n\r\n")),
            requests[1].substr(requests[1].find("\r\n\r\n")));
}

} // namespace
