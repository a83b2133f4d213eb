#pragma once
// The plan window: a project's plan or a template in a grid of steps, with
// its menus (insert, delete, copy and undelete rows, insert a template,
// print), the small calendar for date cells and the conflict box. It loads
// and saves through events/plans.h and applies the rules of
// events/planrows.h.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/cards.h"
#include "core/entries.h"
#include "core/locks.h"
#include "core/popcal.h"
#include "events/planrows.h"
#include "events/plans.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/grids.h"
#include "platform/menus.h"
#include "platform/listbox.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// The plan window

// Set while the plan window changed the card in Records.CardRec.
extern uint8_t CardChangedByPlan;

// The rules of OK processing as the plan window takes them: the plan checks
// of the switches, the office's type names and group codes, and the item
// being edited (none for a new item).
TPlanRowRules PlanRowRulesNow();

class TPlan : public platform::TForm {
 public:
  explicit TPlan(platform::TComponent* AOwner);
  ~TPlan() override;

  platform::TLabel* Label1;
  platform::TCheckBox* deleteBtn;  // the project card's tag mark
  platform::TStringGrid* PlanGrid;
  platform::TButton* Button1;      // progress line
  platform::TPanel* ConflictBox;
  platform::TLabel* ConflictLabel;
  platform::TListBox* ConflictListBox;
  platform::TButton* ConflictAccept;
  platform::TButton* ConflictChange;
  platform::TButton* CancelBtn;
  platform::TButton* OKbtn;
  platform::TMainMenu* MenuBar;
  platform::TMenuItem* PlanFile;
  platform::TMenuItem* PlanFilePrint;
  platform::TMenuItem* PlanMenuEdit;
  platform::TMenuItem* PlanMenuInsertLine;
  platform::TMenuItem* PlanMenuDeleteLine;
  platform::TMenuItem* PlanMenuCopyRow;
  platform::TMenuItem* PlanMenuUndeleteRow;
  platform::TMenuItem* InsertTemplate;
  platform::TMenuItem* PlanHelp;
  platform::TTimer* Timer1;
  platform::TPrintDialog* PrintDialog1;

  void FormShow(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  // OK, Cancel, Esc and the conflict box's Keep.
  void OKbtnClick(platform::TObject* Sender);
  void PlanGridGetEditText(platform::TObject* Sender, int ACol, int ARow, std::string& Value);
  void PlanGridSetEditText(platform::TObject* Sender, int ACol, int ARow, const std::string& Value);
  void PlanGridSelectCell(platform::TObject* Sender, int ACol, int ARow, bool& CanSelect);
  void PlanGridGetEditMask(platform::TObject* Sender, int ACol, int ARow, std::string& Value);
  void PlanGridMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift,
                         int X, int Y);
  void FormKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void PlanEditClick(platform::TObject* Sender);  // Insert Line, Delete Line
  void PlanMenuCopyRowClick(platform::TObject* Sender);
  void PlanMenuUndeleteRowClick(platform::TObject* Sender);
  void InsertTemplateClick(platform::TObject* Sender);
  void PlanFilePrintClick(platform::TObject* Sender);
  void PlanHelpClick(platform::TObject* Sender);
  void conflicbButtonClick(platform::TObject* Sender);
  void Timer1Timer(platform::TObject* Sender);

  // Enters a cell as the user does (the grid's editor opening on it).
  void EnterCell(int col, int row);
  void SelectPlanCell(int col, int row);
  // The grid's step rows 2..100 as a table, and back.
  TPlanRows GridRows() const;
  void SetGridRows(const TPlanRows& rows);
  const TPlanEditState& EditState() const { return state_; }
  // The name the window edits (the template or the card's plan file).
  const std::string& PlanName() const { return planName_; }
  // The project asked for; once the card is read, its id.
  std::string ProjectId;

 private:
  void PropagateEmployeeChange();
  void PlaceControls();
  void EnableRowItems(int row);
  void PrintPlan();
  bool LoadCard();
  void SaveCard(std::string_view purpose, std::string_view tag);
  void Relayout();
  // The progress line shows how far a run over the steps has got.
  void ShowProgress(const std::string& caption);
  TPlanEditState state_;
  ScopedLocks planLock_;
  TPopCalendar* calendar_ = nullptr;
  std::string lockName_;
  std::string planName_;
  std::string cardId_;
  int32_t cardNum_ = 0;
  TCardRecord card_;
  std::string rememberedEmployee_ = "\\";
  bool closeRequest_ = false;
  bool ready_ = false;
  bool lockHeld_ = false;
  bool cancelling_ = false;
  int curCol_ = 1;
  int curRow_ = 2;
  int selCol_ = 1;  // the grid's current column as last selected
  int lastWidth_ = 0, lastHeight_ = 0, lastTop_ = 0, lastLeft_ = 0;
};

// The plan window: a project's plan (ProjectPlanMode 1, the card
// Cards.CurrentCardNum, else the project the request names) or the template
// ChosenTemplate (ProjectPlanMode 0). FormEntries.ProjectPlan.
void ShowPlanWindow(const TPlanRequest& request);

}  // namespace calvenor
