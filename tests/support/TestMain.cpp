// Every test process gets its own home, config, data and runtime folders, so tests that
// write the registry, lock files or data folders never see each other or the user's files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class IsolatedFolders : public ::testing::Environment {
public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kivo-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    mRoot = pattern;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
      std::filesystem::path folder = mRoot / name;
      std::filesystem::create_directories(folder);
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
      setenv(name, folder.c_str(), 1);
    }
    unsetenv("KIVO_REGISTRY");
    unsetenv("KIVO_HIDE_MODULES");
    unsetenv("KIVO_MSGBOX_ANSWERS");
    setenv("KIVO_HOST", "headless", 0);
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(mRoot, ignored);
  }

private:
  std::filesystem::path mRoot;
};

} // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new IsolatedFolders);
  return RUN_ALL_TESTS();
}
