#pragma once
// The card report dialog TProjectReport: the criteria of a card report,
// bill run, invoice run, export or document run over the current card file
// (Records.ProjReportParams). OK stores the criteria, opens the output file
// when the destination is a file and runs the card list window (or the
// export of new card items); the dialog then stays open for the next run.
// Cancel stores the criteria (after the same date checks) and closes.
//
// The criteria go back to their defaults when the dialog is shown more than
// five minutes after the last OK or Cancel (counted in minutes of the
// calendar, so the rule holds across an hour and across midnight).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cards.h"
#include "core/popcal.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Plain routines

// Renumbers a group of sort-priority values (8 card sort boxes or 4 item
// sort boxes) after box `index` (1-based) took `text`, its value on entry
// having been `old`: the group stays numbered 1..k without gaps or
// duplicates (see the examples in the tests).
void OrganizeSortValues(std::vector<int>& group, int index, std::string_view text, int old);

// The names the type box offers for card file `kind`: the card file's own
// list name first (phone book 1124, payees 1107), the type names (texts 923
// + t, those beginning with "REM" in any case left out), and the document
// templates `templates` (names without extension, upper case).
std::vector<std::string> ReportTypeNames(int16_t kind, const std::vector<std::string>& templates);

// The document templates of the data directory `dataDir` (*.DAR), names
// without their extension in upper case, sorted.
std::vector<std::string> DocumentTemplateNames(std::string_view dataDir);

// The type of a name typed or chosen in the type box: 0..9 for texts 923 +
// t (a later equal text wins), 1 for the phone book's and the payees' list
// names, 9 for a name of `offered`, 254 when none.
int ResolveReportType(std::string_view name, int16_t kind, const std::vector<std::string>& offered);

// Minutes of the calendar now (day number x 1440 + minutes of the day), as
// the shared stamp of the last OK (ParamsTimeStamp) counts them.
int32_t CalendarMinutesNow();
// True when the criteria are due for their reset: more than five minutes
// passed since the last OK or Cancel.
bool ProjReportParamsStale(int32_t nowMinutes);

// ---------------------------------------------------------------------------
// The dialog

class TProjectReport : public platform::TForm {
 public:
  explicit TProjectReport(platform::TComponent* AOwner);

  // Criteria boxes and their labels.
  platform::TComboBox* clientNumber;
  platform::TEdit* clientMasterNumber;
  platform::TEdit* clientName;
  platform::TEdit* clientFirmName;
  platform::TEdit* ClientAddress;
  platform::TEdit* ClientPhone;
  platform::TEdit* ClientMatter;
  platform::TEdit* ClientPayDate;
  platform::TEdit* clientLoBalance;
  platform::TEdit* clientHiBalance;
  platform::TEdit* clientLoBal1;
  platform::TEdit* clientHiBal1;
  platform::TEdit* clientRspEmp;
  platform::TEdit* clientOrigEmp;
  std::vector<platform::TEdit*> ClientMisc;  // Misc1..Misc8
  platform::TLabel* NumberLabel;
  platform::TLabel* MasterLabel;
  platform::TLabel* NameLabel;
  platform::TLabel* FirmLabel;
  platform::TLabel* AddressLabel;
  platform::TLabel* PhoneLabel;
  platform::TLabel* MatterLabel;
  platform::TLabel* PayDateLabel;
  platform::TLabel* LoBalanceLabel;
  platform::TLabel* HiBalanceLabel;
  platform::TLabel* LoBal1Label;
  platform::TLabel* HiBal1Label;
  platform::TLabel* RspEmpLabel;
  platform::TLabel* OrigEmpLabel;
  std::vector<platform::TLabel*> MiscLabels;
  // Card sort boxes: name, card id, master id, balance, unpaid, postal code,
  // pay date, Misc.
  platform::TGroupBox* SortBox;
  std::vector<platform::TEdit*> CardSortBoxes;
  std::vector<platform::TLabel*> CardSortLabels;
  // Type, destination, include.
  platform::TGroupBox* TypeBox;
  platform::TComboBox* ReportType;
  platform::TGroupBox* DestBox;
  platform::TRadioButton* ScreenBtn;
  platform::TRadioButton* PrinterBtn;
  platform::TRadioButton* FileBtn;
  platform::TEdit* ReportFileName;
  platform::TGroupBox* IncludeBox;
  platform::TCheckBox* IncludeOpenBtn;
  platform::TCheckBox* IncludeClosedBtn;
  platform::TCheckBox* IncludeDeletedBtn;
  platform::TCheckBox* includeNewItems;
  platform::TCheckBox* ProjectPreList;
  // Billing.
  platform::TGroupBox* BillBox;
  platform::TRadioButton* PreBillBtn;
  platform::TRadioButton* NewBillBtn;
  platform::TRadioButton* OldBillBtn;
  platform::TLabel* OldBillLabel;
  platform::TComboBox* OldBillNum;
  platform::TLabel* ThruLabel;
  platform::TEdit* ThruDate;
  platform::TLabel* BillDateLabel;
  platform::TEdit* BillDate;
  platform::TLabel* ItemSortLabel;
  std::vector<platform::TEdit*> ItemSortBoxes;  // date, employee, type, category
  std::vector<platform::TLabel*> ItemSortLabels;
  platform::TButton* OKbtn;
  platform::TButton* CancelBtn;
  platform::TMainMenu* MenuBar;
  platform::TMenuItem* MenuPrint;
  platform::TMenuItem* MenuPrintReport;
  platform::TMenuItem* MenuPrintSetup;
  platform::TMenuItem* MenuReset;
  platform::TMenuItem* menuResetParameters;
  platform::TMenuItem* ProjRprtHelp;
  // The pop-up month calendar beside the three date boxes.
  TPopCalendar* PopCalendar;

  // Dialog state.
  bool PriorBillCardStale = true;  // PriorBillCard is to be read again for the card id typed
  TCardRecord PriorBillCard;        // the card whose earlier bills the list offers
  char SavedInvoiceMode = 'N';
  int BillModeShown = 0;  // the bill mode the dates were last set for (1-3)
  bool EmailDocumentsRun = false;
  std::vector<int> SortGroupValues;
  int SortEntryValue = 0;
  std::string EntryValue;  // the focused box's text on entry
  bool FieldEdited = false;  // the focused box was typed in since it was entered
  std::vector<std::string> TypeList;  // the names the type box offers
  bool Closed = false;     // Cancel closed the dialog

  void FormShow(platform::TObject* Sender);
  void OKbtnClick(platform::TObject* Sender);
  void Enter(platform::TObject* Sender);
  void Exit(platform::TObject* Sender);
  void KeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void ReportDestClick(platform::TObject* Sender);
  // Ctrl with the first letter of a destination's caption: that destination
  // is checked (when it can be chosen) and takes the focus.
  void ReportDestKey(char letter);
  void OldBillBtnClick(platform::TObject* Sender);
  void ReportTypeChange(platform::TObject* Sender);
  void menuResetParametersClick(platform::TObject* Sender);
  void MenuPrintReportClick(platform::TObject* Sender);

  void SetBillBoxCaptions();
  void RefreshCardIdList();
  void GetOldBillNums();

 private:
  int Type() const;
  void ShowRecord();
  bool StoreDate(platform::TEdit* box, int16_t& field, bool emptyIsZero);
  bool OpenOutputFile();
  int32_t PriorBillEnd(int n) const;
  // Opens the calendar, when it is not open, at the box's date or today.
  void OpenCalendarAt(platform::TEdit* box);
  std::vector<int16_t> priorEnds_;  // period ends of the prior bills listed
  platform::TEdit* calendarField_ = nullptr;  // the date box the calendar writes into
};

// The card report command: shows the dialog modally and frees it (the entry
// FormEntries.CardReport).
void ShowCardReport();

}  // namespace calvenor
