#pragma once
// The office board's record files, as far as the core needs them: the
// layouts of the board record and of its index entry, and the sign-out of
// everybody at the first start of a day.
//
// Three record files share one layout: MESSAGE.DAF (messages), MESSARC.DAF
// (the message archive) and LOCATE.DAF (the in/out board), each with a twin
// index (.DAI) of 3-byte entries, entry n describing record n. Record n of
// LOCATE.DAF belongs to employee slot n (1..50); record 0 is no entry.
//
// Index entry of the in/out board:
//   Day    the record's expected return day (0 = none given)
//   Flags  bit 0 (value 1) the employee is in; bit 1 (value 2) the employee
//          has not signed in since the first start of the day
//
// The in/out board is written under the lock "LOCATELK".

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/bytes.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// TBoardRecord: a message, an archived message or an in/out entry (512 bytes).

struct TBoardRecord {
  static constexpr size_t kSize = 512;

  ShortString<3> Initials;                     // sender; in/out: the employee of the slot
  std::array<ShortString<3>, 50> Recipients;   // message recipients by employee slot; in/out: unused
  Bytes<9> Reserved204;
  ShortString<60> Text;                        // subject; in/out: location or status
  int16_t Day = 0;                             // day sent; in/out: day the employee went out
  int16_t ReturnDay = 0;                       // in/out: expected return day, 0 = none
  int16_t Time = 0;                            // hhmm sent; in/out: time the employee went out
  int16_t ReturnTime = 0;                      // in/out: expected return time, 2900 = none
  uint8_t Status = 0;                          // message: 1 deleted; in/out: 1 in, 0 out
  std::array<uint8_t, 51> ReadStatus{};        // message: per employee slot 0 unread, 1 read, +2 hidden
  ShortString<3> EnteredBy;                    // who actually entered the record
  int16_t FirstReadTime = 0;                   // message: first read by another user, hhmm
  int16_t FirstReadDay = 0;                    // message: day of that first read
  int32_t WorkClockSeconds = 0;                // in/out: work clock start, seconds since midnight
  int32_t WorkClockDay = 0;                    // in/out: day the work clock started
  int32_t WorkClockRecord = 0;                 // in/out: the running work-clock entry in the month's log
  Bytes<158> Reserved354;

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "Initials", self.Initials);
    v(4, "Recipients", self.Recipients);
    v(204, "Reserved204", self.Reserved204);
    v(213, "Text", self.Text);
    v(274, "Day", self.Day);
    v(276, "ReturnDay", self.ReturnDay);
    v(278, "Time", self.Time);
    v(280, "ReturnTime", self.ReturnTime);
    v(282, "Status", self.Status);
    v(283, "ReadStatus", self.ReadStatus);
    v(334, "EnteredBy", self.EnteredBy);
    v(338, "FirstReadTime", self.FirstReadTime);
    v(340, "FirstReadDay", self.FirstReadDay);
    v(342, "WorkClockSeconds", self.WorkClockSeconds);
    v(346, "WorkClockDay", self.WorkClockDay);
    v(350, "WorkClockRecord", self.WorkClockRecord);
    v(354, "Reserved354", self.Reserved354);
  }
};

// ---------------------------------------------------------------------------
// TBoardIndexRecord: entry n of a board .DAI (3 bytes).

struct TBoardIndexRecord {
  static constexpr size_t kSize = 3;

  int16_t Day = 0;    // messages: the day sent; in/out: the expected return day
  uint8_t Flags = 0;  // see the top

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "Day", self.Day);
    v(2, "Flags", self.Flags);
  }
};

inline constexpr uint8_t kBoardFlagIn = 1;          // in/out: the employee is in (messages: deleted)
inline constexpr uint8_t kBoardFlagNotSignedIn = 2;  // in/out: not signed in since the day's first start

// The in/out board's files and lock.
inline constexpr std::string_view kInOutBoardFile = "LOCATE.DAF";
inline constexpr std::string_view kInOutBoardIndexFile = "LOCATE.DAI";
inline constexpr std::string_view kInOutBoardLock = "LOCATELK";

// <DataDir>/LOCATE.DAI, found in whatever case it has on disk.
std::string InOutBoardIndexPath();

// Marks every in/out entry of an earlier day as not signed in today: under
// the lock "LOCATELK" (purpose "SAO"; the lock's name also goes into
// WorkstationInfo.BoardLockName), every entry from 1 on whose Day lies
// before State.Today and whose flags lack kBoardFlagNotSignedIn gets it,
// written back in place, and (with verbose tracing) a trace line. Nothing
// happens when the lock is not had or the board has no index yet. Returns
// how many entries were marked.
int SignAllOut();

}  // namespace calvenor
