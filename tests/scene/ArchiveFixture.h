// Builds scene archives from description text with the scene compiler and puts them where the
// game looks for them, in a folder of its own that becomes the working folder.
#pragma once

#include "scene/DataArchive.h"
#include "tools/scenec/SceneDescription.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Turns a scene description into archive bytes, writes them as data/data.dtm below a folder named
// after the test, and opens them through OpenDataArchive. The fixture makes that folder the
// working folder in SetUp, so this must run before Install or WriteArchiveFile. TearDown frees the
// scene and closes the archive before it goes back and deletes the folder.
inline std::vector<std::uint8_t> CompileDescription(const std::string& text) {
  scenec::SceneDescription description;
  std::vector<std::string> errors;
  std::vector<std::uint8_t> bytes;
  const bool ok = scenec::ParseDescription(text, "test.scene", description, errors) &&
                  scenec::WriteArchive(description, bytes, errors);
  // Compiler messages become test failures one by one; the bytes are returned even then.
  for (const std::string& error : errors) {
    ADD_FAILURE() << error;
  }
  EXPECT_TRUE(ok);
  return bytes;
}

class ArchiveFolder : public ::testing::Test {
protected:
  void SetUp() override {
    mPrevious = std::filesystem::current_path();
    mFolder = std::filesystem::path(std::getenv("HOME")) /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(mFolder / "data");
    std::filesystem::current_path(mFolder);
  }

  void TearDown() override {
    DeleteScene(mScene);
    CloseDataArchive();
    gResourceRecords.clear();
    // The folder must be left before it is removed, as Windows refuses to delete a working folder.
    std::filesystem::current_path(mPrevious);
    // With an error code, a failed removal does not throw out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
  }

  void WriteArchiveFile(const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(mFolder / "data" / "data.dtm", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  void Install(const std::string& description) {
    WriteArchiveFile(CompileDescription(description));
    ASSERT_TRUE(OpenDataArchive());
  }

  std::filesystem::path mFolder;
  std::filesystem::path mPrevious;
  Scene mScene;
};
