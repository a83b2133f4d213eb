#pragma once
// The card editor: shows and edits one card of any of the three card files
// (projects, phone book, payees) in the shared buffer Records.CardRec.
//
// The opener sets Cards.CardFileKind and Cards.CurrentCardNum, runs the
// editor modally with its request (RunCardEditor: edit that card, make a new
// one, or find the card with the request's key first) and reads back its
// result (go on to the next or previous card), Cards.CurrentCardNum (the
// card written, -1 for a new card given up) and FieldEdited.
//
// While a card is open the editor holds the lock named after its key (the
// first 8 non-blank characters; purpose "PBFmSH !!"), so that a second
// station cannot open the same card. Cards are written under the lock
// "PROJ"; a new card's number and the uniqueness of its ID are settled
// under that lock, so two stations adding cards at once never write the same
// record or the same ID.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/cards.h"
#include "core/entries.h"
#include "core/locks.h"
#include "platform/buttons.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/image.h"
#include "platform/maskedit.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Plain routines of the editor

// The unpaid part of the newest bill of `card` whose period ended on or
// before today - days; an empty bill entry always qualifies; a result not
// above 0 gives 0.
double AmountBefore(const TCardRecord& card, int32_t today, int32_t days);
// The same for Records.CardRec and State.Today.
double AmountBefore(int32_t days);

// The e-mail text marked in a note: Pos is the 1-based place of the marker
// (0 when absent), Len the characters from Pos + 7 up to the next double
// quote (-1 without one; a text longer than 1950 counts as 0).
struct TEmailMark {
  int Pos = 0;
  int Len = 0;
};
TEmailMark FindEmailMark(std::string_view note, std::string_view marker);

// The editor lock of a card key: the first 8 non-blank characters. A key
// that holds other characters than letters, digits, '_' and '-' gives "K"
// and the hexadecimal codes of those 8 characters, so that every key has a
// lock name of its own that stays inside the data directory.
std::string EditorLockName(std::string_view key);

// The note file of a card of `kind` (empty when the name has no safe
// character): <noteDir>/<name>.<DAN|DAW|DAX or ext>.
std::string CardNotePath(std::string_view noteDir, std::string_view noteFile, std::string_view ext);

// The record number of the card of the bound set whose key is `id` (read
// from the .DAI in one piece), 0 when none has it. An index that cannot be
// read counts as holding no card; `status` gets the failure (a set without
// an index yet is no failure).
int32_t FindCardKey(std::string_view id, platform::IoStatus* status = nullptr);

// The number of records of the bound set's .DAF (record 0 included); 1 for
// a set that has no file yet.
[[nodiscard]] platform::IoStatus CardRecordCount(int32_t& count);

enum class CardWrite {
  kWritten,
  kLockBusy,          // "PROJ" stayed with another station
  kDuplicateId,       // a new card's ID was taken meanwhile by another station
  kSecondDirRefused,  // an existing project edited in the main directory while a second one is set
  kWriteFailed,       // the files could not be written (reported by the card routines)
};

// Writes `card` as record `n` of the bound set, or appends it when `isNew`,
// under the lock "PROJ". The append position and, for a new card with an
// ID, the uniqueness of the ID are settled after the lock is had. `n`
// becomes the record written. `savedHome` is the card's HomeRecordNum as
// opened.
// With `idChanged` (an existing card saved under a new ID) the new ID is
// checked the same way. A new card is written as PrepareCardForWrite marks a
// new card.
CardWrite WriteCardUnderLock(TCardRecord& card, int32_t& n, bool isNew, int32_t savedHome, bool idChanged = false);

// Copies `card` into the other card file: a project into the phone book, a
// phone-book card back into the projects. The card with the same key there is
// overwritten; without one the card is appended. Under the lock "PROJ",
// which settles the record number and the key lookup. `written` gets the
// record written. The current card set is restored.
// `newCard`: the card is one the editor has just made (PrepareCardForWrite).
CardWrite CopyCardToOtherFile(TCardRecord card, int16_t kind, int32_t& written, bool newCard = false);

// Whether a text is a whole number ("12", "-3", "+4"): the whole-number
// boxes (rate level, bill and retainer intervals) refuse "1.5".
bool IsWholeNumberText(std::string_view text);

// The change signals of a save (the lists that show cards read them again).
// Sets the flags of Cards by kind; a new project tells the other stations.
void RaiseCardChangeSignals(int16_t kind, bool isNew);

// ---------------------------------------------------------------------------
// The editor

class TBigProjectRecord : public platform::TForm {
 public:
  explicit TBigProjectRecord(platform::TComponent* AOwner);

  // Data boxes.
  platform::TMaskEdit *ClientNumber, *ClientMasterNumber, *ClientName, *clientFirstName, *ClientFirmName;
  platform::TMaskEdit *ClientAdd1, *ClientAdd2, *ClientAdd3, *ClientZip, *ClientPhone, *ClientCellPhone;
  platform::TMaskEdit *ClientFax, *ClientCaseName, *ClientEmail, *ClientSalute;
  std::array<platform::TMaskEdit*, 8> ClientMisc{};
  platform::TMaskEdit *ClientRespEmp, *ClientOrigEmp, *ClientBillFormat, *clientInvFormat, *ClientBillInterval;
  platform::TMaskEdit *ClientInterest, *ClientChargeRateLevel, *ClientFlatRate, *ChrgTimeIntvl1, *ChrgTimeIntvl2;
  platform::TMaskEdit *ClientMaxRate, *ClientFixFee, *ClientTotCap, *ClientCntngnt, *ClientExtra, *ClientRetainer;
  platform::TMaskEdit *ClientRetainerIntvl, *ClientRetainerLimit, *ClientTrustNumber, *clientMatter;
  platform::TMaskEdit *ClientNextAppt, *ClientDateOpened, *ClientBalance, *ClientLastPayDate, *ClientLastBillDate;
  std::array<platform::TMaskEdit*, 4> ClientBal{};
  platform::TMaskEdit* MaxFeeMinusChrgToDate;
  platform::TCheckBox *DeleteBtn, *ClientCaseClose, *ClientDsbrsChrg, *PrivateBtn;
  platform::TMemo* Note;
  platform::TGroupBox* EmpBox;

  // Labels.
  platform::TLabel *NumberLbl, *MasterNumberLbl, *NameLbl, *FirmNameLbl, *AddressLbl, *CityStateLbl, *PhoneLbl;
  platform::TLabel *CaseNameLbl, *emailLbl, *SaluteLbl, *RespEmpLbl, *OrigEmpLbl;
  std::array<platform::TLabel*, 8> MiscLbl{};
  platform::TLabel *BillFormatLbl, *InvFormatLbl, *BillIntervalLbl, *InterestLbl, *ChargeRateLevelLbl, *FlatRateLbl;
  platform::TLabel *ChrgTimeIntvlLbl, *MaxRateLbl, *FixFeeLbl, *TotCapLbl, *CntngntLbl, *extraLbl, *RetainerLbl;
  platform::TLabel *RetainerIntvlLbl, *RetainerLimitLbl, *TrustNumberLbl, *NextApptLbl, *DateOpenedLbl, *MatterLbl;
  platform::TLabel *BalanceLbl, *LastPayDateLbl, *LastBillDateLbl, *MaxFeeMinusChrgToDateLbl;
  std::array<platform::TLabel*, 4> BalLbl{};

  // Buttons, pictures and menus.
  platform::TButton *OKbtn, *CancelBtn, *PlanBtn, *NoteBtn;
  platform::TSpeedButton *emailBtn, *dialBtn, *MemoUpBtn, *MemoDnBtn;
  platform::TImage *Image1, *Image2;
  platform::TMainMenu* MenuBar;
  platform::TMenuItem *ProjPrint, *ProjPrintScreen, *ProjEdit, *ProjEditFind, *ProjEditCut, *ProjEditCopy;
  platform::TMenuItem *ProjEditPaste, *ProjCalendar, *ProjLog, *MenuDuplicate, *DuplicateToPhonebook, *ProjHelp;

  // Opening and closing.
  void FormShow(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void RetainerOrMaxFee();
  void ShowEmailBtn();

  // Field checks, OK and Cancel.
  void Enter(platform::TObject* Sender);
  void Exit(platform::TObject* Sender);
  void ClientNumberExit(platform::TObject* Sender);
  bool EmpCorrect(std::string_view initials);
  void OKbtnClick(platform::TObject* Sender);
  void WriteProject(int32_t n);
  void CopyToPhoneBook();

  // The copy file.
  void ProjectToText();
  void TextToProject();
  void CopyProject();

  // Keys, menus, buttons and the note.
  void FormKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void NoteBtnClick(platform::TObject* Sender);
  void MemoUpDnBtnClick(platform::TObject* Sender);
  void SetMemoButtons();
  // A check box clicked marks the card edited; the control's own Click
  // (what a user's click does) stays reachable beside it.
  using platform::TForm::Click;
  void Click(platform::TObject* Sender);
  void DuplicateToPhonebookClick(platform::TObject* Sender);
  void ProjEditCopyClick(platform::TObject* Sender);
  void ProjEditPasteClick(platform::TObject* Sender);
  void ProjHelpClick(platform::TObject* Sender);
  void emailBtnClick(platform::TObject* Sender);
  void ClientPhoneDblClick(platform::TObject* Sender);
  void ClearBillingHistory();
  void PrintClick(platform::TObject* Sender);
  void ProjEditFindClick(platform::TObject* Sender);
  void ProjTransClick(platform::TObject* Sender);
  void PlanBtnClick(platform::TObject* Sender);
  void NoteDblClick(platform::TObject* Sender);
  void ColorLetterClick();
  void CalculatorKey(platform::TObject* Sender);
  // Ctrl+L: the card's address as a label on the line printer.
  void PrintAddressLabel();

  // Editor state.
  // The card is a new one (the request's mode, or a key that no card has),
  // set as the editor opens: the checks, the save and the card write go by it.
  bool NewCard = false;
  std::string NoteFileExt;
  bool CompactCardLayout = false;
  std::string OpenedCardKey;
  std::string OpenedPlanName;
  int32_t SavedHomeRecNum = 0;
  // The card file as the card was read from it: a compacted or restored
  // file put in its place by file maintenance renumbers the cards, and the
  // card is then not saved to the number it was read from.
  platform::FileId LoadedCardFileId;
  uint8_t OpenedTagged = 0, OpenedClosed = 0;
  char OpenedColorLetter = 0;
  std::string OpenedNameKey;  // Name and FirstName as opened, upper case
  char CardColorLetter = 0;
  std::string PastedNoteExt;
  bool PhoneBookCopyOn = false;
  bool CardSaved = false;
  bool CardEdited = false;
  bool FieldEdited = false;  // the focused box was typed in since it was entered
  bool EditorShown = false;
  bool NoteFileNamed = false;
  bool MasterCopyMode = false;
  bool LockRefused = false;  // the editor lock stayed with another station: nothing opened
  TEmailMark EmailMark;
  // What the opener asked for (the key of the card to find is also the id a
  // new card starts with), set before the editor is shown.
  TCardEditorRequest Request;
  TCardEditorResult Result;  // the answer to the opener

 private:
  platform::TMaskEdit* Box(const char* name, int x, int y, int w, int h, int len, platform::TWinControl* parent = nullptr);
  platform::TLabel* Lbl(const char* name, int x, int y, const char* design = "");
  void ApplyKindLayout();
  void ApplyCompactLayout();
  void ShowCardFields();
  void LoadNote();
  void SaveNote(std::string_view location);
  void CollectFields();
  void ShowMessage(const std::string& text, int kind = 0);
  bool CheckNumberBox(platform::TMaskEdit* box, bool money);
  void EmptyBoxes(std::initializer_list<platform::TMaskEdit*> boxes);
  void EnableAll(std::initializer_list<platform::TControl*> controls, bool on);
  void Back(platform::TWinControl* box);
  void MasterCheck();
  void MiscCodes();
  bool PrivateRule() const;
  void SetFormColor();
  void Finish();
  std::vector<platform::TMaskEdit*> DataBoxes() const;

  void MoveEntriesToNewId(const std::string& oldId, const std::string& newId);

  std::string lockName_;
  // The data and note directories as the editor opened.
  std::string dataDir_;
  std::string noteDir_;
  bool idChange_ = false;
  // The text of the box entered last, as it was on entry: Esc gives it back,
  // and the exit checks of the date opened, the format boxes and the master
  // number compare with it.
  std::string entryText_;
  // The box entered last: the keyboard goes back there when Esc closes the
  // note pane.
  platform::TWinControl* enteredBox_ = nullptr;
  int undoStart_ = 0;    // one step of undo in the note: where,
  int undoLength_ = 0;   // and how much was pasted (above 0) or cut (below 0)
  std::unique_ptr<ScopedLocks> editorLock_;
  platform::TWinControl* backTo_ = nullptr;
};

// Runs the editor modally for the card the opener chose (the entry
// FormEntries.CardEditor).
TCardEditorResult RunCardEditor(const TCardEditorRequest& request);

}  // namespace calvenor
