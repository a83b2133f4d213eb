#pragma once
// The list window of a text database, Tinfobase: the records as lines under
// a header of sections, its views (normal, tagged, totals), sorting, quick
// locate, tagging and compaction, printing and copying, and the Text
// Database command that opens it. The lines come from office/iblist.h; the
// record editor is office/ibedit.h.

#include <cstdint>
#include <string>
#include <vector>

#include "office/ibase.h"
#include "office/ibcompact.h"
#include "office/iblist.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/image.h"
#include "platform/listbox.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"
#include "platform/buttons.h"
#include "platform/timers.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// The list window

class Tinfobase : public platform::TForm {
 public:
  explicit Tinfobase(platform::TComponent* AOwner);

  // The database the window lists, as its opener named it (set before it
  // shows).
  std::string DatabasePath;

  platform::TLabel* Label1;
  platform::TPaintBox* ListHeader;
  platform::TListBox* List;
  platform::TSpeedButton* NewBtn;
  platform::TButton* OldBtn;
  platform::TButton* delBtn;
  platform::TEdit* QuickLocate;
  platform::TButton* OKbtn;
  platform::TButton* CancelBtn;
  platform::TTimer* Timer1;
  platform::TMainMenu* MenuBar;
  platform::TMenuItem* MenuFile;
  platform::TMenuItem* filePrint;
  platform::TMenuItem* FilePrintList;
  platform::TMenuItem* fileDelete;
  platform::TMenuItem* menuEdit;
  platform::TMenuItem* editHeadings;
  platform::TMenuItem* EditCopy;
  platform::TMenuItem* editFieldWidths;
  platform::TMenuItem* menuView;
  platform::TMenuItem* viewFieldWidths;
  platform::TMenuItem* viewDelete;
  platform::TMenuItem* viewNonDelete;
  platform::TMenuItem* MenuSearch;
  platform::TMenuItem* SearchQuick;
  platform::TMenuItem* menuHelp;

  void FormShow(platform::TObject* Sender);
  void showItems();
  void PaintScreen();
  void SetHeaders();
  void NewEditBtnClick(platform::TObject* Sender);
  void FormKeyPress(platform::TObject* Sender, char& Key);
  void ListKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void ListHeaderSectionClick(int section);
  void ListHeaderSectionResize(int section, int width);
  void SearchQuickClick(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void viewFieldWidthsClick(platform::TObject* Sender);
  void ListDblClick(platform::TObject* Sender);
  void editHeadingsClick(platform::TObject* Sender);
  void delBtnClick(platform::TObject* Sender);
  void viewDeleteClick(platform::TObject* Sender);
  void fileDeleteClick(platform::TObject* Sender);
  void EditCopyClick(platform::TObject* Sender);
  void filePrintClick(platform::TObject* Sender);
  void Timer1Timer(platform::TObject* Sender);
  void QuickLocateKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);

  // The record a list line leads to (0: none).
  int32_t LineRecord(int index) const;
  const std::vector<THeaderSection>& Sections() const { return sections_; }
  bool NewDatabase() const { return newDatabase_; }
  bool TaggedView() const { return taggedView_; }
  bool TotalsView() const { return totalsView_; }
  bool SortedView() const { return sorted_; }
  bool Ascending() const { return ascending_; }
  int SortField() const { return sortField_; }
  int LineChars() const { return lineChars_; }

 private:
  void LayOut();
  void PaintHeader();
  bool MayTag(const TInfobaseRecord& rec) const;
  bool HeaderRights() const;
  void OpenRecord(bool newRecord);
  // A new record (the new letter typed, the New button) or the selected one,
  // the database made first when it is still to be made.
  void NewOrEditRecord(bool newRecord);
  // Writes the header record of a database still to be made (default
  // headings); false, with the error reported, when it cannot be written.
  bool MakeNewDatabase();
  void PrintListLines(const std::vector<std::string>& lines);
  TInfobaseListInput ListInput() const;
  int SelectedRecordLine() const;  // the one selected record line's index, or -1
  // True while the file is still the one the list was built from; after
  // another station deleted tagged records (the records have new numbers)
  // it tells the user, builds the list again and gives false, so that no
  // line leads to the record that now has its old number.
  bool ListStillCurrent();

  // The database file and the data and note folders, as the window showed.
  std::string infobasePath_;
  TInfobaseFolders folders_;
  std::vector<THeaderSection> sections_;
  std::vector<int32_t> lineRecords_;
  platform::FileId listStamp_;   // the database file the lines were built from
  bool newDatabase_ = false;
  bool taggedView_ = false;
  bool totalsView_ = false;
  bool sorted_ = true;
  bool ascending_ = true;
  int sortField_ = 0;
  int lineChars_ = 80;
  bool searchFromBox_ = false;
  int resizing_ = -1;   // the header section whose right edge is being dragged
  int resizeStartX_ = 0;
  int resizeStartWidth_ = 0;
  int dragRecNum_ = 0;
  bool rebuildAfterDrag_ = false;
  int lastW_ = 0, lastH_ = 0, lastT_ = 0, lastL_ = 0;
};

// The Text Database command: asks for a database (an existing file or a new
// name) in the data directory and shows its list window.
void RunTextDatabase();
// Shows the list window of the database `path` modally.
void ShowInfobase(const std::string& path);

}  // namespace calvenor
