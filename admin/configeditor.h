#pragma once
// The configuration editor TCustom (form Custom): one window over the
// user's own settings (TPersonalConfig: times and dates, alarms, work day,
// holidays, display options, password request) and the office's shared
// settings (TMainConfig: employees, groups, terms and type names, several
// users and the main user, location for sun times, carry-forward rules,
// bookkeeping values).
//
// Who may change the shared settings is decided once, when the window
// opens, from the stored configuration: nobody is the main user, the user
// is the main user, or the program works offline in its second data
// directory. Without that right the shared controls are disabled. Whether
// several users share the data and who the main user is may be changed only
// by the main user, or while nobody is. Nothing of the shared record in
// memory changes unless it is saved: OK builds the new record aside, asks
// the main user's password when one is set, and saves under the lock
// "CFGMAIN" by a read-modify-write that keeps what other stations changed
// in fields this window does not show.
//
// A renamed event type carries its new letter into every event of the
// schedule and of the monthly logs (core/typeletters.h), under the locks
// "SCHED" and "LOG", only when the new names are saved.
//
// After the main user changed employees on a network, the in/out board
// LOCATE.DAF/.DAI is rebuilt in employee-slot order (RebuildLocateFiles)
// and every other employee finds EMP<initials> (reload flag).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/config.h"
#include "platform/forms.h"
#include "platform/grids.h"
#include "platform/maskedit.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Routines behind the window

// The right to change the shared settings: no main user is stored, or the
// user is the stored main user, or the program works offline in the second
// data directory (a second directory is named and the program does not work
// in it).
bool SharedSettingsRight(std::string_view storedMainUser, std::string_view currentUser, bool remoteDirNamed,
                         bool inSecondDataDir);
// The right to change "several users" and the main user: no main user is
// stored, or the user is the stored main user.
bool MainUserChangeRight(std::string_view storedMainUser, std::string_view currentUser);

// A location text ("N:dd:mm:ss", "W:ddd:mm:ss") as signed degrees: south
// and east negative; 0 when the first character is "0" or the second is
// not ":".
double ParseLatLong(std::string_view text);

// The members text of a group cell: upper-cased, blanks removed, read
// letter by letter: A-Z and digits build a member (at most 3 kept), any
// other character starts the next member (two in a row leave an empty
// slot). A group holds 15 slots; `overflow` tells that the text names more.
std::array<std::string, 15> ParseGroupMembers(std::string_view text, bool& overflow);
// The members of a group as the cell shows them: every non-empty slot,
// joined with ",".
std::string JoinGroupMembers(const std::array<ShortString<3>, 15>& members);

// The alarm-beeps field as shown: the sound file, with " /" and the count
// when it is above 1; else the count.
std::string AlarmBeepsText(int16_t beeps, std::string_view sound);
// The alarm-beeps field as typed (trimmed).
struct TAlarmBeepsEntry {
  bool Blank = false;     // 5 beeps, the sound file kept
  bool Count = false;     // a number of beeps, no sound file
  int Beeps = 1;
  std::string SoundFile;  // otherwise: the file and Beeps
};
TAlarmBeepsEntry ParseAlarmBeeps(std::string_view text);

// The check of the three configurable type names against each other and
// the five fixed type names: 0 when they pass, 1981 when one is empty, 150
// when two first letters clash (compared as typed).
int CheckTypeNames(const std::array<std::string, 3>& names, const std::array<std::string, 5>& fixedNames);

// Rebuilds LOCATE.DAF/.DAI in employee-slot order under "LOCATELK" (each
// employee keeps his own entry, found by initials; a new one is in and not
// signed in today) through TEMPLOC.DAF/.DAI renamed over the old pair, and
// writes EMP<initials> for every other employee. Only for the main user on
// a network. False when the rebuild failed (reported; the old pair stays).
bool RebuildLocateFiles();

// ---------------------------------------------------------------------------
// The window

class TCustom : public platform::TForm {
 public:
  explicit TCustom(platform::TComponent* AOwner);

  platform::TMainMenu* MenuBar;
  platform::TMenuItem* menuEdit;
  platform::TMenuItem* MenuEditInsert;
  platform::TMenuItem* MenuEditDelete;
  platform::TMenuItem* menuHelp;

  platform::TGroupBox* TimeDateBox;
  platform::TRadioButton* NonEuroTm;
  platform::TRadioButton* EuroTm;
  platform::TGroupBox* FirstWeekDayBox;
  platform::TRadioButton* SundayBtn;
  platform::TRadioButton* MondayBtn;
  platform::TGroupBox* PromptForBox;
  platform::TCheckBox* AlarmCheckBox;
  platform::TCheckBox* Reminders;
  platform::TGroupBox* AlarmBox;
  platform::TLabel* MaxBeepsLabel;
  platform::TEdit* MaxBeeps;
  platform::TLabel* AlrmIntvlLabel;
  platform::TMaskEdit* AlrmIntvl;
  platform::TLabel* ReAlrmIntvlLabel;
  platform::TMaskEdit* ReAlrmIntvl;
  platform::TGroupBox* ReligiousDateBox;
  platform::TCheckBox* Muslim;
  platform::TCheckBox* Jewish;
  platform::TCheckBox* Christian;
  platform::TCheckBox* ChristmasEaster;
  platform::TCheckBox* ReportRelig;
  platform::TCheckBox* RiseSetCheckBox;
  platform::TGroupBox* latlongbox;
  platform::TLabel* latLabel;
  platform::TMaskEdit* latitude;
  platform::TLabel* longLabel;
  platform::TMaskEdit* Longitude;
  platform::TGroupBox* WorkDayBox;
  platform::TLabel* WorkDayBegin;
  platform::TEdit* WorkDayBeginTime;
  platform::TLabel* WorkDayEnd;
  platform::TEdit* WorkDayEndTime;
  platform::TCheckBox* PartitionCheckBox;
  platform::TGroupBox* PartitionBox;
  platform::TLabel* PartitionLabel;
  platform::TMaskEdit* PartitionInterval;
  platform::TCheckBox* JulianDateCheckBox;
  platform::TCheckBox* JulianWeekCheckBox;
  platform::TCheckBox* AutoDetailCheckBox;
  platform::TCheckBox* PasswordCheckBox;
  platform::TGroupBox* SquaresBox;
  platform::TRadioButton* NothingBtn;
  platform::TRadioButton* AllocatedTimeBtn;
  platform::TRadioButton* PicsBtn;
  platform::TGroupBox* TermSubsBox;
  platform::TStringGrid* TermSubsGrid;
  platform::TGroupBox* EmpBox;
  platform::TStringGrid* EmpGrid;
  platform::TGroupBox* GrpBox;
  platform::TStringGrid* GrpGrid;
  platform::TGroupBox* MultiUserBox;
  platform::TCheckBox* MultiUserCheckBox;
  platform::TLabel* MainUserLbl;
  platform::TEdit* MainUserInitials;
  platform::TGroupBox* DragBox;
  platform::TCheckBox* DragDeadLn;
  platform::TCheckBox* DragRmndr;
  platform::TCheckBox* DragPlan;
  platform::TCheckBox* dragConfirm;
  platform::TGroupBox* BookKeepingBox;
  platform::TCheckBox* AutoUpdateGL;
  platform::TCheckBox* DoubleEntry;
  platform::TLabel* IntFreeLbl;
  platform::TEdit* IntFree;
  platform::TLabel* TaxLbl;
  platform::TEdit* Tax;
  platform::TLabel* ChrgTimeIntvlLabel;
  platform::TEdit* ChrgTimeIntvl1;
  platform::TEdit* ChrgTimeIntvl2;
  platform::TButton* OKbtn;
  platform::TButton* CancelBtn;

  // Loading and OK / Cancel.
  void FormShow(platform::TObject* Sender);
  void OKBtnClick(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void ShowWorkDayTimes();

  // Handlers while the window is open.
  void HelpQuickHelpClick(platform::TObject* Sender);
  void TmClick(platform::TObject* Sender);
  void EmpGridEnter(platform::TObject* Sender);
  void EmpGridSelectCell(platform::TObject* Sender, int ACol, int ARow, bool& CanSelect);
  void EmpGridExit(platform::TObject* Sender);
  void GrpGridExit(platform::TObject* Sender);
  void MenuEditInsertClick(platform::TObject* Sender);
  void MenuEditDeleteClick(platform::TObject* Sender);
  void TermSubsGridEnter(platform::TObject* Sender);
  void TermSubsGridSelectCell(platform::TObject* Sender, int ACol, int ARow, bool& CanSelect);
  void TermSubsGridExit(platform::TObject* Sender);
  void TermSubsGridSetEditText(platform::TObject* Sender, int ACol, int ARow, const std::string& Value);
  bool CheckTermSubstitutions();
  void WorkDayTimeEnter(platform::TObject* Sender);
  void WorkDayKeyPress(platform::TObject* Sender, char& Key);
  void WorkDayTimeExit(platform::TObject* Sender);
  void latlongboxExit(platform::TObject* Sender);
  void NumberFieldExit(platform::TObject* Sender);
  void MainUserInitialsEnter(platform::TObject* Sender);
  void AutoUpdateGLEnter(platform::TObject* Sender);
  void MultiUserCheckBoxClick(platform::TObject* Sender);
  void RiseSetCheckBoxClick(platform::TObject* Sender);
  void PartitionCheckBoxClick(platform::TObject* Sender);
  void AlarmCheckBoxClick(platform::TObject* Sender);
  void ReportReligClick(platform::TObject* Sender);
  // A check box clicked marks a change; the control's own Click (what a
  // user's click does) stays reachable beside it.
  using platform::TForm::Click;
  void Click(platform::TObject* Sender);
  void KeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);

  // Editor state.
  bool EditorShown = false;
  bool SettingsChanged = false;
  bool LocateRebuildPending = false;
  bool EmployeeGridActive = true;
  int16_t GridRow = -1;
  uint8_t PartitionAtShow = 0;
  int32_t PrevRow = -1;
  int32_t PrevCol = -1;
  bool FieldEdited = false;

  // The rights worked out when the window was shown.
  bool SharedRight() const { return sharedRight_; }
  bool MainUserRight() const { return mainUserRight_; }
  // The location as typed and read while the window is open; it goes into
  // the shared record when that is saved.
  double PendingLatitude() const { return latitudeValue_; }
  double PendingLongitude() const { return longitudeValue_; }

 private:
  void MarkChange();
  bool Guard(int text);
  // The session without initials becomes the main user's just stored: the
  // per-user files are theirs and the personal settings are written there.
  void AdoptMainUser();
  void RowCommand(bool insert);
  bool GroupCheck();
  void CompactGrid(platform::TStringGrid* grid);
  bool BuildSharedRecord(TMainConfig& next);
  bool AskMainUserPassword();
  void ApplySharedFields(TMainConfig& target, const TMainConfig& next) const;

  bool sharedRight_ = false;
  bool mainUserRight_ = false;
  bool networkAtShow_ = false;
  bool groupFault_ = false;
  bool zonePicked_ = false;  // the first run's time-zone pick chose a zone
  TMainConfig pickedZone_;   // its zone fields
  double latitudeValue_ = 0, longitudeValue_ = 0;
  std::string latitudeText_, longitudeText_;
};

// The password question of the shared save: one masked entry, OK and
// Cancel.
class TMainUserPasswordDlg : public platform::TForm {
 public:
  explicit TMainUserPasswordDlg(platform::TComponent* AOwner);
  platform::TLabel* PromptLabel;
  platform::TEdit* PasWrd;
  platform::TButton* OKbtn;
  platform::TButton* CancelBtn;
};

// True when `entry` is the stored main user's password (from the user's
// own record when the user is the main user, else from the main user's
// record in the data directory). A main user without a password needs none.
bool MainUserPasswordSet();
bool MainUserPasswordMatches(std::string_view entry);

// Opens the configuration editor modally and frees it.
void ShowConfigEditor();

}  // namespace calvenor
