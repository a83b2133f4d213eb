#include "admin/configeditor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/board.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/password.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/recordscan.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "core/typeletters.h"
#include "core/usehtmlhelp.h"
#include "events/schdedit.h"
#include "office/citytime.h"
#include "platform/files.h"
#include "platform/formparts.h"
#include "platform/keys.h"
#include "platform/pwhash.h"

namespace calvenor {

// The configuration editor's bit in the open windows of the main window.
constexpr int kConfigOpenScreenBit = 64;

namespace {

using namespace platform;

constexpr int kEmployeeRows = 51;  // heading + 50 slots
constexpr int kGroupRows = 21;     // heading + 20 groups
constexpr int kTermRows = 13;

// The employees and the employee groups stand one above the other across
// the right-hand column, each whole: the employees' grid shows its rate
// columns (and the ledger column of a network) without covering the groups.
constexpr int kEmpBoxWidth = 542, kEmpGridWidth = 534;
constexpr int kTermBoxShort = 65, kTermGridShort = 47;

const int kTermLabels[kTermRows] = {139, 140, 141, 142, 143, 1296, 1297, 1298, 1299, 1300, 1301, 1302, 1303};

std::string Trim(std::string_view s) { return TrimStr(s); }

std::string MoneyText(double v) { return v == 0 ? std::string() : TrimStr(FormatReal(2, v)); }

void Warn(const std::string& text) { ShowDialog(text, 2, calvenor::GetText(29), {}, {}, 1); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool WholeNumber(std::string_view text, int& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  value = std::atoi(std::string(text).c_str());
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Routines

bool SharedSettingsRight(std::string_view storedMainUser, std::string_view currentUser, bool remoteDirNamed,
                         bool inSecondDataDir) {
  if (storedMainUser.empty() || storedMainUser == currentUser) return true;
  return remoteDirNamed && !inSecondDataDir;
}

bool MainUserChangeRight(std::string_view storedMainUser, std::string_view currentUser) {
  return storedMainUser.empty() || storedMainUser == currentUser;
}

double ParseLatLong(std::string_view text) {
  text = text.substr(0, 12);
  if (text.size() < 2 || text[0] == '0' || text[1] != ':') return 0;
  const double sign = (text[0] == 'E' || text[0] == 'S') ? -1 : 1;
  std::string_view rest = text.substr(2);
  double parts[3] = {0, 0, 0};
  for (int i = 0; i < 3 && !rest.empty(); ++i) {
    const size_t colon = rest.find(':');
    const std::string field = Trim(rest.substr(0, std::min<size_t>(colon, 4)));
    int v = 0;
    if (WholeNumber(field, v)) parts[i] = v;
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return sign * (parts[0] + parts[1] / 60 + parts[2] / 3600);
}

std::array<std::string, 15> ParseGroupMembers(std::string_view text, bool& overflow) {
  std::array<std::string, 15> members;
  overflow = false;
  const std::string s = RemoveSpaces(UpperCaseStr(text));
  size_t slot = 0;
  for (char c : s) {
    const bool part = IsDigit(c) || (c >= 'A' && c <= 'Z');
    if (!part) {
      ++slot;
      continue;
    }
    if (slot >= members.size()) {
      overflow = true;
      continue;
    }
    if (members[slot].size() < 3) members[slot] += c;
  }
  return members;
}

std::string JoinGroupMembers(const std::array<ShortString<3>, 15>& members) {
  std::string text;
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i].empty()) continue;
    if (i > 0) text += ",";
    text += members[i].str();
  }
  return text;
}

std::string AlarmBeepsText(int16_t beeps, std::string_view sound) {
  if (!sound.empty()) return std::string(sound) + (beeps > 1 ? " /" + std::to_string(beeps) : std::string());
  return std::to_string(beeps);
}

TAlarmBeepsEntry ParseAlarmBeeps(std::string_view typed) {
  TAlarmBeepsEntry e;
  const std::string text = Trim(typed);
  if (text.empty()) {
    e.Blank = true;
    e.Beeps = 5;
    return e;
  }
  int n = 0;
  if (IsDigit(text[0]) && IsNumberText(text, true) && WholeNumber(text, n)) {
    e.Count = true;
    e.Beeps = n;
    return e;
  }
  // "<file> /<count>": the count follows the last "/" (the file's own path
  // has slashes of its own); without a count there the text is the file.
  e.Beeps = 1;
  e.SoundFile = text;
  const size_t slash = text.rfind('/');
  if (slash != std::string::npos && slash + 1 < text.size()) {
    const std::string count = Trim(text.substr(slash + 1, 3));
    if (count.size() <= 2 && IsNumberText(count, false) && WholeNumber(count, n)) {
      e.Beeps = n;
      e.SoundFile = Trim(text.substr(0, slash));
    }
  }
  e.SoundFile = e.SoundFile.substr(0, 40);
  return e;
}

int CheckTypeNames(const std::array<std::string, 3>& names, const std::array<std::string, 5>& fixedNames) {
  for (const std::string& n : names)
    if (Trim(n).empty()) return 1981;
  for (size_t j = 0; j < 3; ++j) {
    for (size_t k = 0; k < 3; ++k)
      if (j != k && names[j][0] == names[k][0]) return 150;
    for (const std::string& f : fixedNames)
      if (!f.empty() && names[j][0] == f[0]) return 150;
  }
  return 0;
}

bool RebuildLocateFiles() {
  if (!State.OnNetwork || State.CurrentUserInitials.view() != MainConfig.MainUserInitials.view()) return true;
  const std::string dir = Paths.DataDir.str();
  const TBoardFiles files = BoardFiles(TBoardKind::kInOut);
  const std::string notSignedIn = calvenor::GetText(1445);
  bool ok = true;
  {
    ScopedLocks locks;
    if (locks.Take(kInOutBoardLock, "CURL !!")) {
      // The old board read whole (a few dozen records).
      std::vector<TBoardRecord> old;
      std::vector<TBoardIndexRecord> oldIndex;
      RecordScan daf, dai;
      if (platform::FileExists(files.Daf) && daf.Open(files.Daf, TBoardRecord::kSize).ok()) {
        for (int64_t n = 0; n < daf.Count(); ++n) {
          const uint8_t* p = daf.Record(n);
          if (p == nullptr) break;
          old.push_back(DecodeRecord<TBoardRecord>(p));
        }
      }
      if (platform::FileExists(files.Dai) && dai.Open(files.Dai, TBoardIndexRecord::kSize).ok()) {
        for (int64_t n = 0; n < dai.Count(); ++n) {
          const uint8_t* p = dai.Record(n);
          if (p == nullptr) break;
          oldIndex.push_back(DecodeRecord<TBoardIndexRecord>(p));
        }
      }
      std::string newDaf, newDai;
      for (int slot = 0; slot <= 50; ++slot) {
        const std::string initials = slot == 0 ? std::string() : MainConfig.EmployeeInitials[size_t(slot - 1)].str();
        int taken = -1;
        if (slot == 0) {
          if (!old.empty()) taken = 0;
        } else if (!initials.empty()) {
          for (size_t n = 0; n < old.size(); ++n)
            if (old[n].Initials.view() == initials) {
              taken = int(n);
              break;
            }
        }
        TBoardRecord rec;
        uint8_t flags = 0;
        if (taken >= 0) {
          rec = old[size_t(taken)];
          const bool notIn = size_t(taken) < oldIndex.size() && (oldIndex[size_t(taken)].Flags & kBoardFlagNotSignedIn);
          flags = rec.Status;
          if (notIn) flags = uint8_t(flags + kBoardFlagNotSignedIn);
        } else {
          // A new employee is in and has not signed in today.
          rec = TBoardRecord{};
          rec.Initials = initials;
          rec.Status = kBoardFlagIn;
          flags = uint8_t(rec.Status + kBoardFlagNotSignedIn);
        }
        // The not-signed-in mark rides on the index flag; the record keeps
        // no trace of it.
        if (rec.Text.view() == notSignedIn) rec.Text.clear();
        TBoardIndexRecord entry;
        entry.Day = rec.ReturnDay;
        entry.Flags = flags;
        const auto recBytes = EncodeRecord(rec);
        const auto entryBytes = EncodeRecord(entry);
        newDaf.append(reinterpret_cast<const char*>(recBytes.data()), recBytes.size());
        newDai.append(reinterpret_cast<const char*>(entryBytes.data()), entryBytes.size());
      }
      // Both new files are complete on disk before either replaces its old
      // one; a failure leaves the old pair as it was.
      const std::string tempDaf = platform::JoinPath(dir, "TEMPLOC.DAF");
      const std::string tempDai = platform::JoinPath(dir, "TEMPLOC.DAI");
      IoStatus s = platform::ReplaceFile(tempDaf, newDaf);
      if (s.ok()) s = platform::ReplaceFile(tempDai, newDai);
      if (s.ok()) s = platform::RenameFile(tempDai, files.Dai);
      if (s.ok()) s = platform::RenameFile(tempDaf, files.Daf);
      if (!s.ok()) {
        ReportIOError(s, "CURL");
        static_cast<void>(platform::DeleteFile(tempDaf));
        static_cast<void>(platform::DeleteFile(tempDai));
        ok = false;
      }
    }
  }
  static_cast<void>(platform::MakeWritable(files.Daf));
  static_cast<void>(platform::MakeWritable(files.Dai));
  for (const auto& initials : MainConfig.EmployeeInitials) {
    if (initials.empty() || initials.view() == MainConfig.MainUserInitials.view()) continue;
    if (!platform::IsSafeNamePart(initials.view())) continue;
    const IoStatus s = platform::ReplaceFile(platform::JoinPath(dir, "EMP" + UpperCaseStr(initials.view())), "1");
    if (!s.ok()) ReportIOError(s, "CUEMP");
  }
  return ok;
}

// ---------------------------------------------------------------------------
// The main user's password

namespace {

// The main user's personal record: the user's own when he is the main
// user, else read from the data directory. False when it cannot be read.
bool MainUserRecord(TPersonalConfig& rec) {
  if (State.CurrentUserInitials.view() == StoredMainUserInitials.view()) {
    rec = PersonalConfig;
    return true;
  }
  if (!platform::IsSafeNamePart(StoredMainUserInitials.view())) return false;
  const std::string path =
      platform::DataFilePath(Paths.DataDir.view(), "CFG" + UpperCaseStr(StoredMainUserInitials.view()) + ".DAF");
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes, TPersonalConfig::kSize).ok() || bytes.size() < TPersonalConfig::kSize)
    return false;
  DecodeRecord(reinterpret_cast<const uint8_t*>(bytes.data()), rec);
  return true;
}

std::string HashOf(const TPersonalConfig& rec) {
  const uint8_t* run = rec.Reserved446.data.data();
  const size_t n = run[0];
  if (n == 0 || n >= kPasswordHashBytes) return {};
  return std::string(reinterpret_cast<const char*>(run + 1), n);
}

}  // namespace

bool MainUserPasswordSet() {
  if (StoredMainUserInitials.empty()) return false;
  TPersonalConfig rec;
  if (!MainUserRecord(rec)) return false;
  return !HashOf(rec).empty() || !rec.Password.empty();
}

bool MainUserPasswordMatches(std::string_view entry) {
  if (State.CurrentUserInitials.view() == StoredMainUserInitials.view()) return CheckPassword(entry);
  TPersonalConfig rec;
  if (!MainUserRecord(rec)) return false;
  const std::string hash = HashOf(rec);
  if (!hash.empty()) return platform::VerifyPassword(hash, entry);
  return !rec.Password.empty() && ScrambleText(rec.Password.view(), 255) == UpperCaseStr(entry);
}

TMainUserPasswordDlg::TMainUserPasswordDlg(TComponent* AOwner) : TForm(AOwner) {
  SetName("MainUserPasswordDlg");
  SetBorderStyle(bsDialog);
  SetClientWidth(320);
  SetClientHeight(110);
  SetCaption(Paths.ProgramTitle.empty() ? std::string(kProgramTitle) : Paths.ProgramTitle.str());
  PromptLabel = new TLabel(this);
  PromptLabel->SetParent(this);
  PromptLabel->SetBounds(12, 10, 296, 20);
  PromptLabel->SetCaption(calvenor::GetText(2280));
  PasWrd = new TEdit(this);
  PasWrd->SetParent(this);
  PasWrd->SetBounds(12, 36, 296, 24);
  PasWrd->SetPasswordChar('*');
  OKbtn = new TButton(this);
  OKbtn->SetParent(this);
  OKbtn->SetBounds(64, 72, 90, 28);
  OKbtn->SetCaption(calvenor::GetText(74));
  OKbtn->SetDefault(true);
  OKbtn->OnClick = [this](TObject*) { SetModalResult(mrOk); };
  CancelBtn = new TButton(this);
  CancelBtn->SetParent(this);
  CancelBtn->SetBounds(166, 72, 90, 28);
  CancelBtn->SetCaption(calvenor::GetText(344));
  CancelBtn->SetCancel(true);
  CancelBtn->OnClick = [this](TObject*) { SetModalResult(mrCancel); };
  OnShow = [this](TObject*) { PasWrd->SetFocus(); };
}

// ---------------------------------------------------------------------------
// The window

TCustom::TCustom(TComponent* AOwner) : TForm(AOwner) {
  SetName("Custom");
  SetBorderStyle(bsDialog);
  SetClientWidth(944);
  SetClientHeight(560);

  // The heights of this form's check boxes, radio buttons, labels and boxes.
  auto box = [this](TWinControl* parent, int l, int t, int w, int h) {
    return NewControl<TGroupBox>(this, parent, "", l, t, w, h);
  };
  auto check = [this](TWinControl* parent, int l, int t, int w) {
    return NewControl<TCheckBox>(this, parent, "", l, t, w, 20);
  };
  auto radio = [this](TWinControl* parent, int l, int t, int w) {
    return NewControl<TRadioButton>(this, parent, "", l, t, w, 20);
  };
  auto label = [this](TWinControl* parent, int l, int t, int w) {
    return NewControl<TLabel>(this, parent, "", l, t, w, 18);
  };
  auto edit = [this](TWinControl* parent, int l, int t, int w) {
    return NewControl<TEdit>(this, parent, "", l, t, w, 22);
  };
  auto masked = [this](TWinControl* parent, int l, int t, int w, const std::string& mask) {
    auto* e = NewControl<TMaskEdit>(this, parent, "", l, t, w, 22);
    e->SetEditMask(mask);
    return e;
  };

  MenuBar = new TMainMenu(this);
  menuEdit = new TMenuItem(this);
  MenuBar->Items()->Add(menuEdit);
  MenuEditInsert = new TMenuItem(this);
  MenuEditDelete = new TMenuItem(this);
  menuEdit->Add(MenuEditInsert);
  menuEdit->Add(MenuEditDelete);
  menuHelp = new TMenuItem(this);
  MenuBar->Items()->Add(menuHelp);
  SetMenu(MenuBar);
  MenuEditInsert->OnClick = [this](TObject* s) { MenuEditInsertClick(s); };
  MenuEditDelete->OnClick = [this](TObject* s) { MenuEditDeleteClick(s); };
  menuHelp->OnClick = [this](TObject* s) { HelpQuickHelpClick(s); };

  // First column: times, week, alarms, work day, partition.
  TimeDateBox = box(this, 8, 4, 170, 62);
  NonEuroTm = radio(TimeDateBox, 10, 16, 150);
  EuroTm = radio(TimeDateBox, 10, 36, 150);
  FirstWeekDayBox = box(this, 8, 70, 170, 62);
  SundayBtn = radio(FirstWeekDayBox, 10, 16, 150);
  MondayBtn = radio(FirstWeekDayBox, 10, 36, 150);
  PromptForBox = box(this, 8, 136, 170, 62);
  AlarmCheckBox = check(PromptForBox, 10, 16, 150);
  Reminders = check(PromptForBox, 10, 36, 150);
  AlarmBox = box(this, 8, 202, 170, 128);
  MaxBeepsLabel = label(AlarmBox, 10, 16, 150);
  MaxBeeps = edit(AlarmBox, 10, 34, 150);
  AlrmIntvlLabel = label(AlarmBox, 10, 60, 110);
  AlrmIntvl = masked(AlarmBox, 126, 58, 34, "99;1; ");
  ReAlrmIntvlLabel = label(AlarmBox, 10, 90, 110);
  ReAlrmIntvl = masked(AlarmBox, 126, 88, 34, "99;1; ");
  WorkDayBox = box(this, 8, 334, 170, 76);
  WorkDayBegin = label(WorkDayBox, 10, 20, 70);
  WorkDayBeginTime = edit(WorkDayBox, 84, 18, 76);
  WorkDayEnd = label(WorkDayBox, 10, 48, 70);
  WorkDayEndTime = edit(WorkDayBox, 84, 46, 76);
  PartitionCheckBox = check(this, 12, 416, 166);
  PartitionBox = box(this, 8, 438, 170, 48);
  PartitionLabel = label(PartitionBox, 10, 20, 110);
  PartitionInterval = masked(PartitionBox, 126, 18, 34, "##;1; ");

  // Second column: holidays, sun times, display options, bookkeeping.
  ReligiousDateBox = box(this, 186, 4, 200, 120);
  Muslim = check(ReligiousDateBox, 10, 16, 180);
  Jewish = check(ReligiousDateBox, 10, 36, 180);
  Christian = check(ReligiousDateBox, 10, 56, 180);
  ChristmasEaster = check(ReligiousDateBox, 10, 76, 180);
  ReportRelig = check(ReligiousDateBox, 10, 96, 180);
  RiseSetCheckBox = check(this, 190, 128, 196);
  latlongbox = box(this, 186, 150, 200, 64);
  latLabel = label(latlongbox, 10, 16, 80);
  latitude = masked(latlongbox, 96, 14, 96, "l:99:99:99;1; ");
  longLabel = label(latlongbox, 10, 40, 80);
  Longitude = masked(latlongbox, 96, 38, 96, "l:999:99:99;1; ");
  RiseSetCheckBox->SetName("RiseSetCheckBox");
  latitude->SetName("latitude");
  Longitude->SetName("Longitude");
  JulianDateCheckBox = check(this, 190, 218, 196);
  JulianWeekCheckBox = check(this, 190, 238, 196);
  AutoDetailCheckBox = check(this, 190, 258, 196);
  PasswordCheckBox = check(this, 190, 278, 196);
  SquaresBox = box(this, 186, 300, 200, 76);
  NothingBtn = radio(SquaresBox, 10, 12, 180);
  AllocatedTimeBtn = radio(SquaresBox, 10, 32, 180);
  PicsBtn = radio(SquaresBox, 10, 52, 180);
  BookKeepingBox = box(this, 186, 380, 200, 154);
  AutoUpdateGL = check(BookKeepingBox, 10, 16, 184);
  DoubleEntry = check(BookKeepingBox, 10, 36, 184);
  IntFreeLbl = label(BookKeepingBox, 10, 62, 120);
  IntFree = edit(BookKeepingBox, 140, 60, 50);
  TaxLbl = label(BookKeepingBox, 10, 90, 120);
  Tax = edit(BookKeepingBox, 140, 88, 50);
  ChrgTimeIntvlLabel = label(BookKeepingBox, 10, 118, 70);
  ChrgTimeIntvl1 = edit(BookKeepingBox, 84, 116, 50);
  ChrgTimeIntvl2 = edit(BookKeepingBox, 140, 116, 50);

  // Third column: the shared tables and the network.
  TermSubsBox = box(this, 394, 4, 542, kTermBoxShort);
  TermSubsGrid = new TStringGrid(this);
  TermSubsGrid->SetName("TermSubsGrid");
  TermSubsGrid->SetParent(TermSubsBox);
  TermSubsGrid->SetBounds(6, 16, 530, kTermGridShort);
  TermSubsGrid->SetColCount(2);
  TermSubsGrid->SetRowCount(kTermRows);
  TermSubsGrid->SetFixedRows(0);
  TermSubsGrid->SetFixedCols(1);
  TermSubsGrid->SetColWidths(0, 233);
  TermSubsGrid->SetColWidths(1, 270);
  TermSubsGrid->SetDefaultRowHeight(20);
  TermSubsGrid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing);

  EmpBox = box(this, 394, 74, kEmpBoxWidth, 150);
  EmpGrid = new TStringGrid(this);
  EmpGrid->SetName("EmpGrid");
  EmpGrid->SetParent(EmpBox);
  EmpGrid->SetBounds(4, 16, kEmpGridWidth, 128);
  EmpGrid->SetRowCount(kEmployeeRows);
  EmpGrid->SetColCount(8);
  EmpGrid->SetFixedRows(1);
  EmpGrid->SetFixedCols(0);
  EmpGrid->SetDefaultRowHeight(20);
  EmpGrid->SetColWidths(0, 50);
  EmpGrid->SetColWidths(1, 160);
  for (int c = 2; c < 8; ++c) EmpGrid->SetColWidths(c, 49);
  EmpGrid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing | goTabs);

  GrpBox = box(this, 394, 228, kEmpBoxWidth, 154);
  GrpGrid = new TStringGrid(this);
  GrpGrid->SetName("GrpGrid");
  GrpGrid->SetParent(GrpBox);
  GrpGrid->SetBounds(4, 16, kEmpGridWidth, 132);
  GrpGrid->SetRowCount(kGroupRows);
  GrpGrid->SetColCount(2);
  GrpGrid->SetFixedRows(1);
  GrpGrid->SetFixedCols(0);
  GrpGrid->SetDefaultRowHeight(20);
  GrpGrid->SetColWidths(0, 40);
  GrpGrid->SetColWidths(1, 470);
  GrpGrid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing | goTabs);

  MultiUserBox = box(this, 394, 388, 230, 82);
  MultiUserCheckBox = check(MultiUserBox, 10, 18, 210);
  MainUserLbl = label(MultiUserBox, 10, 48, 120);
  MainUserInitials = edit(MultiUserBox, 140, 46, 50);
  MainUserInitials->SetMaxLength(3);
  MultiUserCheckBox->SetName("MultiUserCheckBox");
  MainUserInitials->SetName("MainUserInitials");
  DragBox = box(this, 644, 388, 292, 104);
  DragDeadLn = check(DragBox, 10, 16, 224);
  DragRmndr = check(DragBox, 10, 36, 224);
  DragPlan = check(DragBox, 10, 56, 224);
  dragConfirm = check(DragBox, 10, 76, 224);

  OKbtn = new TButton(this);
  OKbtn->SetParent(this);
  OKbtn->SetBounds(736, 500, 96, 30);
  CancelBtn = new TButton(this);
  CancelBtn->SetParent(this);
  CancelBtn->SetBounds(840, 500, 96, 30);
  CancelBtn->SetCancel(true);
  MaxBeeps->SetMaxLength(40);
  IntFree->SetMaxLength(2);
  Tax->SetMaxLength(5);

  // Handlers.
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OKbtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  CancelBtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  NonEuroTm->OnClick = [this](TObject* s) { TmClick(s); };
  EuroTm->OnClick = [this](TObject* s) { TmClick(s); };
  EmpGrid->OnEnter = [this](TObject* s) { EmpGridEnter(s); };
  GrpGrid->OnEnter = [this](TObject* s) { EmpGridEnter(s); };
  EmpGrid->OnSelectCell = [this](TObject* s, int c, int r, bool& ok) { EmpGridSelectCell(s, c, r, ok); };
  EmpGrid->OnExit = [this](TObject* s) { EmpGridExit(s); };
  GrpGrid->OnExit = [this](TObject* s) { GrpGridExit(s); };
  EmpGrid->OnGetEditMask = [this](TObject*, int c, int r, std::string& v) {
    GridRow = int16_t(r);
    EmployeeGridActive = true;
    // Names keep their blanks, which a mask position does not take: the
    // name is cut to its 20 characters when it is stored.
    v = c == 0 ? "ccc;1; " : "";
  };
  EmpGrid->OnGetEditText = [this](TObject*, int, int r, std::string&) {
    GridRow = int16_t(r);
    EmployeeGridActive = true;
  };
  EmpGrid->OnSetEditText = [this](TObject*, int, int r, const std::string&) {
    GridRow = int16_t(r);
    EmployeeGridActive = true;
    MarkChange();
  };
  GrpGrid->OnGetEditMask = [](TObject*, int c, int, std::string& v) {
    v = c == 0 ? "ccc;1; " : "";
  };
  GrpGrid->OnGetEditText = [this](TObject*, int, int r, std::string&) {
    GridRow = int16_t(r);
    EmployeeGridActive = false;
  };
  GrpGrid->OnSetEditText = [this](TObject*, int, int r, const std::string&) {
    GridRow = int16_t(r);
    EmployeeGridActive = false;
    MarkChange();
  };
  GrpGrid->OnSelectCell = [this](TObject*, int, int r, bool&) {
    GridRow = int16_t(r);
    EmployeeGridActive = false;
  };
  // Terms ("To do") keep their blanks; they are cut to 15 when stored.
  TermSubsGrid->OnGetEditMask = [](TObject*, int, int, std::string& v) { v.clear(); };
  TermSubsGrid->OnEnter = [this](TObject* s) { TermSubsGridEnter(s); };
  TermSubsGrid->OnSelectCell = [this](TObject* s, int c, int r, bool& ok) { TermSubsGridSelectCell(s, c, r, ok); };
  TermSubsGrid->OnExit = [this](TObject* s) { TermSubsGridExit(s); };
  TermSubsGrid->OnSetEditText = [this](TObject* s, int c, int r, const std::string& v) {
    TermSubsGridSetEditText(s, c, r, v);
  };
  for (TEdit* e : {WorkDayBeginTime, WorkDayEndTime}) {
    e->OnEnter = [this](TObject* s) { WorkDayTimeEnter(s); };
    e->OnKeyPress = [this](TObject* s, char& k) { WorkDayKeyPress(s, k); };
    e->OnExit = [this](TObject* s) { WorkDayTimeExit(s); };
  }
  latlongbox->OnExit = [this](TObject* s) { latlongboxExit(s); };
  for (TEdit* e : {Tax, IntFree, ChrgTimeIntvl1, ChrgTimeIntvl2})
    e->OnExit = [this](TObject* s) { NumberFieldExit(s); };
  MultiUserCheckBox->OnEnter = [this](TObject* s) { MainUserInitialsEnter(s); };
  MainUserInitials->OnEnter = [this](TObject* s) { MainUserInitialsEnter(s); };
  for (TWinControl* c : std::initializer_list<TWinControl*>{AutoUpdateGL, DoubleEntry, Tax, IntFree})
    c->OnEnter = [this](TObject* s) { AutoUpdateGLEnter(s); };
  MultiUserCheckBox->OnClick = [this](TObject* s) { MultiUserCheckBoxClick(s); };
  RiseSetCheckBox->OnClick = [this](TObject* s) { RiseSetCheckBoxClick(s); };
  PartitionCheckBox->OnClick = [this](TObject* s) { PartitionCheckBoxClick(s); };
  AlarmCheckBox->OnClick = [this](TObject* s) { AlarmCheckBoxClick(s); };
  ReportRelig->OnClick = [this](TObject* s) { ReportReligClick(s); };
  for (TWinControl* c : std::initializer_list<TWinControl*>{
           NothingBtn, AllocatedTimeBtn, PicsBtn, Muslim, Jewish, Christian, ChristmasEaster, SundayBtn, MondayBtn,
           JulianDateCheckBox, JulianWeekCheckBox, DragDeadLn, DragRmndr, DragPlan, dragConfirm, PasswordCheckBox})
    c->OnClick = [this](TObject* s) { Click(s); };
  for (TWinControl* c : std::initializer_list<TWinControl*>{AlrmIntvl, ReAlrmIntvl, MaxBeeps, latitude, Longitude,
                                                             PartitionInterval, EmpGrid, GrpGrid, TermSubsGrid,
                                                             CancelBtn})
    c->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { KeyDown(s, k, sh); };
}

void TCustom::MarkChange() {
  if (EditorShown) SettingsChanged = true;
}

void TCustom::FormShow(TObject*) {
  // Window and state.
  SetAutoScroll(false);
  platform::SetDefaultMaskBlank(' ');
  EditorShown = false;
  SettingsChanged = false;
  // In the form area, where the other forms of the main window open.
  SetBounds(EditorOpener.FormAreaLeft, EditorOpener.FormAreaTop, Width(), Height());
  SetColor(PersonalConfig.DailyDetailColor != 0 ? PersonalConfig.DailyDetailColor : clBtnFace);
  EditorOpener.OpenScreens |= kConfigOpenScreenBit;
  sharedRight_ = SharedSettingsRight(StoredMainUserInitials.view(), State.CurrentUserInitials.view(),
                                     !Paths.RemoteDir.empty(), State.InSecondDataDir);
  mainUserRight_ = MainUserChangeRight(StoredMainUserInitials.view(), State.CurrentUserInitials.view());
  networkAtShow_ = State.OnNetwork;

  // Captions.
  using calvenor::GetText;
  SetCaption(GetText(112));
  PartitionCheckBox->SetCaption(GetText(604));
  PartitionLabel->SetCaption(GetText(605));
  DragDeadLn->SetCaption(GetText(573));
  DragRmndr->SetCaption(GetText(574));
  DragPlan->SetCaption(GetText(575));
  dragConfirm->SetCaption(GetText(576));
  MaxBeepsLabel->SetCaption(GetText(155));
  AlrmIntvlLabel->SetCaption(GetText(760));
  ReAlrmIntvlLabel->SetCaption(GetText(751));
  TimeDateBox->SetCaption(GetText(116));
  NonEuroTm->SetCaption(GetText(117));
  EuroTm->SetCaption(GetText(118));
  PromptForBox->SetCaption(GetText(120));
  AlarmCheckBox->SetCaption(GetText(121));
  Reminders->SetCaption(GetText(122));
  menuEdit->SetCaption(GetText(48));
  MenuEditInsert->SetCaption(GetText(94));
  MenuEditDelete->SetCaption(GetText(95));
  menuHelp->SetCaption(GetText(43));
  MenuEditInsert->SetEnabled(false);
  MenuEditDelete->SetEnabled(false);
  ReligiousDateBox->SetCaption(GetText(123));
  ReportRelig->SetCaption(GetText(152));
  FirstWeekDayBox->SetCaption(GetText(153));
  OKbtn->SetCaption(GetText(74));
  CancelBtn->SetCaption(GetText(344));
  Muslim->SetCaption(GetText(124));
  Jewish->SetCaption(GetText(125));
  Christian->SetCaption(GetText(126));
  ChristmasEaster->SetCaption(GetText(1977));
  WorkDayBox->SetCaption(GetText(145));
  WorkDayBegin->SetCaption(GetText(146));
  WorkDayEnd->SetCaption(GetText(147));
  ChrgTimeIntvlLabel->SetCaption(GetText(1271));
  IntFreeLbl->SetCaption(GetText(1074));
  TaxLbl->SetCaption(GetText(1206));
  MainUserLbl->SetCaption(GetText(2019));
  MultiUserBox->SetCaption(GetText(2026));
  MultiUserCheckBox->SetCaption(GetText(2026));
  BookKeepingBox->SetCaption(GetText(1026));
  AutoUpdateGL->SetCaption(GetText(1027));
  DoubleEntry->SetCaption(GetText(1028));
  RiseSetCheckBox->SetCaption(GetText(157));
  latLabel->SetCaption(GetText(158));
  longLabel->SetCaption(GetText(159));
  TermSubsBox->SetCaption(GetText(138));
  GrpBox->SetCaption(GetText(713));
  EmpBox->SetCaption(GetText(113));
  JulianWeekCheckBox->SetCaption(GetText(162));
  JulianDateCheckBox->SetCaption(GetText(160));
  AutoDetailCheckBox->SetCaption(GetText(2057));
  PasswordCheckBox->SetCaption(GetText(549));
  NothingBtn->SetCaption(GetText(1965));
  PicsBtn->SetCaption(GetText(1964));
  AllocatedTimeBtn->SetCaption(GetText(1966));
  // The names run Monday to Sunday: each button is captioned with its day.
  SundayBtn->SetCaption(std::string(DayNameText(7)));
  MondayBtn->SetCaption(std::string(DayNameText(1)));

  // Controls from the records.
  const TPersonalConfig& p = PersonalConfig;
  const TMainConfig& m = MainConfig;
  (p.EuroTimes != 0 ? EuroTm : NonEuroTm)->SetChecked(true);
  (p.WeekStartsMonday != 0 ? MondayBtn : SundayBtn)->SetChecked(true);
  AlarmCheckBox->SetChecked(p.EventAlarms != 0);
  Reminders->SetChecked(p.Reminders != 0);
  MaxBeeps->SetText(AlarmBeepsText(p.AlarmBeeps, p.AlarmSound.view()));
  AlrmIntvl->SetText(p.AlarmLeadMinutes == 0 ? std::string() : std::to_string(p.AlarmLeadMinutes));
  ReAlrmIntvl->SetText(p.ReAlarmMinutes == 0 ? std::string() : std::to_string(p.ReAlarmMinutes));
  Muslim->SetChecked(p.MuslimDates != 0);
  Jewish->SetChecked(p.JewishDates != 0);
  Christian->SetChecked(p.ChristianDates != 0);
  ChristmasEaster->SetChecked(p.ChristmasEaster != 0);
  ReportRelig->SetChecked(p.HolidaysOnReports != 0);
  RiseSetCheckBox->SetChecked(p.SunTimes != 0);
  latitudeValue_ = m.Latitude.value();
  longitudeValue_ = m.Longitude.value();
  latitudeText_ = m.LatitudeText.str();
  longitudeText_ = m.LongitudeText.str();
  latitude->SetText(latitudeText_);
  Longitude->SetText(longitudeText_);
  ShowWorkDayTimes();
  PartitionCheckBox->SetChecked(p.PartitionMinutes != 0);
  PartitionInterval->SetText(p.PartitionMinutes == 0 ? std::string() : std::to_string(p.PartitionMinutes));
  JulianDateCheckBox->SetChecked(!p.JulianDates.empty());
  JulianWeekCheckBox->SetChecked(p.JulianWeeks != 0);
  AutoDetailCheckBox->SetChecked(p.AutoDetail != 0);
  PasswordCheckBox->SetChecked(p.AskPassword != 0);
  NothingBtn->SetChecked(true);
  if (p.FillSquares != 0) AllocatedTimeBtn->SetChecked(true);
  if (p.PicsInSquares != 0) PicsBtn->SetChecked(true);
  ChrgTimeIntvl1->SetText(MoneyText(p.ChargeInterval1.value()));
  ChrgTimeIntvl2->SetText(MoneyText(p.ChargeInterval2.value()));
  MultiUserCheckBox->SetChecked(State.OnNetwork);
  MainUserInitials->SetText(m.MainUserInitials.str());
  DragDeadLn->SetChecked(m.DragDeadlines != 0);
  DragRmndr->SetChecked(m.DragReminders != 0);
  DragPlan->SetChecked(m.DragPlanDeadlines != 0);
  dragConfirm->SetChecked(m.ConfirmDragging != 0);
  AutoUpdateGL->SetChecked(m.AutoUpdateGL != 0);
  DoubleEntry->SetChecked(m.DoubleEntry != 0);
  IntFree->SetText(m.InterestFreeDays == 0 ? std::string() : std::to_string(m.InterestFreeDays));
  Tax->SetText(MoneyText(m.TaxRate.value()));
  GridRow = -1;
  PartitionAtShow = p.PartitionMinutes;
  for (TControl* c : std::initializer_list<TControl*>{IntFree, Tax, ChrgTimeIntvl1, ChrgTimeIntvl2, IntFreeLbl, TaxLbl,
                                                      ChrgTimeIntvlLabel})
    c->Show();

  // The term grid.
  const std::string terms[5] = {m.ProjectTerm.str(), m.EmployeeTerm.str(), m.EventTypeName1.str(),
                                m.EventTypeName2.str(), m.EventTypeName3.str()};
  for (int r = 0; r < kTermRows; ++r) {
    TermSubsGrid->SetCells(0, r, GetText(kTermLabels[r]));
    TermSubsGrid->SetCells(1, r, r < 5 ? terms[r] : m.ExtraTerms[size_t(r - 5)].str());
  }
  // The employee grid: the ledger column only on a network.
  EmpGrid->SetColCount(State.OnNetwork ? 8 : 7);
  EmpGrid->SetColWidths(0, 50);
  EmpGrid->SetColWidths(1, 160);
  for (int c = 2; c < EmpGrid->ColCount(); ++c) EmpGrid->SetColWidths(c, 49);
  EmpGrid->SetCells(0, 0, GetText(114));
  EmpGrid->SetCells(1, 0, GetText(115));
  for (int c = 2; c <= 6; ++c) EmpGrid->SetCells(c, 0, GetText(809 + c - 2));
  if (State.OnNetwork) EmpGrid->SetCells(7, 0, GetText(1660));
  for (int r = 1; r < kEmployeeRows; ++r) {
    const size_t j = size_t(r - 1);
    EmpGrid->SetCells(0, r, m.EmployeeInitials[j].str());
    EmpGrid->SetCells(1, r, m.EmployeeNames[j].str());
    for (int c = 2; c <= 6; ++c) EmpGrid->SetCells(c, r, MoneyText(m.EmployeeRates[j][size_t(c - 2)].value()));
    if (State.OnNetwork)
      EmpGrid->SetCells(7, r, m.EmployeeInitials[j].empty() ? std::string()
                                                             : GetText(m.EmployeeNoLedger[j] == 1 ? 861 : 860));
  }
  // The group grid.
  GrpGrid->SetCells(0, 0, GetText(714));
  GrpGrid->SetCells(1, 0, GetText(715));
  for (int r = 1; r < kGroupRows; ++r) {
    GrpGrid->SetCells(0, r, m.GroupCodes[size_t(r - 1)].str());
    GrpGrid->SetCells(1, r, JoinGroupMembers(m.GroupMembers[size_t(r - 1)]));
  }

  // What shows.
  latlongbox->SetVisible(RiseSetCheckBox->Checked());
  PartitionBox->SetVisible(PartitionCheckBox->Checked());
  PartitionInterval->SetVisible(PartitionCheckBox->Checked());
  AlarmBox->SetVisible(p.EventAlarms != 0);
  MaxBeeps->SetVisible(p.EventAlarms != 0);
  MainUserLbl->SetVisible(State.OnNetwork);
  MainUserInitials->SetVisible(State.OnNetwork);

  // The shared controls are open only to those who may change them.
  for (TWinControl* c : std::initializer_list<TWinControl*>{EmpGrid, GrpGrid, TermSubsGrid, AutoUpdateGL, DoubleEntry,
                                                             Tax, IntFree, latitude, Longitude, DragBox, DragDeadLn,
                                                             DragRmndr, DragPlan, dragConfirm})
    c->SetEnabled(sharedRight_);
  if (!m.MainUserInitials.empty() && m.MainUserInitials.view() != State.CurrentUserInitials.view()) {
    for (TWinControl* c : std::initializer_list<TWinControl*>{latitude, Longitude, DragBox, DragDeadLn, DragRmndr,
                                                               DragPlan, dragConfirm})
      c->SetEnabled(false);
  }
  MultiUserCheckBox->SetEnabled(mainUserRight_);
  MainUserInitials->SetEnabled(mainUserRight_);

  // Ready.
  CancelBtn->SetFocus();
  EditorShown = true;
  LocateRebuildPending = false;
}

void TCustom::ShowWorkDayTimes() {
  WorkDayBeginTime->SetText(FormatTime(PersonalConfig.WorkDayBegin, true, false, true));
  WorkDayEndTime->SetText(FormatTime(PersonalConfig.WorkDayEnd, true, false, true));
}

void TCustom::FormClose(TObject*, TCloseAction&) { EditorOpener.OpenScreens &= ~kConfigOpenScreenBit; }

// ---------------------------------------------------------------------------
// OK and Cancel

bool TCustom::AskMainUserPassword() {
  TModalForm<TMainUserPasswordDlg> dlg(nullptr);
  if (dlg->ShowModal() != mrOk) return false;
  const std::string entry = dlg->PasWrd->Text();
  if (MainUserPasswordMatches(entry)) return true;
  Warn(calvenor::GetText(2281));
  return false;
}

void TCustom::CompactGrid(TStringGrid* grid) {
  // From the last row up: an empty row with a filled row below it goes, so
  // that filled rows close up in their order.
  const bool wasEmployee = EmployeeGridActive;
  const int16_t wasRow = GridRow;
  EmployeeGridActive = grid == EmpGrid;
  for (int r = grid->RowCount() - 2; r >= 1; --r) {
    if (Trim(grid->Cells(0, r)).empty() && !Trim(grid->Cells(0, r + 1)).empty()) {
      GridRow = int16_t(r);
      RowCommand(false);
    }
  }
  EmployeeGridActive = wasEmployee;
  GridRow = wasRow;
}

bool TCustom::BuildSharedRecord(TMainConfig& next) {
  using calvenor::GetText;
  // An employee is known by his initials: a row with a name or rates but
  // no initials would be dropped by the compaction below, or kept as an
  // employee nobody can sign in as.
  for (int r = 1; r < kEmployeeRows; ++r) {
    if (!Trim(EmpGrid->Cells(0, r)).empty()) continue;
    bool filled = false;
    for (int c = 1; c < EmpGrid->ColCount(); ++c) filled = filled || !Trim(EmpGrid->Cells(c, r)).empty();
    if (!filled) continue;
    const std::string name = Trim(EmpGrid->Cells(1, r));
    Warn(GetText(2905) + std::to_string(r) + (name.empty() ? std::string() : " (" + name + ")") + GetText(2906));
    PrevRow = -1;
    EmpGrid->SetRow(r);
    EmpGrid->SetCol(0);
    EmpGrid->SetFocus();
    return false;
  }
  CompactGrid(EmpGrid);
  CompactGrid(GrpGrid);
  for (int r = 1; r < kEmployeeRows; ++r) {
    const size_t j = size_t(r - 1);
    next.EmployeeInitials[j] = UpperCaseStr(Trim(EmpGrid->Cells(0, r))).substr(0, 3);
    next.EmployeeNames[j] = Trim(EmpGrid->Cells(1, r)).substr(0, 20);
    for (int c = 2; c <= 6; ++c) {
      const std::string t = Trim(EmpGrid->Cells(c, r));
      EmpGrid->SetCells(c, r, t);
      if (t.empty())
        next.EmployeeRates[j][size_t(c - 2)] = 0.0;
      else if (IsNumberText(t, true))
        next.EmployeeRates[j][size_t(c - 2)] = ParseReal(t);
    }
    const std::string ledger = EmpGrid->ColCount() > 7 ? UpperCaseStr(Trim(EmpGrid->Cells(7, r))) : std::string();
    next.EmployeeNoLedger[j] = !ledger.empty() && ledger[0] == UpperCaseStr(GetText(861)).substr(0, 1)[0] ? 1 : 0;
  }
  for (auto& code : next.GroupCodes) code.clear();
  for (auto& g : next.GroupMembers)
    for (auto& member : g) member.clear();
  for (int r = 1; r < kGroupRows; ++r) {
    const size_t g = size_t(r - 1);
    next.GroupCodes[g] = UpperCaseStr(Trim(GrpGrid->Cells(0, r))).substr(0, 3);
    const std::string members = UpperCaseStr(Trim(GrpGrid->Cells(1, r)));
    GrpGrid->SetCells(1, r, members);
    bool overflow = false;
    const auto parsed = ParseGroupMembers(members, overflow);
    for (size_t k = 0; k < parsed.size(); ++k) next.GroupMembers[g][k] = parsed[k];
  }
  // The main user must be an employee.
  if (mainUserRight_) {
    next.MainUserInitials.clear();
    const std::string typed = UpperCaseStr(Trim(MainUserInitials->Text()));
    if (!typed.empty()) {
      for (const auto& initials : next.EmployeeInitials)
        if (!initials.empty() && initials.view() == typed) next.MainUserInitials = typed;
      if (next.MainUserInitials.empty()) {
        Warn(GetText(2020));
        MainUserInitials->SetFocus();
        return false;
      }
    }
  }
  next.DragDeadlines = DragDeadLn->Checked() ? 1 : 0;
  next.DragReminders = DragRmndr->Checked() ? 1 : 0;
  next.DragPlanDeadlines = DragPlan->Checked() ? 1 : 0;
  next.ConfirmDragging = dragConfirm->Checked() ? 1 : 0;
  return true;
}

void TCustom::ApplySharedFields(TMainConfig& target, const TMainConfig& next) const {
  target.EmployeeInitials = next.EmployeeInitials;
  target.EmployeeNames = next.EmployeeNames;
  target.EmployeeRates = next.EmployeeRates;
  target.EmployeeNoLedger = next.EmployeeNoLedger;
  target.GroupCodes = next.GroupCodes;
  target.GroupMembers = next.GroupMembers;
  target.ProjectTerm = next.ProjectTerm;
  target.EmployeeTerm = next.EmployeeTerm;
  target.EventTypeName1 = next.EventTypeName1;
  target.EventTypeName2 = next.EventTypeName2;
  target.EventTypeName3 = next.EventTypeName3;
  target.ExtraTerms = next.ExtraTerms;
  if (mainUserRight_) target.MainUserInitials = next.MainUserInitials;
  target.Latitude = next.Latitude;
  target.Longitude = next.Longitude;
  target.LatitudeText = next.LatitudeText;
  target.LongitudeText = next.LongitudeText;
  if (zonePicked_) {
    target.ZoneDifference = next.ZoneDifference;
    target.DstStartRule = next.DstStartRule;
    target.DstEndRule = next.DstEndRule;
  }
  target.DragDeadlines = next.DragDeadlines;
  target.DragReminders = next.DragReminders;
  target.DragPlanDeadlines = next.DragPlanDeadlines;
  target.ConfirmDragging = next.ConfirmDragging;
  target.AutoUpdateGL = next.AutoUpdateGL;
  target.DoubleEntry = next.DoubleEntry;
  target.InterestFreeDays = next.InterestFreeDays;
  target.TaxRate = next.TaxRate;
}

void TCustom::OKBtnClick(TObject* Sender) {
  using calvenor::GetText;
  // 1-2. The data directory, then the group check (nothing for Cancel).
  if (!DataFilesReachable()) return;
  // (Without the right the group grid cannot be changed: nothing to check.)
  if (sharedRight_) {
    GrpGridExit(Sender);
    if (groupFault_) return;
  }

  // The first run picks the office's time zone: once for the office, of
  // someone who may store it (a zone without daylight saving has no rules,
  // and is known by its difference; the default difference is -99).
  if (SetupMode) {
    if (sharedRight_ && MainConfig.DstStartRule.empty() && MainConfig.ZoneDifference.value() <= -90) {
      // The pick sets the zone in memory; it is held here and stored with
      // the shared record.
      const TMainConfig beforePick = MainConfig;
      ShowCityTimes(1);
      pickedZone_ = MainConfig;
      MainConfig.ZoneDifference = beforePick.ZoneDifference;
      MainConfig.DstStartRule = beforePick.DstStartRule;
      MainConfig.DstEndRule = beforePick.DstEndRule;
      zonePicked_ = true;
    }
    PWDlgMode = 0;
  }
  SetupMode = false;

  // Cancel stores nothing.
  if (Sender == CancelBtn) {
    if (SettingsChanged && ShowDialog(GetText(28), 3, GetText(407), GetText(408), {}, 2) != 1) {
      CancelBtn->SetFocus();
      return;
    }
    SetModalResult(mrCancel);
    return;
  }

  // 5-14. The new records are built aside; nothing is stored until every
  // check has passed.
  TPersonalConfig personal = PersonalConfig;
  TMainConfig next = MainConfig;
  if (zonePicked_) {
    next.ZoneDifference = pickedZone_.ZoneDifference;
    next.DstStartRule = pickedZone_.DstStartRule;
    next.DstEndRule = pickedZone_.DstEndRule;
  }
  personal.AskPassword = PasswordCheckBox->Checked() ? 1 : 0;
  personal.FillSquares = (AllocatedTimeBtn->Checked() || PicsBtn->Checked()) ? 1 : 0;
  personal.PicsInSquares = PicsBtn->Checked() ? 1 : 0;
  personal.Reminders = Reminders->Checked() ? 1 : 0;
  personal.EventAlarms = AlarmCheckBox->Checked() ? 1 : 0;
  personal.WeekStartsMonday = MondayBtn->Checked() ? 1 : 0;

  auto term = [this](int row, int defaultText) {
    std::string t = Trim(TermSubsGrid->Cells(1, row));
    if (t.empty() && defaultText > 0) t = calvenor::GetText(defaultText);
    return t.substr(0, 15);
  };
  next.ProjectTerm = term(0, 137);
  next.EmployeeTerm = term(1, 136);
  next.EventTypeName1 = term(2, 127);
  next.EventTypeName2 = term(3, 128);
  next.EventTypeName3 = term(4, 129);
  for (int r = 5; r < kTermRows; ++r) next.ExtraTerms[size_t(r - 5)] = term(r, 0);

  // Alarm beeps.
  const TAlarmBeepsEntry beeps = ParseAlarmBeeps(MaxBeeps->Text());
  MaxBeeps->SetText(Trim(MaxBeeps->Text()));
  if (beeps.Blank) {
    personal.AlarmBeeps = 5;
  } else if (beeps.Count) {
    personal.AlarmBeeps = int16_t(beeps.Beeps);
    personal.AlarmSound.clear();
  } else {
    // A name without a folder is the program's own sound, in the program
    // directory; the sound already stored is not questioned again.
    const bool known = beeps.SoundFile == PersonalConfig.AlarmSound.view();
    const bool found = platform::FileExists(beeps.SoundFile) ||
                       (beeps.SoundFile.find('/') == std::string::npos &&
                        !platform::FindFileNoCase(Paths.ProgramDir.view(), beeps.SoundFile).empty());
    if (!known && !found) {
      Warn("\"" + beeps.SoundFile + GetText(933));
      MaxBeeps->SetFocus();
      return;
    }
    personal.AlarmBeeps = int16_t(beeps.Beeps);
    personal.AlarmSound = beeps.SoundFile;
  }
  int n = 0;
  personal.AlarmLeadMinutes = int16_t(WholeNumber(Trim(AlrmIntvl->Text()), n) ? n : 0);
  personal.ReAlarmMinutes = uint8_t(WholeNumber(Trim(ReAlrmIntvl->Text()), n) ? std::min(n, 255) : 0);

  next.AutoUpdateGL = AutoUpdateGL->Checked() ? 1 : 0;
  next.DoubleEntry = DoubleEntry->Checked() ? 1 : 0;
  next.InterestFreeDays = uint8_t(WholeNumber(Trim(IntFree->Text()), n) ? std::min(n, 255) : 0);
  auto real = [](const std::string& text) { return Trim(text).empty() ? 0.0 : ParseReal(Trim(text)); };
  next.TaxRate = real(Tax->Text());
  personal.ChargeInterval1 = real(ChrgTimeIntvl1->Text());
  personal.ChargeInterval2 = real(ChrgTimeIntvl2->Text());

  personal.MuslimDates = Muslim->Checked() ? 1 : 0;
  personal.JewishDates = Jewish->Checked() ? 1 : 0;
  personal.ChristianDates = Christian->Checked() ? 1 : 0;
  personal.ChristmasEaster = ChristmasEaster->Checked() ? 1 : 0;
  next.Latitude = latitudeValue_;
  next.Longitude = longitudeValue_;
  next.LatitudeText = latitudeText_;
  next.LongitudeText = longitudeText_;
  if (next.Latitude.value() == 0 && next.Longitude.value() == 0) RiseSetCheckBox->SetChecked(false);
  personal.SunTimes = RiseSetCheckBox->Checked() ? 1 : 0;
  personal.AutoDetail = AutoDetailCheckBox->Checked() ? 1 : 0;
  personal.JulianDates = JulianDateCheckBox->Checked() ? " " : "";
  personal.JulianWeeks = JulianWeekCheckBox->Checked() ? 1 : 0;

  const std::string partition = Trim(PartitionInterval->Text());
  personal.PartitionMinutes =
      uint8_t(PartitionCheckBox->Checked() && WholeNumber(partition, n) ? std::min(n, 255) : 0);
  if (personal.PartitionMinutes != 0 && PartitionAtShow == 0) personal.PartitionChanged = 1;
  if (personal.PartitionMinutes == 0 && PartitionAtShow != 0) personal.PartitionChanged = 0;

  // Several users need a main user.
  const bool network = mainUserRight_ ? MultiUserCheckBox->Checked() : State.OnNetwork;
  if (mainUserRight_ && network && Trim(MainUserInitials->Text()).empty()) {
    Warn(GetText(2022) + " " + Paths.ProgramTitle.str() + ".");
    MainUserInitials->SetFocus();
    return;
  }

  // The shared record, for those who have the right.
  bool sharedChanged = false;
  if (sharedRight_) {
    if (!BuildSharedRecord(next)) return;
    TMainConfig probe = MainConfig;
    ApplySharedFields(probe, next);
    sharedChanged = EncodeRecord(probe) != EncodeRecord(MainConfig);
    if (sharedChanged && MainUserPasswordSet() && !AskMainUserPassword()) return;
  }

  // The personal record. One that cannot be written (the user was told
  // why) leaves the settings as they were and the form open, for OK again
  // once the cause is gone; a record held from writing (it could not be
  // read at the start) keeps the settings for this run only, as before.
  const TPersonalConfig personalBefore = PersonalConfig;
  const bool personalHeld = PersonalConfigWriteHeld;
  PersonalConfig = personal;
  if (PasswordCheckBox->Checked() == false) ClearPassword();
  if (!WritePersonalConfig() && !personalHeld) {
    PersonalConfig = personalBefore;
    return;
  }
  if (mainUserRight_) State.OnNetwork = network;

  if (sharedChanged) {
    const TTypeLetterChange change{TypeLettersOf(MainConfig), TypeLettersOf(next)};
    bool saved = false;
    ScopedLocks locks;
    const bool held = (!change.Changes() || (locks.Take("SCHED", "CUOK1 !!") && locks.Take("LOG", "CUOK1 !!"))) &&
                      locks.Take("CFGMAIN", "CUOK2");
    if (held) {
      const bool journal = !change.Changes() || BeginTypeLetterRewrite(change);
      if (journal) {
        const TMainConfig before = MainConfig;
        saved = UpdateMainConfig("CUOK2", [&](TMainConfig& c) { ApplySharedFields(c, next); });
        // The switches laid over the record in memory stay as they were.
        MainConfig = before;
        if (saved) ApplySharedFields(MainConfig, next);
        if (change.Changes()) {
          if (saved)
            static_cast<void>(ContinueTypeLetterRewrite());
          else
            DropTypeLetterJournal();
        }
      }
    }
    locks.Release();
    // Refused or failed: the user learns that only the own settings were kept.
    if (!saved) Warn(GetText(2283));
    if (saved) {
      Tables.EventTypeNames[etToDo - 1] = MainConfig.EventTypeName1.view().substr(0, 20);
      Tables.EventTypeNames[etMeeting - 1] = MainConfig.EventTypeName2.view().substr(0, 20);
      Tables.EventTypeNames[etOvernight - 1] = MainConfig.EventTypeName3.view().substr(0, 20);
      if (mainUserRight_) StoredMainUserInitials = MainConfig.MainUserInitials;
      // A session without initials (the first of a new office) that names
      // the main user is that user's from now on: what was set here is kept
      // as theirs, in the file their sign-in reads.
      if (State.CurrentUserInitials.empty() && !MainConfig.MainUserInitials.empty()) AdoptMainUser();
    }
  }

  // The in/out board follows the employees.
  if (LocateRebuildPending) static_cast<void>(RebuildLocateFiles());
  SetModalResult(mrOk);
}

void TCustom::AdoptMainUser() {
  State.CurrentUserInitials = MainConfig.MainUserInitials;
  if (!SetUserPaths(State.CurrentUserInitials.view())) return;
  WorkPersonalConfig(2);
  State.OnNetwork = true;
  State.CurrentUserSlot = 0;
  for (int slot = 1; slot <= 50; ++slot)
    if (MainConfig.EmployeeInitials[size_t(slot - 1)] == State.CurrentUserInitials) State.CurrentUserSlot = slot;
}

// ---------------------------------------------------------------------------
// Handlers

bool TCustom::Guard(int text) {
  if (sharedRight_) return true;
  Warn(calvenor::GetText(text) + " " + StoredMainUserInitials.str());
  CancelBtn->SetFocus();
  return false;
}

void TCustom::HelpQuickHelpClick(TObject*) {
  if (!DataFilesReachable()) return;
  try {
    HelpCommand(HELP_CONTEXT, 800);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"CHLP\"");
  }
}

void TCustom::TmClick(TObject*) {
  if (!EditorShown) return;
  if (!DataFilesReachable()) return;
  PersonalConfig.EuroTimes = EuroTm->Checked() ? 1 : 0;
  ShowWorkDayTimes();
  MarkChange();
}

void TCustom::EmpGridEnter(TObject*) {
  PrevRow = -1;
  PrevCol = -1;
  if (Guard(144)) {
    MenuEditInsert->SetEnabled(true);
    MenuEditDelete->SetEnabled(true);
  }
  LocateRebuildPending = true;
}

namespace {

std::string DuplicateText(const std::string& initials) {
  return "\"" + initials + "\" " + calvenor::GetText(119) + " \"" + initials + "\".";
}

}  // namespace

void TCustom::EmpGridSelectCell(TObject*, int ACol, int ARow, bool& CanSelect) {
  GridRow = int16_t(ARow);
  EmployeeGridActive = true;
  if (PrevRow > 0 && PrevRow < kEmployeeRows) {
    const std::string initials = UpperCaseStr(Trim(EmpGrid->Cells(0, PrevRow)));
    EmpGrid->SetCells(0, PrevRow, initials);
    if (PrevCol == 0 && !initials.empty()) {
      for (int r = 1; r < kEmployeeRows; ++r) {
        if (r == PrevRow || UpperCaseStr(Trim(EmpGrid->Cells(0, r))) != initials) continue;
        // The cursor stays in the initials cell just left.
        Warn(DuplicateText(initials));
        CanSelect = false;
        return;
      }
    }
  }
  PrevRow = ARow;
  PrevCol = ACol;
}

void TCustom::EmpGridExit(TObject*) {
  MenuEditInsert->SetEnabled(false);
  MenuEditDelete->SetEnabled(false);
  if (PrevRow != -1) {
    for (int r = 1; r < kEmployeeRows; ++r) EmpGrid->SetCells(0, r, UpperCaseStr(Trim(EmpGrid->Cells(0, r))));
    // Leaving the grid for Cancel refuses nothing: Cancel stores nothing, and
    // a refusal here would take the click away and keep the window open.
    if (ActiveControl() == CancelBtn) return;
    // The row last left is looked at first: when its initials are the ones
    // taken twice, the cursor goes there, to what was just typed, and not to
    // the colleague whose initials the next keys would change.
    std::vector<int> rows;
    if (PrevRow > 0 && PrevRow < kEmployeeRows) rows.push_back(PrevRow);
    for (int i = 1; i < kEmployeeRows; ++i) rows.push_back(i);
    for (const int i : rows) {
      const std::string initials = EmpGrid->Cells(0, i);
      if (initials.empty()) continue;
      for (int k = 1; k < kEmployeeRows; ++k) {
        if (k == i || EmpGrid->Cells(0, k) != initials) continue;
        Warn(DuplicateText(initials));
        PrevRow = -1;
        EmpGrid->SetRow(i);
        EmpGrid->SetCol(0);
        PrevRow = EmpGrid->Row();
        PrevCol = EmpGrid->Col();
        EmpGrid->SetFocus();
        return;
      }
    }
  }
}

bool TCustom::GroupCheck() {
  using calvenor::GetText;
  for (int r = 1; r < kGroupRows; ++r) {
    const std::string code = Trim(GrpGrid->Cells(0, r));
    const std::string members = Trim(GrpGrid->Cells(1, r));
    std::string fault;
    bool overflow = false;
    if (!code.empty() && members.empty())
      fault = GetText(1760) + " " + std::to_string(r) + GetText(1761);
    else if (!members.empty() && members.find(',') == std::string::npos)
      fault = GetText(716) + GetText(717);
    else if (!members.empty() && (ParseGroupMembers(members, overflow), overflow))
      fault = GetText(1760) + " " + std::to_string(r) + GetText(2282);
    if (fault.empty()) continue;
    Warn(fault);
    GrpGrid->SetRow(r);
    GrpGrid->SetCol(1);
    GrpGrid->SetTopRow(std::max(1, r - 2));
    GrpGrid->SetFocus();
    return false;
  }
  return true;
}

void TCustom::GrpGridExit(TObject* Sender) {
  MenuEditInsert->SetEnabled(false);
  MenuEditDelete->SetEnabled(false);
  groupFault_ = false;
  // Cancel checks nothing, pressed or clicked as the grid is left (a
  // refusal then would take the click away and keep the window open).
  if (Sender == CancelBtn || (Sender == GrpGrid && ActiveControl() == CancelBtn)) return;
  groupFault_ = !GroupCheck();
}

void TCustom::RowCommand(bool insert) {
  TStringGrid* grid = EmployeeGridActive ? EmpGrid : GrpGrid;
  const int r = GridRow;
  const int n = grid->RowCount();
  // Without a row chosen since the grid was entered there is nothing to do.
  if (r < grid->FixedRows() || r >= n) return;
  const int cols = grid->ColCount();
  if (insert) {
    if (r + 1 > n - 1) return;
    for (int row = n - 1; row > r; --row)
      for (int c = 0; c < cols; ++c) grid->SetCells(c, row, grid->Cells(c, row - 1));
    for (int c = 0; c < cols; ++c) grid->SetCells(c, r, "");
  } else {
    for (int row = r; row < n - 1; ++row)
      for (int c = 0; c < cols; ++c) grid->SetCells(c, row, grid->Cells(c, row + 1));
    for (int c = 0; c < cols; ++c) grid->SetCells(c, n - 1, "");
  }
}

void TCustom::MenuEditInsertClick(TObject*) {
  if (!DataFilesReachable()) return;
  RowCommand(true);
  MarkChange();
}

void TCustom::MenuEditDeleteClick(TObject*) {
  if (!DataFilesReachable()) return;
  RowCommand(false);
  MarkChange();
}

void TCustom::TermSubsGridEnter(TObject*) {
  const int height = 22 * std::min(4, TermSubsGrid->RowCount()) + 21;
  TermSubsBox->SetHeight(height);
  TermSubsGrid->SetHeight(height - 18);
  TermSubsBox->BringToFront();
  PrevRow = -1;
  Guard(154);
}

void TCustom::TermSubsGridSelectCell(TObject*, int, int ARow, bool&) {
  if (PrevRow >= 0 && PrevRow < kTermRows) TermSubsGrid->SetCells(1, PrevRow, Trim(TermSubsGrid->Cells(1, PrevRow)));
  PrevRow = ARow;
  CheckTermSubstitutions();
}

void TCustom::TermSubsGridExit(TObject*) {
  if (PrevRow >= 0 && PrevRow < kTermRows) TermSubsGrid->SetCells(1, PrevRow, Trim(TermSubsGrid->Cells(1, PrevRow)));
  // Leaving for Cancel refuses nothing (the refusal would take the click
  // away); Cancel stores none of the names.
  if (ActiveControl() != CancelBtn) CheckTermSubstitutions();
  TermSubsGrid->SetHeight(kTermGridShort);
  TermSubsBox->SetHeight(kTermBoxShort);
}

void TCustom::TermSubsGridSetEditText(TObject*, int, int ARow, const std::string& Value) {
  MarkChange();
  if (ARow != 1 || Trim(Value).empty()) return;
  const std::string t = Trim(Value);
  EmpBox->SetCaption(t + "s");
  GrpBox->SetCaption(t + " " + calvenor::GetText(714) + "s");
}

bool TCustom::CheckTermSubstitutions() {
  using calvenor::GetText;
  const std::array<std::string, 3> names = {Trim(TermSubsGrid->Cells(1, 2)), Trim(TermSubsGrid->Cells(1, 3)),
                                            Trim(TermSubsGrid->Cells(1, 4))};
  // The schedule types whose names the configuration does not change.
  std::array<std::string, kLastScheduleType - kLastConfigurableType> fixed;
  for (int t = kLastConfigurableType + 1; t <= kLastScheduleType; ++t)
    fixed[size_t(t - kLastConfigurableType - 1)] = std::string(EventTypeNameText(t));
  const int fault = CheckTypeNames(names, fixed);
  if (fault == 0) return true;
  if (fault == 1981) {
    Warn(GetText(1981));
  } else {
    std::string text = GetText(150) + "\n" + GetText(151) + "\n\n";
    for (const std::string& name : names) text += name + "\n";
    for (const std::string& name : fixed) text += name + "\n";
    ShowDialog(text, 0, GetText(29), {}, {}, 1);
  }
  TermSubsGrid->SetFocus();
  return false;
}

void TCustom::WorkDayTimeEnter(TObject*) { FieldEdited = false; }

void TCustom::WorkDayKeyPress(TObject* Sender, char& Key) {
  auto* e = static_cast<TEdit*>(Sender);
  if (Key == '\r') {
    Key = 0;
    WorkDayTimeExit(Sender);
    e->SetSelStart(0);
    return;
  }
  if (FieldEdited && !IsDigit(Key)) return;
  if (e->SelStart() == 0) e->SetText("");
  FieldEdited = true;
  MarkChange();
}

void TCustom::WorkDayTimeExit(TObject* Sender) {
  auto* e = static_cast<TEdit*>(Sender);
  const std::string text = e->Text().substr(0, 10);
  if (!Trim(text).empty()) {
    const int t = ParseTime(text);
    const std::string shown = FormatTime(t, true, false, true);
    if (e == WorkDayBeginTime) {
      if (t > PersonalConfig.WorkDayEnd && t != 2400)
        ShowTimeOrderMessage(shown, WorkDayEndTime->Text());
      else
        PersonalConfig.WorkDayBegin = int16_t(t);
    } else {
      if (t >= PersonalConfig.WorkDayBegin || PersonalConfig.WorkDayBegin == 2400)
        PersonalConfig.WorkDayEnd = int16_t(t);
      else
        ShowTimeOrderMessage(WorkDayBeginTime->Text(), shown);
    }
  }
  ShowWorkDayTimes();
}

void TCustom::latlongboxExit(TObject*) {
  latitude->SetText(UpperCaseStr(Trim(latitude->Text())));
  Longitude->SetText(UpperCaseStr(Trim(Longitude->Text())));
  if (ActiveControl() == RiseSetCheckBox) {
    latlongbox->Hide();
    return;
  }
  // Leaving for Cancel refuses nothing (the refusal would take the click away).
  if (ActiveControl() == CancelBtn) return;
  auto read = [](TMaskEdit* edit, double& value, std::string& text) {
    std::string digits = edit->Text().size() > 2 ? edit->Text().substr(2) : std::string();
    digits.erase(std::remove(digits.begin(), digits.end(), ':'), digits.end());
    if (!IsNumberText(Trim(digits), true)) {
      edit->SetFocus();
      return false;
    }
    value = ParseLatLong(edit->Text());
    if (value != 0) text = edit->Text().substr(0, 12);
    return true;
  };
  if (read(latitude, latitudeValue_, latitudeText_)) read(Longitude, longitudeValue_, longitudeText_);
  latlongbox->SetVisible(RiseSetCheckBox->Checked());
}

void TCustom::NumberFieldExit(TObject* Sender) {
  auto* e = static_cast<TEdit*>(Sender);
  const std::string t = Trim(e->Text());
  // One message, in the field's own terms: the days are a whole number.
  const bool valid = e == IntFree ? t.find_first_not_of("0123456789") == std::string::npos : IsNumberText(t, false);
  if (t.empty() || valid || ActiveControl() == CancelBtn) return;
  const int text = e == Tax ? 1207 : e == IntFree ? 1075 : 1272;
  Warn("\"" + t + "\"" + calvenor::GetText(text));
  e->SetFocus();
}

void TCustom::MainUserInitialsEnter(TObject*) {
  if (!mainUserRight_) Guard(154);
}

void TCustom::AutoUpdateGLEnter(TObject*) { Guard(154); }

void TCustom::MultiUserCheckBoxClick(TObject*) {
  const bool on = MultiUserCheckBox->Checked();
  MainUserLbl->SetVisible(on);
  MainUserInitials->SetVisible(on);
  if (!on) MainUserInitials->SetText("");
  if (on && EditorShown && mainUserRight_ && MainUserInitials->CanFocus()) MainUserInitials->SetFocus();
  MarkChange();
}

void TCustom::RiseSetCheckBoxClick(TObject*) {
  latlongbox->SetVisible(RiseSetCheckBox->Checked());
  MarkChange();
  if (EditorShown && RiseSetCheckBox->Checked() && latitude->Enabled() && latitude->CanFocus()) latitude->SetFocus();
}

void TCustom::PartitionCheckBoxClick(TObject*) {
  const bool on = PartitionCheckBox->Checked();
  PartitionBox->SetVisible(on);
  PartitionInterval->SetVisible(on);
  if (EditorShown && on && PartitionInterval->CanFocus()) PartitionInterval->SetFocus();
  MarkChange();
}

void TCustom::AlarmCheckBoxClick(TObject*) {
  const bool on = AlarmCheckBox->Checked();
  for (TControl* c : std::initializer_list<TControl*>{AlarmBox, MaxBeeps, AlrmIntvl, ReAlrmIntvl}) c->SetVisible(on);
  if (EditorShown && on && MaxBeeps->CanFocus()) MaxBeeps->SetFocus();
  MarkChange();
}

void TCustom::ReportReligClick(TObject*) {
  if (!EditorShown) return;
  PersonalConfig.HolidaysOnReports = ReportRelig->Checked() ? 1 : 0;
  MarkChange();
}

void TCustom::Click(TObject* Sender) {
  MarkChange();
  if (Sender == ChristmasEaster && ChristmasEaster->Checked()) Christian->SetChecked(false);
  if (Sender == Christian && Christian->Checked()) ChristmasEaster->SetChecked(false);
}

void TCustom::KeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  if ((Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) && !DataFilesReachable()) return;
  if (Key == VK_SNAPSHOT) {
    PrintScreen(true);
    return;
  }
  if (Key == VK_DELETE) {
    MarkChange();
    return;
  }
  if (Key == VK_TAB && Shift.Contains(ssCtrl)) {
    if (Sender == EmpGrid) GrpGrid->SetFocus();
    else if (Sender == GrpGrid) SundayBtn->SetFocus();
    else if (Sender == TermSubsGrid) Muslim->SetFocus();
    else return;
    Key = 0;
    return;
  }
  const bool altAlone = Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl);
  if (platform::IsTypingKey(Key, platform::TTypingKeys::kCharacter) && !FieldEdited && !altAlone) MarkChange();
}

void ShowConfigEditor() {
  TModalForm<TCustom> form(nullptr);
  form->ShowModal();
}

}  // namespace calvenor
