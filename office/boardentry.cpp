/*
 * Turns what a user picks or types in a board entry into record fields, and record fields back
 * into text. The routines draw on the shared configuration, the clock and the office's list files,
 * and hand their results back to the caller. RecipientText and ParseRecipients are counterparts
 * that share AllEmployeesWord, with CheckRecipientList adding the messages to the user.
 * SaveReaderMark takes the board's lock itself, while TakeBoardRecordNumber relies on its caller
 * to hold it.
 */
#include "office/boardentry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/findevent.h"
#include "office/boardlist.h"
#include "platform/classes.h"
#include "platform/files.h"

namespace calvenor {

namespace {

constexpr size_t kListLineMax = 254;

std::string DataFile(std::string_view name) { return ResolveDataPath(JoinUpperPath(Paths.DataDir.str(), name)); }

// The lines of a pick-list file, each cut to 254 characters; false when the
// file is missing or cannot be read.
bool ListFileLines(std::string_view name, std::vector<std::string>& lines) {
  // Emptied even when the file turns out to be missing, so a caller can use one vector for several
  // files without carrying lines over.
  lines.clear();
  const std::string path = DataFile(name);
  if (!platform::FileExists(path)) return false;
  platform::TStringList list;
  if (!list.LoadFromFile(path)) return false;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i).substr(0, kListLineMax));
  return true;
}

bool DigitsOnlyText(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsCodeChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

// ---------------------------------------------------------------------------
// Pick lists

std::vector<std::string> ReturnTimeList(int32_t returnDay, int32_t today) {
  std::vector<std::string> out;
  const bool onToday = returnDay == today;
  const int now = LocalTimeHHMM();
  std::vector<std::string> lines;
  if (ListFileLines("RETURNTM.DAF", lines)) {
    for (const std::string& line : lines)
      if (!(onToday && ParseTime(line) < now)) out.push_back(line);
    // A file that could be read settles the list, even when every line was left out as past; the
    // working day is not used instead.
    return out;
  }
  if (PersonalConfig.PartitionMinutes == 0) return out;
  // The sum makes the end of the day itself a choice: with 1700 and a partition of 30 the bound is
  // 1730, so 1700 is still offered and 1730 is not.
  const int bound = PersonalConfig.WorkDayEnd + PersonalConfig.PartitionMinutes;
  for (int t = PersonalConfig.WorkDayBegin; t < bound; t = NextTimeSlot(t))
    if (!(onToday && t < now)) out.push_back(BoardTimeText(t));
  return out;
}

std::vector<std::string> DestinationList(const std::string& user) {
  std::vector<std::string> out, lines;
  if (ListFileLines("PLACE" + user + ".DAF", lines)) out = lines;
  if (ListFileLines("PLACE.DAF", lines)) out.insert(out.end(), lines.begin(), lines.end());
  return out;
}

bool DefaultLocationText(const std::string& user, std::string& text) {
  text.clear();
  std::string name = "SO" + user + ".DAF";
  // The choice rests on the file's existence alone: a personal file that exists but has no lines
  // gives false, without a look at SO.DAF.
  if (!platform::FileExists(DataFile(name))) name = "SO.DAF";
  std::vector<std::string> lines;
  if (!ListFileLines(name, lines) || lines.empty()) return false;
  text = lines.front();
  return true;
}

void ApplyDestinationCodes(TDestinationFields& f, int32_t shownReturnDay, int32_t today) {
  std::string s = f.Location;
  const int now = LocalTimeHHMM();
  const size_t lt = s.find('<');
  const size_t gt = s.find('>');
  if (lt != std::string::npos && gt != std::string::npos && gt >= lt + 2) {
    // Starting again from the noted day keeps a second use of a minutes code from adding its days
    // on top of those the first one added.
    f.ReturnDay = shownReturnDay;
    const std::string n = s.substr(lt + 1, gt - lt - 1);
    // More than nine digits is no count of minutes anybody means.
    if (DigitsOnlyText(n) && n.size() <= 9) {
      // Everything from "<" on is dropped, so a time code written after a minutes code is no
      // longer found below.
      s = TrimStr(std::string_view(s).substr(0, lt));
      const int minutes = std::stoi(n);
      f.MinutesAhead = minutes;
      // A return past midnight falls on the next day's time of day, the date
      // moved on by the days passed.
      const int64_t total = int64_t(HHMMToMinutes(now)) + minutes;
      // At 2300 a code of 90 gives 1380 + 90 = 1470 minutes: one day is added, and the 30 minutes
      // left over make the return time 0030.
      f.ReturnDay += int32_t(total / 1440);
      f.ReturnTime = BoardTimeText(MinutesToHHMM(int(total % 1440)));
    }
  }
  const size_t at = s.find('@');
  const size_t bang = s.find('!');
  if (at != std::string::npos && bang != std::string::npos && bang >= at + 2) {
    const int t = ParseTime(std::string_view(s).substr(at + 1, bang - at - 1));
    s = TrimStr(std::string_view(s).substr(0, at));
    // At 1500 a return at 1400 today can only mean tomorrow. A time equal to now stays today, and
    // a return day other than today is left alone.
    if (now > t && f.ReturnDay == today) f.ReturnDay = today + 1;
    f.ReturnTime = BoardTimeText(t);
  }
  f.Location = s;
}

// ---------------------------------------------------------------------------
// Recipients

std::string AllEmployeesWord() { return GetText(1419).substr(0, 3); }

// A message sent to a group shows the initials of its members, because ParseRecipients stores
// those and not the group's code.
std::string RecipientText(const TBoardRecord& rec) {
  std::string out;
  for (const auto& r : rec.Recipients) {
    const std::string code = r.str();
    if (code.empty() || code == "nul") continue;
    if (!out.empty()) out += ",";
    out += code;
  }
  return out.empty() ? AllEmployeesWord() : out;
}

std::vector<std::string> RecipientPickLines(bool withAllEmployees) {
  std::vector<std::string> out;
  for (size_t j = 0; j < 50; ++j) {
    const std::string ini = MainConfig.EmployeeInitials[j].str();
    if (!ini.empty()) out.push_back((ini + ": " + MainConfig.EmployeeNames[j].str()).substr(0, 25));
  }
  for (size_t g = 0; g < 20; ++g) {
    const std::string code = MainConfig.GroupCodes[g].str();
    if (code.empty()) continue;
    const auto& members = MainConfig.GroupMembers[g];
    std::string line = code + ": " + members[0].str();
    // At most four members are shown, and the dots follow even when the group has no more.
    for (size_t m = 1; m < 4; ++m)
      if (!members[m].empty()) line += "," + members[m].str();
    out.push_back((line + "...").substr(0, 120));
  }
  if (withAllEmployees) out.push_back(GetText(1419));
  return out;
}

TRecipientCheck ParseRecipients(std::string& text, TBoardRecord& rec, std::string& badCode) {
  badCode.clear();
  std::string up = text;
  for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
  text = TrimStr(up);
  // The old list is gone from here on, whatever the outcome, so after a refusal the record must
  // not be saved as it stands. A text without any code is accepted and leaves the list empty.
  for (auto& r : rec.Recipients) r = "";
  // An address would leave the list empty, which is everybody.
  if (text.find('@') != std::string::npos && text.find('.') != std::string::npos)
    return TRecipientCheck::kEmailAddress;
  if (text.find(AllEmployeesWord()) != std::string::npos) return TRecipientCheck::kOk;

  // Neither search stops at its first match: a code that is both an employee's and a group's adds
  // both.
  auto take = [&](const std::string& code) {
    bool known = false;
    for (size_t j = 0; j < 50; ++j)
      if (MainConfig.EmployeeInitials[j].view() == code) {
        known = true;
        rec.Recipients[j] = code;
      }
    for (size_t g = 0; g < 20; ++g) {
      if (MainConfig.GroupCodes[g].view() != code) continue;
      known = true;
      for (size_t j = 0; j < 50; ++j) {
        const auto& ini = MainConfig.EmployeeInitials[j];
        if (ini.empty()) continue;
        for (const auto& member : MainConfig.GroupMembers[g])
          if (member.view() == ini.view()) rec.Recipients[j] = ini;
      }
    }
    // With only the employee at index 4 named, index 0 becomes "nul", which RecipientText skips.
    // If a later code names the employee at index 0, the initials replace the filler.
    if (known && rec.Recipients[0].empty()) rec.Recipients[0] = "nul";
    return known;
  };

  std::string code;
  // The extra pass past the end supplies a blank, which closes a code that ends the text.
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (IsCodeChar(c)) {
      // Further characters are dropped without notice: "ABCD" is looked up as "ABC".
      if (code.size() < 3) code += c;
      continue;
    }
    // Several separators in a row give no code; an empty one would match the unused employee slots
    // and pass as known.
    if (code.empty()) continue;
    if (!take(code)) {
      badCode = code;
      return TRecipientCheck::kUnknownCode;
    }
    code.clear();
  }
  return TRecipientCheck::kOk;
}

bool CheckRecipientList(std::string& text, TBoardRecord& rec) {
  std::string bad;
  switch (ParseRecipients(text, rec, bad)) {
    case TRecipientCheck::kOk:
      return true;
    case TRecipientCheck::kUnknownCode:
      ShowDialog(GetText(215) + " " + bad + ".", 0, GetText(29));
      return false;
    case TRecipientCheck::kEmailAddress:
      ShowDialog(GetText(2400), 0, GetText(29));
      return false;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Dial button and record number

std::string DialNumberOf(const std::vector<std::string>& locationLines, bool& visible) {
  auto digits = [](const std::string& s) {
    return int(std::count_if(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }));
  };
  std::string number;
  for (const std::string& line : locationLines) {
    number = ExtractPhone(line);
    if (digits(number) >= MinDialDigits) break;
  }
  // Tested again because the loop may also end without a line that has enough digits.
  visible = digits(number) >= MinDialDigits;
  return number;
}

// Nothing is reserved: the number can be taken by another user until the save, which therefore
// asks again through TakeBoardRecordNumber.
TNewBoardRecord NewBoardRecordNumber(const TBoardFiles& files, int userSlot) {
  TNewBoardRecord r;
  r.RecNum = std::max<int32_t>(0, BoardRecordCount(files));
  if (files.InOut()) {
    r.RecNum = userSlot;
    return r;
  }
  std::string dai;
  if (!platform::FileExists(files.Dai) || !platform::ReadWholeFile(files.Dai, dai).ok()) return r;
  // An incomplete entry at the end of the index is not read. An entry's position gives its record
  // number, the first being 0.
  for (size_t at = 0; at + TBoardIndexRecord::kSize <= dai.size(); at += TBoardIndexRecord::kSize) {
    const auto entry = DecodeRecord<TBoardIndexRecord>(reinterpret_cast<const uint8_t*>(dai.data() + at));
    if (entry.Flags & 1) {
      r.RecNum = int32_t(at / TBoardIndexRecord::kSize);
      r.ReusesDeleted = true;
      break;
    }
  }
  return r;
}

TNewBoardRecord TakeBoardRecordNumber(const TBoardFiles& files, int userSlot) {
  const TNewBoardRecord r = NewBoardRecordNumber(files, userSlot);
  if (r.ReusesDeleted && platform::FileExists(BoardTextPath(r.RecNum, 0))) DeleteBoardText(r.RecNum, 0);
  return r;
}

// ---------------------------------------------------------------------------
// Reply, forward and a reader's mark

std::string ReplySubject(const std::string& subject) {
  // "Offer" becomes "Offer {1}", and a reply to that "Offer {2}".
  if (subject.empty() || subject.back() != '}') return subject.substr(0, 48) + " {1}";
  const size_t lb = subject.find('{');
  // From "{" to the end there may be five characters, so "{999}" still becomes "{1000}", but
  // "{1000}" no longer counts on. The first "{" is the one tested, so an earlier brace in the
  // subject also stops the count.
  if (lb == std::string::npos || (lb + 5 < subject.size() && subject.size() >= 4)) return subject;
  const std::string inner = subject.substr(lb + 1, subject.size() - lb - 2);
  if (!IsNumberText(inner, true)) return subject;
  const long long n = std::llround(ParseReal(inner)) + 1;
  return subject.substr(0, lb + 1) + std::to_string(n) + "}";
}

std::string QuotedBody(const TBoardRecord& rec, bool forward, std::string_view recipients, std::string_view quote) {
  // A forward goes on and gets its heading even with nothing to quote.
  if (!forward && quote.empty()) return {};
  auto noBlanks = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
  };
  std::string head = GetText(1436) + " " + noBlanks(FormatDate(rec.Day, false, false)) + " " + GetText(1437) + " " +
                     noBlanks(FormatTime(rec.Time, true, false, true)) + ", ";
  if (forward) {
    std::string name = EmployeeNameOf(rec.Initials.view());
    if (name.empty()) name = rec.Initials.str();
    head += name + " " + GetText(1439) + " " + GetText(1446) + " " + std::string(recipients) + ": ";
  } else {
    head += GetText(1438) + " " + GetText(1439) + ": ";
  }
  return head + "\r\n\r\n<<\r\n" + std::string(quote) + "\r\n>>\r\n\r\n";
}

bool SaveReaderMark(const TBoardFiles& files, int32_t n, int slot, bool read, bool hide) {
  if (slot < 1 || slot > 50 || n < 0) return false;
  ScopedLocks locks;
  // Locked before the read, so that a mark another reader saves in between is not overwritten with
  // older data.
  if (!locks.Take(BoardLockOf(files), "SOOK1")) return false;
  TBoardRecord rec;
  if (ReadBoardRecord(files, n, rec, "SRM") != TBoardRead::kOk) return false;
  // The entry is replaced and not added to: read and hidden gives 3, hidden alone 2, and neither
  // clears an earlier mark.
  rec.ReadStatus[size_t(slot)] = uint8_t((read ? 1 : 0) + (hide ? 2 : 0));
  if (rec.FirstReadTime == 0 && rec.Initials.view() != State.CurrentUserInitials.view()) {
    rec.FirstReadTime = int16_t(LocalTimeHHMM());
    rec.FirstReadDay = int16_t(State.Today);
  }
  return WriteBoardRecord(files, n, rec, -1, "SRM");
}

// Used for the offered times and for those the destination codes set, so that both read alike in
// the form.
std::string BoardTimeText(int hhmm) { return FormatTime(hhmm, true, false, true); }

}  // namespace calvenor
