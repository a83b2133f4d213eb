#pragma once
// Text databases: free-form card boxes that the users make for themselves.
//
// A database is one file <name>.DAX of 2048-byte records. Record 0 is the
// header record: the headings of the 29 fields (each a label, optionally
// followed by "{" and an edit mask for fields 1 to 10), the widths of the
// list columns and the database's owner. Records 1 onward hold 10 one-line
// fields and the first 19 lines of a memo; the whole memo lives in the
// record's note file <NoteDir>/<NoteName>.DAI.
//
// This unit holds the record, the plain routines over the file (list lines,
// search, totals, sorting, compaction with its recovery, printing and
// copying), and the list window Tinfobase. The record editor is in
// office/ibedit.h.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/image.h"
#include "platform/listbox.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"
#include "platform/buttons.h"
#include "platform/timers.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// The record

inline constexpr int kInfobaseFields = 29;       // fields 1..10 and memo lines 1..19
inline constexpr int kInfobaseBoxFields = 10;    // the one-line fields
inline constexpr int kInfobaseMemoFields = 19;   // memo lines kept in the record
inline constexpr int16_t kInfobaseDefaultWidth = 75;

struct TInfobaseRecord {
  static constexpr size_t kSize = 2048;
  std::array<ShortString<65>, 10> Fields{};      // fields 1-10 (record 0: headings 1-10)
  std::array<ShortString<65>, 19> MemoLines{};   // fields 11-29 (record 0: headings 11-29)
  std::array<int16_t, 29> ColumnWidths{};        // record 0: list column widths in pixels, 0 hidden
  uint8_t Deleted = 0;                           // 1 = tagged for deletion
  uint8_t Private = 0;                           // 1 = listed only to its owner
  ShortString<3> Owner;                          // the creator's initials (record 0: the database's owner)
  ShortString<8> NoteName;                       // the note file without directory and extension
  std::array<int16_t, 4> EditorBounds{};         // the editor's left, top, width, height; left 0 = none
  Bytes<53> Reserved;

  // Field n (1..29): fields 1-10, then the memo lines.
  const ShortString<65>& Field(int n) const { return n <= 10 ? Fields[size_t(n - 1)] : MemoLines[size_t(n - 11)]; }
  ShortString<65>& Field(int n) { return n <= 10 ? Fields[size_t(n - 1)] : MemoLines[size_t(n - 11)]; }

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "Fields", self.Fields);
    v(660, "MemoLines", self.MemoLines);
    v(1914, "ColumnWidths", self.ColumnWidths);
    v(1972, "Deleted", self.Deleted);
    v(1973, "Private", self.Private);
    v(1974, "Owner", self.Owner);
    v(1978, "NoteName", self.NoteName);
    v(1987, "EditorBounds", self.EditorBounds);
    v(1995, "Reserved", self.Reserved);
  }
};

// A cleared record: all zero except the 29 column widths, which are 75.
void ClearInfobaseRec(TInfobaseRecord& rec);

// The shared state of the open database.
extern TInfobaseRecord InfobaseRec;   // the record being listed, shown or saved
extern int32_t InfobaseRecNo;         // the record the editor shows, saves or prints; 0 = the header
extern int32_t InfobaseItemIndex;     // the list line selected before the editor opened

// ---------------------------------------------------------------------------
// Files, names and locks

// Reads and writes record n of a database file; reading past the end gives
// kIoReadPastEnd and leaves `rec` as it was.
[[nodiscard]] platform::IoStatus ReadInfobaseRecord(std::string_view path, int32_t n, TInfobaseRecord& rec);
[[nodiscard]] platform::IoStatus WriteInfobaseRecord(std::string_view path, int32_t n, const TInfobaseRecord& rec);
// The number of whole records in the file (0 when it cannot be read).
int32_t InfobaseRecordCount(std::string_view path);
// What a chosen file holds: nothing yet (no file, or an empty one: the
// first new-record or edit command makes the database), a database, or a
// few bytes too short for the header record, which are no database and are
// left alone.
enum class TInfobaseFileKind { kNew, kDatabase, kTooShort };
TInfobaseFileKind InfobaseFileKind(std::string_view path);
// Which file the name leads to now: a compaction puts a new file in its place.
[[nodiscard]] platform::IoStatus InfobaseFileStamp(std::string_view path, platform::FileId& stamp);

// The name of a database without directory and without its last four
// characters (".DAX"), as titles show it.
std::string InfobaseTitle(std::string_view path);

// The lock of a database: the first 8 characters of the upper-case file name
// with its extension, in a namespace of their own ("IB_" in front), so that a
// database called LOCATELK.DAX cannot take the office board's lock.
std::string InfobaseLockName(std::string_view path);
// The lock of the compaction's work file IBTEMP, shared by all databases of
// the data directory; taken before the database's own lock.
inline constexpr std::string_view kInfobaseTempLock = "IB-TEMP";

// The note key of record n: the first two characters of the upper-case file
// name, then the record number in four digits, zero-padded on the left (a
// longer number keeps its first four digits), the whole trimmed.
std::string InfobaseNoteKey(std::string_view path, int32_t n);
// A free note name for record n (UniqueNoteFileName with the text
// database's note mode).
std::string NewInfobaseNoteName(std::string_view path, int32_t n);
// True for a note name that may name a file: 1 to 8 letters and digits.
// Any other name in a record (damaged, or made elsewhere) is treated as no
// note file at all, so it never leads outside the note folder.
bool IsInfobaseNoteName(std::string_view name);
// <NoteDir>/<name>.DAI as found on disk, or "" for a name that may not name
// a file.
std::string InfobaseNotePath(std::string_view name);

// The lines of a note file (CR LF or LF), or false when it cannot be read.
bool ReadInfobaseNote(std::string_view name, std::vector<std::string>& lines);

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

// ---------------------------------------------------------------------------
// Compaction

// Called at each step of a compaction (tests stop the process there):
// 1 journal begun, 2 work file begun, 3 first note copied, 4 every record
// copied, 5 committed, 6 the new file in place, 7 first old note deleted.
extern std::function<void(int step)> InfobaseCompactionStep;

enum class TCompactOutcome { kDone, kLockGivenUp, kNoSpace, kFailed };
struct TCompactResult {
  TCompactOutcome Outcome = TCompactOutcome::kFailed;
  int64_t Size = 0;        // the database in bytes
  int64_t Free = -1;       // free bytes found, -1 when unknown
  int32_t Kept = 0;        // data records kept
  int32_t Dropped = 0;     // tagged records removed
  platform::IoStatus Status;
};

// Removes the tagged records of a database. Under the work file's lock and
// the database's lock ("IBFD"): the kept records are copied into
// <DataDir>/IBTEMP with fresh note names, their note files copied to those
// names; a journal (<DataDir>/IBTEMP.JNL) lists every new note and every note
// to delete. Only when all of it is on disk does IBTEMP take the database's
// place (one rename, or an atomic copy when the database lies on another
// file system); only then are the tagged records' notes and the kept
// records' old notes deleted. A crash at any point is completed or rolled
// back by RecoverInfobaseCompaction. The free space of the folders written
// (64-bit) must exceed what is written into them.
TCompactResult CompactInfobase(std::string_view path);

enum class TRecoverOutcome { kNothing, kCompleted, kRolledBack, kFailed };
// Finishes an interrupted compaction found in the data directory: before
// its commit it is rolled back (the new notes and IBTEMP removed, the
// database as it was); after it, completed (the new file put in place, the
// old notes deleted). Takes the locks itself.
TRecoverOutcome RecoverInfobaseCompaction();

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

// ---------------------------------------------------------------------------
// The list window

class Tinfobase : public platform::TForm {
 public:
  explicit Tinfobase(platform::TComponent* AOwner);

  platform::TLabel* Label1;
  platform::TPaintBox* ListHeader;
  platform::TListBox* List;
  platform::TSpeedButton* NewBtn;
  platform::TButton* OldBtn;
  platform::TButton* delBtn;
  platform::TEdit* QuickLocate;
  platform::TButton* OKbtn;
  platform::TButton* CancelBtn;
  platform::TTimer* Timer1;
  platform::TMainMenu* MainMenu1;
  platform::TMenuItem* MenuFile;
  platform::TMenuItem* filePrint;
  platform::TMenuItem* FilePrintList;
  platform::TMenuItem* fileDelete;
  platform::TMenuItem* menuEdit;
  platform::TMenuItem* editHeadings;
  platform::TMenuItem* EditCopy;
  platform::TMenuItem* editFieldWidths;
  platform::TMenuItem* menuView;
  platform::TMenuItem* viewFieldWidths;
  platform::TMenuItem* viewDelete;
  platform::TMenuItem* viewNonDelete;
  platform::TMenuItem* MenuSearch;
  platform::TMenuItem* SearchQuick;
  platform::TMenuItem* menuHelp;

  void FormShow(platform::TObject* Sender);
  void showItems();
  void PaintScreen();
  void SetHeaders();
  void NewEditBtnClick(platform::TObject* Sender);
  void FormKeyPress(platform::TObject* Sender, char& Key);
  void ListKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void ListHeaderSectionClick(int section);
  void ListHeaderSectionResize(int section, int width);
  void SearchQuickClick(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void viewFieldWidthsClick(platform::TObject* Sender);
  void ListDblClick(platform::TObject* Sender);
  void editHeadingsClick(platform::TObject* Sender);
  void delBtnClick(platform::TObject* Sender);
  void viewDeleteClick(platform::TObject* Sender);
  void fileDeleteClick(platform::TObject* Sender);
  void EditCopyClick(platform::TObject* Sender);
  void filePrintClick(platform::TObject* Sender);
  void Timer1Timer(platform::TObject* Sender);
  void QuickLocateKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);

  // The record a list line leads to (0: none).
  int32_t LineRecord(int index) const;
  const std::vector<THeaderSection>& Sections() const { return sections_; }
  bool NewDatabase() const { return newDatabase_; }
  bool TaggedView() const { return taggedView_; }
  bool TotalsView() const { return totalsView_; }
  bool SortedView() const { return sorted_; }
  bool Ascending() const { return ascending_; }
  int SortField() const { return sortField_; }
  int LineChars() const { return lineChars_; }

 private:
  void LayOut();
  void PaintHeader();
  bool MayTag(const TInfobaseRecord& rec) const;
  bool HeaderRights() const;
  void OpenRecord(bool newRecord);
  // Writes the header record of a database still to be made (default
  // headings); false, with the error reported, when it cannot be written.
  bool MakeNewDatabase();
  void PrintListLines(const std::vector<std::string>& lines);
  TInfobaseListInput ListInput() const;
  int SelectedRecordLine() const;  // the one selected record line's index, or -1

  std::vector<THeaderSection> sections_;
  std::vector<int32_t> lineRecords_;
  bool newDatabase_ = false;
  bool taggedView_ = false;
  bool totalsView_ = false;
  bool sorted_ = true;
  bool ascending_ = true;
  int sortField_ = 0;
  int lineChars_ = 80;
  bool searchFromBox_ = false;
  int resizing_ = -1;   // the header section whose right edge is being dragged
  int resizeStartX_ = 0;
  int resizeStartWidth_ = 0;
  int dragRecNum_ = 0;
  bool rebuildAfterDrag_ = false;
  int lastW_ = 0, lastH_ = 0, lastT_ = 0, lastL_ = 0;
};

// The Text Database command: asks for a database (an existing file or a new
// name) in the data directory and shows its list window.
void RunTextDatabase();
// Shows the list window of the database `path` modally.
void ShowInfobase(const std::string& path);
// What is wrong with a database file, as the number of the text that says
// so (2934: its size is not a whole number of records; 2945: its records
// do not read as a database's), or 0 when nothing is (a missing or empty
// file included). ShowInfobase does not open a damaged database.
int InfobaseDamage(std::string_view path);

}  // namespace calvenor
