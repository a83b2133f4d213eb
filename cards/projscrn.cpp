/*
 * Shows a modal list of the cards in the current card file, from which the user opens a card in
 * the editor, tags it, makes a new one or hands a choice back to the caller. Reading the file
 * fills GhostList; typing a key narrows that copy into shown_ without reading again, and the list
 * box rows point into shown_. One stale flag for each kind of card file decides whether an opening
 * reads the cards again. A request must be stored before the window is shown, because showing it
 * resets the result and sets the mode.
 */
#include "cards/projscrn.h"

#include <algorithm>
#include <cstdlib>

#include "cards/listproj.h"
#include "cards/projrprt.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/cfgstore.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/recordscan.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "core/windowplace.h"
#include "events/eventtypes.h"
#include "events/schdedit.h"
#include "platform/files.h"
#include "platform/keys.h"

namespace calvenor {

using namespace platform;

namespace {

// The outer width is fixed: the kept window place supplies only left, top and height, and
// Timer1Timer puts this width back after a resize.
constexpr int kPickWidth = 343;

// Strips the whole run of ampersands at the front and no later ones: "&&A&B" becomes "A&B".
std::string WithoutLeadingAmps(std::string s) {
  while (!s.empty() && s[0] == '&') s.erase(0, 1);
  return s;
}

// The id of a line's card as the card editor and the plan window look it
// up: its first 12 characters, trimmed, upper case.
std::string PickLineId(const TPickLine& line) { return UpperCaseStr(TrimStr(PadCut(line.CardId, 12))); }

// Only the searched text is put in upper case here, so the needle must arrive in upper case or it
// finds nothing. An empty needle is found in any text.
bool Holds(std::string_view hay, std::string_view needle) {
  return UpperCaseStr(hay).find(needle) != std::string::npos;
}

}  // namespace

TPickLine PickLineOf(const TCardRecord& card, int32_t recNum) {
  TPickLine line;
  line.CardId = card.CardId.str();
  line.Name = card.Name.str();
  if (!card.FirstName.empty()) line.Name += ", " + card.FirstName.str();
  line.Name = line.Name.substr(0, 20);
  line.Tagged = card.Tagged != 0;
  line.RecNum = recNum;
  // A card without a colour letter gets a blank, so that the zero byte does not end up as the last
  // character of the line's text.
  line.ColorLetter = card.ColorLetter != 0 ? card.ColorLetter : ' ';
  return line;
}

// Builds the text the list sorts by: 34 characters of name and ID, 5 for the tag, 52 blanks, 6
// digits and the colour letter, 98 in all. The drawing shows only the first 40, so the record
// number stays out of sight but still orders cards with equal names and IDs. Zeros in front, 42 as
// "000042", make the digits sort as numbers do.
std::string PickLineText(const TPickLine& l, bool searchByName) {
  std::string text = searchByName ? PadCut(l.Name, 21) + PadCut(l.CardId, 13) : PadCut(l.CardId, 13) + PadCut(l.Name, 21);
  text += l.Tagged ? PadCut(calvenor::GetText(247), 5) : std::string(5, ' ');
  text += std::string(52, ' ');
  std::string digits = std::to_string(l.RecNum);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return text + digits.substr(0, 6) + l.ColorLetter;
}

// A card must pass all three tests in turn: people, search text and privacy. The search text is
// expected in upper case without its ampersands, as FillCardList prepares it.
bool CardPassesPickFilter(const TCardRecord& card, const TPickFilter& f) {
  if (f.PeopleFilter) {
    const std::string resp = card.RespEmployee.str();
    const bool byOne = !f.PeopleInitials.empty() && resp == f.PeopleInitials;
    // The check for empty initials is needed because find returns position 0 for an empty string,
    // which would let each card without a responsible employee through.
    const bool inList = !resp.empty() && f.PeopleList.find(resp) != std::string::npos;
    if (!byOne && !inList) return false;
  }
  if (!f.Search.empty()) {
    // ID, name and first name are searched as one joined string, so a hit may run across the
    // border between two of them.
    bool hit = Holds(card.CardId.str() + card.Name.str() + card.FirstName.str(), f.Search);
    if (!hit && f.AllFields) {
      const std::string fields[] = {card.Name.str(),     card.FirstName.str(), card.Company.str(), card.Address1.str(),
                                    card.Address2.str(), card.Address3.str(),  card.Zip.str(),     card.Phone.str(),
                                    card.CellPhone.str(), card.Fax.str(),      card.Email.str(),   card.CaseName.str(),
                                    card.Salutation.str()};
      for (const std::string& t : fields) hit = hit || Holds(t, f.Search);
      // Each Misc field is joined with its tail before the search, so that a text lying across the
      // split between them is found too.
      for (size_t i = 0; i < 8 && !hit; ++i) hit = Holds(card.Misc[i].str() + card.MiscTail[i].str(), f.Search);
    }
    if (!hit) return false;
  }
  // A private card shows to its owner and its responsible employee only.
  if (card.Private && card.PrivateOwner.str() != f.CurrentUser && card.RespEmployee.str() != f.CurrentUser)
    return false;
  return true;
}

// Keeps the lines whose ID begins with the key, in their given order. "&ab" is compared as "AB",
// at most 12 characters count, and an empty key returns all lines. The ID is padded before the
// comparison, so a key with a blank after a short ID still matches.
std::vector<TPickLine> FilterPickListByKey(const std::vector<TPickLine>& all, std::string_view key) {
  const std::string k = WithoutLeadingAmps(UpperCaseStr(key)).substr(0, 12);
  if (k.empty()) return all;
  std::vector<TPickLine> out;
  for (const TPickLine& line : all)
    if (UpperCaseStr(PadCut(line.CardId, 13).substr(0, k.size())) == k) out.push_back(line);
  return out;
}

// Returns the position of the entry in the index file, which the callers use as the card number;
// entry 0 is skipped. The comparison is exact, so the key must already be in the case the index
// holds. A file that cannot be opened and a read that fails on the way both end as kCardNotFound.
int32_t FindCardIdExact(std::string_view key) {
  const std::string k(key.substr(0, 12));
  RecordScan scan;
  if (scan.Open(CardFilePath("DAI"), TCardIndexEntry::kSize).ok()) {
    for (int64_t n = 0; n < scan.Count(); ++n) {
      const uint8_t* bytes = scan.Record(n);
      if (bytes == nullptr) break;
      TCardIndexEntry e;
      DecodeRecord(bytes, e);
      if (n > 0 && e.CardId.str() == k) return int32_t(n);
    }
  }
  return kCardNotFound;
}

// ---------------------------------------------------------------------------
// The window

TProjectScreen::TProjectScreen(TComponent* AOwner) : TForm(AOwner) {
  // Only the frame and the control bounds are set up here. Most captions and hints wait for
  // SetPickListCaptions, because they depend on the kind of card file and on the mode of each
  // showing.
  SetName("ProjectScreen");
  SetCaption("Project Editing");
  SetClientWidth(kPickWidth - 8);
  SetClientHeight(420);
  ProjectInfo = new TImage(this);
  ProjectInfo->SetName("ProjectInfo");
  ProjectInfo->SetBounds(0, 0, kPickWidth - 10, 110);
  EditList = new TListBox(this);
  EditList->SetName("EditList");
  EditList->SetBounds(0, 111, kPickWidth - 10, 220);
  EditList->SetMultiSelect(true);
  EditList->SetSorted(true);
  EditList->SetStyle(lbOwnerDrawFixed);
  // KeyDown and EditListMouseDown multiply row numbers by the same 13 to place the detail box, so
  // the three values must change together.
  EditList->SetItemHeight(13);
  EditList->Font()->SetName("courier new");
  EditList->Font()->SetSize(9);
  ProjectBox = new TGroupBox(this);
  ProjectBox->SetName("ProjectBox");
  ProjectBox->SetBounds(4, 4, 200, 46);
  Project = new TEdit(ProjectBox);
  Project->SetName("Project");
  Project->SetBounds(50, 18, 100, 21);
  Project->SetMaxLength(25);
  AllFieldBtn = new TButton(ProjectBox);
  AllFieldBtn->SetName("AllFieldBtn");
  AllFieldBtn->SetBounds(154, 16, 44, 25);
  AllFieldBtn->Hide();
  QuickLocate = new TEdit(this);
  QuickLocate->SetName("QuickLocate");
  QuickLocate->SetBounds(210, 6, 115, 21);
  QuickLocate->SetMaxLength(15);
  makeBtn = new TButton(this);
  makeBtn->SetName("makeBtn");
  makeBtn->SetBounds(210, 31, 56, 25);
  EditBtn = new TButton(this);
  EditBtn->SetName("EditBtn");
  EditBtn->SetBounds(270, 31, 56, 25);
  SearchBtn = new TButton(this);
  SearchBtn->SetName("SearchBtn");
  SearchBtn->SetBounds(210, 60, 116, 25);
  OKbtn = new TButton(this);
  OKbtn->SetName("OKbtn");
  OKbtn->SetBounds(80, 340, 75, 27);
  OKbtn->SetDefault(true);
  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetBounds(170, 340, 75, 27);
  ExitBtn = new TSpeedButton(this);
  ExitBtn->SetName("ExitBtn");
  ExitBtn->SetBounds(kPickWidth - 34, 2, 22, 20);
  ExitBtn->Hide();
  ProjDetailBox = new TGroupBox(this);
  ProjDetailBox->SetName("ProjDetailBox");
  ProjDetailBox->Hide();
  ProjDetail = new TMemo(ProjDetailBox);
  ProjDetail->SetName("ProjDetail");
  ProjDetail->SetReadOnly(true);
  Timer1 = new TTimer(this);
  Timer1->SetInterval(1000);

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  // OK, Cancel and the compact list's exit button share one handler, which tells them apart by
  // Sender.
  OKbtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  CancelBtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  ExitBtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  makeBtn->OnClick = [this](TObject* s) { makeBtnClick(s); };
  EditBtn->OnClick = [this](TObject* s) { EditBtnClick(s); };
  SearchBtn->OnClick = [this](TObject* s) { MenuSearchClick(s); };
  AllFieldBtn->OnClick = [this](TObject* s) { AllFieldMatchBtnClick(s); };
  EditList->OnDblClick = [this](TObject* s) { EditListDblClick(s); };
  // The detail box lies over the line that was pressed: a click on it (the
  // second click of a double-click on a name lands there) takes that line as
  // a double-click on the list does.
  for (TControl* box : std::initializer_list<TControl*>{ProjDetailBox, ProjDetail}) {
    box->OnClick = [this](TObject* s) { EditListDblClick(s); };
    box->OnDblClick = [this](TObject* s) { EditListDblClick(s); };
  }
  Project->OnKeyUp = [this](TObject* s, uint16_t& k, TShiftState sh) { ProjectKeyUp(s, k, sh); };
  // Entering the key box clears the selection, because OKbtnClick prefers a single selected line
  // to the typed key and would otherwise open the old line.
  Project->OnEnter = [this](TObject*) {
    QuickLocate->SetText("");
    for (int i = 0; i < EditList->Count(); ++i) EditList->SetSelected(i, false);
  };
  QuickLocate->OnEnter = [this](TObject*) {
    Project->SetText("");
    OKbtn->SetEnabled(false);
  };
  // Leaving the box also drops the search text that QuickLocateListing stored in the workstation
  // record.
  QuickLocate->OnExit = [this](TObject*) {
    QuickLocate->SetText("");
    Records.WorkstationInfo.SearchText.clear();
  };
  for (TWinControl* c : std::initializer_list<TWinControl*>{EditList, Project, OKbtn, CancelBtn, makeBtn, EditBtn,
                                                           SearchBtn, QuickLocate})
    c->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { KeyDown(s, k, sh); };
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  ProjectInfo->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ProjectInfoMouseUp(s, b, sh, x, y);
  };
  ProjectInfo->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { HideDetailBox(); };
  EditList->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    EditListMouseDown(s, b, sh, x, y);
  };
  EditList->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
    if (Switches.DetailOnMove) HideDetailBox();
    // A line picked with the mouse can be taken with the Pick button.
    OKbtn->SetEnabled(!Project->GetText().empty() || SelectedIndex() >= 0);
  };
  EditList->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { EditListMouseMove(s, sh, x, y); };
  EditList->OnDrawItem = [this](TWinControl* c, int i, const TRect& r, TOwnerDrawState st) {
    EditListDrawItem(c, i, r, st);
  };
}

std::vector<std::string> TProjectScreen::Lines() const {
  std::vector<std::string> out;
  for (int i = 0; i < EditList->Count(); ++i) out.push_back(EditList->Items()->Strings(i));
  return out;
}

std::vector<TPickLine> TProjectScreen::ShownLines() const {
  std::vector<TPickLine> out;
  for (int i = 0; i < EditList->Count(); ++i) out.push_back(LineAt(i));
  return out;
}

// Translates a row of the sorted list into its line through the row's data, since row numbers and
// positions in shown_ differ. The index must be a valid row, and the reference holds only until
// ShowFiltered replaces shown_.
const TPickLine& TProjectScreen::LineAt(int index) const {
  return shown_[size_t(EditList->Items()->ObjectData(index))];
}

// The flags live in CardChanges, outside the window, so other code can ask for a new reading while
// the window is closed. Any kind other than phone book and payees uses the project flag.
bool& TProjectScreen::StaleFlag() const {
  switch (Cards.CardFileKind) {
    case kPhoneBookCards: return CardChanges.PhonePickStale;
    case kPayeeCards: return CardChanges.PayeePickStale;
    default: return CardChanges.ProjectPickStale;
  }
}

// The list allows several selected lines, but the actions here work on one card: with none or more
// than one selected the result is -1.
int TProjectScreen::SelectedIndex() const {
  if (EditList->SelCount() != 1) return -1;
  for (int i = 0; i < EditList->Count(); ++i)
    if (EditList->Selected(i)) return i;
  return -1;
}

// Turning the filter off marks the list stale, on a network or while the window is visible, so
// that the next ListProjBtnClick brings back the lines the filter had removed. Turning it on
// leaves the flag alone.
void TProjectScreen::SetFilter(bool value) {
  PickFilterOn = value;
  if (!value && (State.OnNetwork || Visible())) StaleFlag() = true;
}

void TProjectScreen::FormShow(TObject*) {
  SetScaled(State.FormsScaled);
  Result = TCardPickResult{};
  PickTagRequest = false;
  const TPlaceKeeper place(PersonalConfig.CardPickWindow, kHeightTopLeft);
  // A height of 0 means that no place has been kept yet. The window is then centred across the
  // desk: on a desk 1023 wide it starts (1023 - 343) / 2 = 340 from the left edge.
  if (place.Height() != 0) SetBounds(place.Left(), place.Top(), kPickWidth, place.Height());
  else SetBounds(State.DeskLeft + (State.DeskWidth - kPickWidth) / 2, State.DeskTop, kPickWidth, 480);
  // The list takes what remains between the 111 pixels of the header and 60 for the buttons, but
  // at least 60: a client height of 420 gives 249.
  EditList->SetBounds(0, 111, ClientWidth(), std::max(ClientHeight() - 111 - 60, 60));
  OKbtn->SetTop(EditList->Top() + EditList->Height() + 8);
  CancelBtn->SetTop(OKbtn->Top());
  EditList->SetColor(PersonalConfig.DailyDetailColor);
  SetFilter(false);
  // On a network another station may have changed the cards since the last showing, so the list is
  // read again at each opening.
  if (State.OnNetwork) StaleFlag() = true;
  PickEditMode = Request.Mode == TCardPickMode::kEdit;
  PickPlanMode = Request.Mode == TCardPickMode::kPlan;
  SetPickListCaptions();
  // The header.
  TCanvas* c = ProjectInfo->Canvas();
  c->Brush()->SetColor(PersonalConfig.DailyDetailColor);
  c->FillRect(TRect{0, 0, ProjectInfo->Width(), ProjectInfo->Height()});
  c->Font()->SetName("courier new");
  c->Font()->SetSize(9);
  const bool projects = Cards.CardFileKind == kProjectCards;
  const int header = SearchByName ? (projects ? 1405 : 1406) : (projects ? 1775 : 1776);
  c->TextOut(2, 93, calvenor::GetText(header));
  // The count comes from the file size, less record 0, which holds no card: 101 records make 100
  // cards. A missing or empty file counts as 0. Later a record number above this count is taken
  // for a card added by another station after this moment.
  PickCardCount = 0;
  {
    File f;
    int64_t size = 0;
    if (f.Open(CardFilePath("DAF"), OpenMode::kRead).ok() && f.Size(size).ok())
      PickCardCount = std::max<int32_t>(int32_t(size / int64_t(TCardRecord::kSize)) - 1, 0);
    if (f.IsOpen()) (void)f.Close();
  }
  // The key must be cleared before the list is built, so that no key from the last showing remains
  // in the box.
  Project->SetText("");
  ListProjBtnClick(this);
  for (int i = 0; i < EditList->Count(); ++i) EditList->SetSelected(i, false);
  makeBtn->SetVisible(!Switches.ReadOnlyUser && !PickPlanMode);
  SearchBtn->SetVisible(!PickPlanMode);
  // This has to follow ListProjBtnClick, which runs SetPickListCaptions again after a rebuild and
  // would put the ordinary caption back.
  if (PickPlanMode) ProjectBox->SetCaption(calvenor::GetText(1407));
  // The list opens with the keyboard in the key box, so that the ID typed
  // finds the card; on the Cancel button the letters would run its commands
  // (M makes a new card). The compact list has no key box.
  SetActiveControl(State.CompactMode ? static_cast<TWinControl*>(CancelBtn) : Project);
  OKbtn->SetEnabled(false);
  ProjDetailBox->SetColor(PersonalConfig.BorderColor);
  ProjDetailBox->Hide();
  // ProjectKeyUp compares with this text; a value left from the last showing would make it ignore
  // the same key typed again.
  PickLastTypedText.clear();
  if (State.CompactMode) {
    for (TControl* h : std::initializer_list<TControl*>{OKbtn, CancelBtn, SearchBtn, ProjectBox}) h->Hide();
    ExitBtn->SetHint(calvenor::GetText(1894));
    ExitBtn->Show();
  }
  Timer1->SetEnabled(!State.CompactMode);
}

void TProjectScreen::SetPickListCaptions() {
  const bool projects = Cards.CardFileKind == kProjectCards;
  OKbtn->SetCaption(calvenor::GetText(37));
  CancelBtn->SetCaption(calvenor::GetText(30));
  CancelBtn->SetVisible(PickEditMode || PickPlanMode);
  ProjectBox->SetCaption(calvenor::GetText(projects ? 1401 : 1116));
  makeBtn->SetCaption(calvenor::GetText(261));
  makeBtn->SetHint(calvenor::GetText(projects ? 1412 : 1402));
  EditBtn->SetCaption(calvenor::GetText(262));
  EditBtn->SetHint(calvenor::GetText(projects ? 1413 : 1403));
  SearchBtn->SetCaption(calvenor::GetText(263));
  SearchBtn->SetHint(calvenor::GetText(1404));
  QuickLocate->SetText("");
  QuickLocate->SetHint(calvenor::GetText(2030));
  Project->SetHint(calvenor::GetText(2031));
  AllFieldBtn->SetCaption(calvenor::GetText(1938));
  AllFieldBtn->SetHint(calvenor::GetText(1939));
  if (PickEditMode) {
    SetCaption(calvenor::GetText(Cards.CardFileKind == kPhoneBookCards ? 1106 : Cards.CardFileKind == kPayeeCards ? 1107 : 1380));
    CancelBtn->Show();
  } else if (PickPlanMode) {
    SetCaption(calvenor::GetText(543));
    CancelBtn->Show();
  }
}

// Rebuilds the list only when the flag of the current card file is raised, so callers may run it
// after any action at little cost. When the data files cannot be reached the flag stays raised and
// a later call tries again.
void TProjectScreen::ListProjBtnClick(TObject*) {
  if (!DataFilesReachable() || !StaleFlag()) return;
  Project->SetText(UpperCaseStr(TrimStr(Project->GetText())));
  FillCardList(!PickFilterOn);
  SetPickListCaptions();
  CancelBtn->Show();
  StaleFlag() = false;
}

// Reads the card file into GhostList, the base that typing narrows later, and shows it. A full
// refill ignores the typed key; otherwise the key becomes the search text. The people filter and
// the privacy rule apply in both cases.
void TProjectScreen::FillCardList(bool fullRefill) {
  HideDetailBox();
  const std::string text = Project->GetText();
  const bool amp = !text.empty() && text[0] == '&';
  TPickFilter filter;
  // An ampersand in front turns the FindPartial setting round for this search: with the setting
  // off "&OAK" looks in all fields, with it on "&OAK" looks only in ID and names.
  filter.AllFields = (amp && !State.FindPartial) || (!amp && State.FindPartial);
  if (!fullRefill) {
    filter.Search = WithoutLeadingAmps(UpperCaseStr(TrimStr(text)));
    // A list narrowed while the filter is off is marked stale, so that the next ListProjBtnClick
    // reads all cards again instead of keeping the narrowed lines.
    if (!PickFilterOn) StaleFlag() = true;
  }
  filter.CurrentUser = State.CurrentUserInitials.str();
  filter.PeopleFilter = State.ProjectFilterByPeople &&
                        (State.ViewEmployeeIndex != 0 || !Records.ViewFilter.PersonFilter.empty());
  // View indexes 1 to 50 name one employee, index 3 being entry 2 of the table. For other values
  // the initials stay empty and only the person list can let a card through.
  if (State.ViewEmployeeIndex >= 1 && State.ViewEmployeeIndex <= 50)
    filter.PeopleInitials = MainConfig.EmployeeInitials[size_t(State.ViewEmployeeIndex - 1)].str();
  filter.PeopleList = Records.ViewFilter.PersonFilter.str();
  std::vector<TPickLine> lines;
  RecordScan scan;
  if (scan.Open(CardFilePath("DAF"), TCardRecord::kSize).ok()) {
    const int64_t last = std::min<int64_t>(scan.Count() - 1, std::max<int64_t>(PickCardCount, scan.Count() - 1));
    for (int64_t n = 1; n <= last; ++n) {
      const uint8_t* bytes = scan.Record(n);
      // A failed read is reported and ends the scan, but the lines gathered so far are still
      // shown.
      if (bytes == nullptr) {
        ReportIOError(scan.Status(), "SI2");
        break;
      }
      TCardRecord card;
      DecodeRecord(bytes, card);
      if (CardPassesPickFilter(card, filter)) lines.push_back(PickLineOf(card, int32_t(n)));
    }
  }
  GhostList = std::move(lines);
  ShowFiltered(GhostList);
}

void TProjectScreen::ShowFiltered(const std::vector<TPickLine>& lines) {
  // The list sorts the lines by their text; each keeps its place in
  // shown_ as its data.
  shown_ = lines;
  std::vector<std::string> texts;
  std::vector<intptr_t> data;
  texts.reserve(shown_.size());
  data.reserve(shown_.size());
  for (size_t i = 0; i < shown_.size(); ++i) {
    texts.push_back(PickLineText(shown_[i], SearchByName));
    data.push_back(intptr_t(i));
  }
  // In the text's own order first, so that lines the list's sort holds
  // equal keep one order.
  std::vector<size_t> order(texts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return texts[a] < texts[b]; });
  std::vector<std::string> sortedTexts;
  std::vector<intptr_t> sortedData;
  sortedTexts.reserve(order.size());
  sortedData.reserve(order.size());
  for (size_t i : order) {
    sortedTexts.push_back(std::move(texts[i]));
    sortedData.push_back(data[i]);
  }
  // The data values are positions in shown_, not in the sorted order. With shown_ holding C, A, B
  // the list gets A, B, C with the data 1, 2, 0, and LineAt finds the right card from any row.
  EditList->SetLines(std::move(sortedTexts), sortedData);
}

// Runs when the key is released, because only then does the box hold the new text. Keys that leave
// the text as it was end here without touching the list.
void TProjectScreen::ProjectKeyUp(TObject*, uint16_t& Key, TShiftState) {
  const bool typing = platform::IsTypingKey(Key, platform::TTypingKeys::kTextChange);
  const std::string text = Project->GetText();
  if (!typing || text == PickLastTypedText) return;
  // After an all-field search GhostList holds only the matches. It is filled with all cards first,
  // or the new key could find nothing beyond those matches.
  if (PickRefillOnType) {
    Project->SetText("");
    FillCardList(true);
    Project->SetText(text);
  }
  const bool allFieldOffer = text.size() >= 2 && text[0] == '&' && !State.FindPartial;
  AllFieldBtn->SetVisible(allFieldOffer);
  const std::string key = WithoutLeadingAmps(UpperCaseStr(text)).substr(0, 12);
  // The second condition covers a key that was just deleted: the list must be shown once more to
  // bring back all lines.
  if (!key.empty() || !PickLastTypedText.empty()) ShowFiltered(FilterPickListByKey(GhostList, key));
  PickLastTypedText = text;
  PickRefillOnType = false;
  OKbtn->SetEnabled(!text.empty() || SelectedIndex() >= 0);
}

// Searches the card file for the typed text instead of narrowing the lines in memory.
// PickRefillOnType makes the next typed change start from the full file again.
void TProjectScreen::AllFieldMatchBtnClick(TObject*) {
  if (!DataFilesReachable()) return;
  const std::string text = Project->GetText();
  PickFilterOn = (!text.empty() && text[0] == '&') || State.FindPartial;
  FillCardList(false);
  PickRefillOnType = true;
}

// The detail box is hidden afterwards because the editor may have changed the card it shows.
// Refreshing the list is left to the callers.
TCardEditorResult TProjectScreen::GoToProject(TCardEditMode mode, const std::string& cardId) {
  ++EditorRuns;
  const TCardEditorResult result = FormEntries.CardEditor({cardId, mode});
  HideDetailBox();
  return result;
}

// A single selected line wins over the typed key, and an empty key without a selection just closes
// the window. In edit mode a found card opens in the editor and the window stays open; in plan
// mode the choice goes into Result and the window closes.
void TProjectScreen::OKbtnClick(TObject* Sender) {
  Result = TCardPickResult{};
  if (Sender == CancelBtn || Sender == ExitBtn) {
    SetModalResult(mrCancel);
    return;
  }
  Cards.CurrentCardNum = 0;
  std::string key = UpperCaseStr(TrimStr(Project->GetText()));
  Project->SetText(key);
  const int one = SelectedIndex();
  if (one >= 0) {
    const TPickLine& line = LineAt(one);
    if (PickEditMode || PickPlanMode) {
      if (line.RecNum > PickCardCount) {
        // A card another station added after the list was shown: the
        // opener opens it.
        Result = {true, line.RecNum, {}};
        SetModalResult(mrOk);
        return;
      }
      const std::string id = PickLineId(line);
      if (PickEditMode) {
        Cards.CurrentCardNum = line.RecNum;
        (void)GoToProject(TCardEditMode::kEdit, id);
        Cards.CurrentCardNum = 0;
        return;
      }
      Result = {true, line.RecNum, id};
    }
    // In modes other than edit and plan a picked line closes the window with Result still at its
    // defaults.
    SetModalResult(mrOk);
    return;
  }
  if (key.empty()) {
    SetModalResult(mrOk);
    return;
  }
  // The key "S" alone stands for the card ID kept in RecentIds, which plan mode stores below.
  if (key == "S") key = Records.RecentIds.CardId.str();
  const int16_t kind = Cards.CardFileKind;
  // The first search goes forward, and after Page Down in the card editor;
  // after Page Up backward.
  bool forward = true;
  // Each round looks for a card and opens it in the editor. A GoOn other than 0 asks for another
  // round, its sign giving the direction; 0 ends the loop, as does a key that finds no card.
  while (true) {
    int32_t n;
    if (kind == kPhoneBookCards) n = FindCardText(key, Cards.CurrentCardNum, forward ? 1 : -1, true);
    else if (kind == kProjectCards && forward) n = Cards.CurrentCardNum = FindCardIdExact(key);
    else n = FindCardForward(key, Cards.CurrentCardNum, -1, true);
    if (!IsCardNumber(n)) {
      // In plan mode the key alone goes to the plan window, which tells
      // that no project card has it.
      if (PickPlanMode) {
        Result = {true, 0, key.substr(0, 12)};
        break;
      }
      if (PickEditMode) {
        if (kind == kProjectCards) ShowDialog("\"" + key + calvenor::GetText(394), 0, {}, {}, calvenor::GetText(29), 3);
        else ShowDialog(calvenor::GetText(1151) + key + "\".", 0, {}, {}, calvenor::GetText(29), 3);
        return;
      }
      break;
    }
    Cards.CurrentCardNum = n;
    if (PickPlanMode) {
      Result = {true, n, key.substr(0, 12)};
      break;
    }
    if (kind == kPayeeCards || n > PickCardCount) break;
    const TCardEditorResult edited = GoToProject(TCardEditMode::kEdit, {});
    if (edited.GoOn != 0) {
      forward = edited.GoOn > 0;
      ++Cards.CurrentCardNum;
      continue;
    }
    Cards.CurrentCardNum = 0;
    break;
  }
  // Only plan mode closes the window here, whether a card was found or not. In the other modes it
  // stays open for the next key.
  if (PickPlanMode) {
    if (!key.empty()) Records.RecentIds.CardId = key.substr(0, 12);
    SetModalResult(mrOk);
  }
}

// Serves the double-click, Enter, the Edit button and a click on the detail box, and also Delete,
// which sets PickTagRequest first. A tag request returns early, so the selection and the focus
// stay in the list for the next Delete.
void TProjectScreen::EditListDblClick(TObject*) {
  const int one = SelectedIndex();
  if (PickPlanMode && one >= 0) {
    OKbtnClick(OKbtn);
    return;
  }
  if (PickEditMode && one >= 0 && !PickTagRequest) {
    const TPickLine& line = LineAt(one);
    const bool added = line.RecNum > PickCardCount;  // by another station after the list was shown
    Cards.CurrentCardNum = line.RecNum;
    if (added || line.RecNum > 0)
      (void)GoToProject(added ? TCardEditMode::kNew : TCardEditMode::kEdit, added ? std::string() : PickLineId(line));
  } else if (PickTagRequest && one >= 0) {
    const int32_t n = LineAt(one).RecNum;
    if (n >= 1 && n <= PickCardCount) ToggleCardTag(n);
    PickTagRequest = false;
    return;
  }
  // After the editor the list is read again only if its flag was raised. Then the focus goes to
  // Cancel, where KeyDown takes single letters as commands.
  ListProjBtnClick(this);
  for (int i = 0; i < EditList->Count(); ++i) EditList->SetSelected(i, false);
  if (!PickFilterOn) Project->SetText("");
  SetActiveControl(CancelBtn);
}

// The card is read after the locks are taken, so that the record written back is the current one
// with its tag turned round. If a lock, the read or the write fails, the list stays as it was.
void TProjectScreen::ToggleCardTag(int32_t n) {
  ScopedLocks locks;
  if (!locks.Take("PROJ", "PSOT")) return;
  TCardRecord card;
  if (!ReadCardInto(n, card, "OT1").ok()) return;
  card.Tagged = card.Tagged ? 0 : 1;
  if (!Paths.RemoteDir.empty() && !State.InSecondDataDir) {
    card.OfflineChanged = 1;
    card.HomeRecordNum = n;
  }
  const IoStatus st = WriteCardFrom(n, card, "OT3");
  if (!st.ok()) return;
  const int one = SelectedIndex();
  if (one >= 0) {
    TPickLine& line = shown_[size_t(EditList->Items()->ObjectData(one))];
    line.Tagged = card.Tagged != 0;
    EditList->Items()->SetStrings(one, PickLineText(line, SearchByName));
    // shown_ is a copy, so the tag must be set in GhostList as well; otherwise the next typed key
    // would bring the old tag back.
    for (TPickLine& g : GhostList)
      if (g.RecNum == n) g.Tagged = line.Tagged;
  }
}

// Handles the keys of eight controls, with Sender telling which one has the focus. Setting Key to
// 0 keeps the control from acting on the key as well.
void TProjectScreen::KeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  const bool alt = Shift.Contains(ssAlt), ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
  const bool altAlone = alt && !ctrl;
  if (Key == VK_RETURN) {
    Key = 0;
    if (Sender == EditList) EditListDblClick(Sender);
    else if (Sender == QuickLocate && !TrimStr(QuickLocate->GetText()).empty()) QuickLocateListing(QuickLocate->GetText());
    else if (Sender == Project) OKbtnClick(OKbtn);
  } else if (Key == VK_DOWN && Sender == Project && EditList->Count() > 0) {
    SetActiveControl(EditList);
    EditList->SetItemIndex(0);
    EditList->SetSelected(0, true);
    Key = 0;
  } else if ((Key == VK_UP || Key == VK_DOWN) && Sender == EditList) {
    const int index = EditList->ItemIndex();
    HotItemIndex = index;
    // The list has not moved yet when the key goes down, so the row it is about to reach is worked
    // out here: Up on row 0 stays on 0, and Down on the last row stays there. In an empty list the
    // target 0 fails the next test and nothing is shown.
    const int target = std::clamp(index + (Key == VK_DOWN ? 1 : -1), 0, std::max(EditList->Count() - 1, 0));
    if (target < EditList->Count()) {
      HoverRecNum = LineAt(target).RecNum;
      if (HoverRecNum > 0) ShowProjDetail(target * 13 + EditList->Top());
      else HideDetailBox();
    }
  } else if (Key == VK_DELETE && Sender == EditList && !(shift && !ctrl && !alt)) {
    // Delete removes no card: it turns the tag of the selected line round by way of
    // EditListDblClick.
    PickTagRequest = true;
    EditListDblClick(Sender);
    if (Cards.CardFileKind == kPhoneBookCards) {
      CardChanges.PhonePickStale = true;
      CardChanges.PhoneListStale = true;
    }
    Key = 0;
  } else if (Key == VK_DELETE && Sender == Project) {
    // Key is left as it is, so that the box still deletes its character.
    SetFilter(false);
  } else if (Key == VK_ESCAPE) {
    if (Sender == Project) Project->SetText("");
    Result = TCardPickResult{};
    SetModalResult(mrCancel);
    Key = 0;
  } else if (Key == 'L' && altAlone && !AllFieldBtn->Visible() && !State.CompactMode) {
    AllFieldMatchBtnClick(Sender);
    Key = 0;
  } else if (Key == 'L' && !altAlone && !ctrl && Sender != Project && Sender != QuickLocate) {
    // A plain L jumps to the locate box, except from the two text boxes, where it has to remain a
    // letter that can be typed.
    SetActiveControl(QuickLocate);
    Key = 0;
  } else if (platform::IsTypingKey(Key, platform::TTypingKeys::kCharacter) && !altAlone && Sender == Project) {
    SetFilter(false);
  } else if (Sender == CancelBtn && !ctrl && !alt) {
    // The command letters are the first letters of the button captions and so follow the loaded
    // texts. front() needs a character, so these texts must not be empty.
    const auto first = [](int n) { return UpperCaseStr(calvenor::GetText(n)).front(); };
    if (Key == first(261) && !Switches.ReadOnlyUser) makeBtnClick(Sender);
    else if (Key == first(262) && !Switches.ReadOnlyUser && !State.CompactMode) EditBtnClick(Sender);
    else if ((Key == 'R' || Key == first(263)) && !State.CompactMode) MenuSearchClick(Sender);
  }
  // This runs before the key box has its new text, and it disables OK while that box has the
  // focus; ProjectKeyUp enables it again once the text has changed.
  OKbtn->SetEnabled(ActiveControl() == EditList && (!Project->GetText().empty() || SelectedIndex() >= 0));
}

void TProjectScreen::makeBtnClick(TObject*) {
  if (!DataFilesReachable()) return;
  SetFilter(false);
  Cards.CurrentCardNum = std::max(PickCardCount, 0);
  const int32_t before = PickCardCount;
  (void)GoToProject(TCardEditMode::kNew, {});
  File f;
  int64_t size = 0;
  if (f.Open(CardFilePath("DAF"), OpenMode::kRead).ok() && f.Size(size).ok() &&
      size / int64_t(TCardRecord::kSize) - 1 > before) {
    // The count must rise along with the file, or the new card would be taken for one added by
    // another station. With 100 cards before, a file of 102 records gives 101 and the list is
    // rebuilt.
    PickCardCount = int32_t(size / int64_t(TCardRecord::kSize) - 1);
    StaleFlag() = true;
    (void)f.Close();
    ListProjBtnClick(this);
  }
}

// With one line selected this takes the same path as a double-click. Either way the focus ends in
// the key box, ready for the next ID.
void TProjectScreen::EditBtnClick(TObject*) {
  if (!DataFilesReachable()) return;
  if (SelectedIndex() >= 0) {
    EditListDblClick(EditBtn);
    for (int i = 0; i < EditList->Count(); ++i) EditList->SetSelected(i, false);
    if (!PickFilterOn) Project->SetText("");
    SetActiveControl(CancelBtn);
  }
  SetActiveControl(Project);
}

void TProjectScreen::MenuSearchClick(TObject*) {
  if (!DataFilesReachable()) return;
  Records.ProjReportParams.ReportType = Records.ProjReportParams.DefaultType;
  ShowCardReport();
}

void TProjectScreen::QuickLocateListing(const std::string& text) {
  const std::string upper = UpperCaseStr(TrimStr(text));
  Records.WorkstationInfo.SearchText = upper.substr(0, 15);
  TProjReportParams& p = Records.ProjReportParams;
  // p refers to the shared criteria that InitProjReportParams resets, so type and destination are
  // saved first and put back after the run. The other criteria keep their defaults.
  const uint8_t type = p.ReportType, destination = p.Destination;
  InitProjReportParams();
  p.ReportType = crCardList;
  // "oak" becomes "&&OAK". The cut at 25 characters includes the two ampersands and leaves 23 for
  // the text.
  p.Misc[0] = ("&&" + upper).substr(0, 25);
  ShowCardListWindow();
  InitProjReportParams();
  p.Misc[0].clear();
  p.ReportType = type;
  p.Destination = destination;
  SetActiveControl(CancelBtn);
}

void TProjectScreen::ProjectInfoMouseUp(TObject*, TMouseButton, TShiftState, int X, int Y) {
  // A click on the second column's heading puts the other column first. The
  // headings stand over their columns (the ID at column 22 with names first,
  // the name at column 14 with IDs first), in the header's fixed-pitch font.
  const int cw = std::max(ProjectInfo->Canvas()->TextWidth("0"), 1);
  // With characters 7 pixels wide the second heading runs from 149 to 240 when names come first,
  // and from 93 to 240 when IDs do.
  const int from = 2 + (SearchByName ? 21 : 13) * cw, to = 2 + 34 * cw;
  const bool onHeading = Y >= 95 && Y <= 107 && X >= from && X <= to;
  if (!onHeading || !DataFilesReachable()) return;
  SearchByName = !SearchByName;
  FillCardList(!PickFilterOn);
  // FillCardList shows all the lines it read, so the typed key has to be applied again.
  const std::string key = WithoutLeadingAmps(UpperCaseStr(Project->GetText())).substr(0, 12);
  if (!key.empty()) ShowFiltered(FilterPickListByKey(GhostList, key));
  TCanvas* c = ProjectInfo->Canvas();
  // The old heading is erased before the new one is drawn over the same place, with the brush and
  // font FormShow set on this canvas.
  c->FillRect(TRect{0, 80, ProjectInfo->Width(), ProjectInfo->Height()});
  const bool projects = Cards.CardFileKind == kProjectCards;
  c->TextOut(2, 93, calvenor::GetText(SearchByName ? (projects ? 1405 : 1406) : (projects ? 1775 : 1776)));
}

void TProjectScreen::EditListMouseDown(TObject*, TMouseButton Button, TShiftState, int, int Y) {
  if (!DataFilesReachable() || Button != mbLeft) return;
  MouseY = Y;
  if (EditList->Count() == 0) {
    AllFieldMatchBtnClick(EditList);
    return;
  }
  // Y counts from the top of the list, so the first visible row is added: with row 5 on top, Y =
  // 30 gives 5 + 30 / 13 = 7. A click below the last line falls outside the count and is ignored.
  const int row = EditList->TopIndex() + Y / std::max(EditList->ItemHeight(), 1);
  if (row < 0 || row >= EditList->Count()) return;
  HoverRecNum = LineAt(row).RecNum;
  if (HoverRecNum > 0) ShowProjDetail((row - EditList->TopIndex()) * 13 + EditList->Top());
}

void TProjectScreen::EditListMouseMove(TObject*, TShiftState, int, int Y) {
  // A movement of one pixel between two events is tolerated, so that a slight tremor of the hand
  // does not hide the box. A negative MouseY skips the test.
  if (MouseY >= 0 && std::abs(Y - MouseY) > 1) HideDetailBox();
  MouseY = Y;
}

void TProjectScreen::EditListDrawItem(TWinControl*, int Index, const TRect& Rect, TOwnerDrawState DrawState) {
  TCanvas* c = EditList->Canvas();
  c->FillRect(Rect);
  const std::string line = EditList->Items()->Strings(Index);
  const char letter = LineAt(Index).ColorLetter;
  // Only the letters A to P have a colour of their own; a blank or any other letter is drawn in
  // black.
  c->Font()->SetColor(letter >= 'A' && letter <= 'P' ? LetterColor(letter, clBlack) : clBlack);
  if (DrawState.Contains(odSelected) && Index != HotItemIndex) c->Font()->SetColor(clHighlightText);
  c->TextOut(Rect.Left + 2, Rect.Top, line.substr(0, 40));
  if (DrawState.Contains(odFocused) && DrawState.Contains(odSelected)) c->DrawFocusRect(Rect);
}

void TProjectScreen::HideDetailBox() {
  // No row has this number, so the selected line is drawn in the highlight text colour again.
  HotItemIndex = -99;
  ProjDetailBox->Hide();
}

// The callers set HoverRecNum first. The card is read from the file, so the box shows its current
// content rather than that of the list line. A failed read or a card with nothing to show hides
// the box.
void TProjectScreen::ShowProjDetail(int y) {
  TCardRecord c;
  if (!ReadCardInto(HoverRecNum, c, "PrED1").ok()) return HideDetailBox();
  std::vector<std::string> lines;
  auto add = [&](const std::string& text) {
    if (!TrimStr(text).empty()) lines.push_back(text);
  };
  add(TrimStr(c.Name.str() + " " + c.FirstName.str()));
  add(c.CaseName.str());
  add(c.Company.str());
  add(c.Address1.str());
  add(c.Address2.str());
  add(TrimStr(c.Address3.str() + " " + c.Zip.str()));
  add(c.Phone.str());
  for (size_t i = 0; i < 8; ++i) add(c.Misc[i].str() + c.MiscTail[i].str());
  if (lines.empty()) return HideDetailBox();
  ProjDetail->Lines()->Clear();
  for (const std::string& l : lines) ProjDetail->Lines()->Add(l);
  ProjDetailBox->SetCaption(c.CardId.str() + calvenor::GetText(1917));
  // The box lies over the name column, so that the lines' ID and tag
  // columns stay in sight (names first: columns 1-21; IDs first: 14-34).
  const int charWidth = std::max(EditList->Canvas()->TextWidth("0"), 1);
  const int nameLeft = SearchByName ? 0 : 2 + 13 * charWidth;  // the lines are drawn 2 pixels in
  // With characters 7 pixels wide the width is at most 21 * 7 = 147, which is below 226 and so
  // selects the smaller font further down.
  const int w = std::min({EditList->Width() - 40, 226, 21 * charWidth});
  const int h = std::min(EditList->Height() - 2, int(lines.size()) * 14 + 26);
  // Keeps the box inside the list: with the list at 111, 249 high, and a box of 96, the top is at
  // most 264. The inner max keeps the upper bound from falling below the lower one, which clamp
  // requires.
  const int top = std::clamp(y, EditList->Top(), std::max(EditList->Top(), EditList->Top() + EditList->Height() - h));
  ProjDetailBox->SetBounds(EditList->Left() + nameLeft, top, w, h);
  ProjDetail->SetBounds(3, 16, w - 7, h - 20);
  ProjDetail->SetColor(PersonalConfig.DailyDetailColor);
  ProjDetail->Font()->SetColor(EventColor(Records.EventRec));
  if (w < 226) {
    ProjDetail->Font()->SetName("arial");
    ProjDetail->Font()->SetSize(7);
  }
  ProjDetailBox->Show();
}

void TProjectScreen::Timer1Timer(TObject*) {
  if (!Visible() || State.CompactMode) return;
  TPlaceKeeper place(PersonalConfig.CardPickWindow, kHeightTopLeft);
  // The timer looks at the window once a second, so an unchanged place must return here, or the
  // configuration would be written at each tick.
  if (Width() == kPickWidth && place.Height() == Height() && place.Top() == Top() && place.Left() == Left()) return;
  SetBounds(Left(), Top(), kPickWidth, Height());
  place.Keep({Left(), Top(), 0, Height()});
  EditList->SetBounds(0, 111, ClientWidth(), std::max(ClientHeight() - 111 - 60, 60));
  (void)WritePersonalConfig();
}

void TProjectScreen::FormClose(TObject*, TCloseAction&) {
  // A filtered list must not be reused at the next opening, which starts with an empty key, so it
  // is marked for a new reading.
  if (PickFilterOn) StaleFlag() = true;
  HotItemIndex = -1;
  Timer1->SetEnabled(false);
}

// Keeps one window for all calls and makes another only when the old one no longer exists. The
// same window serves every kind of card file, which is why all three flags are raised together.
TProjectScreen* CardPickList() {
  static TProjectScreen* screen = nullptr;
  if (screen == nullptr || !FormAlive(screen)) {
    screen = CreateForm<TProjectScreen>(nullptr);
    // A new window has no list yet: its first showing builds it.
    CardChanges.ProjectPickStale = CardChanges.PhonePickStale = CardChanges.PayeePickStale = true;
  }
  return screen;
}

TCardPickResult TCardPick(const TCardPickRequest& request) {
  TProjectScreen* screen = CardPickList();
  // The request has to be stored before ShowModal, because FormShow takes the mode from it.
  // FormShow also resets Result, so a choice from an earlier call cannot come back.
  screen->Request = request;
  screen->ShowModal();
  return screen->Result;
}

}  // namespace calvenor
