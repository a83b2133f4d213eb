#include "core/linktext.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/clvdlg.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/desktop.h"
#include "tests/support/messageboxes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// Links acted on with message boxes answered from a script and the desktop's
// actions recorded.
class LinkText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    test::AnswerMessageBoxes(answers, dialogs, test::Unanswered::kDefaultButton);
    platform::RecordDesktopActions(&desktop);
    MinDialDigits = 7;
    RunAlarmMacro = 0;
    DialRequest = 0;
    LastIOResult = 0;
    program = Make("backup.sh", true);
    letter = Make("Letter to Anna.txt", false);
    macro = Make("START.DAM", false);
  }
  void TearDown() override {
    DialogHandler = nullptr;
    platform::RecordDesktopActions(nullptr);
    ShowPhoneDialer = nullptr;
  }
  std::string Make(const std::string& name, bool executable) {
    std::ofstream(dir / name) << "x\n";
    if (executable) fs::permissions(dir / name, fs::perms::owner_exec, fs::perm_options::add);
    return (dir / name).string();
  }
  void Launch(const std::string& text) {
    Work.WorkStr = text;
    LaunchLinkText();
  }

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
  const Case cases[] = {
      {"see http://example.com/a?b=1", LinkKind::kWebAddress, "http://example.com/a?b=1", ""},
      {"(www.example.com).", LinkKind::kWebAddress, "http://www.example.com", ""},
      {"HTTPS://Example.com/x", LinkKind::kWebAddress, "HTTPS://Example.com/x", ""},
      {"ftp://files.example.com", LinkKind::kNothing, "", ""},
      {"httpx://evil.example.com", LinkKind::kNothing, "", ""},
      {"mail anna@example.com,", LinkKind::kEmail, "mailto:anna@example.com?Subject=%20&Body=", ""},
      {"<a@b.c>", LinkKind::kNothing, "", ""},  // six characters or fewer: no address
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
    const bool isFile = c.kind == LinkKind::kDocument || c.kind == LinkKind::kProgram ||
                        c.kind == LinkKind::kMacroFile || c.kind == LinkKind::kMissingFile;
    EXPECT_EQ(isFile ? t.File : t.Address, c.target) << c.text;
    EXPECT_EQ(t.Parameters, c.parameters) << c.text;
  }
}

TEST_F(LinkText, AddressesOpenAtOnce) {
  Launch("see http://example.com/a");
  Launch("anna@example.com.");
  EXPECT_TRUE(dialogs.empty());
  EXPECT_EQ(desktop.urls,
            (std::vector<std::string>{"http://example.com/a", "mailto:anna@example.com?Subject=%20&Body="}));
  EXPECT_TRUE(desktop.programs.empty());
}

TEST_F(LinkText, PhoneNumbersGoToTheDialler) {
  static int calls = 0;
  static uint8_t requestSeen = 0;
  static std::string textSeen;
  calls = 0;
  ShowPhoneDialer = [] {
    ++calls;
    requestSeen = DialRequest;
    textSeen = Work.WorkStr.str();
  };
  Launch("Call 555-1234 today.");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(requestSeen, 1);
  EXPECT_EQ(textSeen, "Call 555-1234 today");
  EXPECT_EQ(DialRequest, 0);
  Launch("Room 12345");
  EXPECT_EQ(calls, 1);
}

TEST_F(LinkText, FilesOpenOrStartOnlyWhenTheUserAgrees) {
  answers = {2, 2};
  Launch("\"" + letter + "\"");
  Launch(program + " --all");
  EXPECT_EQ(LastIOResult, 5);
  EXPECT_TRUE(desktop.urls.empty());
  EXPECT_TRUE(desktop.programs.empty());
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0], GetText(1989) + "\r\n" + letter);
  EXPECT_EQ(dialogs[1], GetText(1988) + "\r\n" + program + " --all");

  answers = {1, 1};
  Launch("\"" + letter + "\"");
  Launch(program + " --all");
  EXPECT_GT(LastIOResult, 32);
  EXPECT_EQ(desktop.urls, std::vector<std::string>{platform::FileUrl(letter)});
  ASSERT_EQ(desktop.programs.size(), 1u);
  EXPECT_EQ(desktop.programs[0], (std::vector<std::string>{program, "--all"}));
}

TEST_F(LinkText, MacroFilesAreQueuedAndMissingFilesDoNothing) {
  Launch(macro);
  EXPECT_EQ(RunAlarmMacro, 1);
  EXPECT_EQ(Work.WorkStr2.str(), macro);
  Launch("C:\\missing\\file.txt");
  EXPECT_EQ(LastIOResult, 2);
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(desktop.urls.empty());
  EXPECT_TRUE(desktop.programs.empty());
}

}  // namespace
}  // namespace calvenor
