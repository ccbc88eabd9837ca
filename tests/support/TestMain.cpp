// Every test process gets its own home, config, data, runtime and temporary folders, so tests
// that write the registry, lock files or data folders never see each other or the user's files.
// They all live under one root per test program run, which goes when the run ends: a process
// that a death test starts again for itself makes its folders inside its parent's root, since it
// ends through an exit path that skips the tear-down. The working folder is inside the root too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path MakeRoot() {
  fs::path parent;
  bool child = false;
  if (const char* inherited = std::getenv("KIVO_TEST_ROOT");
      inherited != nullptr && fs::is_directory(inherited)) {
    parent = inherited;
    child = true;
  } else if (const char* base = std::getenv("KIVO_TEST_TMP"); base != nullptr && *base == '/') {
    parent = base;
  } else {
#ifdef KIVO_TEST_TMP_DEFAULT
    parent = KIVO_TEST_TMP_DEFAULT;
#else
    parent = fs::temp_directory_path();
#endif
  }
  std::error_code ignored;
  fs::create_directories(parent, ignored);
  std::string pattern = (parent / (child ? "child-XXXXXX" : "kivo-test-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::abort();
  }
  if (!child) {
    setenv("KIVO_TEST_ROOT", pattern.c_str(), 1);
  }
  return pattern;
}

fs::path gRoot;
pid_t gRootOwner = 0;

// Only by the process that made it: a forked child shares it with its parent.
void RemoveRoot() {
  if (!gRoot.empty() && getpid() == gRootOwner) {
    std::error_code ignored;
    fs::remove_all(gRoot, ignored);
    gRoot.clear();
  }
}

class IsolatedFolders : public ::testing::Environment {
public:
  void SetUp() override {
    gRoot = MakeRoot();
    gRootOwner = getpid();
    // Also when the process ends through exit() before the tear-down.
    std::atexit(RemoveRoot);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
      fs::path folder = gRoot / name;
      fs::create_directories(folder);
      fs::permissions(folder, fs::perms::owner_all);
      setenv(name, folder.c_str(), 1);
    }
    // Whatever a test writes by a relative name (a crash report, a screenshot) stays in the root
    // too, wherever the program was started from.
    fs::path work = gRoot / "work";
    fs::create_directories(work);
    fs::current_path(work);
    unsetenv("KIVO_REGISTRY");
    unsetenv("KIVO_HIDE_MODULES");
    unsetenv("KIVO_MSGBOX_ANSWERS");
    setenv("KIVO_HOST", "headless", 0);
  }

  void TearDown() override {
    std::error_code ignored;
    fs::current_path(gRoot.parent_path(), ignored);
    RemoveRoot();
  }
};

} // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new IsolatedFolders);
  return RUN_ALL_TESTS();
}
