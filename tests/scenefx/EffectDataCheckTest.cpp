// The data check reads the effect file of every effect object as the game does.
#include "../scene/ArchiveFixture.h"
#include "SceneFxSupport.h"

#include "tools/datacheck/DataCheck.h"
#include "tools/texttable/TextTableSource.h"

#include <sstream>

namespace {

// One object for each case, told apart by the file its _keyEff names. "good" is the control, and
// "sneaky" puts a folder step before a name that does exist.
const char* const kLayout = R"(layout fx
object root object
object good effect
  prop _keyEff good
end
object missing effect
  prop _keyEff nowhere
end
object header effect
  prop _keyEff header
end
object cut effect
  prop _keyEff cut
end
object unknownPicture effect
  prop _keyEff lost
end
object sneaky effect
  prop _keyEff ..\good
end
end
)";

class EffectDataCheck : public ArchiveFolder {
protected:
  // An output stream doesn't create folders, so the parents are made first.
  void WriteFile(const std::filesystem::path& name, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories((mFolder / name).parent_path());
    std::ofstream(mFolder / name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Returns void because ASSERT_TRUE leaves by a plain return. A failure here ends only this
  // helper, not the calling test.
  void WriteTable(const std::string& name) {
    std::string table;
    std::vector<TextTableProblem> problems;
    ASSERT_TRUE(CompileTextTable("KEY\tText\n", 1251, table, problems));
    WriteFile(name, std::vector<std::uint8_t>(table.begin(), table.end()));
  }
};

} // namespace

TEST_F(EffectDataCheck, MissingAndUnreadableEffectFilesAreFaults) {
  WriteTable("data/data.txt");
  WriteTable("data/dialog.txt");
  const std::vector<std::uint8_t> good = CompileEffectText("emitter\n  rate 10\nend\nemitter\nend\n");
  WriteFile("data/effect/good.eff", good);
  std::vector<std::uint8_t> header = good;
  // Byte 8 is the low byte of the header size, which turns from 16 into 20.
  header[8] = 20;
  WriteFile("data/effect/header.eff", header);
  std::vector<std::uint8_t> cut = good;
  // Byte 12 is the low byte of the emitter count. The file still holds two records but now claims
  // five.
  cut[12] = 5;
  WriteFile("data/effect/cut.eff", cut);
  // The file itself is sound; the fault is its picture, as the layout declares no resources.
  WriteFile("data/effect/lost.eff", CompileEffectText("emitter\n  image data\\images\\gone.png\nend\n"));
  WriteArchiveFile(CompileDescription(kLayout));

  std::ostringstream report;
  const datacheck::CheckResult result = datacheck::CheckGameData(mFolder.string(), report);
  const std::string text = report.str();
  const std::string faults[] = {
      "fault: layout \"fx\", object \"missing\": effect file \"data\\effect\\nowhere.eff\" is missing or "
      "cannot be read",
      "fault: layout \"fx\", object \"header\": effect file \"data\\effect\\header.eff\" has header size 20, "
      "not 16",
      "fault: layout \"fx\", object \"cut\": effect file \"data\\effect\\cut.eff\" lists 5 emitters; 2 are "
      "read",
      "fault: layout \"fx\", object \"unknownPicture\": effect file \"data\\effect\\lost.eff\", emitter 1: "
      "image "
      "\"gone\" names no resource",
      "fault: layout \"fx\", object \"sneaky\": _keyEff \"..\\good\" is no plain file name",
  };
  for (const std::string& fault : faults) {
    EXPECT_NE(text.find(fault + "\n"), std::string::npos) << fault << "\n---\n" << text;
  }
  EXPECT_EQ(text.find("object \"good\""), std::string::npos) << text;
  // The exact total catches faults the list above doesn't name, so the two text tables have to be
  // in place as well.
  EXPECT_EQ(result.faults, 5) << text;
}
