/*
 * Checks the accounts table and its editor against an ACCT.DAF in a temporary directory. Records
 * go from the file into a table of text cells with a heading row, spare blank rows and a scratch
 * row at the bottom; the form's handlers change the cells, and OK checks them and writes the
 * records back. Most tests write a file, drive the form through RunEditor and read the file again;
 * others call the table functions directly. Paths, State and Switches are globals shared with the
 * editor, so SetUp resets them before each test, and the notice texts must be loaded before an
 * expected message is built.
 */
#include "cards/acctedit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "tests/support/childprocess.h"
#include "tests/support/filebytes.h"
#include "tests/support/lockwaits.h"
#include "tests/support/messageboxes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using platform::TForm;

// Derives the amounts from the balance so that a mixed-up column shows: a balance of 10.5 gives
// 10.50, 5.25 and 1.25. The removal flag keeps its default; tests that need it set it afterwards.
TAccountRecord Account(const std::string& code, const std::string& name, char type, double balance,
                       int32_t last = 0) {
  TAccountRecord a;
  a.Code = code;
  a.Name = name;
  a.TypeLetter = type;
  a.Balance = Real48::FromDouble(balance);
  a.Amount1 = Real48::FromDouble(balance / 2);
  a.Amount2 = Real48::FromDouble(1.25);
  a.LastNumber = last;
  return a;
}

// The encoded records are joined end to end with no header, so an empty vector writes an empty
// file.
void WriteAccounts(const fs::path& path, const std::vector<TAccountRecord>& records) {
  std::string bytes;
  for (const TAccountRecord& a : records) {
    const auto rec = EncodeRecord(a);
    bytes.append(reinterpret_cast<const char*>(rec.data()), rec.size());
  }
  test::WriteFile(path, bytes);
}

// Uses EXPECT because gtest's ASSERT macros cannot stand in a function that returns a value. After
// a failed read the caller still gets a vector, so check its size before indexing.
std::vector<TAccountRecord> ReadAccounts(const fs::path& path) {
  std::vector<TAccountRecord> records;
  EXPECT_TRUE(ReadAccountTable(path.string(), records).ok());
  return records;
}

class AccountsEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    Paths = TPathTable{};
    Paths.DataDir = dir_.str();
    // Must follow the assignment of DataDir, from which the other paths are set.
    ASSERT_TRUE(SetDataDirPaths());
    State = TStartupState{};
    Switches = TSwitchFlags{};
    PersonalConfig = TPersonalConfig{};
    // Both flags start false, so a later true can come from nothing but the save under test, and a
    // refused save can be seen to leave them alone.
    State.AccountListStale = State.HuntAccountListStale = false;
  }
  fs::path File() const { return dir_ / "ACCT.DAF"; }

  // Opens the editor and runs `work` while it is shown; `work` leaves the
  // modal result (usually through OK or Cancel).
  void RunEditor(std::function<void(TAccounts&)> work, std::function<void(test::TestUi&)> boxes = {}) {
    // Has to exist before ShowModal, which would otherwise have nobody to run the work or answer
    // the boxes.
    test::TestUi ui;
    // The cast relies on the form being registered under the name TAccounts, the class created
    // below.
    ui.Form("TAccounts", [work](TForm& f) { work(static_cast<TAccounts&>(f)); });
    if (boxes) boxes(ui);
    // Created without an owner, so nothing else frees it; Free comes after ShowModal has returned.
    auto* form = platform::CreateForm<TAccounts>(nullptr);
    form->ShowModal();
    form->Free();
  }

  test::TempDir dir_;
};

// The second round loads what the first one saved: 10 named and 50 blank records. The blank ones
// count as the spare rows, so the grid stays at 1 + 10 + 50 + 1 = 62 rows instead of growing by 50
// with each save.
TEST_F(AccountsEditorTest, TenAccountsGetFiftySpareRowsAndSaveAsSixtyRecordsThatLoadAgainUnchanged) {
  std::vector<TAccountRecord> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(Account("A" + std::to_string(i), "Account " + std::to_string(i), 'D', i));
  WriteAccounts(File(), ten);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    RunEditor([](TAccounts& f) {
      EXPECT_EQ(f.acctGrid->RowCount(), 62);  // heading, 60 rows, scratch
      EXPECT_EQ(f.ShownColumns(), 3);
      f.OKbtn->Click();
    });
    const auto saved = ReadAccounts(File());
    ASSERT_EQ(saved.size(), 60u);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(saved[size_t(i)].Code.str(), "A" + std::to_string(i));
      EXPECT_EQ(saved[size_t(i)].Name.str(), "Account " + std::to_string(i));
      EXPECT_EQ(saved[size_t(i)].TypeLetter, 'D');
      EXPECT_DOUBLE_EQ(saved[size_t(i)].Balance.value(), i);
      EXPECT_DOUBLE_EQ(saved[size_t(i)].Amount1.value(), i / 2.0);
      EXPECT_DOUBLE_EQ(saved[size_t(i)].Amount2.value(), 1.25);
    }
    // The spare rows are written too, as blank records; the scratch row is not.
    for (size_t i = 10; i < 60; ++i) EXPECT_TRUE(saved[i].Code.str().empty() && saved[i].Name.str().empty());
  }
  EXPECT_TRUE(State.AccountListStale);
  EXPECT_TRUE(State.HuntAccountListStale);
}

TEST_F(AccountsEditorTest, LoadingKeepsRowsWithoutANameAndShowsAmountsOnlyWithACode) {
  std::vector<TAccountRecord> records = {Account("CASH", "Cash", 'D', 10.5, 1044), Account("OLD", "", 'C', 3),
                                         Account("", "", ' ', 0)};
  records[1].Flag = 1;  // marked for removal
  TCellTable cells(kAccountCols, 2);
  FillAccountCells(records, cells);
  // OLD has no name, so it counts among the two unnamed records although it has a code. The total
  // is heading and scratch (2), CASH (1) and 50 spare, 53 rows.
  EXPECT_EQ(cells.Rows(), 2 + 1 + 50);  // one named, max(50, 2) spare
  const std::vector<std::string> row1 = {"CASH", "Cash", "D", "10.50", "5.25", "1.25", "1044", ""};
  const std::vector<std::string> row2 = {"OLD", "", "C", "3.00", "1.50", "1.25", "0", "1"};
  for (int c = 0; c < kAccountCols; ++c) {
    EXPECT_EQ(cells.Cell(c, 1), row1[size_t(c)]);
    EXPECT_EQ(cells.Cell(c, 2), row2[size_t(c)]);
  }
  // The third record holds 1.25 in Amount2, yet without a code its amounts, last number and flag
  // all show as empty cells.
  for (int c = 3; c < kAccountCols; ++c) EXPECT_EQ(cells.Cell(c, 3), "");
  std::vector<TAccountRecord> back;
  // A table with nothing to refuse gives a false result and fills the vector. Row 1 becomes index
  // 0, so OLD in row 2 is back[1], with its flag still set.
  EXPECT_FALSE(CheckAccountCells(cells, back));
  EXPECT_EQ(back[1].Flag, 1);
}

// A file that does not exist is no read error: the editor opens with 1 + 0 + 50 + 1 = 52 rows and
// OK creates the file with 50 records. The code and the type letter typed in lower case are stored
// in upper case.
TEST_F(AccountsEditorTest, AMissingFileStartsAnEmptyTableWithSpareRows) {
  RunEditor([](TAccounts& f) {
    ASSERT_EQ(f.acctGrid->RowCount(), 52);
    f.acctGrid->SetCells(0, 1, "bank");
    f.acctGrid->SetCells(1, 1, "Bank account");
    f.acctGrid->SetCells(2, 1, "c");
    f.OKbtn->Click();
  });
  const auto saved = ReadAccounts(File());
  ASSERT_EQ(saved.size(), 50u);
  EXPECT_EQ(saved[0].Code.str(), "BANK");
  EXPECT_EQ(saved[0].TypeLetter, 'C');
}

TEST_F(AccountsEditorTest, RefusedSavesNameTheCellAndLeaveTheFileAsItWas) {
  struct Case {
    const char* name;
    int row;
    int col;
    const char* text;
    std::string message;
    int focusRow;
    int focusCol;
  };
  // Built inside the test because GetText needs the texts loaded by SetUp. In the first case "
  // cash  " in row 3 is compared without its blanks and in upper case, so it meets CASH in row 1;
  // the message names both rows, and the later one gets the focus.
  const Case cases[] = {
      {"same code in another case with blanks", 3, 0, " cash  ",
       GetText(1495) + " 3 " + GetText(27) + " 1 " + GetText(1496) + "CASH" + GetText(1497), 3, 0},
      {"a type letter that is neither", 2, 2, "X", GetText(980), 2, 2},
      {"two letters", 2, 2, "DC", GetText(980), 2, 2},
  };
  const std::vector<TAccountRecord> before = {Account("CASH", "Cash", 'D', 1), Account("BANK", "Bank", 'C', 2),
                                              Account("SALES", "Sales", 'C', 3)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAccounts(File(), before);
    const std::string bytes = test::ReadFile(File());
    RunEditor([&](TAccounts& f) {
      f.acctGrid->SetCells(c.col, c.row, c.text);
      // A balance of 77 is acceptable by itself, so unchanged bytes prove that one refused cell
      // holds back the whole table.
      f.acctGrid->SetCells(3, 1, "77");  // a change elsewhere that must not be written
      f.OKbtn->Click();
      EXPECT_EQ(f.ModalResult(), platform::mrNone);
      EXPECT_EQ(f.acctGrid->Row(), c.focusRow);
      EXPECT_EQ(f.acctGrid->Col(), c.focusCol);
      EXPECT_FALSE(f.CancelBtn->Enabled());
      // Cancel is disabled here, so the form is closed by setting its modal result directly.
      f.SetModalResult(platform::mrCancel);
    }, [&](test::TestUi& ui) { ui.Message(platform::mrOk, c.message); });
    EXPECT_EQ(test::ReadFile(File()), bytes);
    EXPECT_FALSE(State.AccountListStale);
  }
}

// Unlike a wrong type letter, a bad number does not stop the save: once the box naming "12x" is
// answered, the balance is stored as 0 and the rest of the row is kept.
TEST_F(AccountsEditorTest, ALowerCaseTypeLetterIsStoredUpperCaseAndABadNumberIsSavedAsZero) {
  WriteAccounts(File(), {Account("CASH", "Cash", 'D', 1)});
  RunEditor([](TAccounts& f) {
    f.acctGrid->SetCells(2, 1, "c");
    f.acctGrid->SetCells(3, 1, "12x");
    f.OKbtn->Click();
  }, [&](test::TestUi& ui) { ui.Message(3, "12x"); });
  const auto saved = ReadAccounts(File());
  EXPECT_EQ(saved[0].TypeLetter, 'C');
  EXPECT_EQ(saved[0].Balance.value(), 0.0);
  EXPECT_EQ(saved[0].LastNumber, 0);
}

TEST_F(AccountsEditorTest, AFileThatCannotBeReadIsNeverSavedOverAndAViewOnlyUserSavesNothing) {
  struct Case {
    const char* name;
    bool unreadable;
    std::string message;
  };
  const Case cases[] = {
      {"unreadable", true, "ACCT.DAF" + GetText(2077)},
      {"view-only", false, GetText(2079)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left, be it a file or a directory, since both cases use the
    // same name.
    fs::remove_all(File());
    if (c.unreadable) fs::create_directory(File());  // there, but no file to read
    else WriteAccounts(File(), {Account("CASH", "Cash", 'D', 1)});
    Switches.ReadOnlyUser = !c.unreadable;
    std::vector<TAccountRecord> records(3);
    // Three blank records are offered for saving; had they been written, the view-only case would
    // read back three records below instead of the one it started with.
    EXPECT_EQ(SaveAccountTable(File().string(), records, c.unreadable, Switches.ReadOnlyUser),
              c.unreadable ? TableSave::kUnreadable : TableSave::kReadOnly);
    EXPECT_EQ(TableSaveMessage(c.unreadable ? TableSave::kUnreadable : TableSave::kReadOnly, File().string()),
              c.message);
    // The form is opened just for the unreadable case: OK there shows the message and leaves the
    // editor open, and the directory must still stand in the file's place. The view-only case is
    // checked through SaveAccountTable alone.
    if (c.unreadable) {
      RunEditor([](TAccounts& f) {
        f.OKbtn->Click();
        EXPECT_EQ(f.ModalResult(), platform::mrNone);
        f.SetModalResult(platform::mrCancel);
      }, [&](test::TestUi& ui) { ui.Message(platform::mrOk, c.message); });
      EXPECT_TRUE(fs::is_directory(File()));
    } else {
      EXPECT_EQ(ReadAccounts(File()).size(), 1u);
    }
  }
  Switches.ReadOnlyUser = false;
}

// A table file that cannot be written (the disk is full) is told by its
// cause and name before the table's own message, and stays as it was.
TEST_F(AccountsEditorTest, AFileThatCannotBeWrittenIsToldByItsCause) {
  WriteAccounts(File(), {Account("CASH", "Cash", 'D', 1)});
  const std::string before = test::ReadFile(File());
  std::vector<TAccountRecord> records(3);
  test::ShownTexts shown;
  // The hook returns the error an operation is to fail with, and 0 lets it through. Only writes to
  // a path containing ACCT.DAF fail, so reading the file still works.
  platform::SetFileFaultHook([](platform::FileOp op, std::string_view path) {
    return op == platform::FileOp::kWrite && path.find("ACCT.DAF") != std::string_view::npos ? ENOSPC : 0;
  });
  const TableSave saved = SaveAccountTable(File().string(), records, false, Switches.ReadOnlyUser);
  // Taken out before the checks, because a failed ASSERT leaves the test at once and the global
  // hook would then fail writes in later tests.
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(saved, TableSave::kWriteFailed);
  EXPECT_EQ(test::ReadFile(File()), before);
  ASSERT_FALSE(shown.Texts().empty());
  EXPECT_NE(shown.Texts()[0].find(GetText(3081)), std::string::npos) << shown.Texts()[0];
  EXPECT_NE(shown.Texts()[0].find("ACCT.DAF"), std::string::npos) << shown.Texts()[0];
}

TEST_F(AccountsEditorTest, RowCommandsMoveWholeRowsAndNeverPushAnAccountOffTheTable) {
  std::vector<TAccountRecord> accounts = {Account("A", "First", 'D', 1, 7), Account("B", "Second", 'C', 2),
                                          Account("C", "", 'C', 3)};
  accounts[0].Flag = 1;
  WriteAccounts(File(), accounts);
  RunEditor([](TAccounts& f) {
    std::string unused;
    // Opening a cell makes its row the one the next row command works on.
    f.acctGridGetEditText(&f, 0, 1, unused);  // the first row's code cell opens
    // Delete moves the row to the scratch row, from where Undelete can fetch it. With A gone, the
    // rows read B, C.
    f.CatMenuDeleteLine->Click();            // asks: it has a code
    EXPECT_EQ(f.acctGrid->Cells(0, 1), "B");
    const int scratch = f.acctGrid->RowCount() - 1;
    EXPECT_EQ(f.acctGrid->Cells(6, scratch), "7");  // the hidden last number moved with it
    EXPECT_TRUE(f.CatMenuUndeleteLine->Enabled());
    f.acctGridGetEditText(&f, 0, 2, unused);
    // Undelete inserts above the current row, giving B, A, C, and empties the scratch row, which
    // disables the command again.
    f.CatMenuUndeleteLine->Click();  // A goes back in above C
    EXPECT_EQ(f.acctGrid->Cells(0, 2), "A");
    EXPECT_EQ(f.acctGrid->Cells(0, 3), "C");
    EXPECT_FALSE(f.CatMenuUndeleteLine->Enabled());
    f.acctGridGetEditText(&f, 0, 4, unused);
    f.CatMenuDeleteLine->Click();  // an empty row goes without asking
    f.acctGridGetEditText(&f, 0, 1, unused);
    // Copy puts B in the scratch row and leaves row 1 as it is. Insert then adds a blank row above
    // it, and Undelete brings the copy in above that: B, blank, B, A, C.
    f.CatMenuCopyLine->Click();
    f.CatMenuInsertLine->Click();
    EXPECT_EQ(f.acctGrid->Cells(0, 1), "");
    EXPECT_EQ(f.acctGrid->Cells(0, 2), "B");
    f.CatMenuUndeleteLine->Click();
    EXPECT_EQ(f.acctGrid->Cells(0, 1), "B");
    // Two rows now hold the code B, which OK would refuse as a duplicate, so one is renamed.
    f.acctGrid->SetCells(0, 1, "B2");
    f.OKbtn->Click();
  }, [&](test::TestUi& ui) { ui.Message(platform::mrYes, "A?"); });
  const auto saved = ReadAccounts(File());
  ASSERT_GE(saved.size(), 5u);
  const char* codes[] = {"B2", "", "B", "A", "C"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(saved[i].Code.str(), codes[i]) << i;
  // A has been deleted, restored and shifted down to index 3; its last number and flag, which the
  // grid does not show, came along.
  EXPECT_EQ(saved[3].LastNumber, 7);
  EXPECT_EQ(saved[3].Flag, 1);
  EXPECT_EQ(saved[3].Name.str(), "First");

  // The table's last row in use: Insert and Undelete refuse; the scratch row
  // takes no row command.
  TCellTable cells(kAccountCols, 5);  // heading, three rows, scratch
  cells.SetCell(0, 3, "LAST");
  cells.SetCell(0, 4, "KEPT");
  // Either command would shift the rows below down by one and push LAST out of row 3 into the
  // scratch row, so both refuse while row 3 is in use.
  EXPECT_EQ(InsertTableRow(cells, 1), RowEdit::kTableFull);
  EXPECT_EQ(UndeleteTableRow(cells, 2), RowEdit::kTableFull);
  EXPECT_EQ(cells.Cell(0, 3), "LAST");
  // With five rows, the commands accept rows 1 to 3; row 4 is the scratch row and row 0 the
  // heading.
  for (auto command : {InsertTableRow, DeleteTableRow, CopyTableRow, UndeleteTableRow}) {
    EXPECT_EQ(command(cells, 4), RowEdit::kNoRow);
    EXPECT_EQ(command(cells, 0), RowEdit::kNoRow);
  }
  EXPECT_EQ(cells.Cell(0, 3), "LAST");
  EXPECT_EQ(cells.Cell(0, 4), "KEPT");
}

// Delete Row acts on the row the current cell was moved to with the keys,
// and asks first when that row holds an account.
TEST_F(AccountsEditorTest, DeleteRowTakesTheRowReachedWithTheKeysAndAsksFirst) {
  WriteAccounts(File(), {Account("A", "First", 'D', 1), Account("B", "Second", 'C', 2), Account("C", "Third", 'C', 3)});
  RunEditor([](TAccounts& f) {
    std::string unused;
    f.acctGridGetEditText(&f, 0, 1, unused);  // a cell of the first row opened
    // Moves the current cell without opening one, so the row remembered from the opened cell is
    // still 1. A delete going by that row would ask about A.
    f.acctGrid->SetRow(3);                   // then the keys went down to C
    f.CatMenuDeleteLine->Click();            // asks about C, and No keeps it
    EXPECT_EQ(f.acctGrid->Cells(0, 3), "C");
    f.acctGrid->SetRow(2);
    f.CatMenuDeleteLine->Click();            // asks about B, and Yes deletes it
    EXPECT_EQ(f.acctGrid->Cells(0, 1), "A");
    EXPECT_EQ(f.acctGrid->Cells(0, 2), "C");
    f.CancelBtn->Click();
  }, [&](test::TestUi& ui) {
    // The answers are listed in the order the boxes come up: C, B, then the question Cancel asks
    // because a row was deleted.
    ui.Message(platform::mrNo, " C?");
    ui.Message(platform::mrYes, " B?");
    ui.Message(platform::mrYes, "");  // give up the change
  });
}

TEST_F(AccountsEditorTest, EscapeClosesAtOnceWithoutChangesAndAsksAfterOne) {
  WriteAccounts(File(), {Account("A", "First", 'D', 1)});
  const std::string bytes = test::ReadFile(File());
  RunEditor([](TAccounts& f) {
    uint16_t key = 'X';
    // An ordinary key must neither close the form nor ask anything; the two answers given below
    // are both for Escape.
    f.acctGridKeyDown(f.acctGrid, key, {});
    f.acctGrid->SetCells(1, 1, "Changed");
    key = platform::VK_ESCAPE;
    f.acctGridKeyDown(f.acctGrid, key, {});  // No: stays open
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    f.acctGridKeyDown(f.acctGrid, key, {});  // Yes
  }, [&](test::TestUi& ui) { ui.Message(platform::mrNo, GetText(782)).Message(platform::mrYes, GetText(782)); });
  EXPECT_EQ(test::ReadFile(File()), bytes);
  // No answer is supplied this time: without a change, Escape must cancel with no box.
  RunEditor([](TAccounts& f) {
    uint16_t key = platform::VK_ESCAPE;
    f.acctGridKeyDown(f.acctGrid, key, {});
    EXPECT_EQ(f.ModalResult(), platform::mrCancel);
  });
}

// The Accounts command holds the lock "ACCT" while the editor is open and
// opens nothing while another copy has it.
TEST_F(AccountsEditorTest, TheCommandHoldsTheAccountsLockWhileTheEditorIsOpen) {
  State.OnNetwork = true;
  State.CurrentUserInitials = "ABC";
  // Gives up a wait for the lock, so that the command returns while the other process holds it.
  test::GiveUpWaitUi giveUp;
  SetLockWaitUi(&giveUp);
  {
    // The lock is held by a second process under other initials, XYZ against ABC here, as a copy
    // on another station would hold it.
    test::ChildProcess holder(test::HelperProgram("tools", "calvenor_lock_driver"),
                              test::StationArgs(dir_.str(), "XYZ", {"hold", "ACCT", "MSAC !!"}));
    // Waits until the holder reports the lock; starting the command earlier could let it take the
    // lock first.
    ASSERT_EQ(holder.ReadLine(), "held");
    test::TestUi nothingOpens;
    RunAccountsEditor();
    // Ends the holder, and Wait makes sure it has exited before the command is tried again.
    holder.CloseInput();
    EXPECT_EQ(holder.Wait(), 0);
  }
  test::TestUi ui;
  ui.Form("TAccounts", [this](TForm& f) {
    EXPECT_EQ(LockHeldCount("ACCT"), 1);
    EXPECT_TRUE(fs::exists(dir_ / "ACCT.LOK"));
    f.SetModalResult(platform::mrCancel);
  });
  RunAccountsEditor();
  EXPECT_EQ(LockHeldCount("ACCT"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "ACCT.LOK"));
  // The pointer refers to a local of this test and must not outlive it.
  SetLockWaitUi(nullptr);
}

TEST_F(AccountsEditorTest, PictureWithAndWithoutTheBalanceColumn) {
  WriteAccounts(File(), {Account("CASH", "Cash in hand", 'D', 120.5), Account("BANK", "Bank account", 'D', 2300),
                         Account("SALES", "Sales", 'C', 0)});
  const std::string narrow = test::TestImagePath("accounts-editor.png").string();
  const std::string wide = test::TestImagePath("accounts-editor-balances.png").string();
  State.CompactMode = true;  // the window place is not written
  RunEditor([&](TAccounts& f) {
    EXPECT_TRUE(f.SaveFormImage(narrow));
    f.CheckBox1->SetChecked(true);
    // The click and timer handlers are called by hand, so the fourth column and the width of 425
    // are in place before the second picture without waiting for a real timer.
    f.CheckBox1Click(f.CheckBox1);
    f.Timer1Timer(f.Timer1);
    EXPECT_EQ(f.Width(), 425);
    EXPECT_EQ(f.ShownColumns(), 4);
    EXPECT_TRUE(f.SaveFormImage(wide));
    f.SetModalResult(platform::mrCancel);
  });
  // The test checks that the pictures were written, not what they show.
  EXPECT_TRUE(fs::exists(narrow));
  EXPECT_TRUE(fs::exists(wide));
}

}  // namespace
}  // namespace calvenor
