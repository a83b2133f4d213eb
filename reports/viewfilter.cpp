/*
 * Lets the user choose the people and the project that narrow the calendar views, and stores the
 * choice in the shared state. FormShow fills the fields from the filter in force, Enter, Exit and
 * KeyDown tidy the text as the focus moves, and OKBtnClick passes the result to StoreViewFilter,
 * which checks it before it changes anything. EmpPrjAltMode, set in FormShow from the request,
 * decides which of the two people filters is read and written. ReadProjectKeys supplies the
 * project list from the card index.
 */
#include "reports/viewfilter.h"

#include "core/cards.h"
#include "core/config.h"
#include "core/recordscan.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/eventtypes.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "platform/keys.h"
#include "reports/hunt.h"

namespace calvenor {

using namespace platform;

int AltViewEmployeeIndex = 0;
ShortString<3> AltViewEmployeeInitials;

namespace {

bool LetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

// Separators inside the text stay, as just the two ends are stripped: " ,ab,cd; " becomes "AB,CD".
std::string CleanPeopleText(std::string_view text) {
  std::string s = UpperCaseStr(TrimStr(text));
  size_t b = 0, e = s.size();
  while (b < e && !LetterOrDigit(s[b])) ++b;
  while (e > b && !LetterOrDigit(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool StoreViewFilter(std::string_view peopleText, std::string_view projectText, bool altMode) {
  const std::string people = CleanPeopleText(peopleText);
  if (!CheckEmployeeList(people)) return false;
  // Counted before the old filter is cleared; the count decides whether the text is stored as a
  // list or as one employee's slot.
  const size_t entries = ReadEmployeeEntries(people, MainConfig).Entries.size();
  if (altMode) {
    AltViewEmployeeIndex = 0;
    Records.ViewFilter.AltViewPeople.clear();
  } else {
    State.ViewEmployeeIndex = 0;
    Records.ViewFilter.PersonFilter.clear();
  }
  bool listed = false;
  if (entries >= 2) {
    if (altMode)
      Records.ViewFilter.AltViewPeople = people.substr(0, 60);
    else
      Records.ViewFilter.PersonFilter = RemoveSpaces(people).substr(0, 60);
    listed = true;
  }
  // A single entry is kept as a slot number, not as text. Slots count from 1, so a match at
  // EmployeeInitials[2] stores 3, and 0 is left for no employee. Duplicate initials resolve to the
  // lowest slot because the loop stops at the first match.
  if (!listed && !people.empty())
    for (size_t i = 0; i < 50; ++i)
      if (!MainConfig.EmployeeInitials[i].empty() && MainConfig.EmployeeInitials[i].str() == people) {
        (altMode ? AltViewEmployeeIndex : State.ViewEmployeeIndex) = int(i + 1);
        break;
      }
  // The second mode hides the project box, so the project filter stays as it is there and the
  // views are not asked to rebuild.
  if (!altMode) {
    Work.ProjectFilter = UpperCaseStr(TrimStr(projectText)).substr(0, 12);
    RepaintViews = 1;
  }
  return true;
}

bool ReadProjectKeys(std::vector<std::string>& keys) {
  ClearProjectPoll();
  const std::string path = CardFilePath("DAI");
  RecordScan scan;
  if (path.empty() || !scan.Open(path, TCardIndexEntry::kSize).ok()) return false;
  std::vector<std::string> out;
  // Starts at 1 because record 0 is not a card's entry. The keys collect in a local list and are
  // moved to the caller at the end, so a failed open leaves the caller's list alone.
  for (int64_t n = 1; n < scan.Count(); ++n) {
    const uint8_t* bytes = scan.Record(n);
    if (bytes == nullptr) break;
    TCardIndexEntry entry;
    DecodeRecord(bytes, entry);
    out.push_back(entry.CardId.str());
  }
  keys = std::move(out);
  return true;
}

// ---------------------------------------------------------------------------
// The dialog

TEmpPrj::TEmpPrj(TComponent* AOwner) : TForm(AOwner) {
  SetName("EmpPrj");
  SetBorderStyle(bsDialog);
  SetClientWidth(330);
  SetClientHeight(212);
  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetBounds(8, 6, 314, 32);
  Label1->SetWordWrap(true);
  EmplyeBox = new TGroupBox(this);
  EmplyeBox->SetName("EmplyeBox");
  EmplyeBox->SetBounds(8, 42, 314, 74);
  Emplye = new TEdit(EmplyeBox);
  Emplye->SetName("Emplye");
  Emplye->SetBounds(8, 38, 134, 21);
  Emplye->SetMaxLength(60);
  EmplyeNameList = new TLabel(EmplyeBox);
  EmplyeNameList->SetName("EmplyeNameList");
  EmplyeNameList->SetBounds(150, 20, 156, 14);
  EmplyeList = new TComboBox(EmplyeBox);
  EmplyeList->SetName("EmplyeList");
  EmplyeList->SetBounds(150, 38, 156, 21);
  EmplyeList->SetStyle(csDropDownList);
  EmplyeList->SetDropDownCount(5);
  EmplyeList->SetSorted(true);
  ProjectBox = new TGroupBox(this);
  ProjectBox->SetName("ProjectBox");
  ProjectBox->SetBounds(8, 120, 314, 50);
  ProjectList = new TComboBox(ProjectBox);
  ProjectList->SetName("ProjectList");
  ProjectList->SetBounds(8, 20, 134, 21);
  ProjectList->SetSorted(true);
  Project = new TEdit(ProjectBox);
  Project->SetName("Project");
  Project->SetBounds(150, 20, 100, 21);
  Project->Hide();
  OKbtn = new TButton(this);
  OKbtn->SetName("OKbtn");
  OKbtn->SetBounds(166, 178, 75, 27);
  OKbtn->SetDefault(true);
  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetBounds(247, 178, 75, 27);
  CancelBtn->SetCancel(true);

  OnShow = [this](TObject* s) { FormShow(s); };
  OKbtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  // Both buttons share one handler, which tells them apart by Sender.
  CancelBtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  for (TWinControl* c : std::initializer_list<TWinControl*>{Emplye, EmplyeList, ProjectList, Project}) {
    c->OnEnter = [this](TObject* s) { Enter(s); };
    c->OnExit = [this](TObject* s) { Exit(s); };
  }
  // EmplyeList is left out: a choice there goes through OnSelect and OnDblClick, so its keys need
  // no handling of Return or the arrows.
  for (TWinControl* c : std::initializer_list<TWinControl*>{Emplye, ProjectList, Project})
    c->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { KeyDown(s, k, sh); };
  EmplyeList->OnSelect = [this](TObject* s) { EmplyeListClick(s); };
  EmplyeList->OnDblClick = [this](TObject* s) { EmplyeListDblClick(s); };
  ProjectList->OnDropDown = [this](TObject* s) { ProjectListDropDown(s); };
}

void TEmpPrj::FormShow(TObject*) {
  SetScaled(State.FormsScaled);
  SetAutoScroll(false);
  EditAccepted = false;
  SetBounds(State.DeskLeft + (State.DeskWidth - Width()) / 2, State.DeskTop + (State.DeskHeight - Height()) / 2,
            Width(), Height());
  // Reset at each showing and set again further down when the request asks for the second filter;
  // Exit, KeyDown and OKBtnClick rely on it.
  EmpPrjAltMode = false;
  FieldEdited = false;
  // The name list of the Hunt dialog; the project list when stale.
  EmplyeList->Items()->Clear();
  for (const std::string& line : EmployeeListLines()) EmplyeList->Items()->Add(line);
  if (CardChanges.EmpPrjListStale) FillProjectList();
  // Captions.
  SetCaption(calvenor::GetText(390));
  Label1->SetCaption(calvenor::GetText(391) + calvenor::GetText(392) + calvenor::GetText(393));
  EmplyeBox->SetCaption(calvenor::GetText(820) + " " + MainConfig.EmployeeTerm.str() + "'s " +
                        calvenor::GetText(114));
  EmplyeNameList->SetCaption(calvenor::GetText(216));
  ProjectBox->SetCaption(calvenor::GetText(372));
  OKbtn->SetCaption(calvenor::GetText(29));
  CancelBtn->SetCaption(calvenor::GetText(344));
  // The filter now in force.
  ProjectList->SetText(Work.ProjectFilter.str());
  // Turns the stored filter back into text. A list is shown as it stands; without one, an index
  // from 1 to 50 gives that employee's initials, so index 3 reads EmployeeInitials[2]. Index 0
  // gives an empty field.
  auto peopleOf = [](const std::string& list, int index) {
    if (list.empty() && index >= 1 && index <= 50) return MainConfig.EmployeeInitials[size_t(index - 1)].str();
    return list;
  };
  Emplye->SetText(peopleOf(Records.ViewFilter.PersonFilter.str(), State.ViewEmployeeIndex));
  EmplyeList->SetText("");
  // A user bound to their own initials cannot change the people, so both people controls are
  // disabled and the focus below goes to the project list.
  Emplye->SetEnabled(!State.OwnInitialsOnly);
  EmplyeList->SetEnabled(!State.OwnInitialsOnly);
  ProjectBox->Show();
  if (Request.SecondPeopleFilter) {
    ProjectBox->Hide();
    SetCaption(calvenor::GetText(409));
    Label1->SetCaption(calvenor::GetText(413));
    EmpPrjAltMode = true;
    Emplye->SetText(peopleOf(Records.ViewFilter.AltViewPeople.str(), AltViewEmployeeIndex));
  }
  // Comes after the captions are set, because the compact layout puts its own texts on Label1 and
  // CancelBtn.
  if (State.CompactMode) ApplyCompactLayout();
  SetActiveControl(State.OwnInitialsOnly ? static_cast<TWinControl*>(ProjectList) : Emplye);
}

// Rearranges the form into a narrow column with the buttons at the top. Positions are derived from
// the client width: with 192 the Cancel button starts at 170 and OK at 123, so the width has to be
// set before any control is placed.
void TEmpPrj::ApplyCompactLayout() {
  const int w = 200, h = 200;
  SetClientWidth(w - 8);
  SetClientHeight(h - 31);
  SetBounds(State.DeskLeft + (State.DeskWidth - Width()) / 2, State.DeskTop, Width(), Height());
  for (TControl* c : std::initializer_list<TControl*>{this, Label1, EmplyeBox, Emplye, EmplyeNameList, EmplyeList,
                                                      ProjectBox, ProjectList, OKbtn, CancelBtn})
    c->Font()->SetSize(8);
  Label1->SetCaption(calvenor::GetText(2066));
  CancelBtn->SetBounds(ClientWidth() - 22, 2, 20, 20);
  CancelBtn->SetCaption("X");
  OKbtn->SetBounds(CancelBtn->Left() - 47, 2, 45, 20);
  Label1->SetBounds(4, 24, ClientWidth() - 8, 26);
  EmplyeBox->SetBounds(4, 50, ClientWidth() - 8, 66);
  Emplye->SetBounds(6, 16, EmplyeBox->Width() - 12, 19);
  EmplyeNameList->Hide();
  EmplyeList->SetBounds(6, 40, EmplyeBox->Width() - 12, 19);
  ProjectBox->SetBounds(4, 118, ClientWidth() - 8, 46);
  ProjectList->SetBounds(6, 18, ProjectBox->Width() - 12, 19);
}

void TEmpPrj::FillProjectList() {
  std::vector<std::string> keys;
  if (!ReadProjectKeys(keys)) return;
  // The typed text is saved and put back, so refilling the items does not lose what the user
  // entered. When the keys cannot be read the method has already returned and the old items stay.
  const std::string keep = ProjectList->Text();
  ProjectList->Items()->Clear();
  for (const std::string& key : keys) ProjectList->Items()->Add(key);
  ProjectList->SetText(keep);
}

void TEmpPrj::ProjectListDropDown(TObject*) {
  if (CardChanges.EmpPrjListStale) FillProjectList();
}

void TEmpPrj::Enter(TObject* Sender) {
  if (Sender == ProjectList) {
    WorkStr = ProjectList->Text();
    ProjectList->SetSelStart(0);
  } else if (Sender == Emplye) {
    WorkStr = Emplye->Text();
    Emplye->SetSelStart(0);
    Emplye->SetSelLength(0);
  }
  FieldEdited = false;
}

// Turns the field being left into its final form. KeyDown also calls it directly, so that Return
// and the down arrow work on the finished text before the focus moves.
void TEmpPrj::Exit(TObject* Sender) {
  if (Sender == Emplye || Sender == EmplyeList) {
    // Both modes' group codes are dropped first, so a code from earlier text does not outlive an
    // edit that no longer names a group.
    State.ViewEmployeeInitials.clear();
    AltViewEmployeeInitials.clear();
    std::string group;
    const std::string text = ExpandGroupText(Emplye->Text(), MainConfig, group);
    if (!group.empty()) (EmpPrjAltMode ? AltViewEmployeeInitials : State.ViewEmployeeInitials) = group;
    Emplye->SetText(text);
    if (Sender == EmplyeList) {
      State.ViewEmployeeInitials = GroupOfEntry(EmplyeList->Text());
    }
  } else if (Sender == ProjectList) {
    std::string text = TrimStr(ProjectList->Text());
    // A lone S stands for the card ID used last. The resulting text then becomes the recent ID
    // itself, cut to 12 characters; an empty field leaves the recent ID unchanged.
    if (text == "S" || text == "s") text = Records.RecentIds.CardId.str();
    text = UpperCaseStr(text);
    ProjectList->SetText(text);
    if (!text.empty()) Records.RecentIds.CardId = text.substr(0, 12);
  }
}

// Moves from the people to the project and then to OK. In the second mode the project box is
// hidden, so OK follows at once. From other controls nothing happens.
void TEmpPrj::FocusNextField(TWinControl* from) {
  if (from == ProjectList || EmpPrjAltMode)
    OKbtn->SetFocus();
  else if (from == Emplye && ProjectList->CanFocus())
    ProjectList->SetFocus();
}

void TEmpPrj::KeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  auto* control = dynamic_cast<TWinControl*>(Sender);
  // The arrows move between fields just when UsageDialogFlag is set; otherwise they fall through
  // and keep their normal effect in the control.
  if (Key == VK_UP && Switches.UsageDialogFlag) {
    (Sender == ProjectList ? static_cast<TWinControl*>(Emplye) : OKbtn)->SetFocus();
    FieldEdited = false;
  } else if (Key == VK_DOWN && Switches.UsageDialogFlag) {
    Exit(Sender);
    FocusNextField(control);
    FieldEdited = false;
  } else if (Key == VK_RETURN) {
    Exit(Sender);
    // With one field in use Return confirms the dialog at once; otherwise it steps to the next
    // field.
    if (EmpPrjAltMode)
      OKBtnClick(OKbtn);
    else
      FocusNextField(control);
    // Zero marks the key as handled, so the control does not process Return as well.
    Key = 0;
  } else if (Key == VK_DELETE ||
             (platform::IsTypingKey(Key, platform::TTypingKeys::kCharacter) && !FieldEdited &&
              !(Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl)))) {
    FieldEdited = true;
  }
}

void TEmpPrj::EmplyeListClick(TObject*) {
  if (!DataFilesReachable()) return;
  // An empty result means there is nothing to change, so the people text stays.
  if (const std::optional<std::string> list = AddPersonToList(EmplyeList->Text(), Emplye->Text())) Emplye->SetText(*list);
}

void TEmpPrj::EmplyeListDblClick(TObject*) {
  if (!DataFilesReachable()) return;
  // A double click replaces the whole people text with the picked code, whereas a single selection
  // adds to it.
  Emplye->SetText(PickedLineCode(EmplyeList->Text()));
}

void TEmpPrj::OKBtnClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  EditAccepted = true;
  if (Sender == CancelBtn) {
    SetModalResult(mrCancel);
    return;
  }
  Emplye->SetText(CleanPeopleText(Emplye->Text()));
  // The cleaned text is already back in the field when the check runs, so a refusal shows the user
  // what was tested. No modal result is set then, and the dialog stays open with the focus on the
  // people.
  if (!StoreViewFilter(Emplye->Text(), ProjectList->Text(), EmpPrjAltMode)) {
    if (Emplye->CanFocus()) Emplye->SetFocus();
    return;
  }
  SetModalResult(mrOk);
}

void ShowViewFilter(const TViewFilterRequest& request) {
  TModalForm<TEmpPrj> dialog(nullptr);
  // The request has to be in place before ShowModal, since FormShow reads it to choose the mode.
  dialog->Request = request;
  (void)dialog.ShowModal();
}

}  // namespace calvenor
