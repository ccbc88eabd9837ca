// A fresh folder per test under the test process's own home, and byte-exact file writing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class GameDataFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    mRoot = std::filesystem::path(std::getenv("HOME")) /
            (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(mRoot);
    std::filesystem::create_directories(mRoot);
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(mRoot, ignored);
  }

  std::filesystem::path Path(const std::string& relative) const { return mRoot / relative; }

  void Write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = Path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string Read(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::filesystem::path mRoot;
};

// The bytes of a text-table file: the byte-order mark, then the UTF-16 little-endian units.
inline std::string Utf16Table(const std::u16string& text, bool withMark = true) {
  std::string bytes = withMark ? std::string("\xFF\xFE") : std::string();
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Runs the test inside its folder, the way the game runs inside its program's folder.
class GameDataProgramFolderTest : public GameDataFolderTest {
protected:
  void SetUp() override {
    GameDataFolderTest::SetUp();
    mPrevious = std::filesystem::current_path();
    std::filesystem::current_path(mRoot);
  }
  void TearDown() override {
    std::filesystem::current_path(mPrevious);
    GameDataFolderTest::TearDown();
  }

private:
  std::filesystem::path mPrevious;
};
