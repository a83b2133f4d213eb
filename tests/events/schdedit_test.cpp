#include "events/schdedit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/cfgstore.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/textutil.h"
#include "events/alarms.h"
#include "events/billing.h"
#include "events/eventtypes.h"
#include "events/findevent.h"
#include "events/moves.h"
#include "platform/scriptedui.h"
#include "tests/events/editortest.h"
#include "tests/support/daynumbers.h"
#include "tests/support/filebytes.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using namespace platform;

using test::Day;

class EditorTest : public test::EditorOfficeTest {
 protected:
  void SetUp() override { SetUpEditorOffice(4); }

  // Appends `rec` to a calendar file; its record number.
  int32_t Append(const std::string& daf, const TEventRecord& rec) {
    int32_t n = 0;
    EXPECT_TRUE(AppendCalRecordFrom(daf, rec, "TAP", n).ok());
    return n;
  }

  // A new item, as the space bar asks for it.
  static TEditorRequest NewItem() {
    TEditorRequest r;
    r.CommandKey = ' ';
    return r;
  }
  // Shows the editor for the next request (a new item unless OpenExisting
  // asked for another) as its openers do; `inspect` runs while it is open
  // and the editor is then cancelled (unless `inspect` closed it).
  TModalResult Show(const std::function<void(TSchedEdit&)>& inspect) {
    ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
    ui.Form("TSchedEdit", [&](TForm& f) {
      inspect(static_cast<TSchedEdit&>(f));
      if (f.ModalResult() == mrNone) static_cast<TSchedEdit&>(f).CancelBtn->Click();
    });
    const TEditorRequest request = next_;
    next_ = NewItem();
    return RunEventEditor(request).Saved ? mrOk : mrCancel;
  }
  void OpenExisting(bool log, int32_t n, char key = 13) {
    State.LogMode = log;
    next_.CommandKey = key;
    next_.RecNum = n;
    if (log) SetLogFileNames(State.Today);
  }

  TEditorRequest next_ = NewItem();
  void Picture(TSchedEdit& f, const std::string& name) {
    const std::string png = test::TestImagePath(name).string();
    ASSERT_TRUE(f.SaveFormImage(png));
  }
};

std::string Visible(TSchedEdit& f) {
  const std::pair<const char*, TControl*> boxes[] = {
      {"End", f.EndDateBox},       {"Project", f.ProjectBox}, {"BTime", f.BeginTimeBox}, {"ETime", f.EndTimeBox},
      {"Alarm", f.AlarmTimeBox},   {"Amount", f.AmountBox},   {"Rate", f.RateBox},       {"Tax", f.TaxBox},
      {"Advance", f.AdvanceBox},   {"Charge", f.ChargeBox},   {"Payee", f.PayeeBox},     {"Cheque", f.CheckNumBox},
      {"GL1", f.GL1Box},           {"GL2", f.GL2Box},         {"Prio", f.Priority},      {"Remind", f.SubDateBox},
      {"Recur", f.RecurCheckBox},  {"Suppress", f.SuppressBox}};
  std::string out;
  for (const auto& [name, c] : boxes)
    if (c->Showing()) out += std::string(out.empty() ? "" : " ") + name;
  return out;
}

std::string Rect(TControl* c) {
  return std::to_string(c->Left()) + "," + std::to_string(c->Top()) + "," + std::to_string(c->Width()) + "," +
         std::to_string(c->Height());
}

// ---------------------------------------------------------------------------
// The type-to-box matrix

TEST_F(EditorTest, BoxesCaptionsAndPlacesFollowModeAndType) {
  struct Row {
    const char* mode;  // S schedule, L log, G general ledger
    int type;
    const char* visible;
    const char* beginCaption;  // text number
    int alarmCaption;
    const char* description;  // description box
    const char* employee;     // employee box
    const char* gl1;          // GL1 box
  };
  const char* kDesc = "306,74,321,217";
  const char* kEmp = "6,132,275,77";
  const char* kGl = "308,304,128,49";
  const Row rows[] = {
      {"S", 1, "Project BTime ETime Alarm Prio Remind Recur", "210", 175, kDesc, kEmp, kGl},
      {"S", 2, "End Project BTime ETime Alarm Remind Recur", "168", 175, kDesc, kEmp, kGl},
      {"S", 3, "End Project BTime ETime Alarm Remind Recur", "168", 175, kDesc, kEmp, kGl},
      {"S", 4, "Project BTime ETime Alarm Remind Recur", "210", 175, kDesc, kEmp, kGl},
      {"S", 5, "Project BTime ETime Alarm Prio Remind Recur", "210", 175, kDesc, kEmp, kGl},
      {"S", 6, "End Project BTime ETime Alarm Remind Recur", "168", 175, kDesc, kEmp, kGl},
      {"S", 7, "End Project BTime ETime Alarm Remind Recur", "168", 175, kDesc, kEmp, kGl},
      {"L", 9, "Project BTime ETime Alarm Amount Rate Suppress", "210", 802, kDesc, kEmp, kGl},
      {"L", 10, "Project Amount Payee Cheque GL1 GL2 Suppress", "210", 1489, kDesc, kEmp, kGl},
      {"L", 11, "Project Amount GL1 GL2 Suppress", "210", 1489, kDesc, kEmp, kGl},
      {"L", 14, "Project Amount Suppress", "210", 1489, kDesc, kEmp, kGl},
      {"L", 16, "Project Amount Suppress", "210", 1489, "4,132,623,225", "306,48,245,77", kGl},
      {"G", 13, "Amount Payee Cheque GL1 GL2", "210", 1489, kDesc, "6,186,275,77", "6,76,150,49"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.mode) + std::to_string(row.type));
    State.LogMode = row.mode[0] != 'S';
    GenLedgerMode = row.mode[0] == 'G';
    Switches.NewEventTypeLetter = EventTypeLetter(row.type);
    Show([&](TSchedEdit& f) {
      EXPECT_EQ(f.EventType->Text(), Tables.EventTypeNames[size_t(row.type - 1)].str());
      EXPECT_EQ(Visible(f), row.visible);
      EXPECT_EQ(f.BeginDateBox->Caption(), GetText(std::stoi(row.beginCaption)));
      EXPECT_EQ(f.AlarmTimeBox->Caption(), GetText(row.alarmCaption));
      EXPECT_EQ(Rect(f.DescriptionBox), row.description);
      EXPECT_EQ(Rect(f.EmployeeBox), row.employee);
      EXPECT_EQ(Rect(f.GL1Box), row.gl1);
      EXPECT_EQ(f.EventType->Enabled(), row.mode[0] != 'G');
      // The type list of the mode.
      std::vector<std::string> listed;
      for (int i = 0; i < f.EventType->Items()->Count(); ++i) listed.push_back(f.EventType->Items()->Strings(i));
      const std::vector<int> wanted =
          row.mode[0] == 'S' ? std::vector<int>{1, 2, 3, 4, 5, 6, 7} : std::vector<int>{9, 10, 11, 14, 16};
      ASSERT_EQ(listed.size(), wanted.size());
      for (size_t i = 0; i < wanted.size(); ++i)
        EXPECT_EQ(listed[i], Tables.EventTypeNames[size_t(wanted[i] - 1)].str());
    });
  }
}

// The Charge Client box shows its caption whole and its Yes and No side by
// side in the font the form has, and stays clear of the boxes beside it, in
// each layout it takes (time and expenses; the tall description).
TEST_F(EditorTest, TheChargeBoxShowsItsCaptionAndButtonsWhole) {
  const auto width = [](TControl* c, const std::string& text) {
    TCanvas measure;
    measure.Font()->Assign(*c->Font());
    return measure.TextWidth(text);
  };
  const auto apart = [](TControl* a, TControl* b) {
    return a->Left() + a->Width() <= b->Left() || b->Left() + b->Width() <= a->Left() ||
           a->Top() + a->Height() <= b->Top() || b->Top() + b->Height() <= a->Top();
  };
  State.LogMode = true;
  for (const auto& [type, tall] : {std::pair{9, false}, std::pair{10, false}, std::pair{10, true}}) {
    SCOPED_TRACE(std::to_string(type) + (tall ? " tall" : ""));
    const ScopedRestore<bool> layout(Switches.TallDescription, tall);
    // The tall layout is tried without the ledger's account boxes.
    const ScopedRestore<uint8_t> ledger(MainConfig.AutoUpdateGL, tall ? uint8_t(0) : MainConfig.AutoUpdateGL);
    Switches.NewEventTypeLetter = EventTypeLetter(type);
    Show([&](TSchedEdit& f) {
      TGroupBox* box = f.ChargeBox;
      EXPECT_LE(width(box, box->Caption()) + 16, box->Width()) << box->Caption();
      for (TRadioButton* b : {f.ChargeBtn, f.NoChargeBtn}) {
        EXPECT_LE(width(b, b->Caption()) + 20, b->Width()) << b->Caption();
        EXPECT_LE(b->Left() + b->Width(), box->Width() - 2) << b->Caption();
      }
      EXPECT_LE(f.ChargeBtn->Left() + f.ChargeBtn->Width(), f.NoChargeBtn->Left());
      for (TControl* beside : std::initializer_list<TControl*>{f.GL1Box, f.SuppressBox, f.AmountBox, f.TaxBox})
        if (beside->Visible()) {
          EXPECT_TRUE(apart(box, beside)) << Rect(box) << " " << Rect(beside);
        }
    });
  }
  State.LogMode = false;
}

// No box of the editor covers another, for each type's layout of the
// schedule, the log and the general ledger, with the ledger on (both account
// boxes), a tax rate (the tax boxes), a project and an amount (the Charge
// box), with the normal and the tall description ("/TD").
TEST_F(EditorTest, NoVisibleBoxCoversAnotherInAnyTypesLayout) {
  const ScopedRestore<Real48> tax(MainConfig.TaxRate, Real48(7.5));
  struct Layout {
    char mode;  // S schedule, L log, G general ledger
    int type;
  };
  const Layout layouts[] = {{'S', 1}, {'S', 2}, {'S', 3}, {'S', 4}, {'S', 5}, {'S', 6}, {'S', 7},
                            {'L', 9}, {'L', 10}, {'L', 11}, {'L', 14}, {'L', 16}, {'G', 13}};
  const auto apart = [](TControl* a, TControl* b) {
    return a->Left() + a->Width() <= b->Left() || b->Left() + b->Width() <= a->Left() ||
           a->Top() + a->Height() <= b->Top() || b->Top() + b->Height() <= a->Top();
  };
  for (const bool tall : {false, true}) {
    const ScopedRestore<bool> layout(Switches.TallDescription, tall);
    for (const Layout& l : layouts) {
      SCOPED_TRACE(std::string(1, l.mode) + std::to_string(l.type) + (tall ? " /TD" : ""));
      State.LogMode = l.mode != 'S';
      GenLedgerMode = l.mode == 'G';
      Switches.NewEventTypeLetter = EventTypeLetter(l.type);
      Show([&](TSchedEdit& f) {
        if (State.LogMode) {
          f.Project->SetText("ACME");
          f.Amount->SetText("10.00");
          f.SetChargeBox();
          f.SetLedgerBoxes();
        }
        // The form's own boxes as shown; the box of check marks holds the
        // boxes laid over it and is left out.
        std::vector<TControl*> shown;
        for (int i = 0; i < f.ControlCount(); ++i) {
          TControl* c = f.Controls(i);
          if (c->Visible() && c != f.MiscBox) shown.push_back(c);
        }
        for (size_t i = 0; i < shown.size(); ++i)
          for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_TRUE(apart(shown[i], shown[j]))
                << shown[i]->Name() << " " << Rect(shown[i]) << " covers " << shown[j]->Name() << " " << Rect(shown[j]);
      });
    }
  }
  State.LogMode = false;
  GenLedgerMode = false;
}

// The pop-up calendar of a date box that had the focus as the editor closed
// closes with the editor: it is not open over the next showing.
TEST_F(EditorTest, ThePopUpCalendarClosesWithTheEditor) {
  Switches.NewEventTypeLetter = EventTypeLetter(2);
  Show([&](TSchedEdit& f) {
    f.BeginDate->SetFocus();
    EXPECT_TRUE(f.PopCalendar->SmClndrBox->Visible());
  });
  EXPECT_FALSE(EnsureSchedEdit()->PopCalendar->SmClndrBox->Visible());
}

// A date box the window manager gives the keyboard once more while the
// editor goes away (its window made active again as a question over it
// closes, after the close has put the calendar away) opens the calendar on
// the leaving editor; the next showing starts without it.
TEST_F(EditorTest, ACalendarOpenedAsTheEditorWentIsNotOverTheNextShowing) {
  Switches.NewEventTypeLetter = EventTypeLetter(2);
  Show([&](TSchedEdit&) {});
  TSchedEdit* editor = EnsureSchedEdit();
  editor->FieldEnter(editor->BeginDate);
  ASSERT_TRUE(editor->PopCalendar->SmClndrBox->Visible());
  Show([&](TSchedEdit& f) {
    if (!f.BeginDate->Focused()) {
      EXPECT_FALSE(f.PopCalendar->SmClndrBox->Visible());
    }
  });
}

TEST_F(EditorTest, RecurringShowsRangeBoxesAndAChangedTypeRelaysTheLog) {
  Switches.NewEventTypeLetter = EventTypeLetter(etToDo);
  Show([&](TSchedEdit& f) {
    EXPECT_FALSE(f.EndDateBox->Showing());
    f.RecurCheckBox->SetChecked(true);
    EXPECT_TRUE(f.EndDateBox->Showing());
    EXPECT_EQ(f.BeginDateBox->Caption(), GetText(196));
    EXPECT_EQ(f.EndDateBox->Caption(), GetText(198));
    EXPECT_TRUE(f.RecurGrid2->Showing());
    EXPECT_FALSE(f.SubDateBox->Showing());
    // An emptied type box takes back the type it held on entry.
    f.EntryTypeText = f.EventType->Text();
    f.EventType->SetText("");
    f.EventTypeChange(f.EventType);
    EXPECT_EQ(f.EventType->Text(), Tables.EventTypeNames[etToDo - 1].str());
  });
  State.LogMode = true;
  Switches.NewEventTypeLetter = EventTypeLetter(etTime);
  Work.ProjectFilter = "ACME";
  Show([&](TSchedEdit& f) {
    EXPECT_TRUE(f.BeginTimeBox->Showing());
    f.EntryTypeText = f.EventType->Text();
    f.EventType->SetText(Tables.EventTypeNames[etExpense - 1].str());
    f.EventTypeChange(f.EventType);
    EXPECT_FALSE(f.BeginTimeBox->Showing());
    EXPECT_FALSE(f.AlarmTimeBox->Showing());
    EXPECT_EQ(f.AlarmTimeBox->Caption(), GetText(1489));
    EXPECT_EQ(f.RateBox->Caption(), GetText(1490));
    // A charge type with a project and an amount shows the Charge Client box.
    f.Amount->SetText("25.00");
    f.SetChargeBox();
    EXPECT_TRUE(f.ChargeBox->Showing());
    EXPECT_TRUE(f.ChargeBtn->Checked());
  });
}

TEST_F(EditorTest, LedgerBoxesOfStoredAndSpecialEntries) {
  const std::string march = test::OfficeLogPath(1);
  // A stored cheque entry: its accounts shown but not to be changed, and
  // minus its amount counted as posted.
  TEventRecord cheque = test::OfficeLogItem(13, State.Today, 40, "", "cheque");
  cheque.GL1Sign = "-";
  cheque.GL1 = "CASH";
  cheque.GL2Sign = "+";
  cheque.GL2 = "FEES";
  cheque.CheckNum = -32000;
  const int32_t n = Append(march, cheque);
  GenLedgerMode = true;
  OpenExisting(true, n);
  Show([&](TSchedEdit& f) {
    EXPECT_TRUE(f.GL1Box->Showing());
    EXPECT_FALSE(f.GL1->Enabled());
    EXPECT_FALSE(f.GL2->Enabled());
    EXPECT_EQ(f.GL1->Text(), "CASH");
    EXPECT_EQ(f.CheckNum->Text(), GetText(998).substr(2));
    EXPECT_DOUBLE_EQ(WriterState.OldPostedAmount, -40.0);
  });
  GenLedgerMode = false;
  // A payment shows its advance box only with a project and "/RA"; an
  // expense with "/TD" has the tax boxes beside the Charge box.
  Switches.AdvanceBoxShown = true;
  Switches.TallDescription = true;
  MainConfig.TaxRate = 8.0;
  State.LogMode = true;
  Work.ProjectFilter = "ACME";
  Switches.NewEventTypeLetter = EventTypeLetter(etPayment);
  Show([&](TSchedEdit& f) {
    EXPECT_TRUE(f.AdvanceBox->Showing());
    EXPECT_FALSE(f.PayeeBox->Showing());
    EXPECT_FALSE(f.CheckNumBox->Showing());
    EXPECT_DOUBLE_EQ(Records.EventRec.TaxRate.value(), 8.0);
  });
  Switches.NewEventTypeLetter = EventTypeLetter(etExpense);
  Show([&](TSchedEdit& f) {
    EXPECT_TRUE(f.TaxRateBox->Showing());
    EXPECT_EQ(Rect(f.TaxRateBox), "187,304,91,49");
    EXPECT_EQ(Rect(f.TaxBox), "278,304,91,49");
    EXPECT_EQ(Rect(f.ChargeBox), "369,304,103,49");
  });
  Work.ProjectFilter = "";
  Switches.NewEventTypeLetter = EventTypeLetter(etPayment);
  Show([&](TSchedEdit& f) { EXPECT_FALSE(f.AdvanceBox->Showing()); });
  Switches.AdvanceBoxShown = false;
  Switches.TallDescription = false;
}

TEST_F(EditorTest, RecurrenceHintPanelsShowAndHide) {
  Show([&](TSchedEdit& f) {
    f.RecurGrid2MouseMove(f.RecurGrid2, {}, 1, 1);
    EXPECT_TRUE(f.RecurHint1->Visible());
    EXPECT_EQ(f.RecurHint2->Top(), 230);
    EXPECT_NE(f.RecurHint1->Caption().find(GetText(1806)), std::string::npos);
    EXPECT_EQ(f.RecurHint2->Caption(), GetText(1838) + GetText(1839));
    f.MiscBoxMouseMove(f.MiscBox, {}, 1, 1);
    EXPECT_FALSE(f.RecurHint1->Visible());
    EXPECT_FALSE(f.RecurHint2->Visible());
  });
}

// ---------------------------------------------------------------------------
// People

TEST(EditorPeople, SplitKeepsWholeTokensAndRefusesLongOnes) {
  struct Case {
    const char* text;
    char sep;
    const char* joined;
    size_t refused;
  };
  const Case cases[] = {
      {"AB,CD", ',', "AB,CD", 0},
      {"AB, CD ,EF", ',', "AB,CD,EF", 0},
      {"AB CD EF", ' ', "AB,CD,EF", 0},
      {"ABCD,EF", ',', "EF", 1},
      {"A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q", ',', "A,B,C,D,E,F,G,H,I,J,K,L,M,N,O", 0},
      {"XY", ',', "XY", 0},
  };
  for (const Case& c : cases) {
    TEventRecord rec;
    rec.Employees[0] = "ZZ";
    rec.Employees[1] = "YY";
    const auto refused = SplitEmployeeText(c.text, c.sep, rec);
    EXPECT_EQ(JoinEmployees(rec), c.joined) << c.text;
    EXPECT_EQ(refused.size(), c.refused) << c.text;
  }
}

TEST_F(EditorTest, PeopleListsGroupsAndTheUnknownPersonCheck) {
  const auto lines = EmployeeListLines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "AB: Employee AB");
  EXPECT_EQ(lines[4], "TM: AB,CD,EF,GH...");
  Show([&](TSchedEdit& f) {
    TEventRecord& rec = Records.EventRec;
    rec.Employees[0] = "AB";
    rec.Employees[1] = "QQ";
    rec.Employees[2] = "TM";
    // "No": the person is removed, the later ones move up.
    answers.push_back(2);
    EXPECT_FALSE(f.CheckEventEmployees());
    EXPECT_EQ(JoinEmployees(rec), "AB,TM");
    EXPECT_TRUE(Shown("QQ"));
    // "Yes" and the configuration editor adds the person: they stay.
    rec.Employees[2] = "NW";
    FormEntries.ConfigEditor = [] { MainConfig.EmployeeInitials[10] = "NW"; };
    answers.push_back(1);
    EXPECT_TRUE(f.CheckEventEmployees());
    EXPECT_EQ(JoinEmployees(rec), "AB,TM,NW");
    FormEntries.ConfigEditor = nullptr;
    EXPECT_EQ(f.EmplyeList->Items()->Count(), 6);
    // Without the configuration editor: said so, and the person goes.
    rec.Employees[3] = "VV";
    answers.push_back(1);
    answers.push_back(1);
    EXPECT_FALSE(f.CheckEventEmployees());
    EXPECT_TRUE(Shown(GetText(2032)));
    EXPECT_EQ(JoinEmployees(rec), "AB,TM,NW");
  });
}

// A person the main user added on another station after this one read the
// office record: the editor finds them in CFGMAIN.DAF and keeps them without
// a question (they were called unknown and taken off the item), and the
// user's own slot follows the rows as they now stand.
TEST_F(EditorTest, APersonAddedOnAnotherStationIsKnown) {
  State.CurrentUserInitials = "CD";
  State.CurrentUserSlot = 2;
  const TMainConfig held = MainConfig;
  for (size_t i = 49; i > 0; --i) {  // a row inserted at the top, as the editor's Insert does
    MainConfig.EmployeeInitials[i] = MainConfig.EmployeeInitials[i - 1];
    MainConfig.EmployeeNames[i] = MainConfig.EmployeeNames[i - 1];
  }
  MainConfig.EmployeeInitials[0] = "MN";
  MainConfig.EmployeeNames[0] = "Mia North";
  ASSERT_TRUE(WriteMainConfig("T"));
  MainConfig = held;
  Show([&](TSchedEdit& f) {
    TEventRecord& rec = Records.EventRec;
    rec.Employees[0] = "AB";
    rec.Employees[1] = "MN";
    EXPECT_TRUE(f.CheckEventEmployees());
    EXPECT_EQ(JoinEmployees(rec), "AB,MN");
    EXPECT_FALSE(Shown("MN"));
    EXPECT_EQ(MainConfig.EmployeeInitials[0].str(), "MN");
    EXPECT_EQ(State.CurrentUserSlot, 3);
    EXPECT_EQ(f.EmplyeList->Items()->Count(), int(EmployeeListLines().size()));
    // Someone the file does not know either is still asked about; the
    // record in memory stays as it was.
    rec.Employees[2] = "QQ";
    answers.push_back(2);
    EXPECT_FALSE(f.CheckEventEmployees());
    EXPECT_TRUE(Shown("QQ"));
    EXPECT_EQ(JoinEmployees(rec), "AB,MN");
  });
}

TEST_F(EditorTest, LookupListsComeFromTheirFiles) {
  // Categories: a time category, a schedule category, an expense and an
  // unlisted quote code.
  std::vector<TCategoryRecord> cats(4);
  cats[0].Code = "CALL";
  cats[0].Description = "Phone > call";
  cats[0].TypeLetter = GetText(788)[0];
  cats[1].Code = "MEET";
  cats[1].Description = "Meeting";
  cats[1].TypeLetter = GetText(789)[0];
  cats[2].Code = "TAXI";
  cats[2].Description = "Taxi";
  cats[2].TypeLetter = 'X';
  cats[3].Code = "\"";
  cats[3].TypeLetter = GetText(789)[0];
  std::string bytes;
  for (const auto& c : cats) {
    const auto b = EncodeRecord(c);
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  test::WriteFile(dir.path() / "CATGRY.DAF", bytes);
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadCategoryList(Tables.EventTypeNames[etMeeting - 1].str(), lines));
  EXPECT_EQ(lines, std::vector<std::string>{"MEET: Meeting"});
  State.LogMode = true;
  ASSERT_TRUE(ReadCategoryList(Tables.EventTypeNames[etTime - 1].str(), lines));
  EXPECT_EQ(lines, std::vector<std::string>{"CALL: Phone   call"});
  ASSERT_TRUE(ReadCategoryList(Tables.EventTypeNames[etAdjustment - 1].str(), lines));  // adjustment: income and expense too
  EXPECT_EQ(lines, std::vector<std::string>{"TAXI: Taxi"});
  std::vector<std::string> codes;
  ASSERT_TRUE(ReadAccountList(codes));
  EXPECT_EQ(codes, (std::vector<std::string>{"CASH", "BANK", "FEES"}));
  // A missing file leaves the list as it was.
  fs::remove(dir.path() / "CATGRY.DAF");
  EXPECT_FALSE(ReadCategoryList("T", lines));
  EXPECT_EQ(lines, std::vector<std::string>{"TAXI: Taxi"});
  // The project list from the card names.
  State.LogMode = false;
  Show([&](TSchedEdit& f) {
    EXPECT_EQ(f.Project->Items()->Count(), 3);
    EXPECT_FALSE(EditorOpener.ProjectListStale);
  });
  // Closed cards with "/ND": a closed payee is listed with its mark, a
  // closed project is left out.
  std::vector<TCardRecord> payees = {test::NewCard("SHOP", "Shop"), test::NewCard("OLD", "Old")};
  payees[1].Closed = 1;
  test::WriteCardSet(dir.path(), "PAYEE", payees);
  std::vector<TCardRecord> projects = {test::NewCard("OPEN", "Open"), test::NewCard("DONE", "Done")};
  projects[1].Closed = 1;
  test::WriteCardSet(dir.path(), "PROJ", projects);
  State.MarkClosedCards = true;
  ASSERT_TRUE(ReadPayeeList(lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"SHOP ", std::string("OLD") + char(254)}));
  EditorOpener.ProjectListStale = true;
  Cards.NameList.clear();
  State.OnNetwork = false;
  Show([&](TSchedEdit& f) {
    ASSERT_EQ(f.Project->Items()->Count(), 1);
    EXPECT_EQ(f.Project->Items()->Strings(0), "OPEN ");
  });
  State.MarkClosedCards = false;
}

// A save in the accounts or the categories table fills the editor's list of
// it again at the editor's next showing, also for a new item of the type
// whose categories were read before.
TEST_F(EditorTest, ATableSaveFillsItsListAgainAtTheNextShowing) {
  State.LogMode = true;
  SetLogFileNames(State.Today);
  Show([&](TSchedEdit& f) { EXPECT_EQ(f.GL1->Items()->Count(), 3); });
  test::WriteAccountFile(dir.path() / "ACCT.DAF", {test::NewAccount("CASH", "Cash", 0), test::NewAccount("BANK", "Bank", 0),
                                                   test::NewAccount("FEES", "Fees", 0), test::NewAccount("LOAN", "Loan", 0)});
  TCategoryRecord call;
  call.Code = "CALL";
  call.Description = "Phone call";
  call.TypeLetter = GetText(788)[0];
  const auto bytes = EncodeRecord(call);
  test::WriteFile(dir.path() / "CATGRY.DAF", std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  State.AccountListStale = State.CategoryListStale = true;  // as the two table editors leave them after a save
  Show([&](TSchedEdit& f) {
    EXPECT_EQ(f.GL1->Items()->Count(), 4);
    ASSERT_EQ(f.Category->Items()->Count(), 1);
    EXPECT_EQ(f.Category->Items()->Strings(0), "CALL: Phone call");
  });
  EXPECT_FALSE(State.AccountListStale);
  EXPECT_FALSE(State.CategoryListStale);
}

// ---------------------------------------------------------------------------
// Loading

TEST_F(EditorTest, NewItemPresets) {
  struct Case {
    const char* name;
    std::function<void(TEditorRequest&)> setup;
    std::function<void(TSchedEdit&)> check;
  };
  const int today = State.Today;
  const Case cases[] = {
      {"plain new item",
       [](TEditorRequest&) {},
       [&](TSchedEdit& f) {
         EXPECT_EQ(f.EventType->Text(), Tables.EventTypeNames[etAppointment - 1].str());
         EXPECT_EQ(f.BeginDate->Text(), FormatDate(today, false, true));
         EXPECT_EQ(f.Emplye->Text(), "AB");
         EXPECT_EQ(f.Caption(), GetText(166));
         EXPECT_TRUE(State.NewItem);
         EXPECT_EQ(f.ActiveControl(), f.EventType);
       }},
      {"from the month view with a time",
       [](TEditorRequest& r) {
         r.OpenedFromView = true;
         r.NewEventDate = Day(2005, 3, 14);
         r.PresetBeginTime = 1230;
         Switches.ShowTimeFirst = true;
       },
       [&](TSchedEdit& f) {
         EXPECT_EQ(f.BeginDate->Text(), FormatDate(Day(2005, 3, 14), false, true));
         EXPECT_EQ(f.BeginTime->Text(), FormatTime(1230, true, false, true));
         EXPECT_EQ(f.EndTime->Text(), FormatTime(NextTimeSlot(1230), true, false, true));
         EXPECT_EQ(f.ActiveControl(), f.BeginTime);
         Switches.ShowTimeFirst = false;
       }},
      {"on the day its opener shows",
       [](TEditorRequest& r) { r.Day = Day(2005, 3, 22); },
       [&](TSchedEdit& f) {
         EXPECT_EQ(f.BeginDate->Text(), FormatDate(Day(2005, 3, 22), false, true));
         EXPECT_EQ(f.EndDate->Text(), FormatDate(Day(2005, 3, 22), false, true));
       }},
      {"a time range over days",
       [](TEditorRequest& r) {
         r.PresetFirstDay = Day(2005, 3, 14);
         r.PresetLastDay = Day(2005, 3, 16);
         r.PresetBeginTime = 900;
         r.PresetEndTime = 1275;
       },
       [&](TSchedEdit& f) {
         EXPECT_EQ(f.EventType->Text(), Tables.EventTypeNames[etEvent - 1].str());
         EXPECT_EQ(f.EndDate->Text(), FormatDate(Day(2005, 3, 16), false, true));
         EXPECT_TRUE(f.EndDateBox->Showing());
         EXPECT_EQ(f.EndTime->Text(), FormatTime(1315, true, false, true));
       }},
      {"from a card with a person filter",
       [](TEditorRequest&) {
         Work.ProjectFilter = "BETA";
         Records.ViewFilter.PersonFilter = "CD EF";
       },
       [&](TSchedEdit& f) {
         EXPECT_EQ(f.Project->Text(), "BETA");
         EXPECT_EQ(f.Emplye->Text(), "CD,EF");
       }},
      {"batch entry preset",
       [](TEditorRequest& r) {
         EditorOpener.NextEntryPreset = {int16_t(Day(2005, 3, 20)), int16_t(Day(2005, 3, 21)), EventTypeLetter(etMeeting), "", "", ""};
         r.KeepEntryPreset = true;
       },
       [&](TSchedEdit& f) {
         EXPECT_EQ(f.BeginDate->Text(), FormatDate(Day(2005, 3, 20), false, true));
         EXPECT_EQ(f.EventType->Text(), Tables.EventTypeNames[etMeeting - 1].str());
       }},
      {"a click in a person's column",
       [](TEditorRequest& r) {
         r.ClickedField = 6;
         r.PresetBeginTime = 1000;
         Records.ViewFilter.ClickedPeople = "CD";
       },
       [&](TSchedEdit& f) {
         EXPECT_EQ(f.Emplye->Text(), "CD");
         EXPECT_EQ(f.ActiveControl(), f.BeginTime);
         EXPECT_EQ(Records.ViewFilter.ClickedPeople.str(), "");
       }},
      {"a log entry of a project whose description comes from its template",
       [](TEditorRequest&) {
         State.LogMode = true;
         Switches.LogFromTemplate = true;
         Work.ProjectFilter = "ACME";
         State.CurrentUserInitials = "CD";
       },
       [&](TSchedEdit& f) {
         EXPECT_EQ(f.Project->Text(), "ACME");
         EXPECT_EQ(f.Emplye->Text(), "AB");  // the card's responsible employee
         EXPECT_EQ(f.Rate->Text(), "51.00");  // AB's rate of the card's level 2
         EXPECT_TRUE(Billing.ProjectLoaded);
       }},
      {"quick alarm",
       [](TEditorRequest& r) {
         EditorOpener.QuickAlarmMode = true;
         State.SelectedDay = Day(2005, 3, 18);
         r.CommandKey = 'x';
       },
       [&](TSchedEdit& f) {
         EXPECT_EQ(f.BeginDate->Text(), FormatDate(today, false, true));
         EXPECT_EQ(f.EndDate->Text(), FormatDate(Day(2005, 3, 18), false, true));
         EXPECT_FALSE(f.Category->Showing());
         EXPECT_EQ(f.ActiveControl(), f.AlarmTime);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorOpener = TEditorOpener{};
    Work.ProjectFilter = "";
    Records.ViewFilter = TViewFilter{};
    State.SelectedDay = today;
    State.LogMode = false;
    State.CurrentUserInitials = "AB";
    Switches.LogFromTemplate = false;
    c.setup(next_);
    Show(c.check);
    // The focus is read from a fresh form each time: the offscreen platform
    // does not hand the keyboard to a window shown a second time.
    FreeSchedEdit();
  }
}

// The presets of a request hold for its showing only: times that an item
// opened for a change left unused, and the days of a range, were taken by
// the next new item of any opener (a list window's new item got the time
// last picked on the month window's hour band).
TEST_F(EditorTest, PresetsHoldForTheirShowingOnly) {
  const int32_t n = Append(Paths.SchedPath.str(), test::OfficeScheduleItem(Day(2005, 3, 11), "stored", {"AB"}));
  OpenExisting(false, n);
  next_.PresetBeginTime = 900;
  next_.PresetEndTime = 1000;
  next_.PresetFirstDay = Day(2005, 3, 14);
  next_.PresetLastDay = Day(2005, 3, 16);
  TEditorResult result;
  {
    ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
    ui.Form("TSchedEdit", [](TForm& f) { static_cast<TSchedEdit&>(f).CancelBtn->Click(); });
    result = RunEventEditor(next_);
  }
  // The changed item left them: its opener keeps them for a new item.
  EXPECT_FALSE(result.PresetTimesUsed);
  // A new item asked for without presets has none.
  TEditorRequest plain;
  plain.CommandKey = ' ';
  {
    ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
    ui.Form("TSchedEdit", [](TForm& f) {
      auto& e = static_cast<TSchedEdit&>(f);
      EXPECT_EQ(e.BeginTime->Text(), "");
      EXPECT_EQ(e.EndTime->Text(), "");
      EXPECT_EQ(e.EventType->Text(), Tables.EventTypeNames[etAppointment - 1].str());
      EXPECT_EQ(e.BeginDate->Text(), FormatDate(State.SelectedDay, false, true));
      e.CancelBtn->Click();
    });
    result = RunEventEditor(plain);
  }
  EXPECT_TRUE(result.PresetTimesUsed);
  // A new item takes the times it is given, and uses them up.
  plain.PresetBeginTime = 1400;
  {
    ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
    ui.Form("TSchedEdit", [](TForm& f) {
      auto& e = static_cast<TSchedEdit&>(f);
      EXPECT_EQ(e.BeginTime->Text(), FormatTime(1400, true, false, true));
      e.CancelBtn->Click();
    });
    result = RunEventEditor(plain);
  }
  EXPECT_TRUE(result.PresetTimesUsed);
}

TEST_F(EditorTest, ExistingItemIsReadUnderItsLockAndCancelWritesNothing) {
  const std::string sched = Paths.SchedPath.str();
  TEventRecord item = test::OfficeScheduleItem(Day(2005, 3, 11), "stored", {"AB", "CD"});
  item.ProjectNum = "ACME";
  item.Priority = 'B';
  const int32_t n = Append(sched, item);
  // The screen showed an older copy; the editor reads what is stored now.
  Records.EventRec = item;
  Records.EventRec.Description[0] = "stale";
  OpenExisting(false, n);
  const auto before = test::ReadFilesUnder(dir.path());
  const std::string lock = EditorLockName(sched, n);
  Show([&](TSchedEdit& f) {
    EXPECT_EQ(f.Description->Lines()->Strings(0), "stored");
    EXPECT_EQ(f.Caption(), GetText(167));
    EXPECT_EQ(f.Emplye->Text(), "AB,CD");
    EXPECT_EQ(f.Project->Text(), "ACME");
    EXPECT_EQ(f.Priority->Text(), "B");
    EXPECT_EQ(LockHeldCount(lock), 1);
    EXPECT_EQ(f.LockedRecNum, n);
  });
  EXPECT_EQ(LockHeldCount(lock), 0);
  EXPECT_EQ(test::ReadFilesUnder(dir.path()), before);
  // The frame's close button: the same.
  OpenExisting(false, n);
  ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
  ui.Form("TSchedEdit", [](TForm& f) { f.Close(); });
  (void)RunEventEditor(next_);
  next_ = NewItem();
  EXPECT_EQ(LockHeldCount(lock), 0);
  EXPECT_EQ(test::ReadFilesUnder(dir.path()), before);
}

TEST_F(EditorTest, TheDetailPanesSelectionCountsTheEmptyLines) {
  TEventRecord item = test::OfficeScheduleItem(Day(2005, 3, 11), "one", {"AB"});
  item.Description[2] = "three";
  item.Description[4] = "five";
  const int32_t n = Append(Paths.SchedPath.str(), item);
  OpenExisting(false, n);
  // The pane shows "one", "three", "five": "one" to "three" is 10 characters there.
  EditorOpener.DetailSelStart = 0;
  EditorOpener.DetailSelLength = 10;
  Show([&](TSchedEdit& f) { EXPECT_EQ(f.Description->SelText(), "one\r\n\r\nthree"); });
}

TEST_F(EditorTest, ARecordLockedElsewhereClosesTheEditor) {
  const std::string sched = Paths.SchedPath.str();
  const int32_t n = Append(sched, test::OfficeScheduleItem(Day(2005, 3, 11), "theirs", {"AB"}));
  HoldElsewhere(EditorLockName(sched, n));
  waitUi.escAfter = 0;
  OpenExisting(false, n);
  const TModalResult result = Show([&](TSchedEdit& f) { EXPECT_EQ(f.ModalResult(), mrCancel); });
  EXPECT_EQ(result, mrCancel);
  EXPECT_TRUE(fs::exists(Path(EditorLockName(sched, n) + ".LOK")));
  EXPECT_FALSE(EditorOpener.EditorOpen);
}

TEST_F(EditorTest, CancelReleasesTheLockWhenTheDataDirectoryIsGone) {
  const std::string sched = Paths.SchedPath.str();
  const int32_t n = Append(sched, test::OfficeScheduleItem(Day(2005, 3, 11), "x", {"AB"}));
  OpenExisting(false, n);
  const fs::path moved = dir.path().string() + "-away";
  Show([&](TSchedEdit&) { fs::rename(dir.path(), moved); });
  EXPECT_EQ(LockHeldCount(EditorLockName(sched, n)), 0);
  EXPECT_FALSE(EditorOpener.EditorOpen);
  fs::rename(moved, dir.path());
}

TEST_F(EditorTest, RecurringOccurrenceOpensAsAOneTimeCopy) {
  TEventRecord series = test::OfficeScheduleItem(Day(2005, 1, 3), "weekly", {"AB"});
  series.Recurring = 1;
  series.Holiday = 1;
  series.EndDate = int16_t(RecurRangeLastDay());
  series.WeekdayUsed[0] = 1;
  series.WeekdayCode = {19, -19, 3, 9, 9, 9, 9};
  const int32_t n = Append(Paths.SchedPath.str(), series);
  next_.PickedLineDate = Day(2005, 3, 14);
  OpenExisting(false, n, GetText(262)[0]);
  Show([&](TSchedEdit& f) {
    EXPECT_EQ(f.OneTimeCopy, 1);
    EXPECT_FALSE(f.RecurCheckBox->Checked());
    EXPECT_EQ(f.BeginDate->Text(), FormatDate(Day(2005, 3, 14), false, true));
    EXPECT_EQ(f.EndDate->Text(), f.BeginDate->Text());
    EXPECT_EQ(f.glyph->Text(), "holiday");
    EXPECT_TRUE(WriterState.OneTimeCopy);
  });
  // Opened as the series (Enter): the repeat grids show its rule.
  OpenExisting(false, n, 13);
  Show([&](TSchedEdit& f) {
    EXPECT_TRUE(f.RecurCheckBox->Checked());
    EXPECT_EQ(f.RecurGrid2->Cells(0, 1), "+3");
    EXPECT_EQ(f.RecurGrid2->Cells(1, 1), "-3");
    EXPECT_EQ(f.RecurGrid2->Cells(2, 1), "3");
    EXPECT_EQ(f.RecurGrid2->Cells(3, 1), "");
    EXPECT_EQ(f.RecurGrid2->Cells(0, 0), "M");
    EXPECT_TRUE(f.EndDateBox->Showing());
    EXPECT_EQ(f.BeginDateBox->Caption(), GetText(196));
    Picture(f, "editor-recurring.png");
  });
}

// The day an opener names for a new item or a picked occurrence holds for
// its own showing: the next opener that names none gets the selected day.
TEST_F(EditorTest, TheDaysAnOpenerNamesHoldForItsShowingAlone) {
  TEventRecord series = test::OfficeScheduleItem(Day(2005, 1, 3), "weekly", {"AB"});
  series.Recurring = 1;
  series.EndDate = int16_t(RecurRangeLastDay());
  series.WeekdayUsed[0] = 1;
  series.WeekdayCode = {19, -19, 3, 9, 9, 9, 9};
  const int32_t n = Append(Paths.SchedPath.str(), series);
  // A listing's line of the 14th, then the main window's pick on the 21st.
  next_.PickedLineDate = Day(2005, 3, 14);
  OpenExisting(false, n, GetText(262)[0]);
  Show([](TSchedEdit&) {});
  State.SelectedDay = Day(2005, 3, 21);
  OpenExisting(false, n, GetText(262)[0]);
  Show([&](TSchedEdit& f) {
    EXPECT_EQ(f.OneTimeCopy, 1);
    EXPECT_EQ(f.BeginDate->Text(), FormatDate(Day(2005, 3, 21), false, true)) << "the occurrence picked now";
  });
  // A new item of a staff grid's day, then one of the selected day.
  next_.NewEventDate = Day(2005, 3, 15);
  Show([](TSchedEdit&) {});
  Show([&](TSchedEdit& f) { EXPECT_EQ(f.BeginDate->Text(), FormatDate(Day(2005, 3, 21), false, true)); });
}

TEST_F(EditorTest, LongNoteShowsBothRecords) {
  const std::string march = test::OfficeLogPath(1);
  TEventRecord first = test::OfficeLogItem(16, State.Today, 0, "", "");
  TEventRecord second = first;
  for (size_t i = 0; i < 16; ++i) {
    first.Description[i] = (i % 2 == 0 ? "a" : "b") + std::to_string(i / 2);
    second.Description[i] = (i % 2 == 0 ? "c" : "d") + std::to_string(i / 2);
  }
  second.BillMark = '2';
  const int32_t n = Append(march, first);
  Append(march, second);
  OpenExisting(true, n);
  Show([&](TSchedEdit& f) {
    ASSERT_EQ(f.Description->Lines()->Count(), 16);
    EXPECT_EQ(f.Description->Lines()->Strings(0), "a0b0");
    EXPECT_EQ(f.Description->Lines()->Strings(8), "c0d0");
    EXPECT_EQ(Rect(f.DescriptionBox), "4,132,623,225");
    EXPECT_FALSE(f.EventType->Enabled());
    Picture(f, "editor-long-note.png");
  });
}

TEST_F(EditorTest, DamagedRecordsShowWhatTheyCanAndWriteNothing) {
  TEventRecord bad = test::OfficeScheduleItem(Day(2005, 3, 11), "\x01\xff garbage", {"AB", "ZQ"});
  bad.EventType = '#';
  bad.Category = "NOPE";
  bad.ProjectNum = "MISSING";
  TCategoryRecord meet;
  meet.Code = "MEET";
  const auto catBytes = EncodeRecord(meet);
  test::WriteFile(dir.path() / "CATGRY.DAF", std::string(reinterpret_cast<const char*>(catBytes.data()), catBytes.size()));
  const int32_t n = Append(Paths.SchedPath.str(), bad);
  // Garbage in the text fields' length bytes.
  std::string bytes = test::ReadFile(Paths.SchedPath.str());
  bytes[size_t(n) * TEventRecord::kSize + 5] = char(250);
  test::WriteFile(Paths.SchedPath.str(), bytes);
  const auto before = test::ReadFilesUnder(dir.path());
  OpenExisting(false, n);
  Show([&](TSchedEdit& f) {
    EXPECT_EQ(f.EventType->Text(), "#");
    EXPECT_EQ(f.Category->Text(), "NOPE");
  });
  EXPECT_TRUE(Shown(GetText(225)));
  EXPECT_TRUE(Shown("ZQ"));
  EXPECT_TRUE(Shown("MISSING"));
  EXPECT_TRUE(Shown("NOPE"));
  // A record past the end: reported, the editor closes.
  OpenExisting(false, n + 50);
  EXPECT_EQ(Show([](TSchedEdit&) {}), mrCancel);
  EXPECT_EQ(test::ReadFilesUnder(dir.path()), before);
}

TEST_F(EditorTest, ZipKeepsItsStashInMemory) {
  const int32_t n = Append(Paths.SchedPath.str(), test::OfficeScheduleItem(Day(2005, 3, 10), "zip me", {"AB"}));
  const auto before = test::ReadFilesUnder(dir.path());
  next_.ZipMode = true;
  OpenExisting(false, n, 'z');
  State.LogMode = false;
  Show([&](TSchedEdit& f) {
    EXPECT_EQ(f.Caption(), GetText(424));
    EXPECT_TRUE(ZipStashHeld());
    EXPECT_EQ(f.AlarmTimeBox->Caption(), GetText(802));
    EXPECT_FALSE(f.SubDateBox->Showing());
    EXPECT_EQ(f.Amount->Text(), "");
  });
  EXPECT_EQ(test::ReadFilesUnder(dir.path()), before);
}

// ---------------------------------------------------------------------------
// The time line

TEST(EditorTimeLine, PixelsAndQuarterHours) {
  struct Case {
    int x;
    int time;
  };
  const Case cases[] = {{120, 1015}, {121, 1030}, {18, 0}, {257, 2400}, {58, 400}, {62, 430}};
  for (const Case& c : cases) EXPECT_EQ(TimeLineTimeAt(c.x), c.time) << c.x;
  EXPECT_EQ(TimeLinePixelOf(1030), 122);
  EXPECT_EQ(TimeLinePixelOf(0), 17);
}

TEST_F(EditorTest, DraggingOnTheTimeLinePicksTimes) {
  test::WriteFile(Paths.MainConfigPath.str(), "");  // the data directory is reachable
  Show([&](TSchedEdit& f) {
    f.PaintTimeLine(1);
    EXPECT_TRUE(f.TimeLine->Visible());
    EXPECT_TRUE(f.Category->Visible());  // the strip goes below the category row
    SimulateMouseDown(f.TimeLine, mbLeft, {ssLeft}, 110, 20);
    SimulateMouseMove(f.TimeLine, {ssLeft}, 140, 20);
    SimulateMouseUp(f.TimeLine, mbLeft, {}, 140, 20);
    EXPECT_EQ(f.BeginTime->Text(), FormatTime(915, true, false, true));
    EXPECT_EQ(f.EndTime->Text(), FormatTime(1215, true, false, true));
    EXPECT_EQ(f.TimeLineDragging, 0);
    // Far left picks 0, shown as 2400.
    SimulateMouseDown(f.TimeLine, mbLeft, {ssLeft}, 18, 20);
    SimulateMouseUp(f.TimeLine, mbLeft, {}, 18, 20);
    EXPECT_EQ(f.BeginTime->Text(), FormatTime(2400, true, false, true));
    Picture(f, "editor-time-line.png");
  });
  // A recurring item shows no strip.
  Show([&](TSchedEdit& f) {
    f.RecurCheckBox->SetChecked(true);
    f.PaintTimeLine(1);
    EXPECT_FALSE(f.TimeLine->Visible());
  });
}

TEST_F(EditorTest, DesignedFontSizesFollowTheScreenFontScale) {
  const ScopedRestore<double> scale(ScreenFontScale, 1.5);
  Show([&](TSchedEdit& f) {
    EXPECT_EQ(f.TmSlpBtn->Font()->Size(), 12);
    EXPECT_EQ(f.SmClndr->Canvas()->Font()->Size(), 12);
  });
}

// ---------------------------------------------------------------------------
// Pictures

// The picture of an item: the button opens the list of the pictures of the
// picture directory with the named one selected, a choice puts its name
// into the box (and the picture shows), a click on the picture steps to the
// next one of the list.
TEST_F(EditorTest, ThePicturePickerListsChoosesAndSteps) {
  const fs::path pictures = fs::path(Paths.DataDir.str()) / "PICTURES";
  fs::create_directories(pictures);
  const char* names[] = {"Sun.BMP", "CAKE.BMP", "flag.bmp"};
  for (const char* name : names) {
    TBitmap b(8, 8);
    b.Canvas()->Brush()->SetColor(clRed);
    b.Canvas()->FillRect(TRect{0, 0, 8, 8});
    ASSERT_TRUE(b.SaveToFile((pictures / "made.bmp").string()));
    fs::rename(pictures / "made.bmp", pictures / name);
  }
  std::ofstream(pictures / "notes.txt") << "not a picture";
  const std::string keptDir = Paths.PictureDir.str();
  Paths.PictureDir = pictures.string();
  // The office's configuration file: the picker acts only while the data
  // directory is reachable.
  std::ofstream(Paths.MainConfigPath.str()) << "";
  auto stem = [](const std::string& file) { return file.substr(0, file.size() - 4); };
  Show([&](TSchedEdit& f) {
    f.glyph->SetText("cake");
    EXPECT_TRUE(f.glyphImage->Visible());
    f.GlyphBtn->Click();
    ASSERT_TRUE(f.GlyphDir->Visible());
    ASSERT_EQ(f.GlyphDir->Items()->Count(), 3);  // the pictures only
    ASSERT_GE(f.GlyphDir->ItemIndex(), 0);
    EXPECT_EQ(UpperCaseStr(f.GlyphDir->Items()->Strings(f.GlyphDir->ItemIndex())), "CAKE.BMP");
    // A click on another line chooses it.
    const int other = (f.GlyphDir->ItemIndex() + 1) % 3;
    const std::string chosen = f.GlyphDir->Items()->Strings(other);
    f.GlyphDir->SetItemIndex(other);
    f.GlyphDir->OnClick(f.GlyphDir);
    EXPECT_FALSE(f.GlyphDir->Visible());
    EXPECT_EQ(f.glyph->Text(), stem(chosen));
    EXPECT_TRUE(f.glyphImage->Visible());
    // The button opens the list and closes it again; left without a choice
    // the name stays.
    f.glyph->SetText("none");
    EXPECT_FALSE(f.glyphImage->Visible());
    f.GlyphBtn->Click();
    EXPECT_EQ(f.GlyphDir->ItemIndex(), -1);
    f.GlyphBtn->Click();
    EXPECT_FALSE(f.GlyphDir->Visible());
    EXPECT_EQ(f.glyph->Text(), "none");
    // A click on the picture: the next of the list, round to the first; from
    // an unknown or empty name the first.
    TStrings* list = f.GlyphDir->Items();
    const std::string first = stem(list->Strings(0)), last = stem(list->Strings(2));
    f.glyph->SetText("");
    f.glyphImageClick(f.glyphImage);
    EXPECT_EQ(f.glyph->Text(), first);
    f.glyphImageClick(f.glyphImage);
    EXPECT_EQ(f.glyph->Text(), stem(list->Strings(1)));
    f.glyph->SetText(last);
    f.glyphImageClick(f.glyphImage);
    EXPECT_EQ(f.glyph->Text(), first);
    EXPECT_TRUE(f.glyphImage->Visible());
    f.GlyphBtn->Click();
    Picture(f, "editor-picture-list.png");
  });
  // Without pictures a click on the picture changes nothing.
  fs::remove_all(pictures);
  fs::create_directories(pictures);
  Show([&](TSchedEdit& f) {
    f.glyph->SetText("cake");
    f.glyphImageClick(f.glyphImage);
    EXPECT_EQ(f.glyph->Text(), "cake");
  });
  Paths.PictureDir = keptDir;
}

TEST_F(EditorTest, PicturesOfEachMode) {
  Show([&](TSchedEdit& f) { Picture(f, "editor-schedule.png"); });
  State.LogMode = true;
  Work.ProjectFilter = "ACME";
  Show([&](TSchedEdit& f) { Picture(f, "editor-log.png"); });
  // A time entry of today: the time-slip button beside the calculator and
  // colour buttons, stopped and then running.
  const int32_t selected = State.SelectedDay;
  State.SelectedDay = State.Today;
  std::ofstream(Paths.MainConfigPath.str()) << "";  // the data directory is reachable
  Show([&](TSchedEdit& f) {
    f.EventType->SetText(Tables.EventTypeNames[etTime - 1].str());
    f.LayoutToolButtons();
    ASSERT_TRUE(f.TmSlpBtn->Showing());
    Picture(f, "editor-tool-buttons.png");
    f.TmSlpBtn->Click();
    EXPECT_EQ(f.TmSlpBtn->Caption(), "00:00:00");
    Picture(f, "editor-time-slip.png");
  });
  ResetStopwatch();
  State.SelectedDay = selected;
  GenLedgerMode = true;
  Show([&](TSchedEdit& f) { Picture(f, "editor-ledger.png"); });
  GenLedgerMode = false;
  State.LogMode = false;
  State.CompactMode = true;
  PersonalConfig.ScreenWidthLimit = 300;
  Show([&](TSchedEdit& f) {
    EXPECT_EQ(f.CompactEditor, 1);
    EXPECT_FALSE(f.RecurBox->Showing());
    // Small font throughout; Cancel keeps no caption but shows its cross.
    EXPECT_EQ(f.EmployeeBox->Font()->Size(), 7);
    EXPECT_EQ(f.CancelBtn->Caption(), "");
    EXPECT_FALSE(f.CancelBtn->Glyph()->Empty());
    Picture(f, "editor-compact.png");
  });
  State.CompactMode = false;
}

}  // namespace
}  // namespace calvenor
