// The main window's controls and its repaint: the month image with its
// frame and grid, the toolbar, the header controls, the panes, the small
// calendars, the menus and buttons each user sees, and the compact window.

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/recordopen.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/eventtypes.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "core/tracelog.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/scaling.h"
#include "screens/layout.h"
#include "screens/monthview.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/repaint.h"
#include "screens/screenmap.h"
#include "screens/screenstate.h"
#include "screens/smallcal.h"

namespace calvenor {

namespace {



// Builds the main window's controls and paints everything around and on the month. BuildControls
// makes each control and files it by name; the other methods find controls through those names or
// through the member pointers, so it has to run before them. PaintMonth is the full repaint: it
// settles the window's size and scale, clears and redraws the month image, places the header,
// toolbar and panes, applies the visibility rules and finally the compact layout. Most geometry
// and rules come as plain structures from functions such as HeaderLayout and PlacePanes, and the
// methods here copy them into controls. PersonalConfig, State, Layout and Switches are shared, and
// the repaint also writes to some of them.
TBounds BoundsOf(const platform::TControl* c) { return {c->Left(), c->Top(), c->Width(), c->Height()}; }

// The buttons' faces: a few characters each, in the order of the toolbar.
// The tool buttons show their pictures instead (ShowButtonPicture); the
// characters stay where a button has no picture.
struct TFace {
  // Both the key under which BuildControls files the button and the picture name that
  // ShowToolPictures hands to ShowButtonPicture.
  const char* Name;
  const char* Text;
};
// Each name here must be one that BuildControls makes, because Control throws for an unknown name.
// TodayBtn and TopTodayBtn are absent since PlaceHeader writes the date on them.
constexpr TFace kFaces[] = {
    {"FullScrnClndrBtn", "M"}, {"SpltScrnClndrBtn", "S"}, {"PhonBookClndrBtn", "P"}, {"memoBtn", "N"},
    {"EmpFreeTimeBtn", "F"},   {"DetailBtn", "D"},        {"WeekBtn", "7"},          {"DayBtn", "1"},
    {"NewBtn", "+"},           {"delBtn", "x"},           {"HuntBtn", "Find"},       {"billBtn", "$"},
    {"CalcBtn", "="},          {"MsgBtn", "@"},           {"InOutBtn", "io"},        {"ProjBtn", "C"},
    {"ScheduleBtn", "Sc"},     {"logBtn", "Lg"},          {"GenLdgrBtn", "GL"},      {"WatchBtn", "T"},
    {"ExitBtn", "X"},          {"leftBtn", "<"},          {"UpBtn", "^"},            {"DownBtn", "v"},
    {"smClndrBtn", "c"},       {"GoToBtn", "g"},          {"PartitionBtn", "|"},     {"MemoUpBtn", "^"},
    {"memoDnBtn", "v"},        {"phoneListNewBtn", "+"},  {"OldBtn", "E"},           {"ToDoBtn", "Do"},
};

// The pictures of the icons above the day list, where `d` places them.
void DrawDayListIconPictures(platform::TCanvas& c, const TDayListIcons& d) {
  // Each icon from the picture folder that holds it: one that is not there
  // is left out; one that cannot be read is reported, and the icons after
  // it stay undrawn.
  auto load = [](const std::string& name, platform::TBitmap& picture) {
    const std::string dir = FindPictureDir(name);
    if (dir.empty()) return false;
    // Once a folder was found for the picture, a missing or unreadable file counts as an error and
    // throws; only a picture without a folder is skipped quietly.
    const std::string path = platform::FindFileNoCase(dir, name + ".BMP");
    if (path.empty() || !picture.LoadFromFile(path)) throw std::runtime_error("Cannot read the picture " + name);
    return true;
  };
  // The exception ends here, so a bad picture costs the remaining icons but not the rest of the
  // repaint.
  try {
    platform::TBitmap colors;
    // This picture is stretched to fill its rectangle, while the icons below are drawn at their
    // own size from a corner point.
    if (load("colors", colors)) c.StretchDraw({d.ColorsLeft, d.ColorsTop, d.ColorsRight, d.ColorsBottom}, colors);
    const struct {
      const char* Name;
      int X, Y;
      bool Shown;
    } icons[] = {{"clone", d.CloneX, d.IconY, true},
                 {"bulb", d.BulbX, d.IconY, true},
                 {"check", d.CheckX, d.CheckY, d.CheckAndTrash},
                 {"Trash", d.TrashX, d.IconY, d.CheckAndTrash}};
    for (const auto& icon : icons) {
      platform::TBitmap picture;
      // Shown is tested first, so the check and trash pictures are not even looked for when they
      // are not wanted.
      if (!icon.Shown || !load(icon.Name, picture)) continue;
      picture.SetTransparent(true);
      c.Draw(icon.X, icon.Y, picture);
    }
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"PrMoCk\"");
  }
}

}  // namespace

// The window is passed as owner, while the parent decides where the control appears and what its
// coordinates are measured from. Names must be unique: a second control of the same name would
// take over the entry in controls_, and Control could no longer find the first.
template <class C>
C* TMonthScreen::Make(const char* name, platform::TWinControl* parent) {
  auto* c = new C(this);
  c->SetName(name);
  c->SetParent(parent);
  controls_[name] = c;
  return c;
}

// Containers are made before the controls inside them, since Make needs the parent's pointer.
// Sizes and texts given here are mostly starting values that the repaint replaces.
void TMonthScreen::BuildControls() {
  using namespace platform;
  MonthScreenImage = Make<TImage>("MonthScreenImage", this);
  MonthScreenImage->SendToBack();

  SpeedBtnBox = Make<TPanel>("SpeedBtnBox", this);
  SpeedBtnBox->SetBevelOuter(bvNone);
  SpeedBtnBox->SetColor(clBtnFace);
  for (TSpeedButton** b : {&FullScrnClndrBtn, &SpltScrnClndrBtn, &PhonBookClndrBtn, &memoBtn, &EmpFreeTimeBtn,
                            &DetailBtn, &WeekBtn, &DayBtn, &NewBtn, &delBtn, &HuntBtn, &billBtn, &CalcBtn, &MsgBtn,
                            &InOutBtn, &ProjBtn, &ScheduleBtn, &logBtn, &GenLdgrBtn, &WatchBtn, &ExitBtn, &leftBtn,
                            &TopTodayBtn})
    *b = nullptr;
  const char* toolbar[] = {"FullScrnClndrBtn", "SpltScrnClndrBtn", "PhonBookClndrBtn", "memoBtn", "EmpFreeTimeBtn",
                           "DetailBtn", "WeekBtn", "DayBtn", "NewBtn", "delBtn", "HuntBtn", "billBtn", "CalcBtn",
                           "MsgBtn", "InOutBtn", "ProjBtn", "ScheduleBtn", "logBtn", "GenLdgrBtn", "WatchBtn",
                           "ExitBtn", "leftBtn", "TopTodayBtn"};
  // Runs parallel to the toolbar array: slots[i] receives the button named toolbar[i]. A new
  // button goes into both arrays at the same position, as the loop below counts by toolbar alone.
  TSpeedButton** slots[] = {&FullScrnClndrBtn, &SpltScrnClndrBtn, &PhonBookClndrBtn, &memoBtn, &EmpFreeTimeBtn,
                            &DetailBtn, &WeekBtn, &DayBtn, &NewBtn, &delBtn, &HuntBtn, &billBtn, &CalcBtn, &MsgBtn,
                            &InOutBtn, &ProjBtn, &ScheduleBtn, &logBtn, &GenLdgrBtn, &WatchBtn, &ExitBtn, &leftBtn,
                            &TopTodayBtn};
  for (size_t i = 0; i < std::size(toolbar); ++i) {
    *slots[i] = Make<TSpeedButton>(toolbar[i], SpeedBtnBox);
    (*slots[i])->SetFlat(true);
  }
  OldBtn = Make<TSpeedButton>("OldBtn", SpeedBtnBox);
  ToDoBtn = Make<TSpeedButton>("ToDoBtn", SpeedBtnBox);
  for (TSpeedButton* b : {OldBtn, ToDoBtn}) b->SetFlat(true);
  // The loop made it a child of the toolbar panel; from here its coordinates count from the
  // window, as DrawDayListIcons needs when it places it next to the day list.
  leftBtn->SetParent(this);  // beside the day list of the compact window
  // These bounds matter to other controls: PlaceToolbar derives the place of QuickLocate from
  // them, and CompactLayout reads the top.
  WatchBtn->SetBounds(606, 0, 23, 22);
  ExitBtn->Hide();
  leftBtn->Hide();
  QuickLocate = Make<TEdit>("QuickLocate", SpeedBtnBox);
  TopTimeLbl = Make<TLabel>("TopTimeLbl", SpeedBtnBox);

  TodayBtn = Make<TSpeedButton>("TodayBtn", this);
  TimeBox = Make<TEdit>("TimeBox", this);
  TimeBox->SetReadOnly(true);
  TimeBox->SetTabStop(false);
  for (TSpeedButton** b : {&UpBtn, &DownBtn, &smClndrBtn, &GoToBtn, &PartitionBtn}) *b = nullptr;
  UpBtn = Make<TSpeedButton>("UpBtn", this);
  DownBtn = Make<TSpeedButton>("DownBtn", this);
  smClndrBtn = Make<TSpeedButton>("smClndrBtn", this);
  GoToBtn = Make<TSpeedButton>("GoToBtn", this);
  PartitionBtn = Make<TSpeedButton>("PartitionBtn", this);
  DateReport = Make<TLabel>("DateReport", this);
  DateReport->Hide();

  lastMoClndr = Make<TImage>("lastMoClndr", this);
  nextMoClndr = Make<TImage>("nextMoClndr", this);
  thisMoClndr = Make<TImage>("thisMoClndr", this);
  thisMoClndr->Hide();

  DailyListBox = Make<TListBox>("DailyListBox", this);
  DailyListBox->SetTabStop(false);
  // Borderless beside the month; the compact window gives it a border of its own.
  DailyListBox->SetBorderStyle(bsNoBorder);
  // Several lines at once are picked for a copy, cut or move of events.
  DailyListBox->SetMultiSelect(true);
  DailyListBoxMemo = Make<TMemo>("DailyListBoxMemo", this);
  DailyListBoxMemo->SetReadOnly(true);
  DailyListBoxMemo->SetTabStop(false);
  DailyListBoxMemo->Hide();
  // A popup menu is not a control and does not enter controls_, which is why ApplyRules handles
  // the name PopMenu separately.
  PopMenu = new TPopupMenu(this);

  memoBox = Make<TGroupBox>("memoBox", this);
  Memo = Make<TMemo>("Memo", memoBox);
  Memo->SetScrollBars(ssVertical);
  // Entering the memo clears the flag; PaintMonth sets it again near its end.
  Memo->OnEnter = [this](TObject*) { MemoExitDone = false; };
  MemoUpBtn = Make<TSpeedButton>("MemoUpBtn", memoBox);
  memoDnBtn = Make<TSpeedButton>("memoDnBtn", memoBox);
  memoDnBtn->Hide();
  MemoLocate = Make<TEdit>("MemoLocate", memoBox);

  PhoneListBox = Make<TGroupBox>("PhoneListBox", this);
  PhoneList = Make<TListBox>("PhoneList", PhoneListBox);
  PhoneListKey = Make<TEdit>("PhoneListKey", PhoneListBox);
  phoneListNewBtn = Make<TSpeedButton>("phoneListNewBtn", PhoneListBox);
  // Its parent is the window and not PhoneListBox, so hiding the box does not hide it; both have
  // to be hidden separately.
  PhoneListMemo = Make<TMemo>("PhoneListMemo", this);
  PhoneListMemo->SetReadOnly(true);
  PhoneListBox->Hide();
  PhoneListMemo->Hide();
  LetterListBox = Make<TGroupBox>("LetterListBox", this);
  LetterListBox->Hide();

  EventDetailBox = Make<TGroupBox>("EventDetailBox", this);
  EventDetailBox->Hide();
  // This memo has no size and serves as a place for the focus: PaintMonth moves the focus here at
  // its end.
  Dummy = Make<TMemo>("Dummy", this);
  Font1Dummy = Make<TMemo>("Font1Dummy", this);
  Dummy->SetBounds(0, 0, 0, 0);
  Font1Dummy->SetBounds(0, 0, 0, 0);

  // Comes after the last Make, because Control throws for any face whose button does not exist
  // yet.
  for (const TFace& f : kFaces) Control(f.Name)->SetText(f.Text);
  for (auto& [name, c] : controls_) c->SetShowHint(true);
}

// The buttons in kFaces must exist, so they go through Control. dialBtn and emailBtn are not made
// in BuildControls, so they are looked up with FindControl, and the cast lets a null result or
// another kind of control pass without drawing.
void TMonthScreen::ShowToolPictures() {
  for (const TFace& f : kFaces)
    if (auto* b = dynamic_cast<platform::TSpeedButton*>(Control(f.Name))) ShowButtonPicture(*b, f.Name);
  for (const char* name : {"dialBtn", "emailBtn"})
    if (auto* b = dynamic_cast<platform::TSpeedButton*>(FindControl(name))) ShowButtonPicture(*b, name);
}

// An unknown name is a programming error and throws, so callers use the result without a null
// test. Use FindControl where a control may be absent.
platform::TControl* TMonthScreen::Control(std::string_view name) const {
  const auto it = controls_.find(name);
  if (it == controls_.end()) throw std::logic_error("no control " + std::string(name));
  return it->second;
}

// More than a getter: it sets the pens of the month image and the day list to the mode's colour
// and stores it as FrameColor. Painters call it to set up the pen, and again after drawing in
// another colour, often ignoring the result.
platform::TColor TMonthScreen::GetPenColor() {
  const platform::TColor color = ModeColor();
  MonthScreenImage->Canvas()->Pen()->SetColor(color);
  PersonalConfig.FrameColor = color;
  DailyListBox->Canvas()->Pen()->SetColor(color);
  return color;
}

// Collects the user, mode and switches into one input, then carries out the rules that
// VisibilityRules returns. A rule's name is tried as PopMenu, then as a menu item, then as a
// control; a name that matches none of these throws in Control.
void TMonthScreen::ApplyRules() {
  const TPersonalConfig& pc = PersonalConfig;
  TVisibilityInput in;
  in.OnNetwork = State.OnNetwork;
  in.MainUser = State.CurrentUserInitials.str() == MainConfig.MainUserInitials.str();
  in.ReadOnlyUser = Switches.ReadOnlyUser;
  in.WorkClockView = EditorOpener.WorkClockView;
  in.UserMayUseLedger = State.UserMayUseLedger;
  in.LogMode = State.LogMode;
  in.GenLedgerMode = GenLedgerMode;
  // True only when a second directory is configured and the program is not working in it at the
  // moment.
  in.SecondDirNotInUse = !Paths.RemoteDir.empty() && !State.InSecondDataDir;
  in.Compact = State.CompactMode;
  in.ScreenState = pc.ScreenState;
  in.ShowDateButtons = Switches.ShowDateButtons;
  in.CalendarPrinting = CalendarPrinting;
  in.ShowLogButton = Switches.ShowLogButton;
  in.ShowMemoPane = pc.ShowMemoPane != 0;
  in.ForceMemoPane = ForceMemoPane;
  in.FreeTimeMode = pc.FreeTimeMode != 0;
  // Only the first slot is tested, so the list of initials has to be filled from the front; an
  // empty first slot counts as no employees.
  in.EmployeesConfigured = !MainConfig.EmployeeInitials[0].empty();
  in.CloneOrZipMode = WriterState.CloneMode || WriterState.ZipMode;
  in.PrintScreenEnabled = Switches.PrintMenusOn;
  for (const TItemRule& rule : VisibilityRules(in)) {
    if (rule.Name == "PopMenu") {
      // The menu is shown or withheld by attaching it to the day list or detaching it. A rule for
      // PopMenu must carry a Visible value, because it is read here without a test.
      DailyListBox->SetPopupMenu(*rule.State.Visible ? PopMenu : nullptr);
      continue;
    }
    if (platform::TMenuItem* item = MenuBar->Items()->Find(rule.Name)) {
      // Visible and Enabled are optional: a value the rule leaves unset keeps the item as it was
      // before this call.
      if (rule.State.Visible) item->SetVisible(*rule.State.Visible);
      if (rule.State.Enabled) item->SetEnabled(*rule.State.Enabled);
      continue;
    }
    platform::TControl* c = Control(rule.Name);
    if (rule.State.Visible) c->SetVisible(*rule.State.Visible);
    if (rule.State.Enabled) c->SetEnabled(*rule.State.Enabled);
  }
  // Set after the loop, so this switch has the last word over any rule for the same item.
  MenuItem("ToolsFactor")->SetVisible(Switches.UseFactorMenu);
  MenuItem("SearchFreeTime")->SetCaption(calvenor::GetText(pc.FreeTimeMode == 0 ? 76 : 1692));
}

void TMonthScreen::PlaceToolbar() {
  // The width is fixed at 3000 so that the panel runs past the right edge of ordinary windows;
  // only the height follows the scale, for example 46 at a ScaleY of 2.
  SpeedBtnBox->SetBounds(0, 0, 3000, R(Layout.ScaleY * 23));
  for (const TToolPlace& t : ToolbarPlaces()) Place(Control(t.Name), t.Bounds);
  // Has to follow the loop, since it is measured from where WatchBtn finally stands.
  Place(QuickLocate, ToolbarQuickLocate(BoundsOf(WatchBtn)));
  QuickLocate->SetHint(calvenor::GetText(1974));
  // Each repaint therefore empties the search box, including text the user has just typed.
  QuickLocate->SetText("");
  QuickLocate->SetColor(ShadeColor(PersonalConfig.MemoColor, 0.5));
}

// The date and the clock each exist twice: TodayBtn and TimeBox on the window, TopTodayBtn and
// TopTimeLbl in the toolbar. Both copies get the same text here, and the flags from HeaderLayout
// decide which are shown.
void TMonthScreen::PlaceHeader() {
  THeaderInput in;
  in.SX = ScaleX;
  in.SY = Layout.ScaleY;
  in.CellScale = Switches.CellScale;
  in.WindowFontScale = Layout.WindowFontScale;
  in.FontScale = Switches.FontScale;
  in.DeskWidth = Layout.DeskWidth;
  in.ScreenState = PersonalConfig.ScreenState;
  in.Compact = State.CompactMode;
  const THeaderLayout h = HeaderLayout(in);
  WideHeader = h.WideHeader;
  const TToolEnd end = ToolbarEndButtons(h, Layout.DeskWidth, State.CompactMode);
  Place(OldBtn, end.OldBtn);
  Place(ToDoBtn, end.ToDoBtn);
  OldBtn->SetVisible(end.Visible && MayChangeData());
  ToDoBtn->SetVisible(end.Visible && !GenLedgerMode);
  Place(TodayBtn, h.TodayBtn);
  TodayBtn->SetText(FormatDate(State.Today, false, false));
  TodayBtn->Font()->SetSize(h.TodayFontSize);
  TodayBtn->SetHint(calvenor::GetText(1362));
  Place(TopTodayBtn, h.TopTodayBtn);
  TopTodayBtn->SetText(TodayBtn->Text());
  TopTodayBtn->SetHint(TodayBtn->Hint());
  TopTodayBtn->Font()->SetSize(h.TodayFontSize);
  // Takes off the bold style that CompactLayout gives this button, so it does not remain after a
  // return to the full window.
  TopTodayBtn->Font()->SetStyle({});
  Place(TopTimeLbl, h.TopTimeLbl);
  TopTimeLbl->SetColor(SpeedBtnBox->Color());
  TopTimeLbl->Font()->SetSize(h.TodayFontSize);
  Place(TimeBox, h.TimeBox);
  TimeBox->Font()->SetSize(h.TimeBoxFontSize);
  TimeBox->SetHint(calvenor::GetText(1921));
  TopTimeLbl->SetHint(TimeBox->Hint());
  TimeBox->SetColor(PersonalConfig.BackColor);
  // The clock as the timer writes it every minute (colon, long suffix).
  const std::string now = FormatTime(LocalTimeHHMM(), true, false, true);
  TimeBox->SetText(now);
  TopTimeLbl->SetText(now);
  TodayBtn->SetVisible(h.TodayBtnVisible);
  TopTodayBtn->SetVisible(h.TopTodayBtnVisible);
  TimeBox->SetVisible(h.TimeBoxVisible);
  TopTimeLbl->SetVisible(h.TopTimeLblVisible);
  Place(UpBtn, h.UpBtn);
  Place(DownBtn, h.DownBtn);
  Place(smClndrBtn, h.smClndrBtn);
  Place(GoToBtn, h.GoToBtn);
  Place(DateReport, h.DateReport);
  // The label is only put in its place here; a repaint leaves it hidden.
  DateReport->Hide();
}

// Needs the memo box already placed by PaintFrameAndGrid and MemoUpBtn already sized, because
// PlacePanes works from their widths. It runs after ApplyRules, so what it shows or hides here
// prevails over the rules.
void TMonthScreen::ApplyPanes() {
  TPaneInputs in;
  in.MemoBoxWidth = memoBox->Width();
  in.MemoUpBtnWidth = MemoUpBtn->Width();
  in.EmployeeConfigured = !MainConfig.EmployeeInitials[0].empty();
  const TPaneLayout p = PlacePanes(in);
  const TPersonalConfig& pc = PersonalConfig;
  if (pc.ScreenState > 0) Place(DailyListBox, p.DailyListBox);
  // A hint number of 0 means that the button keeps the hint it has.
  if (p.DetailBtnHint != 0) DetailBtn->SetHint(calvenor::GetText(p.DetailBtnHint));
  if (p.EmpFreeTimeBtnHint != 0) EmpFreeTimeBtn->SetHint(calvenor::GetText(p.EmpFreeTimeBtnHint));
  PhoneListBox->SetVisible(p.PhonePane);
  // The card's detail lines show once a card of the phone list is picked.
  PhoneListMemo->Hide();
  if (p.CompactCalendar) {
    // The compact window: the day list on the right, this month and its
    // neighbours on the left as the height allows.
    platform::TCanvas* c = MonthScreenImage->Canvas();
    c->Brush()->SetColor(pc.DailyDetailColor);
    // FillRect wants corners, not sizes: a panel at Left 10 with Width 200 is filled up to 210.
    c->FillRect({p.PanelFill.Left, p.PanelFill.Top, p.PanelFill.Left + p.PanelFill.Width,
                 p.PanelFill.Top + p.PanelFill.Height});
    // The day list must be in place by now, since DrawSmallCalendar lays the calendars out from
    // its top.
    if (p.ShowThisMonth) DrawSmallCalendar(thisMoClndr, TSmallCal::kThis);
    if (p.ShowNextMonth) DrawSmallCalendar(nextMoClndr, TSmallCal::kNext);
    if (p.ShowLastMonth) DrawSmallCalendar(lastMoClndr, TSmallCal::kLast);
  }
  if (p.PhonePane) {
    Place(PhoneListBox, p.PhoneListBox);
    Place(PhoneListKey, p.PhoneListKey);
    Place(PhoneList, p.PhoneList);
    Place(PhoneListMemo, p.PhoneListMemo);
    Place(phoneListNewBtn, p.PhoneListNewBtn);
    if (p.PhoneKeyFontSize > 0) PhoneListKey->Font()->SetSize(p.PhoneKeyFontSize);
    if (p.PhoneNewBtnHint != 0) phoneListNewBtn->SetHint(calvenor::GetText(p.PhoneNewBtnHint));
    // The list is read when it is shown first and again after cards changed.
    if ((CardChanges.PhoneListStale || PhoneList->Items()->Count() == 0) && DataFilesReachable()) GetPhoneNums();
  }
  PartitionBtn->SetVisible(p.PartitionBtnVisible && !State.CompactMode);
  MemoLocate->SetVisible(p.MemoLocatePlaced);
  if (p.MemoLocatePlaced) Place(MemoLocate, p.MemoLocate);
  // The memo text below the box's caption and its search box.
  const int memoTop = std::max(22, p.MemoLocatePlaced ? p.MemoLocate.Top + p.MemoLocate.Height + 2 : 0);
  // Leaves 4 pixels at the left, right and bottom: a box 300 by 100 with memoTop 26 gives a memo
  // of 292 by 70. The lower limit of 0 keeps a very small box from giving negative sizes.
  Memo->SetBounds(4, memoTop, std::max(0, memoBox->Width() - 8), std::max(0, memoBox->Height() - memoTop - 4));
  // The heading is drawn relative to the day list, so it has to wait until the list was placed
  // above.
  if (p.PaneHeader && pc.ScreenState > 0) {
    PaintDayListHeader();
    PaintPaneLines();
  }
  if (pc.ScreenState > 0) DrawDayListIcons(pc);
}

// Disables the button of the mode in use and enables the other two. In the compact window the
// ledger button is hidden, and of the schedule and log buttons only the one for the other mode can
// appear, so the pair acts as a switch.
void TMonthScreen::SetFileBtns() {
  ScheduleBtn->SetHint(calvenor::GetText(1333));
  logBtn->SetHint(calvenor::GetText(1334));
  GenLdgrBtn->SetHint(calvenor::GetText(1335));
  const bool compact = State.CompactMode;
  ScheduleBtn->SetVisible(!(compact && !State.LogMode));
  GenLdgrBtn->SetVisible(State.UserMayUseLedger && !compact);
  logBtn->SetVisible(Switches.ShowLogButton && !(compact && State.LogMode));
  // Without LogMode the schedule is on view, whatever GenLedgerMode says; the ledger counts as the
  // current mode only when both flags are set.
  if (!State.LogMode) {
    ScheduleBtn->SetEnabled(false);
    logBtn->SetEnabled(true);
    GenLdgrBtn->SetEnabled(true);
  } else if (GenLedgerMode) {
    ScheduleBtn->SetEnabled(true);
    logBtn->SetEnabled(true);
    GenLdgrBtn->SetEnabled(false);
  } else {
    ScheduleBtn->SetEnabled(true);
    logBtn->SetEnabled(false);
    GenLdgrBtn->SetEnabled(true);
  }
}

void TMonthScreen::PaintPaneLines() {
  if (PersonalConfig.ScreenState == 0 || State.CompactMode) return;
  platform::TCanvas* c = MonthScreenImage->Canvas();
  GetPenColor();
  c->Pen()->SetWidth(1);
  const double SX = ScaleX, SY = Layout.ScaleY;
  // The 14 is added after scaling and stays 14 pixels at any size: at a ScaleY of 2 the line lies
  // at 178 + 14 = 192.
  const int y = R(SY * 89) + 14;
  c->MoveTo(R(SX * 283), y);
  c->LineTo(R(SX * 630), y);
  if (PersonalConfig.ShowMemoPane) {
    c->MoveTo(R(SX * 283), R(SY * 351));
    c->LineTo(R(SX * 630), R(SY * 351));
  }
}

// Leaves the heading out in the full month, in free-time mode and in the compact window. Text,
// rule and button are measured from the list's current bounds.
void TMonthScreen::PaintDayListHeader() {
  const TPersonalConfig& pc = PersonalConfig;
  if (pc.ScreenState == 0 || pc.FreeTimeMode != 0 || State.CompactMode) return;
  platform::TCanvas* c = MonthScreenImage->Canvas();
  GetPenColor();
  c->Font()->SetName("arial");
  c->Font()->SetSize(R(ScreenFontScale * 9));
  // Takes the colour that GetPenColor has just put on the pen, so the heading matches the frame of
  // the current mode.
  c->Font()->SetColor(c->Pen()->Color());
  c->Brush()->SetColor(pc.BackColor);
  // A chosen employee or a person filter makes the list partial, and the heading text is chosen
  // accordingly.
  const bool filtered = State.ViewEmployeeIndex != 0 || !Records.ViewFilter.PersonFilter.empty();
  const TBounds list = BoundsOf(DailyListBox);
  c->TextOut(R(ScaleX * 284), list.Top - 15, DayListHeaderText(GenLedgerMode, State.LogMode, filtered));
  c->Pen()->SetWidth(1);
  c->MoveTo(list.Left - 1, list.Top - 1);
  c->LineTo(list.Left + list.Width, list.Top - 1);
  // The button fits into the heading row: for a list at Left 300 with Width 200 it covers 485 to
  // 499, and its 14 pixels of height end above the rule drawn at Top - 1.
  PartitionBtn->SetBounds(list.Left + list.Width - 15, list.Top - 16, 14, 14);
  PartitionBtn->SetHint(calvenor::GetText(PartitionHintText(pc.PartitionChanged)));
}

void TMonthScreen::DrawDayListIcons(const TPersonalConfig& pc) {
  const TBounds list = BoundsOf(DailyListBox);
  // Uses the place of delBtn in the toolbar, so PlaceToolbar must have run earlier in the same
  // repaint.
  const TDayListIcons d = DayListIconPlaces(list.Left, list.Top, list.Width, delBtn->Left());
  platform::TCanvas* c = MonthScreenImage->Canvas();
  if (d.Strip) {
    c->Brush()->SetColor(pc.MemoColor);
    c->FillRect({0, list.Top - 15, 640, list.Top});
  }
  if (d.CompactButtons) {
    Place(leftBtn, d.LeftBtn);
    Place(GoToBtn, d.GoToBtn);
    Place(UpBtn, d.UpBtn);
    Place(DownBtn, d.DownBtn);
  }
  if (!d.Icons) return;
  // The kind picks the grid colour of the current file: 2 the ledger's, 1 the log's, any other
  // value the schedule's.
  const platform::TColor color = d.LineColorKind == 2   ? platform::TColor(pc.LedgerGridColor)
                                 : d.LineColorKind == 1 ? platform::TColor(pc.LogGridColor)
                                                        : platform::TColor(pc.GridColor);
  // With a clear brush the letters are drawn without a filled box behind them. The brush goes back
  // to solid below, so that later fills cover their area.
  c->Brush()->SetStyle(platform::bsClear);
  c->Font()->SetName("arial");
  c->Font()->SetSize(d.FontSize);
  c->Font()->SetColor(color);
  c->Font()->SetStyle({platform::fsBold});
  c->TextOut(d.HX, d.LetterY, "H");
  // The struck-out S needs a style of its own; the style is emptied right after it so that later
  // text on this canvas is neither bold nor struck out.
  c->Font()->SetStyle({platform::fsStrikeOut});
  c->TextOut(d.SX, d.LetterY, "S");
  c->Font()->SetStyle({});
  c->Brush()->SetStyle(platform::bsSolid);
  c->Pen()->SetColor(color);
  c->MoveTo(d.LineX1, d.LineY);
  c->LineTo(d.LineX2, d.LineY);
  // The pen still has the icons' line colour; this puts the mode's colour back for whoever draws
  // next.
  GetPenColor();
  DrawDayListIconPictures(*c, d);
}

// Clears the whole image, so it must come before anything else that is drawn on it in a repaint.
// It also shows or hides the day list and places the memo box, which ApplyPanes relies on.
void TMonthScreen::PaintFrameAndGrid() {
  const TPersonalConfig& pc = PersonalConfig;
  platform::TBitmap* bmp = MonthScreenImage->Bitmap();
  const int w = std::max(1, ClientWidth()), h = std::max(1, ClientHeight());
  // The bitmap is resized only when the window's size has changed. The lower limit of 1 above
  // keeps it from becoming empty when the client area has no size.
  if (bmp->Width() != w || bmp->Height() != h) bmp->SetSize(w, h);
  platform::TCanvas* c = MonthScreenImage->Canvas();
  c->Brush()->SetColor(pc.BackColor);
  c->Pen()->SetColor(pc.BackColor);
  // Rectangle also draws an outline with the pen, so the pen was given the background colour and
  // the outline reaches beyond the edges; nothing of the old picture remains.
  c->Rectangle(0, -1, w + 1, h + 1);
  GetPenColor();
  c->Pen()->SetWidth(1);
  const double SX = ScaleX, SY = Layout.ScaleY;
  std::vector<platform::TPoint> frame;
  for (const platform::TPoint& p : kMonthFrame) frame.push_back({R(SX * p.X), R(SY * p.Y)});
  c->Polyline(frame);
  const TGridPlan g = GridPlan(pc.ScreenState);
  for (const TDesignLine& l : g.Lines) {
    c->MoveTo(R(SX * l.X1), R(SY * l.Y1));
    c->LineTo(R(SX * l.X2), R(SY * l.Y2));
  }
  // Kept as GridPlan gives them, in design units; unlike the lines above they are not multiplied
  // by the scale.
  CellWidth = g.CellWidth;
  CellHeight = g.CellHeight;
  DailyListBox->SetVisible(g.DayList);
  Place(memoBox, {R(SX * g.MemoBox.Left), R(SY * g.MemoBox.Top), R(SX * g.MemoBox.Width),
                  R(SY * g.MemoBox.Height)});
  // The grey rule under the toolbar.
  c->Pen()->SetColor(platform::RGB(128, 128, 128));
  c->MoveTo(0, R(SY * 23));
  c->LineTo(2000, R(SY * 23));
  // Without this the grey of the toolbar rule would carry over into the next lines drawn.
  GetPenColor();
}

// Works from the selected day and the top of the day list. When the layout finds no room or use
// for the calendar, the image is hidden and its old bitmap is left alone.
void TMonthScreen::DrawSmallCalendar(platform::TImage* image, TSmallCal which) {
  const TSmallCalendar cal = LayoutSmallCalendar(which, State.SelectedDay, DailyListBox->Top());
  image->SetVisible(cal.Visible);
  if (!cal.Visible) return;
  Place(image, cal.Bounds);
  platform::TBitmap* bmp = image->Bitmap();
  bmp->SetSize(std::max(1, cal.Bounds.Width), std::max(1, cal.Bounds.Height));
  PaintSmallCalendar(*image->Canvas(), cal, State.SelectedDay);
  image->Invalidate();
}

void TMonthScreen::PaintSmallCalendars() {
  // The compact window's calendars belong to its panes.
  if (State.CompactMode) return;
  // KeepSmallCalendars is a request for one repaint: it shows the calendars although the user's
  // setting is off, and is cleared once they are drawn. A repaint that ends early, in compact mode
  // or while printing, leaves the request standing.
  const bool shown = PersonalConfig.ShowSideCalendars || KeepSmallCalendars;
  if (!shown || CalendarPrinting) {
    lastMoClndr->Hide();
    nextMoClndr->Hide();
    return;
  }
  if (PersonalConfig.ScreenState > 0) FrameSmallCalendars(*MonthScreenImage->Canvas());
  DrawSmallCalendar(lastMoClndr, TSmallCal::kLast);
  DrawSmallCalendar(nextMoClndr, TSmallCal::kNext);
  KeepSmallCalendars = false;
}

// Runs over the finished normal layout and changes what differs, so it must come after the rules,
// header and panes. The width and height limits must already be set, as PaintMonth does.
void TMonthScreen::CompactLayout() {
  const TPersonalConfig& pc = PersonalConfig;
  if (Switches.SmallDialogs)
    MonthScreenImage->SetBounds(pc.ScreenLeft, 0, pc.ScreenWidthLimit, pc.ScreenHeightLimit);
  for (const TCompactPlace& p : CompactControlPlaces(pc.ScreenWidthLimit, WatchBtn->Top()))
    Place(Control(p.Name), p.Bounds);
  TopTodayBtn->Show();
  TopTodayBtn->Font()->SetStyle({platform::fsBold});
  // Shortens the date for the narrow button: a text beginning with "Mar 14" would become "Mar14".
  TopTodayBtn->SetText(RemoveSpaces(FormatDate(State.Today, false, false).substr(0, 6)));
  ExitBtn->Show();
  ExitBtn->SetHint(calvenor::GetText(1894));
  for (std::string_view name : CompactHidden()) {
    // A name may belong to a menu item or a control; the menu is asked first, as in ApplyRules,
    // and a name found in neither throws.
    if (platform::TMenuItem* item = MenuBar->Items()->Find(std::string(name)))
      item->SetVisible(false);
    else
      Control(name)->Hide();
  }
  // Follows the hiding loop, so the one button chosen here is shown even if the list of hidden
  // names contains it.
  SpltScrnClndrBtn->SetEnabled(true);
  if (Switches.CompactShowsCalendar)
    DayBtn->Show();
  else
    SpltScrnClndrBtn->Show();
  DailyListBox->SetBorderStyle(platform::bsSingleBorder);
  GoToBtn->Show();
  GoToBtn->SetHint(calvenor::GetText(1279));
  leftBtn->Show();
  leftBtn->SetHint(calvenor::GetText(1280));
  FullScrnClndrBtn->SetHint(calvenor::GetText(2059));
  QuickLocate->SetHint(calvenor::GetText(666));
  // PaintMonth sets the factor to 1.5 for any width above 320, so a window this wide gets 18
  // points, above the limit of 15 applied earlier in the repaint.
  if (pc.ScreenWidthLimit > 590) PhoneList->Font()->SetSize(int(std::trunc(CompactFontFactor * 12)));
}

void TMonthScreen::LeaveCompactLayout() {
  MonthScreenImage->SetBounds(0, 0, ClientWidth(), ClientHeight());
  DailyListBox->SetBorderStyle(platform::bsNoBorder);
  DailyListBox->Font()->SetName("courier new");
  // The event editor was made for the compact window: it is made again in
  // the full size (the board and the alarm window, made at their first
  // use, take the size of the window they open from).
  RunGuarded([] {
    // Only an editor that already exists is replaced; otherwise none is made here.
    if (SchedEdit != nullptr) {
      FreeSchedEdit();
      EnsureSchedEdit();
    }
  });
  // Counts each return to the full window, also when there was no editor to make again.
  ++FormsRecreated;
}

// The order of the steps matters: the scale is settled first, then the image is cleared, then
// controls are placed, then the rules are applied, and the compact changes come last. Methods
// called later read bounds and colours that earlier ones have set.
void TMonthScreen::PaintMonth() {
  using namespace platform;
  const int t0 = SecondsNow();
  TPersonalConfig& pc = PersonalConfig;

  // Where the window is and the scale it paints at.
  if (Layout.DeskWidth <= 0 || Layout.DeskHeight <= 0) {
    // No desk size is stored yet, so the window's present bounds become the starting point.
    Layout.DeskLeft = Left();
    Layout.DeskTop = Top();
    Layout.DeskWidth = Width();
    Layout.DeskHeight = Height();
  }
  if (!State.CompactMode) {
    // A stored width that leaves less than 4 pixels of the screen free is replaced by the full
    // screen: 1020 on a screen of 1022 becomes 1022, while on 1024 it is kept.
    if (Screen()->Width() < Layout.DeskWidth + 4) {
      Layout.DeskWidth = Screen()->Width();
      Layout.DeskHeight = Screen()->Height();
      Layout.DeskLeft = Layout.DeskTop = 0;
    }
    SetBounds(Layout.DeskLeft, Layout.DeskTop, Layout.DeskWidth, Layout.DeskHeight);
  }
  // Takes the bounds after SetBounds, so the scale fits the size the window really has.
  ComputeScaleFactors({Left(), Top(), Width(), Height()}, TWinState(WindowState()), Screen()->Width(),
                      Screen()->Height());
  CompactFontFactor = 1.0;
  if (State.CompactMode) {
    if (Switches.SmallDialogs) {
      if (pc.ScreenWidthLimit == 0) pc.ScreenWidthLimit = 200;
      if (pc.ScreenHeightLimit == 0) pc.ScreenHeightLimit = 200;
      const int extra = Layout.FrameHeightExtra + Layout.FontHeightExtra + 19;
      if (pc.ScreenTop == 0) {
        // Moves the window up by the extra height and makes it taller by the same amount, so its
        // lower edge stays put: with an extra of 32, top 0 and height 200 become -32 and 232. Both
        // values are stored, so the next repaint finds a top other than 0 and does not add the
        // extra again.
        pc.ScreenTop = int16_t(-extra);
        pc.ScreenHeightLimit = int16_t(pc.ScreenHeightLimit + extra);
      }
      SetBounds(pc.ScreenLeft, pc.ScreenTop, pc.ScreenWidthLimit, pc.ScreenHeightLimit);
    } else {
      SetBounds(Left(), Top(), pc.ScreenWidthLimit, pc.ScreenHeightLimit);
    }
    // The compact window always uses screen state 1, and since this is written to PersonalConfig,
    // the state stays 1 after the window leaves compact mode.
    pc.ScreenState = 1;
    Layout.DeskLeft = Left();
    Layout.DeskTop = Top();
    Layout.DeskWidth = Width();
    Layout.DeskHeight = Height();
    // The compact window hands its own size and position to the editor as the area to open in; the
    // full window uses a fixed design size plus the frame and font extras.
    EditorOpener.FormAreaHeight = pc.ScreenHeightLimit;
    EditorOpener.FormAreaWidth = pc.ScreenWidthLimit;
    EditorOpener.FormAreaTop = Layout.DeskTop;
    EditorOpener.FormAreaLeft = Layout.DeskLeft;
    DailyListBox->Font()->SetName("arial");
    if (pc.ScreenWidthLimit > 320) CompactFontFactor = 1.5;
  } else {
    EditorOpener.FormAreaWidth = 636;
    EditorOpener.FormAreaHeight = Layout.FrameHeightExtra + 457 + Layout.FontHeightExtra;
  }
  ShareLayout();
  // Ratios to a design window of 640 by 480: a desk of 1280 by 960 gives 2.0 for both. PlaceHeader
  // reads CellScale, so this must come before it.
  Switches.CellScale = Layout.DeskHeight / 480.0;
  Switches.PaneScale = Layout.DeskWidth / 640.0;
  EventDetailBox->Hide();
  MonthScreenImage->SetBounds(0, 0, ClientWidth(), ClientHeight());

  // Frame, grid and panes.
  PaintFrameAndGrid();
  // Hidden for each repaint; only the compact branch of ApplyPanes may show it again.
  thisMoClndr->Hide();
  PlaceHeader();

  // The mode menus' captions.
  MenuItem("GenLedgSwitch")->SetCaption(calvenor::GetText(1003));
  MenuItem("MenuGenLedger")->SetCaption(calvenor::GetText(988));
  if (State.LogMode) {
    MenuItem("FileSwitch")->SetCaption(calvenor::GetText(70));
    MenuItem("MenuSchedLog")->SetCaption(calvenor::GetText(104));
    if (GenLedgerMode) {
      MenuItem("GenLedgSwitch")->SetCaption(calvenor::GetText(1002));
      MenuItem("MenuGenLedger")->SetCaption(calvenor::GetText(105));
    }
  } else {
    MenuItem("FileSwitch")->SetCaption(calvenor::GetText(1002));
    MenuItem("MenuSchedLog")->SetCaption(calvenor::GetText(105));
  }
  Dummy->SetBounds(0, 0, 0, 0);
  Font1Dummy->SetBounds(0, 0, 0, 0);

  // The day list, the side lists and the toolbar.
  const int listHeight =
      State.CompactMode ? pc.ScreenHeightLimit - (Layout.FrameHeightExtra + Layout.FontHeightExtra + 66)
      : (pc.ShowMemoPane || ForceMemoPane) ? R(Layout.ScaleY * 261) - 14
                                           : R(Layout.ScaleY * 343) - 14;
  // At a ScaleY of 1 the list is 261 - 14 = 247 high with a memo pane and 343 - 14 = 329 without.
  // The 14 is not scaled, and a compact window too low for the list gives 0 instead of a negative
  // height.
  DailyListBox->SetHeight(std::max(0, listHeight));
  DailyListBox->SetColor(pc.DailyDetailColor);
  // FrameColor is fresh here because PaintFrameAndGrid has called GetPenColor.
  DailyListBox->Font()->SetColor(pc.FrameColor);
  // The setting holds the seconds less one, so 0 gives 1000 milliseconds and 59 gives 60000; the
  // interval can never be 0 for a setting of 0 or more.
  Timer1->SetInterval((int(MainConfig.TimerSecondsLess1) + 1) * 1000);
  PhoneListBox->SetColor(pc.MemoColor);
  LetterListBox->SetColor(pc.BackColor);
  // Capped at 15 points: a factor of 1.5 and a font scale of 1.2 would give 18.
  PhoneList->Font()->SetSize(std::min(15, R(CompactFontFactor * Layout.WindowFontScale * 10)));
  PlaceToolbar();
  if (ScaleX > 1.3) {
    PhoneListBox->Font()->SetSize(R(ScreenFontScale * 10));
    Memo->Font()->SetSize(R(Layout.WindowFontScale * 10));
    PhoneList->Font()->SetStyle({});
  } else {
    PhoneListBox->Font()->SetSize(R(Layout.WindowFontScale * 7));
    Memo->Font()->SetSize(std::min(13, R(Layout.WindowFontScale * 8)));
  }
  memoBox->Font()->SetSize(PhoneListBox->Font()->Size());
  MemoUpBtn->SetBounds(memoBox->Width() - 18 - 4, 4, 18, 16);
  // Lies exactly on top of MemoUpBtn, so only one of the two should be visible at a time.
  memoDnBtn->SetBounds(MemoUpBtn->Left(), 4, 18, 16);
  memoBox->SetColor(pc.MemoColor);
  LoadMemo(Paths.MemoPath.view());
  Layout.MemoNormalSize = true;

  // The month itself.
  Records.WorkstationInfo.DateText = FormatDate(State.SelectedDay, false, true);
  // The month's cells; a read that failed was reported by the reader and the
  // cells show what was read. The map of what they show goes to its file.
  if (State.SelectedDay > 0) (void)PaintMonthOf(*MonthScreenImage->Canvas(), State.SelectedDay);
  const platform::IoStatus mapStatus = MonthMap.Flush();
  // A program that is stopping has told why; its last paint adds nothing.
  if (!mapStatus.ok() && !State.FatalStop) ReportIOError(mapStatus, "MSPMM");

  // Which menus and buttons this user sees, and the panes.
  ApplyRules();
  // Follows ApplyRules so that the state of the three file buttons is decided here and not by a
  // rule.
  SetFileBtns();
  // The Suspenses menu lists the slips parked in the user's time-slip file,
  // also those parked before the program was last started.
  FillSuspenseMenu();
  ApplyPanes();
  SetScreenStateButtons(PersonalConfig.ScreenState);
  UpdateContactButtons();
  // The selected day framed in the grid and listed beside it.
  if (State.SelectedDay > 0) ShowHighlightedDay();
  MemoExitDone = true;
  MainScreenPainted = true;
  WriteRefusalStopsProgram = false;
  PaintSmallCalendars();
  // Has to come after the rules and panes, which may have shown these buttons; without employees
  // they stay hidden.
  if (MainConfig.EmployeeInitials[0].empty()) {
    EmpFreeTimeBtn->Hide();
    DetailBtn->Hide();
  }
  if (State.CompactMode) {
    CompactLayout();
    // Repeated because CompactLayout has just hidden and shown controls, and the file buttons must
    // again match the current mode.
    SetFileBtns();
  }
  else if (CompactModeBefore) {
    LeaveCompactLayout();
    // Cleared so that the work of leaving compact mode, including making the editor again, is done
    // once and not at each later repaint.
    CompactModeBefore = false;
  }
  EventDetailBox->SetColor(pc.BorderColor);
  if (Dummy->CanFocus()) Dummy->SetFocus();
  MonthScreenImage->Invalidate();

  // The empty area below the day list's lines.
  DailyListBoxMemo->SetColor(DailyListBox->Color());
  DailyListBoxMemo->Font()->SetColor(DailyListBox->Font()->Color());
  // Computed only now, because it needs the list's final lines, bounds and font; the line height
  // is kept at 1 or more.
  const std::optional<TBounds> empty =
      EmptyDayListArea(BoundsOf(DailyListBox), DailyListBox->Visible(), pc.FreeTimeMode != 0,
                       DailyListBox->Count(), std::max(1, DailyListBox->ItemHeight()));
  DailyListBoxMemo->SetVisible(empty.has_value());
  if (empty) Place(DailyListBoxMemo, *empty);

  // A repaint that took too long says why the program is slow.
  int seconds = SecondsNow() - t0;
  // The clock starts again at midnight: a repaint from second 86390 to second 5 gives -86385, and
  // adding a day makes it 15.
  if (seconds < 0) seconds += 24 * 60 * 60;
  LastPaintSeconds = seconds;
  const std::string warning = SlowPaintWarning(seconds, Switches.SlowPaintSeconds, pc.ScreenState, Paths.DataDir.view());
  // Shown last, when the window is fully painted; the time was taken before, so waiting for the
  // user's answer does not count as painting.
  if (!warning.empty()) ShowDialog(warning, 3, calvenor::GetText(29), {}, {}, 1);
}

}  // namespace calvenor
