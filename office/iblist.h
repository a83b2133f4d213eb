#pragma once
// The list of a text database: the header sections of its views, the line
// of each record, the filter, sort and totals of one rebuild of the list,
// and the lines a list or a record prints or copies. Plain routines over
// records and a file (office/ibase.h); the list window (office/ibwindow.h)
// shows what they return.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "office/ibase.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Headings and the list

// The caption of a heading: cut to 60 characters, then the part before the
// first "{".
std::string ExtractHeading(std::string_view heading);

// One section of the list header.
struct THeaderSection {
  std::string Text;
  int Width = 0;
};

enum class TInfobaseView { kNormal, kTagged };

// The 29 header sections of a view: in the normal view section k shows
// field k+1 (width 0 for an empty heading); in the tagged and totals views
// section 0 is the tag column (text 1571, 48 pixels) and section k shows
// field k; for a new database (no file) every section is text 1558 and its
// number, 75 wide.
std::vector<THeaderSection> InfobaseHeaderSections(const TInfobaseRecord& header, bool tagColumn, bool newDatabase);

// Whether the first 12 characters of a text make a number the totals count.
// A ',' while the decimal separator is '.' (or a '.' while it is ',') ends
// the scan and is told in *warning (text 1273 or 1267, else 0).
bool CheckDecimalText(std::string_view text, char decimalSep, int* warning = nullptr);

// What one rebuild of the list needs.
struct TInfobaseListInput {
  std::vector<THeaderSection> Sections;   // as InfobaseHeaderSections gives them
  bool TaggedView = false;
  bool TotalsView = false;
  bool Sorted = true;
  bool Ascending = true;
  int SortField = 0;                      // 0 = field 1
  std::string SearchText;                 // upper case; empty = every record
  bool WholeTextSearch = false;
  std::string CurrentUser;                // private records of others are left out
  char DecimalSep = '.';
  std::string TagText;                    // text 247
  // Whole-text search only: true when the record's note file holds the word.
  std::function<bool(const TInfobaseRecord&, const std::string&)> NoteHasWord;
};

// The lines of the list, in the order shown, each with the record it leads
// to (0 for the totals line).
struct TInfobaseList {
  std::vector<std::string> Lines;
  std::vector<int32_t> RecordNumbers;
  int DecimalWarning = 0;                 // the first separator warning met (1273 or 1267), 0 none
  double Totals[kInfobaseFields] = {};
};

// The line of one record: the tag column (tagged and totals views), the
// shown columns, padded to 210 characters, then the record number in
// columns 211-216.
std::string InfobaseLine(const TInfobaseListInput& in, const TInfobaseRecord& rec, int32_t recNo);

// True when the record is listed: not private to another user, not tagged
// (unless the tagged view is on) and matching the search word.
bool InfobaseRecordListed(const TInfobaseListInput& in, const TInfobaseRecord& rec);
bool InfobaseRecordMatches(const TInfobaseListInput& in, const TInfobaseRecord& rec);

// Builds the list from the records of a file (record 0 left out): filtered,
// sorted by the sort field's first 25 characters (letter case ignored, ties
// in file order), the totals line added in the totals view, and the whole
// reversed for a descending order.
TInfobaseList BuildInfobaseList(const TInfobaseListInput& in, std::string_view path);

// The record number a list line carries (columns 211-216), 0 for none.
int32_t InfobaseLineRecord(std::string_view line);

// The characters of a record line before its record number.
inline constexpr size_t kInfobaseLineChars = 210;
// The characters a list column `width` pixels wide shows.
int InfobaseSectionChars(int width);
// `s` cut or padded with blanks on the right to n characters.
std::string InfobasePadCut(std::string_view s, int n);
// The list's letter case folding: a-z as A-Z, every other byte as it is.
char InfobaseFoldCase(char c);

// ---------------------------------------------------------------------------
// Printing and copying

// The pages of a list print: 47 lines a page, each line's first 130
// characters; a listing of exactly 47 x k lines ends with a page of no lines.
std::vector<std::vector<std::string>> InfobasePrintPages(const std::vector<std::string>& lines);

// The printed lines of one record: for each field with a heading (and every
// memo field), the heading and ':' right-aligned in 19 characters, a blank
// and the text; then the note lines beyond the 19 memo fields, from column
// 21.
std::vector<std::string> InfobaseRecordPrintLines(const TInfobaseRecord& header, const TInfobaseRecord& rec,
                                                  const std::vector<std::string>& noteLines);

// The clipboard text of the selected lines: each cut to `lineChars` and
// followed by CR LF, stopping at the last whole line that fits within
// `capacity` characters; *cut tells that lines were left out.
std::string InfobaseCopyText(const std::vector<std::string>& lines, int lineChars, size_t capacity, bool* cut);

}  // namespace calvenor
