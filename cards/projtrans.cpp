#include "cards/projtrans.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cards/docrun.h"
#include "cards/listpages.h"
#include "cards/templfield.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/billing.h"
#include "events/categories.h"
#include "events/eventtypes.h"
#include "events/recur.h"
#include "platform/files.h"
#include "platform/heldir.h"
#include "reports/cattable.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/listtotals.h"

namespace calvenor {

TTransactionWalk TransactionWalk;

namespace {

constexpr int kMaxOutputLines = 65535;

// ---------------------------------------------------------------------------
// The months' maps: which records of each project start on which day.

struct TFileStamp {
  int64_t Size = -1;
  int64_t Time = 0;  // ns since 1970
  bool operator==(const TFileStamp&) const = default;
};

// The size and time of a log's companion as the file server has them now:
// the file is opened first, which has a network drive's client fetch them
// anew (a look by name alone may be answered from what it kept).
TFileStamp StampOf(const std::string& path) {
  TFileStamp s;
  platform::File file;
  if (!file.Open(path, platform::OpenMode::kRead).ok()) return s;
  platform::FileStamp stamp;
  if (platform::GetFileStamp(path, stamp).ok() && stamp.exists) {
    s.Size = stamp.size;
    s.Time = stamp.mtime_ns;
  }
  (void)file.Close();  // opened for reading only
  return s;
}

// Whether every later change of the file shows in its stamp. A file system
// that keeps times to the whole second shows a file rewritten within the
// same second with the same size and time; a time with a fraction of a
// second comes from one that keeps finer times, and a time that has settled
// (platform::FileTimeSettled) lies before any write still to come.
bool StampSettled(const TFileStamp& s) {
  return s.Size < 0 || s.Time % 1000000000 != 0 || platform::FileTimeSettled(s.Time / 1000000);
}

using TDayRecords = std::vector<std::pair<int16_t, int32_t>>;  // (start day, record), in day and record order

struct TMonthMap {
  std::string Daf;
  TFileStamp IndexStamp, KeyStamp;
  // Both stamps were settled when the map was read (StampSettled): a later
  // change shows in them. Otherwise the next look reads the map again.
  bool Settled = false;
  int32_t LastRecord = 0;
  std::unordered_map<std::string, TDayRecords> ByProject;
  TDayRecords All;
  // The log's size, index or keys could not be read (told): the map holds
  // nothing and is read again at the next look.
  bool Failed = false;
};

std::map<int, TMonthMap> MonthMaps;
int IndexReads = 0;

void StampMap(TMonthMap& m) {
  m.IndexStamp = StampOf(CalCompanionPath(m.Daf, "DAI"));
  m.KeyStamp = StampOf(CalCompanionPath(m.Daf, "DAE"));
  m.Settled = StampSettled(m.IndexStamp) && StampSettled(m.KeyStamp);
}

// Reads the index and key files of a log into its map. A log whose size,
// index or keys cannot be read is told, and its map marked failed: a walk
// that went on without them would leave the log's entries out of a bill. A
// log without an index holds no entry a walk finds; one without keys has
// its records read to know their cards.
void LoadMonthMap(TMonthMap& m) {
  m.ByProject.clear();
  m.All.clear();
  m.LastRecord = 0;
  m.Failed = false;
  ++IndexReads;
  StampMap(m);
  auto fail = [&m](const platform::IoStatus& st) {
    ReportIOError(st, "ESTLI1");
    m.ByProject.clear();
    m.All.clear();
    m.LastRecord = 0;
    m.Failed = true;
    m.Daf.clear();  // read again at the next look
  };
  auto missing = [](const platform::IoStatus& st) {
    return st.code == platform::kIoFileNotFound || st.code == platform::kIoPathNotFound;
  };
  int32_t count = 0;
  if (const platform::IoStatus st = CalRecordCount(m.Daf, count); !st.ok()) return fail(st);
  if (count < 2) return;
  m.LastRecord = count - 1;
  std::string index, keys;
  const std::string dai = CalCompanionPath(m.Daf, "DAI");
  const std::string dae = CalCompanionPath(m.Daf, "DAE");
  if (const platform::IoStatus st = platform::ReadWholeFile(dai, index, size_t(kMaxIndexBlocks) * IndexBlockSize);
      !st.ok()) {
    if (!missing(st)) return fail(st);
    index.clear();
  }
  const platform::IoStatus keyRead =
      platform::ReadWholeFile(dae, keys, size_t(kMaxCalRecordNum + 1) * TCalKeyEntry::kSize);
  if (!keyRead.ok() && !missing(keyRead)) return fail(keyRead);
  const bool haveKeys = keyRead.ok();
  const auto* bytes = reinterpret_cast<const uint8_t*>(index.data());
  for (int32_t n = 1; n <= m.LastRecord; ++n) {
    const size_t block = size_t(CalIndexBlock(n)) * IndexBlockSize;
    const size_t at = block + size_t(CalIndexSlot(n)) * 2;
    if (at + 2 > index.size()) break;
    const int16_t start = int16_t(uint16_t(bytes[at]) | uint16_t(bytes[at + 1]) << 8);
    if (start <= 0) continue;  // no record, or a recurring event
    m.All.emplace_back(start, n);
    // Without a key the record is read to know its project: it goes under
    // the empty project, which every card looks through.
    std::string key;
    const size_t k = size_t(n) * TCalKeyEntry::kSize;
    if (haveKeys && k + TCalKeyEntry::kSize <= keys.size())
      key = DecodeRecord<TCalKeyEntry>(reinterpret_cast<const uint8_t*>(keys.data()) + k).ProjectNum.str();
    else
      key = "\x01";
    m.ByProject[key].emplace_back(start, n);
  }
  auto order = [](TDayRecords& v) { std::stable_sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.first < b.first; }); };
  order(m.All);
  for (auto& [key, v] : m.ByProject) order(v);
}

TMonthMap& MonthMapOf(const std::string& daf, int year, int month) {
  TMonthMap& m = MonthMaps[year * 12 + month];
  if (m.Daf != daf) {
    m.Daf = daf;
    LoadMonthMap(m);
  } else if (!m.Settled || !(m.IndexStamp == StampOf(CalCompanionPath(daf, "DAI"))) ||
             !(m.KeyStamp == StampOf(CalCompanionPath(daf, "DAE")))) {
    LoadMonthMap(m);  // another station changed the log
  }
  return m;
}

// The records of one day in a map: of the project, and of entries whose
// project is unknown (no key).
std::vector<int32_t> DayRecords(const TMonthMap& m, int32_t day, const std::string* project) {
  std::vector<int32_t> out;
  auto take = [&](const TDayRecords& v) {
    auto it = std::lower_bound(v.begin(), v.end(), day, [](const auto& e, int32_t d) { return e.first < d; });
    for (; it != v.end() && it->first == day; ++it) out.push_back(it->second);
  };
  if (project == nullptr) {
    take(m.All);
    return out;
  }
  if (auto it = m.ByProject.find(*project); it != m.ByProject.end()) take(it->second);
  if (auto it = m.ByProject.find("\x01"); it != m.ByProject.end()) take(it->second);
  std::sort(out.begin(), out.end());
  return out;
}

// ---------------------------------------------------------------------------
// Small text helpers

std::string Digits(int64_t value, int width) {
  std::string s = std::to_string(value < 0 ? -value : value);
  if (int(s.size()) < width) s.insert(0, size_t(width - int(s.size())), '0');
  if (int(s.size()) > width) s = s.substr(s.size() - size_t(width));
  return s;
}

std::string Two(int v) { return Digits(v, 2); }

std::string Money2(double v) { return FormatReal(2, v); }

// The entry is of type n (1..17) by its type letter.
bool OfType(const TEventRecord& e, int n) {
  const char letter = EventTypeLetter(n);
  return letter != 0 && e.EventType == letter;
}

// The type numbers of the log bits of a "|TRANS=" type mask.
constexpr int kLogTypeOfBit[6] = {9, 10, 11, 14, 13, 16};

bool TypeListed(const TEventRecord& e, uint8_t mask) {
  for (int b = 0; b < 6; ++b)
    if ((mask & (1u << b)) != 0 && OfType(e, kLogTypeOfBit[b])) return true;
  return false;
}

bool PostedToAccount(const TEventRecord& e, const TCardRecord& card) {
  return !card.RelatedAccount.empty() && (e.GL1 == card.RelatedAccount || e.GL2 == card.RelatedAccount);
}

bool ScreenTail() {
  // A user report goes where the Hunt dialog sends it.
  const int rt = Records.ProjReportParams.ReportType;
  const int destination = rt == crUserReport ? HuntParams.Destination : Records.ProjReportParams.Destination;
  return destination == 1 && rt != crCsvExport && !CsvMode;
}

bool PreInvoice() { return Records.ProjReportParams.BillMode == 1; }

bool HuntUserReport() { return Records.ProjReportParams.ReportType == crUserReport; }

int32_t LineDate(const TEventRecord& e) { return HuntUserReport() ? TransactionWalk.ListDate : e.BeginDate; }

// ---------------------------------------------------------------------------
// Description pieces

std::string NextDescriptionPiece(const TEventRecord& e) {
  TTransactionWalk& w = TransactionWalk;
  const TDocumentRun& run = DocRun;
  const size_t limit = CsvMode ? 254 : 120;
  if (w.NoteLineIndex <= 16) {
    if (run.OnlyOneDescriptionLine) w.PendingDescription.clear();
    if (w.PeopleBeforeDescription && w.NoteLineIndex == 1) {
      std::string people;
      for (const auto& p : e.Employees)
        if (!p.empty()) people += (people.empty() ? "" : ",") + p.str();
      if (!people.empty()) w.PendingDescription = "(" + people + ") ";
    }
    bool taken = false;
    while (w.NoteLineIndex <= 16 && w.PendingDescription.size() < limit && !(run.OnlyOneDescriptionLine && taken)) {
      const std::string line = e.Description[size_t(w.NoteLineIndex - 1)].str();
      if (!PreInvoice() && !line.empty() && line[0] == '{') break;
      if (!line.empty() && !IsUserTaggedText(line)) {
        if (!w.PendingDescription.empty() && w.PendingDescription.back() != ' ') w.PendingDescription += ' ';
        w.PendingDescription += line;
        taken = true;
      }
      if (!PreInvoice()) {
        const size_t brace = w.PendingDescription.find('{');
        if (brace != std::string::npos) w.PendingDescription.resize(brace);
      }
      ++w.NoteLineIndex;
    }
  }
  std::string piece;
  // A layout without a description code has no width for its pieces: the
  // description is not flowed onto lines of its own.
  if (w.PendingDescription.empty() || run.DescriptionWidth <= 0) return piece;
  const size_t width = size_t(run.DescriptionWidth);
  piece = w.PendingDescription.substr(0, width);
  if (piece.size() < w.PendingDescription.size() && w.PendingDescription[piece.size()] != ' ') {
    while (piece.size() > 1 && piece.back() != ' ') piece.pop_back();
  }
  std::string rest = w.PendingDescription.substr(piece.size());
  const size_t first = rest.find_first_not_of(' ');
  rest = first == std::string::npos ? std::string() : rest.substr(first, 200);
  w.PendingDescription = rest;
  return piece;
}

// ---------------------------------------------------------------------------
// Formatting

// The amount text of "~h" (11 columns).
std::string AmountText(const TEventRecord& e) {
  const TTransactionWalk& w = TransactionWalk;
  const TDocumentRun& run = DocRun;
  const TCardRecord& card = Records.CardRec;
  if (run.AccountMode) {
    if (w.EntryAmount == 0 || Switches.NoRateTotals) return PadStr("", -11);
    const bool negative = (e.GL1 == card.RelatedAccount && e.GL1Sign.view() == "-") ||
                          (e.GL2 == card.RelatedAccount && e.GL2Sign.view() == "-");
    const std::string t = PadStr(Money2(std::fabs(w.EntryAmount)), -10);
    return PadStr(negative ? "<" + t.substr(t.size() - 9) + ">" : t + " ", -11);
  }
  if (w.CategorySubtotalMode) {
    const double v = std::fabs(Tables.CategoryAmountTotals[size_t(w.CategoryLineIndex - 1)].value());
    return PadStr(Money2(v), -11);
  }
  if (run.InterestPosted) return PadStr(Money2(std::fabs(run.InterestAmount)) + " ", -11);
  if (run.UpliftPosted) return PadStr(Money2(std::fabs(run.UpliftAmount)) + " ", -11);
  if (w.EntryAmount == 0 || Switches.NoRateTotals) return PadStr("", -11);
  const std::string t = CsvMode ? Money2(std::fabs(w.EntryAmount)) : PadStr(Money2(std::fabs(w.EntryAmount)), -10);
  std::string s;
  if (w.EntryAmount < 0 || OfType(e, etPayment)) s = "<" + (t.size() > 9 ? t.substr(t.size() - 9) : t) + ">";
  else s = t + " ";
  const bool secondMark = OfType(e, etLongNote) && e.BillMark == '2';
  if (e.BillMark != '-' && !secondMark) s = " " + PadStr(GetText(1204), -10);
  return PadStr(s, -11);
}

std::string DateText(char code, int32_t day) {
  const int y = YearOf2(day), m = MonthOf(day), d = DayOf(day);
  switch (code) {
    case '2': return Two(d) + "-" + Two(m) + "-" + Two(y);
    case 'B': return Two(m) + "-" + Two(d) + "-" + Two(y);
    case '5': return Two(m) + "/" + Two(d) + "/" + Two(y);
    case '6': return Two(y) + "/" + Two(m) + "/" + Two(d);
    default: return std::to_string(m) + "/" + std::to_string(d) + "/" + Two(y);
  }
}

std::string EuroTime(int hhmm) {
  if (hhmm == 0) return std::string(5, ' ');
  return PadStr(FormatTimeAs(hhmm, true, true, false, false), -5);
}

// One code's text and width; false for a code outside the table.
bool CodeText(char code, const TEventRecord& e, std::string& text, int& width) {
  TTransactionWalk& w = TransactionWalk;
  TDocumentRun& run = DocRun;
  const TCardRecord& card = Records.CardRec;
  const int32_t day = LineDate(e);
  const int k = run.ReportEmployeeIndex;
  auto empTotal = [&](int col) { return k > 0 ? EmployeeTotals.Get(char('A' + col), k) : 0.0; };
  width = 0;
  switch (code) {
    case '1': width = run.DescriptionWidth; text = e.Description[0].str(); return true;
    case '7': w.PeopleBeforeDescription = true; [[fallthrough]];
    case 'A':
      if (code == 'A') run.OnlyOneDescriptionLine = true;
      [[fallthrough]];
    case 'a': width = run.DescriptionWidth; text = NextDescriptionPiece(e); return true;
    case 'b':
      width = 9;
      text = OfType(e, etLongNote) && e.BillMark == '2' ? std::string(9, ' ') : PadStr(FormatDate(day, false, false), -9);
      return true;
    case '2': case 'B': case '5': case '6': width = 8; text = DateText(code, day); return true;
    case '3': text = DateText(code, day); width = int(text.size()); return true;
    case '4': width = 9; text = PadStr(FormatDate(e.EntryDate, false, false), -9); return true;
    case '\\': width = 9; text = PadStr(FormatDate(e.Recurring ? w.ListDate : e.EndDate, false, false), -9); return true;
    case '&': width = 10; text = std::string(DayNameText(WeekdayIndex(day) + 1)); return true;
    case '#': width = 3; text = std::string(DayNameText(WeekdayIndex(day) + 1)).substr(0, 3); return true;
    case '(': width = 12; text = e.ProjectNum.str(); return true;
    case '*': {
      width = 30;
      // A user report lists entries of many cards: the name is the entry's
      // own card's (a by-project run has that card already).
      TCardRecord looked;
      const TCardRecord* named = &card;
      if (HuntUserReport() && HuntParams.HuntMethod != 1 && !e.ProjectNum.empty()) {
        const int32_t n = FindCardForward(e.ProjectNum.view(), 0, 1);
        if (IsCardNumber(n) && ReadCardInto(n, looked, "LPEV1").ok()) named = &looked;
      }
      text = named->FirstName.empty() ? named->Name.str() : named->FirstName.str() + " " + named->Name.str();
      return true;
    }
    case 'c': width = 3; text = e.Employees[0].str(); return true;
    case 'd': case 'e': {
      const int t = code == 'd' ? e.BeginTime : e.EndTime;
      // A user report shows the times with their am/pm suffix.
      width = HuntUserReport() ? 6 : 5;
      text = t == 0 ? std::string() : PadStr(FormatTime(t, true, HuntUserReport(), false), -width);
      return true;
    }
    case 'D': width = 5; text = EuroTime(e.BeginTime); return true;
    case 'E': width = 5; text = EuroTime(e.EndTime); return true;
    case ')': width = 6; text = e.AlarmTime == 0 ? "" : PadStr(FormatTime(e.AlarmTime, true, true, false), -6); return true;
    case '^': width = 5; text = EuroTime(e.AlarmTime); return true;
    case 'F': {
      width = 5;
      const double h = EntryHours(e);
      text = h == 0 ? "" : PadStr(Money2(h), -5);
      return true;
    }
    case 'f': {
      width = 5;
      double h = 0;
      if (w.CategorySubtotalMode) h = std::fabs(Tables.CategoryHourTotals[size_t(w.CategoryLineIndex - 1)].value());
      else if (OfType(e, etTime)) h = e.Hours.value();
      text = h == 0 || Switches.NoRateTotals ? "" : PadStr(Money2(h), -5);
      return true;
    }
    case '=': width = 5; text = OfType(e, etExpense) ? PadStr(FormatReal(1, e.Hours.value()), -5) : ""; return true;
    case 'g':
      width = 6;
      text = OfType(e, etTime) && e.Rate.value() != 0 && e.Hours.value() != 0 ? PadStr(Money2(e.Rate.value()), -6) : "";
      return true;
    case 'h': width = 11; text = AmountText(e); return true;
    case 'm': {
      width = 11;
      const double v = w.EntryAmount + e.Tax.value();
      const std::string t = PadStr(Money2(std::fabs(v)), -10);
      text = v == 0 ? "" : (v < 0 || OfType(e, etPayment) ? "<" + t.substr(1) + ">" : t + " ");
      if (e.BillMark != '-' && !(OfType(e, etLongNote) && e.BillMark == '2')) text = " " + PadStr(GetText(1204), -10);
      text = PadStr(text, -11);
      return true;
    }
    case 'k': width = 5; text = e.TaxRate.value() == 0 ? "" : PadStr(Money2(e.TaxRate.value()), -5); return true;
    case 'l':
      width = 6;
      w.TaxShown = true;
      text = e.Tax.value() == 0 ? "" : PadStr(Money2(e.Tax.value()), -6);
      return true;
    case 'i':
      width = 12;
      text = w.CategorySubtotalMode && RunCategories.Loaded() && w.CategoryLineIndex <= RunCategories.Count()
                 ? RunCategories.Record(w.CategoryLineIndex).Code.str()
                 : e.Category.str();
      return true;
    case 'I': {
      width = 35;
      text.clear();
      if (w.CategorySubtotalMode && RunCategories.Loaded() && w.CategoryLineIndex <= RunCategories.Count()) {
        std::string d = RunCategories.Record(w.CategoryLineIndex).Description.str();
        d.erase(0, d.find_first_not_of('>') == std::string::npos ? d.size() : d.find_first_not_of('>'));
        const size_t price = d.find(std::string("(") + State.CurrencySymbol);
        if (price != std::string::npos) d.resize(price);
        const size_t brace = d.find('{');
        if (brace != std::string::npos) d.resize(brace);
        text = d;
      }
      return true;
    }
    case 'j':
      // A card's entries are log entries; a user report walks the schedule
      // outside the log view.
      width = 13;
      text = TypeName(e.EventType, !HuntUserReport() || State.LogMode);
      return true;
    case '_': width = 2; text = e.Priority == 'z' || e.Priority == 0 ? "  " : std::string(1, e.Priority) + " "; return true;
    case '/': width = 6; text = e.InvoiceNum == 0 ? std::string(6, ' ') : Digits(e.InvoiceNum, 6); return true;
    case '.': width = 8; text = e.JobNum == 0 ? "" : PadStr(std::to_string(e.JobNum), -8); return true;
    case 'r': case 's': {
      // A master summary bill's lines are its members: their card ids and
      // case names; a per-employee bill's lines its employees.
      width = code == 'r' ? 12 : 30;
      if (k <= 0) text.clear();
      else if (run.SingleCardBill && run.PrintedSummary != nullptr) {
        const auto& members = run.PrintedSummary->Members;
        text = size_t(k) <= members.size() ? (code == 'r' ? members[size_t(k - 1)].CardId : members[size_t(k - 1)].Name) : "";
      } else {
        text = code == 'r' ? MainConfig.EmployeeInitials[size_t(k - 1)].str() : MainConfig.EmployeeNames[size_t(k - 1)].str();
      }
      return true;
    }
    case 't': case 'u': case 'w': {
      width = 11;
      const int col = code == 't' ? 0 : code == 'u' ? 1 : 3;
      text = k > 0 ? PadStr(Money2(std::fabs(empTotal(col))), -10) + " " : "";
      return true;
    }
    case 'v': width = 11; text = k > 0 ? "<" + PadStr(Money2(std::fabs(empTotal(2))), -9) + ">" : ""; return true;
    case 'x': case 'y': width = 6; text = k > 0 ? PadStr(Money2(std::fabs(empTotal(code == 'x' ? 4 : 5))), -6) : ""; return true;
    case 'z': width = 11; text = k > 0 ? SignedAmountText(empTotal(6), 11) : ""; return true;
    case '>': width = 0; text.clear(); ++w.LineBreakCount; return true;
    default:
      if (code >= 'K' && code <= 'Z') {
        width = 39;
        text = e.Description[size_t(code - 'K')].str();
        return true;
      }
      return false;
  }
}

bool RightAligned(char code) {
  return std::string_view("b4\\de)^Ffg=hmkl./tuvwxyzD E").find(code) != std::string_view::npos;
}

std::string FormatLine(std::string_view layoutIn, const TEventRecord& e) {
  std::string layout(layoutIn);
  if (!layout.empty() && layout.back() == '~') layout += ' ';
  const bool narrow = CsvMode && !DocRun.ColumnMode;
  std::string out;
  for (size_t i = 0; i < layout.size(); ++i) {
    if (layout[i] != '~' || i + 1 >= layout.size()) {
      out += layout[i];
      continue;
    }
    const char code = layout[++i];
    std::string text;
    int width = 0;
    if (!CodeText(code, e, text, width)) continue;
    const bool isDate = std::string_view("b2B5634\\").find(code) != std::string_view::npos;
    if (narrow && !isDate && code != '>') width = 2;
    if (code != '>' && width > 0) {
      if (int(text.size()) > width) text.resize(size_t(width));
      else text = PadStr(text, RightAligned(code) ? -width : width);
    }
    out += text;
    if (width > 2) i += size_t(width - 2);
  }
  if (out.size() > kOutputLineMax) out.resize(kOutputLineMax);
  return out;
}

// The date key of a line: day (6), begin time (4, 2900 for none), end time (4).
std::string DateKey(const TEventRecord& e) {
  const int begin = e.BeginTime == 0 ? 2900 : e.BeginTime;
  return Digits(LineDate(e), 6) + Digits(begin, 4) + Digits(e.EndTime, 4);
}

std::string SortPart(const TEventRecord& e) {
  const TTransactionWalk& w = TransactionWalk;
  if (DocRun.EmployeeTotalsBill) return std::string(23, ' ');
  if (w.CategorySubtotalMode) return PadStr(Digits(w.CategoryLineIndex, 14), 23);
  const auto& order = DocRun.ItemSortOrder;
  std::string part;
  for (int p = 1; p <= 4; ++p) {
    for (size_t k = 0; k < 4; ++k) {
      if (order[k] != p) continue;
      switch (k) {
        case 0: part += DateKey(e); break;
        case 1: part += PadStr(e.Employees[0].view(), 3); break;
        case 2: part += e.EventType == 0 ? ' ' : e.EventType; break;
        default: part += PadStr(e.Category.view(), 12); break;
      }
    }
  }
  if (order[0] == 0 && !HuntUserReport()) part += DateKey(e);
  return PadStr(part, 23);
}

std::string ScreenTailOf(const TEventRecord& e, int32_t r) {
  const int32_t begin = e.BeginDate;
  return std::string(MonthAbbrevText(std::clamp(MonthOf(begin), 1, 12))) + Two(YearOf2(begin)) + Digits(r, 6) +
         PadStr(std::string(1, e.EventType == 0 ? ' ' : e.EventType), 12);
}

// The bill totals of one emitted line.
void AddLineTotals(const TEventRecord& e) {
  const TTransactionWalk& w = TransactionWalk;
  const TDocumentRun& run = DocRun;
  auto add = [](int slot, double v) {
    Real48& t = Tables.ListingTotals[size_t(slot)];
    t = Real48(t.value() + v);
  };
  if (run.EmployeeTotalsBill) {
    const int k = run.ReportEmployeeIndex;
    if (k <= 0) return;
    const int slots[7] = {0, 1, 2, 3, 4, 7, 5};
    for (int c = 0; c < 7; ++c) add(slots[c], EmployeeTotals.Get(char('A' + c), k));
    return;
  }
  if (run.AccountMode) {
    add(6, w.EntryAmount);
    return;
  }
  if (w.CategorySubtotalMode || Switches.NoRateTotals) return;
  if (run.CategorySubtotals && !e.Category.empty()) CategoryTotals(e, RunCategories);
  if ((!run.InterestPosted && !run.UpliftPosted && e.BillMark == '-') || HuntUserReport()) {
    const double amount = e.Amount.value();
    if (OfType(e, etTime)) {
      add(0, amount);
      add(4, e.Hours.value());
    } else if (OfType(e, etExpense)) {
      add(1, amount);
    } else if (OfType(e, etPayment)) {
      add(2, amount);
    } else if (OfType(e, etAdjustment)) {
      add(3, amount);
    }
    add(13, EntryHours(e));
    const double rate = e.TaxRate.value();
    if (!w.TaxShown && Switches.ItemizedTotals && std::round(rate * amount) * 0.01 == e.Tax.value())
      add(7, rate * amount * 0.01);
    else
      add(7, e.Tax.value());
  }
}

// Adds a line to the list; false when the list is full (the walk ends).
bool AddLine(std::string line) {
  TTransactionWalk& w = TransactionWalk;
  if (w.OutputLineCount > kMaxOutputLines) {
    w.Ended = true;
    return false;
  }
  if (line.size() > kOutputLineMax) line.resize(kOutputLineMax);
  DocRun.List.push_back(std::move(line));
  ++w.OutputLineCount;
  return true;
}

// The lines of the user's NEWDAY block before a day's first entry of a user
// report, each formatted for the entry; they sort before the day's entries.
// False when the list is full. A block that cannot be read adds nothing and
// leaves the lines due.
bool AddNewDayLines(const TEventRecord& e, const std::string& prefix) {
  TTransactionWalk& w = TransactionWalk;
  std::string block;
  if (!platform::ReadWholeFile(DocumentScratchPath("NEWDAY"), block).ok()) return true;
  w.NewDayPending = false;
  const int32_t begin = e.BeginDate;
  const std::string tail = CsvMode ? std::string()
                                   : std::string(MonthAbbrevText(std::clamp(MonthOf(begin), 1, 12))) +
                                         Two(YearOf2(begin)) + "000000" + std::string(12, ' ');
  int number = 0;
  for (std::string layout : SplitTextLines(block)) {
    while (!layout.empty() && layout.back() == ' ') layout.pop_back();
    const std::string text = PadStr(std::to_string(number++), -10) + FormatLine(layout, e);
    if (!AddLine(prefix.substr(0, 11) + std::string(17, ' ') + PadStr(text.substr(0, 163), 163) + tail)) return false;
  }
  return true;
}

void EmitLines(const TEventRecord& e, int32_t r) {
  TTransactionWalk& w = TransactionWalk;
  TDocumentRun& run = DocRun;
  std::string layout = run.TransactionLayout;
  while (!layout.empty() && layout.back() == ' ') layout.pop_back();
  w.PendingDescription.clear();
  w.SuppressLine = e.SuppressOnBills != 0;
  w.EntryLineCounter = (w.EntryLineCounter + 1) % 256;
  const std::string prefix =
      Digits(run.LineKeyBase, 5) + SortPart(e) + PadStr(e.ProjectNum.view().substr(0, 5), 5);
  w.NoteLineIndex = 1;
  w.LineBreakCount = 0;
  const std::string text = FormatLine(layout, e);
  if (text.empty()) w.SuppressLine = true;
  const std::string counter = Digits(w.EntryLineCounter, 3);
  auto withTail = [&](std::string line) {
    if (ScreenTail()) line = PadStr(line, 163) + ScreenTailOf(e, r);
    return line;
  };
  std::string line = withTail(prefix + counter + '\x01' + "1" + text);
  AddLineTotals(e);
  if (w.SuppressLine && !run.EmployeeTotalsBill && !HuntUserReport()) return;
  // A forced break: the text before the first "~>" of the layout on a line
  // of its own, the rest on a second line.
  std::string copy = layout;
  while (copy.size() >= 2 && copy.compare(copy.size() - 2, 2, "~>") == 0) copy.resize(copy.size() - 2);
  const size_t p0 = copy.find("~>");
  if (p0 != std::string::npos) {
    const size_t p = p0;  // characters of the layout before the break
    if (!AddLine(line.substr(0, std::min(line.size(), p + 38)))) return;
    const size_t tailKeep = 23;
    std::string rest;
    if (line.size() > p + 38 + tailKeep) rest = line.substr(p + 38, line.size() - tailKeep - (p + 38));
    line = line.substr(0, 37) + "2" + rest + std::string(p, ' ') +
           (line.size() >= tailKeep ? line.substr(line.size() - tailKeep) : std::string());
    --w.LineBreakCount;
    if (int(p) < run.DescriptionColumn) run.DescriptionIndent = run.DescriptionColumn - int(p) - 2;
  }
  if (!AddLine(line)) return;
  if (HuntUserReport() && w.NewDayPending && run.NewDayPresent > 0 && !AddNewDayLines(e, prefix)) return;
  int letter = 2;
  if (!run.EmployeeTotalsBill && !run.InterestPosted && !run.UpliftPosted && !run.TransactionOptionC &&
      !run.DescriptionIsText && !CsvMode) {
    while (true) {
      const std::string piece = NextDescriptionPiece(e);
      if (piece.empty()) break;
      std::string cont = prefix + counter + char(64 + letter) + "2" +
                         std::string(size_t(std::max(run.DescriptionIndent - 1, 0)), ' ') +
                         PadStr(piece, std::max(run.DescriptionWidth, 1));
      ++letter;
      if (!AddLine(withTail(cont))) return;
    }
  }
  if (w.LineBreakCount > 0 && !layout.empty() && layout.back() == '>') {
    for (int i = 0; i < w.LineBreakCount; ++i) {
      if (!AddLine(prefix + counter + char(64 + letter) + "3")) return;
      ++letter;
    }
  }
}

// The entry a posting line shows: interest or uplift of the bill.
TEventRecord PostingEntry() {
  TEventRecord e;
  ClearEventRecord(e);
  const TDocumentRun& run = DocRun;
  e.ProjectNum = Records.CardRec.CardId;
  e.BeginDate = e.EndDate = run.BillPeriodBegin;
  e.EventType = EventTypeLetter(etTime);
  e.AutoCharge = 1;
  const double amount = run.InterestPosted ? run.InterestAmount : run.UpliftAmount;
  e.Amount = Real48(amount);
  e.Description[0] = (run.InterestPosted ? run.InterestText : run.UpliftText).substr(0, 41);
  return e;
}

// ---------------------------------------------------------------------------
// The day walk

struct TWalkFiles {
  std::string Daf;
  CalSetReader Reader;
  CalRecordMarker Marker;
  TMonthMap* Map = nullptr;
  bool Changed = false;  // the walk changed the month's index or keys

  // Done with the month: its map takes the files as the walk left them.
  void Close() {
    Reader.Close();
    Marker.Close();
    if (Changed && Map != nullptr) StampMap(*Map);
    Changed = false;
    Map = nullptr;
  }
};

// Marks a listed entry billed (or gives it the invoice number) and writes
// it; false when the write failed (told).
bool MarkListed(TWalkFiles& files, int32_t n, TEventRecord& e) {
  const TEventRecord before = e;
  if (Records.ProjReportParams.ReportType == crInvoices) e.InvoiceNum = DocRun.CurrentInvoiceNumber;
  else e.Billed = 1;
  // An entry that carries the mark already (the same bill made again) is
  // left as it is.
  if (e.InvoiceNum == before.InvoiceNum && e.Billed == before.Billed) return true;
  if (e.InvoiceNum != before.InvoiceNum) DocRun.InvoiceNumberWritten = true;
  return files.Marker.Write(files.Daf, n, e, "ESTLI3").ok();
}

// The billing rule for one record of the day.
void BillingRule(TWalkFiles& files, int32_t n, TEventRecord& e) {
  TDocumentRun& run = DocRun;
  const TCardRecord& card = Records.CardRec;
  const bool test = run.TransactionTestOnly;
  const bool ownEntry = e.ProjectNum == card.CardId;
  // A retainer charge of an earlier run of this bill is taken back; only a
  // bill run posts the charges again, so only a bill run takes them back.
  // The interest and uplift this bill has just posted are not taken back.
  const bool postedNow = std::find(run.PostedCharges.begin(), run.PostedCharges.end(),
                                   std::make_pair(files.Daf, n)) != run.PostedCharges.end();
  if (e.AutoCharge != 0 && e.Deleted == 0 && !test && !PreInvoice() && !HuntUserReport() && ownEntry && (run.TransactionTypes & 1) != 0 &&
      OfType(e, etTime) && Records.ProjReportParams.ReportType == crBills && !postedNow) {
    // The entry first, then the card: a card that cannot be written has the
    // entry put back, so the card carries the charge exactly while the log
    // holds it.
    const TChargeStep step{files.Daf, n, e, e.Amount.value() + e.Tax.value(), true};
    files.Changed = true;
    if (!WriteCharge(step, false, "ESTLI3")) {
      FailBill();
      return PutChargesBack({step});
    }
    e = ChargeRecord(step, false);
    if (!ChangeWalkCardBalance(-step.Amount, "AdTr1", "AdTr2", {step})) return;
  }
  if (e.Deleted != 0) return;
  if (e.AutoCharge != 0 && !test) return;
  const bool taken = run.AccountMode ? PostedToAccount(e, card) : ownEntry && TypeListed(e, run.TransactionTypes);
  if (!taken) return;
  if (test) {
    run.TransactionFound = true;  // a test lists and writes nothing
    return;
  }
  Records.EventRec = e;
  EmitTransactionLine(n);
  // Only the card's own entries are marked by its bill.
  if (!PreInvoice() && ownEntry && !HuntUserReport() && !MarkListed(files, n, e)) FailBill();
}

void PostRetainer(TWalkFiles& files, int32_t day) {
  TTransactionWalk& w = TransactionWalk;
  TDocumentRun& run = DocRun;
  const TCardRecord& card = Records.CardRec;
  w.LastPeriodEnd = int16_t(day);
  w.RetainerCharged = true;
  if (run.TransactionTestOnly) {
    run.TransactionFound = true;  // a charge is due: found, and nothing posted by a test
    return;
  }
  TEventRecord e;
  ClearEventRecord(e);
  e.ProjectNum = card.CardId;
  e.BeginDate = e.EndDate = int16_t(day);
  e.EventType = EventTypeLetter(etTime);
  e.Amount = card.Retainer;
  e.AutoCharge = 1;
  e.TaxRate = MainConfig.TaxRate;
  e.Tax = Real48(e.Amount.value() * e.TaxRate.value() * 0.01);
  const int m = MonthOf(day);
  e.Description[0] = (run.RetainerText + " (" + std::string(MonthAbbrevText(m)) + " " +
                      Two(YearOf2(day)) + ")")
                         .substr(0, 41);
  if (!PreInvoice() && Records.ProjReportParams.ReportType != crInvoices) e.Billed = 1;
  int32_t n = files.Map != nullptr ? files.Map->LastRecord + 1 : 1;
  if (!PreInvoice()) {
    // The record and its index entry are written together: a pre-invoice
    // writes neither, so the index never names a record that is not there.
    if (!AppendCalRecordFrom(files.Daf, e, "IFRET-1", n).ok()) {
      // The record may stand all the same (the drive went away while it
      // was written): looked at by the card's next bill.
      if (n > 0) NoteChargeInDoubt({files.Daf, n, e, e.Amount.value() + e.Tax.value(), false});
      return FailBill();
    }
    if (files.Map != nullptr) {
      files.Map->LastRecord = n;
      files.Map->ByProject[card.CardId.str()].emplace_back(int16_t(day), n);
      files.Map->All.emplace_back(int16_t(day), n);
      files.Changed = true;
    }
  }
  if (!PreInvoice()) {
    // A card that cannot be written has the charge taken back again.
    const TChargeStep step{files.Daf, n, e, e.Amount.value() + e.Tax.value(), false};
    if (!ChangeWalkCardBalance(step.Amount, "ShTr-1", "ShTr-2", {step})) return;
  }
  Records.EventRec = e;
  EmitTransactionLine(n);
}

bool RetainerDue(int32_t day) {
  const TTransactionWalk& w = TransactionWalk;
  const TDocumentRun& run = DocRun;
  const TCardRecord& card = Records.CardRec;
  if (card.Retainer.value() <= 0 || w.RetainerCharged || Records.ProjReportParams.ReportType != crBills) return false;
  if ((run.TransactionTypes & 1) == 0) return false;
  if (run.TransactionTestOnly && run.TransactionFound) return false;
  if (DayOf(day) != DaysInMonth(MonthOf(day), YearOf(day))) return false;
  if (run.BillHistoryIndex <= 11 && w.LastPeriodEnd != 0 &&
      double(day - w.LastPeriodEnd) < double(card.RetainerInterval) * 30.4375 - 15)
    return false;
  return true;
}

// Prints the lines gathered so far (a printed or filed bill or invoice
// keeps one day's lines in the list).
void FlushList() {
  TDocumentRun& run = DocRun;
  const int rt = Records.ProjReportParams.ReportType;
  if (run.List.empty() || !PrinterOrFileRun() || (rt != crBills && rt != crInvoices)) return;
  std::stable_sort(run.List.begin(), run.List.end(),
                   [](const std::string& a, const std::string& b) { return a.compare(0, 38, b, 0, 38) < 0; });
  for (std::string& l : run.List) l.erase(0, std::min<size_t>(l.size(), 38));
  PrintListPages(run.List, 255);
  run.List.clear();
  TransactionWalk.OutputLineCount = 0;
}

// The walk's records (log, record) of the period, by (month, record).
using TPeriodRecords = std::map<std::pair<int, int32_t>, TEventRecord>;

// Reads the records of the period that the walk looks at, month by month;
// false when a log, its index or keys or a record cannot be read (told).
bool ReadPeriodRecords(const std::string* project, TPeriodRecords& out) {
  const TDocumentRun& run = DocRun;
  for (int32_t day = run.BillPeriodBegin; day <= run.BillPeriodEnd;) {
    const int year = YearOf(day), month = MonthOf(day);
    const int32_t last = std::min<int32_t>(run.BillPeriodEnd, day + DaysInMonth(month, year) - DayOf(day));
    const std::string daf = LogFilePath(Paths.DataDir.view(), year, month);
    if (platform::FileExists(daf)) {
      const TMonthMap& map = MonthMapOf(daf, year, month);
      if (map.Failed) return false;
      CalSetReader reader;
      if (!reader.Open(daf, "ESTLI1").ok()) return false;
      for (int32_t d = day; d <= last; ++d)
        for (int32_t n : DayRecords(map, d, project))
          if (!reader.ReadRecord(n, out[{year * 12 + month, n}]).ok()) return false;
    }
    day = last + 1;
  }
  return true;
}

void DayWalk() {
  TTransactionWalk& w = TransactionWalk;
  TDocumentRun& run = DocRun;
  const TCardRecord& card = Records.CardRec;
  w.RetainerCharged = false;
  if (run.BillHistoryIndex < 12) w.LastPeriodEnd = card.BillPeriodEnds[size_t(run.BillHistoryIndex)];
  const std::string project = card.CardId.str();
  TWalkFiles files;
  int walkMonth = -1;
  // A log, index or entry that cannot be read ends the walk and fails the
  // bill (told): a bill that went on without them would leave entries out,
  // and charge and mark the rest as if they were all. A walk that writes
  // reads the period's records first, so such a bill writes nothing.
  const bool writes = !run.TransactionTestOnly && !PreInvoice();
  TPeriodRecords periodRecords;
  if (writes && !ReadPeriodRecords(run.AccountMode ? nullptr : &project, periodRecords)) return FailBill();
  for (int32_t day = run.BillPeriodBegin; day <= run.BillPeriodEnd && !w.Ended; ++day) {
    if (run.TransactionTestOnly && run.TransactionFound) break;
    w.ListDate = day;
    w.EntryLineCounter = 10;
    const int monthKey = YearOf(day) * 12 + MonthOf(day);
    if (monthKey != walkMonth) {
      if (walkMonth != -1) FlushList();
      files.Close();
      files.Daf = LogFilePath(Paths.DataDir.view(), YearOf(day), MonthOf(day));
      walkMonth = monthKey;
      w.RetainerCharged = false;
      // A month without a log has no entries; its retainer charge makes it.
      if (platform::FileExists(files.Daf)) {
        files.Map = &MonthMapOf(files.Daf, YearOf(day), MonthOf(day));
        if (files.Map->Failed || (!writes && !files.Reader.Open(files.Daf, "ESTLI1").ok())) {
          files.Map = nullptr;
          FailBill();
          break;
        }
      }
    } else {
      FlushList();
    }
    if (files.Map != nullptr) {
      const std::vector<int32_t> ns = DayRecords(*files.Map, day, run.AccountMode ? nullptr : &project);
      for (int32_t n : ns) {
        if (w.Ended || (run.TransactionTestOnly && run.TransactionFound)) break;
        TEventRecord e;
        if (writes) {
          const auto it = periodRecords.find({monthKey, n});
          if (it == periodRecords.end()) continue;  // a record the log's map took since
          e = it->second;
        } else if (!files.Reader.ReadRecord(n, e).ok()) {
          FailBill();
          break;
        }
        if (e.BeginDate != day) continue;
        w.SuppressLine = e.SuppressOnBills != 0;
        w.EntryAmount = e.Amount.value();
        BillingRule(files, n, e);
      }
    }
    if (!w.Ended && RetainerDue(day)) {
      if (files.Map == nullptr && !PreInvoice() && !run.TransactionTestOnly) {
        files.Daf = LogFilePath(Paths.DataDir.view(), YearOf(day), MonthOf(day));
        if (!platform::FileExists(files.Daf) && !CreateCalendarSet(files.Daf, day).ok()) {
          FailBill();
          break;
        }
        files.Map = &MonthMapOf(files.Daf, YearOf(day), MonthOf(day));
        if (files.Map->Failed) {
          files.Map = nullptr;
          FailBill();
          break;
        }
      }
      PostRetainer(files, day);
    }
  }
  files.Close();
}

// ---------------------------------------------------------------------------
// The user report walk (report type 99)

// The type numbers of the schedule bits of a "|TRANS=" type mask.
constexpr int kScheduleTypeOfBit[7] = {4, 5, 1, 6, 7, 2, 3};

bool ScheduleTypeListed(const TEventRecord& e, uint8_t mask) {
  for (int b = 0; b < 7; ++b)
    if ((mask & (1u << b)) != 0 && OfType(e, kScheduleTypeOfBit[b])) return true;
  return false;
}

// The type number of an entry among the schedule's types (1..8) or the
// log's (9..17): the two sets may share letters. 0 when its letter names
// none of them.
int TypeNumberOf(const TEventRecord& e, bool logMode) {
  for (int n = logMode ? 9 : 1; n <= (logMode ? 17 : 8); ++n)
    if (OfType(e, n)) return n;
  return 0;
}


// The criteria of the Hunt dialog, prepared once per walk.
struct THuntCriteria {
  std::string ProjectWord;  // HuntParams.ProjectId without a leading "&"
  std::string AccountWord;  // HuntParams.Account likewise
  std::string Words;        // HuntParams.Words, upper case
  TSearchWords SplitWords;  // its words joined by "^" or "|"
  std::string Category;     // upper case
  std::string Payee;
  TEventFilter People;
};

THuntCriteria PrepareHuntCriteria() {
  THuntCriteria c;
  auto word = [](std::string_view v) { return std::string(!v.empty() && v[0] == '&' ? v.substr(1) : v); };
  c.ProjectWord = word(HuntParams.ProjectId.view());
  c.AccountWord = word(HuntParams.Account.view());
  c.Words = UpperCaseStr(HuntParams.Words.view());
  c.SplitWords = ParseSearchWords(c.Words);
  c.Category = HuntParams.Category.str();
  c.Payee = UpperCaseStr(HuntParams.Payee.view());
  c.People = MakeEventFilter(HuntParams.FirstEmployee, HuntParams.Employees.view(), c.ProjectWord, 1, 0);
  return c;
}

// The type test of the criteria: the command's types and the Hunt dialog's
// type boxes.
bool HuntTypePasses(const TEventRecord& e, bool logMode) {
  const TDocumentRun& run = DocRun;
  const auto& include = HuntParams.IncludeType;
  const int type = TypeNumberOf(e, logMode);
  if (!logMode) {
    if (ScheduleTypeListed(e, run.TransactionTypes) && type >= 1 && type <= 7 && include[size_t(type - 1)] != 0)
      return true;
    return include[14] != 0 && e.RemindDate == TransactionWalk.ListDate;
  }
  if (!TypeListed(e, run.TransactionTypes) && !(run.AccountMode && PostedToAccount(e, Records.CardRec))) return false;
  if (HuntParams.ReportType == hrPlainLogListing) return !OfType(e, etNoChargeTime) && !OfType(e, etCheque);
  for (int t : {9, 10, 11, 12, 14, 16})
    if (type == t && include[size_t(t - 1)] != 0) return true;
  return include[12] != 0 && (!e.GL1.empty() || !e.GL2.empty());
}

// The criteria that the occurrences of recurring events are tested by too:
// the account or project criterion and the words.
bool HuntTextPasses(const TEventRecord& e, const THuntCriteria& c) {
  const bool account = DocRun.AccountMode && PostedToAccount(e, Records.CardRec);
  if (GenLedgerMode) {
    if (!c.AccountWord.empty() && !ContainsText(e.GL1.view(), c.AccountWord) && !ContainsText(e.GL2.view(), c.AccountWord))
      return false;
  } else if (!c.ProjectWord.empty() && !ContainsText(e.ProjectNum.view(), c.ProjectWord) && !account) {
    return false;
  }
  if (!c.Words.empty() && !EventTextMatches(e, c.Words, c.SplitWords) &&
      !(PWDlgMode > 0 && ContainsText(UpperCaseStr(e.ProjectNum.view()), c.Words)))
    return false;
  return true;
}

// The whole filter of a user report for an entry found on the day.
bool HuntFilterPasses(const TEventRecord& e, bool logMode, const THuntCriteria& c) {
  const int32_t day = TransactionWalk.ListDate;
  if ((e.Deleted != 0 && HuntParams.IncludeDeleted == 0) || e.Recurring != 0) return false;
  if (logMode && e.BeginDate != day) return false;
  if (!HuntTypePasses(e, logMode)) return false;
  if (logMode) {
    if (!c.Category.empty()) {
      const std::string cat = UpperCaseStr(e.Category.view());
      const bool pass = e.Category.view() == c.Category ||
                        (c.Category.back() == '!' ? cat == std::string_view(c.Category).substr(0, c.Category.size() - 1)
                                                  : ContainsText(cat, c.Category));
      if (!pass) return false;
    }
    if (!c.Payee.empty() && !ContainsText(UpperCaseStr(e.Payee.view()), c.Payee)) return false;
    const double amount = e.Amount.value();
    if (HuntParams.LowAmount.value() != 0 && amount < HuntParams.LowAmount.value()) return false;
    if (HuntParams.HighAmount.value() != 0 && amount > HuntParams.HighAmount.value()) return false;
  }
  if (!HuntTextPasses(e, c)) return false;
  return EventMatches(PeopleOf(e), c.People) || (DocRun.AccountMode && PostedToAccount(e, Records.CardRec));
}

// The entries of a calendar set that are not recurring, by start day, with
// the last day each one covers as its index gives it (255 and more days are
// confirmed from the record).
struct TSpanEntry {
  int16_t Start;
  int32_t Last;
  int32_t N;
};

std::vector<TSpanEntry> ReadSpans(CalSetReader& reader, int32_t lastRecord) {
  std::vector<TSpanEntry> out;
  int blocks = 0;
  if (!reader.IndexBlockCount(blocks).ok()) return out;
  TCalIndexRecord block;
  for (int b = 0; b < blocks; ++b) {
    if (!reader.ReadIndexBlock(b, block).ok()) break;
    for (int slot = 0; slot < kIndexSlots; ++slot) {
      const int32_t n = int32_t(b) * kIndexSlots + slot + 1;
      if (n > lastRecord) break;
      const int16_t start = block.StartDays[size_t(slot)];
      if (start <= 0) continue;
      const int span = block.Spans[size_t(slot)];
      out.push_back({start, span >= 255 ? INT32_MAX : start + span, n});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const TSpanEntry& a, const TSpanEntry& b) { return a.Start < b.Start; });
  return out;
}

// Adds the day's occurrences of the schedule's recurring events.
void HuntRecurring(CalSetReader& reader, const THuntCriteria& c) {
  TTransactionWalk& w = TransactionWalk;
  TDocumentRun& run = DocRun;
  const int32_t day = w.ListDate;
  static const TRecurQuery anyone = MakeRecurQuery(0, "", "", "");
  for (int k = 1; k <= RecurTable.Count() && !w.Ended; ++k) {
    const TRecurEntry& entry = RecurTable.Entry(k);
    if (entry.RecNum == 0) break;
    const int days = std::max<int>(entry.DaysInEvent, 1);
    for (int back = 0; back < days; ++back) {
      if (!IsRecurDayInRange(day - back) || !RecurEntryOccurs(k, RecurDayFacts(day - back), anyone)) continue;
      if (IsExceptionDate(k, day)) break;
      const int32_t n = entry.RecNum < 0 ? -entry.RecNum : entry.RecNum;
      TEventRecord e;
      if (!reader.ReadRecord(n, e).ok()) break;
      const int type = TypeNumberOf(e, false);
      const bool typePasses =
          (ScheduleTypeListed(e, run.TransactionTypes) && type >= 1 && type <= 7 &&
           HuntParams.IncludeType[size_t(type - 1)] != 0) ||
          (HuntParams.IncludeType[14] != 0 && e.RemindDate == day);
      if (typePasses && HuntTextPasses(e, c)) {
        if (run.TransactionTestOnly) {
          run.TransactionFound = true;
        } else {
          w.SuppressLine = e.SuppressOnBills != 0;
          w.EntryAmount = e.Amount.value();
          Records.EventRec = e;
          EmitTransactionLine(n);
        }
      }
      break;  // one line a day for an occurrence
    }
  }
}

// The walk of a user report: the schedule, or the months' logs in log mode,
// day by day with the Hunt criteria. Nothing is written.
void HuntDayWalk() {
  TTransactionWalk& w = TransactionWalk;
  TDocumentRun& run = DocRun;
  const bool logMode = State.LogMode;
  const THuntCriteria criteria = PrepareHuntCriteria();
  CalSetReader reader;
  std::vector<TSpanEntry> spans;
  TMonthMap* month = nullptr;
  int walkMonth = -1;
  if (!logMode) {
    const std::string sched = Paths.SchedPath.str();
    if (platform::FileExists(sched) && reader.Open(sched, "ESTLI1").ok()) {
      int32_t count = 0;
      if (reader.RecordCount(count).ok() && count > 1) spans = ReadSpans(reader, count - 1);
    }
  }
  // Entries longer than the index's span cap are looked at on every day.
  std::vector<TSpanEntry> longOnes;
  for (const TSpanEntry& s : spans)
    if (s.Last == INT32_MAX) longOnes.push_back(s);
  for (int32_t day = run.BillPeriodBegin; day <= run.BillPeriodEnd && !w.Ended; ++day) {
    if (run.TransactionTestOnly && run.TransactionFound) break;
    w.ListDate = day;
    w.EntryLineCounter = 10;
    w.NewDayPending = true;
    std::vector<int32_t> ns;
    if (logMode) {
      const int monthKey = YearOf(day) * 12 + MonthOf(day);
      if (monthKey != walkMonth) {
        reader.Close();
        month = nullptr;
        walkMonth = monthKey;
        const std::string daf = LogFilePath(Paths.DataDir.view(), YearOf(day), MonthOf(day));
        if (platform::FileExists(daf) && reader.Open(daf, "ESTLI1").ok()) month = &MonthMapOf(daf, YearOf(day), MonthOf(day));
      }
      if (month != nullptr) ns = DayRecords(*month, day, nullptr);
    } else {
      // Entries that start on the day or earlier and still cover it.
      const auto end = std::upper_bound(spans.begin(), spans.end(), day,
                                        [](int32_t d, const TSpanEntry& s) { return d < s.Start; });
      for (auto it = std::lower_bound(spans.begin(), end, day - 254,
                                      [](const TSpanEntry& s, int32_t d) { return s.Start < d; });
           it != end; ++it)
        if (it->Last >= day && it->Last != INT32_MAX) ns.push_back(it->N);
      for (const TSpanEntry& s : longOnes)
        if (s.Start <= day) ns.push_back(s.N);
      std::sort(ns.begin(), ns.end());
    }
    for (int32_t n : ns) {
      if (w.Ended || (run.TransactionTestOnly && run.TransactionFound)) break;
      TEventRecord e;
      if (!reader.ReadRecord(n, e).ok()) continue;
      if (e.Recurring == 0 && !logMode && (e.BeginDate > day || e.EndDate < day)) continue;
      w.SuppressLine = e.SuppressOnBills != 0;
      w.EntryAmount = e.Amount.value();
      if (!HuntFilterPasses(e, logMode, criteria)) continue;
      if (run.TransactionTestOnly) {
        run.TransactionFound = true;
        continue;
      }
      Records.EventRec = e;
      EmitTransactionLine(n);
    }
    if (!logMode && reader.IsOpen() && !w.Ended && !(run.TransactionTestOnly && run.TransactionFound))
      HuntRecurring(reader, criteria);
  }
  reader.Close();
}

}  // namespace

std::optional<std::vector<int32_t>> ProjectRecordsOfDay(const std::string& daf, int32_t day, const std::string& project) {
  if (!platform::FileExists(daf)) return std::vector<int32_t>{};
  const TMonthMap& m = MonthMapOf(daf, YearOf(day), MonthOf(day));
  if (m.Failed) return std::nullopt;
  return DayRecords(m, day, &project);
}

void FailBill() {
  DocRun.BillFailed = true;
  TransactionWalk.Ended = true;
}

namespace {

// A change of charges whose outcome is not known: the charges it wrote (each
// flips between standing and taken back with the card's change), and the
// card's change, which the card may or may not have taken.
struct TChargeDoubt {
  std::vector<TChargeStep> Steps;
  bool CardMaybeChanged = false;
  int64_t CentsAfter = 0;  // the balance the card was being written with
  double Owed = 0;         // a change of the balance the card has not taken
};

// The doubts of each card, by card number: the card's ID and its doubts.
std::map<int32_t, std::pair<std::string, std::vector<TChargeDoubt>>> ChargesInDoubt;

int64_t Cents(double v) { return std::llround(v * 100); }

void NoteDoubt(TChargeDoubt doubt) {
  auto& doubts = ChargesInDoubt[Cards.CurrentCardNum];
  doubts.first = Records.CardRec.CardId.str();
  doubts.second.push_back(std::move(doubt));
}

// Puts the charges back as the card carries them; true when every one was
// written.
bool PutBack(const std::vector<TChargeStep>& steps) {
  bool all = true;
  for (const TChargeStep& step : steps) all = WriteCharge(step, step.CardCarries, "ESTLI3") && all;
  return all;
}

}  // namespace

bool SameStandingCharge(const TEventRecord& found, const TEventRecord& charge) {
  return found.AutoCharge != 0 && found.Deleted == 0 && found.ProjectNum == charge.ProjectNum &&
         found.BeginDate == charge.BeginDate && found.EventType == charge.EventType &&
         found.Description[0] == charge.Description[0];
}

TEventRecord ChargeRecord(const TChargeStep& step, bool standing) {
  TEventRecord e = step.Charge;
  if (!standing) {
    e.Deleted = 1;
    e.Amount = Real48(0);
  }
  return e;
}

bool WriteCharge(const TChargeStep& step, bool standing, std::string_view tag) {
  return WriteCalRecordFrom(step.Daf, step.N, ChargeRecord(step, standing), tag).ok();
}

namespace {

// WriteCharge, and the record's index entry.
bool RewriteCharge(const TChargeStep& step, bool standing, std::string_view tag) {
  return WriteCharge(step, standing, tag) &&
         WriteCalIndexEntryOf(step.Daf, step.N, ChargeRecord(step, standing), tag).ok();
}

}  // namespace

void NoteChargeInDoubt(const TChargeStep& step) { NoteDoubt(TChargeDoubt{{step}, false, 0, 0}); }

void PutChargesBack(const std::vector<TChargeStep>& steps) {
  if (!PutBack(steps)) NoteDoubt(TChargeDoubt{steps, false, 0, 0});
}

bool ChangeWalkCardBalance(double delta, std::string_view readTag, std::string_view writeTag,
                           const std::vector<TChargeStep>& steps) {
  const int32_t n = Cards.CurrentCardNum;
  if (!IsCardNumber(n)) return true;
  TCardRecord card;
  const bool read = ReadCardInto(n, card, readTag).ok();
  if (read) {
    card.Balance = Real48(card.Balance.value() + delta);
    bool written = WriteCardFrom(n, card, writeTag).ok();
    bool known = true;
    if (!written) {
      // The write may have reached the card all the same.
      TCardRecord now;
      known = LookAtCard(n, now).ok();
      written = known && Cents(now.Balance.value()) == Cents(card.Balance.value());
    }
    if (written) {
      Records.CardRec.Balance = Real48(CutToCents(card.Balance.value()));
      return true;
    }
    if (!known) {
      FailBill();
      (void)PutBack(steps);
      NoteDoubt(TChargeDoubt{steps, true, Cents(card.Balance.value()), 0});
      return false;
    }
  }
  FailBill();
  PutChargesBack(steps);
  return false;
}

bool SettleChargesInDoubt(int32_t n, TCardRecord& card, std::string_view tag) {
  const auto it = ChargesInDoubt.find(n);
  if (it == ChargesInDoubt.end()) return true;
  // Another card at the number (cards omitted meanwhile): the doubts are
  // not this card's.
  if (it->second.first != card.CardId.str()) return true;
  std::vector<TChargeDoubt>& doubts = it->second.second;
  // The records first: each charge ends standing exactly when the card
  // carries it, or taken off the card (delta).
  double delta = 0;
  for (TChargeDoubt& doubt : doubts) {
    const bool cardChanged = doubt.CardMaybeChanged && Cents(card.Balance.value()) == doubt.CentsAfter;
    doubt.CardMaybeChanged = false;
    if (!cardChanged) delta += doubt.Owed;
    doubt.Owed = 0;
    for (TChargeStep& step : doubt.Steps) {
      const bool carries = step.CardCarries != cardChanged;
      int32_t count = 0;
      if (const platform::IoStatus st = CalRecordCount(step.Daf, count); !st.ok()) {
        ReportIOError(st, std::string(tag));
        doubt.Owed = delta;
        return false;
      }
      TEventRecord now;
      bool standing = false;
      if (step.N < count) {
        if (!ReadCalRecordInto(step.Daf, step.N, now, tag).ok()) {
          doubt.Owed = delta;
          return false;
        }
        standing = SameStandingCharge(now, step.Charge);
      }
      // A charge the card does not carry is taken back rather than put on
      // the card. The record is written whole as it is settled, with its
      // key, quick record and index entry, which a write cut off may lack.
      const bool stays = standing && carries;
      if (step.N < count && !RewriteCharge(step, stays, tag)) {
        doubt.Owed = delta;
        return false;
      }
      if (!standing && carries) delta -= step.Amount;
      step.CardCarries = stays;
    }
  }
  if (Cents(delta) != 0) {
    TCardRecord changed = card;
    changed.Balance = Real48(changed.Balance.value() + delta);
    if (!WriteCardFrom(n, changed, tag).ok()) {
      TCardRecord now;
      const bool known = LookAtCard(n, now).ok();
      if (!known || Cents(now.Balance.value()) != Cents(changed.Balance.value())) {
        doubts.assign(1, TChargeDoubt{{}, !known, Cents(changed.Balance.value()), delta});
        return false;
      }
    }
    card = changed;
  }
  ChargesInDoubt.erase(it);
  return true;
}

void ForgetChargesInDoubt() { ChargesInDoubt.clear(); }

void ForgetTransactionMaps() {
  MonthMaps.clear();
  IndexReads = 0;
}

int TransactionIndexReads() { return IndexReads; }

double EntryHours(const TEventRecord& e) {
  if (e.EndDate > e.BeginDate) return 0;
  auto value = [](int t) { return std::floor((t + 0.1) * 0.01) + (t * 0.01 - std::floor(t * 0.01)) * 5.0 / 3.0; };
  return value(e.EndTime) - value(e.BeginTime);
}

std::string FormatTransactionLine(std::string_view layout, const TEventRecord& entry) { return FormatLine(layout, entry); }

void EmitTransactionLine(int32_t r) {
  TTransactionWalk& w = TransactionWalk;
  try {
    TEventRecord e = Records.EventRec;
    if (DocRun.InterestPosted || DocRun.UpliftPosted) e = PostingEntry();
    if (w.CategorySubtotalMode || DocRun.EmployeeTotalsBill) {
      ClearEventRecord(e);
      e.BeginDate = e.EndDate = int16_t(w.ListDate);
    }
    w.EntryAmount = w.CategorySubtotalMode || DocRun.EmployeeTotalsBill ? 0 : e.Amount.value();
    if (DocRun.InterestPosted || DocRun.UpliftPosted) w.EntryAmount = e.Amount.value();
    EmitLines(e, r);
  } catch (const std::exception& ex) {
    ShowExceptionError(ex, "ESTAI");
    w.Ended = true;
  }
}

void CategorySubtotalLines() {
  TTransactionWalk& w = TransactionWalk;
  if (!RunCategories.Loaded()) {
    if (!RunCategories.Load(CategoryFilePath())) return;
  }
  w.CategorySubtotalMode = true;
  for (int i = 1; i <= 200 && !w.Ended; ++i) {
    if (Tables.CategoryAmountTotals[size_t(i - 1)].value() == 0 && Tables.CategoryHourTotals[size_t(i - 1)].value() == 0)
      continue;
    if (i > RunCategories.Count()) continue;
    const TCategoryRecord& c = RunCategories.Record(i);
    if (c.Description.empty() || c.Code.view() == " ") continue;
    w.CategoryLineIndex = i;
    EmitTransactionLine(1);
  }
  w.CategorySubtotalMode = false;
  w.CategoryLineIndex = 0;
}

void ListProjectTransactions() {
  TTransactionWalk& w = TransactionWalk;
  TDocumentRun& run = DocRun;
  // After a failed read or write the bill lists and writes nothing more.
  if (run.BillFailed) return;
  w.Ended = false;
  w.TaxShown = false;
  w.PeopleBeforeDescription = false;
  run.OnlyOneDescriptionLine = false;
  if (run.EmployeeTotalsBill) {
    const int count = run.ReportEmployeeIndex;
    if (run.TransactionTestOnly) {
      run.TransactionFound = count > 0;
      return;
    }
    for (int k = 1; k <= count && !w.Ended; ++k) {
      run.ReportEmployeeIndex = k;
      EmitTransactionLine(1);
    }
    run.ReportEmployeeIndex = 0;
    return;
  }
  if (run.InterestPosted || run.UpliftPosted) {
    if (run.TransactionTestOnly) run.TransactionFound = true;
    else EmitTransactionLine(1);
    return;
  }
  if (run.TransactionOptionC) {
    CategorySubtotalLines();
    run.TransactionOptionC = false;
    return;
  }
  if (HuntUserReport()) HuntDayWalk();
  else DayWalk();
}

}  // namespace calvenor
