/*
 * Checks how a piece of text turns into an action: how it is classified as a web address, e-mail,
 * phone number, program, document or macro, what launching it does, and which part of a memo text
 * is picked as the link. The launching tests share a fixture that creates real files in a
 * temporary directory, scripts the message box answers and records what reaches the desktop, so
 * nothing is really opened or started. Each table row is one input with its full expected outcome,
 * including the actions that must not happen. The picking tests need no files or dialogs and run
 * without the fixture.
 */
#include "core/linktext.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/clvdlg.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/desktop.h"
#include "platform/forms.h"
#include "platform/stdcontrols.h"
#include "tests/support/messageboxes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// Links acted on with message boxes answered from a script and the desktop's
// actions recorded.
class LinkText : public ::testing::Test {
 protected:
  // The expected questions are compared with GetText, so the texts are loaded first; if that
  // fails, the assertion ends the set-up and gtest skips the test body.
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    // Refusals show a box although their rows script no answer, so a box that finds the script
    // empty must still be able to close.
    test::AnswerMessageBoxes(answers, dialogs, test::Unanswered::kDefaultButton);
    platform::RecordDesktopActions(&desktop);
    // Phone cases hang on this limit: 555-1234 has seven digits and counts as a number, 555-123
    // has six and does not.
    MinDialDigits = 7;
    LastIOResult = 0;
    program = Make("backup.sh", true);
    letter = Make("Letter to Anna.txt", false);
    macro = Make("START.DAM", false);
  }
  // The recorder was given the address of a fixture member, and gtest builds a new fixture for
  // each test, so the hooks are unset before that member is destroyed.
  void TearDown() override {
    DialogHandler = nullptr;
    platform::RecordDesktopActions(nullptr);
    FormEntries.Dialler = nullptr;
  }
  // Returns the full path of a small new file. A subdirectory in the name must already exist,
  // because ofstream creates none. The executable bit is what makes backup.sh a program here,
  // where the letter without it is a document.
  std::string Make(const std::string& name, bool executable) {
    std::ofstream(dir / name) << "x\n";
    if (executable) fs::permissions(dir / name, fs::perms::owner_exec, fs::perm_options::add);
    return (dir / name).string();
  }
  // Clearing macroFile first means that a name found in it afterwards was handed back by this
  // launch and not by an earlier one.
  LinkAction Launch(const std::string& text) {
    macroFile.clear();
    return LaunchLinkText(text, macroFile);
  }
  std::string macroFile;  // the macro file handed back by the last Launch

  test::TempDir dir;
  std::string program, letter, macro;
  std::vector<std::string> dialogs;
  std::deque<int> answers;
  platform::DesktopRecord desktop;
};

TEST_F(LinkText, WhatATextNames) {
  struct Case {
    std::string text;
    LinkKind kind;
    std::string target;  // the address, or the file
    std::string parameters;
  };
  // Kind alone does not say that a link can be opened: the address with a cc field is still
  // kEmail, but its Address stays empty. A missing file, on the other hand, keeps its path in
  // File.
  const Case cases[] = {
      {"see http://example.com/a?b=1", LinkKind::kWebAddress, "http://example.com/a?b=1", ""},
      {"(www.example.com).", LinkKind::kWebAddress, "http://www.example.com", ""},
      {"HTTPS://Example.com/x", LinkKind::kWebAddress, "HTTPS://Example.com/x", ""},
      {"ftp://files.example.com", LinkKind::kNothing, "", ""},
      {"httpx://evil.example.com", LinkKind::kNothing, "", ""},
      {"mail anna@example.com,", LinkKind::kEmail, "mailto:anna@example.com?Subject=%20&Body=", ""},
      {"<a@b.c>", LinkKind::kNothing, "", ""},  // six characters or fewer: no address
      {"anna@example.com?cc=boss@example.com", LinkKind::kEmail, "", ""},  // not one plain address
      {"Call 555-1234 today", LinkKind::kPhone, "", ""},
      {"Call 555-123 today", LinkKind::kNothing, "", ""},
      {"\"" + letter + "\"", LinkKind::kDocument, letter, ""},
      {program + " --all now", LinkKind::kProgram, program, " --all now"},
      {macro, LinkKind::kMacroFile, macro, ""},
      {"C:\\missing\\file.txt", LinkKind::kMissingFile, "C:\\missing\\file.txt", ""},
      {"   ", LinkKind::kNothing, "", ""},
  };
  for (const Case& c : cases) {
    const LinkTarget t = ClassifyLinkText(c.text);
    EXPECT_EQ(t.Kind, c.kind) << c.text;
    // The target column serves two fields: File for the four file kinds, Address for the others.
    // Phone and nothing rows therefore also check that Address is empty.
    const bool isFile = c.kind == LinkKind::kDocument || c.kind == LinkKind::kProgram ||
                        c.kind == LinkKind::kMacroFile || c.kind == LinkKind::kMissingFile;
    EXPECT_EQ(isFile ? t.File : t.Address, c.target) << c.text;
    EXPECT_EQ(t.Parameters, c.parameters) << c.text;
  }
}

// Text in, action out: what reaches the desktop (opened documents and
// addresses, started programs) and which questions the user saw.
TEST_F(LinkText, WhatEachTextDoes) {
  // The directory must exist before Make writes into it. NIGHT.DAM then lies inside the data
  // directory while START.DAM lies one level above, which is all that separates the queued macro
  // from the refused one.
  fs::create_directories(dir / "data");
  const std::string dataMacro = Make("data/NIGHT.DAM", false);
  Paths.DataDir = (dir / "data").string();
  struct Case {
    std::string name;
    std::string text;
    std::deque<int> answers;  // 1 Yes, 2 No
    LinkAction action;
    std::vector<std::string> urls;
    std::vector<std::string> questions;  // the first line of each box shown
    // Rows that start no program leave this out, and the comparison with the empty list then
    // proves that none was started.
    std::vector<std::vector<std::string>> programs = {};  // started: the program, then its arguments
  };
  const std::string web = GetText(3205);
  const Case cases[] = {
      {"web address, agreed", "see http://example.com/a", {1}, LinkAction::kOpened, {"http://example.com/a"}, {web}},
      {"web address, declined", "www.example.com.", {2}, LinkAction::kDeclined, {}, {web}},
      {"e-mail opens a new message", "anna@example.com.", {}, LinkAction::kOpened,
       {"mailto:anna@example.com?Subject=%20&Body="}, {}},
      {"e-mail with header fields", "anna@example.com?cc=boss@example.com&body=x", {}, LinkAction::kRefused, {},
       {GetText(3204)}},
      {"e-mail with two at signs", "anna@b@example.com", {}, LinkAction::kRefused, {}, {GetText(3204)}},
      {"document, agreed", "\"" + letter + "\"", {1}, LinkAction::kOpened, {platform::FileUrl(letter)}, {GetText(1989)}},
      {"document, declined", "\"" + letter + "\"", {2}, LinkAction::kDeclined, {}, {GetText(1989)}},
      {"program, agreed", program, {1}, LinkAction::kOpened, {}, {GetText(1988)}, {{program}}},
      {"program, declined", program, {2}, LinkAction::kDeclined, {}, {GetText(1988)}},
      {"program with parameters, agreed", program + " --all now", {1}, LinkAction::kOpened, {}, {GetText(1988)},
       {{program, "--all", "now"}}},
      // Signs a shell would act on are plain arguments: nothing runs but the program.
      {"program with shell signs", program + " ; rm -rf $HOME", {1}, LinkAction::kOpened, {}, {GetText(1988)},
       {{program, ";", "rm", "-rf", "$HOME"}}},
      {"macro outside the data directory", macro, {}, LinkAction::kRefused, {}, {GetText(3203)}},
      {"macro in the data directory", dataMacro, {}, LinkAction::kQueued, {}, {}},
      {"missing file", "C:\\missing\\file.txt", {}, LinkAction::kNone, {}, {}},
      {"nothing", "just words", {}, LinkAction::kNone, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record is emptied in place, since the recorder keeps writing to this same object.
    desktop = {};
    dialogs.clear();
    answers = c.answers;
    EXPECT_EQ(Launch(c.text), c.action);
    EXPECT_EQ(desktop.urls, c.urls);
    EXPECT_EQ(desktop.programs, c.programs);
    std::vector<std::string> questions;
    // A box holds the question, a line break and then the details, so cutting at the first CR LF
    // leaves the question. Without a line break, find gives npos and the whole text is kept.
    for (const std::string& d : dialogs) questions.push_back(d.substr(0, d.find("\r\n")));
    EXPECT_EQ(questions, c.questions);
    // An answer left over means that fewer boxes appeared than the row scripted.
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(macroFile, c.action == LinkAction::kQueued ? dataMacro : "");
  }

  // The question shows the whole command the program is started with.
  desktop = {};
  dialogs.clear();
  answers = {2};
  EXPECT_EQ(Launch(program + " \"two words\" --all"), LinkAction::kDeclined);
  ASSERT_EQ(dialogs.size(), 1u);
  // The quotes around the two words stay in the question, so the user sees the parameters as they
  // were written and not as split arguments.
  EXPECT_EQ(dialogs[0], GetText(1988) + "\r\n" + program + " \"two words\" --all");

  // A document named with parameters behind it opens, without them: the
  // desktop's program for it takes the file alone.
  const std::string report = Make("report.txt", false);
  desktop = {};
  dialogs.clear();
  answers = {1};
  EXPECT_EQ(Launch(report + " --print now"), LinkAction::kOpened);
  EXPECT_EQ(desktop.urls, std::vector<std::string>{platform::FileUrl(report)});
  EXPECT_TRUE(desktop.programs.empty());
  ASSERT_EQ(dialogs.size(), 1u);
  // The parameters are missing from the question too, so it names just what will be opened.
  EXPECT_EQ(dialogs[0], GetText(1989) + "\r\n" + report);
  // Paths outlives the fixture and TearDown does not reset it, so the directory is cleared here
  // for the tests that follow.
  Paths.DataDir.clear();
}

TEST_F(LinkText, PhoneNumbersGoToTheDialler) {
  // The dialler lambda captures nothing, so what it sees goes into statics. They keep their values
  // when the test is repeated in one process, hence the reset below.
  static int calls = 0;
  static bool requestSeen = false;
  static std::string textSeen;
  calls = 0;
  FormEntries.Dialler = [](const TDialRequest& request) {
    ++calls;
    requestSeen = request.Dial;
    textSeen = request.NumberText;
  };
  EXPECT_EQ(Launch("Call 555-1234 today."), LinkAction::kDialled);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(requestSeen);
  // The dialler gets the whole text, words included, with only the closing full stop removed.
  EXPECT_EQ(textSeen, "Call 555-1234 today");
  // Six digits with the default of seven: no number.
  EXPECT_EQ(Launch("Room 123456"), LinkAction::kNone);
  EXPECT_EQ(calls, 1);
  // An e-mail word of six characters or fewer goes on to the phone test.
  EXPECT_EQ(Launch("a@b.cd 555-1234"), LinkAction::kDialled);
  EXPECT_EQ(calls, 2);
}

TEST_F(LinkText, EmailAddresses) {
  // The address ends up inside a mailto link, where ? and & would begin further header fields and
  // %40 would decode to a second at sign. The last row has 65 characters before the at sign, one
  // over the 64 that the mail standards allow.
  const std::pair<std::string, bool> cases[] = {
      {"anna@example.com", true},
      {"anna.berg+office@mail.example.co.uk", true},
      {"o'brien@example.com", true},
      {"anna@example.com?cc=x@y.z", false},
      {"anna@example.com&body=x", false},
      {"anna%40x@example.com", false},
      {"\"anna\"@example.com", false},
      {"an na@example.com", false},
      {"anna@exa\rmple.com", false},
      {"@example.com", false},
      {"anna@", false},
      {"anna@.example.com", false},
      {"anna..b@example.com", false},
      {"a@b@example.com", false},
      {std::string(65, 'a') + "@example.com", false},
  };
  for (const auto& [address, plain] : cases) EXPECT_EQ(IsPlainEmailAddress(address), plain) << address;
}

// The pick of a memo text at a caret or selection: what it takes and which
// range it selects.
TEST(LinkPickTest, WordsPathsAndQuotedPhrases) {
  // start and length describe the range in the source text, line ends included, so length can
  // exceed the size of picked: "one", CR LF, "two" covers 8 characters but gives the 6 of
  // "onetwo".
  struct Case {
    std::string name;
    std::string text;
    int selStart, selLength;
    std::string picked;
    int start, length;
  };
  // The opening quote is at 5, "My" at 17 and "Letter.txt" at 20. Both selections must grow to the
  // same range: 24 characters of path plus two quotes, 26 from position 5.
  const std::string quoted = "open \"/home/anna/My Letter.txt\" today";
  const Case cases[] = {
      {"a double-clicked word with what follows it", "write to anna@example.com, then", 9, 4, "anna@example.com,", 9, 17},
      {"caret inside a word takes the rest of it", "call 555-1234 now", 7, 0, "5-1234", 7, 6},
      {"quoted path picked from a word inside it", quoted, 17, 2, "\"/home/anna/My Letter.txt\"", 5, 26},
      {"quoted path picked from its last word", quoted, 20, 10, "\"/home/anna/My Letter.txt\"", 5, 26},
      {"a quote before a blank opens no phrase", "say \" hello there", 6, 5, "hello", 6, 5},
      {"the pick stops at a line end", "line one\r\nsecond line", 5, 3, "one", 5, 3},
      {"a selection over a line end leaves it out", "one\r\ntwo three", 0, 8, "onetwo", 0, 8},
      {"the end of the text stops the pick", "see www.example.com", 4, 3, "www.example.com", 4, 15},
      {"a word double-clicked inside a path takes the whole path", "play /tmp/office/HELLO.DAM now", 6, 3,
       "/tmp/office/HELLO.DAM", 5, 21},
      {"a word double-clicked in a bracketed path takes the path to the closing bracket", "(see /a/b.txt)", 8, 1, "/a/b.txt)", 5, 9},
      {"a quoted phrase runs to its closing quote across a line end", "\"First\r\nSecond\" x", 1, 5,
       "\"FirstSecond\"", 0, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LinkPick p = PickLinkText(c.text, c.selStart, c.selLength);
    EXPECT_TRUE(p.Picked);
    EXPECT_EQ(p.Text, c.picked);
    EXPECT_EQ(p.Start, c.start);
    EXPECT_EQ(p.Length, c.length);
  }
  EXPECT_FALSE(PickLinkText("", 0, 0).Picked);
  // A long selection gives at most 254 characters.
  const std::string longText(400, 'x');
  // The text has no blank or line end to stop at, so only the cap can shorten the 300 selected
  // characters.
  EXPECT_EQ(PickLinkText(longText, 0, 300).Text.size(), 254u);
}

TEST_F(LinkText, MissingFilesDoNothing) {
  Launch("C:\\missing\\file.txt");
  // SetUp set this to 0, so the 2 comes from this launch; it is the only trace a missing file
  // leaves, as no box is shown.
  EXPECT_EQ(LastIOResult, 2);
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(desktop.urls.empty());
  EXPECT_TRUE(desktop.programs.empty());
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

TEST(LinkPickTest, AMemoPickSelectsThePickedRange) {
  auto* form = platform::CreateForm<platform::TForm>(nullptr);
  auto* memo = new platform::TMemo(form);
  memo->SetText("Letters:\r\nsee \"/home/anna/My Letter.txt\" today");
  memo->SetSelStart(25);  // "/My" inside the quoted path
  memo->SetSelLength(3);
  EXPECT_EQ(PickLinkTextFromMemo(memo), "\"/home/anna/My Letter.txt\"");
  // "Letters:" and CR LF take positions 0 to 9 and "see " 10 to 13, so the opening quote is at 14;
  // the selection moves back there from 25.
  EXPECT_EQ(memo->SelStart(), 14);
  EXPECT_EQ(memo->SelLength(), 26);
  // An empty memo picks nothing, whatever was picked before.
  memo->SetText("");
  EXPECT_EQ(PickLinkTextFromMemo(memo), "");
  // The memo was created with the form as its argument and is not deleted separately, so neither
  // pointer may be used after this.
  form->Free();
}

}  // namespace
}  // namespace calvenor
