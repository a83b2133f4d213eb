#pragma once
// The screen maps: which event each painted line of the month grid (MB.<initials>)
// and of the week screen (WB.<initials>) belongs to. The painters record
// every line they draw as one record; the pointer handlers turn a clicked
// line back into an event record number.
//
// Each map is 256 lines, kept in memory as their fields, where the painters
// and the pointer handlers read and write them; the map is also written to
// its file in the data directory after a reset and after a painting (Flush),
// as 256 records of up to 50 characters. The file is always replaced as a
// whole through a new file renamed over the old name, never written in
// place, so a link placed under the map's name is replaced, not followed.
//
// Month map record (50 characters): 1-6 sort key (begin time hhmm and the
// last two digits of the record number; "000000" on a holiday line), 7-42
// the line's text ("z" in character 7 once the sort marked a continuation
// line), 43-48 the record number (6 digits, "-32766" on a holiday line), 49
// the colour key, 50 the event's status flags. Index: (day of month - 1) x 8
// + line, line 0..7.
//
// Week map record, description view (48 characters): 1-40 text, 41-46
// record number ("-32767" on the "more" mark), 47 colour key, 48 status; a
// line after an event's text and the "more" mark end after the number.
// Time-block views: the letters of a person's row as they stand.
// Index: (weekday, Monday = 1, - 1) x 36 + line.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace calvenor {

inline constexpr int kMapRecords = 256;
inline constexpr int kMapRecordChars = 50;
inline constexpr int kMonthCellLines = 8;
inline constexpr int kWeekDayLines = 36;
inline constexpr int32_t kHolidayLineNo = -32766;  // a holiday line: no event behind it
inline constexpr int32_t kMoreLineNo = -32767;     // the week view's "more" mark

// How a map line is written to the file.
enum class TMapLineForm : uint8_t {
  kText,       // the text as it stands (the start-up form, a row's letters)
  kMonth,      // sort key, text (36), record number, colour key, status
  kWeek,       // text (40), record number, colour key, status
  kWeekNoKey,  // text (40), record number
};

// One line of a map.
struct TMapLine {
  TMapLineForm Form = TMapLineForm::kText;
  std::string SortKey;     // month lines: 6 characters
  std::string Text;        // the line's text
  int32_t RecNum = 0;      // the event's record number; kHolidayLineNo, kMoreLineNo; 0 none
  char ColorKey = 0;
  uint8_t Status = 0;      // the event's status flags (bit 1 struck out, bit 2 check mark)
  bool Continues = false;  // month lines: marked by the sort as an event's continuation line
  friend bool operator==(const TMapLine&, const TMapLine&) = default;
};

// The line as its file record (at most 50 characters).
std::string MapRecordText(const TMapLine& line);
// n with leading zeros to six digits (a longer number whole).
std::string Number6(int32_t n);
// A line of the text form (cut to 50 characters).
TMapLine MapTextLine(std::string_view text);

class TScreenMap {
 public:
  // 'M' for the month map, 'W' for the week map.
  explicit TScreenMap(char which);

  // Every line set to `line` (in memory).
  void Fill(const TMapLine& line);
  const TMapLine& Read(int n) const;
  void Write(int n, const TMapLine& line);
  // Writes the map to its file when it changed since the last write and
  // the file does not hold it already; the status goes to LastIOResult too.
  platform::IoStatus Flush();
  // The file image: 256 records of a length byte and 50 characters.
  std::string FileImage() const;

 private:
  char which_;
  bool dirty_ = true;
  std::array<TMapLine, kMapRecords> records_;
  // The file this map wrote or found holding it last, and the hash of that
  // image (unknown after a failed write).
  bool fileKnown_ = false;
  std::string filePath_;
  size_t fileHash_ = 0;
};

extern TScreenMap MonthMap;
extern TScreenMap WeekMap;
// Set while the month painter records event lines in the month map; the
// year-calendar print clears it while it paints.
extern bool MonthMapWriting;

// --- Month map records

TMapLine BlankMonthRecord();
// An event's line: begin time hhmm (0 for none), its record number, the
// text of the line, its colour key and its status flags.
TMapLine MonthEventRecord(int beginTime, int32_t recordNo, std::string_view text, char colorKey, uint8_t status);
// The holiday text as a cell shows it: cut before its last "-", then before
// its last "(".
std::string ShortHolidayText(std::string_view holidayText);
TMapLine HolidayMonthRecord(std::string_view shortText);

// The record number of a month line (0 for a line of the text form).
int32_t MonthRecordNo(const TMapLine& line);

// --- Month map routines (day = day number; the full-month state only where
// said)

// In the full-month state: every record blank, and the file written.
void ResetCellMap();
// The record number of the line (0 for a blank or never painted line).
int32_t ReadCellMap(const TScreenMap& map, int32_t day, int line);
// Records the holiday line at the cell's line counter when at least two
// characters remain of the shortened text; advances the counter.
void WriteHolidayLine(TScreenMap& map, int32_t day, std::string_view holidayText, int& line);
// Records an event's lines (the pieces the cell's word wrap cut, at most
// two are kept) from the cell's line counter, as long as the cell has room;
// the counter moves past them.
void AddEventLines(int32_t day, int& line, int beginTime, int32_t recordNo,
                   const std::vector<std::string>& pieces, char colorKey, uint8_t status);
// Reads the first `count` lines of the day back from the month map `map`,
// drops blank ones, marks continuation lines (a text beginning with a
// blank), sorts them case-insensitively by their records and writes them
// back from line 0; returns them in that order.
std::vector<TMapLine> SortDayLines(TScreenMap& map, int32_t day, int count);
// In the full-month state: the day's 8 lines blank.
void BlankDayMapLines(int32_t day);
// In the full-month state: the day's lines of event `recordNo` blank.
void ClearMonthMapEntries(int32_t day, int32_t recordNo);

// --- Week map

TMapLine BlankWeekRecord();
TMapLine WeekEventRecord(std::string_view text, int32_t recordNo, char colorKey, uint8_t status);
TMapLine WeekNoTextRecord(int32_t recordNo);
TMapLine WeekHolidayRecord(std::string_view text);
TMapLine WeekMoreRecord();
// One person's letters of the day joined by ",", at most 50 characters.
TMapLine PersonLettersRecord(const std::vector<char>& letters);
int WeekMapIndex(int32_t day, int line);
// The description view (layout 0) gets blank lines, the time-block views
// empty records; the file is written.
void ResetWeekMap(int weekLayout);
// 0 when the line's text in the week map `map` is blank (or the line has no
// record number), else its record number.
int32_t LookUpWeekMapLine(const TScreenMap& map, int32_t day, int line);

}  // namespace calvenor
