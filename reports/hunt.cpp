/*
 * Runs the report dialog and turns its fields into the criteria a listing works from. The free
 * functions read report names, people and categories without the form; StoreHuntFields checks the
 * entries and writes them to HuntParams and the Hunt globals, stopping at the first field it
 * refuses. The form goes the other way: FormShow fills the controls from those globals, and the
 * click handlers keep the user's own choices in the HuntSaved variables, so that one report type
 * can force settings and a later one can bring the choices back. FormClose undoes the temporary
 * changes.
 */
#include "reports/hunt.h"

#include <algorithm>

#include "core/calfiles.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/recordscan.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/categories.h"
#include "events/catfile.h"
#include "events/eventtypes.h"
#include "events/schdedit.h"
#include "platform/files.h"
#include "platform/formparts.h"
#include "platform/help.h"
#include "platform/printer.h"
#include "reports/huntparams.h"

namespace calvenor {

using namespace platform;

// Created on demand by EnsureHunt and released by FreeHunt. The form can be gone while this
// pointer is still set, so both ask FormAlive before they use it.
THunt* Hunt = nullptr;

// Shows a message with a single button text; the answer is dropped because the callers only need
// to inform the user.
void HuntNotice(const std::string& text, int kind) {
  (void)ShowDialog(text, kind, "", "", calvenor::GetText(29), 3);
}

namespace {

// The common form for comparing and storing typed text: trimmed first, then upper-cased.
std::string Upper(std::string_view s) { return UpperCaseStr(TrimStr(s)); }

}  // namespace

// ---------------------------------------------------------------------------
// Report types

std::vector<std::string> UserReportFiles(std::string_view dataDir, bool logMode) {
  std::vector<std::string> names;
  // A directory that cannot be listed gives no user reports rather than an error, so the dialog
  // still opens with the built-in types.
  if (!ListFiles(dataDir, logMode ? "*.DAL" : "*.DAS", names).ok()) return {};
  std::vector<std::string> out;
  // Both patterns end in a four-character extension, which is cut off: "weekly.das" becomes
  // "WEEKLY". A name of four characters or fewer would leave nothing to show and is dropped.
  for (const std::string& n : names)
    if (n.size() > 4) out.push_back(UpperCaseStr(n.substr(0, n.size() - 4)));
  std::sort(out.begin(), out.end());
  return out;
}

// Builds the lines of the type box: the built-in names in type order, less those that do not apply
// now, then the user's report files. Since lines are left out, a line's index is not its type
// number; ReportTypeByName finds the type from the text instead.
std::vector<std::string> ReportTypeItems(bool logMode, bool noRateTotals, const std::vector<std::string>& userFiles) {
  std::vector<std::string> items;
  for (int i = hrListing; i <= hrCsvExport; ++i) {
    const std::string name = calvenor::GetText(672 + i);
    // A text that begins with REM, in either letter case, takes its type out of the list without
    // renumbering the others.
    if (UpperCaseStr(name.substr(0, 3)) == "REM") continue;
    if ((i == hrPlainListing || i == hrPlainLogListing) && noRateTotals) continue;
    if (i == hrCategoryStatement && !logMode) continue;
    items.push_back(name);
  }
  items.insert(items.end(), userFiles.begin(), userFiles.end());
  return items;
}

// Built-in names are tried first and without regard to letter case, so a user report with the same
// name as a built-in one cannot be reached. User reports must match in letter case too, apart from
// spaces at the ends. With an empty item list the answer is a built-in type or hrUnknown, which is
// how the form's handlers use it.
int ReportTypeByName(std::string_view text, const std::vector<std::string>& items) {
  const std::string wanted = Upper(text);
  for (int i = hrListing; i <= hrCsvExport; ++i)
    if (Upper(calvenor::GetText(672 + i)) == wanted) return i;
  const std::string trimmed = TrimStr(text);
  for (const std::string& item : items)
    if (TrimStr(item) == trimmed) return hrUserReport;
  return hrUnknown;
}

// ---------------------------------------------------------------------------
// Employee texts

namespace {

// Accepts a person's initials or a group code. The comparison is exact, so the entry must already
// be in the letter case of the configuration; empty slots are skipped.
bool KnownPerson(const std::string& entry, const TMainConfig& config) {
  for (const auto& initials : config.EmployeeInitials)
    if (!initials.empty() && initials.str() == entry) return true;
  for (const auto& code : config.GroupCodes)
    if (!code.empty() && code.str() == entry) return true;
  return false;
}

}  // namespace

// Splits the text at everything that is not A to Z or 0 to 9. Lower-case letters count as
// separators as well, so callers upper-case the text first. At most 15 entries are read, and the
// rest of the text is ignored.
TEmployeeCheck ReadEmployeeEntries(std::string_view text, const TMainConfig& config) {
  TEmployeeCheck check;
  std::string current;
  bool open = false;
  for (char c : text) {
    if (check.Entries.size() >= 15 && !open) break;
    const bool part = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (part) {
      if (!open) {
        if (check.Entries.size() >= 15) break;
        open = true;
        current.clear();
      }
      // Characters after the third are swallowed but still belong to the same entry: "ABCD,EF"
      // gives ABC and EF, not ABC, D and EF.
      if (current.size() < 3) current += c;
    } else if (open) {
      check.Entries.push_back(current);
      open = false;
    }
  }
  // Text that ends inside an entry has no separator to close it, so the last one is stored here.
  if (open) check.Entries.push_back(current);
  // Only the first unknown entry is reported and taken out, then the search stops. If XYZ and QQQ
  // are both unknown, "ABC,XYZ,QQQ" gives Unknown = XYZ and leaves ABC and QQQ in Entries.
  for (size_t i = 0; i < check.Entries.size(); ++i)
    if (!KnownPerson(check.Entries[i], config)) {
      check.Unknown = check.Entries[i];
      check.Entries.erase(check.Entries.begin() + std::ptrdiff_t(i));
      break;
    }
  return check;
}

// Checks the list against the configuration in memory and, if a name is unknown, once more after a
// successful reread. Only then is the user told which entry was not found.
bool CheckEmployeeList(std::string_view text) {
  TEmployeeCheck check = ReadEmployeeEntries(Upper(text), MainConfig);
  // Someone added on another station since this one read the office record.
  if (!check.Ok() && RereadMainConfigFor(check.Unknown, "HUNTEMP")) check = ReadEmployeeEntries(Upper(text), MainConfig);
  if (check.Ok()) return true;
  HuntNotice(calvenor::GetText(215) + " " + check.Unknown + ".");
  return false;
}

// Takes the code from the front of a picked list line: at most three characters, cut at a colon.
// "AB: Name" gives "AB" and "ABC: Name" gives "ABC". A line shorter than three characters is used
// whole.
std::string PickedLineCode(std::string_view line) {
  std::string code(line.substr(0, 3));
  const size_t colon = code.find(':');
  if (colon != std::string::npos) code.resize(colon);
  return TrimStr(code);
}

// Replaces a group code by its members, but only when it is the whole text; a code inside a longer
// list stays as typed. With members AB, CD, an empty slot and EF, the group's code gives
// "AB,CD,EF" and groupCode holds the code. Any other text comes back trimmed and upper-cased with
// groupCode empty.
std::string ExpandGroupText(std::string_view text, const TMainConfig& config, std::string& groupCode) {
  const std::string upper = Upper(text);
  groupCode.clear();
  for (size_t g = 0; g < config.GroupCodes.size(); ++g) {
    if (config.GroupCodes[g].empty() || config.GroupCodes[g].str() != upper) continue;
    groupCode = upper;
    const auto& members = config.GroupMembers[g];
    std::string joined = members[0].str();
    for (size_t m = 1; m < members.size(); ++m)
      if (!members[m].empty()) joined += "," + members[m].str();
    return joined;
  }
  return upper;
}

// Builds the drop-down lines of the category box. The result is gathered in a local list and moved
// out at the end, so a failed read leaves the caller's lines as they were.
bool ReadHuntCategoryList(std::vector<std::string>& lines) {
  std::vector<TCategoryRecord> table;
  if (!ReadCategoryFile(table)) return false;
  std::vector<std::string> out;
  for (const TCategoryRecord& cat : table) {
    // Records without a type letter, and those whose code is just a quotation mark, are not
    // offered for picking.
    if (cat.TypeLetter == 0 || cat.TypeLetter == ' ') continue;
    if (TrimStr(cat.Code.str()) == "\"") continue;
    out.push_back(CategoryPickLine(cat));
  }
  lines = std::move(out);
  return true;
}

// ---------------------------------------------------------------------------
// OK: storing the fields

THuntField StoreHuntFields(const THuntFields& f) {
  // The people.
  if (!CheckEmployeeList(f.Employees)) return THuntField::kEmployees;
  // The dates.
  HuntBeginDate = ParseDate(TrimStr(f.BeginDate), f.EntryText, true);
  // 32767 is the result taken here as a refused date. The global must not keep it, so the begin
  // date falls back to today and the end date, further down, to the begin date.
  if (HuntBeginDate == 32767) {
    HuntBeginDate = State.Today;
    return THuntField::kBeginDate;
  }
  HuntEndDate = ParseDate(TrimStr(f.EndDate), f.EntryText, true);
  if (HuntEndDate == 32767) {
    HuntEndDate = HuntBeginDate;
    return THuntField::kEndDate;
  }
  // With no end date the range is the single begin day. This has to come before the order check,
  // which would otherwise refuse an end of 0 as lying before the begin date.
  if (HuntEndDate == 0) HuntEndDate = HuntBeginDate;
  if (HuntBeginDate > HuntEndDate) {
    HuntNotice(calvenor::GetText(211));
    return THuntField::kEndDate;
  }
  // Project, account or job number, words and people.
  HuntParams.ProjectId = Upper(f.Project);
  // The same edit field holds a job number or an account, by the same rule FormShow uses to fill
  // it. Only the value in use is written. Text that is not a number gives job 0, which the form
  // shows as an empty field.
  if (Switches.UseJobOrders && !GenLedgerMode) {
    const std::string job = TrimStr(f.Account);
    HuntParams.JobNumber = !job.empty() && IsNumberText(job, false) ? int32_t(ParseReal(job)) : 0;
  } else {
    HuntParams.Account = Upper(f.Account);
  }
  HuntParams.Words = Upper(f.Words);
  HuntParams.Employees = RemoveSpaces(Upper(f.Employees));
  // FirstEmployee is the place of the first listed person among the initials, counted from 1, and
  // 0 when there is none. For "ABC,DE" with ABC in slot 4 of the array, the value is 5. A group
  // code in first place matches no initials and also gives 0.
  HuntParams.FirstEmployee = 0;
  if (!HuntParams.Employees.empty()) {
    const std::string people = HuntParams.Employees.str();
    const std::string first = people.substr(0, people.find(',')).substr(0, 3);
    for (size_t i = 0; i < 50; ++i)
      if (!MainConfig.EmployeeInitials[i].empty() && MainConfig.EmployeeInitials[i].str() == first) {
        HuntParams.FirstEmployee = uint8_t(i + 1);
        break;
      }
  }
  // The report type.
  HuntParams.ReportType = hrUnknown;
  const std::string boxText = TrimStr(f.ReportType);
  const int type = ReportTypeByName(boxText, f.TypeItems);
  if (type == hrUnknown) {
    HuntNotice("\"" + boxText + calvenor::GetText(1020));
    return THuntField::kReportType;
  }
  HuntParams.ReportType = uint8_t(type);
  // A user report needs its own name to be found again when the form is next shown; for a built-in
  // type the name comes from the program's texts, cut to 80 characters.
  Paths.HuntTemplateName.assign(type == hrUserReport ? boxText
                                                         : TrimStr(calvenor::GetText(672 + type)).substr(0, 80));
  // Destination and the types to list.
  HuntParams.Destination = uint8_t(f.Destination);
  // Without a ticked type nothing could be listed, unless the user asks for the new items alone.
  if (std::none_of(f.TypeBoxes.begin(), f.TypeBoxes.end(), [](bool b) { return b; }) && !f.OnlyNewItems) {
    HuntNotice(calvenor::GetText(704));
    return THuntField::kTypeBoxes;
  }
  // A box number is not an IncludeType index: HuntTypeBoxEntry translates it and depends on the
  // log mode, so the same box writes another entry in the log than in the schedule. Entries
  // without a box keep their values.
  for (int box = 0; box < kHuntTypeBoxes; ++box)
    HuntParams.IncludeType[size_t(HuntTypeBoxEntry(box, State.LogMode))] = f.TypeBoxes[size_t(box)] ? 1 : 0;
  HuntParams.IncludeDeleted = f.IncludeDeleted ? 1 : 0;
  HuntParams.OnlyNewItems = f.OnlyNewItems ? 1 : 0;
  // Category, payee and amounts.
  HuntParams.Category = Upper(f.Category);
  HuntParams.Payee = Upper(f.Payee);
  const std::string low = TrimStr(f.LowAmount), high = TrimStr(f.HighAmount);
  // An empty amount is stored as 0, and FormShow turns it back into an empty field.
  HuntParams.LowAmount = low.empty() ? 0.0 : ParseReal(low);
  HuntParams.HighAmount = high.empty() ? 0.0 : ParseReal(high);
  // Method and print layout.
  HuntParams.HuntMethod = uint8_t(f.Method == 0 || !f.MethodShown ? 0 : f.Method);
  HuntParams.Landscape = f.Landscape ? 1 : 0;
  HuntParams.ShortPage = f.ShortPage ? 1 : 0;
  // The order is small, standard, large, extra large, as in the sizes array of FormShow; the limit
  // keeps the value usable as an index there.
  HuntParams.PrintSize = uint8_t(std::clamp(f.PrintSize, 0, 3));
  // The output file.
  // The path stays as typed: on a file system that tells letter cases apart,
  // an upper-cased folder part would name another folder.
  HuntParams.FileName = TrimStr(f.FileName);
  // The upper-cased copy serves only the test of the extension. "list.csv" switches CsvMode on for
  // an export type, while the stored path keeps its letters.
  const std::string name = UpperCaseStr(HuntParams.FileName);
  const bool csvName = name.size() >= 4 && name.substr(name.size() - 4) == ".CSV";
  CsvMode = type >= hrEventExport && type <= hrCsvExport && csvName ? 1 : 0;
  // A column per person needs at least two people. Checked here, before the
  // output file is opened, so that a refusal leaves the file untouched.
  if (type == hrColumnPerPerson) {
    const std::string people = HuntParams.Employees.str();
    // Spaces were removed when the people were stored, so the comma tells one person from several.
    // An empty list has none either and is refused too.
    if (people.find(',') == std::string::npos && people.find(' ') == std::string::npos) {
      HuntNotice(calvenor::GetText(770), 2);
      return THuntField::kEmployees;
    }
  }
  return THuntField::kNone;
}

// ---------------------------------------------------------------------------
// The form

THunt::THunt(TComponent* AOwner) : TForm(AOwner) {
  // The handlers are attached to controls that BuildControls creates, so the order of these two
  // calls is fixed.
  BuildControls();
  BindHandlers();
}

// Creates the controls with fixed names and positions but without captions; FormShow supplies
// those. Positions inside a box count from that box, so a box can be moved without touching its
// contents.
void THunt::BuildControls() {
  SetName("Hunt");
  SetBorderStyle(bsDialog);
  SetKeyPreview(true);
  SetClientWidth(760);
  SetClientHeight(420);
  MainArea = new TImage(this);
  MainArea->SetBounds(0, 0, 760, 420);
  MainArea->SetName("MainArea");

  // This dialog's boxes sit on the form or in another box; the controls
  // inside a box are owned by it, at this dialog's heights.
  auto box = [this](const char* name, int l, int t, int w, int h, TWinControl* parent = nullptr) {
    return NewControl<TGroupBox>(this, parent, name, l, t, w, h);
  };
  auto edit = [](TWinControl* parent, const char* name, int l, int t, int w, int maxLength) {
    auto* e = NewControl<TEdit>(parent, nullptr, name, l, t, w, 21);
    // A length of 0 means that no limit is set, as for the amounts and the file name.
    if (maxLength > 0) e->SetMaxLength(maxLength);
    return e;
  };
  auto maskEdit = [](TWinControl* parent, const char* name) {
    auto* e = NewControl<TMaskEdit>(parent, nullptr, name, 8, 17, 104, 21);
    e->SetMaxLength(20);
    return e;
  };
  auto combo = [](TWinControl* parent, const char* name, int l, int t, int w, TComboBoxStyle style) {
    auto* c = NewControl<TComboBox>(parent, nullptr, name, l, t, w, 21);
    c->SetStyle(style);
    return c;
  };
  auto radio = [](TWinControl* parent, const char* name, int l, int t, int w) {
    return NewControl<TRadioButton>(parent, nullptr, name, l, t, w, 17);
  };
  auto check = [](TWinControl* parent, const char* name, int l, int t, int w) {
    return NewControl<TCheckBox>(parent, nullptr, name, l, t, w, 17);
  };

  // First row: dates, project and account.
  BeginDateBox = box("BeginDateBox", 8, 4, 120, 46);
  BeginDate = maskEdit(BeginDateBox, "BeginDate");
  EndDateBox = box("EndDateBox", 132, 4, 120, 46);
  EndDate = maskEdit(EndDateBox, "EndDate");
  ProjectBox = box("ProjectBox", 254, 4, 159, 46);
  Project = combo(ProjectBox, "Project", 4, 17, 151, csDropDown);
  Project->SetMaxLength(15);
  Project->SetSorted(true);
  AccountBox = box("AccountBox", 417, 4, 130, 46);
  Account = combo(AccountBox, "Account", 4, 17, 122, csDropDown);
  // Second row: people and words.
  EmployeeBox = box("EmployeeBox", 8, 54, 244, 46);
  Emplye = edit(EmployeeBox, "Emplye", 8, 17, 228, 60);
  EmplyeNameList = new TLabel(this);
  EmplyeNameList->SetName("EmplyeNameList");
  EmplyeNameList->SetBounds(258, 56, 155, 14);
  EmplyeList = combo(this, "EmplyeList", 258, 72, 155, csDropDownList);
  DescBox = box("DescBox", 417, 54, 130, 46);
  Event = edit(DescBox, "Event", 4, 17, 122, 25);
  // Third row: category, payee and amounts.
  CategoryBox = box("CategoryBox", 8, 104, 147, 46);
  Category = combo(CategoryBox, "Category", 4, 17, 139, csDropDown);
  Category->SetDropDownCount(22);
  PayeeBox = box("PayeeBox", 159, 104, 160, 46);
  Payee = edit(PayeeBox, "Payee", 4, 17, 152, 15);
  LowAmtBox = box("LowAmtBox", 323, 104, 110, 46);
  LowAmt = edit(LowAmtBox, "LowAmt", 4, 17, 102, 0);
  HighAmtBox = box("HighAmtBox", 437, 104, 110, 46);
  HighAmt = edit(HighAmtBox, "HighAmt", 4, 17, 102, 0);
  // Report type and the types to include.
  ReportTypeBox = box("ReportTypeBox", 8, 154, 244, 46);
  ReportType = combo(ReportTypeBox, "ReportType", 8, 17, 228, csDropDown);
  ReportType->SetDropDownCount(14);
  IncludeBox = box("IncludeBox", 8, 204, 244, 150);
  IncludeAppt = check(IncludeBox, "IncludeAppt", 8, 18, 110);
  IncludeDead = check(IncludeBox, "IncludeDead", 8, 38, 110);
  IncludeGotc = check(IncludeBox, "IncludeGotc", 8, 58, 110);
  IncludeTrip = check(IncludeBox, "IncludeTrip", 8, 78, 110);
  IncludeVaca = check(IncludeBox, "IncludeVaca", 124, 18, 114);
  IncludeExer = check(IncludeBox, "IncludeExer", 124, 38, 114);
  IncludeMisc = check(IncludeBox, "IncludeMisc", 124, 58, 114);
  IncludeRmnd = check(IncludeBox, "IncludeRmnd", 124, 78, 114);
  IncludeDeletes = check(IncludeBox, "IncludeDeletes", 8, 104, 228);
  IncludeNewItems = check(IncludeBox, "IncludeNewItems", 8, 124, 228);
  // Destination and method.
  ReportDestBox = box("ReportDestBox", 254, 154, 159, 100);
  ReportToScreen = radio(ReportDestBox, "ReportToScreen", 8, 17, 145);
  ReportToPrinter = radio(ReportDestBox, "ReportToPrinter", 8, 36, 145);
  ReportToFile = radio(ReportDestBox, "ReportToFile", 8, 55, 145);
  ReportFileName = edit(ReportDestBox, "ReportFileName", 4, 74, 151, 0);  // a path of any length
  HuntMethodBox = box("HuntMethodBox", 417, 154, 130, 100);
  NormalHunt = radio(HuntMethodBox, "NormalHunt", 8, 17, 118);
  HuntByEmp = radio(HuntMethodBox, "HuntByEmp", 8, 36, 118);
  HuntByPrjct = radio(HuntMethodBox, "HuntByPrjct", 8, 55, 118);
  // The printed layout.
  PrintedReportInfoBox = box("PrintedReportInfoBox", 254, 258, 362, 126);
  OrientationBox = box("OrientationBox", 6, 16, 104, 58, PrintedReportInfoBox);
  PortraitBtn = radio(OrientationBox, "PortraitBtn", 6, 16, 94);
  LandscapeBtn = radio(OrientationBox, "LandscapeBtn", 6, 35, 94);
  PageLengthBox = box("PageLengthBox", 114, 16, 132, 58, PrintedReportInfoBox);
  StandardLengthBtn = radio(PageLengthBox, "StandardLengthBtn", 6, 16, 122);
  ShortLengthBtn = radio(PageLengthBox, "ShortLengthBtn", 6, 35, 122);
  PrintSizeBox = box("PrintSizeBox", 250, 16, 106, 104, PrintedReportInfoBox);
  StdPrintSize = radio(PrintSizeBox, "StdPrintSize", 6, 16, 96);
  SmPrintSize = radio(PrintSizeBox, "SmPrintSize", 6, 37, 96);
  LrgPrintSize = radio(PrintSizeBox, "LrgPrintSize", 6, 58, 96);
  XLprintSize = radio(PrintSizeBox, "XLprintSize", 6, 79, 96);
  RprtTitleBox = box("RprtTitleBox", 6, 76, 240, 44, PrintedReportInfoBox);
  RprtTitle = edit(RprtTitleBox, "RprtTitle", 4, 17, 232, 80);
  // Buttons.
  OKbtn = new TButton(this);
  OKbtn->SetName("OKbtn");
  OKbtn->SetBounds(8, 362, 118, 28);
  OKbtn->SetDefault(true);
  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetBounds(134, 362, 118, 28);
  CancelBtn->SetCancel(true);
  // Menu.
  MainMenu1 = new TMainMenu(this);
  MenuPrint = NewMenuItem(this, MainMenu1->Items(), "MenuPrint");
  MenuPrintReport = NewMenuItem(this, MenuPrint, "MenuPrintReport");
  MenuPrintSetup = NewMenuItem(this, MenuPrint, "MenuPrintSetup");
  Sort = NewMenuItem(this, MainMenu1->Items(), "Sort");
  SortChron = NewMenuItem(this, Sort, "SortChron");
  SortEmp = NewMenuItem(this, Sort, "SortEmp");
  sortProj = NewMenuItem(this, Sort, "sortProj");
  sortDesc = NewMenuItem(this, Sort, "sortDesc");
  sortCat = NewMenuItem(this, Sort, "sortCat");
  SortRcrdNum = NewMenuItem(this, Sort, "SortRcrdNum");
  // As radio items the six sort orders exclude one another; sortClick and FormShow set the mark.
  for (TMenuItem* m : {SortChron, SortEmp, sortProj, sortDesc, sortCat, SortRcrdNum}) m->SetRadioItem(true);
  MenuReset = NewMenuItem(this, MainMenu1->Items(), "MenuReset");
  menuResetParameters = NewMenuItem(this, MenuReset, "menuResetParameters");
  ReportHelp = NewMenuItem(this, MainMenu1->Items(), "ReportHelp");
  ReportHelp->SetShortCut(ShortCut(VK_F1, {}));
  SetMenu(MainMenu1);
  PrintDialog1 = new TPrintDialog(this);
  PrinterSetupDialog1 = new TPrinterSetupDialog(this);
  // The pop-up month calendar beside the dates.
  PopCalendar = new TPopCalendar(this);
  PopCalendar->SmClndrBox->SetBounds(552, 4, PopCalendar->SmClndrBox->Width(), PopCalendar->SmClndrBox->Height());
  PopCalendar->SmClndrBox->Hide();
  // A date picked in the calendar goes to whichever date field has the focus. With the focus
  // elsewhere it is dropped, yet the call still returns true.
  PopCalendar->OnDateToField = [this](const std::string& dateText) {
    TWinControl* focused = ActiveControl();
    if (focused == BeginDate || focused == EndDate) static_cast<TMaskEdit*>(focused)->SetText(dateText);
    return true;
  };
}

// Connects the controls with the methods below. Several handlers also run when the program changes
// a control, so those that record a user's choice test the focus before they do.
void THunt::BindHandlers() {
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  ReportType->OnChange = [this](TObject* s) { ReportTypeChange(s); };
  for (TRadioButton* r : {ReportToScreen, ReportToPrinter, ReportToFile})
    r->OnClick = [this](TObject* s) { ReportDestClick(s); };
  for (TRadioButton* r : {NormalHunt, HuntByEmp, HuntByPrjct}) r->OnClick = [this](TObject* s) { MethodClicked(s); };
  for (TRadioButton* r : {PortraitBtn, LandscapeBtn}) r->OnClick = [this](TObject* s) { OrientationBtnClick(s); };
  for (TRadioButton* r : {StandardLengthBtn, ShortLengthBtn}) r->OnClick = [this](TObject* s) { PageLenBtnClick(s); };
  StandardLengthBtn->OnDblClick = [this](TObject* s) { StandardLengthBtnDblClick(s); };
  IncludeRmnd->OnClick = [this](TObject* s) { IncludeRmndClick(s); };
  EmplyeList->OnSelect = [this](TObject* s) { EmplyeListClick(s); };
  EmplyeList->OnDblClick = [this](TObject* s) { EmplyeListDblClick(s); };
  Project->OnDropDown = [this](TObject* s) { ProjectDropDown(s); };
  Category->OnDropDown = [this](TObject* s) { CategoryDropDown(s); };
  Account->OnDropDown = [this](TObject* s) { AccountDropDown(s); };
  for (TMenuItem* m : {SortChron, SortEmp, sortProj, sortDesc, sortCat, SortRcrdNum})
    m->OnClick = [this](TObject* s) { sortClick(s); };
  MenuPrintReport->OnClick = [this](TObject* s) { MenuPrintReportClick(s); };
  MenuPrintSetup->OnClick = [this](TObject* s) { MenuPrintSetupClick(s); };
  menuResetParameters->OnClick = [this](TObject* s) { menuResetParametersClick(s); };
  ReportHelp->OnClick = [this](TObject* s) { ReportHelpClick(s); };
  // The list type is written out because the controls are of different classes and share only the
  // base class.
  for (TWinControl* c : std::initializer_list<TWinControl*>{BeginDate, EndDate, Emplye, EmplyeList, Project, Account,
                                                            Category, Payee, LowAmt, HighAmt, RprtTitle, ReportType}) {
    c->OnEnter = [this](TObject* s) { Enter(s); };
    c->OnExit = [this](TObject* s) { Exit(s); };
  }
  Event->OnEnter = [this](TObject* s) { Enter(s); };
  Event->OnExit = [this](TObject* s) { Exit(s); };
  OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { KeyDown(s, k, sh); };
  OnKeyPress = [this](TObject* s, char& k) { KeyPress(s, k); };
  OKbtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  // Cancel runs the same handler as OK, which gets the clicked button as its sender.
  // MenuPrintReportClick calls that handler as well and passes its own menu item.
  CancelBtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
}

// The place in this array is the box number that HuntTypeBoxEntry expects, and it differs from the
// order on the screen. CaptionTypeBoxes relies on 2 being IncludeMisc and 7 being IncludeRmnd, so
// a change of order here must be made there too.
std::array<TCheckBox*, 8> THunt::TypeBoxes() const {
  return {IncludeGotc, IncludeExer, IncludeMisc, IncludeAppt, IncludeDead, IncludeTrip, IncludeVaca, IncludeRmnd};
}

std::vector<std::string> THunt::TypeItems() const {
  std::vector<std::string> items;
  for (int i = 0; i < ReportType->Items()->Count(); ++i) items.push_back(ReportType->Items()->Strings(i));
  return items;
}

// Gives each box the plural name of its event type and the tick from the criteria. FormShow calls
// it only after it has adjusted the ledger entries of IncludeType, since the ticks are read from
// there.
void THunt::CaptionTypeBoxes(bool logMode, const THuntParams& params) {
  // Entries count from 0 and the event type names from 1.
  const auto name = [](int entry) { return TrimStr(EventTypeNameText(entry + 1)); };
  const auto boxes = TypeBoxes();
  for (int b = 0; b < kHuntTypeBoxes; ++b) {
    const int entry = HuntTypeBoxEntry(b, logMode);
    std::string caption = name(entry) + "s";
    if (!logMode && b == 2) caption = name(entry);                 // IncludeMisc in the schedule
    if (logMode && b == 7) caption = calvenor::GetText(1247);       // IncludeRmnd in the log
    boxes[size_t(b)]->SetCaption(caption);
    boxes[size_t(b)]->SetChecked(params.IncludeType[size_t(entry)] != 0);
  }
}

// One check box serves two purposes: new items for the remote directory in an event export, or the
// work clock's items in the log. The export goes first when both apply; with neither, the box is
// hidden.
void THunt::SetNewItemsBox(int type) {
  const bool remote = type == hrEventExport && !Paths.RemoteDir.empty();
  const bool clock = !remote && Switches.WorkClockOn && State.LogMode && !GenLedgerMode;
  IncludeNewItems->SetVisible(remote || clock);
  // The first character of the clock text is not part of the caption, so that text must not be
  // empty.
  IncludeNewItems->SetCaption(clock ? calvenor::GetText(1699).substr(1) : calvenor::GetText(1537));
}

// Brings every control in line with the current criteria and mode, also after a reset, when the
// form is already open. The order matters: stale criteria are reset before the fields are filled,
// the saved choices are set before the page rules read them, and the type text is in place before
// the print sizes are decided.
void THunt::FormShow(TObject*) {
  const bool log = State.LogMode;
  SetScaled(State.FormsScaled);
  SetAutoScroll(false);
  Screen()->SetCursor(crHourGlass);
  FieldEdited = false;
  // A print job still open from before is ended, so that this dialog starts with an idle printer.
  if (Printer()->Printing()) Printer()->EndDoc();
  // Colours.
  SetColor(TColor(PersonalConfig.DailyDetailColor));
  MainArea->Canvas()->Brush()->SetColor(clBtnFace);
  MainArea->Canvas()->FillRect(TRect{0, 0, MainArea->Width(), MainArea->Height()});
  for (TGroupBox* b : {BeginDateBox, EndDateBox, EmployeeBox, ProjectBox, AccountBox, DescBox, CategoryBox, PayeeBox,
                       LowAmtBox, HighAmtBox, ReportTypeBox, IncludeBox, ReportDestBox, HuntMethodBox,
                       PrintedReportInfoBox, OrientationBox, PageLengthBox, PrintSizeBox, RprtTitleBox})
    b->SetColor(clBtnFace);
  EmplyeNameList->SetColor(clBtnFace);
  // Captions.
  SetCaption(calvenor::GetText(661));
  OKbtn->SetCaption(calvenor::GetText(665));
  OKbtn->SetHint(calvenor::GetText(1925));
  CancelBtn->SetCaption(calvenor::GetText(30));
  CancelBtn->SetHint(calvenor::GetText(1924));
  ReportHelp->SetCaption(calvenor::GetText(43));
  MenuPrint->SetCaption(calvenor::GetText(721));
  MenuPrintReport->SetCaption(calvenor::GetText(722));
  MenuPrintSetup->SetCaption(calvenor::GetText(723));
  MenuReset->SetCaption(calvenor::GetText(1137));
  menuResetParameters->SetCaption(calvenor::GetText(1138));
  DescBox->SetCaption(calvenor::GetText(666));
  ProjectBox->SetCaption(MainConfig.ProjectTerm.str());
  Sort->SetCaption(calvenor::GetText(1842));
  SortChron->SetCaption(calvenor::GetText(1843));
  SortEmp->SetCaption(calvenor::GetText(1844));
  sortProj->SetCaption(GenLedgerMode ? calvenor::GetText(1848) : calvenor::GetText(1845));
  sortDesc->SetCaption(calvenor::GetText(1846));
  sortCat->SetCaption(calvenor::GetText(1847));
  SortRcrdNum->SetCaption(calvenor::GetText(1849));
  Sort->SetEnabled(HuntParams.ReportType <= hrSixWeekCalendar);
  SortChron->SetChecked(true);
  // Project or account; stale criteria go back to the defaults.
  AccountBox->Hide();
  ProjectBox->Show();
  (void)ResetStaleHuntParams();
  // A job number is typed, so its box has no list. The ledger block comes after this one and wins
  // when both modes are on: the box then takes an account with a list, and the project is hidden.
  if (Switches.UseJobOrders) {
    AccountBox->SetCaption(calvenor::GetText(1517));
    AccountBox->Show();
    Account->SetStyle(csSimple);
  } else {
    Account->SetStyle(csDropDown);
  }
  if (GenLedgerMode) {
    AccountBox->SetCaption(calvenor::GetText(996));
    AccountBox->Show();
    Account->SetStyle(csDropDown);
    ProjectBox->Hide();
  }
  // People.
  EmployeeBox->SetCaption(calvenor::GetText(820) + " " + MainConfig.EmployeeTerm.str() + "'s " +
                          calvenor::GetText(114));
  EmplyeNameList->SetCaption(calvenor::GetText(216));
  // Must run before the people field is filled further down, because it may put the user's own
  // initials into the criteria.
  FillEmployeeList();
  // Dates and the printed layout.
  BeginDateBox->SetCaption(calvenor::GetText(667));
  EndDateBox->SetCaption(calvenor::GetText(668));
  ReportTypeBox->SetCaption(calvenor::GetText(671));
  OrientationBox->SetCaption(calvenor::GetText(738));
  PrintedReportInfoBox->SetCaption(calvenor::GetText(727));
  PageLengthBox->SetCaption(calvenor::GetText(730));
  PortraitBtn->SetCaption(calvenor::GetText(728));
  LandscapeBtn->SetCaption(calvenor::GetText(729));
  PrintSizeBox->SetCaption(calvenor::GetText(739));
  StdPrintSize->SetCaption(calvenor::GetText(740));
  SmPrintSize->SetCaption(calvenor::GetText(741));
  LrgPrintSize->SetCaption(calvenor::GetText(1701));
  XLprintSize->SetCaption(calvenor::GetText(1702));
  ShortLengthBtn->SetCaption(calvenor::GetText(732));
  RprtTitleBox->SetCaption(calvenor::GetText(724));
  IncludeBox->SetCaption(calvenor::GetText(693));
  IncludeDeletes->SetCaption(calvenor::GetText(737));
  ReportDestBox->SetCaption(calvenor::GetText(694));
  ReportToScreen->SetCaption(calvenor::GetText(695));
  ReportToPrinter->SetCaption(calvenor::GetText(696));
  ReportToFile->SetCaption(calvenor::GetText(697));
  HuntMethodBox->SetCaption(calvenor::GetText(699));
  NormalHunt->SetCaption(calvenor::GetText(700));
  HuntByEmp->SetCaption(calvenor::GetText(702));
  HuntByPrjct->SetCaption(calvenor::GetText(703));
  CategoryBox->SetCaption(calvenor::GetText(209));
  PayeeBox->SetCaption(calvenor::GetText(804));
  LowAmtBox->SetCaption(calvenor::GetText(807));
  HighAmtBox->SetCaption(calvenor::GetText(808));
  RprtTitle->SetText(PersonalConfig.ReportHeading.str());
  (HuntParams.Landscape != 0 ? LandscapeBtn : PortraitBtn)->SetChecked(true);
  (HuntParams.ShortPage != 0 ? ShortLengthBtn : StandardLengthBtn)->SetChecked(true);
  // Indexed by the stored print size: 0 is small, 1 standard, 2 large, 3 extra large. Anything
  // above 3 is taken as extra large rather than reading past the array.
  TRadioButton* sizes[] = {SmPrintSize, StdPrintSize, LrgPrintSize, XLprintSize};
  sizes[std::min<int>(HuntParams.PrintSize, 3)]->SetChecked(true);
  BeginDate->SetEnabled(true);
  EndDate->SetEnabled(true);
  // The report type list.
  const int type = HuntParams.ReportType;
  ReportType->Items()->Clear();
  for (const std::string& name : ReportTypeItems(log, Switches.NoRateTotals, UserReportFiles(Paths.DataDir.view(), log)))
    ReportType->Items()->Add(name);
  // A user report shows its file name. For the others the cap keeps the text number at 692 or
  // below, even when the stored type is a larger number.
  ReportType->SetText(type == hrUserReport ? Paths.HuntTemplateName.str()
                                              : calvenor::GetText(672 + std::min(type, 20)));
  // These types always cover today, so the date fields are locked. Further down they show today's
  // date, while HuntBeginDay and HuntEndDay keep the real range for when another type is chosen.
  if (type >= hrStaffGridTwoColumns && type <= hrMonthShortPages) {
    BeginDate->SetEnabled(false);
    EndDate->SetEnabled(false);
  }
  ReportDestBox->Show();
  HuntShownReportType = type;
  // The types to include.
  IncludeBox->Show();
  for (TCheckBox* b : TypeBoxes()) b->Show();
  IncludeRmnd->SetEnabled(true);
  IncludeRmnd->Show();
  IncludeDeletes->SetChecked(HuntParams.IncludeDeleted != 0);
  // This is the reminder entry of the schedule; in the log, entry 16 replaces it below.
  HuntRemindersChecked = HuntParams.IncludeType[14] != 0;
  SetNewItemsBox(type);
  // A hidden box is never ticked, even when the stored criteria ask for new items only.
  IncludeNewItems->SetChecked(IncludeNewItems->Visible() && HuntParams.OnlyNewItems != 0);
  if (log) {
    if (GenLedgerMode) {
      // Entries 8 to 13 are set aside because the ledger replaces them for as long as the dialog
      // is open: only 12 stays on. FormClose puts the six values back under the same condition.
      for (size_t k = 0; k < 6; ++k) HuntSavedLedgerTypes[k] = HuntParams.IncludeType[8 + k];
      for (size_t k : {8u, 9u, 10u, 11u, 13u}) HuntParams.IncludeType[k] = 0;
      HuntParams.IncludeType[12] = 1;
    } else {
      // Outside the ledger its entry stays off, so the listing does not pick it up.
      HuntParams.IncludeType[12] = 0;
    }
    HuntRemindersChecked = HuntParams.IncludeType[16] != 0;
    if (GenLedgerMode || Switches.NoRateTotals) IncludeRmnd->Hide();
  }
  CaptionTypeBoxes(log, HuntParams);
  // Destination.
  for (TRadioButton* r : {ReportToScreen, ReportToPrinter, ReportToFile}) r->SetEnabled(true);
  if (type >= hrEventExport && type <= hrCsvExport) {
    ReportToScreen->SetEnabled(false);
    ReportToPrinter->SetEnabled(false);
  }
  // 1 is the screen, 2 the printer and 3 a file; a stored value outside that range moves to the
  // nearest of them.
  HuntSavedDestination = std::clamp<int>(HuntParams.Destination, 1, 3);
  HuntSavedMethod = HuntParams.HuntMethod;
  // Set before ApplyOrientationRule runs below, which falls back on this value for the types that
  // force no orientation.
  HuntSavedOrientation = HuntParams.Landscape;
  // The page buttons as the shown type has them: a type chosen earlier (the
  // one shown before Reset, say) may have left some of them disabled.
  ApplyPageLengthRule(type);
  ApplyOrientationRule(type);
  if (type >= hrEventExport && type <= hrCsvExport)
    ReportToFile->SetChecked(true);
  else
    (HuntSavedDestination == 1 ? ReportToScreen : HuntSavedDestination == 2 ? ReportToPrinter : ReportToFile)
        ->SetChecked(true);
  ReportFileName->SetText(HuntParams.FileName);
  MenuPrint->SetEnabled(ReportToPrinter->Checked());
  // Method.
  HuntByPrjct->Show();
  HuntByPrjct->SetEnabled(!GenLedgerMode);
  if (GenLedgerMode) HuntByPrjct->Hide();
  (HuntParams.HuntMethod == 1 ? HuntByPrjct : HuntParams.HuntMethod == 2 ? HuntByEmp : NormalHunt)->SetChecked(true);
  // The default range runs forward in the schedule and back in the log.
  const int32_t monthStart = State.Today - DayOf(State.Today) + 1;
  const int32_t monthEnd = monthStart + DaysInMonth(MonthOf(State.Today), YearOf(State.Today)) - 1;
  if (HuntBeginDate == monthStart && HuntEndDate == State.Today && !log) {
    HuntBeginDate = State.Today;
    HuntEndDate = monthEnd;
  } else if (HuntBeginDate == State.Today && HuntEndDate == monthEnd && log) {
    HuntBeginDate = monthStart;
    HuntEndDate = State.Today;
  }
  BeginDate->SetText(HuntBeginDate > 0 ? FormatDate(HuntBeginDate, false, true) : "");
  EndDate->SetText(HuntEndDate > 0 ? FormatDate(HuntEndDate, false, true) : "");
  // The range as the user has it, kept apart from the fields so that ReportTypeChange can show it
  // again after a type that locks the dates.
  HuntBeginDay = HuntBeginDate;
  HuntEndDay = HuntEndDate;
  if (type >= hrStaffGridTwoColumns && type <= hrMonthShortPages) {
    BeginDate->SetText(FormatDate(State.Today, false, true));
    EndDate->SetText(FormatDate(State.Today, false, true));
  }
  // The filters.
  Project->SetText(HuntParams.ProjectId.str());
  Account->SetText(HuntParams.Account.str());
  if (Switches.UseJobOrders && !GenLedgerMode)
    Account->SetText(HuntParams.JobNumber != 0 ? std::to_string(HuntParams.JobNumber) : "");
  Event->SetText(HuntParams.Words.str());
  Emplye->SetText(HuntParams.Employees.str());
  // Remembered because choosing the method by employee empties the field; going back to the normal
  // method brings this text back.
  Paths.HuntPeopleText.assign(Emplye->Text());
  // Print size, category, payee and amounts.
  SetPrintSizeChoice();
  Category->SetText(HuntParams.Category.str());
  Payee->SetText(HuntParams.Payee.str());
  const double low = HuntParams.LowAmount, high = HuntParams.HighAmount;
  // Amounts under one cent, which includes 0 and negative ones, show as an empty field.
  LowAmt->SetText(low < 0.01 ? "" : FormatReal(2, low));
  HighAmt->SetText(high < 0.01 ? "" : FormatReal(2, high));
  for (TWinControl* c : std::initializer_list<TWinControl*>{PayeeBox, LowAmtBox, HighAmtBox}) c->SetVisible(log);
  // What shows, and where the focus starts.
  IncludeBox->SetVisible(type != hrWeeklySheet);
  ReportFileName->SetVisible(ReportToFile->Checked());
  PopCalendar->SmClndrBox->Hide();
  ListByEntryDate = false;
  AgeListing = false;
  SetPageLengthCaption(type);
  // When the dialog serves an export the file name is the entry that matters; otherwise Enter can
  // start the report at once.
  SetActiveControl(ExportKind == 1 ? static_cast<TWinControl*>(ReportFileName) : OKbtn);
  // A user limited to their own entries sees the people but cannot change them.
  const bool ownPeople = Switches.KeepOwnPeople || State.OwnInitialsOnly;
  EmployeeBox->SetEnabled(!ownPeople);
  Emplye->SetEnabled(!ownPeople);
  EmplyeList->SetEnabled(!ownPeople);
  CalendarGrabX = -1;
  CalendarGrabY = -1;
  Screen()->SetCursor(crDefault);
}

// Fills the pick list and, for a user limited to their own entries, the people field. The initials
// come from the active person filter, or else from the employee on view, whose index counts from 1
// to 50.
void THunt::FillEmployeeList() {
  if (Switches.KeepOwnPeople || State.OwnInitialsOnly) {
    std::string own = Records.ViewFilter.PersonFilter.str();
    if (own.empty() && State.ViewEmployeeIndex > 0 && State.ViewEmployeeIndex <= 50)
      own = MainConfig.EmployeeInitials[size_t(State.ViewEmployeeIndex - 1)].str();
    Emplye->SetText(own);
    // FormShow later sets the field from the criteria, so the initials must be stored there too or
    // they would vanish again. People already in the criteria are kept.
    if (!own.empty() && HuntParams.Employees.empty()) HuntParams.Employees = own;
  }
  EmplyeList->Items()->Clear();
  for (const std::string& line : EmployeeListLines()) EmplyeList->Items()->Add(line);
}

// Refills the project list only when it is marked stale, so that opening the list again costs
// nothing. The ledger has no project field and skips it.
void THunt::FillProjectList() {
  if (GenLedgerMode || !CardChanges.HuntProjectListStale) return;
  // On a network the names are rebuilt only when a poll file for this user is there; otherwise the
  // names already in memory are used.
  if (!State.OnNetwork || FileExists(FindFileNoCase(Paths.DataDir.view(), "PROJPOLL." + State.CurrentUserInitials.str())))
    BuildNameList();
  // Clearing the items may take the typed text with it, so the text is kept aside and put back.
  const std::string keep = Project->Text();
  Project->Items()->Clear();
  for (const std::string& name : Cards.NameList) Project->Items()->Add(name);
  Project->SetText(keep);
  CardChanges.HuntProjectListStale = false;
  ClearProjectPoll();
}

// Rereads the categories only when they are marked stale. If the reading fails, the old lines and
// the mark both stay, and the next opening of the list tries again.
void THunt::FillCategoryList() {
  if (!State.HuntCategoryListStale) return;
  std::vector<std::string> lines;
  if (!ReadHuntCategoryList(lines)) return;
  const std::string keep = Category->Text();
  Category->Items()->Clear();
  for (const std::string& line : lines) Category->Items()->Add(line);
  Category->SetText(keep);
  State.HuntCategoryListStale = false;
}

// Works as FillCategoryList does: after a failed read the list stays stale and keeps its old
// contents.
void THunt::FillAccountList() {
  if (!State.HuntAccountListStale) return;
  std::vector<std::string> codes;
  if (!ReadAccountList(codes)) return;
  const std::string keep = Account->Text();
  Account->Items()->Clear();
  for (const std::string& code : codes) Account->Items()->Add(code);
  Account->SetText(keep);
  State.HuntAccountListStale = false;
}

// Three report types let the user pick a size; the others get the large size with the buttons
// locked. The type is recognised by the text in the box, so that text must be set before the call.
void THunt::SetPrintSizeChoice() {
  const std::string text = Upper(ReportType->Text());
  const bool choice = text == Upper(calvenor::GetText(675)) || text == Upper(calvenor::GetText(682)) ||
                      text == Upper(calvenor::GetText(676));
  if (!choice) LrgPrintSize->SetChecked(true);
  for (TRadioButton* r : {StdPrintSize, SmPrintSize, LrgPrintSize, XLprintSize}) r->SetEnabled(choice);
}

// The standard button doubles as the switch for the extra long page and shows that in its caption,
// but only for the types from week pages to the six-week calendar.
void THunt::SetPageLengthCaption(int type) {
  StandardLengthBtn->SetCaption(ExtraLongPage && type >= hrWeekPages && type <= hrSixWeekCalendar ? calvenor::GetText(1341)
                                                                         : calvenor::GetText(731));
}

// Locks the short page for the types that print on standard pages only. For the other types it
// just unlocks the button and leaves the choice as it is.
void THunt::ApplyPageLengthRule(int t) {
  const bool standardOnly = t == hrYearCalendars || t == hrMonthShortPages || t == hrWeeklySheet;
  ShortLengthBtn->SetEnabled(!standardOnly);
  if (standardOnly) {
    ShortLengthBtn->SetChecked(false);
    StandardLengthBtn->SetChecked(true);
  }
}

// Unlocks both buttons first, because the type shown before may have locked one. A type with a
// fixed orientation then ticks its button and locks the other; the rest go back to the user's
// saved choice.
void THunt::ApplyOrientationRule(int t) {
  PortraitBtn->SetEnabled(true);
  LandscapeBtn->SetEnabled(true);
  if (t == hrYearCalendars || t == hrStaffGridThreeColumns || t == hrColumnPerPerson || t == hrWeeklySheet) {
    LandscapeBtn->SetChecked(true);
    PortraitBtn->SetEnabled(false);
  } else if (t == hrWeekPages || t == hrStaffGrid || t == hrStaffGridTwoColumns || t == hrMonthShortPages || t == hrCategoryStatement || t == hrPlainListing || t == hrPlainLogListing) {
    PortraitBtn->SetChecked(true);
    LandscapeBtn->SetEnabled(false);
  } else {
    (HuntSavedOrientation != 0 ? LandscapeBtn : PortraitBtn)->SetChecked(true);
  }
}

// Works in two passes: it first restores what the user chose, then applies what the new type
// forces. Without the first pass, settings forced by one type would stick when the user moves on
// to the next.
void THunt::ReportTypeChange(TObject*) {
  // Text that is no built-in name counts as a user report here. Whether it is really in the list
  // is checked later by StoreHuntFields, which passes the items along.
  const int found = ReportTypeByName(ReportType->Text(), {});
  const int t = found == hrUnknown ? hrUserReport : found;
  // The user's own choices back.
  IncludeRmnd->SetEnabled(true);
  IncludeRmnd->SetChecked(HuntRemindersChecked);
  HuntByEmp->SetEnabled(true);
  NormalHunt->SetEnabled(true);
  if (HuntByPrjct->Visible()) HuntByPrjct->SetEnabled(true);
  ApplyPageLengthRule(t);
  if (HuntMethodBox->Visible())
    (HuntSavedMethod == 1 ? HuntByPrjct : HuntSavedMethod == 2 ? HuntByEmp : NormalHunt)->SetChecked(true);
  // The methods by project and by employee do not go to the screen. A saved choice of the screen
  // then ends up at the printer in the last branch below.
  ReportToScreen->SetEnabled(HuntSavedMethod == 0);
  ReportToPrinter->SetEnabled(true);
  ReportToFile->SetEnabled(true);
  if (HuntSavedDestination == 1 && HuntSavedMethod == 0)
    ReportToScreen->SetChecked(true);
  else if (HuntSavedDestination == 3)
    ReportToFile->SetChecked(true);
  else
    ReportToPrinter->SetChecked(true);
  IncludeBox->Show();
  // What the type forces.
  switch (t) {
    case hrListing: case hrLogListing: case hrQuickLocate: case hrPlainListing: case hrPlainLogListing:
      ReportToScreen->SetEnabled(true);
      if (t == hrQuickLocate) {
        IncludeRmnd->SetChecked(false);
        IncludeRmnd->SetEnabled(false);
      }
      break;
    case hrWeekPages: case hrMonthCalendar: case hrSixWeekCalendar: case hrYearCalendars: case hrStaffGridTwoColumns: case hrStaffGridThreeColumns: case hrMonthShortPages: case hrColumnPerPerson:
      // Printed layouts only. The three calendar types singled out below also need the normal
      // method.
      ReportToPrinter->SetChecked(true);
      ReportToScreen->SetEnabled(false);
      ReportToFile->SetEnabled(false);
      if (t == hrSixWeekCalendar || t == hrYearCalendars || t == hrMonthShortPages) NormalHunt->SetChecked(true);
      break;
    case hrBlankForm:
      if (ReportToScreen->Checked()) ReportToPrinter->SetChecked(true);
      ReportToScreen->SetEnabled(false);
      break;
    case hrStaffGrid: case hrListingWithTimeChart:
      IncludeRmnd->SetChecked(false);
      IncludeRmnd->SetEnabled(false);
      ReportToScreen->SetEnabled(true);
      break;
    case hrCategoryStatement:
      // The statement starts from two fixed types. The boxes not named here keep their state, and
      // the user can still change them all.
      IncludeDead->SetChecked(true);
      IncludeGotc->SetChecked(true);
      for (TCheckBox* b : {IncludeAppt, IncludeTrip, IncludeVaca, IncludeExer}) b->SetChecked(false);
      break;
    case hrWeeklySheet:
      IncludeBox->Hide();
      ReportToScreen->SetEnabled(false);
      ReportToPrinter->SetChecked(true);
      break;
    case hrEventExport: case hrDayListExport: case hrCsvExport: {
      ReportToScreen->SetEnabled(false);
      ReportToPrinter->SetEnabled(false);
      ReportToFile->SetChecked(true);
      if (t == hrCsvExport) {
        const std::string name = ReportFileName->Text();
        // The last four characters are taken to be the extension: "LIST.TXT" becomes "LIST.CSV",
        // and "LIST.CSV" stays the same. StoreHuntFields needs this ending to switch CsvMode on.
        ReportFileName->SetText((name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string()) + ".CSV");
      }
      break;
    }
    default:
      break;
  }
  // Destination shown, orientation.
  ReportDestBox->Show();
  ReportFileName->SetVisible(ReportToFile->Checked());
  ApplyOrientationRule(t);
  // Sort menu, dates, print menu and sizes.
  Sort->SetEnabled(t <= hrSixWeekCalendar);
  const bool todayOnly = t >= hrStaffGridTwoColumns && t <= hrMonthShortPages;
  BeginDate->SetText(FormatDate(todayOnly ? State.Today : HuntBeginDay, false, true));
  EndDate->SetText(FormatDate(todayOnly ? State.Today : HuntEndDay, false, true));
  // A stored date of 0 means none, so the text written just above is replaced by an empty field.
  if (!todayOnly && HuntBeginDay == 0) BeginDate->SetText("");
  if (!todayOnly && HuntEndDay == 0) EndDate->SetText("");
  BeginDate->SetEnabled(!todayOnly);
  EndDate->SetEnabled(!todayOnly);
  MenuPrint->SetEnabled(ReportToPrinter->Checked());
  SetPrintSizeChoice();
  // For a user report the last type stays here; FallBackToNormal and the print menu go by it.
  if (t != hrUserReport) HuntShownReportType = t;
  SetPageLengthCaption(t);
  SetNewItemsBox(t);
  // A tick the user can no longer see must not limit the report.
  if (!IncludeNewItems->Visible()) IncludeNewItems->SetChecked(false);
}

void THunt::ReportDestClick(TObject*) {
  // The stored key is a control code, and adding 64 gives its letter: 16 becomes 80, a "P". The
  // destination whose caption starts with that letter is chosen if it is enabled.
  if (destinationKey_ != 0) {
    const int key = static_cast<unsigned char>(destinationKey_) + 64;
    TRadioButton* radios[] = {ReportToScreen, ReportToPrinter, ReportToFile};
    for (int i = 0; i < 3; ++i) {
      const std::string text = calvenor::GetText(695 + i);
      if (!text.empty() && static_cast<unsigned char>(text[0]) == key && radios[i]->Enabled()) {
        // The focus comes first, because the test below records a destination only for the button
        // that has it.
        radios[i]->SetFocus();
        radios[i]->SetChecked(true);
      }
    }
  }
  ReportFileName->SetVisible(ReportToFile->Checked());
  MenuPrint->SetEnabled(ReportToPrinter->Checked());
  // Only the user's own choice counts: the radio with the focus.
  if (ReportToScreen->Focused() && ReportToScreen->Checked()) HuntSavedDestination = 1;
  else if (ReportToPrinter->Focused() && ReportToPrinter->Checked()) HuntSavedDestination = 2;
  else if (ReportToFile->Focused() && ReportToFile->Checked()) HuntSavedDestination = 3;
  // Used up, so that the next mouse click is not taken for the key.
  destinationKey_ = 0;
}

// Opens the screen as a destination again once the normal method is back, and returns to it if the
// user had chosen it. The two ranges of types named here do not go to the screen and are left
// alone.
void THunt::FallBackToNormal() {
  const int t = HuntShownReportType;
  if (!((t >= hrWeekPages && t <= hrYearCalendars) || (t >= hrStaffGridTwoColumns && t <= hrBlankForm))) {
    ReportToScreen->SetEnabled(true);
    if (HuntSavedDestination == 1) ReportToScreen->SetChecked(true);
  }
}

void THunt::MethodClicked(TObject* Sender) {
  // Only the user's own choice counts: the radio with the focus.
  auto* radio = static_cast<TRadioButton*>(Sender);
  if (!radio->Checked() || !radio->Focused()) return;
  if (radio == NormalHunt) {
    HuntSavedMethod = 0;
    // Brings back the people that the method by employee cleared from the field.
    Emplye->SetText(Paths.HuntPeopleText.str());
    FallBackToNormal();
    return;
  }
  if (radio == HuntByPrjct) {
    HuntSavedMethod = 1;
    Records.WorkstationInfo.ProjectRunText = Project->Text();
  } else {
    HuntSavedMethod = 2;
    // The report by employee starts with an empty people field, so the text is saved before it is
    // cleared.
    Paths.HuntPeopleText.assign(Emplye->Text());
    Emplye->SetText("");
    EmplyeList->SetText("");
  }
  const bool wasScreen = ReportToScreen->Checked();
  ReportToScreen->SetEnabled(false);
  if (wasScreen) {
    // The move to the printer is forced, so the screen is still noted as the user's choice and
    // FallBackToNormal can return to it.
    HuntSavedDestination = 1;
    ReportToPrinter->SetChecked(true);
  }
}

// Notes the choice and passes it to the printer. Short pages exist only upright, so landscape
// brings back the standard length here, and PageLenBtnClick does the reverse for a short page.
void THunt::OrientationBtnClick(TObject* Sender) {
  HuntSavedOrientation = Sender == PortraitBtn ? 0 : 1;
  Printer()->SetOrientation(LandscapeBtn->Checked() ? poLandscape : poPortrait);
  if (LandscapeBtn->Checked()) StandardLengthBtn->SetChecked(true);
}

void THunt::PageLenBtnClick(TObject*) {
  if (ShortLengthBtn->Checked()) PortraitBtn->SetChecked(true);
}

// A double click turns the extra long page on or off for the types that have one. For other types
// the setting stays and only the caption is refreshed.
void THunt::StandardLengthBtnDblClick(TObject*) {
  const int t = ReportTypeByName(ReportType->Text(), {});
  if (t >= hrWeekPages && t <= hrSixWeekCalendar) ExtraLongPage = !ExtraLongPage;
  SetPageLengthCaption(t);
}

void THunt::IncludeRmndClick(TObject*) {
  // A tick set or cleared by a report type does not count as the user's own, so only a click on
  // the focused box is remembered.
  if (IncludeRmnd->Focused()) HuntRemindersChecked = IncludeRmnd->Checked();
}

void THunt::EmplyeListClick(TObject*) {
  if (!DataFilesReachable()) return;
  // No result means that there is nothing to change, and the field stays as it is.
  if (const std::optional<std::string> list = AddPersonToList(EmplyeList->Text(), Emplye->Text())) Emplye->SetText(*list);
}

// A double click replaces the whole list by the picked person, where a single click adds to it.
void THunt::EmplyeListDblClick(TObject*) {
  Emplye->SetText(PickedLineCode(EmplyeList->Text()));
}

void THunt::ProjectDropDown(TObject*) {
  // The poll file shows that the projects changed elsewhere, so the list is read again even if it
  // was filled before.
  if (State.OnNetwork && FileExists(FindFileNoCase(Paths.DataDir.view(), "PROJPOLL." + State.CurrentUserInitials.str())))
    CardChanges.HuntProjectListStale = true;
  if (State.ShowClientNumbers) {
    // The box grows to the left only: 124 + 289 ends at 413, just as 254 + 159 does in its narrow
    // form. NarrowBoxes restores it.
    ProjectBox->SetBounds(124, ProjectBox->Top(), 289, ProjectBox->Height());
    Project->SetWidth(281);
  }
  FillProjectList();
}

// Widens the box across the payee box so that the long lines fit. At the design size that is 159 +
// 160 - 8 = 311, with 303 for the list.
void THunt::CategoryDropDown(TObject*) {
  CategoryBox->SetWidth(PayeeBox->Left() + PayeeBox->Width() - CategoryBox->Left());
  Category->SetWidth(CategoryBox->Width() - 8);
  FillCategoryList();
}

void THunt::AccountDropDown(TObject*) { FillAccountList(); }

// Repeats the narrow sizes from BuildControls; a change to the layout there must be made here as
// well.
void THunt::NarrowBoxes() {
  CategoryBox->SetWidth(147);
  Category->SetWidth(CategoryBox->Width() - 8);
  ProjectBox->SetBounds(254, ProjectBox->Top(), 159, ProjectBox->Height());
  Project->SetWidth(151);
}

void THunt::sortClick(TObject* Sender) {
  TMenuItem* items[] = {SortChron, SortEmp, sortProj, sortDesc, sortCat, SortRcrdNum};
  int chosen = 0;
  for (int i = 0; i < 6; ++i)
    if (Sender == items[i]) chosen = i;
  // The order used until now becomes the second sort key: after employee, choosing project sorts
  // by project and then by employee. Choosing the first order while it is already active gives -1,
  // no second key.
  HuntSecondSortOrder = chosen == 0 && HuntSortOrder == 0 ? int8_t(-1) : int8_t(HuntSortOrder);
  HuntSortOrder = uint8_t(chosen);
  for (int i = 0; i < 6; ++i) items[i]->SetChecked(i == chosen);
}

void THunt::MenuPrintReportClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  try {
    if (PrintDialog1->Execute()) {
      ReportToPrinter->SetChecked(true);
      // Set directly, because the focus is not on the destination button and its click handler
      // would not record the choice.
      HuntSavedDestination = 2;
      OKbtnClick(Sender);
    }
  } catch (const std::exception& e) {
    ShowExceptionError(e, "ERMPR");
  }
  (Printer()->Orientation() == poLandscape ? LandscapeBtn : PortraitBtn)->SetChecked(true);
  // The print dialog may have turned the page, so the buttons follow the printer first, and the
  // types with a fixed orientation then set their own again.
  const int t = HuntShownReportType;
  if (t == hrStaffGridThreeColumns) LandscapeBtn->SetChecked(true);
  if (t == hrWeekPages || t == hrStaffGridTwoColumns || t == hrCategoryStatement || t == hrPlainListing || t == hrPlainLogListing) PortraitBtn->SetChecked(true);
}

void THunt::MenuPrintSetupClick(TObject*) {
  if (!DataFilesReachable()) return;
  try {
    (void)PrinterSetupDialog1->Execute();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "RPRTMPS");
  }
  (Printer()->Orientation() == poLandscape ? LandscapeBtn : PortraitBtn)->SetChecked(true);
  // The setup dialog can change the orientation even without printing, so the same correction is
  // needed here.
  const int t = HuntShownReportType;
  if (t == hrStaffGridThreeColumns) LandscapeBtn->SetChecked(true);
  if (t == hrWeekPages || t == hrStaffGridTwoColumns || t == hrCategoryStatement || t == hrPlainListing || t == hrPlainLogListing) PortraitBtn->SetChecked(true);
}

// Puts the defaults into the criteria and then shows them through FormShow, which also renews
// every saved choice.
void THunt::menuResetParametersClick(TObject*) {
  if (!DataFilesReachable()) return;
  InitHuntParams();
  FormShow(this);
}

void THunt::ReportHelpClick(TObject*) {
  if (!DataFilesReachable()) return;
  if (!Application()->HelpContext(600)) ShowExceptionError("EHelp", "no help page 600", "ERPHLP");
}

void THunt::FormClose(TObject*, TCloseAction&) {
  if (State.LogMode && GenLedgerMode)
    for (size_t k = 0; k < 6; ++k) HuntParams.IncludeType[8 + k] = HuntSavedLedgerTypes[k];
  PopCalendar->ClearCalendarFrames();
  // The runs may have left another month's log selected or files held.
  SetLogFileNames(State.SelectedDay);
  SelectCalendarFiles();
  ReleaseCalFiles();
  GridLineVariant = false;
  // The next showing starts with the narrow boxes, whichever list was opened last.
  NarrowBoxes();
}

// ---------------------------------------------------------------------------
// The program's dialog

THunt* EnsureHunt() {
  // A pointer to a form that has since been destroyed is treated like none, and a new form is
  // made.
  if (Hunt == nullptr || !FormAlive(Hunt)) Hunt = CreateForm<THunt>(nullptr);
  return Hunt;
}

// May be called when there is no form; the pointer is cleared in every case, so a later EnsureHunt
// starts afresh.
void FreeHunt() {
  if (Hunt != nullptr && FormAlive(Hunt)) Hunt->Free();
  Hunt = nullptr;
}

void ShowHuntDialog() { (void)EnsureHunt()->ShowModal(); }

}  // namespace calvenor
