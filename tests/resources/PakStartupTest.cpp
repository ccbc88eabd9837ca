// Start-up mounts "main.pak" from the program's folder into the process-wide interface.
#include "framework/KivoAppBase.h"
#include "resources/PakFile.h"

#include "PakTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Sets the start-up fields by hand before InitApp runs, so the test chooses the folder instead of
// a command line.
class PakApp : public Kivo::KivoAppBase {
public:
  explicit PakApp(const std::string& folder) {
    productName = "PakStartupTest";
    commandLineRead = true;
    changeDirectory = folder;
  }
};

} // namespace

TEST(PakStartup, InitMountsMainPakFromTheProgramFolder) {
  const std::filesystem::path folder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "program";
  WritePak(folder / "main.pak", {{"data\\start.txt", "mounted at start"}});
  // InitApp is given a folder to change into, so the old working directory is kept and put back
  // once the app has been destroyed at the end of the inner scope.
  const std::filesystem::path previous = std::filesystem::current_path();
  {
    PakApp app(folder.string());
    app.InitApp();
    // The record is stored as data\start.txt, so this open matches it only if slash and letter
    // case are folded.
    PakFile* file = PakFileOpen("data/START.txt", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file->entry, nullptr) << "read from the pack, not the folder";
    // Sixteen bytes of text plus a zero that the read leaves alone, which EXPECT_STREQ needs as
    // terminator.
    char text[17] = {};
    EXPECT_EQ(PakFileRead(text, 1, 16, file), 16u);
    EXPECT_STREQ(text, "mounted at start");
    PakFileClose(file);
  }
  std::filesystem::current_path(previous);
}
