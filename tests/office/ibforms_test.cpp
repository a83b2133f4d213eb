// The text database's list window and record editor as a user works them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/entries.h"
#include "core/locks.h"
#include "office/ibwindow.h"
#include "office/ibedit.h"
#include "platform/clipboard.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "tests/office/ibasetest.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

using platform::TForm;
using test::TestRecord;

class InfobaseForms : public test::InfobaseTest {
 protected:
  static Tinfobase& ListOf(TForm& f) { return static_cast<Tinfobase&>(f); }
  static TIBeditForm& EditorOf(TForm& f) { return static_cast<TIBeditForm&>(f); }
  // Selects exactly the line of record n.
  static void SelectRecord(Tinfobase& list, int32_t n) {
    for (int i = 0; i < list.List->Count(); ++i) list.List->SetSelected(i, list.LineRecord(i) == n);
    for (int i = 0; i < list.List->Count(); ++i)
      if (list.LineRecord(i) == n) list.List->SetItemIndex(i);
  }
  static void Key(TForm& f, uint16_t key, platform::TShiftState shift = {}) {
    if (f.OnKeyDown) f.OnKeyDown(&f, key, shift);
  }
  // Types a record into the editor and saves it with OK.
  static void Fill(TIBeditForm& e, const std::vector<std::string>& fields, const std::string& memo = "") {
    for (size_t i = 0; i < fields.size(); ++i) e.Edits[i]->SetText(fields[i]);
    if (!memo.empty()) e.List->SetText(memo);
    e.OKbtn->Click();
  }
  std::string BoxesText() const {
    std::string all;
    for (const std::string& b : boxes_) all += b + "\n";
    return all;
  }
};

TEST_F(InfobaseForms, ADatabaseMadeFilledEditedTaggedCompactedAndPrinted) {
  const std::string db = DbPath("STAFF.DAX");
  std::string longMemo;
  for (int i = 1; i <= 25; ++i) longMemo += (i > 1 ? "\r\n" : "") + std::string("memo ") + std::to_string(i);
  const std::string pdf = (data_.path() / "list.pdf").string();
  platform::Printer()->SetOutputFile(pdf);

  test::TestUi ui;
  ui.Form("Tinfobase", [&](TForm& f) {
    Tinfobase& list = ListOf(f);
    EXPECT_TRUE(list.NewDatabase());
    EXPECT_EQ(list.Sections()[0].Text, GetText(1558) + "1");
    EXPECT_NE(BoxesText().find(GetText(1580)), std::string::npos) << "the new-database notice";
    // The first new record makes the file and opens the heading editor.
    list.NewBtn->Click();
    EXPECT_FALSE(list.NewDatabase());
    EXPECT_EQ(list.Sections()[0].Text, "Name");
    EXPECT_EQ(list.Sections()[1].Text, "Phone");
    list.NewBtn->Click();
    list.NewBtn->Click();
    ASSERT_EQ(list.List->Count(), 3);
    EXPECT_EQ(list.LineRecord(0), 2) << "sorted by name: Adams, Baker, Clark";
    EXPECT_EQ(list.List->Items()->Strings(0).substr(0, 5), "Adams");
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("text-database-list.png").string()));
    // Edit Baker.
    SelectRecord(list, 1);
    uint16_t enter = platform::VK_RETURN;
    list.ListKeyDown(list.List, enter, {});
    // Tag Clark with Del, see it in the tagged view, delete the tagged records.
    SelectRecord(list, 3);
    uint16_t del = platform::VK_DELETE;
    list.ListKeyDown(list.List, del, {});
    EXPECT_EQ(list.List->Count(), 2);
    list.viewDelete->Click();
    ASSERT_EQ(list.List->Count(), 3);
    EXPECT_EQ(list.List->Items()->Strings(2).substr(0, 6), PadStr(GetText(247), 6));
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("text-database-tagged.png").string()));
    list.viewNonDelete->Click();
    list.fileDelete->Click();
    EXPECT_NE(BoxesText().find(GetText(1575)), std::string::npos);
    ASSERT_EQ(list.List->Count(), 2);
    // Totals of the phone column... the names are no numbers, the phones are.
    uint16_t t = 'T';
    list.ListKeyDown(list.List, t, {platform::ssCtrl});
    ASSERT_EQ(list.List->Count(), 3);
    EXPECT_EQ(list.LineRecord(2), 0) << "the totals line";
    list.ListKeyDown(list.List, t, {platform::ssCtrl});
    // Print the whole list.
    list.FilePrintList->Click();
    list.SetModalResult(platform::mrCancel);
  });
  // The heading editor: headings with a mask, the notes heading in the memo.
  ui.Form("TIBeditForm", [&](TForm& f) {
    TIBeditForm& e = EditorOf(f);
    EXPECT_EQ(e.Caption(), GetText(250) + " 0");
    EXPECT_EQ(f.ActiveControl(), e.Edits[0]) << "the keyboard in the first box";
    EXPECT_FALSE(e.deleteBox->Visible());
    EXPECT_EQ(e.Edits[0]->GetText(), GetText(1558) + " 1");
    for (platform::TMaskEdit* box : e.Edits) box->SetText("");
    e.Edits[0]->SetText("Name");
    e.Edits[1]->SetText("Phone{(999) 000-0000}");
    EXPECT_EQ(e.Labels[1]->Caption(), "Phone") << "the label follows the typing";
    e.List->SetText("Notes");
    // The help beside the notes' headings covers none of them.
    ASSERT_TRUE(e.Memo1->Visible());
    EXPECT_TRUE(e.Memo1->Left() >= e.List->Left() + e.List->Width() || e.Memo1->Top() >= e.List->Top() + e.List->Height())
        << "help " << e.Memo1->Left() << "," << e.Memo1->Top() << " notes " << e.List->Left() << "," << e.List->Top() << " "
        << e.List->Width() << "x" << e.List->Height();
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("text-database-headings.png").string()));
    e.OKbtn->Click();
  });
  ui.Form("TIBeditForm", [&](TForm& f) {
    TIBeditForm& e = EditorOf(f);
    EXPECT_TRUE(e.Edits[0]->Visible());
    EXPECT_EQ(f.ActiveControl(), e.Edits[0]) << "what is typed at once is the new record's";
    EXPECT_FALSE(e.Edits[2]->Visible()) << "no heading, no box";
    EXPECT_EQ(e.Edits[1]->EditMask(), "(999) 000-0000;1;_");
    Fill(e, {"Baker", "5551234567"}, longMemo);
  });
  ui.Form("TIBeditForm", [&](TForm& f) { Fill(EditorOf(f), {"Adams", "5550000001"}); });
  ui.Form("TIBeditForm", [&](TForm& f) {
    TIBeditForm& e = EditorOf(f);
    e.Edits[0]->SetText("Clark");
    e.List->SetText("third");
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("text-database-editor.png").string()));
    e.OKbtn->Click();
  });
  // Editing Baker: the whole memo came back from the note file.
  ui.Form("TIBeditForm", [&](TForm& f) {
    TIBeditForm& e = EditorOf(f);
    EXPECT_EQ(e.Edits[0]->GetText(), "Baker");
    EXPECT_EQ(SplitTextLines(e.List->GetText()).size(), 25u);
    e.Edits[0]->SetText("Baker Jr");
    e.OKbtn->Click();
  });
  ui.Print(true);
  ShowInfobase(db);
  EXPECT_EQ(ui.Pending(), 0u);

  // The files read back.
  ASSERT_EQ(InfobaseRecordCount(db), 3);
  const TInfobaseRecord header = Read(db, 0);
  EXPECT_EQ(header.Field(2).str(), "Phone{(999) 000-0000}");
  EXPECT_EQ(header.ColumnWidths[1], (21 + 3) * 8);
  EXPECT_EQ(header.ColumnWidths[2], 0);
  const TInfobaseRecord baker = Read(db, 1), adams = Read(db, 2);
  EXPECT_EQ(baker.Field(1).str(), "Baker Jr");
  EXPECT_EQ(baker.Field(2).str(), "(555) 123-4567") << "the mask's literals are saved";
  EXPECT_EQ(baker.Field(29).str(), "memo 19");
  EXPECT_EQ(baker.Owner.str(), "ABC");
  std::vector<std::string> note;
  ASSERT_TRUE(ReadInfobaseNote(baker.NoteName.view(), note));
  EXPECT_EQ(note.size(), 25u);
  EXPECT_EQ(adams.Field(1).str(), "Adams");
  EXPECT_EQ(adams.NoteName.str(), "");
  EXPECT_FALSE(header.NoteName.empty()) << "the headings memo has its note too";
  EXPECT_EQ(NoteFiles().size(), 2u) << "the headings and Baker; Clark's note went with Clark";
  EXPECT_TRUE(platform::FileExists(pdf));
}

TEST_F(InfobaseForms, AnEditorKeepsItsChangesWhenTheSaveIsRefused) {
  MakeDatabase(DbPath(), Header({"Name"}), {TestRecord({"Smith"}), TestRecord({"Jones"})});
  struct GiveUp : LockWaitUi {
    void Flash(std::string_view, int) override {}
    void PumpEvents() override {}
    char TakeAnswer() override { return kEscKey; }
    bool QuitRequested() override { return false; }
    void Pause(int) override {}
  } giveUp;
  test::TestUi ui;
  ui.Form("Tinfobase", [&](TForm& f) {
    Tinfobase& list = ListOf(f);
    SelectRecord(list, 2);
    list.ListDblClick(list.List);
    list.SetModalResult(platform::mrCancel);
  });
  ui.Form("TIBeditForm", [&](TForm& f) {
    TIBeditForm& e = EditorOf(f);
    e.Edits[0]->SetText("Jones-Smith");
    HoldLockElsewhere(InfobaseLockName(DbPath()), "IBES");
    SetLockWaitUi(&giveUp);
    e.OKbtn->Click();
    SetLockWaitUi(nullptr);
    EXPECT_EQ(boxes_.back(), GetText(2360));
    EXPECT_EQ(f.ModalResult(), platform::mrNone) << "the editor stays open";
    EXPECT_EQ(e.Edits[0]->GetText(), "Jones-Smith");
    // Closing the changed record asks; No keeps it open.
    answers_.push_back(2);
    bool canClose = true;
    f.OnCloseQuery(&f, canClose);
    EXPECT_EQ(boxes_.back(), GetText(28));
    EXPECT_FALSE(canClose);
    // The other station lets go; saving now works.
    std::filesystem::remove(LockFilePath(InfobaseLockName(DbPath())));
    e.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  });
  ShowInfobase(DbPath());
  EXPECT_EQ(Read(DbPath(), 2).Field(1).str(), "Jones-Smith");
}

// Backspace, Delete, Space and a character change the record (closing it
// then asks); a function key without a command of its own does not.
TEST_F(InfobaseForms, KeysThatChangeTheRecord) {
  MakeDatabase(DbPath(), Header({"Name", "", "", "", "", "", "", "", "", "", "Notes"}),
               {TestRecord({"Smith"}, 0, 0, "ABC", "", "")});
  struct Case {
    const char* name;
    uint16_t key;
    bool changes;
  };
  for (const Case& c : {Case{"Backspace", platform::VK_BACK, true}, Case{"Delete", platform::VK_DELETE, true},
                        Case{"Space", platform::VK_SPACE, true}, Case{"a comma", platform::VK_OEM_COMMA, true},
                        Case{"F2", platform::VK_F2, false}}) {
    SCOPED_TRACE(c.name);
    test::TestUi ui;
    ui.Form("Tinfobase", [&](TForm& f) {
      Tinfobase& list = ListOf(f);
      SelectRecord(list, 1);
      list.ListDblClick(list.List);
      list.SetModalResult(platform::mrCancel);
    });
    ui.Form("TIBeditForm", [&](TForm& f) {
      TIBeditForm& e = EditorOf(f);
      e.Edits[0]->SetFocus();
      EXPECT_FALSE(e.EditorChanged());
      Key(f, c.key);
      EXPECT_EQ(e.EditorChanged(), c.changes);
      if (c.changes) answers_.push_back(1);  // closing a changed record asks
      f.SetModalResult(platform::mrCancel);
    });
    ShowInfobase(DbPath());
  }
}

TEST_F(InfobaseForms, PagingSavesOnlyAChangedRecordAndRefusesAnotherStationsChange) {
  MakeDatabase(DbPath(), Header({"Name", "Phone"}),
               {TestRecord({"Adams", "1"}), TestRecord({"Baker", "2"}), TestRecord({"Clark", "3"})});
  test::TestUi ui;
  ui.Form("Tinfobase", [&](TForm& f) {
    Tinfobase& list = ListOf(f);
    SelectRecord(list, 1);
    list.OldBtn->Click();
    list.SetModalResult(platform::mrCancel);
  });
  ui.Form("TIBeditForm", [&](TForm& f) {
    TIBeditForm& e = EditorOf(f);
    EXPECT_EQ(e.Edits[0]->GetText(), "Adams");
    // Another station changes Baker and Clark meanwhile.
    TInfobaseRecord baker = Read(DbPath(), 2);
    baker.Field(2) = "theirs";
    ASSERT_TRUE(WriteInfobaseRecord(DbPath(), 2, baker).ok());
    // Unchanged Adams: paging writes nothing and shows Baker as it is now.
    Key(f, platform::VK_NEXT);
    EXPECT_EQ(e.Edits[0]->GetText(), "Baker");
    EXPECT_EQ(e.Edits[1]->GetText(), "theirs");
    TInfobaseRecord clark = Read(DbPath(), 3);
    clark.Field(2) = "theirs too";
    ASSERT_TRUE(WriteInfobaseRecord(DbPath(), 3, clark).ok());
    Key(f, platform::VK_NEXT);
    // Clark changed after it was shown? No: it is shown now, as it is.
    EXPECT_EQ(e.Edits[1]->GetText(), "theirs too");
    e.Edits[1]->SetText("mine");
    // Another station saves Clark while it is open here: the page-down save is refused.
    clark.Field(1) = "Clark Ltd";
    ASSERT_TRUE(WriteInfobaseRecord(DbPath(), 3, clark).ok());
    Key(f, platform::VK_NEXT);
    EXPECT_EQ(boxes_.back(), GetText(2361));
    EXPECT_EQ(e.Edits[0]->GetText(), "Clark Ltd") << "shown again as it is now";
    // The last line: Page Down saves and shows the same record again.
    e.Edits[1]->SetText("mine");
    Key(f, platform::VK_NEXT);
    EXPECT_EQ(e.Edits[0]->GetText(), "Clark Ltd");
    f.SetModalResult(platform::mrCancel);
  });
  ShowInfobase(DbPath());
  EXPECT_EQ(Read(DbPath(), 1).Field(2).str(), "1");
  EXPECT_EQ(Read(DbPath(), 2).Field(2).str(), "theirs");
  EXPECT_EQ(Read(DbPath(), 3).Field(1).str(), "Clark Ltd");
  EXPECT_EQ(Read(DbPath(), 3).Field(2).str(), "mine");
}

TEST_F(InfobaseForms, PasteAndCutInTheMemoAreUndoneWithAltBackspace) {
  MakeDatabase(DbPath(), Header({"Name", "", "", "", "", "", "", "", "", "", "Notes"}), {TestRecord({"Smith"})});
  test::TestUi ui;
  ui.Form("Tinfobase", [&](TForm& f) {
    Tinfobase& list = ListOf(f);
    SelectRecord(list, 1);
    list.OldBtn->Click();
    list.SetModalResult(platform::mrCancel);
  });
  ui.Form("TIBeditForm", [&](TForm& f) {
    TIBeditForm& e = EditorOf(f);
    e.List->SetText("hello world");
    e.List->SetFocus();
    platform::SetClipboardText("big ");
    e.List->SetSelStart(6);
    e.List->SetSelLength(0);
    Key(f, platform::VK_INSERT, {platform::ssShift});  // noted; the memo pastes by itself
    e.List->PasteFromClipboard();
    EXPECT_EQ(e.List->GetText(), "hello big world");
    Key(f, platform::VK_BACK, {platform::ssAlt});
    EXPECT_EQ(e.List->GetText(), "hello world") << "the paste undone";
    Key(f, platform::VK_BACK, {platform::ssAlt});
    EXPECT_EQ(e.List->GetText(), "hello big world") << "and done again";
    f.SetModalResult(platform::mrOk);
    e.OKbtn->Click();
  });
  ShowInfobase(DbPath());
  EXPECT_EQ(Read(DbPath(), 1).Field(11).str(), "hello big world");
}

TEST_F(InfobaseForms, QuickLocateWidthsAndOneRecordPrint) {
  MakeDatabase(DbPath(), Header({"Name", "Town"}),
               {TestRecord({"Smith", "Leeds"}), TestRecord({"Jones", "York"}), TestRecord({"Smithers", "Hull"})});
  const std::string before = test::ReadFile(DbPath());
  platform::Printer()->SetOutputFile((data_.path() / "record.pdf").string());
  test::TestUi ui;
  ui.Form("Tinfobase", [&](TForm& f) {
    Tinfobase& list = ListOf(f);
    // Typed into the quick-locate box and Enter: only the matching records.
    list.QuickLocate->SetText("smith ");
    uint16_t enter = platform::VK_RETURN;
    list.QuickLocateKeyDown(list.QuickLocate, enter, {});
    ASSERT_EQ(list.List->Count(), 2);
    EXPECT_EQ(Records.WorkstationInfo.SearchText.str(), "SMITH ") << "later rebuilds use the untrimmed word";
    list.QuickLocate->SetText("");
    enter = platform::VK_RETURN;
    list.QuickLocateKeyDown(list.QuickLocate, enter, {});
    ASSERT_EQ(list.List->Count(), 3);
    // Emptying the box is enough to have the whole list back.
    list.QuickLocate->SetText("jones");
    enter = platform::VK_RETURN;
    list.QuickLocateKeyDown(list.QuickLocate, enter, {});
    ASSERT_EQ(list.List->Count(), 1);
    list.QuickLocate->SetText("");
    ASSERT_EQ(list.List->Count(), 3);
    EXPECT_EQ(Records.WorkstationInfo.SearchText.str(), "");
    // One record line selected: Print Selected Records prints that record
    // as stored and changes nothing.
    SelectRecord(list, 2);
    platform::Printer()->Canvas()->SetRecording(true, false);
    list.filePrint->Click();
    std::string printed;
    for (const platform::TDrawRecord& r : platform::Printer()->Canvas()->Records()) printed += r.Text + "\n";
    platform::Printer()->Canvas()->SetRecording(false);
    EXPECT_NE(printed.find("              Name: Jones"), std::string::npos) << printed;
    EXPECT_EQ(test::ReadFile(DbPath()), before);
    // A wider first column, saved with Set Field Widths.
    list.ListHeaderSectionResize(0, 160);
    EXPECT_EQ(list.List->Items()->Strings(0).substr(0, 20), "Jones               ");
    list.viewFieldWidths->Click();
    EXPECT_EQ(boxes_.back(), GetText(1563));
    list.SetModalResult(platform::mrCancel);
  });
  ui.Print(true);
  ShowInfobase(DbPath());
  EXPECT_EQ(Read(DbPath(), 0).ColumnWidths[0], 160);
  EXPECT_EQ(Read(DbPath(), 0).ColumnWidths[1], 75);
  EXPECT_EQ(Records.WorkstationInfo.SearchText.str(), "") << "cleared when the window closes";
}

TEST_F(InfobaseForms, TheEditorsPlaceIsKeptInTheRecordAndAMissingNoteIsNamedAfresh) {
  MakeDatabase(DbPath(), Header({"Name", "", "", "", "", "", "", "", "", "", "Notes"}),
               {TestRecord({"Smith"}, 0, 0, "ABC", "GONE1", "")});
  TInfobaseRecord rec = Read(DbPath(), 1);
  rec.Field(11) = "stored line";
  ASSERT_TRUE(WriteInfobaseRecord(DbPath(), 1, rec).ok());
  test::TestUi ui;
  ui.Form("Tinfobase", [&](TForm& f) {
    Tinfobase& list = ListOf(f);
    SelectRecord(list, 1);
    // Dragged onto the edit button: opens the record.
    list.OldBtn->OnDragDrop(list.OldBtn, list.List, 1, 1);
    // Dragged onto the tag button: tags it.
    SelectRecord(list, 1);
    list.delBtn->OnDragDrop(list.delBtn, list.List, 1, 1);
    EXPECT_EQ(Read(DbPath(), 1).Deleted, 1);
    list.SetModalResult(platform::mrCancel);
  });
  ui.Form("TIBeditForm", [&](TForm& f) {
    TIBeditForm& e = EditorOf(f);
    EXPECT_EQ(e.List->GetText(), "stored line") << "the note file is missing: the 19 stored lines";
    EXPECT_FALSE(e.EditorChanged());
    f.SetBounds(40, 30, 600, 420);
    e.Timer1Timer(e.Timer1);
    EXPECT_TRUE(e.EditorChanged()) << "moving the window changes the record";
    e.OKbtn->Click();
  });
  ShowInfobase(DbPath());
  const TInfobaseRecord saved = Read(DbPath(), 1);
  EXPECT_EQ(saved.EditorBounds[0], 40);
  EXPECT_EQ(saved.EditorBounds[2], 600);
  EXPECT_EQ(saved.NoteName.str(), "PH00011") << "a fresh name for the note";
  EXPECT_TRUE(std::filesystem::exists(NotePath("PH00011")));
}

TEST_F(InfobaseForms, OnlyOneSelectedRecordLineOpensTagsOrPrints) {
  MakeDatabase(DbPath(), Header({"Name", "Amount"}), {TestRecord({"Smith", "5"}), TestRecord({"Jones", "7"})});
  const std::string before = test::ReadFile(DbPath());
  test::TestUi ui;  // no editor is expected to open
  ui.Form("Tinfobase", [&](TForm& f) {
    Tinfobase& list = ListOf(f);
    uint16_t t = 'T';
    list.ListKeyDown(list.List, t, {platform::ssCtrl});
    ASSERT_EQ(list.List->Count(), 3);
    auto select = [&list](std::vector<int> lines) {
      for (int i = 0; i < list.List->Count(); ++i)
        list.List->SetSelected(i, std::find(lines.begin(), lines.end(), i) != lines.end());
    };
    for (const std::vector<int>& lines : {std::vector<int>{2}, std::vector<int>{0, 1}, std::vector<int>{}}) {
      select(lines);
      uint16_t enter = platform::VK_RETURN, del = platform::VK_DELETE;
      list.ListKeyDown(list.List, enter, {});
      list.ListKeyDown(list.List, del, {});
      list.ListDblClick(list.List);
      if (lines.size() == 1) list.filePrint->Click();  // the totals line prints nothing
    }
    list.SetModalResult(platform::mrCancel);
  });
  ShowInfobase(DbPath());
  EXPECT_EQ(test::ReadFile(DbPath()), before);
}

// Another station deletes tagged records while this list is open: the
// records after them get new numbers, so a line of the list leads to the
// record that now has its old number. Tagging, opening or printing it is
// refused and the list is built again.
TEST_F(InfobaseForms, ALineListedBeforeAnotherStationDeletedTaggedRecordsActsOnNothing) {
  MakeDatabase(DbPath(), Header({"Name"}),
               {TestRecord({"Adams"}), TestRecord({"Baker"}), TestRecord({"Clark"}), TestRecord({"Dixon"}),
                TestRecord({"Evans"})});
  test::TestUi ui;  // no editor and no print dialog are expected
  ui.Form("Tinfobase", [&](TForm& f) {
    Tinfobase& list = ListOf(f);
    auto lineOf = [&list](const std::string& name) {
      for (int i = 0; i < list.List->Count(); ++i)
        if (list.List->Items()->Strings(i).rfind(name, 0) == 0) return i;
      return -1;
    };
    const std::vector<std::function<void()>> actions = {
        [&] {
          uint16_t del = platform::VK_DELETE;
          list.ListKeyDown(list.List, del, {});
        },
        [&] {
          uint16_t enter = platform::VK_RETURN;
          list.ListKeyDown(list.List, enter, {});
        },
        [&] { list.filePrint->Click(); },
    };
    for (const auto& act : actions) {
      // The other station tags the first record and deletes it.
      TInfobaseRecord first = Read(DbPath(), 1);
      first.Deleted = 1;
      ASSERT_TRUE(WriteInfobaseRecord(DbPath(), 1, first).ok());
      ASSERT_EQ(CompactInfobase(DbPath(), test::InfobaseFolders()).Outcome, TCompactOutcome::kDone);
      const int line = lineOf("Dixon");
      ASSERT_GE(line, 0);
      for (int i = 0; i < list.List->Count(); ++i) list.List->SetSelected(i, i == line);
      list.List->SetItemIndex(line);
      ASSERT_NE(Read(DbPath(), list.LineRecord(line)).Field(1).str(), "Dixon") << "the line is out of date";
      boxes_.clear();
      act();
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_.back(), GetText(2362));
      // Built again: every line leads to its own record.
      for (int i = 0; i < list.List->Count(); ++i)
        EXPECT_EQ(list.List->Items()->Strings(i), Read(DbPath(), list.LineRecord(i)).Field(1).str());
    }
    list.SetModalResult(platform::mrCancel);
  });
  ShowInfobase(DbPath());
  ASSERT_EQ(InfobaseRecordCount(DbPath()), 3);
  EXPECT_EQ(Read(DbPath(), 1).Field(1).str(), "Dixon");
  EXPECT_EQ(Read(DbPath(), 2).Field(1).str(), "Evans");
  for (int n = 1; n <= 2; ++n) EXPECT_EQ(Read(DbPath(), n).Deleted, 0) << "record " << n;
}

TEST_F(InfobaseForms, AMaskThatDoesNotTranslateIsToldAndTheBoxTakesAnyText) {
  MakeDatabase(DbPath(), Header({"Name", "Code{--()}"}), {TestRecord({"Smith", "x1"})});
  test::TestUi ui;
  ui.Form("Tinfobase", [&](TForm& f) {
    Tinfobase& list = ListOf(f);
    SelectRecord(list, 1);
    list.OldBtn->Click();
    list.SetModalResult(platform::mrCancel);
  });
  ui.Form("TIBeditForm", [&](TForm& f) {
    TIBeditForm& e = EditorOf(f);
    EXPECT_TRUE(e.MaskRefused(2));
    EXPECT_EQ(e.Edits[1]->EditMask(), "");
    EXPECT_EQ(e.Edits[1]->GetText(), "x1");
    EXPECT_NE(BoxesText().find(GetText(2363) + " Code{--()}"), std::string::npos);
    f.SetModalResult(platform::mrCancel);
  });
  ShowInfobase(DbPath());
}

TEST_F(InfobaseForms, RightsOfOthersAndViewOnlyUse) {
  MakeDatabase(DbPath(), Header({"Name"}), {TestRecord({"Theirs"}, 0, 0, "XYZ"), TestRecord({"Mine"})});
  TInfobaseRecord header = Read(DbPath(), 0);
  header.Owner = "XYZ";
  ASSERT_TRUE(WriteInfobaseRecord(DbPath(), 0, header).ok());
  State.OnNetwork = true;
  MainConfig.MainUserInitials = "MUI";
  test::TestUi ui;
  ui.Form("Tinfobase", [&](TForm& f) {
    Tinfobase& list = ListOf(f);
    EXPECT_FALSE(list.editHeadings->Visible());
    EXPECT_FALSE(list.fileDelete->Visible());
    SelectRecord(list, 1);
    list.delBtn->Click();
    EXPECT_EQ(boxes_.back(), "MUI " + GetText(27) + " XYZ " + GetText(1570));
    EXPECT_EQ(Read(DbPath(), 1).Deleted, 0);
    list.SetModalResult(platform::mrCancel);
  });
  ShowInfobase(DbPath());
  Switches.ReadOnlyUser = true;
  ui.Form("Tinfobase", [&](TForm& f) {
    Tinfobase& list = ListOf(f);
    EXPECT_FALSE(list.OldBtn->Visible());
    EXPECT_FALSE(list.delBtn->Visible());
    SelectRecord(list, 2);
    uint16_t enter = platform::VK_RETURN, del = platform::VK_DELETE;
    list.ListKeyDown(list.List, enter, {});  // opens nothing
    list.ListKeyDown(list.List, del, {});
    EXPECT_EQ(Read(DbPath(), 2).Deleted, 0);
    list.SetModalResult(platform::mrCancel);
  });
  ShowInfobase(DbPath());
}

// An empty file is a database still to be made: the headings are asked
// for and saved. A few bytes that cannot be a database are named and left
// as they are.
TEST_F(InfobaseForms, AnEmptyFileIsMadeADatabaseAndAShortOneIsLeftAlone) {
  const std::string empty = DbPath("EMPTY.DAX"), shortFile = DbPath("SHORT.DAX");
  test::WriteFile(empty, "");
  test::WriteFile(shortFile, "not a database");
  test::TestUi ui;
  ui.Form("Tinfobase", [&](TForm& f) {
    Tinfobase& list = ListOf(f);
    EXPECT_TRUE(list.NewDatabase());
    EXPECT_NE(BoxesText().find(GetText(1580)), std::string::npos);
    list.editHeadings->Click();
    EXPECT_FALSE(list.NewDatabase()) << BoxesText();
    EXPECT_EQ(list.Sections()[0].Text, "Name");
    list.SetModalResult(platform::mrCancel);
  });
  ui.Form("TIBeditForm", [&](TForm& f) {
    TIBeditForm& e = EditorOf(f);
    e.Edits[0]->SetText("Name");
    e.OKbtn->Click();
  });
  ShowInfobase(empty);
  EXPECT_EQ(ui.Pending(), 0u);
  EXPECT_EQ(Read(empty, 0).Field(1).str(), "Name");
  EXPECT_EQ(BoxesText().find(GetText(2362)), std::string::npos) << BoxesText();

  boxes_.clear();
  ShowInfobase(shortFile);
  EXPECT_EQ(boxes_, std::vector<std::string>{GetText(2921) + shortFile + GetText(2922)});
  EXPECT_EQ(test::ReadFile(shortFile), "not a database");
}

// The office's own files (card files, the schedule, indexes ...) end in .DA
// and a letter like a text database: chosen by their names they are not
// opened as one, and a new name with such an ending makes no file.
TEST_F(InfobaseForms, TheOfficesOwnFilesAreNotOpenedAsADatabase) {
  const std::string card(TInfobaseRecord::kSize, '\0');
  struct Case {
    std::string name;
    bool exists;
  };
  for (const Case& c : {Case{"PROJ.DAF", true}, Case{"Sched.dai", true}, Case{"NOTES.DAT", true},
                        Case{"NEW.DAF", false}}) {
    const std::string path = DbPath(c.name);
    if (c.exists) test::WriteFile(path, card);
    test::TestUi ui;  // no list window is expected
    boxes_.clear();
    ShowInfobase(path);
    EXPECT_EQ(boxes_, std::vector<std::string>{GetText(2979) + path + GetText(2922)}) << c.name;
    if (c.exists) EXPECT_TRUE(test::ReadFile(path) == card) << c.name;
    else EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
  }
}

TEST_F(InfobaseForms, TheMainWindowsCommandAsksForTheDatabase) {
  MakeDatabase(DbPath(), Header({"Name"}), {TestRecord({"Smith"})});
  FormEntries.TextDatabase = &RunTextDatabase;
  test::TestUi ui;
  ui.OpenFile(DbPath());
  ui.Form("Tinfobase", [&](TForm& f) {
    EXPECT_EQ(ListOf(f).Label1->Caption(), "PHONES");
    EXPECT_EQ(ListOf(f).List->Count(), 1);
    f.SetModalResult(platform::mrCancel);
  });
  FormEntries.TextDatabase();
  FormEntries.TextDatabase = nullptr;
  EXPECT_EQ(Paths.InfobasePath.str(), DbPath());
}

// A new database is made by typing a name that does not exist yet; without
// an extension it takes the databases' own.
TEST_F(InfobaseForms, TheMainWindowsCommandTakesTheNameOfANewDatabase) {
  const std::string typed = (std::filesystem::path(DbPath()).parent_path() / "Clients").string();
  FormEntries.TextDatabase = &RunTextDatabase;
  test::TestUi ui;
  ui.OpenFile(typed);
  std::string opened;
  ui.Form("Tinfobase", [&](TForm& f) {
    opened = ListOf(f).DatabasePath;
    f.SetModalResult(platform::mrCancel);
  });
  FormEntries.TextDatabase();
  FormEntries.TextDatabase = nullptr;
  ASSERT_FALSE(ui.Shown().empty());
  EXPECT_TRUE(ui.Shown()[0].NewName);
  EXPECT_EQ(opened, typed + ".DAX");
  EXPECT_EQ(Paths.LastInfobaseFile.str(), typed + ".DAX");
}

}  // namespace
}  // namespace calvenor
