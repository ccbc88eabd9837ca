/*
 * Runs the data check over a small game folder on disk and compares its report and counts. The
 * fixture first writes a complete, valid set of files except the archive; each test then adds a
 * good archive, a damaged one, or none. Tests go through Check, which returns the report text and
 * fills in the counts. Because the base set has no faults, the fault count can be compared
 * exactly.
 */
#include "tools/datacheck/DataCheck.h"
#include "ArchiveFixture.h"
#include "framework/KivoAppBase.h"
#include "resources/ImageLib.h"
#include "tools/texttable/TextTableSource.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Each reference resolves: MENU_TITLE is in the text table written by SetUp and panel is a
// resource with a picture on disk. The empty _keyImgBack must pass as well, since an empty key
// asks for no resource.
const char* const kCheckSample = R"(layout mnMain
object root object
  prop _keyText MENU_TITLE
  object panel sprite
    prop _keyImg panel
    prop _keyImgBack ""
  end
end
layout Main
object Main main
  prop _iXRes 800
end
resource
  prop key panel
  prop path data\images\panel.png
end
)";

} // namespace

class DataCheck : public ArchiveFolder {
protected:
  void SetUp() override {
    ArchiveFolder::SetUp();
    std::unique_ptr<ImageLib::Image> image = ImageLib::CreateImage(4, 4);
    std::filesystem::create_directories(mFolder / "data" / "images");
    // The picture has to exist under the path given by the sample's resource, or the sound sample
    // would report a missing image file.
    ASSERT_TRUE(ImageLib::SavePngImage((mFolder / "data" / "images" / "panel.png").string(), *image));
    WriteFile("settings.ini", "[main]\r\ncode_page=1252\r\n");
    WriteTable("data/data.txt", "MENU_TITLE\tMain menu\n");
    WriteTable("data/dialog.txt", "HELLO\tHello\n");
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    // Binary mode keeps the table bytes and the "\r\n" of the settings as given, with no newline
    // translation.
    std::ofstream out(mFolder / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  void WriteTable(const std::string& name, const std::string& source) {
    std::string table;
    std::vector<TextTableProblem> problems;
    ASSERT_TRUE(CompileTextTable(source, 1252, table, problems));
    WriteFile(name, table);
  }

  // The report, with the counts.
  std::string Check(datacheck::CheckResult& result) {
    std::ostringstream report;
    result = datacheck::CheckGameData(mFolder.string(), report);
    // The check has to leave the working folder where the fixture put it.
    EXPECT_EQ(std::filesystem::current_path(), mFolder);
    return report.str();
  }

  Kivo::KivoAppBase mApp;
};

TEST_F(DataCheck, PassesOnASoundSample) {
  WriteArchiveFile(CompileDescription(kCheckSample));
  datacheck::CheckResult result;
  const std::string report = Check(result);
  EXPECT_EQ(result.faults, 0) << report;
  EXPECT_EQ(result.layouts, 2);
  // Two objects come from mnMain, root and panel, and one from Main.
  EXPECT_EQ(result.objects, 3);
  EXPECT_EQ(result.resources, 1);
  EXPECT_EQ(report.find("fault"), std::string::npos) << report;
}

TEST_F(DataCheck, NamesEveryFaultOfABrokenSample) {
  std::string broken = kCheckSample;
  // The edits are made in the text before compiling, so the compiler works out all lengths and
  // offsets anew. 18 is the length of "prop _keyImg panel"; find stops at this first match, before
  // _keyImgBack.
  broken.replace(broken.find("prop _keyImg panel"), 18, "prop _keyImg panels");
  broken.replace(broken.find("MENU_TITLE"), 10, "MENU_TITEL");
  broken += "resource\n  prop key ghost\n  prop path data\\images\\ghost.png\nend\n";
  std::vector<std::uint8_t> bytes = CompileDescription(broken);
  // A kind the factory does not know, and a layout whose record runs past the end of the file.
  const DataArchiveHeader header = ParseArchiveHeader(bytes.data());
  // The first name table entry is mnMain, and the offset of its record is stored 24 bytes into the
  // entry, after the name.
  const std::size_t root = ReadU32(bytes.data() + header.NameTableOffset() + 24);
  // Steps over root to the kind of panel: 64 fixed bytes, 4 for the two property lengths, 8 for
  // "_keyText", 10 for "MENU_TITEL", then 56 to the kind field. Any change to root's properties in
  // the sample moves this position.
  bytes[root + 64 + 4 + 8 + 10 + 56] = 42;
  const std::size_t mainEntry = header.NameTableOffset() + kArchiveEntrySize;
  // Overwrites the low byte of the size of Main, which was 64 + 4 + 6 + 3 = 77 bytes, and makes it
  // 255.
  bytes[mainEntry + 28] = 0xff;
  WriteArchiveFile(bytes);

  datacheck::CheckResult result;
  const std::string report = Check(result);
  for (const char* fault : {
           "fault: layout \"Main\" does not load",
           "fault: layout \"mnMain\", object \"panel\": unknown object kind 42",
           "fault: layout \"mnMain\", object \"panel\": _keyImg \"panels\" names no resource",
           "fault: layout \"mnMain\", object \"root\": _keyText \"MENU_TITEL\" names no text of "
           "data\\data.txt",
           "fault: resource \"ghost\": image file \"data\\images\\ghost.png\" is missing",
       }) {
    EXPECT_NE(report.find(fault), std::string::npos) << fault << "\n" << report;
  }
  EXPECT_EQ(result.faults, 5) << report;
}

TEST_F(DataCheck, MissingArchiveAndTablesAreFaults) {
  // No archive is written in this test, so removing one table gives two faults. The first failure
  // must not end the check before the second is found.
  std::filesystem::remove(mFolder / "data" / "dialog.txt");
  datacheck::CheckResult result;
  const std::string report = Check(result);
  EXPECT_NE(report.find("fault: data\\dialog.txt does not load"), std::string::npos) << report;
  EXPECT_NE(report.find("fault: data\\data.dtm does not open"), std::string::npos) << report;
  EXPECT_EQ(result.faults, 2);
}
