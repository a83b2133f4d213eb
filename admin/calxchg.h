#pragma once
// Events in the 22-column calendar exchange layout (listing export type 20):
// the line written for an event, the parser of an imported line with its
// subject parse, and the identity number that ties an exported line to the
// record it came from, so that a line coming back updates that record
// instead of adding a copy.
//
// The layout is always quoted and comma-separated. The subject (column 1)
// carries the people and the project in parentheses before the description;
// what does not fit in 254 characters goes on in the notes (column 16).
// Column 18 carries the identity number: the entry stamps of the event
// (EntryDate * 65536 + EntryTime) with the record number as a fraction of
// 1,000,000, written with 7 decimals.

#include <cstdint>
#include <string>
#include <string_view>

#include "admin/eventcsv.h"
#include "core/calfiles.h"

namespace calvenor {

inline constexpr int kCalendarColumns = 22;

// The record an imported line names through its identity number.
struct TEventIdentity {
  bool Present = false;
  int16_t EntryDate = 0;
  int16_t EntryTime = 0;
  int32_t RecNum = 0;
};

// The identity number of record `recNum` with the entry stamps of `rec`.
std::string EventIdentityText(const TEventRecord& rec, int32_t recNum);

// An amount with two decimals and the user's decimal separator, as the
// export layouts write it.
std::string DecimalText(double v);
// Reads an identity number as text (digits, one point, the fraction's
// digits): false for anything else. The record number is the fraction
// times 1,000,000, rounded.
bool ReadEventIdentity(std::string_view text, TEventIdentity& id);

// The people text of the subject: "(" group "," first person "," further
// people ") ", empty when the first person slot is empty.
std::string CalendarPeopleText(const TEventRecord& rec);

// The 22-column line of `rec` (record `recNum`) listed on `listDate`, with
// its line end. `subjectPeople` puts the people text in the subject
// (cleared by the switch "/ES"); `joinLines` joins the description lines
// with a blank (by nothing when false). Dates and times in the user's
// style: month/day/year and "9:30 AM", or day/month/year and "09:30" with
// `euroTimes` (the user's European times).
std::string CalendarExchangeText(TEventRecord rec, int32_t listDate, int32_t recNum, bool subjectPeople,
                                 bool joinLines, bool euroTimes);

// The parse of one imported subject: people, project and description
// lines of `rec` from `subject` (the line is marked "XXX" in `askDelete`);
// an identity number in parentheses at the end of the text goes to `id`.
// Returns the subject's key (the text without blanks) that the match
// compares with the stored description.
std::string ParseImportedTitle(std::string_view subject, TEventRecord& rec, bool& askDelete, TEventIdentity& id);

struct TCalendarLine {
  TImportResult Result;
  TEventIdentity Identity;  // column 18 (or a number in the subject)
  std::string SubjectKey;   // the subject without blanks
  bool AskDelete = false;   // the subject began with "XXX"
};

// True for the heading line of an exported file: its first two columns
// hold the names the export writes over them ("Subject", "Start Date"), in
// any case.
bool IsCalendarHeadingLine(std::string_view first, std::string_view second);

// Parses the next 22-column line into `rec` (cleared first; owner the user,
// entered today now). A date or time that does not read rejects the line.
// A line that ends before column 22 keeps what it had.
TCalendarLine ImportCalendarExchangeLine(TImportReader& reader, TEventRecord& rec);

// A line matched to `stored`: the line's fields over the stored record, as
// the merge carries them: the description lines when the stored description
// does not begin with the line's subject key, dates, times, reminder date
// and alarm time, the group when the line names one, every person slot,
// project and category (upper case) and priority when the line has them.
// The stored record keeps its entry stamps, owner and everything else, and
// is no longer deleted.
void OverlayImportedEvent(const TEventRecord& line, std::string_view subjectKey, TEventRecord& stored);

// Writes the line of `rec` for the listing (Listing.ListDate,
// Listing.ScanRecordNo) to ReportTextFile; the listing's export type 20.
void ExportCalendarEventText(const TEventRecord& rec);

// Whether the event names at least one person.
bool HasPeople(const TEventRecord& rec);

}  // namespace calvenor
