// The document driver: template fixtures of our own (a letter, a list, a
// bill-like statement, e-mails to several cards, a file target) run against
// card fixtures, and what each sink receives.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cards/templcmd.h"
#include "cards/templfield.h"
#include "core/calfiles.h"
#include "core/kinds.h"
#include "core/tracelog.h"
#include "platform/printer.h"
#include "events/billing.h"
#include "tests/cards/doctest.h"
#include "tests/fixtures/cardfixture.h"
#include "tests/support/childprocess.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using test::DocumentTest;
using Lines = std::vector<std::string>;

using test::RunCommand;

// A tilde code is replaced by a value, and a line starting with a bar is a directive that leaves
// no line of its own. The ~H line comes to nothing for this card and is dropped, while typed blank
// lines stay, so a single blank line is expected between the town and "Re:".
const Lines kLetter = {
    "|TOP 300",
    "|LEFTMARGIN 200",
    "~M",
    "",
    "~D",
    "~E",
    "~F",
    "~G",
    "~H",
    "",
    "Re: ~C",
    "",
    "Dear ~B,",
    "",
    "your balance with us is ~J.",
    "|IF-EMA",
    "We will send the next statement to ~j.",
    "|ENDIF|",
    "",
    "Yours sincerely,",
    "~?",
};

// Adds nothing to the shared fixture. GoogleTest names the suite after the class, so these tests
// can be listed and filtered apart from the posting tests further down, which need a prepared card
// and log.
class DocumentDriverTest : public DocumentTest {};

TEST_F(DocumentDriverTest, LetterToTheScreenList) {
  Records.CardRec.Salutation = "Ms Berg";
  // A negative amount is shown in angle brackets, a positive one with a space in each bracket's
  // place, so columns stay aligned: -12.5 gives "<   12.50>", ten characters, and 10 in the list
  // test gives "    10.00 ", also ten.
  Records.CardRec.Balance = Real48(-12.5);
  EXPECT_EQ(Run(kLetter), (Lines{
                              "15 March 2024",
                              "",
                              "Anna Berg",
                              "Berg & Sons",
                              "12 Mill Lane",
                              "Springfield 12345",
                              "",
                              "Re: Berg estate",
                              "",
                              "Dear Ms Berg,",
                              "",
                              "your balance with us is <   12.50>.",
                              "We will send the next statement to anna@example.com.",
                              "",
                              "Yours sincerely,",
                              "Alice Brown",
                          }));
  // The margin directives leave no text in the result, so their effect can be checked only in
  // DocRun, which still holds the values after the run.
  EXPECT_EQ(DocRun.TopMargin, 300);
  EXPECT_EQ(DocRun.LeftMargin, 200);
  EXPECT_EQ(DocRun.TemplatePass, 1);
  EXPECT_TRUE(desk_.urls.empty());
}

// A user report (type 99) in columns, run card by card into the report
// output file.
TEST_F(DocumentDriverTest, ListOfCardsInColumnsToTheReportFile) {
  Records.ProjReportParams.ReportType = 99;
  HuntParams.Destination = 3;
  Paths.HuntTemplateName = "CARDS";
  // The code and its underscores together set the column width: ~A with ten underscores is 12
  // characters. Shorter values are padded and longer ones cut, so the second card's name ends at
  // "Lind", its 30th character.
  test::WriteFile(dir_ / "CARDS.DAS",
                  test::TemplateText({"|NOFF", "|LPRF", "~A__________ ~D____________________________ ~J________"}));
  const std::string out = (dir_ / "REPRT.TXT").string();
  // The test opens the report file once and closes it after the loop. The runs in between must add
  // their row and leave the file open, or the rows of the other cards would be missing from the
  // final comparison.
  ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
  const struct {
    const char* id;
    const char* name;
    double balance;
  } cards[] = {{"P1", "Abel", 10}, {"P22", "Brandt-Oosterhuis van der Lindenlaan", -2.5}, {"P333", "Cole", 0}};
  for (const auto& c : cards) {
    // A fresh card for each round keeps values of the previous card out of the next row.
    Records.CardRec = test::NewCard(c.id, c.name);
    Records.CardRec.Balance = Real48(c.balance);
    RunDocumentTemplate();
  }
  ASSERT_TRUE(ReportTextFile.Close().ok());
  EXPECT_EQ(test::ReadFile(out), PadStr("P1", 12) + " " + PadStr("Abel", 30) + " " + "    10.00 \r\n" +
                                     PadStr("P22", 12) + " " + "Brandt-Oosterhuis van der Lind" + " " + "<    2.50>\r\n" +
                                     PadStr("P333", 12) + " " + PadStr("Cole", 30) + " " + "     0.00 \r\n");
}

// Text between the HEADER2 and FOOTER directives is set aside and does not appear among the
// document lines. The two IF-TOT blocks exclude each other: with ">" the block is kept for a total
// above zero, without a sign for a total of zero.
const Lines kStatement = {
    "|HEADER2",
    "Berg & Sons -- statement",
    "|ENDHEADER2|",
    "|FOOTER",
    "Page ~1",
    "|ENDFOOTER",
    "Invoice ~/____ for ~D",
    "Hours ~9____ at ~(",
    "Previous balance     ~2",
    "Fees                 ~3",
    "Costs                ~4",
    "Payments             ~5",
    "|IF-RET",
    "Retainer on file     ~#",
    "|ENDIF|",
    "|IF-TOT >",
    "Amount due           ~8",
    "|ENDIF|",
    "|IF-TOT",
    "Nothing is due.",
    "|ENDIF|",
};

TEST_F(DocumentDriverTest, StatementWithBlocksConditionsAndColumns) {
  TCardRecord& card = Records.CardRec;
  // Previous balance 100 plus fees 200 plus costs 20 less payments 30 gives the 290.00 due. The
  // fifth total, 2.5, is the hours figure and stays out of the sum. Payments are stored as a
  // positive number and shown in brackets.
  card.BillBalances[0] = Real48(100);
  card.Retainer = Real48(500);
  Tables.ListingTotals[0] = Real48(200);
  Tables.ListingTotals[1] = Real48(20);
  Tables.ListingTotals[2] = Real48(30);
  Tables.ListingTotals[4] = Real48(2.5);
  // The invoice field is six characters wide, a code and four underscores, and the number is
  // filled up with zeros: 1234 becomes 001234.
  DocRun.CurrentInvoiceNumber = 1234;
  Records.CardRec.FlatRate = Real48(80);
  EXPECT_EQ(Run(kStatement), (Lines{
                                 "Invoice 001234 for Anna Berg",
                                 "Hours   2.50 at    80.00",
                                 "Previous balance         100.00 ",
                                 "Fees                     200.00",
                                 "Costs                     20.00",
                                 "Payments             <    30.00>",
                                 "Retainer on file        500.00",
                                 "Amount due               290.00 ",
                             }));
  // The blocks are missing from the expected lines above, so these flags are the sign that they
  // were found and stored.
  EXPECT_EQ(DocRun.Header2Present, 1);
  EXPECT_EQ(DocRun.FooterPresent, 1);
  card.Retainer = Real48(0);
  // Now -190 + 200 + 20 - 30 = 0, which switches the two IF-TOT blocks over. The zero retainer
  // also drops its line, leaving seven lines with "Nothing is due." as the last.
  card.BillBalances[0] = Real48(-190);
  const Lines credit = Run(kStatement);
  ASSERT_EQ(credit.size(), 7u);
  EXPECT_EQ(credit[5], "Payments             <    30.00>");
  EXPECT_EQ(credit[6], "Nothing is due.");
}

// Printed: the letterhead placed on the page, the first header block
// printed at once, and the document lines as pages; read back from the PDF.
TEST_F(DocumentDriverTest, PrintedStatementReadsBackFromThePdf) {
  // RunCommand returns the command's output, so an empty result means the tool was not found. The
  // test is then skipped, since without it the PDF cannot be read back.
  if (RunCommand("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  const std::string pdf = (dir_ / "STATEMENT.PDF").string();
  platform::Printer()->SetOutputFile(pdf);
  Records.ProjReportParams.Destination = 2;
  Records.CardRec.BillBalances[0] = Real48(100);
  Tables.ListingTotals[0] = Real48(200);
  // These directives go in front of the same statement. The header text is expected in the PDF
  // just as typed, with ~A not replaced, while the statement's own lines are filled in.
  Lines templ = {"|LETTERHEAD (\"Berg & Sons Ltd\", Arial[B], 14, 300, 100)", "|TOP 400", "|HEADER1", "Account ~A",
                 "|ENDHEADER1|", "|LINESPERPAGE 5"};
  templ.insert(templ.end(), kStatement.begin(), kStatement.end());
  const Lines lines = Run(templ);
  // The run leaves the print job open. EndDoc has to come before the PDF is read, because it
  // finishes the file.
  ASSERT_TRUE(platform::Printer()->Printing());
  platform::Printer()->EndDoc();
  EXPECT_EQ(lines.size(), 7u);
  const std::string text = RunCommand("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  // No invoice number is set here, so the field shows NONE and keeps its last two underscores. The
  // amount due is 100 + 200 = 300.
  for (const char* expected : {"Berg & Sons Ltd", "Account ~A", "Invoice NONE__ for Anna Berg", "Fees", "200.00",
                               "Amount due", "300.00"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // Five lines a page: the last two on a second page.
  const std::string info = RunCommand("pdfinfo '" + pdf + "' 2>&1");
  // Adding 6 steps over the word "Pages:", and atoi skips the blanks that follow. Seven lines at
  // five a page make two pages.
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 2) << info;
}

TEST_F(DocumentDriverTest, LetterheadTextAndPictureOnTheCanvas) {
  platform::TPrinter* printer = platform::Printer();
  printer->SetOutputFile((dir_ / "HEAD.PDF").string());
  Records.ProjReportParams.Destination = 2;
  Paths.PictureDir = dir_.str();
  test::WriteFile(dir_ / "NOTLOGO.BMP", "this is no picture");
  platform::TCanvas* canvas = printer->Canvas();
  // The job is started and recording switched on before the template runs, so that the first thing
  // recorded is the letterhead. The Courier New font at size 10 is set to be compared at the end:
  // placing a letterhead must put the canvas font back.
  ASSERT_TRUE(printer->BeginDoc());
  canvas->SetRecording(true);
  canvas->Font()->SetName("Courier New");
  canvas->Font()->SetSize(10);
  dialogs_.clear();
  Run({"|LETTERHEAD (\"Two words\", Arial[B], 12, 300, 200)", "|PLACE(\"x\", Arial, 12, 1, 2)",
       "|PLACE-PICTURE(NOTLOGO.BMP, 10, 20)", "|PLACE-PICTURE(/etc/passwd.BMP, 10, 20)"});
  const auto records = canvas->Records();
  canvas->SetRecording(false);
  printer->EndDoc();
  ASSERT_GE(records.size(), 1u);
  EXPECT_EQ(records[0].Text, "Two words");
  EXPECT_EQ(records[0].FontName, "Arial");
  EXPECT_EQ(records[0].FontSize, 12);
  EXPECT_TRUE(records[0].FontStyle.Contains(platform::fsBold));
  // The last two numbers of the directive are the left and the top position, in that order.
  EXPECT_EQ(records[0].Bounds.Left, 300);
  EXPECT_EQ(records[0].Bounds.Top, 200);
  // "|PLACE(" is too short a name: nothing; a file that is no picture is
  // reported; a picture outside the program's directories is never read.
  for (const auto& r : records) EXPECT_NE(r.Text, "x");
  // Exactly one message is expected, the one for the file that is no picture. The path outside the
  // directories is passed over without a message.
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_NE(dialogs_[0].find("LTRHDPIC"), std::string::npos);
  EXPECT_EQ(canvas->Font()->Name(), "Courier New");
  EXPECT_EQ(canvas->Font()->Size(), 10);
  EXPECT_FALSE(canvas->Font()->Style().Contains(platform::fsBold));
}

// Three cards, each e-mailed its letter: a new e-mail for each, addressed to
// its card, with the letter as its body; nothing is typed into any window and
// nothing left on the clipboard.
TEST_F(DocumentDriverTest, EmailToSeveralCards) {
  const Lines templ = {"|E-MAIL-TO(~j;Your statement)", "Dear ~D,", "your balance is ~J."};
  const char* addresses[] = {"anna@example.com", "bo@example.org", "cy@example.net"};
  for (const char* address : addresses) {
    Records.CardRec.Email = address;
    // The first two letters of the address serve as first name, so each body can be matched to its
    // card: "Dear an Berg", then "Dear bo Berg".
    Records.CardRec.FirstName = std::string(address).substr(0, 2);
    Run(templ);
    // List holds the address and the subject of the current e-mail. Two entries after every round
    // show that they do not pile up from card to card. The working file EMAIL.ABC must be gone as
    // well.
    EXPECT_EQ(DocRun.List.size(), 2u);
    EXPECT_EQ(DocRun.List[0], address);
    EXPECT_EQ(DocRun.List[1], "Your statement");
    EXPECT_FALSE(fs::exists(dir_ / "EMAIL.ABC"));
  }
  ASSERT_EQ(desk_.urls.size(), 3u);
  // The body is percent-encoded, with each line end as %0D%0A. The six %20 before 0.00 are the
  // blank typed in the template plus five of padding from the ten-character amount; the one after
  // it is the place of the closing bracket.
  EXPECT_EQ(desk_.urls[0],
            "mailto:anna@example.com?Subject=Your%20statement&Body=Dear%20an%20Berg%2C%0D%0Ayour%20balance%20is"
            "%20%20%20%20%20%200.00%20.%0D%0A");
  EXPECT_EQ(desk_.urls[1].rfind("mailto:bo@example.org?Subject=Your%20statement&Body=Dear%20bo%20Berg", 0), 0u);
  EXPECT_EQ(desk_.urls[2].rfind("mailto:cy@example.net?", 0), 0u);
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_EQ(Records.ProjReportParams.Destination, 3);
}

TEST_F(DocumentDriverTest, AnAddressThatCouldAddFieldsOrRecipientsIsRefused) {
  // In a mailto link a question mark starts the header fields, an ampersand separates them and a
  // comma separates recipients, while %0D%0A decodes to a line break. The list also has an address
  // without an at sign and one with a blank. Each must give one message and open no link.
  for (const char* address : {"a@b.com?cc=eve@x.com", "a@b.com&bcc=eve@x.com", "a@b.com,eve@x.com", "eve",
                              "a b@c.com", "a@b.com%0D%0Abcc:eve@x.com"}) {
    dialogs_.clear();
    Records.CardRec.Email = address;
    Run({"|E-MAIL-TO(~j;Statement)", "Hello"});
    ASSERT_EQ(dialogs_.size(), 1u) << address;
    EXPECT_NE(dialogs_[0].find(GetText(2802)), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "EMAIL.ABC"));
  }
  EXPECT_TRUE(desk_.urls.empty());
  // The counterpart to the refusals: dots in the name and a domain of several parts are accepted.
  EXPECT_TRUE(ValidEmailAddress("first.last@mail.example.co.uk"));
}

// Two targets: the template runs twice, each pass sending its whole
// document, with the card, to its own target.
TEST_F(DocumentDriverTest, EachTargetIsAPassThatSeesTheCard) {
  Records.CardRec.Email = "anna@example.com";
  // The first target takes its address from the card through ~j, the second has it typed in. The
  // directives themselves appear in neither body.
  const Lines lines = Run({"|E-MAIL-TO(~j;First)", "|E-MAIL-TO(bo@example.org;Second)", "For ~D"});
  EXPECT_EQ(DocRun.TemplatePassCount, 2);
  EXPECT_EQ(DocRun.TemplatePass, 2);
  ASSERT_EQ(desk_.urls.size(), 2u);
  EXPECT_EQ(desk_.urls[0], "mailto:anna@example.com?Subject=First&Body=For%20Anna%20Berg%0D%0A");
  EXPECT_EQ(desk_.urls[1], "mailto:bo@example.org?Subject=Second&Body=For%20Anna%20Berg%0D%0A");
  EXPECT_EQ(Records.CardRec.CardId.str(), "P100");
  // Without targets: one pass.
  desk_.urls.clear();
  // The pass number must start again at 1; left at 2 from the run before, it would describe a pass
  // this template does not have.
  Run({"For ~D"});
  EXPECT_EQ(DocRun.TemplatePass, 1);
  EXPECT_TRUE(desk_.urls.empty());
}

TEST_F(DocumentDriverTest, EmailThenPrinter) {
  platform::Printer()->SetOutputFile((dir_ / "PASS2.PDF").string());
  // PRINTER in place of a file name selects the printer. The single link below shows that the
  // print pass does not send the e-mail a second time, and Destination is left at 2, the printer.
  Run({"|E-MAIL-TO(~j;Statement)", "|TO-FILE(PRINTER)", "Dear ~D"});
  EXPECT_EQ(DocRun.TemplatePass, 2);
  ASSERT_EQ(desk_.urls.size(), 1u);
  EXPECT_EQ(desk_.urls[0], "mailto:anna@example.com?Subject=Statement&Body=Dear%20Anna%20Berg%0D%0A");
  EXPECT_TRUE(platform::Printer()->Printing());
  EXPECT_EQ(Records.ProjReportParams.Destination, 2);
  platform::Printer()->EndDoc();
}

TEST_F(DocumentDriverTest, ALongBodyIsCutAtALineEnd) {
  Lines templ = {"|E-MAIL-TO(~j;Long)"};
  // Each line is 80 letters plus two characters for the line end, 82 in all. 97 lines make 7954
  // characters and a 98th would pass 8000. The limit counts the text before encoding: in the link
  // the same lines take 86 characters each, 8342 together.
  for (int i = 0; i < 244; ++i) templ.push_back(std::string(80, char('a' + i % 26)));
  Run(templ);
  ASSERT_EQ(desk_.urls.size(), 1u);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_NE(dialogs_[0].find(GetText(2803)), std::string::npos);
  // 97 lines of 82 characters fit into 8000.
  const std::string& url = desk_.urls[0];
  size_t lineEnds = 0;
  for (size_t at = url.find("%0D%0A"); at != std::string::npos; at = url.find("%0D%0A", at + 1)) ++lineEnds;
  EXPECT_EQ(lineEnds, 97u);
  EXPECT_EQ(url.substr(url.size() - 6), "%0D%0A");
}

TEST_F(DocumentDriverTest, FileTargetIsWrittenWholeInTheDataDirectory) {
  // The old content is longer than the new on purpose: writing over it without shortening the file
  // would leave its tail behind.
  test::WriteFile(dir_ / "OUT.TXT", "an old and much longer content of the file");
  Run({"|TO-FILE(out.txt)", "Dear ~D", "bye"});
  // The name typed in small letters reaches the file OUT.TXT in capitals. Lines end in CR LF, and
  // a form feed closes the document unless the template has the NOFF directive.
  EXPECT_EQ(test::ReadFile(dir_ / "OUT.TXT"), "Dear Anna Berg\r\nbye\r\n\f");
  EXPECT_FALSE(ReportTextFile.IsOpen());
  // No file with a tilde in its name may be left in the directory after the target has been
  // written.
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos) << entry.path();
  // Without a form feed at the end.
  Run({"|TO-FILE(OUT.TXT)", "|NOFF", "x"});
  EXPECT_EQ(test::ReadFile(dir_ / "OUT.TXT"), "x\r\n");
}

// The user's FOOTER and HEADER2 blocks are erased whatever the case of
// their names; other users' blocks and the user's other files are kept.
TEST_F(DocumentDriverTest, ClearingTheBlocksErasesOnlyTheUsersFooterAndHeader) {
  State.CurrentUserInitials = "ABC";
  // The user's initials are the file extension. Each name that must survive differs in one
  // respect: other initials, another block name, or no extension at all.
  for (const char* name : {"FOOTER.ABC", "header2.abc", "HEADER2.XYZ", "NEWDAY.ABC", "FOOTER"})
    test::WriteFile(dir_ / name, "block");
  DeleteDocumentTempFiles();
  for (const char* name : {"FOOTER.ABC", "header2.abc"}) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
  for (const char* name : {"HEADER2.XYZ", "NEWDAY.ABC", "FOOTER"}) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
}

TEST_F(DocumentDriverTest, LetterMergeFillsTheClipboardBufferUpToWholeLines) {
  // With this flag set the lines go to ClipboardText, and List stays empty.
  DocRun.LetterMergeRun = true;
  Run({"Dear ~D", "line two", "last"});
  EXPECT_EQ(DocRun.ClipboardText, "Dear Anna Berg\r\nline two\r\nlast\r\n");
  EXPECT_TRUE(DocRun.List.empty());
  // A letter longer than the buffer: whole lines up to the last that fits,
  // and the user is told.
  DocRun.ClipboardText.clear();
  Lines big;
  for (int i = 0; i < 200; ++i) big.push_back(std::string(48, char('a' + i % 26)));
  Run(big);
  const std::string held = DocRun.ClipboardText;
  // Each line takes 48 letters plus a two-character line end. 163 lines make 8150 characters; the
  // 164th would bring it to 8200 and is left out whole.
  EXPECT_EQ(held.size(), 8150u);  // 163 lines of 50
  EXPECT_EQ(held.substr(held.size() - 2), "\r\n");
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_NE(dialogs_[0].find(GetText(2801)), std::string::npos);
}

TEST_F(DocumentDriverTest, PageHeaderBlockGoesToTheHeadFootFileEveryPage) {
  test::WriteFile(dir_ / "HEADER2.ABC", test::TemplateText({"Statement ~A", "|TOP 5", "page ~1"}));
  // Two calls stand for two pages. The second must add to the file, not replace it, and each block
  // ends with a blank line.
  ExpandPageHeaderBlock();
  ExpandPageHeaderBlock();
  EXPECT_EQ(test::ReadFile(dir_ / "HEADFOOT.ABC"),
            "Statement P100\r\npage 1\r\n\r\nStatement P100\r\npage 1\r\n\r\n");
  EXPECT_EQ(DocRun.TopMargin, 0);  // only letterheads and pictures act
  EXPECT_FALSE(DocRun.PageHeaderMode);
}

TEST_F(DocumentDriverTest, BillFormatKeepsPrintDirectivesOnlyForThePrinter) {
  // The last line is added without a line end, to check that the reader still delivers it.
  test::WriteFile(dir_ / "BILFMT1.DAB", test::TemplateText({".FONTS 12", "Bill ~A", "~G"}) + "last ~A");
  ASSERT_TRUE(DocRun.Template.Open((dir_ / "BILFMT1.DAB").string()));
  RunBillFormat();
  ASSERT_EQ(DocRun.List.size(), 2u);
  // Each entry of List starts with a 38-character key, so the text is compared from position 38
  // on. The ~G line yields no entry, which leaves two.
  EXPECT_EQ(DocRun.List[0].substr(38), "Bill P100");
  EXPECT_EQ(DocRun.List[1].substr(38), "last P100");
  DocRun.List.clear();
  Records.ProjReportParams.Destination = 2;
  ASSERT_TRUE(DocRun.Template.Open((dir_ / "BILFMT1.DAB").string()));
  // The line count goes back to zero so that the first entry again gets the key ListLineKey(0).
  // The template is opened anew because the first run has read it to its end.
  DocRun.TemplateLineCount = 0;
  RunBillFormat();
  ASSERT_EQ(DocRun.List.size(), 3u);
  EXPECT_EQ(DocRun.List[0], ListLineKey(0) + ".FONTS 12");
}

class BillPostingTest : public DocumentTest {
 protected:
  // Prepares one card with an overdue bill and a month's log with one entry. The card must be
  // filled in before WriteCardSet, since posting changes both the card in memory and the one in
  // the file, and CardBalance reads the file's copy.
  void SetUp() override {
    DocumentTest::SetUp();
    TCardRecord& card = Records.CardRec;
    card.InterestRate = Real48(12);
    card.BillDates[0] = int16_t(State.Today - 100);
    card.BillBalances[0] = Real48(1000);
    card.Balance = Real48(1000);
    // With CardExtraIsCustomer switched on below, this value is the uplift percentage.
    card.ExtraValue1 = Real48(10);
    test::WriteCardSet(dir_.path(), "PROJ", {card});
    Cards.CardFileKind = kProjectCards;
    AssignCardFiles();
    Cards.CurrentCardNum = 1;
    MainConfig.InterestFreeDays = 30;
    Records.ProjReportParams.StatementDate = int16_t(State.Today);
    Records.ProjReportParams.ReportType = 0;
    DocRun.PostingMonthDay = State.Today;
    DocRun.BillPeriodBegin = int16_t(State.Today - 20);
    DocRun.InterestText = "Interest on overdue balance";
    DocRun.UpliftText = "Uplift";
    Switches.CardExtraIsCustomer = true;
    Tables.ListingTotals[0] = Real48(300);
    log_ = LogFilePath(dir_.str(), 2024, 3);
    // An entry already in the month's log.
    TEventRecord earlier;
    ClearEventRecord(earlier);
    earlier.BeginDate = earlier.EndDate = int16_t(State.Today - 3);
    int32_t n = 0;
    ASSERT_TRUE(AppendCalRecordFrom(log_, earlier, "T", n).ok());
    // The first entry gets number 1 because record 0 is the log's header.
    ASSERT_EQ(n, 1);
  }
  // Reads the card back from its file rather than from memory, so a posting that changed only
  // Records.CardRec would be noticed.
  double CardBalance() {
    TCardRecord card;
    EXPECT_TRUE(ReadCardInto(1, card, "T").ok());
    return card.Balance.value();
  }
  std::string log_;
};

// Interest: 12 % a year on 1000 for 70 days (100 days since the bill, 30
// free) = 23.01; uplift 10 % of the fees of 300 = 30.
TEST_F(BillPostingTest, InterestAndUpliftArePostedWithTheirIndexEntries) {
  const Lines lines = Run({"|IF-INT", "Interest    ~*%", "|ENDIF|", "|IF-UPL", "Uplift", "|ENDIF|", "Due ~8"});
  // The total includes both charges: 1000 + 300 + 23.01 + 30 = 1353.01. The interest rests on a
  // 365-day year, although 2024 has 366 days: 1000 x 0.12 x 70 / 365 = 23.01.
  EXPECT_EQ(lines, (Lines{"Interest    12.00%", "Uplift", "Due    1353.01 "}));
  EXPECT_DOUBLE_EQ(DocRun.InterestAmount, 23.01);
  EXPECT_DOUBLE_EQ(DocRun.UpliftAmount, 30);
  int32_t count = 0;
  ASSERT_TRUE(CalRecordCount(log_, count).ok());
  ASSERT_EQ(count, 4);  // the header, the earlier entry and the two postings
  TEventRecord interest, uplift;
  ASSERT_TRUE(ReadRecordAt(log_, 2, "T", interest));
  ASSERT_TRUE(ReadRecordAt(log_, 3, "T", uplift));
  // 23.01 has no exact form in a Real48, so it is compared with a tolerance; 30 is exact.
  EXPECT_NEAR(interest.Amount.value(), 23.01, 1e-6);
  EXPECT_EQ(interest.Description[0].str(), "Interest on overdue balance");
  EXPECT_EQ(interest.ProjectNum.str(), "P100");
  EXPECT_EQ(interest.EventType, EventTypeLetter(etTime));  // the fees type, as retainer charges
  EXPECT_EQ(interest.AutoCharge, 1);
  EXPECT_EQ(interest.Billed, 1);
  EXPECT_EQ(interest.BeginDate, DocRun.BillPeriodBegin);
  EXPECT_DOUBLE_EQ(uplift.Amount.value(), 30);
  // Each entry in its own index slot; the earlier entry's slot unchanged.
  TCalIndexRecord block;
  ASSERT_TRUE(ReadCalIndexInto(CalCompanionPath(log_, "DAI"), 0, block, "T").ok());
  EXPECT_EQ(block.StartDays[size_t(CalIndexSlot(1))], State.Today - 3);
  EXPECT_EQ(block.StartDays[size_t(CalIndexSlot(2))], DocRun.BillPeriodBegin);
  EXPECT_EQ(block.StartDays[size_t(CalIndexSlot(3))], DocRun.BillPeriodBegin);
  // Posting adds just the two charges to the balance, 1000 + 23.01 + 30. The fees of 300 are part
  // of the amount due above but not of this sum.
  EXPECT_NEAR(CardBalance(), 1053.01, 1e-6);
  EXPECT_NEAR(Records.CardRec.Balance.value(), 1053.01, 1e-6);
}

// The same bill or invoice made again posts its interest and uplift again,
// taking back what the earlier run posted: one live entry of each, and the
// card's balance as after the first run.
TEST_F(BillPostingTest, MadeAgainTheChargesArePostedOnce) {
  // Both report types work on the same card and log, with no new set-up in between. The second
  // type must therefore also take back what the first one posted.
  for (int type : {3, 0}) {
    SCOPED_TRACE(type);
    Records.ProjReportParams.ReportType = uint8_t(type);
    for (int run = 0; run < 2; ++run) {
      // Clearing the list and the flags makes DocRun forget the earlier run, so its postings have
      // to be found again from what is stored on disk.
      DocRun.PostedCharges.clear();
      DocRun.InterestPosted = DocRun.UpliftPosted = false;
      (void)Run({"|IF-INT", "Interest", "|ENDIF|", "|IF-UPL", "Uplift", "|ENDIF|"});
    }
    int live = 0;
    double posted = 0;
    int32_t count = 0;
    ASSERT_TRUE(CalRecordCount(log_, count).ok());
    for (int32_t n = 1; n < count; ++n) {
      TEventRecord e;
      ASSERT_TRUE(ReadRecordAt(log_, n, "T", e));
      // Entries the program did not charge itself, such as the one from SetUp, and entries marked
      // as deleted do not count. Starting at 1 skips the header record.
      if (e.AutoCharge == 0 || e.Deleted != 0) continue;
      ++live;
      posted += e.Amount.value();
    }
    EXPECT_EQ(live, 2);
    EXPECT_NEAR(posted, 23.01 + 30, 1e-6);
    // Four runs in all, yet the balance is 1053.01: a charge taken back must also come off the
    // card.
    EXPECT_NEAR(CardBalance(), 1000 + posted, 1e-6);
  }
}

TEST_F(BillPostingTest, APreInvoiceShowsTheInterestAndWritesNothing) {
  Records.ProjReportParams.BillMode = 1;
  const std::string before = test::ReadFile(log_);
  // The total counts the interest even though it is not posted: 1000 + 300 + 23.01 = 1323.01. The
  // template has no IF-UPL block, and the uplift of 30 is not in the sum.
  EXPECT_EQ(Run({"|IF-INT", "Interest ~8", "|ENDIF|"}), (Lines{"Interest    1323.01 "}));
  EXPECT_EQ(test::ReadFile(log_), before);
  EXPECT_DOUBLE_EQ(CardBalance(), 1000);
}

TEST_F(BillPostingTest, NoInterestWithinTheFreeDaysOrWithoutARate) {
  // A bill exactly 30 days old is the edge case: all its days are free, so no interest is due and
  // the block is dropped. The line "z" shows that the rest of the template still runs.
  Records.CardRec.BillDates[0] = int16_t(State.Today - 30);
  EXPECT_EQ(Run({"|IF-INT", "Interest", "|ENDIF|", "z"}), (Lines{"z"}));
  // The bill is made overdue again so that the zero rate alone is the reason for there being no
  // interest.
  Records.CardRec.BillDates[0] = int16_t(State.Today - 100);
  Records.CardRec.InterestRate = Real48(0);
  EXPECT_EQ(Run({"|IF-INT", "Interest", "|ENDIF|", "z"}), (Lines{"z"}));
  Switches.CardExtraIsCustomer = false;
  EXPECT_EQ(Run({"|IF-UPL", "Uplift", "|ENDIF|", "z"}), (Lines{"z"}));
  int32_t count = 0;
  ASSERT_TRUE(CalRecordCount(log_, count).ok());
  // The header and the entry from SetUp: none of the three runs has added a record.
  EXPECT_EQ(count, 2);
  EXPECT_DOUBLE_EQ(CardBalance(), 1000);
}

}  // namespace
}  // namespace calvenor
