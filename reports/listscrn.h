#pragma once
// The listing window TListScreen: it runs the report of HuntParams when it
// is shown (reports/listrun.h) and keeps the lines of a screen listing in
// its owner-drawn list, with a header above it and a floating detail box of
// the event under the mouse. From the list the user edits, marks done,
// zips to the log (or back) and copies events through the event editor and
// the writer, detaches an event from its plan, marks a cheque cleared,
// sorts by the menu or by a click on a column caption, copies lines to the
// clipboard and prints the list. Every command that changes events or the
// order runs the whole report again, so the list always shows the files.
//
// Every record the window writes itself (the plan detach and the cheque
// mark) is written under the file's lock ("SCHED" or "LOG"), and no command
// that writes works for a view-only user ("/VO").
//
// For printer and file output, and for report type 20, the window closes at
// its first paint: only screen listings stay open.
//
// A line carries the entry it lists in fields (reports/listlines.h): the
// window reads its record number, log month, symbol and style there. Of a
// line's text it reads the date it shows (columns 1-8 in the compact
// layout, 15-22 otherwise) and the day of a staff grid line (131-136).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/buttons.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/image.h"
#include "platform/listbox.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"
#include "reports/huntparams.h"
#include "reports/listlines.h"

namespace calvenor {

struct TEditorRequest;
struct TEditorResult;

// ---------------------------------------------------------------------------
// Reading a line

// The record number of the entry of the line, 0 for none.
int32_t ListLineRecNum(const TListItem& line);
// The first day of the log month of the line's entry, 0 for none.
int32_t ListLineLogMonth(const TListItem& line);
// The day the line shows (columns 15-22, or 1-8 in the compact layout), 0
// when it shows no date there.
int32_t ListLineDay(const TListItem& line, bool compact);
// The event file of the line: the month's log in log mode, else the
// schedule.
std::string ListLineEventPath(const TListItem& line);
// A line with nothing but blanks in its visible part.
bool ListLineBlank(const TListItem& line);

// The sort order a click on the header at x chooses for the report type
// (0-6), or -1 when the click chooses none.
int HeaderClickSortOrder(int x, int reportType, bool ledger, bool log);

// The text the copy puts on the clipboard: the first 80 characters of each
// line and CR LF, as long as the 8192-byte buffer holds it with its
// terminating zero.
std::string ListCopyText(const std::vector<std::string>& lines);

// ---------------------------------------------------------------------------
// The window

class TListScreen : public platform::TForm {
 public:
  explicit TListScreen(platform::TComponent* AOwner);
  ~TListScreen() override;

  platform::TImage* RptInfo;
  platform::TListBox* RptList;
  platform::TBitBtn* Okbtn;
  platform::TSpeedButton* ExitBtn;
  platform::TGroupBox* EventDetailBox;
  platform::TMemo* eventDetail;
  platform::TMainMenu* MainMenu1;
  platform::TMenuItem* ListPrint;
  platform::TMenuItem* RptSort;
  platform::TMenuItem* RptSortChron;
  platform::TMenuItem* RptSortEmp;
  platform::TMenuItem* RptSortProj;
  platform::TMenuItem* RptSortDesc;
  platform::TMenuItem* RptSortCat;
  platform::TMenuItem* RptSortRcrdNum;
  platform::TMenuItem* RptEdit;
  platform::TMenuItem* RptEditCopy;
  platform::TMenuItem* RptHelp;
  platform::TPopupMenu* PopMenu;
  platform::TMenuItem* PopMenuEdit;
  platform::TMenuItem* PopMenuDelete;
  platform::TMenuItem* PopMenuZip;
  platform::TMenuItem* PopMenuClone;
  platform::TTimer* Timer1;
  platform::TPrintDialog* PrintDialog1;

  // The whole report run and the list filled from it (also after every
  // command that changes events or the order).
  void FormShow(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void FormPaint();

  void RptListDrawItem(platform::TWinControl* Control, int Index, const platform::TRect& Rect,
                       platform::TOwnerDrawState State);
  void RptListKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void RptListMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                        int Y);
  void RptListMouseUp(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                      int Y);
  void RptListMouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void RptListDblClick(platform::TObject* Sender);
  void DelPressed(platform::TObject* Sender);
  void ToggleListedDone();
  void PopMenuCloneClick(platform::TObject* Sender);
  void PopMenuPopup(platform::TObject* Sender);
  void RptSortClick(platform::TObject* Sender);
  void RptInfoMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                        int Y);
  void RptInfoClick(platform::TObject* Sender);
  void RptEditCopyClick(platform::TObject* Sender);
  void ListPrintClick(platform::TObject* Sender);
  void RptHelpClick(platform::TObject* Sender);
  void OKbtnClick(platform::TObject* Sender);
  void Timer1Timer(platform::TObject* Sender);
  void eventDetailMouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);

  void HideListDetail();
  void ShowListDetail(int y);

  // The lines of the list as the run left them (item i is line i).
  const TListLines& ListLines() const { return lines_; }
  // The colour line i is drawn in (a time-slot line takes its entry's).
  int32_t LineColor(int i) const;

  // Window state.
  int HotItemIndex = -1;
  bool ListDetailHidden = true;
  int DetailGrace = 0;
  int HeaderClickX = 0;
  int HeaderClickY = 0;
  int DetailY = 0;
  int HoverY = -99;
  int32_t HoverRecNum = 0;
  int32_t DetailRecNum = -1;
  int DetailLineCount = 0;
  bool TimerMessageShowing = false;
  bool CutShortWarned = false;
  int ListFrameWidth = 0;
  int ListFrameHeight = 0;
  bool ListPrintActive = false;
  // Lines printed by the last list print (for the tests' sake, the text drawn).
  int PrintedLines = 0;

 private:
  void RunReport();
  bool KeepAnswering();
  void FillList();
  void PlaceControls();
  bool Compact() const;
  const TListItem& Line(int i) const;
  std::vector<int> SelectedIndexes() const;
  bool MayWrite() const;
  void EditLine(int index);
  TEditorResult RunEditor(const TEditorRequest& request);
  void DetachPlan();
  void ToggleChequeCleared();
  void SelectAgain(int index);
  int Type() const { return HuntParams.ReportType; }

  TListTarget target_;
  TListLines lines_;
  bool slotColors_ = false;  // time-slot lines take the colour of their entry's line (as the run found the setting)
  std::map<std::string, std::unique_ptr<platform::TBitmap>> pictures_;  // symbol pictures by name, read once
  std::unique_ptr<THuntBorrow> borrow_;           // the project or account filter, put back when the window closes
  bool borrowed_ = false;
  bool savedLogMode_ = false;  // the log mode the window was opened in
  bool closing_ = false;
  int64_t answeredAt_ = 0;  // when the running report last let the window answer
  bool stopAsked_ = false;  // Esc was pressed while the report ran
  int32_t SelectedRecNum = 0;
};

// Shows the listing window for HuntParams (the entry FormEntries.ListingWindow).
void ShowListingWindow();

}  // namespace calvenor
