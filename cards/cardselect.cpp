/*
 * Selects the cards of the bound card file that meet the report criteria and builds the text line
 * that stands for a card. SelectReportProjects parses the search words once, decodes one record
 * after another into Records.CardRec, asks CardPassesCriteria, makes a sort key for a card that
 * passes and sorts the kept lines at the end. The criteria are not read-only: a bill-number search
 * writes the card id it finds into them, which changes the later tests and the end of the scan.
 * BuildProjectListLine stands apart and works from one decoded card.
 */
#include "cards/cardselect.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "cards/cardedit.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/recordscan.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/clvdlg.h"
#include "core/tracelog.h"
#include "core/textutil.h"
#include "platform/files.h"
#include "reports/listing.h"

namespace calvenor {

TCardSelectState CardSelect;

namespace {

std::string Cut(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

// A value not below 0 with leading zeros to `width` digits (a value below 0
// counts as 0).
std::string DigitsOrZero(int64_t value, size_t width) {
  std::string d = std::to_string(value < 0 ? 0 : value);
  if (d.size() < width) d.insert(0, width - d.size(), '0');
  return d;
}


// The located text of the Misc1 criterion `misc1` (two characters at least):
// without its first character and the "&"s after it, cut to 15.
std::string LocateTextOf(std::string_view misc1) {
  if (misc1.size() < 2) return {};
  std::string_view locate = misc1.substr(1);
  while (!locate.empty() && locate[0] == '&') locate.remove_prefix(1);
  return Cut(locate, 15);
}

// Misc field i (0..7) with both its halves: 60 characters.
std::string MiscText(const TCardRecord& c, size_t i) { return Cut(c.Misc[i].str() + c.MiscTail[i].str(), 60); }

// The pair text of Misc fields i and i + 1 (0, 2, 4, 6).
std::string MiscPairText(const TCardRecord& c, size_t i) {
  // The text is cut after each part it gains, to 60, 90 and then 120 characters. The two fields
  // are joined directly, so a search text can also match across the border between them.
  std::string t = Cut(c.Misc[i].str() + c.MiscTail[i].str(), 60);
  t = Cut(t + c.Misc[i + 1].str(), 90);
  return UpperCaseStr(Cut(t + c.MiscTail[i + 1].str(), 120));
}

std::string NameText(const TCardRecord& c) { return UpperCaseStr(Cut(c.Name.str() + c.FirstName.str(), 50)); }
std::string CaseCompanyText(const TCardRecord& c) { return UpperCaseStr(Cut(c.CaseName.str() + c.Company.str(), 80)); }
std::string AddressText(const TCardRecord& c) {
  std::string t = Cut(c.Address1.str() + c.Address2.str(), 60);
  t = Cut(t + c.Address3.str(), 90);
  return UpperCaseStr(Cut(t + c.Zip.str(), 102));
}
std::string PhoneText(const TCardRecord& c) {
  std::string t = Cut(c.Phone.str() + c.CellPhone.str(), 60);
  t = Cut(t + c.Fax.str(), 80);
  return UpperCaseStr(Cut(t + c.Email.str(), 140));
}

// The card's note file, read at most once per card and only when a search
// reaches it: its lines (first 254 characters each) in upper case.
class TNoteText {
 public:
  TNoteText(const TCardRecord& card, int16_t kind) : card_(card), kind_(kind) {}
  bool Contains(std::string_view word) {
    if (!lines_) Load();
    for (const std::string& line : *lines_)
      if (line.find(word) != std::string::npos) return true;
    return false;
  }

 private:
  void Load() {
    // Set before anything can fail: a card without a usable note name, or whose file cannot be
    // read, then counts as a note with no lines and is not tried again for the next word.
    lines_.emplace();
    // The note name comes from the card: only its safe characters make the
    // file name, so the name never leads out of the note folder.
    const std::string name = platform::SafeNamePart(card_.NoteFile.view());
    if (name.empty()) return;
    const std::string path =
        platform::DataFilePath(Paths.NoteDir.view(), name + "." + std::string(NoteFileExtension(kind_)));
    std::string content;
    if (path.empty() || !platform::ReadWholeFile(path, content).ok()) return;
    CardSelect.NoteBytesRead += int64_t(content.size());
    size_t pos = 0;
    while (pos < content.size()) {
      size_t end = content.find('\n', pos);
      if (end == std::string::npos) end = content.size();
      size_t len = end - pos;
      if (len > 0 && content[pos + len - 1] == '\r') --len;
      lines_->push_back(UpperCaseStr(std::string_view(content).substr(pos, std::min<size_t>(len, 254))));
      pos = end + 1;
    }
  }
  const TCardRecord& card_;
  int16_t kind_;
  std::optional<std::vector<std::string>> lines_;
};

// The search words of the Misc1 criterion in the card's texts.
bool WordsMatch(const TCardRecord& card, bool everyField, TNoteText& note, const TSearchWords& words) {
  if (!words.All && !words.Any) return false;
  std::array<std::string, 4> pairs;
  for (size_t i = 0; i < 4; ++i) pairs[i] = MiscPairText(card, i * 2);
  std::array<std::string, 5> fields;
  if (everyField) {
    fields = {UpperCaseStr(Cut(card.CardId.str() + card.MasterId.str(), 24)), NameText(card), CaseCompanyText(card),
              AddressText(card), PhoneText(card)};
  }
  int found = 0;
  for (const std::string& w : words.Words) {
    const std::string word = UpperCaseStr(w);
    bool hit;
    // An All search has to reach four hits, so a blank entry counts as found: two words and two
    // blank entries still give 4. In an Any search a blank entry must not count, or it would let
    // every card pass.
    if (word.empty()) {
      hit = words.All;
    } else {
      hit = std::any_of(pairs.begin(), pairs.end(), [&](const std::string& t) { return ContainsText(t, word); });
      if (!hit && everyField) {
        // The note stands last because || stops at the first hit, so the file is opened only when
        // none of the card's own texts holds the word.
        hit = std::any_of(fields.begin(), fields.end(), [&](const std::string& t) { return ContainsText(t, word); }) ||
              note.Contains(word);
      }
    }
    if (hit) ++found;
  }
  return words.All ? found == 4 : found > 0;
}

// The "1"/"0" sign and the rounded absolute amount in 7 digits.
std::string AmountKey(double amount) {
  // Example: 1234.6 becomes 1 and 0001235, and -42.4 becomes 0 and 0000042. As text 0 sorts before
  // 1, so negative amounts come ahead of the others.
  const std::string sign = amount >= 0 ? "1" : "0";
  std::string d = DigitsOrZero(int64_t(std::llround(std::fabs(amount))), 7);
  return sign + d.substr(0, 7);
}

std::string NamePart(const TCardRecord& c) {
  if (c.FirstName.empty()) return PadCut(c.Name.view(), 13);
  return PadCut(c.Name.view(), 7) + PadCut(c.FirstName.view(), 6);
}

std::string NamePrefix(const TCardRecord& c) {
  if (c.FirstName.empty()) return {};
  return Cut(c.FirstName.view(), 15) + " ";
}

// An amount with two decimals, as the list shows it.
std::string Amount2(double v) { return FormatReal(2, v); }

}  // namespace

TSelectContext CurrentSelectContext() {
  TSelectContext ctx;
  ctx.CardFileKind = Cards.CardFileKind;
  ctx.CurrentUser = State.CurrentUserInitials.str();
  ctx.Today = State.Today;
  ctx.BillAllProjects = Switches.BillAllProjects;
  return ctx;
}

std::string BuildProjectSortKey(const TCardRecord& card, const TProjReportParams& params, int16_t kind,
                                int32_t today, int listColumn) {
  std::array<std::string, 8> parts;
  parts[0] = NamePart(card);
  parts[1] = PadCut(card.CardId.view(), 12);
  parts[2] = PadCut(card.MasterId.view(), 12);
  parts[3] = AmountKey(card.Balance.value());
  parts[4] = AmountKey(AmountBefore(card, today, 0));
  parts[5] = PadCut(RemoveSpaces(card.Zip.view()), 15);
  parts[6] = DigitsOrZero(card.LastPayDate, 6);
  // The run of z puts a card with an empty first Misc field behind those whose text starts with a
  // digit or a capital letter.
  parts[7] = card.Misc[0].empty() ? std::string(12, 'z') : PadCut(card.Misc[0].view(), 12);
  std::string key;
  if (listColumn != 0) {
    switch (listColumn) {
      case 1: key = card.CardId.str(); break;
      case 2: key = parts[0]; break;
      case 3: key = card.CaseName.str(); break;
      default:
        if (kind == kProjectCards) {
          const double b = card.Balance.value();
          key = std::string(b >= 0 ? "1" : "0") + RightAlign(Amount2(std::fabs(b)), 14);
        } else {
          key = card.Phone.str();
        }
    }
  } else {
    // CardSortKeys[i] is the priority of parts[i]; a value outside 1 to 8 leaves the part out.
    // With CardSortKeys[5] = 1 and CardSortKeys[0] = 2 the key is the 15 characters of the zip,
    // then the 13 of the name. Equal priorities are joined in the order of the parts.
    for (uint8_t pr = 1; pr <= 8; ++pr)
      for (size_t i = 0; i < 8; ++i)
        if (params.CardSortKeys[i] == pr) key += parts[i];
  }
  return PadCut(key, 76);
}

bool CardPassesCriteria(const TCardRecord& card, TProjReportParams& p, const TSelectContext& ctx,
                        const TSearchWords& words) {
  // A bill-number search names the card whose invoice it was.
  if (p.BillNumber != 0) {
    // The loop goes on after a hit, so if the number occurs twice the later period wins.
    // PeriodIndex is one more than the index in InvoiceNumbers. The id must be written before noId
    // is worked out: the card then counts as named by its id, and SelectReportProjects ends its
    // scan once it passes.
    for (size_t i = 1; i <= 10; ++i) {
      if (card.InvoiceNumbers[i - 1] == p.BillNumber) {
        p.PeriodIndex = uint8_t(i);
        p.CardId = Cut(card.CardId.view(), 15);
      }
    }
  }
  // Naming a card by its id, in full or with "&", lifts the tagged, closed and open filters and
  // the two bill rules that test noId. The private rule does not ask for it and still holds.
  const bool noId = p.CardId.empty();
  if (card.Tagged && p.IncludeTagged == 0 && noId) return false;
  // A private card is listed to its owner only, whatever the criteria.
  if (card.Private && card.PrivateOwner.str() != ctx.CurrentUser) return false;
  if (card.Closed && p.IncludeClosed == 0 && noId) return false;
  // Bill runs: a retainer card whose last period ended too recently.
  if (noId && p.ReportType == crBills && p.PeriodIndex <= 11 && p.BillThrough != 0 &&
      card.BillPeriodEnds[p.PeriodIndex] != 0 && card.RetainerInterval != 0) {
    // Both dates are day numbers. With RetainerInterval 3 the limit is 3 * 30.4375 - 15 = 76.3125,
    // so a card whose period ended 76 days before BillThrough is left out and one at 77 days is
    // kept.
    const double since = double(p.BillThrough) - double(card.BillPeriodEnds[p.PeriodIndex]);
    if (since < double(card.RetainerInterval) * 30.4375 - 15) return false;
  }
  if (!card.Closed && p.IncludeOpen == 0 && noId) return false;
  if (!card.CaseName.empty() && card.CaseName.view()[0] == '*') return false;
  // The card's field is put in upper case but the criterion is not, so an exact criterion has to
  // arrive in upper case. After a leading "&" the rest may stand anywhere in the field: "&12"
  // matches A123.
  auto idRule = [](std::string_view criterion, std::string_view field) {
    const std::string f = UpperCaseStr(field);
    if (!criterion.empty() && criterion[0] == '&') return ContainsText(f, criterion.substr(1));
    return f == criterion;
  };
  // The BillNumber part deals with cards that lack the wanted invoice: CardId is then still empty,
  // and an empty criterion does not equal their id, so they fail.
  if ((!p.CardId.empty() || p.BillNumber != 0) && !idRule(p.CardId.view(), card.CardId.view())) return false;
  if (!p.MasterId.empty() && !idRule(p.MasterId.view(), card.MasterId.view())) return false;
  if (!p.Name.empty() && !ContainsText(NameText(card), p.Name.view())) return false;
  if (!p.Company.empty() && !ContainsText(UpperCaseStr(card.Company.view()), p.Company.view())) return false;
  if (!p.Address.empty() && !ContainsText(AddressText(card), p.Address.view())) return false;
  if (!p.Phone.empty() && !ContainsText(PhoneText(card), p.Phone.view())) return false;
  // Misc1, with "&" through every Misc text, with "&&" every text and
  // the note.
  const std::string misc1 = p.Misc[0].str();
  if (!misc1.empty()) {
    TNoteText note(card, ctx.CardFileKind);
    // Misc1 is first looked for as it was typed, "&" included, in the first Misc field. Only if
    // that fails do the wider searches run, from cheap to costly: the locate text in the Misc
    // pairs, then in the other texts, then in the note, and last the separate words.
    bool pass = ContainsText(UpperCaseStr(MiscText(card, 0)), misc1);
    const bool amp = misc1[0] == '&';
    const bool everyField = misc1.rfind("&&", 0) == 0;
    const std::string locate = LocateTextOf(misc1);
    if (!pass && amp && !locate.empty()) {
      for (size_t i = 0; i < 8 && !pass; i += 2) pass = ContainsText(MiscPairText(card, i), locate);
      if (!pass && everyField) {
        pass = ContainsText(NameText(card), locate) || ContainsText(CaseCompanyText(card), locate) ||
               ContainsText(AddressText(card), locate) || ContainsText(PhoneText(card), locate) || note.Contains(locate);
      }
    }
    if (!pass) pass = WordsMatch(card, everyField, note, words);
    if (!pass) return false;
  }
  for (size_t i = 1; i < 8; ++i)
    if (!p.Misc[i].empty() && !ContainsText(UpperCaseStr(MiscText(card, i)), p.Misc[i].view())) return false;
  if (!p.Matter.empty() && p.Matter.str() != card.MatterCode.str()) return false;
  // Balance range (or the newest bill's unpaid part).
  auto inRange = [&](double v) {
    // A limit of 0 means no limit: from 100 to 0 takes all balances of 100 and more.
    return (p.BalanceFrom == 0 || v >= p.BalanceFrom) && (p.BalanceTo == 0 || v <= p.BalanceTo);
  };
  if (p.BalanceOfLastBill == 0) {
    if (!inRange(card.Balance.value())) {
      const bool newItemsBill = (p.ReportType == crBills || p.ReportType == crInvoices) && (p.BillMode == 1 || p.BillMode == 2) &&
                                ctx.BillAllProjects && card.HasNewItems;
      if (!newItemsBill) return false;
    }
  } else if (!inRange(card.BillUnpaid[0].value())) {
    return false;
  }
  if (noId && p.ReportType == crInvoices && p.BillMode != 3 && ctx.BillAllProjects && card.HasNewItems) return false;
  const double unpaid = AmountBefore(card, ctx.Today, 0);
  if ((p.UnpaidFrom != 0 && unpaid < p.UnpaidFrom) || (p.UnpaidTo != 0 && unpaid > p.UnpaidTo)) return false;
  if (p.PayDate != 0 && card.LastPayDate > p.PayDate) return false;
  if (!p.RespEmployee.empty() && p.RespEmployee.str() != card.RespEmployee.str()) return false;
  if (!p.OrigEmployee.empty() && p.OrigEmployee.str() != card.OrigEmployee.str()) return false;
  return true;
}

std::string CardSortLine(const std::string& key, int32_t recNum) {
  // Only the first 15 characters of the key decide the order. The last five digits of the record
  // number follow, so record 123456 ends in 23456; TSortedCard settles equal lines by the whole
  // number.
  return PadCut(key, 15) + DigitsOrZero(recNum % 100000, 5);
}

std::vector<TSortedCard> SelectReportProjects(TProjReportParams& params, const TSelectContext& ctx) {
  const std::string misc1 = params.Misc[0].str();
  TSearchWords words;
  if (misc1.size() >= 2) {
    words = ParseSearchWords(misc1);
    if (words.Mixed) ShowMixedSearchWords();
  }
  std::vector<TSortedCard> kept;
  RecordScan scan;
  const platform::IoStatus st = scan.Open(CardFilePath("DAF"), TCardRecord::kSize);
  if (!st.ok()) {
    if (st.code != platform::kIoFileNotFound) ReportIOError(st, "SI2");
    return kept;
  }
  // The scan starts at record 1, so record 0 is never tested as a card.
  for (int64_t n = 1; n < scan.Count(); ++n) {
    const uint8_t* bytes = scan.Record(n);
    if (bytes == nullptr) {
      ReportIOError(scan.Status(), "SI2");
      break;
    }
    // The shared record is the decoding buffer: a card held there before the call is overwritten,
    // and afterwards it holds the last card read, whether that one passed or not.
    TCardRecord& card = Records.CardRec;
    DecodeRecord(bytes, card);
    if (!CardPassesCriteria(card, params, ctx, words)) continue;
    const std::string key = BuildProjectSortKey(card, params, ctx.CardFileKind, ctx.Today, CardSelect.ProjectListColumn);
    kept.push_back({CardSortLine(key, int32_t(n)), int32_t(n)});
    // The totals are added to and not reset here, so a caller that wants the sums of one selection
    // has to clear them first. Entry 3 gains what is older than 90 days.
    for (size_t k = 0; k < 12; ++k)
      Tables.ListingTotals[k] = Tables.ListingTotals[k].value() + AmountBefore(card, ctx.Today, int32_t(30 * k));
    Tables.ListingTotals[12] = Tables.ListingTotals[12].value() + card.Balance.value();
    // An exact card id names one card: the first that passes ends the scan.
    if ((!params.CardId.empty() && params.CardId.view()[0] != '&')) break;
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

char ListMarkFor(int reportType) {
  switch (reportType) {
    case 0: case 3: case 6: case 7: case 8: case 9: return '*';
    default: return ' ';
  }
}

TProjLine BuildProjectListLine(const TCardRecord& card, int32_t recNum, const TProjReportParams& params,
                               int16_t kind, int destination, int32_t today) {
  const std::string prefix = NamePrefix(card);
  const double balance = card.Balance.value();
  TProjLine line;
  line.CardId = card.CardId.str();
  line.Mark = ListMarkFor(params.ReportType);
  line.RecNum = recNum;
  line.MasterId = card.MasterId.str();
  line.ColorLetter = card.ColorLetter != 0 ? card.ColorLetter : ' ';
  if (kind == kPhoneBookCards || kind == kPayeeCards) {
    line.Layout = TProjLineLayout::kPeople;
    // Each text is cut at least one character shorter than its column, so a blank always parts it
    // from the next one.
    line.Columns = PadCut(Cut(prefix + card.Name.str(), 29), 30);
    line.Columns += PadCut(Cut(card.CaseName.view(), 30), 31);
    line.Columns += PadCut(Cut(card.Phone.view(), 14), 15);
    line.Columns += PadCut(Cut(card.CellPhone.view(), 14), 16);
    return line;
  }
  const int type = params.ReportType;
  if (type == crCardSummary) {
    // The ID takes 15 columns here: its mark (a blank) and the two columns
    // after it.
    const size_t w = destination == 1 ? 0 : 3;
    const std::string amount = Amount2(std::fabs(balance));
    line.Layout = TProjLineLayout::kAgedBalances;
    line.MasterId.clear();
    // Both forms are w + 9 characters long for an amount that fits, with the last digit in the
    // same column. With w = 3 that is " <", 9 characters and ">", or 11 characters and a blank.
    line.Columns = " " + Cut(balance < 0 ? " <" + RightAlign(amount, w + 6) + ">" : RightAlign(amount, w + 8) + " ", 12 + w);
    const int32_t ages[5] = {0, 30, 60, 90, 180};
    const size_t widths[5] = {12, 11, 12, 12, 13};
    for (size_t i = 0; i < 5; ++i) line.Columns += RightAlign(Amount2(AmountBefore(card, today, ages[i])), w + widths[i]);
    return line;
  }
  if (type == crBills || type == crCardList || type == crInvoices || (type >= crCsvExport && type <= crDocument)) {
    line.Layout = TProjLineLayout::kCards;
    line.Columns = PadCut(Cut(prefix + card.Name.str(), 35), 36);
    line.Columns += PadCut(Cut(card.CaseName.view(), 28), 29);
    const std::string amount = Amount2(std::fabs(balance));
    line.Columns += Cut(balance < 0 ? "<" + RightAlign(amount, 7) + ">" : RightAlign(amount, 8) + " ", 12);
    line.Columns += "  " + RightAlign(card.LastPayDate != 0 ? TrimStr(FormatDate(card.LastPayDate, false, false)) : "", 9);
    return line;
  }
  TProjLine text;
  text.Columns = prefix;
  return text;
}

}  // namespace calvenor
