// Each registry test works on a registry file of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32/Registry.h"

// Tests derive from this fixture, so SetUp points KIVO_REGISTRY at a file of their own before they
// make a registry call.
class RegistryFileTest : public ::testing::Test {
protected:
  // The folder is named after the running test, so two tests with the same name in different
  // suites would share it. XDG_CONFIG_HOME must be set, as a path cannot be built from a null
  // pointer.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    mFolder = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "registry-tests" / info->name();
    // Removes what an earlier run left; the folder is not made again here, so a test starts with
    // neither file nor folder.
    std::filesystem::remove_all(mFolder);
    mFile = mFolder / "registry";
    setenv("KIVO_REGISTRY", mFile.c_str(), 1);
  }

  void TearDown() override { unsetenv("KIVO_REGISTRY"); }

  static std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static void WriteText(const std::filesystem::path& path, const std::string& text) {
    // SetUp leaves no folder behind, and an ofstream does not create one.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // Opens (creating) a key under the current user with full access.
  static HKEY CreateKey(const char* path) {
    HKEY key = nullptr;
    // EXPECT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }

  static LONG SetDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }

  // Gives -1 when the read works but the stored value is not a four-byte REG_DWORD, which keeps
  // that case apart from the registry's error codes.
  static LONG GetDword(HKEY key, const char* name, DWORD& value) {
    DWORD type = 0;
    DWORD size = sizeof value;
    const LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (result == ERROR_SUCCESS && (type != REG_DWORD || size != 4)) {
      return -1;
    }
    return result;
  }

  std::filesystem::path mFolder;
  std::filesystem::path mFile;
};
