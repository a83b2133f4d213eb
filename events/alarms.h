#pragma once
// Today's alarm list and the time slips.
//
// Alarms ring only for the signed-in user and only for today. Instead of
// searching the calendar at every tick of the main timer, the program keeps
// a table of today's due alarms, Records.DueAlarms (core/shared.h), and the
// slot of its earliest pending entry, Records.DueAlarmIndex. Slot k is
// DueAlarms.Time(k) with DueAlarms.RecNum(k), k = 1, 2, ...; a time of 0
// marks a free slot (or one rung and done) whatever its record number. The
// table starts with 20 slots and grows when a day has more alarms. Writers
// store positive record numbers (for a recurring event that of its series
// record); readers take the absolute value. The main timer opens the alarm
// window when the time of slot DueAlarmIndex is not later than the clock.
//
// A snooze that runs past midnight belongs to the next day: the event keeps
// it as SnoozeDate = tomorrow and SnoozeTime = the time less 2400, its slot
// is freed, and the rebuild at the day's roll-over lists it again, also when
// the event itself ended the day before.
//
// The time slip is the stopwatch the event editor runs for one item, kept in
// Records.TimeSlipRec. TMSLP.<initials> (Paths.TimeSlipPath) is the user's
// file of parked (suspended) slips, 40-byte TTimeSlipRecord records without
// header or lock (only its user writes it): record 0 holds the slip parked
// last, records 1 and up the parked slips, a record whose EventNum is 0 or
// less being free.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/calfiles.h"
#include "platform/buttons.h"
#include "platform/forms.h"
#include "platform/listbox.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"

namespace calvenor {

struct TDueAlarms;

// ---------------------------------------------------------------------------
// Shared variables of the time slips

// Record number of the item whose parked slip the editor found (0 = none);
// the editor sets -1 after parking one so that the main window rebuilds its
// Suspenses menu.
extern int32_t TimeSlipEventNum;
// The slot of that slip in TMSLP.<initials>; 99 = park in a new slot.
extern int16_t TimeSlipSlot;

// ---------------------------------------------------------------------------
// The due-alarm table

// The slot of `table` with the earliest time above 0 and not above 2400
// (the next DueAlarmIndex); among equal times the highest slot; 0 when there
// is none.
int16_t NextAlarmSlot(const TDueAlarms& table);

// Brings the slot of the event `rec`, record n, up to date, then
// NextAlarmSlot. On a shared data directory only an event that lists the
// user among its people counts (nothing happens otherwise). A slot already
// holding the record takes its alarm time, or is emptied when the event is
// done or has no alarm; otherwise an event with an alarm that is not done
// gets the first free slot. The snooze time is not looked at; an event
// snoozed past midnight to a later day counts as having no alarm today.
// Called by the editor's save for an item of today and by the move of an
// event.
void UpdateTodayAlarms(const TEventRecord& rec, int32_t n);

// Rebuilds the whole table for State.CurrentUserInitials and State.Today,
// then NextAlarmSlot:
//   - the one-time events of the schedule whose index covers today
//     (location tags "GAL2" for index blocks, "GAL1" for records), and those
//     that ended yesterday with a snooze rolled over to today;
//   - the occurrences of the recurring events that cover today (each entry
//     tried from today back over its DaysInEvent) whose alarm is still ahead
//     or snoozed and whose day is not an exception date, and those whose
//     occurrence ended yesterday with a snooze rolled over to today.
// Each event found is offered to the table as AddDueAlarm does. A schedule
// that cannot be read gives an empty table; read failures are reported by
// the readers.
void UpdateAlarmList();

// Offers record n of the schedule (read with the tag "GAL1") to the table:
// it is skipped when done, without an alarm, not the user's
// (PersonInEvent; an event without people is everybody's), refused by
// EventMatches with the user's employee slot (private items of others), of
// type 2, 6 or 7 and not beginning today, of type 3 with its alarm passed
// and not snoozed for today (a snooze day before today counts as snoozed),
// or snoozed to a later day. Otherwise the first free slot (a new slot when
// none is free) gets the snooze time when the event is snoozed for today,
// else its alarm time, and the record number.
void AddDueAlarm(int32_t n);

// What the alarm window stores in the event of the ringing slot (in `rec`)
// for its answer t (hhmm) on day `today` (Today below): 0 dismisses, a reset
// time or a snooze counted on from now (which may reach 2400 or more past
// midnight) rings again then.
//   - t of 2400 or more: SnoozeDate := Today + 1 and SnoozeTime := t - 2400
//     (at least 1), for any event; its alarm time stays.
//   - a recurring event, an event of type 3, and an event ringing from a
//     snooze rolled over to today (SnoozeDate = Today with a SnoozeTime):
//     SnoozeDate := Today, SnoozeTime := t;
//   - any other event that ends today: AlarmTime := t (one that ends on a
//     later day keeps its alarm time).
void StoreAlarmAnswer(TEventRecord& rec, int t, int32_t today);

// Gives slot k the answer t: its time becomes t, or the slot is freed (time
// and record number 0) when t is 2400 or more (the alarm went to the next
// day). Returns NextAlarmSlot of the table. Slots outside the table are left
// alone.
int16_t SetDueAlarmTime(TDueAlarms& table, int k, int t);

// ---------------------------------------------------------------------------
// Time slips

// One operation on TMSLP.<initials> with Records.TimeSlipRec as the buffer:
//   'R'   reads slot n into the buffer; a slot past the end of the file
//         leaves the buffer as it was and gives kIoReadPastEnd;
//   'W'   writes the buffer as slot n; n = 99 parks it in a new slot: the
//         buffer is written as record 0 and then at the first slot from 1
//         on whose EventNum is 0 or less, or appended after the last;
//         TimeSlipSlot is not changed;
//   other (the editor passes 'C'): finds the slip of the record picked,
//         WriterState.SelectedRecNum (its absolute value): the records from 1 on are
//         read into the buffer until one has that EventNum, which sets
//         TimeSlipEventNum and TimeSlipSlot. The buffer keeps the last record
//         read (the found slip, or the file's last record when none matched).
// The file is made when it does not exist; an existing file is never
// emptied, also when it cannot be opened (the failure is returned). Nothing
// is shown: failures and reads past the end go to the trace log as error
// lines ("TMSLP-R" ...), and the status is returned.
IoStatus TimeSlipFile(int32_t n, char op);

// s seconds as "hh:mm:ss": whole hours (modulo 256), minutes and seconds,
// each written with two digits (zeros in front, a longer number cut to its
// first two digits), at most 8 characters.
std::string SecondsToHMS(int32_t s);

// ---------------------------------------------------------------------------
// The alarm window
//
// TAlarm rings the user's due alarm: the main timer shows it modally while
// the time of slot DueAlarmIndex has come (ShowAlarmWindow). It lists the
// due event's lines, plays the user's alarm sound or beeps, AlarmBeeps times
// (again after ReAlarmMinutes), and takes the user's answer: dismiss, a
// snooze of 1 to 45 minutes or 1 to 4 hours, or a reset time typed. The
// answer goes into the slot and, under the lock "SCHED", into the event: the
// record is read again under the lock and only its alarm fields are changed
// (StoreAlarmAnswer), so that what another station wrote meanwhile is kept.
// A snooze or reset past midnight rings the next day.
//
// A link named in the description after the marker of text 1991 is never
// acted on by itself: the window offers it, showing what would be opened,
// and acts only through the link launcher (core/linktext.h) once the user
// has agreed there; the alarm is then dismissed. A keyboard macro agreed to
// is not played inside the window: ShowAlarmWindow hands its file back.

// Set by the main timer while it shows the alarm window: only then does
// the window ring.
extern uint8_t AlarmShownByTimer;
// Seconds since midnight at which the last alarm sound started (shared with
// the office board).
extern int32_t LastSoundTime;

// The time a snooze of `minutes` (whole hours as multiples of 60) counted
// from `nowHHMM` gives: hours and minutes added with the carry, so that it
// may reach 2400 and more past midnight (StoreAlarmAnswer rolls it to the
// next day).
int SnoozeTarget(int nowHHMM, int minutes);

// The reset time typed: ParseTime of the text; in 12-hour mode a time
// earlier than now without an "A" is taken as the afternoon's (plus 1200).
// In 24-hour mode (`euroTimes`, the setting EuroTimes) the time stays as
// typed.
int ResetTimeOf(std::string_view text, int nowHHMM, bool euroTimes);

// True when a replay is due: `minutes` (above 0) have passed since the last
// sound at lastPlayHHMM, counted in minutes of the day (across midnight).
bool ReAlarmDue(int lastPlayHHMM, int nowHHMM, int minutes);

// The list lines of an event (each padded to 97): in the normal layout line
// 1 holds the project, the times, the first person and the first description
// line; the other description lines start 36 blanks in, under the
// description. The compact layout runs everything together.
std::vector<std::string> AlarmListLines(const TEventRecord& rec, bool compact);

// The link text that the description names after text 1991 (its marker, in
// any case): the word after it, or the quoted phrase; "" when there is none.
std::string AlarmLinkText(const TEventRecord& rec);

// The sound file of the user's alarm (TPersonalConfig.AlarmSound): a bare
// name lies in the program directory; "" when none is set.
std::string AlarmSoundFile();

// What AnswerDueAlarm did.
enum class AlarmAnswer : uint8_t {
  kWritten,  // the event and the slot took the answer
  kBusy,     // the schedule's lock was not had: only the slot took it
  kGone,     // the event was deleted meanwhile: the slot is freed
  kFailed,   // the record could not be read or written (reported)
};
// Gives slot k's event the answer t (0 dismisses, else the time it rings
// again) under the lock "SCHED" (purpose "ALCB"): the record is read again
// (tag "ACBC1"), StoreAlarmAnswer changes its alarm fields, and it is
// written back (tag "ACBC2"); a dismiss (freeSlot) frees the slot. Then the
// slot's time becomes t and NextAlarmSlot runs.
AlarmAnswer AnswerDueAlarm(int k, int t, bool freeSlot);

class TAlarm : public platform::TForm {
 public:
  explicit TAlarm(platform::TComponent* AOwner);

  platform::TListBox* AlarmList;
  platform::TLabel* AlrmLabel;
  platform::TGroupBox* MinuteBox;
  platform::TButton* OneMinBtn;
  platform::TButton* FiveMinBtn;
  platform::TButton* TenMinBtn;
  platform::TButton* FifteenMinBtn;
  platform::TButton* ThirtyMinBtn;
  platform::TButton* FortyFiveMinBtn;
  platform::TGroupBox* HourBox;
  platform::TButton* OneHrBtn;
  platform::TButton* TwoHrBtn;
  platform::TButton* ThreeHrBtn;
  platform::TButton* FourHrBtn;
  platform::TGroupBox* TimeBox;
  platform::TEdit* AlrmTimeInput;
  platform::TBitBtn* CancelBtn;  // dismiss
  platform::TBitBtn* OKbtn;      // the typed reset time
  platform::TMemo* Dummy;        // holds the focus and catches keys
  platform::TTimer* AlrmTimer;

  void FormShow(platform::TObject* Sender);
  // Dismiss, reset or a snooze button: the answer is stored and the window
  // closes (a reset time not later than now is refused with text 289).
  void CancelBtnClick(platform::TObject* Sender);
  // Sound replay; the offer of a link on the first tick.
  void AlrmTimerTimer(platform::TObject* Sender);
  void AlrmTimeInputEnter(platform::TObject* Sender);
  void AlrmTimeInputExit(platform::TObject* Sender);
  void AlrmTimeInputKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void AlarmListDblClick(platform::TObject* Sender);
  void DummyKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void DummyKeyPress(platform::TObject* Sender, char& Key);
  // A left click silences the sound.
  void FormMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                     int Y);

  int PlayCount() const { return playCount_; }
  // The keyboard macro file whose link the user agreed to ("" none).
  const std::string& AgreedMacro() const { return agreedMacro_; }
  int Slot = 0;  // the slot of today's alarm table whose event is shown, given by the opener

 private:
  void ApplyCompactLayout();
  void OfferLink();
  // The user's alarm settings as the window opened: the plays of the sound
  // and day-first times.
  int alarmBeeps_ = 0;
  bool euroTimes_ = false;
  int playCount_ = 0;
  int nowHHMM_ = 0;
  int lastPlayHHMM_ = 0;
  bool compact_ = false;
  bool linkPending_ = false;
  bool ready_ = false;
  bool goneRecord_ = false;
  bool fieldEdited_ = false;
  bool closing_ = false;
  char commandKey_ = 0;
  std::string savedInput_;
  std::string agreedMacro_;
  TEventRecord event_;
};

// Shows the alarm window for the event of `slot` of today's alarm table (the
// main timer's call, for the slot due first); its answer goes to that slot.
// Returns the keyboard macro file whose link the user agreed to in it, for
// the caller to play now that the window has closed; "" when none.
std::string ShowAlarmWindow(int slot);

}  // namespace calvenor
