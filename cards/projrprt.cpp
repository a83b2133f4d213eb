/*
 * Runs the dialog that picks, sorts and reports project, phone-book or payee cards. FormShow
 * copies the shared Records.ProjReportParams into the controls through ShowRecord, Enter and Exit
 * check and normalize a field as the focus moves, and OKbtnClick copies the controls back before
 * it starts a run. The report type is the exception: ReportTypeChange stores it at once, because
 * Type() reads the shared record and captions, visibility and bill periods follow from it. Earlier
 * bill periods come from PriorBillCard, a cached card that PriorBillCardStale marks for rereading.
 * The plain routines at the top hold the sort-rank, type-name and time-limit rules without
 * touching the form.
 */
#include "cards/projrprt.h"

#include <algorithm>
#include <cmath>

#include "cards/listpages.h"
#include "cards/listproj.h"
#include "cards/cardselect.h"
#include "cards/docrun.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "reports/huntparams.h"
#include "reports/reportfile.h"

namespace calvenor {

using namespace platform;

// ---------------------------------------------------------------------------
// Plain routines

void OrganizeSortValues(std::vector<int>& group, int index, std::string_view text, int old) {
  // `index` counts from 1, and `group` must still hold the ranks from before the edit, with `old`
  // the edited box's rank at that time. An index outside the group, which includes an empty group,
  // changes nothing.
  if (index < 1 || index > int(group.size())) return;
  const size_t at = size_t(index - 1);
  int value = 0;
  const std::string first(text.substr(0, 1));
  if (!first.empty() && first != " " && first != "0" && IsNumberText(first, true)) value = first[0] - '0';
  int max = 0;
  for (int v : group) max = std::max(max, v);
  // A box that had no rank may extend the sequence by one, and a box that gives up its rank
  // shortens it. Typing 9 into the third box of 1,2,0 raises max to 3, and the clamp below turns
  // the 9 into 3. Typing 9 into the first box of 1,2,3 leaves max at 3, as that box was already
  // ranked.
  if (value > max && old == 0) ++max;
  if (old != 0 && value == 0) --max;
  value = std::clamp(value, 0, std::max(max, 0));
  group[at] = value;
  int direction = value > old ? 1 : value < old ? -1 : 0;
  // A rank already held elsewhere is exchanged: typing 1 into the third box of 1,2,3 gives 3,2,1.
  // If the edited box had no rank, the other box loses its own: typing 1 into the third box of
  // 1,2,0 gives 0,2,1. Direction 0 then keeps the loop below from moving the ranks again.
  if (value != 0) {
    for (size_t i = 0; i < group.size(); ++i) {
      if (i != at && group[i] == value) {
        group[i] = old;
        direction = 0;
      }
    }
  }
  // A group is not left without any rank: when the last one is cleared, the first box takes rank
  // 1, whichever box was edited.
  if (max <= 0) {
    max = 1;
    group[0] = 1;
    direction = 0;
  }
  // Closes the gap a changed rank leaves behind. Clearing the first box of 1,2,3 gives value 0,
  // old 1 and direction -1, so the ranks above 1 step down and the group ends as 0,1,2. Unranked
  // boxes stay at 0, since both branches ask for v > 0.
  for (size_t i = 0; i < group.size(); ++i) {
    if (i == at) continue;
    int& v = group[i];
    if (direction > 0 && v > 0 && (v >= value || v < old)) {
      ++v;
      if (v > max) v = 1;
    } else if (direction < 0 && v > 0 && (v <= value || v > old)) {
      --v;
      if (v == 0) v = max;
    }
  }
}

// Builds the offered list in a fixed order: the card list name of a phone-book or payee file
// first, then the built-in types, then the document templates. FormShow relies on that order when
// it shows entry 0 for such a file, and on a built-in type's position when it indexes the list for
// projects.
std::vector<std::string> ReportTypeNames(int16_t kind, const std::vector<std::string>& templates) {
  std::vector<std::string> names;
  // A built-in text that begins with REM, in any case, is left out of the list.
  auto add = [&](int n) {
    const std::string t = calvenor::GetText(n);
    if (UpperCaseStr(t.substr(0, 3)) != "REM") names.push_back(t);
  };
  if (kind == kPhoneBookCards) names.push_back(calvenor::GetText(1124));
  if (kind == kPayeeCards) names.push_back(calvenor::GetText(1107));
  const int from = kind == kProjectCards ? 0 : 6, to = kind == kProjectCards ? 8 : 9;
  for (int t = from; t <= to; ++t) add(923 + t);
  if (kind == kPhoneBookCards) add(930);
  for (const std::string& name : templates) names.push_back(name);
  return names;
}

// A template is known by its file name in capitals without the extension, so LETTER.DAR is offered
// as LETTER. If the directory cannot be listed the result is empty, and the dialog then offers
// just the built-in types.
std::vector<std::string> DocumentTemplateNames(std::string_view dataDir) {
  std::vector<std::string> files, names;
  if (!ListFiles(dataDir, "*.DAR", files).ok()) return names;
  for (const std::string& f : files) {
    const size_t dot = f.rfind('.');
    names.push_back(UpperCaseStr(f.substr(0, dot)));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Compares names trimmed and without regard to case. Built-in texts come first, then the card list
// names particular to phone-book and payee files, which override an earlier match. The offered
// names are tried only when nothing has matched, so a template named like a built-in type resolves
// to the built-in one. With no match at all the result is crUnknown.
int ResolveReportType(std::string_view name, int16_t kind, const std::vector<std::string>& offered) {
  const std::string typed = UpperCaseStr(TrimStr(name));
  int type = crUnknown;
  for (int t = 0; t <= 9; ++t)
    if (UpperCaseStr(TrimStr(calvenor::GetText(923 + t))) == typed) type = t;
  if (kind == kPhoneBookCards && UpperCaseStr(TrimStr(calvenor::GetText(1124))) == typed) type = crCardList;
  if (kind == kPayeeCards && UpperCaseStr(TrimStr(calvenor::GetText(1107))) == typed) type = crCardList;
  if (type == crUnknown) {
    for (const std::string& o : offered)
      if (UpperCaseStr(TrimStr(o)) == typed) type = crDocument;
  }
  return type;
}

// The limit is exclusive: parameters stamped at minute 600 are still good at 605 and stale from
// 606. Parameters without a stamp do not go stale.
bool ProjReportParamsStale(int32_t nowMinutes) {
  return ParamsTimeStamp != kNoParamsTimeStamp && nowMinutes > ParamsTimeStamp + 5;
}

// ---------------------------------------------------------------------------
// The dialog

namespace {

std::string TrimmedUpper(const std::string& s) { return UpperCaseStr(TrimStr(s)); }

// Reads a sort rank from the first character that is not blank. Empty text, 0 and letters give 0,
// which means unranked, and " 3" gives 3.
int DigitOf(const std::string& s) {
  const std::string t = TrimStr(s);
  return !t.empty() && t[0] >= '1' && t[0] <= '9' ? t[0] - '0' : 0;
}

TEdit* NewEdit(TComponent* owner, const char* name, int x, int y, int w, int maxLen) {
  auto* e = new TEdit(owner);
  e->SetName(name);
  e->SetBounds(x, y, w, 21);
  e->SetMaxLength(maxLen);
  return e;
}
TLabel* NewLabel(TComponent* owner, const std::string& name, int x, int y, int w) {
  auto* l = new TLabel(owner);
  l->SetName(name);
  l->SetBounds(x, y, w, 14);
  return l;
}

}  // namespace

// Builds the controls and wires their events, while captions, values and visibility are left to
// FormShow because they depend on the card file in use and the stored parameters.
TProjectReport::TProjectReport(TComponent* AOwner) : TForm(AOwner) {
  SetName("ProjectReport");
  SetBorderStyle(bsDialog);
  SetClientWidth(620);
  SetClientHeight(500);
  // Criteria: a column of labels and boxes, the Misc boxes beside it.
  int y = 8;
  NumberLabel = NewLabel(this, "NumberLabel", 8, y + 3, 90);
  clientNumber = new TComboBox(this);
  clientNumber->SetName("clientNumber");
  clientNumber->SetBounds(100, y, 107, 21);
  clientNumber->SetMaxLength(15);
  y += 25;
  MasterLabel = NewLabel(this, "MasterLabel", 8, y + 3, 90);
  clientMasterNumber = NewEdit(this, "clientMasterNumber", 100, y, 107, 15);
  y += 25;
  NameLabel = NewLabel(this, "NameLabel", 8, y + 3, 90);
  clientName = NewEdit(this, "clientName", 100, y, 107, 15);
  y += 25;
  FirmLabel = NewLabel(this, "FirmLabel", 8, y + 3, 90);
  clientFirmName = NewEdit(this, "clientFirmName", 100, y, 107, 15);
  y += 25;
  AddressLabel = NewLabel(this, "AddressLabel", 8, y + 3, 90);
  ClientAddress = NewEdit(this, "ClientAddress", 100, y, 107, 15);
  y += 25;
  PhoneLabel = NewLabel(this, "PhoneLabel", 8, y + 3, 90);
  ClientPhone = NewEdit(this, "ClientPhone", 100, y, 107, 15);
  y += 25;
  MatterLabel = NewLabel(this, "MatterLabel", 8, y + 3, 90);
  ClientMatter = NewEdit(this, "ClientMatter", 100, y, 107, 8);
  y += 25;
  PayDateLabel = NewLabel(this, "PayDateLabel", 8, y + 3, 90);
  ClientPayDate = NewEdit(this, "ClientPayDate", 100, y, 107, 20);
  y += 25;
  LoBalanceLabel = NewLabel(this, "LoBalanceLabel", 8, y + 3, 90);
  clientLoBalance = NewEdit(this, "clientLoBalance", 100, y, 107, 14);
  y += 25;
  HiBalanceLabel = NewLabel(this, "HiBalanceLabel", 8, y + 3, 90);
  clientHiBalance = NewEdit(this, "clientHiBalance", 100, y, 107, 14);
  y += 25;
  LoBal1Label = NewLabel(this, "LoBal1Label", 8, y + 3, 90);
  clientLoBal1 = NewEdit(this, "clientLoBal1", 100, y, 107, 14);
  y += 25;
  HiBal1Label = NewLabel(this, "HiBal1Label", 8, y + 3, 90);
  clientHiBal1 = NewEdit(this, "clientHiBal1", 100, y, 107, 14);
  y += 25;
  RspEmpLabel = NewLabel(this, "RspEmpLabel", 8, y + 3, 90);
  clientRspEmp = NewEdit(this, "clientRspEmp", 100, y, 50, 3);
  y += 25;
  OrigEmpLabel = NewLabel(this, "OrigEmpLabel", 8, y + 3, 90);
  clientOrigEmp = NewEdit(this, "clientOrigEmp", 100, y, 50, 3);
  for (int i = 0; i < 8; ++i) {
    const int my = 8 + 25 * i;
    MiscLabels.push_back(NewLabel(this, "MiscLabel" + std::to_string(i + 1), 216, my + 3, 80));
    // The name is kept in a local string because NewEdit takes a char pointer, which has to stay
    // valid during the call.
    const std::string name = "ClientMisc" + std::to_string(i + 1);
    ClientMisc.push_back(NewEdit(this, name.c_str(), 298, my, 110, 25));
  }
  // Card sort box.
  SortBox = new TGroupBox(this);
  SortBox->SetName("SortBox");
  SortBox->SetBounds(216, 208, 192, 126);
  const char* sortNames[8] = {"SortByName", "SortByNumber", "SortByMaster", "SortByBalance",
                              "SortByBal1", "SortByZip",    "SortByPayDate", "SortByMisc"};
  // The order of these eight boxes is also the index into CardSortKeys, the captions and the
  // entries FormShow hides, so all of them have to change together. They stand in two columns of
  // four: index 5 falls in column 1, row 1, with its box at x 162 and y 42.
  for (int i = 0; i < 8; ++i) {
    const int col = i / 4, row = i % 4;
    CardSortLabels.push_back(NewLabel(SortBox, std::string("L") + sortNames[i], 8 + col * 92, 20 + row * 25, 62));
    CardSortBoxes.push_back(NewEdit(SortBox, sortNames[i], 70 + col * 92, 17 + row * 25, 20, 1));
  }
  // Type and destination.
  TypeBox = new TGroupBox(this);
  TypeBox->SetName("TypeBox");
  TypeBox->SetBounds(416, 4, 196, 50);
  ReportType = new TComboBox(TypeBox);
  ReportType->SetName("ReportType");
  ReportType->SetBounds(8, 18, 180, 21);
  DestBox = new TGroupBox(this);
  DestBox->SetName("DestBox");
  DestBox->SetBounds(416, 58, 196, 90);
  ScreenBtn = new TRadioButton(DestBox);
  ScreenBtn->SetName("ScreenBtn");
  ScreenBtn->SetBounds(8, 18, 85, 17);
  PrinterBtn = new TRadioButton(DestBox);
  PrinterBtn->SetName("PrinterBtn");
  PrinterBtn->SetBounds(100, 18, 85, 17);
  FileBtn = new TRadioButton(DestBox);
  FileBtn->SetName("FileBtn");
  FileBtn->SetBounds(8, 38, 85, 17);
  ReportFileName = NewEdit(DestBox, "ReportFileName", 8, 60, 180, 120);
  IncludeBox = new TGroupBox(this);
  IncludeBox->SetName("IncludeBox");
  IncludeBox->SetBounds(416, 152, 196, 82);
  IncludeOpenBtn = new TCheckBox(IncludeBox);
  IncludeOpenBtn->SetName("IncludeOpenBtn");
  IncludeOpenBtn->SetBounds(8, 18, 85, 17);
  IncludeClosedBtn = new TCheckBox(IncludeBox);
  IncludeClosedBtn->SetName("IncludeClosedBtn");
  IncludeClosedBtn->SetBounds(100, 18, 85, 17);
  IncludeDeletedBtn = new TCheckBox(IncludeBox);
  IncludeDeletedBtn->SetName("IncludeDeletedBtn");
  IncludeDeletedBtn->SetBounds(8, 38, 85, 17);
  includeNewItems = new TCheckBox(IncludeBox);
  includeNewItems->SetName("includeNewItems");
  includeNewItems->SetBounds(100, 38, 90, 17);
  ProjectPreList = new TCheckBox(IncludeBox);
  ProjectPreList->SetName("ProjectPreList");
  ProjectPreList->SetBounds(8, 58, 120, 17);
  // Billing.
  BillBox = new TGroupBox(this);
  BillBox->SetName("BillBox");
  BillBox->SetBounds(216, 338, 396, 92);
  PreBillBtn = new TRadioButton(BillBox);
  PreBillBtn->SetName("PreBillBtn");
  PreBillBtn->SetBounds(8, 18, 90, 17);
  NewBillBtn = new TRadioButton(BillBox);
  NewBillBtn->SetName("NewBillBtn");
  NewBillBtn->SetBounds(8, 40, 90, 17);
  OldBillBtn = new TRadioButton(BillBox);
  OldBillBtn->SetName("OldBillBtn");
  OldBillBtn->SetBounds(8, 62, 90, 17);
  OldBillLabel = NewLabel(BillBox, "OldBillLabel", 104, 64, 90);
  OldBillNum = new TComboBox(BillBox);
  OldBillNum->SetName("OldBillNum");
  OldBillNum->SetBounds(196, 60, 45, 21);
  OldBillNum->SetDropDownFitsItems(true);  // its lines name each bill's period
  ThruLabel = NewLabel(BillBox, "ThruLabel", 104, 20, 90);
  ThruDate = NewEdit(BillBox, "ThruDate", 196, 17, 74, 20);
  BillDateLabel = NewLabel(BillBox, "BillDateLabel", 104, 42, 90);
  BillDate = NewEdit(BillBox, "BillDate", 196, 39, 74, 20);
  // The labels keep the whole column up to their boxes: sized to the text
  // as measured they cut its last letters where the screen's face is wider.
  for (TLabel* l : {OldBillLabel, ThruLabel, BillDateLabel}) {
    l->SetAutoSize(false);
    l->SetWidth(90);
  }
  ItemSortLabel = NewLabel(BillBox, "ItemSortLabel", 280, 8, 110);
  const char* itemNames[4] = {"SortByDate", "SortByEmp", "SortByType", "SortByCat"};
  // Box i holds ItemSortKeys[i] and takes caption text 918 + i, so this order must match both.
  for (int i = 0; i < 4; ++i) {
    ItemSortLabels.push_back(NewLabel(BillBox, std::string("L") + itemNames[i], 280, 26 + i * 16, 80));
    ItemSortBoxes.push_back(NewEdit(BillBox, itemNames[i], 364, 23 + i * 16, 20, 1));
  }
  OKbtn = new TButton(this);
  OKbtn->SetName("OKbtn");
  OKbtn->SetBounds(440, 446, 80, 27);
  OKbtn->SetDefault(true);
  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetBounds(530, 446, 80, 27);
  MenuBar = new TMainMenu(this);
  MenuPrint = new TMenuItem(MenuBar);
  MenuPrintReport = new TMenuItem(MenuPrint);
  MenuPrintSetup = new TMenuItem(MenuPrint);
  MenuReset = new TMenuItem(MenuBar);
  menuResetParameters = new TMenuItem(MenuReset);
  ProjRprtHelp = new TMenuItem(MenuBar);
  MenuBar->Items()->Add(MenuPrint);
  MenuPrint->Add(MenuPrintReport);
  MenuPrint->Add(MenuPrintSetup);
  MenuBar->Items()->Add(MenuReset);
  MenuReset->Add(menuResetParameters);
  MenuBar->Items()->Add(ProjRprtHelp);
  SetMenu(MenuBar);

  // The pop-up month calendar, over the card sort box while a date is being
  // entered (beside the pay date, above the billing dates).
  PopCalendar = new TPopCalendar(this);
  PopCalendar->SmClndrBox->SetBounds(212, 146, PopCalendar->SmClndrBox->Width(), PopCalendar->SmClndrBox->Height());
  PopCalendar->SmClndrBox->Hide();
  // The calendar writes to whichever date box calendarField_ points at. Exit sets the pointer to
  // null when a date box is left, so a date that arrives while no box is being served is dropped.
  PopCalendar->OnDateToField = [this](const std::string& dateText) {
    if (calendarField_ != nullptr) calendarField_->SetText(dateText);
    return true;
  };

  OnShow = [this](TObject* s) { FormShow(s); };
  OKbtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  // Both buttons share one handler, which tells them apart by Sender. Cancel therefore goes
  // through the same copying of fields as OK.
  CancelBtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  std::vector<TWinControl*> fields = {clientNumber,  clientMasterNumber, clientName,    clientFirmName, ClientAddress,
                                      ClientPhone,   ClientMatter,       ClientPayDate, clientLoBalance, clientHiBalance,
                                      clientLoBal1,  clientHiBal1,       clientRspEmp,  clientOrigEmp,  ReportType,
                                      ReportFileName, OldBillNum,        ThruDate,      BillDate};
  for (TEdit* e : ClientMisc) fields.push_back(e);
  for (TEdit* e : CardSortBoxes) fields.push_back(e);
  for (TEdit* e : ItemSortBoxes) fields.push_back(e);
  // Enter and Exit are attached before the two buttons join the list, so the buttons get the key
  // handler alone. Passing to a button still runs Exit of the field being left.
  for (TWinControl* c : fields) {
    c->OnEnter = [this](TObject* s) { Enter(s); };
    c->OnExit = [this](TObject* s) { Exit(s); };
  }
  fields.push_back(OKbtn);
  fields.push_back(CancelBtn);
  // The key is passed by reference: KeyDown sets it to 0 to mark a key as used up.
  for (TWinControl* c : fields) c->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { KeyDown(s, k, sh); };
  for (TRadioButton* b : {ScreenBtn, PrinterBtn, FileBtn}) b->OnClick = [this](TObject* s) { ReportDestClick(s); };
  for (TRadioButton* b : {PreBillBtn, NewBillBtn, OldBillBtn}) b->OnClick = [this](TObject* s) { OldBillBtnClick(s); };
  ReportType->OnChange = [this](TObject* s) { ReportTypeChange(s); };
  // The list is built as it drops down, from the card of the number now entered. The bill-through
  // date is blanked because it belongs to the bill about to be picked, and Exit of this box fills
  // it again.
  OldBillNum->OnDropDown = [this](TObject*) {
    if (!TrimStr(clientNumber->GetText()).empty()) {
      GetOldBillNums();
      ThruDate->SetText("");
    }
  };
  menuResetParameters->OnClick = [this](TObject* s) { menuResetParametersClick(s); };
  MenuPrintReport->OnClick = [this](TObject* s) { MenuPrintReportClick(s); };
  MenuPrintSetup->OnClick = [this](TObject*) {
    if (!DataFilesReachable()) return;
    TPrinterSetupDialog dialog(this);
    (void)dialog.Execute();
  };
  ProjRprtHelp->OnClick = [](TObject*) {
    if (DataFilesReachable()) (void)ShowHelpContext(630);
  };
}

// Reads the stored type, not the text in the type box. Code that changes the type has to store it
// in ProjReportParams before calling anything that asks Type().
int TProjectReport::Type() const { return Records.ProjReportParams.ReportType; }

// Also called by menuResetParametersClick on a dialog already open, so it has to set up every run
// flag and control state again and cannot count on a freshly built form.
void TProjectReport::FormShow(TObject*) {
  TProjReportParams& p = Records.ProjReportParams;
  SetScaled(State.FormsScaled);
  // The switch that Ctrl+U flips starts at 0 on every showing, and the cached card is marked stale
  // so that bill periods are read anew.
  p.BalanceOfLastBill = 0;
  PriorBillCardStale = true;
  if (Printer()->Printing()) Printer()->EndDoc();  // a print job left open by an earlier run
  SetBounds(EditorOpener.FormAreaLeft, EditorOpener.FormAreaTop, Width(), Height());
  SetColor(PersonalConfig.DailyDetailColor);
  FieldEdited = false;
  EmailDocumentsRun = false;
  Closed = false;
  const int16_t kind = Cards.CardFileKind;
  const bool cards = kind == kProjectCards;
  // Captions.
  MenuPrint->SetCaption(calvenor::GetText(721));
  MenuPrintReport->SetCaption(calvenor::GetText(722));
  MenuPrintSetup->SetCaption(calvenor::GetText(723));
  MenuReset->SetCaption(calvenor::GetText(1137));
  menuResetParameters->SetCaption(calvenor::GetText(1138));
  ProjRprtHelp->SetCaption(calvenor::GetText(43));
  if (kind == kPhoneBookCards) SetCaption(calvenor::GetText(1106) + " " + calvenor::GetText(1126));
  else if (kind == kPayeeCards) SetCaption(calvenor::GetText(1107) + " " + calvenor::GetText(1126));
  else SetCaption(calvenor::GetText(873));
  OKbtn->SetCaption(calvenor::GetText(665));
  OKbtn->SetHint(calvenor::GetText(1925));
  CancelBtn->SetCaption(calvenor::GetText(30));
  CancelBtn->SetHint(calvenor::GetText(1924));
  NumberLabel->SetCaption(calvenor::GetText(cards ? 887 : 1108));
  MasterLabel->SetCaption(calvenor::GetText(888));
  NameLabel->SetCaption(calvenor::GetText(889));
  FirmLabel->SetCaption(calvenor::GetText(890));
  AddressLabel->SetCaption(calvenor::GetText(891));
  PhoneLabel->SetCaption(calvenor::GetText(892));
  MatterLabel->SetCaption(calvenor::GetText(893));
  PayDateLabel->SetCaption(calvenor::GetText(894));
  LoBalanceLabel->SetCaption(calvenor::GetText(895));
  HiBalanceLabel->SetCaption(calvenor::GetText(896));
  LoBal1Label->SetCaption(calvenor::GetText(897));
  HiBal1Label->SetCaption(calvenor::GetText(898));
  RspEmpLabel->SetCaption(calvenor::GetText(899));
  OrigEmpLabel->SetCaption(calvenor::GetText(900));
  for (size_t i = 0; i < 8; ++i) MiscLabels[i]->SetCaption(MainConfig.ExtraTerms[i].str());
  SortBox->SetCaption(calvenor::GetText(cards ? 901 : 1125));
  const std::string misc = calvenor::GetText(831);
  const std::string sortCaptions[8] = {calvenor::GetText(889), calvenor::GetText(cards ? 887 : 1108), calvenor::GetText(888), calvenor::GetText(902),
                                       calvenor::GetText(903), calvenor::GetText(905),               calvenor::GetText(904), misc.size() > 2 ? misc.substr(2) : misc};
  for (size_t i = 0; i < 8; ++i) CardSortLabels[i]->SetCaption(sortCaptions[i]);
  IncludeBox->SetCaption(calvenor::GetText(906));
  IncludeOpenBtn->SetCaption(calvenor::GetText(907));
  IncludeClosedBtn->SetCaption(calvenor::GetText(908));
  IncludeDeletedBtn->SetCaption(calvenor::GetText(909));
  includeNewItems->SetCaption(calvenor::GetText(1537));
  TypeBox->SetCaption(calvenor::GetText(671));
  DestBox->SetCaption(calvenor::GetText(694));
  ScreenBtn->SetCaption(calvenor::GetText(695));
  PrinterBtn->SetCaption(calvenor::GetText(696));
  FileBtn->SetCaption(calvenor::GetText(697));
  ProjectPreList->SetCaption(calvenor::GetText(1211));
  // The reset after five minutes of disuse.
  if (ProjReportParamsStale(CalendarMinutesNow())) {
    InitProjReportParams();
    ParamsTimeStamp = kNoParamsTimeStamp;
  }
  ShowRecord();
  // The type list.
  TypeList = ReportTypeNames(kind, DocumentTemplateNames(Paths.DataDir.view()));
  ReportType->Items()->Clear();
  for (const std::string& t : TypeList) ReportType->Items()->Add(t);
  const int type = Type();
  // Chooses the text for the type box. Exports take their built-in text directly, a document shows
  // the template name, and for phone-book and payee files bills or a card list both show the first
  // entry of the list. Other built-in types index the list, with the size checked first, and
  // whatever is left falls back to the template name.
  std::string shown;
  if (type >= crCsvExport && type <= crCardExport) shown = calvenor::GetText(923 + type);
  else if (type == crDocument) shown = Paths.CardTemplateName.str();
  else if (!cards && (type == crBills || type == crCardList)) shown = TypeList.empty() ? std::string() : TypeList[0];
  else if (type <= crDocument && size_t(type) < TypeList.size()) shown = TypeList[size_t(type)];
  else shown = Paths.CardTemplateName.str();  // an unresolved name (254) or another window's 99
  ReportType->SetText(shown);
  // Visibility.
  const bool matter = Switches.ClientMatterShown || type == crInvoices;
  ClientMatter->SetVisible(matter);
  MatterLabel->SetVisible(matter);
  if (type == crInvoices) MatterLabel->SetCaption(calvenor::GetText(1841));
  // The option for new items applies to card exports alone, and just where a remote directory is
  // set.
  includeNewItems->SetVisible(type == crCardExport && !Paths.RemoteDir.empty());
  BillBox->SetVisible(cards && (type == crBills || type == crInvoices));
  ProjectPreList->SetVisible(type == crBills || type == crInvoices || type == crDocument);
  for (size_t i = 0; i < 8; ++i) {
    ClientMisc[i]->SetVisible(!MainConfig.ExtraTerms[i].empty());
    MiscLabels[i]->SetVisible(!MainConfig.ExtraTerms[i].empty());
  }
  ReportFileName->SetVisible(FileBtn->Checked());
  // An export goes to a file: the other two destinations are disabled and the file button is
  // chosen, whatever destination was stored.
  const bool exportType = type >= crCsvExport && type <= crCardExport;
  ScreenBtn->SetEnabled(!exportType);
  PrinterBtn->SetEnabled(!exportType);
  if (exportType) FileBtn->SetChecked(true);
  // Phone-book and payee files do without numbers, master IDs, balances, pay dates and the include
  // options. Name, zip and misc (indexes 0, 5 and 7) are the sort boxes that stay visible.
  if (!cards) {
    for (TControl* c : std::initializer_list<TControl*>{ClientPayDate, PayDateLabel, clientLoBalance, clientHiBalance,
                                                       LoBalanceLabel, HiBalanceLabel, clientLoBal1, clientHiBal1,
                                                       LoBal1Label, HiBal1Label, CardSortBoxes[3], CardSortLabels[3],
                                                       CardSortBoxes[6], CardSortLabels[6], NumberLabel, MasterLabel,
                                                       IncludeBox, CardSortBoxes[1], CardSortLabels[1], CardSortBoxes[2],
                                                       CardSortLabels[2], CardSortBoxes[4], CardSortLabels[4],
                                                       clientNumber, clientMasterNumber})
      c->Hide();
    // Gives the name box rank 1, because the rank 1 that was stored may sit in a box just hidden.
    // With number ranked 1 and name 2, the two change places; with name unranked, number loses its
    // rank and name takes it.
    std::vector<int> group;
    for (TEdit* e : CardSortBoxes) group.push_back(DigitOf(e->GetText()));
    OrganizeSortValues(group, 1, "1", group[0]);
    for (size_t i = 0; i < 8; ++i) CardSortBoxes[i]->SetText(WholeOrBlank(group[i]));
  }
  SetBillBoxCaptions();
  // The number box drops down a list of cards only for projects and only where the switch asks for
  // it. Otherwise it becomes a plain entry box and the list is not loaded.
  if (!Switches.ClientNumberInReport || !cards) clientNumber->SetStyle(csSimple);
  else RefreshCardIdList();
  SetActiveControl(ExportKind == 1 ? static_cast<TWinControl*>(ReportFileName) : OKbtn);
}

// Zero stands for "not set" in many of these parameters, so ranks and amounts go through helpers
// that leave the box blank for it, and unset billing dates are shown as today.
void TProjectReport::ShowRecord() {
  const TProjReportParams& p = Records.ProjReportParams;
  clientNumber->SetText(p.CardId.str());
  clientMasterNumber->SetText(p.MasterId.str());
  clientName->SetText(p.Name.str());
  clientFirmName->SetText(p.Company.str());
  ClientAddress->SetText(p.Address.str());
  ClientPhone->SetText(p.Phone.str());
  // One box serves two parameters: the invoice number when the type is invoices, the matter
  // otherwise. OKbtnClick makes the same split when it stores them.
  ClientMatter->SetText(p.ReportType == crInvoices ? WholeOrBlank(p.BillNumber) : p.Matter.str());
  ClientPayDate->SetText(TrimStr(FormatDate(p.PayDate, false, false)));
  clientLoBalance->SetText(AmountOrBlank(p.BalanceFrom));
  clientHiBalance->SetText(AmountOrBlank(p.BalanceTo));
  clientLoBal1->SetText(AmountOrBlank(p.UnpaidFrom));
  clientHiBal1->SetText(AmountOrBlank(p.UnpaidTo));
  clientRspEmp->SetText(p.RespEmployee.str());
  clientOrigEmp->SetText(p.OrigEmployee.str());
  for (size_t i = 0; i < 8; ++i) ClientMisc[i]->SetText(p.Misc[i].str());
  for (size_t i = 0; i < 8; ++i) CardSortBoxes[i]->SetText(WholeOrBlank(p.CardSortKeys[i]));
  for (size_t i = 0; i < 4; ++i) ItemSortBoxes[i]->SetText(WholeOrBlank(p.ItemSortKeys[i]));
  IncludeOpenBtn->SetChecked(p.IncludeOpen != 0);
  IncludeClosedBtn->SetChecked(p.IncludeClosed != 0);
  IncludeDeletedBtn->SetChecked(p.IncludeTagged != 0);
  includeNewItems->SetChecked(p.NewItemsOnly != 0);
  ProjectPreList->SetChecked(p.PreList != 0);
  // Destination 0 is a record in which none was chosen yet, and it is shown as the screen. In the
  // same way BillMode 0 is shown as a pre-bill.
  ScreenBtn->SetChecked(p.Destination == 1 || p.Destination == 0);
  PrinterBtn->SetChecked(p.Destination == 2);
  FileBtn->SetChecked(p.Destination == 3);
  ReportFileName->SetText(p.OutputFile.str());
  PreBillBtn->SetChecked(p.BillMode <= 1);
  NewBillBtn->SetChecked(p.BillMode == 2);
  OldBillBtn->SetChecked(p.BillMode == 3);
  OldBillNum->SetText(WholeOrBlank(p.PeriodIndex));
  BillDate->SetText(TrimStr(FormatDate(p.StatementDate != 0 ? p.StatementDate : State.Today, false, false)));
  // For an earlier bill the bill-through date follows from the chosen bill, so the box starts
  // blank instead of with today.
  if (p.BillMode == 3) ThruDate->SetText("");
  else ThruDate->SetText(TrimStr(FormatDate(p.BillThrough != 0 ? p.BillThrough : State.Today, false, false)));
  OldBillNum->SetVisible(p.BillMode == 3);
  OldBillLabel->SetVisible(p.BillMode == 3);
  // OldBillBtnClick compares the next click with this value to see whether the mode really
  // changes. Anything other than 2 or 3 counts as 1, the pre-bill.
  BillModeShown = p.BillMode == 2 || p.BillMode == 3 ? p.BillMode : 1;
}

// Words the billing box for bills or for invoices according to Type(), so the type has to be
// stored before the call.
void TProjectReport::SetBillBoxCaptions() {
  const bool invoice = Type() == crInvoices;
  BillBox->SetCaption(calvenor::GetText(invoice ? 1527 : 910));
  PreBillBtn->SetCaption(calvenor::GetText(invoice ? 1889 : 911));
  NewBillBtn->SetCaption(calvenor::GetText(invoice ? 1528 : 912));
  OldBillBtn->SetCaption(calvenor::GetText(invoice ? 1529 : 913));
  OldBillLabel->SetCaption(calvenor::GetText(invoice ? 1530 : 914));
  ThruLabel->SetCaption(calvenor::GetText(invoice ? 1531 : 916));
  PreBillBtn->Show();
  // The button is set from the stored BillMode, not from the button that was checked before.
  const uint8_t mode = Records.ProjReportParams.BillMode;
  (mode == 2 ? NewBillBtn : mode == 3 ? OldBillBtn : PreBillBtn)->SetChecked(true);
  ItemSortLabel->SetCaption(calvenor::GetText(917));
  BillDateLabel->SetCaption(calvenor::GetText(915));
  for (size_t i = 0; i < 4; ++i) ItemSortLabels[i]->SetCaption(calvenor::GetText(918 + int(i)));
}

// Fills the number box from Cards.NameList, which is rebuilt only when it may be out of date: off
// the network, when this user's PROJPOLL file exists, or when the list is empty. On a network
// without that file the list in memory is reused.
void TProjectReport::RefreshCardIdList() {
  if (Cards.CardFileKind != kProjectCards) return;
  const bool pollRaised =
      platform::FileExists(JoinUpperPath(Paths.DataDir.view(), "PROJPOLL." + platform::SafeNamePart(State.CurrentUserInitials.view())));
  if (!State.OnNetwork || pollRaised || Cards.NameList.empty()) BuildNameList();
  // The entry is saved and put back around the refill, so that renewing the list does not disturb
  // what the user has typed.
  const std::string text = clientNumber->GetText();
  clientNumber->Items()->Clear();
  for (const std::string& line : Cards.NameList) clientNumber->Items()->Add(TrimStr(line));
  clientNumber->SetText(text);
  // The poll file and the stale flag are cleared after the refill. Cleared before the test above,
  // the poll file could no longer ask for the rebuild.
  ClearProjectPoll();
  CardChanges.ReportCardListStale = false;
}

// Refills the list of earlier bills and, beside it, priorEnds_, whose size Exit uses as the
// highest bill number it accepts. Without a card number both are left empty.
void TProjectReport::GetOldBillNums() {
  OldBillNum->Items()->Clear();
  priorEnds_.clear();
  const std::string id = TrimmedUpper(clientNumber->GetText());
  if (id.empty()) return;
  // The card is read once and kept until the number changes or a run is made. The record is
  // blanked before reading, so a number that finds no card does not show the periods of the card
  // before it.
  if (PriorBillCardStale) {
    const int32_t n = FindCardForward(id, 0, 1);
    PriorBillCard = TCardRecord{};
    if (IsCardNumber(n) && n < 32000) (void)ReadCardInto(n, PriorBillCard, "PROBFR");
    PriorBillCardStale = false;
  }
  const TCardRecord& c = PriorBillCard;
  const bool invoice = Type() == crInvoices;
  const auto& ends = invoice ? c.InvoicePeriodEnds : c.BillPeriodEnds;
  for (size_t i = 1; i <= 10; ++i) {
    const int16_t end = ends[i - 1];
    // A period that ends on or before the day the project was opened is an unused slot, not a
    // bill, and gets no line.
    if (end <= c.DateOpened) continue;
    // Periods are stored newest first, so bill i starts the day after the end held in the next
    // slot. With ends of 200 and 170 and an opening day of 100, bill 1 runs from 171 to 200. If
    // the next slot holds 0, the start would be day 1 and is raised to 100.
    int32_t start = i < 12 ? ends[i] + 1 : 0;
    if (start <= c.DateOpened) start = c.DateOpened;
    // The label is padded to four characters so that "1:" and "10:" take the same width. Exit and
    // OKbtnClick read the bill number as the text before the colon, so the colon has to stay.
    std::string label = std::to_string(i) + ":";
    label.resize(4, ' ');
    std::string from = TrimStr(FormatDate(start, false, false));
    if (from.size() < 9) from.insert(0, 9 - from.size(), ' ');
    OldBillNum->Items()->Add(label + from + " - " + TrimStr(FormatDate(end, false, false)));
    priorEnds_.push_back(end);
  }
  // A single line says that there are no bills. Exit recognizes this text and reads it as bill 1,
  // which it then refuses for a named card because priorEnds_ is empty.
  if (OldBillNum->Items()->Count() == 0) OldBillNum->Items()->Add(calvenor::GetText(invoice ? 1599 : 1072));
}

// Answers from the cached card, so GetOldBillNums must have run for the current number first. Bill
// numbers count from 1, and a number outside 1 to 12 gives 0.
int32_t TProjectReport::PriorBillEnd(int n) const {
  const TCardRecord& c = PriorBillCard;
  if (n < 1 || n > 12) return 0;
  return (Type() == crInvoices ? c.InvoicePeriodEnds : c.BillPeriodEnds)[size_t(n - 1)];
}

// Prepares a field for editing and records what Exit and Escape need in order to compare or
// restore. The order matters: defaults are put into the box first, and its text is noted last.
void TProjectReport::Enter(TObject* Sender) {
  auto* c = dynamic_cast<TWinControl*>(Sender);
  if (c == nullptr) return;
  if (Sender == clientNumber && CardChanges.ReportCardListStale) RefreshCardIdList();
  if (Sender == ThruDate && TrimStr(ThruDate->GetText()).empty())
    ThruDate->SetText(TrimStr(FormatDate(State.Today, false, false)));
  if (Sender == ClientPayDate || Sender == BillDate || Sender == ThruDate) {
    // The calendar, titled as the field, opens at the field's date.
    calendarField_ = static_cast<TEdit*>(c);
    TLabel* label = Sender == ClientPayDate ? PayDateLabel : Sender == BillDate ? BillDateLabel : ThruLabel;
    PopCalendar->SmClndrBox->SetText(label->GetText());
    PopCalendar->ShowCalendarForField(TrimStr(c->GetText()));
    PopCalendar->SmClndrBox->BringToFront();
  }
  const auto inGroup = [&](const std::vector<TEdit*>& group) {
    return std::find(group.begin(), group.end(), Sender) != group.end();
  };
  // Records the ranks of the whole group before the edit, since OrganizeSortValues needs the old
  // ranks and by the time Exit runs the box already holds the new text.
  if (inGroup(CardSortBoxes) || inGroup(ItemSortBoxes)) {
    const auto& group = inGroup(CardSortBoxes) ? CardSortBoxes : ItemSortBoxes;
    SortGroupValues.clear();
    for (TEdit* e : group) SortGroupValues.push_back(DigitOf(e->GetText()));
    SortEntryValue = DigitOf(c->GetText());
  }
  if (Sender == OldBillNum && !TrimStr(clientNumber->GetText()).empty()) {
    GetOldBillNums();
    ThruDate->SetText("");
  }
  // Taken after the defaults above, so that Escape in a bill-through box that was blank returns to
  // today's date, not to the blank. While FieldEdited is false, the calendar keys still step the
  // date.
  EntryValue = TrimStr(c->GetText());
  FieldEdited = false;
}

// Works in two stages: first the raw text is reduced to a plain value (the ID out of a list line,
// a date out of a step, the number out of a bill line), then that value is checked and written
// back. A refused value sends the focus back to the box.
void TProjectReport::Exit(TObject* Sender) {
  auto* c = dynamic_cast<TWinControl*>(Sender);
  if (c == nullptr) return;
  std::string text = c->GetText();
  const bool dateBox = Sender == ClientPayDate || Sender == BillDate || Sender == ThruDate;
  if (Sender == clientNumber) {
    // With client numbers shown, a list line carries the ID after a colon: "17:SMITH" becomes
    // "SMITH". At most 12 characters are taken.
    const size_t colon = text.find(':');
    if (State.ShowClientNumbers && colon != std::string::npos) text = text.substr(colon + 1, 12);
  } else if (dateBox && !TrimStr(text).empty()) {
    // "+3", "-2" or "+5W" count from the calendar's date.
    std::string moved;
    std::string base = PopCalendar->SmClndrBox->Visible() ? PopCalendar->PickedDateText() : std::string();
    // With no calendar on show, the step counts from the date the box held on entry, and if it
    // held none, from the date "T" stands for.
    if (base.empty())
      base = TrimStr(FormatDate(ParseDate(EntryValue.empty() ? "T" : EntryValue, {}, false), false, false));
    if (DateArith(base.empty() ? "T" : base, TrimStr(text), moved)) text = moved;
  } else if (Sender == OldBillNum) {
    // The line that says there are no bills can end up as the box's text when it is picked, and is
    // read as bill 1.
    if (text == calvenor::GetText(1072) || text == calvenor::GetText(1599)) text = "1";
    const size_t colon = text.find(':');
    if (colon != std::string::npos) text = text.substr(0, colon);
  }
  text = TrimStr(text);
  // An emptied pay date or statement date goes back to its value on entry. The bill-through date
  // may stay empty, which OKbtnClick stores as 0.
  if (dateBox && text.empty() && Sender != ThruDate) text = EntryValue;
  auto refocus = [&] { SetActiveControl(c); };
  if (Sender == clientNumber) {
    text = UpperCaseStr(text);
    // "S" recalls the ID used last, which the code below renews whenever a different number is
    // entered.
    if (text == "S") text = Records.RecentIds.CardId.str();
    clientNumber->SetText(text);
    // Only a changed number discards the bill list and marks the cached card stale. The flag has
    // to be set before GetOldBillNums is called, or that call would list the previous card's
    // periods. The newest bill is then preselected and its end date shown.
    if (text != EntryValue) {
      OldBillNum->Items()->Clear();
      PriorBillCardStale = true;
      if (!text.empty()) {
        Records.RecentIds.CardId = text.substr(0, 12);
        if (OldBillNum->Visible()) {
          GetOldBillNums();
          OldBillNum->SetText("1");
          ThruDate->SetText(TrimStr(FormatDate(PriorBillEnd(1), false, false)));
        }
      }
    }
  } else if (Sender == ClientMatter) {
    ClientMatter->SetText(text);
    if (!text.empty()) {
      if (!IsNumberText(text, true)) return refocus();
      // An invoice number names an invoice already made, so the mode switches to the earlier one.
      // SavedInvoiceMode notes which mode was checked, and the branch for an emptied box reads it.
      if (Type() == crInvoices) {
        SavedInvoiceMode = NewBillBtn->Checked() ? 'N' : 'O';
        OldBillBtn->SetChecked(true);
      }
    } else if (Type() == crInvoices) {
      (SavedInvoiceMode == 'O' ? OldBillBtn : NewBillBtn)->SetChecked(true);
    }
  } else if (dateBox) {
    // The calendar is detached before the date is checked, and attached again only if the date is
    // refused.
    PopCalendar->SmClndrBox->Hide();
    calendarField_ = nullptr;
    if (UpperCaseStr(text) == "S") text = Records.RecentIds.Date.str();
    if (Sender == ThruDate && text.empty()) return;
    // ParseDate results of 0 or less, and 32767, are taken as no valid date: the box returns to
    // its value on entry and keeps the focus.
    int32_t day = ParseDate(text, {}, true);
    if (day <= 0 || day == 32767) {
      static_cast<TEdit*>(c)->SetText(EntryValue);
      calendarField_ = static_cast<TEdit*>(c);
      PopCalendar->ShowCalendarForField(EntryValue);
      return refocus();
    }
    if (Sender != ClientPayDate && day > State.Today) {
      // A bill is neither dated nor billed through a day to come: the date
      // becomes today's, and the user is told.
      ShowDialog(TrimStr(FormatDate(day, false, false)) + calvenor::GetText(2838), 2, {}, {}, calvenor::GetText(29), 3);
      day = State.Today;
    }
    static_cast<TEdit*>(c)->SetText(TrimStr(FormatDate(day, false, false)));
    Records.RecentIds.Date = text.substr(0, 12);
    // Keeps the statement date from falling before the bill-through date by moving the box that
    // was not edited. With billing through day 110, a statement date of 100 pulls the bill-through
    // date back to 100; with a statement of day 100, billing through 110 moves the statement to
    // 110.
    const int32_t thru = ParseDate(ThruDate->GetText(), {}, false);
    const int32_t statement = ParseDate(BillDate->GetText(), {}, false);
    if (Sender == BillDate && thru > 0 && day < thru) ThruDate->SetText(TrimStr(FormatDate(day, false, false)));
    if (Sender == ThruDate && statement > 0 && statement < day) BillDate->SetText(TrimStr(FormatDate(day, false, false)));
  } else if (Sender == clientLoBalance || Sender == clientHiBalance || Sender == clientLoBal1 || Sender == clientHiBal1) {
    if (!text.empty()) {
      if (!IsNumberText(text, true)) return refocus();
      static_cast<TEdit*>(c)->SetText(FormatReal(2, ParseReal(text)));
    }
  } else if (Sender == OldBillNum) {
    OldBillNum->SetText(text);
    if (!IsNumberText(text, true)) return refocus();
    const int n = int(ParseReal(text));
    const bool named = !TrimStr(clientNumber->GetText()).empty();
    // Ten is the most bills GetOldBillNums lists. For a named card the limit is the number it did
    // list: with three bills, 4 is refused. Without a card number there is nothing to check
    // against, so 1 to 10 all pass and no end date is filled in.
    if (n < 1 || n > 10 || (named && n > int(priorEnds_.size()))) {
      ShowDialog(calvenor::GetText(Type() == crInvoices ? 1600 : 952) + " " + std::to_string(n) + ".", 0, {}, {}, calvenor::GetText(29), 3);
      return refocus();
    }
    if (named) ThruDate->SetText(TrimStr(FormatDate(PriorBillEnd(n), false, false)));
  } else if (Sender == ReportType) {
    ReportTypeChange(Sender);
  } else {
    const auto cardAt = std::find(CardSortBoxes.begin(), CardSortBoxes.end(), Sender);
    const auto itemAt = std::find(ItemSortBoxes.begin(), ItemSortBoxes.end(), Sender);
    if (cardAt != CardSortBoxes.end() || itemAt != ItemSortBoxes.end()) {
      const bool card = cardAt != CardSortBoxes.end();
      auto& boxes = card ? CardSortBoxes : ItemSortBoxes;
      // Starts from the ranks noted by Enter. If they do not fit this group in size, the boxes are
      // read as they stand now.
      std::vector<int> group = SortGroupValues;
      if (group.size() != boxes.size()) {
        group.clear();
        for (TEdit* e : boxes) group.push_back(DigitOf(e->GetText()));
      }
      const int index = int((card ? cardAt - CardSortBoxes.begin() : itemAt - ItemSortBoxes.begin()) + 1);
      OrganizeSortValues(group, index, text, SortEntryValue);
      // The whole group is written back, since one edit can change the rank of other boxes too. An
      // unranked box shows blank, not 0.
      for (size_t i = 0; i < boxes.size(); ++i) boxes[i]->SetText(WholeOrBlank(group[i]));
    } else if (auto* e = dynamic_cast<TEdit*>(c)) {
      e->SetText(text);
    }
  }
}

// Attaches the calendar to `box` and opens it if need be. A calendar already on show keeps its
// date, so that repeated steps add up instead of starting again from the box.
void TProjectReport::OpenCalendarAt(TEdit* box) {
  calendarField_ = box;
  if (PopCalendar->SmClndrBox->Visible()) return;
  // A box without a date steps from today.
  const int32_t day = ParseDate(TrimStr(box->GetText()), {}, false);
  const bool dated = day > 0 && day != 32767;
  PopCalendar->ShowCalendarForField(TrimStr(FormatDate(dated ? day : State.Today, false, false)));
}

// The tests run from the most specific key to the most general, and the first match wins. Ctrl and
// Alt combinations are ignored while the data files cannot be reached.
void TProjectReport::KeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl), alt = Shift.Contains(ssAlt);
  if ((ctrl || alt) && !DataFilesReachable()) return;
  auto* box = dynamic_cast<TEdit*>(Sender);
  const bool dateBox = Sender == ClientPayDate || Sender == BillDate || Sender == ThruDate;
  if (Key == VK_RETURN && Sender == ThruDate) {
    SetActiveControl(BillDate);
    Key = 0;
  } else if (Key == VK_RETURN && Sender == BillDate) {
    SetActiveControl(ItemSortBoxes[0]);
    Key = 0;
  } else if (Key == VK_SNAPSHOT) {
    // Print Screen: the dialog's picture on one page.
    Key = 0;
    ScreenBitmap.reset(GetFormImage());
    PrintScreen(true);
  } else if (dateBox && box != nullptr && Key == VK_HOME) {
    OpenCalendarAt(box);
    PopCalendar->StepCalendarDate(kCalendarToday);
    Key = 0;
  } else if (dateBox && box != nullptr && !FieldEdited && CalendarStepForKey(Key) != 0) {
    // The calendar and the field step together: a day, a week, a month.
    OpenCalendarAt(box);
    // Reached only while the text is unedited. Once the user has typed, the same keys are left to
    // move within the text.
    PopCalendar->StepCalendarDate(CalendarStepForKey(Key));
    Key = 0;
  } else if (Key == VK_DELETE) {
    FieldEdited = true;
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    // Escape works in two steps: in an edited box it restores the value on entry, and pressed
    // again it cancels the dialog. A combo box is not a TEdit, so there the first press cancels.
    if (FieldEdited && box != nullptr) {
      box->SetText(EntryValue);
      FieldEdited = false;
    } else {
      OKbtnClick(CancelBtn);
    }
  } else if (ctrl && Key == 'U') {
    Records.ProjReportParams.BalanceOfLastBill ^= 1;
    Key = 0;
  } else if (ctrl && Key == 'R') {
    Key = 0;
    menuResetParametersClick(Sender);
  } else if (ctrl && Key == 'E') {
    Key = 0;
    // Set before the run so that it is in place when the run begins. It stays set until FormShow
    // clears it.
    EmailDocumentsRun = true;
    OKbtnClick(OKbtn);
  } else if (ctrl && (Key == UpperCaseStr(calvenor::GetText(695)).front() || Key == UpperCaseStr(calvenor::GetText(696)).front() ||
                      Key == UpperCaseStr(calvenor::GetText(697)).front())) {
    // The destination letters are the first letters of the captions and so change with the texts.
    // U, R and E are tested earlier and keep their own meaning even if a caption begins with one
    // of them.
    ReportDestKey(char(Key));
    Key = 0;
  } else if (platform::IsTypingKey(Key, platform::TTypingKeys::kCharacter) && !FieldEdited && !(alt && !ctrl)) {
    // A character typed with Alt alone does not count as an edit. Ctrl and Alt together do count,
    // because that is how AltGr arrives on Windows keyboards.
    FieldEdited = true;
  }
}

// A disabled destination is passed over, so an export cannot be sent to the screen or printer by
// key. If two captions share a first letter, the later enabled one ends up chosen.
void TProjectReport::ReportDestKey(char letter) {
  for (auto [btn, text] : {std::pair{ScreenBtn, 695}, std::pair{PrinterBtn, 696}, std::pair{FileBtn, 697}}) {
    if (UpperCaseStr(calvenor::GetText(text)).front() == letter && btn->Enabled()) {
      btn->SetChecked(true);
      SetActiveControl(btn);
    }
  }
  ReportDestClick(nullptr);
}

// The file name box belongs to the file destination and the print command to the printer, so both
// follow the buttons. The sender is not used, which is why ReportDestKey can pass null.
void TProjectReport::ReportDestClick(TObject*) {
  ReportFileName->SetVisible(FileBtn->Checked());
  MenuPrintReport->SetEnabled(PrinterBtn->Checked());
}

// Reacts to a change of mode, not to the click as such: the new mode is compared with
// BillModeShown, which is brought up to date before any date is touched.
void TProjectReport::OldBillBtnClick(TObject*) {
  const int mode = OldBillBtn->Checked() ? 3 : NewBillBtn->Checked() ? 2 : 1;
  const int before = BillModeShown;
  BillModeShown = mode;
  if (mode == before) {
    // A click on the mode already chosen changes nothing: the dates stay.
  } else if (mode != 3) {
    // Between a pre-bill and a new bill the dates stay as the user set them:
    // the draft and the bill are of one period. Coming from an earlier bill
    // (whose period end the bill-through box showed), the bill runs through
    // today, and its statement is dated today alike.
    if (before == 3 || before == 0 || TrimStr(ThruDate->GetText()).empty()) {
      const std::string today = TrimStr(FormatDate(State.Today, false, false));
      ThruDate->SetText(today);
      BillDate->SetText(today);
    }
  } else {
    // An earlier bill defaults to number 1, the newest. The bill-through box is blanked first and
    // filled only once the end of that bill is known.
    if (TrimStr(OldBillNum->GetText()).empty()) OldBillNum->SetText("1");
    ThruDate->SetText("");
    const std::string prior = OldBillNum->GetText();
    // A bill box still hidden means that its list has not been loaded for this switch of mode, so
    // it is loaded here. Text with a colon is a line out of the list, not a bare number, and is
    // left alone.
    if (!TrimStr(clientNumber->GetText()).empty() && prior.find(':') == std::string::npos && !OldBillNum->Visible()) {
      GetOldBillNums();
      if (IsNumberText(TrimStr(prior), false)) ThruDate->SetText(TrimStr(FormatDate(PriorBillEnd(int(ParseReal(prior))), false, false)));
    }
  }
  // Must follow the block above, which takes the box's being hidden as its cue to load the list.
  OldBillNum->SetVisible(OldBillBtn->Checked());
  OldBillLabel->SetVisible(OldBillBtn->Checked());
}

// Adapts the form to the type named in the box. The type stored here is provisional: a name that
// is no built-in text counts as crUserReport until OKbtnClick resolves it against the offered
// list.
void TProjectReport::ReportTypeChange(TObject*) {
  // An export chosen earlier may have disabled two of these, so all three are enabled before the
  // new type is looked at.
  for (TRadioButton* b : {ScreenBtn, PrinterBtn, FileBtn}) b->SetEnabled(true);
  const std::string typed = UpperCaseStr(TrimStr(ReportType->GetText()));
  int type = crUserReport;
  for (int t = 0; t <= 9; ++t)
    if (UpperCaseStr(TrimStr(calvenor::GetText(923 + t))) == typed) type = t;
  BillBox->SetVisible(Cards.CardFileKind == kProjectCards && (type == crBills || type == crInvoices));
  // Stored before SetBillBoxCaptions, which words the box by Type().
  Records.ProjReportParams.ReportType = uint8_t(type);
  SetBillBoxCaptions();
  ProjectPreList->SetVisible(type == crBills || type == crInvoices || type == crUserReport);
  if (type >= crCsvExport && type <= crCardExport) {
    if (type == crCsvExport) {
      // The last four characters give way to the new extension, so LIST.TXT becomes LIST.CSV. A
      // name shorter than four characters is kept whole: ABC becomes ABC.CSV, and an empty one
      // becomes .CSV.
      std::string name = ReportFileName->GetText();
      if (name.size() >= 4) name.resize(name.size() - 4);
      ReportFileName->SetText(name + ".CSV");
    }
    ScreenBtn->SetEnabled(false);
    PrinterBtn->SetEnabled(false);
    FileBtn->SetChecked(true);
    ReportFileName->Show();
  }
  includeNewItems->SetVisible(type == crCardExport && !Paths.RemoteDir.empty());
  if (Switches.ClientMatterShown) {
    MatterLabel->SetCaption(calvenor::GetText(893));
    ClientMatter->Show();
    MatterLabel->Show();
  } else {
    ClientMatter->Hide();
    MatterLabel->Hide();
  }
  // Has to come after the matter block above, which would otherwise hide the box or put the matter
  // caption back over the invoice number.
  if (type == crInvoices) {
    ClientMatter->Show();
    MatterLabel->Show();
    ClientMatter->SetText(WholeOrBlank(Records.ProjReportParams.BillNumber));
    MatterLabel->SetCaption(calvenor::GetText(1841));
  }
}

// Puts a box's date into `field` and tells whether the caller may go on. With emptyIsZero an empty
// box is valid and stored as 0, "no date"; otherwise empty text is judged by ParseDate like any
// other. On false, `field` holds today and the focus is on the box.
bool TProjectReport::StoreDate(TEdit* box, int16_t& field, bool emptyIsZero) {
  const std::string text = TrimStr(box->GetText());
  if (text.empty() && emptyIsZero) {
    field = 0;
    return true;
  }
  const int32_t day = ParseDate(text, {}, true);
  if (day <= 0 || day == 32767) {
    field = int16_t(State.Today);
    SetActiveControl(box);
    return false;
  }
  field = int16_t(day);
  return true;
}

// Opens the report file for the run, and returns false with the focus on the name box if the user
// declines or the opening fails. A file still open from before is closed first.
bool TProjectReport::OpenOutputFile() {
  if (ReportTextFile.IsOpen()) (void)ReportTextFile.Close();
  const std::string name = Records.ProjReportParams.OutputFile.str();
  bool replace = true;
  // An existing file is asked about, except with ExportKind 2, where it is replaced without a
  // question. Answer 1 replaces it, 2 opens it without replacing, and any other answer gives up
  // the run.
  if (ExportKind != 2 && FileExists(name)) {
    const int answer = ShowDialog(ReportFileQuestion(name), 0, calvenor::GetText(1982), calvenor::GetText(1983), calvenor::GetText(344), 3);
    if (answer != 1 && answer != 2) {
      SetActiveControl(ReportFileName);
      return false;
    }
    replace = answer == 1;
  }
  const IoStatus st = ReportTextFile.Open(name, replace);
  if (!st.ok()) {
    ReportIOError(st, "PRRPTF");
    SetActiveControl(ReportFileName);
    return false;
  }
  return true;
}

// Stores the whole dialog in ProjReportParams, checks it, and then either closes (Cancel) or makes
// the report. A sender other than CancelBtn counts as OK, which is how the print menu and Ctrl+E
// get in. After a run no modal result is set here, so the dialog stays up for the next report.
void TProjectReport::OKbtnClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  const bool cancel = Sender == CancelBtn;
  TProjReportParams& p = Records.ProjReportParams;
  p.OutputFile = TrimStr(ReportFileName->GetText()).substr(0, 120);
  p.MasterId = TrimmedUpper(clientMasterNumber->GetText()).substr(0, 15);
  p.Name = TrimmedUpper(clientName->GetText()).substr(0, 15);
  p.Company = TrimmedUpper(clientFirmName->GetText()).substr(0, 15);
  p.Address = TrimmedUpper(ClientAddress->GetText()).substr(0, 15);
  p.Phone = TrimmedUpper(ClientPhone->GetText()).substr(0, 15);
  // Both are cleared first because just one of them is filled below: a leftover invoice number
  // must not survive a change to matters, nor the reverse.
  p.BillNumber = 0;
  p.Matter.clear();
  const std::string matter = TrimmedUpper(ClientMatter->GetText());
  // An invoice number selects by itself: the mode becomes the earlier invoice and the card number
  // is emptied. This has to happen before CardId and BillMode are read from the controls further
  // down, or the run would use the old values.
  if (Type() == crInvoices && !matter.empty() && IsNumberText(matter, true)) {
    SavedInvoiceMode = NewBillBtn->Checked() ? 'N' : 'O';
    OldBillBtn->SetChecked(true);
    clientNumber->SetText("");
    // The field has 16 bits, so the number is held within 0 to 32767 before the conversion: 40000
    // is stored as 32767.
    p.BillNumber = int16_t(std::clamp(ParseReal(matter), 0.0, 32767.0));
  } else {
    p.Matter = matter.substr(0, 8);
  }
  p.CardId = TrimmedUpper(clientNumber->GetText()).substr(0, 15);
  if (!StoreDate(ClientPayDate, p.PayDate, false)) return;
  auto amount = [](TEdit* e) {
    const std::string t = TrimStr(e->GetText());
    return t.empty() ? 0.0 : ParseReal(t);
  };
  p.BalanceFrom = amount(clientLoBalance);
  p.BalanceTo = amount(clientHiBalance);
  p.UnpaidFrom = amount(clientLoBal1);
  p.UnpaidTo = amount(clientHiBal1);
  p.RespEmployee = TrimmedUpper(clientRspEmp->GetText()).substr(0, 3);
  p.OrigEmployee = TrimmedUpper(clientOrigEmp->GetText()).substr(0, 3);
  for (size_t i = 0; i < 8; ++i) p.Misc[i] = TrimmedUpper(ClientMisc[i]->GetText()).substr(0, 25);
  for (size_t i = 0; i < 8; ++i) p.CardSortKeys[i] = uint8_t(DigitOf(CardSortBoxes[i]->GetText()));
  p.IncludeOpen = IncludeOpenBtn->Checked();
  p.IncludeClosed = IncludeClosedBtn->Checked();
  p.IncludeTagged = IncludeDeletedBtn->Checked();
  p.PreList = ProjectPreList->Checked();
  p.NewItemsOnly = includeNewItems->Checked();
  p.Destination = PrinterBtn->Checked() ? 2 : FileBtn->Checked() ? 3 : 1;
  p.BillMode = NewBillBtn->Checked() ? 2 : OldBillBtn->Checked() ? 3 : 1;
  const std::string prior = TrimStr(OldBillNum->GetText());
  // Takes the part before the colon, so "3:" with its period and a plain "3" both give 3. Text
  // that is no number gives 0, and larger numbers stop at 10.
  p.PeriodIndex = uint8_t(IsNumberText(prior.substr(0, prior.find(':')), false)
                              ? std::clamp(int(ParseReal(prior.substr(0, prior.find(':')))), 0, 10)
                              : 0);
  if (!StoreDate(BillDate, p.StatementDate, false)) return;
  if (!StoreDate(ThruDate, p.BillThrough, true)) return;
  // Exit already keeps the two dates in order when a box is left. This repeats the rule for values
  // that did not pass through it: a statement of day 100 with billing through 110 is dated 110. A
  // bill-through of 0 leaves the statement date as it is.
  p.StatementDate = std::max(p.StatementDate, p.BillThrough);
  for (size_t i = 0; i < 4; ++i) p.ItemSortKeys[i] = uint8_t(DigitOf(ItemSortBoxes[i]->GetText()));
  // The type.
  const std::string typed = TrimStr(ReportType->GetText());
  int type = ResolveReportType(typed, Cards.CardFileKind, TypeList);
  // A built-in type puts its own text into CardTemplateName, with the spelling of the text, not as
  // the user typed it.
  if (type <= crDocument) {
    for (int t = 0; t <= 9; ++t)
      if (UpperCaseStr(TrimStr(calvenor::GetText(923 + t))) == UpperCaseStr(typed)) Paths.CardTemplateName = calvenor::GetText(923 + t).substr(0, 80);
  }
  // Covers a template and a name that resolved to nothing. A template takes its spelling from the
  // offered list. A name not on the list is reported and keeps the dialog open, but on Cancel it
  // is passed over in silence.
  if (type == crUnknown || (type == crDocument && UpperCaseStr(typed) != UpperCaseStr(TrimStr(calvenor::GetText(932))))) {
    bool offered = false;
    for (const std::string& o : TypeList) {
      if (UpperCaseStr(TrimStr(o)) == UpperCaseStr(typed)) {
        Paths.CardTemplateName = o.substr(0, 80);
        offered = true;
      }
    }
    if (!offered && !cancel) {
      p.ReportType = crUnknown;
      ShowDialog("\"" + typed + calvenor::GetText(1020), 1, {}, {}, calvenor::GetText(29), 3);
      SetActiveControl(ReportType);
      return;
    }
    // Reached on Cancel with an unknown name, which is then stored as a document type.
    if (type == crUnknown) type = crDocument;
  }
  if (type == crCardList && Cards.CardFileKind == kPhoneBookCards) Paths.CardTemplateName = calvenor::GetText(1124);
  if (type == crCardList && Cards.CardFileKind == kPayeeCards) Paths.CardTemplateName = calvenor::GetText(1107);
  p.ReportType = uint8_t(type);
  // Bills and invoices are not recorded as the default type, so DefaultType still holds the last
  // other type.
  if (type != crBills && type != crInvoices) p.DefaultType = uint8_t(type);
  // These checks are for a run and are skipped on Cancel. At least one group of cards must be
  // included, and a new bill or invoice needs a date to bill through, which StoreDate has let pass
  // as 0.
  if (!cancel) {
    if (!p.IncludeOpen && !p.IncludeClosed && !p.IncludeTagged) {
      ShowDialog(calvenor::GetText(953), 1, {}, {}, calvenor::GetText(29), 3);
      SetActiveControl(IncludeOpenBtn);
      return;
    }
    if ((type == crBills || type == crInvoices) && p.BillMode == 2 && p.BillThrough == 0) {
      ShowDialog(calvenor::GetText(type == crBills ? 954 : 1526), 1, {}, {}, calvenor::GetText(29), 3);
      SetActiveControl(ThruDate);
      return;
    }
  }
  // Needs both an export type and a name ending in .CSV in any case. The length is tested first
  // because taking the last four characters of a shorter name would go below position 0.
  DocRun.CsvMode = type >= crCsvExport && type <= crCardExport && UpperCaseStr(p.OutputFile.str()).size() >= 4 &&
                   UpperCaseStr(p.OutputFile.str()).substr(p.OutputFile.str().size() - 4) == ".CSV";
  // The card and transaction line writers read the shared flag: set for this
  // run, not left from the last event listing.
  CsvMode = DocRun.CsvMode ? 1 : 0;
  // The file is opened after all checks have passed and not on Cancel, so an existing file is not
  // asked about or replaced for a run that does not take place.
  if (p.Destination == 3 && !cancel && !OpenOutputFile()) return;
  StampHuntParams();
  if (cancel) {
    Closed = true;
    SetModalResult(mrCancel);
    return;
  }
  // Compared after the run, to learn whether the printer produced a document.
  const int documentsBefore = platform::Printer()->DocumentsMade();
  // An exception from the run is reported here and goes no further, so the steps below still close
  // the report file and mark the card stale.
  try {
    if (type == crCardExport && p.NewItemsOnly) {
      FormEntries.NewCardItemsExport();
    } else {
      // Both column counters go back to 0 before the list window opens, so that a run does not
      // continue at the column where the last one stopped.
      CardSelect.ProjectListColumn = 0;
      ListPages.ProjectListColumn = 0;
      ShowCardListWindow();
    }
  } catch (const std::exception& e) {
    ShowExceptionError(e, "PRRUN");
  }
  // A run for the printer made something only when a document was printed.
  const bool printed = platform::Printer()->DocumentsMade() != documentsBefore || platform::Printer()->Printing();
  // The closing message is left out for the screen, and for the printer when nothing was printed.
  // A file run shows it together with the path.
  if (p.Destination != 1 && (p.Destination != 2 || printed)) {
    // A report to a file says where the file is.
    std::string done = calvenor::GetText(1956);
    if (p.Destination == 3) {
      std::error_code ec;
      // With an error code, absolute() reports failure through `ec` and the name is then shown as
      // it was entered.
      const std::filesystem::path where = std::filesystem::absolute(platform::ToOsPath(p.OutputFile.str()), ec);
      done += " " + calvenor::GetText(3164) + " " + (ec ? p.OutputFile.str() : platform::FromOsPath(where));
    }
    ShowDialog(done, 2, {}, {}, calvenor::GetText(29), 3);
  }
  if (p.Destination == 3) {
    const IoStatus st = ReportTextFile.Close();
    if (!st.ok()) ReportIOError(st, "PRRPTC");
  }
  // The next look at earlier bills reads the card again instead of showing the periods from before
  // the run.
  PriorBillCardStale = true;
  if (ExportKind > 0) SetActiveControl(ReportFileName);
}

// The defaults have to be set first, since FormShow fills the controls from the parameters.
// Entries not yet stored are lost, which is the purpose of the command.
void TProjectReport::menuResetParametersClick(TObject*) {
  if (!DataFilesReachable()) return;
  InitProjReportParams();
  FormShow(this);
}

// The run starts only if the print dialog is accepted. The sender is the menu item, not CancelBtn,
// so OKbtnClick treats it as OK.
void TProjectReport::MenuPrintReportClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  TPrintDialog dialog(this);
  if (dialog.Execute()) OKbtnClick(Sender);
}

// Shows the dialog until it is closed, then sets the log file names for the selected day and,
// after that, selects the calendar files, so that the calendar goes on with the day the user had
// chosen.
void ShowCardReport() {
  TModalForm<TProjectReport> dialog(nullptr);
  dialog->ShowModal();
  SetLogFileNames(State.SelectedDay);
  SelectCalendarFiles();
}

}  // namespace calvenor
