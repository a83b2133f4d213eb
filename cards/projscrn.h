#pragma once
// The card pick list TProjectScreen ("Project Editing"): the cards of the
// current card file, one line each, from which the user finds a card, opens
// it in the card editor, tags it for omission, makes a new card, starts a
// card report or a quick-locate listing. One window serves the whole run;
// its list is kept between showings and rebuilt when the card file's
// list-changed flag says so.
//
// The opener hands the list a TCardPickRequest (core/entries.h) and reads its
// answer from the TCardPickResult that TCardPick returns: in plan mode the
// project picked, in edit mode a card that another station added after the
// list was shown, which the opener opens in the card editor. Cards opened
// from the list itself go to the card editor with Cards.CurrentCardNum and
// a request of the mode and the card's id.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cards.h"
#include "core/entries.h"
#include "platform/buttons.h"
#include "platform/forms.h"
#include "platform/image.h"
#include "platform/listbox.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Plain routines

// A line of the list: the card it stands for. Its text is made where it is
// shown (PickLineText).
struct TPickLine {
  std::string CardId;     // as the card holds it
  std::string Name;       // Name, FirstName: the display name, at most 20 characters
  bool Tagged = false;    // tagged for omission
  int32_t RecNum = 0;     // the card's record number
  char ColorLetter = ' ';
};
TPickLine PickLineOf(const TCardRecord& card, int32_t recNum);

// The 98-character text of a line: with names first the display name in
// 1-21 and the id in 22-34, else the id in 1-13 and the name in 14-34; the
// tag mark (text 247) in 35-39; the record number in 92-97; the colour
// letter in 98.
std::string PickLineText(const TPickLine& line, bool searchByName);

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

// The lines of `all` whose card id starts with the key (upper case, without
// leading "&", 12 characters); an empty key gives all lines.
std::vector<TPickLine> FilterPickListByKey(const std::vector<TPickLine>& all, std::string_view key);

// The card whose index key equals `key` (12 characters) exactly, searched
// from the first entry; kCardNotFound when none.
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

  // The request of the showing and its answer, which TCardPick returns.
  TCardPickRequest Request;
  TCardPickResult Result;

  // Modes and state.
  bool PickEditMode = false;
  bool PickPlanMode = false;
  bool PickFilterOn = false;
  bool PickTagRequest = false;
  bool PickRefillOnType = false;
  bool SearchByName = true;
  int32_t PickCardCount = 0;
  std::string PickLastTypedText;
  std::vector<TPickLine> GhostList;  // the full list
  int HotItemIndex = -1;
  int32_t HoverRecNum = 0;
  int MouseY = -1;              // where the last press or move over the list was
  // How many times the card editor was opened (the card asked for in
  // Cards.CurrentCardNum with the request's mode and id).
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

  // The visible lines: as the list shows them, and the cards they stand for.
  std::vector<std::string> Lines() const;
  std::vector<TPickLine> ShownLines() const;

 private:
  // The card editor for the card asked for; its answer.
  TCardEditorResult GoToProject(TCardEditMode mode, const std::string& cardId);
  bool& StaleFlag() const;
  int SelectedIndex() const;  // the one selected line, -1 unless exactly one
  const TPickLine& LineAt(int index) const;
  void ShowFiltered(const std::vector<TPickLine>& lines);
  std::vector<TPickLine> shown_;  // the list's lines; each list line's data is its index here
};

// The one pick list of the run, made at the first use.
TProjectScreen* CardPickList();
// Shows the pick list modally for `request` and returns its answer (the
// entry FormEntries.CardPickList).
TCardPickResult TCardPick(const TCardPickRequest& request);

}  // namespace calvenor
