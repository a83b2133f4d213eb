#include "core/startup.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/backups.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/holidays.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/recordopen.h"
#include "core/reindex.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "core/typeletters.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/ospath.h"
#include "platform/serial.h"
#include "platform/station.h"
#include "platform/userdirs.h"

namespace calvenor {

TStartupInput StartupInput;
TStartupServices StartupServices;
ShortString<3> StoredMainUserInitials;
bool InOutLogEnabled = false;
bool InOutLogSingleFile = false;
bool SplashShowing = false;

std::function<bool(int port)> ModemPortProbe = [](int port) {
  const std::string path = platform::ModemPortPath(port);
  return !path.empty() && platform::ProbeModemPort(path, 500);
};

namespace {

// The base of a calendar set (its .DAF path without the extension), as the
// calendar file opener takes it.
std::string SetBase(std::string_view dafPath) {
  std::string base(dafPath);
  if (base.size() >= 4) base.resize(base.size() - 4);
  return base;
}

void TraceIfOn(const std::string& line) {
  if (TraceOn()) WriteTraceLine(line);
}

// The progress marks of the start-up, "**" + initials + a digit each, kept
// together on one trace line.
class ProgressMarks {
 public:
  void Mark(char digit) {
    if (!TraceOn()) return;
    marks_ += "**" + State.CurrentUserInitials.str() + digit;
  }
  void Flush() {
    if (!marks_.empty()) WriteTraceLine(marks_);
    marks_.clear();
  }

 private:
  std::string marks_;
};

// The message of a start without its texts file (the texts cannot tell it).
void TellTextsMissing() {
  platform::MessageDlg("Because the " + Paths.ProgramDir.str() + "/" + std::string(kTextsFileName) +
                           " file is missing, this program will abort.  " +
                           "Always start this program from the shorcut created during setup.",
                       platform::mtWarning, platform::mbOK);
}

// The data directory as the user gave it with "/MD=" (the last one given),
// else the one in use.
std::string DataDirAsGiven() {
  std::string given = Paths.DataDir.str();
  for (const std::string& arg : StartupInput.Args) {
    const std::string text = platform::Utf8ToCp1252(arg);
    if (text.size() > 4 && UpperCaseStr(text.substr(0, 4)) == "/MD=") given = text.substr(4);
  }
  return given;
}

// Whether the data directory can be used: a "/MD=" that was refused, or that
// names what is not a directory this program may write in, cannot; neither
// can a directory whose paths the system cannot take.
bool DataDirUsable() {
  for (const TSwitchRefusal& refusal : SwitchRefusals)
    if (refusal.Literal == "/MD=") return false;
  const std::string_view dir = Paths.DataDir.view();
  if (SwitchOrigin("/MD=") && !(platform::DirectoryExists(dir) && DirectoryWritable(dir))) return false;
  return platform::PathUsable(Paths.DataDir.view()) && platform::PathUsable(Paths.BackupDir.view());
}

// A file made and removed again in the directory: whether this program may
// write there, and why not.
platform::IoStatus ProbeDirectory(std::string_view dir) {
  const std::string probe =
      platform::JoinPath(dir, ".calvenor-probe-" + platform::ShortIdentity(platform::ThisStation()));
  platform::File file;
  const platform::IoStatus made = file.Create(probe);
  if (!made.ok()) return made;
  // The create is the answer; the empty probe is only tidied away.
  (void)file.Close();
  (void)platform::DeleteFile(probe);
  return made;
}

// The start stops on a data directory that cannot be used, saying which, and
// why when the system said it (a read-only file system, permissions, no
// space, a drive gone).
void TellDataDirUnusable() {
  std::string text = GetText(1906) + DataDirAsGiven();
  const std::string_view dir = Paths.DataDir.view();
  if (platform::DirectoryExists(dir)) {
    const std::string why = IOCauseText(platform::CauseOf(ProbeDirectory(dir)));
    if (!why.empty()) text += "\r" + why + ".";
  }
  ShowDialog(text, 0, GetText(29), {}, {}, 1);
}

int EmployeeCount() {
  int n = 0;
  for (const auto& initials : MainConfig.EmployeeInitials)
    if (!initials.empty()) ++n;
  return n;
}

// The values the start-up lays over the configuration records: the switch
// values, a creation day not later than today, and this program's version.
void LayStartupValues(TMainConfig& main, TPersonalConfig& personal) {
  ApplySwitchOverlay(main, personal);
  if (State.Today < main.CreatedDay) main.CreatedDay = int16_t(State.Today - 20);
  main.ProgramVersion = Real48(kProgramVersion);
}

// Writes the switch values over the shared configuration (the main user's
// start): the record is read again under the lock, so changes other stations
// made since the start read it are kept, and a "/MU=" main user is never
// stored. Afterwards the buffer holds the record as stored with the switch
// values laid over it again for this run.
void StoreStartupValues() {
  const char currency = State.CurrencySymbol;
  const bool macroAtStart = Switches.MacroAtStart;
  const bool stored = UpdateMainConfig("Initlz", [](TMainConfig& fresh) {
    const TMainConfig asRead = fresh;
    TPersonalConfig scratch = PersonalConfig;
    LayStartupValues(fresh, scratch);
    fresh = MainConfigToStore(fresh, asRead);
  });
  if (stored) {
    TPersonalConfig scratch = PersonalConfig;
    LayStartupValues(MainConfig, scratch);
  }
  State.CurrencySymbol = currency;
  Switches.MacroAtStart = macroAtStart;
}

// The monthly logs of the last 300 days, every 28 days, for a new
// configuration.
void MakeRecentLogs() {
  for (int d = State.Today - 300; d < State.Today && !State.FatalStop; d += 28)
    OpenCalendarFiles(SetBase(LogFilePath(Paths.DataDir.view(), YearOf(d), MonthOf(d))));
}

// This month's log and the schedule, made when missing, under the locks
// "SCHED" and "LOG" (in that order, released in reverse). When a lock is not
// had the files are not opened now.
void OpenTodaysFiles() {
  Lock("SCHED", "INI");
  if (LockBusy == 0) {
    Lock("LOG", "INI");
    if (LockBusy == 0) {
      SetLogFileNames(State.Today);
      OpenCalendarFiles(SetBase(Paths.LogPath.view()));
      State.LogMode = false;
      // A log that stops the start has been told; the schedule is not
      // looked at for a second message.
      if (!State.FatalStop) OpenCalendarFiles(SetBase(Paths.SchedPath.view()));
      Unlock("LOG");
    }
    Unlock("SCHED");
  }
  // The views start in the schedule, or in the log with "/FL", whether or
  // not the files could be opened now.
  State.LogMode = Switches.SwitchFullLog;
}

// The user's employee slot and what it allows.
void FindUserSlot() {
  State.CurrentUserSlot = 0;
  if (State.CurrentUserInitials.empty()) return;
  for (int slot = 1; slot <= 50; ++slot) {
    if (!(MainConfig.EmployeeInitials[size_t(slot - 1)] == State.CurrentUserInitials)) continue;
    State.CurrentUserSlot = slot;
    if (State.OwnInitialsOnly || Switches.SingleUserLookup) State.ViewEmployeeIndex = slot;
    if (State.OnNetwork) State.UserMayUseLedger = MainConfig.EmployeeNoLedger[size_t(slot - 1)] != 1;
  }
}

// A person filter that names a group becomes the group's members.
void ExpandFilterGroup() {
  TViewFilter& filter = Records.ViewFilter;
  for (size_t g = 0; g < MainConfig.GroupCodes.size(); ++g) {
    const auto& code = MainConfig.GroupCodes[g];
    if (code.empty() || !(code == filter.PersonFilter.view())) continue;
    State.ViewEmployeeInitials = code;
    State.ViewEmployeeIndex = 0;
    const auto& members = MainConfig.GroupMembers[g];
    std::string list = members[0].str();
    for (size_t m = 1; m < members.size(); ++m)
      if (!members[m].empty()) list += "," + members[m].str();
    filter.PersonFilter = list;
  }
}

// Whether the program works in the second data directory: "/RD=" given and
// the data directory does not hold the office's configuration.
bool WorksInSecondDataDir() { return !Paths.RemoteDir.empty() && !State.InSecondDataDir; }

// A user who is neither an employee nor the stored main user, while a main
// user is stored and the program works in the office's data directory: told,
// and the start stops.
bool RefuseUnknownUser() {
  if (State.CurrentUserInitials.empty() || StoredMainUserInitials.empty()) return false;
  if (State.CurrentUserSlot != 0 || IsStoredMainUser() || WorksInSecondDataDir()) return false;
  ShowDialog(State.CurrentUserInitials.str() + GetText(1598) + GetText(1874) + StoredMainUserInitials.str() +
                 GetText(1875),
             0, GetText(29), {}, {}, 1);
  State.SelectedDay = State.Today;
  State.FatalStop = true;
  return true;
}

void ResetModes() {
  State.LogMode = true;
  State.SelectedDay = 0;
  State.LockSweepDue = false;
  State.CurrentUserSlot = 0;
  State.ViewEmployeeIndex = 0;
  State.ViewEmployeeInitials.clear();
  State.CarryForwardActive = false;
  State.BatchRunActive = false;
  State.ImportRunning = false;
  WholeTextSearch = true;
  PasswordDialogClosed = true;
  Work.PickListStartKey = std::string(1, '\0');
  ClearRecentIds();
  ClearAlarmTable();
  InOutLogEnabled = false;
  InOutLogSingleFile = false;
}

void FillDesktopDefaults() {
  ConfigDesktop.ScreenWidth = platform::Screen()->Width();
  ConfigDesktop.ScreenHeight = platform::Screen()->Height();
  ConfigDesktop.ButtonFaceColor = platform::ColorToRGB(platform::clBtnFace);
}

}  // namespace

// ---------------------------------------------------------------------------

void FirstStartOfDayPending() {
  WriteTraceLine("first start of day pending " + State.CurrentUserInitials.str() + " " +
                 TraceDateText(State.Today));
}

bool IsStoredMainUser() { return State.CurrentUserInitials == StoredMainUserInitials; }

bool SignInRequired() { return !MainConfig.MainUserInitials.empty() || EmployeeCount() > 1; }

std::string ExecutableDir() {
  std::filesystem::path exe = platform::Application()->ExeName().Fs();
  if (exe.empty()) {
    std::error_code ec;
    exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  }
  return platform::FromOsPath(exe.parent_path());
}

bool DirectoryWritable(std::string_view dir) { return ProbeDirectory(dir).ok(); }

std::string DefaultDataDir(std::string_view programDir) {
  if (DirectoryWritable(programDir)) return std::string(programDir);
  const std::string own = platform::UserDataDir();
  return own.empty() ? std::string(programDir) : own;
}

void FillNameTables() {
  for (int m = 1; m <= 12; ++m) {
    Tables.MonthNames[size_t(m - 1)] = GetText(183 + m);
    Tables.MonthAbbrevs[size_t(m - 1)] = Tables.MonthNames[size_t(m - 1)].view().substr(0, 3);
  }
  for (int d = 1; d <= 7; ++d) Tables.DayNames[size_t(d - 1)] = GetText(176 + d);
  for (int t = kFirstScheduleType; t <= kLastScheduleType; ++t) Tables.EventTypeNames[size_t(t - 1)] = GetText(126 + t);
  for (int t = etTime; t <= etPayment; ++t) Tables.EventTypeNames[size_t(t - 1)] = GetText(195 + t);
  for (int t = etNoChargeTime; t <= etWorkClock; ++t) Tables.EventTypeNames[size_t(t - 1)] = GetText(86 + t);
}

std::string ScreenMapPath(char which) {
  const std::string who = platform::SafeNamePart(State.CurrentUserInitials.view());
  return platform::DataFilePath(Paths.DataDir.view(), std::string(which == 'W' ? "WB." : "MB.") + who);
}

void OpenCardFiles() {
  for (const int16_t kind : {kPayeeCards, kPhoneBookCards, kProjectCards}) {
    Cards.CardFileKind = kind;
    AssignCardFiles();
    platform::File data, index;
    // A card file that is not there is made anew below; an index left of
    // it is built to fit the new file, not taken for the file's damage.
    const bool dataWasThere = PathTaken(CardFilePath("DAF"));
    const bool whole = data.Open(CardFilePath("DAF"), platform::OpenMode::kRead).ok() &&
                       index.Open(CardFilePath("DAI"), platform::OpenMode::kRead).ok();
    // Only opened to see that they can be.
    if (data.IsOpen()) (void)data.Close();
    if (index.IsOpen()) (void)index.Close();
    if (!whole) {
      ClearCardRec();
      static_cast<void>(WriteCard(0, "OCLNTF1"));  // a failure is reported by the write
    }
    // A damaged card file is named to the user and not written into until
    // it is repaired; a rebuild cut short is finished; an index that does
    // not fit the cards is built anew from them.
    if (!dataWasThere || !HoldDamagedRecordFile(CardFilePath("DAF"), int(TCardRecord::kSize)))
      (void)RepairCardCompanions(kind);
  }
  BuildNameList();

  // The user's screen maps, blank. They are made anew at every start and
  // rewritten by every paint, so they are not flushed to the disk.
  std::string blank(size_t(kScreenMapRecordSize), '\0');
  blank[0] = char(kScreenMapBlankLine.size());
  blank.replace(1, kScreenMapBlankLine.size(), kScreenMapBlankLine);
  std::string content;
  content.reserve(size_t(kScreenMapLines * kScreenMapRecordSize));
  for (int i = 0; i < kScreenMapLines; ++i) content += blank;
  for (const char which : {'M', 'W'}) {
    const std::string path = ScreenMapPath(which);
    ReportIOError(platform::ReplaceFile(path, content, platform::FileDurability::kVisible),
                  which == 'M' ? "OCF-MB" : "OCF-WB");
    MakeWritable(path);
  }
}

std::string FindPictureFolder(std::string_view programDir) {
  const std::string pictures = platform::FindFileNoCase(programDir, "PICTURES");
  if (!pictures.empty() && platform::DirectoryExists(pictures)) {
    std::vector<std::string> names;
    if (platform::ListFiles(pictures, "*.BMP", names).ok() && !names.empty()) return pictures;
  }
  return std::string(programDir);
}

bool FindModemPort(int port) {
  const int first = port == 0 ? 1 : port;
  const int last = port == 0 ? 4 : port;
  for (int n = first; n <= last; ++n) {
    if (!ModemPortProbe || !ModemPortProbe(n)) continue;
    PersonalConfig.DialPort = char('0' + n);
    if (!(!Paths.RemoteDir.empty() && State.InSecondDataDir)) WritePersonalConfig();
    return true;
  }
  return false;
}

bool EnsureModemPort() {
  const char stored = PersonalConfig.DialPort;
  if (stored >= '1' && stored <= '4' && FindModemPort(stored - '0')) return true;
  return FindModemPort(0);
}

// ---------------------------------------------------------------------------
// ProgramStartup

void ProgramStartup() {
  ProgressMarks marks;

  // The shared buffers start empty.
  Records.EventClipboard = TEventClipboard{};

  // Directories and the title.
  const std::string programDir =
      StartupInput.ProgramDir.empty() ? ExecutableDir() : StartupInput.ProgramDir;
  Paths.ProgramDir = programDir;
  Paths.ProgramTitle = kProgramTitle;
  platform::Application()->SetTitle(Paths.ProgramTitle.str());
  Paths.RemoteDir.clear();
  Paths.EmailDropDir.clear();
  Paths.DataDir = DefaultDataDir(Paths.ProgramDir.view());
  // A backup directory the system cannot take is told below, with the data
  // directory's.
  static_cast<void>(SetPath(Paths.BackupDir, Paths.DataDir.view(), "BACKUP"));

  // Switches from the command line and the switch files.
  Records.ViewFilter.PersonFilter.clear();
  ReadSwitches(StartupInput.Args);
  // A data directory that was asked for and cannot be used stops the start
  // (once the texts can say so): the office must never go on in another.
  const bool dataDirUsable = DataDirUsable();
  // A drop directory that cannot be made shows when a mail is put there.
  if (dataDirUsable && !Paths.EmailDropDir.empty()) (void)platform::MakeDirectory(Paths.EmailDropDir.view());

  // Without its texts the program cannot say anything: it stops here.
  const std::string texts = platform::FindFileNoCase(Paths.ProgramDir.view(), kTextsFileName);
  if (texts.empty() || !platform::FileExists(texts)) {
    TellTextsMissing();
    State.FatalStop = true;
    return;
  }

  if (!State.FatalStop) ResetModes();
  SetMachineIdentity();

  const platform::LocalDateTime now = platform::Now();
  State.Today = DayNumberOfDate(now.year, now.month, now.day);
  FillQuarterHours();

  Paths.TextsPath = texts;
  ResetMissingTextNotes();
  if (!LoadTexts(platform::ToOsPath(texts))) {
    TellTextsMissing();
    State.FatalStop = true;
    return;
  }
  FillNameTables();

  if (!dataDirUsable || !SetDataDirPaths() || !SetUserPaths(State.CurrentUserInitials.view())) {
    TellDataDirUnusable();
    State.FatalStop = true;
    return;
  }
  // A folder that cannot be made shows as the failed write of its first file.
  for (const auto* dir : {&Paths.PlanDir, &Paths.NoteDir, &Paths.BulletinDir}) (void)platform::MakeDirectory(dir->view());

  // Words and separators of the texts.
  if (!SwitchOrigin("/EC")) {
    const std::string sep = GetText(1485);
    State.DecimalSep = sep.empty() ? '.' : sep[0];
  }
  {
    const std::string currency = GetText(36);
    State.CurrencySymbol = currency.empty() ? '$' : currency[0];
    if (SwitchOverlay.SwitchCurrencyChar != 0) State.CurrencySymbol = SwitchOverlay.SwitchCurrencyChar;
  }

  LoadHolidayTables();

  // The office's configuration.
  FillDesktopDefaults();
  ApplyTraceSwitches(MainConfig);
  WorkMainConfig(3);
  ApplyTraceSwitches(MainConfig);
  if (State.FatalStop) return;
  StoredMainUserInitials = MainConfig.MainUserInitials;

  // Sign-in. The user who signs in has his preferences read at once; a
  // start without sign-in reads them below, once.
  const bool signIn = State.CurrentUserInitials.empty() && SignInRequired();
  if (signIn && !SignIn()) return;
  if (!SetUserPaths(State.CurrentUserInitials.view())) {
    TellDataDirUnusable();
    State.FatalStop = true;
    return;
  }
  if (signIn) WorkPersonalConfig(3);

  OpenCardFiles();
  marks.Mark('2');

  marks.Mark('3');
  Switches.PrintMenusOn = true;
  if (StartupServices.ShowSplash) {
    StartupServices.ShowSplash();
    SplashShowing = true;
  }
  if (State.CurrentUserInitials.empty()) State.OnNetwork = false;
  marks.Mark('4');

  if (!signIn) WorkPersonalConfig(3);
  marks.Mark('5');

  LayStartupValues(MainConfig, PersonalConfig);
  marks.Mark('6');

  InOutLogEnabled = MainConfig.InOutLog != 0;
  InOutLogSingleFile = MainConfig.InOutLogSingle != 0;
  if (InOutLogSingleFile) InOutLogEnabled = true;

  marks.Flush();
  TraceIfOn("ProgramStartup: " + State.CurrentUserInitials.str() + "  " + TraceDateText(State.Today) + " : " +
            TraceTimeText(false) + "   lastDateUsed = " + TraceDateText(MainConfig.LastDayUsed));
  TraceIfOn("**" + State.CurrentUserInitials.str() + "7");

  // The main user's start keeps the switch values in the shared file.
  if (!State.FatalStop && IsStoredMainUser() && !(!Paths.RemoteDir.empty() && State.InSecondDataDir))
    StoreStartupValues();

  if (MainConfig.LockToOwnInitials != 0 && !Switches.InitialsExempt) State.OwnInitialsOnly = true;
  if (!MainConfig.MainUserInitials.empty()) State.OnNetwork = true;

  // The modem is looked for when the dialler needs it (EnsureModemPort).

  Paths.PictureDir = FindPictureFolder(Paths.ProgramDir.view());
  if (!MainConfig.MainUserInitials.empty() && !State.CurrentUserInitials.empty()) State.OnNetwork = true;
  State.LogMode = true;

  if (SetupMode) MakeRecentLogs();
  if (!State.FatalStop) OpenTodaysFiles();
  // Calendar files that stop the start have been told: nothing more is
  // asked or shown before the program ends.
  if (State.FatalStop) return;

  FindUserSlot();
  ExpandFilterGroup();

  if (WorksInSecondDataDir()) ShowDialog(GetText(1649), 0, GetText(29), {}, {}, 1);

  if (RefuseUnknownUser()) return;

  if (PersonalConfig.AskPassword != 0 || MainConfig.AskPasswordAll != 0) {
    if (!CheckPasswordAtStart()) return;
  }

  // A renaming of event types cut short finishes before any event is read.
  FinishTypeLetterRewrite();
  if (StartupServices.FinishMaintenance) StartupServices.FinishMaintenance();
  // What copies of the program that have ended left half made (the staging
  // file of an omit or a rebuild may be as large as the schedule) goes now,
  // not only at the next first start of a day.
  SweepEndedProcessTemps();

  State.SelectedDay = State.Today;
  if (StartupServices.BuildRecurTable) StartupServices.BuildRecurTable();

  if (State.Today != PersonalConfig.LastDayUsed) {
    if (StartupServices.EarlyMorningStuff) StartupServices.EarlyMorningStuff();
    State.LockSweepDue = true;
  }

  if (StartupServices.UpdateAlarmList) StartupServices.UpdateAlarmList();
  if (StartupServices.InitHuntParams) StartupServices.InitHuntParams();
  InitProjReportParams();

  {
    const std::string expense = GetText(787);
    const std::string income = GetText(786);
    State.ExpenseLetter = expense.empty() ? 0 : expense[0];
    State.IncomeLetter = income.empty() ? 0 : income[0];
  }

  Tables.EventTypeNames[etToDo - 1] = MainConfig.EventTypeName1;
  Tables.EventTypeNames[etMeeting - 1] = MainConfig.EventTypeName2;
  Tables.EventTypeNames[etOvernight - 1] = MainConfig.EventTypeName3;
}

}  // namespace calvenor
