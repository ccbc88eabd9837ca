// The effect compiler as a program: compile, dump, compile again, and a refusal that leaves the
// old output as it was.
#include "../scene/ArchiveFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Standard error goes into run.out as well, so refusals can be searched for in `out`. Each run
// overwrites the file.
int RunEffc(const std::string& arguments, std::string& out) {
  const int status =
      std::system((std::string(KIVO_EFFC_PROGRAM) + " " + arguments + " > run.out 2>&1").c_str());
  out = ReadAll("run.out");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

using EffcProgram = ArchiveFolder;

TEST_F(EffcProgram, CompileDumpCompileAndRefuse) {
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // compiler opens it.
  std::ofstream("sparks.effect")
      << "emitter\n  flags additive\n  rate 50\n  image data\\images\\s.png\nend\n";
  std::string out;
  ASSERT_EQ(RunEffc("compile -o sparks.eff sparks.effect", out), 0) << out;
  const std::string bytes = ReadAll("sparks.eff");
  // A 16-byte header and one 400-byte emitter record.
  EXPECT_EQ(bytes.size(), 416u);
  ASSERT_EQ(RunEffc("dump sparks.eff -o again.effect", out), 0) << out;
  ASSERT_EQ(RunEffc("compile -o again.eff again.effect", out), 0) << out;
  EXPECT_EQ(ReadAll("again.eff"), bytes);
  // Without -o the text goes to the program's output.
  ASSERT_EQ(RunEffc("dump sparks.eff", out), 0);
  EXPECT_NE(out.find("  flags additive\n"), std::string::npos) << out;

  std::ofstream("bad.effect") << "emitter\n  rate many\nend\n";
  // The output named here already exists; `bytes`, read before, shows below that the refusal left
  // it alone.
  EXPECT_EQ(RunEffc("compile -o sparks.eff bad.effect", out), 1);
  EXPECT_NE(out.find("bad.effect:2: \"rate\" takes one 32-bit integer"), std::string::npos) << out;
  EXPECT_NE(out.find("effc: sparks.eff not written"), std::string::npos) << out;
  EXPECT_EQ(ReadAll("sparks.eff"), bytes) << "the old file stays";
  // Four bytes can't hold the header, so the dump fails with 1. The unknown command after it gives
  // 2.
  std::ofstream("short.eff") << "0123";
  EXPECT_EQ(RunEffc("dump short.eff", out), 1);
  EXPECT_NE(out.find("short.eff: shorter than the 16-byte header"), std::string::npos) << out;
  EXPECT_EQ(RunEffc("build", out), 2);
}
