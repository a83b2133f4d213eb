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
// This unit holds the record and the routines over the file and its notes
// (records, names, locks, note files, the check for a damaged file). The
// list is built by office/iblist.h, compacted by office/ibcompact.h and
// shown by the list window Tinfobase, office/ibwindow.h; the record editor
// is office/ibedit.h.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "platform/files.h"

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
// `reached` (when given) tells whether the write went out before a
// failure reported at the file's close, so that the record may be there.
[[nodiscard]] platform::IoStatus WriteInfobaseRecord(std::string_view path, int32_t n, const TInfobaseRecord& rec,
                                                     bool* reached = nullptr);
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

// True for a name ending in .DA and a letter other than X: the extensions
// of the office's own record, index and note files (PROJ.DAF, SCHED.DAI
// ...), which are no text databases and are not opened as one.
bool IsOfficeFileName(std::string_view path);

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
// A free note name for record n (UniqueNoteFileName of a text database
// record's note).
std::string NewInfobaseNoteName(std::string_view path, int32_t n);
// True for a note name that may name a file: 1 to 8 letters and digits.
// Any other name in a record (damaged, or made elsewhere) is treated as no
// note file at all, so it never leads outside the note folder.
bool IsInfobaseNoteName(std::string_view name);
// <NoteDir>/<name>.DAI as found on disk, or "" for a name that may not name
// a file.
std::string InfobaseNotePath(std::string_view name);
// The same in the note folder `noteDir`.
std::string InfobaseNotePath(std::string_view noteDir, std::string_view name);

// The lines of a note file (CR LF or LF), or false when it cannot be read.
bool ReadInfobaseNote(std::string_view name, std::vector<std::string>& lines);

// What is wrong with a database file, as the number of the text that says
// so (2934: its size is not a whole number of records; 2945: its records
// do not read as a database's), or 0 when nothing is (a missing or empty
// file included). ShowInfobase does not open a damaged database.
int InfobaseDamage(std::string_view path);

}  // namespace calvenor
