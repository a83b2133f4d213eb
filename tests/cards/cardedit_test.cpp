/*
 * Runs the card editor form and the routines under it against small card files in a temporary
 * directory, and checks both what the form shows and what reaches the disk. The plain routines
 * come first, on values alone. After them a fixture saves the program's globals, sets them to
 * known values, writes three card sets and opens the editor with a callback that plays the user.
 * Dialogs are caught in a list and answered from a queue, so a case can check the wording and
 * choose the reply. Files are mostly read back after the editor has closed, record by record, with
 * the index and names compared to the cards. Derived fixtures reuse this for moving a card's
 * entries to a new ID and for saves with failing file operations.
 */
#include "cards/cardedit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cards/cardcopy.h"
#include "core/calfiles.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/linktext.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/planwindow.h"
#include "events/schdedit.h"
#include "platform/desktop.h"
#include "platform/printer.h"
#include "platform/station.h"
#include "reports/projsched.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/cardfixture.h"
#include "tests/support/childprocess.h"
#include "tests/support/filebytes.h"
#include "tests/support/formtest.h"
#include "tests/support/faultsweep.h"
#include "tests/support/lockwaits.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using platform::StationIdentity;
using platform::TForm;

// ---------------------------------------------------------------------------
// Plain routines

TEST(CardAmountBefore, TheNewestBillEndedLongEnoughAgoCounts) {
  // A fixed day number that fits the 16-bit BillPeriodEnds, so the casts below lose nothing: today
  // - 10 is 19990.
  const int32_t today = 20000;
  TCardRecord card = test::NewCard("A");
  EXPECT_EQ(AmountBefore(card, today, 0), 0);  // no bills
  // Bills ending 10, 40 and 70 days ago, newest first.
  card.BillPeriodEnds[0] = int16_t(today - 10);
  // BillUnpaid and BillPeriodEnds run in parallel: slot i of one belongs to slot i of the other,
  // with the newest bill in slot 0.
  card.BillUnpaid[0] = 100;
  card.BillPeriodEnds[1] = int16_t(today - 40);
  card.BillUnpaid[1] = 40;
  card.BillPeriodEnds[2] = int16_t(today - 70);
  card.BillUnpaid[2] = 7;
  struct Case {
    int days;
    double expected;
  };
  // The age limit is inclusive, so 0 and 10 days both pick the bill that ended 10 days ago and
  // give 100. 30 days passes over it to the 40-day bill, 60 days to the 70-day bill, and 90 days
  // finds no bill old enough and gives 0.
  for (const Case c : {Case{0, 100}, Case{10, 100}, Case{30, 40}, Case{60, 7}, Case{90, 0}}) {
    EXPECT_DOUBLE_EQ(AmountBefore(card, today, c.days), c.expected) << c.days;
  }
  // This is the bill the 30-day question picks. The answer is 0 and not the 7 of the next older
  // bill, so a negative amount does not send the search further back.
  card.BillUnpaid[1] = -5;
  EXPECT_EQ(AmountBefore(card, today, 30), 0);  // a negative unpaid part gives 0
}

TEST(CardEmailMark, TheMarkedTextRunsToTheNextQuote) {
  const std::string marker = "E-MAIL:";
  struct Case {
    std::string note;
    int pos, len;
  };
  // One character more than the longest text accepted. The last two rows pin the limit: 1951
  // characters give length 0 with the marker still found, 1950 are taken whole.
  const std::string longText(1951, 'x');
  // Pos counts from 1 and is 0 when the marker is absent. Len is the number of characters between
  // marker and quote, 0 when there are none or too many, and -1 when no quote follows. In the
  // fourth row the marker starts at 4 and "Dear Sir" is 8 long.
  for (const Case& c : {Case{"no marker here", 0, 0}, Case{"E-MAIL:a@b.cd\" rest", 1, 6}, Case{"E-MAIL:\"quoted\"", 1, 0},
                        Case{"ab E-MAIL:Dear Sir\"", 4, 8}, Case{"E-MAIL: without quote", 1, -1},
                        Case{"E-MAIL:" + longText + "\"", 1, 0}, Case{"E-MAIL:" + std::string(1950, 'y') + "\"", 1, 1950}}) {
    const TEmailMark m = FindEmailMark(c.note, marker);
    // Only the start of the note goes into the failure message, since two rows carry close to two
    // thousand characters.
    EXPECT_EQ(m.Pos, c.pos) << c.note.substr(0, 30);
    EXPECT_EQ(m.Len, c.len) << c.note.substr(0, 30);
  }
}

TEST(CardEditorLock, NamedAfterTheFirstEightNonBlankCharactersAndAlwaysInsideTheDataDirectory) {
  struct Case {
    std::string key, name;
  };
  // Blanks are dropped before the first eight characters are taken, so "AB CD EFGH IJ" gives
  // ABCDEFGH. If one of those eight cannot stand in a file name, the name becomes K and the hex
  // code of each: "A/B" is 41 2F 42. For "../../ETC" the ninth character, C, no longer counts.
  for (const Case& c : {Case{"", ""}, Case{"SMITH", "SMITH"}, Case{"AB CD EFGH IJ", "ABCDEFGH"},
                        Case{"ABCDEFGH1", "ABCDEFGH"}, Case{"../../ETC", "K2E2E2F2E2E2F4554"},
                        Case{"A/B", "K412F42"}, Case{"AB", "AB"}}) {
    EXPECT_EQ(EditorLockName(c.key), c.name) << c.key;
  }
  // Keys that differ only in characters a file name cannot hold get
  // different locks.
  EXPECT_NE(EditorLockName("A/B"), EditorLockName("AB"));
  EXPECT_EQ(EditorLockName("ABCDEFGH-1"), EditorLockName("ABCD EFGH-2"));  // shared, as the first 8 agree
}

TEST(CardWholeNumbers, OnlyDigitsWithASign) {
  // A sign is allowed only in front of digits, never alone. The ten-digit number is refused
  // although it would fit in 32 bits, so the length is checked as well as the characters.
  for (const char* ok : {"1", "12", "-3", "+4", "0"}) EXPECT_TRUE(IsWholeNumberText(ok)) << ok;
  for (const char* bad : {"", "1.5", "1,5", "1x", "-", "+", "1234567890"}) EXPECT_FALSE(IsWholeNumberText(bad)) << bad;
}

TEST(CardCopyFileLines, WholeNumbersAndMoneyAsTheCopyFileHoldsThem) {
  TCardRecord card = test::NewCard("P1", "Smith", "Ann");
  card.RetainerInterval = 3;
  // The two zeros below are written differently: a rate level of 0 becomes an empty line, a bill
  // interval of 0 the line "0".
  card.RateLevel = 0;
  card.BillInterval = 0;
  card.ExtraValue1 = 12.5;
  card.ExtraValue2 = 99;
  card.NoteFile = "SMITH1";
  std::array<std::string, 8> misc{"m1", "", "", "", "", "", "", std::string(70, 'z')};
  const auto lines = CardCopyLines(card, misc, "DAN");
  ASSERT_EQ(lines.size(), size_t(kCardCopyLines));
  EXPECT_EQ(lines[0], "Smith");
  EXPECT_EQ(lines[1], "Ann");
  EXPECT_EQ(lines[19], "12.50");  // ExtraValue1, whichever switch shows it
  EXPECT_EQ(lines[21], "");       // retainer 0
  EXPECT_EQ(lines[22], "3");      // retainer interval
  EXPECT_EQ(lines[25], "");       // rate level 0
  EXPECT_EQ(lines[26], "0");      // bill interval 0 written as 0
  EXPECT_EQ(lines[29], "m1");
  EXPECT_EQ(lines[36], std::string(60, 'z'));
  EXPECT_EQ(lines[37], "SMITH1");
  EXPECT_EQ(lines[38], "DAN");
}

// ---------------------------------------------------------------------------
// The editor on a data directory

class CardEditorTest : public testing::Test {
 protected:
  // Brings the globals the editor works from into a known state and writes the card sets. The
  // saved copies are taken before the globals are overwritten, and the directories and the data
  // path are set before the paths are derived from them.
  void SetUp() override {
    // With the real texts loaded, a check can name a text number and compare GetText of it with
    // what a dialog said.
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    savedState_ = State;
    savedMain_ = MainConfig;
    savedSwitches_ = Switches;
    State = TStartupState{};
    // A fixed day, so that dates, ages and file names of months do not move with the clock.
    State.Today = DayNumberOfDate(2026, 12, 15);
    State.CurrentUserInitials = "ABC";
    const char* months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (size_t m = 0; m < 12; ++m) Tables.MonthAbbrevs[m] = months[m];
    Switches = TSwitchFlags{};
    Switches.PrintMenusOn = true;
    MainConfig = TMainConfig{};
    // The employees the initials boxes know. "xy" typed there is accepted as XY, while "zz" brings
    // up the refusal text.
    MainConfig.EmployeeInitials[0] = "ABC";
    MainConfig.EmployeeInitials[1] = "XY";
    MainConfig.ExtraTerms[0] = "Misc one";
    // From here to Paths the globals are emptied but not kept for TearDown, so each test starts
    // from blank ones whatever ran before it.
    PersonalConfig = TPersonalConfig{};
    SetDefaultColors(platform::RGB(240, 240, 240));
    EditorOpener = TEditorOpener{};
    CardChanges = TCardChangeFlags{};
    Records.CardRec = TCardRecord{};
    Cards = TCardFileState{};
    Paths = TPathTable{};
    Paths.DataDir = (dir_ / "data").string();
    fs::create_directories(dir_ / "data" / "PROJNOTE");
    fs::create_directories(dir_ / "data" / "PROJPLAN");
    // Works from Paths.DataDir, so it has to follow the assignment above and precede the first use
    // of a file in the data directory.
    ASSERT_TRUE(SetDataDirPaths());
    // The card copy file is kept under this directory. Pointing it into the temporary one keeps a
    // run away from the user's own files.
    setenv("XDG_STATE_HOME", (dir_ / "state").string().c_str(), 1);
    // Takes the place of the message box: the text is recorded and the call returns at once with a
    // button number, so no dialog waits for a person.
    DialogHandler = [this](std::string_view text, int, std::string_view, std::string_view, std::string_view,
                           int defaultButton) {
      dialogs_.emplace_back(text);
      // Queued answers are used up one per dialog, oldest first. With {1} queued, the first dialog
      // gets 1 and those after it their own default button.
      if (!answers_.empty()) {
        const int a = answers_.front();
        answers_.erase(answers_.begin());
        return a;
      }
      return defaultButton;
    };
    // The amounts serve the display checks: a cap of 500 with 200 charged leaves 300, and a
    // negative balance shows how minus amounts are written.
    TCardRecord smith = test::NewCard("SMITH", "Smith", "Ann");
    smith.Phone = "555 123 4567";
    smith.Email = "ann@example.com";
    smith.Balance = -12.5;
    smith.MaxFee = 500;
    smith.ChargesToDate = 200;
    smith.FlatRate = 80;
    // A misc text is stored in two parts, 30 characters in Misc and the rest in MiscTail, and the
    // editor shows them joined.
    smith.Misc[0] = std::string(30, 'a');
    smith.MiscTail[0] = "tail";
    TCardRecord child = test::NewCard("CHILD", "Child");
    // CHILD is grouped under SMITH, which the ID change tests rely on. MASTER below names itself,
    // and is the card whose terms other projects take over.
    child.MasterId = "SMITH";
    TCardRecord master = test::NewCard("MASTER", "Master", "Mo");
    master.MasterId = "MASTER";
    master.Address1 = "1 Master Road";
    master.FlatRate = 120;
    master.Salutation = "Dear Mo";
    // The order here fixes the card numbers the tests open: SMITH is 1, CHILD 2 and MASTER 3.
    test::WriteCardSet(dir_ / "data", "PROJ", {smith, child, master});
    test::WriteCardSet(dir_ / "data", "PHONBOOK", {test::NewCard("JONES", "Jones")}, kPhoneBookCards);
    test::WriteCardSet(dir_ / "data", "PAYEE", {test::NewCard("GAS", "Gas company")}, kPayeeCards);
    AssignCardFiles();
  }
  // The dialog handler captures this fixture, and the lock wait object may be a local of a test
  // body that has already ended. Both are let go before the globals are given back.
  void TearDown() override {
    DialogHandler = nullptr;
    SetLockWaitUi(nullptr);
    State = savedState_;
    MainConfig = savedMain_;
    Switches = savedSwitches_;
    unsetenv("XDG_STATE_HOME");
  }

  fs::path Data(const std::string& name) const { return dir_ / "data" / name; }
  // Looks for a part of the text in all dialogs since the list was last cleared. Tests that loop
  // over cases clear the list first, or an earlier case's message would satisfy a later one.
  bool Shown(std::string_view part) const {
    for (const std::string& d : dialogs_)
      if (d.find(part) != std::string::npos) return true;
    return false;
  }

  // Opens card `num` of `kind` (0 = a new card with the key `preset`) and
  // runs `work` while the editor is shown; `work` ends it with OK or Cancel
  // (or leaves it open: the editor is then closed for it).
  TCardEditorResult RunEditor(int16_t kind, int32_t num, std::function<void(TBigProjectRecord&)> work,
                              const std::string& preset = "") {
    // The kind comes first because AssignCardFiles takes no argument and picks the files by the
    // kind set here.
    Cards.CardFileKind = kind;
    AssignCardFiles();
    Cards.CurrentCardNum = num;
    // Must exist, with its handler registered, before RunCardEditor is called: that call returns
    // only once the form has been closed.
    test::TestUi ui;
    ui.Form("TBigProjectRecord", [work](TForm& f) {
      work(static_cast<TBigProjectRecord&>(f));
      // A form left open would never return. This also covers a callback that a failed ASSERT
      // ended early, since ASSERT leaves only the callback and not the test.
      if (f.ModalResult() == platform::mrNone) f.SetModalResult(platform::mrCancel);
    });
    // Card number 0 asks for a new card, which takes the preset as its key. Any other number opens
    // that card for editing.
    return RunCardEditor({preset, num == 0 ? TCardEditMode::kNew : TCardEditMode::kEdit});
  }

  // Leaves `box` holding `text` as the user would: enter, type, leave.
  static void Type(TBigProjectRecord& f, platform::TMaskEdit* box, const std::string& text) {
    // Entering before the text changes lets the editor note the old text, which it needs to put
    // back on Esc or after a refused value.
    f.Enter(box);
    box->SetText(text);
    // Setting the text from code does not go through the key handler, so the flags that typing
    // would raise are raised by hand. The exit rule and the later Cancel depend on them.
    f.FieldEdited = true;
    f.CardEdited = true;
    // The exit rule is called directly, as no real focus change takes place. Boxes without a rule
    // are passed over.
    if (box->OnExit) box->OnExit(box);
    f.FieldEdited = false;  // the next box entered starts afresh
  }

  std::vector<TCardRecord> ReadSet(const std::string& base) {
    std::vector<TCardRecord> cards;
    const std::string daf = test::ReadFile(Data(base + ".DAF"));
    // Record 0 is the file's header and is skipped, so card n sits at byte n times the record size
    // and comes back at index n - 1. The division drops an incomplete record at the end.
    for (size_t n = 1; n < daf.size() / TCardRecord::kSize; ++n)
      cards.push_back(DecodeRecord<TCardRecord>(reinterpret_cast<const uint8_t*>(daf.data()) + n * TCardRecord::kSize));
    return cards;
  }
  // The card file, its index and its names agree card by card.
  void ExpectSetAgrees(const std::string& base, int16_t kind) {
    const auto cards = ReadSet(base);
    const std::string dai = test::ReadFile(Data(base + ".DAI"));
    const std::string dae = test::ReadFile(Data(base + ".DAE"));
    // Fatal, because the loop below decodes entries at computed offsets and would run past the end
    // of a short index or names file. The 1 added is the header slot.
    ASSERT_EQ(dai.size() / TCardIndexEntry::kSize, cards.size() + 1);
    ASSERT_EQ(dae.size() / TCardNameEntry::kSize, cards.size() + 1);
    for (size_t n = 1; n <= cards.size(); ++n) {
      // Entries lie one after another behind the header slot, so card 2 has its index entry at
      // byte 30 and its name at byte 62.
      const auto e = DecodeRecord<TCardIndexEntry>(reinterpret_cast<const uint8_t*>(dai.data()) + n * 15);
      const auto name = DecodeRecord<TCardNameEntry>(reinterpret_cast<const uint8_t*>(dae.data()) + n * 31);
      EXPECT_EQ(e.CardId.str(), cards[n - 1].CardId.str()) << n;
      // The kind is passed along because the name listed for a card is worked out for the file it
      // belongs to.
      EXPECT_EQ(name.DisplayName.str(), CardDisplayName(cards[n - 1], kind)) << n;
    }
  }

  test::TempDir dir_;
  std::vector<std::string> dialogs_;
  // Button numbers still to be given to dialogs. In the ID change tests 1 means yes and 2 means
  // no.
  std::vector<int> answers_;
  // The globals as they were before SetUp, given back by TearDown.
  TStartupState savedState_;
  TMainConfig savedMain_;
  TSwitchFlags savedSwitches_;
};

// Which controls each card kind shows, read from the live form.
TEST_F(CardEditorTest, EachKindIsLaidOutAsItsTableSays) {
  using Shown = std::map<std::string, bool>;
  const std::vector<std::string> names = {"ClientNumber",   "ClientMasterNumber", "ClientFlatRate", "ClientTrustNumber",
                                          "Note",           "NoteBtn",            "ClientBalance",  "ClientDateOpened",
                                          "ClientCaseClose", "PrivateBtn",        "ClientExtra",    "ClientRetainerIntvl",
                                          "ClientBillInterval", "ClientNextAppt", "MemoUpBtn"};
  // Keyed by kind and then by control name. The lookup uses at(), so a control named in the list
  // above but left out here throws instead of passing as hidden.
  const std::map<int16_t, Shown> expected = {
      {kProjectCards,
       {{"ClientNumber", 1}, {"ClientMasterNumber", 1}, {"ClientFlatRate", 1}, {"ClientTrustNumber", 1}, {"Note", 0},
        {"NoteBtn", 1}, {"ClientBalance", 1}, {"ClientDateOpened", 1}, {"ClientCaseClose", 1}, {"PrivateBtn", 0},
        {"ClientExtra", 0}, {"ClientRetainerIntvl", 1}, {"ClientBillInterval", 0}, {"ClientNextAppt", 0},
        {"MemoUpBtn", 0}}},
      {kPhoneBookCards,
       {{"ClientNumber", 0}, {"ClientMasterNumber", 0}, {"ClientFlatRate", 0}, {"ClientTrustNumber", 0}, {"Note", 1},
        {"NoteBtn", 0}, {"ClientBalance", 0}, {"ClientDateOpened", 0}, {"ClientCaseClose", 1}, {"PrivateBtn", 1},
        {"ClientExtra", 0}, {"ClientRetainerIntvl", 0}, {"ClientBillInterval", 0}, {"ClientNextAppt", 0},
        {"MemoUpBtn", 1}}},
      {kPayeeCards,
       {{"ClientNumber", 1}, {"ClientMasterNumber", 0}, {"ClientFlatRate", 0}, {"ClientTrustNumber", 0}, {"Note", 1},
        {"NoteBtn", 0}, {"ClientBalance", 0}, {"ClientDateOpened", 0}, {"ClientCaseClose", 0}, {"PrivateBtn", 0},
        {"ClientExtra", 0}, {"ClientRetainerIntvl", 0}, {"ClientBillInterval", 0}, {"ClientNextAppt", 0},
        {"MemoUpBtn", 1}}},
  };
  State.OnNetwork = true;
  const char* captions[3] = {"Project", "Phone book", "Payees"};
  // Indexed by the card kind itself, so the order has to follow the kind numbers 0, 1 and 2.
  const char* pngs[3] = {"card-editor-project.png", "card-editor-phonebook.png", "card-editor-payee.png"};
  for (int16_t kind : {kProjectCards, kPhoneBookCards, kPayeeCards}) {
    SCOPED_TRACE(kind);
    RunEditor(kind, 1, [&](TBigProjectRecord& f) {
      for (const std::string& n : names) {
        // Null when the form has no such component or it is not a visible control. The ASSERT then
        // ends this callback, and RunEditor still closes the form.
        auto* c = dynamic_cast<platform::TControl*>(f.FindComponent(n));
        ASSERT_NE(c, nullptr) << n;
        EXPECT_EQ(c->Visible(), expected.at(kind).at(n)) << n;
      }
      EXPECT_EQ(f.GetText(), GetText(kind == 0 ? 372 : kind == 1 ? 1106 : 1107));
      (void)captions;
      EXPECT_EQ(f.NumberLbl->GetText(), GetText(kind == 0 ? 373 : 1108));
      EXPECT_EQ(f.ProjCalendar->Visible(), kind == kProjectCards);
      EXPECT_EQ(f.MenuDuplicate->Visible(), kind == kProjectCards);
      // Only these two kinds show the note on the form itself, so its place is checked for them
      // alone.
      if (kind != kProjectCards) {
        EXPECT_EQ(f.Note->Left(), 1);
        EXPECT_EQ(f.Note->Top(), 271);
        EXPECT_EQ(f.Note->Height(), 93);
      }
      EXPECT_TRUE(f.SaveFormImage(test::TestImagePath(pngs[kind]).string()));
    });
  }
}

TEST_F(CardEditorTest, AProjectShowsItsFieldsMoneyAndBalances) {
  Records.CardRec = TCardRecord{};
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    EXPECT_EQ(f.ClientNumber->GetText(), "SMITH");
    EXPECT_FALSE(f.ClientNumber->Enabled());  // an existing project's ID is closed
    EXPECT_EQ(f.ClientName->GetText(), "Smith");
    // The 30 characters of Misc followed by the "tail" of MiscTail, put together as one text.
    EXPECT_EQ(f.ClientMisc[0]->GetText(), std::string(30, 'a') + "tail");
    // Negative amounts are shown between angle brackets in place of a minus sign, so -12.5 reads
    // as 12.50 in brackets.
    EXPECT_EQ(f.ClientBalance->GetText(), "<12.50>");
    EXPECT_EQ(f.ClientFlatRate->GetText(), "80.00");
    EXPECT_EQ(f.ClientTotCap->GetText(), "500.00");
    EXPECT_EQ(f.ClientChargeRateLevel->GetText(), "1");
    // Worked out from the card as the cap less the charges to date: 500 - 200.
    EXPECT_EQ(f.MaxFeeMinusChrgToDate->GetText(), "300.00");
    EXPECT_TRUE(f.MaxFeeMinusChrgToDate->Visible());
    EXPECT_TRUE(f.dialBtn->Visible());
    EXPECT_TRUE(f.emailBtn->Visible());
    EXPECT_TRUE(f.ProjEditCopy->Enabled());
    EXPECT_FALSE(f.ProjEditPaste->Enabled());
    EXPECT_TRUE(State.CardEditorOpen);
    // One open editor raises this count by 2, and closing it has to take the same amount off
    // again, as the check after the editor shows.
    EXPECT_EQ(EditorOpener.OpenScreens, 2);
    EXPECT_TRUE(fs::exists(Data("SMITH.LOK")));  // the editor lock
  });
  // Giving the card up must release the editor lock just as saving does, or the card would stay
  // shut to other stations.
  EXPECT_FALSE(fs::exists(Data("SMITH.LOK")));
  EXPECT_FALSE(State.CardEditorOpen);
  EXPECT_EQ(EditorOpener.OpenScreens, 0);
  EXPECT_EQ(Records.RecentIds.CardId.str(), "SMITH");
}

TEST_F(CardEditorTest, TheBalanceBoxesAreCaptionedWithTheUnpaidAmountsTheyShow) {
  // Everything billed: the boxes show what the bills left unpaid, by age,
  // and no caption calls it unbilled.
  TCardRecord smith = test::NewCard("SMITH", "Smith", "Ann");
  const int32_t today = State.Today;
  smith.BillPeriodEnds[0] = int16_t(today - 10);
  smith.BillUnpaid[0] = 395.5;
  smith.BillPeriodEnds[1] = int16_t(today - 45);
  smith.BillUnpaid[1] = 300;
  smith.BillPeriodEnds[2] = int16_t(today - 100);
  smith.BillUnpaid[2] = 50;
  test::WriteCardSet(dir_ / "data", "PROJ", {smith});
  struct Row {
    std::string value, caption;
  };
  // The bill of 45 days ago is too recent for the third box. The one of 100 days ago is then the
  // newest old enough for both the third and the fourth, which is why 50.00 appears twice.
  const Row rows[4] = {{"395.50", GetText(903)}, {"300.00", GetText(2831)}, {"50.00", GetText(2832)}, {"50.00", GetText(2833)}};
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(f.ClientBal[i]->GetText(), rows[i].value) << i;
      EXPECT_EQ(f.BalLbl[i]->GetText(), rows[i].caption) << i;
      // Leaving out the first letter catches the word with a capital or a small u.
      EXPECT_EQ(f.BalLbl[i]->GetText().find("nbilled"), std::string::npos) << i;
    }
  });
}

// Every box of the billing terms and of the employees is captioned with what
// it holds, and no two of them share a caption.
TEST_F(CardEditorTest, EachBillingBoxIsCaptionedWithWhatItHolds) {
  test::WriteCardSet(dir_ / "data", "PROJ", {test::NewCard("SMITH", "Smith", "Ann")});
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    struct Row {
      platform::TLabel* label;
      const char* word;  // what the box beside the label holds
    };
    // The words are lower-case fragments looked for in the lower-cased caption, so the exact
    // wording may change as long as the key word stays.
    const Row rows[] = {
        {f.RespEmpLbl, "respons"},       {f.OrigEmpLbl, "orig"},      {f.BillFormatLbl, "bill format"},
        {f.InvFormatLbl, "invoice"},     {f.InterestLbl, "interest"}, {f.ChargeRateLevelLbl, "rate level"},
        {f.FlatRateLbl, "flat rate"},    {f.ChrgTimeIntvlLbl, "min"}, {f.MaxRateLbl, "max"},
        {f.FixFeeLbl, "fixed fee"},      {f.TotCapLbl, "cap"},        {f.CntngntLbl, "contingent"},
        {f.RetainerLbl, "retainer"},     {f.RetainerIntvlLbl, "every"},
    };
    std::set<std::string> captions;
    for (const Row& r : rows) {
      std::string caption = r.label->GetText();
      // The cast matters: tolower is undefined for negative values, which a plain char above 127
      // can have.
      for (char& ch : caption) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_NE(caption.find(r.word), std::string::npos) << r.label->Name() << ": " << caption;
      // insert reports false when the same caption is already in the set, which is how two boxes
      // sharing one are found.
      EXPECT_TRUE(captions.insert(caption).second) << r.label->Name() << " repeats " << caption;
    }
  });
}

// The Calendar and Log menus list the card's entries in the mode they name;
// afterwards the screens' mode, their calendar files and the office
// configuration are as they were (the listing works with totals of its own).
TEST_F(CardEditorTest, TheEntryListingsLeaveTheModeFilesAndConfigurationAsTheyWere) {
  // Stored in the configuration file before the editor opens. The listing below changes only the
  // copy in memory, so a value of 75 afterwards shows that the file was read again.
  MainConfig.EmployeeRates[0][0] = 75;
  ASSERT_TRUE(WriteMainConfig("T"));
  State.LogMode = false;
  State.SelectedDay = State.Today;
  SetLogFileNames(State.SelectedDay);
  SelectCalendarFiles();
  // The schedule file in use before the menus are clicked, kept to compare with what is selected
  // during and after each listing.
  const std::string sched = CalFiles.CalDataFile;
  struct Seen {
    bool log;
    std::string daf;
  };
  std::vector<Seen> seen;
  // Plays the entry listing. It notes the mode and file it was called with, then disturbs the
  // shared configuration and the file selection, both of which the editor has to put right when it
  // returns.
  FormEntries.ProjectSchedule = [&](const TCardRecord&) {
    seen.push_back({State.LogMode, CalFiles.CalDataFile});
    MainConfig.EmployeeRates[0][0] = 999;  // changed meanwhile, not stored
    SelectCalendarFiles();                  // as the listing's window does when it closes
  };
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    // Log comes first and Calendar second, and the checks on seen[0] and seen[1] below rely on
    // that order.
    for (platform::TMenuItem* item : {f.ProjLog, f.ProjCalendar}) {
      f.ProjTransClick(item);
      EXPECT_FALSE(State.LogMode);
      EXPECT_EQ(CalFiles.CalDataFile, sched);
      EXPECT_EQ(Paths.ListEventPath.str(), Paths.SchedPath.str());
      EXPECT_DOUBLE_EQ(MainConfig.EmployeeRates[0][0], 75);
    }
  });
  // The hook is global and refers to locals of this test, so it must be emptied before they go out
  // of scope.
  FormEntries.ProjectSchedule = nullptr;
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].log);
  EXPECT_EQ(seen[0].daf, Paths.LogPath.str());
  EXPECT_FALSE(seen[1].log);
  EXPECT_EQ(seen[1].daf, sched);
}

TEST_F(CardEditorTest, TheCompactLayoutIsAtMost200WideAndCentred) {
  State.CompactMode = true;
  PersonalConfig.ScreenWidthLimit = 400;
  EditorOpener.FormAreaLeft = 10;
  EditorOpener.FormAreaWidth = 600;
  const char* pngs[3] = {"card-editor-project-compact.png", "card-editor-phonebook-compact.png",
                         "card-editor-payee-compact.png"};
  for (int16_t kind : {kProjectCards, kPhoneBookCards, kPayeeCards}) {
    RunEditor(kind, 1, [&](TBigProjectRecord& f) {
      EXPECT_TRUE(f.CompactCardLayout);
      EXPECT_EQ(f.Width(), 200);
      // Centred in the form area: the area starts at 10 and is 600 wide, so a form of 200 leaves
      // (600 - 200) / 2 = 200 on each side.
      EXPECT_EQ(f.Left(), test::ShownAt(10 + 200, 0, platform::bsSingle).X);
      EXPECT_FALSE(f.ClientFlatRate->Visible());
      // Holds for all three kinds, although phone book and payee cards show the note in the full
      // layout. The note button stands in for it here.
      EXPECT_FALSE(f.Note->Visible());
      EXPECT_TRUE(f.NoteBtn->Visible());
      EXPECT_EQ(f.ClientName->Left(), 73);
      EXPECT_EQ(f.ClientName->Top(), 45);
      EXPECT_EQ(f.ClientMisc[7]->Top(), 385);
      EXPECT_FALSE(f.ProjHelp->Visible());
      EXPECT_TRUE(f.SaveFormImage(test::TestImagePath(pngs[kind]).string()));
    });
  }
}

TEST_F(CardEditorTest, ANewCardTakesItsDefaultsAndTheNoteForm) {
  // The office's form for new notes. Its two lines are what the note of the new card is expected
  // to hold.
  test::WriteFile(Data("NOTEFMT.DAF"), "Referred by:\r\nFirst call:\r\n");
  RunEditor(kProjectCards, 0, [&](TBigProjectRecord& f) {
    EXPECT_TRUE(f.NewCard);
    // The preset "new1" comes out in capitals, and the same key fills the master box, so a new
    // project starts as its own master. The employee and the date come from the current user and
    // today.
    EXPECT_EQ(f.ClientNumber->GetText(), "NEW1");
    EXPECT_EQ(f.ClientMasterNumber->GetText(), "NEW1");
    EXPECT_EQ(f.ClientRespEmp->GetText(), "ABC");
    EXPECT_EQ(f.ClientChargeRateLevel->GetText(), "1");
    EXPECT_EQ(f.ClientBillFormat->GetText(), "1");
    EXPECT_EQ(f.ClientDateOpened->GetText(), FormatDate(State.Today, false, false));
    EXPECT_EQ(f.Note->Lines()->Count(), 2);
    // Unlike an existing project, a new card leaves its ID open to typing. Copying is off.
    EXPECT_TRUE(f.ClientNumber->Enabled());
    EXPECT_FALSE(f.ProjEditCopy->Enabled());
  }, "new1");
}

TEST_F(CardEditorTest, FindingAKeyOpensItsCardOrANewCardWithThatKey) {
  struct Case {
    std::string key;
    bool isNew;
    std::string name;
  };
  // The keys are in small letters while the file holds capitals, so "master" also checks that the
  // search ignores case. "nobody" matches no card and becomes the key of a new one.
  for (const Case& c : {Case{"master", false, "Master"}, Case{"nobody", true, ""}}) {
    Cards.CardFileKind = kProjectCards;
    AssignCardFiles();
    // Set up here and not through RunEditor, which knows only the new and edit modes and cannot
    // ask for a key to be found.
    test::TestUi ui;
    ui.Form("TBigProjectRecord", [&](TForm& form) {
      auto& f = static_cast<TBigProjectRecord&>(form);
      EXPECT_EQ(f.NewCard, c.isNew) << c.key;
      EXPECT_EQ(f.ClientNumber->GetText(), UpperCaseStr(c.key));
      EXPECT_EQ(f.ClientName->GetText(), c.name);
      f.SetModalResult(platform::mrCancel);
    });
    RunCardEditor({c.key, TCardEditMode::kFind});
  }
}

// The editor keeps whether its card is new as it opened: an event editor
// opened from the card's entry listing works on an item of its own, new or
// not, and the card is saved as what it is. A new card is appended (and, while
// a second data directory is set, marked as changed away from it), never
// written over the record the editor was opened with; an existing card is
// written in its place.
TEST_F(CardEditorTest, TheCardStaysNewOrNotWhateverTheEntryListingsEditorWorkedOn) {
  struct Case {
    const char* name;
    int32_t num;           // 0: a new card with the key NEW1
    bool listedItemNew;    // what the item edited from the listing was
    bool secondDir;
    size_t cards;          // in PROJ.DAF afterwards
    size_t at;             // where the card saved is
    const char* id;
    uint8_t offline;
  };
  // The file starts with three cards. A new one makes four and lands at index 3, while saving card
  // 2 leaves three and changes index 1. Only the row with a second directory expects the offline
  // mark.
  const Case cases[] = {
      {"new card, an existing item edited", 0, false, false, 4, 3, "NEW1", 0},
      {"new card with a second directory", 0, false, true, 4, 3, "NEW1", 1},
      {"existing card, a new item made", 2, true, false, 3, 1, "CHILD", 0},
  };
  ASSERT_TRUE(WriteMainConfig("T"));  // read again after the listing
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written again for each case, because the new-card cases add a record that would shift the
    // counts of the next.
    test::WriteCardSet(dir_ / "data", "PROJ",
                       {test::NewCard("SMITH", "Smith"), test::NewCard("CHILD", "Child"), test::NewCard("MASTER", "Master")});
    Paths.RemoteDir = c.secondDir ? (dir_ / "second").string() : "";
    // Leaves State.NewItem at the opposite of what the card is. An editor that read this flag at
    // save time would overwrite a card in the first two cases and append one in the third.
    FormEntries.ProjectSchedule = [&](const TCardRecord&) { State.NewItem = c.listedItemNew; };
    RunEditor(kProjectCards, c.num, [&](TBigProjectRecord& f) {
      f.ProjTransClick(f.ProjCalendar);
      Type(f, f.ClientName, "Newman");
      f.OKbtnClick(f.OKbtn);
      EXPECT_EQ(f.ModalResult(), platform::mrOk);
    }, c.num == 0 ? "new1" : "");
    FormEntries.ProjectSchedule = nullptr;
    Paths.RemoteDir = "";
    const auto cards = ReadSet("PROJ");
    EXPECT_EQ(cards.size(), c.cards);
    // Keeps the index below within bounds and goes on to the next case. The count has been
    // reported as wrong by then.
    if (cards.size() <= c.at) continue;
    EXPECT_EQ(cards[0].CardId.str(), "SMITH");
    EXPECT_EQ(cards[c.at].CardId.str(), c.id);
    EXPECT_EQ(cards[c.at].Name.str(), "Newman");
    EXPECT_EQ(cards[c.at].OfflineChanged, c.offline);
    ExpectSetAgrees("PROJ", kProjectCards);
  }
}

// The exit rules of the billing boxes, one case a row: the box typed into,
// the text, and what the boxes then hold.
TEST_F(CardEditorTest, ExitRulesOfTheChargingTerms) {
  struct Case {
    const char* box;
    const char* text;
    std::map<std::string, std::string> after;
  };
  // The charging terms exclude one another: a valid value in one empties the others, so a rate
  // level of 25 clears flat rate and fixed fee. A level of 0 empties its own box, and 7 is not
  // accepted and gives back the card's 1.
  const std::vector<Case> cases = {
      {"ClientChargeRateLevel", "0", {{"ClientChargeRateLevel", ""}}},
      {"ClientChargeRateLevel", "7", {{"ClientChargeRateLevel", "1"}}},
      {"ClientChargeRateLevel", "25", {{"ClientChargeRateLevel", "25"}, {"ClientFlatRate", ""}, {"ClientFixFee", ""}}},
      {"ClientChargeRateLevel", "1.5", {{"ClientChargeRateLevel", "1.5"}}},  // refused, stays for correction
      {"ClientFlatRate", "90", {{"ClientFlatRate", "90.00"}, {"ClientChargeRateLevel", ""}, {"ClientRetainer", ""}}},
      {"ClientFixFee", "1000", {{"ClientFixFee", "1,000.00"}, {"ClientFlatRate", ""}, {"ClientChargeRateLevel", ""}}},
      {"ClientCntngnt", "33", {{"ClientCntngnt", "33.00"}, {"ClientFlatRate", ""}, {"ClientFixFee", ""}}},
      {"ClientRetainer", "250", {{"ClientRetainer", "250.00"}, {"ClientFlatRate", ""}, {"ClientCntngnt", ""}}},
      {"ClientInterest", "x1", {{"ClientInterest", "x1"}}},
      {"ClientRetainerIntvl", "2", {{"ClientRetainerIntvl", "2"}}},
      {"ClientBillFormat", "", {{"ClientBillFormat", "1"}}},  // a format cannot be emptied
      {"ClientRespEmp", "xy", {{"ClientRespEmp", "XY"}}},
      {"ClientRespEmp", "zz", {{"ClientRespEmp", "ZZ"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.text);
    dialogs_.clear();
    RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
      // Gives the fixed fee a value, so the rows that expect it emptied have something to clear.
      // It is set without the exit rule, which would have cleared the card's flat rate at once.
      f.ClientFixFee->SetText("5.00");
      auto* box = dynamic_cast<platform::TMaskEdit*>(f.FindComponent(c.box));
      ASSERT_NE(box, nullptr);
      Type(f, box, c.text);
      for (const auto& [name, text] : c.after) {
        auto* other = dynamic_cast<platform::TMaskEdit*>(f.FindComponent(name));
        std::string shown = other->GetText();
        // Puts the comma after the first digit, which is right only for amounts of four digits
        // before the point, such as 1000.00 becoming 1,000.00.
        if (text.find(',') != std::string::npos && shown.find(',') == std::string::npos)
          shown = shown.substr(0, 1) + "," + shown.substr(1);  // the thousands separator is optional
        EXPECT_EQ(shown, text) << name;
      }
    });
  }
}

TEST_F(CardEditorTest, ExitRefusalsSayWhy) {
  struct Case {
    const char* box;
    const char* text;
    int textNumber;
  };
  // The two master rows differ in cause: NOSUCH is no card at all, while CHILD exists but is
  // itself grouped under SMITH. Each has its own text.
  for (const Case& c : {Case{"ClientChargeRateLevel", "1.5", 2243}, Case{"ClientRetainerIntvl", "1.5", 2243},
                        Case{"ClientInterest", "x1", 403}, Case{"ClientRespEmp", "zz", 215},
                        Case{"ClientBillFormat", "7", 856}, Case{"ClientMasterNumber", "NOSUCH", 394},
                        Case{"ClientMasterNumber", "CHILD", 857}}) {
    SCOPED_TRACE(c.box);
    dialogs_.clear();
    RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
      Type(f, dynamic_cast<platform::TMaskEdit*>(f.FindComponent(c.box)), c.text);
    });
    EXPECT_TRUE(Shown(TrimStr(GetText(c.textNumber)))) << (dialogs_.empty() ? "" : dialogs_[0]);
  }
  // With this file in the data directory bill format 7 exists, and the typing that was refused in
  // the loop now passes without a message.
  test::WriteFile(Data("BILFMT7.DAB"), "x");
  dialogs_.clear();
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) { Type(f, f.ClientBillFormat, "7"); });
  EXPECT_TRUE(dialogs_.empty());
  // The formats the card holds ("1", whose files this office has not
  // written) are left without a message, typed again or not, so the boxes
  // can be left; another missing format is still refused.
  dialogs_.clear();
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    Type(f, f.ClientBillFormat, "1");
    Type(f, f.clientInvFormat, " 1 ");
    Type(f, f.ClientBillFormat, "");
    EXPECT_TRUE(dialogs_.empty()) << testing::PrintToString(dialogs_);
    // Format 2 is neither held by the card nor backed by a file, so the leniency shown to "1" does
    // not reach it.
    Type(f, f.clientInvFormat, "2");
    EXPECT_TRUE(Shown(TrimStr(GetText(856)))) << testing::PrintToString(dialogs_);
  });
}

TEST_F(CardEditorTest, TheDateOpenedCannotFollowTheFirstEntry) {
  TCardRecord card = test::NewCard("EARLY", "Early");
  // The card was opened 100 days ago and has its first entry 50 days ago. A typed date of 10 days
  // ago would fall after that entry, so it is refused and the box goes back to the old date.
  card.DateOpened = int16_t(State.Today - 100);
  card.FirstEntryDate = int16_t(State.Today - 50);
  test::WriteCardSet(dir_ / "data", "PROJ", {card});
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    Type(f, f.ClientDateOpened, FormatDate(State.Today - 10, false, false));
    EXPECT_EQ(f.ClientDateOpened->GetText(), FormatDate(State.Today - 100, false, false));
  });
  EXPECT_TRUE(Shown(GetText(1891))) << testing::PrintToString(dialogs_);
}

TEST_F(CardEditorTest, PlanAndNoteCodesGiveSafeFileNames) {
  struct Case {
    std::string misc5, plan, note;
  };
  // A bare number is added to the card's ID, as in SMITH12. A quoted name loses its blanks, and of
  // "../../x" only the x is kept, so a typed code cannot lead out of the note directory.
  for (const Case& c : {Case{"{PLAN}12", "SMITH12", ""}, Case{"{NOTE}\"MY NOTE\"", "", "MYNOTE"},
                        Case{"{NOTE}\"../../x\"", "", "x"}, Case{"{NOTE}7", "", "SMITH7"}}) {
    SCOPED_TRACE(c.misc5);
    RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
      // The exit rule puts the file names straight into the shared record, so they can be checked
      // while the editor is open and before anything is saved. The code is typed into the fifth
      // misc box.
      Type(f, f.ClientMisc[4], c.misc5);
      EXPECT_EQ(Records.CardRec.PlanFile.str(), c.plan);
      EXPECT_EQ(Records.CardRec.NoteFile.str(), c.note);
    });
  }
}

TEST_F(CardEditorTest, OkWritesTheCardWithItsIndexAndNameAndCancelWritesNothing) {
  // Card file and index joined into one string, so a single comparison covers both.
  const std::string before = test::ReadFile(Data("PROJ.DAF")) + test::ReadFile(Data("PROJ.DAI"));
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    Type(f, f.ClientName, "Smythe");
    f.CancelBtn->Click();  // asks (text 28); the default gives up
  });
  EXPECT_TRUE(Shown(GetText(28)));
  EXPECT_EQ(test::ReadFile(Data("PROJ.DAF")) + test::ReadFile(Data("PROJ.DAI")), before);

  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    Type(f, f.ClientName, "Smythe");
    // Forty characters are more than Misc holds: the save has to split them into 30 there and 10
    // in MiscTail.
    Type(f, f.ClientMisc[1], std::string(40, 'm'));
    f.OKbtn->Click();
    EXPECT_TRUE(f.CardSaved);
  });
  const auto cards = ReadSet("PROJ");
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].Name.str(), "Smythe");
  EXPECT_EQ(cards[0].Misc[1].str(), std::string(30, 'm'));
  EXPECT_EQ(cards[0].MiscTail[1].str(), std::string(10, 'm'));
  EXPECT_EQ(cards[0].LastSavedBy.str(), "ABC");
  EXPECT_EQ(Cards.CurrentCardNum, 1);
  ExpectSetAgrees("PROJ", kProjectCards);
  EXPECT_TRUE(CardChanges.ProjectListStale);  // the name changed
  // The lock on the card file is held for the save only and must be gone once it is done.
  EXPECT_FALSE(fs::exists(Data("PROJ.LOK")));
}

// Text typed into a box and then Cancel clicked: the keyboard is on the
// button, no box has its text to restore, and the typing ends all the same;
// the next Cancel asks and gives the card up, writing nothing.
TEST_F(CardEditorTest, CancelClickedRightAfterTypingGivesTheCardUpAtTheNextCancel) {
  const std::string before = test::ReadFile(Data("PROJ.DAF"));
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    f.Enter(f.ClientFirmName);
    f.ClientFirmName->SetText("Smith Inc");
    f.FieldEdited = f.CardEdited = true;  // typed, the box not left
    // A mouse click moves the focus before it presses the button. Doing the same here makes the
    // first Cancel meet a form in which the box typed into is no longer active.
    if (f.CancelBtn->CanFocus()) f.CancelBtn->SetFocus();
    f.CancelBtn->Click();
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    EXPECT_FALSE(f.FieldEdited);
    f.CancelBtn->Click();
    EXPECT_EQ(f.ModalResult(), platform::mrCancel);
  });
  EXPECT_TRUE(Shown(GetText(28)));
  EXPECT_EQ(test::ReadFile(Data("PROJ.DAF")), before);
}

TEST_F(CardEditorTest, ANewCardIsAppendedAndAGivenUpOneLeavesMinusOne) {
  RunEditor(kProjectCards, 0, [&](TBigProjectRecord& f) { f.CancelBtn->Click(); }, "GONE");
  // A new card given up has no record, so -1 takes the place of a card number. The three cards
  // written by SetUp are still the only ones.
  EXPECT_EQ(Cards.CurrentCardNum, -1);
  EXPECT_EQ(ReadSet("PROJ").size(), 3u);
  RunEditor(kProjectCards, 0, [&](TBigProjectRecord& f) {
    Type(f, f.ClientName, "Newman");
    f.Note->Lines()->SetText("A first note line");
    f.OKbtn->Click();
  }, "newman");
  // The new card goes behind the three existing ones. Its record number, 4, is what the opener
  // learns and is also stored in the card itself.
  EXPECT_EQ(Cards.CurrentCardNum, 4);
  const auto cards = ReadSet("PROJ");
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[3].CardId.str(), "NEWMAN");
  EXPECT_EQ(cards[3].HomeRecordNum, 4);
  EXPECT_EQ(cards[3].CreatedDate, State.Today);
  ExpectSetAgrees("PROJ", kProjectCards);
  EXPECT_TRUE(CardChanges.ProjectCardsChanged);
}

TEST_F(CardEditorTest, SaveRefusalsKeepTheEditorOpenAndWriteNothing) {
  struct Case {
    int16_t kind;
    std::string preset, name;
    int text;
  };
  // CON is a device name on Windows and cannot serve as a file name, so it is refused as an ID.
  // The other two rows are cards without a name, which each file refuses with a text of its own.
  for (const Case& c : {Case{kProjectCards, "CON", "Con", 1733}, Case{kPhoneBookCards, "", "", 1218},
                        Case{kPayeeCards, "", "", 1217}}) {
    SCOPED_TRACE(c.text);
    dialogs_.clear();
    const std::string base = c.kind == kProjectCards ? "PROJ" : c.kind == kPhoneBookCards ? "PHONBOOK" : "PAYEE";
    const std::string before = test::ReadFile(Data(base + ".DAF"));
    RunEditor(c.kind, 0, [&](TBigProjectRecord& f) {
      // Set without running the exit rule, so the refusal has to come from the OK button's own
      // checks.
      f.ClientName->SetText(c.name);
      f.OKbtn->Click();
      // mrNone means the form has not been told to close: the user can correct the card and press
      // OK again.
      EXPECT_EQ(f.ModalResult(), platform::mrNone);
      EXPECT_FALSE(f.CardSaved);
    }, c.preset);
    EXPECT_TRUE(Shown(GetText(c.text)));
    EXPECT_EQ(test::ReadFile(Data(base + ".DAF")), before);
  }
}

// An identity belonging to some other computer. Should the fixed machine part happen to equal this
// computer's, it is swapped for another, so a lock made with it is never taken for one of our own.
StationIdentity OtherMachine() {
  StationIdentity id;
  EXPECT_TRUE(platform::ParseIdentity("0123456789abcdef.01234567.4242.99", id));
  if (platform::SameMachine(id, platform::ThisStation())) id.machine = "fedcba9876543210";
  return id;
}

// Writes a lock file as another station would: initials in 3 columns, purpose and short identity
// in 15 each, then the full identity, with one blank between them. The full identity thus starts
// at column 36. The stream is a temporary, so the file is closed and complete when the function
// returns.
void PlantLock(const fs::path& file, const std::string& purpose) {
  const StationIdentity h = OtherMachine();
  std::ofstream(file, std::ios::binary) << PadStr("JD", 3) + " " + PadStr(purpose, 15) + " " +
                                               PadStr(platform::ShortIdentity(h), 15) + " " +
                                               platform::FullIdentity(h) + "\n";
}

// A save that cannot have "PROJ" keeps the editor open with a message and
// raises no change signal.
TEST_F(CardEditorTest, ASaveWithoutTheCardLockKeepsTheEditorOpen) {
  // Ends the wait for the planted lock. Nothing could release that lock while the click on OK is
  // still running, so an ordinary wait would hold the test up.
  test::GiveUpWaitUi giveUp;
  SetLockWaitUi(&giveUp);
  const std::string before = test::ReadFile(Data("PROJ.DAF"));
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    Type(f, f.ClientName, "Smythe");
    // Planted once the editor is open, so that it is the save and not the opening that runs into
    // it.
    PlantLock(Data("PROJ.LOK"), "PBWP");
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    EXPECT_FALSE(f.CardSaved);
    fs::remove(Data("PROJ.LOK"));
    f.OKbtn->Click();  // the user tries again once the other station is done
    EXPECT_TRUE(f.CardSaved);
  });
  EXPECT_TRUE(Shown(GetText(1681)));
  EXPECT_NE(test::ReadFile(Data("PROJ.DAF")), before);
  EXPECT_EQ(ReadSet("PROJ")[0].Name.str(), "Smythe");
}

// A card lock file that cannot be written (the disk is full) is told by its
// cause and file, not as a card another station took over; the card stays
// in the editor and its save works once there is room. A changed card and a
// new one.
TEST_F(CardEditorTest, ACardLockFileThatCannotBeWrittenIsToldByItsCause) {
  for (const int32_t num : {1, 0}) {
    SCOPED_TRACE(num == 0 ? "a new card" : "a changed card");
    dialogs_.clear();
    RunEditor(kProjectCards, num, [&](TBigProjectRecord& f) {
      Type(f, f.ClientName, "Roomless");
      // The hook gives an error number for operations on the lock file and 0, meaning go ahead,
      // for all others. It is set after the typing so that only the save meets it.
      platform::SetFileFaultHook(
          [](platform::FileOp, std::string_view path) { return path.ends_with("PROJ.LOK") ? ENOSPC : 0; });
      f.OKbtn->Click();
      // The hook is global. It has to be off before the second OK, which is expected to succeed.
      platform::SetFileFaultHook(nullptr);
      EXPECT_EQ(f.ModalResult(), platform::mrNone);
      EXPECT_FALSE(f.CardSaved);
      f.OKbtn->Click();
      EXPECT_TRUE(f.CardSaved);
    }, "ROOM");
    EXPECT_TRUE(Shown(GetText(3081))) << testing::PrintToString(dialogs_);
    EXPECT_TRUE(Shown("PROJ.LOK"));
    EXPECT_FALSE(Shown(GetText(1681))) << testing::PrintToString(dialogs_);
  }
  int named = 0;
  // One from each round: the changed card and the new one. A failed first try that had left a
  // record behind would make it three.
  for (const TCardRecord& c : ReadSet("PROJ")) named += c.Name.str() == "Roomless";
  EXPECT_EQ(named, 2);
}

// File maintenance put a compacted card file in place while the card was
// open: its record number may lead to another card now, so nothing is
// written and the user is asked to open the card again.
TEST_F(CardEditorTest, ACardWhoseFileWasReplacedMeanwhileIsNotSaved) {
  const std::string before = test::ReadFile(Data("PROJ.DAF"));
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    Type(f, f.ClientName, "Smythe");
    test::WriteFile(Data("PROJ.NEW"), before);
    // The new file holds the very same bytes, so the editor has to notice that the file itself was
    // exchanged; comparing contents would show no difference.
    fs::rename(Data("PROJ.NEW"), Data("PROJ.DAF"));
    f.OKbtn->Click();
    EXPECT_FALSE(f.CardSaved);
    // Unlike the other refusals this one closes the editor, since its record number can no longer
    // be relied on.
    EXPECT_EQ(f.ModalResult(), platform::mrCancel);
  });
  EXPECT_TRUE(Shown(GetText(2324)));
  EXPECT_TRUE(test::ReadFile(Data("PROJ.DAF")) == before);
}

TEST_F(CardEditorTest, ACardOpenAtAnotherStationDoesNotOpen) {
  test::GiveUpWaitUi giveUp;
  SetLockWaitUi(&giveUp);
  // Planted before the editor is opened, under the name the editor lock of SMITH has.
  PlantLock(Data("SMITH.LOK"), "PBFmSH !!");
  bool shown = false;
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord&) { shown = true; });
  EXPECT_FALSE(State.CardEditorOpen);
  EXPECT_EQ(EditorOpener.OpenScreens, 0);
  EXPECT_TRUE(fs::exists(Data("SMITH.LOK")));  // the other station's lock stays
  (void)shown;
}

TEST_F(CardEditorTest, ANewCardWhoseIdWasTakenMeanwhileIsNotWritten) {
  RunEditor(kProjectCards, 0, [&](TBigProjectRecord& f) {
    Type(f, f.ClientName, "Twin");
    // Another station saves a card with the same ID meanwhile.
    TCardRecord other = test::NewCard("TWIN", "Other");
    // Goes in as 0 for a card that has no record yet. The write appends it as the fourth card,
    // ahead of the one being edited.
    int32_t n = 0;
    ASSERT_EQ(WriteCardUnderLock(other, n, true, 0), CardWrite::kWritten);
    f.OKbtn->Click();
    EXPECT_FALSE(f.CardSaved);
    // The ID box is emptied so that the user has to choose another ID. RunEditor then closes the
    // form, and the file holds just the other station's card.
    EXPECT_EQ(f.ClientNumber->GetText(), "");
  }, "TWIN");
  const auto cards = ReadSet("PROJ");
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[3].Name.str(), "Other");
}

TEST_F(CardEditorTest, APhoneBookCopyAppendsOnceAndThenOverwrites) {
  // The first round has no SMITH in the phone book and adds it behind JONES. The second finds it
  // there and must write over record 2, which the changed street makes visible.
  for (int round = 0; round < 2; ++round) {
    RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
      uint16_t key = platform::VK_F6;
      f.FormKeyDown(f.ClientName, key, {platform::ssCtrl});
      EXPECT_TRUE(f.PhoneBookCopyOn);
      Type(f, f.ClientAdd1, round == 0 ? "1 First St" : "2 Second St");
      f.OKbtn->Click();
    });
  }
  const auto phone = ReadSet("PHONBOOK");
  ASSERT_EQ(phone.size(), 2u);
  EXPECT_EQ(phone[1].CardId.str(), "SMITH");
  EXPECT_EQ(phone[1].Address1.str(), "2 Second St");
  EXPECT_EQ(phone[1].HomeRecordNum, 2);
  EXPECT_EQ(ReadSet("PROJ")[0].KeepInPhoneBook, 1);
  ExpectSetAgrees("PHONBOOK", kPhoneBookCards);
  // The copy writes to another card file in the middle of the save, so the kind has to be back at
  // projects afterwards or later work would go to the phone book.
  EXPECT_EQ(Cards.CardFileKind, kProjectCards);
}

TEST_F(CardEditorTest, AMasterProjectsTermsFillANewProject) {
  RunEditor(kProjectCards, 0, [&](TBigProjectRecord& f) {
    f.ClientSalute->SetText("Dear Pat");
    // Leaving the box with a known master's ID reads that card and fills in its address and terms.
    // The shared record is used on the way and has to hold the edited card again afterwards.
    Type(f, f.ClientMasterNumber, "master");
    EXPECT_EQ(f.ClientMasterNumber->GetText(), "MASTER");
    EXPECT_EQ(f.ClientAdd1->GetText(), "1 Master Road");
    EXPECT_EQ(f.ClientFlatRate->GetText(), "120.00");
    EXPECT_EQ(f.ClientSalute->GetText(), "Dear Pat");  // kept: a master copy takes lines 1-27 only
    EXPECT_EQ(Records.CardRec.CardId.str(), "PAT1");     // the card being edited came back
    f.OKbtn->Click();
  }, "PAT1");
  const auto cards = ReadSet("PROJ");
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[3].MasterId.str(), "MASTER");
  EXPECT_EQ(cards[3].Address1.str(), "1 Master Road");
  // The master's terms travel through files in the user's state directory. Neither may be left
  // behind, or a later editor would offer them for pasting.
  EXPECT_FALSE(fs::exists(CardSaveFilePath()));
  EXPECT_FALSE(fs::exists(CardCopyFilePath()));
}

TEST_F(CardEditorTest, ACopiedCardPastesOnceIntoANewCardOfAnotherFile) {
  test::WriteFile(Data("PROJNOTE/SMITHN.DAN"), "Smith's note\r\n");
  TCardRecord smith = test::NewCard("SMITH", "Smith", "Ann");
  smith.NoteFile = "SMITHN";
  smith.RetainerInterval = 3;
  test::WriteCardSet(dir_ / "data", "PROJ", {smith});
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    // F10 serves both ways: on an existing card it writes the copy file, on a new card with a copy
    // waiting it pastes.
    uint16_t key = platform::VK_F10;
    f.FormKeyDown(f.ClientName, key, {});
  });
  EXPECT_TRUE(Shown(GetText(1743)));
  const fs::path copy = CardCopyFilePath();
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_EQ(copy.parent_path(), dir_ / "state" / "calvenor");  // the user's own directory
  // Only the owner may enter the directory, as the copy holds the personal details of a card.
  EXPECT_EQ(fs::status(copy.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  RunEditor(kPhoneBookCards, 0, [&](TBigProjectRecord& f) {
    EXPECT_TRUE(f.ProjEditPaste->Enabled());
    uint16_t key = platform::VK_F10;
    f.FormKeyDown(f.ClientName, key, {});
    EXPECT_EQ(f.ClientName->GetText(), "Smith");
    // This box is hidden on a phone book card, yet the paste fills it, so the value is carried
    // into the new card's file.
    EXPECT_EQ(f.ClientRetainerIntvl->GetText(), "3");
    EXPECT_EQ(f.Note->Lines()->Strings(0), "Smith's note");
    EXPECT_FALSE(f.ProjEditPaste->Enabled());
    f.OKbtn->Click();
  });
  // Pasting uses the copy up. The last editor opened below confirms it by having Paste switched
  // off.
  EXPECT_FALSE(fs::exists(copy));
  const auto phone = ReadSet("PHONBOOK");
  ASSERT_EQ(phone.size(), 2u);
  EXPECT_EQ(phone[1].Name.str(), "Smith");
  RunEditor(kPhoneBookCards, 0, [&](TBigProjectRecord& f) { EXPECT_FALSE(f.ProjEditPaste->Enabled()); });
}

TEST_F(CardEditorTest, EditingKeysMarkTheCardEdited) {
  struct Case {
    uint16_t key;
    platform::TShiftState shift;
    bool edits;
  };
  // The same key can count either way depending on what is held with it: 'A' edits but Alt+A does
  // not, and Delete edits while Shift+Delete is left out.
  const std::vector<Case> cases = {{'A', {}, true},  {'5', {}, true},        {16, {}, true},   {32, {}, true},
                                   {107, {}, true},  {222, {}, true},        {108, {}, false}, {110, {}, false},
                                   {219, {}, false}, {221, {}, false},       {'A', {platform::ssAlt}, false},
                                   {platform::VK_DELETE, {}, true}, {platform::VK_DELETE, {platform::ssShift}, false}};
  RunEditor(kPhoneBookCards, 1, [&](TBigProjectRecord& f) {
    for (const Case& c : cases) {
      // Both flags stay up once raised, so without clearing them one editing key would make all
      // later rows look like edits.
      f.FieldEdited = false;
      f.CardEdited = false;
      uint16_t key = c.key;
      f.FormKeyDown(f.ClientAdd1, key, c.shift);
      EXPECT_EQ(f.CardEdited, c.edits) << c.key;
    }
  });
}

// Ctrl+L prints the card's address as a label on the line printer ("/LP=");
// without one it prints nothing and counts as typing.
TEST_F(CardEditorTest, CtrlLPrintsTheAddressLabelOnTheLinePrinter) {
  const fs::path pdf = dir_ / "LABEL.PDF";
  // Sends the printing to a file, whose text can then be read back and whose absence shows that
  // nothing was printed.
  platform::Printer()->SetOutputFile(pdf.string());
  Switches.LinePrinterIndex = 0;
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    // These texts exist only in the boxes and not in the stored card, so a label that shows them
    // was made from what is on the screen.
    f.ClientFirmName->SetText("Smith & Co");
    f.ClientAdd1->SetText("1 High Street");
    f.ClientAdd2->SetText("Suite 4");
    f.ClientAdd3->SetText("Springfield");
    f.ClientZip->SetText("12345");
    uint16_t key = 'L';
    f.FormKeyDown(f.ClientAdd1, key, {platform::ssCtrl});
  });
  std::vector<std::string> lines;
  std::string text = test::PdfText(pdf);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // pdftotext lays the page out again: runs of blanks come back as one.
    std::string line;
    // Drops form feeds and keeps one blank of each run, so the result does not depend on how the
    // text was spaced on the page.
    for (char ch : TrimStr(text.substr(at, end - at)))
      if (ch != '\f' && !(ch == ' ' && !line.empty() && line.back() == ' ')) line += ch;
    if (!line.empty()) lines.push_back(line);
    // Steps over the line break. After the last line this is past the end of the text, which ends
    // the loop.
    at = end + 1;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Ann Smith", "Smith & Co", "1 High Street", "Suite 4",
                                             "Springfield 12345"}))
      << text;

  // The first label must be gone, or the last check could not tell whether a second one was
  // printed.
  fs::remove(pdf);
  // Means that no line printer is set, in contrast to index 0 above.
  Switches.LinePrinterIndex = -99;
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    f.FieldEdited = false;
    f.CardEdited = false;
    uint16_t key = 'L';
    f.FormKeyDown(f.ClientAdd1, key, {platform::ssCtrl});
    EXPECT_TRUE(f.CardEdited);
  });
  EXPECT_FALSE(fs::exists(pdf));
}

// Ctrl+D dials the card's phone; a double click in another number box
// afterwards dials that box's number, not the phone again.
TEST_F(CardEditorTest, TheDialKeyLeavesNothingForTheNextDoubleClick) {
  std::vector<std::string> dialled;
  // Records the digits of what would be dialled, in order, instead of dialling.
  FormEntries.Dialler = [&](const TDialRequest& request) { dialled.push_back(ExtractPhone(request.NumberText)); };
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    f.ClientPhone->SetText("555-123-4567");
    f.ClientFax->SetText("555-987-6543");
    uint16_t key = 'D';
    f.FormKeyDown(f.ClientAdd1, key, {platform::ssCtrl});
    // A double click works on the selected part of the box, so the whole fax number is selected
    // first.
    f.ClientFax->SetSelStart(0);
    f.ClientFax->SetSelLength(int(f.ClientFax->GetText().size()));
    f.ClientPhoneDblClick(f.ClientFax);
  });
  FormEntries.Dialler = nullptr;
  EXPECT_EQ(dialled, (std::vector<std::string>{"5551234567", "5559876543"}));
}

TEST_F(CardEditorTest, EscGivesTheBoxItsTextOnEntryBack) {
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    // A plain text box and two number boxes, for which "typed" is no valid value. Esc has to bring
    // the old text back in either sort.
    for (platform::TMaskEdit* box : {f.ClientAdd1, f.ClientInterest, f.ClientFlatRate}) {
      f.SetActiveControl(box);
      f.Enter(box);
      const std::string before = box->GetText();
      box->SetText("typed");
      uint16_t key = platform::VK_ESCAPE;
      f.FormKeyDown(box, key, {});
      EXPECT_EQ(box->GetText(), TrimStr(before)) << box->Name();
    }
  });
}

// A link command in the editor acts on its own text only: a number picked in
// the phone box no longer becomes the text Esc gives back (Esc used to leave
// only the picked part in the box), and a double click in an empty note no
// longer opens the text of the box entered before (here a mail to the
// address).
TEST_F(CardEditorTest, ALinkCommandLeavesNothingForTheNextCommand) {
  // Collects the addresses that would be opened on the desktop, so an unwanted mail window shows
  // up as an entry and nothing is really started.
  platform::DesktopRecord desk;
  platform::RecordDesktopActions(&desk);
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    f.ClientPhone->SetText("555 123 4567");
    f.SetActiveControl(f.ClientPhone);
    f.Enter(f.ClientPhone);
    // Start 4 and length 3 pick "123" out of "555 123 4567".
    f.ClientPhone->SetSelStart(4);
    f.ClientPhone->SetSelLength(3);
    f.ClientPhoneDblClick(f.ClientPhone);  // "123": too short to dial, nothing done
    f.ClientPhone->SetText("typed");
    uint16_t key = platform::VK_ESCAPE;
    f.FormKeyDown(f.ClientPhone, key, {});
    EXPECT_EQ(f.ClientPhone->GetText(), "555 123 4567");

    f.ClientEmail->SetText("ann@example.org");
    f.SetActiveControl(f.ClientEmail);
    f.Enter(f.ClientEmail);
    f.Note->SetText("");
    f.NoteDblClick(f.Note);
  });
  // The recorder is a local object, so the recording is switched off before it goes out of scope.
  platform::RecordDesktopActions(nullptr);
  EXPECT_TRUE(desk.urls.empty()) << testing::PrintToString(desk.urls);
  EXPECT_TRUE(dialogs_.empty()) << testing::PrintToString(dialogs_);
}

// Ctrl+S, Page Down and Page Up save as OK does; the page keys leave the
// opener the reply for the next or previous card.
TEST_F(CardEditorTest, SaveKeysSaveAsOkDoes) {
  struct Case {
    uint16_t key;
    platform::TShiftState shift;
    int reply;
  };
  // The last column is what the opener gets back: 0 to stop, 1 to go on to the next card and -1 to
  // go back to the previous one.
  for (const Case& c : {Case{'S', {platform::ssCtrl}, 0}, Case{platform::VK_NEXT, {}, 1}, Case{platform::VK_PRIOR, {}, -1}}) {
    const TCardEditorResult result = RunEditor(kPhoneBookCards, 1, [&](TBigProjectRecord& f) {
      // The text contains the key's number, so each round has to have written its own text and
      // cannot pass on that of the round before.
      Type(f, f.ClientAdd2, "Key " + std::to_string(c.key));
      uint16_t key = c.key;
      f.FormKeyDown(f.ClientAdd2, key, c.shift);
      EXPECT_TRUE(f.CardSaved) << c.key;
      EXPECT_EQ(f.ModalResult(), platform::mrOk);
    });
    EXPECT_EQ(ReadSet("PHONBOOK")[0].Address2.str(), "Key " + std::to_string(c.key));
    EXPECT_EQ(result.GoOn, c.reply) << c.key;
  }
}

TEST_F(CardEditorTest, AltBackspaceUndoesAndRedoesTheLastCutInTheNote) {
  RunEditor(kPhoneBookCards, 1, [&](TBigProjectRecord& f) {
    f.Note->Lines()->SetText("keep CUT keep");
    // Start 5 and length 4 cover "CUT " with its blank, so cutting it leaves "keep keep".
    f.Note->SetSelStart(5);
    f.Note->SetSelLength(4);
    uint16_t key = platform::VK_DELETE;
    // The form sees the key before the note acts on it, and this is its one chance to remember the
    // text as it was before the cut.
    f.FormKeyDown(f.Note, key, {platform::ssShift});
    f.Note->CutToClipboard();  // the note itself cuts
    EXPECT_EQ(f.Note->Lines()->Strings(0), "keep keep");
    key = platform::VK_BACK;
    f.FormKeyDown(f.Note, key, {platform::ssAlt});
    EXPECT_EQ(f.Note->Lines()->Strings(0), "keep CUT keep");
    // The second press goes the other way: undo and redo share one key and switch between the text
    // before and after the cut.
    key = platform::VK_BACK;
    f.FormKeyDown(f.Note, key, {platform::ssAlt});
    EXPECT_EQ(f.Note->Lines()->Strings(0), "keep keep");
  });
}

TEST_F(CardEditorTest, TheBillingHistoryIsClearedInTheBufferOnly) {
  TCardRecord card = test::NewCard("BILLED", "Billed");
  // All twelve slots get values other than 0 in slot 5, the one checked later: an unpaid 10,
  // invoice 105 and sequence 5. A cleared field can then be told from one that was never filled.
  for (size_t i = 0; i < 12; ++i) {
    card.BillDates[i] = int16_t(State.Today - 30 * int(i));
    card.BillUnpaid[i] = 10;
    card.InvoiceNumbers[i] = int32_t(100 + i);
    card.InvoiceSequence[i] = int16_t(i);
  }
  test::WriteCardSet(dir_ / "data", "PROJ", {card});
  const std::string before = test::ReadFile(Data("PROJ.DAF"));
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    uint16_t key = '0';
    f.FormKeyDown(f.ClientName, key, {platform::ssCtrl, platform::ssAlt});
    EXPECT_EQ(Records.CardRec.BillDates[5], 0);
    EXPECT_EQ(Records.CardRec.BillUnpaid[5].value(), 0);
    // Only the dates and unpaid amounts are cleared; the invoice numbers and their sequence are
    // kept.
    EXPECT_EQ(Records.CardRec.InvoiceNumbers[5], 105);
    EXPECT_EQ(Records.CardRec.InvoiceSequence[5], 5);
    // With the mark taken away Cancel sees an unedited card, and the buffer is dropped without a
    // save.
    f.CardEdited = false;
    f.CancelBtn->Click();
  });
  EXPECT_EQ(test::ReadFile(Data("PROJ.DAF")), before);
}

// The plan window, opened from the card, names the card's plan file and says
// so through the flag it shares with the card editor: the first Cancel then
// only clears the flag and keeps the editor open, and OK saves the card with
// the plan file's name.
TEST_F(CardEditorTest, APlanMadeFromTheCardIsKeptByTheCardEditor) {
  // Plays the plan window: it changes the shared record directly, as the card editor is still open
  // on it, and raises the flag to tell the editor so.
  FormEntries.ProjectPlan = [](const TPlanRequest&) {
    Records.CardRec.PlanFile = "SMITHPLN";
    CardChangedByPlan = 1;
  };
  RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
    f.PlanBtn->Click();
    f.CancelBtn->Click();
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    EXPECT_EQ(CardChangedByPlan, 0);
    f.OKbtn->Click();
    EXPECT_TRUE(f.CardSaved);
  });
  FormEntries.ProjectPlan = nullptr;
  const auto cards = ReadSet("PROJ");
  ASSERT_FALSE(cards.empty());
  EXPECT_EQ(cards[0].PlanFile.str(), "SMITHPLN");
}

// The entries of SMITH in a schedule and a month's log: every third record
// (recurring, private and deleted ones among them).
class CardIdChangeTest : public CardEditorTest {
 protected:
  void SetUp() override {
    CardEditorTest::SetUp();
    ASSERT_NO_FATAL_FAILURE();
    sched_ = Data("SCHED.DAF").string();
    log_ = Data("NOV26LOG.DAF").string();
    // A third of the records belong to SMITH, a third to OTHER and a third to no project. That
    // makes 100 of 300 in the schedule and 30 of 90 in the log, the counts the tests expect.
    const auto adjust = [](int32_t n, TEventRecord& rec) {
      rec.ProjectNum = n % 3 == 0 ? "SMITH" : n % 3 == 1 ? "OTHER" : "";
    };
    ASSERT_TRUE(test::WriteLargeSchedule(sched_, 300, State.Today - 400, 700, 7, State.Today, adjust));
    // The log of the month before today's, so a change of ID has to reach entries outside the
    // current month.
    ASSERT_TRUE(test::WriteLargeSchedule(log_, 90, State.Today - 40, 30, 8, State.Today, adjust));
    Switches.AutoIncrementIds = false;
    // SMITH is a master: its own and CHILD's master ID.
    TCardRecord smith;
    // The card is read, changed and written back in place, so its number stays 1 and the rest of
    // the set is as the base fixture wrote it.
    ASSERT_TRUE(ReadCardInto(1, smith, "T").ok());
    smith.MasterId = "SMITH";
    ASSERT_TRUE(WriteCardFrom(1, smith, "T").ok());
  }
  void TearDown() override {
    Switches.AutoIncrementIds = false;
    CardEditorTest::TearDown();
  }
  // How many records of a set carry `id`.
  int Carrying(const std::string& daf, const std::string& id) {
    int32_t count = 0;
    EXPECT_TRUE(CalRecordCount(daf, count).ok());
    int found = 0;
    // Starts behind the header record, which the count includes. Each record is read singly, so
    // entries that a listing might leave out are counted too.
    for (int32_t n = 1; n < count; ++n) {
      TEventRecord rec;
      EXPECT_TRUE(ReadRecordAt(daf, n, "T", rec));
      if (rec.ProjectNum.view() == id) ++found;
    }
    return found;
  }
  // Opens SMITH, unlocks its ID with Ctrl+F11, types `newId` and presses OK.
  void ChangeId(const std::string& newId, std::function<void(TBigProjectRecord&)> before = {}) {
    Switches.AutoIncrementIds = false;
    RunEditor(kProjectCards, 1, [&](TBigProjectRecord& f) {
      // The ID of an existing project is closed to typing until Ctrl+F11 opens it.
      EXPECT_FALSE(f.ClientNumber->Enabled());
      uint16_t key = platform::VK_F11;
      f.FormKeyDown(f.ClientName, key, {platform::ssCtrl});
      EXPECT_TRUE(f.ClientNumber->Enabled());
      Type(f, f.ClientNumber, newId);
      // Runs after the new ID has been typed and before OK, the moment at which another station's
      // lock or card would get in the way.
      if (before) before(f);
      f.OKbtn->Click();
    });
  }
  std::string sched_, log_;
};

TEST_F(CardIdChangeTest, TheCardAndEveryEntryMoveToTheNewId) {
  // The counts before the change, so that the 100 and 30 found later under the new ID are known to
  // be the entries moved.
  EXPECT_EQ(Carrying(sched_, "SMITH"), 100);
  EXPECT_EQ(Carrying(log_, "SMITH"), 30);
  answers_ = {1};  // yes, move the entries
  ChangeId("smyth");
  const auto cards = ReadSet("PROJ");
  EXPECT_EQ(cards[0].CardId.str(), "SMYTH");
  // Its own master under its new ID, and so is the card grouped under it;
  // another master's group is left alone.
  EXPECT_EQ(cards[0].MasterId.str(), "SMYTH");
  EXPECT_EQ(cards[1].CardId.str(), "CHILD");
  EXPECT_EQ(cards[1].MasterId.str(), "SMYTH");
  EXPECT_EQ(cards[2].MasterId.str(), "MASTER");
  ExpectSetAgrees("PROJ", kProjectCards);
  EXPECT_EQ(Carrying(sched_, "SMITH"), 0);
  EXPECT_EQ(Carrying(sched_, "SMYTH"), 100);
  EXPECT_EQ(Carrying(log_, "SMYTH"), 30);
  EXPECT_EQ(Carrying(sched_, "OTHER"), 100);  // the other project's entries stay
  EXPECT_TRUE(test::CalSetDisagreements(sched_).empty());
  EXPECT_TRUE(test::CalSetDisagreements(log_).empty());
  // The user is told how many entries moved, for the schedule and for the logs separately.
  EXPECT_TRUE(Shown(GetText(2240) + " 100"));
  EXPECT_TRUE(Shown(GetText(2241) + " 30"));
  // The flag and the schedule's lock exist only while entries are being moved. Left behind, either
  // would keep others waiting.
  EXPECT_FALSE(ProjectEntriesMoving);
  EXPECT_FALSE(fs::exists(Data("SCHED.LOK")));
}

// Every refusal leaves the card and all its entries under the old ID.
TEST_F(CardIdChangeTest, ARefusedChangeMovesNoEntry) {
  test::GiveUpWaitUi giveUp;
  SetLockWaitUi(&giveUp);
  struct Case {
    const char* what;
    std::string newId;
    std::function<void(TBigProjectRecord&)> before;
    std::vector<int> answers;
  };
  const std::vector<Case> cases = {
      {"the user says no", "SMYTH", {}, {2}},
      {"the new ID is another card's", "MASTER", {}, {1}},
      {"the ID is CON", "CON", {}, {1}},
      {"the master ID is emptied", "SMYTH", [](TBigProjectRecord& f) { f.ClientMasterNumber->SetText(""); f.ClientNumber->SetText(""); }, {1}},
      {"the card lock is held", "SMYTH", [this](TBigProjectRecord&) { PlantLock(Data("PROJ.LOK"), "PBWP"); }, {1}},
      {"another station took the new ID meanwhile", "SMYTH",
       [](TBigProjectRecord&) {
         TCardRecord other = test::NewCard("SMYTH", "Other");
         int32_t n = 0;
         EXPECT_EQ(WriteCardUnderLock(other, n, true, 0), CardWrite::kWritten);
       },
       {1}},
  };
  const std::string before = test::ReadFile(Data("PROJ.DAF"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replaced, not added to: a case refused before the question is asked leaves its answer
    // unused, and that answer would otherwise go to the next case's dialog.
    answers_ = c.answers;
    ChangeId(c.newId, c.before);
    // The case with the held lock leaves its lock file behind, and the next case would be refused
    // for the wrong reason.
    fs::remove(Data("PROJ.LOK"));
    // Compares the header and SMITH's record only. The last case adds a card of another station,
    // so the file as a whole is allowed to grow.
    EXPECT_EQ(test::ReadFile(Data("PROJ.DAF")).substr(0, 2 * TCardRecord::kSize), before.substr(0, 2 * TCardRecord::kSize));
    EXPECT_EQ(Carrying(sched_, "SMITH"), 100);
    EXPECT_EQ(Carrying(log_, "SMITH"), 30);
  }
}

// Two copies of the program add cards with the same IDs at once: every ID
// is in the file once, and no card overwrote another.
TEST_F(CardEditorTest, TwoStationsAddingCardsAtOnceNeverShareARecordOrAnId) {
  const std::string station = test::HelperProgram("stations", "calvenor_cards_station");
  // Data("") ends in a slash, and parent_path takes just that off, giving the data directory
  // itself. Both processes are started before either is waited for, so they run at the same time.
  test::ChildProcess a(station, test::StationArgs(Data("").parent_path().string(), "AAA", {"add", "60", "C"}));
  test::ChildProcess b(station, test::StationArgs(Data("").parent_path().string(), "BBB", {"add", "60", "C"}));
  int wa = 0, da = 0, wb = 0, db = 0;
  const std::string la = a.ReadLine(), lb = b.ReadLine();
  ASSERT_EQ(std::sscanf(la.c_str(), "added %d %d", &wa, &da), 2) << la;
  ASSERT_EQ(std::sscanf(lb.c_str(), "added %d %d", &wb, &db), 2) << lb;
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  // Both try the same 60 IDs. Each ID is written by one of them and refused to the other, so the
  // written and the refused add up to 60 each, however the two share them out.
  EXPECT_EQ(wa + wb, 60);
  EXPECT_EQ(da + db, 60);
  const auto cards = ReadSet("PROJ");
  ASSERT_EQ(cards.size(), 3u + 60u);
  std::set<std::string> ids;
  for (const TCardRecord& c : cards) EXPECT_TRUE(ids.insert(c.CardId.str()).second) << c.CardId.str();
  ExpectSetAgrees("PROJ", kProjectCards);

  // Both copy the same project cards into the phone book at once.
  test::ChildProcess c(station, test::StationArgs(Data("").parent_path().string(), "AAA", {"tophone", "40", "P"}));
  test::ChildProcess d(station, test::StationArgs(Data("").parent_path().string(), "BBB", {"tophone", "40", "P"}));
  // Here both report 40, because a card already in the phone book is written over and not refused.
  // The file still gains 40 cards, not 80.
  EXPECT_EQ(c.ReadLine(), "copied 40");
  EXPECT_EQ(d.ReadLine(), "copied 40");
  EXPECT_EQ(c.Wait(), 0);
  EXPECT_EQ(d.Wait(), 0);
  const auto phone = ReadSet("PHONBOOK");
  ASSERT_EQ(phone.size(), 1u + 40u);
  ids.clear();
  for (const TCardRecord& p : phone) EXPECT_TRUE(ids.insert(p.CardId.str()).second) << p.CardId.str();
  ExpectSetAgrees("PHONBOOK", kPhoneBookCards);
}

// A card saved with each of its file operations failing in turn: the card
// file, its index and its names hold the card once or as they were, agree
// card by card, and the same save works once the fault is gone.
struct CardSaveCase {
  // Becomes the last part of the test's name, so it has to be unique and free of blanks.
  const char* name;
  // Opens the card as the editor does (before the faults) and gives the
  // save its OK makes.
  std::function<std::function<bool()>()> open;
};
// Found by GoogleTest when it prints the parameter, which would otherwise appear as raw bytes.
void PrintTo(const CardSaveCase& c, std::ostream* os) { *os << c.name; }

class CardSaveFaultsTest : public CardEditorTest, public testing::WithParamInterface<CardSaveCase> {};

TEST_P(CardSaveFaultsTest, EachFailingOperationLosesAndDoublesNothingAndTheSaveWorksAgain) {
  // Filled by prepare and called by command, so it lives outside both of them.
  std::function<bool()> save;
  const std::string pristine = test::ReadFile(Data("PROJ.DAF"));
  test::FaultSweep sweep;
  sweep.dataDir = Data("").parent_path().string();
  // Brings back the starting point: both card sets as SetUp wrote them, no lock file and a card
  // newly opened.
  sweep.prepare = [&] {
    test::WriteCardSet(dir_ / "data", "PROJ", [&] {
      // The cards are decoded from the saved bytes because WriteCardSet takes records, and it
      // writes the index and names belonging to them as well.
      std::vector<TCardRecord> cards;
      for (size_t n = 1; n < pristine.size() / TCardRecord::kSize; ++n)
        cards.push_back(
            DecodeRecord<TCardRecord>(reinterpret_cast<const uint8_t*>(pristine.data()) + n * TCardRecord::kSize));
      return cards;
    }());
    test::WriteCardSet(dir_ / "data", "PHONBOOK", {test::NewCard("JONES", "Jones")}, kPhoneBookCards);
    // A save that broke off may have left its lock, which would hold up the next one.
    for (const char* lock : {"PROJ.LOK"}) fs::remove(Data(lock));
    Cards.CardFileKind = kProjectCards;
    Cards.BoundSet.clear();
    AssignCardFiles();
    // Comes last, since opening reads the card from the files just written.
    save = GetParam().open();
  };
  sweep.command = [&] { return save(); };
  // Describes both files as text, so two states can be compared: the starting one begins "PROJ:
  // SMITH=Smith CHILD=Child MASTER=Master".
  sweep.state = [&] {
    std::string out;
    for (const char* base : {"PROJ", "PHONBOOK"}) {
      out += std::string(base) + ":";
      for (const TCardRecord& c : ReadSet(base)) out += " " + c.CardId.str() + "=" + c.Name.str();
      out += "\n";
    }
    return out;
  };
  // Lists the places where index or names differ from the cards, and is empty when they agree. It
  // makes the comparisons of ExpectSetAgrees but collects them for the sweep instead of failing
  // the test.
  sweep.consistency = [&] {
    std::vector<std::string> out;
    for (const auto& [base, kind] : {std::pair<const char*, int16_t>{"PROJ", kProjectCards}, {"PHONBOOK", kPhoneBookCards}}) {
      const auto cards = ReadSet(base);
      const std::string dai = test::ReadFile(Data(std::string(base) + ".DAI"));
      const std::string dae = test::ReadFile(Data(std::string(base) + ".DAE"));
      if (dai.size() / TCardIndexEntry::kSize != cards.size() + 1) out.push_back(std::string(base) + ": index length");
      if (dae.size() / TCardNameEntry::kSize != cards.size() + 1) out.push_back(std::string(base) + ": names length");
      // A wrong length is only noted above and does not stop the check, so the loop has to stop at
      // the shortest of the three files.
      for (size_t n = 1; n <= cards.size() && n < dai.size() / TCardIndexEntry::kSize &&
                         n < dae.size() / TCardNameEntry::kSize;
           ++n) {
        const auto e = DecodeRecord<TCardIndexEntry>(reinterpret_cast<const uint8_t*>(dai.data()) + n * 15);
        const auto name = DecodeRecord<TCardNameEntry>(reinterpret_cast<const uint8_t*>(dae.data()) + n * 31);
        if (e.CardId.str() != cards[n - 1].CardId.str()) out.push_back(std::string(base) + ": index of " + std::to_string(n));
        if (name.DisplayName.str() != CardDisplayName(cards[n - 1], kind))
          out.push_back(std::string(base) + ": name of " + std::to_string(n));
      }
    }
    return out;
  };
  // The callbacks refer to locals of this function, so the sweep has to run before it ends.
  test::SweepFileFaults(sweep);
}

// The card as the editor read it when it opened.
TCardRecord OpenedCard() {
  // Card 1, which is SMITH, read straight from the file without opening the form.
  TCardRecord card;
  EXPECT_TRUE(ReadCardInto(1, card, "T").ok());
  return card;
}

const CardSaveCase kCardSaves[] = {
    {"ChangedCard",
     [] {
       // Read and changed here, outside the save returned below, so that reading is not among the
       // operations made to fail.
       TCardRecord card = OpenedCard();
       card.Name = "Smythe";
       // The save owns a copy of the card, since the local one is gone by the time it is called.
       // mutable lets that copy be passed on as a card that may be changed.
       return [card]() mutable {
         int32_t n = 1;
         return WriteCardUnderLock(card, n, false, 1) == CardWrite::kWritten;
       };
     }},
    {"NewCard",
     [] {
       // Card and number are made afresh inside the save, so a second try after a failure starts
       // from 0 again and not from what the first one left.
       return [] {
         TCardRecord card = test::NewCard("NEWMAN", "Newman");
         int32_t n = 0;
         return WriteCardUnderLock(card, n, true, 0) == CardWrite::kWritten;
       };
     }},
    {"CopyIntoThePhoneBook",
     [] {
       // The capture is filled when open runs, so here too the card is read ahead of the save.
       // CopyCardToOtherFile is told the file the card comes from and works out the other one.
       return [card = OpenedCard()] {
         int32_t written = 0;
         return CopyCardToOtherFile(card, kProjectCards, written) == CardWrite::kWritten;
       };
     }},
};

// The names given here take the place of running numbers. GoogleTest accepts only letters, digits
// and underscores in them.
INSTANTIATE_TEST_SUITE_P(Saves, CardSaveFaultsTest, testing::ValuesIn(kCardSaves),
                         [](const testing::TestParamInfo<CardSaveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvenor
