/*
 * Turns an event's letters and people into type indexes, colour codes, drawable colours and yes/no
 * filter answers. A type letter becomes an index through EventTypeIndex, the index or an employee
 * number serves as a colour code, and TypeColor turns that code into a colour. Filtering runs in
 * two steps: MakeEventFilter reads the configuration and state once, then EventMatches tests
 * events against that snapshot. The people-list routines take a picked line apart at its ':' and
 * look its code up among the configured groups. Answers depend on shared state at the moment of
 * the call, such as State.LogMode, ColorByEmployee and the board flags.
 */
#include "events/eventtypes.h"

#include <cstdlib>

#include "core/config.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/billing.h"
#include "events/ownerrule.h"

namespace calvenor {

bool GenLedgerMode = false;
bool BoardShowing = false;
int16_t BoardMode = 0;
int32_t DefaultTextColor = 0;
// Read while a filter is being made, not while it is applied: a change reaches EventMatches only
// through a newly prepared TEventFilter.
bool ProjectFilterContains = false;

namespace {

// Employee numbers end at 50, below the 65 where colour letters begin, so one byte can carry
// either kind of code.
constexpr int kEmployeeSlots = 50;

std::string_view TypeNameOf(int index) { return EventTypeNameText(index); }

// The colour of type colour slot k (1..17) of `colors` (the personal
// configuration's TypeColors): the stored value, made positive.
int32_t TypeColorSlot(int k, const std::array<int32_t, 17>& colors) {
  // k is not checked here; TypeColor has to sort out code 0 and codes without a slot before it
  // calls.
  const int32_t v = colors[size_t(k - 1)];
  // INT32_MIN has no positive counterpart in 32 bits, and negating it would overflow, so it gets
  // the largest value instead.
  if (v == INT32_MIN) return INT32_MAX;
  return v < 0 ? -v : v;
}

// Characters that initials may hold (after upper-casing): '!'..'+', digits
// and '<'..'Z'. Everything else separates names in a people text.
bool IsInitialsChar(char c) {
  // The cast keeps bytes above 127 from turning negative where char is signed; they land above 90
  // and separate names, as ',' (44) and ':' (58) do.
  const unsigned char u = static_cast<unsigned char>(UpperChar(c));
  return (u >= 33 && u <= 43) || (u >= 48 && u <= 57) || (u >= 60 && u <= 90);
}

// Calls fn(token) for each run of characters for which `part` holds.
template <class Part, class Fn>
void ForEachToken(std::string_view text, Part part, Fn fn) {
  // The tokens handed to fn are views into `text`, so fn must copy what it wants to keep longer
  // than the text lives.
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !part(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && part(text[i])) ++i;
    // start equals i when the text ended in separators; the test keeps that empty run from being
    // reported.
    if (i > start) fn(text.substr(start, i - start));
  }
}

// True when `token` is a whole token of `text` (tokens as IsInitialsChar
// separates them, compared in upper case).
bool IsTokenOf(std::string_view token, std::string_view text) {
  const std::string wanted = UpperCaseStr(token);
  bool found = false;
  ForEachToken(text, IsInitialsChar, [&](std::string_view t) {
    if (!found && UpperCaseStr(t) == wanted) found = true;
  });
  return found;
}

// The first 60 characters of a picked line, trimmed.
std::string PickedLine(std::string_view picked) { return TrimStr(picked.substr(0, 60)); }

// The picked line trimmed, and the place of its first ':' (0-based); false
// unless the ':' stands after the first character and before the last.
bool SplitPickedLine(std::string_view picked, std::string& line, size_t& colon) {
  // `line` and `colon` are filled in even when the answer is false. As the line is trimmed first,
  // "AB:   " becomes "AB:" and is refused, because nothing follows the colon.
  line = PickedLine(picked);
  colon = line.find(':');
  return colon != std::string::npos && colon >= 1 && colon + 1 < line.size();
}

// The last of the configured group codes `codes` that equals `code`; -1
// when none.
int GroupIndex(std::string_view code, const std::array<ShortString<3>, 20>& codes) {
  int found = -1;
  for (int g = 0; g < 20; ++g)
    if (codes[size_t(g)].view() == code) found = g;
  return found;
}

// `person` is the slot that has already matched, so a private event is tested person by person and
// one listed person may pass where another fails.
bool AccessPasses(const TEventPeople& ev, const TEventFilter& f, std::string_view person) {
  return f.PrivateAllowed || ev.IsPrivate == 0 || person == f.UserInitials.view() ||
         ev.Owner.view() == f.UserInitials.view();
}

}  // namespace

// ---------------------------------------------------------------------------
// Type lookups

bool IsEventType(const TEventRecord& rec, int n) {
  // A type without a name yields letter 0; testing that first keeps a record whose EventType is 0
  // from matching it.
  const char letter = EventTypeLetter(n);
  return letter != 0 && rec.EventType == letter;
}

// The letter alone is ambiguous between schedule and log, so State.LogMode picks the list to
// search. Each hit overwrites the one before, which makes the order of the two arrays decide when
// names share a first letter.
uint8_t EventTypeIndex(char letter) {
  static constexpr int kSchedule[] = {etToDo, etMeeting, etOvernight, etAppointment, etDeadline, etEvent, etReminder};
  static constexpr int kLog[] = {etTime, etExpense, etPayment, etAdjustment, etLongNote};
  uint8_t found = 0;
  auto look = [&](int index) {
    const std::string_view name = TypeNameOf(index);
    if (!name.empty() && name[0] == letter) found = uint8_t(index);
  };
  if (State.LogMode) {
    for (int i : kLog) look(i);
  } else {
    for (int i : kSchedule) look(i);
  }
  return found;
}

// Takes no notice of ColorByEmployee, unlike CurrentTypeOrColor.
uint8_t TypeColorKey(const TEventRecord& rec) {
  return IsColorLetter(rec.ColorLetter) ? uint8_t(rec.ColorLetter) : EventTypeIndex(rec.EventType);
}

std::string TypeName(char letter, bool logEntry) {
  const char upper = UpperChar(letter);
  std::string found(1, letter);
  const int first = logEntry ? kFirstLogType : kFirstScheduleType;
  const int last = logEntry ? kLastLogType : kLastScheduleType;
  for (int i = first; i <= last; ++i) {
    // Since a later match replaces an earlier one, this type has to be skipped or its name could
    // displace another with the same first letter.
    if (i == etBill) continue;
    const std::string_view name = TypeNameOf(i);
    if (!name.empty() && name[0] == upper) found = std::string(name);
  }
  return found;
}

// The code has meaning only together with the ColorByEmployee setting it was made under: 3 may be
// the third type or the third employee.
uint8_t CurrentTypeOrColor(const TEventRecord& ev) {
  if (IsColorLetter(ev.ColorLetter)) return uint8_t(ev.ColorLetter);
  if (PersonalConfig.ColorByEmployee == 1) return EmployeeIndex(ev.Employees[0].view());
  if (PersonalConfig.ColorByEmployee != 0) return 0;
  return EventTypeIndex(ev.EventType);
}

// ---------------------------------------------------------------------------
// Colours

int32_t LetterColor(char letter, int32_t fallback) {
  // Case matters: 'a' gives the fallback. 'B' gives 0, a real black, so a zero result must not be
  // read as "no colour".
  switch (letter) {
    case 'A': return Rgb(0, 255, 255);
    case 'B': return Rgb(0, 0, 0);
    case 'C': return Rgb(0, 0, 255);
    case 'D': return Rgb(255, 0, 255);
    case 'E': return Rgb(128, 128, 128);
    case 'F': return Rgb(0, 128, 0);
    case 'G': return Rgb(0, 255, 0);
    case 'H': return Rgb(128, 0, 0);
    case 'I': return Rgb(255, 255, 0);
    case 'J': return Rgb(0, 0, 128);
    case 'K': return Rgb(128, 0, 128);
    case 'L': return Rgb(255, 0, 0);
    case 'M': return Rgb(192, 192, 192);
    case 'N': return Rgb(0, 128, 128);
    case 'O': return Rgb(255, 255, 255);
    case 'P': return Rgb(128, 128, 0);
    default: return fallback;
  }
}

int32_t TypeColor(uint8_t code) {
  const int32_t fallback = GenLedgerMode   ? PersonalConfig.LedgerGridColor
                           : State.LogMode ? PersonalConfig.LogGridColor
                                           : PersonalConfig.GridColor;
  // While the board shows, `code` is not looked at. An in/out colour index of 3 becomes character
  // 67, 'C', which is blue.
  if (BoardShowing) {
    const int index = Switches.InOutColorIndex;
    if (BoardMode == 1 && index >= 1 && index <= 16) return LetterColor(char(64 + index), fallback);
    return PersonalConfig.FrameColor;
  }
  // Code 0 has to leave here: TypeColorSlot would subtract 1 from it and index outside the array.
  if (code == 0) return fallback;
  if (code >= 65 && code <= 80) return LetterColor(char(code), fallback);
  const std::array<int32_t, 17>& colors = PersonalConfig.TypeColors;
  if (PersonalConfig.ColorByEmployee == 0) {
    if (!State.LogMode) return code <= 8 ? TypeColorSlot(code, colors) : fallback;
    switch (code) {
      case etTime: case etExpense: case etPayment: case etAdjustment: case etLongNote: case etWorkClock:
        return TypeColorSlot(code, colors);
      default:
        return fallback;
    }
  }
  // Colouring by employee: the twelve employee colours are those of schedule
  // types 1-7 and log types 9, 10, 11, 14 and 16.
  if (code <= 7) return TypeColorSlot(code, colors);
  // Employee 8 takes slot 9, since slot 8 is passed over; 9 and 10 take slots 10 and 11. Employees
  // from 13 on share the fallback.
  if (code <= 10) return TypeColorSlot(code + 1, colors);
  if (code == 11) return TypeColorSlot(etAdjustment, colors);
  if (code == 12) return TypeColorSlot(etLongNote, colors);
  return fallback;
}

// An event that lists nobody gets the text colour, but one whose first person is in no employee
// slot gets index 0 and so TypeColor's default. A colour letter is resolved before TypeColor is
// reached, so the board colours do not replace it.
int32_t EventColor(const TEventRecord& ev) {
  if (IsColorLetter(ev.ColorLetter)) return LetterColor(ev.ColorLetter, DefaultTextColor);
  if (PersonalConfig.ColorByEmployee == 1 && !ev.Employees[0].empty())
    return TypeColor(EmployeeIndex(ev.Employees[0].view()));
  if (PersonalConfig.ColorByEmployee != 0) return DefaultTextColor;
  return TypeColor(EventTypeIndex(ev.EventType));
}

// 255 must be caught before TypeColor, which has no entry for it and would not give the text
// colour.
int32_t CodeColor(uint8_t code) { return code == 255 ? DefaultTextColor : TypeColor(code); }

int32_t EmployeeColor(std::string_view initials) {
  if (PersonalConfig.ColorByEmployee == 1) return TypeColor(EmployeeIndex(initials.substr(0, 3)));
  return PersonalConfig.FrameColor;
}

// ---------------------------------------------------------------------------
// People

bool IsEmployee(std::string_view initials) {
  for (const auto& slot : MainConfig.EmployeeInitials)
    if (slot.view() == initials) return true;
  return false;
}

uint8_t EmployeeIndex(std::string_view initials) {
  // Without this test an empty text would equal the first unused slot and return that slot's
  // number.
  if (initials.empty()) return 0;
  for (int i = 0; i < kEmployeeSlots; ++i)
    if (MainConfig.EmployeeInitials[size_t(i)].view() == initials) return uint8_t(i + 1);
  return 0;
}

// Differs from EmployeeIndex when initials occur twice: held by slots 4 and 9, they give 9 here
// and 4 there.
uint8_t LastEmployeeSlot(std::string_view initials, const std::array<ShortString<3>, 50>& employees) {
  if (initials.empty()) return 0;
  uint8_t slot = 0;
  for (size_t i = 0; i < employees.size(); ++i)
    if (employees[i].view() == initials) slot = uint8_t(i + 1);
  return slot;
}

bool IsUserTaggedText(std::string_view text) {
  text = text.substr(0, 40);
  return text.size() >= 3 && text[0] == '<' && IsEmployee(text.substr(1, 3));
}

bool PersonInEvent(const TEventRecord& ev, std::string_view initials) {
  if (ev.Employees[0].empty()) return true;
  for (const auto& slot : ev.Employees)
    if (slot.view() == initials) return true;
  return false;
}

// The empty-slot test keeps empty initials from matching an unused slot.
bool ListsInitials(const TEventRecord& rec, std::string_view initials) {
  for (const ShortString<3>& p : rec.Employees)
    if (!p.empty() && p == initials) return true;
  return false;
}

bool EventVisibleToStation(const TEventRecord& ev, std::string_view filter) {
  // "-" hides everything, even events that belong to everybody, so it is tested before the empty
  // list is.
  if (filter == "-") return false;
  if (ev.Employees[0].empty()) return true;
  for (const auto& slot : ev.Employees)
    if (!slot.empty() && IsTokenOf(slot.view(), filter)) return true;
  return false;
}

TEventPeople PeopleOf(const TEventRecord& rec) {
  TEventPeople p;
  p.Employees = rec.Employees;
  p.Owner = rec.Owner;
  p.ProjectNum = rec.ProjectNum;
  p.IsPrivate = rec.IsPrivate;
  return p;
}

TEventFilter MakeEventFilter(uint8_t empIndex, std::string_view people, std::string_view keyword,
                             uint8_t keywordMode, uint8_t privateOverride) {
  TEventFilter f;
  people = people.substr(0, 60);
  f.HasPeopleText = !people.empty();
  // Tokens: runs of 'A'-'Z' and '0'-'9'. A run longer than three characters
  // is no one's initials and takes part in no comparison.
  ForEachToken(
      people, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); },
      [&f](std::string_view token) {
        // Overlong runs are dropped while HasPeopleText stays true: "ABCD" leaves no token and
        // therefore matches no event. In "ab,CD" the lower-case letters separate, which leaves the
        // one token "CD".
        if (token.size() <= 3 && f.TokenCount < TEventFilter::kMaxTokens) f.Tokens[size_t(f.TokenCount++)] = token;
      });
  if (!f.HasPeopleText && empIndex != 0) {
    // Set even for a slot outside the range. The initials then stay empty and no listed person
    // matches, instead of the filter falling through to the case that asks for nobody in
    // particular.
    f.ByEmployee = true;
    // A slot outside 1..50 names nobody.
    if (empIndex <= kEmployeeSlots) f.EmployeeInitials = MainConfig.EmployeeInitials[size_t(empIndex - 1)];
  }
  f.Keyword = UpperCaseStr(keyword.substr(0, 12));
  f.KeywordContains = keywordMode == 1 || ProjectFilterContains;
  // The carry-forward run stands outside the bracket, so it admits private events even when
  // HidePrivate is on.
  f.PrivateAllowed = (privateOverride != 0 && !Switches.HidePrivate) || State.CarryForwardActive;
  f.UserInitials = State.CurrentUserInitials;
  return f;
}

// One of three people rules settles `matched`, then the keyword can only narrow it.
bool EventMatches(const TEventPeople& ev, const TEventFilter& f) {
  const bool listsNobody = ev.Employees[0].empty();
  bool matched = false;
  if (f.HasPeopleText) {
    // A token that fails the access test does not end the search. For another owner's private
    // event listing AB and CD, with user CD and the text "AB,CD", AB fails and CD then passes.
    for (int t = 0; t < f.TokenCount && !matched; ++t) {
      if (listsNobody) {
        matched = true;
        break;
      }
      const std::string_view token = f.Tokens[size_t(t)].view();
      for (const auto& slot : ev.Employees)
        if (slot.view() == token && AccessPasses(ev, f, token)) {
          matched = true;
          break;
        }
    }
  } else if (listsNobody) {
    matched = true;
  } else if (f.ByEmployee) {
    // An employee slot without initials is nobody: it matches no person slot.
    const std::string_view who = f.EmployeeInitials.view();
    // Unused slots of the event are empty too, so comparing empty initials would match them.
    if (!who.empty())
      for (const auto& slot : ev.Employees)
        if (slot.view() == who && AccessPasses(ev, f, who)) {
          matched = true;
          break;
        }
  } else {
    matched = f.PrivateAllowed || ev.IsPrivate == 0 || ev.Owner.view() == f.UserInitials.view();
    // Second chance for a private event made by someone else: it still matches when the user is
    // among its people.
    if (!matched && !f.UserInitials.empty())
      for (const auto& slot : ev.Employees)
        if (slot.view() == f.UserInitials.view()) {
          matched = true;
          break;
        }
  }
  if (!matched || f.Keyword.empty()) return matched;
  const std::string_view project = ev.ProjectNum.view();
  // With the keyword "12", a ProjectNum of "A-120" passes here but fails the exact comparison
  // below.
  if (f.KeywordContains) return project.find(f.Keyword) != std::string_view::npos;
  return project == f.Keyword;
}

bool EventMatches(const TEventRecord& rec, uint8_t empIndex, std::string_view people, std::string_view keyword,
                  uint8_t keywordMode, uint8_t privateOverride) {
  return EventMatches(PeopleOf(rec), MakeEventFilter(empIndex, people, keyword, keywordMode, privateOverride));
}

// ---------------------------------------------------------------------------
// People lists and groups

std::string GroupOfEntry(std::string_view picked) {
  std::string line;
  size_t colon = 0;
  if (!SplitPickedLine(picked, line, colon)) return {};
  // The search starts behind the colon. A person's name written with a comma passes this test too,
  // and is then turned away because the initials are not a group code.
  if (line.find(',', colon + 1) == std::string::npos) return {};
  const int g = GroupIndex(line.substr(0, colon), MainConfig.GroupCodes);
  return g < 0 ? std::string() : MainConfig.GroupCodes[size_t(g)].str();
}

std::optional<std::string> ExpandPeopleGroup(std::string_view picked) {
  std::string line;
  size_t colon = 0;
  if (!SplitPickedLine(picked, line, colon)) return std::nullopt;
  const std::string before = line.substr(0, colon);
  if (line.find(',', colon + 1) == std::string::npos) return before;
  const int g = GroupIndex(before, MainConfig.GroupCodes);
  if (g < 0) return before;
  const auto& members = MainConfig.GroupMembers[size_t(g)];
  std::string list = members[0].str();
  for (size_t m = 1; m < members.size(); ++m)
    if (!members[m].empty()) list += "," + members[m].str();
  // Fifteen three-character members with their 14 commas take 59 of the 60 characters.
  return list.substr(0, 60);
}

std::optional<std::string> AddPersonToList(std::string_view picked, std::string_view edit) {
  const std::string line = PickedLine(picked);
  const size_t colon = line.find(':');
  std::string initials;
  // Without a ':' colon is npos and the whole line is taken as initials. Characters that initials
  // cannot hold drop out before the length is tested.
  for (char c : TrimStr(std::string_view(line).substr(0, colon)))
    if (IsInitialsChar(c)) initials += UpperChar(c);
  if (initials.empty() || initials.size() > 3) return std::nullopt;

  edit = edit.substr(0, 60);
  const std::optional<std::string> expanded = ExpandPeopleGroup(picked);
  // Comes before the token test, so a group's members replace `edit` rather than being appended to
  // it.
  if (expanded && expanded->find(',') != std::string::npos) return *expanded;  // a group's members
  // With "AB,CD" in the box, picking CD again narrows the list to "CD".
  if (IsTokenOf(initials, edit)) return expanded.value_or(std::string(edit));
  return (edit.empty() ? initials : std::string(edit) + "," + initials).substr(0, 60);
}

}  // namespace calvenor
