#pragma once
// The view filter dialog (TEmpPrj): the people and the project the calendar
// views are narrowed to. The people go to Records.ViewFilter.PersonFilter
// (a list of two or more) or State.ViewEmployeeIndex (one employee), a group
// code typed alone to State.ViewEmployeeInitials, the project to
// Work.ProjectFilter; RepaintViews then asks the views to rebuild.
//
// Asked for the second people filter the dialog edits it
// (Records.ViewFilter.AltViewPeople, AltViewEmployeeIndex and
// AltViewEmployeeInitials) without the project.
//
// The filter is cleared only after the people check passed, so a refused
// text leaves the old filter in force.

#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "core/entries.h"
#include "platform/forms.h"
#include "platform/stdcontrols.h"

namespace calvenor {

// The second mode's filter (read by this dialog only).
extern int AltViewEmployeeIndex;
extern ShortString<3> AltViewEmployeeInitials;

// The people text as OK takes it: trimmed, upper case, and without the
// characters other than letters and digits at its start and its end.
std::string CleanPeopleText(std::string_view text);

// OK's storing: the people check (text 215 names an unknown entry; false,
// nothing changed), then the filter of the mode cleared and set from the
// text (a list of two or more entries, else one employee's slot), and
// outside the second mode the project filter (upper case, 12 characters)
// and RepaintViews.
bool StoreViewFilter(std::string_view peopleText, std::string_view projectText, bool altMode);

// The keys of the card index of the project file, its first entry left
// out; false (the list as it was) when the index cannot be read.
[[nodiscard]] bool ReadProjectKeys(std::vector<std::string>& keys);

class TEmpPrj : public platform::TForm {
 public:
  explicit TEmpPrj(platform::TComponent* AOwner);

  platform::TLabel* Label1;
  platform::TGroupBox* EmplyeBox;
  platform::TEdit* Emplye;
  platform::TLabel* EmplyeNameList;
  platform::TComboBox* EmplyeList;
  platform::TGroupBox* ProjectBox;
  platform::TComboBox* ProjectList;
  platform::TEdit* Project;
  platform::TButton* OKbtn;
  platform::TButton* CancelBtn;

  TViewFilterRequest Request;  // what its opener asked for, set before it is shown
  bool EditAccepted = false;  // closed by OK or Cancel
  bool EmpPrjAltMode = false; // the second mode
  bool FieldEdited = false;
  std::string WorkStr;        // the text of the field last entered

  void FormShow(platform::TObject* Sender);
  void OKBtnClick(platform::TObject* Sender);
  void Enter(platform::TObject* Sender);
  void Exit(platform::TObject* Sender);
  void KeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void EmplyeListClick(platform::TObject* Sender);
  void EmplyeListDblClick(platform::TObject* Sender);
  void ProjectListDropDown(platform::TObject* Sender);

  void FillProjectList();
  void FocusNextField(platform::TWinControl* from);

 private:
  void ApplyCompactLayout();
};

// The view filter command of the calendar screens: shows the dialog
// modally for the request and frees it.
void ShowViewFilter(const TViewFilterRequest& request);

}  // namespace calvenor
