// Message boxes on the headless host: answered from KIVO_MSGBOX_ANSWERS in order, then with the
// safe answer; printed and recorded; the owner is disabled while its box is up.
#include "UserTestSupport.h"

#include <cstdlib>

using namespace UserTest;

namespace {

// Both answer sources, the environment variable and the script set on the host, outlive a test, so
// the fixture empties them after each one. Without that, answers left unused here would be given
// to the next test that opens a box.
class MessageBoxes : public WindowTest {
protected:
  void TearDown() override {
    unsetenv("KIVO_MSGBOX_ANSWERS");
    mHost->SetMessageBoxAnswers("");
    WindowTest::TearDown();
  }
};

TEST_F(MessageBoxes, ScriptedAnswersInOrderThenSafeDefaults) {
  // The first four boxes take one answer each, with case and the blank after a comma ignored. The
  // script is then used up, so the last four get the safe answer: No, Cancel, Ok and Cancel.
  setenv("KIVO_MSGBOX_ANSWERS", "yes, NO,ok,cancel", 1);
  struct Case {
    UINT type;
    int expected;
  };
  const Case cases[] = {
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO, IDNO},
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OKCANCEL, IDCANCEL},
      {MB_YESNO, IDNO},
      {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL},
      {MB_OK, IDOK},
      {MB_YESNOCANCEL, IDCANCEL},
  };
  // Counted as a difference, so boxes recorded by earlier tests do not matter.
  std::size_t before = mHost->ShownMessageBoxes().size();
  for (const Case& c : cases) {
    EXPECT_EQ(MessageBoxA(nullptr, "Question?", "Caption", c.type), c.expected) << "type " << c.type;
  }
  EXPECT_EQ(mHost->ShownMessageBoxes().size() - before, std::size(cases));
}

TEST_F(MessageBoxes, AnAnswerTheBoxDoesNotOfferGivesTheSafeOne) {
  mHost->SetMessageBoxAnswers("yes,retry");
  // "yes" is spent here although the box cannot give it; were it kept, the next box would return
  // IDYES instead of IDNO.
  EXPECT_EQ(MessageBoxA(nullptr, "Only OK here", "Caption", MB_OK), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "Yes or no", "Caption", MB_YESNO), IDNO);
}

TEST_F(MessageBoxes, TextsIconsAndButtonsReachTheHost) {
  mHost->SetMessageBoxAnswers("");
  MessageBoxA(nullptr, "Failed to initialize DirectDraw: \xE9", "FATAL ERROR", MB_ICONERROR);
  MessageBoxW(nullptr, L"Wide \u00FC", nullptr, MB_YESNO | MB_ICONQUESTION);
  auto boxes = mHost->ShownMessageBoxes();
  ASSERT_GE(boxes.size(), 2u);
  const auto& narrow = boxes[boxes.size() - 2];
  const auto& wide = boxes.back();
  // Narrow text is taken as Windows-1252 and reaches the host as UTF-8: the byte E9 becomes C3 A9.
  EXPECT_EQ(narrow.text, "Failed to initialize DirectDraw: \xC3\xA9");
  EXPECT_EQ(narrow.caption, "FATAL ERROR");
  EXPECT_EQ(narrow.icon, Kivo::HostMessageBoxIcon::Error);
  EXPECT_EQ(narrow.buttons, Kivo::HostMessageBoxButtons::Ok);
  EXPECT_EQ(wide.text, "Wide \xC3\xBC");
  // A null caption is shown as "Error".
  EXPECT_EQ(wide.caption, "Error");
  EXPECT_EQ(wide.icon, Kivo::HostMessageBoxIcon::Question);
  EXPECT_EQ(wide.answer, Kivo::HostMessageBoxAnswer::No);
}

TEST_F(MessageBoxes, TheOwnerIsDisabledWhileItsBoxIsUp) {
  HWND owner = MakeWindow();
  mHost->SetMessageBoxAnswers("ok");
  EXPECT_EQ(MessageBoxA(owner, "Text", "Caption", MB_OK), IDOK);
  // Exactly one pair, in this order: an owner left disabled would take no more input.
  std::vector<Record> expected = {{owner, WM_ENABLE, FALSE, 0}, {owner, WM_ENABLE, TRUE, 0}};
  EXPECT_EQ(Only({WM_ENABLE}), expected);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST(MessageBoxDefaults, SafeAnswers) {
  using B = Kivo::HostMessageBoxButtons;
  using A = Kivo::HostMessageBoxAnswer;
  EXPECT_EQ(Kivo::DefaultMessageBoxAnswer(B::Ok), A::Ok);
  EXPECT_EQ(Kivo::DefaultMessageBoxAnswer(B::YesNo), A::No);
  EXPECT_EQ(Kivo::DefaultMessageBoxAnswer(B::OkCancel), A::Cancel);
  EXPECT_EQ(Kivo::DefaultMessageBoxAnswer(B::RetryCancel), A::Cancel);
}

} // namespace
