#pragma once
// The Hunt dialog (THunt): the criteria of a search-and-report run. Each
// showing loads its controls from HuntParams and the shared values beside it
// (reports/huntparams.h); OK checks the fields, stores them back, opens the
// output file when the report goes to a file, and runs the report through
// the listing window (FormEntries.ListingWindow), the card list window (a
// user report file, FormEntries.CardListWindow) or the new-items export
// (FormEntries.NewItemsExport). After a run the dialog stays open for the
// next one until the user closes it.
//
// The dialog is made once (EnsureHunt) and kept until the program ends.
// The rules that need no window are plain routines below: the report type
// list, the type named by a box text, the employee check, the group
// expansion of an employee text and the storing of the fields on OK.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/entries.h"
#include "core/kinds.h"
#include "core/popcal.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/image.h"
#include "platform/maskedit.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"

namespace calvenor {

struct THuntParams;
struct TMainConfig;

// ---------------------------------------------------------------------------
// Report types

// The user's report files of the data directory `dataDir` (*.DAL in the
// log, *.DAS otherwise, any letter case), in name order, each as its name
// without the last four characters, upper case.
std::vector<std::string> UserReportFiles(std::string_view dataDir, bool logMode);

// The report type list: the name of each type 0 to 20 (text 672 + type)
// unless its text begins with "REM" (any case), or it is a plain listing
// (hrPlainListing, hrPlainLogListing) with "/NR", or the category statement
// outside the log; then the user report files.
std::vector<std::string> ReportTypeItems(bool logMode, bool noRateTotals, const std::vector<std::string>& userFiles);

// The report type a box text names: 0 to 20 when it equals text 672 + type
// (upper case, trimmed), hrUserReport when it equals an item of the list
// (trimmed, exactly), else hrUnknown.
int ReportTypeByName(std::string_view text, const std::vector<std::string>& items);

// ---------------------------------------------------------------------------
// Employee texts

// The entries of an employee text and the first that names nobody. The text
// is read character by character: letters A to Z and digits make up an
// entry (at most 3 characters are kept, further ones are dropped), any
// other character ends it; at most 15 entries are read. An entry must be
// the initials of one of the 50 employees or the code of one of the 20
// groups of `config`; the first that is not is named in Unknown and removed from
// Entries, and no later entry is looked at.
struct TEmployeeCheck {
  std::vector<std::string> Entries;
  std::string Unknown;
  bool Ok() const { return Unknown.empty(); }
};
TEmployeeCheck ReadEmployeeEntries(std::string_view text, const TMainConfig& config);

// The employee check of the Hunt dialog and the view filter: the text (trimmed
// and upper case) read as above; for an unknown entry text 215, the entry and
// "." are shown and false returned.
bool CheckEmployeeList(std::string_view text);

// The initials or group code of a name list line: its first three
// characters, up to a ':' (two-letter codes), trimmed.
std::string PickedLineCode(std::string_view line);

// An employee text as a field shows it when it is left: upper case and
// trimmed; when it is exactly one code of the groups of `config`, the
// group's members joined with "," (groupCode then gets that code, else it is
// emptied).
std::string ExpandGroupText(std::string_view text, const TMainConfig& config, std::string& groupCode);

// The category list: "code: description" (cut to 48, ">" made blanks) of
// every category of CATGRY.DAF whose kind letter is neither 0 nor a blank,
// leaving out the row whose code is a double quote. False (the list as it
// was) when the file cannot be read.
[[nodiscard]] bool ReadHuntCategoryList(std::vector<std::string>& lines);

// ---------------------------------------------------------------------------
// OK: storing the fields

// The controls' values OK reads.
struct THuntFields {
  std::string BeginDate, EndDate;  // date texts
  std::string EntryText;           // the text of the last field entered (the reference of a date)
  std::string Project, Account, Words, Employees;
  std::string ReportType;               // the report type box's text
  std::vector<std::string> TypeItems;   // the report type list
  int Destination = 1;                  // 1 screen, 2 printer, 3 file
  std::array<bool, 8> TypeBoxes{};      // IncludeGotc .. IncludeRmnd (reports/huntparams.h order)
  bool IncludeDeleted = false, OnlyNewItems = false;
  std::string Category, Payee, LowAmount, HighAmount;
  int Method = 0;                       // 0 normal, 1 by project, 2 by employee
  bool MethodShown = true;
  bool Landscape = false, ShortPage = false;
  int PrintSize = 0;                    // 0 small, 1 standard, 2 large, 3 extra large
  std::string FileName;
};

// The control an OK refusal puts the focus in.
enum class THuntField { kNone, kEmployees, kBeginDate, kEndDate, kReportType, kTypeBoxes, kFileName };

// Checks the fields and stores them into HuntParams, HuntBeginDate and
// HuntEndDate, CsvMode and Paths.HuntTemplateName, in the dialog's order;
// a refused field shows its message and ends the storing (the fields stored
// before it stay). Every check runs here, before any output file is opened:
// report type 11 needs at least two people (text 770). kNone when all
// passed.
THuntField StoreHuntFields(const THuntFields& fields);

// ---------------------------------------------------------------------------
// The dialog

class THunt : public platform::TForm {
 public:
  explicit THunt(platform::TComponent* AOwner);

  platform::TImage* MainArea;
  platform::TGroupBox* BeginDateBox;
  platform::TMaskEdit* BeginDate;
  platform::TGroupBox* EndDateBox;
  platform::TMaskEdit* EndDate;
  platform::TGroupBox* EmployeeBox;
  platform::TEdit* Emplye;
  platform::TLabel* EmplyeNameList;
  platform::TComboBox* EmplyeList;
  platform::TGroupBox* ProjectBox;
  platform::TComboBox* Project;
  platform::TGroupBox* AccountBox;
  platform::TComboBox* Account;
  platform::TGroupBox* DescBox;
  platform::TEdit* Event;
  platform::TGroupBox* CategoryBox;
  platform::TComboBox* Category;
  platform::TGroupBox* PayeeBox;
  platform::TEdit* Payee;
  platform::TGroupBox* LowAmtBox;
  platform::TEdit* LowAmt;
  platform::TGroupBox* HighAmtBox;
  platform::TEdit* HighAmt;
  platform::TGroupBox* ReportTypeBox;
  platform::TComboBox* ReportType;
  platform::TGroupBox* IncludeBox;
  platform::TCheckBox* IncludeAppt;
  platform::TCheckBox* IncludeDead;
  platform::TCheckBox* IncludeGotc;
  platform::TCheckBox* IncludeTrip;
  platform::TCheckBox* IncludeVaca;
  platform::TCheckBox* IncludeExer;
  platform::TCheckBox* IncludeMisc;
  platform::TCheckBox* IncludeRmnd;
  platform::TCheckBox* IncludeDeletes;
  platform::TCheckBox* IncludeNewItems;
  platform::TGroupBox* ReportDestBox;
  platform::TRadioButton* ReportToScreen;
  platform::TRadioButton* ReportToPrinter;
  platform::TRadioButton* ReportToFile;
  platform::TEdit* ReportFileName;
  platform::TGroupBox* HuntMethodBox;
  platform::TRadioButton* NormalHunt;
  platform::TRadioButton* HuntByEmp;
  platform::TRadioButton* HuntByPrjct;
  platform::TGroupBox* PrintedReportInfoBox;
  platform::TGroupBox* OrientationBox;
  platform::TRadioButton* PortraitBtn;
  platform::TRadioButton* LandscapeBtn;
  platform::TGroupBox* PageLengthBox;
  platform::TRadioButton* StandardLengthBtn;
  platform::TRadioButton* ShortLengthBtn;
  platform::TGroupBox* PrintSizeBox;
  platform::TRadioButton* StdPrintSize;
  platform::TRadioButton* SmPrintSize;
  platform::TRadioButton* LrgPrintSize;
  platform::TRadioButton* XLprintSize;
  platform::TGroupBox* RprtTitleBox;
  platform::TEdit* RprtTitle;
  platform::TButton* OKbtn;
  platform::TButton* CancelBtn;
  platform::TMainMenu* MainMenu1;
  platform::TMenuItem* MenuPrint;
  platform::TMenuItem* MenuPrintSetup;
  platform::TMenuItem* MenuPrintReport;
  platform::TMenuItem* Sort;
  platform::TMenuItem* SortChron;
  platform::TMenuItem* SortEmp;
  platform::TMenuItem* sortProj;
  platform::TMenuItem* sortDesc;
  platform::TMenuItem* sortCat;
  platform::TMenuItem* SortRcrdNum;
  platform::TMenuItem* MenuReset;
  platform::TMenuItem* menuResetParameters;
  platform::TMenuItem* ReportHelp;
  platform::TPrintDialog* PrintDialog1;
  platform::TPrinterSetupDialog* PrinterSetupDialog1;
  TPopCalendar* PopCalendar;

  // The dialog's state between events.
  int HuntShownReportType = 0;
  int HuntSavedDestination = 1;
  int HuntSavedMethod = 0;
  int HuntSavedOrientation = 0;
  bool HuntRemindersChecked = false;
  int32_t HuntBeginDay = 0;
  int32_t HuntEndDay = 0;
  std::array<uint8_t, 6> HuntSavedLedgerTypes{};
  bool ExtraLongPage = false;
  bool ListByEntryDate = false;  // one run lists the records entered on each day
  bool AgeListing = false;
  bool GridLineVariant = false;
  bool FieldEdited = false;
  std::string WorkStr;  // the text of the field last entered
  // The reason the last OK ran nothing (kNone after a run or a cancel).
  THuntField LastRefusal = THuntField::kNone;
  // Reports run since the dialog was made.
  int RunsDone = 0;

  // Handlers.
  void FormShow(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void ReportTypeChange(platform::TObject* Sender);
  // The page length buttons as report type t has them: the standard length
  // forced (the short one disabled), else both open.
  void ApplyPageLengthRule(int t);
  // The orientation buttons as report type t has them: landscape or
  // portrait forced (the other one disabled), else the user's own choice.
  void ApplyOrientationRule(int t);
  void ReportDestClick(platform::TObject* Sender);
  void MethodClicked(platform::TObject* Sender);
  void OrientationBtnClick(platform::TObject* Sender);
  void PageLenBtnClick(platform::TObject* Sender);
  void StandardLengthBtnDblClick(platform::TObject* Sender);
  void IncludeRmndClick(platform::TObject* Sender);
  void EmplyeListClick(platform::TObject* Sender);
  void EmplyeListDblClick(platform::TObject* Sender);
  void ProjectDropDown(platform::TObject* Sender);
  void CategoryDropDown(platform::TObject* Sender);
  void AccountDropDown(platform::TObject* Sender);
  void sortClick(platform::TObject* Sender);
  void MenuPrintReportClick(platform::TObject* Sender);
  void MenuPrintSetupClick(platform::TObject* Sender);
  void menuResetParametersClick(platform::TObject* Sender);
  void ReportHelpClick(platform::TObject* Sender);
  void Enter(platform::TObject* Sender);
  void Exit(platform::TObject* Sender);
  void KeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void KeyPress(platform::TObject* Sender, char& Key);
  void OKbtnClick(platform::TObject* Sender);

  void FillEmployeeList();
  void SetPrintSizeChoice();
  void SetPageLengthCaption(int type);
  // Fills the project, category or account list from its file when stale.
  void FillProjectList();
  void FillCategoryList();
  void FillAccountList();
  // The values of the controls as OK reads them.
  THuntFields Fields() const;

 private:
  void BuildControls();
  void BindHandlers();
  // The type boxes captioned for the schedule or the log, checked as `params` include the types.
  void CaptionTypeBoxes(bool logMode, const THuntParams& params);
  void SetNewItemsBox(int type);
  std::vector<std::string> TypeItems() const;
  platform::TWinControl* FieldControl(THuntField field);
  std::array<platform::TCheckBox*, 8> TypeBoxes() const;
  void FallBackToNormal();
  bool DateExit(platform::TMaskEdit* box);
  void NarrowBoxes();
  void RunReport();
  // The entry that runs the stored report type.
  const TEntry<void()>& RunEntry() const;
  // The Ctrl key of a destination (texts 695-697) that KeyPress hands to
  // ReportDestClick; 0 for a click.
  char destinationKey_ = 0;
};

// The dialog of the program (made at its first use).
extern THunt* Hunt;
THunt* EnsureHunt();
void FreeHunt();

// The main window's search and report command: shows the dialog modally.
void ShowHuntDialog();

// A refusal or notice of the dialog, with one OK button.
void HuntNotice(const std::string& text, int kind = 0);

}  // namespace calvenor
