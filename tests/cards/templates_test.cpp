// The template language: field codes, the line model and the commands, as
// tables of what goes in and what comes out.

#include <filesystem>
#include <string>
#include <vector>

#include "cards/templcmd.h"
#include "cards/templfield.h"
#include "core/kinds.h"
#include "core/macrotext.h"
#include "events/schdedit.h"
#include "platform/forms.h"
#include "platform/keyqueue.h"
#include "tests/cards/doctest.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using test::DocumentTest;
using Lines = std::vector<std::string>;

// Runs single field codes and whole templates through the document run and compares the text that
// comes out. The tests first set the shared records and tables (Records, Tables, DocRun,
// HuntParams), then call Field for one code, or Run and RunText for a template, which give back
// the output lines. Commands leave their effect in DocRun, so the command tests read its fields
// after the run. That state outlives a run: a test which makes several runs in a row resets what
// the next one must not inherit, or relies on what the last one left.
class FieldCodesTest : public DocumentTest {};

// The test sets no records itself, so the values are those the fixture loads. The case of a code
// can matter: D gives "Anna Berg" and d gives "Berg, Anna", while A and a give the same.
TEST_F(FieldCodesTest, CardFields) {
  struct Case {
    const char* code;
    std::string value;
  } cases[] = {
      {"A", "P100"},
      {"a", "P100"},
      {"D", "Anna Berg"},
      {"d", "Berg, Anna"},
      {"B", " "},  // no salutation: one blank
      {"C", "Berg estate"},
      {"E", "Berg & Sons"},
      {"F", "12 Mill Lane"},
      {"G", ""},
      {"H", "Springfield 12345"},
      {"I", "555-0100"},
      {"j", "anna@example.com"},
      {"Q", "Blue file"},
      {"R", " "},
      {"?", "Alice Brown"},  // the responsible employee's name (its slot ends at the line end)
      {"z", ""},
      {"m", "~m"},  // lower-case codes without a value are copied through
      {"y", "~y"},
      {";", ""},    // the others vanish
      {"]", ""},
      {"M", "15 March 2024"},
      {"1", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Field(c.code), c.value) << "~" << c.code;
}

// The sums build on each other. Fees 200 and costs 20 give 220 for "<", fees and tax 16 give 216
// for "=", and all three give 236 for ">". Taking 30 of payments and 5 of adjustments from 220
// leaves 185 for "7", the tax makes it 201 for "_", and the earlier balance of 100 makes it 301
// for "8".
TEST_F(FieldCodesTest, Amounts) {
  TCardRecord& card = Records.CardRec;
  // A negative amount stands in angle brackets and a positive one ends in a blank. Both forms are
  // 10 characters wide, so the decimal points stay in line.
  card.Balance = Real48(-12.5);
  card.SpareAmount = Real48(12.5);
  card.Retainer = Real48(0);
  card.RateLevel = 0;
  card.FixedFee = Real48(1500);
  card.BillBalances[0] = Real48(100);
  Tables.ListingTotals[0] = Real48(200);   // fees
  Tables.ListingTotals[1] = Real48(20);    // costs
  Tables.ListingTotals[2] = Real48(30);    // payments
  // Adjustments carry their own sign: -5 lowers the total, and "6" shows it in brackets. Payments
  // are held as a positive 30 but are subtracted and shown in brackets as well.
  Tables.ListingTotals[3] = Real48(-5);    // adjustments
  Tables.ListingTotals[4] = Real48(2.5);   // hours
  Tables.ListingTotals[7] = Real48(16);    // tax of the entries
  struct Case {
    const char* code;
    std::string value;
  } cases[] = {
      {"J", "<   12.50>"},
      {"L", "    12.50 "},
      {"P", "   100.00 "},
      {"#", "         "},  // a zero retainer: 9 blanks
      {"%", "  "},
      {"@", "   1500.00"},
      {"3", "    200.00"},
      {"4", "     20.00"},
      {"<", "    220.00"},
      {"=", "    216.00"},
      {">", "    236.00"},
      {"+", "     16.00"},
      {"5", "<    30.00>"},
      {"6", "<     5.00>"},
      {"7", "    185.00 "},
      {"_", "    201.00 "},
      {"8", "    301.00 "},
      {"2", "    100.00 "},
      {"9", "  2.50"},
      {"/", "NONE"},
      {"-", "000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(Field(c.code), c.value) << "~" << c.code;
  card.Balance = Real48(12.5);
  card.RateLevel = 3;
  // The invoice number is filled with zeros to six digits. Before it is set, "/" gives the word
  // NONE, whereas "-" gives six zeros.
  DocRun.CurrentInvoiceNumber = 42;
  // Seven digits do not fit the six places of "-": the first six are kept, so 1234567 comes out as
  // 123456.
  DocRun.CurrentInvoiceSequence = 1234567;
  EXPECT_EQ(Field("J"), "    12.50 ");
  EXPECT_EQ(Field("%"), " 3");
  EXPECT_EQ(Field("/"), "000042");
  EXPECT_EQ(Field("-"), "123456");
  // In account mode the same codes read other sources: "J" takes the account's -3 instead of the
  // card's 12.50, and "3" takes total 6 instead of total 0.
  DocRun.AccountMode = true;
  DocRun.Account.Balance = Real48(-3);
  Tables.ListingTotals[6] = Real48(7);
  EXPECT_EQ(Field("J"), "<    3.00>");
  EXPECT_EQ(Field("3"), "      7.00");
}

// The order of choice is the card's flat rate, then the employee's rate at the card's level, with
// the cap applied to either. A zero flat rate or a zero cap counts as not set.
TEST_F(FieldCodesTest, EffectiveRateTakesFlatRateOrTheEmployeesLevelCappedOrTheEntrysOwn) {
  TCardRecord& card = Records.CardRec;
  card.RateLevel = 2;
  EXPECT_EQ(Field("("), "   80.00");  // AB's rate in column 2
  card.MaxRate = Real48(70);
  EXPECT_EQ(Field("("), "   70.00");
  card.FlatRate = Real48(95);
  EXPECT_EQ(Field("("), "   70.00");  // the flat rate is capped too
  // Without a cap the flat rate of 95 comes through whole, which shows that the 70 before it came
  // from the cap.
  card.MaxRate = Real48(0);
  EXPECT_EQ(Field("("), "   95.00");
  card.FlatRate = Real48(0);
  // An employee code that yields no rate gives eight blanks, the width of a printed rate, so the
  // columns after it stay in place.
  card.RespEmployee = "ZZ";
  EXPECT_EQ(Field("("), "        ");
  // For the job order of an entry: the entry's employee, or its own rate.
  HuntParams.JobOrder = true;
  // The card still names ZZ, so the 80 can only come from the employee of the entry.
  Records.EventRec.RespEmployee = "AB";
  EXPECT_DOUBLE_EQ(EffectiveRate(), 80);
  // A rate on the entry itself goes before the employee's 80.
  Records.EventRec.Rate = Real48(55);
  EXPECT_DOUBLE_EQ(EffectiveRate(), 55);
  // The parameters are shared state, so the test hands them back with the job order off.
  HuntParams.JobOrder = false;
}

TEST_F(FieldCodesTest, PageBreakByDestination) {
  Records.ProjReportParams.Destination = 1;
  EXPECT_EQ(Field("~"), std::string(77, '-'));
  Records.ProjReportParams.Destination = 3;
  Run({"~~"});
  // Stops the test here if there is no line, since the next check reads List[0].
  ASSERT_EQ(DocRun.List.size(), 1u);
  EXPECT_EQ(DocRun.List[0], "\f");
}

// The line model: which template lines give output lines, and what they hold.
TEST_F(FieldCodesTest, LineModel) {
  struct Case {
    const char* what;
    // The raw text with its own line ends, because several rows turn on where a CR LF stands or is
    // missing.
    std::string text;
    Lines out;
  } cases[] = {
      {"an empty field alone drops its line", "~G\r\n", {}},
      {"a lower-case field keeps it", "~g\r\n", {""}},
      {"a blank counts as content", "~B\r\n", {" "}},
      {"a blank after the field keeps the line", "~G \r\n", {" "}},
      {"a label keeps the line", "Line 2: ~G\r\n", {"Line 2: "}},
      {"nine blanks do not count", "         ~G\r\n", {}},
      {"ten blanks do", "          ~G\r\n", {"          "}},
      {"an empty template line is an empty line", "A\r\n\r\nB\r\n", {"A", "", "B"}},
      {"tilde and blank end the document", "Dear ~D ~ rest\r\nnot read\r\n", {"Dear Anna Berg "}},
      {"a tilde right after a field is text", "~D~ x\r\n", {"Anna Berg~ x"}},
      {"a field after a field is text", "~A~B\r\n", {"P100~B"}},
      {"a bar after a field is text", "~A|TOP=5\r\n", {"P100|TOP=5"}},
      {"a tilde at the line end joins the lines", "ab~\r\ncd\r\n", {"abcd"}},
      {"text before a command goes on", "Dear |NOFF\r\nSir\r\n", {"Dear Sir"}},
      {"an unknown command is passed over", "|BOGUS 1 2 3\r\nX\r\n", {"X"}},
      {"tabs and accented bytes are dropped", "a\tb\xe9" "c\r\n", {"abc"}},
      {"the last line without CR", "A\r\nB", {"A", "B"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunText(c.text), c.out) << c.what;
    // Guards the row "~A|TOP=5": if the bar after a field were run as a command, the margin would
    // become 5 although the text might look right.
    EXPECT_EQ(DocRun.TopMargin, 0) << c.what;
  }
  // An output line holds at most 254 characters; the rest of the 300 is dropped.
  EXPECT_EQ(Run({std::string(300, 'x')}), Lines{std::string(254, 'x')});
  // The key is the number in five digits followed by 33 blanks, 38 characters in front of the text
  // of a listing line.
  EXPECT_EQ(ListLineKey(1007), "01007" + std::string(33, ' '));
}

// A slot counts the code itself and the filler after it: "~A" and ten digits make 12 places, so
// P100 is followed by eight blanks and then the X. Likewise "~/ab" is four places, as long as
// NONE, which leaves only the "!".
TEST_F(FieldCodesTest, ColumnSlots) {
  struct Case {
    const char* what;
    std::string text;
    Lines out;
  } cases[] = {
      {"a column-mode field takes its width of the template", "|LPRF\r\n~A1234567890X\r\n", {"P100        X"}},
      {"a field without a column gives nothing", "|LPRF\r\n[~M]\r\n", {"[]"}},
      {"the filler ends at the line end", "|LPRF\r\n~A12\r\nnext\r\n", {"P100        ", "next"}},
      {"the employee takes 18 filler characters, also outside column mode",
       "~?123456789012345678X\r\n", {"Alice BrownX"}},
      {"no invoice takes a slot as long as its text", "~/ab!\r\n", {"NONE!"}},
      {"amounts outside column mode take no slot", "~J!\r\n", {"     0.00 !"}},
  };
  for (const Case& c : cases) {
    // The rows with |LPRF switch column mode on, and the later rows expect it off.
    DocRun.ColumnMode = false;
    EXPECT_EQ(RunText(c.text), c.out) << c.what;
  }
  // With an employee code that yields no name no slot is taken, so the dot after the code is
  // printed.
  Records.CardRec.RespEmployee = "QQ";
  EXPECT_EQ(RunText("~?.\r\n"), Lines{"."});
  DocRun.ColumnMode = false;
  // The card still names QQ, and the digits after the code stay in the text in this mode too.
  DocRun.CsvMode = true;
  EXPECT_EQ(RunText("~?123\r\n"), Lines{"123"});
}

TEST_F(FieldCodesTest, NoteFlowsIntoLinesOf78AndEndsWithItsParagraph) {
  // The lengths are chosen against the width of 78: a, a blank and b need 91 places, so the first
  // piece has to end after a.
  const std::string a(50, 'a'), b(40, 'b'), c(20, 'c'), d(60, 'd');
  Records.CardRec.NoteFile = "BERG";
  // Three lines, an empty line, two more: the fill that reaches the empty
  // line does not fit into one piece, so the flow goes on into the second
  // paragraph.
  test::WriteFile(dir_ / "PROJNOTE" / "BERG.DAN", a + "\r\n" + b + "\r\n" + c + "\r\n\r\n" + d + "\r\n" + d + "\r\n");
  const Lines lines = Run({"Note: ~n", "End"});
  // Needed before lines[0] and lines.back() are read. The loops below test i + 1 < size() so that
  // nothing is subtracted from an unsigned size.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Note: " + PadStr(a + " ", 78));  // broken at the blank
  for (size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 78u) << i;
  std::string flowed;
  for (size_t i = 0; i + 1 < lines.size(); ++i) flowed += lines[i];
  // The 60 d's stand only in the second paragraph, so finding them unbroken shows that the flow
  // passed the empty line.
  EXPECT_NE(flowed.find(d), std::string::npos);
  EXPECT_EQ(lines.back(), "End");
  // A short first paragraph: the flow ends with it.
  test::WriteFile(dir_ / "PROJNOTE" / "BERG.DAN", "short one\r\ntwo\r\n\r\nnever\r\n");
  // "short one two" fits into one piece together with the end of its paragraph, so the flow stops
  // and "never" is not reached.
  EXPECT_EQ(Run({"~n", "End"}), (Lines{PadStr("short one two", 78), "End"}));
  // A card without a note file: the code is copied through.
  Records.CardRec.NoteFile = "NONE";
  EXPECT_EQ(Run({"~n"}), Lines{"~n"});
}

// With a width of 12, "alpha beta g" is cut back to the last blank, "gamma delta " fits exactly,
// and "epsilon" joins the next note line with one blank to make 12 again.
TEST_F(FieldCodesTest, NoteFlowBreaksAtBlanks) {
  DocRun = TDocumentRun{};
  DocRun.NoteLines = {"alpha beta gamma delta epsilon", "zeta"};
  DocRun.NoteColumnWidth = 12;
  // The caller sets the flag to start the flow, and FlowNoteText clears it with the last piece;
  // the loop ends on that.
  DocRun.NoteContinues = true;
  Lines pieces;
  while (DocRun.NoteContinues) pieces.push_back(FlowNoteText());
  EXPECT_EQ(pieces, (Lines{"alpha beta ", "gamma delta ", "epsilon zeta"}));
}

class TemplateCommandsTest : public DocumentTest {};

TEST_F(TemplateCommandsTest, LayoutNumbers) {
  struct Case {
    std::string line;
    // A pointer to the member lets one loop check a different field of DocRun for each row; it can
    // only name int fields.
    int TDocumentRun::*field;
    int value;
  } cases[] = {
      {"|TOP 1.5", &TDocumentRun::TopMargin, 15},
      {"|TOP no digits", &TDocumentRun::TopMargin, 0},
      {"|LINESPERPAGE=60", &TDocumentRun::LinesPerPage, 60},
      {"|LINESPERPAGE=300", &TDocumentRun::LinesPerPage, 255},  // held at the most a page can have
      {"|LEFTMARGIN 999999999999999", &TDocumentRun::LeftMargin, 32767},
      {"|LEFTMARGIN", &TDocumentRun::LeftMargin, 0},
      {"|LINEHEIGHT=40", &TDocumentRun::LineHeight, 40},
  };
  for (const Case& c : cases) {
    DocRun = TDocumentRun{};
    // Starts from a known 0, which the row without digits must still show after the run.
    DocRun.TopMargin = 0;
    Run({c.line, "text"});
    EXPECT_EQ(DocRun.*c.field, c.value) << c.line;
    // A command line leaves no output line of its own, not even an empty one.
    EXPECT_EQ(DocRun.List, Lines{"text"}) << c.line;
  }
  // The number has more digits than an int can hold, and is held at the given limit instead of
  // wrapping round.
  EXPECT_EQ(CommandNumber("12345678901234", 2147483647), 2147483647);
  // Only the digits count and whatever stands between them is skipped, which is also why "|TOP
  // 1.5" gives 15.
  EXPECT_EQ(CommandNumber("a1b2", 100), 12);
  // Without a digit the result is -1, which a caller can tell from a written 0.
  EXPECT_EQ(CommandNumber("x", 10), -1);
}

TEST_F(TemplateCommandsTest, SwitchesSortsLabelsAndTexts) {
  Run({"|NOFF", "|NOPB", "|LPRF", "|CAT-S", "|SORT-BY-CAT", "|RET=Monthly retainer", "|INT= Interest  ",
       "|UPL", "|PAGE-M = 3x10 |"});
  EXPECT_FALSE(DocRun.FormFeedAtEnd);
  EXPECT_FALSE(DocRun.PageBreaks);
  EXPECT_TRUE(DocRun.ColumnMode);
  EXPECT_TRUE(DocRun.CategorySubtotals);
  EXPECT_EQ(DocRun.ItemSortOrder, (std::array<uint8_t, 4>{2, 0, 0, 1}));
  EXPECT_EQ(DocRun.RetainerText, "Monthly retainer");
  // The text after the equals sign is taken as it stands, blanks at both ends included; a command
  // without one, as |UPL, leaves the text empty.
  EXPECT_EQ(DocRun.InterestText, " Interest  ");
  EXPECT_EQ(DocRun.UpliftText, "");
  EXPECT_EQ(DocRun.LabelsAcross, 3);
  EXPECT_EQ(DocRun.LabelsDown, 10);
  EXPECT_EQ(DocRun.LabelCounter, 1);
  EXPECT_EQ(DocRun.PrintLineNo, 0);
  // The next label of the sheet: the second of the first row, then the
  // first of the second row.
  Run({"|PAGE-M=3X10"});
  EXPECT_EQ(DocRun.LabelCounter, 2);
  EXPECT_EQ(DocRun.PrintLineNo, 0);
  // Three labels fill the first row of a sheet three across, so the next run starts the second
  // row. Its line is the whole-number result of 56 / 10, which is 5.
  DocRun.LabelCounter = 3;
  Run({"|PAGE-M=3X10"});
  EXPECT_EQ(DocRun.PrintLineNo, 56 / 10);
  Run({"|SORT-BY-DATE"});
  EXPECT_EQ(DocRun.ItemSortOrder, (std::array<uint8_t, 4>{1, 0, 0, 0}));
}

TEST_F(TemplateCommandsTest, BlocksGoToTheUsersBlockFiles) {
  const Lines lines = Run({"|FOOTER", "Page ~1", "  of the letter", "|ENDFOOTER", "|HEADER2", "Berg & Sons",
                           "|ENDHEADER2|", "|NEWDAY", "~Y day", "|END", "Body"});
  EXPECT_EQ(lines, Lines{"Body"});
  // The value is the number of lines in the block: two for the footer, one for each of the other
  // blocks.
  EXPECT_EQ(DocRun.FooterPresent, 2);
  EXPECT_EQ(DocRun.Header2Present, 1);
  EXPECT_EQ(DocRun.NewDayPresent, 1);
  // FOOTER and HEADER2 live for the run only; NEWDAY stays for the listing.
  EXPECT_FALSE(fs::exists(dir_ / "FOOTER.ABC"));
  EXPECT_FALSE(fs::exists(dir_ / "HEADER2.ABC"));
  // A block is stored as written: ~Y stays a code in the file and is not replaced when the block
  // is read.
  EXPECT_EQ(test::ReadFile(dir_ / "NEWDAY.ABC"), "~Y day\r\n");
  // Within the run: check the footer block before the end deletes it.
  test::WriteFile(dir_ / "LETTER.DAR", test::TemplateText({"|FOO", "Page ~1", "|x", "|HEADER2", "H1",
                                                           "|ENDHEADER2|", "|HEADER2", "H2", "|ENDHEADER2|"}));
  DocRun.Template.Open((dir_ / "LETTER.DAR").string());
  char c = 0;
  // Takes the three blocks by hand, as the run would: the bar is read first, and
  // ExpandTemplateCommand goes on from the character after it.
  for (int block = 0; block < 3; ++block) {
    // Passes over line feeds between the blocks. The assertion ends the test at the end of the
    // template, where the loop would otherwise have no character to stop on.
    do ASSERT_TRUE(DocRun.Template.Get(c));
    while (c == '\n');
    ASSERT_EQ(c, '|');
    ExpandTemplateCommand();
  }
  // "|FOO" is enough to open a footer block, and "|x" closes it, so neither line is in the file.
  EXPECT_EQ(test::ReadFile(dir_ / "FOOTER.ABC"), "Page ~1\r\n");
  // A second block of the same kind is added after the first instead of replacing it.
  EXPECT_EQ(test::ReadFile(dir_ / "HEADER2.ABC"), "H1\r\nH2\r\n");
  DeleteDocumentTempFiles();
  EXPECT_FALSE(fs::exists(dir_ / "HEADER2.ABC"));
}

TEST_F(TemplateCommandsTest, Conditions) {
  TCardRecord& card = Records.CardRec;
  // Without an address the e-mail condition fails, while the retainer of 250 set next makes its
  // condition hold. The rows below use this pair to get a block that is skipped and one that runs.
  card.Email.clear();
  card.Retainer = Real48(250);
  // One cent is enough for "|IF-TOT >". Without the ">" the condition asks for a balance of zero
  // or less, as the checks after the table show.
  card.BillBalances[0] = Real48(0.01);
  struct Case {
    const char* what;
    Lines templ;
    Lines out;
  } cases[] = {
      {"no e-mail: skipped", {"A", "|IF-EMA", "mail", "|ENDIF|", "B"}, {"A", "B"}},
      {"blocks do not nest", {"|IF-EMA", "|IF-RET", "x", "|ENDIF|", "after", "|ENDIF|", "B"}, {"after", "B"}},
      {"a retainer: run", {"|IF-RET", "retainer ~#", "|ENDIF|"}, {"retainer    250.00"}},
      {"no contingency", {"|IF-CON", "x", "|ENDIF|", "y"}, {"y"}},
      {"no fixed fee", {"|IF-FIX", "x", " |ENDIF|  ", "y"}, {"y"}},
      {"no tax rate", {"|IF-TAX", "x", "|ENDIF|", "y"}, {"y"}},
      {"a balance due", {"|IF-TOT >", "due", "|ENDIF|", "|IF-TOT", "credit", "|ENDIF|"}, {"due"}},
      {"the responsible employee", {"|IF-RES=AB|", "ab", "|ENDIF|", "|IF-RES = CD", "cd", "|ENDIF|"}, {"ab"}},
      {"a closing line without its bar ends a block that ran", {"|IF-RET", "r", "|ENDIF", "after"}, {"r", "after"}},
      {"a skip passes over it to the next", {"|IF-EMA", "x", "|ENDIF", "y", "|ENDIF|", "z"}, {"z"}},
      {"a skip without an end runs to the end", {"|IF-EMA", "x", "y"}, {}},
      {"no related account", {"|IF-ACC", "acct", "|ENDIF|", "z"}, {"z"}},
  };
  // A skipped block ends at the first "|ENDIF|" with both bars, whatever was opened inside it, so
  // "after" is printed in the nested row. A block that runs simply passes over its closing line,
  // so the missing bar does no harm there.
  for (const Case& c : cases) EXPECT_EQ(Run(c.templ), c.out) << c.what;
  card.BillBalances[0] = Real48(0);
  EXPECT_EQ(Run({"|IF-TOT>", "due", "|ENDIF|", "|IF-TOT", "credit", "|ENDIF|"}), Lines{"credit"});
  card.BillBalances[0] = Real48(-4);
  EXPECT_EQ(Run({"|IF-TOT", "credit", "|ENDIF|"}), Lines{"credit"});
}

TEST_F(TemplateCommandsTest, RelatedAccountSwitchesTheAmountsToTheAccount) {
  test::WriteFile(dir_ / "ACCT.DAF", "");
  std::vector<TAccountRecord> accounts = {TAccountRecord{}, TAccountRecord{}};
  // The account stands in the second record, after one with default values.
  accounts[1].Code = "BANK";
  accounts[1].Balance = Real48(-40);
  std::string bytes;
  for (const TAccountRecord& a : accounts) {
    const auto rec = EncodeRecord(a);
    bytes.append(reinterpret_cast<const char*>(rec.data()), rec.size());
  }
  test::WriteFile(dir_ / "ACCT.DAF", bytes);
  Records.CardRec.RelatedAccount = "BANK";
  // Inside the block ~J shows the account's -40, and after the closing line it is back to the
  // card's own balance of zero.
  EXPECT_EQ(Run({"|IF-ACC", "~J", "|ENDIF", "~J"}), (Lines{"<   40.00>", "     0.00 "}));
  // A star before the code makes the condition fail although BANK exists. The block is then
  // skipped, so its closing line needs both bars here.
  Records.CardRec.RelatedAccount = "*BANK";
  EXPECT_EQ(Run({"|IF-ACC", "~J", "|ENDIF|", "~J"}), (Lines{"     0.00 "}));
}

TEST_F(TemplateCommandsTest, TransactionLineSpecAndTypeMask) {
  int listings = 0;
  // Stands in for the transaction listing, so the test sees what the command asks of it and
  // decides itself whether entries are found.
  FormEntries.ProjectTransactions = [&] {
    ++listings;
    DocRun.TransactionFound = true;
    // A condition only asks whether there are entries: the flag is set but no line may be added,
    // or it would show up in the document.
    if (DocRun.TransactionTestOnly) return;
    EXPECT_EQ(DocRun.LineKeyBase, 1000);
    // Lines are added with their sort key in front, here 1001. The expected output holds the bare
    // text, so the run takes the keys off again.
    DocRun.List.push_back(ListLineKey(DocRun.LineKeyBase + 1) + "entry line");
  };
  const std::string first(1, Tables.EventTypeNames[etAppointment - 1][0]);  // schedule type 4: bit 1
  // The line after |TRANS describes the layout of the entries, so it is used up and not printed.
  // The C after the type letter is the option, not another type.
  const Lines lines = Run({"before", "|TRANS=" + first + "C", "ignored layout", "after"});
  EXPECT_EQ(lines, (Lines{"before", "entry line", "after"}));
  EXPECT_EQ(DocRun.TransactionTypes, 1);
  EXPECT_TRUE(DocRun.TransactionOptionC);
  Run({"|TRANS=", "~D ~7  ~A  more ~1 desc  ~x"});
  // The option is set afresh by each |TRANS; the C of the run before does not carry over.
  EXPECT_FALSE(DocRun.TransactionOptionC);
  // "~1" starts at column 17, counted from 1. The width of 9 runs from there to the next code: two
  // for "~1", one blank, four for "desc" and two blanks.
  EXPECT_EQ(DocRun.DescriptionColumn, 17);
  EXPECT_EQ(DocRun.DescriptionIndent, 17);
  EXPECT_EQ(DocRun.DescriptionWidth, 9);
  EXPECT_TRUE(DocRun.DescriptionIsText);
  Run({"|TRANS=", "~D ~A"});
  EXPECT_EQ(DocRun.DescriptionWidth, 37);
  EXPECT_FALSE(DocRun.DescriptionIsText);
  EXPECT_EQ(Run({"|IF-TRA=" + first, "has entries", "|ENDIF|"}), (Lines{"has entries"}));
  // The flag the listing set does not outlast the condition that asked for it.
  EXPECT_FALSE(DocRun.TransactionFound);
  // This listing leaves the flag alone, so the condition fails. It also replaces the function that
  // refers to the local counter.
  FormEntries.ProjectTransactions = [] {};
  EXPECT_EQ(Run({"|IF-TRA=" + first, "has entries", "|ENDIF|", "z"}), (Lines{"z"}));
  EXPECT_GE(listings, 3);
}

// The keys the macro lines queued since the last call (handled then, so
// that the next call counts afresh).
int MacroKeysPlayed() {
  // Read before PumpEvents, which handles the keys and so empties the queue.
  const int keys = platform::PendingPostedKeys();
  platform::PumpEvents();
  return keys;
}

TEST_F(TemplateCommandsTest, MacroLinesPlayUnlessSuppressedInLaterPasses) {
  Run({"|MACRO( abc)|"});
  EXPECT_EQ(MacroKeysPlayed(), 3);
  EXPECT_FALSE(DocRun.MacrosSuppressed);
  // Two targets, two passes: "||" plays in the first pass only and stops
  // every macro after it in the later ones.
  Run({"|TO-FILE(SCREEN)", "|TO-FILE(SCREEN)", "|MACRO(xyz)||", "|MACRO(ab)"});
  EXPECT_EQ(DocRun.TemplatePass, 2);
  EXPECT_TRUE(DocRun.MacrosSuppressed);
  // Three keys and two keys; had the second pass played "ab" again there would be seven.
  EXPECT_EQ(MacroKeysPlayed(), 5);  // "xyz" and "ab" of the first pass
}

// The extra keys of a document's e-mail are typed by its own macro lines'
// "~:"; a macro file played after the run types none of them.
TEST_F(TemplateCommandsTest, AnEmailsExtraKeysStayWithItsDocument) {
  // The last part of the command, "XY", is what "~:" types: one key for the "a" and two for the
  // part.
  Run({"|E-MAIL-TO(bo@example.org;Statement;;XY)", "|MACRO(a~:)"});
  EXPECT_EQ(MacroKeysPlayed(), 3);  // "a", then "X" and "Y"
  const fs::path file = dir_ / "LATER.DAM";
  test::WriteFile(file, "b~:");
  RunMacroFile(file.string());
  // Three keys here would mean that the "XY" of the finished document was still waiting.
  EXPECT_EQ(MacroKeysPlayed(), 1);  // "b" alone
}

TEST_F(TemplateCommandsTest, ToFileRefusesTheProgramsOwnFilesFoldersAndLinks) {
  test::WriteFile(dir_ / "SCHED.DAF", "records");
  fs::create_directories(dir_ / "FOLDER.TXT");
  // The link has a harmless name but leads to a data file, so looking at the name alone would not
  // refuse it.
  fs::create_symlink(dir_ / "SCHED.DAF", dir_ / "LINK.TXT");
  for (const char* target : {"SCHED.DAF", "sched.dai", "X.LOK", "FOLDER.TXT", "LINK.TXT", "NODIR/OUT.TXT"}) {
    // Emptied for each target, so that exactly one message has to belong to this one.
    dialogs_.clear();
    Run({"|TO-FILE(" + std::string(target) + ")", "text"});
    ASSERT_EQ(dialogs_.size(), 1u) << target;
    EXPECT_NE(dialogs_[0].find(GetText(2800)), std::string::npos);
  }
  // The message alone is not enough: the records must be unchanged, and the link must not have
  // been replaced by an ordinary file.
  EXPECT_EQ(test::ReadFile(dir_ / "SCHED.DAF"), "records");
  EXPECT_TRUE(fs::is_symlink(dir_ / "LINK.TXT"));
  // The other side of the rule: an ordinary name is accepted, placed in the data directory and
  // left in its own case.
  EXPECT_EQ(DocumentTargetPath(Paths.DataDir.view(), "out.txt"), (dir_ / "out.txt").lexically_normal().string());
}

TEST_F(TemplateCommandsTest, PicturesComeOnlyFromTheProgramsDirectories) {
  test::TempDir elsewhere;
  Paths.PictureDir = (dir_ / "PICTURES").string();
  fs::create_directories(dir_ / "PICTURES");
  test::WriteFile(dir_ / "PICTURES" / "LOGO.BMP", "BM");
  test::WriteFile(elsewhere / "LOGO.BMP", "BM");
  test::WriteFile(dir_ / "NOTE.TXT", "x");
  // The name is found whatever its case, and the path returned has the spelling on disk.
  EXPECT_EQ(TemplatePicturePath("logo.bmp"), (dir_ / "PICTURES" / "LOGO.BMP").string());
  // A full path is accepted as long as it lies in one of the program's directories; the same file
  // name elsewhere gives an empty path.
  EXPECT_EQ(TemplatePicturePath((dir_ / "PICTURES" / "LOGO.BMP").string()), (dir_ / "PICTURES" / "LOGO.BMP").string());
  EXPECT_EQ(TemplatePicturePath((elsewhere / "LOGO.BMP").string()), "");
  EXPECT_EQ(TemplatePicturePath((dir_ / "PICTURES" / ".." / ".." / "LOGO.BMP").string()), "");
  EXPECT_EQ(TemplatePicturePath("NOTE.TXT"), "");
  EXPECT_EQ(TemplatePicturePath("MISSING.BMP"), "");
  // The link itself lies in the data directory, so it is where it leads that decides.
  fs::create_symlink(elsewhere / "LOGO.BMP", dir_ / "LINKED.BMP");
  EXPECT_EQ(TemplatePicturePath("LINKED.BMP"), "");
}

}  // namespace
}  // namespace calvenor
