// The event editor's save, its field rules and its keys, driven through the
// form as a user does: boxes typed into, keys pressed, buttons clicked and
// the message boxes answered.
#include <gtest/gtest.h>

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
#include "core/locks.h"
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
#include "platform/scriptedui.h"
#include "platform/timers.h"
#include "tests/events/officetest.h"
#include "tests/support/filebytes.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using namespace platform;

int Day(int y, int m, int d) { return DayNumberOfDate(y, m, d); }

std::map<std::string, std::string> DataSet(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[entry.path().lexically_relative(dir).string()] = test::ReadFile(entry.path());
  return files;
}

std::string TypeName(int n) { return Tables.EventTypeNames[size_t(n - 1)].str(); }

class EditorSaveTest : public test::OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    const char* days[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (size_t i = 0; i < 7; ++i) Tables.DayNames[i] = days[i];
    MainConfig.EmployeeTerm = "Employee";
    MainConfig.ProjectTerm = "Project";
    MainConfig.GroupCodes[0] = "TM";
    for (size_t i = 0; i < 2; ++i) MainConfig.GroupMembers[0][i] = test::kOfficePeople[i];
    MainConfig.AutoUpdateGL = 1;
    MainConfig.DoubleEntry = 1;
    PersonalConfig.EventAlarms = 1;
    PersonalConfig.EuroTimes = 1;
    State.IncomeLetter = 'I';
    State.ExpenseLetter = 'X';
    EditorOpener = TEditorOpener{};
    RecurringListMode = false;
    GenLedgerMode = false;
    TimeSlipEventNum = 0;
    Work.ProjectFilter = "";
    Records.ViewFilter = TViewFilter{};
    Records.WorkstationInfo.PersonFilter = "-";
    Switches.NewEventTypeLetter = ' ';
    // The office's configuration file is there (the editor checks that the
    // data directory is reachable before it saves).
    std::ofstream(Paths.MainConfigPath.str()) << "";
    AnswerMessageBoxes(answers, dialogs, test::Unanswered::kFail);
  }
  void TearDown() override {
    FreeSchedEdit();
    Switches.NewEventTypeLetter = ' ';
    GenLedgerMode = false;
    OfficeTest::TearDown();
  }

  // Opens the editor on a new item of type `type`; `work` runs on the open
  // form; an editor still open afterwards is left without saving.
  // The message boxes the editor is expected to show while it is open: the
  // answer and a part of the text ("" = any text).
  using Answers = std::vector<std::pair<int, std::string>>;

  void New(int type, const std::function<void(TSchedEdit&)>& work, const Answers& answers = {}) {
    State.LogMode = type >= 9;
    State.CommandKey = ' ';
    Switches.NewEventTypeLetter = EventTypeLetter(type);
    Run(work, answers);
  }
  void Existing(bool log, int32_t n, const std::function<void(TSchedEdit&)>& work, const Answers& answers = {},
                char key = 13) {
    State.LogMode = log;
    State.CommandKey = key;
    WriterState.SelectedRecNum = n;
    if (log) SetLogFileNames(State.Today);
    Run(work, answers);
  }
  void Run(const std::function<void(TSchedEdit&)>& work, const Answers& messages) {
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
    EnsureSchedEdit()->ShowModal();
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
  const auto before = DataSet(dir.path());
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
  EXPECT_EQ(DataSet(dir.path()), before);
}

TEST_F(EditorSaveTest, LogChecksRefuseMissingAmountsAndChequeNumbers) {
  const auto before = DataSet(dir.path());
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
  EXPECT_EQ(DataSet(dir.path()), before);
}

TEST_F(EditorSaveTest, AConflictShowsTheBoxAndAcceptSavesWithoutAskingAgain) {
  TEventRecord other = test::OfficeScheduleItem(Day(2005, 3, 14), "Board meeting", {"AB"});
  other.EventType = EventTypeLetter(2);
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
    EXPECT_EQ(Count(Paths.SchedPath.str()), before);
    f.ConflictAccept->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  EXPECT_EQ(Count(Paths.SchedPath.str()), before + 1);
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
    SetDescription(f, "\r\nDentist\r\nbring the card");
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
  EXPECT_EQ(rec.EventType, EventTypeLetter(4));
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
  EXPECT_EQ(rec.Description[1].str(), "bring the card");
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

TEST_F(EditorSaveTest, AWorkClockItemIsSavedAsAPairAndSuspendParksItsTimeSlip) {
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
  EXPECT_TRUE(IsWorkClockCompanion(first, second));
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

TEST_F(EditorSaveTest, ACloneIsANewEntryAndTheOriginalStays) {
  const std::string march = test::OfficeLogPath(1);
  TEventRecord fee = test::OfficeLogItem(10, State.Today, 40, "GAMMA", "Parking");
  ASSERT_TRUE(test::WriteNewItem(fee, true));
  const int32_t n = Count(march) - 1;
  WriterState.CloneMode = true;
  Existing(true, n, [&](TSchedEdit& f) {
    EXPECT_EQ(f.Amount->Text(), "40.00");
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  WriterState.CloneMode = false;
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
  WriterState.ZipMode = true;
  Existing(false, n, [&](TSchedEdit& f) {
    f.Amount->SetText("75");
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  WriterState.ZipMode = false;
  ASSERT_EQ(Count(march), logBefore + 1);
  EXPECT_NE(Stored(Paths.SchedPath.str(), n).ItemFlags & 4, 0);
  EXPECT_EQ(Stored(march, logBefore).Deleted, 0);
  ExpectTotalsAgree();
  // Zipped again: the schedule item loses its mark and its log copy goes.
  WriterState.ZipMode = true;
  Existing(false, n, [&](TSchedEdit& f) {
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  WriterState.ZipMode = false;
  EXPECT_EQ(Stored(Paths.SchedPath.str(), n).ItemFlags & 4, 0);
  EXPECT_EQ(Stored(Paths.SchedPath.str(), n).EntryTime, item.EntryTime);
  EXPECT_NE(Stored(march, logBefore).Deleted + (Stored(march, logBefore).ItemFlags & 2), 0);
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
  EXPECT_TRUE(EditorOpener.EditedWasRecurring);
}

}  // namespace
}  // namespace calvenor
