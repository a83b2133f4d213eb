/*
 * Repairs the calendar's data files, lists the colleagues signed in, and runs one dialog that
 * serves both the file upkeep runs and the date tools. ShowFileMaint takes the locks that the
 * upkeep runs need and sets a mode character. FormShow lays the dialog out for that mode, and
 * OKBtnClick carries it out, with MaintStep holding the stage of the modes that need several
 * presses. Typed dates pass through NormaliseDateField before a run or a jump uses them. FormClose
 * then puts back the shared log state that the dialog changed, or hands over the target date of a
 * move.
 */
#include "admin/filemnt.h"

#include <algorithm>
#include <cmath>

#include "core/calfiles.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/rebuild.h"
#include "core/setswap.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/moves.h"
#include "events/recur.h"
#include "platform/keys.h"

namespace calvenor {

// Written by TFileMaint::FormClose in mode 'M'. It is 0 after a cancelled dialog, because FormShow
// clears MaintDate for that mode and only OK fills it, so a reader must take 0 as no date chosen.
int32_t MoveTargetDate = 0;

// ---------------------------------------------------------------------------
// The repairs

bool ReindexEventFile(std::string_view dafPath, const TMaintRun& run) {
  // Both paths are resolved before they are compared, so the schedule is recognised however its
  // path was given. The answer picks the lock, allows the group refresh and decides whether the
  // recurring table is rebuilt.
  const std::string daf = ResolveDataPath(dafPath);
  const bool schedule = daf == ResolveDataPath(Paths.SchedPath.view());
  ScopedLocks locks;
  // The lock comes before the look at the file, and a lock that is refused ends the work with
  // nothing touched. A missing file also gives false, so callers cannot tell the two apart.
  if (!locks.Take(schedule ? "SCHED" : "LOG", "FMRIE !!")) return false;
  if (!platform::FileExists(daf)) return false;
  TReindexOptions options;
  options.RepairDates = true;
  options.GroupRefresh = schedule && run.GroupRefresh;
  if (!ReindexCalendarSet(daf, nullptr, options).ok()) return false;
  // The table of recurring events follows the schedule as it now stands; a
  // record it cannot read is reported where the read fails.
  if (schedule) (void)BuildRecurTable();
  return true;
}

bool ReindexCardFiles() {
  bool ok = true;
  // The reindex stands to the left of && so that it runs even when an earlier set has failed. With
  // the order turned round, one bad card set would leave the later ones without a new index. The
  // boards below follow the same rule.
  for (int16_t kind : {kPayeeCards, kPhoneBookCards, kProjectCards}) ok = ReindexCardSet(kind).ok() && ok;
  return ReindexBoardFiles().ok() && ok;
}

namespace {

// The encoded form of a cleared event, length included. It goes through EncodeRecord and not
// through a copy of the struct, so it has the layout that the file holds.
std::string ClearedEventBytes() {
  TEventRecord rec;
  ClearEventRecord(rec);
  const auto bytes = EncodeRecord(rec);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string FirstCardBytes() {
  TCardRecord card;
  ClearCardRecord(card);
  // This id is the only thing that sets the record apart from a cleared card.
  card.CardId = "1-FIRST-1";
  const auto bytes = EncodeRecord(card);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

// Rebuilds the records first and the index after them, since the index is made from the records.
// The report speaks of the records alone: a reindex that fails afterwards does not change it.
TRebuildReport RebuildEventFile(std::string_view dafPath, const TMaintRun& run) {
  const std::string daf = ResolveDataPath(dafPath);
  TRecordFileShape shape{int(TEventRecord::kSize), ClearedEventBytes(), "FMRB", run.FreeSpace};
  // The companions are staged from the staged records, not from the file in place, and go into the
  // same swap. The lambda holds daf by reference, which is sound because daf is declared before
  // shape and so outlives it.
  shape.StageCompanions = [&daf](const std::string& staged, TSetSwap& swap) {
    return StageCalendarCompanions(staged, daf, swap);
  };
  const TRebuildReport report = RebuildRecordFile(daf, shape);
  // A file found whole is reindexed too, so a rebuild also mends an index that went wrong beside
  // good records. A run stopped for lack of space matches neither this test nor the one below, and
  // its index is left alone.
  if (report.Result == TRebuildResult::kWhole || report.Result == TRebuildResult::kRepaired)
    (void)ReindexEventFile(dafPath, run);
  // A failure leaves the old records; a companion put in place before it is
  // built again from them. Companions of the repaired records may be the
  // same length as the old ones, which the start's quick look does not tell
  // apart: they are all built again.
  if (report.Result == TRebuildResult::kFailed) (void)ReindexEventFile(dafPath, run);
  return report;
}

// Returns false only when a set lacked disk space; a set that failed for another reason shows in
// its report and not in the result. One set's trouble does not keep the next from being tried.
bool RebuildCardFiles(const TMaintRun& run, std::vector<std::pair<std::string, TRebuildReport>>* reports) {
  bool room = true;
  for (int16_t kind : {kPayeeCards, kPhoneBookCards, kProjectCards}) {
    std::string daf;
    {
      // AssignCardFiles works on the shared Cards state, so the kind is switched only long enough
      // to read the path. The braces end the switch before the rebuild starts, which leaves the
      // main window's card set bound as it was.
      ScopedRestore keepKind(Cards.CardFileKind, kind);
      ScopedRestore keepSet(Cards.BoundSet);
      AssignCardFiles();
      daf = CardFilePath("DAF");
    }
    TRecordFileShape shape{int(TCardRecord::kSize), FirstCardBytes(), "FMRBPR", run.FreeSpace};
    // The kind is captured by value here, because the shared CardFileKind has already gone back to
    // its old value when this runs.
    shape.StageCompanions = [kind](const std::string& staged, TSetSwap& swap) {
      return StageCardCompanions(staged, kind, swap);
    };
    const TRebuildReport report = RebuildRecordFile(daf, shape);
    if (reports != nullptr) reports->emplace_back(daf, report);
    if (report.Result == TRebuildResult::kNoSpace) room = false;
    // After a failure the companions of this kind alone are repaired. After a success the whole
    // card and board reindex runs, once for each set that came through.
    if (report.Result == TRebuildResult::kFailed) (void)RepairCardCompanions(kind);
    if (report.Result == TRebuildResult::kRepaired || report.Result == TRebuildResult::kWhole)
      (void)ReindexCardFiles();
  }
  return room;
}

// Lists the month logs that exist between from (included) and to (excluded), oldest first, each
// month once. The day before serves only to give a month that counts as already seen, so it must
// not lie in the month of from, or that month is passed over.
std::vector<std::string> LogsToSweep(std::string_view dataDir, int32_t from, int32_t to, int32_t before) {
  std::vector<std::string> logs;
  int lastMonth = MonthOf(before);
  // No month is shorter than 28 days, so a step of 28 cannot jump over one: from 31 January it
  // lands on 28 February. It may land twice in the same month, as on 1 and 29 January, and the
  // test on lastMonth drops the second.
  for (int32_t d = from; d < to; d += 28) {
    const int month = MonthOf(d);
    if (month == lastMonth) continue;
    lastMonth = month;
    const std::string path = platform::DataFilePath(dataDir, LogFileStem(YearOf(d), month) + "LOG.DAF");
    if (platform::FileExists(path)) logs.push_back(path);
  }
  return logs;
}

namespace {

// The month logs around the shown day `day`, with no month's log made on the way.
std::vector<std::string> MaintenanceLogs(std::string_view dataDir, int32_t day) {
  // For day 3000 this sweeps days 1000 to 3069, with day 940 as the month already seen. The 60
  // days between 940 and 1000 are more than any month has, so the first month is never skipped.
  return LogsToSweep(dataDir, day - 2000, day + 70, day - 2060);
}

}  // namespace

// Works through the cards, the schedule and then the logs, and drops each result on purpose: a
// file that is locked or missing does not stop the ones after it.
void RunReindex(const TMaintRun& run) {
  // Marks a batch run for as long as this function is working; the old value returns on every way
  // out.
  ScopedRestore batch(State.BatchRunActive, true);
  (void)ReindexCardFiles();
  (void)ReindexEventFile(Paths.SchedPath.view(), run);
  for (const std::string& log : MaintenanceLogs(Paths.DataDir.view(), State.SelectedDay))
    (void)ReindexEventFile(log, run);
}

// The same sweep with the records rebuilt. The reports come in the order of the work: schedule,
// logs, then the card sets, which RebuildCardFiles adds to the same list.
std::vector<std::pair<std::string, TRebuildReport>> RunRebuild(const TMaintRun& run) {
  ScopedRestore batch(State.BatchRunActive, true);
  std::vector<std::pair<std::string, TRebuildReport>> reports;
  reports.emplace_back(Paths.SchedPath.str(), RebuildEventFile(Paths.SchedPath.view(), run));
  for (const std::string& log : MaintenanceLogs(Paths.DataDir.view(), State.SelectedDay))
    reports.emplace_back(log, RebuildEventFile(log, run));
  (void)RebuildCardFiles(run, &reports);
  return reports;
}

// Adds up the cuts over all reports and names only the files that lost something. Two files with 2
// cuts of 300 bytes and 1 cut of 150 bytes give 3 cuts and 450 bytes; without any cut a single
// fixed text is returned. Reports of failure or lack of space with no cuts are not mentioned.
std::string RebuildOutcomeText(const std::vector<std::pair<std::string, TRebuildReport>>& reports) {
  int cuts = 0;
  int64_t bytes = 0;
  std::string files;
  for (const auto& [path, report] : reports) {
    if (report.Cuts == 0) continue;
    cuts += report.Cuts;
    bytes += report.CutBytes;
    if (!files.empty()) files += ", ";
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    files += path.substr(path.find_last_of('/') + 1);
  }
  if (cuts == 0) return calvenor::GetText(2904);
  return calvenor::GetText(2900) + std::to_string(cuts) + calvenor::GetText(2901) + std::to_string(bytes) +
         calvenor::GetText(2902) + files + calvenor::GetText(2903) + BuildErrPath() + ".";
}

// Record n of the board, entry n of its index and names[n - 1] belong to the same person, so the
// three must be passed in step. The user's own entry and those without initials are left out.
std::vector<std::string> ColleaguesSignedIn(const std::vector<TBoardRecord>& records,
                                            const std::vector<TBoardIndexRecord>& index, std::string_view self,
                                            std::string_view signInPrefix,
                                            const std::array<ShortString<20>, 50>& names) {
  std::vector<std::string> others;
  // The shortest list sets the end, and 51 is the ceiling, so n reaches 50 at most and names[n -
  // 1] stays within its 50 places. Record 0 is not looked at.
  const size_t last = std::min({records.size(), index.size(), size_t(51)});
  for (size_t n = 1; n < last; ++n) {
    const TBoardRecord& rec = records[n];
    const std::string initials = TrimStr(rec.Initials.view());
    if (initials.empty() || initials == TrimStr(self)) continue;
    // The flag in the index outranks the record: an entry marked as not signed in is dropped
    // whatever its status or text says.
    if (index[n].Flags & kBoardFlagNotSignedIn) continue;
    // Every text begins with an empty prefix, so without the first test an empty prefix would
    // count everybody as signed in.
    const bool autoSignIn = !signInPrefix.empty() && rec.Text.view().substr(0, signInPrefix.size()) == signInPrefix;
    if (rec.Status != 1 && !autoSignIn) continue;
    std::string line = initials;
    const std::string name = TrimStr(names[n - 1].view());
    if (!name.empty()) line += "  " + name;
    others.push_back(line);
  }
  return others;
}

std::vector<std::string> ColleaguesSignedInNow() {
  const TBoardFiles files = BoardFiles(TBoardKind::kInOut);
  // The in/out board is at most 51 records: read whole, each file once.
  std::string daf, dai;
  // A board that is missing or cannot be read gives an empty list, and for the caller in mode 'B'
  // an empty list means that no question is asked.
  if (!platform::FileExists(files.Daf) || !platform::FileExists(files.Dai)) return {};
  if (!platform::ReadWholeFile(files.Daf, daf, 51 * TBoardRecord::kSize).ok() ||
      !platform::ReadWholeFile(files.Dai, dai, 51 * TBoardIndexRecord::kSize).ok())
    return {};
  std::vector<TBoardRecord> records;
  // Only full records are decoded: a shorter piece at the end of the file fails the first test and
  // is left out, so the decoder does not read past the buffer.
  for (size_t at = 0; at + TBoardRecord::kSize <= daf.size() && records.size() < 51; at += TBoardRecord::kSize)
    records.push_back(DecodeRecord<TBoardRecord>(reinterpret_cast<const uint8_t*>(daf.data() + at)));
  std::vector<TBoardIndexRecord> index;
  for (size_t at = 0; at + TBoardIndexRecord::kSize <= dai.size() && index.size() < 51;
       at += TBoardIndexRecord::kSize)
    index.push_back(DecodeRecord<TBoardIndexRecord>(reinterpret_cast<const uint8_t*>(dai.data() + at)));
  return ColleaguesSignedIn(records, index, State.CurrentUserInitials.view(),
                            calvenor::GetText(2068) + Paths.ProgramTitle.str(), MainConfig.EmployeeNames);
}

// ---------------------------------------------------------------------------
// The date tools

TDateOffset DateOffsetOf(std::string_view text, int32_t from, int direction) {
  TDateOffset r;
  r.Result = from;
  std::string count = UpperCaseStr(TrimStr(text));
  const size_t w = count.find('W');
  if (w != std::string::npos) {
    count = count.substr(0, w);
    r.WorkDays = true;
  }
  // Stored before the checks, so the caller can still say something about a text that turns out to
  // be no number.
  r.CountText = count;
  const std::string digits = TrimStr(count);
  // Six characters at most keep std::stoi within an int; the digit checks below keep it from
  // throwing on other text.
  if (digits.empty() || digits.size() > 6) return r;
  size_t i = digits[0] == '-' || digits[0] == '+' ? 1 : 0;
  if (i == digits.size()) return r;
  for (size_t k = i; k < digits.size(); ++k)
    if (digits[k] < '0' || digits[k] > '9') return r;
  r.IsNumber = true;
  r.Count = std::stoi(digits);
  if (r.Count > 0) {
    const int32_t reached = AddWorkDays(from, r.Count, int8_t(direction < 0 ? -1 : 1), r.WorkDays ? 1 : 0);
    // An answer of 0 means that no day was reached. Result then keeps the starting day, so callers
    // must look at InRange before they use it.
    if (reached != 0) r.Result = reached;
    else r.InRange = false;
  }
  return r;
}

// Counts from first up to but without second: for 100 and 107 it looks at days 100 to 106. Equal
// or reversed dates give 0.
int32_t WorkDaysBetween(int32_t first, int32_t second) {
  // IsHolidayEventDay is asked with HolidaysOnly at 1, and the old value comes back when the count
  // is done.
  ScopedRestore holidays(HolidaysOnly, uint8_t(1));
  int32_t count = 0;
  for (int32_t d = first; d < second; ++d)
    if (DayOfWeek7(d) <= 5 && !IsHolidayEventDay(d)) ++count;
  return count;
}

// ---------------------------------------------------------------------------
// The dialog

namespace {

constexpr int kWidth = 334;
// Captions of this many spaces hold a label's place without text; PlaceControls trims them and so
// treats such a label as empty.
constexpr int kBlank = 127;

std::string Blank() { return std::string(kBlank, ' '); }

}  // namespace

// Builds the controls once and ties their events to the methods below. The positions given here
// are provisional, since PlaceControls stacks everything again whenever the contents change.
TFileMaint::TFileMaint(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetName("FileMaint");
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, kWidth, 386);
  // The form must see the keys before the focused field does, or FormKeyDown could not take Enter,
  // Escape and the calendar keys for itself.
  SetKeyPreview(true);

  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetWordWrap(true);
  Label1->SetBounds(12, 10, kWidth - 24, 96);
  Label1->SetAutoSize(true);  // as high as its wrapped text
  Label2 = new TLabel(this);
  Label2->SetName("Label2");
  Label2->SetWordWrap(true);
  Label2->SetBounds(12, 108, kWidth - 24, 40);
  Label2->SetAutoSize(true);  // as high as its wrapped text

  FileMaintDateBox = new TGroupBox(this);
  FileMaintDateBox->SetName("FileMaintDateBox");
  FileMaintDateBox->SetBounds(12, 152, 110, 48);
  FileMaintDate = new TEdit(FileMaintDateBox);
  FileMaintDate->SetName("FileMaintDate");
  FileMaintDate->SetBounds(8, 18, 94, 21);
  EndDateBox = new TGroupBox(this);
  EndDateBox->SetBounds(12, 208, 110, 48);
  EndDate = new TEdit(EndDateBox);
  EndDate->SetName("EndDate");
  EndDate->SetBounds(8, 18, 94, 21);

  Calendar = new TPopCalendar(this);
  Calendar->SmClndrBox->SetName("SmClndrBox");
  Calendar->SmClndrBox->SetLeft(126);
  Calendar->SmClndrBox->SetTop(152);
  // A day picked in the calendar goes to the end date only while that field has the focus,
  // otherwise to the first field. Returning false refuses the day and leaves the field alone.
  // Outside mode 'D' the first field also moves the log file names, as typing a date does.
  Calendar->OnDateToField = [this](const std::string& text) {
    TEdit* field = EndDate->Focused() ? EndDate : FileMaintDate;
    const int32_t day = ParseDate(text, field->Text(), false);
    if (day <= 0 || day == 32767) return false;
    field->SetText(FormatDate(day, false, true));
    if (mode_ != 'D' && field == FileMaintDate) SetLogFileNames(day);
    return true;
  };

  RcrdNum = new TButton(this);
  RcrdNum->SetBounds(12, 0, 200, 25);
  RcrdNum->SetTabStop(false);
  OKbtn = new TButton(this);
  OKbtn->SetName("OKbtn");
  OKbtn->SetBounds(0, 0, 90, 28);
  // Enter in a date field has its own meaning in FormKeyDown, which moves on or presses OK as the
  // mode asks, so OK must not answer the key by itself.
  OKbtn->SetDefault(false);
  OKbtn->OnClick = [this](TObject* Sender) { OKBtnClick(Sender); };
  CancelBtn = new TButton(this);
  CancelBtn->SetBounds(0, 0, 90, 28);
  CancelBtn->OnClick = [this](TObject* Sender) { cancelBtnClick(Sender); };

  for (TEdit* e : {FileMaintDate, EndDate}) {
    e->OnEnter = [this](TObject* Sender) { Enter(Sender); };
    e->OnExit = [this](TObject* Sender) { Exit(Sender); };
    e->OnChange = [this, e](TObject*) { FollowTypedDate(e); };
  }
  OKbtn->OnEnter = [this](TObject* Sender) { Enter(Sender); };
  OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

void TFileMaint::FormShow(platform::TObject*) {
  using namespace platform;
  // The free space is measured once per showing and handed to each run started from it, the later
  // omit steps included.
  MaintFreeSpace = DataDirFreeSpace();
  SetScaled(State.FormsScaled);
  SetAutoScroll(false);
  SetColor(clBtnFace);
  SetLeft(State.DeskLeft + (State.DeskWidth - Width()) / 2);
  SetTop(State.DeskTop + (mode_ == 'M' ? 48 : 45));
  FileMaintDate->SetMaxLength(11);
  EndDate->SetMaxLength(11);
  FileMaintDateBox->Hide();
  EndDateBox->Hide();
  Calendar->SmClndrBox->Hide();
  RcrdNum->Hide();
  // Cleared before the fields are filled, so that FollowTypedDate ignores the texts set below.
  fieldEdited_ = false;
  GroupRefresh = false;
  OmitCardEvents = true;
  MaintStep = 0;
  FileMaintDate->SetText(FormatDate(State.Today - 365, false, true));
  OKbtn->SetCaption(calvenor::GetText(343));
  CancelBtn->SetCaption(calvenor::GetText(344));
  // Has to come before the switch, whose cases change LogMode; FormClose puts this value back.
  SavedLogMode = State.LogMode;
  Label2->SetCaption(Blank());

  const auto showDateBox = [&](const std::string& caption) {
    FileMaintDateBox->SetCaption(caption);
    FileMaintDateBox->Show();
  };
  switch (mode_) {
    case 'O':
      SetCaption(calvenor::GetText(330));
      MaintStep = 1;
      Label1->SetCaption(calvenor::GetText(328) + "\r\n\r\n" + calvenor::GetText(329));
      State.LogMode = false;
      break;
    case 'I':
      SetCaption(calvenor::GetText(331));
      Label1->SetCaption(calvenor::GetText(348) + calvenor::GetText(349) + calvenor::GetText(350) + calvenor::GetText(351));
      State.LogMode = false;
      break;
    case 'B':
      SetCaption(calvenor::GetText(332));
      Label1->SetCaption(calvenor::GetText(352) + calvenor::GetText(353) + calvenor::GetText(354) + calvenor::GetText(355));
      Label2->SetCaption(calvenor::GetText(356) + calvenor::GetText(357));
      State.LogMode = false;
      // BUILDERR lists what this run cuts, and nothing older.
      if (const IoStatus st = ClearBuildErr(); !st.ok()) ReportIOError(st, "FMMS");
      break;
    case 'G':
    case 'M':
      SetCaption(calvenor::GetText(mode_ == 'G' ? 333 : 1295));
      OKbtn->SetCaption(calvenor::GetText(29));
      Label1->SetCaption(mode_ == 'G' ? calvenor::GetText(358) + calvenor::GetText(359) + calvenor::GetText(360) + calvenor::GetText(361) : calvenor::GetText(1294));
      Label2->SetCaption(mode_ == 'G' ? calvenor::GetText(362) : std::string());
      showDateBox(calvenor::GetText(364));
      Calendar->SmClndrBox->SetCaption(calvenor::GetText(364));
      FileMaintDate->SetText(FormatDate(State.SelectedDay, false, true));
      // Cancelling must not hand an earlier date to MoveTargetDate.
      if (mode_ == 'M') MaintDate = 0;
      break;
    case 'D':
      SetCaption(calvenor::GetText(523));
      State.LogMode = false;
      MaintStep = 1;
      OKbtn->SetCaption(calvenor::GetText(29));
      showDateBox(calvenor::GetText(521));
      EndDateBox->SetCaption(calvenor::GetText(522));
      EndDateBox->Show();
      Label1->SetCaption(calvenor::GetText(524) + calvenor::GetText(525));
      FileMaintDate->SetText(FormatDate(State.Today, false, true));
      EndDate->SetText(FormatDate(State.Today, false, true));
      break;
    case '+':
    case '-':
      SetCaption(calvenor::GetText(mode_ == '+' ? 397 : 398));
      MaintStep = 1;
      OKbtn->SetCaption(calvenor::GetText(29));
      showDateBox(calvenor::GetText(402));
      Label1->SetCaption(calvenor::GetText(mode_ == '+' ? 399 : 400) + " " + FormatDate(State.SelectedDay, false, true) + ".");
      Label2->SetCaption(calvenor::GetText(401));
      FileMaintDate->SetText("");
      FileMaintDate->SetMaxLength(5);
      break;
    case 'A':
      SetCaption(calvenor::GetText(341));
      MaintStep = 1;
      Label1->SetCaption(calvenor::GetText(709) + calvenor::GetText(710) + calvenor::GetText(711));
      Label2->SetCaption(calvenor::GetText(337));
      showDateBox(calvenor::GetText(342));
      Calendar->SmClndrBox->SetCaption(calvenor::GetText(342));
      break;
    case 'F':
      SetCaption(calvenor::GetText(1624));
      MaintStep = 1;
      Label1->SetCaption(calvenor::GetText(1625) + calvenor::GetText(1626));
      Label2->SetCaption(std::string());
      showDateBox(std::string());
      OKbtn->SetCaption(calvenor::GetText(29));
      // A stored factor of 0 is shown as 1.
      FileMaintDate->SetText(FormatReal(3, MainConfig.RecurFactor.value() == 0 ? 1.0 : MainConfig.RecurFactor.value()));
      break;
    default:
      break;
  }
  PlaceControls();
  // The date tools start in their field, whose Enter handler then opens the calendar where the
  // mode uses one. The others start on Cancel, so a stray press of the Enter key does not set off
  // a run over the files.
  if (mode_ == 'G' || mode_ == 'M' || mode_ == 'D' || mode_ == '+' || mode_ == '-')
    FileMaintDate->SetFocus();
  else
    CancelBtn->SetFocus();
}

void TFileMaint::PlaceControls() {
  // Each part stands under the one before it: the explanations as high as
  // their wrapped text (a blank one takes no room), the date boxes with the
  // small calendar beside them, the progress line, then OK and Cancel; the
  // dialog is as high as what it shows.
  constexpr int kGap = 8;
  // In mode 'F', with an explanation 52 high and a box 48 high, y goes from 10 to 70 and bottom to
  // 126. The buttons stand at 130 and the client area is 170 high.
  int y = 10;
  for (platform::TLabel* label : {Label1, Label2}) {
    const bool said = !TrimStr(label->Caption()).empty();
    label->SetVisible(said);
    if (!said) continue;
    label->SetBounds(12, y, kWidth - 24, label->Height());
    y += label->Height() + kGap;
  }
  int bottom = y;
  FileMaintDateBox->SetTop(y);
  EndDateBox->SetTop(y + FileMaintDateBox->Height() + kGap);
  Calendar->SmClndrBox->SetTop(y);
  if (FileMaintDateBox->Visible()) bottom = FileMaintDateBox->Top() + FileMaintDateBox->Height() + kGap;
  if (EndDateBox->Visible()) bottom = EndDateBox->Top() + EndDateBox->Height() + kGap;
  // The calendar opens beside a date field as the field is entered.
  const bool calendar = FileMaintDateBox->Visible() && mode_ != '+' && mode_ != '-' && mode_ != 'F';
  if (calendar || Calendar->SmClndrBox->Visible())
    bottom = std::max(bottom, Calendar->SmClndrBox->Top() + Calendar->SmClndrBox->Height() + kGap);
  // The progress line of the runs that name what they are doing.
  if (mode_ == 'O' || mode_ == 'I' || mode_ == 'B' || mode_ == 'A' || mode_ == 'D') {
    // The room is kept while the line is still hidden, so the buttons do not jump when a run shows
    // it.
    RcrdNum->SetBounds(12, bottom, kWidth - 24, 25);
    bottom += 25 + kGap;
  }
  // The buttons lie evenly about the middle at 167: OK from 67 to 157, Cancel from 177 to 267.
  OKbtn->SetBounds(kWidth / 2 - 100, bottom + 4, 90, 28);
  CancelBtn->SetBounds(kWidth / 2 + 10, bottom + 4, 90, 28);
  SetClientHeight(bottom + 4 + 28 + 12);
}

void TFileMaint::CloseWith(platform::TModalResult result) { SetModalResult(result); }

// Sets up the stage that the next press of OK will carry out: 2 is the schedule with its cut-off
// date, 3 the log. The date box is hidden in step 3, but its text stays and is read again as the
// cut-off for the log.
void TFileMaint::ShowOmitStep(int step) {
  MaintStep = step;
  Calendar->SmClndrBox->Hide();
  if (step == 2) {
    State.LogMode = false;
    Label1->SetCaption(calvenor::GetText(334) + "\r\n\r\n" + calvenor::GetText(335));
    Label2->SetCaption(calvenor::GetText(337));
    FileMaintDateBox->SetCaption(calvenor::GetText(336));
    FileMaintDateBox->Show();
    FileMaintDate->SetFocus();
  } else {
    State.LogMode = true;
    SetLogFileNames(State.SelectedDay);
    Label1->SetCaption(calvenor::GetText(338) + "\r\n\r\n" + calvenor::GetText(339));
    Label2->SetCaption(calvenor::GetText(340));
    FileMaintDateBox->Hide();
    OKbtn->SetFocus();
  }
  PlaceControls();
}

// Runs at the first press to show the day reached, and again at the second, when the hidden field
// still holds the same text and gives the same day. Only then does OKBtnClick move the selected
// day.
void TFileMaint::ComputeDateOffset() {
  std::string text = UpperCaseStr(TrimStr(FileMaintDate->Text()));
  FileMaintDate->SetText(text);
  const TDateOffset r = DateOffsetOf(text, State.SelectedDay, mode_ == '-' ? -1 : 1);
  if (!r.IsNumber) {
    // The count's own message; the press does not count.
    const std::string count = TrimStr(r.CountText);
    if (IsNumberText(count, true)) ShowDialog(calvenor::GetText(2320), 1, calvenor::GetText(29));
    // OKBtnClick adds 1 after this call, so taking 1 off leaves MaintStep at 1 and the next press
    // tries again. The same holds for the branch below.
    --MaintStep;
    HolidaysOnly = 0;
    return;
  }
  if (!r.InRange) {
    // No day of the calendar lies that far: the press does not count.
    ShowDialog("\"" + text + "\" " + calvenor::GetText(31), 0, "", "", calvenor::GetText(29), 3);
    --MaintStep;
    HolidaysOnly = 0;
    return;
  }
  DateCalcResult = r.Result;
  FileMaintDateBox->Hide();
  Label1->SetCaption(FormatDate(State.SelectedDay, false, true) + " " + (mode_ == '-' ? "-" : "+") + " " +
                     TrimStr(r.CountText) + " " + calvenor::GetText(r.WorkDays ? 405 : 404) + " " +
                     FormatDate(DateCalcResult, false, true) + ".  \r\n\r\n" + calvenor::GetText(406));
  Label2->SetCaption(Blank());
  CancelBtn->SetCaption(calvenor::GetText(408));
  OKbtn->SetCaption(calvenor::GetText(407));
  Calendar->ShowCalendarForField(FormatDate(DateCalcResult, false, true));
  // The calendar only displays the result here. FormClose enables it again.
  Calendar->SmClndrBox->SetEnabled(false);
  PlaceControls();
  OKbtn->SetFocus();
  HolidaysOnly = 0;
}

// Gives the plain difference and the working days side by side, both without the end date. The
// first date must lie before the second.
void TFileMaint::CountDaysBetween() {
  RcrdNum->SetCaption("");
  MaintDate = ParseDate(FileMaintDate->Text(), FileMaintDate->Text(), false);
  MaintEndDate = ParseDate(EndDate->Text(), EndDate->Text(), false);
  if (MaintDate >= MaintEndDate) {
    ShowDialog(calvenor::GetText(211), 1, calvenor::GetText(29));
    // Taking the focus fires Enter, which sets MaintStep back to 1; the caller then adds 1, so the
    // next press of OK counts again with the corrected dates.
    FileMaintDate->SetFocus();
    return;
  }
  const int32_t count = WorkDaysBetween(MaintDate, MaintEndDate);
  Label1->SetCaption(Blank());
  Label2->SetCaption(calvenor::GetText(526) + " " + std::to_string(MaintEndDate - MaintDate) + " " + calvenor::GetText(527) + " " +
                     std::to_string(count) + " " + calvenor::GetText(528));
  PlaceControls();
}

void TFileMaint::OKBtnClick(platform::TObject*) {
  using platform::mrOk;
  switch (mode_) {
    case '+':
    case '-':
      ComputeDateOffset();
      if (MaintStep == 2) {
        State.SelectedDay = DateCalcResult;
        SetLogFileNames(DateCalcResult);
        CloseWith(mrOk);
      } else {
        ++MaintStep;
      }
      return;
    case 'D':
      // Three presses: the first only moves the step to 2, the second counts and the third closes.
      // Entering either date field starts the sequence over, so changed dates are counted before
      // the dialog can close.
      if (MaintStep == 2) CountDaysBetween();
      if (MaintStep == 3) {
        CloseWith(mrOk);
        return;
      }
      ++MaintStep;
      // After a refused pair of dates the focus stays in the first field for the correction; in
      // all other cases OK is next.
      if (!FileMaintDate->Focused()) OKbtn->SetFocus();
      return;
    case 'G':
    case 'M': {
      if (!NormaliseDateField(FileMaintDate)) return;
      MaintDate = ParseDate(FileMaintDate->Text(), FileMaintDate->Text(), false);
      // A move only needs the date, which FormClose passes on, so the selected day changes for 'G'
      // alone.
      if (mode_ == 'G') {
        State.SelectedDay = MaintDate;
        SetLogFileNames(MaintDate);
      }
      CloseWith(mrOk);
      return;
    }
    case 'O': {
      // Only step 2 shows the date field, so only there can a bad text be put right. A return here
      // or from the question below leaves MaintStep as it is, and the next press repeats the same
      // step.
      if (MaintStep == 2 && !NormaliseDateField(FileMaintDate)) return;
      MaintDate = ParseDate(FileMaintDate->Text(), FileMaintDate->Text(), false);
      // A cut-off within the last 30 days is asked about at every step.
      if (MaintDate >= State.Today - 29 &&
          ShowDialog(calvenor::GetText(1678) + " " + FormatDate(MaintDate, false, true) + "?", 3, calvenor::GetText(407),
                     calvenor::GetText(408), {}, 2) != 1)
        return;
      RcrdNum->SetCaption(calvenor::GetText(347) + " ");
      const TMaintRun run{false, MaintFreeSpace, OmitCardEvents};
      if (MaintStep <= 1) {
        (void)OmitCardsAndMessages(run);
        ShowOmitStep(2);
      } else if (MaintStep == 2) {
        (void)OmitEventFile(Paths.SchedPath.view(), MaintDate, run);
        ShowOmitStep(3);
      } else {
        // The log of the month the main window shows (leaving the date
        // field may have pointed the names elsewhere).
        SetLogFileNames(State.SelectedDay);
        (void)OmitEventFile(Paths.LogPath.view(), MaintDate, run);
        CloseWith(mrOk);
      }
      return;
    }
    case 'A':
      if (!NormaliseDateField(FileMaintDate)) return;
      MaintDate = ParseDate(FileMaintDate->Text(), FileMaintDate->Text(), false);
      RcrdNum->SetCaption(calvenor::GetText(347) + " ");
      RcrdNum->Show();
      (void)ArchiveOldEvents(MaintDate, TMaintRun{false, MaintFreeSpace});
      CloseWith(mrOk);
      return;
    case 'F':
      // When the factor is not taken the dialog stays open for another try.
      if (AdjustRecurringFactor(FileMaintDate->Text(), TMaintRun{false, MaintFreeSpace})) CloseWith(mrOk);
      return;
    case 'I':
    case 'B': {
      // A rebuild rewrites the files under the other copies' feet: the
      // colleagues that the in/out board shows signed in are named first,
      // and nothing is done unless the user goes on all the same.
      if (mode_ == 'B') {
        const std::vector<std::string> others = ColleaguesSignedInNow();
        std::string names;
        for (const std::string& o : others) names += "\r\n" + o;
        if (!others.empty() && ShowDialog(calvenor::GetText(3201) + names + "\r\n\r\n" + calvenor::GetText(3202), 3,
                                          calvenor::GetText(407), calvenor::GetText(408), {}, 2) != 1)
          return;
      }
      RcrdNum->SetCaption(calvenor::GetText(347) + " ");
      RcrdNum->Show();
      // GroupRefresh is true only when Ctrl+G started the reindex, and ReindexEventFile applies it
      // to the schedule alone.
      const TMaintRun run{GroupRefresh, MaintFreeSpace};
      if (mode_ == 'I') {
        RunReindex(run);
      } else {
        const auto reports = RunRebuild(run);
        ShowDialog(RebuildOutcomeText(reports), 0, calvenor::GetText(29));
      }
      CloseWith(mrOk);
      return;
    }
    default:
      CloseWith(mrOk);
  }
}

void TFileMaint::cancelBtnClick(platform::TObject*) {
  if (MaintenanceMode() && ShowDialog(calvenor::GetText(346), 3, calvenor::GetText(407), calvenor::GetText(408), {}, 2) != 1) return;
  CloseWith(platform::mrCancel);
}

void TFileMaint::FormClose(platform::TObject*, platform::TCloseAction& Action) {
  Calendar->SmClndrBox->SetEnabled(true);
  const bool dateTool = mode_ == 'G' || mode_ == 'M' || mode_ == 'D' || mode_ == '+' || mode_ == '-';
  // The upkeep runs may have changed what the views show, so they ask for a repaint; the date
  // tools do not.
  if (!dateTool) RepaintViews = 1;
  // A move leaves LogMode and the log file names as they stand. Every other mode restores LogMode
  // first and then points the names at the selected day, which '+', '-' and 'G' may just have
  // changed.
  if (mode_ == 'M') {
    MoveTargetDate = MaintDate;
  } else {
    State.LogMode = SavedLogMode;
    SetLogFileNames(State.SelectedDay);
  }
  // The form is only hidden, because ShowFileMaint still holds it and frees it once ShowModal
  // returns.
  Action = platform::caHide;
}

// Turns the field's text into a full date, or puts the value it had on entry back and returns the
// focus to it; on false the caller must stop. An empty field counts as that earlier value. Since a
// count is replaced by the date it names, a second pass, as when OK follows the leaving of the
// field, does not add the "+7" again.
bool TFileMaint::NormaliseDateField(platform::TEdit* field) {
  std::string text = UpperCaseStr(TrimStr(field->Text()));
  if (text.empty()) text = entryValue_;
  // "+7", "-2" or "+3W" count days (or working days) from the date the field
  // held when it was entered, as the dialog's own text offers.
  bool counted = true;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    std::string moved;
    // Without a date to count from, a count cannot be resolved and is refused like any other bad
    // text.
    counted = !entryValue_.empty() && DateArith(entryValue_, text, moved);
    if (counted) text = moved;
  }
  const int32_t day = counted ? ParseDate(text, entryValue_.empty() ? text : entryValue_, true) : 0;
  if (day <= 0 || day == 32767) {
    field->SetText(entryValue_);
    // The calendar followed the typing: it goes back with the field, so that
    // its steps (arrow keys, PgUp, PgDn) start from the date the field shows.
    Calendar->ShowCalendarForField(entryValue_);
    field->SetFocus();
    return false;
  }
  field->SetText(FormatDate(day, false, true));
  if (mode_ != 'D' && field == FileMaintDate) SetLogFileNames(day);
  return true;
}

// Moves the calendar along while the user types. Texts set while fieldEdited_ is false are
// ignored, which keeps the program's own changes to the field from driving the calendar.
void TFileMaint::FollowTypedDate(platform::TEdit* field) {
  if (!fieldEdited_ || !field->Focused() || mode_ == '+' || mode_ == '-' || mode_ == 'F') return;
  const std::string text = TrimStr(field->Text());
  // A count ("+7") names its day only when the field is left.
  if (text.empty() || text[0] == '+' || text[0] == '-') return;
  const int32_t day = ParseDate(text, entryValue_, false);
  if (day <= 0 || day == 32767) return;
  // A date half typed may read as one that the date texts cannot name.
  const std::string shown = FormatDate(day, false, true);
  if (ParseDate(shown, {}, false) != day) return;
  Calendar->ShowCalendarForField(shown);
}

void TFileMaint::Enter(platform::TObject* Sender) {
  if (Sender == OKbtn) {
    // In these two modes reaching OK by Tab is as good as pressing it. A date that fails sends the
    // focus back to the field.
    if (mode_ == 'G' || mode_ == 'M') OKBtnClick(Sender);
    return;
  }
  auto* field = static_cast<platform::TEdit*>(Sender);
  fieldEdited_ = false;
  // This value is the base for counts such as "+7", fills the missing parts of a typed date, and
  // is what a refused text falls back to.
  entryValue_ = field->Text();
  field->SetSelStart(0);
  if (mode_ == 'D') {
    MaintStep = 1;
    Calendar->SmClndrBox->SetCaption(calvenor::GetText(field == FileMaintDate ? 521 : 522));
  }
  if (mode_ != '+' && mode_ != '-' && mode_ != 'F') Calendar->ShowCalendarForField(field->Text());
}

void TFileMaint::Exit(platform::TObject* Sender) {
  // These three modes hold a count or a factor, which the date reader would refuse and overwrite.
  if (mode_ == '+' || mode_ == '-' || mode_ == 'F') return;
  (void)NormaliseDateField(static_cast<platform::TEdit*>(Sender));
}

void TFileMaint::FormKeyDown(platform::TObject*, uint16_t& Key, platform::TShiftState Shift) {
  using namespace platform;
  const bool inField = FileMaintDate->Focused() || EndDate->Focused();
  if (Key == VK_RETURN && inField) {
    // A key set to 0 is used up, and the focused control does not see it.
    Key = 0;
    const bool first = FileMaintDate->Focused();
    if (mode_ == '+' || mode_ == '-') {
      OKBtnClick(OKbtn);
    } else if (mode_ == 'F') {
      // The factor is no date: nothing to read on leaving it.
    } else if (first && (mode_ == 'G' || mode_ == 'M')) {
      OKBtnClick(OKbtn);
    } else if (NormaliseDateField(first ? FileMaintDate : EndDate)) {
      if (mode_ == 'D' && first) {
        EndDate->SetFocus();
      } else if (mode_ == 'D') {
        // The second date is taken: the calendar goes and OK runs its first
        // step, so the next Enter (on OK) counts the days.
        Calendar->SmClndrBox->Hide();
        OKbtn->SetFocus();
        OKBtnClick(OKbtn);
      } else {
        // The date is taken: the calendar has done its work, OK is next.
        Calendar->SmClndrBox->Hide();
        OKbtn->SetFocus();
      }
    }
    // The text now counts as untouched again: the calendar keys step the date once more, and the
    // next character typed replaces it whole.
    fieldEdited_ = false;
    return;
  }
  if (Key == VK_ESCAPE) {
    Key = 0;
    cancelBtnClick(CancelBtn);
    return;
  }
  if (Shift.Contains(ssCtrl) && Key == 'E') {
    Key = 0;
    // The switch can be flipped in every mode but is read by the omit run alone. The background
    // colour is its only sign: clInfoBk while it is off.
    OmitCardEvents = !OmitCardEvents;
    SetColor(OmitCardEvents ? clBtnFace : clInfoBk);
    return;
  }
  if (Shift.Contains(ssCtrl) && Key == 'G' && mode_ == 'I') {
    Key = 0;
    GroupRefresh = true;
    OKBtnClick(OKbtn);
    return;
  }
  // The calendar keys step the date only until the user begins to type; after that they belong to
  // the field, to move within the text.
  if (inField && !fieldEdited_ && mode_ != '+' && mode_ != '-' && mode_ != 'F') {
    const int step = CalendarStepForKey(Key);
    if (step != 0) {
      Key = 0;
      Calendar->StepCalendarDate(step);
      return;
    }
  }
  if (inField && (platform::IsTypingKey(Key, platform::TTypingKeys::kCharacter) || Key == VK_DELETE) &&
      !(Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl))) {
    // The first character typed replaces the old date, while Delete keeps the text so that it can
    // be edited in place.
    if (!fieldEdited_ && Key != VK_DELETE) static_cast<TEdit*>(FileMaintDate->Focused() ? FileMaintDate : EndDate)->SetText("");
    fieldEdited_ = true;
  }
}

void ShowFileMaint(char mode) {
  // Declared outside the block below so that the locks last until the dialog has closed, through
  // every step of an omit.
  ScopedLocks locks;
  if (mode == 'O' || mode == 'I' || mode == 'B' || mode == 'A') {
    const std::string mainUser = TrimStr(MainConfig.MainUserInitials.view());
    // When a main user is configured, the four upkeep runs are open to that user only; with none
    // configured, anybody may start them. The date tools and the factor dialog skip both this test
    // and the locks.
    if (!mainUser.empty() && mainUser != TrimStr(State.CurrentUserInitials.view())) {
      ShowDialog(calvenor::GetText(775) + " " + mainUser, 0, calvenor::GetText(29));
      return;
    }
    for (const char* name : {"SCHED", "LOG", "PROJ", "ACCT", "MEMOLK", "LOCATELK"}) {
      // The omit also compacts the accounts file, so it holds ACCT too.
      if (std::string_view(name) == "ACCT" && mode != 'O') continue;
      // One refused lock ends the call before the dialog is made, so no run starts with part of
      // its locks.
      if (!locks.Take(name, "MSDC !!")) return;
    }
    // An omit cut short is finished (or undone) before the files are
    // worked on again.
    (void)FinishInterruptedOmit(true);
  }
  auto* form = platform::CreateForm<TFileMaint>(nullptr);
  // The mode must be set before the dialog is shown, because FormShow builds its texts, fields and
  // first step from it.
  form->SetMode(mode);
  form->ShowModal();
  form->Free();
}

}  // namespace calvenor
