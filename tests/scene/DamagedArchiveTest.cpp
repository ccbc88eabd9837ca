/*
 * Compiles one small sample archive, damages copies of it byte by byte, and checks how opening and
 * loading respond. SetUp keeps the good bytes and the offsets of the first layout and the resource
 * list, from which the tests work out where to patch. Exercise writes a copy, reopens the archive
 * and tries its layouts, while other tests also read the captured debug text. A logging object
 * kind shows the order in which objects are built and destroyed.
 */
#include "ArchiveFixture.h"
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/GameRandom.h"
#include "scene/ObjectFactory.h"
#include "scene/sObj.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The order matters: mnMain comes first, so the first name table entry is the one that SetUp and
// the damage table refer to. Its root has a property, which some of the damages need.
const char* const kSample = R"(layout mnMain
object root object
  prop _sTitle Menu
  object panel sprite
    prop _keyImg panel
    object play button
      prop _keyImg button
    end
  end
  object footer text
  end
end
layout dlgExit
object dialog object
end
resource
  prop key panel
  prop path data\images\panel.png
end
)";

void PutU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  // Low byte first, as in the archive: 0x1234 is stored as 34 12.
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Records what the loader does with each object, in order.
std::vector<std::string> gLoadLog;

class LoggingKind : public sObj {
public:
  void ApplyProperties() override {
    gLoadLog.push_back("apply " + name + (parent != nullptr ? " under " + parent->name : ""));
    sObj::ApplyProperties();
  }
  void OnLoaded() override { gLoadLog.push_back("loaded " + name); }
  void ReleaseResources() override { gLoadLog.push_back("release " + name); }
  ~LoggingKind() override { gLoadLog.push_back("destroy " + name); }
};

} // namespace

// The loading test writes this same number into the kind field of the records; the two must agree.
KIVO_REGISTER_OBJECT_KIND(278, LoggingKind)

class DamagedArchive : public ArchiveFolder {
protected:
  void SetUp() override {
    ArchiveFolder::SetUp();
    mGood = CompileDescription(kSample);
    const DataArchiveHeader header = ParseArchiveHeader(mGood.data());
    // A name table entry holds the offset of its root at byte 24 and the size at byte 28.
    mRoot = ReadU32(mGood.data() + header.NameTableOffset() + 24);
    mResources = header.ResourceListOffset();
  }

  // Opens the copy and loads every layout it names; a failed load must leave the Scene as it was.
  void Exercise(const std::vector<std::uint8_t>& bytes) {
    WriteArchiveFile(bytes);
    CloseDataArchive();
    if (!OpenDataArchive()) {
      return;
    }
    // A copy, so that the loop does not depend on the global table staying unchanged during the
    // loads.
    const std::vector<DataArchiveEntry> entries = gArchiveNameTable;
    for (const DataArchiveEntry& entry : entries) {
      const std::size_t before = mScene.size();
      if (!LoadScene(entry.name, mScene)) {
        // A refused layout must not leave some of its objects behind in the scene.
        EXPECT_EQ(mScene.size(), before) << entry.name;
      }
    }
    DeleteScene(mScene);
  }

  std::vector<std::uint8_t> mGood;
  std::size_t mRoot = 0;
  std::size_t mResources = 0;
};

TEST_F(DamagedArchive, LoaderBuildsEachObjectBeforeItsChildren) {
  std::vector<std::uint8_t> bytes = mGood;
  // Every record of mnMain becomes the logging kind.
  std::vector<ParsedObjectRecord> parsed;
  std::string error;
  ASSERT_TRUE(ParseObjectTree(bytes.data() + mRoot, bytes.size() - mRoot, parsed, error));
  std::size_t at = mRoot;
  for (const ParsedObjectRecord& record : parsed) {
    // The kind sits at byte 56 of the 64 fixed bytes of a record. Behind them, each property takes
    // 4 bytes for its two lengths plus its key and value, so "_sTitle" with "Menu" adds 4 + 7 + 4
    // = 15.
    PutU32(bytes, at + 56, 278);
    at += 64;
    for (const auto& [key, value] : record.properties) {
      at += 4 + key.size() + value.size();
    }
  }
  WriteArchiveFile(bytes);
  ASSERT_TRUE(OpenDataArchive());
  gLoadLog.clear();
  ASSERT_TRUE(LoadScene("mnMain", mScene));
  // An object is complete before its first child is applied, so a child can rely on its parent.
  EXPECT_EQ(gLoadLog, (std::vector<std::string>{"apply root", "loaded root", "apply panel under root",
                                                "loaded panel", "apply play under panel", "loaded play",
                                                "apply footer under root", "loaded footer"}));
  gLoadLog.clear();
  DeleteScene(mScene);
  // Each object is released right before it is destroyed, in the order of loading, so parents go
  // before their children.
  EXPECT_EQ(gLoadLog,
            (std::vector<std::string>{"release root", "destroy root", "release panel", "destroy panel",
                                      "release play", "destroy play", "release footer", "destroy footer"}));
}

TEST_F(DamagedArchive, EveryTruncationFailsCleanly) {
  for (std::size_t length = 0; length < mGood.size(); ++length) {
    SCOPED_TRACE(length);
    Exercise(std::vector<std::uint8_t>(mGood.begin(), mGood.begin() + static_cast<std::ptrdiff_t>(length)));
  }
  // Cut inside the first layout: the archive opens, that layout does not load, the other does.
  std::vector<std::uint8_t> cut(mGood.begin(), mGood.begin() + static_cast<std::ptrdiff_t>(mRoot + 70));
  WriteArchiveFile(cut);
  ASSERT_TRUE(OpenDataArchive());
  KivoDebugOutput::Capture debug;
  EXPECT_FALSE(LoadScene("mnMain", mScene));
  EXPECT_TRUE(mScene.empty());
  EXPECT_NE(debug.Text().find("data\\data.dtm: layout \"mnMain\""), std::string::npos) << debug.Text();
}

TEST_F(DamagedArchive, CountsAndOffsetsPastTheEndAreRefused) {
  // The field opens separates two outcomes: damage to the header or the resource list refuses the
  // whole archive, while damage to one layout refuses only that layout.
  struct Damage {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    int width;
    bool opens;
  };
  // Values near the top of 32 bits catch sums that wrap: 0xfffffff0 + 0x10 is 0 in 32 bits and
  // would pass as a small offset.
  const Damage damages[] = {
      {"name table past the end", 12, 0xfffffff0u, 4, false},
      {"name table count past the end", 16, 1000, 4, false},
      {"huge name table count", 16, 0x10000000u, 4, false},
      {"resource list past the end", 20, 0x7fffffffu, 4, false},
      {"resource list size past the end", 24, 0xffffffffu, 4, false},
      {"resource count past its size", mResources + 62, 0xffff, 2, false},
      {"resource property count past its size", mResources + 60, 0xffff, 2, false},
      {"root offset past the end", 28 + 24, 0xffffff00u, 4, true},
      {"root size past the end", 28 + 28, 0x7fffffffu, 4, true},
      {"property count past the record", mRoot + 60, 0xffff, 2, true},
      {"child count past the record", mRoot + 62, 0xffff, 2, true},
      {"key length past the record", mRoot + 64, 0xfff0, 2, true},
      {"value length past the record", mRoot + 66, 0xfff0, 2, true},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::vector<std::uint8_t> bytes = mGood;
    if (damage.width == 2) {
      PutU16(bytes, damage.at, static_cast<std::uint16_t>(damage.value));
    } else {
      PutU32(bytes, damage.at, damage.value);
    }
    WriteArchiveFile(bytes);
    CloseDataArchive();
    KivoDebugOutput::Capture debug;
    ASSERT_EQ(OpenDataArchive(), damage.opens);
    if (damage.opens) {
      EXPECT_FALSE(LoadScene("mnMain", mScene));
      EXPECT_TRUE(mScene.empty());
      // The layout that was not touched still loads from the same archive.
      EXPECT_TRUE(LoadScene("dlgExit", mScene));
      DeleteScene(mScene);
    }
    // Both outcomes must leave a message that names the archive.
    EXPECT_NE(debug.Text().find("data\\data.dtm: "), std::string::npos);
  }
}

TEST_F(DamagedArchive, FlippedBytesNeverBreakTheReader) {
  // A fixed seed gives the same damaged copies on each run, so a failure can be repeated.
  SeedRand(2024);
  for (int copy = 0; copy < 300; ++copy) {
    std::vector<std::uint8_t> bytes = mGood;
    const int flips = 1 + static_cast<int>(Rand(4));
    for (int i = 0; i < flips; ++i) {
      // The result of Rand is used as an index, so it has to stay below its argument.
      bytes[Rand(static_cast<std::uint32_t>(bytes.size()))] = static_cast<std::uint8_t>(Rand(256));
    }
    // Nothing is expected of the copies except what Exercise checks: the reader survives, and a
    // failed load leaves the scene at its old size.
    Exercise(bytes);
  }
}
