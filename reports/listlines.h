#pragma once
// The lines of a listing. Every line is one item of the listing's list
// (RptList, kept in the order of its lines): its text, and in fields the
// entry it lists and how it is drawn (TListItem). The text begins with a
// hidden sort key in columns 1-33 and shows the line from column 34 (the
// run cuts the key off at its end); the fields go into hidden columns after
// the text only where the whole line is wanted (ListLineText), and are
// what the window, the printer and the spool files read (columns counted
// from 1, before the cut):
//
//   1-26    sort key (BuildLineKey)
//   27-28   "1" and the priority letter (to-dos and deadlines with Clock24,
//           cheques and deposits in the log), else "2" and a blank; a
//           control character in column 27 marks the other lines: 1 sun
//           time and time slot, 3/4/5 Islamic/Jewish/Christian dates
//   29-31   the entry's line count of the day, three digits
//   32      "A" on an entry's first line, "@" + n on the continuation line
//           showing description line n
//   33      "1" first line, "2" continuation line
//   34-165  visible text
//   166-170 log mode: month abbreviation and two-digit year of the item's
//           first day (which monthly log holds it)
//   171-176 record number, six digits
//   177-178 kind (type letter, "R" reminder, "*" recurring ...)
//   179-186 symbol (picture) name
//   187-196 colour, decimal
//   197     style byte: bit 0 bold, bit 1 struck out, bit 2 check mark
//
// A line of no entry (a holiday, sun-time or time-slot line, a separator or
// a line of a totals section) carries record number 0 after its text.
//
// The same lines are written to the report file a day at a time with a day
// heading, exported as records of the event export for report types 18 to
// 20, or copied into the per-user report spool files:
//
//   <MMM><day><initials>.RPT   report types 2-4, one per day: one record
//                              per lane, 235 characters (cell text 1-216,
//                              symbol 217-224, colour 225-234, style 235);
//                              a lane still held by an earlier multi-day
//                              entry is 235 blanks
//   ONE<initials>.RPT          types 8-10: columns 34-133 padded to 164
//   DL<initials>.RPT           the deadline column (builder mode 'D')
//   <n><initials>.RPT          type 11, one per person n
//
// Spool records are 256 bytes: a length byte and up to 255 characters. The
// spool files hold report text of one user; they are made afresh (an old
// file, or a link planted in its place, is removed first), never through a
// symbolic link, and readable by their owner only (mode 0600).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/calfiles.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace calvenor {

// What a line carries in hidden columns after its text.
enum class TLineTail : uint8_t {
  kNone,     // nothing
  kNoEntry,  // record number 0: the line lists no entry
  kEntry,    // the entry's log month, record number, kind, symbol, colour and style
};

// One item of the list: its text, its object (the colour the list draws it
// in) and the entry it lists.
struct TListItem {
  std::string Text;    // the sort key (until the run cuts it off) and the visible text
  int32_t Object = 0;
  int32_t RecNum = 0;     // the entry's record number, 0 for none
  int32_t LogMonth = 0;   // log mode: the first day of the month whose log holds the entry
  int32_t Color = 0;      // the entry's colour
  TLineTail Tail = TLineTail::kNone;
  char Kind = ' ';        // the type letter, "R" on a reminder, the priority letter of a to-do
  bool Recurring = false; // the entry recurs (its kind is followed by "*")
  bool ColorShown = false;  // the line carries its colour (an entry's further lines in the calendar layouts do not)
  uint8_t Style = 0;      // bit 0 bold, bit 1 struck out, bit 2 check mark
  int16_t TailAt = 0;     // the column (from 0) after which the hidden columns begin, before the cut
  int16_t Cut = 0;        // the columns cut off the front of the text
  char Symbol[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};  // the picture's name, padded with blanks
};

// The line whole: its text and, after it, its hidden columns.
std::string ListLineText(const TListItem& item);
// The first `n` columns of the whole line.
std::string ListLineColumns(const TListItem& item, size_t n);
// The length of the whole line.
size_t ListLineWidth(const TListItem& item);
// The picture's name of the line, without blanks.
std::string ListLineSymbol(const TListItem& item);
// The line with the first `n` columns of its text cut off, and the rest cut
// to 229 columns.
void CutListLine(TListItem& item, size_t n);
// A line's fields for the entry being made into Lines (record `recNum`,
// its kind, symbol, colour and style, no log month), without text.
TListItem EntryLineItem(int32_t recNum);
// A line of no entry: the text (padded to where its hidden columns begin)
// and the colour the list draws it in.
TListItem NoEntryLineItem(std::string text, int32_t object);
// What the list shows of a line: its first 132 columns without the blanks
// at their end.
std::string ListLineShown(const TListItem& item);
// Orders two lines as their whole texts compare (byte by byte, hidden
// columns included): negative, 0 or positive.
int CompareListLines(const TListItem& a, const TListItem& b);

// The items of a list. A year's listing of a large office holds millions of
// lines: their block lies on large pages and is made present at once as it
// grows, instead of one fault for each 4 KB of it as it is filled.
using TListLines = std::vector<TListItem, platform::LargePageAllocator<TListItem>>;

// The listing's list, kept in the order of the item texts (items with equal
// texts in the order they were added).
class TReportList {
 public:
  void Add(std::string text, int32_t object);
  void Add(TListItem item);
  // Adds the items at the end as Add does one by one (an empty list takes
  // the vector whole).
  void AddItems(TListLines items);
  // Makes an empty list hold `items`: what TakeItems gave, in its order,
  // with new items put in at the places `added` (ascending). Only the new
  // items are compared with their neighbours to learn whether the list is
  // still in order (the others were in order and only moved apart).
  void PutBack(TListLines items, const std::vector<size_t>& added);
  void Clear();
  int Count() const { return int(items_.size()); }
  // The items in order.
  const TListLines& Items();
  // Item i (0-based, in order); editing keeps the order only when the text's
  // order is kept (the caller's passes do).
  TListItem& At(int i);
  void Delete(int i);
  // The items in order, handed over whole; the list is left empty.
  TListLines TakeItems();
  // Puts the items added since the last call in order now, while their
  // texts are fresh in the processor's cache, where they all sort after the
  // items before them (a listing calls it at the end of each day): a
  // year's listing of a large office is then in order once it is made,
  // instead of being sorted at the end over texts spread through the heap.
  // The order is the one the items get otherwise.
  void SortAdded();

 private:
  void Sort();
  void SortFrom(size_t from);
  TListLines items_;
  bool sorted_ = true;
  // The items before this place are in order; past the end when that is
  // not known (a sort of the whole list finds out).
  size_t settled_ = 0;
};

// Takes the items' storage for the next list that fills: the items go and
// the vector is left empty without storage. A year's listing fills a vector of
// megabytes; made afresh for every run, each of its pages costs a fault, and
// a run that reuses the last one's storage costs none. The larger storage
// is kept, up to the storage of kKeptListLines lines: a larger one is given
// back, and the memory of the items' texts with it (a listing of millions of
// lines would otherwise keep gigabytes once its window has closed).
//
// A list of thousands of lines is freed by a thread of its own, after which
// the heap's free memory is given back: the caller (a window that closes)
// goes on at once. A list that fills meanwhile makes its own storage, or
// takes one kept before.
inline constexpr size_t kKeptListLines = size_t(1) << 19;
void KeepListStorage(TListLines& items);
// Waits until the lists handed to KeepListStorage are freed and their
// storage is kept (for measuring the memory a listing leaves, and tests).
void WaitForFreedListStorage();
// Whether the lists handed to KeepListStorage are freed and their memory
// given back, without waiting.
bool ListStorageFreed();

// What a listing is built into: the listing window's list and layout.
struct TListTarget {
  TReportList RptList;
  bool ListCompact = false;  // the window's compact layout: first lines only
};

// The line being made (shared by the listing scan and the line maker).
struct TLineState {
  std::string Key;            // the 26-character sort key
  int32_t LineBeginDate = 0;
  int32_t LineEndDate = 0;
  int LineBeginTime = 0;
  int LineEndTime = 0;
  int32_t LineRecordNo = 0;
  std::string LineSortPerson;
  std::string SpoolLineKind;
  int32_t SpoolLineColor = 0;
  uint8_t SpoolLineFlags = 0;
  std::string HolidaySymbol;
  std::string ListColumnText;  // the date column of holiday lines
  std::string LineAccount;     // the ledger account of the line (ledger view)
  int CalendarCellChars = 16;  // characters of a calendar cell (the run measures it)
  int32_t GridPageStart = 0;   // first day of a printed calendar page
  bool LandscapePrinter = false;
};
extern TLineState Lines;

// Record numbers exported by this run (multi-day events are exported once).
extern std::unordered_set<int32_t> ListedMultiDayRecords;

// Forgets the date and time texts and the lines of recurring entries kept
// for the lines of a run, and the sort's work space (a run starts with the
// user's settings of the moment; the run calls it again when it ends).
void ResetListingTexts();

// The 26-character key of the line being made into Lines.Key (and
// Lines.LineSortPerson), by HuntSortOrder and HuntSecondSortOrder.
void BuildLineKey(const TEventRecord& rec);

// Formats the event (record `recNum`, account 1, or 2 for the second ledger
// account's line) as one or more lines of the list; adds the listing totals
// of its first line. False when a line could not be added (reported).
bool AddEventLine(TListTarget& screen, const TEventRecord& rec, int32_t recNum, int account);

// The holiday line of the day's holiday text with the symbol ("CROSS",
// "STARDAVD" or "MUSLIM") for report types 0, 1 and 13.
void AddHolidayLine(TListTarget& screen, std::string_view text, std::string_view symbol);
// The holiday line for report types 2-4 (kind 5 Christian, 4 Jewish, 3
// Islamic) and 20, and the other report types' choice between them.
void AddReportHolidayLine(TListTarget& screen, std::string_view text, std::string_view symbol, char kind,
                          bool numericDate);
// The sun-time line with the text.
void AddSunTimeLine(TListTarget& screen, std::string_view text);
// The time-slot line of Listing.SlotTime (report types 0 and 2).
void AddSlotLine(TListTarget& screen);
// The two passes that merge the day's time-slot lines with its events.
void MergeSlotLines(TListTarget& screen);

// Prints or writes the lines the list holds (with a day heading for report
// type 0), exports them for types 18-20, and empties the list.
void PrintListing(TListTarget& screen);

// Sets the printer canvas to the type the listing's lines are printed in:
// courier at the run's print size, stepped down until a line of the listing
// fits the page's frame and its line height. The time chart's month ruler
// is printed in it too, so that its months stand over the chart's columns.
void SetPaperLineFont();

// The day spool file of Listing.ListDate (report types 2-4); empties the
// list.
void WriteDaySpoolFile(TListTarget& screen);
// The column spool files (types 8-11) or the end-of-run output to the file.
void WriteEndOfRunOutput(TListTarget& screen, char mode);

// The per-user spool file names.
std::string DaySpoolPath(int32_t day);
std::string ColumnSpoolPath(char mode);

// Makes a spool file afresh for writing, mode 0600, never through a link.
platform::IoStatus CreateSpoolFile(std::string_view path, platform::File& file);
// Appends one 256-byte spool record holding the text (cut to 255).
platform::IoStatus WriteSpoolRecord(platform::File& file, std::string_view text);
// Reads every record of a spool file.
platform::IoStatus ReadSpoolFile(std::string_view path, std::vector<std::string>& records);

}  // namespace calvenor
