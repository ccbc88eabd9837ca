/*
 * Runs the scene compiler and the data checker as child processes and judges them by exit code,
 * printed text and the files they leave. RunProgram sends both output streams to run.out and reads
 * it back into a string. Paths are relative, so the working directory has to be the test's own
 * folder.
 */
#include "ArchiveFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void WriteAll(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The program's exit code, its output in `out`.
int RunProgram(const std::string& command, std::string& out) {
  const int status = std::system((command + " > run.out 2>&1").c_str());
  out = ReadAll("run.out");
  // std::system returns a wait status that must be unpacked. A run that didn't exit normally
  // becomes -1, which matches no expected code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

using ToolPrograms = ArchiveFolder;

TEST_F(ToolPrograms, CompileDumpCompileAndRefuse) {
  WriteAll("menu.scene", "layout mnMain\nobject root object\n  prop _sText \"a\\0b\"\n  object child sprite\n"
                         "  end\nend\nresource\n  prop key k\n  prop path p.png\nend\n");
  const std::string scenec = KIVO_SCENEC_PROGRAM;
  std::string out;
  ASSERT_EQ(RunProgram(scenec + " compile -o data/data.dtm menu.scene", out), 0) << out;
  ASSERT_EQ(RunProgram(scenec + " dump data/data.dtm -o back.scene", out), 0) << out;
  ASSERT_EQ(RunProgram(scenec + " compile -o again.dtm back.scene", out), 0) << out;
  // Comparing archives and not texts leaves the dump free to lay out the description differently.
  EXPECT_EQ(ReadAll("again.dtm"), ReadAll("data/data.dtm"));

  // A refused description leaves the earlier output as it was.
  WriteAll("broken.scene", "layout mnMain\nobject root object\n  object child sprit\n  end\nend\n");
  EXPECT_EQ(RunProgram(scenec + " compile -o data/data.dtm broken.scene", out), 1);
  EXPECT_NE(out.find("broken.scene:3: unknown object kind \"sprit\""), std::string::npos) << out;
  EXPECT_EQ(ReadAll("again.dtm"), ReadAll("data/data.dtm"));
  // The input is a text description, not an archive: bad input exits with 1, an unknown command
  // with 2.
  EXPECT_EQ(RunProgram(scenec + " dump menu.scene", out), 1);
  EXPECT_EQ(RunProgram(scenec + " frobnicate", out), 2);
}

TEST_F(ToolPrograms, DataCheckExitsWithItsVerdict) {
  WriteAll("menu.scene", "layout mnMain\nobject root object\n  prop _keyImg nothing\nend\n");
  const std::string scenec = KIVO_SCENEC_PROGRAM;
  std::string out;
  ASSERT_EQ(RunProgram(scenec + " compile -o data/data.dtm menu.scene", out), 0) << out;
  EXPECT_EQ(RunProgram(std::string(KIVO_DATACHECK_PROGRAM) + " .", out), 1);
  EXPECT_NE(out.find("fault: layout \"mnMain\", object \"root\": _keyImg \"nothing\" names no resource"),
            std::string::npos)
      << out;
  // The folder has no configuration object, manifest, music, splash pictures, map, level panel or
  // notebook either.
  EXPECT_NE(out.find("fault: data/data.xml: Resource file not found: data/data.xml"), std::string::npos)
      << out;
  // The total counts the bare folder's faults too, so a new check that such a folder fails changes
  // this number.
  EXPECT_NE(out.find("datacheck: 1 layouts, 1 objects, 0 resources, 16 faults"), std::string::npos) << out;
}
