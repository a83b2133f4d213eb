#pragma once
// The card list window TListProject ("List of Projects"). Shown, it carries
// out the request in Records.ProjReportParams: it selects the cards of the
// current card file, writes one line per card into the project list file
// PROJLIST.<initials> in the data directory (256-byte records: the 20
// character sort line, then the list line; cards/projlines.h), and shows the
// lines in ranges of at most 451, or prints them, or writes them to the
// report output file. A
// Hunt user report (report type 99) runs the user's report template once,
// per project card or per employee instead.
//
// For runs that act card by card the marked lines are saved, by master id,
// as the saved report list RPRTLIST.<initials>, also in the data directory.
// Both per-user files are made anew without following a link that stands in
// their place.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cards/billprint.h"
#include "cards/projlines.h"
#include "platform/buttons.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/image.h"
#include "platform/listbox.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"

namespace calvenor {

// The per-user list files in the data directory.
std::string ProjListPath();
std::string ReportListPath();

// Reads `count` project list records from record `first` on; false when
// the file cannot be read.
bool ReadProjList(int32_t first, int32_t count, std::vector<TProjListRecord>& records);
// Rewrites record n of the project list.
bool WriteProjListRecord(int32_t n, const TProjListRecord& record);
// The number of records of the project list (0 when none).
int32_t ProjListCount();

// The totals lines under a card list (kind 1) or aged balances (kind 2),
// from Tables.ListingTotals.
std::vector<TProjLine> ProjectListFooter(int kind);

// How much of a line of text in the window's list (a document, a bill, a
// user report) is drawn: the first 124 columns, or the first 106 of a line
// with digits in columns 107-112.
size_t ShownLength(const std::string& line);

// The heading line of a contacts export (card report type 6): the names of
// the 92 columns its card lines have, each over the column that holds that
// field (the first name in column 2, the name in 4, the company in 6, the
// address in 9, 10 and 12, the state in 13, the postal code in 14, the fax
// in 31, the phone in 32, the cell phone in 41, the e-mail address in 58,
// the card ID in 72, the card's record number in 77), the others empty;
// quoted and comma-separated, without the line end.
std::string ContactHeadingLine();

// The saved order of a card-by-card run: the cards of the marked lines of
// the project list, ordered by master id and list position. Written to
// RPRTLIST.
std::vector<TSavedCard> SaveReportList();
// The saved report list as written.
std::vector<TSavedCard> ReadReportList();

// The employee slots a by-employee user report runs for: every slot from
// `first` (at least 1) to 50 that holds initials in `employees`.
std::vector<int> ReportEmployeeSlots(int first, const std::array<ShortString<3>, 50>& employees);

// A click on the column headings of the card list's header image: the
// information column under `x` (1 to 4; project cards have wider name and
// case columns than the phone book and payees), and whether it differs from
// `previous` (0, the list in its own sort order, counts as column 2).
struct THeaderColumnClick {
  int Column = 0;
  bool Changed = false;
};
THeaderColumnClick HeaderColumnAt(int x, int cardFileKind, int previous);

class TListProject : public platform::TForm {
 public:
  explicit TListProject(platform::TComponent* AOwner);

  platform::TImage* ProjectInfo;  // the header: title, sort order, column headings
  platform::TListBox* HuntList;
  platform::TButton* OKbtn;
  platform::TButton* CancelBtn;
  platform::TButton* NewBtn;
  platform::TButton* BackBtn;
  platform::TButton* NextBtn;
  platform::TSpeedButton* ExitBtn;
  platform::TGroupBox* ProjDetailBox;
  platform::TMemo* ProjDetail;
  platform::TMainMenu* MenuBar;
  platform::TMenuItem* ListPrint;
  platform::TMenuItem* ProjCopy;
  platform::TMenuItem* HelpItem;
  platform::TTimer* Timer1;
  platform::TPrintDialog* PrintDialog1;

  void FormShow(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void KeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void OKbtnClick(platform::TObject* Sender);
  void HuntListDblClick(platform::TObject* Sender);
  // A click on the detail box: the line whose card it shows is taken as a
  // double-click on that line.
  void ProjDetailClick(platform::TObject* Sender);
  void ListPrintClick(platform::TObject* Sender);
  void ProjCopyClick(platform::TObject* Sender);
  void BackBtnClick(platform::TObject* Sender);
  void HuntListDrawItem(platform::TWinControl* Control, int Index, const platform::TRect& Rect,
                        platform::TOwnerDrawState State);
  void HuntListMouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void NextBtnClick(platform::TObject* Sender);
  // A press on the header image hides the detail box and keeps where it was.
  void ProjectInfoMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift,
                            int X, int Y);
  // A click on a column heading of a card list sorts the list by that
  // column: the request runs again.
  void ProjectInfoClick(platform::TObject* Sender);
  // Starts an unattended run once the list is ready (unless the request
  // asks to see the list first) and keeps the window's place.
  void Timer1Timer(platform::TObject* Sender);
  // A new schedule item for the card (bill lists): the event editor.
  void NewBtnClick(platform::TObject* Sender);

  void BuildProjectList();
  void FillProjectListPage();
  void ShowProjectDetail(int y);
  void HideProjectDetail();
  void UpdateScrollButtons();

  // The lines of the list as the window shows them (the list box's items).
  std::vector<std::string> Lines() const;
  // The card list's lines behind the list box's items while it shows the
  // project list (empty while it shows a document, a bill or a report).
  const std::vector<TProjLine>& Rows() const { return rows_; }

  // Range state.
  int32_t ListRangeStart = 0;  // first project list record of the range shown
  int32_t ListFilePos = 0;     // next record to read
  int32_t ListLineTotal = 0;   // records in the project list
  int32_t ListRangeCount = 0;  // lines read into the current range
  int PageLineLimit = 56;
  int PrintLineNo = 1;
  int LineHeight = 50;
  int SavedItemIndex = 0;
  int HotItemIndex = -1;
  bool DetailOpening = false;  // a click on the detail box is opening its card
  int32_t HoverRecNum = 0;
  int InfoClickX = 0;  // where the header image was last pressed
  int InfoClickY = 0;
  bool DetailHidden = true;
  bool ListCancelled = false;
  bool ListWindowReady = false;
  bool ReportListWritten = false;
  // The card-by-card run: the first OK saves the marked cards and starts
  // it; on the screen each OK makes one card's bill or document, to the
  // printer or a file one OK runs them all (Esc pauses, OK goes on); the
  // step that finds the saved cards used up finishes the run and closes.
  bool RunStarted = false;
  bool RunFinished = false;
  bool RunPaused = false;      // Esc stopped a printer or file run
  bool AutoOkDone = false;     // the timer has started the run
  bool CloseRequested = false;
  bool CompactListWindow = false;  // the compact main window: a small list window
  size_t SavedListPos = 0;     // the next card of the saved list
  int Kind = 1;  // the report type run
  int Destination = 1;

 private:
  bool OnScreen() const { return Destination == 1; }
  void OutputLine(const std::string& line);
  void EndPrinterPage();
  void RunHuntUserReport();
  void RunCardByCard();
  // Runs the card of record `rec`; false when it made nothing to show (a
  // bill run that passed the card over).
  bool RunOneCard(int32_t rec);
  void OpenReportEntry(const std::string& line);
  void FinishRun();
  void PrintSummaryBill();
  bool PrinterOutput() const;
  void LayOutList();
  // Paints the header image for the selection about to run.
  void PaintHeader();
  // The header image as a plain band, as a card-by-card run shows it.
  void ClearHeader();
  // The list's line i as a card list line, or nullptr for a line of a
  // document, a bill or a report.
  TProjLine* RowAt(int i);
  // The whole text of line i: every column of a card list line.
  std::string LineText(int i);
  // Shows the card list lines `rows`; ClearList empties the list.
  void ShowRows(std::vector<TProjLine> rows);
  void ClearList();
  std::vector<TProjLine> rows_;
  std::vector<TSavedCard> savedList_;
  std::string runCaption_;  // the window's caption as the run began
  TBillRequest billRequest_;
  bool runStepActive_ = false;
  uint8_t savedProjDest_ = 0;
  uint8_t savedHuntDest_ = 0;
  std::string savedEmployees_;
  bool savedLogMode_ = false;
};

// Shows the card list window modally and frees it (the entry
// FormEntries.CardListWindow).
void ShowCardListWindow();

}  // namespace calvenor
