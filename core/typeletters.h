#pragma once
// Renaming a configurable event type: the letter every stored event of that
// type carries (TEventRecord.EventType, the first character of the type's
// name) changes with the name, in the schedule SCHED.DAF and in every
// monthly log <MMM><YY>LOG.DAF of the data directory, together with the
// copy of the letter in each set's quick records (.DAQ).
//
// The rewrite can be long (every record of every log is looked at) and must
// not leave events of one type under two letters when the program stops in
// the middle. It is driven by a small journal, TYPELTRS.JNL in the data
// directory, always replaced whole:
//
//   CALVENOR TYPE LETTERS
//   OLD <code> <code> <code>    the old letters of types 1, 3 and 2 (bytes)
//   NEW <code> <code> <code>    their new letters
//   FILE <name>                 the files still to rewrite, first one first
//   LIST <name>                 optional: the changes of the first file,
//   R <record> <old> <new>      one line per record to change
//   END
//
// A file is first read whole and the changes it needs are written into the
// journal; only then are its records changed, each only while it still
// carries its old letter. So a change already made is never made twice
// (renaming two types into each other's letters stays right), and a
// rewrite cut short is finished from the journal by the next start
// (FinishTypeLetterRewrite).
//
// The rewrite runs while its caller holds the locks "SCHED" and "LOG". The
// configuration editor writes the journal before it stores the new names
// in CFGMAIN.DAF and works through it after; a journal whose new letters
// are not those stored in CFGMAIN.DAF belongs to a save that never
// happened and is dropped.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"

namespace calvenor {

inline constexpr std::string_view kTypeLetterJournalName = "TYPELTRS.JNL";

// The letters of the three configurable types in the order the records
// test them: type 1, type 3, type 2 (a 0 for an empty name).
using TTypeLetters = std::array<char, 3>;
TTypeLetters TypeLettersOf(const TMainConfig& config);

struct TTypeLetterChange {
  TTypeLetters Old{};
  TTypeLetters New{};
  // True when any of the three letters changes.
  bool Changes() const;
  // The letter a record of type `letter` gets: the new letter of the first
  // of types 1, 3, 2 whose old letter it is; other letters stay.
  char Map(char letter) const;
};

// One record to change in a file.
struct TTypeLetterEdit {
  int32_t Record = 0;
  char Old = 0;
  char New = 0;
};

// The journal as read or to be written.
struct TTypeLetterJournal {
  TTypeLetterChange Change;
  std::vector<std::string> Files;  // names in the data directory, first one next
  bool HasList = false;            // the edits of Files[0] are known
  std::vector<TTypeLetterEdit> Edits;
};

std::string TypeLetterJournalPath();
std::string TypeLetterJournalText(const TTypeLetterJournal& journal);
// False when the text is not a whole journal.
bool ParseTypeLetterJournal(std::string_view text, TTypeLetterJournal& journal);

// The calendar files of the data directory that a rewrite goes through:
// SCHED.DAF, then every monthly log in name order.
std::vector<std::string> CalendarFilesToRewrite();

// Writes the journal of `change` over every calendar file. The caller holds
// "SCHED" and "LOG". False (reported) when it could not be written.
bool BeginTypeLetterRewrite(const TTypeLetterChange& change);
// Works through the journal left by BeginTypeLetterRewrite (or by a rewrite
// cut short) and removes it at the end. The caller holds "SCHED" and "LOG".
// False when a file could not be rewritten (reported; the journal stays for
// the next try).
bool ContinueTypeLetterRewrite();
// Removes the journal (a save that did not happen).
void DropTypeLetterJournal();

// At the start: when a journal is left, takes "SCHED" and "LOG" and
// finishes it, or drops it when CFGMAIN.DAF (as read into MainConfig) does
// not carry its new letters. Nothing when there is no journal.
void FinishTypeLetterRewrite();

// For tests: called before each step of the rewrite ("journal", "list
// <file>", "record <file> <n>", "done <file>"); returning false stops the
// rewrite there as if the program had ended.
extern std::function<bool(const std::string& step)> TypeLetterStepHook;

}  // namespace calvenor
