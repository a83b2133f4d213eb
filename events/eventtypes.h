#pragma once
// Event types, colours and person filters: the small routines every screen
// uses to interpret an event's type letter, colour letter and people.
//
// Event types are numbered 1 to 17 by their place in Tables.EventTypeNames
// (1-8 schedule types, 9-17 log types); a record keeps only the first letter
// of its type's name. The routines take the event they look at and read the
// configuration (MainConfig, PersonalConfig).
//
// The colour code of an item: 0 none (the default colour), 1-17 a type index
// (an employee index when colouring by employee), 65-80 ('A'..'P') a colour
// letter, 255 the canvas text colour in force (CodeColor only). A colour is
// red + 256 x green + 65536 x blue.
//
// People: an event lists up to 15 initials; an event whose first person slot
// is empty belongs to everybody. People texts (filters, picked lines) are
// read as whole tokens: "B" is not "AB", and a token longer than three
// characters names nobody (initials have at most three).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/calfiles.h"
#include "core/kinds.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Shared state the colour and filter routines read

// Set by the screens that own them; read here.
extern bool GenLedgerMode;          // the general-ledger view of the log is current
extern bool BoardShowing;           // the office board window is on screen
extern int16_t BoardMode;           // the board shows 0 the messages, 1 the in/out list
extern int32_t DefaultTextColor;    // the canvas text colour in force (colour code 255)
extern bool ProjectFilterContains;  // a listing's project filter matches anywhere in the project key

// ---------------------------------------------------------------------------
// Type lookups

inline constexpr int kEventTypeCount = 17;

// The record is of type n (1..17): its type letter is that type's letter
// (never for a type without a name).
bool IsEventType(const TEventRecord& rec, int n);

// The colour code of a type letter: the index of the type whose name starts
// with the letter (exact character): types 1-7 in the schedule, 9, 10, 11,
// 14 and 16 in log mode; the highest index wins; 0 when none does.
uint8_t EventTypeIndex(char letter);

// A colour letter of its own, 'A'..'P', as events and categories carry it.
inline bool IsColorLetter(char c) { return c >= 'A' && c <= 'P'; }

// The colour code of an event by its type: its own colour letter when
// 'A'..'P' (65..80), else EventTypeIndex of its type letter.
uint8_t TypeColorKey(const TEventRecord& rec);

// The name of the type whose first character is the letter in upper case:
// types 1-8 of a schedule entry, 9-17 except 15 of a log entry (`logEntry`;
// the last match wins); the letter itself when none matches.
std::string TypeName(char letter, bool logEntry);

// The colour code of the event: its colour letter when 'A'..'P'; else, when
// colouring by employee (ColorByEmployee = 1), the employee index of its
// first person (0 when it lists nobody); 0 for any other non-zero
// ColorByEmployee; else EventTypeIndex of its type letter.
uint8_t CurrentTypeOrColor(const TEventRecord& ev);

// ---------------------------------------------------------------------------
// Colours

// The colour of a colour letter 'A'..'P' (aqua, black, blue, fuchsia, gray,
// green, lime, maroon, yellow, navy, purple, red, silver, teal, white,
// olive); any other character gives `fallback`.
int32_t LetterColor(char letter, int32_t fallback);

// The colour of a colour code, as the views draw it: the board's colours
// while the board is showing; the default colour (the grid colour of the
// schedule, the log or the ledger view) for code 0 and for codes that name
// no coloured type; a colour letter's colour; else the type's (or, when
// colouring by employee, the employee's) colour of PersonalConfig.TypeColors.
int32_t TypeColor(uint8_t code);

// The colour of the event as the views draw it: its colour letter's colour;
// else, when colouring by employee, TypeColor of its first person's employee
// index (DefaultTextColor when it lists nobody, or for any other non-zero
// ColorByEmployee); else TypeColor of its type.
int32_t EventColor(const TEventRecord& ev);

// The colour of a colour code as a line of a view keeps it: DefaultTextColor
// for 255, else TypeColor(code) (code 0, no colour, the default colour).
int32_t CodeColor(uint8_t code);

// The colour of the person whose initials are given (the office board's
// entry): TypeColor of the employee index when colouring by employee,
// otherwise PersonalConfig.FrameColor.
int32_t EmployeeColor(std::string_view initials);

// ---------------------------------------------------------------------------
// People

// The initials are those of one of the 50 employee slots (exact compare; an
// empty text matches an empty slot).
bool IsEmployee(std::string_view initials);

// The first employee slot 1..50 holding these initials; 0 for an empty text
// or no match.
uint8_t EmployeeIndex(std::string_view initials);

// The last of the office's employee slots 1..50 (`employees`, the
// configuration's EmployeeInitials) holding these initials; 0 for an empty
// text or no match. The user's own slot, as the alarms and the carry-forward
// look for it.
uint8_t LastEmployeeSlot(std::string_view initials, const std::array<ShortString<3>, 50>& employees);

// The text (first 40 characters) is at least 3 characters long, begins with
// '<' and its characters 2-4, as they stand, are an employee's initials.
bool IsUserTaggedText(std::string_view text);

// EventRec lists nobody, or one of its 15 person slots holds the initials.
bool PersonInEvent(const TEventRecord& ev, std::string_view initials);

// One of the event's 15 person slots holds the initials (an event that lists
// nobody lists no one: the private items' rule).
bool ListsInitials(const TEventRecord& rec, std::string_view initials);

// What EventMatches looks at in an event: the fields of TEventRecord of the
// same names.
struct TEventPeople {
  std::array<ShortString<3>, 15> Employees;
  ShortString<3> Owner;
  ShortString<12> ProjectNum;
  uint8_t IsPrivate = 0;
};
TEventPeople PeopleOf(const TEventRecord& rec);

// A prepared EventMatches question: the people text split into its tokens,
// the keyword upper-cased, the flags and the user's initials read once.
// Callers that test many events against the same question prepare it once.
struct TEventFilter {
  static constexpr int kMaxTokens = 30;  // a 60-character text holds at most 30 tokens
  std::array<ShortString<3>, kMaxTokens> Tokens;
  int TokenCount = 0;
  bool HasPeopleText = false;         // the people text was not empty (even if no token was usable)
  bool ByEmployee = false;            // no people text and an employee slot was given
  ShortString<3> EmployeeInitials;    // that slot's initials (empty for a slot outside 1..50)
  std::string Keyword;                // upper-cased, at most 12 characters
  bool KeywordContains = false;       // the keyword may occur anywhere in ProjectNum
  bool PrivateAllowed = false;        // every private event passes the access test
  ShortString<3> UserInitials;        // State.CurrentUserInitials
};

TEventFilter MakeEventFilter(uint8_t empIndex, std::string_view people, std::string_view keyword,
                             uint8_t keywordMode, uint8_t privateOverride);
bool EventMatches(const TEventPeople& event, const TEventFilter& filter);

// Whether the event `rec` belongs to what a view or search asks for.
//
// A person slot passes the access test when the event is not private, or
// the slot is the signed-in user, or the user made the event, or the
// carry-forward run is active, or the caller gives privateOverride (unless
// the switch "/HP" is on).
//   - With a people text (first 60 characters): its tokens are the runs of
//     'A'-'Z' and '0'-'9' (any other character, lower-case letters too,
//     separates them); a token longer than 3 characters names nobody. An
//     event that lists nobody matches any token; otherwise a person slot
//     equal to a token must pass the access test.
//   - Without one, with an employee slot `empIndex` (1..50): an event that
//     lists nobody matches; otherwise a person slot equal to that employee's
//     initials must pass the access test (a slot outside 1..50, or one
//     without initials, names nobody).
//   - Without either: an event that lists nobody, is not private, lists the
//     user or was made by the user matches, and any event during the
//     carry-forward run or with privateOverride (unless "/HP").
// A matching event must then carry the keyword (first 12 characters, upper-
// cased) as its ProjectNum, or contain it there with keywordMode 1 or
// ProjectFilterContains; an empty keyword asks nothing.
bool EventMatches(const TEventRecord& rec, uint8_t empIndex, std::string_view people, std::string_view keyword,
                  uint8_t keywordMode, uint8_t privateOverride);

// ---------------------------------------------------------------------------
// People lists and groups
//
// All three take `picked`, a line picked in an employee list: "<initials>:
// <name>", or "<group code>: <member>, <member> ...". Its first 60
// characters are taken, trimmed; a line without a ':' after the first
// character and before the last names no group and no list.

// The group code that the line names when the text after ':' lists members
// (contains ','), else an empty text.
std::string GroupOfEntry(std::string_view picked);

// The people list of the line: the text before ':', or, when the line is a
// group line whose code is one of the configured group codes, the group's
// members separated by commas (cut to 60 characters). Nothing for a line
// without its ':'.
std::optional<std::string> ExpandPeopleGroup(std::string_view picked);

// The people box's text once the picked person is added to `edit`, the text
// being edited (its first 60 characters): a group's members (a list with a
// ','), else `edit`, "," and the initials (no comma when `edit` is empty),
// cut to 60; when the initials are already a token of `edit`, the list of
// the line alone (`edit` itself for a line without its ':'). Only the
// characters that initials may hold are kept. Initials longer than three
// characters are refused: nothing.
std::optional<std::string> AddPersonToList(std::string_view picked, std::string_view edit);

}  // namespace calvenor
