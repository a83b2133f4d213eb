/*
 * Turns an event into one line of the calendar exchange layout and reads such a line back.
 * CalendarExchangeText builds the subject from people, project and description, moves the overflow
 * to the notes and adds the identity number. ImportCalendarExchangeLine collects the columns, has
 * ParseImportedTitle take the subject apart, then settles dates, times and people in column order,
 * since later columns correct earlier ones. The parsed event goes back with its identity number
 * and subject key, and OverlayImportedEvent can then lay it over a stored event, using that key to
 * decide whether the stored description stays.
 */
#include "admin/calxchg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/clvdlg.h"
#include "core/cards.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/billing.h"
#include "core/textutil.h"
#include "reports/listing.h"
#include "reports/reportfile.h"

namespace calvenor {

namespace {

constexpr size_t kSubjectWidth = 254;
constexpr size_t kLineWidth = 36;


// A date as the layout writes it: two-digit month, two-digit day, four-digit
// year with slashes; day first with European times.
std::string LayoutDate(int32_t day, bool euroTimes) {
  // Day 0 means no date and gives an empty column, which the import reads back as 0.
  if (day <= 0) return {};
  char buf[16];
  const int d = DayOf(day), m = MonthOf(day), y = YearOf(day);
  if (euroTimes) std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
  else std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
  return buf;
}

// A time as the layout writes it: "9:30 AM", or "09:30" with European times.
std::string LayoutTime(int hhmm, bool euroTimes) {
  if (hhmm == 0) return {};
  return euroTimes ? FormatTime(hhmm, true, false, false) : FormatTime(hhmm, true, false, true);
}

// A time text without its seconds: the colon found from the 4th character
// on is taken out with the two characters after it ("9:30:00 AM" -> "9:30 AM").
std::string WithoutSeconds(std::string t) {
  // The colon after the hour sits at index 1 or 2, so a search from index 3 meets only the one
  // before the seconds: "09:30:00" has it at 5 and becomes "09:30".
  if (t.size() > 3)
    if (const size_t colon = t.find(':', 3); colon != std::string::npos) t.erase(colon, 3);
  return t;
}

// The people column: the people text without its parentheses and blanks.
std::string PeopleColumn(std::string people) {
  while (!people.empty() && (people.back() == ' ' || people.back() == ')')) people.pop_back();
  if (!people.empty() && people.front() == '(') people.erase(0, 1);
  return people;
}


// A number with a decimal point (the identity number carried in a subject).
bool IsPointNumber(std::string_view t) {
  // A loose test: "1.2.3" passes here too, and ReadEventIdentity refuses it later.
  if (t.empty() || t.find('.') == std::string_view::npos) return false;
  return std::all_of(t.begin(), t.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// The description lines of `text` from line 1: pieces of at most 36
// characters, each ending after its last blank when it would end inside a
// word (one without any blank is cut at 36); at most 16 lines.
void SplitIntoLines(std::string_view text, TEventRecord& rec) {
  // The parse can run twice on one record, so lines left by a longer earlier text must go first.
  for (auto& d : rec.Description) d.clear();
  size_t line = 0;
  while (!text.empty() && line < rec.Description.size()) {
    size_t take = std::min(kLineWidth, text.size());
    // With a blank right behind the 36th character the line ends on a whole word already.
    // Otherwise the cut moves back: in a text of 40 characters whose last blank among the first 36
    // is at index 30, 31 characters are taken and 9 go to the next line.
    if (text.size() > kLineWidth && text[kLineWidth] != ' ') {
      const size_t blank = text.substr(0, kLineWidth).rfind(' ');
      if (blank != std::string_view::npos) take = blank + 1;
    }
    rec.Description[line++] = text.substr(0, take);
    text.remove_prefix(take);
    // The blank that separated two full words would otherwise open the next line.
    if (!text.empty() && text.front() == ' ' && take == kLineWidth) text.remove_prefix(1);
  }
}

}  // namespace

std::string DecimalText(double v) {
  std::string s = FormatReal(2, v);
  std::replace(s.begin(), s.end(), '.', State.DecimalSep);
  return s;
}

std::string EventIdentityText(const TEventRecord& rec, int32_t recNum) {
  // Entry date and time as the upper and lower 16 bits: the time is taken
  // as its unsigned 16-bit pattern so that the two parts come back apart.
  const int64_t whole = int64_t(rec.EntryDate) * 65536 + int64_t(uint16_t(rec.EntryTime));
  char frac[16];
  std::snprintf(frac, sizeof frac, "%07lld", static_cast<long long>(int64_t(recNum) * 10 % 10000000));
  // The record number as millionths: six digits and a seventh decimal 0.
  return std::to_string(whole) + "." + std::string(frac);
}

bool ReadEventIdentity(std::string_view text, TEventIdentity& id) {
  // Cleared before any check, so a refused text leaves Present false. Callers that hold an earlier
  // identity must read into a separate variable.
  id = TEventIdentity{};
  const size_t point = text.find('.');
  // A text without a point is accepted and gives record number 0; one that starts with the point
  // has no entry stamps and is refused.
  if (text.empty() || text.size() > 24 || point == 0) return false;
  const std::string_view whole = text.substr(0, point);
  const std::string_view frac = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  auto digits = [](std::string_view s) { return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }); };
  // A second point ends up in the fraction and fails the digit test. Twelve digits at most keep
  // the whole part well inside a 64-bit number.
  if (!digits(whole) || !digits(frac) || whole.size() > 12) return false;
  const long long w = std::strtoll(std::string(whole).c_str(), nullptr, 10);
  const long long date = w / 65536;
  // The date must fit the 16-bit field of the record, and 0 would mean no entry date.
  if (date <= 0 || date > 32767) return false;
  double f = 0;
  if (!frac.empty()) f = std::strtod(("0." + std::string(frac)).c_str(), nullptr);
  id.Present = true;
  id.EntryDate = int16_t(date);
  // The lower 16 bits go back through the unsigned pattern, the reverse of what EventIdentityText
  // does, so a negative stored time survives the trip.
  id.EntryTime = int16_t(uint16_t(w % 65536));
  // Rounded, not truncated: a fraction such as 0.0001230 has no exact binary form and could come
  // out just below 123.
  id.RecNum = int32_t(std::lround(f * 1000000.0));
  return true;
}

std::string CalendarPeopleText(const TEventRecord& rec) {
  if (rec.Employees[0].empty()) return {};
  std::string t = "(";
  if (!rec.GroupCode.empty()) t += rec.GroupCode.str() + ",";
  t += rec.Employees[0].str();
  // Empty slots between people are passed over, so no two commas stand side by side.
  for (size_t i = 1; i < rec.Employees.size(); ++i)
    if (!rec.Employees[i].empty()) t += "," + rec.Employees[i].str();
  return t + ") ";
}

std::string CalendarExchangeText(TEventRecord rec, int32_t listDate, int32_t recNum, bool subjectPeople,
                                 bool joinLines, bool euroTimes) {
  const std::string people = CalendarPeopleText(rec);
  // Quotes are taken out of the values because the columns are later joined between bare quotes
  // with no escaping; one left inside would end its column early.
  const std::string project = rec.ProjectNum.empty() ? std::string() : "(" + RemoveChar('"', rec.ProjectNum.view()) + ") ";
  std::string description = RemoveChar('"', TrimStr(rec.Description[0].view()));
  for (size_t i = 1; i < rec.Description.size(); ++i) {
    const std::string line = RemoveChar('"', TrimStr(rec.Description[i].view()));
    if (line.empty()) continue;
    if (joinLines) description += ' ';
    description += line;
  }
  // The subject takes what fits beside the people and project texts (the
  // people count even when they are not written); the rest is the notes.
  const size_t room = kSubjectWidth > people.size() + project.size() ? kSubjectWidth - people.size() - project.size() : 0;
  std::string part = description.substr(0, std::min(room, description.size()));
  std::string notes = TrimStr(std::string_view(description).substr(part.size()));
  while (!part.empty() && part.back() == ' ') part.pop_back();
  // A recurring event goes out as a single-day event on the day being listed. The record was
  // passed by value, so the caller's dates stay as they are.
  if (rec.Recurring) rec.BeginDate = rec.EndDate = int16_t(listDate);

  const std::string peopleColumn = RemoveChar('"', PeopleColumn(people));
  // Index i holds column i + 1. The people stand in columns 11 and 17, both of which the import
  // reads, and the last column depends on whether the end time is later than the begin time.
  const std::string columns[kCalendarColumns] = {
      (subjectPeople ? RemoveChar('"', people) : std::string()) + project + part,
      LayoutDate(rec.BeginDate, euroTimes),
      LayoutTime(rec.BeginTime, euroTimes),
      LayoutDate(rec.EndDate, euroTimes),
      LayoutTime(rec.EndTime, euroTimes),
      "False",
      rec.AlarmTime != 0 ? "True" : "False",
      LayoutDate(rec.RemindDate, euroTimes),
      LayoutTime(rec.AlarmTime, euroTimes),
      "",
      peopleColumn,
      "",
      "",
      "",
      RemoveChar('"', rec.Category.view()),
      notes,
      peopleColumn,
      EventIdentityText(rec, recNum),
      "",
      "",
      "",
      rec.EndTime > rec.BeginTime ? "2" : "3",
  };
  std::string out;
  for (int c = 0; c < kCalendarColumns; ++c) {
    // The first column only opens a quote; later ones close the previous column, add the comma and
    // open their own. The last quote is closed together with the line end.
    out += c == 0 ? "\"" : "\",\"";
    out += columns[c];
  }
  out += "\"\r\n";
  return out;
}

void ExportCalendarEventText(const TEventRecord& rec) {
  const int32_t recNum = Listing.ExportRecNum;
  // The record number also decides how description lines are joined: with a blank when it is set,
  // with nothing when it is 0.
  ReportTextFile.Write(CalendarExchangeText(rec, Listing.ListDate, recNum, Switches.QuoteExportFields, recNum != 0,
                                            PersonalConfig.EuroTimes != 0));
  // Records the date that was really written, which for a recurring event is the listing date and
  // not its own begin date.
  Listing.LastExportDate = rec.Recurring ? Listing.ListDate : rec.BeginDate;
}

std::string ParseImportedTitle(std::string_view subject, TEventRecord& rec, bool& askDelete, TEventIdentity& id) {
  std::string text = TrimStr(subject);
  if (text.empty()) text = GetText(2046);
  // Kept before the "XXX" and the parentheses are stripped, for subjects that have nothing left
  // afterwards.
  const std::string saved = text;
  if (UpperCaseStr(text.substr(0, 3)) == "XXX") {
    askDelete = true;
    text.erase(0, 3);
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  }
  // Up to two leading groups in parentheses are taken off: "(AB) (1001) Call" gives the people in
  // the first pass, the project in the second if a card 1001 is found, and leaves "Call".
  for (int pass = 0; pass < 2; ++pass) {
    if (text.empty() || text.front() != '(') continue;
    const size_t close = text.find(')');
    if (close != std::string::npos && close >= 2) {
      const std::string inner = text.substr(1, close - 1);
      // People already in the record are kept, which matters when the subject is parsed again
      // together with the notes.
      if (pass == 0 && !HasPeople(rec)) SplitImportedPeople(inner, rec);
      // The first group may be the project when it yielded no people; the second group can only be
      // the project. Longer texts than 12 characters are not looked up.
      if ((!HasPeople(rec) || pass == 1) && !inner.empty() && inner.size() <= 12) {
        ScopedRestore current(Cards.CurrentCardNum);
        const std::string upper = UpperCaseStr(TrimStr(inner));
        if (IsCardNumber(FindCardForward(upper, 0, 1))) rec.ProjectNum = upper;
      }
    }
    // The group is removed whether or not it was recognized. Without a closing parenthesis the
    // text becomes empty and the saved subject is used below.
    text = close == std::string::npos ? std::string() : text.substr(close);
    while (text.size() >= 2 && (text.front() == ' ' || text.front() == ')')) text.erase(0, 1);
  }
  // The loop above leaves the last character in place, so a subject of only "(AB)" ends as ")" and
  // is restored here as its own description.
  if (text.empty() || text == ")") text = saved;
  SplitIntoLines(text, rec);

  // An identity number in parentheses at the end of the last line.
  for (size_t i = rec.Description.size(); i-- > 0;) {
    std::string line = rec.Description[i].str();
    // Blank lines at the end are passed over; the search stops at the last line with text,
    // whatever it holds.
    if (TrimStr(line).empty()) continue;
    const size_t open = line.find('('), close = line.find(')');
    if (open != std::string::npos && close != std::string::npos && close > open) {
      const std::string inner = line.substr(open + 1, close - open - 1);
      if (IsPointNumber(inner)) {
        TEventIdentity found;
        // Read into a local variable so that a failed read does not wipe an identity found before.
        if (ReadEventIdentity(inner, found)) id = found;
        line.erase(open, close - open + 1);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        rec.Description[i] = line;
      }
    }
    break;
  }
  // Line breaks fall at blanks or inside long words, so joining the lines without blanks gives the
  // same key however the text was broken.
  std::string key;
  for (const auto& d : rec.Description) key += RemoveSpaces(d.view());
  return key;
}

bool IsCalendarHeadingLine(std::string_view first, std::string_view second) {
  // The heading's names as the export writes them: "Subject","Start Date",...
  const std::string heading = GetText(1946);
  std::vector<std::string> names;
  // Picks the first two quoted names out of the heading text by jumping from quote to quote; a
  // text with fewer than two makes the answer false.
  for (size_t at = heading.find('"'); at != std::string::npos && names.size() < 2;) {
    const size_t end = heading.find('"', at + 1);
    if (end == std::string::npos) break;
    names.push_back(heading.substr(at + 1, end - at - 1));
    at = heading.find('"', end + 1);
  }
  return names.size() == 2 && UpperCaseStr(TrimStr(first)) == UpperCaseStr(names[0]) &&
         UpperCaseStr(TrimStr(second)) == UpperCaseStr(names[1]);
}

TCalendarLine ImportCalendarExchangeLine(TImportReader& reader, TEventRecord& rec) {
  ClearEventRecord(rec);
  rec.Owner = State.CurrentUserInitials;
  rec.EntryDate = int16_t(State.Today);
  rec.EntryTime = int16_t(LocalTimeHHMM());
  TCalendarLine out;
  // Rejected until the end is reached, so the early returns need to set only the reason.
  out.Result.Verdict = TImportVerdict::kRejected;

  std::array<std::string, kCalendarColumns + 1> c;  // c[1] .. c[22]
  int read = 0;
  // Stops at the end of a short line; `read` then tells how many columns it had, and the remaining
  // texts stay empty.
  for (int n = 1; n <= kCalendarColumns; ++n) {
    c[size_t(n)] = reader.ReadImportField();
    read = n;
    if (reader.TooLong()) {
      out.Result.Reason = "column " + std::to_string(n) + ": longer than " + std::to_string(kImportFieldCap) + " characters";
      return out;
    }
    if (reader.LineEnded()) break;
  }
  // Surplus columns are passed over so that the next call starts on a new line.
  if (!reader.LineEnded() && !reader.AtEnd()) reader.SkipLine();
  auto reject = [&](int n, std::string_view what) {
    out.Result.Reason = "column " + std::to_string(n) + ": " + std::string(what) + " \"" + c[size_t(n)].substr(0, 40) + "\"";
    return out;
  };
  // A NUL byte is no character of a text: the line is not taken as text.
  for (int n = 1; n <= read; ++n)
    if (c[size_t(n)].find('\0') != std::string::npos) {
      out.Result.Reason = "column " + std::to_string(n) + ": holds a NUL byte";
      return out;
    }

  // The heading line of an exported file names the columns: no entry.
  if (IsCalendarHeadingLine(c[1], c[2])) {
    out.Result.Verdict = TImportVerdict::kSkipped;
    return out;
  }
  const std::string subject = c[1];
  out.SubjectKey = ParseImportedTitle(subject, rec, out.AskDelete, out.Identity);
  rec.EventType = EventTypeLetter(State.LogMode ? 9 : 4);

  // An empty column is a valid "no date" of 0; a text that does not give a real day fails and
  // leaves the target alone.
  auto date = [&](int n, int16_t& into) {
    const std::string& t = c[size_t(n)];
    const int32_t d = t.empty() ? 0 : ParseExistingDate(t);
    if (!t.empty() && (d <= 0 || d == kInvalidDate)) return false;
    into = int16_t(d);
    return true;
  };
  auto time = [&](int n, int16_t& into) {
    const std::string t = WithoutSeconds(c[size_t(n)]);
    const int v = ParseTime(t);
    // ParseTime gives 0 for zero times and for unreadable text alike, so the characters decide:
    // "00:00" passes, while "abc" with a result of 0 is refused.
    if (!t.empty() && v == 0 && t.find_first_not_of("0: ") != std::string::npos) return false;
    into = int16_t(v);
    return true;
  };
  if (read >= 2 && !date(2, rec.BeginDate)) return reject(2, "not a date");
  if (read >= 3 && !time(3, rec.BeginTime)) return reject(3, "not a time");
  if (read >= 4) {
    if (!date(4, rec.EndDate)) return reject(4, "not a date");
    if (rec.EndDate > rec.BeginDate) rec.EventType = EventTypeLetter(etMeeting);
    if (rec.BeginDate == 0 && rec.EndDate > 0) rec.BeginDate = rec.EndDate;
  }
  if (read >= 5) {
    if (!time(5, rec.EndTime)) return reject(5, "not a time");
    if (rec.BeginTime == 0 && rec.EndTime != 0) rec.BeginTime = rec.EndTime;
    // An end before the begin on the clock, or past 2359, collapses onto the begin: 1400 to 900
    // becomes 1400 to 1400. A begin of 2400 is left alone because the test for a whole day below
    // needs the pair 2400 and 0.
    if ((rec.EndTime < rec.BeginTime && rec.BeginTime != 2400) || rec.EndTime > 2359) rec.EndTime = rec.BeginTime;
  }
  // An end date before the begin date, or a span from 2400 to 0 on the following day, becomes one
  // day without times: days 100 to 101 turn into day 100 with both times 0.
  if ((rec.EndDate < rec.BeginDate && rec.EndDate != 0) ||
      (rec.BeginTime == 2400 && rec.EndTime == 0 && rec.EndDate == rec.BeginDate + 1)) {
    rec.EndDate = rec.BeginDate;
    rec.BeginTime = rec.EndTime = 0;
  } else if (rec.EndDate < rec.BeginDate) {
    // Reached only when there is no end date; the event then ends on its begin day and keeps its
    // times.
    rec.EndDate = rec.BeginDate;
  }
  // Column 6 is the all-day flag, column 7 the reminder flag: "True" in any
  // case sets them.
  const bool allDay = UpperCaseStr(c[6]) == "TRUE";
  const bool reminder = UpperCaseStr(c[7]) == "TRUE";
  if (read >= 8) {
    if (!date(8, rec.RemindDate)) return reject(8, "not a date");
    // A reminder date counts only when it lies before the event.
    if (rec.RemindDate >= rec.BeginDate) rec.RemindDate = 0;
  }
  if (read >= 9) {
    int16_t alarm = 0;
    if (!time(9, alarm)) return reject(9, "not a time");
    // The alarm column is checked even when the reminder flag is off, but its time is stored only
    // when the flag is on.
    if (reminder) rec.AlarmTime = alarm;
  }
  if (allDay) {
    rec.EndDate = rec.BeginDate;
    rec.BeginTime = rec.EndTime = 0;
    rec.RemindDate = 0;
  }
  for (int n = 10; n <= 13; ++n)
    if (!c[size_t(n)].empty()) SplitImportedPeople(UpperCaseStr(c[size_t(n)]), rec);
  rec.Category = std::string_view(c[15]).substr(0, 12);
  // The notes continue the description, so subject and notes are parsed again as one text. This
  // rebuilds the lines and the key, and lets an identity number at the end of the notes be found.
  if (read >= 16 && !c[16].empty()) out.SubjectKey = ParseImportedTitle(subject + " " + c[16], rec, out.AskDelete, out.Identity);
  if (!c[17].empty()) SplitImportedPeople(c[17], rec);
  if (read >= 18) {
    if (c[18].empty()) {
      // The question comes up only for an event with neither people nor group, and only when the
      // second initials slot of the office is filled and the user has initials. Answer 1 enters
      // the user as first person.
      if (!HasPeople(rec) && rec.GroupCode.empty() && !MainConfig.EmployeeInitials[1].empty() &&
          !State.CurrentUserInitials.empty()) {
        const std::string question = "\"" + rec.Description[0].str() + "\" ...\r\n\n\n" + GetText(1985) +
                                     State.CurrentUserInitials.str() + GetText(1986) + GetText(1987);
        if (ShowDialog(question, 3, GetText(407), GetText(408), {}, 2) == 1) rec.Employees[0] = State.CurrentUserInitials;
      }
    } else {
      TEventIdentity id;
      // A valid number in column 18 replaces one found in the subject; an unreadable one changes
      // nothing.
      if (ReadEventIdentity(c[18], id)) out.Identity = id;
    }
  }
  if (!out.SubjectKey.empty() && out.SubjectKey.front() == '*' && out.SubjectKey.back() == '*') {
    out.Result.Verdict = TImportVerdict::kSkipped;
    return out;
  }
  // Record number 0 names no record. Lines exported with that number come back here and are passed
  // over instead of being added.
  if (out.Identity.Present && out.Identity.RecNum == 0) {
    out.Result.Verdict = TImportVerdict::kSkipped;
    return out;
  }
  out.Result.Verdict = TImportVerdict::kImported;
  return out;
}

void OverlayImportedEvent(const TEventRecord& line, std::string_view subjectKey, TEventRecord& stored) {
  std::string storedKey;
  for (const auto& d : stored.Description) storedKey += RemoveSpaces(d.view());
  // The stored text stays when it begins with the key: "CallSmith" matches a stored "Call Smith
  // about lease", which keeps its longer wording. An empty key matches too.
  if (!std::string_view(storedKey).starts_with(subjectKey)) stored.Description = line.Description;
  stored.BeginDate = line.BeginDate;
  stored.BeginTime = line.BeginTime;
  stored.EndDate = line.EndDate;
  stored.EndTime = line.EndTime;
  stored.RemindDate = line.RemindDate;
  stored.AlarmTime = line.AlarmTime;
  if (!line.GroupCode.empty()) stored.GroupCode = line.GroupCode;
  // Replaced as a whole, unlike group, project and category, so people missing from the line also
  // disappear from the stored event.
  stored.Employees = line.Employees;
  if (!line.ProjectNum.empty()) stored.ProjectNum = UpperCaseStr(line.ProjectNum.view());
  if (!line.Category.empty()) stored.Category = UpperCaseStr(line.Category.view());
  stored.Deleted = 0;
}

bool HasPeople(const TEventRecord& rec) {
  // Looks at every slot, whereas CalendarPeopleText gives nothing when the first slot is empty.
  return std::any_of(rec.Employees.begin(), rec.Employees.end(), [](const auto& e) { return !e.empty(); });
}

}  // namespace calvenor
