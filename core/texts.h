#pragma once
// Numbered texts. Nearly every caption, hint, menu item and message of the
// program is text n of NOTICES.TXT in the program directory: line n, counted
// from 1. A few control bytes inside a text stand for words the office has
// configured (its terms for project and employee, the names of the schedule
// and its log ...); GetText puts those words in.
//
// Texts are Windows-1252 strings, as everywhere inside the program.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace calvenor {

// ---------------------------------------------------------------------------
// The texts file and what was loaded from it.

// The texts file in use (set by LoadTexts), as the system names it.
extern std::string NoticesFile;

// The texts loaded at start-up: entry n - 1 holds text n.
extern std::vector<std::string> TextList;

// Switch "/MF": the texts file is a file of 91-byte records (a length byte
// and up to 90 characters) and GetText reads record n - 1 for text n
// straight from the file instead of from TextList.
extern bool TextsAsRecords;

// The words for the schedule and its log (texts 1282 and 1283, trimmed, at
// most 12 characters); control byte 3 stands for one of them. LoadTexts sets
// them.
extern std::string ScheduleWord;
extern std::string LogWord;

// Splits the contents of a texts file into its lines: LF or CR LF ends a
// line; a last line without a line end counts; bytes pass unchanged.
std::vector<std::string> SplitTextLines(std::string_view contents);

// Reads the texts file at `path` (as the system names it; a
// std::filesystem::path gives its name) into TextList, remembers it as
// NoticesFile and sets ScheduleWord and LogWord. False when the file cannot
// be read (TextList is then empty).
[[nodiscard]] bool LoadTexts(const std::string& path);

// Text n of a texts file held as 91-byte records: record n - 1 is a length
// byte and up to 90 characters. A length above 90, or above what a short
// last record holds, is cut. False when the record is not in `contents`.
bool TextFromRecords(std::string_view contents, int n, std::string& text);

// ---------------------------------------------------------------------------
// Control bytes.

// Control bytes that stand for configured words.
inline constexpr char kTextScheduleOrLog = 3;   // the schedule word, or the log word in log mode
inline constexpr char kTextEmployee = 5;        // the employee term
inline constexpr char kTextProject = 16;        // the project term
inline constexpr char kTextProjectColumn = 17;  // the project term with blanks up to 10 columns
inline constexpr char kTextProject7 = 18;       // the project term in exactly 7 columns
inline constexpr char kTextFirstLogType = 19;   // the name of the first log event type (type 9)
inline constexpr char kTextEventType2 = 24;     // the second configurable event type name

// The words the control bytes stand for, as stored (GetText trims them).
struct TextControlWords {
  std::string ScheduleOrLog;     // byte 3
  std::string EmployeeTerm;      // byte 5
  std::string ProjectTerm;       // bytes 16, 17, 18
  std::string FirstLogTypeName;  // byte 19
  std::string EventTypeName2;    // byte 24
};

// The words as the configuration and the current mode give them now: the
// log word in log mode (State.LogMode), else the schedule word; the employee
// and project terms and the second configurable type name of MainConfig; the
// ninth entry of Tables.EventTypeNames (the first log type).
TextControlWords CurrentTextControlWords();

// Replaces each control byte of `text` by its word (each word at most 15
// characters); a byte whose word is empty stays as it is. The result is cut
// to 254 characters.
std::string ReplaceTextControlBytes(std::string_view text, const TextControlWords& words);

// ---------------------------------------------------------------------------
// Reading texts.

// Text n with its control bytes replaced, at most 254 characters. A text the
// file does not hold comes back as the visible placeholder MissingText(n);
// the first time each number is missed, MissingTextHook is told.
std::string GetText(int n);

// The name of event type n (1..17) as the configuration and the texts give
// it (Tables.EventTypeNames).
std::string_view EventTypeNameText(int n);

// The raw text n (no control bytes replaced); false when the file holds no
// text n.
bool GetRawText(int n, std::string& text);

// The placeholder shown for a text the file does not hold.
std::string MissingText(int n);

// Told once per missing text number, with a short reason; by default the
// note goes to the standard error stream. Set to an empty function to stay
// silent.
extern std::function<void(int n, const std::string& reason)> MissingTextHook;

// Forgets which missing texts were already noted (a new texts file).
void ResetMissingTextNotes();

// ---------------------------------------------------------------------------
// String shapers the texts need.

// n > 0: `s` (its first 254 characters) with blanks appended up to n
// characters (n capped at 254); n < 0: blanks put in front up to -n
// characters (capped at 254). Then cut to its first |n| characters; n = 0
// gives an empty text.
std::string PadStr(std::string_view s, int n);

// `s` without leading and trailing blanks (only the blank character counts).
std::string TrimStr(std::string_view s);

inline int MaxInt2(int a, int b) { return a > b ? a : b; }
inline int MinInt2(int a, int b) { return a < b ? a : b; }

}  // namespace calvenor
