/*
 * Tests how the registry is kept in a text file: what is written, how it is read again, and what
 * happens when the content is damaged or too large. Most tests go through the Reg functions and
 * then inspect the folder or the file, while the limit tests also call KivoRegistry::Parse
 * directly. The KIVO_REGISTRY variable selects the file, and the tests point it at a different
 * path to force a fresh load. Other tests change the file from outside or from two processes to
 * check that nobody works on outdated content.
 */
#include "RegistryTestSupport.h"

#include "platform/win32/kernel/DebugOutput.h"
#include "platform/win32/registry/RegistryTree.h"

#include <algorithm>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using RegistryPersistence = RegistryFileTest;

TEST_F(RegistryPersistence, ValuesSurviveAFreshLoadOfTheFile) {
  HKEY key = CreateKey("SOFTWARE\\Game\\Odd Names");
  // Names and texts with every character the file format must escape.
  const std::string name = "a=b[c]%d:e\\f \t\n\x01\xFF";
  const std::string text = "line1\nline2\r\n%41=[x]\\y \"q\" \x7F\xC3\xA9";
  ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1)),
            ERROR_SUCCESS);
  // The empty name is a valid value name of its own and has to survive the file format as well.
  ASSERT_EQ(SetDword(key, "", 0xDEADBEEF), ERROR_SUCCESS);
  const BYTE blob[] = {0, 1, 2, 255, '\n', '%'};
  ASSERT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  // A null pointer is accepted along with a length of zero and stores a value that exists but has
  // no bytes.
  ASSERT_EQ(RegSetValueExA(key, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  // A type number outside the string, dword and binary cases, which must come back with both its
  // number and its three bytes kept.
  ASSERT_EQ(RegSetValueExA(key, "Other", 0, 11, blob, 3), ERROR_SUCCESS);
  RegCloseKey(key);

  // Another file name makes the process load the copy from scratch.
  const std::filesystem::path copy = mFolder / "copy";
  std::filesystem::copy_file(mFile, copy);
  setenv("KIVO_REGISTRY", copy.c_str(), 1);

  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Game\\Odd Names", 0, KEY_READ, &key), ERROR_SUCCESS);
  char readText[128];
  DWORD size = sizeof readText;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(readText), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::string(readText), text);
  DWORD value = 0;
  EXPECT_EQ(GetDword(key, "", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 0xDEADBEEFu);
  BYTE readBlob[16];
  // The size goes in as the room available and comes out as the length of the data, so it is set
  // again before each query. Left at the 6 bytes of the blob, it would misstate the room for the
  // next one.
  size = sizeof readBlob;
  ASSERT_EQ(RegQueryValueExA(key, "Blob", nullptr, &type, readBlob, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  ASSERT_EQ(size, sizeof blob);
  EXPECT_EQ(std::memcmp(readBlob, blob, sizeof blob), 0);
  size = sizeof readBlob;
  EXPECT_EQ(RegQueryValueExA(key, "Empty", nullptr, &type, readBlob, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);
  size = sizeof readBlob;
  EXPECT_EQ(RegQueryValueExA(key, "Other", nullptr, &type, readBlob, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, 11u);
  EXPECT_EQ(size, 3u);
  RegCloseKey(key);

  // Key names live inside the file, never as file names.
  for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
    EXPECT_EQ(entry.path().filename().string().find("Odd"), std::string::npos);
  }
}

TEST_F(RegistryPersistence, AChangeOfTheFileByAnotherProgramIsSeen) {
  HKEY key = CreateKey("SOFTWARE\\Game");
  ASSERT_EQ(SetDword(key, "Before", 1), ERROR_SUCCESS);
  std::string text = ReadText(mFile);
  ASSERT_NE(text.find("Before=dword:00000001"), std::string::npos) << text;
  // A value belongs to the key section above it. Appending at the end therefore works because the
  // section of SOFTWARE\Game closes the file.
  text += "After=dword:0000002A\n";
  const std::filesystem::path replacement = mFolder / "replacement";
  WriteText(replacement, text);
  // The rename swaps in the complete new file in one step, so a reader finds either the old text
  // or the new one, never a half-written file.
  std::filesystem::rename(replacement, mFile);

  DWORD value = 0;
  // The key was opened before the swap, so an open handle must deliver the new content too.
  // Hexadecimal 2A is 42.
  EXPECT_EQ(GetDword(key, "After", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 42u);
  RegCloseKey(key);
}

TEST_F(RegistryPersistence, ADamagedFileIsMovedAsideAndTheRegistryStartsEmpty) {
  // The first line is not the expected header, but the second is a well-formed key line. Opening x
  // below must fail all the same: nothing is salvaged from a damaged file.
  const std::string garbage = "\x89PNG not a registry\n[HKEY_CURRENT_USER\\x]\n";
  WriteText(mFile, garbage);
  HKEY key = nullptr;
  std::string message;
  {
    // The capture covers just the open call, and its text is copied out before the scope ends.
    KivoDebugOutput::Capture capture;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "x", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    message = capture.Text();
  }
  EXPECT_NE(message.find("damaged"), std::string::npos) << message;

  std::vector<std::filesystem::path> aside;
  for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
    // rfind with position 0 can match at the start of the name alone, so this is a test for the
    // prefix.
    if (entry.path().filename().string().rfind("registry.damaged-", 0) == 0) {
      aside.push_back(entry.path());
    }
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadText(aside[0]), garbage);
  // Opening a key moves the damaged file away but does not put a new one in its place; that waits
  // for the first write.
  EXPECT_FALSE(std::filesystem::exists(mFile));

  // Writing works again and leaves the moved file alone.
  key = CreateKey("SOFTWARE\\Game");
  EXPECT_EQ(SetDword(key, "Fresh", 5), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(ReadText(aside[0]), garbage);
}

TEST_F(RegistryPersistence, DamageOfEveryKindIsCaught) {
  const char* damaged[] = {
      "kivo-registry 1\nValue=dword:00000001\n",                          // a value outside a key
      "kivo-registry 1\n[HKEY_CURRENT_USER\\A]\nV=dword:1\n",             // a short dword
      "kivo-registry 1\n[HKEY_CURRENT_USER\\A]\nV=binary:ABC\n",          // an odd hex count
      "kivo-registry 1\n[HKEY_CURRENT_USER\\A]\nV=sz:%4\n",               // a cut escape
      "kivo-registry 1\n[HKEY_CURRENT_USER\\A]\nV=sz:abc",                // a cut last line
      "kivo-registry 1\n[NOT_A_ROOT\\A]\n",                               // an unknown root
      "kivo-registry 1\n[HKEY_CURRENT_USER\\\\A]\n",                      // an empty key name
      "kivo-registry 1\n[HKEY_CURRENT_USER\\A]\nV=text:abc\n",            // an unknown kind
      "kivo-registry 1\n[HKEY_CURRENT_USER\\A]\nV=hex(99999999999):00\n", // a type out of range
      "kivo-registry 1\n[HKEY_CURRENT_USER\\A]\nV W=sz:abc\n",            // a raw space
  };
  int round = 0;
  for (const char* text : damaged) {
    // Each text gets a file name of its own, so no round can be answered from what an earlier one
    // loaded.
    const std::filesystem::path file = mFolder / ("registry" + std::to_string(round++));
    WriteText(file, text);
    setenv("KIVO_REGISTRY", file.c_str(), 1);
    KivoDebugOutput::Capture capture;
    HKEY key = nullptr;
    // Several of these texts declare key A correctly before the bad line. Not finding it shows
    // that a file is taken whole or not at all.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND) << text;
    EXPECT_NE(capture.Text().find("damaged"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(file)) << text;
  }
  // An empty file is an empty registry, not damage.
  WriteText(mFile, "");
  setenv("KIVO_REGISTRY", mFile.c_str(), 1);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(std::filesystem::exists(mFile));
}

TEST_F(RegistryPersistence, FilesBeyondTheLimitsAreDamageAndTheLimitsThemselvesLoad) {
  // Builds a path of the given number of levels below the root: depth 2 with level d gives
  // HKEY_CURRENT_USER\d\d.
  auto nested = [](std::size_t depth, const std::string& level) {
    std::string path = "HKEY_CURRENT_USER";
    for (std::size_t i = 0; i < depth; ++i) {
      path += "\\" + level;
    }
    return path;
  };
  auto manyKeys = [](std::size_t count) {
    std::string text = "kivo-registry 1\n";
    // Starting at 1 leaves room for the root in the total: a count of 3 writes k1 and k2, and the
    // root makes three.
    for (std::size_t i = 1; i < count; ++i) { // the root is a key too
      text += "[HKEY_CURRENT_USER\\k" + std::to_string(i) + "]\n";
    }
    return text;
  };
  const std::string header = "kivo-registry 1\n";
  const std::string deepest = nested(KivoRegistry::kMaxKeyDepth, "d");
  // Binary data takes two hex digits for each byte, so this many digits decode to exactly
  // kMaxValueSize bytes. The two extra digits in the case for a larger value add one byte and
  // cross the limit.
  const std::string big(KivoRegistry::kMaxValueSize * 2, 'A');
  struct Case {
    const char* what;
    std::string text;
    bool loads;
  } cases[] = {
      {"deepest key", header + "[" + deepest + "]\nV=dword:00000001\n", true},
      {"one level deeper", header + "[" + deepest + "\\d]\n", false},
      {"40000 levels", header + "[" + nested(40000, "d") + "]\n", false},
      {"longest key name", header + "[" + nested(1, std::string(255, 'n')) + "]\n", true},
      {"a longer one", header + "[" + nested(1, std::string(256, 'n')) + "]\n", false},
      {"largest value", header + "[HKEY_CURRENT_USER\\A]\nV=binary:" + big + "\n", true},
      {"a larger one", header + "[HKEY_CURRENT_USER\\A]\nV=binary:" + big + "00\n", false},
      {"a larger text", header + "[HKEY_CURRENT_USER\\A]\nV=sz:" + std::string(big.size(), 'a') + "\n",
       false},
      {"most keys", manyKeys(KivoRegistry::kMaxKeys), true},
      {"one more key", manyKeys(KivoRegistry::kMaxKeys + 1), false},
  };
  for (const Case& c : cases) {
    // A new tree for each case keeps keys of an earlier text from counting towards the limits of
    // the next.
    KivoRegistry::Tree tree;
    std::string error;
    EXPECT_EQ(KivoRegistry::Parse(c.text, tree, error), c.loads) << c.what << ": " << error;
  }
  // Every level above a key is a key, once.
  KivoRegistry::Tree tree;
  std::string error;
  ASSERT_TRUE(KivoRegistry::Parse(header + "[HKEY_CURRENT_USER\\a\\b\\c]\n[HKEY_CURRENT_USER\\a\\b\\d]\n",
                                  tree, error));
  // The two lines share their upper levels: the root, a, a\b, a\b\c and a\b\d make five entries,
  // though the text names just the last two.
  EXPECT_EQ(tree.size(), 5u);
  // The text spells this key in lower case, so the lookup has to match regardless of case.
  EXPECT_EQ(tree.count("HKEY_CURRENT_USER\\A\\B"), 1u);
}

TEST_F(RegistryPersistence, TheFunctionsRefuseWhatTheFileCouldNotHold) {
  std::string deepest = "SOFTWARE";
  // A path has one level more than it has backslashes: SOFTWARE alone is 1, SOFTWARE\d is 2. The
  // loop stops when the path is exactly as deep as the limit allows.
  while (std::count(deepest.begin(), deepest.end(), '\\') + 1 <
         static_cast<long>(KivoRegistry::kMaxKeyDepth)) {
    deepest += "\\d";
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, deepest.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  HKEY deeper = nullptr;
  // The name is a single level, but it is opened below a key already at the limit. The depth has
  // to be judged on the full path, not on the part passed in.
  EXPECT_EQ(RegCreateKeyExA(key, "d", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deeper, nullptr),
            ERROR_INVALID_PARAMETER);
  // A text of the largest size without its terminator would grow by one when stored.
  const std::string text(KivoRegistry::kMaxValueSize, 'a');
  EXPECT_EQ(RegSetValueExA(key, "T", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                           static_cast<DWORD>(text.size())),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExA(key, std::string(KivoRegistry::kMaxValueNameLength + 1, 'n').c_str(), 0,
                           REG_BINARY, reinterpret_cast<const BYTE*>("x"), 1),
            ERROR_INVALID_PARAMETER);
  // The refused calls must leave the key usable, and the parse below shows that none of them put
  // anything into the file that could not be loaded again.
  EXPECT_EQ(SetDword(key, "Fine", 1), ERROR_SUCCESS);
  RegCloseKey(key);
  KivoRegistry::Tree tree;
  std::string error;
  EXPECT_TRUE(KivoRegistry::Parse(ReadText(mFile), tree, error)) << error;
}

TEST_F(RegistryPersistence, TemporaryFilesOfDeadWritersAreRemovedAndNoneIsLeft) {
  HKEY key = CreateKey("SOFTWARE\\Game");
  // What writers killed between making their temporary file and renaming it left behind.
  for (const char* stale : {"registry.tmp-4000000-aB3dEf", "registry.tmp-Qw12er"}) {
    WriteText(mFolder / stale, "kivo-registry 1\n");
  }
  // Contains .tmp- as well but does not start with the registry's file name, so the cleanup has to
  // leave it.
  WriteText(mFolder / "unrelated.tmp-1", "kept");
  for (DWORD i = 0; i < 5; ++i) {
    EXPECT_EQ(SetDword(key, "V", i), ERROR_SUCCESS);
  }
  RegCloseKey(key);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, so the names are sorted before the comparison. The lock file
  // is expected to stay after the last write.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"registry", "registry.lock", "unrelated.tmp-1"}));
}

// Two processes writing at once: each re-reads the file under the lock before it writes back.
TEST_F(RegistryPersistence, TwoWriterProcessesKeepEachOthersValues) {
  HKEY key = CreateKey("SOFTWARE\\Game");
  // Creates the key in the file and closes it before the fork, so that both children can open it
  // and neither inherits a handle to it.
  RegCloseKey(key);
  constexpr int kValuesEach = 150;
  pid_t children[2];
  for (int writer = 0; writer < 2; ++writer) {
    children[writer] = fork();
    ASSERT_GE(children[writer], 0);
    if (children[writer] == 0) {
      HKEY own = nullptr;
      if (RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Game", 0, KEY_ALL_ACCESS, &own) != ERROR_SUCCESS) {
        // _exit ends the child without the exit handlers and test cleanup that belong to the
        // parent. The codes tell the failures apart: 2 for opening the key, 3 for setting a value.
        _exit(2);
      }
      for (int i = 0; i < kValuesEach; ++i) {
        const std::string name = "w" + std::to_string(writer) + "-" + std::to_string(i);
        // The value encodes its writer: w0-7 holds 7 and w1-7 holds 1007. With 150 values each the
        // ranges do not meet, so a mix-up between the writers is noticed as well as a loss.
        const DWORD value = static_cast<DWORD>(writer * 1000 + i);
        if (RegSetValueExA(own, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) !=
            ERROR_SUCCESS) {
          _exit(3);
        }
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    // Both children must have ended before the parent reads, or values still to be written would
    // count as missing.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Game", 0, KEY_READ, &key), ERROR_SUCCESS);
  int missing = 0;
  for (int writer = 0; writer < 2; ++writer) {
    for (int i = 0; i < kValuesEach; ++i) {
      DWORD value = 0;
      const std::string name = "w" + std::to_string(writer) + "-" + std::to_string(i);
      // Counts absent and wrong values together, so a failure reports one total instead of up to
      // 300 separate messages.
      if (GetDword(key, name.c_str(), value) != ERROR_SUCCESS ||
          value != static_cast<DWORD>(writer * 1000 + i)) {
        ++missing;
      }
    }
  }
  EXPECT_EQ(missing, 0);
  RegCloseKey(key);
  for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

} // namespace
