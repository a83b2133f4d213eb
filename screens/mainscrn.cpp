#include "screens/mainscrn.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "core/backups.h"
#include "core/calfiles.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/mssgbeep.h"
#include "core/paths.h"
#include "core/recordopen.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/alarms.h"
#include "events/notices.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "events/unstored.h"
#include "events/writer.h"
#include "platform/application.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/printer.h"
#include "platform/scaling.h"
#include "screens/layout.h"
#include "screens/mainscrn_timer.h"
#include "screens/screenmap.h"

namespace calvenor {

bool MainScreenPainted = false;
bool CompactModeBefore = false;
bool LucidaConsoleInstalled = false;
TMainWindowLinks MainWindowLinks;
TMonthScreen* MonthScreen = nullptr;

namespace {

// The locks File / Copy Main Database holds while it copies, in the order
// they are taken.
constexpr std::string_view kCopyLocks[] = {"SCHED", "LOG", "PROJ", "ACCT", "CFGMAIN"};

void AddCalendarSet(std::vector<std::string>& names, const std::string& base) {
  for (const char* ext : {".DAF", ".DAI", ".DAE", ".DAQ"}) names.push_back(base + ext);
}

}  // namespace

std::vector<std::string> MainDatabaseFiles(int selectedDay, std::string_view user) {
  std::vector<std::string> names;
  AddCalendarSet(names, "SCHED");
  const int year = YearOf(selectedDay);
  const int month = MonthOf(selectedDay);
  // The logs by their fixed month stems, as the calendar files name them.
  AddCalendarSet(names, LogFileStem(year, month) + "LOG");
  AddCalendarSet(names, month == 1 ? LogFileStem(year - 1, 12) + "LOG" : LogFileStem(year, month - 1) + "LOG");
  for (const char* base : {"PROJ", "PHONBOOK", "PAYEE"})
    for (const char* ext : {".DAF", ".DAI", ".DAE"}) names.push_back(std::string(base) + ext);
  names.push_back("ACCT.DAF");
  names.push_back("CATGRY.DAF");
  const std::string who = platform::SafeNamePart(user);
  names.push_back("CFG" + who + ".DAF");
  names.push_back("CFGMAIN.DAF");
  names.push_back("MEMO" + who + ".DAF");
  return names;
}

// ---------------------------------------------------------------------------

TMonthScreen::TMonthScreen(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  if (Application()->MainForm() == nullptr) Application()->SetMainForm(this);
  SetBorderStyle(bsSizeable);
  SetText("");

  SmallFontTest = new TLabel(this);
  // Only its font's point size is read (StartProg): the hidden label keeps
  // its empty bounds instead of measuring its text at 80 pixels.
  SmallFontTest->SetAutoSize(false);
  SmallFontTest->SetBounds(0, 0, 0, 0);
  SmallFontTest->Font()->SetHeight(-80);
  SmallFontTest->SetText("W");
  SmallFontTest->Hide();

  Timer1 = new TTimer(this);
  Timer1->SetInterval(1000);
  // The timer's own state starts with the window.
  TimerState = TTimerState{};
  Timer1->OnTimer = [this](TObject* Sender) { Timer1Timer(Sender); };

  BuildMainMenu();
  BuildControls();
  WireSwitches();
  WireMonthView();
  WireKeys();
  BuildWatchMenus();
  WireMenuCommands();
  WireDragDrop();
  BuildDayPopup();
  WirePhonePane();
  WireMemoPane();
  WirePrinting();
  SetKeyPreview(true);

  TrayIconMenu = new TPopupMenu(this);
  TrayIconMenu->OnPopup = [this](TObject* Sender) { TrayIconMenuPopup(Sender); };
  for (TMenuItem** item : {&iconRestore, &iconTabulator, &iconExitMenu, &IconExit}) {
    *item = new TMenuItem(this);
    (*item)->OnClick = [this](TObject* Sender) { TrayIconMenuClick(Sender); };
    TrayIconMenu->Items()->Add(*item);
  }

  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
  OnActivate = [this](TObject* Sender) { FormActivate(Sender); };
  OnDeactivate = [this](TObject* Sender) { FormDeactivate(Sender); };
  OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
  OnResize = [this](TObject*) {
    if (MainScreenPainted) MonthScreenImage->SetBounds(0, 0, ClientWidth(), ClientHeight());
  };
}

void TMonthScreen::StartLayout(int mode) {
  if (mode == 1) SetBounds(1, 1, platform::kDesignWidth, platform::kDesignHeight);
  TBounds w{Left(), Top(), Width(), Height()};
  const platform::TRect area = platform::Screen()->WorkAreaRect();
  InitWindowLayout(mode, w, platform::Screen()->Width(), platform::Screen()->Height(),
                   {area.Left, area.Top, area.Width(), area.Height()});
  SetBounds(w.Left, w.Top, w.Width, w.Height);
}

void TMonthScreen::FormCreate(platform::TObject*) {
  StartProg();
  // Whether the desktop has a tray is asked of its services and of the
  // display, which takes a few milliseconds: a start in the tray or
  // minimised needs the answer before the window shows; otherwise the icon
  // is added as soon as the window's first picture is on the screen.
  if (Switches.StartInTray || Switches.StartMinimized)
    AddTrayIcon();
  else
    platform::AfterFirstPaint(this, [this] { AddTrayIcon(); });
  Timer1->SetInterval((int(MainConfig.TimerSecondsLess1) + 1) * 1000);
}

void TMonthScreen::StartProg() {
  // The font scale of this screen.
  const int points = SmallFontTest->Font()->Size();
  Switches.SmallFonts = points == 60;
  ScreenFontScale = points / 60.0;
  MainScreenPainted = false;
  WriteRefusalStopsProgram = true;  // until the window has shown
  StartLayout(1);
  // The lock waits of the start flash their notices.
  InstallFlashNotice();

  // The start-up's services of the event engine.
  if (!StartupServices.BuildRecurTable) StartupServices.BuildRecurTable = [] { (void)BuildRecurTable(); };  // reported as it is built
  if (!StartupServices.UpdateAlarmList) StartupServices.UpdateAlarmList = &UpdateAlarmList;

  ProgramStartup();

  CompactModeBefore = Switches.CompactMode;
  if (Switches.DefaultPrinterIndex != -99) platform::Printer()->SetPrinterIndex(Switches.DefaultPrinterIndex);
  StartLayout(2);
  if (State.FatalStop) return;
  ComputeScaleFactors({Left(), Top(), Width(), Height()}, TWinState(WindowState()),
                      platform::Screen()->Width(), platform::Screen()->Height());

  std::string title = Paths.ProgramTitle.str();
  if (!Paths.TitleSuffix.empty()) title += " " + Paths.TitleSuffix.str();
  platform::Application()->SetTitle(title);
  const std::string help = platform::FindFileNoCase(Paths.ProgramDir.view(), kHelpFolderName);
  if (!help.empty() && platform::DirectoryExists(help)) {
    platform::Application()->SetHelpFile(help);
    platform::SetHelpDirectory(help);
  }
  platform::Application()->SetHintHidePause(5000);
  const std::string icon = platform::FindFileNoCase(Paths.ProgramDir.view(), kIconFileName);
  if (icon.empty() || !LoadIcon(icon)) {
    const std::string name = icon.empty() ? platform::JoinPath(Paths.ProgramDir.view(), kIconFileName) : icon;
    ShowExceptionError(std::runtime_error("Cannot read the icon file " + name + "."), "\"EMSICO\"");
  }
  SetText(title);
  SetMenuCaptions();
  ShowToolPictures();
  SetColor(PersonalConfig.BackColor);
  PersonalConfig.FreeTimeMode = 0;
  try {
    if (StartupServices.CloseSplash) StartupServices.CloseSplash();
  } catch (...) {
    // The notice is gone or going; the start goes on.
  }
  SplashShowing = false;
}

void TMonthScreen::FormShow(platform::TObject*) {
  SetAutoScroll(false);
  if (!State.FatalStop) {
    SetLogFileNames(State.SelectedDay);
    SelectCalendarFiles();
  }
  LucidaConsoleInstalled = false;
  for (const std::string& font : platform::Screen()->Fonts())
    if (UpperCaseStr(font) == "LUCIDA CONSOLE") LucidaConsoleInstalled = true;
  ForceMemoPane = false;
  MonthMapWriting = true;
  KeepSmallCalendars = false;
  // The first painting ends the start.
  ResetCellMap();
  PaintMonth();
  if (Switches.StartMinimized) {
    SetWindowState(platform::wsMinimized);
    Switches.StartMinimized = false;
  }
}

void TMonthScreen::Timer1Timer(platform::TObject*) {
  if (State.FatalStop && MainScreenPainted) {
    Close();
    return;
  }
  TrackTick();
  TimerClock();
  // A tick that comes while a window opened by an earlier tick is showing
  // (the office board, the alarm, the configuration editor, an event a
  // notice named, a box of the day's roll-over) follows the window and the
  // clock only: no command, notice, import or flashing starts over that
  // window. A due alarm still rings over the office board.
  if (TimerState.TickDepth > 0) {
    if (TimerState.BoardFromTimer) TimerFirstRunOrAlarm();
    return;
  }
  ++TimerState.TickDepth;
  struct TickEnd {
    ~TickEnd() { --TimerState.TickDepth; }
  } tickEnd;
  TimerRollOver();
  TimerQueuedCommand();
  TimerSignalFile();
  TimerNoticeFile();
  TimerFirstRunOrAlarm();
  TimerCardImport();
  TimerSync();
  TimerEventImport();
  TimerStartMacro();
  if (MainScreenPainted && Switches.BoardSignInAsk && MainWindowLinks.BoardSignInAtStart)
    MainWindowLinks.BoardSignInAtStart();
  if (State.LockSweepDue) {
    State.LockSweepDue = false;
    SweepStaleLocks();
  }
  // What a drive that went away left undone: this station's own lock files
  // that could not be removed, and postings of stored items. Notices to
  // colleagues whose file was busy or could not be written wait here too:
  // without a later round of notices of this user they would never be left.
  (void)RemoveOwnLocksLeftBehind();
  if (PostingsWaiting() > 0) (void)MakeWaitingPostings(true);
  if (PendingNoticeCount() > 0) (void)FlushPendingNotices();
  TimerCalculatorTotal();
  TimerTrayFlash();
}

void TMonthScreen::TrackTick() {
  if (WindowState() == platform::wsMinimized) return;
  const TTrackResult r =
      TrackWindow({Left(), Top(), Width(), Height()}, TWinState(WindowState()), platform::Screen()->Width(),
                  platform::Screen()->Height(), MainScreenPainted, platform::Application()->Active());
  if (!r.Applied) return;
  if (r.Bounds != TBounds{Left(), Top(), Width(), Height()})
    SetBounds(r.Bounds.Left, r.Bounds.Top, r.Bounds.Width, r.Bounds.Height);
  if (r.FullMenus) {
    for (const char* name : {"MainMenuFile", "MainMenuEdit", "MainMenuSearch", "MainMenuView", "MainMenuProj",
                             "MainMenuInterOffice", "MainMenuTools", "MainMenuHelp"})
      MenuItem(name)->SetVisible(true);
    // The compact window's own buttons go; the ones it hid that the
    // painting's rules do not show again come back (the painting hides
    // the small-calendar button again where the date buttons are off).
    leftBtn->Hide();
    ExitBtn->Hide();
    smClndrBtn->Show();
    CalcBtn->Show();
  }
  if (r.Repaint) {
    ResetCellMap();
    PaintMonth();
  }
  if (r.WriteConfig) WritePersonalConfig();
}

void TMonthScreen::MainMenuExitClick(platform::TObject*) {
  const std::string question = calvenor::GetText(762) + " " + Paths.ProgramTitle.str() + "?";
  const int answer = ShowDialog(question, 3, calvenor::GetText(407), calvenor::GetText(408), {}, 2);
  if (answer != 1) return;
  SaveMemo();
  Close();
}

void TMonthScreen::FormClose(platform::TObject*, platform::TCloseAction& Action) {
  // Postings and new items the drive did not take are tried once more; what
  // is still left is named, and the user may keep working. Meanwhile the
  // timer's ticks make none of them over the question.
  bool mayClose = true;
  {
    ++TimerState.TickDepth;
    struct TickEnd {
      ~TickEnd() { --TimerState.TickDepth; }
    } tickEnd;
    mayClose = UnstoredWorkAllowsClose(!noQuestions_);
  }
  if (!mayClose) {
    Action = platform::caNone;
    return;
  }
  closed_ = true;
  SaveMemo();
  if (!State.FatalStop && State.InSecondDataDir && !Paths.RemoteDir.empty()) {
    const bool copy =
        Switches.CopyMainOnExit ||
        (!noQuestions_ &&
         ShowDialog(calvenor::GetText(1545), 3, calvenor::GetText(407), calvenor::GetText(408), {}, 1) == 1);
    if (copy) FileCopyMainClick(nullptr);
  }
  if (Switches.OutmarkAllOnExit && MainWindowLinks.OutmarkOnExit)
    MainWindowLinks.OutmarkOnExit(State.CurrentUserSlot);
}

void TMonthScreen::CloseWithoutQuestions() {
  if (closed_) return;
  noQuestions_ = true;
  Close();
}

void TMonthScreen::FileCopyMainClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  // What was changed on the copy while the office's directory was out of
  // reach is merged first: the copy written over it would lose it. The merge
  // takes its own locks, before the copy takes its.
  if (State.InSecondDataDir && MainWindowLinks.MergeSecondDataDir) MainWindowLinks.MergeSecondDataDir();
  {
    ScopedLocks locks;
    bool held = true;
    for (const std::string_view name : kCopyLocks)
      if (!locks.Take(name, "MSFC !!")) {
        held = false;
        break;
      }
    if (held && MainWindowLinks.CopyToSecondDataDir) {
      for (const std::string& name : MainDatabaseFiles(State.SelectedDay, State.CurrentUserInitials.view()))
        MainWindowLinks.CopyToSecondDataDir(name);
      if (Switches.CopyToSecondDir) {
        std::vector<std::string> notes;
        const platform::IoStatus listed = platform::ListFiles(Paths.NoteDir.view(), "*.DA*", notes);
        if (!listed.ok()) WriteTraceLine("Copy to the second data directory failed: notes: " + listed.Describe());
        for (const std::string& note : notes) MainWindowLinks.CopyToSecondDataDir("PROJNOTE/" + note);
      }
    }
  }
  // While the window closes it is not painted again.
  if (!closed_) {
    ResetCellMap();
    PaintMonth();
  }
}

platform::IoStatus CopyFileToSecondDataDir(std::string_view fileName) {
  std::string_view sub;
  std::string_view base = fileName;
  if (const size_t slash = fileName.find('/'); slash != std::string_view::npos) {
    sub = fileName.substr(0, slash);
    base = fileName.substr(slash + 1);
  }
  std::string fromDir(Paths.DataDir.view());
  std::string toDir(Paths.RemoteDir.view());
  if (toDir.empty()) return {};
  if (!sub.empty()) {
    fromDir = platform::DataFilePath(fromDir, sub);
    toDir = platform::DataFilePath(toDir, sub);
    // A folder that cannot be made fails the copy below, which is traced.
    if (!platform::DirectoryExists(toDir)) (void)platform::MakeDirectory(toDir);
  }
  const std::string from = platform::FindFileNoCase(fromDir, base);
  if (from.empty()) return {};
  const platform::IoStatus st = platform::CopyFileAtomic(from, platform::DataFilePath(toDir, base));
  if (!st.ok()) WriteTraceLine("Copy to the second data directory failed: " + from + ": " + st.Describe());
  return st;
}

void TMonthScreen::FormDestroy(platform::TObject*) {
  RemoveTrayIcon();
  FreeSchedEdit();
  if (StartupServices.CloseSplash) StartupServices.CloseSplash();
  SplashShowing = false;
  if (MonthScreen == this) MonthScreen = nullptr;
}

void TMonthScreen::LoadMemo(std::string_view memoPath) {
  // An edit the user has not saved stays in the pane: a repaint (the timer
  // repaints after a roll-over, an import or a resize) must not discard it.
  if (Memo->Modified()) return;
  Memo->Clear();
  const std::string path(memoPath);
  if (path.empty() || !platform::FileExists(path)) {
    Memo->SetText(calvenor::GetText(570));
    Memo->SetModified(false);
    return;
  }
  std::string content;
  const platform::IoStatus st = platform::ReadWholeFile(path, content);
  if (!st.ok()) {
    ShowExceptionError(std::runtime_error("Cannot read " + path + ": " + st.Describe()), "\"EMSMMO1\"");
    return;
  }
  Memo->Lines()->SetText(content);
  Memo->SetModified(false);
}

void TMonthScreen::SaveMemo() {
  const std::string path(Paths.MemoPath.view());
  if (path.empty()) return;
  const auto write = [&] {
    std::string content;
    for (int i = 0; i < Memo->Lines()->Count(); ++i) content += Memo->Lines()->Strings(i) + "\r\n";
    const platform::IoStatus st = platform::ReplaceFile(path, content);
    if (!st.ok()) {
      ShowExceptionError(std::runtime_error("Cannot write " + path + ": " + st.Describe()), "\"EMSMMO2\"");
      return;
    }
    Memo->SetModified(false);
  };
  // An end request from outside asks nothing: the edit is saved.
  if (!Memo->Modified() || MemoExitDone || State.CompactMode || noQuestions_) {
    write();
    return;
  }
  using calvenor::GetText;
  if (ShowDialog(GetText(1888), 3, GetText(407), GetText(408), {}, 1) == 1) {
    write();
    return;
  }
  if (!platform::FileExists(path)) return;
  Beep();
  if (ShowDialog(GetText(782), 3, GetText(407), GetText(408), {}, 1) == 1) {
    Memo->SetModified(false);
    Memo->Clear();
    std::string content;
    const platform::IoStatus st = platform::ReadWholeFile(path, content);
    if (!st.ok())
      ShowExceptionError(std::runtime_error("Cannot read " + path + ": " + st.Describe()), "\"EMSMMO3\"");
    else
      Memo->Lines()->SetText(content);
    Memo->SetModified(false);
  }
}

void TMonthScreen::FormActivate(platform::TObject*) { platform::Application()->BringToFront(); }

void TMonthScreen::FormDeactivate(platform::TObject*) {
  if (iconTabulator->Enabled() && Switches.TrayIconOn && Switches.StartInTray) platform::Application()->Minimize();
}

void TMonthScreen::FormKeyDown(platform::TObject*, uint16_t& Key, platform::TShiftState Shift) {
  using namespace platform;
  if (!Shift.Contains(ssCtrl) || (Key != VK_F10 && Key != VK_F12)) return;
  // Ctrl+Alt and Ctrl+Shift: the desktop takes Ctrl+Alt+F-keys for its
  // consoles, so the Shift form reaches the same command.
  if (Shift.Contains(ssAlt) == Shift.Contains(ssShift)) return;
  if (Key == VK_F10) {
    if (!Paths.RemoteDir.empty()) {
      Switches.ReindexAfterSync = true;
      Switches.SyncSecondDirPending = true;
    }
  } else {
    Screen()->SetCursor(crHourGlass);
    TBackupReport report;
    const BackupRun run = BackupAllFiles('a', 'c', &report);
    Screen()->SetCursor(crDefault);
    // Done only when every copy was made; a run given up says nothing more.
    if (BackupFailed(run))
      ShowDialog(calvenor::GetText(3099) + BackupFailureText(report), 0, calvenor::GetText(29), {}, {}, 1);
    else if (run != BackupRun::kLockBusy)
      ShowDialog(calvenor::GetText(1863), 3, calvenor::GetText(29), {}, {}, 1);
  }
  Key = 0;
}

void ShowOpenScreensNotice() {
  using calvenor::GetText;
  std::string text;
  if (EditorOpener.OpenScreens != 0) text = GetText(1984) + std::to_string(EditorOpener.OpenScreens) + ":  ";
  text += GetText(1884) + GetText(1885);
  ShowDialog(text, 0, "", "", GetText(29), 3);
}

void RunGuarded(const std::function<void()>& show) {
  try {
    show();
  } catch (const std::exception& e) {
    if (UpperCaseStr(e.what()).find(calvenor::GetText(1886)) != std::string::npos) ShowOpenScreensNotice();
  } catch (...) {
    // Any other error is dropped; the window goes on.
  }
}

// ---------------------------------------------------------------------------
// The program body

bool ClaimSingleStart(platform::SingleInstance& instance, std::string_view dir) {
  if (instance.Claim(dir)) return true;
  platform::MessageDlg("Calvenor is already running.", platform::mtWarning, platform::mbOK);
  return false;
}

void CreateProgramWindows() {
  platform::Application()->SetHintPause(1);
  MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
  MonthScreen->Show();
  platform::SetEndRequestHandler([] {
    if (MonthScreen != nullptr) MonthScreen->CloseWithoutQuestions();
  });
  // The flash notice (at a lock wait's first flash), the event editor, the
  // alarm window, the pop-up message, the Hunt dialog, the card screen and
  // the office board are made when first used (the editor through
  // EnsureSchedEdit, and then kept), so the main window shows without
  // waiting for forms the user has not asked for.
}

void Place(platform::TControl* c, const TBounds& b) { c->SetBounds(b.Left, b.Top, b.Width, b.Height); }

}  // namespace calvenor
