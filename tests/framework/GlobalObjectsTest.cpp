/*
 * Checks the engine's global state: the file named by CrashAttachmentName loaded into a buffer,
 * the default dialog labels and the initial state of the shared random generator.
 */
#include "framework/GlobalObjects.h"
#include "framework/Buffer.h"
#include "framework/MTRand.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A failed load keeps the byte already in the buffer. A successful one replaces it: the length is
// 10, not 11.
TEST(CrashAttachment, MissingFileLeavesTheBufferAndAFileIsReadWhole) {
  Kivo::Buffer buffer;
  buffer.PutByte(7);
  Kivo::CrashAttachmentName = std::string(std::getenv("XDG_DATA_HOME")) + "/no-such.dmo";
  EXPECT_FALSE(Kivo::LoadCrashAttachment(buffer));
  EXPECT_EQ(buffer.ByteLength(), 1);

  Kivo::CrashAttachmentName = std::string(std::getenv("XDG_DATA_HOME")) + "/run.dmo";
  std::FILE* file = KivoFileOpen(Kivo::CrashAttachmentName.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("demo bytes", file);
  std::fclose(file);
  EXPECT_TRUE(Kivo::LoadCrashAttachment(buffer));
  ASSERT_EQ(buffer.ByteLength(), 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), 10), "demo bytes");
  // The name is global, so it is cleared for the tests that follow.
  Kivo::CrashAttachmentName.clear();
}

TEST(GlobalObjects, DialogLabelsAndTheGeneratorStartAsBuilt) {
  EXPECT_EQ(Kivo::DialogYesLabel, "YES");
  EXPECT_EQ(Kivo::DialogCancelLabel, "CANCEL");
  // Without SeedRandom a run starts from seed 4357; a fresh process shows it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Kivo::MersenneTwister fresh(4357);
        Kivo::MersenneTwister global = Kivo::gRandom;
        std::exit(global.Next() == fresh.Next() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
