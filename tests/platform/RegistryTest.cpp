/*
 * Checks the results and error codes of the registry functions for values, keys, access rights and
 * deletion. The tests mostly create a key, act on it through handles and compare what a query
 * returns with what was stored. Several fix the contract of the size argument, which carries the
 * buffer's room in and the needed length out. The last tests turn to the file itself: its
 * permissions, its companions in the folder and its place when no path is configured.
 */
#include "RegistryTestSupport.h"

#include <cstring>
#include <sys/stat.h>

namespace {

using RegistryValues = RegistryFileTest;

TEST_F(RegistryValues, EachTypeRoundTrips) {
  HKEY key = CreateKey("SOFTWARE\\Game");
  ASSERT_NE(key, nullptr);

  const char text[] = "hello world";
  ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "MusicVolume", 85), ERROR_SUCCESS);
  const BYTE guid[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                         0x88, 0x99, 0x0a, 0x0d, 0x25, 0x3d, 0xfe, 0xff};
  ASSERT_EQ(RegSetValueExA(key, "DisplayGUID", 0, REG_BINARY, guid, sizeof guid), ERROR_SUCCESS);

  char readText[64];
  DWORD type = 0;
  DWORD size = sizeof readText;
  // The value was stored as Name, so finding it as name shows that value names ignore case.
  ASSERT_EQ(RegQueryValueExA(key, "name", nullptr, &type, reinterpret_cast<BYTE*>(readText), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // The length includes the terminating zero: 11 letters and the zero make 12.
  EXPECT_EQ(size, sizeof text);
  EXPECT_STREQ(readText, text);

  DWORD volume = 0;
  EXPECT_EQ(GetDword(key, "MusicVolume", volume), ERROR_SUCCESS);
  EXPECT_EQ(volume, 85u);

  BYTE readGuid[16] = {};
  size = sizeof readGuid;
  ASSERT_EQ(RegQueryValueExA(key, "DisplayGUID", nullptr, &type, readGuid, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(size, 16u);
  // The data begins with a zero byte, so a string comparison would stop at once and prove nothing.
  EXPECT_EQ(std::memcmp(readGuid, guid, 16), 0);

  // A size query without a buffer.
  size = 0;
  // Without a buffer a room of 0 is not an error: the call succeeds and reports the length, unlike
  // the short buffers in the next test.
  EXPECT_EQ(RegQueryValueExA(key, "DisplayGUID", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryValues, ShortBufferGivesMoreDataWithTheNeededSize) {
  HKEY key = CreateKey("SOFTWARE\\Game");
  const char text[] = "abcdefgh";
  ASSERT_EQ(RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  char buffer[4] = {'x', 'x', 'x', 'x'};
  DWORD size = sizeof buffer;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_MORE_DATA);
  // The full length is reported, 8 letters plus the zero, so the caller can allocate that much and
  // ask again.
  EXPECT_EQ(size, 9u);
  EXPECT_EQ(type, REG_SZ);
  // Even a cut string is terminated inside the caller's buffer.
  EXPECT_STREQ(buffer, "abc");

  ASSERT_EQ(SetDword(key, "Number", 7), ERROR_SUCCESS);
  BYTE small[2];
  size = sizeof small;
  // A number does not fit in two bytes either; the answer names the four it needs.
  EXPECT_EQ(RegQueryValueExA(key, "Number", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);

  // A buffer that is exactly large enough.
  char exact[9];
  size = sizeof exact;
  // The type pointer may be null when the caller does not need it.
  EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(exact, "abcdefgh");
  RegCloseKey(key);
}

TEST_F(RegistryValues, StringsComeBackTerminatedWhateverWasStored) {
  HKEY key = CreateKey("SOFTWARE\\Game");
  // Stored without its zero, and with bytes after an early zero.
  ASSERT_EQ(RegSetValueExA(key, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
  // The length is given as 5 because the literal holds a zero in the middle, where strlen would
  // stop.
  ASSERT_EQ(RegSetValueExA(key, "Early", 0, REG_SZ, reinterpret_cast<const BYTE*>("ab\0cd"), 5),
            ERROR_SUCCESS);
  char buffer[16];
  // Filling the buffer with x means that a zero found after the text must have been written by the
  // query.
  std::memset(buffer, 'x', sizeof buffer);
  DWORD size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExA(key, "Bare", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  // Three bytes were stored, and the fourth is the terminator that was added.
  EXPECT_EQ(size, 4u);
  EXPECT_STREQ(buffer, "abc");
  size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExA(key, "Early", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  // Only the text up to the first zero counts: two letters and the terminator, with the bytes
  // behind it dropped.
  EXPECT_EQ(size, 3u);
  EXPECT_STREQ(buffer, "ab");
  RegCloseKey(key);
}

TEST_F(RegistryValues, MissingKeysAndValues) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // A failed open leaves no handle in the output.
  EXPECT_EQ(key, nullptr);

  key = CreateKey("SOFTWARE\\Game");
  DWORD value = 0;
  EXPECT_EQ(GetDword(key, "Absent", value), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(key, "Absent"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SetDword(key, "Present", 1), ERROR_SUCCESS);
  // Deleting ignores the case of the name just as querying does.
  EXPECT_EQ(RegDeleteValueA(key, "PRESENT"), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(key, "Present", value), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  // The machine-wide root is a separate tree.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Game", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryValues, KeysAreCreatedWithTheirParentsAndOpenedWithoutRegardToCase) {
  DWORD disposition = 0;
  HKEY key = nullptr;
  // Three levels are created in one call although none of the upper ones exists yet. The class
  // parameter is a plain char*, hence the cast.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Game\\Test3D", 0, const_cast<char*>("Key"), 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(SetDword(key, "Version", 2), ERROR_SUCCESS);
  RegCloseKey(key);

  // The same path in other letters must reach the existing key; the disposition tells it apart
  // from a second key being created.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\GAME\\test3d", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);

  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Game", 0, KEY_READ, &parent), ERROR_SUCCESS);
  // The name is resolved below the opened parent, not below a root, and still leads to the value
  // stored through the full path.
  ASSERT_EQ(RegOpenKeyExA(parent, "Test3D", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD version = 0;
  EXPECT_EQ(GetDword(key, "Version", version), ERROR_SUCCESS);
  EXPECT_EQ(version, 2u);
  RegCloseKey(key);
  RegCloseKey(parent);
}

TEST_F(RegistryValues, AccessRightsAndHandlesAreChecked) {
  HKEY writable = CreateKey("SOFTWARE\\Game");
  ASSERT_EQ(SetDword(writable, "Value", 1), ERROR_SUCCESS);
  RegCloseKey(writable);

  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Game", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  // The rights asked for when opening stay with the handle, so writing is refused here although
  // the same user may write through another handle.
  EXPECT_EQ(SetDword(readOnly, "Value", 2), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(readOnly, "Value"), ERROR_ACCESS_DENIED);
  RegCloseKey(readOnly);

  HKEY writeOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Game", 0, KEY_WRITE, &writeOnly), ERROR_SUCCESS);
  DWORD value = 0;
  // The rights are separate: a handle opened for writing alone cannot query.
  EXPECT_EQ(GetDword(writeOnly, "Value", value), ERROR_ACCESS_DENIED);
  RegCloseKey(writeOnly);

  // A closed handle is refused, not followed.
  EXPECT_EQ(SetDword(writeOnly, "Value", 3), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(writeOnly), ERROR_INVALID_HANDLE);
  HKEY bogus = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234));
  EXPECT_EQ(GetDword(bogus, "Value", value), ERROR_INVALID_HANDLE);
  // The predefined roots are not opened by the caller, and closing one is accepted as a success.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegistryValues, DeletingKeys) {
  HKEY key = CreateKey("SOFTWARE\\Game\\Test3D");
  RegCloseKey(key);
  HKEY software = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE", 0, KEY_ALL_ACCESS, &software), ERROR_SUCCESS);
  // A key with subkeys stays.
  EXPECT_EQ(RegDeleteKeyA(software, "Game"), ERROR_ACCESS_DENIED);
  // Subkeys have to go first: with Test3D deleted, Game has none left and its own deletion below
  // succeeds.
  EXPECT_EQ(RegDeleteKeyA(software, "Game\\Test3D"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(software, "Game\\Test3D"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(software, "Game"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Game", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  RegCloseKey(software);
}

TEST_F(RegistryValues, WritingToAKeyDeletedMeanwhileFails) {
  HKEY key = CreateKey("SOFTWARE\\Game");
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "SOFTWARE\\Game"), ERROR_SUCCESS);
  // The handle itself is still open, so the error names the deleted key and not an invalid handle.
  // The write must not bring the key back.
  EXPECT_EQ(SetDword(key, "Value", 1), ERROR_KEY_DELETED);
  // The handle still has to be closed, even though its key is gone.
  RegCloseKey(key);
}

TEST_F(RegistryValues, TheFileIsPrivateToTheUserAndWrittenWithoutTemporaries) {
  HKEY key = CreateKey("SOFTWARE\\Game");
  ASSERT_EQ(SetDword(key, "A", 1), ERROR_SUCCESS);
  RegCloseKey(key);
  struct stat info;
  ASSERT_EQ(stat(mFile.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries and leaves the permissions: read
  // and write for the owner, nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(mFolder.c_str(), &info), 0);
  // The folder needs the execute bit as well, since without it the owner could not reach the files
  // inside.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "registry" || name == "registry.lock") << name;
  }
}

// Uses no fixture, because the fixture's file is just what must not be in effect here.
TEST(RegistryLocation, DefaultsToTheUsersConfigFolder) {
  unsetenv("KIVO_REGISTRY");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Where", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const std::filesystem::path expected =
      std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "kivo" / "registry";
  EXPECT_TRUE(std::filesystem::exists(expected));
  std::ifstream in(expected);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file could exist from an earlier run, so its text is searched for the name of the key.
  // That shows the content was saved here.
  EXPECT_NE(all.find("Where"), std::string::npos);
}

} // namespace
