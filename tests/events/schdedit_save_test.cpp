// The event editor's save, its field rules and its keys, driven through the
// form as a user does: boxes typed into, keys pressed, buttons clicked and
// the message boxes answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/accounts.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/mssgbeep.h"
#include "core/textutil.h"
#include "events/alarms.h"
#include "events/billing.h"
#include "events/conflicts.h"
#include "events/eventtypes.h"
#include "events/jobnum.h"
#include "events/moves.h"
#include "events/recur.h"
#include "events/writer.h"
#include "events/schdedit.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/scriptedui.h"
#include "platform/timers.h"
#include "tests/events/editortest.h"
#include "tests/support/daynumbers.h"
#include "tests/support/filebytes.h"
#include "tests/support/formtest.h"
#include "tests/support/lockwaits.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using namespace platform;

using test::Day;

std::string TypeName(int n) { return Tables.EventTypeNames[size_t(n - 1)].str(); }

class EditorSaveTest : public test::EditorOfficeTest {
 protected:
  void SetUp() override {
    SetUpEditorOffice(2);
    PersonalConfig.EuroTimes = 1;
    Switches.NewEventTypeLetter = ' ';
    // The office's configuration file is there (the editor checks that the
    // data directory is reachable before it saves).
    std::ofstream(Paths.MainConfigPath.str()) << "";
    AnswerMessageBoxes(answers, dialogs, test::Unanswered::kFail);
  }

  // Opens the editor on a new item of type `type`; `work` runs on the open
  // form; an editor still open afterwards is left without saving.
  // The message boxes the editor is expected to show while it is open: the
  // answer and a part of the text ("" = any text).
  using Answers = std::vector<std::pair<int, std::string>>;

  void New(int type, const std::function<void(TSchedEdit&)>& work, const Answers& answers = {}) {
    State.LogMode = type >= 9;
    next_.CommandKey = ' ';
    Switches.NewEventTypeLetter = EventTypeLetter(type);
    Run(work, answers);
  }
  void Existing(bool log, int32_t n, const std::function<void(TSchedEdit&)>& work, const Answers& answers = {},
                char key = 13) {
    State.LogMode = log;
    next_.CommandKey = key;
    next_.RecNum = n;
    if (log) SetLogFileNames(State.Today);
    Run(work, answers);
  }
  // The request of the next showing (New and Existing set its letter and
  // item; a test sets its modes); each showing uses it up.
  TEditorRequest next_;
  TEditorResult last_;  // what the last showing answered
  void Run(const std::function<void(TSchedEdit&)>& work, const Answers& messages) {
    // Each showing is a new form: its lists are filled afresh.
    EditorOpener.ProjectListStale = EditorOpener.CategoryListStale = EditorOpener.AccountListStale = true;
    dialogs.clear();
    answers.clear();
    for (const auto& m : messages) answers.push_back(m.first);
    ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
    ui.Form("TSchedEdit", [&](TForm& f) {
      auto& e = static_cast<TSchedEdit&>(f);
      work(e);
      if (f.ModalResult() == mrNone) {
        EventChanged = false;
        e.FieldEdited = false;
        e.CancelBtn->Click();
      }
    });
    const TEditorRequest request = next_;
    next_ = TEditorRequest{};
    last_ = RunEventEditor(request);
    // A form made for each showing: the focus of one showing is not the next one's.
    FreeSchedEdit();
    EXPECT_EQ(ui.Pending(), 0u);
    EXPECT_TRUE(answers.empty()) << "boxes expected but not shown";
    ASSERT_EQ(dialogs.size(), messages.size()) << ::testing::PrintToString(dialogs);
    for (size_t i = 0; i < messages.size(); ++i)
      EXPECT_NE(dialogs[i].find(messages[i].second), std::string::npos) << dialogs[i];
  }
  // Types `text` into a box as a user does: the box takes the focus, the
  // text is typed, and the focus leaves it for `next` (its exit rules run).
  static void Type(TWinControl* box, const std::string& text, TWinControl* next) {
    box->SetFocus();
    if (auto* e = dynamic_cast<TEdit*>(box)) e->SetText(text);
    if (auto* c = dynamic_cast<TComboBox*>(box)) c->SetText(text);
    if (next != nullptr) next->SetFocus();
  }
  static void SetDescription(TSchedEdit& f, const std::string& text) { f.Description->SetText(text); }
  // A complete schedule item of type 4 that saves: the tests spoil one box.
  static void FillAppointment(TSchedEdit& f) {
    f.BeginDate->SetText("14 Mar 2005");
    f.EndDate->SetText("14 Mar 2005");
    f.BeginTime->SetText("14:00");
    f.EndTime->SetText("15:00");
    f.AlarmTime->SetText("13:45");
    f.Emplye->SetText("AB");
    SetDescription(f, "Dentist");
  }
  int32_t Append(const std::string& daf, const TEventRecord& rec) {
    int32_t n = 0;
    EXPECT_TRUE(AppendCalRecordFrom(daf, rec, "TAP", n).ok());
    return n;
  }
  static int32_t Count(const std::string& daf) {
    CalSetReader r;
    int32_t n = 0;
    if (!r.Open(daf, "T").ok() || !r.RecordCount(n).ok()) return -1;
    return n;
  }
  static TEventRecord Stored(const std::string& daf, int32_t n) {
    TEventRecord rec;
    EXPECT_TRUE(ReadRecordAt(daf, n, "T", rec));
    return rec;
  }
  void ExpectTotalsAgree() {
    const auto diffs = test::TotalsDisagreements();
    EXPECT_TRUE(diffs.empty()) << ::testing::PrintToString(diffs);
  }
};

// ---------------------------------------------------------------------------
// The save's checks, one box wrong at a time

TEST_F(EditorSaveTest, EachCheckRefusesWithItsMessageAndCaretAndWritesNothing) {
  struct Row {
    const char* what;
    std::function<void(TSchedEdit&)> spoil;
    std::string message;  // part of the message shown; "" = no message (a beep)
    int focus;
  };
  const std::vector<Row> rows = {
      {"no description", [](TSchedEdit& f) { SetDescription(f, "\r\n\r\n\r\n\r\n\r\nsixth"); }, GetText(214),
       kFocusDescription},
      {"no begin date", [](TSchedEdit& f) { f.BeginDate->SetText(""); }, GetText(213), kFocusBeginDate},
      {"remind date after the begin", [](TSchedEdit& f) { f.SubDate1->SetText("15 Mar 2005"); }, GetText(200),
       kFocusSubDate},
      {"remind date too early", [](TSchedEdit& f) { f.SubDate1->SetText("1 Jan 2004"); }, GetText(200),
       kFocusSubDate},
      {"hour 25", [](TSchedEdit& f) { f.BeginTime->SetText("25:00"); }, GetText(2121), kFocusBeginTime},
      {"minute 75", [](TSchedEdit& f) { f.EndTime->SetText("9:75"); }, GetText(2121), kFocusEndTime},
      {"a word for a time", [](TSchedEdit& f) { f.BeginTime->SetText("noon"); }, GetText(2121), kFocusBeginTime},
      {"a day past the month's end", [](TSchedEdit& f) { f.BeginDate->SetText("31 Feb 2005"); }, GetText(31),
       kFocusBeginDate},
      {"type of no kind", [](TSchedEdit& f) { f.EventType->SetText("Zebra"); }, GetText(225), kFocusEventType},
      {"log type in the schedule", [](TSchedEdit& f) { f.EventType->SetText(TypeName(11)); }, GetText(225),
       kFocusEventType},
      {"end before begin", [](TSchedEdit& f) { f.EndTime->SetText("13:00"); }, GetText(148), kFocusEndTime},
      {"end without begin", [](TSchedEdit& f) { f.BeginTime->SetText(""); f.AlarmTime->SetText(""); },
       GetText(161), kFocusEndTime},
      {"alarm after the begin", [](TSchedEdit& f) { f.AlarmTime->SetText("14:30"); }, GetText(212),
       kFocusAlarmTime},
      {"initials too long", [](TSchedEdit& f) { f.Emplye->SetText("AB,CDEF"); }, GetText(2120), kFocusEmplye},
      {"seventeen lines", [](TSchedEdit& f) {
         std::string text = "Dentist";
         for (int i = 2; i <= 17; ++i) text += "\r\nline " + std::to_string(i);
         SetDescription(f, text);
       },
       GetText(201), kFocusDescription},
      {"sixteen lines, one too long for a record line", [](TSchedEdit& f) {
         std::string text = "Dentist";
         for (int i = 2; i <= 15; ++i) text += "\r\nline " + std::to_string(i);
         SetDescription(f, text + "\r\nthe last line is longer than one record line holds");
       },
       GetText(201), kFocusDescription},
      {"recurring without a rule", [](TSchedEdit& f) { f.RecurCheckBox->SetChecked(true); },
       GetText(1782), kFocusRecurGrid1},
      {"every five months", [](TSchedEdit& f) {
         f.RecurCheckBox->SetChecked(true);
         f.RecurGrid1->SetCells(1, 1, "3");
         f.RecurEdit2->SetText("5");
       },
       GetText(288), kFocusRecurEdit2},
      {"a weekday with every n days", [](TSchedEdit& f) {
         f.RecurCheckBox->SetChecked(true);
         f.RecurEdit1->SetText("3");
         f.RecurGrid2->SetCells(0, 1, "1");
       },
       GetText(284), kFocusRecurGrid2},
      {"span of a year", [](TSchedEdit& f) {
         f.EventType->SetText(TypeName(2));
         f.EventTypeChange(f.EventType);
         f.EndDate->SetText("14 Mar 2006");
       },
       GetText(219), kFocusEndDate},
  };
  const auto before = test::ReadFilesUnder(dir.path());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    New(4, [&](TSchedEdit& f) {
      FillAppointment(f);
      row.spoil(f);
      f.OKbtn->Click();
      EXPECT_EQ(f.ModalResult(), mrNone);
      EXPECT_EQ(f.LastRefusedField, row.focus);
      EXPECT_EQ(f.ActiveControl(), f.FocusControl(row.focus));
    }, {{1, row.message}});
  }
  EXPECT_EQ(test::ReadFilesUnder(dir.path()), before);
}

TEST_F(EditorSaveTest, LogChecksRefuseMissingAmountsAndChequeNumbers) {
  const auto before = test::ReadFilesUnder(dir.path());
  {
    // An expense without an amount: a beep, the caret in the amount.
    New(10, [&](TSchedEdit& f) {
      f.Project->SetText("ACME");
      SetDescription(f, "Taxi");
      f.OKbtn->Click();
      EXPECT_EQ(f.LastRefusedField, kFocusAmount);
    });
  }
  // Two separators: the number check's own message.
  New(10, [&](TSchedEdit& f) {
    SetDescription(f, "Taxi");
    f.Amount->SetText("1.2.3");
    f.OKbtn->Click();
    EXPECT_EQ(f.LastRefusedField, kFocusAmount);
  }, {{1, ""}});
  GenLedgerMode = true;
  New(13, [&](TSchedEdit& f) {
    SetDescription(f, "Rent");
    f.Amount->SetText("500");
    f.GL1->SetText("BANK");
    f.OKbtn->Click();
    EXPECT_EQ(f.LastRefusedField, kFocusCheckNum);
  }, {{1, GetText(1000)}});
  GenLedgerMode = false;
  EXPECT_EQ(test::ReadFilesUnder(dir.path()), before);
}

TEST_F(EditorSaveTest, AConflictShowsTheBoxAndAcceptSavesWithoutAskingAgain) {
  TEventRecord other = test::OfficeScheduleItem(Day(2005, 3, 14), "Board meeting", {"AB"});
  other.EventType = EventTypeLetter(etMeeting);
  other.BeginTime = 1330;
  other.EndTime = 1430;
  Append(Paths.SchedPath.str(), other);
  const int32_t before = Count(Paths.SchedPath.str());
  New(4, [&](TSchedEdit& f) {
    FillAppointment(f);
    f.OKbtn->Click();
    EXPECT_EQ(f.LastRefusedField, kFocusConflicts);
    EXPECT_TRUE(f.ConflictBox->Visible());
    EXPECT_FALSE(f.OKbtn->Enabled());
    EXPECT_EQ(f.ConflictListBox->Items()->Count(), 1);
    ASSERT_TRUE(f.SaveFormImage(test::TestImagePath("editor-conflicts.png").string()));
    EXPECT_EQ(Count(Paths.SchedPath.str()), before);
    f.ConflictAccept->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  EXPECT_EQ(Count(Paths.SchedPath.str()), before + 1);
}

// An item changed and saved again does not clash with itself: only other
// items that overlap are listed.
TEST_F(EditorSaveTest, AChangedItemDoesNotConflictWithItself) {
  New(4, [&](TSchedEdit& f) {
    FillAppointment(f);
    f.Emplye->SetText("");  // an office without employees: the item names nobody
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  const int32_t n = Count(Paths.SchedPath.str()) - 1;
  Existing(false, n, [&](TSchedEdit& f) {
    f.EndTime->SetText("15:30");
    f.EndTime->SetModified(true);  // as typing leaves it
    f.OKbtn->Click();
    EXPECT_FALSE(f.ConflictBox->Visible()) << f.ConflictListBox->Items()->Count();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  EXPECT_EQ(Count(Paths.SchedPath.str()), n + 1);
}

// Each showing answers for itself: the days it changed and the job list it
// asked for, never what an earlier showing left for an opener that did not
// read it.
TEST_F(EditorSaveTest, EachShowingAnswersForItselfAlone) {
  New(4, [&](TSchedEdit& f) {
    FillAppointment(f);
    f.Emplye->SetText("");
    EditorOpener.ProjectListRequest = 1;  // as the job key leaves it
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  // The new item was shown on today and saved on the 14th.
  EXPECT_TRUE(last_.Saved);
  EXPECT_EQ(last_.ProjectListRequest, 1);
  EXPECT_EQ(last_.ChangedFirstDay, State.Today);
  EXPECT_EQ(last_.ChangedLastDay, Day(2005, 3, 14));
  EXPECT_EQ(EditorOpener.ProjectListRequest, 0) << "handed over in the result";
  // Cancelled: only the day it showed, no job list.
  New(4, [](TSchedEdit&) {});
  EXPECT_FALSE(last_.Saved);
  EXPECT_EQ(last_.ProjectListRequest, 0);
  EXPECT_EQ(last_.ChangedFirstDay, State.Today);
  EXPECT_EQ(last_.ChangedLastDay, State.Today);
  // The days an opener names to start from.
  next_.ChangedFromDay = Day(2005, 3, 20);
  New(4, [](TSchedEdit&) {});
  EXPECT_EQ(last_.ChangedFirstDay, State.Today);
  EXPECT_EQ(last_.ChangedLastDay, Day(2005, 3, 20));
}

// ---------------------------------------------------------------------------
// A saved item, read back from the files

TEST_F(EditorSaveTest, ASavedItemIsStoredFieldByFieldWithIndexKeyAndQuickRecord) {
  const int32_t n = Count(Paths.SchedPath.str());
  New(4, [&](TSchedEdit& f) {
    FillAppointment(f);
    f.Project->SetText("acme");
    f.Emplye->SetText("tm, ef");
    f.Priority->SetText("B");
    f.SubDate1->SetText("12 Mar 2005");
    SetDescription(f, "\r\nDentist\r\nbring the card and the letter of referral from the doctor");
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  EXPECT_TRUE(EditorOpener.EditAccepted);
  ASSERT_EQ(Count(Paths.SchedPath.str()), n + 1);
  const TEventRecord rec = Stored(Paths.SchedPath.str(), n);
  EXPECT_EQ(rec.BeginDate, Day(2005, 3, 14));
  EXPECT_EQ(rec.EndDate, Day(2005, 3, 14));
  EXPECT_EQ(rec.RemindDate, Day(2005, 3, 12));
  EXPECT_EQ(rec.BeginTime, 1400);
  EXPECT_EQ(rec.EndTime, 1500);
  EXPECT_EQ(rec.AlarmTime, 1345);
  EXPECT_EQ(rec.EventType, EventTypeLetter(etAppointment));
  EXPECT_EQ(rec.ProjectNum.str(), "ACME");
  EXPECT_EQ(rec.GroupCode.str(), "TM");
  EXPECT_EQ(rec.Employees[0].str(), "AB");
  EXPECT_EQ(rec.Employees[1].str(), "CD");
  EXPECT_EQ(rec.Employees[2].str(), "EF");
  EXPECT_EQ(rec.Employees[3].str(), "");
  EXPECT_EQ(rec.Priority, 'B');
  EXPECT_EQ(rec.Owner.str(), "AB");
  EXPECT_EQ(rec.EntryDate, State.Today);
  EXPECT_EQ(rec.Description[0].str(), "Dentist");  // the empty first line is dropped
  // A line longer than a record line goes on in the next one, whole.
  EXPECT_EQ(rec.Description[1].str(), "bring the card and the letter of ");
  EXPECT_EQ(rec.Description[2].str(), "referral from the doctor");
  EXPECT_EQ(rec.BillMark, '-');
  // The index slot, the key and the quick record agree with the record.
  CalSetReader r;
  ASSERT_TRUE(r.Open(Paths.SchedPath.str(), "T").ok());
  TCalIndexRecord block;
  ASSERT_TRUE(r.ReadIndexBlock((n - 1) / 4096, block).ok());
  EXPECT_EQ(block.StartDays[size_t((n - 1) % 4096)], rec.BeginDate);
  EXPECT_EQ(block.Spans[size_t((n - 1) % 4096)], 0);
  TCalKeyEntry key;
  ASSERT_TRUE(r.ReadKey(n, key).ok());
  EXPECT_EQ(key.ProjectNum.str(), "ACME");
  TQuickRecord quick, expected;
  ASSERT_TRUE(r.ReadQuick(n, quick).ok());
  EventToQuick(rec, expected);
  EXPECT_EQ(EncodeRecord(quick), EncodeRecord(expected));
  // A description whose first line the user left empty is not kept for "S".
  EXPECT_FALSE(FileExists(UserDataFile("SAMEDESC.")));
}


// Another workstation holds the schedule as the item is saved; Save is
// clicked again and Enter pressed while the save waits, as the holder lets
// go. The item is stored once.
TEST_F(EditorSaveTest, SaveAgainWhileTheSaveWaitsForTheScheduleStoresTheItemOnce) {
  const int32_t n = Count(Paths.SchedPath.str());
  const fs::path lock = dir.path() / "SCHED.LOK";
  std::ofstream(lock, std::ios::binary) << test::OtherStationLockLine("CD", "PLOK2 !!");
  SetLockWaitUi(&FlashNoticeWaitUi());  // the program's own wait: events go on, keys are read
  New(4, [&](TSchedEdit& f) {
    FillAppointment(f);
    test::DuringNextPump([&] {
      fs::remove(lock);
      SimulateClick(f.OKbtn, 5, 5);
      SimulateKey(f.BeginTime, VK_RETURN);
    });
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  if (BeepMssg != nullptr) BeepMssg->Free();
  EXPECT_EQ(Count(Paths.SchedPath.str()), n + 1);
  EXPECT_EQ(Stored(Paths.SchedPath.str(), n).Description[0].str(), "Dentist");
  EXPECT_FALSE(fs::exists(lock));
}

// ---------------------------------------------------------------------------
// Runs through the form: the files and the totals afterwards

TEST_F(EditorSaveTest, AnExpenseWithTaxPostsToItsCardAndBothAccounts) {
  Switches.TallDescription = true;
  MainConfig.TaxRate = 8.0;
  const std::string march = test::OfficeLogPath(1);
  const int32_t n = Count(march);
  New(10, [&](TSchedEdit& f) {
    Type(f.Project, "acme", f.Amount);
    EXPECT_EQ(f.Project->Text(), "ACME");
    EXPECT_TRUE(Billing.ProjectLoaded);
    Type(f.Amount, "100", f.GL1);
    EXPECT_EQ(f.Amount->Text(), "100.00");
    EXPECT_EQ(f.Tax->Text(), "8.00");
    Type(f.GL1, "-cash", f.GL2);
    Type(f.GL2, "+FEES", f.Description);
    SetDescription(f, "Courier");
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  ASSERT_EQ(Count(march), n + 1);
  const TEventRecord rec = Stored(march, n);
  EXPECT_DOUBLE_EQ(rec.Amount.value(), 100);
  EXPECT_DOUBLE_EQ(rec.Tax.value(), 8);
  EXPECT_EQ(rec.GL1.str(), "CASH");
  EXPECT_EQ(rec.GL1Sign.str(), "-");
  EXPECT_EQ(rec.GL2.str(), "FEES");
  EXPECT_EQ(rec.CheckNum, -32001);  // a ledger entry without a cheque number: a withdrawal
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").CostsToDate.value(), 108);
  EXPECT_DOUBLE_EQ(test::StoredBalance("CASH"), -100);
  EXPECT_DOUBLE_EQ(test::StoredBalance("FEES"), 100);
  ExpectTotalsAgree();

  // Deleted: the amounts leave the card and the accounts.
  Existing(true, n, [&](TSchedEdit& f) {
    EXPECT_EQ(f.Amount->Text(), "100.00");
    f.DeleteBtn->SetChecked(true);
    f.DeleteBtnClick(f.DeleteBtn);
    EXPECT_EQ(f.Amount->Text(), "");
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  EXPECT_EQ(Stored(march, n).Deleted, 1);
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").CostsToDate.value(), 0);
  EXPECT_DOUBLE_EQ(test::StoredBalance("CASH"), 0);
  EXPECT_DOUBLE_EQ(test::StoredBalance("FEES"), 0);
  ExpectTotalsAgree();
  Switches.TallDescription = false;
}

TEST_F(EditorSaveTest, AChequeTakesTheAccountsNextNumber) {
  TAccountRecord bank;
  int32_t at = -1;
  ASSERT_TRUE(FindAccountInto("BANK", bank, at, "T"));
  bank.LastNumber = 1234;
  ASSERT_TRUE(WriteAccountFrom(at, bank, "T").ok());
  GenLedgerMode = true;
  const std::string march = test::OfficeLogPath(1);
  const int32_t n = Count(march);
  New(13, [&](TSchedEdit& f) {
    Type(f.GL1, "bank", f.CheckNum);
    Type(f.CheckNum, "n", f.Amount);
    EXPECT_EQ(f.CheckNum->Text(), "1235");
    Type(f.Amount, "-15", f.Description);
    EXPECT_EQ(f.Amount->Text(), "15.00");  // no sign but for an adjustment
    SetDescription(f, "Rent");
    f.Amount->SetText("12.996");  // stored cut to cents
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  GenLedgerMode = false;
  const TEventRecord rec = Stored(march, n);
  EXPECT_EQ(rec.CheckNum, 1235);
  EXPECT_EQ(rec.GL1.str(), "BANK");
  EXPECT_EQ(rec.GL1Sign.str(), "-");
  EXPECT_NEAR(rec.Amount.value(), 12.99, 1e-9);
  ASSERT_TRUE(FindAccountInto("BANK", bank, at, "T"));
  EXPECT_EQ(bank.LastNumber, 1235);
  EXPECT_NEAR(bank.Balance.value(), -12.99, 1e-9);
  ExpectTotalsAgree();
}

TEST_F(EditorSaveTest, ALongNoteIsSavedAsAPairAndSuspendParksItsTimeSlip) {
  const std::string march = test::OfficeLogPath(1);
  const int32_t n = Count(march);
  const std::string longLine = "Reviewed the contract draft with the client; changes agreed";
  New(16, [&](TSchedEdit& f) {
    Type(f.Project, "BETA", f.Description);
    std::string text = longLine;
    for (int i = 2; i <= 10; ++i) text += "\r\nline " + std::to_string(i);
    SetDescription(f, text);
    f.Amount->SetText("30");
    f.TmSlpBtnClick(f.TmSlpBtn);
    EXPECT_EQ(Records.TimeSlipRec.Running, 1);
    f.suspendBtn->Click();
    EXPECT_NE(f.ModalResult(), mrNone);  // saved and closed (Suspend does not count as OK)
    EXPECT_FALSE(EditorOpener.EditAccepted);
  });
  ASSERT_EQ(Count(march), n + 2);
  const TEventRecord first = Stored(march, n), second = Stored(march, n + 1);
  EXPECT_TRUE(IsLongNoteCompanion(first, second));
  EXPECT_EQ(first.Description[0].str() + first.Description[1].str(), longLine);
  EXPECT_LE(first.Description[0].str().size(), 37u);
  EXPECT_EQ(first.Description[2].str(), "line 2");
  EXPECT_EQ(second.Description[0].str(), "line 9");  // memo lines 9 to 16 in the companion
  EXPECT_EQ(second.Description[2].str(), "line 10");
  // The slip is parked in the user's slip file with the item, paused.
  ASSERT_TRUE(TimeSlipFile(0, 'R').ok());
  EXPECT_EQ(Records.TimeSlipRec.EventNum, n);
  EXPECT_EQ(Records.TimeSlipRec.RunStart, 0);
  EXPECT_EQ(Records.TimeSlipRec.Running, 1);
  EXPECT_EQ(Records.TimeSlipRec.Label.str(), "BETA");
  ExpectTotalsAgree();
  TimeSlipEventNum = 0;
  ResetStopwatch();
}

// A log entry's time slip started from a time box or a key takes over the
// main window's stopwatch; started from its button it counts from now.
TEST_F(EditorSaveTest, TheTimeSlipTakesOverTheMainWindowsStopwatch) {
  enum How { kInsertBegin, kInsertEnd, kInsertHours, kCtrlT, kButton };
  struct Case {
    const char* what;
    int type;
    How how;
    TStopwatchValues main;
    TTimeSlipRecord want;  // Running, StartSecs, RunStart, CarrySecs, ElapsedSecs
  };
  auto slip = [](int running, int32_t start, int32_t runStart, int32_t carry, int32_t elapsed) {
    TTimeSlipRecord r;
    r.Running = uint8_t(running);
    r.StartSecs = start;
    r.RunStart = runStart;
    r.CarrySecs = carry;
    r.ElapsedSecs = elapsed;
    return r;
  };
  const TStopwatchValues running{28800, 30000, 600, 3000}, paused{28800, 0, 900, 900}, off{};
  const int32_t now = 9 * 3600;  // the test clock
  const Case cases[] = {
      {"Insert in the begin time", 9, kInsertBegin, running, slip(1, 28800, 30000, 600, 3000)},
      {"Insert in the end time", 9, kInsertEnd, running, slip(1, 28800, 30000, 600, 3000)},
      {"Insert in the hours", 9, kInsertHours, running, slip(1, 28800, 30000, 600, 3000)},
      {"Insert, the stopwatch paused", 9, kInsertBegin, paused, slip(0, 0, 0, 0, 0)},
      {"Insert, the stopwatch off", 9, kInsertBegin, off, slip(0, 0, 0, 0, 0)},
      {"Insert in the schedule", 4, kInsertBegin, running, slip(0, 0, 0, 0, 0)},
      {"Ctrl+T in the description, the stopwatch paused", 9, kCtrlT, paused, slip(1, 28800, 0, 900, 900)},
      {"Ctrl+T, the stopwatch off", 9, kCtrlT, off, slip(1, now, now, 0, 0)},
      {"the button", 9, kButton, running, slip(1, now, now, 0, 0)},
  };
  TStopwatchValues main;
  FormEntries.MainStopwatch = [&main] { return main; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetStopwatch();
    main = c.main;
    New(c.type, [&](TSchedEdit& f) {
      switch (c.how) {
        case kInsertBegin: SimulateKey(f.BeginTime, VK_INSERT); break;
        case kInsertEnd: SimulateKey(f.EndTime, VK_INSERT); break;
        case kInsertHours: SimulateKey(f.AlarmTime, VK_INSERT); break;
        case kCtrlT: SimulateKey(f.Description, 'T', {ssCtrl}); break;
        case kButton: f.TmSlpBtn->Click(); break;
      }
      const TTimeSlipRecord& got = Records.TimeSlipRec;
      EXPECT_EQ(got.Running, c.want.Running);
      EXPECT_EQ(got.StartSecs, c.want.StartSecs);
      EXPECT_EQ(got.RunStart, c.want.RunStart);
      EXPECT_EQ(got.CarrySecs, c.want.CarrySecs);
      EXPECT_EQ(got.ElapsedSecs, c.want.ElapsedSecs);
      // The entry begins when the slip's time began.
      if (got.Running != 0) {
        EXPECT_EQ(ParseTime(TrimStr(f.BeginTime->Text())), MinutesToHHMM(got.StartSecs / 60));
      }
      // A running slip is not started again by Insert.
      if (got.Running != 0 && c.how != kButton) {
        SimulateKey(f.BeginTime, VK_INSERT);
        EXPECT_EQ(Records.TimeSlipRec.StartSecs, c.want.StartSecs);
      }
    });
  }
  FormEntries.MainStopwatch = nullptr;
  ResetStopwatch();
}

// An end time or hours typed while the time slip runs stop the slip; a box
// only passed through leaves it running.
TEST_F(EditorSaveTest, ATimeTypedWhileTheTimeSlipRunsStopsIt) {
  struct Case {
    const char* what;
    bool hours;   // the hours box, else the end time
    bool typed;
    int running;  // the slip afterwards
  };
  const Case cases[] = {
      {"end time typed", false, true, 0},
      {"hours typed", true, true, 0},
      {"end time passed through", false, false, 1},
      {"hours passed through", true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetStopwatch();
    New(9, [&](TSchedEdit& f) {
      f.TmSlpBtn->Click();
      ASSERT_EQ(Records.TimeSlipRec.Running, 1);
      TMaskEdit* box = c.hours ? f.AlarmTime : f.EndTime;
      box->SetFocus();
      if (c.typed) {
        box->SetText(c.hours ? "1.50" : "10:30");
        f.FieldEdited = true;
      }
      f.Description->SetFocus();
      EXPECT_EQ(Records.TimeSlipRec.Running, c.running);
      if (c.typed) {
        EXPECT_EQ(Records.TimeSlipRec.RunStart, 0);
      }
    });
  }
  ResetStopwatch();
}

// File maintenance put a compacted copy of the schedule in its place while
// the item was open: the item's record number may lead to another item now,
// so the save writes nothing and asks for the item to be opened again.
TEST_F(EditorSaveTest, AnItemWhoseFileWasReplacedMeanwhileIsNotSaved) {
  New(4, [&](TSchedEdit& f) {
    FillAppointment(f);
    SetDescription(f, "\r\nDentist");
    f.OKbtn->Click();
  });
  const std::string sched = Paths.SchedPath.str();
  const int32_t n = Count(sched) - 1;
  const std::string before = test::ReadFile(sched);
  Existing(false, n, [&](TSchedEdit& f) {
    test::WriteFile(sched + ".new", before);
    std::filesystem::rename(sched + ".new", sched);
    SetDescription(f, "\r\nDentist at four");
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrCancel);
  }, {{1, GetText(2324)}});
  EXPECT_TRUE(test::ReadFile(sched) == before);
  EXPECT_FALSE(std::filesystem::exists(Paths.DataDir.str() + "/SCHED.LOK"));
}

TEST_F(EditorSaveTest, ACloneIsANewEntryAndTheOriginalStays) {
  const std::string march = test::OfficeLogPath(1);
  TEventRecord fee = test::OfficeLogItem(10, State.Today, 40, "GAMMA", "Parking");
  ASSERT_TRUE(test::WriteNewItem(fee, true));
  const int32_t n = Count(march) - 1;
  next_.CloneMode = true;
  Existing(true, n, [&](TSchedEdit& f) {
    EXPECT_EQ(f.Amount->Text(), "40.00");
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  ASSERT_EQ(Count(march), n + 2);
  EXPECT_EQ(Stored(march, n + 1).Description[0].str(), "Parking");
  EXPECT_EQ(Stored(march, n).Deleted, 0);
  EXPECT_DOUBLE_EQ(test::StoredCard("GAMMA").CostsToDate.value(), 80);
  ExpectTotalsAgree();
}

TEST_F(EditorSaveTest, AZipCopiesTheItemToTheLogAndAZipAgainTakesItBack) {
  TEventRecord item = test::OfficeScheduleItem(State.Today, "Visit ACME", {"AB"});
  item.ProjectNum = "ACME";
  const int32_t n = Append(Paths.SchedPath.str(), item);
  const std::string march = test::OfficeLogPath(1);
  const int32_t logBefore = Count(march);
  PersonalConfig.ZipOption = 1;
  next_.ZipMode = true;
  Existing(false, n, [&](TSchedEdit& f) {
    f.Amount->SetText("75");
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  ASSERT_EQ(Count(march), logBefore + 1);
  EXPECT_NE(Stored(Paths.SchedPath.str(), n).ItemFlags & ifZipped, 0);
  EXPECT_EQ(Stored(march, logBefore).Deleted, 0);
  ExpectTotalsAgree();
  // Zipped again: the schedule item loses its mark and its log copy goes.
  next_.ZipMode = true;
  Existing(false, n, [&](TSchedEdit& f) {
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  EXPECT_EQ(Stored(Paths.SchedPath.str(), n).ItemFlags & ifZipped, 0);
  EXPECT_EQ(Stored(Paths.SchedPath.str(), n).EntryTime, item.EntryTime);
  EXPECT_NE(Stored(march, logBefore).Deleted + (Stored(march, logBefore).ItemFlags & ifCompleted), 0);
  ExpectTotalsAgree();
}

TEST_F(EditorSaveTest, ARecurringEventKeepsItsRuleAndEntersTheTable) {
  const int32_t n = Count(Paths.SchedPath.str());
  New(2, [&](TSchedEdit& f) {
    FillAppointment(f);
    f.EventType->SetText(TypeName(2));
    f.RecurCheckBox->SetChecked(true);
    f.BeginDate->SetText("1 Mar 2005");
    f.EndDate->SetText("31 Dec 2005");
    f.RecurGrid2->SetCells(1, 1, "+2");  // the second Tuesday
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  const TEventRecord rec = Stored(Paths.SchedPath.str(), n);
  EXPECT_EQ(rec.Recurring, 1);
  EXPECT_EQ(rec.WeekdayCode[1], 18);
  EXPECT_EQ(rec.WeekdayUsed[1], 1);
  EXPECT_EQ(rec.WeekdayCode[0], 9);
  EXPECT_EQ(rec.RemindDate, 0);
  EXPECT_EQ(rec.EndDate, Day(2005, 12, 31));
  bool listed = false;
  for (int e = 1; e <= RecurTable.Count(); ++e)
    if (std::abs(RecurTable.Entry(e).RecNum) == n) listed = true;
  EXPECT_TRUE(listed);
}

// ---------------------------------------------------------------------------
// Plain routines

TEST(EditorArithmetic, LeadsAndStepsCarryThroughTheHour) {
  struct Row {
    int t, minutes, lead, step;
  };
  // SubtractLeadTime(t, lead) and AddTimeStep(t, step).
  const int lead[][3] = {{10, 15, 0}, {1010, 15, 955}, {1000, 100, 820}, {1000, 300, 500}, {30, 45, 0}};
  for (const auto& r : lead) EXPECT_EQ(SubtractLeadTime(r[0], r[1]), r[2]) << r[0] << " - " << r[1];
  const int step[][3] = {{1050, 60, 1150}, {2350, 30, 20}, {958, 4, 1002}, {2330, 30, 2400}, {1245, 135, 1500}};
  for (const auto& r : step) EXPECT_EQ(AddTimeStep(r[0], r[1]), r[2]) << r[0] << " + " << r[1];
}

TEST(EditorArithmetic, TimeTextsAreTimesOfDayOrRefused) {
  for (const char* ok : {"", "9", "09:45", "0945", "24:00", "2400", "12:30 PM", "8:30A", "0:00", "9 pm", "12a"})
    EXPECT_TRUE(TimeTextValid(ok)) << ok;
  for (const char* bad : {"25:00", "9:75", "2401", "99", "123456", "24:30", "noon", "9h30", "9:30 pm 5", "9 o'clock"})
    EXPECT_FALSE(TimeTextValid(bad)) << bad;
}

// Every character of what a time box holds can be typed (times as people
// write them, the recall letters, the log's hours and sums); the letters of
// a description typed into the wrong box cannot.
TEST(EditorArithmetic, ATimeBoxTakesTheCharactersOfATimeAndNoOthers) {
  for (const char* text : {"9:30a", "10:15 PM", "12:00 am", "0930", "9.30", "S", "l", "-1,50", "\b"})
    for (const char* c = text; *c != 0; ++c) EXPECT_TRUE(TimeBoxTakes(*c)) << text;
  for (const char c : std::string("DentoWxyz!/+\xe9")) EXPECT_FALSE(TimeBoxTakes(c)) << c;
}

TEST(EditorArithmetic, ALongNoteLineIsCutAtAMarkWithinItsFirst37Characters) {
  struct Row {
    const char* line;
    const char* first;
    const char* second;
  };
  const Row rows[] = {
      {"short line", "short line", ""},
      {"Reviewed the contract draft with the client; changes agreed",
       "Reviewed the contract draft with the ", "client; changes agreed"},
      {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyzabcdefghijk",
       "lmnopqrstuvwxyz"},
      {"Called: no answer, will try again tomorrow morning", "Called: no answer, will try again ",
       "tomorrow morning"},
      {"", "", ""},
  };
  for (const Row& r : rows) {
    const auto [first, second] = WrapLongNoteLine(r.line);
    EXPECT_EQ(first, r.first) << r.line;
    EXPECT_EQ(second, r.second) << r.line;
    EXPECT_LE(first.size(), 37u);
  }
}

TEST(EditorArithmetic, ADescriptionLineLongerThanARecordLineGoesOnInTheNext) {
  struct Row {
    std::string line;
    std::vector<std::string> lines;
  };
  const std::string letters(41, 'x');
  const Row rows[] = {
      {"Call with the supplier", {"Call with the supplier"}},
      {"", {""}},
      {letters, {letters}},
      {"Ask about the delivery dates for the new desks and the chairs, and whether it was paid",
       {"Ask about the delivery dates for the new ", "desks and the chairs, and whether it was ", "paid"}},
      {letters + "yz", {letters, "yz"}},  // no blank to wrap at
      {std::string(" ") + letters, {std::string(" ") + std::string(40, 'x'), "x"}},
  };
  for (const Row& r : rows) {
    const std::vector<std::string> lines = WrapDescriptionLine(r.line);
    EXPECT_EQ(lines, r.lines) << r.line;
    std::string joined;
    for (const std::string& l : lines) {
      EXPECT_LE(l.size(), 41u);
      joined += l;
    }
    EXPECT_EQ(joined, r.line) << "nothing typed is lost";
  }
}

TEST_F(EditorSaveTest, PeopleAreWholeInitialsOrGroupsAndEachPersonOnce) {
  MainConfig.GroupCodes[1] = "AB";  // a group whose code begins other initials
  MainConfig.GroupMembers[1][0] = "GH";
  MainConfig.EmployeeInitials[4] = "ABC";
  struct Row {
    const char* box;
    const char* people;  // joined by ","
    const char* group;
    const char* expanded;
    const char* refused;
  };
  const Row rows[] = {
      {"TM", "AB,CD", "TM", "AB,CD,", ""},
      {"EF, TM, CD", "EF,AB,CD", "TM", "EF, AB,CD, CD", ""},
      {"ABC", "ABC", "", "ABC", ""},  // not the group AB followed by C
      {"AB", "GH", "AB", "GH,", ""},
      {"CD ABCD", "CD", "", "CD ABCD", "ABCD"},
      {"", "", "", "", ""},
  };
  for (const Row& r : rows) {
    TEventRecord rec;
    std::string group;
    std::vector<std::string> refused;
    const std::string expanded = ParseEmployeeList(r.box, MainConfig, rec, group, refused);
    std::string people;
    for (const auto& e : rec.Employees)
      if (!e.empty()) people += (people.empty() ? "" : ",") + e.str();
    EXPECT_EQ(people, r.people) << r.box;
    EXPECT_EQ(group, r.group) << r.box;
    EXPECT_EQ(expanded, r.expanded) << r.box;
    EXPECT_EQ(refused.empty() ? std::string() : refused[0], r.refused) << r.box;
  }
}

TEST(EditorRepeatRule, WeekdayCellsAndYearlyRulesAreStoredAsCodes) {
  struct Row {
    const char* cell;
    int code;
  };
  const Row cells[] = {{"+2", 18}, {"-1", -17}, {"2", 2}, {"0", 0}, {"+0", 16}, {"-0", -16}};
  for (const Row& c : cells) {
    TEventRecord rec;
    rec.BeginDate = int16_t(Day(2005, 3, 14));
    rec.DaysInEvent = 1;
    TRepeatCells repeat;
    repeat.Weekdays[2] = c.cell;
    const TSaveRefusal r = CheckRepeatRule(repeat, rec, true);
    EXPECT_EQ(r.Focus, kFocusNone) << c.cell;
    EXPECT_EQ(rec.WeekdayCode[2], c.code) << c.cell;
    EXPECT_EQ(rec.WeekdayUsed[2], 1) << c.cell;
    EXPECT_EQ(rec.WeekdayCode[0], 9) << c.cell;
  }
  // Every 12 months without month and day: the begin date's, a yearly rule;
  // every 24 months keeps 24.
  for (int months : {12, 24}) {
    TEventRecord rec;
    rec.BeginDate = int16_t(Day(2005, 3, 14));
    rec.DaysInEvent = 1;
    rec.EveryMonths = uint8_t(months);
    EXPECT_EQ(CheckRepeatRule({}, rec, true).Focus, kFocusNone);
    EXPECT_EQ(rec.RecurDay, 14);
    EXPECT_EQ(rec.RecurMonth, 3);
    EXPECT_EQ(rec.EveryMonths, months == 12 ? 0 : 24);
  }
  // Refusals in their order.
  struct Refusal {
    const char* what;
    std::function<void(TEventRecord&, TRepeatCells&)> set;
    int text;
  };
  const std::vector<Refusal> refusals = {
      {"no rule", [](TEventRecord&, TRepeatCells&) {}, 1782},
      {"month alone", [](TEventRecord& r, TRepeatCells&) { r.RecurMonth = 4; }, 299},
      {"day and weekday both plain", [](TEventRecord& r, TRepeatCells& c) {
         r.RecurDay = 3;
         c.Day = "3";
         c.Weekdays[0] = "1";
       },
       280},
      {"every 13 months", [](TEventRecord& r, TRepeatCells&) { r.EveryMonths = 13; r.RecurDay = 1; }, 2051},
      {"every 7 months", [](TEventRecord& r, TRepeatCells&) { r.EveryMonths = 7; r.RecurDay = 1; }, 288},
      {"days and a day", [](TEventRecord& r, TRepeatCells& c) { r.EveryDays = 3; r.RecurDay = 2; c.Day = "2"; },
       297},
      {"days and weekends", [](TEventRecord& r, TRepeatCells&) { r.EveryDays = 3; r.SkipWeekends = 1; }, 295},
      {"30 February", [](TEventRecord& r, TRepeatCells& c) { r.RecurMonth = 2; r.RecurDay = 30; c.Day = "30"; },
       283},
      {"no days", [](TEventRecord& r, TRepeatCells&) { r.EveryDays = 2; r.DaysInEvent = 0; }, 317},
  };
  for (const Refusal& x : refusals) {
    TEventRecord rec;
    rec.BeginDate = int16_t(Day(2005, 3, 14));
    rec.DaysInEvent = 1;
    TRepeatCells cells;
    x.set(rec, cells);
    const TSaveRefusal r = CheckRepeatRule(cells, rec, true);
    ASSERT_FALSE(r.Texts.empty()) << x.what;
    EXPECT_EQ(r.Texts[0], x.text) << x.what;
  }
}

TEST_F(EditorSaveTest, TemplatesFillTheDescriptionFromTheCard) {
  TCardRecord card;
  card.Name = "N";
  card.FirstName = "F";
  card.Company = "Acme Ltd";
  card.Misc[1] = "second misc";
  card.Email = "n@example.org";
  struct Row {
    std::vector<std::string> templ;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {{"Dear ~D,"}, {"Dear N, F,"}},
      {{"~E", "", "Mail: ~j", "~R"}, {"Acme Ltd", "", "Mail: n@example.org", "second misc"}},
      {{"Ref ~Z here"}, {"Ref ~Z here"}},  // an unknown code leaves the line as written
      {{}, {"N, F", "n@example.org"}},     // no template: the card's fields that are filled
  };
  for (const Row& r : rows) {
    std::vector<std::string> got = FillLinesFromTemplate(r.templ, card, {}, 0);
    while (!got.empty() && got.back().empty()) got.pop_back();
    EXPECT_EQ(got, r.lines) << (r.templ.empty() ? "(none)" : r.templ[0]);
  }
  card.FirstName.clear();
  EXPECT_EQ(FillLinesFromTemplate({"Dear ~D,"}, card, {}, 0)[0], "Dear N,");
}

TEST(EditorBilling, AnEntryNotChargedTakesTheCardsBillingKind) {
  TCardRecord card;
  EXPECT_EQ(EntryKindFromAmounts(card), 'X');
  card.Retainer = 100.0;
  EXPECT_EQ(EntryKindFromAmounts(card), 'R');
  card.FixedFee = 50.0;
  EXPECT_EQ(EntryKindFromAmounts(card), 'F');
}

// ---------------------------------------------------------------------------
// The exit rules of the boxes, on the live form

TEST_F(EditorSaveTest, DateBoxesCompleteCorrectAndRecall) {
  New(2, [&](TSchedEdit& f) {
    f.BeginDate->SetText("3 Mar 2005");
    f.EndDate->SetText("3 Mar 2005");
    Type(f.BeginDate, "+7", f.EndDate);
    EXPECT_EQ(f.BeginDate->Text(), FormatDate(Day(2005, 3, 10), false, true));
    // The end follows a later begin; an earlier end takes the begin back.
    EXPECT_EQ(f.EndDate->Text(), f.BeginDate->Text());
    Type(f.EndDate, "8 Mar 2005", f.BeginDate);
    EXPECT_EQ(f.BeginDate->Text(), FormatDate(Day(2005, 3, 8), false, true));
    // Emptied: the entry value again.
    Type(f.BeginDate, "", f.EndDate);
    EXPECT_EQ(f.BeginDate->Text(), FormatDate(Day(2005, 3, 8), false, true));
    // "S": the last date typed in any date box.
    Type(f.EndDate, "S", f.BeginDate);
    EXPECT_EQ(f.EndDate->Text(), FormatDate(Day(2005, 3, 8), false, true));
    EXPECT_TRUE(EventChanged);
    // Not a date: ParseDate's message, the entry value back, the caret kept.
    Type(f.BeginDate, "xyz", f.EndDate);
    EXPECT_EQ(f.BeginDate->Text(), FormatDate(Day(2005, 3, 8), false, true));
    EXPECT_EQ(f.LastRefusedField, kFocusBeginDate);
    EXPECT_EQ(f.ActiveControl(), f.BeginDate);
  }, {{1, ""}});
}

TEST_F(EditorSaveTest, TimeBoxesMoveTheAlarmAndTheEnd) {
  PersonalConfig.AlarmLeadMinutes = 15;
  New(4, [&](TSchedEdit& f) {
    // No alarm, no end: the personal lead.
    Type(f.BeginTime, "10:00", f.Description);
    EXPECT_EQ(f.AlarmTime->Text(), FormatTime(945, true, false, true));
    // The alarm keeps its distance when the begin moves.
    Type(f.BeginTime, "11:30", f.Description);
    EXPECT_EQ(f.AlarmTime->Text(), FormatTime(1115, true, false, true));
    EXPECT_EQ(f.EndTime->Text(), FormatTime(1130, true, false, true));  // the end follows the begin
    // "S" and "L": the last begin and end times typed.
    Type(f.EndTime, "12:00", f.Description);
    Type(f.BeginTime, "L", f.Description);
    EXPECT_EQ(f.BeginTime->Text(), FormatTime(1200, true, false, true));
    // Not a time: refused, the time it had back, the caret kept.
    Type(f.BeginTime, "25:00", f.Description);
    EXPECT_EQ(f.BeginTime->Text(), FormatTime(1200, true, false, true));
    EXPECT_EQ(f.LastRefusedField, kFocusBeginTime);
  }, {{1, GetText(2121)}});
  // A day partition of 4 minutes: 09:58 ends at 10:02.
  PersonalConfig.PartitionMinutes = 4;
  PersonalConfig.AlarmLeadMinutes = 0;
  New(4, [&](TSchedEdit& f) {
    Type(f.BeginTime, "9:58", f.Description);
    EXPECT_EQ(f.EndTime->Text(), FormatTime(1002, true, false, true));
  });
  PersonalConfig.PartitionMinutes = 0;
  // An end before the begin asks: the second answer moves the begin.
  New(1, [&](TSchedEdit& f) {
    Type(f.BeginTime, "14:00", f.Description);
    Type(f.EndTime, "13:00", f.Description);
    EXPECT_EQ(f.BeginTime->Text(), FormatTime(1300, true, false, true));
    EXPECT_EQ(f.EndBeforeBeginAccepted, 0);
  }, {{2, GetText(1452)}});
  New(1, [&](TSchedEdit& f) {
    Type(f.BeginTime, "14:00", f.Description);
    Type(f.EndTime, "13:00", f.Description);
    EXPECT_EQ(f.BeginTime->Text(), FormatTime(1400, true, false, true));
    EXPECT_EQ(f.EndBeforeBeginAccepted, 1);
  }, {{1, GetText(1452)}});
}

// The time line shows while a time is typed and the pop-up calendar while a
// date is; neither covers a box read before the description, nor the
// description's first lines: a click meant for them lands on them.
TEST_F(EditorSaveTest, TheTimeLineAndTheCalendarLeaveTheBoxesInUseClear) {
  TSchedEdit* form = nullptr;
  // A control's place in the form's client area.
  const auto rectOf = [&form](TControl* c) {
    TRect r{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
    for (TWinControl* p = c->Parent(); p != nullptr && p != form; p = p->Parent())
      r = {r.Left + p->Left(), r.Top + p->Top(), r.Right + p->Left(), r.Bottom + p->Top()};
    return r;
  };
  const auto meets = [](const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
  };
  New(4, [&](TSchedEdit& f) {
    form = &f;
    TRect descriptionTop = rectOf(f.DescriptionBox);
    descriptionTop.Bottom = descriptionTop.Top + descriptionTop.Height() / 2;
    const std::vector<TControl*> inUse = {f.BeginDateBox, f.EndDateBox, f.EventTypeBox, f.ProjectBox, f.EmployeeBox,
                                          f.BeginTimeBox, f.EndTimeBox, f.AlarmTimeBox, f.Category, f.CatLabel};
    f.BeginDate->SetText("14 Mar 2005");
    f.BeginTime->SetFocus();
    EXPECT_TRUE(f.TimeLine->Visible());
    EXPECT_TRUE(f.Category->Visible());
    for (TControl* c : inUse) EXPECT_FALSE(meets(rectOf(f.TimeLine), rectOf(c))) << c->Name();
    EXPECT_FALSE(meets(rectOf(f.TimeLine), rectOf(f.DescriptionBox)));
    f.EndTime->SetFocus();  // from one time box to the other: it stays
    EXPECT_TRUE(f.TimeLine->Visible());
    f.Description->SetFocus();
    EXPECT_FALSE(f.TimeLine->Visible());
    EXPECT_TRUE(f.Category->Visible());
    for (TMaskEdit* date : {f.BeginDate, f.SubDate1}) {
      date->SetFocus();
      const TRect calendar = rectOf(f.PopCalendar->SmClndrBox);
      EXPECT_TRUE(f.PopCalendar->SmClndrBox->Visible());
      for (TControl* c : inUse) EXPECT_FALSE(meets(calendar, rectOf(c))) << c->Name();
      EXPECT_FALSE(meets(calendar, descriptionTop));
      EXPECT_FALSE(meets(calendar, rectOf(f.SubDateBox)));
      EXPECT_LE(calendar.Right, f.ClientWidth());
      EXPECT_LE(calendar.Bottom, f.ClientHeight());
      f.Description->SetFocus();
    }
  });
}

TEST_F(EditorSaveTest, PeopleTypeAndProjectBoxesExpandRecallAndAsk) {
  New(4, [&](TSchedEdit& f) {
    Type(f.Emplye, "tm", f.Description);
    EXPECT_EQ(f.Emplye->Text(), "AB,CD");
    EXPECT_EQ(f.PickedGroupCode, "TM");
    EXPECT_EQ(Billing.CurEmployeeIndex, 0);
    Type(f.Emplye, "cd", f.Description);
    EXPECT_EQ(Billing.CurEmployeeIndex, 2);
    Type(f.Emplye, "s", f.Description);
    EXPECT_EQ(f.Emplye->Text(), "CD");
    // A type letter of the mode gives its whole name; another is refused.
    Type(f.EventType, "m", f.Description);
    EXPECT_EQ(f.EventType->Text(), TypeName(2));
    Type(f.EventType, "p", f.Description);
    EXPECT_EQ(f.LastRefusedField, kFocusEventType);
  }, {{1, GetText(225)}});
  // A project not in the list: asked; "no" empties it in the log; "yes"
  // opens the card editor for a new card of that id.
  FormEntries.CardEditor = [](const TCardEditorRequest& request) {
    EXPECT_EQ(request.Mode, TCardEditMode::kNew);
    EXPECT_EQ(request.CardId, "ZED");
    Records.CardRec = TCardRecord{};
    Records.CardRec.CardId = "ZED";
    Cards.CurrentCardNum = 4;
    return TCardEditorResult{};
  };
  New(10, [&](TSchedEdit& f) {
    Type(f.Project, "zed", f.Description);
    EXPECT_EQ(f.Project->Text(), "");
    EXPECT_EQ(f.LastRefusedField, kFocusProject);
    Type(f.Project, "zed", f.Description);
    EXPECT_EQ(f.Project->Text(), "ZED");
    EXPECT_GE(f.Project->Items()->IndexOf("ZED"), 0);
    // A card found: its label beside the box in the user's view; a click
    // shows the next view and keeps it in the personal configuration.
    Type(f.Project, "acme", f.Description);
    EXPECT_TRUE(f.ProjectBalLabel->Visible());
    EXPECT_EQ(f.ProjectBalLabel->Caption(), "Client ACME");  // the name as written
    f.ProjectBalLabel->Click();
    EXPECT_EQ(f.ProjectBalLabel->Caption(), FormatReal(2, Records.CardRec.Balance.value()));
    f.ProjectBalLabel->Click();
    EXPECT_EQ(f.ProjectBalLabel->Caption(), Records.CardRec.CaseName.str());
    EXPECT_EQ(PersonalConfig.ProjectBalanceView, 2);
  }, {{2, GetText(320)}, {1, GetText(320)}});
  PersonalConfig.ProjectBalanceView = 0;
  FormEntries.CardEditor = nullptr;
  // An item opened with its project: the label names the card's person,
  // first name and name with the blank between them.
  {
    const int32_t card = test::OfficeCardNumber("ACME");
    TCardRecord acme = test::StoredCard("ACME");
    acme.FirstName = "Wile";
    acme.Name = "Coyote";
    ScopedRestore bound(Cards.BoundSet);
    Cards.BoundSet = "PROJ";
    ASSERT_TRUE(WriteCardFrom(card, acme, "T").ok());
  }
  TEventRecord item = test::OfficeScheduleItem(State.Today, "Visit ACME", {"AB"});
  item.ProjectNum = "ACME";
  const int32_t n = Append(Paths.SchedPath.str(), item);
  Existing(false, n, [&](TSchedEdit& f) {
    EXPECT_TRUE(f.ProjectBalLabel->Visible());
    EXPECT_EQ(f.ProjectBalLabel->Caption(), "Wile Coyote");
  });
}

TEST_F(EditorSaveTest, ADescriptionLeftIsKeptAndAFirstLineSRecallsIt) {
  New(4, [&](TSchedEdit& f) {
    // Without a kept description "S" stays as typed.
    f.Description->SetFocus();
    f.Description->SetText("S");
    f.Emplye->SetFocus();
    EXPECT_EQ(f.Description->GetText(), "S");
    f.Description->SetFocus();
    f.Description->SetText("Call the bank\r\nabout the loan");
    f.Emplye->SetFocus();
  });
  EXPECT_TRUE(FileExists(UserDataFile("SAMEDESC.")));
  New(4, [&](TSchedEdit& f) {
    f.Description->SetFocus();
    f.Description->SetText("s");
    f.Emplye->SetFocus();
    EXPECT_EQ(f.Description->GetText(), "Call the bank\r\nabout the loan");
    // A shorter one left later is kept whole, nothing of the longer after it.
    f.Description->SetFocus();
    f.Description->SetText("Fax");
    f.Emplye->SetFocus();
  });
  New(4, [&](TSchedEdit& f) {
    f.Description->SetFocus();
    f.Description->SetText("s");
    f.Emplye->SetFocus();
    EXPECT_EQ(f.Description->GetText(), "Fax");
  });
}

TEST_F(EditorSaveTest, AccountMoneyAndChequeBoxesFollowTheirRules) {
  New(10, [&](TSchedEdit& f) {
    Type(f.GL1, "cash", f.Description);  // an expense's account needs its sign
    EXPECT_EQ(f.GL1->Text(), "");
    EXPECT_EQ(f.LastRefusedField, kFocusGL1);
    Type(f.GL1, "+nope", f.Description);
    EXPECT_EQ(f.GL1->Text(), "");
    Type(f.GL1, "+cash", f.Description);
    EXPECT_EQ(f.GL1->Text(), "+CASH");
    EXPECT_EQ(Records.RecentIds.Account.str(), "CASH");
    EXPECT_TRUE(f.GL1BalLabel->Visible());
    Type(f.Amount, "1.2.3", f.Description);
    EXPECT_EQ(f.LastRefusedField, kFocusAmount);
    Type(f.Amount, "-15", f.Description);
    EXPECT_EQ(f.Amount->Text(), "15.00");
    Type(f.Rate, "42.125", f.Description);
    EXPECT_EQ(f.Rate->Text(), "42.125");
    Type(f.Rate, "42", f.Description);
    EXPECT_EQ(f.Rate->Text(), "42.00");
  }, {{1, GetText(986)}, {1, GetText(985)}, {1, "1.2.3"}});
  New(14, [&](TSchedEdit& f) {
    Type(f.Amount, "-15", f.Description);
    EXPECT_EQ(f.Amount->Text(), "-15.00");  // an adjustment keeps its sign
  });
  GenLedgerMode = true;
  New(13, [&](TSchedEdit& f) {
    Type(f.CheckNum, "d", f.Description);
    EXPECT_EQ(f.CheckNum->Text(), GetText(998).substr(2));
    Type(f.CheckNum, "12x", f.Description);
    EXPECT_EQ(f.LastRefusedField, kFocusCheckNum);
    Type(f.CheckNum, "0042", f.Description);
    EXPECT_EQ(f.CheckNum->Text(), "42");
  });
  GenLedgerMode = false;
}

// A payment opened again with its project and no advance: a new amount
// leaves the advance box as it was (it used to take the number the editor
// showed last, the project's balance, and a save with "/AA" stored it).
TEST_F(EditorSaveTest, ANewAmountLeavesAnEmptyAdvanceEmpty) {
  TEventRecord payment = test::OfficeLogItem(etPayment, State.Today, 40, "ACME", "Cheque");
  ASSERT_TRUE(test::WriteNewItem(payment, true));
  const int32_t n = Count(test::OfficeLogPath(1)) - 1;
  Existing(true, n, [&](TSchedEdit& f) {
    ASSERT_TRUE(Billing.ProjectLoaded);
    f.Advance->SetText("");
    Type(f.Amount, "30", f.Description);
    EXPECT_EQ(f.Amount->Text(), "30.00");
    EXPECT_EQ(f.Advance->Text(), "");
  });
}

// A word typed into a time box ("noon"): no letter lands there; the first
// one of the item says why, the later ones only beep, and the time typed
// after it is kept. The next item says it again.
TEST_F(EditorSaveTest, ALetterInATimeBoxIsRefusedWithOneMessageAnItem) {
  for (int item = 0; item < 2; ++item) {
    New(4, [&](TSchedEdit& f) {
      f.BeginTime->SetFocus();
      f.BeginTime->SetText("");
      SimulateTyping(f.BeginTime, "noon");
      EXPECT_EQ(TrimStr(f.BeginTime->Text()), "");
      f.EndTime->SetFocus();
      f.EndTime->SetText("");
      SimulateTyping(f.EndTime, "x12:00p");
      EXPECT_EQ(f.EndTime->Text(), "12:00p");
    }, {{1, GetText(2121)}});
  }
}

// ---------------------------------------------------------------------------
// Keys on the live form

TEST_F(EditorSaveTest, KeysTypeTypesRestoreCancelAndSave) {
  // A type letter fills in the type's name; the letter itself is not typed.
  New(4, [&](TSchedEdit& f) {
    SimulateKey(f.EventType, 'M');
    EXPECT_EQ(f.EventType->Text(), TypeName(2));
    // Esc in a time box after typing: the time it had when entered.
    f.BeginTime->SetFocus();
    f.BeginTime->SetText("");
    SimulateTyping(f.BeginTime, "1130");
    EXPECT_TRUE(f.FieldEdited);
    SimulateKey(f.BeginTime, VK_ESCAPE);
    EXPECT_EQ(f.BeginTime->Text(), f.EntryText);
    EXPECT_EQ(f.ModalResult(), mrNone);
    // Keys that are not typing keys leave the marks alone.
    f.FieldEdited = false;
    EventChanged = false;
    for (uint16_t k : {uint16_t(VK_DECIMAL), uint16_t(VK_OEM_4), uint16_t(VK_OEM_6)}) SimulateKey(f.Priority, k);
    EXPECT_FALSE(f.FieldEdited);
    EXPECT_FALSE(EventChanged);
  });
  // Esc in the description: unchanged, the editor is left as Cancel does.
  New(4, [&](TSchedEdit& f) {
    f.Description->SetFocus();
    SimulateKey(f.Description, VK_ESCAPE);
    EXPECT_EQ(f.ModalResult(), mrCancel);
  });
  // Changed: asked, and answer 1 brings back the text it had when entered.
  New(4, [&](TSchedEdit& f) {
    SetDescription(f, "first");
    f.Description->SetFocus();
    f.EventType->SetFocus();
    f.Description->SetFocus();
    f.Description->SetText("second");
    f.Description->SetModified(true);
    SimulateKey(f.Description, VK_ESCAPE);
    EXPECT_EQ(f.Description->GetText(), "first");
    EXPECT_EQ(f.ModalResult(), mrNone);
  }, {{1, GetText(218)}});
  // Ctrl+S saves.
  const int32_t n = Count(Paths.SchedPath.str());
  New(4, [&](TSchedEdit& f) {
    FillAppointment(f);
    SimulateKey(f.Description, 'S', {ssCtrl});
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  EXPECT_EQ(Count(Paths.SchedPath.str()), n + 1);
}

// Esc in a box takes back what was typed there; in a box with nothing to
// take back (as where a new item starts, the type box) it leaves the editor
// as Cancel does.
TEST_F(EditorSaveTest, EscInABoxWithNothingToTakeBackLeavesTheEditor) {
  New(4, [&](TSchedEdit& f) {
    f.EventType->SetFocus();
    SimulateKey(f.EventType, VK_ESCAPE);
    EXPECT_EQ(f.ModalResult(), mrCancel);
  });
  New(4, [&](TSchedEdit& f) {
    f.EventType->SetFocus();
    const std::string entered = f.EventType->Text();
    SimulateKey(f.EventType, 'M');
    ASSERT_NE(f.EventType->Text(), entered);
    SimulateKey(f.EventType, VK_ESCAPE);  // the type chosen is taken back first
    EXPECT_EQ(f.EventType->Text(), entered);
    EXPECT_EQ(f.ModalResult(), mrNone);
    SimulateKey(f.EventType, VK_ESCAPE);
    EXPECT_EQ(f.ModalResult(), mrCancel);
  }, {{1, GetText(28)}});
}

// Save and Cancel have their Alt letters, and no other control of the editor
// claims the same letter.
TEST_F(EditorSaveTest, SaveAndCancelHaveAltLettersOfTheirOwn) {
  New(4, [&](TSchedEdit& f) {
    const auto letterOf = [](const std::string& caption) {
      const size_t amp = caption.find('&');
      return amp == std::string::npos || amp + 1 >= caption.size() ? 0 : std::toupper(caption[amp + 1]);
    };
    EXPECT_EQ(letterOf(f.OKbtn->Text()), 'S');
    EXPECT_EQ(letterOf(f.CancelBtn->Text()), 'C');
    for (int i = 0; i < f.ComponentCount(); ++i) {
      auto* c = dynamic_cast<TControl*>(f.Components(i));
      if (c == nullptr || c == f.OKbtn || c == f.CancelBtn) continue;
      const int letter = letterOf(c->GetText());
      EXPECT_TRUE(letter != 'S' && letter != 'C') << c->Name() << ": " << c->GetText();
    }
  });
}

// Letters typed in quick succession into the type box name the type by its
// beginning; after a pause a single letter picks by the type letter again.
TEST_F(EditorSaveTest, TheTypeBoxTakesTheBeginningTypedInQuickSuccession) {
  SetTestClock(Now());
  New(9, [&](TSchedEdit& f) {
    f.EventType->SetFocus();
    for (char c : std::string("PAYMENT")) SimulateKey(f.EventType, uint16_t(c));
    EXPECT_EQ(f.EventType->Text(), TypeName(etPayment));
    AdvanceTestClock(TComboBox::kTypeAheadMs + 1);
    SimulateKey(f.EventType, 'T');
    EXPECT_EQ(f.EventType->Text(), TypeName(etTime));
    AdvanceTestClock(TComboBox::kTypeAheadMs + 1);
    SimulateKey(f.EventType, 'E');
    SimulateKey(f.EventType, 'Q');  // "EQ" begins no type: the expense stays
    EXPECT_EQ(f.EventType->Text(), TypeName(etExpense));
  });
  ClearTestClock();
}

// Cancel gives the item up in one press: the box it leaves is not checked
// (a bad date or time there brings no message and keeps no caret), a change
// asks once (text 28), and nothing is written.
TEST_F(EditorSaveTest, CancelLeavesWithoutCheckingTheBoxItLeaves) {
  struct Case {
    const char* what;
    std::function<void(TSchedEdit&)> type;  // what the user did before Cancel
    Answers asked;
  } cases[] = {
      {"unchanged", [](TSchedEdit&) {}, {}},
      {"a date of no day", [](TSchedEdit& f) {
         f.BeginDate->SetFocus();
         f.BeginDate->SetText("");
         SimulateTyping(f.BeginDate, "31 Feb 2005");
       },
       {{1, GetText(28)}}},
      {"a word for a time", [](TSchedEdit& f) {
         f.BeginTime->SetFocus();
         f.BeginTime->SetText("");
         SimulateTyping(f.BeginTime, "noon");
       },
       {{1, GetText(2121)}, {1, GetText(28)}}},  // the letters are refused, the first with a message
      {"a description typed", [](TSchedEdit& f) {
         f.Description->SetFocus();
         SimulateTyping(f.Description, "Lunch");
       },
       {{1, GetText(28)}}},
  };
  const auto before = test::ReadFilesUnder(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    New(4, [&](TSchedEdit& f) {
      c.type(f);
      f.CancelBtn->SetFocus();  // a press on the button takes the focus first
      f.CancelBtn->Click();
      EXPECT_EQ(f.ModalResult(), mrCancel);
    }, c.asked);
  }
  // Answered No, the editor stays open with what was typed.
  New(4, [&](TSchedEdit& f) {
    f.Description->SetFocus();
    SimulateTyping(f.Description, "Lunch");
    f.CancelBtn->SetFocus();
    f.CancelBtn->Click();
    EXPECT_EQ(f.ModalResult(), mrNone);
    EXPECT_EQ(f.Description->GetText(), "Lunch");
  }, {{2, GetText(28)}});
  EXPECT_EQ(test::ReadFilesUnder(dir.path()), before);
}

// The window's close box leaves the editor as Cancel does: unchanged it
// closes at once; a change asks text 28, and No keeps the editor open with
// what was typed; the opener sees a cancelled editor, and nothing is written.
TEST_F(EditorSaveTest, TheCloseBoxLeavesAsCancelDoes) {
  struct Case {
    const char* what;
    bool typed;
    Answers asked;
    bool closes;
  } cases[] = {
      {"unchanged", false, {}, true},
      {"a description typed, given up", true, {{1, GetText(28)}}, true},
      {"a description typed, kept", true, {{2, GetText(28)}}, false},
  };
  const auto before = test::ReadFilesUnder(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    New(4, [&](TSchedEdit& f) {
      if (c.typed) {
        f.Description->SetFocus();
        SimulateTyping(f.Description, "Lunch");
      }
      f.Close();  // what the close box does
      platform::PumpEvents();
      if (c.closes) {
        EXPECT_EQ(f.ModalResult(), mrCancel);
        EXPECT_TRUE(f.ClosedByCancel());
        EXPECT_FALSE(EditorOpener.EditAccepted);
      } else {
        EXPECT_EQ(f.ModalResult(), mrNone);
        EXPECT_EQ(f.Description->GetText(), "Lunch");
      }
    }, c.asked);
  }
  EXPECT_EQ(test::ReadFilesUnder(dir.path()), before);
}

// Tab follows the form as it is read: the boxes, the description, the
// reminder date below them, and Save and Cancel last.
TEST_F(EditorSaveTest, TabReadsTheFormInOrder) {
  New(4, [&](TSchedEdit& f) {
    f.BeginDate->SetFocus();
    std::vector<TWinControl*> reached;
    for (int i = 0; i < 40 && reached.size() < 40; ++i) {
      TWinControl* now = f.ActiveControl();
      SimulateKey(now, VK_TAB);
      if (f.ActiveControl() == now) break;
      reached.push_back(f.ActiveControl());
      if (f.ActiveControl() == f.CancelBtn) break;
    }
    const auto at = [&](TWinControl* c) {
      return std::find(reached.begin(), reached.end(), c) - reached.begin();
    };
    const long end = long(reached.size());
    std::string names;
    const std::vector<std::pair<TWinControl*, const char*>> known = {
        {f.BeginDate, "BeginDate"}, {f.EndDate, "EndDate"},   {f.EventType, "EventType"}, {f.Project, "Project"},
        {f.Emplye, "Emplye"},       {f.EmplyeList, "EmplyeList"}, {f.BeginTime, "BeginTime"}, {f.EndTime, "EndTime"},
        {f.AlarmTime, "AlarmTime"}, {f.Category, "Category"}, {f.Description, "Description"},
        {f.SubDate1, "SubDate1"},   {f.OKbtn, "OKbtn"},       {f.CancelBtn, "CancelBtn"}};
    for (TWinControl* c : reached) {
      std::string n = "?";
      for (const auto& [k, name] : known)
        if (k == c) n = name;
      names += n + " ";
    }
    ASSERT_LT(at(f.Description), end) << names;
    EXPECT_LT(at(f.EndTime), at(f.Description));
    EXPECT_LT(at(f.Description), at(f.SubDate1));
    EXPECT_LT(at(f.SubDate1), at(f.OKbtn));
    EXPECT_LT(at(f.OKbtn), at(f.CancelBtn));
    EXPECT_EQ(at(f.CancelBtn), end - 1);
  });
}

// The reminder box proposes the day before the begin when it is entered; a
// reminder is stored only when the user typed it or picked it.
TEST_F(EditorSaveTest, TheReminderBoxKeepsOnlyWhatWasTypedOrPicked) {
  struct Case {
    const char* what;
    std::function<void(TSchedEdit&)> inBox;  // done while the box has the caret
    int32_t stored;
  };
  const std::vector<Case> cases = {
      {"passed through", [](TSchedEdit&) {}, 0},
      {"a date typed", [](TSchedEdit& f) {
         f.SubDate1->SetText("");
         SimulateTyping(f.SubDate1, "10 Mar 2005");
       }, Day(2005, 3, 10)},
      {"the proposal picked in the calendar", [](TSchedEdit& f) { SimulateKey(f.SubDate1, VK_UP); },
       Day(2005, 3, 6)},
  };
  int hour = 0;
  for (bool leaveByTab : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (leaveByTab ? ", left by Tab, then Save" : ", saved by Ctrl+S in the box"));
      const int32_t n = Count(Paths.SchedPath.str());
      New(4, [&](TSchedEdit& f) {
        FillAppointment(f);
        // Each item an hour of its own: none clashes with one saved before.
        f.BeginTime->SetText(std::to_string(8 + hour) + ":00");
        f.EndTime->SetText(std::to_string(8 + hour) + ":30");
        f.AlarmTime->SetText("");
        ++hour;
        f.SubDate1->SetFocus();
        EXPECT_EQ(f.SubDate1->Text(), "13 Mar 2005");  // the proposal shows
        c.inBox(f);
        if (leaveByTab) {
          SimulateKey(f.SubDate1, VK_TAB);
          ASSERT_NE(f.ActiveControl(), f.SubDate1);
          f.OKbtn->Click();
        } else {
          SimulateKey(f.SubDate1, 'S', {ssCtrl});
        }
        EXPECT_EQ(f.ModalResult(), mrOk);
      });
      ASSERT_EQ(Count(Paths.SchedPath.str()), n + 1);
      EXPECT_EQ(Stored(Paths.SchedPath.str(), n).RemindDate, c.stored);
    }
  }
}

// Enter in the description begins a new line; in the other boxes it moves on.
TEST_F(EditorSaveTest, EnterInTheDescriptionBeginsANewLine) {
  const int32_t n = Count(Paths.SchedPath.str());
  New(4, [&](TSchedEdit& f) {
    FillAppointment(f);
    f.Description->SetText("");
    f.Description->SetFocus();
    SimulateTyping(f.Description, "line 1\rline 2");
    ASSERT_EQ(f.Description->Lines()->Count(), 2);
    EXPECT_EQ(f.Description->Lines()->Strings(1), "line 2");
    f.Emplye->SetFocus();
    SimulateKey(f.Emplye, VK_RETURN);
    EXPECT_NE(f.ActiveControl(), f.Emplye);
    EXPECT_EQ(f.ModalResult(), mrNone);
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  ASSERT_EQ(Count(Paths.SchedPath.str()), n + 1);
  const TEventRecord saved = Stored(Paths.SchedPath.str(), n);
  EXPECT_EQ(saved.Description[0].str(), "line 1");
  EXPECT_EQ(saved.Description[1].str(), "line 2");
}

TEST_F(EditorSaveTest, KeysInADateBoxStepThePopUpCalendarAndTheDate) {
  New(2, [&](TSchedEdit& f) {
    f.BeginDate->SetText("14 Mar 2005");
    f.BeginDate->SetFocus();
    EXPECT_TRUE(f.PopCalendar->SmClndrBox->Visible());
    const struct {
      uint16_t key;
      int day;
    } steps[] = {{VK_RIGHT, Day(2005, 3, 15)}, {VK_DOWN, Day(2005, 3, 22)}, {VK_NEXT, Day(2005, 4, 22)},
                 {VK_UP, Day(2005, 4, 15)},    {VK_LEFT, Day(2005, 4, 14)}, {VK_PRIOR, Day(2005, 3, 14)},
                 {VK_HOME, Day(2005, 3, 10)}};
    for (const auto& s : steps) {
      SimulateKey(f.BeginDate, s.key);
      EXPECT_EQ(ParseDate(f.BeginDate->Text(), {}, false), s.day) << s.key;
    }
    ASSERT_TRUE(f.SaveFormImage(test::TestImagePath("editor-calendar.png").string()));
    f.EndDate->SetFocus();  // leaving the box hides the calendar ...
    EXPECT_EQ(f.PopCalendar->SmClndrBox->Caption(), f.EndDateBox->Caption());  // ... and the end box opens it
  });
}

TEST_F(EditorSaveTest, ChequeKeysUndoAndTheGlossary) {
  GenLedgerMode = true;
  New(13, [&](TSchedEdit& f) {
    f.CheckNum->SetFocus();
    SimulateKey(f.CheckNum, uint16_t(std::toupper(GetText(998)[0])));
    EXPECT_EQ(f.CheckNum->Text(), GetText(998).substr(2));  // "D-Deposit": the label
    SimulateKey(f.CheckNum, '7');  // a digit next empties the special entry first
    EXPECT_EQ(f.CheckNum->Text(), "7");
  });
  GenLedgerMode = false;
  {
    std::ofstream out(Path("CATGRY.DAF"), std::ios::binary | std::ios::trunc);
    TCategoryRecord a, b;
    a.Code = "TY";
    a.Description = ">>Thank you for ";
    b.Code = "\"";
    b.Description = "your order.";
    for (const TCategoryRecord& r : {a, b}) {
      const auto bytes = EncodeRecord(r);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
  }
  EXPECT_EQ(GlossaryText("TY"), "Thank you for your order.");
  New(4, [&](TSchedEdit& f) {
    f.Description->SetFocus();
    f.Description->SetText("Note: ty");
    f.Description->SetSelStart(8);
    SimulateKey(f.Description, VK_INSERT);
    EXPECT_EQ(f.Description->GetText(), "Note: Thank you for your order.");
    // Alt+Backspace takes the paste back, and again puts it back.
    SimulateKey(f.Description, VK_BACK, {ssAlt});
    EXPECT_EQ(f.Description->GetText(), "Note: ");
    SimulateKey(f.Description, VK_BACK, {ssAlt});
    EXPECT_EQ(f.Description->GetText(), "Note: Thank you for your order.");
  });
}

TEST_F(EditorSaveTest, TheRecurringBoxThePeopleListAndTheHighlightBox) {
  New(1, [&](TSchedEdit& f) {
    f.BeginDate->SetText("14 Mar 2005");
    f.EndDate->SetText("14 Mar 2005");
    // Checked by the user: the range runs to the last day; unchecked, the
    // dates come back.
    f.RecurCheckBox->SetFocus();
    f.RecurCheckBox->SetChecked(true);  // as a click does
    EXPECT_EQ(f.EndDate->Text(), FormatDate(RecurRangeLastDay(), false, true));
    f.RecurCheckBox->SetChecked(false);
    EXPECT_EQ(f.EndDate->Text(), "14 Mar 2005");
    // A person picked in the list is added once.
    f.Emplye->SetText("AB");
    f.EmplyeList->SetText("CD: Employee CD");
    f.EmplyeList->Click();
    f.EmplyeList->Click();
    EXPECT_EQ(f.Emplye->Text(), "AB,CD");
    EXPECT_TRUE(f.PeopleChanged);
    // Highlight makes the description bold.
    f.BannerCheckBox->SetChecked(true);
    EXPECT_TRUE(f.Description->Font()->Style().Contains(fsBold));
  });
}

// ---------------------------------------------------------------------------
// The timer

TEST_F(EditorSaveTest, ADroppedEventIsSavedOnceOnTheFirstTick) {
  TEventRecord item = test::OfficeScheduleItem(Day(2005, 3, 14), "Dropped", {"AB"});
  const int32_t n = Append(Paths.SchedPath.str(), item);
  const int32_t count = Count(Paths.SchedPath.str());
  EditorOpener.DropStartDay = Day(2005, 3, 16);
  EditorOpener.DropEndDay = Day(2005, 3, 16);
  EditorOpener.DropStartTime = 1100;
  EditorOpener.DropEndTime = 1230;
  Existing(false, n, [&](TSchedEdit& f) {
    TickTimers(500);
    EXPECT_NE(f.ModalResult(), mrNone);
  });
  EXPECT_EQ(EditorOpener.DropStartDay, -1);
  EXPECT_EQ(Count(Paths.SchedPath.str()), count);
  const TEventRecord rec = Stored(Paths.SchedPath.str(), n);
  EXPECT_EQ(rec.BeginDate, Day(2005, 3, 16));
  EXPECT_EQ(rec.BeginTime, 1100);
  EXPECT_EQ(rec.EndTime, 1230);
  EXPECT_EQ(EditorOpener.CursorTime, 1100);
}

TEST_F(EditorSaveTest, TheOpeningChecksRunOnceOnTheItemAsLoaded) {
  MainConfig.MainUserInitials = "CD";
  MainConfig.EditLockDays = 10;
  TEventRecord old = test::OfficeScheduleItem(Day(2005, 2, 1), "Old", {"AB"});
  const int32_t n = Append(Paths.SchedPath.str(), old);
  const auto before = test::ReadFilesUnder(dir.path());
  Existing(false, n, [&](TSchedEdit& f) {
    TickTimers(500);
    EXPECT_EQ(f.ModalResult(), mrCancel);
  }, {{1, GetText(1627)}});
  EXPECT_EQ(test::ReadFilesUnder(dir.path()), before);
  // A recent item: the checks pass once and are not run again when the
  // user types an older date.
  TEventRecord recent = test::OfficeScheduleItem(Day(2005, 3, 9), "Recent", {"AB"});
  const int32_t m = Append(Paths.SchedPath.str(), recent);
  Existing(false, m, [&](TSchedEdit& f) {
    TickTimers(500);
    f.BeginDate->SetText("1 Feb 2005");
    TickTimers(1000);
    EXPECT_EQ(f.ModalResult(), mrNone);
  });
  MainConfig.EditLockDays = 0;
  MainConfig.MainUserInitials.clear();
}

// An occurrence saved as a one-time copy from a line of another day than the
// selected one (a listing's line): the series gives up the day of the line,
// where the copy now stands, and keeps the selected day's occurrence.
TEST_F(EditorSaveTest, AnOccurrenceSavedFromAPickedLineLeavesTheSeriesOnThatDay) {
  TEventRecord series = test::OfficeScheduleItem(Day(2005, 1, 3), "weekly", {"AB"});
  series.Recurring = 1;
  series.EndDate = int16_t(RecurRangeLastDay());
  series.WeekdayUsed[0] = 1;
  const std::string sched = Paths.SchedPath.str();
  int32_t n = 0;
  ASSERT_TRUE(AppendCalRecordFrom(sched, series, "TAP", n).ok());
  State.SelectedDay = Day(2005, 3, 21);
  next_.PickedLineDate = Day(2005, 3, 14);
  Existing(false, n, [](TSchedEdit& f) { f.OKbtn->Click(); }, {}, GetText(262)[0]);
  EXPECT_TRUE(last_.Saved);
  TEventRecord after, copy;
  ASSERT_TRUE(ReadCalRecordInto(sched, n, after, "T").ok());
  ASSERT_TRUE(ReadCalRecordInto(sched, n + 1, copy, "T").ok());
  EXPECT_EQ(copy.BeginDate, Day(2005, 3, 14));
  const auto& ex = after.ExceptionDates;
  EXPECT_NE(std::find(ex.begin(), ex.end(), Day(2005, 3, 14)), ex.end()) << "the copy's day leaves the series";
  EXPECT_EQ(std::find(ex.begin(), ex.end(), Day(2005, 3, 21)), ex.end()) << "the selected day's occurrence stays";
}

}  // namespace
}  // namespace calvenor
