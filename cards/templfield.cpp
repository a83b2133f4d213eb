/*
 * Turns a template field code into text and appends it to the output line. ExpandTemplateField is
 * the entry: it takes the code in DocRun.TemplateChar, has TemplateFieldValue look the value up,
 * fits it to its column and skips the filler typed behind the code. The note code goes another
 * way, through LoadNoteLines and then FlowNoteText, which keeps its place in DocRun between calls
 * so that later calls give the following pieces. Values come from shared records, bill totals and
 * the configuration, so the card, the entry and the totals must be in place before a field is
 * expanded.
 */
#include "cards/templfield.h"

#include <cmath>
#include <cstdlib>
#include <exception>

#include "cards/billprint.h"
#include "cards/docrun.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "reports/huntparams.h"

namespace calvenor {

namespace {

std::string LongDate(int32_t day) { return FormatDate(day, true, true); }
std::string ShortDate(int32_t day) { return FormatDate(day, false, false); }

// A whole number right-aligned in n columns; n blanks for 0.
std::string OptionalInteger(long value, int n) {
  // The negative width makes PadStr align to the right: 7 in 2 columns gives a blank and the 7.
  return value == 0 ? std::string(size_t(n), ' ') : PadStr(std::to_string(value), -n);
}

// The slot of the employee with these initials (1..50, the last match), 0
// for none.
int EmployeeSlotOf(std::string_view initials) {
  // The slot is the array index plus 1, which leaves 0 free for "none", so a caller subtracts 1
  // before indexing. Empty initials would match a slot without initials; EffectiveRate therefore
  // tests for them first.
  int found = 0;
  for (int i = 0; i < 50; ++i)
    if (MainConfig.EmployeeInitials[size_t(i)].view() == initials) found = i + 1;
  return found;
}

// Outside column mode an empty value does not set LineHasContent, but a single blank does, so a
// line holding just such a field still counts as filled.
std::string OrBlank(std::string_view s) { return s.empty() ? std::string(" ") : std::string(s); }

// Loads the card's note file into DocRun.NoteLines; false when the card has
// none.
bool LoadNoteLines() {
  const TCardRecord& card = Records.CardRec;
  // Cleared before the checks, so that a card without a note cannot show the lines of the card
  // before it.
  DocRun.NoteLines.clear();
  if (card.NoteFile.empty() || Paths.NoteDir.empty()) return false;
  const std::string name = card.NoteFile.str() + ".DAN";
  if (!platform::IsPlainFileName(name)) return false;
  const std::string path = platform::FindFileNoCase(Paths.NoteDir.view(), name);
  if (path.empty() || !platform::FileExists(path)) return false;
  std::string text;
  const platform::IoStatus st = platform::ReadWholeFile(path, text, size_t(1) << 20);
  if (!st.ok()) {
    // Reported; the flow goes on with what was read.
    ShowExceptionError("EInOutError", st.Describe(), "\"EPGN1\"");
  }
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      // Lines may end in LF or CR LF. Empty lines are kept in the list, because FlowNoteText stops
      // its read-ahead at them.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      DocRun.NoteLines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // A last line without a line end still counts; a file that ends in LF adds no extra empty line.
  if (!line.empty()) DocRun.NoteLines.push_back(line);
  return true;
}

}  // namespace

std::string MoneyText(double value, int n) { return PadStr(FormatReal(2, value), -n); }

std::string SignedAmountText(double value, int w) {
  // The amount is set in w - 1 columns, and a credit gives up the first of these for the "<". With
  // w = 10, -12.5 becomes "<   12.50>" and 12.5 becomes "    12.50 ", so the digits of both stand
  // in the same columns. The first column has to be blank for this, which holds while the amount
  // takes at most w - 2 characters.
  const std::string t = MoneyText(std::fabs(value), w - 1);
  if (value < 0) return "<" + t.substr(1) + ">";
  return t + " ";
}

std::string OptionalAmountText(double value, int n) {
  return value == 0 ? std::string(size_t(n), ' ') : MoneyText(value, n);
}

double EffectiveRate() {
  const TCardRecord& card = Records.CardRec;
  const TEventRecord& entry = Records.EventRec;
  double rate = 0;
  if (card.FlatRate.value() != 0) {
    rate = card.FlatRate.value();
  } else if (card.RateLevel >= 1 && card.RateLevel <= 5) {
    std::string initials;
    // With JobOrder set the entry's employee decides, otherwise the card's. Empty or unknown
    // initials leave the rate at 0.
    if (HuntParams.JobOrder) initials = entry.RespEmployee.str();
    else initials = card.RespEmployee.str();
    if (!initials.empty()) {
      const int slot = EmployeeSlotOf(initials);
      // Slots and levels count from 1, the table from 0: slot 3 at level 2 reads
      // EmployeeRates[2][1].
      if (slot > 0) rate = MainConfig.EmployeeRates[size_t(slot - 1)][size_t(card.RateLevel - 1)].value();
    }
  }
  // The cap holds for the flat rate too, and a maximum of 0 means no cap. The entry's own rate is
  // set after it and so is not capped: a flat rate of 200 with a maximum of 150 gives 150, but an
  // entry rate of 180 then gives 180.
  if (card.MaxRate.value() != 0 && rate > card.MaxRate.value()) rate = card.MaxRate.value();
  if (HuntParams.JobOrder && entry.Rate.value() != 0) rate = entry.Rate.value();
  return rate;
}

double NewBillBalance() {
  const TCardRecord& card = Records.CardRec;
  const int h = DocRun.BillHistoryIndex;
  // Slot 2 is the one total that is subtracted. Code "8" prints this sum, while "7" and "_" add up
  // the bill without the earlier balance, interest and uplift.
  return card.BillBalances[size_t(h)].value() + BillTotalSlot(0) + BillTotalSlot(1) - BillTotalSlot(2) + BillTotalSlot(3) + BillTotalSlot(7) +
         DocRun.InterestAmount + DocRun.UpliftAmount + DocRun.TaxAmount;
}

std::string TemplateFieldValue(char code, int& width, bool& widthAlways) {
  const TCardRecord& card = Records.CardRec;
  const TProjReportParams& params = Records.ProjReportParams;
  width = 0;
  widthAlways = false;
  // The lookup runs in stages: first the codes whose two cases differ, then the letters Q to X,
  // then the letters that mean the same in both cases, and last the digits and signs. A letter
  // given two meanings must be handled in the first switch, or the later stages treat both cases
  // alike.
  const bool lower = code >= 'a' && code <= 'z';
  const char upper = lower ? char(code - 32) : code;
  auto col = [&](int w) { width = w; };
  auto always = [&](int w) {
    width = w;
    widthAlways = true;
  };
  // Codes whose two cases differ.
  switch (code) {
    case 'D':
      col(30);
      return card.FirstName.empty() ? card.Name.str() : card.FirstName.str() + " " + card.Name.str();
    case 'd':
      col(30);
      return card.FirstName.empty() ? card.Name.str() : card.Name.str() + ", " + card.FirstName.str();
    case 'I':
      // The column is as wide as the value itself, so padding changes nothing, and the filler
      // skipped in column mode follows the length of the number.
      col(int(card.Phone.size()));
      return card.Phone.str();
    case 'i':
      col(int(card.Fax.size()));
      return card.Fax.str();
    case 'j': {
      const std::string v = Switches.ClientMatterShown ? card.MatterCode.str() : card.Email.str();
      col(int(v.size()));
      return v;
    }
    case 'J':
      col(10);
      return SignedAmountText(DocRun.AccountMode ? DocRun.Account.Balance.value() : card.Balance.value(), 10);
    case 'M':
      return LongDate(State.Today);
    case 'N':
      return LongDate(params.StatementDate);
    case 'n':
      return {};  // the note: ExpandTemplateField flows it
    case 'Y':
      return LongDate(DocRun.BillPeriodBegin);
    case 'Z':
      return LongDate(DocRun.BillPeriodEnd);
    case 'z': {
      col(20);
      const int e = DocRun.ReportEmployeeIndex;
      return e >= 1 && e <= 50 ? MainConfig.EmployeeNames[size_t(e - 1)].str() : std::string();
    }
    case 'm':
    case 'y':
      return std::string("~") + code;
    default:
      break;
  }
  if (upper >= 'Q' && upper <= 'X') {
    col(30);
    // Q to X pick the entries 0 to 7: "S" gives Misc[2].
    return OrBlank(card.Misc[size_t(upper - 'Q')].view().substr(0, 30));
  }
  switch (upper) {
    case 'A':
      col(12);
      return card.CardId.str();
    case 'B':
      col(30);
      return OrBlank(card.Salutation.view());
    case 'C': {
      col(30);
      std::string v = card.CaseName.str();
      // A leading star is not printed: "*AB" gives "AB". The length test below looks at the stored
      // name, star included, so a lone "*" gives a blank.
      if (!v.empty() && v[0] == '*') v.erase(0, 1);
      return card.CaseName.size() < 2 ? std::string(" ") : v;
    }
    case 'E':
      col(30);
      return card.Company.str();
    case 'F':
      col(30);
      return card.Address1.str();
    case 'G':
      col(30);
      return card.Address2.str();
    case 'H':
      col(30);
      return card.Address3.str() + " " + card.Zip.str();
    case 'K':
      col(9);
      return DocRun.ColumnMode ? ShortDate(card.LastPayDate) : LongDate(card.LastPayDate);
    case 'L':
      col(10);
      return SignedAmountText(card.SpareAmount.value(), 10);
    case 'O':
      return LongDate(params.ReportType == crBills ? card.BillDates[0] : card.InvoiceDates[0]);
    case 'P':
      col(10);
      return SignedAmountText(card.BillBalances[0].value(), 10);
    default:
      break;
  }
  const int h = DocRun.BillHistoryIndex;
  switch (code) {
    case '?': {
      int found = 0;
      for (int i = 0; i < 50; ++i)
        if (MainConfig.EmployeeInitials[size_t(i)].view() == card.RespEmployee.view()) found = i + 1;
      // The "~" in front marks a code without a value, and ExpandTemplateField then adds nothing
      // for it.
      if (found == 0) return std::string("~?");
      always(20);
      return MainConfig.EmployeeNames[size_t(found - 1)].str();
    }
    case '1':
      return PrintingRun() ? std::to_string(platform::Printer()->PageNumber()) : std::string("1");
    case '2':
      col(11);
      return SignedAmountText(card.BillBalances[size_t(h)].value(), 11);
    case '3':
      return MoneyText(DocRun.AccountMode ? BillTotalSlot(6) : BillTotalSlot(0), 10);
    case '4':
      return MoneyText(BillTotalSlot(1), 10);
    case '<':
      return MoneyText(BillTotalSlot(0) + BillTotalSlot(1), 10);
    case '=':
      return MoneyText(BillTotalSlot(0) + BillTotalSlot(7), 10);
    case '>':
      return MoneyText(BillTotalSlot(0) + BillTotalSlot(1) + BillTotalSlot(7), 10);
    case '+':
      return MoneyText(BillTotalSlot(7), 10);
    case '5':
      return "<" + MoneyText(std::fabs(BillTotalSlot(2)), 9) + ">";
    case '6':
      return BillTotalSlot(3) >= 0 ? MoneyText(BillTotalSlot(3), 10) : "<" + MoneyText(std::fabs(BillTotalSlot(3)), 9) + ">";
    case '7':
      col(11);
      // Differs from "_" below only in leaving out slot 7.
      return SignedAmountText(BillTotalSlot(0) + BillTotalSlot(1) - BillTotalSlot(2) + BillTotalSlot(3) + DocRun.TaxAmount, 11);
    case '_':
      col(11);
      return SignedAmountText(
          BillTotalSlot(0) + BillTotalSlot(1) - BillTotalSlot(2) + BillTotalSlot(3) + BillTotalSlot(7) + DocRun.TaxAmount, 11);
    case '8':
      col(11);
      return SignedAmountText(DocRun.EmployeeTotalsBill ? BillTotalSlot(5) : NewBillBalance(), 11);
    case '9':
      always(6);
      return MoneyText(BillTotalSlot(4), 6);
    case '0':
      always(6);
      return MoneyText(BillTotalSlot(13), 6);
    case '!':
      return OptionalAmountText(card.ContingentPercent.value(), 5);
    case '#':
      return OptionalAmountText(card.Retainer.value(), 9);
    case '$':
      return OptionalAmountText(card.FlatRate.value(), 6);
    case '%':
      return OptionalInteger(card.RateLevel, 2);
    case '^':
      return OptionalAmountText(card.MaxRate.value(), 6);
    case '@':
      return OptionalAmountText(card.FixedFee.value(), 10);
    case '\\':
      return OptionalAmountText(card.ExtraValue1.value(), 6);
    case '&':
      return OptionalAmountText(card.MaxFee.value(), 10);
    case '*':
      return OptionalAmountText(card.InterestRate.value(), 5);
    case '(':
      return OptionalAmountText(EffectiveRate(), 8);
    case '.':
      return OptionalInteger(Records.EventRec.JobNum, 7);
    case '/': {
      const std::string v = DocRun.CurrentInvoiceNumber == 0
                                ? GetText(1890)
                                : ZeroPad(std::to_string(DocRun.CurrentInvoiceNumber), -6);
      // The slot is taken outside column mode too and follows the text: six characters use up the
      // code's two and four of filler.
      always(int(v.size()));
      return v;
    }
    case '-':
      always(6);
      return ZeroPad(std::to_string(DocRun.CurrentInvoiceSequence), -6);
    case '~':
      switch (params.Destination) {
        case 2: return ".FF 255";
        case 3: return "\f";
        default: return std::string(77, '-');
      }
    default:
      return std::string("~") + code;
  }
}

std::string FlowNoteText() {
  TDocumentRun& run = DocRun;
  // More than one piece is gathered before cutting, so that the cut can see whether it falls
  // inside a word. At the note's width of 78, 120 characters are enough for that.
  const size_t limit = run.CsvMode ? 254 : 120;
  std::string& pending = run.NotePending;
  const int count = int(run.NoteLines.size());
  while (pending.size() < limit && run.NoteLineIndex < count && run.NoteLineIndex < 256) {
    const std::string& line = run.NoteLines[size_t(run.NoteLineIndex)];
    if (!line.empty()) {
      if (!pending.empty() && pending.back() != ' ') pending += ' ';
      pending += line;
      if (pending.size() > 254) pending.resize(254);
    }
    ++run.NoteLineIndex;
    // A byte counter: the 256th line is the last the flow reads.
    if (run.NoteLineIndex >= 256) break;
    // Looks ahead: the gathering stops at the end of the note or before an empty line. The count
    // is tested first because the index may already be past the last line.
    if (run.NoteLineIndex >= count || run.NoteLines[size_t(run.NoteLineIndex)].empty()) break;
    if (run.OnlyOneDescriptionLine) break;
  }
  if (pending.empty()) {
    run.NoteContinues = false;
    return {};
  }
  const size_t width = size_t(run.NoteColumnWidth);
  std::string piece = pending.substr(0, width);
  // A cut inside a word goes back to the blank before it. With width 8, "alpha beta gamma" is
  // first cut to "alpha be" and then to "alpha ", which leaves "beta gamma" pending. At least one
  // character stays in the piece, so the pending text shrinks with each call.
  if (pending.size() > piece.size() && pending[piece.size()] != ' ') {
    while (piece.size() > 1 && piece.back() != ' ') piece.pop_back();
  }
  if (piece.size() >= pending.size()) {
    pending.clear();
    run.NoteContinues = false;
  } else {
    pending.erase(0, piece.size());
    size_t lead = 0;
    while (lead < pending.size() && pending[lead] == ' ') ++lead;
    // The blanks at the break are dropped so that the next piece starts with a word.
    pending.erase(0, lead);
  }
  return piece;
}

void ExpandTemplateField() {
  TDocumentRun& run = DocRun;
  const char code = run.TemplateChar;
  int width = 0;
  bool widthAlways = false;
  std::string value;
  if (code == 'n') {
    run.NoteLineIndex = 0;
    run.NoteColumnWidth = 78;
    if (LoadNoteLines()) {
      // Set before the call below, because FlowNoteText clears it when the first piece already
      // takes all the pending text.
      run.NoteContinues = true;
      run.NotePending.clear();
      // Only the first piece is added here; the rest waits in NotePending.
      value = PadStr(FlowNoteText(), run.NoteColumnWidth);
    } else {
      value = "~n";
    }
  } else {
    value = TemplateFieldValue(code, width, widthAlways);
    // A code without a value adds nothing, except a lower-case one, which
    // is copied through.
    if (!value.empty() && value[0] == '~' && !(code >= 'a' && code <= 'z')) value.clear();
    // The printer is given time to take the page.
    if (code == '~' && Records.ProjReportParams.Destination == 2) Delay(3000);
  }
  // In column mode a code with width 0 adds nothing, whatever its value. CSV output takes the
  // value unpadded.
  if (run.ColumnMode && !run.CsvMode) value = width > 0 ? PadStr(value, width) : std::string();
  AppendOutput(value);
  if ((!value.empty() && value[0] != '~') || (code >= 'a' && code <= 'z')) run.LineHasContent = true;
  // The field's slot: the filler typed to hold its column is dropped.
  if (width > 2 && !run.HeaderFooterRun && !run.CsvMode && (run.ColumnMode || widthAlways)) {
    // The code itself fills two places of its column, so width - 2 characters of filler follow: 10
    // for the 12 columns of "~A". A shorter line ends the skipping, and its CR is put back so that
    // the end of the line is still read as such.
    char c = 0;
    for (int i = 0; i < width - 2; ++i) {
      if (!run.Template.Get(c)) break;
      if (c == '\r') {
        run.Template.Unget();
        break;
      }
    }
  }
}

}  // namespace calvenor
