#pragma once
// File maintenance TFileMaint (form FileMaint): one small dialog for the
// repairs of the data files and for the date tools, by the mode letter its
// opener gives it:
//
//   'O'  omit, in three steps, one OK press each: the tagged cards and the
//        messages their senders deleted, then the schedule up to a date,
//        then the shown month's log
//   'I'  reindex: the companions of the card and board files, the schedule
//        and the month logs around the shown date, built anew
//   'B'  rebuild: the schedule, those month logs and the three card files
//        repaired from their whole records (BUILDERR lists what was cut),
//        then reindexed
//   'G'  go to a date           'M'  ask a date to move events to
//   'D'  days between two dates '+'  '-'  add or subtract (working) days
//   'A'  archive: finished events of the schedule moved into the logs
//   'F'  the repeat factor of every-N-days events changed
//
// 'O', 'I', 'B' and 'A' are for the main user (or everybody when no main user is
// set); the opener holds SCHED, LOG, PROJ, MEMOLK and LOCATELK meanwhile.
// The repairs and the date arithmetic are plain routines below, which the
// dialog calls.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "core/cards.h"
#include "core/paths.h"
#include "core/popcal.h"
#include "core/rebuild.h"
#include "core/reindex.h"
#include "platform/forms.h"
#include "platform/stdcontrols.h"

namespace calvenor {

// The day Edit/Move Events moves the selected events to: the date taken in
// mode 'M', 0 when none was taken.
extern int32_t MoveTargetDate;

// ---------------------------------------------------------------------------
// The repairs

// Options of a maintenance run: Ctrl+G in the dialog asks the group refresh.
struct TMaintRun {
  bool GroupRefresh = false;
  // Free bytes of the data directory's file system when the dialog opened,
  // -1 when unknown.
  int64_t FreeSpace = -1;
  // The omit of a card takes its schedule events and plan with it (Ctrl+E
  // in the dialog turns this off: then only its note file goes).
  bool OmitCardEvents = true;
};

// Reindexes one event file (SCHED.DAF or a month log) under its lock
// ("SCHED" or "LOG", purpose "FMRIE !!"): its companions built anew, dates
// mended, and for the schedule the group refresh when asked and the table
// of recurring events built again. False when the lock was refused or the
// file could not be read or its companions written (reported).
bool ReindexEventFile(std::string_view dafPath, const TMaintRun& run);

// Reindexes the three card files and the message and in/out boards.
bool ReindexCardFiles();

// Rebuilds one event file and, unless it was refused, reindexes it.
TRebuildReport RebuildEventFile(std::string_view dafPath, const TMaintRun& run);

// Rebuilds PAYEE, PHONBOOK and the project file in that order, reindexing
// the card and board files after each file it went through (not after one
// refused or missing). True when no file was refused for lack of space.
// Each file it went through and its report go to `reports` when given.
bool RebuildCardFiles(const TMaintRun& run,
                      std::vector<std::pair<std::string, TRebuildReport>>* reports = nullptr);

// Compacts one event file (SCHED.DAF or a month log) under its lock: record
// 0 cleared, then every record kept in order with its new number as its home
// number; dropped are the deleted records, with "/DL" the completed ones,
// and from the schedule the records whose start and end lie on or before
// `cutOff`. The first omit of a day keeps the old file as SCHED.BAK or
// LOG.BAK; the new file takes the old one's place in one rename, so a
// failure (reported) or a crash leaves the old file whole. Then the file is
// reindexed and the alarm list built again. False when nothing was changed.
bool OmitEventFile(std::string_view dafPath, int32_t cutOff, const TMaintRun& run);

// Omit step 1: PAYEE, PHONBOOK and the project file compacted (record 0
// cleared; the tagged cards and those with neither key nor name dropped,
// with their note files and, with OmitCardEvents, their schedule events and
// plans; a kept card's postal code tidied, and the plan of one whose tag box
// was clicked dropped with its events), then MESSAGE.DAF (the messages their
// senders deleted dropped, the bodies of the others following them), the
// card and board companions built anew, then ACCT.DAF (accounts with a
// removal mark dropped). Each file is kept as <BASE>.BAK and replaced in one
// rename; what depends on the dropped records changes only after it, driven
// by the journal OMIT.JNL, so that a run cut short is finished or undone by
// FinishInterruptedOmit. A file too large for the free space is skipped
// (text 345). False when an earlier run's journal could not be settled or a
// step is left for later.
bool OmitCardsAndMessages(const TMaintRun& run);

// Marks deleted the schedule events of `card` in the schedule of `paths`
// (by its key; with `all` false only those of its plan), under the SCHED
// lock, then erases its plan file.
// A card without a key has no events, one without a plan no plan events.
// False, with the plan file left, when the lock was refused or a write
// failed.
bool OmitCardSchedule(const TPathTable& paths, const TCardRecord& card, bool all);

// True for a card omit drops: tagged, or neither key nor name.
bool CardIsOmitted(const TCardRecord& card);
// The postal code of a kept card tidied: with an empty code, the digits and
// marks at the end of the city line become the code; a code shorter than 5
// characters goes back to the end of the line.
void TidyPostalCode(TCardRecord& card);

// Settles the journal of an omit that was cut short: finishes it when its
// file was replaced, else undoes its staging. Takes SCHED, PROJ, MEMOLK and
// ACCT (waiting for them when `wait`, else only when they are free: another
// station may be running it). True when no journal is left.
bool FinishInterruptedOmit(bool wait);

// The change of the repeat factor to the number typed, under the locks
// CFGMAIN and SCHED: every recurring event that repeats every N days gets
// the start that keeps its phase on today (the part of the period passed
// since its last occurrence stays the same), the schedule written anew in
// one piece, then the factor stored. A factor of 0 or below is refused
// (text 2321), as is a text that is no number (its message). False when
// nothing was changed.
bool AdjustRecurringFactor(std::string_view typed, const TMaintRun& run);

// The log item an event of the schedule becomes when it is archived: type
// letter `noChargeType` (of event type 12), no reminder, not recurring, not deleted, and
// the hours from its start to its end time over the days it spans (when it
// has a later end); everything else kept.
TEventRecord ArchivedItemOf(const TEventRecord& event, char noChargeType);

// Moves the schedule's finished one-time events (ended on or before
// `cutOff`) into the month logs of their start days as log items, under the
// locks LOG and SCHED: each item is appended and read back before its
// schedule copy is marked deleted, an item found in its log already (a run
// that was stopped) is not appended again, and only when every one was moved
// does the schedule omit (OmitEventFile) drop them. False when something was
// not moved or the omit failed (a run made again finishes the work).
bool ArchiveOldEvents(int32_t cutOff, const TMaintRun& run);

// The month logs the maintenance sweeps: one probe day every 28 days from
// `from` while below `to`, each month met once (the month of `before` counts
// as met before the first probe), as the paths of the logs that exist in the
// data directory `dataDir`.
std::vector<std::string> LogsToSweep(std::string_view dataDir, int32_t from, int32_t to, int32_t before);

// Mode 'I': card and board files, the schedule, then the month logs from
// 2000 days before the shown day to 70 days after it.
void RunReindex(const TMaintRun& run);
// Mode 'B': the schedule, the same month logs, then the card files. Each
// file it went through and its report, in that order.
std::vector<std::pair<std::string, TRebuildReport>> RunRebuild(const TMaintRun& run);
// The colleagues that the in/out board shows signed in today, other than
// `self`: an entry of an employee slot 1 to 50 with initials, signed in
// since the day's first start (its index entry lacks the not-signed-in
// mark), and either in or showing the automatic sign-in text that starts
// with `signInPrefix` (the program marks its user present so while it
// runs). Each as the initials, two blanks and the employee's name, in slot
// order. `records` and `index` are the in/out board's records and index
// entries, record n for slot n; `names` the employees' names by slot.
std::vector<std::string> ColleaguesSignedIn(const std::vector<TBoardRecord>& records,
                                            const std::vector<TBoardIndexRecord>& index, std::string_view self,
                                            std::string_view signInPrefix,
                                            const std::array<ShortString<20>, 50>& names);
// The same from LOCATE.DAF and LOCATE.DAI as they are now (nobody when the
// in/out board has no files or cannot be read).
std::vector<std::string> ColleaguesSignedInNow();

// What a rebuild run tells the user at its end: how many damaged pieces
// (and bytes) it set aside, of which files, and that BUILDERR keeps them;
// or that every record was whole.
std::string RebuildOutcomeText(const std::vector<std::pair<std::string, TRebuildReport>>& reports);

// ---------------------------------------------------------------------------
// The restore

// Puts backup generation `generation` (0 on demand, 1-4 daily) back in
// place of the data files; for the main user only (nothing happens for
// anyone else), or for anybody when no main user is set. Under the locks BAK, SCHED,
// LOG, PROJ, MEMOLK and LOCATELK it asks twice (texts 1779/1780 with the
// set's date, 1748-1750) and the main user's password when one is set,
// checks the generation (the configuration whole, record files of whole
// records with their end markers), stages every copy beside its data file,
// keeps every current file as generation BA9 (stopping, with nothing
// changed, when one cannot be kept), then puts the staged copies in place
// one rename each; plans, notes and text databases of the generation follow.
// The companions are built anew (the schedule, the logs of the months around
// the shown day, the card and board files, the message archive), the trace
// line written and the configuration read again. A generation without
// CFGMAIN.BA<n> is refused with text 1737. True when every file was restored; a file that could not be put in place
// is named and makes it false.
bool RestoreFromBackup(int generation);
// The password question of the restore; true when the user may go on.
extern std::function<bool()> RestorePasswordCheck;

// ---------------------------------------------------------------------------
// The date tools

// A count of days as typed in '+' and '-': "10" calendar days, "10W" (any
// case, the text before the first W) working days.
struct TDateOffset {
  bool IsNumber = false;  // the count is a whole number
  bool WorkDays = false;
  std::string CountText;  // the count as typed, trimmed, before any W
  int32_t Count = 0;
  // The day reached from the shown day; the shown day itself for a count of
  // 0 or less, so that nothing moves.
  int32_t Result = 0;
  // False when the count reaches past the calendar's range (the shown day is
  // then kept in Result).
  bool InRange = true;
};
// `direction` +1 adds, -1 subtracts. Working days skip Saturdays, Sundays
// and days with a holiday event.
TDateOffset DateOffsetOf(std::string_view text, int32_t from, int direction);

// The days from `first` up to the day before `second` that are Monday to
// Friday without a holiday event.
int32_t WorkDaysBetween(int32_t first, int32_t second);

// ---------------------------------------------------------------------------
// The dialog

// Opens the dialog in mode `mode` modally and frees it. Modes whose runs
// are not part of this dialog yet say so (text 2032) instead.
void ShowFileMaint(char mode);

class TFileMaint : public platform::TForm {
 public:
  explicit TFileMaint(platform::TComponent* AOwner);

  platform::TLabel* Label1;
  platform::TLabel* Label2;
  platform::TGroupBox* FileMaintDateBox;
  platform::TEdit* FileMaintDate;
  platform::TGroupBox* EndDateBox;
  platform::TEdit* EndDate;
  TPopCalendar* Calendar;  // SmClndrBox with SmClndr
  platform::TButton* RcrdNum;
  platform::TButton* OKbtn;
  platform::TButton* CancelBtn;

  void FormShow(platform::TObject* Sender);
  void OKBtnClick(platform::TObject* Sender);
  void cancelBtnClick(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void FormKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void Enter(platform::TObject* Sender);
  void Exit(platform::TObject* Sender);

  // '+' / '-': computes and shows the result of the count typed.
  void ComputeDateOffset();
  // 'D': counts the days and working days between the two dates.
  void CountDaysBetween();

  char Mode() const { return mode_; }
  // The mode letter, set by the opener before the dialog is shown.
  void SetMode(char mode) { mode_ = mode; }
  int MaintStep = 0;
  int32_t MaintDate = 0;
  int32_t MaintEndDate = 0;
  int32_t DateCalcResult = 0;
  int64_t MaintFreeSpace = -1;
  bool GroupRefresh = false;
  bool OmitCardEvents = true;
  bool SavedLogMode = false;

 private:
  bool MaintenanceMode() const { return mode_ == 'I' || mode_ == 'B' || mode_ == 'O'; }
  // Omit: shows what the next step (2 or 3) does.
  void ShowOmitStep(int step);
  // Normalises a date field on leaving it; false (the field's value on entry
  // back, the focus kept) for a date that cannot be read.
  bool NormaliseDateField(platform::TEdit* field);
  // The small calendar shows the day typed so far, once it reads as a date.
  void FollowTypedDate(platform::TEdit* field);
  void CloseWith(platform::TModalResult result);
  // Places the texts, boxes and buttons under each other and fits the
  // dialog's height to them.
  void PlaceControls();
  char mode_ = 0;
  bool fieldEdited_ = false;
  std::string entryValue_;
};

}  // namespace calvenor
