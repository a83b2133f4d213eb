/*
 * Carries out the commands of a document template, the lines that start with "|", while a document
 * run reads through it. A command's name is gathered character by character until it matches the
 * table; its handler then reads the rest of the line, and for block commands the lines after it,
 * from the same template stream. Results go mostly into the shared run state: layout, texts,
 * targets, sort order and condition flags. A failed condition reads on past the next "|ENDIF|", so
 * the commands in between do not run. Testing for interest or uplift also posts the charge, to the
 * month's log and the card's balance, before the lines it guards are reached.
 */
#include "cards/templcmd.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cards/docrun.h"
#include "cards/projtrans.h"
#include "cards/templfield.h"
#include "core/accounts.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/macrotext.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/billing.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/station.h"
#include "reports/huntparams.h"
#include "reports/reportfile.h"

namespace calvenor {

namespace {

using platform::Printer;

// ---------------------------------------------------------------------------
// Reading the template

// The rest of the command line, without its CR (consumed) and line feeds.
std::string ReadCommandRest(TDocumentRun& run) {
  std::string rest;
  char c = 0;
  while (run.Template.Get(c)) {
    if (c == '\r') break;
    if (c == '\n') continue;
    // Characters beyond the limit are still read, only not kept, so the template stands at the
    // start of the next line whatever the length.
    if (rest.size() < kOutputLineMax) rest += c;
  }
  return rest;
}

// One template line (at most 254 characters, printable ones kept when
// `printableOnly`); a leading LF is dropped and an empty line is one blank.
// False at the end of the template, with `line` "|ENDIF|".
bool ReadTemplateLine(TDocumentRun& run, std::string& line, bool printableOnly = false) {
  line.clear();
  char c = 0;
  bool any = false;
  while (run.Template.Get(c)) {
    // Tells an empty line, which becomes one blank, from the end of the template, where no
    // character came at all.
    any = true;
    if (c == '\r') break;
    // The CR ends a line, so the LF of a CR LF pair turns up as the first character of the next
    // one.
    if (c == '\n' && line.empty()) continue;
    if (printableOnly && (uint8_t(c) < 32 || uint8_t(c) > 126)) continue;
    if (line.size() < kOutputLineMax) line += c;
  }
  if (!any) {
    line = "|ENDIF|";
    return false;
  }
  if (line.empty()) line = " ";
  return true;
}

// Passes over the lines of a failed condition up to and including the next
// "|ENDIF|" line (blanks around it allowed), or to the end.
void SkipToEndIf(TDocumentRun& run) {
  // Conditions do not nest: the first "|ENDIF|" ends the skipping, even when another condition
  // started among the skipped lines. That line is used up here, so kEndIf does not run for a
  // failed condition.
  std::string line;
  while (ReadTemplateLine(run, line)) {
    if (TrimStr(line) == "|ENDIF|") return;
  }
}

std::string TrimTrailing(std::string s, char c) {
  while (!s.empty() && s.back() == c) s.pop_back();
  return s;
}

// The text after the first "=" (all of it when there is none).
std::string AfterEquals(std::string_view s) {
  const size_t eq = s.find('=');
  return std::string(eq == std::string_view::npos ? s : s.substr(eq + 1));
}

// The parameter of a target line: the text after the first "(", trimmed,
// without trailing characters that are neither letters nor digits.
std::string TargetParameter(std::string_view rest, bool& found) {
  // For "(SCREEN)|" the trailing "|" and ")" go and "SCREEN" is left. `found` tells a line without
  // a bracket from one with an empty parameter.
  const size_t open = rest.find('(');
  found = open != std::string_view::npos;
  if (!found) return {};
  std::string p = TrimStr(rest.substr(open + 1));
  while (!p.empty() && !std::isalnum(uint8_t(p.back()))) p.pop_back();
  return p;
}

// Gives at least one field, even for an empty text, so callers may read f[0] unchecked. "a;;b"
// gives "a", "" and "b".
std::vector<std::string> SplitFields(std::string_view s) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t semi = s.find(';', start);
    fields.emplace_back(s.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  return fields;
}

// May be called by each command that needs the printer: once the document is under way it returns
// at once, and the font is fixed only when the document starts here.
bool StartPrinterDocument() {
  platform::TPrinter* printer = Printer();
  if (printer->Printing()) return true;
  if (!printer->BeginDoc()) return false;
  FixPrinterFont(printer);
  return true;
}

// Reopens the run's output file on `path`, rewritten.
void ReopenReportFile(const std::string& path) {
  if (ReportTextFile.IsOpen()) (void)ReportTextFile.Close();
  const platform::IoStatus st = ReportTextFile.Open(path, true);
  // A failure is reported but not returned, so the command that asked for the file goes on as
  // usual.
  if (!st.ok()) ReportIOError(st, "TOFILE1");
}

// ---------------------------------------------------------------------------
// The commands

void SetNumber(int& field, std::string_view rest, int32_t limit, bool onlyWithDigit) {
  const int32_t n = CommandNumber(rest, limit);
  if (n < 0) {
    // CommandNumber gives -1 for a text without digits. The field then becomes 0, except for the
    // top margin, which asks to keep its value.
    if (!onlyWithDigit) field = 0;
    return;
  }
  field = int(n);
}

// Uses up two template lines, the options and the layout below them, and sets everything
// ProjectTransactions is to work with before calling it.
void TransCommand(TDocumentRun& run) {
  const std::string options = ReadCommandRest(run);
  run.TransactionTypes = TransactionTypeMask(options);
  run.TransactionOptionC = options.find('C') != std::string::npos;
  std::string layout;
  (void)ReadTemplateLine(run, layout, true);
  run.TransactionLayout = layout;
  if (!run.TransactionOptionC) {
    // Looks for the description mark, "~" followed by 1, 7, A or a. Columns count from 1 and the
    // width reaches to the next "~": a mark at index 5 with the next at 17 gives column 6 and
    // width 12. Without a next mark the width is 37. The loop runs on, so the last description
    // mark in the layout decides.
    for (size_t i = 0; i + 1 < layout.size(); ++i) {
      if (layout[i] != '~') continue;
      const char code = layout[i + 1];
      if (code != '1' && code != '7' && code != 'A' && code != 'a') continue;
      run.DescriptionColumn = int(i) + 1;
      run.DescriptionIndent = int(i) + 1;
      const size_t next = layout.find('~', i + 1);
      run.DescriptionWidth = next == std::string::npos ? 37 : int(next - i);
      run.DescriptionIsText = code == '1';
    }
  }
  // Raised on both sides of the call, so the base in use during it differs from the one before and
  // the one after.
  run.LineKeyBase += 1000;
  FormEntries.ProjectTransactions();
  run.LineKeyBase += 1000;
}

void PageMCommand(TDocumentRun& run, std::string_view rest) {
  // For "=2x5|" the end mark goes, the text after "=" is taken and put in capitals, and "2X5"
  // splits into 2 across and 5 down. A text that gives no two numbers leaves the earlier sizes in
  // place, and the command still moves on to the next label.
  std::string s = TrimTrailing(TrimStr(rest), '|');
  s = UpperCaseStr(TrimStr(AfterEquals(TrimStr(s))));
  const size_t x = s.find('X', 1);
  if (x != std::string::npos && x + 1 < s.size()) {
    const std::string across = TrimStr(s.substr(0, x));
    const std::string down = TrimStr(s.substr(x + 1));
    if (IsNumberText(across, false) && IsNumberText(down, false)) {
      // Clamped before the cast, since a real number outside the range of int has no defined
      // result there.
      run.LabelsAcross = int(std::clamp(ParseReal(across), -32768.0, 32767.0));
      run.LabelsDown = int(std::clamp(ParseReal(down), -32768.0, 32767.0));
    }
  }
  if (run.LabelsAcross > 0 && run.LabelsDown > 0) {
    ++run.LabelCounter;
    // Counts the labels of a page from 1 and starts again after the last: with 2 across and 5
    // down, 10 is followed by 1. The count does not go past 98 in any case.
    if (run.LabelCounter > 98 || run.LabelCounter > run.LabelsAcross * run.LabelsDown) run.LabelCounter = 1;
    // Whole-number division gives the label's row, so labels side by side start on the same line.
    // With 2 across, 5 down and 60 lines a page, a label takes 12 lines, and label 3 starts at (3
    // - 1) / 2 * 12 = 12.
    run.PrintLineNo = ((run.LabelCounter - 1) / run.LabelsAcross) * (run.LinesPerPage / run.LabelsDown);
  }
}

// For ="Courier[B]"| the closing marks go first, "[B]" turns bold on and is cut off, and the text
// after the opening quote, Courier, becomes the font name.
void FontNameCommand(std::string_view rest) {
  std::string s = TrimStr(rest);
  while (!s.empty() && (s.back() == '|' || s.back() == '"')) s.pop_back();
  s = TrimStr(s);
  platform::TFont* font = Printer()->Canvas()->Font();
  std::string name = s;
  if (s.find("[B]") != std::string::npos) {
    font->SetStyle(font->Style() | platform::fsBold);
    name = s.substr(0, s.find('['));
  }
  // The name is set only in a printing run, and always with fixed pitch, since the layouts count
  // in character columns.
  if (!name.empty() && PrintingRun()) {
    const size_t q = name.find('"');
    if (q != std::string::npos) name = name.substr(q + 1);
    font->SetName(name);
    font->SetPitch(platform::fpFixed);
  }
}

void Header1Command(TDocumentRun& run) {
  (void)ReadCommandRest(run);
  if (!PrintingRun()) return;  // the block's lines stay ordinary document lines
  (void)StartPrinterDocument();
  std::string line;
  while (ReadTemplateLine(run, line)) {
    // The end mark may be in small letters but must stand alone, without blanks around it.
    // Commands inside the block do not run: PrintTemplateLine passes over lines that start with
    // "|".
    if (UpperCaseStr(line) == "|ENDHEADER1|") return;
    PrintTemplateLine(line);
  }
}

// With `append` the blocks of several commands add up in one file, as for HEADER2; the footer and
// new-day blocks are written without it.
void WriteBlockFile(std::string_view base, const std::string& content, bool append) {
  const std::string path = DocumentScratchPath(base);
  platform::File file;
  if ((append ? file.OpenAppend(path) : file.Create(path)).ok()) (void)file.Append(content);
  (void)file.Close();
}

void Header2Command(TDocumentRun& run) {
  (void)ReadCommandRest(run);
  std::string block;
  std::string line;
  while (ReadTemplateLine(run, line)) {
    if (UpperCaseStr(line) == "|ENDHEADER2|") break;
    block += line + "\r\n";
    ++run.Header2Present;
  }
  if (!block.empty()) WriteBlockFile("HEADER2", block, true);
}

void BlockCommand(TDocumentRun& run, std::string_view base, int& count) {
  (void)ReadCommandRest(run);
  std::string block;
  std::string line;
  while (ReadTemplateLine(run, line)) {
    // Any line that starts with "|" ends the block and is used up with it, so a command standing
    // there does not run. Reading line[0] needs no check, as ReadTemplateLine gives a blank for an
    // empty line.
    if (line[0] == '|') break;
    block += line + "\r\n";
    ++count;
  }
  WriteBlockFile(base, block, false);
}

void LetterheadCommand(TDocumentRun& run) {
  const std::string rest = ReadCommandRest(run);
  // The rest of the line has been read before this return, so a run that does not print passes
  // over the command without leaving its text in the document.
  if (!PrintingRun()) return;
  PlaceOnPage(rest);
}

// Takes "(address;subject;employees;keys)", of which the fields after the subject may be missing.
// A template may name several targets, and each pass over it serves one of them.
void EmailToCommand(TDocumentRun& run) {
  const std::string rest = ReadCommandRest(run);
  const TCardRecord& card = Records.CardRec;
  // In a batch run the command counts only when an e-mail run was asked for and the card has an
  // address.
  if (State.BatchRunActive && !(run.EmailRunRequested && !card.Email.empty())) return;
  bool found = false;
  const std::string p = TargetParameter(rest, found);
  // An address must have a point, or a "~" as in "~j", and at least one ";" must follow; other
  // texts are passed over and not counted as targets.
  if (!found || p.find(';') == std::string::npos ||
      (p.find('.') == std::string::npos && p.find('~') == std::string::npos))
    return;
  // The first pass counts all targets while serving its own. With three targets, pass 1 adds 3 to
  // the count and takes the first, pass 2 takes the second and pass 3 the third. This needs
  // TargetIndex to start from 0 in each pass. A batch run takes every target it meets.
  if (run.TemplatePass == 1) ++run.TemplatePassCount;
  ++run.TargetIndex;
  if (run.TargetIndex != run.TemplatePass && !State.BatchRunActive) return;
  const std::vector<std::string> f = SplitFields(p);
  std::string address = TrimStr(f[0]).substr(0, 60);
  // "~j" stands for the address on the card. It comes through TargetParameter whole, because it
  // ends in a letter.
  run.EmailAddress = address == "~j" ? card.Email.str().substr(0, 60) : address;
  if (f.size() > 1) run.EmailSubject = f[1].substr(0, 60);
  if (f.size() > 2) {
    HuntParams.Employees.clear();
    HuntParams.Employees = UpperCaseStr(f[2]);
  }
  if (f.size() > 3) run.EmailExtraKeys = f[3].substr(0, 60);
  // Destination 3 is output to a file, here the EMAIL scratch file. It is kept in two records,
  // which must agree.
  Records.ProjReportParams.Destination = 3;
  HuntParams.Destination = 3;
  ReopenReportFile(DocumentScratchPath("EMAIL"));
}

// Shares the counting of targets and passes with EmailToCommand, so both kinds of target in one
// template are numbered in one sequence. Here a batch run makes no exception: only the target of
// the current pass is served.
void ToFileCommand(TDocumentRun& run) {
  const std::string rest = ReadCommandRest(run);
  bool found = false;
  const std::string p = TargetParameter(rest, found);
  if (!found) return;
  if (run.TemplatePass == 1) ++run.TemplatePassCount;
  ++run.TargetIndex;
  if (run.TargetIndex != run.TemplatePass) return;
  const std::vector<std::string> f = SplitFields(p);
  // Put in capitals, so "screen" and "SCREEN" mean the same; a file name goes on to
  // DocumentTargetPath in capitals too.
  const std::string target = UpperCaseStr(TrimStr(f[0]));
  run.EmailAddress = target.substr(0, 60);
  HuntParams.Employees.clear();
  if (f.size() > 1) HuntParams.Employees = UpperCaseStr(f[1]);
  // Any name other than SCREEN (1) and PRINTER (2) is taken as the name of a file (3).
  uint8_t destination = 3;
  if (target == "SCREEN") destination = 1;
  else if (target == "PRINTER") destination = 2;
  Records.ProjReportParams.Destination = destination;
  HuntParams.Destination = destination;
  if (destination == 2) (void)StartPrinterDocument();
  if (destination != 3) return;
  const std::string path = DocumentTargetPath(Paths.DataDir.view(), target);
  if (path.empty()) {
    // Refused: the pass writes nowhere rather than over a file of the
    // program's own.
    ShowDialog(GetText(2800) + " " + target, 0, GetText(29));
    // Back to the screen in both records, which were set to file output above. FileTarget is left
    // untouched, and no file is opened.
    Records.ProjReportParams.Destination = 1;
    HuntParams.Destination = 1;
    return;
  }
  // Written beside the target and put in its place when the pass ends, so
  // the target is never left half written.
  run.FileTarget = path;
  // ReopenReportFile rewrites what it opens, so it is given the temporary name and not the target
  // itself.
  run.FileTargetTemp = platform::ProcessTempPath(path);
  ReopenReportFile(run.FileTargetTemp);
}

void KeysCommand(std::string& keys, std::string_view rest) {
  std::string s = TrimStr(rest);
  // A command without "=" leaves the keys as they were, while "=" with nothing after it empties
  // them.
  if (s.find('=') == std::string::npos) return;
  if (!s.empty() && s.back() == '|') s.pop_back();
  keys = TrimStr(AfterEquals(s)).substr(0, 60);
}

// Reads "(text)|" as the macro text. A second "|" at the end marks a macro for the first pass
// only: "(text)||" loses both bars and the bracket and gives "text", but from pass 2 on it sets
// MacrosSuppressed instead.
void MacroCommand(TDocumentRun& run, std::string_view rest) {
  const size_t open = rest.find('(');
  if (open == std::string_view::npos) return;
  std::string s = TrimStr(rest.substr(open + 1));
  if (!s.empty() && s.back() == '|') s = TrimStr(s.substr(0, s.size() - 1));
  if (!s.empty() && s.back() == '|') {
    s = TrimStr(s.substr(0, s.size() - 1));
    if (run.TemplatePass >= 2) run.MacrosSuppressed = true;
  }
  if (!s.empty() && s.back() == ')') s.pop_back();
  // The flag is not cleared here, so once set it also holds back the macros that follow, with or
  // without the second bar.
  if (run.MacrosSuppressed) return;
  EncodeMacroText(s, run.EmailExtraKeys);
}

// Each entry holds the rank of one sort key, 1 being the first and 0 a key not in use. The newest
// command takes rank 1 and the others move down: from all zeros, sorting by category gives
// {0,0,0,1}, and by date after that {1,0,0,2}.
void SortCommand(TDocumentRun& run, size_t first) {
  std::array<uint8_t, 4>& order = run.ItemSortOrder;
  // The same command given again must not push the other keys further down.
  if (order[first] == 1) return;
  order[first] = 1;
  for (size_t i = 0; i < 4; ++i)
    if (i != first && order[i] != 0) ++order[i];
}

// Loads the card's related account into run.Account for the lines that follow. The mode itself is
// the answer, so once on it also satisfies later tests until "|ENDIF|" clears it.
bool IfAccount(TDocumentRun& run) {
  const TCardRecord& card = Records.CardRec;
  if (!card.RelatedAccount.empty() && card.RelatedAccount[0] != '*') {
    int32_t index = -1;
    // The code is compared again after the lookup, so only an account with exactly the card's code
    // turns the mode on.
    if (FindAccountInto(card.RelatedAccount.view(), run.Account, index, "LPacEx0") &&
        run.Account.Code == card.RelatedAccount)
      run.AccountMode = true;
  }
  return run.AccountMode;
}

// Finds out whether the card has transactions of the given types by calling ProjectTransactions in
// test mode, which answers through TransactionFound. The type mask set here stays in `run`
// afterwards.
bool IfTransactions(TDocumentRun& run, std::string_view rest) {
  const std::string types = AfterEquals(rest).substr(0, 99);
  run.TransactionFound = false;
  run.TransactionTypes = TransactionTypeMask(types);
  run.TransactionTestOnly = true;
  FormEntries.ProjectTransactions();
  // Must be off again before the next |TRANS= command, which makes the same call for the real
  // listing.
  run.TransactionTestOnly = false;
  const bool found = run.TransactionFound;
  run.TransactionFound = false;
  return found;
}

// Testing the condition also posts the interest, so the text for the entry must have been set by
// an |INT command further up. The flag stays on until "|ENDIF|" clears it.
bool IfInterest(TDocumentRun& run) {
  const TCardRecord& card = Records.CardRec;
  const int h = run.BillHistoryIndex;
  const int32_t billDate = card.BillDates[size_t(h)];
  // The days past the free period: a bill 44 days old with 14 free days gives 30. Zero or less
  // means that no interest is due yet.
  const long d = long(Records.ProjReportParams.StatementDate) - (long(billDate) + MainConfig.InterestFreeDays);
  const double u = card.BillBalances[size_t(h)].value() - Tables.ListingTotals[2].value();
  if (card.InterestRate.value() != 0 && d > 0 && billDate > 0 && u > 0) {
    // The rate is a yearly percentage, hence 365 * 100 = 36500. A rate of 8, 30 days and 1000 open
    // give 8 * 30 * 1000 / 36500, about 6.575, before CutToCents.
    run.InterestAmount = CutToCents(card.InterestRate.value() * double(d) * u / 36500.0);
    PostBillCharge(run.InterestAmount, run.InterestText, "IFINT");
    // Set whatever PostBillCharge did, as it returns nothing. A pre-invoice, for which nothing is
    // posted, thus still prints the lines of the condition.
    run.InterestPosted = true;
  }
  return run.InterestPosted;
}

// Works as IfInterest does: the test posts the charge, with the text of an earlier |UPL command,
// and the flag stays on until "|ENDIF|".
bool IfUplift(TDocumentRun& run) {
  const TCardRecord& card = Records.CardRec;
  if (card.ExtraValue1.value() != 0 && Switches.CardExtraIsCustomer) {
    // The card's value is a percentage: 10 on a total of 2500 gives 250.
    run.UpliftAmount = card.ExtraValue1.value() * 0.01 * Tables.ListingTotals[0].value();
    PostBillCharge(run.UpliftAmount, run.UpliftText, "IFUPL");
    run.UpliftPosted = true;
  }
  return run.UpliftPosted;
}

bool IfTotal(std::string_view rest) {
  // Compared in whole cents: sums of stored amounts carry traces below them.
  const double cents = std::round(NewBillBalance() * 100.0);
  // With ">" the condition holds for a positive total, in any other form for zero or less, so
  // exactly one of the two forms holds. A total of 0.004 rounds to 0 cents and counts as zero.
  return rest.find('>') != std::string_view::npos ? cents > 0 : cents <= 0;
}

// Whether the initials the command names (after "=" when it has one) are
// `responsible`, the card's responsible employee.
bool IfResponsible(std::string_view rest, std::string_view responsible) {
  const std::string s = TrimTrailing(TrimStr(rest), '|');
  // Only the first three characters count, and the comparison is exact, capitals and blanks
  // included.
  const std::string initials = (s.find('=') == std::string::npos ? s : AfterEquals(s)).substr(0, 3);
  return responsible == initials;
}

enum class Cmd {
  kTrans, kTop, kLef, kLines, kLineHe, kFontSi, kPageM, kFontNa, kNoff, kNopb, kLprf, kHeader1, kHeader2, kFoo,
  kNewd, kLet, kPla, kEmailTo, kToFile, kEmailSend, kEmailPre, kMacro, kSortCat, kSortDate, kCatS, kIfAcc, kIfTra,
  kIfInt, kIfUpl, kRet, kInt, kUpl, kIfRet, kIfCon, kIfFix, kIfEma, kIfTax, kIfTot, kIfRes, kEndIf,
};

struct TCommandName {
  std::string_view Name;
  Cmd Command;
};

// A name is matched as soon as its last character is read, so no name may be the beginning of
// another: an entry "|LINE" would hide both "|LINES" and "|LINEHE". What follows the match, such
// as the end of a longer spelling, is read as the rest of the command.
constexpr TCommandName kCommands[] = {
    {"|TRANS=", Cmd::kTrans},          {"|TOP", Cmd::kTop},           {"|LEF", Cmd::kLef},
    {"|LINES", Cmd::kLines},           {"|LINEHE", Cmd::kLineHe},     {"|FONTSI", Cmd::kFontSi},
    {"|PAGE-M", Cmd::kPageM},          {"|FONTNA", Cmd::kFontNa},     {"|NOFF", Cmd::kNoff},
    {"|NOPB", Cmd::kNopb},             {"|LPRF", Cmd::kLprf},         {"|HEADER1", Cmd::kHeader1},
    {"|HEADER2", Cmd::kHeader2},       {"|FOO", Cmd::kFoo},           {"|NEWD", Cmd::kNewd},
    {"|LET", Cmd::kLet},               {"|PLA", Cmd::kPla},           {"|E-MAIL-TO", Cmd::kEmailTo},
    {"|TO-FILE", Cmd::kToFile},        {"|E-MAIL-SEND", Cmd::kEmailSend}, {"|E-MAIL-PRE", Cmd::kEmailPre},
    {"|MACRO", Cmd::kMacro},           {"|SORT-BY-CAT", Cmd::kSortCat}, {"|SORT-BY-DATE", Cmd::kSortDate},
    {"|CAT-S", Cmd::kCatS},            {"|IF-ACC", Cmd::kIfAcc},      {"|IF-TRA", Cmd::kIfTra},
    {"|IF-INT", Cmd::kIfInt},          {"|IF-UPL", Cmd::kIfUpl},      {"|RET", Cmd::kRet},
    {"|INT", Cmd::kInt},               {"|UPL", Cmd::kUpl},           {"|IF-RET", Cmd::kIfRet},
    {"|IF-CON", Cmd::kIfCon},          {"|IF-FIX", Cmd::kIfFix},      {"|IF-EMA", Cmd::kIfEma},
    {"|IF-TAX", Cmd::kIfTax},          {"|IF-TOT", Cmd::kIfTot},      {"|IF-RES", Cmd::kIfRes},
    {"|ENDIF", Cmd::kEndIf},
};

// Runs a condition: when it fails, the lines up to the next "|ENDIF|" are
// passed over.
void Condition(TDocumentRun& run, bool holds) {
  // `holds` is worked out before the call, with any charge it posts. When it is true nothing is
  // skipped, and the lines are read as ordinary ones up to the "|ENDIF|" command.
  if (!holds) SkipToEndIf(run);
}

void RunCommand(TDocumentRun& run, Cmd cmd) {
  const TCardRecord& card = Records.CardRec;
  // These commands read their own line, some also the lines below it, so they must be served
  // before the shared read further down, which would take their text away.
  switch (cmd) {
    case Cmd::kTrans: TransCommand(run); return;
    case Cmd::kHeader1: Header1Command(run); return;
    case Cmd::kHeader2: Header2Command(run); return;
    case Cmd::kFoo: BlockCommand(run, "FOOTER", run.FooterPresent); return;
    case Cmd::kNewd: BlockCommand(run, "NEWDAY", run.NewDayPresent); return;
    case Cmd::kLet:
    case Cmd::kPla: LetterheadCommand(run); return;
    case Cmd::kEmailTo: EmailToCommand(run); return;
    case Cmd::kToFile: ToFileCommand(run); return;
    default: break;
  }
  // Read for commands without a parameter too, so that the remainder of their line does not end up
  // in the document.
  const std::string rest = ReadCommandRest(run);
  switch (cmd) {
    case Cmd::kTop: SetNumber(run.TopMargin, rest, 32767, true); break;
    case Cmd::kLef: SetNumber(run.LeftMargin, rest, 32767, false); break;
    case Cmd::kLines: SetNumber(run.LinesPerPage, rest, 255, false); break;
    case Cmd::kLineHe: SetNumber(run.LineHeight, rest, 32767, false); break;
    case Cmd::kFontSi:
      // A command without digits gives -1, which becomes size 0.
      if (PrintingRun()) Printer()->Canvas()->Font()->SetSize(int(std::max<int32_t>(CommandNumber(rest, 32767), 0)));
      break;
    case Cmd::kPageM: PageMCommand(run, rest); break;
    case Cmd::kFontNa: FontNameCommand(rest); break;
    case Cmd::kNoff: run.FormFeedAtEnd = false; break;
    case Cmd::kNopb: run.PageBreaks = false; break;
    case Cmd::kLprf: run.ColumnMode = true; break;
    case Cmd::kEmailSend: KeysCommand(run.EmailSendKeys, rest); break;
    case Cmd::kEmailPre: KeysCommand(run.EmailPreKeys, rest); break;
    case Cmd::kMacro: MacroCommand(run, rest); break;
    // The second argument is the place of the key in ItemSortOrder: 3 for the category, 0 for the
    // date.
    case Cmd::kSortCat: SortCommand(run, 3); break;
    case Cmd::kSortDate: SortCommand(run, 0); break;
    case Cmd::kCatS: run.CategorySubtotals = true; break;
    case Cmd::kIfAcc: Condition(run, IfAccount(run)); break;
    case Cmd::kIfTra: Condition(run, IfTransactions(run, rest)); break;
    case Cmd::kIfInt: Condition(run, IfInterest(run)); break;
    case Cmd::kIfUpl: Condition(run, IfUplift(run)); break;
    case Cmd::kRet: run.RetainerText = AfterEquals(rest).substr(0, 99); break;
    // Only stored here; the interest condition uses it when it posts, so this command must stand
    // above that condition.
    case Cmd::kInt: run.InterestText = AfterEquals(rest).substr(0, 99); break;
    case Cmd::kUpl: run.UpliftText = AfterEquals(rest).substr(0, 99); break;
    case Cmd::kIfRet: Condition(run, card.Retainer.value() != 0); break;
    case Cmd::kIfCon: Condition(run, card.ContingentPercent.value() != 0); break;
    case Cmd::kIfFix: Condition(run, card.FixedFee.value() != 0); break;
    case Cmd::kIfEma: Condition(run, !card.Email.empty()); break;
    case Cmd::kIfTax: Condition(run, MainConfig.TaxRate.value() != 0); break;
    case Cmd::kIfTot: Condition(run, IfTotal(rest)); break;
    case Cmd::kIfRes: Condition(run, IfResponsible(rest, Records.CardRec.RespEmployee.view())); break;
    case Cmd::kEndIf:
      // The three conditions return these flags as their answer, so they are cleared here lest a
      // later condition find them still on.
      run.AccountMode = false;
      run.InterestPosted = false;
      run.UpliftPosted = false;
      break;
    default: break;
  }
}

// Expects both texts in capitals. A name that is nothing but the extension does not count.
bool HasExtension(const std::string& upperName, std::string_view ext) {
  return upperName.size() > ext.size() && upperName.compare(upperName.size() - ext.size(), ext.size(), ext) == 0;
}

}  // namespace

// Gathers the digits wherever they stand and passes over everything else, signs and points
// included: "=12|" gives 12 and "1,5" gives 15. Without any digit the result is -1, which callers
// can tell from a written 0.
int32_t CommandNumber(std::string_view text, int32_t limit) {
  int64_t n = 0;
  int digits = 0;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    // Twelve digits fit easily into 64 bits, so the number cannot overflow before it is held to
    // `limit`.
    if (digits == 12) break;
    n = n * 10 + (c - '0');
    ++digits;
  }
  if (digits == 0) return -1;
  return int32_t(std::min<int64_t>(n, limit));
}

// A type is chosen when the first letter of its name occurs anywhere in the text, in the same
// case. Its bit is its place in the list, not its type number: type 11 is third among the log
// types and gives bit 2, a mask of 4. The same bit means another type outside log mode, so a mask
// is good only for the mode it was made in.
uint8_t TransactionTypeMask(std::string_view text) {
  static constexpr int kLogTypes[] = {9, 10, 11, 14, 13, 16};
  static constexpr int kScheduleTypes[] = {4, 5, 1, 6, 7, 2, 3};
  uint8_t mask = 0;
  auto test = [&](int type, int bit) {
    // A type without a name is passed over, as it has no first letter to look for.
    const std::string_view name = EventTypeNameText(type);
    if (!name.empty() && text.find(name[0]) != std::string_view::npos) mask = uint8_t(mask | (1 << bit));
  };
  if (State.LogMode) {
    for (int i = 0; i < 6; ++i) test(kLogTypes[i], i);
  } else {
    for (int i = 0; i < 7; ++i) test(kScheduleTypes[i], i);
  }
  return mask;
}

// Called when the "|" that opens the command has already been read, hence the name that starts
// with it. Matching is exact, so small letters or blanks in a name prevent a match; the line of an
// unknown command is read to its CR and has no effect.
void ExpandTemplateCommand() {
  TDocumentRun& run = DocRun;
  std::string name = "|";
  char c = 0;
  while (run.Template.Get(c)) {
    if (c == '\r') break;
    name += c;
    const auto* hit = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [&](const TCommandName& n) { return n.Name == name; });
    if (hit != std::end(kCommands)) {
      RunCommand(run, hit->Command);
      break;
    }
  }
  // The command's line has been read with its CR, so no character of it is left over for the
  // document.
  run.TemplateChar = 0;
}

// Prints only while a printer document is under way. Lines that start with "|" are neither printed
// nor counted.
void PrintTemplateLine(std::string_view line) {
  platform::TPrinter* printer = Printer();
  if (!printer->Printing() || (!line.empty() && line[0] == '|')) return;
  TDocumentRun& run = DocRun;
  printer->Canvas()->TextOut(run.LeftMargin, run.TopMargin + (run.PrintLineNo - 1) * run.LineHeight,
                             std::string(line));
  ++run.PrintLineNo;
}

// Gives the full path of a picture, or an empty text when the name is refused or nothing is found;
// PlaceOnPage then draws nothing.
std::string TemplatePicturePath(std::string_view name) {
  namespace fs = std::filesystem;
  const std::string trimmed = TrimStr(name);
  if (trimmed.empty() || !HasExtension(UpperCaseStr(trimmed), ".BMP")) return {};
  std::string found;
  std::error_code ec;
  const fs::path given = platform::ToOsPath(trimmed);
  if (given.has_parent_path()) {
    // A path: only inside one of the three directories.
    const fs::path full = fs::weakly_canonical(given, ec);
    // Both sides are resolved before they are compared, so ".." and links are followed to the real
    // directory.
    if (ec) return {};
    for (const DirSlot* dir : {&Paths.PictureDir, &Paths.DataDir, &Paths.ProgramDir}) {
      if (dir->empty()) continue;
      const fs::path base = fs::weakly_canonical(platform::ToOsPath(dir->view()), ec);
      // The file must lie directly in the directory, not in one below it. A directory that cannot
      // be resolved is passed over.
      if (!ec && full.parent_path() == base) found = platform::FromOsPath(full);
    }
  } else {
    for (const DirSlot* dir : {&Paths.PictureDir, &Paths.DataDir, &Paths.ProgramDir}) {
      // For a bare name the first hit wins, in the order pictures, data, program.
      if (dir->empty() || !found.empty()) continue;
      found = platform::FindFileNoCase(dir->view(), trimmed);
    }
  }
  if (found.empty()) return {};
  // Looks at the entry itself without following it, so a link found by a bare name is refused just
  // as a directory is.
  const fs::file_status st = fs::symlink_status(platform::ToOsPath(found), ec);
  if (ec || !fs::is_regular_file(st)) return {};
  const auto size = fs::file_size(platform::ToOsPath(found), ec);
  if (ec || int64_t(size) > kMaxPictureBytes) return {};
  return found;
}

// Gives the normalized path a document may be written to, or an empty text, on which ToFileCommand
// falls back to the screen.
std::string DocumentTargetPath(std::string_view dataDir, std::string_view name) {
  namespace fs = std::filesystem;
  const std::string trimmed = TrimStr(name);
  if (trimmed.empty()) return {};
  const std::string upper = UpperCaseStr(trimmed);
  for (std::string_view ext : {".DAF", ".DAI", ".DAE", ".DAQ", ".LOK"})
    if (HasExtension(upper, ext)) return {};
  fs::path path = platform::ToOsPath(trimmed);
  // A relative name starts from the data directory, and without one it is refused rather than
  // resolved against the current directory.
  if (path.is_relative()) {
    if (dataDir.empty()) return {};
    path = platform::ToOsPath(dataDir) / path;
  }
  if (!path.has_filename()) return {};
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  // A name that does not exist yet passes, since the document is about to create it; what does
  // exist must be a regular file.
  if (fs::exists(st) && !fs::is_regular_file(st)) return {};
  const fs::file_status dir = fs::status(path.parent_path(), ec);
  // The directory must be there already, as none is created.
  if (!fs::is_directory(dir)) return {};
  return platform::FromOsPath(path.lexically_normal());
}

void PlaceOnPage(std::string_view rest) {
  platform::TPrinter* printer = Printer();
  platform::TFont* font = printer->Canvas()->Font();
  const std::string savedName = font->Name();
  const int savedSize = font->Size();
  // The font belongs to the printer's canvas and is shared with the lines that follow, so every
  // way out below calls this. It gives back name and size and takes bold off.
  auto restore = [&] {
    font->SetName(savedName);
    font->SetSize(savedSize);
    font->SetStyle(platform::TFontStyles(font->Style()) >> platform::fsBold);
  };
  (void)StartPrinterDocument();
  const size_t open = rest.find('(');
  // The bracket needs at least five characters before it, the remainder of the command's name;
  // otherwise nothing is placed.
  if (open == std::string_view::npos || open < 5) {
    restore();
    return;
  }
  // Text: ("text", font, size, x, y)
  const size_t closeQuote = rest.find("\",", open + 2);
  if (open + 1 < rest.size() && closeQuote != std::string_view::npos) {
    const std::string text(rest.substr(open + 2, closeQuote - open - 2));
    std::string_view params = rest.substr(closeQuote + 2);
    // Cuts the next parameter off the front of `params`, so the calls must stand in the order of
    // the parameters. When `end` is missing it takes all that is left, and the parameters after it
    // come out empty.
    auto field = [&](char end) {
      const size_t at = params.find(end);
      std::string f = TrimStr(params.substr(0, at));
      params = at == std::string_view::npos ? std::string_view() : params.substr(at + 1);
      return f;
    };
    std::string fontName = field(',');
    const std::string size = field(',');
    const std::string x = field(',');
    const std::string y = field(')');
    if (fontName.find("[B]") != std::string::npos) {
      font->SetStyle(font->Style() | platform::fsBold);
      fontName = TrimStr(fontName.substr(0, fontName.find('[')));
    }
    if (!fontName.empty()) font->SetName(fontName);
    const int points = IsNumberText(size, true) ? int(ParseReal(size)) : 0;
    if (points > 0) font->SetSize(points);
    const int left = IsNumberText(x, true) ? int(ParseReal(x)) : 0;
    // Without a number for y nothing is printed, while a missing x counts as 0 and a missing size
    // keeps the current one.
    if (IsNumberText(y, true)) printer->Canvas()->TextOut(left, int(ParseReal(y)), text);
    restore();
    return;
  }
  // Picture: (name.BMP, x, y)
  const std::string arg = UpperCaseStr(TrimStr(rest.substr(open + 1)));
  const size_t bmp = arg.find(".BMP,");
  if (bmp != std::string::npos) {
    // The place is found in the copy in capitals, but the name is cut from the text as written, so
    // it keeps its case. For "logo.bmp, 10, 20)" the match is at 4 and the name is the first 8
    // characters.
    const std::string file = TrimStr(rest.substr(open + 1)).substr(0, bmp + 4);
    std::string_view params = std::string_view(arg).substr(bmp + 5);
    const size_t comma = params.find(',');
    const std::string x = TrimStr(params.substr(0, comma));
    params = comma == std::string_view::npos ? std::string_view() : params.substr(comma + 1);
    const std::string y = TrimStr(params.substr(0, params.find(')')));
    const std::string path = TemplatePicturePath(file);
    if (!path.empty() && IsNumberText(y, true)) {
      const int left = IsNumberText(x, true) ? int(ParseReal(x)) : 0;
      platform::TBitmap bitmap;
      if (bitmap.LoadFromFile(path)) printer->Canvas()->Draw(left, int(ParseReal(y)), bitmap);
      else ShowExceptionError("EInvalidGraphic", path, "\"LTRHDPIC\"");
    }
  }
  restore();
}

// Posts one charge of a bill in three steps: earlier charges of the same kind are taken back, the
// new entry is appended to the log, and the card's balance is moved by the difference.
void PostBillCharge(double amount, std::string_view text, std::string_view tag) {
  TDocumentRun& run = DocRun;
  const TProjReportParams& params = Records.ProjReportParams;
  const bool preInvoice = params.BillMode == 1;
  const int32_t day = run.PostingMonthDay != 0 ? run.PostingMonthDay : State.Today;
  const std::string log = LogFilePath(Paths.DataDir.view(), YearOf(day), MonthOf(day));
  // Set before the return below, so a pre-invoice also leaves the list paths on the log of the
  // posting month.
  Paths.ListEventPath = log;
  Paths.ListIndexPath = CalCompanionPath(log, "DAI");
  // A bill whose files failed writes nothing more.
  if (preInvoice || run.BillFailed) return;
  TEventRecord entry;
  ClearEventRecord(entry);
  entry.ProjectNum = Records.CardRec.CardId;
  entry.BeginDate = run.BillPeriodBegin;
  entry.EndDate = run.BillPeriodBegin;
  // A charge of the fees type, as the retainer charges: a type every
  // listing knows, and the one a bill made again takes back.
  entry.EventType = EventTypeLetter(etTime);
  entry.Amount = Real48::FromDouble(amount);
  entry.AutoCharge = 1;
  // The command keeps up to 99 characters of the text, of which the entry takes the first 41.
  entry.Description[0] = std::string(text.substr(0, 41));
  entry.Billed = params.ReportType == crInvoices ? 0 : 1;
  // The bill printer holds these already (the locks count); a document run
  // on its own takes them here, as every writer of the log and the cards.
  ScopedLocks locks;
  // Both locks are held until the function returns, so that reading the old charges, writing and
  // changing the balance happen under one hold.
  if (!locks.Take("LOG", std::string(tag) + "-0") || !locks.Take("PROJ", std::string(tag) + "-0")) return;
  // The same bill or invoice made again posts its charge again: the charge
  // its earlier run posted (the card's automatic entry of the same text on
  // the same day) is taken back first, so the card carries it once. A log
  // that cannot be read, or an entry that cannot be written, fails the
  // bill; what was written of the charge is put back as it was.
  const std::optional<std::vector<int32_t>> ofDay = ProjectRecordsOfDay(log, entry.BeginDate, entry.ProjectNum.str());
  if (!ofDay) return FailBill();
  std::vector<TChargeStep> steps;  // the charges written: those taken back, then the new one
  // This loop only reads. All charges to be taken back are known before the first write, so a
  // record that cannot be read fails the bill with nothing changed.
  for (int32_t k : *ofDay) {
    TEventRecord e;
    if (!ReadCalRecordInto(log, k, e, std::string(tag) + "-3").ok()) return FailBill();
    if (!SameStandingCharge(e, entry)) continue;
    steps.push_back({log, k, e, e.Amount.value(), true});
  }
  const std::string writeTag = std::string(tag) + "-4";
  double change = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (!WriteCharge(steps[i], false, writeTag)) {
      FailBill();
      // The charge whose write failed is included, hence i + 1, as part of it may have been
      // written.
      return PutChargesBack(std::vector<TChargeStep>(steps.begin(), steps.begin() + std::ptrdiff_t(i) + 1));
    }
    change -= steps[i].Amount;
  }
  // Appended with its index entry in its own slot, as every writer of the
  // calendar files appends.
  int32_t n = 0;
  if (!AppendCalRecordFrom(log, entry, std::string(tag) + "-1", n).ok()) {
    FailBill();
    // The record may stand all the same (the drive went away while it was
    // written): looked at by the card's next bill.
    if (n > 0) NoteChargeInDoubt({log, n, entry, amount, false});
    // The new charge is not in `steps` yet, so only the charges taken back are restored.
    return PutChargesBack(steps);
  }
  steps.push_back({log, n, entry, amount, false});
  // With an earlier charge of 6.57 and a new one of 8.00, the balance moves by -6.57 + 8.00 =
  // 1.43.
  change += amount;
  run.PostedCharges.emplace_back(log, n);
  (void)ChangeWalkCardBalance(change, tag == "IFINT" ? "AdIn-1" : "UAdIn-1", tag == "IFINT" ? "AdIn-2" : "UAdIn-2",
                              steps);
}

}  // namespace calvenor
