#pragma once
// The record editor of a text database, TIBeditForm (form IBeditForm): one
// record in ten masked one-line boxes and a memo, with its tag and private
// marks; on record 0 the same window edits the headings. Saving writes the
// record and its note file under the database's lock.
//
// The opener (the list window) has set InfobaseRecNo and Paths.InfobasePath,
// read record 0 into InfobaseRec and set NewRecord for a new record.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shared.h"
#include "office/ibase.h"
#include "platform/forms.h"
#include "platform/maskedit.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"

namespace calvenor {

// The label and edit mask a heading gives its box: without "{" the whole
// heading (cut to 60) is the label and there is no mask; with it, the label
// is the text before the first "{" and the mask the text after it without
// trailing "}"s, with ";1;_" appended unless its second-to-last character
// is ';'. A mask the boxes cannot take (no place to type, a dangling "\",
// a save flag other than 0 or 1) is not Valid: its box then takes any text.
struct THeadingMask {
  std::string Label;
  std::string Mask;
  bool Valid = true;
};
THeadingMask HeadingLabelAndMask(std::string_view heading);
bool ValidEditMask(std::string_view mask);

// The column widths record 0 gets on saving: a new column (at the cleared
// record's 75, or at 0 for want of a heading) becomes wide enough for its
// heading ((heading length + 3) x 8) and at least kInfobaseNewColumnWidth; one narrower than its heading becomes
// as wide as the heading; an empty heading's width becomes 0.
void FitHeadingWidths(TInfobaseRecord& header);
// The width a new column takes at the least: 15 characters of the list.
inline constexpr int kInfobaseNewColumnWidth = 136;

// What became of a save.
enum class TInfobaseSave {
  kSaved,
  kLockGivenUp,     // nothing written; the editor stays open with the changes
  kChangedOnDisk,   // another station saved the record since it was shown: nothing written
  kRenumbered,      // the database was compacted since the record was shown: nothing written
  kFailed,          // the record could not be written
};

// One save of the editor. Under the database's lock ("IBES"): a record that
// is not new must still be on disk exactly as it was shown (`Shown`), in the
// same file (`Stamp`); a new record is appended at the end. A record with
// memo lines and no note name gets one; the note file takes every memo line
// unless view-only use is on.
struct TInfobaseSaveRequest {
  std::string Path;
  int32_t RecNo = 0;                    // in: the record shown; out: where it was written
  bool New = false;
  TInfobaseRecord Rec;                  // what to write (its note name may be made here)
  std::vector<std::string> Memo;        // every memo line
  std::array<uint8_t, TInfobaseRecord::kSize> Shown{};  // the record on disk when it was shown
  platform::FileId Stamp;               // the database file when the record was shown
  // A save that failed after it had written (the file reported the failure
  // only at its close, and could not be read back): the record it wrote and
  // where. The editor hands them to its next save, which finds the record
  // stored there and finishes that save in place instead of refusing the
  // record as changed meanwhile or appending a new one a second time.
  int32_t AttemptRecNo = 0;             // 0: none
  std::array<uint8_t, TInfobaseRecord::kSize> Attempt{};
};
TInfobaseSave SaveInfobaseRecord(TInfobaseSaveRequest& req);

class TIBeditForm : public platform::TForm {
 public:
  explicit TIBeditForm(platform::TComponent* AOwner);
  ~TIBeditForm() override;

  std::array<platform::TMaskEdit*, 10> Edits{};   // edit1 .. edit10
  std::array<platform::TLabel*, 22> Labels{};     // Label1 .. Label22
  platform::TMemo* List;
  platform::TMemo* Memo1;
  platform::TCheckBox* deleteBox;
  platform::TCheckBox* PrivateBox;
  platform::TButton* OKbtn;
  platform::TButton* cancelBtn;
  platform::TMainMenu* MenuBar;
  platform::TMenuItem* menuFile;
  platform::TMenuItem* filePrint;
  platform::TMenuItem* MenuEdit;
  platform::TMenuItem* EditFind;
  platform::TMenuItem* editCut;
  platform::TMenuItem* editCopy;
  platform::TMenuItem* editPaste;
  platform::TMenuItem* menuHelp;
  platform::TTimer* Timer1;

  // Paging: the list window's lines (their count and the record each leads
  // to, 0 for none); without them paging shows nothing new.
  int PageLineCount = 0;
  std::function<int32_t(int)> PageLineRecord;
  // The editor works on a new record (appended at InfobaseRecNo) until its
  // first save; set by the opener.
  bool NewRecord = false;

  void FormShow(platform::TObject* Sender);
  void DisplayRecord();
  // Saves the window into the record; true when it was written. A refused
  // save has told the user why; a record changed elsewhere is shown again.
  bool SaveRecord();
  void OKbtnClick(platform::TObject* Sender);
  void FormKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void EditChange(platform::TObject* Sender);
  void filePrintClick(platform::TObject* Sender);
  void EditFindClick(platform::TObject* Sender);
  void Timer1Timer(platform::TObject* Sender);
  void PageTo(int step);
  // Acts on the link text at the memo's caret (a double-click, Ctrl+R).
  void ListDblClick();
  void UndoClipboardKey();
  void PrintAddressLabel();

  bool EditorChanged() const { return changed_; }
  bool EditorSaved() const { return saved_; }
  int EditorListIndex() const { return listIndex_; }
  // The box a data record's field n (1..10) is shown in and whether its
  // mask was refused.
  bool MaskRefused(int n) const { return maskRefused_[size_t(n - 1)]; }

 private:
  void LayOut();
  void SetLabelBounds();
  void FillRecordFromWindow(TInfobaseRecord& rec) const;
  std::vector<std::string> MemoLines() const;
  // The one-line box with the focus, or null.
  platform::TMaskEdit* FocusedBox() const;
  // Selects again what Find found in `control` once the focus has entered
  // it (its entry selects all of a box, or clears the memo's selection).
  void ApplyFoundSelection(platform::TWinControl* control);
  bool heading() const { return InfobaseRecNo == 0 && !NewRecord; }

  TInfobaseRecord header_;          // record 0 as it was when the editor opened
  std::array<uint8_t, TInfobaseRecord::kSize> shown_{};
  platform::FileId stamp_;
  int32_t attemptRecNo_ = 0;  // a save whose outcome was not known (TInfobaseSaveRequest)
  std::array<uint8_t, TInfobaseRecord::kSize> attempt_{};
  std::array<bool, 10> maskRefused_{};
  bool changed_ = false;
  bool saved_ = false;
  bool closeAfterRenumber_ = false;
  bool shownDeleted_ = false;
  bool shownPrivate_ = false;
  bool displaying_ = false;
  int listIndex_ = 0;
  struct TFoundText {
    platform::TWinControl* Control = nullptr;  // the box or memo Find selected text in, until entered
    int Start = 0;
    int Length = 0;
  } found_;
  int undoStart_ = 0;    // where the last cut or paste in the memo was
  int undoLength_ = 0;   // minus the length cut, or the length pasted; 0 none
  int lastW_ = 0, lastH_ = 0, lastT_ = 0, lastL_ = 0;
};

// The five lines of an address label: fields 1 to 5, where a first line
// "surname, first name" becomes "first name surname".
std::vector<std::string> AddressLabelLines(std::string_view line1, std::string_view line2, std::string_view line3,
                                           std::string_view line4, std::string_view line5);

// Prints record InfobaseRecNo of the open database as stored (the list
// window's one-record print, and the editor's after it saved).
void PrintInfobaseRecord(const TInfobaseRecord& header);

}  // namespace calvenor
