#pragma once
// The listing of one project's schedule or log entries (TProjSchedule): the
// entries of the card it is given, one line per entry and day of the
// range (schedule: today to a year ahead; log: from the card's opening day
// to a month ahead) with the further description lines of each entry,
// sorted by day and time; in log mode a totals block with hours and amounts,
// overall and per person. From the list the user edits an entry, marks
// entries done, zips a schedule entry to the log, copies an entry, copies
// lines to the clipboard and prints the list.
//
// The walk reads each file once: one pass over the set's key file finds the
// project's records, which are read together; the days are then laid out in
// memory. When the card has a colour letter, the listed entries whose colour
// letter differs get the card's, written back under the set's lock after
// the walk (the lock is held only for those writes); nothing is written for
// a view-only user ("/VO"). Moving entries to a changed project ID is the
// card editor's (cards/projrekey.h).
//
// The lines are kept as fields (TScheduleLine): the order, the shown text,
// the log month, the record number, the type and the marks. Only where a
// line is shown, copied or printed is it put into its fixed columns
// (ScheduleLineText; columns from 1): 1-2 status, 3-10 day, 11-24 the log's
// time column, 25-38 time (schedule) or amount (log), 39-42 people, 43-78
// description; in log mode 80-84 the log month; 85-90 the record number,
// 91-92 the type, then the highlight mark and the picture name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/cards.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/image.h"
#include "platform/listbox.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"
#include "platform/buttons.h"
#include "platform/timers.h"

namespace calvenor {

// Set while the card editor moves a project's entries to its new ID: the
// project schedule window opens none of its entries meanwhile.
extern bool ProjectEntriesMoving;

// One entry of the project as the walk found it.
struct TScheduleEntry {
  std::string Path;  // the .DAF it lives in
  int32_t RecNum = 0;
  TEventRecord Rec;
};

// The record numbers (ascending) of the set of `dafPath` whose key-file
// entry names `cardId`. A key file that is missing or short is rebuilt first
// when `repair` is set (the user is told, and the set's lock is taken for
// it); a key file that still cannot be read, or does not cover every record,
// is passed over and the records themselves are read for their project, so
// that no entry of the project is missed. The numbers found through the key
// file may include entries keyed by an older write: the caller checks the
// record's project.
std::vector<int32_t> ProjectRecordNumbers(const std::string& dafPath, std::string_view cardId, bool repair);

// The entries of `cardId` in the set of `dafPath` that the listing shows:
// not deleted, not recurring, not another user's private entry, of the
// first seven types (schedule) or of the log's types, keyed exactly to the
// card; a private entry shows when `user` is among its people. One read of
// the key file; the records read together.
std::vector<TScheduleEntry> FindProjectEntries(const std::string& dafPath, std::string_view cardId, bool logMode,
                                               std::string_view user);

// One line of the listing.
struct TScheduleLine {
  std::string Key;           // 31 characters: the line's place in the listing (day, times, sequence, line letter)
  std::string Text;          // the shown columns 1-78 (an entry's status, day, time or amount, people and
                             // description, or its further description line; a totals line: its text)
  bool Entry = false;        // a line of an entry (a totals line names no entry, type or marks)
  bool First = false;        // the entry's first line: it carries the highlight mark and the picture
  int32_t LogMonth = 0;      // log mode: the first day of the month whose log holds the entry
  int32_t RecNum = 0;        // the entry's record number, 0 for a totals line
  char Type = 0;             // the entry's type letter
  bool Highlighted = false;  // the entry is highlighted and its reminder day is past
  std::string Picture;       // the entry's picture name, at most 8 characters
};

// The line in its fixed columns, as it is shown, copied and printed.
std::string ScheduleLineText(const TScheduleLine& line);
// What the list shows of a line: its columns 1-79 without the blanks at
// their end.
std::string ScheduleLineShown(const TScheduleLine& line);
// A line with nothing in its columns 1-84 (no text, no log month).
bool ScheduleLineBlank(const TScheduleLine& line);

// The lines of the listing, built by day, unsorted. `hours` and `amount`
// add the log totals.
struct TScheduleBuild {
  std::vector<TScheduleLine> Lines;
  double Hours = 0;
  double Amount = 0;
};
void AddScheduleLines(const TScheduleEntry& e, int32_t day, bool logMode, char& sequence, TScheduleBuild& out);
// The totals block of the log.
std::vector<TScheduleLine> ScheduleTotalsLines(double hours, double amount);

// The whole listing of the card: the range, the walk, the lines in their
// order; `entries` receives the entries listed.
struct TScheduleListing {
  int32_t From = 0;
  int32_t To = 0;
  std::vector<TScheduleLine> Lines;
  std::vector<TScheduleEntry> Entries;
};
TScheduleListing BuildProjectSchedule(const TCardRecord& card, bool logMode);

// Gives the listed entries the card's colour letter where they lack it,
// under the set's lock; the number of entries written. Nothing for a
// view-only user, for a card without a colour letter, or when no entry
// needs it.
int WriteBackColorLetter(const std::vector<TScheduleEntry>& entries, char letter, bool logMode);

// The clipboard text of the selected lines: the first 80 characters of
// each, each ended by CR LF, as long as the 8192-byte buffer holds them.
std::string ScheduleCopyText(const std::vector<std::string>& lines);

class TProjSchedule : public platform::TForm {
 public:
  explicit TProjSchedule(platform::TComponent* AOwner);
  ~TProjSchedule() override;

  platform::TImage* RptInfo;
  platform::TListBox* RptList;
  platform::TBitBtn* OKbtn;
  platform::TMainMenu* MenuBar;
  platform::TMenuItem* ListPrint;
  platform::TMenuItem* RptEdit;
  platform::TMenuItem* RptEditCopy;
  platform::TMenuItem* RptHelp;
  platform::TPopupMenu* PopMenu;
  platform::TMenuItem* PopMenuEdit;
  platform::TMenuItem* PopMenuDelete;
  platform::TMenuItem* PopMenuZip;
  platform::TMenuItem* PopMenuClone;
  platform::TPrintDialog* PrintDialog1;
  platform::TTimer* Timer1;

  void FormShow(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void OKbtnClick(platform::TObject* Sender);
  void RptEditCopyClick(platform::TObject* Sender);
  void RptHelpClick(platform::TObject* Sender);
  void ListPrintClick(platform::TObject* Sender);
  void RptListMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                        int Y);
  void RptListKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void RptListDblClick(platform::TObject* Sender);
  void PopMenuPopup(platform::TObject* Sender);
  void PopMenuCloneClick(platform::TObject* Sender);
  void DelPressed(platform::TObject* Sender);
  void Timer1Timer(platform::TObject* Sender);
  // The title band and its column caption.
  void PaintScheduleHeading();

  // The lines (item i is line i).
  const std::vector<TScheduleLine>& Lines() const { return lines_; }
  TCardRecord Card;  // the card whose entries are listed, given by the opener
  int32_t SelectedRecNum = 0;
  int HotItemIndex = -1;
  bool Shown = false;
  bool Printing = false;
  int ColorLettersWritten = 0;  // by the last walk
  int PrintedLines = 0;         // by the last print

 private:
  void Fill();
  void PlaceControls();
  std::vector<int> SelectedIndexes() const;
  std::string Title() const;
  std::string RangeText() const;
  std::vector<TScheduleLine> lines_;
  int32_t from_ = 0, to_ = 0;
  int frameWidth_ = 0, frameHeight_ = 0;
  bool logMode_ = false;  // the log is listed (the program's mode as the window opened)
};

// Shows the listing of `card` (the log with State.LogMode).
void ShowProjectSchedule(const TCardRecord& card);

}  // namespace calvenor
