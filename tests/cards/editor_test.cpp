/*
 * Opens the format-file editor on files in a temporary directory and drives it as a user would,
 * with clicks, keys and edited text. It then compares the bytes left on disk with what should have
 * been saved. RunEditor queues the work for the form and the answers for further dialogs first,
 * and starts the editor afterwards, so the queued steps run while the editor is open. Questions
 * and error messages go to a handler that keeps their text and gives a chosen answer. The page
 * layout and the table of file kinds are also checked by direct calls, without a window.
 */
#include "cards/editor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "platform/clipboard.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "tests/support/childprocess.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using platform::TForm;

using test::RunCommand;

class FormatEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    // The expected captions and filters below are built with GetText, so the texts have to be
    // loaded before a test body runs.
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    Paths = TPathTable{};
    Paths.DataDir = dir_.str();
    // These tables are global and outlive a test. Resetting them here keeps a setting such as
    // ReadOnlyUser, which one test turns on, from reaching the next.
    State = TStartupState{};
    Switches = TSwitchFlags{};
    PersonalConfig = TPersonalConfig{};
    MainConfig = TMainConfig{};
    MainConfig.EmployeeInitials[0] = "AB";
    MainConfig.EmployeeNames[0] = "Alice Brown";
    MainConfig.EmployeeInitials[1] = "CD";
    MainConfig.EmployeeNames[1] = "Carl Dunn";
    MainConfig.MainUserInitials = "AB";
    // The handler reads answer_ when a question comes up, not when it is installed, so a test can
    // change its answer between two questions of one run.
    DialogHandler = [this](std::string_view text, int, std::string_view, std::string_view, std::string_view, int) {
      dialogs_.emplace_back(text);
      return answer_;
    };
  }
  // The handler captures this fixture, so it must be gone before the fixture is destroyed; a later
  // dialog would otherwise write to a dead dialogs_.
  void TearDown() override { DialogHandler = nullptr; }

  // Opens the editor on `file` and runs `work` while it is shown.
  void RunEditor(const fs::path& file, char kind, int noteMode, std::function<void(TEditForm&)> work,
                 std::function<void(test::TestUi&)> more = {}) {
    // The form's work is queued before the answers that `more` adds, in the order the dialogs come
    // up: first the editor, then a save or print dialog opened from it. Nothing may be left
    // pending afterwards, so a dialog that was expected but never opened fails the test.
    test::TestUi ui;
    ui.Form("TEditForm", [work](TForm& f) { work(static_cast<TEditForm&>(f)); });
    if (more) more(ui);
    RunFormatFileEditor(file.string(), kind, noteMode, 2);
    EXPECT_EQ(ui.Pending(), 0u);
    shown_ = ui.Shown();
  }
  // Calls the editor's key handler directly, so the memo itself does not act on the key. A test
  // that needs the memo's own effect has to produce it separately, as the cut test does.
  static void Key(TEditForm& f, uint16_t key, platform::TShiftState shift = {}) { f.EditKeyDown(f.EditBox, key, shift); }

  test::TempDir dir_;
  std::vector<std::string> dialogs_;
  // 1 answers Yes and 2 answers No.
  int answer_ = 1;
  std::vector<platform::ShownDialog> shown_;
};

TEST_F(FormatEditorTest, SaveFiltersAndExtensionsByKind) {
  struct Case {
    char kind;
    std::string filter;
    std::string ext;
    int help;
  } cases[] = {
      {'L', GetText(3162) + " (*.DAR)|*.DAR|", "DAR", 685}, {'M', GetText(1751) + " (*.DAM)|*.DAM|", "DAM", 690},
      {'C', GetText(1256) + " (CHECK.DAK)|CHECK.DAK|", "DAK", 685}, {'G', GetText(1257) + " (*.DAL)|*.DAL|", "DAL", 685},
      {'S', GetText(1258) + " (*.DAS)|*.DAS|", "DAS", 685}, {'B', GetText(1259) + " (*.DAB)|*.DAB|", "DAB", 685},
  };
  // The kind is added to each message because all six cases run through the same three checks.
  for (const Case& c : cases) {
    const TEditorFileKind k = EditorFileKind(c.kind, 0);
    EXPECT_EQ(k.Filter, c.filter) << c.kind;
    EXPECT_EQ(k.DefaultExt, c.ext) << c.kind;
    EXPECT_EQ(k.HelpContext, c.help) << c.kind;
  }
  // Letters are named as letters, not as the pictures of a screen image.
  EXPECT_EQ(EditorFileKind('L', 0).Filter.rfind(GetText(1255), 0), std::string::npos);
  // The second argument changes what L means: with 0 it is a letter template (DAR), with 1 a note
  // (DAN), and with 2, a note of someone else, there is no save filter at all.
  EXPECT_EQ(EditorFileKind('L', 1).DefaultExt, "DAN");
  EXPECT_EQ(EditorFileKind('L', 2).Filter, "");
}

// CHECK.DAK with the kind C: OK shows the save dialog offering only
// CHECK.DAK, and the file is written.
TEST_F(FormatEditorTest, ChequeFormatIsSavedThroughTheDialog) {
  const fs::path file = dir_ / "CHECK.DAK";
  test::WriteFile(file, "\r\n|TOP 100\r\n\r\n~D\r\n");
  RunEditor(file, 'C', 0, [](TEditForm& f) {
    // The four lines are an empty one, |TOP 100, another empty one and ~D. The CR LF after ~D ends
    // that line and does not begin a fifth.
    EXPECT_EQ(f.EditBox->Lines()->Count(), 4);  // empty lines too
    EXPECT_FALSE(f.NewFile());
    EXPECT_EQ(f.Caption(), (fs::path(f.FilePath)).string());
    f.EditBox->Lines()->Add("~H");
    f.OKbtn->Click();
    EXPECT_EQ(f.SaveDialog1->DefaultExt(), "DAK");
    EXPECT_EQ(f.SaveDialog1->InitialDir(), Paths.DataDir.str());
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  }, [&](test::TestUi& ui) { ui.SaveFile(file.string()); });
  bool sawDialog = false;
  // shown_ can hold other dialogs besides the save dialog, so they are passed over by kind. The
  // flag makes the test fail if no save dialog came up, since the loop would then check nothing.
  for (const auto& d : shown_) {
    if (d.Kind != platform::DialogKind::SaveFile) continue;
    sawDialog = true;
    ASSERT_FALSE(d.Choices.empty());
    EXPECT_NE(d.Choices[0].find("CHECK.DAK"), std::string::npos) << d.Describe();
  }
  EXPECT_TRUE(sawDialog);
  EXPECT_EQ(test::ReadFile(file), "\r\n|TOP 100\r\n\r\n~D\r\n~H\r\n");
}

TEST_F(FormatEditorTest, CancellingTheSaveDialogKeepsTheEditorOpenAndWritesNothing) {
  const fs::path file = dir_ / "LETTER.DAR";
  test::WriteFile(file, "Dear ~D\r\n");
  RunEditor(file, 'L', 0, [](TEditForm& f) {
    f.EditBox->Lines()->Add("more");
    f.OKbtn->Click();
    // The empty file name queued below stands for Cancel. The result has to stay mrNone, because
    // another value would close the editor and lose the added line.
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    f.FileSave->Click();  // Save writes at once
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  }, [](test::TestUi& ui) { ui.SaveFile(""); });
  EXPECT_EQ(test::ReadFile(file), "Dear ~D\r\nmore\r\n");
}

// Text typed at the end of a loaded file goes on a line of its own, and an
// empty last line of the file stays.
TEST_F(FormatEditorTest, TextTypedAtTheEndOfALoadedFileIsALineOfItsOwn) {
  struct Case {
    std::string held, saved;
  };
  // The first two texts end with CR LF, so their end is already the start of a new line. The third
  // has no line end, so the typed words join its last line, and saving adds the CR LF that was
  // absent.
  for (const Case& c : {Case{"Bill for ~D\r\nTotal due ~8\r\n", "Bill for ~D\r\nTotal due ~8\r\nThank you\r\n"},
                        Case{"Dear ~D\r\n\r\n", "Dear ~D\r\n\r\nThank you\r\n"},
                        Case{"Dear ~D", "Dear ~DThank you\r\n"}}) {
    SCOPED_TRACE(c.held);
    const fs::path file = dir_ / "BILFMT1.DAB";
    test::WriteFile(file, c.held);
    RunEditor(file, 'B', 0, [](TEditForm& f) {
      f.EditBox->SetSelStart(int(f.EditBox->GetText().size()));  // Ctrl+End
      f.EditBox->SetSelText("Thank you");
      f.FileSave->Click();
    });
    EXPECT_EQ(test::ReadFile(file), c.saved);
  }
}

TEST_F(FormatEditorTest, EscAfterTypingAsksBeforeDiscarding) {
  const fs::path file = dir_ / "LETTER.DAR";
  test::WriteFile(file, "Dear ~D\r\n");
  RunEditor(file, 'L', 0, [this](TEditForm& f) {
    EXPECT_FALSE(f.FieldEdited);
    f.EditBox->SetText("changed");
    Key(f, 'X');
    // The first Esc is answered No and the second Yes, which gives the two recorded questions
    // counted below. The file must keep its old text after both.
    answer_ = 2;  // No: stay
    Key(f, platform::VK_ESCAPE);
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    answer_ = 1;  // Yes: close without saving
    Key(f, platform::VK_ESCAPE);
    EXPECT_EQ(f.ModalResult(), platform::mrCancel);
  });
  ASSERT_EQ(dialogs_.size(), 2u);
  EXPECT_EQ(dialogs_[0], GetText(1024));
  EXPECT_EQ(test::ReadFile(file), "Dear ~D\r\n");
}

TEST_F(FormatEditorTest, CutThroughShiftDeleteIsUndoneAndRedoneByAltBackspace) {
  const fs::path file = dir_ / "MACRO.DAM";
  test::WriteFile(file, "abcdef\r\n");
  RunEditor(file, 'M', 0, [](TEditForm& f) {
    f.EditBox->SetSelStart(2);
    f.EditBox->SetSelLength(3);
    Key(f, platform::VK_DELETE, platform::TShiftState{platform::ssShift});
    // The selection starts at 2 and covers the three characters cde. The editor notes the place
    // and a negative length for text taken out, and it has to do so at the key press, before the
    // memo removes the text.
    EXPECT_EQ(f.UndoStart(), 2);
    EXPECT_EQ(f.UndoLength(), -3);
    f.EditBox->CutToClipboard();  // what the memo does with the key
    EXPECT_EQ(f.EditBox->Lines()->Strings(0), "abf");
    Key(f, platform::VK_BACK, platform::TShiftState{platform::ssAlt});
    EXPECT_EQ(f.EditBox->Lines()->Strings(0), "abcdef");
    // There is one step to go back to, so a second Alt+Backspace undoes the undo and the cut is
    // made again.
    Key(f, platform::VK_BACK, platform::TShiftState{platform::ssAlt});
    EXPECT_EQ(f.EditBox->Lines()->Strings(0), "abf");
    // A paste from the menu is undone the same way.
    platform::SetClipboardText("XY");
    // The caret goes to the start with nothing selected, so the paste inserts XY and replaces no
    // text.
    f.EditBox->SetSelStart(0);
    f.EditBox->SetSelLength(0);
    f.EditPaste->Click();
    EXPECT_EQ(f.EditBox->Lines()->Strings(0), "XYabf");
    Key(f, platform::VK_BACK, platform::TShiftState{platform::ssAlt});
    EXPECT_EQ(f.EditBox->Lines()->Strings(0), "abf");
    f.SetModalResult(platform::mrCancel);
  });
}

TEST_F(FormatEditorTest, PrintedLinesStartANewPageAtAFormFeedAndWhenThePageIsFull) {
  std::vector<std::string> lines = {"1", "2", "3", "4", "\f5", "6"};
  const auto laid = LayOutPrintedText(lines, 60);
  ASSERT_EQ(laid.size(), 6u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(laid[size_t(i)].Page, 1);
    EXPECT_EQ(laid[size_t(i)].Row, i);
  }
  EXPECT_EQ(laid[4].Page, 2);
  // Rows count from 0 on the first page but from 1 on a page begun by a break. The form feed
  // itself is taken off the printed text.
  EXPECT_EQ(laid[4].Row, 1);
  EXPECT_EQ(laid[4].Text, "5");
  EXPECT_EQ(laid[5].Row, 2);
  std::vector<std::string> many(130, "line");
  const auto full = LayOutPrintedText(many, 60);
  EXPECT_EQ(full[59].Page, 1);
  EXPECT_EQ(full[60].Page, 2);
  EXPECT_EQ(full[60].Row, 1);
  // Page 1 takes 60 lines, rows 0 to 59. Page 2 begins at row 1 and so takes 59, the indexes 60 to
  // 118, which puts index 119 on page 3.
  EXPECT_EQ(full[119].Page, 3);
  EXPECT_EQ(full.back().Page, 3);
}

TEST_F(FormatEditorTest, ANoteIsPrintedOnAsManyPagesAsItNeeds) {
  if (RunCommand("command -v pdfinfo").empty()) GTEST_SKIP() << "pdfinfo is not installed";
  const fs::path note = dir_ / "CD.DAN";
  std::string text;
  for (int i = 1; i <= 130; ++i) text += "Note line " + std::to_string(i) + "\r\n";
  test::WriteFile(note, text);
  const std::string pdf = (dir_ / "NOTE.PDF").string();
  platform::Printer()->SetOutputFile(pdf);
  RunEditor(note, 'L', 1, [](TEditForm& f) {
    EXPECT_TRUE(f.FilePrint->Visible());
    f.FilePrint->Click();
    f.SetModalResult(platform::mrCancel);
  }, [](test::TestUi& ui) { ui.Print(true); });
  const std::string info = RunCommand("pdfinfo '" + pdf + "' 2>&1");
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  // The 6 skips the word Pages: and atoi passes over the blanks after it. The 130 lines need three
  // pages, as in the layout test above.
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 3) << info;
  const std::string printed = RunCommand("pdftotext '" + pdf + "' - 2>/dev/null");
  EXPECT_NE(printed.find("Note line 130"), std::string::npos);
}

TEST_F(FormatEditorTest, ANoteOfAnotherEmployeeIsReadOnly) {
  const fs::path note = dir_ / "CD.DAN";
  test::WriteFile(note, "Back at three\r\n");
  RunEditor(note, 'L', 2, [](TEditForm& f) {
    EXPECT_TRUE(f.EditBox->ReadOnly());
    EXPECT_FALSE(f.CancelBtn->Visible());
    EXPECT_EQ(f.OKbtn->Caption(), GetText(344));
    EXPECT_FALSE(f.FileSave->Enabled());
    EXPECT_FALSE(f.FileSaveAs->Enabled());
    EXPECT_FALSE(f.EditCut->Enabled());
    EXPECT_FALSE(f.EditPaste->Enabled());
    EXPECT_FALSE(f.EditorHelp->Visible());
    // The note's file name, CD, selects the employee named in the caption, while AB is the main
    // user set in SetUp.
    EXPECT_EQ(f.Caption(), "Carl Dunn " + GetText(1797) + GetText(1798) + "CD " + GetText(27) + " AB)");
    // The form is marked as edited by force, to show that OK on a read-only note still closes
    // without a question and leaves the file alone.
    f.FieldEdited = true;
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  });
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_EQ(test::ReadFile(note), "Back at three\r\n");
}

TEST_F(FormatEditorTest, AFailedSaveKeepsTheEditorOpen) {
  // The folder is never created, so the note cannot be written and the save has to fail.
  const fs::path note = dir_ / "NOFOLDER" / "AB.DAN";
  RunEditor(note, 'L', 1, [this](TEditForm& f) {
    EXPECT_TRUE(f.NewFile());
    f.EditBox->Lines()->Add("text to keep");
    f.OKbtn->Click();  // a note is saved at once
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_NE(dialogs_[0].find("EEDIT2"), std::string::npos);
    EXPECT_EQ(f.EditBox->Lines()->Strings(0), "text to keep");
    f.SetModalResult(platform::mrCancel);
  });
}

TEST_F(FormatEditorTest, ANewFileIsCreatedAndViewOnlyUseNeverWrites) {
  const fs::path file = dir_ / "NEW.DAR";
  RunEditor(file, 'L', 0, [](TEditForm& f) {
    EXPECT_TRUE(f.NewFile());
    f.EditBox->Lines()->Add("Dear ~D");
    f.FileSave->Click();
  });
  EXPECT_EQ(test::ReadFile(file), "Dear ~D\r\n");
  Switches.ReadOnlyUser = true;
  RunEditor(file, 'L', 0, [](TEditForm& f) {
    f.EditBox->Lines()->Add("changed");
    f.FileSave->Click();
    // For a view-only user Save still closes with mrOk although nothing is written, so the result
    // alone does not tell whether the file changed.
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  });
  EXPECT_EQ(test::ReadFile(file), "Dear ~D\r\n");
}

TEST_F(FormatEditorTest, Picture) {
  const fs::path file = dir_ / "LETTER.DAR";
  test::WriteFile(file, "|TOP 300\r\n|LEFTMARGIN 200\r\n~M\r\n\r\n~D\r\n~E\r\n~F\r\n~H\r\n\r\nDear ~B,\r\n\r\n"
                        "your balance with us is ~J.\r\n|IF-EMA\r\nWe will write to ~j.\r\n|ENDIF|\r\n\r\n"
                        "Yours sincerely,\r\n~?\r\n");
  // The desk size and colours are set before the editor opens, since SetUp has put both tables
  // back to their defaults. The test checks that an image was written, not how it looks.
  State.DeskWidth = 800;
  State.DeskHeight = 560;
  PersonalConfig.BackColor = 0xC0C0C0;         // the window
  PersonalConfig.DailyDetailColor = 0xF0FFFF;  // the memo
  const std::string png = test::TestImagePath("format-file-editor.png").string();
  RunEditor(file, 'L', 0, [&](TEditForm& f) {
    EXPECT_TRUE(f.SaveFormImage(png));
    f.SetModalResult(platform::mrCancel);
  });
  EXPECT_TRUE(fs::exists(png));
}

}  // namespace
}  // namespace calvenor
