/*
 * Carries out the entry and editing of one board item, which is either a message or an employee's
 * sign-out, from opening the form to storing it. ShowBoardEntryForm puts the chosen number in
 * BoardSession and runs the form. FormShow loads the record and body, the focus and key handlers
 * adjust the fields, and OKbtnClick checks them and hands a TBoardEntrySave to WriteBoardEntry.
 * That function works under the board lock, writes body, record and log line in that order, puts
 * the old state back on failure and sends signals only after success. One set of controls serves
 * both kinds, so ReturnTime holds a message's subject or a sign-out's return time. A reply or
 * forward travels to the next form through BoardSession.
 */
#include "office/boardentryform.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/linktext.h"
#include "core/locks.h"
#include "core/popcal.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/eventtypes.h"
#include "events/notices.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "office/boardentry.h"
#include "office/boardlist.h"
#include "office/inout.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/formparts.h"
#include "platform/help.h"
#include "platform/keys.h"
#include "platform/printer.h"

namespace calvenor {

// Shared by the opener, the form and WriteBoardEntry. It carries the chosen numbers in, passes
// reply text from one form to the next, and holds LocateRebuilt, which stops a sign-out from being
// saved.
TBoardSession BoardSession;

namespace {

constexpr int kEntryFormWidth = 630;
constexpr int kEntryFormHeight = 422;
// A single bit of EditorOpener.OpenScreens. FormShow sets it and FormClose clears it with the
// inverted mask, so the other bits in the word stay untouched.
constexpr int kOpenScreenBit = 256;

bool IsS(const std::string& text) { return text == "S" || text == "s"; }

// The line break goes between lines and not after the last one, so {"a", "", "b"} gives "a", an
// empty line and "b", and an empty vector gives an empty text. Blank lines inside a body therefore
// survive the trip through the memo.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\r\n" : "") + lines[i];
  return text;
}

// A destination whose code is begun but not closed changes nothing.
bool IncompleteCode(const std::string& line) {
  // Only the first '<' and the first '@' are looked at, and the closing '>' or '!' must come after
  // them. "Lunch <30" counts as incomplete, "Lunch <30>" does not.
  const size_t lt = line.find('<');
  if (lt != std::string::npos && line.find('>', lt) == std::string::npos) return true;
  const size_t at = line.find('@');
  return at != std::string::npos && line.find('!', at) == std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------------------
// Saving

void SignalBoardEntry(const TBoardRecord& rec, bool messageBoard, bool allEmployees) {
  // Slots run from 1 to 50 while the arrays start at 0, so slot 7 reads element 6. If at least one
  // recipient is filled in, signals go to the recipient list; with an empty list the same
  // positions are read from the configured employees instead.
  const std::string user = State.CurrentUserInitials.str();
  bool listed = false;
  for (const auto& r : rec.Recipients) listed = listed || !r.empty();
  auto target = [&](int slot) {
    return listed ? rec.Recipients[size_t(slot - 1)].str() : MainConfig.EmployeeInitials[size_t(slot - 1)].str();
  };
  // "M" signals go out for a message that is not marked deleted and only when its sender is the
  // one saving it. A slot qualifies through its own recipient entry or, for a message to all
  // employees, through a configured employee. The user's own slot, his initials and the
  // placeholder "nul" are skipped.
  if (messageBoard && Switches.NotifyPeople && rec.Status == 0 && rec.Initials.view() == user) {
    for (int i = 1; i <= 50; ++i) {
      if (i == State.CurrentUserSlot) continue;
      const std::string t = target(i);
      const std::string position = rec.Recipients[size_t(i - 1)].str();
      const bool recipient = !position.empty() && position != user && position != "nul";
      const bool toAll = allEmployees && !MainConfig.EmployeeInitials[size_t(i - 1)].empty();
      if ((recipient || toAll) && !t.empty() && t != "nul" && t != user)
        (void)AddUserSignal(t, rec.Day, "M");  // a signal file that cannot be written only delays the notice
    }
  }
  // This round does not depend on the kind of item or its status. With both switches on, each
  // target other than the user gets an "A" signal, even one that has just received an "M".
  if (Switches.ShowAllOnBoard && Switches.NotifyAllPeople) {
    for (int i = 1; i <= 50; ++i) {
      if (i == State.CurrentUserSlot) continue;
      const std::string t = target(i);
      if (!t.empty() && t != "nul" && t != user) (void)AddUserSignal(t, rec.Day, "A");
    }
  }
}

// Saves one entry in full or reports why not. The caller's TBoardEntrySave is also an output:
// RecNum, the merged Rec and the leftovers of a failed attempt come back in it, and the caller
// must pass those leftovers in again on the next try so that nothing is stored twice.
TBoardEntryResult WriteBoardEntry(TBoardEntrySave& s) {
  const bool inOut = s.Files.InOut();
  // Slots may have moved with a rebuilt configuration: nothing is written,
  // neither the record nor the note, the log or the signals.
  if (inOut && BoardSession.LocateRebuilt) return TBoardEntryResult::kRebuilt;
  ScopedLocks locks;
  // Numbering, merging with the disk record, the snapshot and the writes below rest on one
  // another, so the lock is taken before the first of them. ScopedLocks is a local object and
  // covers the function to its end, the signals and the archiving included.
  if (!locks.Take(BoardLockOf(s.Files), "SOOK1")) return TBoardEntryResult::kBusy;
  Records.WorkstationInfo.BoardLockName = std::string(BoardLockOf(s.Files));
  // A position of 0 or more means that an earlier attempt left its log line behind. That line must
  // go before a new one is appended, or the log would show the sign-out twice. The position is
  // reset at once so that a later retry does not take back a second line.
  if (s.LogTakeBackAt >= 0) {
    if (!TakeBackInOutLogLine(s.Rec.Initials.view(), s.LogTakeBackAt, s.LogLine)) return TBoardEntryResult::kFailed;
    s.LogTakeBackAt = -1;
  }

  if (s.NewItem && !inOut) {
    // A new message stored by a save that failed and could not be taken
    // back is written there again; otherwise it takes a number.
    TBoardRecord disk;
    std::array<uint8_t, TBoardRecord::kSize> was{}, is{};
    // The old number is used again only if the record on disk still matches the failed attempt
    // byte for byte. The test for a negative number comes first and keeps the read from running
    // without an attempt. The comma expression encodes both records into the buffers before
    // comparing them.
    const bool attempted = s.AttemptRecNum >= 0 &&
                           ReadBoardRecord(s.Files, s.AttemptRecNum, disk, "OK-0") == TBoardRead::kOk &&
                           (EncodeRecord(s.Attempt, was.data()), EncodeRecord(disk, is.data()), was == is);
    // The number the form got from NewBoardRecordNumber when it opened is replaced here. The one
    // that counts is taken now, while the board lock is held.
    s.RecNum = attempted ? s.AttemptRecNum : TakeBoardRecordNumber(s.Files, State.CurrentUserSlot).RecNum;
    s.AttemptRecNum = -1;
  }
  if (inOut) {
    // A sign-out has no number of its own: its record number is the employee's slot. If the
    // initials were changed in the form, the entry moves to the new employee's slot. With no
    // matching slot the number passed in stays.
    const int slot = LastEmployeeSlot(s.Rec.Initials.view(), MainConfig.EmployeeInitials);
    if (slot > 0) s.RecNum = slot;
    // The employee's running work clock lives in his entry: the entry on
    // disk keeps it across the sign-out.
    TBoardRecord disk;
    if (ReadBoardRecord(s.Files, s.RecNum, disk, "OK-0") == TBoardRead::kOk) {
      s.Rec.WorkClockSeconds = disk.WorkClockSeconds;
      s.Rec.WorkClockDay = disk.WorkClockDay;
      s.Rec.WorkClockRecord = disk.WorkClockRecord;
    }
  }
  if (!inOut && !s.NewItem) {
    // The sender's change keeps what readers did since the form opened:
    // their marks and the first-read stamp as the file has them now.
    TBoardRecord disk;
    if (ReadBoardRecord(s.Files, s.RecNum, disk, "OK-0") == TBoardRead::kOk) {
      // ReadStatus is indexed by the slot itself, unlike Recipients and EmployeeInitials, which
      // use slot minus 1. The current user's element is left out of the copy because the form has
      // just set it from the Read box.
      for (size_t i = 0; i < disk.ReadStatus.size(); ++i)
        if (int(i) != State.CurrentUserSlot) s.Rec.ReadStatus[i] = disk.ReadStatus[i];
      s.Rec.FirstReadTime = disk.FirstReadTime;
      s.Rec.FirstReadDay = disk.FirstReadDay;
    }
  }
  // Sign-outs start at record 1, because slots do, while messages may use record 0.
  if (s.RecNum < (inOut ? 1 : 0)) return TBoardEntryResult::kFailed;

  // The entry and its body as they are, put back when the save cannot be
  // finished: a failed save leaves the board as it was.
  const int which = s.Files.Kind == TBoardKind::kArchive ? 2 : inOut ? 1 : 0;
  TBoardEntryBefore before;
  // The snapshot must succeed before anything is written. Without it putBack would have nothing to
  // restore, so the save stops here with the board unchanged.
  if (!KeepBoardEntry(s.Files, s.RecNum, before)) return TBoardEntryResult::kFailed;
  const std::string bodyPath = BoardTextPath(s.RecNum, which);
  std::string bodyBefore;
  // A new message's number holds no body of its own (a reused number's old
  // one is gone already).
  const bool hadBody = !(s.NewItem && !inOut) && platform::FileExists(bodyPath);
  if (hadBody) {
    if (const platform::IoStatus st = platform::ReadWholeFile(bodyPath, bodyBefore); !st.ok()) {
      ReportIOError(st, "SOOK-B");
      return TBoardEntryResult::kFailed;
    }
  }
  // Taken after the merges above, so it holds the very fields given to the record write. If the
  // rollback fails, the next attempt compares the disk with this copy.
  const TBoardRecord written = s.Rec;
  // Restores the record first and then the body: an earlier body is written back, a body that did
  // not exist before is deleted, and where there is none nothing is done. If either part fails for
  // a new message, its number and content are remembered so that the next save can recognise and
  // reuse it. The result is always kFailed, so each failing step can simply return this call.
  auto putBack = [&] {
    bool ok = PutBackBoardEntry(s.Files, s.RecNum, before);
    const platform::IoStatus body = hadBody ? platform::ReplaceFile(bodyPath, bodyBefore)
                                    : platform::FileExists(bodyPath) ? platform::DeleteFile(bodyPath)
                                                                     : platform::IoStatus::Ok();
    if (!body.ok()) ReportIOError(body, "SOOK-B");
    ok = body.ok() && ok;
    if (!ok && s.NewItem && !inOut) {
      s.AttemptRecNum = s.RecNum;
      s.Attempt = written;
    }
    return TBoardEntryResult::kFailed;
  };

  TraceBoard("OKbtnClick Write: ");
  try {
    // The body first, so that a record never points at a body that is not
    // there; then the record and its entry; then the log line.
    if (!WriteBoardText(s.RecNum, which, s.Body)) return putBack();
    if (!WriteBoardRecord(s.Files, s.RecNum, s.Rec, -1, "OK-1")) return putBack();
    // An entry marked as back gets the short 'I' line with today's date and the current time; one
    // still out gets the long text with its body. If the append fails, the line is kept in LogLine
    // along with the position reported in LogTakeBackAt, and the next attempt uses both to remove
    // it.
    if (inOut && MainConfig.InOutLog != 0) {
      const std::string line =
          s.Rec.Status != 0 ? InOutLogShortLine('I', s.Rec, State.Today, LocalTimeHHMM(), State.CurrentUserInitials.view())
                            : InOutLogLongText(s.Rec, s.Body);
      if (!AppendInOutLog(s.Rec.Initials.view(), line, &s.LogTakeBackAt)) {
        s.LogLine = line;
        return putBack();
      }
    }
  } catch (const std::exception& e) {
    ShowExceptionError(e, "SOOK1");
    return putBack();
  }
  // Signals follow the finished writes, so nobody is called to an entry that was then rolled back.
  SignalBoardEntry(s.Rec, !inOut, s.AllEmployees);
  // Archiving applies to a sender who marks his own existing message as deleted. Its result is
  // ignored because the entry itself is already stored, so the save still counts as done.
  if (!inOut && !s.NewItem && s.DeleteChecked && s.Rec.Initials.view() == State.CurrentUserInitials.view())
    (void)ArchiveMessages(s.RecNum, s.Rec, MainConfig.AutoArchive != 0);
  return TBoardEntryResult::kSaved;
}

// With the clock at 1400 and a return day of today, 330 becomes 1530, while 1230 stays because it
// is not below 1200. A 0 stays 0 since the range starts at 1, and for another day the time is
// never shifted.
int ReturnTimeOnExit(int hhmm, int32_t returnDay, int32_t today) {
  // A morning time already past today means the afternoon; noon itself stays.
  if (returnDay == today && hhmm < LocalTimeHHMM() && hhmm >= 1 && hhmm < 1200) return hhmm + 1200;
  return hhmm;
}

// The meaning of the arguments follows the kind of item: for a message returnTime is the subject
// and returnDate is not used, for a sign-out empIn is not used. Body lines are cut to 80
// characters, not wrapped, so the rest of a longer line is not printed.
std::vector<std::string> BoardEntryPrintLines(bool messageBoard, const TBoardRecord& rec, const std::string& empOut,
                                              const std::string& empIn, const std::string& returnDate,
                                              const std::string& returnTime,
                                              const std::vector<std::string>& body) {
  std::vector<std::string> lines;
  std::string first = calvenor::GetText(messageBoard ? 1385 : 1390) + ": " + empOut;
  if (messageBoard) first += " (" + RemoveSpaces(FormatDate(rec.Day, false, false)) + ", " + BoardTimeText(rec.Time) + ")";
  lines.push_back(first);
  lines.push_back(messageBoard ? calvenor::GetText(1384) + ": " + empIn : calvenor::GetText(1391) + ": " + returnDate);
  lines.push_back(calvenor::GetText(messageBoard ? 1386 : 1392) + ": " + returnTime);
  lines.emplace_back();
  for (const std::string& l : body) lines.push_back(l.substr(0, 80));
  return lines;
}

// ---------------------------------------------------------------------------
// The form

TOutmarkBrd::TOutmarkBrd(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetName("OutmarkBrd");
  SetBorderStyle(bsDialog);
  // With key preview the form sees keys before the focused control does. FormKeyDown is attached
  // to both, and sets Key to 0 where it has dealt with a key so that it goes no further.
  SetKeyPreview(true);
  SetText("Sign Out Form");
  SetBounds(0, 0, kEntryFormWidth, kEntryFormHeight);

  MenuBar = new TMainMenu(this);
  MenuPrint = NewMenuItem(this, MenuBar->Items(), [this](TObject* s) { MenuPrintClick(s); });
  MenuPrintRecord = NewMenuItem(this, MenuPrint, [this](TObject* s) { MenuPrintClick(s); });
  MenuRply = NewMenuItem(this, MenuBar->Items(), [this](TObject* s) { FwdRplyBtnClick(s); });
  menuFwd = NewMenuItem(this, MenuBar->Items(), [this](TObject* s) { FwdRplyBtnClick(s); });
  MenuHelp = NewMenuItem(this, MenuBar->Items(), [this](TObject* s) { MenuHelpClick(s); });
  SetMenu(MenuBar);

  auto box = [this](int l, int t, int w, int h) { return NewControl<TGroupBox>(this, nullptr, "", l, t, w, h); };
  auto enterExit = [this](TWinControl* c) {
    c->OnEnter = [this](TObject* s) { Enter(s); };
    c->OnExit = [this](TObject* s) { Exit(s); };
    c->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { FormKeyDown(s, k, sh); };
  };

  EmpOutBox = box(8, 4, 300, 46);
  EmpOut = new TEdit(EmpOutBox);
  EmpOut->SetBounds(8, 18, 50, 21);
  EmpOut->SetMaxLength(3);
  EmployeeOut = new TComboBox(EmpOutBox);
  EmployeeOut->SetStyle(csDropDownList);
  EmployeeOut->SetBounds(64, 18, 228, 21);
  EmployeeOut->OnSelect = [this](TObject* s) { EmployeeOutClick(s); };

  // EmpInBox and ReturnDateBox share the same place on the form. FormShow shows the first for
  // messages and the second for sign-outs, so they must not be visible together.
  EmpInBox = box(8, 54, 614, 46);
  EmpIn = new TEdit(EmpInBox);
  EmpIn->SetName("EmpIn");
  EmpIn->SetBounds(8, 18, 296, 21);
  EmpIn->SetMaxLength(120);
  EmployeeIn = new TComboBox(EmpInBox);
  EmployeeIn->SetStyle(csDropDownList);
  EmployeeIn->SetBounds(312, 18, 294, 21);
  EmployeeIn->OnSelect = [this](TObject* s) { EmployeeInClick(s); };
  EmpInList = new TLabel(EmpInBox);
  EmpInList->SetBounds(312, 2, 294, 15);

  ReturnDateBox = box(8, 54, 150, 46);
  ReturnDate = new TEdit(ReturnDateBox);
  ReturnDate->SetBounds(8, 18, 134, 21);

  ReturnTimeBox = box(8, 104, 614, 46);
  ReturnTime = new TComboBox(ReturnTimeBox);
  ReturnTime->SetName("ReturnTime");
  ReturnTime->SetStyle(csSimple);
  ReturnTime->SetMaxLength(60);
  ReturnTime->SetBounds(8, 18, 598, 21);
  ReturnTime->OnDropDown = [this](TObject* s) { ReturnTimeDropDown(s); };

  LocAbbBox = box(330, 54, 292, 46);
  LocAbb = new TComboBox(LocAbbBox);
  LocAbb->SetStyle(csDropDownList);
  LocAbb->SetBounds(8, 18, 276, 21);
  LocAbb->OnSelect = [this](TObject* s) { LocAbbChange(s); };

  LocationBox = box(8, 154, 614, 180);
  Location = new TMemo(LocationBox);
  Location->SetName("Location");
  Location->SetBounds(8, 18, 598, 154);
  Location->SetScrollBars(ssVertical);
  Location->SetWordWrap(false);
  Location->OnDblClick = [this](TObject* s) { LocationDblClick(s); };

  DeleteBtn = new TCheckBox(this);
  DeleteBtn->SetBounds(16, 340, 110, 20);
  ReadBtn = new TCheckBox(this);
  ReadBtn->SetBounds(132, 340, 110, 20);
  Label1 = new TLabel(this);
  Label1->SetBounds(250, 340, 300, 16);
  label2 = new TLabel(this);
  label2->SetBounds(250, 358, 300, 16);
  dialBtn = new TButton(this);
  dialBtn->SetBounds(582, 338, 40, 24);
  dialBtn->SetCaption("Dial");
  dialBtn->SetTabStop(false);
  dialBtn->OnClick = [this](TObject* s) { dialBtnClick(s); };

  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetBounds(446, 12, 84, 26);
  // Cancel and OK run the same handler, which tells them apart by Sender. A reader's Cancel may
  // have something to store, so it needs the same path as OK.
  CancelBtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  OKbtn = new TButton(this);
  OKbtn->SetName("OKbtn");
  OKbtn->SetBounds(538, 12, 84, 26);
  OKbtn->OnClick = [this](TObject* s) { OKbtnClick(s); };

  // These controls get the shared focus and key handlers. The Dial button is left out, so moving
  // to it does not reset FieldEdited.
  for (TWinControl* c : std::initializer_list<TWinControl*>{EmpOut, EmployeeOut, EmpIn, EmployeeIn, ReturnDate,
                                                            ReturnTime, LocAbb, Location, DeleteBtn, ReadBtn, OKbtn,
                                                            CancelBtn})
    enterExit(c);

  Calendar = new TPopCalendar(this);
  // Runs when the calendar offers a date. The text is parsed against the date now in the field,
  // and a result of 0 or less or of 32767 is turned down with false, leaving the field as it was.
  Calendar->OnDateToField = [this](const std::string& text) {
    const int32_t day = ParseDate(text, ReturnDate->Text(), false);
    if (day <= 0 || day == 32767) return false;
    ReturnDate->SetText(FormatDate(day, false, true));
    return true;
  };

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { FormKeyDown(s, k, sh); };
}

TOutmarkBrd::~TOutmarkBrd() = default;

bool TOutmarkBrd::MessageBoard() const { return BoardMode == 0; }

// Compares initials, not slots. For a message this separates the sender, who may change it, from a
// reader, who may only set his marks.
bool TOutmarkBrd::OwnMessage() const { return rec_.Initials.view() == State.CurrentUserInitials.view(); }

// Empty lines at the end are dropped, those in between stay. A line holding only spaces is not
// empty here, which is why CheckFields trims the first line before judging it.
std::vector<std::string> TOutmarkBrd::BodyLines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < Location->Lines()->Count(); ++i) lines.push_back(Location->Lines()->Strings(i));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A hidden or disabled control is passed over and the focus stays where it was, so callers can
// name a field without checking its state for the present mode.
void TOutmarkBrd::FocusOn(platform::TWinControl* c) {
  if (c->Visible() && c->Enabled()) SetActiveControl(c);
}

void TOutmarkBrd::Refuse(int text, platform::TWinControl* field) {
  ShowDialog(calvenor::GetText(text), 0, calvenor::GetText(29));
  FocusOn(field);
}

void TOutmarkBrd::FormShow(platform::TObject*) {
  // Enter and Exit return at once while this is set. Otherwise the focus changes made during
  // filling would overwrite entryValue_, open the calendar or reformat fields that are only half
  // filled. It is cleared as the last step.
  showing_ = true;
  // Cleared on opening, so that only a rebuild reported while this form is open makes
  // WriteBoardEntry refuse a sign-out.
  BoardSession.LocateRebuilt = false;
  BoardSession.FormOpen = true;
  cancelRequest_ = false;
  FieldEdited = false;
  EventChanged = false;
  minutesAhead_ = 0;
  saved_ = false;
  EditorOpener.OpenScreens |= kOpenScreenBit;
  const bool msg = MessageBoard();
  const TBoardFiles files = SelectBoardFiles(!msg, BoardSession.ArchiveView);
  const bool archive = msg && BoardSession.ArchiveView;

  SetBounds(State.DeskLeft + (State.DeskWidth - kEntryFormWidth) / 2 + 2, State.DeskTop + 46, kEntryFormWidth,
            kEntryFormHeight + State.FontHeightExtra + State.FrameHeightExtra);
  SetColor(platform::clBtnFace);
  MenuPrint->SetCaption(calvenor::GetText(721));
  MenuPrintRecord->SetCaption(calvenor::GetText(1440));
  MenuHelp->SetCaption(calvenor::GetText(43));
  MenuRply->SetCaption(calvenor::GetText(1441));
  menuFwd->SetCaption(calvenor::GetText(1442));
  MenuRply->SetVisible(false);
  menuFwd->SetVisible(false);
  newItem_ = false;
  readerView_ = false;

  const int n = std::abs(BoardSession.SelectedRecNum);
  // This command asks for a new item; with other commands the selected record is opened. A new
  // message belongs to the signed-in user, a new sign-out to the slot in DragRecNum if that lies
  // in 1 to 50, otherwise to the user's own slot.
  if (CommandKey == UpperCommandLetter(261, 0)) {
    newItem_ = true;
    rec_ = TBoardRecord{};
    rec_.ReturnDay = int16_t(State.Today);
    if (msg) {
      // The sender of a new message is the signed-in user, whatever line
      // was pressed last.
      rec_.Initials = State.CurrentUserInitials;
      recNum_ = NewBoardRecordNumber(files, State.CurrentUserSlot).RecNum;
    } else {
      const int slot = BoardSession.DragRecNum > 0 && BoardSession.DragRecNum <= 50 ? BoardSession.DragRecNum
                                                                                       : State.CurrentUserSlot;
      rec_.Initials = slot > 0 ? MainConfig.EmployeeInitials[size_t(slot - 1)] : State.CurrentUserInitials;
      if (rec_.Initials.empty()) rec_.Initials = State.CurrentUserInitials;
      recNum_ = slot;
    }
  } else {
    recNum_ = n;
    if (msg) {
      MenuRply->SetVisible(true);
      menuFwd->SetVisible(true);
    }
    // A record that cannot be read becomes a blank one. For a sign-out the blank initials then
    // satisfy the next test, so the form opens as a new sign-out for that slot.
    if (ReadBoardRecord(files, recNum_, rec_, "FS-1") != TBoardRead::kOk) rec_ = TBoardRecord{};
    // A slot without initials or return day, or whose employee is marked as back, has no running
    // sign-out. The form then starts a new one for the slot's employee. The old body is deleted
    // when the entry was marked as back, so that it does not linger beside the new entry.
    if (!msg && (rec_.Initials.empty() || rec_.ReturnDay == 0 || rec_.Status != 0)) {
      const bool in = rec_.Status != 0;
      rec_ = TBoardRecord{};
      rec_.Initials = recNum_ >= 1 && recNum_ <= 50 ? MainConfig.EmployeeInitials[size_t(recNum_ - 1)]
                                                    : State.CurrentUserInitials;
      rec_.ReturnDay = int16_t(State.Today);
      newItem_ = true;
      if (in && platform::FileExists(BoardTextPath(recNum_, 1))) DeleteBoardText(recNum_, 1);
    }
  }

  OKbtn->SetCaption(calvenor::GetText(74));
  CancelBtn->SetCaption(calvenor::GetText(344));
  OKbtn->SetLeft(538);
  CancelBtn->SetLeft(446);
  CancelBtn->Show();
  OKbtn->Show();
  EmpInBox->SetCaption(calvenor::GetText(1384));
  EmpInList->SetCaption(calvenor::GetText(216));
  EmployeeOut->Items()->Clear();
  for (const std::string& l : RecipientPickLines(false)) EmployeeOut->Items()->Add(l);
  EmployeeIn->Items()->Clear();
  for (const std::string& l : RecipientPickLines(true)) EmployeeIn->Items()->Add(l);

  const bool own = OwnMessage();
  // Shown when somebody other than the person named in the entry wrote it. New items and records
  // without EnteredBy have nothing to tell.
  Label1->SetVisible(!(rec_.EnteredBy.view() == rec_.Initials.view() || newItem_ || rec_.EnteredBy.empty()));
  label2->Hide();
  if (msg) {
    Label1->SetCaption(calvenor::GetText(1448) + " " + rec_.EnteredBy.str());
    if (!newItem_ && own && rec_.FirstReadTime != 0) {
      label2->SetCaption(calvenor::GetText(1455) + " " + RemoveSpaces(FormatDate(rec_.FirstReadDay, false, false)) + " " +
                         calvenor::GetText(1437) + " " + BoardTimeText(rec_.FirstReadTime));
      label2->Show();
    }
  } else {
    Label1->SetCaption(rec_.Initials.str() + calvenor::GetText(1447) + " " + rec_.EnteredBy.str());
    if (!newItem_ && Switches.ShowOutTime && rec_.Time != 0 && rec_.Day != 0) {
      label2->SetCaption(calvenor::GetText(1594) + "  " + RemoveSpaces(FormatDate(rec_.Day, false, false)) + " / " +
                         BoardTimeText(rec_.Time));
      label2->Show();
    }
  }

  DeleteBtn->Show();
  ReadBtn->Show();
  if (msg) {
    EmpOutBox->SetCaption(calvenor::GetText(1385));
    ReturnTimeBox->SetCaption(calvenor::GetText(1386));
    LocationBox->SetCaption(calvenor::GetText(1387));
    DeleteBtn->SetCaption(calvenor::GetText(1420));
    ReadBtn->SetCaption(calvenor::GetText(1421));
    EmpInBox->Show();
    ReturnDateBox->Hide();
    LocAbbBox->Hide();
    ReturnTimeBox->SetBounds(8, 104, 614, 46);
    ReturnTime->SetBounds(8, 18, 598, 21);
    // A sender has no use for a read mark on his own message, a new message cannot be deleted yet,
    // and the archive offers neither box.
    if (newItem_ || own || archive) ReadBtn->Hide();
    if (newItem_ || archive) DeleteBtn->Hide();
    if (!newItem_ && !own) {
      // A reader's form: Cancel takes OK's place.
      OKbtn->Hide();
      CancelBtn->SetLeft(538);
    }
    SetCaption(calvenor::GetText(1400));
  } else {
    EmpOutBox->SetCaption(calvenor::GetText(1390));
    ReturnDateBox->SetCaption(calvenor::GetText(1391));
    ReturnTimeBox->SetCaption(calvenor::GetText(1392));
    LocationBox->SetCaption(calvenor::GetText(1393));
    LocAbbBox->SetCaption(calvenor::GetText(1612));
    DeleteBtn->SetCaption(calvenor::GetText(1394));
    ReadBtn->Hide();
    EmpInBox->Hide();
    ReturnDateBox->Show();
    ReturnTimeBox->Show();
    ReturnTimeBox->SetBounds(166, 54, 156, 46);
    ReturnTime->SetBounds(8, 18, 140, 21);
    LocAbbBox->Hide();
    if (newItem_) DeleteBtn->Hide();
    SetCaption(calvenor::GetText(1399));
  }
  Calendar->SmClndrBox->SetLeft(294);
  Calendar->SmClndrBox->SetTop(40);
  Calendar->SmClndrBox->Hide();
  Location->Font()->SetName("courier new");
  Location->Font()->SetSize(ScaledFontSize(10));
  Location->SetColor(platform::TColor(PersonalConfig.DailyDetailColor));

  ReturnDate->SetText(FormatDate(rec_.ReturnDay, false, true));
  EmpOut->SetText(rec_.Initials.str());
  EmployeeOut->SetItemIndex(-1);
  // The colon is part of the match, so initials "AB" do not pick the line of "ABC:".
  // EmployeeOutClick cuts the line at the same colon, so both depend on this line format.
  for (int i = 0; i < EmployeeOut->Items()->Count(); ++i)
    if (EmployeeOut->Items()->Strings(i).rfind(rec_.Initials.str() + ":", 0) == 0 && !rec_.Initials.empty())
      EmployeeOut->SetItemIndex(i);
  ReturnTime->SetText(msg ? rec_.Text.str() : (rec_.ReturnTime != 0 ? BoardTimeText(rec_.ReturnTime) : ""));
  EmpIn->SetText(msg && !newItem_ ? RecipientText(rec_) : "");
  const int slot = State.CurrentUserSlot;
  // The range test guards the array access, since the user may have no slot. Only the lowest bit
  // of the mark means read.
  const bool readMark = slot >= 1 && slot <= 50 && (rec_.ReadStatus[size_t(slot)] & 1) != 0;
  // For a reader the box starts out ticked, because opening the message counts as reading it.
  // OKbtnClick stores the state of the box, on Cancel too if the message is addressed to him.
  ReadBtn->SetChecked(readMark || (msg && !newItem_ && !own && !archive));
  DeleteBtn->SetChecked(rec_.Status != 0);

  for (platform::TWinControl* c : std::initializer_list<platform::TWinControl*>{
           EmpOut, EmployeeOut, EmpIn, EmployeeIn, ReturnDate, ReturnTime, LocAbb, Location, DeleteBtn, ReadBtn})
    c->SetEnabled(true);
  Location->SetReadOnly(false);
  EmpOut->SetEnabled(!(Switches.LocateOwnOnly || msg));
  EmployeeOut->SetEnabled(!(Switches.LocateOwnOnly || msg));
  ReturnTime->SetStyle(platform::csSimple);
  if (!msg) {
    // The destination box is shown only if its list has a first line that is not empty; otherwise
    // it stays hidden as set above.
    LocAbb->Items()->Clear();
    for (const std::string& d : DestinationList(State.CurrentUserInitials.str())) LocAbb->Items()->Add(d);
    if (LocAbb->Items()->Count() > 0 && !LocAbb->Items()->Strings(0).empty()) LocAbbBox->Show();
    // Must come after ReturnDate is filled, because the list of times is built for the day in that
    // field.
    ReturnTimeDropDown(nullptr);
  }

  Location->Lines()->Clear();
  std::vector<std::string> body;
  // The same numbering as in WriteBoardEntry: 0 for messages, 1 for sign-outs, 2 for the archive.
  // The two must agree, or a body would be read from one place and written to another.
  const int which = archive ? 2 : msg ? 0 : 1;
  try {
    if (!newItem_ && ReadBoardText(recNum_, which, body)) Location->Lines()->SetText(JoinLines(body));
  } catch (const std::exception& e) {
    ShowExceptionError(e, "SORN1");
  }
  // The day later handed to ApplyDestinationCodes as its reference, so it has to be set before the
  // default location text is worked out below.
  shownReturnDay_ = rec_.ReturnDay;

  if (newItem_) {
    if (msg) {
      FocusOn(EmpIn);
    } else {
      std::string text;
      if (DefaultLocationText(State.CurrentUserInitials.str(), text)) {
        TDestinationFields f;
        f.Location = text;
        f.ReturnDay = shownReturnDay_;
        f.ReturnTime = ReturnTime->Text();
        ApplyDestinationCodes(f, shownReturnDay_, State.Today);
        Location->Lines()->SetText(f.Location);
        ReturnDate->SetText(FormatDate(f.ReturnDay, false, true));
        ReturnTime->SetText(f.ReturnTime);
        minutesAhead_ = f.MinutesAhead;
      }
      FocusOn(ReturnTime);
    }
  } else {
    // An existing sign-out may be moved to another employee by the employee himself or by the main
    // user, and by nobody while LocateOwnOnly is on.
    const bool mayChangeEmployee =
        !msg && !Switches.LocateOwnOnly &&
        (EmpOut->Text() == State.CurrentUserInitials.str() ||
         (!MainConfig.MainUserInitials.empty() && MainConfig.MainUserInitials.view() == State.CurrentUserInitials.view()));
    EmpOut->SetEnabled(mayChangeEmployee);
    EmployeeOut->SetEnabled(mayChangeEmployee);
    if (msg && (!own || archive)) {
      readerView_ = true;
      for (platform::TWinControl* c : std::initializer_list<platform::TWinControl*>{
               EmpOut, EmployeeOut, EmpIn, EmployeeIn, ReturnDate, ReturnTime, LocAbb})
        c->SetEnabled(false);
      // The body is made read-only, not disabled, so that a reader can still select text in it;
      // FwdRplyBtnClick quotes that selection.
      Location->SetReadOnly(true);
      if (archive) {
        DeleteBtn->SetEnabled(false);
        ReadBtn->SetEnabled(false);
      }
    }
    FocusOn(CancelBtn);
  }
  bool dialVisible = false;
  const std::string number = DialNumberOf(BodyLines(), dialVisible);
  dialBtn->SetHint(calvenor::GetText(1377) + " " + number);
  dialBtn->SetVisible(dialVisible);

  // Comes after the normal filling because it overwrites those fields. A reply already has its
  // recipient, so the focus goes to the body; a forward still needs one, so it goes to EmpIn.
  if (BoardSession.ReplyMode || BoardSession.ForwardMode) {
    SetCaption(calvenor::GetText(BoardSession.ForwardMode ? 1435 : 1434));
    EmpOut->SetText(State.CurrentUserInitials.str());
    if (BoardSession.ReplyMode) EmpIn->SetText(BoardSession.ReplySender);
    ReturnTime->SetText(BoardSession.ReplySubject);
    Location->Lines()->SetText(BoardSession.ReplyBody);
    FocusOn(BoardSession.ForwardMode ? static_cast<platform::TWinControl*>(EmpIn) : Location);
  }
  // Has to follow the visibility settings above, since the compact layout stacks only the boxes
  // that are visible. The reply flags are cleared after it so that the next form opens plain.
  if (State.CompactMode) CompactLayout();
  BoardSession.ReplyMode = false;
  BoardSession.ForwardMode = false;
  BoardSession.ReplyBody.clear();
  showing_ = false;
}

// Rearranges the form as one narrow column of at most 200 units. Each visible box is 42 high and
// moves the next one down by 44: a message shows three boxes at 36, 80 and 124, so its body starts
// at 168.
void TOutmarkBrd::CompactLayout() {
  const int w = std::min(200, EditorOpener.FormAreaWidth);
  SetBounds(EditorOpener.FormAreaLeft + (EditorOpener.FormAreaWidth - w) / 2, EditorOpener.FormAreaTop, w,
            EditorOpener.FormAreaHeight);
  Font()->SetSize(7);
  MenuPrint->SetVisible(false);
  MenuHelp->SetVisible(false);
  MenuRply->SetVisible(false);
  menuFwd->SetVisible(false);
  CancelBtn->SetCaption("");
  const int cw = ClientWidth();
  const int inner = cw - 16;
  int top = 36;
  OKbtn->SetBounds(cw - 52, 4, 48, 24);
  CancelBtn->SetBounds(cw - 76, 4, 20, 24);
  for (platform::TGroupBox* g : {EmpOutBox, EmpInBox, ReturnDateBox, ReturnTimeBox, LocAbbBox}) {
    if (!g->Visible()) continue;
    g->SetBounds(4, top, inner + 8, 42);
    top += 44;
  }
  EmpOut->SetBounds(4, 16, 40, 20);
  EmployeeOut->SetBounds(48, 16, inner - 48, 20);
  EmpIn->SetBounds(4, 16, inner / 2, 20);
  EmployeeIn->SetBounds(8 + inner / 2, 16, inner / 2 - 8, 20);
  ReturnDate->SetBounds(4, 16, inner, 20);
  ReturnTime->SetBounds(4, 16, inner, 20);
  LocAbb->SetBounds(4, 16, inner, 20);
  // Of the height left, 80 is held back for the check boxes and the two labels below the body.
  // With an area of 400 and top at 168 the body gets 152; it never gets less than 60, even if the
  // lower parts then run past the area.
  const int rest = std::max(60, EditorOpener.FormAreaHeight - top - 80);
  LocationBox->SetBounds(4, top, inner + 8, rest);
  Location->SetBounds(4, 16, inner, rest - 20);
  DeleteBtn->SetBounds(8, top + rest + 4, inner / 2, 18);
  ReadBtn->SetBounds(8 + inner / 2, top + rest + 4, inner / 2, 18);
  Label1->SetBounds(8, top + rest + 24, inner, 14);
  label2->SetBounds(8, top + rest + 38, inner, 14);
}

// Checks the fields in a fixed order and stops at the first refusal, with the focus set for
// correction. It also writes to rec_: the recipients of a new message and the return day and time
// of a sign-out. OKbtnClick must therefore set rec_.Initials before the call and copy rec_ after
// it.
bool TOutmarkBrd::CheckFields() {
  const bool msg = MessageBoard();
  if (newItem_ && TrimStr(EmpOut->Text()).empty()) {
    // EmpOut is disabled for messages, where FocusOn would pass it over, so the focus goes to the
    // OK button in that case.
    Refuse(msg ? 1418 : 1427, EmpOut->Enabled() ? static_cast<platform::TWinControl*>(EmpOut) : OKbtn);
    return false;
  }
  if (!msg && LastEmployeeSlot(rec_.Initials.view(), MainConfig.EmployeeInitials) == 0) {
    // A sign-out belongs to an employee's slot; initials nobody has would
    // land in another employee's place.
    ShowDialog(calvenor::GetText(215) + " " + rec_.Initials.str() + ".", 0, calvenor::GetText(29));
    FocusOn(EmpOut);
    return false;
  }
  // Recipients are checked for new messages only; a later change by the sender keeps the stored
  // list. The check may rewrite the text, so the field is set again from it.
  if (msg && newItem_) {
    std::string text = EmpIn->Text();
    if (!CheckRecipientList(text, rec_)) {
      FocusOn(EmpIn);
      return false;
    }
    EmpIn->SetText(text);
    allEmployees_ = text.find(AllEmployeesWord()) != std::string::npos;
    if (text.empty()) {
      // An empty recipient list needs a confirmation. Answer 2 leads back to the field; otherwise
      // the message goes to all employees, which SignalBoardEntry learns through allEmployees_.
      if (ShowDialog(calvenor::GetText(1428) + calvenor::GetText(1429), 3, calvenor::GetText(407), calvenor::GetText(408), {}, 2) == 2) {
        FocusOn(EmpIn);
        return false;
      }
      allEmployees_ = true;
    }
  }
  if (!msg) {
    const std::string dateText = TrimStr(ReturnDate->Text());
    if (dateText.empty()) {
      Refuse(1415, ReturnDate);
      return false;
    }
    const int32_t day = ParseDate(dateText, {}, true);
    if (day <= 0 || day == 32767) {
      FocusOn(ReturnDate);
      return false;
    }
    if (newItem_ && day < State.Today) {
      Refuse(1426, ReturnDate);
      return false;
    }
    const std::string timeText = TrimStr(ReturnTime->Text());
    if (timeText.empty() && !Switches.CheckReturnTime) {
      Refuse(1415, ReturnTime);
      return false;
    }
    const int t = timeText.empty() ? 0 : ParseTime(timeText);
    // For a new sign-out today the return must lie after the present minute: at 1400 a time of
    // 1400 is refused and 1401 passes. An existing entry skips this test, because its time may
    // rightly have passed by now.
    if (newItem_ && Switches.CheckReturnTime && !timeText.empty() && day == State.Today && t <= LocalTimeHHMM()) {
      Refuse(1425, ReturnTime);
      return false;
    }
    rec_.ReturnTime = int16_t(t);
    rec_.ReturnDay = int16_t(day);
  }
  std::vector<std::string> body = BodyLines();
  // A message may consist of a subject alone. If the first body line is blank, the subject is put
  // there, so {"", "text"} with the subject "Lunch" becomes {"Lunch", "text"}. This has to happen
  // before the test for an empty body, which would refuse such a message.
  if (msg && (body.empty() || TrimStr(body[0]).empty()) && !TrimStr(ReturnTime->Text()).empty()) {
    if (body.empty()) body.emplace_back();
    body[0] = ReturnTime->Text();
    Location->Lines()->SetText(JoinLines(body));
  }
  if (body.empty() || TrimStr(body[0]).empty()) {
    Refuse(msg ? 1417 : 1416, Location);
    return false;
  }
  return true;
}

void TOutmarkBrd::Finish() {
  SetModalResult(platform::mrOk);
}

// The one way out for OK, Cancel, Ctrl+S and Escape. Cancel is recognised by its button or by
// cancelRequest_, which Escape sets. A result of mrOk does not prove that something was stored:
// kBusy and kRebuilt end in Finish too, and saved_ is what tells them apart.
void TOutmarkBrd::OKbtnClick(platform::TObject* Sender) {
  if (!DataFilesReachable()) return;
  const bool msg = MessageBoard();
  const bool cancel = Sender == CancelBtn || cancelRequest_;
  const TBoardFiles files = SelectBoardFiles(!msg, BoardSession.ArchiveView);
  const bool reader = msg && !newItem_ && !OwnMessage();
  if (cancel) {
    const std::string to = UpperCaseStr(EmpIn->Text());
    const std::string user = State.CurrentUserInitials.str();
    // A message counts as addressed to the user if the list is empty, is the word for all
    // employees, or contains his initials somewhere in its text.
    const bool addressed = to.empty() || to == AllEmployeesWord() ||
                           (!user.empty() && to.find(user) != std::string::npos);
    // Only a reader's Cancel stores what opening the message means (his
    // read mark); anyone else's Cancel writes nothing.
    if (!(reader && addressed && !BoardSession.ArchiveView)) {
      cancelRequest_ = false;
      platform::TWinControl* focused = ActiveControl();
      if (FieldEdited) {
        if (focused == EmpOut || focused == EmpIn || focused == ReturnDate) static_cast<platform::TEdit*>(focused)->SetText(entryValue_);
        if (focused == ReturnTime) ReturnTime->SetText(entryValue_);
      } else if (EventChanged) {
        (void)ShowDialog(calvenor::GetText(28), 3, calvenor::GetText(407), calvenor::GetText(408), {}, 1);
      }
      SetModalResult(platform::mrCancel);
      return;
    }
  }
  (void)TakeBoardReloadFlag("BBOK");

  if (msg && BoardSession.ArchiveView) {
    // The archive is shown, not changed.
    SetModalResult(platform::mrCancel);
    return;
  }
  // Reached by a reader's OK and by his Cancel on a message addressed to him. Nothing from rec_ is
  // written, so changes others made since the form opened are not overwritten with an old copy.
  if (reader) {
    // A reader changes only his own mark, on the record as it is now.
    const bool hide = DeleteBtn->Checked();
    if (SaveReaderMark(files, recNum_, State.CurrentUserSlot, ReadBtn->Checked(), hide)) saved_ = true;
    Finish();
    return;
  }

  // Trimmed, in upper case and at most three characters, so " jd " becomes "JD". This precedes
  // CheckFields, which looks the initials up among the employees.
  if (!msg) rec_.Initials = UpperCaseStr(TrimStr(EmpOut->Text())).substr(0, 3);
  if (!CheckFields()) return;
  // The day and time belong to the creation of the entry, so a later change keeps the original
  // stamp.
  if (newItem_) {
    rec_.Time = int16_t(LocalTimeHHMM());
    rec_.Day = int16_t(State.Today);
  }
  const int slot = State.CurrentUserSlot;
  if (slot >= 1 && slot <= 50 && msg) rec_.ReadStatus[size_t(slot)] = ReadBtn->Checked() ? 1 : 0;
  rec_.Status = DeleteBtn->Checked() ? 1 : 0;
  // An entry marked as done loses its return day. FormShow takes either sign, a status or a return
  // day of 0, as the end of a sign-out.
  if (rec_.Status != 0) rec_.ReturnDay = 0;
  // This must follow the line that sets the user's own mark, because a new entry under his own
  // initials starts with all marks cleared, including that one.
  if (newItem_ && rec_.Initials.view() == State.CurrentUserInitials.view()) rec_.ReadStatus.fill(0);
  // Whoever writes the entry is its EnteredBy.
  rec_.EnteredBy = State.CurrentUserInitials;
  const std::vector<std::string> body = BodyLines();
  const std::string subject = TrimStr(ReturnTime->Text());
  // The short text for the record is a message's subject or else the first body line, cut to 60
  // characters.
  rec_.Text = (msg && !subject.empty() ? ReturnTime->Text() : body.empty() ? std::string() : body[0]).substr(0, 60);

  TBoardEntrySave s;
  s.Files = files;
  s.NewItem = newItem_;
  s.RecNum = recNum_;
  s.Rec = rec_;
  s.Body = body;
  s.DeleteChecked = DeleteBtn->Checked();
  s.AllEmployees = allEmployees_;
  // Hands over what an earlier failed OK on this form left behind, and attempt_ takes it back
  // after the call. Without this round trip a retry could store the message under a second number
  // or leave a stray log line.
  s.AttemptRecNum = attempt_.AttemptRecNum;
  s.Attempt = attempt_.Attempt;
  s.LogTakeBackAt = attempt_.LogTakeBackAt;
  s.LogLine = attempt_.LogLine;
  const TBoardEntryResult result = WriteBoardEntry(s);
  attempt_ = s;
  switch (result) {
    case TBoardEntryResult::kSaved:
      saved_ = true;
      recNum_ = s.RecNum;
      rec_ = s.Rec;
      break;
    case TBoardEntryResult::kRebuilt:
      ShowDialog(MainConfig.MainUserInitials.str() + calvenor::GetText(2040) + calvenor::GetText(2041), 0, calvenor::GetText(29));
      break;
    case TBoardEntryResult::kBusy:
      break;
    case TBoardEntryResult::kFailed:
      // The user was told why; the form keeps what he typed for the next
      // OK once the cause is gone.
      return;
  }
  Finish();
}

void TOutmarkBrd::FormClose(platform::TObject*, platform::TCloseAction&) {
  BoardSession.LocateRebuilt = false;
  BoardSession.FormOpen = false;
  EditorOpener.OpenScreens &= ~kOpenScreenBit;
}

void TOutmarkBrd::FormKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift) {
  using namespace platform;
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool alt = Shift.Contains(ssAlt);
  // Ctrl and Alt combinations can start work on the data files, so they are swallowed while those
  // cannot be reached. Plain typing goes on.
  if ((ctrl || alt) && !DataFilesReachable()) {
    Key = 0;
    return;
  }
  const std::string print = calvenor::GetText(721);
  // The shortcut letters come from the translated texts: the second character of the print caption
  // and the first of the calculator text, with 'R' and 'K' as fallbacks. The chain below takes the
  // first match, so a calculator letter of 'S' would win over Ctrl+S for saving.
  const char printKey = print.size() > 1 ? UpperCaseStr(print.substr(1, 1))[0] : 'R';
  const std::string calc = calvenor::GetText(1499);
  const char calcKey = calc.empty() ? 'K' : UpperCaseStr(calc.substr(0, 1))[0];
  // When the form itself receives the key, the field concerned is the focused control, so both
  // routes lead to the same decision.
  TObject* from = Sender == this ? ActiveControl() : Sender;

  if (Key == VK_RETURN && from == ReturnDate) {
    FocusOn(ReturnTime);
    Key = 0;
  } else if (Key == VK_F5 && from == Location) {
    StampToClipboard('P', false);
    Location->PasteFromClipboard();
    Key = 0;
  } else if (ctrl && Key == uint8_t(calcKey)) {
    if (FormEntries.Calculator() && from == Location) Location->PasteFromClipboard();
    Key = 0;
  } else if (from == ReturnDate && !FieldEdited && CalendarStepForKey(Key) != 0) {
    Calendar->StepCalendarDate(CalendarStepForKey(Key));
    Key = 0;
  } else if (from == ReturnDate && Key == VK_HOME) {
    Calendar->StepCalendarDate(kCalendarToday);
    Key = 0;
  } else if (Key == VK_DELETE && !Shift.Contains(ssShift)) {
    // Only notes the change. Key is left as it is, so the control still carries out the deletion.
    EventChanged = true;
    if (from == ReturnDate) FieldEdited = true;
  } else if (Key == VK_ESCAPE) {
    // Escape puts the focused field back to its value on entry and then cancels the form. An
    // edited body is the exception: answer 1 restores the text kept in locationOnEntry_ and leaves
    // the form open.
    Key = 0;
    if (from == EmployeeOut || from == EmpOut) {
      EmpOut->SetText(entryValue_);
    } else if (from == ReturnDate) {
      ReturnDate->SetText(entryValue_);
    } else if (from == ReturnTime) {
      ReturnTime->SetText(entryValue_);
    } else if (from == Location && EventChanged && !Location->ReadOnly()) {
      if (ShowDialog(calvenor::GetText(MessageBoard() ? 1432 : 1433), 3, calvenor::GetText(407), calvenor::GetText(408), {}, 1) == 1) {
        Location->Lines()->SetText(JoinLines(locationOnEntry_));
        return;
      }
    }
    // The key is taken here, also from the Cancel button (which gets no
    // click of its own for it): the Cancel path runs in every case.
    cancelRequest_ = true;
    OKbtnClick(from == CancelBtn ? static_cast<platform::TObject*>(CancelBtn) : this);
  } else if (Key == VK_SNAPSHOT || (ctrl && Key == uint8_t(printKey))) {
    MenuPrintClick(MenuPrint);
    Key = 0;
  } else if (ctrl && Key == 'S') {
    Key = 0;
    OKbtnClick(OKbtn);
  } else if (ctrl && Key == 'R' && from == Location) {
    LocationDblClick(Location);
    Key = 0;
  } else if (platform::IsTypingKey(Key, platform::TTypingKeys::kCharacter) && !alt && !FieldEdited) {
    FieldEdited = true;
    EventChanged = true;
  }
}

void TOutmarkBrd::Enter(platform::TObject* Sender) {
  if (showing_) return;
  // FieldEdited and entryValue_ refer to the field that has the focus, and a single entryValue_
  // serves the one-line fields in turn. The body has its own copy in locationOnEntry_.
  FieldEdited = false;
  if (Sender == ReturnDate) {
    entryValue_ = ReturnDate->Text();
    if (!TrimStr(entryValue_).empty()) {
      Calendar->SmClndrBox->SetCaption(calvenor::GetText(1391));
      Calendar->ShowCalendarForField(TrimStr(entryValue_));
    }
    ReturnDate->SelectAll();
  } else if (Sender == ReturnTime) {
    entryValue_ = ReturnTime->Text();
    ReturnTime->SelectAll();
  } else if (Sender == EmpIn) {
    entryValue_ = EmpIn->Text();
    EmpIn->SelectAll();
  } else if (Sender == EmpOut) {
    entryValue_ = EmpOut->Text();
    EmpOut->SelectAll();
  } else if (Sender == Location) {
    locationOnEntry_ = BodyLines();
    if (newItem_ && Location->Lines()->Count() > 0) {
      const int len = int(Location->Lines()->Strings(0).size());
      // When a destination has set minutes ahead, the whole first line is selected so that typing
      // replaces it; otherwise the cursor is placed at the end of that line. Offsets from 0 fit
      // because it is the first line of the memo.
      Location->SetSelStart(minutesAhead_ > 0 ? 0 : len);
      Location->SetSelLength(minutesAhead_ > 0 ? len : 0);
    }
  }
}

void TOutmarkBrd::Exit(platform::TObject* Sender) {
  if (showing_) return;
  if (Sender == ReturnDate) {
    std::string text = TrimStr(ReturnDate->Text());
    // Text starting with '+' or '-' is reckoned from the day picked in the calendar while that is
    // open, otherwise from the date the field held on entry. If that fails, the text goes on to
    // the ordinary parser unchanged.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
      std::string out;
      const std::string base = Calendar->SmClndrBox->Visible() ? Calendar->PickedDateText() : entryValue_;
      if (DateArith(base, text, out)) text = out;
    }
    // An emptied field falls back to its value on entry, and a lone "S" recalls the date text used
    // last, which is stored a few lines below. A result of 32767 restores the old date and keeps
    // the user in the field.
    if (text.empty()) text = TrimStr(entryValue_);
    if (IsS(text)) text = Records.RecentIds.Date.str();
    const int32_t day = text.empty() ? 0 : ParseDate(text, entryValue_, true);
    if (day == 32767) {
      ReturnDate->SetText(entryValue_);
      Calendar->ShowCalendarForField(TrimStr(entryValue_));
      FocusOn(ReturnDate);
      return;
    }
    ReturnDate->SetText(day > 0 ? FormatDate(day, false, true) : "");
    if (!text.empty()) Records.RecentIds.Date = text.substr(0, 12);
    Calendar->SmClndrBox->Hide();
    // A sign-out's list of times depends on the return day, so it is rebuilt as soon as the day
    // may have changed.
    if (!MessageBoard()) ReturnTimeDropDown(ReturnTime);
    if (day > 0) shownReturnDay_ = day;
  } else if (Sender == ReturnTime && !MessageBoard()) {
    const std::string text = TrimStr(ReturnTime->Text());
    if (text.empty()) return;
    const int32_t day = ParseDate(TrimStr(ReturnDate->Text()), {}, false);
    // The typed time is parsed, moved to the afternoon where ReturnTimeOnExit calls for it, and
    // written back in the usual form, so the user sees what will be stored. An empty field is left
    // empty.
    ReturnTime->SetText(BoardTimeText(ReturnTimeOnExit(ParseTime(text), day, State.Today)));
  } else if (Sender == Location) {
    bool visible = false;
    const std::string number = DialNumberOf(BodyLines(), visible);
    dialBtn->SetHint(calvenor::GetText(1377) + " " + number);
    dialBtn->SetVisible(visible);
  }
}

void TOutmarkBrd::EmployeeOutClick(platform::TObject*) {
  const std::string line = EmployeeOut->Text();
  const size_t colon = line.find(':');
  // Without a colon the search gives npos and the whole line is taken. rec_.Initials follows at
  // once, in the same form that OKbtnClick gives it.
  EmpOut->SetText(line.substr(0, colon));
  rec_.Initials = UpperCaseStr(TrimStr(EmpOut->Text())).substr(0, 3);
}

void TOutmarkBrd::EmployeeInClick(platform::TObject*) {
  if (EmployeeIn->Text() == calvenor::GetText(1419)) {
    EmpIn->SetText(AllEmployeesWord());
    return;
  }
  // AddPersonToList may return no value, and the list then stays as it is. The entry for all
  // employees above replaces the list instead of adding to it.
  if (const std::optional<std::string> list = AddPersonToList(EmployeeIn->Text(), EmpIn->Text())) EmpIn->SetText(*list);
}

// Prepares a reply or forward in BoardSession and closes the form without going through
// OKbtnClick, so nothing is saved here. The next FormShow uses the values and clears the two mode
// flags.
void TOutmarkBrd::FwdRplyBtnClick(platform::TObject* Sender) {
  if (!DataFilesReachable()) return;
  const bool forward = Sender == menuFwd;
  BoardSession.ReplySender = TrimStr(EmpOut->Text());
  std::string subject = ReturnTime->Text().substr(0, 120);
  if (!forward) subject = ReplySubject(subject);
  BoardSession.ReplySubject = subject;
  // The quote goes to the new message as it stands; the clipboard is left
  // alone.
  std::string quote = Location->SelLength() > 0 ? Location->SelText() : std::string();
  // A reply quotes just the selected text, and nothing if there is no selection. A forward without
  // a selection takes the whole body.
  if (forward && quote.empty()) quote = JoinLines(BodyLines());
  BoardSession.ReplyBody = QuotedBody(rec_, forward, TrimStr(EmpIn->Text()), quote);
  BoardSession.ReplyMode = !forward;
  BoardSession.ForwardMode = forward;
  SetModalResult(platform::mrOk);
}

void TOutmarkBrd::MenuPrintClick(platform::TObject*) {
  try {
    platform::TPrinter* p = platform::Printer();
    p->SetOrientation(platform::poPortrait);
    platform::TPrintDialog dialog(nullptr);
    if (!dialog.Execute()) return;
    p->Canvas()->Font()->SetName("courier new");
    p->Canvas()->Font()->SetSize(9);
    p->Canvas()->Font()->SetStyle({});
    if (!p->Printing() && !p->BeginDoc()) return;
    const int lineHeight = p->PageHeight() / 54;
    // The orientation is read after the dialog because the user may have changed it there. The
    // counter starts at 1 and a new page begins when it reaches perPage, so a portrait page takes
    // 53 lines, the first of them one line height below the top.
    const int perPage = p->Orientation() == platform::poLandscape ? 40 : 54;
    const std::vector<std::string> lines = BoardEntryPrintLines(
        MessageBoard(), rec_, EmpOut->Text(), EmpIn->Text(), ReturnDate->Text(), ReturnTime->Text(), BodyLines());
    int counter = 1;
    for (const std::string& line : lines) {
      p->Canvas()->TextOut(4, (counter - 1) * lineHeight + lineHeight, line);
      if (++counter >= perPage) {
        p->NewPage();
        counter = 1;
      }
    }
    p->EndDoc();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "SOPRSC");
  }
}

void TOutmarkBrd::MenuHelpClick(platform::TObject*) {
  try {
    (void)platform::ShowHelpContext(MessageBoard() ? 1300 : 1350);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "SOHLP");
  }
}

void TOutmarkBrd::dialBtnClick(platform::TObject*) {
  // The hint is the only store for the number; FormShow and Exit write it there after a text of
  // its own. ExtractPhone takes the number out again, and one with fewer digits than MinDialDigits
  // is not dialled.
  const std::string text = dialBtn->Hint().substr(0, 254);
  const std::string number = ExtractPhone(text);
  const int digits = int(std::count_if(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }));
  if (digits < MinDialDigits) return;
  FormEntries.Dialler({true, text});
}

void TOutmarkBrd::LocationDblClick(platform::TObject*) {
  (void)LaunchLinkText(PickLinkTextFromMemo(Location));
}

void TOutmarkBrd::ReturnTimeDropDown(platform::TObject*) {
  if (MessageBoard()) return;
  const int32_t day = ParseDate(TrimStr(ReturnDate->Text()), {}, false);
  // Refilling the list and changing the style can disturb the edit text, so it is saved first and
  // put back last. An unusable date makes the list one for today, and an empty list turns the
  // control into a plain field without a drop-down.
  const std::string keep = ReturnTime->Text();
  ReturnTime->Items()->Clear();
  const int32_t today = State.Today;
  for (const std::string& t : ReturnTimeList(day > 0 && day != 32767 ? day : today, today)) ReturnTime->Items()->Add(t);
  const bool list = ReturnTime->Items()->Count() > 0 && !ReturnTime->Items()->Strings(0).empty();
  ReturnTime->SetStyle(list ? platform::csDropDown : platform::csSimple);
  ReturnTime->SetText(keep);
}

// Applies a picked destination: its codes may set the return day, the time and the minutes ahead,
// and the text left over replaces the first body line. Further body lines the user has written are
// kept.
void TOutmarkBrd::LocAbbChange(platform::TObject*) {
  const std::string line = LocAbb->Text();
  if (IncompleteCode(line)) return;
  TDestinationFields f;
  f.Location = line;
  const int32_t day = ParseDate(TrimStr(ReturnDate->Text()), {}, false);
  f.ReturnDay = day > 0 && day != 32767 ? day : State.Today;
  f.ReturnTime = ReturnTime->Text();
  f.MinutesAhead = minutesAhead_;
  ApplyDestinationCodes(f, shownReturnDay_, State.Today);
  std::vector<std::string> body = BodyLines();
  if (body.empty()) body.emplace_back();
  body[0] = f.Location;
  Location->Lines()->SetText(JoinLines(body));
  ReturnDate->SetText(FormatDate(f.ReturnDay, false, true));
  ReturnTime->SetText(f.ReturnTime);
  minutesAhead_ = f.MinutesAhead;
  EventChanged = true;
}

void ShowBoardEntryForm(char commandKey, int32_t n) {
  // Opening an existing record passes n in SelectedRecNum. Otherwise n is the slot for a sign-out,
  // while for a message DragRecNum is set to -1 so that no earlier slot remains.
  if (commandKey == UpperCommandLetter(262, 0)) BoardSession.SelectedRecNum = n;
  else if (BoardMode == 1) BoardSession.DragRecNum = n;
  else BoardSession.DragRecNum = -1;
  auto* form = platform::CreateForm<TOutmarkBrd>(nullptr);
  // Must be set before ShowModal, because FormShow reads it to decide between a new item and an
  // existing one. The form is freed here once ShowModal returns, so nothing may keep a pointer to
  // it.
  form->CommandKey = commandKey;
  form->ShowModal();
  form->Free();
}

}  // namespace calvenor
