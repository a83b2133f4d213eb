#pragma once
// The listing scan: BuildListing walks the days of a period, finds the
// events of each day through the calendar index of the schedule or of the
// month's log, reads each candidate record, passes it through a fixed chain
// of filters, adds the occurrences of recurring events, holiday, sun-time and
// time-slot lines, and hands each event that passes to the line maker
// (reports/listlines.h) or to a totals routine (reports/listtotals.h).
//
// Reading. The index blocks are the filter of first resort: each block of
// the .DAI is read once per run (once per month for the logs) and kept, and
// a 1024-byte record is read only when its index slot places it on a day of
// the period (or on its reminder day). The records of a day are read with
// those of the days after it (up to 32,768 records) in record order, in a
// few large reads, and each is kept until its last day has been listed;
// recurring events come from the recurring-event table, which keeps what
// their lines show, so their records are not read at all. The files are
// opened once for the run; the run sees the record count taken when it
// opened them (for a log, when its month began). A capped span (255 days or
// more) is confirmed from the record's own last day.
//
// The small filter services that other screens share are here too: the
// search words, the project/account test, the project filter of a
// by-project run and the quarter-hour slots of the staff grid.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "reports/listlines.h"

namespace calvenor {

// The words of a search text: up to four, joined by "^" (each must occur)
// or by "|" (any one may), each cut to 15 characters.
struct TSearchWords {
  std::array<std::string, 4> Words;
  bool All = false;    // joined by "^"
  bool Any = false;    // joined by "|"
  bool Mixed = false;  // both signs: no words
};

// The state of the listing being built (the line maker reads and writes it
// too). ListByEntryDate belongs to the Hunt dialog, which sets it around one
// OK; the rest is reset by each BuildListing.
struct TListingState {
  ShortString<12> ProjectFilterWord;  // HuntParams.ProjectId without a leading "&" (empty in the ledger view)
  ShortString<12> AccountFilterWord;  // HuntParams.Account without a leading "&" (empty outside it)
  int ScanMonth = 0;                  // month of the log now open, 0 before the first day
  bool LocateScanned = false;         // the quick locate has scanned the whole schedule once
  int32_t ListedEntryCount = 0;       // entries and holiday lines listed by this run
  int DayLineCount = 0;               // lines added for the current day
  bool DayDateShown = false;          // a line of the day has its date column
  int32_t RunLineCount = 0;           // lines added by AddEventLine in this run
  int SlotTime = 0;                   // HHMM of the time-slot line being made
  bool ListByEntryDate = false;       // list by entry date instead of event date (one run)
  TSearchWords SearchWords;           // the words of this run's search text

  int32_t ListFromDate = 0;  // the period of the run
  int32_t ListToDate = 0;
  int32_t ListDate = 0;      // the day being scanned
  int32_t LastEventRecord = 0;
  int ReportEmployeeIndex = 0;  // employee slot of a by-employee pass, 0 = none
  int64_t OutputLineCount = 0;  // lines in the listing window (no limit: nothing is cut)
  int PageLines = 0;            // lines a printed page holds (the run sets it)
  int PrintLineNo = 1;          // the next line of the printed page
  int LineHeight = 0;           // printer pixels of a printed line (the run sets it)
  bool StoppedEarly = false;    // a line could not be added (reported); the listing lacks it
  bool RunStopped = false;      // the user stopped the run before its end: its list is left empty
  int TimeChartWidth = 40;
  int TimeChartIndent = 37;
  int TimeChartDaysPerChar = 1;  // days one character of a time chart stands for (1..7)
  int32_t TimeChartMonthStart = 0;  // the first day of the chart's first month
  int WeekFirstDay = 7;         // DayOfWeek7 of the first day of a week (1 Monday, 7 Sunday)
  bool GridLineVariant = false; // the Hunt dialog's variant of the calendar grids (no people)
  bool ExtraLongPage = false;   // calendar pages with continuation lines
  bool ExportWriterMissing = false;  // an export found no export writer (said once): nothing was exported
  int32_t LastExportDate = 0;        // the day of the last event an export wrote a day line for
  int32_t ExportRecNum = 0;          // the record number of the event an export writes (0 = none)
};
extern TListingState Listing;

// The steps of a run that belong to the report run, the printing services
// and the totals sections; a step left empty does nothing.
struct TListingSteps {
  std::function<void()> HideListDetail;
  std::function<void()> DrawListHeader;   // the window's header image and caption
  std::function<void()> PrintPageHeader;  // page header and report title on paper
  std::function<void(int32_t from, int32_t to)> WriteReportHeader;  // the header of a text-file report
  std::function<void(const TEventRecord&, int32_t recNum)> TimeSheetEntry;  // report type 17
  std::function<void(TListTarget&)> Separators;   // chart and day separators (types 7, 0, 1)
  std::function<void(TListTarget&)> EndSections;  // person tables, totals section, the cut (after PrintListing)
  std::function<void(TListTarget&)> AccountList;  // report type 15
  // Report type 7: the time-chart bar of an event on its first day.
  std::function<void(TListTarget&, const TEventRecord&, int32_t recNum)> TimeChartLine;
  // A full printed page of lines: its frame and grid, before the next page
  // begins (and at the end of the report).
  std::function<void()> PageFrame;
  // Staff grids: an event that passes the criteria on the day being
  // scanned. While set, it takes the event in place of a listing line.
  std::function<void(const TEventRecord&, int32_t day)> StaffGridEntry;
  // Asked before each day of the period and between the passes over the
  // finished list: the window keeps painting and answering while a long run
  // builds. False stops the run: nothing more is listed, the list is left
  // empty and Listing.RunStopped is set.
  std::function<bool()> KeepAnswering;
};
extern TListingSteps ListingSteps;

// Builds the listing of Listing.ListFromDate .. ListToDate into the
// target's list (or its spool files, the printer, the report file, the
// totals) by HuntParams. mode '0' for every report run, 'D' for the deadline
// column of the column-per-person layout.
void BuildListing(TListTarget& screen, char mode);

// The employee slot of the next pass of a by-employee run: the first slot
// from `slot` on (up to 50) of `employees` (the configuration's
// EmployeeInitials) that holds initials, 0 when none is left. Empty slots
// are passed over, so employees after a gap are reported too.
int NextEmployeePass(int slot, const std::array<ShortString<3>, 50>& employees);

// ---------------------------------------------------------------------------
// Filter services

// Listing.ProjectFilterWord and AccountFilterWord from HuntParams.
void SetUpListFilters();
// The project/account filter of the listing passes the event.
bool ListProjectMatches(const TEventRecord& rec);
// The card passes the project filter of a by-project run (the station's
// project-run text): empty passes; "&text" passes when the upper-cased text
// occurs in the card id; otherwise the upper-cased filter must equal it.
bool ProjectFilterMatch(const TCardRecord& card);
// Splits a search text (its first 25 characters, leading "&" dropped) into
// its words. A text holding both signs ("^" and "|", neither first) has no
// words: it is Mixed, and the caller tells the user (ShowMixedSearchWords).
TSearchWords ParseSearchWords(std::string_view text);
// Text 1342: a search text joins its words by both signs.
void ShowMixedSearchWords();
// The word (cut to 15) occurs in the event's description (two lines joined,
// upper case), or the multi-word test passes.
bool EventTextMatches(const TEventRecord& rec, std::string_view word, const TSearchWords& words);
// Marks the quarter-hour slots of `day` that the event occupies in
// Tables.DaySlotTypes.
void MarkEventSlots(const TEventRecord& rec, int32_t day);

}  // namespace calvenor
