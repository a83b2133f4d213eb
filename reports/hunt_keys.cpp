// The Hunt dialog's field entry and exit, its keys and OK with the run.

#include <algorithm>

#include "core/calfiles.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/eventtypes.h"
#include "events/recur.h"
#include "platform/printer.h"
#include "reports/hunt.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/listtotals.h"
#include "reports/reportfile.h"

namespace calvenor {

using namespace platform;

namespace {

// A lone S typed in a field recalls the value last used there; DateExit and Exit replace it with
// the matching entry of Records.RecentIds.
bool IsS(const std::string& text) { return text == "S" || text == "s"; }

}  // namespace

// Reads the controls without checking or changing them, so that StoreHuntFields can work without a
// window. The texts are passed on as they stand, which is why OKbtnClick trims the people and the
// amounts first.
THuntFields THunt::Fields() const {
  THuntFields f;
  f.BeginDate = BeginDate->Text();
  f.EndDate = EndDate->Text();
  f.EntryText = WorkStr;
  f.Project = Project->Text();
  f.Account = Account->Text();
  f.Words = Event->Text();
  f.Employees = Emplye->Text();
  f.ReportType = ReportType->Text();
  f.TypeItems = TypeItems();
  // Each button group is read as a chain whose last value is the fallback: with neither file nor
  // printer checked the destination is 1, and further down the method falls back to 0 and the
  // print size to 0.
  f.Destination = ReportToFile->Checked() ? 3 : ReportToPrinter->Checked() ? 2 : 1;
  const auto boxes = TypeBoxes();
  for (size_t b = 0; b < boxes.size(); ++b) f.TypeBoxes[b] = boxes[b]->Checked();
  f.IncludeDeleted = IncludeDeletes->Checked();
  f.OnlyNewItems = IncludeNewItems->Checked();
  f.Category = Category->Text();
  f.Payee = Payee->Text();
  f.LowAmount = LowAmt->Text();
  f.HighAmount = HighAmt->Text();
  f.Method = NormalHunt->Checked() ? 0 : HuntByPrjct->Checked() ? 1 : HuntByEmp->Checked() ? 2 : 0;
  f.MethodShown = HuntMethodBox->Visible();
  f.Landscape = !PortraitBtn->Checked();
  f.ShortPage = !StandardLengthBtn->Checked();
  f.PrintSize = XLprintSize->Checked() ? 3 : LrgPrintSize->Checked() ? 2 : StdPrintSize->Checked() ? 1 : 0;
  f.FileName = ReportFileName->Text();
  return f;
}

// Finds where the focus goes after a refusal. The eight type boxes share one code, so IncludeAppt
// takes the focus for all of them; kNone gives null, which OKbtnClick tests for.
TWinControl* THunt::FieldControl(THuntField field) {
  switch (field) {
    case THuntField::kEmployees: return Emplye;
    case THuntField::kBeginDate: return BeginDate;
    case THuntField::kEndDate: return EndDate;
    case THuntField::kReportType: return ReportType;
    case THuntField::kTypeBoxes: return IncludeAppt;
    case THuntField::kFileName: return ReportFileName;
    case THuntField::kNone: break;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Entering and leaving a field

void THunt::Enter(TObject* Sender) {
  // WorkStr keeps the text the field had on entry: Escape puts it back, and DateExit falls back on
  // it. Entering a field that is not listed here leaves the text of the earlier one in place.
  if (Sender == BeginDate || Sender == EndDate || Sender == Event || Sender == Project || Sender == Emplye ||
      Sender == Payee || Sender == LowAmt || Sender == HighAmt)
    WorkStr = static_cast<TWinControl*>(Sender)->Text();
  if (Sender == Category) FillCategoryList();
  if (Sender == BeginDate || Sender == EndDate) {
    auto* box = static_cast<TMaskEdit*>(Sender);
    box->SetSelStart(0);
    TGroupBox* cal = PopCalendar->SmClndrBox;
    // WorkStr was taken before this copy, so an end date that was empty on entry can still be
    // cleared: DateExit then falls back on the empty text and leaves the box empty.
    if (box == EndDate && TrimStr(EndDate->Text()).empty()) EndDate->SetText(BeginDate->Text());
    // With the end date hidden there is only one date to pick, so the calendar is headed with text
    // 210 instead of the begin date's caption.
    if (box == BeginDate)
      cal->SetText(EndDateBox->Visible() ? BeginDateBox->Caption() : calvenor::GetText(210));
    else
      cal->SetText(EndDateBox->Caption());
    PopCalendar->ShowCalendarForField(TrimStr(box->Text()));
    cal->BringToFront();
  }
  if (Sender == Payee || Sender == LowAmt || Sender == HighAmt) static_cast<TEdit*>(Sender)->SetSelStart(0);
  if (Sender == ReportType) {
    // The user's choices are noted before another report type is picked. A disabled control is
    // passed over and the value saved earlier stays, because its state need not be the user's own
    // choice.
    if (IncludeRmnd->Enabled()) HuntRemindersChecked = IncludeRmnd->Checked();
    if (HuntMethodBox->Visible()) {
      if (HuntByPrjct->Enabled() && HuntByPrjct->Checked()) HuntSavedMethod = 1;
      else if (HuntByEmp->Enabled() && HuntByEmp->Checked()) HuntSavedMethod = 2;
      else if (NormalHunt->Enabled() && NormalHunt->Checked()) HuntSavedMethod = 0;
    }
    if (ReportToScreen->Enabled() && ReportToScreen->Checked()) HuntSavedDestination = 1;
    else if (ReportToPrinter->Enabled() && ReportToPrinter->Checked()) HuntSavedDestination = 2;
    else if (ReportToFile->Enabled() && ReportToFile->Checked()) HuntSavedDestination = 3;
  }
  // Going into the people or project field ends a run by employee or by project: the method is
  // noted in HuntSavedMethod (1 by project, 2 by employee), then the normal method is checked. The
  // people text is fetched from Paths.HuntPeopleText while HuntByEmp is still checked, as that
  // test fails once the button is cleared.
  if (Sender == Emplye || Sender == EmplyeList || Sender == Project) {
    if (Sender == Project) FillProjectList();
    if (Sender != Project && HuntByEmp->Checked()) Emplye->SetText(Paths.HuntPeopleText.str());
    if (HuntByPrjct->Checked()) HuntSavedMethod = 1;
    else if (HuntByEmp->Checked()) HuntSavedMethod = 2;
    else HuntSavedMethod = 0;
    (Sender == Project ? HuntByPrjct : HuntByEmp)->SetChecked(false);
    NormalHunt->SetChecked(true);
    FallBackToNormal();
    if (Sender == Project && Switches.DropDownOnEnter) Project->SetDroppedDown(true);
  }
  // Until a key edits the field, the arrow keys step the calendar and a letter picks a report
  // type; KeyDown tests this flag for both.
  FieldEdited = false;
}

// Turns the typed text into a date, keeps the two dates in order and renews HuntBeginDay and
// HuntEndDay. On a refused date it restores the entry text, puts the focus back and returns false,
// with the other box and the recent date untouched.
bool THunt::DateExit(TMaskEdit* box) {
  TMaskEdit* other = box == BeginDate ? EndDate : BeginDate;
  std::string text = TrimStr(box->Text());
  // "+3", "-2" or "+5W" count from the date picked in the calendar.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    std::string out;
    // The calendar's picked date counts only while the calendar is showing; otherwise the count
    // starts from the text the field had on entry.
    const std::string base = PopCalendar->SmClndrBox->Visible() ? PopCalendar->PickedDateText() : WorkStr;
    if (DateArith(base, text, out)) text = out;
    box->SetText(text);
  }
  // An empty field, or in log mode a date for which SelectLogForDate fails, falls back on the
  // entry text.
  std::string work = !text.empty() && (!State.LogMode || SelectLogForDate(text)) ? text : WorkStr;
  work = TrimStr(work);
  if (IsS(work)) work = Records.RecentIds.Date.str();
  // 0 means no date and 32767 a text that was refused, so neither may be compared or stored as a
  // day.
  const int32_t day = work.empty() ? 0 : ParseDate(work, WorkStr, true);
  if (day == 32767) {
    box->SetText(WorkStr);
    PopCalendar->ShowCalendarForField(TrimStr(WorkStr));
    box->SetFocus();
    return false;
  }
  box->SetText(day > 0 ? FormatDate(day, false, true) : "");
  // The date just entered wins over the other one. With 10 to 20 March in the boxes, a begin date
  // of 25 March moves the end to 25 March, and an end date of 5 March moves the begin to 5 March.
  const int32_t otherDay = ParseDate(TrimStr(other->Text()), {}, false);
  if (day > 0 && otherDay > 0 && otherDay != 32767 &&
      ((box == EndDate && day < otherDay) || (box == BeginDate && otherDay < day)))
    other->SetText(box->Text());
  if (!work.empty()) Records.RecentIds.Date = work.substr(0, 12);
  PopCalendar->SmClndrBox->Hide();
  const int32_t b = ParseDate(TrimStr(BeginDate->Text()), {}, false);
  const int32_t e = ParseDate(TrimStr(EndDate->Text()), {}, false);
  // A box whose text does not parse keeps the day stored earlier, so 32767 never gets into the
  // range.
  HuntBeginDay = b == 32767 ? HuntBeginDay : b;
  HuntEndDay = e == 32767 ? HuntEndDay : e;
  return true;
}

// Brings the text of the field being left into its final form, shows it again and remembers it in
// Records.RecentIds for a later S. An empty text is not remembered, so clearing a field does not
// lose the recent value.
void THunt::Exit(TObject* Sender) {
  if (Sender == BeginDate || Sender == EndDate) {
    (void)DateExit(static_cast<TMaskEdit*>(Sender));
    FieldEdited = false;
    return;
  }
  auto* control = static_cast<TWinControl*>(Sender);
  std::string work = control->Text();
  if (Sender == Emplye || Sender == EmplyeList) work = UpperCaseStr(Emplye->Text());
  if (Sender == Project) {
    // A picked project line carries its id after the colon, so "Smith: AB12" becomes "AB12" after
    // the trim below. A text without a colon is taken as typed.
    const size_t colon = work.find(':');
    if (colon != std::string::npos) work = work.substr(colon + 1, 12);
  }
  if (Sender == Category) {
    // Here the code stands before the colon, the other way round from a project line: "FOOD:
    // Groceries" becomes "FOOD".
    const size_t colon = work.find(':');
    if (colon != std::string::npos) work = work.substr(0, colon);
    NarrowBoxes();
  }
  work = TrimStr(work);
  TRecentIds& recent = Records.RecentIds;
  if (Sender == Emplye || Sender == EmplyeList) {
    if (IsS(work)) work = recent.People.str();
    std::string group;
    work = ExpandGroupText(work, MainConfig, group);
    HuntParams.GroupCode = group;
    Emplye->SetText(work);
    // A pick from the name list sets the group code from the chosen line, replacing what the
    // expansion of the text has just stored.
    if (Sender == EmplyeList) {
      HuntParams.GroupCode = GroupOfEntry(EmplyeList->Text());
    }
    if (!work.empty()) recent.People = work.substr(0, 12);
  } else if (Sender == Project) {
    if (IsS(work)) work = recent.CardId.str();
    work = UpperCaseStr(work);
    Project->SetText(work);
    if (!work.empty()) recent.CardId = work.substr(0, 12);
    NarrowBoxes();
    if (HuntByPrjct->Checked()) Records.WorkstationInfo.ProjectRunText = Project->Text();
  } else if (Sender == Account) {
    if (IsS(work)) work = recent.Account.str();
    work = UpperCaseStr(work);
    Account->SetText(work);
    if (!work.empty()) recent.Account = work.substr(0, 12);
  } else if (Sender == Event) {
    Event->SetText(work);
  } else if (Sender == Payee) {
    if (IsS(work)) work = recent.Payee.str();
    Payee->SetText(work);
    if (!work.empty()) recent.Payee = work.substr(0, 25);
  } else if (Sender == Category) {
    if (IsS(work)) work = recent.Category.str();
    Category->SetText(work);
    if (!work.empty()) recent.Category = work.substr(0, 12);
  } else if (Sender == LowAmt || Sender == HighAmt) {
    if (IsS(work)) work = recent.Amount.str();
    // Amounts are shown with two decimals, 12.5 as 12.50, while the recent value keeps the text as
    // typed. Zero counts as no amount: the box is emptied and nothing is remembered.
    std::string shown = work.empty() ? std::string() : FormatReal(2, ParseReal(work));
    if (shown == "0.00") shown.clear();
    else if (!work.empty()) recent.Amount = work.substr(0, 12);
    control->SetText(shown);
  } else if (Sender == ReportType) {
    if (work.empty() && ReportType->Items()->Count() > 0) work = ReportType->Items()->Strings(0);
    ReportType->SetText(work);
    const int type = ReportTypeByName(work, TypeItems());
    // HuntShownReportType keeps its earlier value when the name is unknown, and the focus returns
    // to the box.
    if (type == hrUnknown) {
      HuntNotice(calvenor::GetText(726) + " \"" + work + "\".");
      ReportType->SetFocus();
    } else {
      HuntShownReportType = type;
      // User report files all share the type hrUserReport, so the position in the list is kept to
      // tell them apart.
      if (type == hrUserReport) HuntShownReportType = ReportType->Items()->IndexOf(work);
    }
  } else if (Sender == RprtTitle) {
    RprtTitle->SetText(work);
    // The heading belongs to the personal configuration and is written as soon as the field is
    // left, whether or not a report is run. It is cut to 80 characters.
    PersonalConfig.ReportHeading = work.substr(0, 80);
    if (!WritePersonalConfig()) ReportIOError(kIoDeviceWriteFault, "HUNTTTL");
  }
  FieldEdited = false;
}

// ---------------------------------------------------------------------------
// Keys

void THunt::KeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl), alt = Shift.Contains(ssAlt);
  // Ctrl and Alt combinations can start a run or reload the dialog, so they are dropped while the
  // data files cannot be reached; plain typing goes on.
  if ((ctrl || alt) && !DataFilesReachable()) return;
  TWinControl* control = dynamic_cast<TWinControl*>(Sender);
  // When the sender is the form itself, or no window control, the key is meant for the control
  // that has the focus.
  if (control == nullptr || control == this) control = ActiveControl();
  const bool dateField = control == BeginDate || control == EndDate;
  switch (Key) {
    case VK_RETURN:
      // Enter in a date field moves on to the next field. Elsewhere, and with Ctrl and Alt held,
      // the focus stays, so Exit is called directly to settle the text before a run can read it.
      if (dateField && !(ctrl && alt)) {
        TWinControl* next = control == BeginDate && EndDate->Enabled() ? static_cast<TWinControl*>(EndDate) : Emplye;
        if (next->CanFocus()) next->SetFocus();
        Key = 0;
        return;
      }
      if (control != nullptr && control->OnExit) Exit(control);
      FieldEdited = false;
      if (ctrl && alt) {
        // The entry date listing holds for this one run: Shift turns it on, and it is cleared as
        // soon as OKbtnClick returns, even after a refusal.
        ListByEntryDate = Shift.Contains(ssShift);
        OKbtnClick(OKbtn);
        ListByEntryDate = false;
        AgeListing = false;
      }
      Key = 0;
      return;
    case VK_SNAPSHOT:
      // Printed from memory: no image file is left in the shared directory.
      ScreenBitmap.reset(GetFormImage());
      PrintScreen(true);
      return;
    case VK_TAB:
      // The key is not used up, so Tab still moves the focus after the open list is closed.
      for (TComboBox* c : {ReportType, Category, Account, EmplyeList, Project})
        if (control == c) c->SetDroppedDown(false);
      return;
    case VK_ESCAPE:
      if (control == BeginDate || control == EndDate || control == Event || control == Project || control == Emplye ||
          control == Payee || control == LowAmt || control == HighAmt) {
        // Enter is called again after the text is put back, so the field is as if just entered:
        // the edited flag is cleared and a date field shows its calendar.
        control->SetText(WorkStr);
        Enter(control);
        Key = 0;
      } else if (control == OKbtn) {
        OKbtnClick(CancelBtn);
        Key = 0;
      }
      return;
    case VK_DELETE:
      // Deleting counts as editing, so the arrow keys then stop stepping the calendar.
      if (dateField) FieldEdited = true;
      return;
    default:
      break;
  }
  if (ctrl && Key == 'A') {
    Switches.AlternateSort = !Switches.AlternateSort;
    return;
  }
  if (ctrl && Key >= VK_F1 && Key <= VK_F6) {
    // The order must match the keys, as the index is the distance from F1: Ctrl+F3 gives 2,
    // sortProj.
    TMenuItem* items[] = {SortChron, SortEmp, sortProj, sortDesc, sortCat, SortRcrdNum};
    sortClick(items[Key - VK_F1]);
    return;
  }
  if (ctrl && Key == 'R') {
    // FormShow must follow, because it loads the controls from the parameters just reset.
    InitHuntParams();
    FormShow(this);
    return;
  }
  if (ctrl && Key == 'X') {
    GridLineVariant = !GridLineVariant;
    HuntNotice(calvenor::GetText(GridLineVariant ? 1729 : 1730));
    return;
  }
  if (dateField && !FieldEdited && PopCalendar->SmClndrBox->Visible()) {
    const int step = CalendarStepForKey(Key);
    if (step != 0) {
      PopCalendar->StepCalendarDate(step);
      Key = 0;
      return;
    }
  }
  // Unlike the arrow keys above, Home goes to today even after the date has been edited.
  if (dateField && Key == VK_HOME) {
    PopCalendar->StepCalendarDate(kCalendarToday);
    Key = 0;
    return;
  }
  if ((Key == VK_UP || Key == VK_DOWN) && control == Category) {
    CategoryDropDown(Category);
    return;
  }
  if ((Key == VK_UP || Key == VK_DOWN) && control == Project && State.ShowClientNumbers &&
      !TrimStr(Project->Text()).empty()) {
    ProjectDropDown(Project);
    return;
  }
  const bool typing = platform::IsTypingKey(Key, platform::TTypingKeys::kCharacter);
  // Alt alone does not begin an edit, but Ctrl with Alt does, since AltGr arrives as that pair on
  // Windows.
  if (typing && !FieldEdited && !(alt && !ctrl)) {
    if (control == ReportType && !ReportType->DroppedDown()) {
      // The first item that begins with the typed letter wins. Its name is put in the box and a
      // made-up Enter sends it through Exit, so it is checked like a typed name.
      const int count = std::min(ReportType->Items()->Count(), 21);
      for (int i = 0; i < count; ++i) {
        const std::string item = ReportType->Items()->Strings(i);
        if (!item.empty() && static_cast<unsigned char>(item[0]) == Key) {
          ReportType->SetText(item);
          uint16_t enter = VK_RETURN;
          KeyDown(Sender, enter, {});
          Key = 0;
          return;
        }
      }
    }
    FieldEdited = true;
  }
}

void THunt::KeyPress(TObject*, char& Key) {
  // Ctrl with a letter arrives as the letter's code less 64: Ctrl+P is 16, and 16 + 64 is 80, the
  // code of P. The first letters of the three texts are therefore the keys.
  for (int n = 695; n <= 697; ++n) {
    const std::string text = calvenor::GetText(n);
    if (!text.empty() && static_cast<unsigned char>(Key) + 64 == static_cast<unsigned char>(text[0])) {
      destinationKey_ = Key;
      ReportDestClick(this);
      Key = 0;
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// OK

const TEntry<void()>& THunt::RunEntry() const {
  // The choice rests on the stored parameters, not on the controls, so StoreHuntFields must have
  // passed first.
  const int type = HuntParams.ReportType;
  if (type == hrUserReport) return FormEntries.CardListWindow;
  if ((type == hrEventExport || type == hrDayListExport) && HuntParams.OnlyNewItems != 0) return FormEntries.NewItemsExport;
  return FormEntries.ListingWindow;
}

// Runs in a fixed order: store the fields, set up the printer, open the file, stamp the time, run.
// Each refusal returns before the later steps, and only Cancel closes the dialog from here.
void THunt::OKbtnClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  if (Sender == CancelBtn) {
    LastRefusal = THuntField::kNone;
    SetModalResult(mrCancel);
    return;
  }
  // The people, upper case, and the amounts are shown as they are checked.
  Emplye->SetText(UpperCaseStr(TrimStr(Emplye->Text())));
  LowAmt->SetText(TrimStr(LowAmt->Text()));
  HighAmt->SetText(TrimStr(HighAmt->Text()));
  LastRefusal = StoreHuntFields(Fields());
  if (LastRefusal != THuntField::kNone) {
    if (TWinControl* c = FieldControl(LastRefusal); c != nullptr && c->CanFocus()) c->SetFocus();
    return;
  }
  Printer()->SetOrientation(HuntParams.Landscape != 0 ? poLandscape : poPortrait);
  // A run whose window is not part of this version says so before the
  // output file is opened (and perhaps emptied).
  if (!RunEntry().Wired()) {
    RunEntry()();
    return;
  }
  if (HuntParams.Destination == 3) {
    const ReportFileResult opened = OpenHuntReportFile();
    if (opened != ReportFileResult::kOpened) {
      LastRefusal = THuntField::kFileName;
      if (ReportFileName->CanFocus()) ReportFileName->SetFocus();
      return;
    }
  }
  // Stamped only when nothing can refuse the run any more; ResetStaleHuntParams measures the age
  // of the parameters from here.
  StampHuntParams();
  RunReport();
}

void THunt::RunReport() {
  // The run adds its totals into its own scratch block; the configured
  // rates are never used as totals.
  ClearRunTotals();
  Screen()->SetCursor(crHourGlass);
  const int documentsBefore = Printer()->DocumentsMade();
  {
    // The listing takes the dialog's switches for this run only; the former values return at the
    // end of the block, before the output is closed.
    ScopedRestore<bool> byEntry(Listing.ListByEntryDate, ListByEntryDate);
    ScopedRestore<bool> gridVariant(Listing.GridLineVariant, GridLineVariant);
    ScopedRestore<bool> extraLong(Listing.ExtraLongPage, ExtraLongPage);
    if (HuntParams.ReportType == hrUserReport) {
      Records.ProjReportParams.ReportType = hrUserReport;
      const std::string name = UpperCaseStr(HuntParams.FileName);
      // The ending decides, in any letter case: "out.csv" turns CSV mode on, and a name shorter
      // than four characters cannot match.
      CsvMode = name.size() >= 4 && name.substr(name.size() - 4) == ".CSV" ? 1 : 0;
    }
    RunEntry()();
  }
  bool written = true;
  // A run for the printer made something only when a document was printed
  // (none is begun without a printer when the user declines a PDF file).
  if (HuntParams.Destination == 2 && Printer()->DocumentsMade() == documentsBefore && !Printer()->Printing())
    written = false;
  if (HuntParams.Destination == 3 && ReportTextFile.IsOpen()) {
    // Buffered text may fail to reach the disk until the close, so a failed close also holds back
    // the notice of success.
    const IoStatus closed = ReportTextFile.Close();
    if (!closed.ok()) {
      ReportIOError(closed, "HUNTRPT");
      written = false;
    }
  }
  Screen()->SetCursor(crDefault);
  // Counts runs that were carried out, including one that printed nothing or whose file failed to
  // close.
  ++RunsDone;
  if (written && HuntParams.Destination != 1) HuntNotice(calvenor::GetText(1956), 2);
}

}  // namespace calvenor
