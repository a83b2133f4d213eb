/*
 * Exercises the calculator on two levels. The first group of tests drives a bare CalcTape through
 * Type and compares its rows through TapeLines; the second opens the TCalculator window modally
 * and plays keys, clicks and drags on it while it is shown. Both levels meet in the tape file: the
 * window reads it when it opens and writes it when it closes, so several tests inspect the result
 * with a CalcTape of their own after the window has gone. Settings, memories and paths are
 * globals, which is why the fixtures put them back to known values before each test.
 */
#include "office/calc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "tests/support/childprocess.h"
#include "tests/support/filebytes.h"
#include "tests/support/messageboxes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

using platform::TForm;

// Types a sequence into the tape's input line: numbers and words are typed
// into the amount, "+", "-", "*", "/", "=" are operator keys, "Enter" is
// Enter.
void Type(CalcTape& tape, const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    if (k == "Enter") {
      // Enter reaches the tape as '=' with the second argument true, which tells it apart from a
      // typed "=" key. The two differ on an empty input line after a total, where Enter adds an
      // empty line.
      tape.EnterKey('=', true);
    } else if (k.size() == 1 && IsTapeOperator(k[0])) {
      // EnterKey decides what an operator key means. Only when it answers kTyped does the
      // character belong to the amount, and then the caller has to append it, as the window would
      // by letting the key through.
      if (tape.EnterKey(k[0], false) == CalcTape::KeyResult::kTyped) tape.At(tape.InputRow()).Amount += k;
    } else {
      tape.At(tape.InputRow()).Amount += k;
    }
  }
}

// The tape lines as "op amount" from the first line that is not blank.
std::vector<std::string> TapeLines(const CalcTape& tape) {
  std::vector<std::string> lines;
  bool started = false;
  // The input row itself is left out, so an amount still being typed does not show up in the
  // result.
  for (int r = 0; r < tape.InputRow(); ++r) {
    const CalcTape::Row& row = tape.At(r);
    // Only the blank rows above the first entry are skipped, because a tape fills from the bottom.
    // Once started is set, a blank row counts as a line and comes out as " ", which is how the
    // empty line made by a second Enter is seen.
    if (!started && row.Op == ' ' && row.Amount.empty() && row.Total.empty()) continue;
    started = true;
    lines.push_back(std::string(1, row.Op) + TrimStr(row.Amount));
  }
  return lines;
}

// Fixture for the tape without its window. Message boxes are answered by code, so a test can run
// unattended and afterwards look in boxes_ for what was said.
class CalcTapeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    State = TStartupState{};
    // answers_ stays empty here, so a box gets its default button; its text is collected in
    // boxes_.
    test::AnswerMessageBoxes(answers_, boxes_, test::Unanswered::kDefaultButton);
  }
  // The handler works with answers_ and boxes_, which end with the fixture, so it must not stay
  // installed for the next test.
  void TearDown() override { DialogHandler = nullptr; }
  std::deque<int> answers_;
  std::vector<std::string> boxes_;
};

TEST_F(CalcTapeTest, EntriesMakeTheTape) {
  // One run on a fresh tape: the keys typed, then the three things to compare, which are the
  // finished lines, what is left on the input line and the amount LastAmount returns.
  struct Case {
    std::string name;
    std::vector<std::string> keys;
    std::vector<std::string> lines;
    std::string input;  // the input line's amount afterwards
    std::string last;   // the amount handed back
  };
  // The rounding case is chosen so that the order of rounding and adding shows: 1.234 + 1.234 is
  // 2.468 and would read 2.47, but each amount is first cut to 1.23, so the total is 2.46. In the
  // case with two Enters the last line is the empty one, so the amount handed back is empty too,
  // not 7.00.
  const Case cases[] = {
      {"adding", {"100", "+", "50", "="}, {" 100.00", "+50.00", "=150.00"}, "", "150.00"},
      {"Enter after an amount acts as =", {"100", "Enter"}, {" 100.00", "=100.00"}, "", "100.00"},
      {"a lone = after an entry writes the total line", {"100", "+", "50", "+", "="},
       {" 100.00", "+50.00", "=150.00"}, "", "150.00"},
      {"Enter on an empty input line adds an empty line", {"7", "Enter", "Enter"}, {" 7.00", "=7.00", " "}, "", ""},
      {"Enter after a trailing operator gives the total", {"12.5", "+", "7.5", "+", "Enter"},
       {" 12.50", "+7.50", "=20.00"}, "", "20.00"},
      {"dividing by 0 gives 0", {"10", "/", "0", "="}, {" 10.00", "/0.00", "=0.00"}, "", "0.00"},
      {"a tape begun with - counts from the negative amount", {"-", "100", "+", "30", "="},
       {"-100.00", "+30.00", "=-70.00"}, "", "-70.00"},
      {"one digit and -", {"5", "-", "2", "="}, {" 5.00", "-2.00", "=3.00"}, "", "3.00"},
      {"multiplying", {"2.5", "*", "4", "*", "3", "="}, {" 2.50", "*4.00", "*3.00", "=30.00"}, "", "30.00"},
      {"amounts are rounded to the decimals and computed as shown", {"1.234", "+", "1.234", "="},
       {" 1.23", "+1.23", "=2.46"}, "", "2.46"},
      {"an operator typed first stays with the amount", {"+", "5", "Enter"}, {"+5.00", "=5.00"}, "", "5.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Twenty rows leave blank ones above the longest case, so no entry is pushed off the top.
    CalcTape tape(20);
    Type(tape, c.keys);
    EXPECT_EQ(TapeLines(tape), c.lines);
    EXPECT_EQ(TrimStr(tape.At(tape.InputRow()).Amount), c.input);
    EXPECT_EQ(tape.LastAmount(), c.last);
  }
  // None of the cases may raise a message, the division by 0 included.
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CalcTapeTest, AnAmountThatIsNoNumberIsNotTaken) {
  CalcTape tape(10);
  // The refused text stays on the input line for correction, and no line is written to the tape.
  Type(tape, {"12x", "+"});
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(GetText(403)), std::string::npos) << boxes_[0];
  EXPECT_TRUE(TapeLines(tape).empty());
  EXPECT_EQ(tape.At(tape.InputRow()).Amount, "12x");
}

TEST_F(CalcTapeTest, TotalsKeepTwentyDecimalsAndLinesEnteredArePrinted) {
  CalcTape tape(10);
  std::vector<std::string> printed;
  // The callback must be set before typing starts, since it is called as each line is entered.
  tape.OnLineEntered = [&](const std::string& line) { printed.push_back(line); };
  Type(tape, {"1", "/", "3", "="});
  // The last three rows are 1, /3 and =, so InputRow() - 2 is the "/" row. Its total is the double
  // nearest to 1/3 written with twenty decimals, while the amount column shows 0.33.
  EXPECT_EQ(tape.At(tape.InputRow() - 2).Total, "0.33333333333333331483");
  // The operator (a blank for none) and the amount in its 13 characters.
  EXPECT_EQ(printed, (std::vector<std::string>{"          1.00", "/         3.00", "=         0.33"}));
}

TEST_F(CalcTapeTest, RecalculationAfterAnEditedLine) {
  CalcTape tape(10);
  Type(tape, {"100", "+", "50", "-", "30", "="});
  ASSERT_EQ(TapeLines(tape), (std::vector<std::string>{" 100.00", "+50.00", "-30.00", "=120.00"}));
  // Four lines stand above the input row, so counting back three gives the "+50.00" line.
  const int plus = tape.InputRow() - 3;
  tape.At(plus).Amount = "60";
  // The total is worked out again from the edited row down: 100 + 60 - 30 = 130. The edited amount
  // stays "60" as it was set, since this call does not put it into two decimals.
  tape.Recalc(plus, true);
  EXPECT_EQ(TapeLines(tape), (std::vector<std::string>{" 100.00", "+60", "-30.00", "=130.00"}));
  EXPECT_EQ(tape.LastAmount(), "130.00");
  // Rows 0 and 1 are never recalculated.
  tape.Recalc(1, true);
  EXPECT_EQ(tape.LastAmount(), "130.00");
}

TEST_F(CalcTapeTest, TheTapeFileRoundTrip) {
  test::TempDir dir;
  const std::string path = platform::JoinPath(dir.str(), "CALCABC.DAF");
  // With five rows the three lines land in rows 1 to 3, with row 0 blank above and the input line
  // in row 4. This leaves one blank record to check at the start of the file.
  CalcTape tape(5);
  Type(tape, {"-", "100", "+", "30", "="});
  ASSERT_TRUE(tape.Save(path));
  const std::string bytes = test::ReadFile(path);
  // Every row is saved, blank ones and the input line included, at 14 bytes a record.
  ASSERT_EQ(bytes.size(), 5u * 14);
  // Row 0: no amount, no total, a blank operator, 2 decimals.
  const TTapeLine empty = DecodeRecord<TTapeLine>(reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(empty.Amount.value(), kNoTapeAmount);
  EXPECT_EQ(empty.Total.value(), 0);
  EXPECT_EQ(bytes.substr(12, 2), std::string(" \x02", 2));
  // Row 1: "-" 100 with its total 100.
  const TTapeLine minus = DecodeRecord<TTapeLine>(reinterpret_cast<const uint8_t*>(bytes.data()) + 14);
  EXPECT_EQ(minus.Operator, '-');
  EXPECT_EQ(minus.Amount.value(), 100);
  // The stored total has no sign; the minus is kept only in the operator. A recalculation
  // therefore has to apply the "-" of this row to get from 100 and 30 to -70.
  EXPECT_EQ(minus.Total.value(), 100);

  // Read back, the tape computes as before (the empty line above the "-"
  // line still has no total).
  CalcTape again(5);
  again.Read(path);
  EXPECT_EQ(TapeLines(again), TapeLines(tape));
  again.Recalc(2, false);
  EXPECT_EQ(again.LastAmount(), "-70.00");

  // A shorter tape reads only as many records as it has rows; the first
  // record's decimals count while the tape's are not known.
  TTapeLine rec;
  // Eight equal records are written for a tape of three rows. The stored 4 decimals are used by
  // the tape that has none set, giving 1.5000, while the one set to 1 keeps its own and shows 1.5.
  rec.Decimals = 4;
  rec.Amount = 1.5;
  rec.Total = 1.5;
  std::string file;
  for (int i = 0; i < 8; ++i) {
    const auto b = EncodeRecord(rec);
    file.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  test::WriteFile(path, file);
  CalcTape shortTape(3);
  shortTape.Read(path);
  EXPECT_EQ(shortTape.Decimals(), 4);
  EXPECT_EQ(TrimStr(shortTape.At(2).Amount), "1.5000");
  CalcTape known(3);
  known.SetDecimals(1);
  known.Read(path);
  EXPECT_EQ(TrimStr(known.At(0).Amount), "1.5");
  // A missing file leaves the tape empty.
  CalcTape none(3);
  none.Read(platform::JoinPath(dir.str(), "NONE.DAF"));
  EXPECT_TRUE(TapeLines(none).empty());
}

using test::RunCommand;

// The calculator window on a data directory, with the user ABC.
class CalculatorForm : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    // The paths point into the temporary directory, so the tape file starts out missing and the
    // user's own files are not touched.
    Paths = TPathTable{};
    Paths.DataDir = dir_.str();
    Paths.CalcPath = platform::JoinPath(dir_.str(), "CALCABC.DAF");
    Paths.PersonalConfigPath = platform::JoinPath(dir_.str(), "CFGABC.DAF");
    State = TStartupState{};
    PersonalConfig = TPersonalConfig{};
    Switches = TSwitchFlags{};
    // The memories are globals that outlive the window, so a value left by an earlier test would
    // otherwise show up here.
    CalcMemory[0] = CalcMemory[1] = 0;
    test::AnswerMessageBoxes(answers_, boxes_, test::Unanswered::kDefaultButton);
  }
  void TearDown() override {
    DialogHandler = nullptr;
  }
  // Runs one whole life of the window. whileShown is registered first and is called while
  // ShowModal runs, so it has to close the form itself, for example with CancelBtnClick. more can
  // register answers for further dialogs, and Standalone must be set before the form is shown.
  void Open(std::function<void(TCalculator&)> whileShown, std::function<void(test::TestUi&)> more = {},
            bool standalone = false) {
    test::TestUi ui;
    ui.Form("TCalculator", [&](TForm& f) { whileShown(static_cast<TCalculator&>(f)); });
    if (more) more(ui);
    auto* form = platform::CreateForm<TCalculator>(nullptr);
    form->Standalone = standalone;
    form->ShowModal();
    form->Free();
  }
  // Keys typed into the tape as the user types them ("\n" is Enter).
  static void Keys(TCalculator& c, std::string keys) {
    // Enter arrives in typed text as a carriage return, so the newlines the tests write are
    // changed first. keys is a copy and may be altered in place.
    for (char& k : keys)
      if (k == '\n') k = '\r';
    platform::SimulateTyping(c.calcGrid, keys);
  }

  test::TempDir dir_;
  std::deque<int> answers_;
  std::vector<std::string> boxes_;
};

TEST_F(CalculatorForm, TheTotalGoesBackThroughTheClipboard) {
  Open([](TCalculator& c) {
    EXPECT_EQ(c.Caption(), GetText(1499));
    EXPECT_EQ(c.Width(), 162);
    EXPECT_FALSE(c.TransferBtn->Visible());
    EXPECT_EQ(c.calcTotExit->Caption(), GetText(1506));
    EXPECT_EQ(c.Tape().RowCount(), 100);
    Keys(c, "100+50=");
    // With 100 rows the input line is row 99, so the newest line, here the total, is row 98.
    // Column 0 holds the operator and column 1 the amount.
    EXPECT_EQ(TrimStr(c.calcGrid->Cells(1, 98)), "150.00");
    EXPECT_EQ(c.calcGrid->Cells(0, 98), "=");
    EXPECT_TRUE(c.SaveFormImage(test::TestImagePath("calculator.png").string()));
    uint16_t key = 'T';
    c.FormKeyDown(&c, key, {platform::ssCtrl});
    EXPECT_TRUE(c.TotalHandedBack());
  });
  EXPECT_EQ(platform::ClipboardText(), "150.00");
  // Opened from within the program, the total travels by the clipboard alone; nothing is queued as
  // keystrokes.
  EXPECT_EQ(Records.WorkstationInfo.PendingKeystrokes.str(), "");
  // The tape was saved and reads back at the next opening.
  Open([](TCalculator& c) {
    EXPECT_EQ(c.Tape().LastAmount(), "150.00");
    c.CancelBtnClick(&c);
    EXPECT_FALSE(c.TotalHandedBack());
  });
}

TEST_F(CalculatorForm, StandaloneTheTotalAlsoWaitsForTheMainWindow) {
  // ShowCalculator creates the form itself, so this test registers its own handler instead of
  // using Open.
  test::TestUi ui;
  ui.Form("TCalculator", [](TForm& f) {
    auto& c = static_cast<TCalculator&>(f);
    EXPECT_EQ(Calculator, &c);
    EXPECT_TRUE(c.TransferBtn->Visible());
    EXPECT_EQ(c.calcTotExit->Caption(), GetText(1899));
    // The two ways out of the File menu read differently.
    EXPECT_NE(c.calcTotExit->Caption(), c.calcExit->Caption());
    Keys(c, "12*3=");
    platform::SimulateClick(c.TransferBtn, 5, 5);
  });
  // The result is false although the total was transferred: in standalone use it waits in
  // PendingKeystrokes. The true result is seen below, with a caller that opened the window for a
  // field.
  EXPECT_FALSE(ShowCalculator(true));
  EXPECT_EQ(Calculator, nullptr);
  EXPECT_EQ(Records.WorkstationInfo.PendingKeystrokes.str(), "36.00");
  EXPECT_EQ(platform::ClipboardText(), "36.00");

  // For a number field the opener learns whether the total came back.
  ui.Form("TCalculator", [](TForm& f) { static_cast<TCalculator&>(f).calcTotExit->Click(); });
  EXPECT_TRUE(ShowCalculator(false));
  ui.Form("TCalculator", [](TForm& f) {
    uint16_t key = platform::VK_ESCAPE;
    static_cast<TCalculator&>(f).FormKeyDown(&f, key, {});
  });
  EXPECT_FALSE(ShowCalculator(false));
}

// The keyboard starts on the tape's input line: a sum typed as the window
// opens lands on the tape, and Enter after an amount computes instead of
// pressing the Transfer button beside the tape.
TEST_F(CalculatorForm, TypingStartsOnTheInputLineAndEnterComputes) {
  Open([](TCalculator& c) {
    ASSERT_TRUE(c.TransferBtn->Visible());
    ASSERT_EQ(c.ActiveControl(), c.calcGrid);
    platform::SimulateTyping(c.ActiveControl(), "12*3=5*2");
    platform::SimulateKey(c.ActiveControl(), platform::VK_RETURN);
    EXPECT_EQ(c.ModalResult(), platform::mrNone) << "Enter closed the calculator";
    // The six lines fill rows 93 to 98: 12, *3, =36, 5, *2, =10. The first total is therefore in
    // row 95, and the 5 typed after "=" starts a new sum instead of continuing from 36.
    EXPECT_EQ(TrimStr(c.calcGrid->Cells(1, 95)), "36.00");
    EXPECT_EQ(c.calcGrid->Cells(0, 98), "=");
    EXPECT_EQ(TrimStr(c.calcGrid->Cells(1, 98)), "10.00");
    EXPECT_EQ(c.calcGrid->Row(), 99);
    c.CancelBtnClick(&c);
  }, {}, true);
  // Leaving by Cancel queues nothing, even in standalone use with a total on the tape.
  EXPECT_EQ(Records.WorkstationInfo.PendingKeystrokes.str(), "");
}

TEST_F(CalculatorForm, TapePrintingStreamsEachEntryToTheLinePrinter) {
  const std::string pdf = platform::JoinPath(dir_.str(), "LINES.PDF");
  // The output file has to be set before Ctrl+K, because the lines go to the printer while the
  // window is still open.
  platform::Printer()->SetOutputFile(pdf);
  Switches.LinePrinterIndex = 0;
  Open([](TCalculator& c) {
    uint16_t key = 'K';
    c.FormKeyDown(&c, key, {platform::ssCtrl});
    EXPECT_TRUE(c.TapePrinting());
    Keys(c, "20*4=");
    c.CancelBtnClick(&c);  // closing ends the printing
  });
  std::string text;
  // Runs of blanks are reduced to one, since pdftotext -layout pads with blanks to imitate the
  // page. The first line then starts with a single blank, made of its empty operator and the
  // padding.
  for (char ch : RunCommand("pdftotext -layout '" + pdf + "' - 2>/dev/null"))
    if (!(ch == ' ' && !text.empty() && text.back() == ' ')) text += ch;
  EXPECT_NE(text.find(" 20.00\n* 4.00\n= 80.00"), std::string::npos) << text;

  // Without "/LP=" Ctrl+K does nothing.
  Switches.LinePrinterIndex = -99;
  Open([](TCalculator& c) {
    uint16_t key = 'K';
    c.FormKeyDown(&c, key, {platform::ssCtrl});
    EXPECT_FALSE(c.TapePrinting());
    c.CancelBtnClick(&c);
  });
}

TEST_F(CalculatorForm, TheWindowKeepsItsPlace) {
  Open([](TCalculator& c) {
    c.SetBounds(40, 30, 200, 400);
    // The tick brings the window back into shape after the resize: the width returns to 162, while
    // the new height stays and the grid takes 400 - 134 = 266 of it.
    c.Timer1->Tick();
    EXPECT_EQ(c.Width(), 162);
    EXPECT_EQ(c.calcGrid->Height(), 400 - 134);
    c.CancelBtnClick(&c);
  });
  // Top, left and height are kept, in that order; SetBounds takes left before top. The width is
  // fixed and not stored.
  const WindowPlace3 expected{30, 40, 400};
  EXPECT_EQ(PersonalConfig.CalculatorWindow, expected);
  Open([](TCalculator& c) {
    EXPECT_EQ(c.Height(), 400);
    EXPECT_EQ(c.Width(), 162);
    c.CancelBtnClick(&c);
  });
}

TEST_F(CalculatorForm, EraseUneraseDecimalsAndMemories) {
  Open([](TCalculator& c) {
    Keys(c, "1.234\n");
    EXPECT_EQ(c.Tape().LastAmount(), "1.23");
    c.calcIncDecimals->Click();
    EXPECT_EQ(c.Tape().Decimals(), 3);
    EXPECT_EQ(c.Tape().LastAmount(), "1.230");
    // Three decimals and ten more clicks would make 13, but the count stops at 9; the twelve
    // clicks down stop at 0 in the same way.
    for (int i = 0; i < 10; ++i) c.calcIncDecimals->Click();
    EXPECT_EQ(c.Tape().Decimals(), 9);
    for (int i = 0; i < 12; ++i) c.calcDecDecimals->Click();
    EXPECT_EQ(c.Tape().Decimals(), 0);
    c.calcIncDecimals->Click();
    c.calcIncDecimals->Click();
    // The tape keeps its amounts as shown: at 0 decimals 1.230 became 1.
    EXPECT_EQ(c.Tape().LastAmount(), "1.00");
    // The amount is set directly, then entered, so that the last line reads 1.23 again after the
    // decimals were lost.
    c.Tape().At(c.Tape().InputRow()).Amount = "1.23";
    Keys(c, "\n");

    // Memory 1 takes the last line from the input line; Mem OUT puts it back.
    c.MemInClick(0);
    EXPECT_NEAR(CalcMemory[0], 1.23, 1e-9);
    EXPECT_EQ(TrimStr(c.mem1Btn->GetText()), "1.23");
    c.MemOutClick(0);
    EXPECT_EQ(TrimStr(c.Tape().At(c.Tape().InputRow()).Amount), "1.23");
    // The recalled amount is removed again so that the erase below starts with an empty input
    // line.
    c.Tape().At(c.Tape().InputRow()).Amount.clear();

    // Erase and Unerase take turns: erasing disables the first and enables the second, and Unerase
    // brings the lines back.
    c.CalcErase->Click();
    EXPECT_TRUE(c.Tape().LastAmount().empty());
    EXPECT_TRUE(c.calcUnerase->Enabled());
    EXPECT_FALSE(c.CalcErase->Enabled());
    c.calcUnerase->Click();
    EXPECT_EQ(c.Tape().LastAmount(), "1.23");
    c.CalcErase->Click();
    c.calcExit->Click();
  });
  // Erase then Exit leaves an empty tape file.
  CalcTape tape(100);
  tape.Read(Paths.CalcPath.view());
  EXPECT_TRUE(TapeLines(tape).empty());
  EXPECT_NEAR(CalcMemory[0], 1.23, 1e-9);  // the memories outlive the window
}

TEST_F(CalculatorForm, EditingATapeLineRecalculatesWhenTheCursorLeavesIt) {
  platform::DesktopRecord desktop;
  // Desktop actions are recorded so that the beep can be counted. The recorder is a local
  // variable, so it is detached again before the test ends.
  platform::RecordDesktopActions(&desktop);
  Open([&](TCalculator& c) {
    // Right after opening, a click on an empty line puts the cursor on the
    // input line.
    platform::TRect empty = c.calcGrid->CellRect(1, 3);
    platform::SimulateClick(c.calcGrid, empty.Left + 5, empty.Top + 5);
    EXPECT_EQ(desktop.beeps, 1);
    EXPECT_EQ(c.calcGrid->Row(), c.Tape().InputRow());

    Keys(c, "100+50-30=");
    const int plus = c.Tape().InputRow() - 3;
    ASSERT_EQ(c.calcGrid->Cells(0, plus), "+");
    // The edited row is scrolled into view first, because the click position is taken from its
    // cell rectangle.
    c.calcGrid->SetTopRow(plus - 2);
    const platform::TRect cell = c.calcGrid->CellRect(1, plus);
    platform::SimulateClick(c.calcGrid, cell.Left + 5, cell.Top + 5);
    EXPECT_EQ(c.calcGrid->Row(), plus);
    // Typing on a line the cursor has just reached replaces its amount, so the cell reads 60 and
    // not 50.0060.
    Keys(c, "60");
    EXPECT_EQ(c.calcGrid->Cells(1, plus), "60");
    // Until now only the cell has changed. Moving off the row formats it as 60.00 and recalculates
    // the total to 100 + 60 - 30 = 130.
    platform::SimulateKey(c.calcGrid, platform::VK_DOWN);
    EXPECT_EQ(TrimStr(c.calcGrid->Cells(1, plus)), "60.00");
    EXPECT_EQ(c.Tape().LastAmount(), "130.00");
    c.CancelBtnClick(&c);
  });
  platform::RecordDesktopActions(nullptr);
  CalcTape saved(100);
  saved.Read(Paths.CalcPath.view());
  // Cancel gives up handing the total back, not the tape: the edited lines are saved all the same.
  EXPECT_EQ(saved.LastAmount(), "130.00");
}

TEST_F(CalculatorForm, AmountsAndMemoriesAreDraggedBetweenTapeAndMemories) {
  using platform::SimulateMouseDown;
  using platform::SimulateMouseMove;
  using platform::SimulateMouseUp;
  Open([](TCalculator& c) {
    Keys(c, "25+75=");
    const int first = c.Tape().InputRow() - 3;
    c.calcGrid->SetTopRow(first - 2);
    const platform::TRect from = c.calcGrid->CellRect(1, first);
    // The tape's 25.00 dragged onto memory 2.
    SimulateMouseDown(c.calcGrid, platform::mbLeft, {}, from.Left + 5, from.Top + 5);
    SimulateMouseMove(c.calcGrid, {platform::ssLeft}, from.Left + 30, from.Top + 20);
    SimulateMouseMove(c.mem2Btn, {platform::ssLeft}, 5, 5);
    SimulateMouseUp(c.mem2Btn, platform::mbLeft, {}, 5, 5);
    EXPECT_DOUBLE_EQ(CalcMemory[1], 25);
    EXPECT_EQ(TrimStr(c.mem2Btn->GetText()), "25.00");

    // Memory 2 dragged onto the "+" line: the tape adds it instead.
    const int plus = first + 1;
    const platform::TRect to = c.calcGrid->CellRect(1, plus);
    SimulateMouseDown(c.mem2Btn, platform::mbLeft, {}, 5, 5);
    SimulateMouseMove(c.mem2Btn, {platform::ssLeft}, 30, 20);
    SimulateMouseMove(c.calcGrid, {platform::ssLeft}, to.Left + 5, to.Top + 5);
    SimulateMouseUp(c.calcGrid, platform::mbLeft, {}, to.Left + 5, to.Top + 5);
    // The dropped memory replaces the 75.00 of the "+" line and the total follows at once: 25 + 25
    // = 50.
    EXPECT_EQ(TrimStr(c.calcGrid->Cells(1, plus)), "25.00");
    EXPECT_EQ(c.Tape().LastAmount(), "50.00");
    c.CancelBtnClick(&c);
  });
}

TEST_F(CalculatorForm, ATapeOfFiftyRows) {
  PersonalConfig.CalcTapeLines = 50;
  // The file is made with 100 rows, while the window is set to 50. Records are read from the start
  // of the file, so the window gets only the blank ones.
  CalcTape full(100);
  Type(full, {"1", "+", "2", "="});
  ASSERT_TRUE(full.Save(Paths.CalcPath.view()));
  Open([](TCalculator& c) {
    EXPECT_EQ(c.Tape().RowCount(), 50);
    EXPECT_EQ(c.calcGrid->RowCount(), 50);
    EXPECT_TRUE(c.Tape().LastAmount().empty());  // the lines were in records 96-98
    c.CancelBtnClick(&c);
  });
  // Closing writes the file anew at the window's size, so it shrinks from 100 to 50 records.
  EXPECT_EQ(test::ReadFile(Paths.CalcPath.str()).size(), 50u * 14);
}

TEST_F(CalculatorForm, PrintingAndCopyingTheTape) {
  const std::string pdf = platform::JoinPath(dir_.str(), "TAPE.PDF");
  platform::Printer()->SetOutputFile(pdf);
  Open(
      [](TCalculator& c) {
        Keys(c, "100+50=");
        c.calcPrint->Click();
        c.calcToClipbrd->Click();
        c.CancelBtnClick(&c);
      },
      [](test::TestUi& ui) { ui.Print(true); });
  // The printed lines, with runs of blanks read as one.
  std::string text;
  for (char ch : RunCommand("pdftotext -layout '" + pdf + "' - 2>/dev/null"))
    if (!(ch == ' ' && !text.empty() && text.back() == ' ')) text += ch;
  EXPECT_NE(text.find(" 100.00\n+ 50.00\n= 150.00"), std::string::npos) << text;
  // The clipboard text keeps the full layout: one character for the operator, 13 for the amount,
  // then a carriage return and line feed. The blank rows above the first entry are not copied.
  EXPECT_EQ(platform::ClipboardText(), "        100.00\r\n+        50.00\r\n=       150.00\r\n");
}

TEST_F(CalculatorForm, ACopyLongerThanTheClipboardBufferIsCutAtALineAndSaysSo) {
  PersonalConfig.CalcTapeLines = 800;
  Open([](TCalculator& c) {
    // A copied line takes 14 + 2 = 16 bytes, so some 700 lines come to about 11200, well over the
    // limit. 800 rows are set so that the tape can hold them all.
    for (int i = 0; i < 700; ++i) Keys(c, "1+");
    c.calcToClipbrd->Click();
    c.CancelBtnClick(&c);
  });
  const std::string copied = platform::ClipboardText();
  // The cut falls between whole lines: 511 lines make 8176 bytes, and one more would reach 8192.
  // The text therefore still ends in a line break, and one message tells the user.
  EXPECT_LT(copied.size(), 8192u);
  EXPECT_GT(copied.size(), 8000u);
  EXPECT_EQ(copied.substr(copied.size() - 2), "\r\n");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("clipboard"), std::string::npos);
}

}  // namespace
}  // namespace calvenor
