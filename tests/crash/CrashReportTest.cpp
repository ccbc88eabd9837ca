// The report's text from an exception record, the frame-pointer walk, map-file lookups, the
// report file and the crash window on the headless host, and the upload's multipart request.
#include "framework/CrashReport.h"
#include "framework/CrashWindows.h"
#include "framework/GlobalObjects.h"
#include "platform/host/headless/HeadlessHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Feeds the crash report code with made-up input and checks the exact text that comes out.
// Hand-filled exception records and contexts go to ComposeCrashReport and BuildCrashReport, an
// array posing as a stack goes to WalkFramePointers, and small map files written on the spot go to
// the symbol lookup. The report and map files are opened by relative name, so tests that need them
// use the CrashFolder fixture, which changes the current folder and resets the global crash
// settings afterwards. Files are read in binary so that line ends can be compared byte for byte.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the test in a folder of its own, the current folder of the report files.
class CrashFolder : public ::testing::Test {
protected:
  // The old folder is saved before the change so that TearDown can go back. The new one is named
  // after the running test, which keeps one test's crash.txt and kivo.map out of another's way.
  void SetUp() override {
    mOld = std::filesystem::current_path();
    mFolder = std::filesystem::path(std::getenv("HOME")) /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(mFolder);
    std::filesystem::current_path(mFolder);
  }
  // The server address and the attachment settings are globals that outlive a test; left set, they
  // would change the crash window or the upload of the next one.
  void TearDown() override {
    std::filesystem::current_path(mOld);
    Kivo::crashServerAddress.clear();
    Kivo::CrashAttachmentWanted = false;
    Kivo::CrashAttachmentName.clear();
  }
  std::filesystem::path mOld;
  std::filesystem::path mFolder;
};

// Upper case without leading zeros, as the report prints the thread id: 0x2B gives "2B". Eight
// digits and the terminator fit easily.
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%X", value);
  return text;
}

TEST(CrashReportText, ExceptionLineRegistersAndNoApplicationLines) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  // An address expected to lie in no module, which is why the module name below is empty and the
  // logical address is 0000:00000000.
  record.ExceptionAddress = reinterpret_cast<PVOID>(0x0040123A);
  // Zeroed first, so registers not set here, such as DS, ES and GS, must print as 0000.
  CONTEXT context{};
  context.Eax = 1;
  context.Ebx = 0x2B;
  context.Ecx = 0xABCDEF;
  context.Edx = 4;
  context.Esi = 5;
  context.Edi = 6;
  context.Eip = 0x0040123A;
  context.Esp = 0x12FF00;
  context.Ebp = 0; // no frame chain
  context.EFlags = 0x246;
  context.SegCs = 0x33;
  context.SegSs = 0x2B;
  context.SegFs = 0x3B;
  EXCEPTION_POINTERS pointers{&record, &context};
  std::string title;
  std::string report = Kivo::ComposeCrashReport(&pointers, false, &title);
  const std::string thread = Hex(GetCurrentThreadId());
  const std::string expected =
      "Exception: Access Violation (code 0xc0000005) at address 0040123A in thread " + thread +
      "\r\n"
      "Module: \r\n"
      "Logical Address: 0000:00000000\r\n"
      "\r\n"
      "0040123A  00000000  0000:00000000 \r\n"
      "\r\n"
      "EAX:00000001 EBX:0000002B ECX:00ABCDEF EDX:00000004 ESI:00000005 EDI:00000006\r\n"
      "EIP:0040123A ESP:0012FF00  EBP:00000000\r\n"
      "CS:0033 SS:002B DS:0000 ES:0000 FS:003B GS:0000\r\n"
      "Flags:00000246\r\n"
      "\r\n"
      "Windows Ver: NT ";
  // Only the start is compared, since what follows "NT " depends on the system the test runs on.
  EXPECT_EQ(report.substr(0, expected.size()), expected);
  EXPECT_EQ(title, "Exception at 0000:00000000");
  EXPECT_EQ(report.find("DDraw Ver"), std::string::npos);
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n");

  // A code without a name of its own still gives a first line with code, address and thread. The
  // title pointer may be null when the caller does not want a title.
  record.ExceptionCode = 0xE06D7363;
  report = Kivo::ComposeCrashReport(&pointers, false, nullptr);
  EXPECT_EQ(report.substr(0, report.find("\r\n")),
            "Unknown exception: (code 0xe06d7363) at address 0040123A in thread " + thread);
}

TEST(CrashReportText, AnAddressInThisProgramHasAModuleAndASection) {
  char module[2048] = "";
  DWORD section = 0;
  DWORD offset = 0;
  // The address of a function linked into this program must resolve to the program's own file;
  // sections count from 1, so 0 would mean that none was found.
  ASSERT_TRUE(Kivo::GetLogicalAddress(reinterpret_cast<const void*>(&Kivo::ParseHexText), module,
                                      sizeof(module), section, offset));
  EXPECT_EQ(Kivo::GetFileNamePart(module), "test_crash");
  EXPECT_GE(section, 1u);
  // Both kinds of slash separate folders, even mixed in one path, and a name without any comes
  // back whole.
  EXPECT_EQ(Kivo::GetFileNamePart("a\\b/c\\crash.txt"), "crash.txt");
  EXPECT_EQ(Kivo::GetFileNamePart("plain"), "plain");
}

TEST(CrashReportText, FramePointerChainStopsAtABackwardLinkAndAtUnreadableFrames) {
  // Three frames of two words each: the link to the caller's frame, then the return address. The
  // walk gives Eip first, then 0x1111 from frames[1] and 0x2222 from frames[3]. The frame at
  // frames[4] links to a lower address, which ends the chain, so 0x3333 must not appear.
  std::uintptr_t frames[6];
  frames[0] = reinterpret_cast<std::uintptr_t>(&frames[2]);
  frames[1] = 0x1111;
  frames[2] = reinterpret_cast<std::uintptr_t>(&frames[4]);
  frames[3] = 0x2222;
  frames[4] = reinterpret_cast<std::uintptr_t>(&frames[0]); // points back: the end
  frames[5] = 0x3333;
  CONTEXT context{};
  context.Eip = 0xAAA;
  context.Ebp = reinterpret_cast<std::uintptr_t>(&frames[0]);
  std::string walk = Kivo::WalkFramePointers(context);
  std::vector<std::string> pcs;
  std::istringstream lines(walk);
  for (std::string line; std::getline(lines, line);) {
    // Each line of the walk starts with the address as eight hex digits.
    pcs.push_back(line.substr(0, 8));
  }
  EXPECT_EQ(pcs, (std::vector<std::string>{"00000AAA", "00001111", "00002222"}));

  context.Ebp = 0x10; // optimised code: the register holds anything
  // With a frame pointer that cannot be read, the walk still gives the line for Eip itself and
  // then stops.
  EXPECT_EQ(Kivo::WalkFramePointers(context), "00000AAA  00000010  0000:00000000 \r\n");
}

TEST(CrashReportText, HexTextAcceptsOnlyHexDigits) {
  struct Case {
    const char* text;
    bool ok;
    DWORD value;
  };
  // Empty text is accepted as 0, while a blank, a "0x" prefix or a stray letter makes the whole
  // text fail.
  for (const Case& c : {Case{"", true, 0}, Case{"0001", true, 1}, Case{"aBcD", true, 0xABCD},
                        Case{"FFFFFFFF", true, 0xFFFFFFFF}, Case{"12G4", false, 0}, Case{" 12", false, 0},
                        Case{"0x12", false, 0}}) {
    // Starts at 99 so that the check below proves the value is written in each case, with 0 when
    // the text is rejected.
    DWORD value = 99;
    EXPECT_EQ(Kivo::ParseHexText(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST_F(CrashFolder, MapFileNamesSymbolsAndLines) {
  std::ofstream map("kivo.map", std::ios::binary);
  map << " Address         Publics by Value              Rva+Base     Lib:Object\n\n";
  // Of each symbol line the lookup has to find the section and offset at the front and the name
  // after them.
  map << " 0001:00001000       _main                      00401000 f   main.obj\n";
  map << " 0001:00002000       _ZN4Kivo3FooEv             00402000 f   foo.obj\n";
  map << "Line numbers for .\\Debug\\main.obj(c:\\src\\main.cpp) segment .text\n\n";
  char entries[128];
  // Each entry takes 20 characters: 6 for the line number, a blank, 4 for the section, a colon and
  // 8 for the offset. Four of them make the 80 checked below, and no blank parts one entry from
  // the next except the padding of the number.
  std::snprintf(entries, sizeof(entries), "%6d %04X:%08X%6d %04X:%08X%6d %04X:%08X%6d %04X:%08X", 10, 1,
                0x1000, 12, 1, 0x1008, 40, 1, 0x2000, 41, 1, 0x2004);
  ASSERT_EQ(std::string(entries).size(), 80u);
  map << entries << "\n";
  map.close();

  // The lookup runs between LoadDebugHelp and FreeDebugHelp.
  ASSERT_TRUE(Kivo::LoadDebugHelp());
  std::string report = "a 0001:00000800 b 0001:00001000 c 0001:00001010 d 0001:00005000 e 0002:00000010\r\n";
  Kivo::LookupMapFileLines(report);
  Kivo::FreeDebugHelp();
  EXPECT_EQ(report, "a 0001:00000800 b _main\r\n    c:\\src\\main.cpp line 10 +0x0 c _main+0x10\r\n"
                    "    c:\\src\\main.cpp line 12 +0x8 d Kivo::Foo()+0x3000\r\n"
                    "    c:\\src\\main.cpp line 41 +0x2FFC e 0002:00000010\r\n");
}

// A report written by a test that did not move into a folder of its own still stays inside the
// test run's temporary root, wherever the program was started from.
TEST(CrashReportFile, ATestsReportStaysInsideTheRunsTemporaryFolder) {
  const char* root = std::getenv("KIVO_TEST_ROOT");
  ASSERT_NE(root, nullptr);
  Kivo::WriteCrashFile("Exception: test");
  const std::filesystem::path written = std::filesystem::absolute("crash.txt");
  // Both paths are made canonical, so a symbolic link in one of them cannot make equal folders
  // look different.
  const std::string folder = std::filesystem::weakly_canonical(written).parent_path().string();
  const std::string base = std::filesystem::weakly_canonical(root).string();
  // The added slash keeps a sibling such as /tmp/run10 from passing as a folder inside /tmp/run1.
  EXPECT_EQ(folder.rfind(base + "/", 0), 0u) << folder << " is outside " << base;
  // WriteCrashFile adds one line feed after the text it is given.
  EXPECT_EQ(ReadFile("crash.txt"), "Exception: test\n");
  std::filesystem::remove(written);
}

TEST_F(CrashFolder, TheReportGoesToItsFileAndTheCrashWindowOffersOnlyClosing) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
  record.ExceptionAddress = reinterpret_cast<PVOID>(&Kivo::ParseHexText);
  CONTEXT context{};
  context.Eip = reinterpret_cast<std::uintptr_t>(&Kivo::ParseHexText);
  EXCEPTION_POINTERS pointers{&record, &context};
  Kivo::HeadlessHost* host = Kivo::HeadlessHost::Active();
  ASSERT_NE(host, nullptr);
  // The host keeps the boxes shown earlier as well, so the test counts from here instead of from
  // zero.
  std::size_t before = host->ShownMessageBoxes().size();

  Kivo::BuildCrashReport(&pointers); // the scripted click closes the window

  std::string file = ReadFile("crash.txt");
  EXPECT_EQ(file.rfind("Exception: Integer Divide by Zero (code 0xc0000094)", 0), 0u) << file;
  EXPECT_NE(file.find("Module: test_crash\r\n"), std::string::npos);
  // The report already has its carriage returns, so writing the file must not add a second one.
  EXPECT_EQ(file.find("\r\r\n"), std::string::npos);
  // The report's own line end, followed by the single line feed that is added on writing.
  EXPECT_EQ(file.substr(file.size() - 3), "\r\n\n");
  auto boxes = host->ShownMessageBoxes();
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_EQ(boxes.back().caption, "Fatal Error!");
  EXPECT_NE(boxes.back().text.find("An unexpected error has occured!"), std::string::npos);
  EXPECT_NE(boxes.back().text.find("[Close Now]"), std::string::npos);
  EXPECT_EQ(boxes.back().text.find("[Send Report]"), std::string::npos);

  // With a server but no application, "Send Report" is there but cannot be pressed.
  Kivo::crashServerAddress = "127.0.0.1:9";
  Kivo::BuildCrashReport(&pointers);
  boxes = host->ShownMessageBoxes();
  ASSERT_EQ(boxes.size(), before + 2);
  EXPECT_EQ(boxes.back().text.find("[Send Report]"), std::string::npos);
  EXPECT_NE(boxes.back().text.find("[Close Now]"), std::string::npos);
}

TEST_F(CrashFolder, WithoutTheImageHelpLibraryFramePointersAndNoMapLookup) {
  std::ofstream map("kivo.map", std::ios::binary);
  // One symbol at offset 0 in each of sections 1 to 9. Whichever of them the tested function lies
  // in, a map lookup would find a name there, so a report without "_SectionStart" shows that no
  // lookup took place.
  for (int section = 1; section <= 9; ++section) {
    map << " 000" << section << ":00000000       _SectionStart" << section
        << "          00401000 f   a.obj\n";
  }
  map.close();
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  record.ExceptionAddress = reinterpret_cast<PVOID>(&Kivo::ParseHexText);
  CONTEXT context{};
  context.Eip = reinterpret_cast<std::uintptr_t>(&Kivo::ParseHexText);
  EXCEPTION_POINTERS pointers{&record, &context};
  char pc[32];
  // The line a frame-pointer walk gives for this context, whose Ebp is 0. Finding it tells that
  // walk apart from the one made with the library.
  std::snprintf(pc, sizeof(pc), "\r\n%08lX  00000000  ", static_cast<unsigned long>(context.Eip));

  // Hides the library from module loading, so LoadDebugHelp has to fail. The variable must be
  // unset again before the second report below, which needs the library.
  setenv("KIVO_HIDE_MODULES", "imagehlp.dll", 1);
  EXPECT_FALSE(Kivo::LoadDebugHelp());
  Kivo::FreeDebugHelp();
  Kivo::BuildCrashReport(&pointers);
  unsetenv("KIVO_HIDE_MODULES");
  std::string file = ReadFile("crash.txt");
  EXPECT_NE(file.find(pc), std::string::npos) << file;
  EXPECT_EQ(file.find("_SectionStart"), std::string::npos);
  EXPECT_NE(file.find("Logical Address: 000"), std::string::npos);

  // The same record with the library back: the logical address now becomes a symbol name. As the
  // frame-pointer line must be gone, this also checks that the new report replaces the old file
  // instead of being added to it.
  Kivo::BuildCrashReport(&pointers);
  file = ReadFile("crash.txt");
  EXPECT_NE(file.find("Logical Address: _SectionStart"), std::string::npos) << file;
  EXPECT_EQ(file.find(pc), std::string::npos);
}

// The parts of a multipart body, split at the boundary its request names.
std::vector<std::string> PartsOf(const std::string& request, std::string* boundary) {
  const std::string key = "boundary=";
  std::size_t at = request.find(key) + key.size();
  *boundary = request.substr(at, request.find("\r\n", at) - at);
  // The 4 skips the blank line's "\r\n\r\n", so the body starts at its first marker.
  std::string body = request.substr(request.find("\r\n\r\n") + 4);
  std::vector<std::string> parts;
  const std::string marker = "--" + *boundary;
  std::size_t start = body.find(marker);
  // A part runs from the end of one marker to the start of the next, and the last one takes the
  // rest. The closing marker's "--" therefore comes out as a part of its own.
  while (start != std::string::npos) {
    std::size_t next = body.find(marker, start + marker.size());
    parts.push_back(body.substr(
        start + marker.size(), next == std::string::npos ? std::string::npos : next - start - marker.size()));
    start = next;
  }
  return parts;
}

TEST_F(CrashFolder, TheUploadUsesAFreshBoundaryThatNoPartHolds) {
  Kivo::crashServerAddress = "reports.example:8080";
  // User text that looks like a boundary line: a marker's two dashes, the 27 dashes every boundary
  // starts with, and some digits.
  std::string trap = "----------------------------- and \r\n--" + std::string(27, '-') + "0000";
  std::string request = Kivo::BuildCrashUploadRequest(trap);
  std::string boundary;
  std::vector<std::string> parts = PartsOf(request, &boundary);
  EXPECT_EQ(boundary.substr(0, 27), std::string(27, '-'));
  EXPECT_GT(boundary.size(), 27u + 16u);
  // If the boundary also occurred in the user text, the split would give more than six parts.
  ASSERT_EQ(parts.size(), 6u); // prod, version, usertext, errortitle, errortext, and the closing "--"
  EXPECT_NE(parts[2].find("name=\"usertext\"\r\n\r\n" + trap + "\r\n"), std::string::npos);
  EXPECT_EQ(parts[5], "--\r\n");
  EXPECT_EQ(request.rfind("POST /brisol_error.php HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(request.find("\r\nHost: reports.example:8080\r\n"), std::string::npos);
  std::string body = request.substr(request.find("\r\n\r\n") + 4);
  // The length counts only the bytes after the blank line, without the headers.
  EXPECT_NE(request.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
  EXPECT_EQ(request.find("demofile"), std::string::npos);

  // A named file that exists travels as the demo part, byte for byte.
  std::string bytes("dmo\0\r\n--bytes", 13);
  // bytes was given its length of 13 because it holds a zero byte, where a plain C string would
  // end after "dmo". The unnamed stream closes at the end of this statement, so the file is
  // complete before the request is built.
  std::ofstream("run.dmo", std::ios::binary) << bytes;
  Kivo::CrashAttachmentName = (mFolder / "run.dmo").string();
  Kivo::CrashAttachmentWanted = true;
  std::string second;
  parts = PartsOf(Kivo::BuildCrashUploadRequest(""), &second);
  // Each request draws its own boundary, even within one process.
  EXPECT_NE(second, boundary);
  // The file adds one part, placed after the five text fields and before the closing marker. It is
  // sent under a fixed file name, not under the name it has on disk.
  ASSERT_EQ(parts.size(), 7u);
  EXPECT_EQ(parts[5], "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"vantok.dmo\"\r\n"
                      "Content-Type: application/octet-stream\r\n\r\n" +
                          bytes + "\r\n");
}

} // namespace
