#pragma once
// Events as text: the program's own 35-field event layout, the two-column
// day list, the field reader that every import uses, and the parser of one
// imported event line with its skip mark and duplicate check.
//
// The export writes to the report output file (ReportTextFile) for the
// listing's export types 18 (own layout) and 19 (day list). The import reads
// from text held in memory; the caller loads the file, parses line by line
// and stores what ImportCalendarLine accepts. A line with a field that is not
// a date, a time or a number where one belongs is rejected with its reason,
// and the caller goes on with the next line.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/calfiles.h"
#include "platform/files.h"

namespace calvenor {

// Fields of the own event layout.
inline constexpr int kEventCsvFields = 35;
// The longest field an import reads; a longer one (an unterminated quote
// running through the rest of a file, say) rejects its line.
inline constexpr size_t kImportFieldCap = 4096;

// ---------------------------------------------------------------------------
// Export

// The own-layout line of `rec` listed on `listDate`, with its line end
// (CR LF): quoted and comma-separated with `csv`, else one field per line.
// Every field loses its double quotes. Dates are numeric in the user's
// order; times carry the day half ("9:30A", "1:00P") in the 12-hour style
// so that they read back as written.
std::string EventCsvText(TEventRecord rec, int32_t listDate, bool csv);

// The day-list lines of `rec` (always quoted): a date line when its begin
// date differs from `lastDate`, then the event line; `lastDate` becomes the
// begin date. `peopleShown` puts the group or first person in front.
std::string DayListText(const TEventRecord& rec, int32_t listDate, bool peopleShown, int32_t& lastDate);

// Writes the export text of `rec` for the listing (HuntParams.ReportType,
// Listing.ListDate, CsvMode) to ReportTextFile; the day list keeps its last
// date in Listing.LastExportDate, which a run starts at 0.
void ExportEventText(const TEventRecord& rec);

// A number field of an import, checked without a message: an optional
// sign, digits and at most one decimal separator, with at least one digit
// and a whole part of at most 9 digits.
bool IsQuietNumber(std::string_view t);

// `text` without any occurrence of `ch`.
std::string RemoveChar(char ch, std::string_view text);
// `text` without its double quotes, as the export layouts write a field.
std::string NoQuotes(std::string_view text);
// The line end of the export layouts.
inline constexpr std::string_view kCrLf = "\r\n";

// ---------------------------------------------------------------------------
// Import

// The text of an import file, or why the file is not read at all.
struct TImportFileText {
  std::string Text;     // program text (Windows-1252), every line ended by LF alone
  std::string Refusal;  // not empty: the file is not imported (its encoding, or it is no text), and why
};

// The bytes of an import file as program text (Windows-1252). A file written
// as UTF-8, as spreadsheets and most editors write text today, is converted:
// one that begins with the UTF-8 byte-order mark (which is dropped), or whose
// bytes above 127 all form well-formed UTF-8 sequences. A file that begins
// with a UTF-16 byte-order mark (either byte order) is read as UTF-16.
// Characters the code page cannot hold become '?'. Any other file is
// Windows-1252 already (what the program's own exports write) and is taken
// as it stands. Lines may end with CR LF, LF or CR alone; each becomes LF.
// A file in an encoding the import does not read (UTF-32, UTF-16 without a
// byte-order mark) or that is no text (NUL bytes all through) is refused
// whole, naming what it is.
TImportFileText ImportFileText(std::string_view bytes);

// Reads fields from text. In CSV mode a field is quoted (a doubled quote
// inside stands for one quote, commas inside belong to the field) or runs to
// the next comma or line end. A line end inside quotes belongs to the field
// (and is dropped from it) only in a layout whose fields may hold line
// breaks (`lineBreaksInQuotes`, the other programs' layouts); otherwise a
// quote left open ends at the end of its line, so that the lines after it
// stand on their own. Outside CSV mode each line is one field.
class TImportReader {
 public:
  TImportReader(std::string_view text, bool csv, bool lineBreaksInQuotes = true)
      : text_(text), csv_(csv), lineBreaksInQuotes_(lineBreaksInQuotes) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  bool Csv() const { return csv_; }
  // The next field, blanks trimmed at both ends. A field over the cap is
  // cut to it, TooLong() is set, and reading goes on at the next line.
  std::string ReadImportField();
  // A line end ended the field last read.
  bool LineEnded() const { return line_ended_; }
  // The field last read was longer than the cap.
  bool TooLong() const { return too_long_; }
  // The raw text of the field last read (before trimming).
  const std::string& Raw() const { return raw_; }
  // The line (from 1) the reader is in.
  int64_t LineNo() const { return line_no_; }
  // Skips the rest of the current line.
  void SkipLine();
  // The line the reader is at holds nothing but blanks (a blank line).
  bool AtBlankLine() const;

 private:
  std::string_view text_;
  bool csv_;
  bool lineBreaksInQuotes_;
  size_t pos_ = 0;
  int64_t line_no_ = 1;
  bool line_ended_ = false;
  bool too_long_ = false;
  std::string raw_;
};

// The description lines the import makes of one field: the first 41
// characters, and longer text cut into pieces of at most 36 characters at
// a break character. Lines are added to `lines` from `r` (from 0) on; lines
// past the 16th are dropped. Returns the index after the last line set.
size_t WrapImportedDescription(std::string_view field, std::array<ShortString<41>, 16>& lines, size_t r);

enum class TImportVerdict {
  kImported,   // `rec` holds the event to store
  kSkipped,    // the description is marked "*...*": not imported
  kDuplicate,  // the event file holds it already
  kRejected,   // a field could not be read (Reason says which)
};

struct TImportResult {
  TImportVerdict Verdict = TImportVerdict::kRejected;
  std::string Reason;  // for kRejected: the field and its text
};

// Reads one line of a layout of `fields.size() - 1` fields into fields[1]
// on (and the raw text of each into raw[1] on, when `raw` is given), and
// checks its shape: kImported when the line has the layout's shape. A blank
// line in CSV mode is no line of the layout: passed over (kSkipped) without
// a word. kRejected, with the reason, for a field over the cap, a CSV line
// with fewer or more fields than the layout, or a field holding a NUL byte;
// the reader is then at the next line.
TImportResult ReadLayoutLine(TImportReader& reader, std::span<std::string> fields, std::span<std::string> raw = {});

// The events of one event file as the duplicate check needs them, read in
// one pass: the description key (blanks removed, lines joined) by date and
// times, and the recurring ones by times alone.
class TEventDuplicateIndex {
 public:
  // Reads every record of the event file (deleted ones included) from record
  // 1 on; a file that does not exist gives an empty index.
  platform::IoStatus Load(std::string_view dafPath);
  // Adds a stored event, so that the same line later in a run is found.
  void Add(const TEventRecord& rec);
  // A record whose key begins with the key of `rec`, with the same begin
  // date and times, or recurring with the same times.
  bool Contains(const TEventRecord& rec) const;

 private:
  std::map<std::tuple<int, int, int>, std::vector<std::string>> dated_;
  std::map<std::tuple<int, int>, std::vector<std::string>> recurring_;
};

// The key of the duplicate check: the 16 description lines, blanks removed,
// joined.
std::string EventDescriptionKey(const TEventRecord& rec);

// Parses the next own-layout line into `rec`: owner the user, entry time
// now, the first person "*" the user, an empty type the first letter of the
// 9th type name in log mode and of the 4th otherwise. In CSV mode a line
// stands alone: it must hold the 35 fields, no fewer and no more (else it is
// rejected and the next line is read on its own); one field per line takes
// the next 35 lines. A field that does not read (a date that does not exist,
// a time or number that does not read), holds a NUL byte or is over the cap
// rejects the line. `duplicates` may be null (no duplicate check).
TImportResult ImportCalendarLine(TImportReader& reader, const TEventDuplicateIndex* duplicates, TEventRecord& rec);

// ---------------------------------------------------------------------------
// People of an imported line

// Puts the people named in `text` (upper case; names split at commas, or at
// blanks when there is no comma) into the people slots of `rec` from slot 1
// on: a group code brings its members and becomes rec.GroupCode; an
// employee's initials come themselves; a name already there is not
// repeated, and other names are ignored.
void SplitImportedPeople(std::string_view text, TEventRecord& rec);
// One name for SplitImportedPeople; `slot` (1-15) is the next slot to fill.
void ExpandImportedGroup(std::string_view name, TEventRecord& rec, int& slot);
// The initials (their first 3 characters) are in one of the people slots.
bool IsInEventPeople(const TEventRecord& rec, std::string_view initials);

// For a line marked "XXX" (`askDelete`) whose entry is not yet deleted, and
// not going to a log (`toLog`): asks whether to mark the imported entry
// deleted; Yes sets rec.Deleted. True when it was marked.
bool ConfirmDeleteImported(TEventRecord& rec, bool askDelete, bool toLog);

}  // namespace calvenor
