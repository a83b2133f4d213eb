/*
 * Lists the calendar entries that carry one project card's number, either planned entries for the
 * coming year or logged ones since the card was opened, and shows them in a window where they can
 * be copied, printed, edited, cloned or deleted. BuildProjectSchedule gathers the records with
 * FindProjectEntries, has AddScheduleLines turn each entry into text lines for each day it covers,
 * and puts the result in order by sorting on a string key. The window keeps these lines in lines_
 * and shows a shortened form of each in the list box at the same index, so the two must be filled
 * together. Actions that may change records rebuild the listing through FormShow, except the
 * editor, after which the old list stays. PersonTotals is shared state: it is cleared at the start
 * of a build and read when the totals lines are made.
 */
#include "reports/projsched.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <map>

#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/reindex.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "core/windowplace.h"
#include "events/alarms.h"
#include "events/eventtypes.h"
#include "events/logzip.h"
#include "events/moves.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/formparts.h"
#include "platform/help.h"
#include "platform/printer.h"
#include "reports/listactions.h"
#include "reports/listtotals.h"

namespace calvenor {

using namespace platform;

// While this is true, a double click or Enter on the list opens no entry.
bool ProjectEntriesMoving = false;

namespace {

// The event is of type entry k (0..16).
bool OfEntry(const TEventRecord& rec, int k) { return IsEventType(rec, k + 1); }

// The log month text of a day: month abbreviation and two-digit year.
std::string LogMonthText(int32_t day) {
  // Five characters, which exactly fill columns 79 to 83 of a line made by ScheduleLineText.
  return PadCut(TrimStr(MonthAbbrevText(MonthOf(day))), 3) + ZeroDigits(YearOf2(day), 2);
}

}  // namespace

// ---------------------------------------------------------------------------
// The walk

std::vector<int32_t> ProjectRecordNumbers(const std::string& dafPath, std::string_view cardId, bool repair) {
  // The record numbers come from the small DAE key file when it is complete enough, since that
  // needs one read instead of a pass through the records. An empty card number or a missing
  // calendar file gives an empty result.
  std::vector<int32_t> numbers;
  if (cardId.empty() || !platform::FileExists(dafPath)) return numbers;
  if (repair) (void)RepairCalendarCompanions(dafPath);
  int32_t count = 0;
  if (!CalRecordCount(dafPath, count).ok()) return numbers;
  std::string keys;
  const bool keysRead = platform::ReadWholeFile(CalCompanionPath(dafPath, "DAE"), keys).ok();
  // A key file with fewer entries than the calendar has records would miss some of them, so it is
  // passed over and the records are scanned instead.
  if (keysRead && keys.size() / TCalKeyEntry::kSize >= size_t(std::max(count, 0))) {
    const size_t entries = keys.size() / TCalKeyEntry::kSize;
    // Entry n of the key file belongs to record n. Entry 0 is no event, so the search starts at 1,
    // as the record scan below does.
    for (size_t n = 1; n < entries; ++n) {
      const char* e = keys.data() + n * TCalKeyEntry::kSize;
      // The first byte of an entry is the length of its text. The cap of 12 keeps a damaged length
      // byte from reaching past the card number.
      const size_t len = std::min<size_t>(uint8_t(e[0]), 12);
      if (std::string_view(e + 1, len) == cardId) numbers.push_back(int32_t(n));
    }
    return numbers;
  }
  // No usable key file: the records tell their project themselves.
  CalSetReader reader;
  if (!reader.Open(dafPath, "LI2").ok()) return numbers;
  (void)reader.ForEachRecord(1, [&](int32_t n, const TEventRecord& rec) {
    if (rec.ProjectNum.view() == cardId) numbers.push_back(n);
    return true;
  });
  reader.Close();
  return numbers;
}

// Reads the candidate records in one pass and keeps those that belong in the listing. A record
// that can't be read is skipped, and the lambda returns true in each case so that the pass goes
// on.
std::vector<TScheduleEntry> FindProjectEntries(const std::string& dafPath, std::string_view cardId, bool logMode,
                                               std::string_view user) {
  std::vector<TScheduleEntry> out;
  const std::vector<int32_t> numbers = ProjectRecordNumbers(dafPath, cardId, true);
  if (numbers.empty()) return out;
  CalSetReader reader;
  if (!reader.Open(dafPath, "LI2").ok()) return out;
  (void)reader.ReadRecords(numbers, [&](int32_t n, const IoStatus& st, const TEventRecord& rec) {
    if (!st.ok()) return true;
    // The project number is compared again because the candidates may come from the key file,
    // while the record itself decides.
    if (rec.Deleted || rec.Recurring || rec.ProjectNum.view() != cardId) return true;
    // A private event is listed only for a user who takes part in it.
    if (rec.IsPrivate && !PersonInEvent(rec, user)) return true;
    bool typeOk = false;
    if (logMode) {
      // OfEntry counts from 0, so these are event types 9, 10, 11, 12, 14 and 16; the schedule
      // branch below takes types 1 to 7.
      for (int k : {8, 9, 10, 11, 13, 15}) typeOk = typeOk || OfEntry(rec, k);
    } else {
      for (int k = 0; k <= 6; ++k) typeOk = typeOk || OfEntry(rec, k);
    }
    if (typeOk) out.push_back({dafPath, n, rec});
    return true;
  });
  reader.Close();
  return out;
}

// Makes the lines of one entry for one day: a first line with status, date, times or amounts,
// people and description, then one line for each further description text in use. Each gets a sort
// key, so the order in which lines are added matters only where keys are equal. In log mode the
// entry's hours and amount are also added to the running totals in out.
void AddScheduleLines(const TScheduleEntry& e, int32_t day, bool logMode, char& sequence, TScheduleBuild& out) {
  const TEventRecord& rec = e.Rec;
  const TPersonalConfig& pc = PersonalConfig;
  // The caller starts each day at 45, so the first entry gets 46. The character stands in the key
  // ahead of the line letter and so keeps the lines of one entry together when two entries agree
  // in dates, times and priority. Strings compare as unsigned characters, so the order holds
  // beyond 127.
  sequence = sequence == char(255) ? char(45) : char(sequence + 1);
  int begin = rec.BeginTime, end = rec.EndTime;
  // 2900 is later than any time of day, so an entry without a time sorts behind the timed ones
  // that began on the same date. A holiday gets 0 instead and sorts ahead of them.
  if (begin == 0 || rec.BeginDate > day) begin = 2900;
  if (rec.Holiday) begin = 0;
  const std::string type3 = MainConfig.EventTypeName3.str();
  // An entry over several days is cut to the part that falls on this day. From 14:00 on day 1 to
  // 10:00 on day 3, day 1 runs from 1400 to 2400, day 2 from 2400 to 2400 and day 3 from 2400 to
  // 1000, where a begin of 2400 means midnight at the start of the day. Entries whose type letter
  // is the first of EventTypeName3 keep their own times on each day.
  if (rec.BeginDate < rec.EndDate && !(type3.size() > 0 && rec.EventType == type3[0])) {
    if (day > rec.BeginDate && end > 0) begin = 2400;
    if (day < rec.EndDate && begin > 0) end = 2400;
  }
  // The end of the day is written as 2359; a begin of 2400 stays as it is, or becomes 1 with
  // EuroTimes.
  if (end == 2400) end = 2359;
  if (begin == 2400 && pc.EuroTimes) begin = 1;
  // The numbers are padded with zeros to a fixed width so that comparing the strings compares the
  // values. The order is the day, then the entry's first date, its begin, its end and its last
  // date. A begin of 2400 goes in as 0000, as otherwise a continued entry would sort behind the
  // evening ones.
  std::string key = ZeroDigits(day, 6) + ZeroDigits(rec.BeginDate, 6) + (begin == 2400 ? "0000" : ZeroDigits(begin, 4)) +
                    ZeroDigits(end, 4) + ZeroDigits(rec.EndDate, 6);
  const bool firstOrFifth = OfEntry(rec, 0) || OfEntry(rec, 4);
  // Among entries with equal dates and times, those with class 1 come first, ordered by their
  // priority letter, and the rest follow with class 2.
  if ((firstOrFifth && pc.Clock24) || (logMode && (OfEntry(rec, 9) || OfEntry(rec, 10))))
    key += std::string("1") + (rec.Priority ? rec.Priority : ' ');
  else
    key += "2 ";
  key += sequence;
  // Such an entry shows blanks for status, date and people, and its first line carries the number
  // of the record just before its own (see RecNum below).
  const bool unbilled16 = OfEntry(rec, 15) && rec.BillMark != '-';
  // Status: the type letter (the priority letter with Clock24 for to-dos
  // and errands).
  std::string status(1, rec.EventType);
  // A priority of 'z' or 0 counts as none and leaves the type letter in place.
  if (pc.Clock24 && firstOrFifth && rec.Priority != 'z' && rec.Priority != 0) status = std::string(1, rec.Priority);
  if (day == rec.RemindDate && rec.BeginDate > day) status = "R";
  status = unbilled16 ? "  " : PadCut(status, 2);
  const std::string dayText = unbilled16 ? std::string(8, ' ') : RightCut(RemoveSpaces(FormatDate(day, false, false)), 7) + " ";
  // Both forms are 14 characters wide, which keeps the columns after them in line: 6 + 1 + 6 + 1
  // with an end time, 6 + 8 without. In log mode a begin of 2400 shows its end too, although 2400
  // is the larger number.
  auto timeColumn = [&]() {
    const std::string b = RightCut(FormatTime(begin, true, true, false), 6);
    if (end > begin || (logMode && begin == 2400)) return b + "-" + RightCut(FormatTime(end, true, true, false), 6) + " ";
    return b + std::string(8, ' ');
  };
  // Four characters: the group code if there is one, else the only person's initials, or >>> when
  // there is more than one person.
  std::string people;
  if (unbilled16)
    people = "    ";
  else if (!rec.GroupCode.empty())
    people = PadCut(rec.GroupCode.str(), 4);
  else if (rec.Employees[0].empty())
    people = "    ";
  else if (!rec.Employees[1].empty())
    people = ">>> ";
  else
    people = PadCut(rec.Employees[0].str(), 4);
  // The middle is 28 characters in two halves of 14. In log mode these are the times and then the
  // hours with the amount; in the schedule the first half is blank and the second holds the times.
  // With 2 for the status, 8 for the date and 4 for the people, the description starts at column
  // 42.
  std::string middle;
  if (logMode) {
    middle = OfEntry(rec, 8) ? timeColumn() : std::string(14, ' ');
    std::string amount = FormatReal(2, rec.Amount);
    // An amount of zero is left blank, so that only real sums stand in the column.
    amount = amount == "0.00" ? std::string() : (State.CurrencySymbol ? std::string(1, State.CurrencySymbol) : "") + amount + " ";
    amount = amount.substr(0, std::min<size_t>(12, amount.size()));
    if ((OfEntry(rec, 8) || OfEntry(rec, 11)) && double(rec.Hours) != 0)
      middle += RightCut(FormatReal(1, rec.Hours), 4) + RightCut(amount, 10);
    else
      middle += RightCut(amount, 14);
  } else {
    middle = std::string(14, ' ') + timeColumn();
  }
  if (rec.BeginDate > day) middle = std::string(14, ' ');  // listed before its first day: no time or amount
  for (int k = 1; k <= 16; ++k) {
    const std::string text = rec.Description[size_t(k - 1)].str();
    // The first text makes a line even when it is empty, because that line carries the date and
    // times. Further texts are left out when empty, and on the reminder day.
    if (k > 1 && (text.empty() || day == rec.RemindDate)) continue;
    TScheduleLine line;
    // The letters run from A for the first text to P for the sixteenth, so the lines keep their
    // order within the entry. The whole key is 31 characters, as long as the keys in
    // ScheduleTotalsLines.
    line.Key = key + char(64 + k) + (k == 1 ? "1" : "2");
    line.Entry = true;
    line.First = k == 1;
    // The first day of the month in which the entry begins: for the 17th, the date less 17 plus 1.
    // RptListDblClick uses it to open the right month's log file.
    if (logMode) line.LogMonth = rec.BeginDate - DayOf(rec.BeginDate) + 1;
    // Editing, cloning and deleting go by this number, so on such a first line they act on the
    // preceding record, while the further lines keep the entry's own number.
    line.RecNum = unbilled16 && line.First ? e.RecNum - 1 : e.RecNum;
    line.Type = rec.EventType;
    if (line.First) {
      std::string description = text;
      if (rec.BeginDate > day) description = "(" + FormatDate(rec.BeginDate, false, false) + ") " + description;
      line.Text = status + dayText + middle + people + PadCut(description, 36);
      line.Highlighted = (rec.ItemFlags & ifHighlighted) != 0 && rec.RemindDate < day;
      line.Picture = TrimStr(rec.Glyph.view()).substr(0, 8);
    } else {
      line.Text = std::string(42, ' ') + PadCut(text, 36);
    }
    out.Lines.push_back(std::move(line));
  }
  if (logMode) {
    out.Hours += double(rec.Hours);
    // Amounts of type 11 count against the total: 100.00 of another type and 30.00 of this one
    // leave 70.00.
    out.Amount += OfEntry(rec, 10) ? -double(rec.Amount) : double(rec.Amount);
  }
}

// Makes the block of totals at the end of a log listing: the sums, a heading, a line for each
// person with initials, one for entries without a person, and the sum over all persons.
// PersonTotals must already be filled.
std::vector<TScheduleLine> ScheduleTotalsLines(double hours, double amount) {
  std::vector<TScheduleLine> out;
  auto add = [&](char letter, char last, const std::string& text) {
    TScheduleLine line;
    // Entry keys begin with a digit and these with a letter from K on, so sorting puts the block
    // behind the entries. The last character orders the lines under one letter.
    line.Key = std::string(30, letter) + last;
    line.Text = text;
    out.push_back(std::move(line));
  };
  add('K', '0', GetText(1014));
  std::string money = FormatReal(2, amount);
  if (amount < 0) money = "<" + money + ">";
  money = money.substr(0, std::min<size_t>(12, money.size()));
  add('K', '1', RightCut(FormatReal(1, std::fabs(hours)), 28) + RightCut(money, 9));
  // These three blank lines share one key; the stable sort keeps them where they are.
  for (int i = 0; i < 3; ++i) add('K', '2', std::string(79, ' '));
  add('K', '3', GetText(795));
  add('K', '4', GetText(796));
  add('K', '5', GetText(795));
  // The person lines start at A, which sorts behind the digits 0 to 5 used for the lines above.
  char letter = 'K', last = 'A';
  auto person = [&](int slot, int row) {
    const std::string initials = slot == 49 ? GetText(1150) : MainConfig.EmployeeInitials[size_t(slot - 1)].str();
    auto v = [&](int c, int decimals, int width) { return RightCut(FormatReal(uint8_t(decimals), PersonTotals.Get(row, c)), width); };
    const std::string line = PadCut(initials, 3) + v(4, 2, 13) + v(5, 1, 11) + v(1, 2, 10) + v(3, 2, 14) + " -" +
                             v(2, 2, 10) + "   =" +
                             RightCut(FormatReal(2, PersonTotals.Get(row, 3) - PersonTotals.Get(row, 2)), 10);
    return line;
  };
  for (int slot = 1; slot <= 49; ++slot) {
    if (slot <= 48 && MainConfig.EmployeeInitials[size_t(slot - 1)].empty()) continue;
    // After 26 slots the letters A to Z may be used up, so the key moves on to the next leading
    // letter and starts at A again.
    if (slot == 27) {
      ++letter;
      last = 'A';
    }
    add(letter, last++, person(slot, slot == 49 ? kNoPersonRow : slot));
  }
  // One more leading letter puts the sum of all persons behind the last person line.
  ++letter;
  add(letter, 'x', GetText(797));
  add(letter, 'y', PadCut("", 3) + person(50, kAllPersonsRow).substr(3));
  return out;
}

// Builds the whole listing without touching the window. The log runs from the day the card was
// opened to 30 days ahead, the schedule from today to 365 days ahead. Entries holds each listed
// record once, however many days it covers, for WriteBackColorLetter.
TScheduleListing BuildProjectSchedule(const TCardRecord& card, bool logMode) {
  TScheduleListing listing;
  const std::string id = card.CardId.str();
  const int32_t today = State.Today;
  listing.From = logMode ? card.DateOpened : today;
  listing.To = logMode ? today + 30 : today + 365;
  // A card without an opening date is listed from the first of the current month.
  if (logMode && listing.From <= 0) listing.From = today - DayOf(today) + 1;
  TScheduleBuild build;
  // The person totals are shared by the program, so sums left from an earlier listing would be
  // counted again without this.
  PersonTotals = TPersonTotals{};
  // The entries of each file the range touches, found in one pass each.
  std::map<int32_t, std::vector<TScheduleEntry>> byMonth;  // log: first day of the month -> its entries
  if (logMode) {
    // Each month has its own log file. The walk starts on the first of the month and adds that
    // month's length, so m is a first of the month at each step.
    for (int32_t m = listing.From - DayOf(listing.From) + 1; m <= listing.To;
         m += DaysInMonth(MonthOf(m), YearOf(m))) {
      const std::string path = ResolveDataPath(LogFilePath(Paths.DataDir.view(), YearOf(m), MonthOf(m)));
      byMonth[m] = FindProjectEntries(path, id, true, State.CurrentUserInitials.view());
    }
  } else {
    // The schedule is one file, so it has a single group under key 0, which is not used as a date.
    byMonth[0] = FindProjectEntries(ResolveDataPath(Paths.SchedPath.view()), id, false, State.CurrentUserInitials.view());
  }
  for (auto& [month, entries] : byMonth) {
    // The sequence characters are given out in this order, so entries with otherwise equal keys
    // are listed by record number.
    std::sort(entries.begin(), entries.end(), [](const TScheduleEntry& a, const TScheduleEntry& b) { return a.RecNum < b.RecNum; });
    int32_t first = listing.From, last = listing.To;
    if (logMode) {
      // Each log file is walked only over its own month. For a month of 30 days starting at day
      // number 1000, the days run from 1000 to 1029, cut to the listing's range.
      first = std::max(first, month);
      last = std::min(last, month + DaysInMonth(MonthOf(month), YearOf(month)) - 1);
    }
    std::vector<char> counted(entries.size(), 0);
    for (int32_t day = first; day <= last; ++day) {
      // The sequence can start again each day because the day stands first in the key.
      char sequence = 45;
      for (size_t i = 0; i < entries.size(); ++i) {
        const TEventRecord& rec = entries[i].Rec;
        if (rec.BeginDate > day || rec.EndDate < day) continue;
        try {
          AddScheduleLines(entries[i], day, logMode, sequence, build);
        } catch (const std::exception& e) {
          ShowExceptionError(e, "PELAI");
          // Gives up the remaining entries of this day only; the next day is tried as usual.
          break;
        }
        if (logMode) {
          // The hours a person row takes are those of the time entries, as
          // in the listings.
          LineHours = !Switches.NoRateTotals && (OfEntry(rec, 8) || OfEntry(rec, 11) || OfEntry(rec, 16))
                          ? double(rec.Hours)
                          : 0.0;
          PersonHourTotals(rec);
        }
        counted[i] = 1;
      }
    }
    for (size_t i = 0; i < entries.size(); ++i)
      if (counted[i]) listing.Entries.push_back(entries[i]);
  }
  // An empty log gets no totals block. The block is made in full before its first line is added,
  // so an error while making it leaves the listing with its entries and no totals.
  if (!build.Lines.empty() && logMode && PWDlgMode == 0) {
    try {
      for (TScheduleLine& l : ScheduleTotalsLines(build.Hours, build.Amount)) build.Lines.push_back(std::move(l));
    } catch (const std::exception& e) {
      ShowExceptionError(e, "PELS2");
    }
  }
  std::stable_sort(build.Lines.begin(), build.Lines.end(),
                   [](const TScheduleLine& a, const TScheduleLine& b) { return a.Key < b.Key; });
  listing.Lines = std::move(build.Lines);
  return listing;
}

// The full line in fixed columns: text in 0 to 78, log month in 79 to 83, record number in 84 to
// 89, type in 90 and 91, the highlight mark in 92 and the picture name in 93 to 100. Copying uses
// all of it, printing only the first 79 characters. A line that is no entry ends after a record
// number of zeros.
std::string ScheduleLineText(const TScheduleLine& line) {
  if (!line.Entry) return PadCut(line.Text, 84) + "000000";
  std::string out = line.Text;
  if (line.LogMonth != 0) out = PadCut(out, 79) + LogMonthText(line.LogMonth);
  out = PadCut(out, 84) + ZeroDigits(line.RecNum, 6) + PadCut(std::string(1, line.Type), 2);
  if (line.First) {
    // The mark is a raw byte of value 1 or 0, not a digit.
    out += char(line.Highlighted ? 1 : 0);
    out += PadCut(line.Picture, 8);
  } else {
    out += std::string(9, ' ');
  }
  return out;
}

std::string ScheduleLineShown(const TScheduleLine& line) {
  std::string shown = line.Text.substr(0, std::min<size_t>(line.Text.size(), 79));
  // For a line of blanks only, find_last_not_of gives npos, and npos + 1 is 0, so the whole text
  // is erased.
  shown.erase(shown.find_last_not_of(' ') + 1);
  return shown;
}

bool ScheduleLineBlank(const TScheduleLine& line) {
  const std::string_view shown = std::string_view(line.Text).substr(0, 84);
  // A log month makes a line not blank even if its text is, because ScheduleLineText puts the
  // month within these 84 columns.
  return line.LogMonth == 0 && shown.find_first_not_of(' ') == std::string_view::npos;
}

// Gives the listed records the card's colour letter and returns how many were written. It does
// nothing for a card without a letter or for a read-only user. Records that already have the
// letter are sorted out first, so that the lock is taken only when there is something to write;
// without the lock nothing is written.
int WriteBackColorLetter(const std::vector<TScheduleEntry>& entries, char letter, bool logMode) {
  if (letter == 0 || Switches.ReadOnlyUser) return 0;
  std::vector<const TScheduleEntry*> needed;
  for (const TScheduleEntry& e : entries)
    if (e.Rec.ColorLetter != letter) needed.push_back(&e);
  if (needed.empty()) return 0;
  ScopedLocks locks;
  if (!locks.Take(logMode ? "LOG" : "SCHED", logMode ? "PrjSch1" : "PrjSch2")) return 0;
  int written = 0;
  for (const TScheduleEntry* e : needed) {
    TEventRecord rec;
    // Read again under the lock: another station may have changed it.
    if (!ReadCalRecordInto(e->Path, e->RecNum, rec, "LI2").ok()) continue;
    // The number may by now hold a record of another project, or one that already has the letter.
    // Only the letter is changed in the fresh copy, so other changes made since the listing was
    // built are kept.
    if (rec.ColorLetter == letter || rec.ProjectNum.view() != e->Rec.ProjectNum.view()) continue;
    rec.ColorLetter = letter;
    if (WriteCalRecordFrom(e->Path, e->RecNum, rec, "LI3").ok()) ++written;
  }
  return written;
}

std::string ScheduleCopyText(const std::vector<std::string>& lines) { return ListLinesClipboardText(lines); }

// ---------------------------------------------------------------------------
// The window

TProjSchedule::TProjSchedule(TComponent* AOwner) : TForm(AOwner) {
  SetName("ProjSchedule");
  SetBounds(0, 0, 630, 454);
  SetColor(clBtnFace);
  RptInfo = new TImage(this);
  RptInfo->SetBounds(0, 0, 618, 80);
  RptList = new TListBox(this);
  RptList->SetName("RptList");
  RptList->SetMultiSelect(true);
  RptList->SetBounds(0, 81, 618, 300);
  OKbtn = new TBitBtn(this);
  OKbtn->SetKind(bkCancel);
  OKbtn->SetBounds(270, 392, 89, 25);
  MenuBar = new TMainMenu(this);
  ListPrint = NewMenuItem(this, MenuBar->Items());
  RptEdit = NewMenuItem(this, MenuBar->Items());
  RptEditCopy = NewMenuItem(this, RptEdit);
  RptHelp = NewMenuItem(this, MenuBar->Items());
  SetMenu(MenuBar);
  PopMenu = new TPopupMenu(this);
  PopMenuEdit = NewMenuItem(this, PopMenu->Items());
  PopMenuDelete = NewMenuItem(this, PopMenu->Items());
  PopMenuZip = NewMenuItem(this, PopMenu->Items());
  PopMenuClone = NewMenuItem(this, PopMenu->Items());
  for (auto [item, text] : {std::pair{ListPrint, 721}, {RptEdit, 48}, {RptEditCopy, 86}, {RptHelp, 43},
                            {PopMenuEdit, 1590}, {PopMenuDelete, 1591}, {PopMenuZip, 1592}, {PopMenuClone, 1593}})
    item->SetCaption(calvenor::GetText(text));
  RptList->SetPopupMenu(PopMenu);
  PrintDialog1 = new TPrintDialog(this);
  // The timer looks once a second whether the window was moved or resized (see Timer1Timer).
  Timer1 = new TTimer(this);
  Timer1->SetInterval(1000);

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  RptList->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { RptListKeyDown(s, k, sh); };
  RptList->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { RptListMouseDown(s, b, sh, x, y); };
  RptList->OnDblClick = [this](TObject* s) { RptListDblClick(s); };
  PopMenuEdit->OnClick = [this](TObject* s) { RptListDblClick(s); };
  PopMenuDelete->OnClick = [this](TObject* s) { DelPressed(s); };
  // Zip and clone share one handler, which tells them apart by the sender.
  PopMenuZip->OnClick = [this](TObject* s) { PopMenuCloneClick(s); };
  PopMenuClone->OnClick = [this](TObject* s) { PopMenuCloneClick(s); };
  PopMenu->OnPopup = [this](TObject* s) { PopMenuPopup(s); };
  RptEditCopy->OnClick = [this](TObject* s) { RptEditCopyClick(s); };
  ListPrint->OnClick = [this](TObject* s) { ListPrintClick(s); };
  RptHelp->OnClick = [this](TObject* s) { RptHelpClick(s); };
  OKbtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
}

TProjSchedule::~TProjSchedule() = default;

std::string TProjSchedule::Title() const { return calvenor::GetText(logMode_ ? 1146 : 1147); }

// Shows the range of the last Fill, both in the window's heading and on the printed page.
std::string TProjSchedule::RangeText() const {
  return FormatDate(from_, false, false) + " - " + FormatDate(to_, false, false) + " (" + calvenor::GetText(32) + " " +
         Card.CardId.str() + ")";
}

// The indexes come in ascending order and serve for lines_ as well, since Fill adds one list item
// for each line.
std::vector<int> TProjSchedule::SelectedIndexes() const {
  std::vector<int> out;
  for (int i = 0; i < RptList->Count(); ++i)
    if (RptList->Selected(i)) out.push_back(i);
  return out;
}

void TProjSchedule::PlaceControls() {
  // The header, the list and under it the close button, inside the window's
  // client area, so that the button is always in sight.
  const int w = ClientWidth(), h = ClientHeight();
  // 81 pixels go to the header and 33 to the button with its margins. A client height of 420 gives
  // a list of 306 pixels and puts the button at 391. The list never gets lower than 40.
  RptList->SetBounds(0, 81, w, std::max(40, h - 81 - 33));
  RptInfo->SetBounds(0, 0, w, 80);
  OKbtn->SetBounds(w / 2 - 44, RptList->Top() + RptList->Height() + 4, 89, 25);
}

// Runs when the window opens and again after a deletion, zip or clone, so it must be able to
// rebuild everything. The mode is copied from State.LogMode here, and the texts, columns and
// editing then follow that copy until the next call.
void TProjSchedule::FormShow(TObject*) {
  // Keeps Timer1Timer from acting on a half-built window, before its frame size is known.
  Shown = false;
  logMode_ = State.LogMode;
  SetCaption(Title() + " " + calvenor::GetText(32) + " " + Card.CardId.str());
  OKbtn->SetCaption(calvenor::GetText(30));
  const TPlaceKeeper place(PersonalConfig.ListWindow, kLeftTopWidthHeight);
  frameWidth_ = EditorOpener.FormAreaWidth + 12;
  frameHeight_ = EditorOpener.FormAreaHeight;
  // A kept height of 0 means that no place was saved yet; the window then takes the program's form
  // area.
  if (place.Height() != 0) {
    frameWidth_ = place.Width();
    frameHeight_ = place.Height();
    SetBounds(place.Left(), place.Top(), frameWidth_, frameHeight_);
  } else {
    SetBounds(EditorOpener.FormAreaLeft, EditorOpener.FormAreaTop, frameWidth_, frameHeight_);
  }
  PlaceControls();
  RptList->Font()->SetName("courier new");
  RptList->Font()->SetSize(ScaledFontSize(10));
  RptEditCopy->SetEnabled(false);
  Printing = false;
  ShowDialog("*" + calvenor::GetText(736), 2, {}, {}, {});
  // Fill catches errors of the build itself, so the notice is still closed after one.
  Fill();
  CloseDialogNotice();
  Shown = true;
}

// Builds the listing and replaces lines_ and the list items together. If the build fails, the
// listing is empty and so is the list.
void TProjSchedule::Fill() {
  const bool log = logMode_;
  TScheduleListing listing;
  try {
    listing = BuildProjectSchedule(Card, log);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "PELS2");
  }
  from_ = listing.From;
  to_ = listing.To;
  ColorLettersWritten = WriteBackColorLetter(listing.Entries, Card.ColorLetter, log);
  lines_ = std::move(listing.Lines);
  RptList->Items()->Clear();
  // The list shows the columns a reader needs; the log month, the record
  // number and the marks stay in the kept lines.
  for (const TScheduleLine& l : lines_) RptList->Items()->Add(ScheduleLineShown(l));
  PaintScheduleHeading();
}

void TProjSchedule::PaintScheduleHeading() {
  TCanvas* c = RptInfo->Canvas();
  const TPersonalConfig& pc = PersonalConfig;
  c->Brush()->SetColor(clBtnFace);
  c->Pen()->SetColor(clBtnFace);
  c->FillRect(TRect{0, 0, EditorOpener.FormAreaWidth + 4, 80});
  c->Pen()->SetColor(logMode_ ? pc.LogGridColor : pc.GridColor);
  c->Rectangle(0, 60, EditorOpener.FormAreaWidth + 4, 80);
  c->Font()->SetName("Arial");
  c->Font()->SetStyle(TFontStyles{fsBold});
  c->Font()->SetColor(pc.FrameColor);
  c->Font()->SetSize(ScaledFontSize(12));
  const std::string title = Title(), range = RangeText();
  // The text is centred on x 320 with half a character taken as 4.2 pixels: a title of 20
  // characters starts at 320 - 84 = 236. A long one starts at the left edge.
  c->TextOut(std::max(0, 320 - int(title.size() * 4.2)), 3, title);
  c->TextOut(std::max(0, 320 - int(range.size() * 4.2)), 28, range);
  c->Font()->SetName("courier new");
  c->Font()->SetPitch(fpFixed);
  c->Font()->SetStyle(TFontStyles{});
  c->Font()->SetSize(ScaledFontSize(10));
  c->TextOut(2, 63, calvenor::GetText(logMode_ ? 1149 : 1148));
}

void TProjSchedule::FormClose(TObject*, TCloseAction&) {
  SelectCalendarFiles();
  // The remembered row would otherwise be taken for a row of the next listing by RptListMouseDown.
  HotItemIndex = -1;
  RptList->Items()->Clear();
}

void TProjSchedule::OKbtnClick(TObject*) {
  if (!DataFilesReachable()) return;
  Close();
}

void TProjSchedule::RptEditCopyClick(TObject*) {
  if (!DataFilesReachable()) return;
  std::vector<std::string> selected;
  // Copies the full kept lines, with month, record number and marks, rather than the shorter text
  // on show.
  for (int i : SelectedIndexes()) selected.push_back(ScheduleLineText(lines_[size_t(i)]));
  SetClipboardText(ScheduleCopyText(selected));
}

void TProjSchedule::RptHelpClick(TObject*) {
  if (!DataFilesReachable()) return;
  try {
    (void)ShowHelpContext(600);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "PELSHLP");
  }
}

void TProjSchedule::ListPrintClick(TObject*) {
  if (!DataFilesReachable()) return;
  Printing = true;
  PrintedLines = 0;
  TPrinter* printer = platform::Printer();
  printer->SetOrientation(poPortrait);
  if (PrintDialog1->Execute()) {
    try {
      // The page is divided into 54 line heights. At 3300 pixels a line is 61 high, and the first
      // two lines stand at 438 and 499.
      const int lineHeight = printer->PageHeight() / 54;
      if (!printer->Printing() && printer->BeginDoc()) printer->FitCanvasFont();
      TCanvas* c = printer->Canvas();
      // Draws the page's heading and leaves the font as the list lines need it, so it must run on
      // each new page before any line is drawn.
      auto heading = [&]() {
        const int PW = printer->PageWidth(), PH = printer->PageHeight();
        c->Font()->SetName("courier new");
        c->Font()->SetSize(12);
        c->Font()->SetPitch(fpFixed);
        c->Font()->SetStyle(TFontStyles{});
        c->TextOut(10, 10, calvenor::GetText(725) + " " + std::to_string(printer->PageNumber()));
        c->Pen()->SetWidth(3);
        for (int y : {int(PH / 10.16), int(PH / 8.2)}) {
          c->MoveTo(0, y);
          c->LineTo(PW - 3, y);
        }
        c->Font()->SetName("Arial");
        c->Font()->SetPitch(fpDefault);
        c->Font()->SetSize(15);
        c->Font()->SetStyle(TFontStyles{fsBold});
        const std::string title = Title(), range = RangeText();
        // Half a character is estimated at 1/180 of the page height. With 3300 pixels, a title of
        // 20 characters starts 366 left of the middle; the range below uses the whole pixels of
        // that estimate, 18 for each character.
        c->TextOut(std::max(0, PW / 2 - int(int64_t(PH) * int64_t(title.size()) / 180)), PH / 32, title);
        c->TextOut(std::max(0, PW / 2 - (PH / 180) * int(range.size())), PH / 17, range);
        c->Font()->SetName("courier new");
        c->Font()->SetPitch(fpFixed);
        c->Font()->SetSize(12);
        c->Font()->SetStyle(Switches.DrawFontBold ? TFontStyles{fsBold} : TFontStyles{});
        c->TextOut(4, PH / 10, calvenor::GetText(logMode_ ? 1149 : 1148));
        c->Font()->SetStyle(TFontStyles{});
      };
      heading();
      const std::vector<int> selected = SelectedIndexes();
      int lineNo = 1;
      // If the print job could not be started, Printing() is false, so no line is drawn and EndDoc
      // is not called.
      for (int i = 0; i < int(lines_.size()) && printer->Printing(); ++i) {
        // With no line selected the whole list is printed, otherwise only the selected lines.
        if (!selected.empty() && !RptList->Selected(i)) continue;
        c->TextOut(4, int(printer->PageHeight() / 7.53) + (lineNo - 1) * lineHeight,
                   ScheduleLineText(lines_[size_t(i)]).substr(0, 79));
        ++PrintedLines;
        // A page takes 47 lines: after the 47th the counter reaches 48 and the next page begins.
        if (++lineNo >= 48) {
          printer->NewPage();
          lineNo = 1;
          heading();
        }
      }
      if (printer->Printing()) printer->EndDoc();
    } catch (const std::exception& e) {
      ShowExceptionError(e, "PLSPRSCR");
    }
  }
  Printing = false;
}

// Selects the row under the pointer for either button and notes its record number, which the popup
// menu's commands work with. A click below the last row leaves the noted number as it was.
void TProjSchedule::RptListMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (!DataFilesReachable() || RptList->Count() == 0) return;
  // The list allows several selected rows, so the row clicked before is released first; otherwise
  // a right click would add to it.
  if (Button == mbRight && HotItemIndex >= 0 && HotItemIndex < RptList->Count()) RptList->SetSelected(HotItemIndex, false);
  const int index = RptList->ItemAtPos(TPoint{X, Y}, true);
  if (index < 0) return;
  RptList->SetItemIndex(index);
  RptList->SetSelected(index, true);
  HotItemIndex = index;
  RptEditCopy->SetEnabled(true);
  SelectedRecNum = lines_[size_t(index)].RecNum;
  WriterState.SelectedRecNum = SelectedRecNum;
}

void TProjSchedule::RptListKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  HotItemIndex = -1;
  const bool ctrl = Shift.Contains(ssCtrl);
  if (ctrl && Key == VK_INSERT) {
    RptEditCopyClick(Sender);
  } else if (Key == VK_RETURN && RptList->ItemIndex() >= 0 && RptList->Selected(RptList->ItemIndex())) {
    RptListDblClick(Sender);
  } else if (ctrl) {
    const std::string calc = calvenor::GetText(1499);
    // Key codes of letters equal their capitals, so the letter from the text is raised to upper
    // case before comparing.
    if (!calc.empty() && std::toupper(uint8_t(calc[0])) == Key) FormEntries.Calculator();
  }
}

// Opens the editor on the one selected line. More than one selected line, a read-only user, a
// blank line or record number 0 opens nothing. Enter and the popup menu's edit item come here too.
void TProjSchedule::RptListDblClick(TObject*) {
  if (!DataFilesReachable()) return;
  const int index = RptList->ItemIndex();
  if (index < 0 || RptList->SelCount() != 1 || Switches.ReadOnlyUser || ProjectEntriesMoving) return;
  const TScheduleLine& line = lines_[size_t(index)];
  if (ScheduleLineBlank(line)) return;
  const int32_t n = line.RecNum;
  SelectedRecNum = n;
  if (n == 0) return;
  char key = SeriesLetter();
  if (logMode_) {
    if (EditLetter() != 0) key = EditLetter();
    const int32_t month = line.LogMonth;
    if (month != 0) {
      // Record numbers count within one month's log file, so the file names must point to the
      // entry's month before the files are selected and the editor reads record n.
      SetLogFileNames(month);
      SelectCalendarFiles();
    }
  } else {
    bool recurring = false;
    for (int e = 1; e <= RecurTable.Count() && RecurTable.Entry(e).RecNum != 0; ++e)
      if (std::abs(RecurTable.Entry(e).RecNum) == n) recurring = true;
    if (recurring) {
      if (!Paths.RemoteDir.empty() && !State.InSecondDataDir) {
        ShowDialog(calvenor::GetText(1648), 0, {}, {}, calvenor::GetText(29), 3);
        return;
      }
      const int answer = ShowDialog(calvenor::GetText(365) + calvenor::GetText(366) + "\r\r" + calvenor::GetText(367), 0,
                                    calvenor::GetText(1971), calvenor::GetText(1972), calvenor::GetText(344), 3);
      // Answer 1 changes to the edit letter if there is one, answer 2 keeps the series letter, and
      // any other answer leaves without opening the editor.
      if (answer == 1) {
        if (EditLetter() != 0) key = EditLetter();
      } else if (answer != 2) {
        return;
      }
    }
  }
  TEditorRequest request;
  request.CommandKey = key;
  request.RecNum = n;
  const TEditorResult result = RunListEditor(request, 0);
  TimeSlipEventNum = 0;
  // The list stays as it is; a saved change is shown when it is made again.
  if (result.Saved)
    ShowDialog(calvenor::GetText(1585) + calvenor::GetText(1586), 0, {}, {}, calvenor::GetText(29), 3);
}

void TProjSchedule::PopMenuPopup(TObject*) {
  // The items depend on the record number noted by the last mouse click on the list.
  const TListMenuItems shown = ListMenuItems(logMode_, SelectedRecNum);
  PopMenuEdit->SetVisible(shown.Edit);
  PopMenuDelete->SetVisible(shown.Delete);
  PopMenuZip->SetVisible(shown.Zip);
  PopMenuClone->SetVisible(shown.Clone);
}

void TProjSchedule::PopMenuCloneClick(TObject* Sender) {
  if (!DataFilesReachable() || SelectedRecNum == 0 || Switches.ReadOnlyUser) return;
  const int index = RptList->ItemIndex();
  TListZipCloneRequest request;
  request.RecNum = SelectedRecNum;
  request.Clone = Sender == PopMenuClone;
  // The month tells which log file the record number belongs to; it is 0 in the schedule or when
  // no row is current.
  request.LogMonth = index >= 0 && size_t(index) < lines_.size() ? lines_[size_t(index)].LogMonth : 0;
  request.ZipThroughEditor = PersonalConfig.ZipOption != 0;
  request.ReapplyCategory = Switches.ZipCategoryFill;
  request.SchedPath = Paths.SchedPath.str();
  (void)ZipOrCloneListed(request);
  // The listing is built again because its record numbers and texts may no longer fit the files.
  FormShow(this);
}

void TProjSchedule::DelPressed(TObject*) {
  if (RptList->ItemIndex() < 0 || Switches.ReadOnlyUser) return;
  std::vector<int32_t> recNums;
  for (int i : SelectedIndexes()) {
    const TScheduleLine& line = lines_[size_t(i)];
    // Blank lines are passed as 0, so that they stand for no record.
    recNums.push_back(ScheduleLineBlank(line) ? 0 : line.RecNum);
  }
  // The other views are marked for repainting only if at least one record was changed.
  if (ToggleListedDeletion(recNums, State.SelectedDay) > 0) RepaintViews = 1;
  FormShow(this);
  DataChanged = 0;
}

void TProjSchedule::Timer1Timer(TObject*) {
  if (!Shown) return;
  TPlaceKeeper place(PersonalConfig.ListWindow, kLeftTopWidthHeight);
  const std::optional<TWindowPlace> moved = ListWindowPlaceAfterMove(TWindowPlace{Left(), Top(), Width(), Height()}, frameWidth_,
                                                                     frameHeight_, place.Place(), EditorOpener.FormAreaWidth);
  if (moved) {
    // The new size becomes the one that the next tick compares with, so a single change is not
    // handled again each second.
    frameWidth_ = moved->Width;
    frameHeight_ = moved->Height;
    SetBounds(moved->Left, moved->Top, moved->Width, moved->Height);
    PlaceControls();
    // The bounds are read back from the window, so the place it really took is the one that is
    // kept.
    place.Keep(TWindowPlace{Left(), Top(), Width(), Height()});
    if (!State.CompactMode) (void)WritePersonalConfig();
  }
}

void ShowProjectSchedule(const TCardRecord& card) {
  TModalForm<TProjSchedule> window(nullptr);
  // The card must be set before the window is shown, since FormShow builds the listing from it.
  window->Card = card;
  window.ShowModal();
}

}  // namespace calvenor
