// The data check on animations: unreadable ".atxt" lines and key frames, animations that would
// stall, and event objects missing from the layout or of the wrong kind.
#include "ArchiveFixture.h"
#include "framework/KivoAppBase.h"
#include "tools/datacheck/DataCheck.h"
#include "tools/texttable/TextTableSource.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Each property of star bears on one expected fault or on its absence. The animation "go" ends
// with sound object "star", which is a sprite, while its begin sound "ding" is a real sound object
// and must go unreported. In the second key the "1O" holds the letter O, not a zero.
const char* const kLayout = R"scene(layout Main
object Main main
end
layout mnPlay
object root object
  object star sprite
    prop _sAniLoad_1 twinkle
    prop _sAniLoad_2 vanished
    prop _iAniKey_go 2
    prop _iAniRate_go 10
    prop _sAniKey_go_1 t(0,0
    prop _sAniKey_go_2 "t(1O,0) in(0,0,1,1,2,2)"
    prop _sEffEnd_go sparkle
    prop _sSoundBegin_go ding
    prop _sSoundEnd_go star
  end
  object ding sound
  end
end
)scene";

} // namespace

class DataCheckAnimations : public ArchiveFolder {
protected:
  // An ofstream does not create folders, so the parents are made first; without that the animation
  // files might silently not be written.
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories((mFolder / name).parent_path());
    std::ofstream out(mFolder / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // Both text tables must be valid here: a table that does not load counts as a fault and would
  // upset the exact count at the end of the test.
  void SetUp() override {
    ArchiveFolder::SetUp();
    for (const char* table : {"data/data.txt", "data/dialog.txt"}) {
      std::string bytes;
      std::vector<TextTableProblem> problems;
      ASSERT_TRUE(CompileTextTable("HELLO\tHello\n", 1251, bytes, problems));
      WriteFile(table, bytes);
    }
  }
  Kivo::KivoAppBase mApp;
};

TEST_F(DataCheckAnimations, NamesUnreadableFramesStallsAndMissingEventObjects) {
  WriteFile("data/animations/twinkle.atxt",
            "keys=5\nrate=10\nkey_1=c(0)\nkey_2=icos(1) c(255)\nkey_4=s(2,2)\n"
            "not a setting\neffBegin=glitter\n");
  // The same tags without a fault: here "s(1,1)" stands before "icos(1)", so the scale is read
  // from the right place.
  WriteFile("data/animations/fine.atxt", "keys=2\nrate=4\nkey_1=s(1,1) icos(1)\nkey_2=s(2,2)\n");
  WriteArchiveFile(CompileDescription(kLayout));
  std::ostringstream out;
  const datacheck::CheckResult result = datacheck::CheckGameData(mFolder.string(), out);
  const std::string report = out.str();
  const std::string star = "fault: layout \"mnPlay\", object \"star\"";
  // The stall of twinkle is listed twice, once for its file and once for the object that plays it.
  // Its effect object "glitter" can only be judged against a layout, so that fault is listed under
  // star alone.
  const std::string expected[] = {
      "fault: animation file \"twinkle.atxt\": line 4: the scale is read from \"icos(\"",
      "fault: animation file \"twinkle.atxt\": line 6: not read: \"not a setting\"",
      "fault: animation file \"twinkle.atxt\": the frames stop at key 4 of 5: the animation never ends",
      star + ": _sAniLoad_2 \"vanished\" names no animation",
      star + ": _sAniKey_go_1: tag \"t\" has no closing \")\"",
      star + ": _sAniKey_go_2: tag \"t\": \"1O\" is not a number",
      star + ": _sAniKey_go_2: path of 3 points",
      star + ", animation \"twinkle\": the frames stop at key 4 of 5",
      star + ", animation \"twinkle\": effect object \"glitter\" is not in the layout",
      star + ", animation \"go\": effect object \"sparkle\" is not in the layout",
      star + ", animation \"go\": \"star\" is no sound object",
  };
  for (const std::string& fault : expected) {
    EXPECT_NE(report.find(fault), std::string::npos) << fault << "\n" << report;
  }
  EXPECT_EQ(report.find("fine.atxt"), std::string::npos) << report;
  EXPECT_EQ(report.find("\"ding\""), std::string::npos) << "a sound object of the layout: " << report;
  // The exact count catches a fault that is reported but not listed above, so a new kind of check
  // that fires on this data needs a new entry.
  EXPECT_EQ(result.faults, static_cast<int>(std::size(expected))) << report;
}
