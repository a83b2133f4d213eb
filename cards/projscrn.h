#pragma once
// The card pick list TProjectScreen ("Project Editing"): the cards of the
// current card file, one line each, from which the user finds a card, opens
// it in the card editor, tags it for omission, makes a new card, starts a
// card report or a quick-locate listing. One window serves the whole run;
// its list is kept between showings and rebuilt when the card file's
// list-changed flag says so.
//
// What the opener sets and what the list leaves (State.CommandKey,
// Cards.CurrentCardNum, Work.PresetCardId, EditorOpener.EditAccepted, set
// by OK, Cancel and the exit button):
//   in  CommandKey 'E' edit mode, 'P' with ProjectPlanMode plan mode (pick a
//       project), anything else plain mode (tagging with the Delete key);
//   out CommandKey 'E' after an edit-mode list closed by OK or Cancel, 'M'
//       when a new card is to be made (PresetCardId holds its key), 0 when
//       nothing was chosen; CurrentCardNum the card picked in plan mode, -1
//       when nothing was chosen.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cards.h"
#include "platform/buttons.h"
#include "platform/forms.h"
#include "platform/image.h"
#include "platform/listbox.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Plain routines

// The 98-character line of card `recNum`: with names first the display name
// (Name, FirstName; 20 characters) in 1-21 and the id in 22-34, else the id
// in 1-13 and the name in 14-34; the tag mark (text 247) in 35-39; the
// record number in 92-97; the colour letter in 98.
std::string PickListLine(const TCardRecord& card, int32_t recNum, bool searchByName);
// The record number of a pick list line (characters 92-97), 0 when none.
int32_t PickLineRecNum(std::string_view line);

// What a fill of the pick list lets through.
struct TPickFilter {
  std::string Search;          // upper case, without leading "&"; empty = all cards
  bool AllFields = false;      // the search looks into every text field
  std::string CurrentUser;     // private cards of others are left out
  bool PeopleFilter = false;   // "/PX" with a person filter active
  std::string PeopleInitials;  // the employee the views are narrowed to
  std::string PeopleList;      // the people list of the view filter
};
bool CardPassesPickFilter(const TCardRecord& card, const TPickFilter& filter);

// The lines of `all` whose card id column starts with the key (upper case,
// without leading "&", 12 characters); an empty key gives all lines.
std::vector<std::string> FilterPickListByKey(const std::vector<std::string>& all, std::string_view key,
                                             bool searchByName);

// The card whose index key equals `key` (12 characters) exactly, searched
// from the first entry; kCardNotFound, with CommandKey 'M', when none.
int32_t FindCardIdExact(std::string_view key);

// ---------------------------------------------------------------------------
// The window

class TProjectScreen : public platform::TForm {
 public:
  explicit TProjectScreen(platform::TComponent* AOwner);

  platform::TImage* ProjectInfo;
  platform::TListBox* EditList;
  platform::TGroupBox* ProjectBox;
  platform::TEdit* Project;
  platform::TEdit* QuickLocate;
  platform::TButton* OKbtn;
  platform::TButton* CancelBtn;
  platform::TButton* makeBtn;
  platform::TButton* EditBtn;
  platform::TButton* SearchBtn;
  platform::TButton* AllFieldBtn;
  platform::TSpeedButton* ExitBtn;
  platform::TGroupBox* ProjDetailBox;
  platform::TMemo* ProjDetail;
  platform::TTimer* Timer1;

  // Modes and state.
  bool PickEditMode = false;
  bool PickPlanMode = false;
  bool PickFilterOn = false;
  bool PickTagRequest = false;
  bool PickRefillOnType = false;
  bool SearchByName = true;
  int32_t PickCardCount = 0;
  std::string PickLastTypedText;
  std::vector<std::string> GhostList;  // the full list
  int HotItemIndex = -1;
  int32_t HoverRecNum = 0;
  int MouseY = -1;              // where the last press or move over the list was
  // How many times the card editor was opened (the card asked for in
  // Cards.CurrentCardNum / Work.PresetCardId with State.CommandKey).
  int EditorRuns = 0;

  void FormShow(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void SetPickListCaptions();
  void ListProjBtnClick(platform::TObject* Sender);
  void FillCardList(bool fullRefill);
  void ProjectKeyUp(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void AllFieldMatchBtnClick(platform::TObject* Sender);
  void OKbtnClick(platform::TObject* Sender);
  void EditListDblClick(platform::TObject* Sender);
  void KeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void makeBtnClick(platform::TObject* Sender);
  void EditBtnClick(platform::TObject* Sender);
  void MenuSearchClick(platform::TObject* Sender);
  void QuickLocateListing(const std::string& text);
  void ToggleCardTag(int32_t n);
  void SetFilter(bool value);
  void ShowProjDetail(int y);
  void HideDetailBox();
  void Timer1Timer(platform::TObject* Sender);
  void ProjectInfoMouseUp(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                          int Y);
  void EditListMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                         int Y);
  void EditListMouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void EditListDrawItem(platform::TWinControl* Control, int Index, const platform::TRect& Rect,
                        platform::TOwnerDrawState State);

  // The visible lines.
  std::vector<std::string> Lines() const;

 private:
  void GoToProject();
  bool& StaleFlag() const;
  int SelectedIndex() const;  // the one selected line, -1 unless exactly one
  void ShowFiltered(const std::vector<std::string>& lines);
};

// The one pick list of the run, made at the first use.
TProjectScreen* CardPickList();
// Shows the pick list modally (the entry FormEntries.CardPickList).
void ShowCardPickList();

}  // namespace calvenor
