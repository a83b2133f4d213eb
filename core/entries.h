#pragma once

// Entry points of forms and commands that live in a folder above their
// caller, or that a later part of the program brings.
//
// Folders are built in the order platform < core < events < reports < cards <
// office < admin < screens, and a folder includes only folders before it.
// When a routine of a lower folder must open a form of a higher one (the
// event editor offering the category table editor, a move offering the plan
// window ...), it calls the form's entry here. The wiring unit at the top
// (screens/wiring.h) sets every entry whose form exists; an entry left unset
// tells the user that the form is not available yet, through the program's
// message box, and returns the default value of its result.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace calvenor {

struct TEventRecord;
struct TCardRecord;

// Shows "this form is not available yet" (text 2032) in the program's message
// box, with one OK button.
void ShowFormNotAvailable();

// The name and state of one entry, for the wiring and its test.
class TEntryBase {
 public:
  explicit TEntryBase(std::string_view name) : name_(name) {}
  TEntryBase(const TEntryBase&) = delete;
  TEntryBase& operator=(const TEntryBase&) = delete;
  virtual ~TEntryBase() = default;
  const std::string& Name() const { return name_; }
  virtual bool Wired() const = 0;

 private:
  std::string name_;
};

template <class Signature>
class TEntry;

// One entry: a named handler. Calling it runs the handler that was set, or,
// when none is set, shows the not-available notice and returns R{} (nothing
// for an entry without a result).
template <class R, class... Args>
class TEntry<R(Args...)> : public TEntryBase {
 public:
  using Fn = std::function<R(Args...)>;
  explicit TEntry(std::string_view name) : TEntryBase(name) {}
  TEntry& operator=(Fn fn) {
    fn_ = std::move(fn);
    return *this;
  }
  TEntry& operator=(std::nullptr_t) {
    fn_ = nullptr;
    return *this;
  }
  bool Wired() const override { return static_cast<bool>(fn_); }
  R operator()(Args... args) const {
    if (fn_) return fn_(std::forward<Args>(args)...);
    ShowFormNotAvailable();
    if constexpr (!std::is_void_v<R>) return R{};
  }

 private:
  Fn fn_;
};

// The main window's stopwatch as it stands: seconds since midnight when it
// was switched on and when its current run began (0 while paused or off),
// the seconds of its earlier runs and the seconds it shows now. All 0 while
// it is off.
struct TStopwatchValues {
  int32_t Start = 0;
  int32_t RunStart = 0;
  int32_t Carry = 0;
  int32_t Elapsed = 0;
};

// What the card pick list is opened for.
enum class TCardPickMode : uint8_t {
  kEdit,  // cards are opened in the card editor from the list, new ones made
  kPlan,  // a project is picked, for its plan
  kTag,   // cards are tagged for omission with the Delete key
};
struct TCardPickRequest {
  TCardPickMode Mode = TCardPickMode::kEdit;
};
// The card pick list's answer to its opener.
struct TCardPickResult {
  // A card was chosen for the opener to open: in plan mode the project whose
  // plan opens (CardNum, or only CardId when no card has the key typed), in
  // edit mode a card that another station added after the list was shown
  // (CardNum), which the opener opens in the card editor.
  bool Chosen = false;
  int32_t CardNum = 0;  // the card's record number, 0 when only its key is known
  std::string CardId;   // the key typed or the id of the line picked, empty when none
};

// What the day screen is opened for: the day, the command letter and the
// command's modes.
struct TDayScreenRequest {
  int32_t Day = 0;      // the day it opens on
  char CommandKey = 0;  // the command letter (13 the day view)
  bool ZipMode = false, CloneMode = false, ChequePickMode = false, JobListMode = false;
  bool WeekScreenOpen = false;  // opened from the week screen
  int32_t PrevSelectedDay = 0;  // the day Cancel goes back to; 0: Day
};
// The day screen's answer to its opener.
struct TDayScreenResult {
  int32_t Day = 0;  // the day the screen was left on; 0 when it did not show
  // The record picked: 0 none, -1 given up, after the file's last record a
  // new event.
  int32_t SelectedRecNum = 0;
  char CommandKey = 0;              // the command to run on it
  char QueuedCommandKey = 0;        // a one-key command for the main window, 0 none
  int ClickedField = 0;             // the event editor's field of the column clicked in the line, 0 none
  int32_t ChangedFirstDay = 32767;  // every day the screen showed or changed
  int32_t ChangedLastDay = 0;
};

// What the view filter is opened for: the views' people and project, or
// the second people filter alone.
struct TViewFilterRequest {
  bool SecondPeopleFilter = false;
};

// What the card editor is opened for, besides Cards.CurrentCardNum (the
// card to edit): that card, a new card, or the card with the key CardId
// (a new card with that id when none has it). CardId is also the id a new
// card starts with.
enum class TCardEditMode : uint8_t { kEdit, kNew, kFind };
struct TCardEditorRequest {
  std::string CardId;
  TCardEditMode Mode = TCardEditMode::kEdit;
};
// The card editor's answer: Page Down or Page Up saved the card and asks
// the opener to go on to the next (1) or previous (-1) card; 0 otherwise.
struct TCardEditorResult {
  int GoOn = 0;
};
// What the plan window is opened for, besides ProjectPlanMode: the project
// whose plan opens when Cards.CurrentCardNum names no card (empty for a
// template).
struct TPlanRequest {
  std::string ProjectId;
};

// What the dialler is opened for: to dial the number in `NumberText` (its
// first run of digits, ExtractPhone), or, without Dial, to edit the dialler
// settings.
struct TDialRequest {
  bool Dial = false;
  std::string NumberText;
};

// The forms and commands reached through an entry. Each opens its form (most
// modally) and returns when the form has closed.
struct TFormEntries {
  // The card editor (a card of the current card file).
  TEntry<TCardEditorResult(const TCardEditorRequest&)> CardEditor{"CardEditor"};
  // The card pick list: the cards of the current file to choose one from.
  TEntry<TCardPickResult(const TCardPickRequest&)> CardPickList{"CardPickList"};
  // The category table editor. Opened when an unknown category is typed in
  // an event and the main user agrees to make it.
  TEntry<void()> CategoryEditor{"CategoryEditor"};
  // The plan window of the project asked for, with ProjectPlanMode set by
  // the caller. An item that belongs to a plan is not moved; its plan is
  // offered instead.
  TEntry<void(const TPlanRequest&)> ProjectPlan{"ProjectPlan"};
  // The listing of one project's schedule entries (of its log entries with
  // State.LogMode set), for the card given.
  TEntry<void(const TCardRecord&)> ProjectSchedule{"ProjectSchedule"};
  // The listing window (lists and printed listings of events).
  TEntry<void()> ListingWindow{"ListingWindow"};
  // The dialler.
  TEntry<void(const TDialRequest&)> Dialler{"Dialler"};
  // The calculator for a number field: true when the user handed its total
  // back, which is then on the clipboard.
  TEntry<bool()> Calculator{"Calculator"};
  // The office board as a window of its own.
  TEntry<void()> BoardWindow{"BoardWindow"};
  // The office board's entry form: compose a message, or sign employee slot
  // `slot` out ('N' own entry, 'O' another's), by `commandKey`.
  TEntry<void(char commandKey, int slot)> BoardEntryForm{"BoardEntryForm"};
  // The text database and its list window.
  TEntry<void()> TextDatabase{"TextDatabase"};
  // The configuration editor.
  TEntry<void()> ConfigEditor{"ConfigEditor"};
  // The maintenance dialog (reindex, repairs, purges, the date tools) in the
  // mode of its letter.
  TEntry<void(char mode)> MaintenanceDialog{"MaintenanceDialog"};
  // The restore of backup generation 0 to 4 in place of the data files.
  TEntry<void(int generation)> RestoreBackup{"RestoreBackup"};
  // Import and export of events and cards: the command of its letter.
  TEntry<void(char letter)> ImportExport{"ImportExport"};
  // The hunt dialog (searching events by criteria).
  TEntry<void()> HuntDialog{"HuntDialog"};
  // The view filter (which events the views show).
  TEntry<void(const TViewFilterRequest&)> ViewFilter{"ViewFilter"};
  // One record of the event export (report types 18 to 20), written to the
  // report output file by the data exchange; the listing's exports call it
  // for each event they export.
  TEntry<void(const TEventRecord&)> ExportEventText{"ExportEventText"};
  // One card of a card export (card report types 6 to 8) as record n of the
  // current card set, written to the report output file by the data
  // exchange; the card list run calls it for each card it exports.
  TEntry<void(const TCardRecord&, int32_t)> CardRecordText{"CardRecordText"};
  // The colour picker of the event colours (4 x 4 letters): the letter
  // chosen, 0 for no colour (the item's type's or employee's colour), or
  // nothing when given up.
  TEntry<std::optional<char>()> EventColors{"EventColors"};
  // The day screen of the request's day.
  TEntry<TDayScreenResult(const TDayScreenRequest&)> DayScreen{"DayScreen"};
  // One pass of a report run's printed calendar or grid layout (report
  // types 2-6, 8-11 and the category statement of type 14) for
  // HuntParams.ReportType, drawn from the run's list and spool files.
  TEntry<void()> PrintedReport{"PrintedReport"};
  // The card list window running the report in Records.ProjReportParams
  // (type 99: the user report file named by Paths.HuntTemplateName from the
  // Hunt dialog, or the project list the event editor asked for) to the
  // destination of HuntParams; it opens and closes the report output file
  // itself when the destination is a file.
  TEntry<void()> CardListWindow{"CardListWindow"};
  // The export of new items (report types 18 and 19 with only new items) to
  // the report output file, by the criteria of HuntParams.
  TEntry<void()> NewItemsExport{"NewItemsExport"};
  // The week screen of the day given.
  TEntry<void(int32_t)> WeekScreen{"WeekScreen"};
  // The transaction listing of the card in Records.CardRec for a document
  // run (the "|TRANS=" and "|IF-TRA" template commands); its parameters are
  // in the document run's state.
  TEntry<void()> ProjectTransactions{"ProjectTransactions"};
  // The page printer of the card list: prints the lines of a document run
  // (one text line each, at most `width` characters) or writes them to the
  // report output file. Until it is set a document run puts out its lines
  // as plain pages itself.
  TEntry<void(std::vector<std::string>& lines, int width)> PrintListPages{"PrintListPages"};
  // The format-file editor on the file `path`: `kind` is the file kind
  // (L document template, M macro, C cheque format, G log report form,
  // S calendar report form, B bill format), `noteMode` 0 for those, 1 for an
  // employee's note opened to be edited, 2 read-only; `employee` is the
  // slot (1..50) whose note it is.
  TEntry<void(const std::string& path, char kind, int noteMode, int employee)> FormatFileEditor{"FormatFileEditor"};
  // The card report dialog (bills, invoices and lists of the current card
  // file) for the report kind in Records.ProjReportParams.
  TEntry<void()> CardReport{"CardReport"};
  // The export of new and changed card items of the second data directory
  // (card report type 8 with only new items) to the report output file.
  TEntry<void()> NewCardItemsExport{"NewCardItemsExport"};
  // The main window's stopwatch now, for the event editor's time slip to
  // take it over.
  TEntry<TStopwatchValues()> MainStopwatch{"MainStopwatch"};

  // Every entry above, in order.
  std::vector<TEntryBase*> All();
};
extern TFormEntries FormEntries;

}  // namespace calvenor
