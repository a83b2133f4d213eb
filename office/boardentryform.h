#pragma once
// The office board's entry form, TOutmarkBrd (form OutmarkBrd): one board
// entry. On the message board it composes a new message, shows an existing
// one (marking it read, hiding it for the reader, or letting its sender
// change or delete it) and starts a reply or a forwarding; on the in/out
// board it signs an employee out (where, back when) or back in.
//
// Identity on the board is the initials the user signed in with, and every
// station can write the shared files, so the rules here keep honest users
// apart rather than lock anyone out:
// - the sender of a new message is always the signed-in user;
// - a reader changes only his own read mark and the first-read stamp, on a
//   fresh read of the record under the board's lock; only the sender
//   changes a message's text, body or deleted mark;
// - whoever writes an entry is its EnteredBy, and the in/out log names him.
//
// The save is a plain routine over the values the form holds, so that the
// form and the tests share it; the form checks the fields, fills the record
// and calls it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/board.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"

namespace calvenor {

class TPopCalendar;

// The office board's state shared by its window and its entry form.
struct TBoardSession {
  bool ArchiveView = false;     // the message board shows the archive
  int32_t SelectedRecNum = 0;   // the entry the form opens (its absolute value counts)
  int32_t DragRecNum = -1;      // in/out board: the employee slot a new sign-out is for (0 or -1: the user)
  // Left by a reply or forward of the form just closed; the board then
  // opens the form once more, and that form takes them and clears them.
  bool ReplyMode = false;
  bool ForwardMode = false;
  std::string ReplySender;      // the initials the reply goes to
  std::string ReplySubject;     // the subject of the new message
  std::string ReplyBody;        // the heading and the quote the new message starts with
  // Set while the form is open when the configuration was rebuilt (the
  // reload flag taken): employee slots may have moved.
  bool LocateRebuilt = false;
  bool FormOpen = false;        // the entry form is open
};
extern TBoardSession BoardSession;

// ---------------------------------------------------------------------------
// Saving an entry

// The values a save writes, as the form leaves them.
struct TBoardEntrySave {
  TBoardFiles Files;             // the board shown (message board, archive or in/out board)
  bool NewItem = false;
  int32_t RecNum = 0;            // an existing entry's number; a new entry's comes from the save
  TBoardRecord Rec;              // the record with the form's fields put in
  std::vector<std::string> Body; // the lines of the body or note
  bool DeleteChecked = false;    // the sender deletes / the employee is back in
  bool AllEmployees = false;     // a new message to all employees
  // A new message whose failed save could not be taken back (the drive
  // still failing): the number it was being written at and the record as it
  // went out. The form hands them to its next save, which writes the message
  // there again when that record holds it, so that it is stored once.
  int32_t AttemptRecNum = -1;    // -1: none
  TBoardRecord Attempt;
  // A log line of a failed save that could not be taken back: the next save
  // takes it back first (the log's length before it, -1: none).
  int64_t LogTakeBackAt = -1;
  std::string LogLine;
};

enum class TBoardEntryResult {
  kSaved,
  kBusy,       // the board's lock was not had: nothing written
  kRebuilt,    // the in/out board was rebuilt while the form was open: nothing written
  kFailed,     // the record could not be written
};

// Writes a sender's message or an in/out entry: under the board's lock a new
// entry takes its record number (a reused message number's old body is
// erased only now; on the in/out board the number is the slot of the
// employee of the record's initials), a running work clock of the user's
// own entry is carried, the body file is written, then the record and its
// index entry and (in/out board, logging on) the log line; the signal
// letters go out, and a message its sender deleted is archived. Under
// BoardSession.LocateRebuilt nothing at all is written on the in/out board.
// s.RecNum is the number written. A save that fails at any of its files
// (reported) puts the body, the record and its entry back as they were and
// gives kFailed; when even that fails on a new message, s.AttemptRecNum
// keeps where it was written for the next save.
TBoardEntryResult WriteBoardEntry(TBoardEntrySave& s);

// The signal letters of a saved entry (record `rec` of the board, written by
// the user): M to the message's recipients (to every employee with initials
// when `allEmployees`), and under "/SA" with NotifyAllPeople the letter A to
// every employee the entry concerns; never to the user himself nor to "nul".
void SignalBoardEntry(const TBoardRecord& rec, bool messageBoard, bool allEmployees);

// The time a return-time field stands for on leaving it: on `returnDay`
// `today` a morning time (1..1200) already past means the afternoon.
int ReturnTimeOnExit(int hhmm, int32_t returnDay, int32_t today);

// The lines the print of an entry makes (header lines, an empty line, the
// body lines cut to 80 characters).
std::vector<std::string> BoardEntryPrintLines(bool messageBoard, const TBoardRecord& rec, const std::string& empOut,
                                              const std::string& empIn, const std::string& returnDate,
                                              const std::string& returnTime,
                                              const std::vector<std::string>& body);

// ---------------------------------------------------------------------------
// The form

class TOutmarkBrd : public platform::TForm {
 public:
  explicit TOutmarkBrd(platform::TComponent* AOwner);
  ~TOutmarkBrd() override;

  bool FieldEdited = false;  // the focused box was typed in since it was entered
  char CommandKey = 0;       // what the opener asked for (ShowBoardEntryForm), set before it is shown

  platform::TGroupBox* EmpOutBox;
  platform::TEdit* EmpOut;
  platform::TComboBox* EmployeeOut;
  platform::TGroupBox* EmpInBox;
  platform::TEdit* EmpIn;
  platform::TComboBox* EmployeeIn;
  platform::TLabel* EmpInList;
  platform::TGroupBox* ReturnDateBox;
  platform::TEdit* ReturnDate;
  platform::TGroupBox* ReturnTimeBox;
  platform::TComboBox* ReturnTime;
  platform::TGroupBox* LocAbbBox;
  platform::TComboBox* LocAbb;
  platform::TGroupBox* LocationBox;
  platform::TMemo* Location;
  platform::TCheckBox* DeleteBtn;
  platform::TCheckBox* ReadBtn;
  platform::TLabel* Label1;
  platform::TLabel* label2;
  platform::TButton* dialBtn;
  platform::TButton* OKbtn;
  platform::TButton* CancelBtn;
  platform::TMainMenu* MenuBar;
  platform::TMenuItem* MenuRply;
  platform::TMenuItem* menuFwd;
  platform::TMenuItem* MenuPrint;
  platform::TMenuItem* MenuPrintRecord;
  platform::TMenuItem* MenuHelp;
  TPopCalendar* Calendar;

  void FormShow(platform::TObject* Sender);
  // OK, Ctrl+S, and Cancel (Sender == CancelBtn) or Esc.
  void OKbtnClick(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void FormKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void Enter(platform::TObject* Sender);
  void Exit(platform::TObject* Sender);
  void EmployeeOutClick(platform::TObject* Sender);
  void EmployeeInClick(platform::TObject* Sender);
  void FwdRplyBtnClick(platform::TObject* Sender);
  void MenuPrintClick(platform::TObject* Sender);
  void MenuHelpClick(platform::TObject* Sender);
  void dialBtnClick(platform::TObject* Sender);
  void LocationDblClick(platform::TObject* Sender);
  void ReturnTimeDropDown(platform::TObject* Sender);
  void LocAbbChange(platform::TObject* Sender);

  // What the form did when it closed.
  bool Saved() const { return saved_; }
  int32_t RecNum() const { return recNum_; }
  bool ReaderView() const { return readerView_; }

 private:
  bool MessageBoard() const;
  bool OwnMessage() const;
  void ShowLayout();
  void CompactLayout();
  std::vector<std::string> BodyLines() const;
  void FocusOn(platform::TWinControl* c);
  void Refuse(int text, platform::TWinControl* field);
  void Finish();
  bool CheckFields();

  TBoardRecord rec_;
  int32_t recNum_ = 0;
  bool newItem_ = false;
  int32_t shownReturnDay_ = 0;
  int minutesAhead_ = 0;
  bool allEmployees_ = false;
  bool cancelRequest_ = false;
  bool readerView_ = false;   // an existing message of another sender, or the archive
  bool saved_ = false;
  bool showing_ = false;
  TBoardEntrySave attempt_;  // the last save: what a failed one could not take back
  std::string entryValue_;    // a field's value when it was entered, for Esc
  std::vector<std::string> locationOnEntry_;
};

// Opens the entry form for BoardMode and BoardSession: `commandKey` the
// first letter of text 261 (new entry) or 262 (the entry `n`: a message's
// number, an employee's slot). On the in/out board a new sign-out is for
// slot `n` when it is above 0, else for the user.
void ShowBoardEntryForm(char commandKey, int32_t n);

}  // namespace calvenor
