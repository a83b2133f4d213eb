/*
 * Edits one card of the project, phone book or payee file in a modal form and writes it back under
 * locks. FormShow loads the card into the shared Records.CardRec and fills the boxes; leaving a
 * box checks it and clears billing terms that exclude each other; OK gathers the boxes into the
 * record and hands it to WriteProject. The free routines at the top find keys and places in the
 * card files and decide whether a write may go ahead. Copying, pasting and taking over a master
 * project's terms share one route through the copy file. State read at opening, such as the ID,
 * the card file's identity and the tag marks, is compared again at the save.
 */
#include "cards/cardedit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "cards/cardcopy.h"
#include "cards/projrekey.h"
#include "core/calfiles.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/desk.h"
#include "core/kinds.h"
#include "core/pwdlg.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/linktext.h"
#include "core/paths.h"
#include "core/recordopen.h"
#include "core/shared.h"
#include "events/moves.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "core/usehtmlhelp.h"
#include "events/eventtypes.h"
#include "events/planwindow.h"
#include "events/schdedit.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/formparts.h"
#include "platform/keys.h"
#include "reports/projsched.h"

namespace calvenor {

using platform::IoStatus;

// ---------------------------------------------------------------------------
// Plain routines

double AmountBefore(const TCardRecord& card, int32_t today, int32_t days) {
  // Scans from slot 11 down to 0, so the lowest slot that is old enough wins; the result is one
  // slot's amount, not a sum. With today 1000 and days 30 the limit is 970: period ends 990, 960
  // and 930 in slots 0 to 2 give slot 1. A cleared slot has period end 0 and so passes the test
  // too, with whatever unpaid amount it holds. A negative result is returned as 0.
  double result = 0;
  for (int i = 11; i >= 0; --i)
    if (card.BillPeriodEnds[size_t(i)] <= today - days) result = card.BillUnpaid[size_t(i)].value();
  return result > 0 ? result : 0;
}

double AmountBefore(int32_t days) { return AmountBefore(Records.CardRec, State.Today, days); }

// The address is taken to start seven characters after the start of the marker, whatever the
// marker's length, and to run to the next double quote. A marker at offset 10 gives Pos 11
// (counted from 1), the address starts at offset 17, and a quote at offset 37 gives Len 20. Len is
// -1 when the closing quote is missing and 0 when the text is longer than 1950. emailBtnClick
// repeats the same offset of 7, so the two must change together.
TEmailMark FindEmailMark(std::string_view note, std::string_view marker) {
  TEmailMark m;
  if (marker.empty()) return m;
  const size_t at = note.find(marker);
  if (at == std::string_view::npos) return m;
  m.Pos = int(at) + 1;
  const size_t from = at + 7;
  // substr throws when its start lies beyond the end, so a note that stops within the seven
  // characters is answered before it is called.
  if (from > note.size()) {
    m.Len = -1;
    return m;
  }
  const std::string_view rest = note.substr(from, 9999);
  const size_t quote = rest.find('"');
  m.Len = quote == std::string_view::npos ? -1 : int(quote);
  if (m.Len > 1950) m.Len = 0;
  return m;
}

// The lock name is the first eight characters of the key that are not blanks, so keys that agree
// in those share one lock: "SMITH 001A" and "SMITH001B" both give "SMITH001". A name unfit for a
// file is spelled as K and two hex digits a character, for example "A/B" becomes "K412F42". An
// empty key gives an empty name, and FormShow then takes no lock.
std::string EditorLockName(std::string_view key) {
  std::string name;
  for (char c : key)
    if (c != ' ' && name.size() < 8) name += c;
  if (name.empty() || platform::IsSafeNamePart(name)) return name;
  std::string hex = "K";
  char buf[3];
  // The unsigned type matters: a negative char would print as more than two hex digits and be cut
  // off by the three-byte buffer.
  for (unsigned char c : name) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    hex += buf;
  }
  return hex;
}

// Returns an empty path when nothing of the name is left after trimming and keeping its safe
// characters; the callers in the form take that as "no note file".
std::string CardNotePath(std::string_view noteDir, std::string_view noteFile, std::string_view ext) {
  const std::string name = platform::SafeNamePart(TrimStr(std::string(noteFile)));
  if (name.empty()) return {};
  return platform::JoinPath(noteDir, name + "." + std::string(ext));
}

// Reads the whole index and returns the number of the first entry with this ID, or 0 when there is
// none. Entry 0 is skipped, which is why 0 is free to mean "not found". The comparison is exact,
// so callers pass upper case. A missing index counts as success with no cards; any other read
// failure also returns 0 and can be told apart only through `status`, which a caller that is about
// to write must look at.
int32_t FindCardKey(std::string_view id, platform::IoStatus* status) {
  std::string bytes;
  if (const IoStatus read = platform::ReadWholeFile(CardFilePath("DAI"), bytes); !read.ok()) {
    if (status != nullptr) *status = read.code == platform::kIoFileNotFound ? IoStatus::Ok() : read;
    return 0;
  }
  if (status != nullptr) *status = IoStatus::Ok();
  const size_t count = bytes.size() / TCardIndexEntry::kSize;
  for (size_t n = 1; n < count; ++n) {
    const char* e = bytes.data() + n * TCardIndexEntry::kSize;
    // An entry starts with a length byte followed by the text. The length is held to 12 so that a
    // damaged byte cannot carry the comparison past the ID.
    const size_t len = std::min<size_t>(uint8_t(e[0]), 12);
    if (std::string_view(e + 1, len) == id) return int32_t(n);
  }
  return 0;
}

IoStatus CardRecordCount(int32_t& count) {
  int64_t size = 0;
  const IoStatus st = MeasureFile(CardFilePath("DAF"), size);
  if (!st.ok()) return st;
  // The count includes record 0, which holds no card, so it is also the number of the next new
  // card. A 10240-byte file of 2048-byte records gives 5: records 0 to 4 exist and the next card
  // is 5. An empty file gives 1, which keeps a new card off record 0.
  count = std::max<int32_t>(1, int32_t(size / int64_t(TCardRecord::kSize)));
  return IoStatus::Ok();
}

namespace {

// The place of a new card: after the last card. A card file longer than its
// index ends with a card whose append could not be finished (its index not
// written, and the card not taken back, the disk full or the drive gone);
// when that card is this very one, its place is written again rather than
// the card stored twice.
IoStatus NewCardPlace(const TCardRecord& card, int32_t& n) {
  int32_t count = 0;
  IoStatus st = CardRecordCount(count);
  if (!st.ok()) return st;
  n = count;
  int64_t indexSize = 0;
  st = MeasureFile(CardFilePath("DAI"), indexSize);
  if (!st.ok()) return st;
  // With 6 records in the card file and 5 entries in the index, card 5 has no entry; if it carries
  // this card's ID, it is the place to write. A count of 1 means there is no last card, and an
  // empty ID could match an unrelated card without one. When the last card cannot be read, the
  // place stays after it.
  if (count > 1 && !card.CardId.view().empty() && indexSize / int64_t(TCardIndexEntry::kSize) < count) {
    TCardRecord last;
    if (ReadCardInto(count - 1, last, "PBWP3").ok() && last.CardId.view() == card.CardId.view()) n = count - 1;
  }
  return IoStatus::Ok();
}

// True when card `n` is `card` as a save of it would write it: a save of a
// new card that failed after the card and its index entry were written (its
// name could not be) finds its own card there, and finishes it in place.
bool StoredAlready(const TCardRecord& card, int32_t n) {
  // Compares encoded bytes, so each stored field counts. The rounding is done on a copy, which
  // leaves the caller's card as it was. The home number and the offline mark are taken from the
  // stored card, as they may differ without the card being another one. A card that cannot be read
  // is treated as not this one, which leads to the duplicate answer.
  TCardRecord stored, mine = card;
  if (!ReadCardInto(n, stored, "PBWP4").ok()) return false;
  RoundCardAmounts(mine);
  mine.HomeRecordNum = stored.HomeRecordNum;
  mine.OfflineChanged = stored.OfflineChanged;
  return EncodeRecord(mine) == EncodeRecord(stored);
}

}  // namespace

// Goes in a fixed order: lock, ID check, place of a new card, write. `n` is the card's number on
// entry for an edit and is set here for a new card; the caller may use it only after kWritten. The
// lock object lives until the return, so no other holder of the lock can change the index between
// the check and the write. Failures of reading are reported here, while the other refusals are
// left to the caller to word.
CardWrite WriteCardUnderLock(TCardRecord& card, int32_t& n, bool isNew, int32_t savedHome, bool idChanged) {
  ScopedLocks locks;
  // A lock file that could not be written was reported with its cause: the
  // card was not written, and no station holds it.
  IoStatus lockFailure;
  if (!locks.Take("PROJ", "PBWP", lockFailure)) return lockFailure.ok() ? CardWrite::kLockBusy : CardWrite::kWriteFailed;
  // Settled under the lock: another station may have added a card, or taken
  // this ID, since the editor opened.
  // An index or card file that cannot be read is named: the ID cannot be
  // checked, nor the place of a new card found.
  bool append = isNew;
  if ((isNew || idChanged) && !card.CardId.view().empty()) {
    IoStatus read;
    const int32_t holder = FindCardKey(card.CardId.view(), &read);
    if (!read.ok()) {
      ReportIOError(read, "RClR-PBWP1");
      return CardWrite::kWriteFailed;
    }
    // In an edit the ID may be held by the card itself: card 7 finding its ID at 7 goes on,
    // finding it at 4 is a duplicate. For a new card any holder is a duplicate, unless it is the
    // same card left by an earlier save that broke off; then that place is used and nothing is
    // appended.
    if (holder != 0 && (isNew || holder != n)) {
      if (!(isNew && StoredAlready(card, holder))) return CardWrite::kDuplicateId;
      n = holder;
      append = false;
    }
  }
  if (append) {
    if (const IoStatus placed = NewCardPlace(card, n); !placed.ok()) {
      ReportIOError(placed, "RClR-PBWP2");
      return CardWrite::kWriteFailed;
    }
  }
  const bool remote = !Paths.RemoteDir.view().empty();
  // With a remote directory set and the program not in the second data directory, an existing
  // project card may be written only if it is already marked as changed offline. New cards and the
  // other card kinds pass.
  if (!remote || State.InSecondDataDir || isNew || card.OfflineChanged != 0 || Cards.CardFileKind != kProjectCards) {
    // The home number equals the card's own number when it is written without a remote directory
    // or in the second one; otherwise the number the card had at opening is kept.
    card.HomeRecordNum = (!remote || State.InSecondDataDir) ? n : savedHome;
    if (!WriteCardFrom(n, card, "WP1", isNew).ok()) return CardWrite::kWriteFailed;
    return CardWrite::kWritten;
  }
  return CardWrite::kSecondDirRefused;
}

// Writes the card into the opposite file: project cards go to the phone book, any other kind goes
// to the project cards. The card comes by value, so the home number set here does not reach the
// editor's record. The two ScopedRestore objects bring back the caller's card kind and bound set
// on each way out, failures included. `written` is set only on success.
CardWrite CopyCardToOtherFile(TCardRecord card, int16_t kind, int32_t& written, bool newCard) {
  ScopedRestore keepKind(Cards.CardFileKind);
  ScopedRestore keepSet(Cards.BoundSet);
  if (kind == kProjectCards) UsePhoneBookCards();
  else UseProjectCards();
  // Sets the kind to the caller's again, whatever the switch of the card set left in it.
  Cards.CardFileKind = kind;
  ScopedLocks locks;
  if (!locks.Take("PROJ", "PBCTP")) return CardWrite::kLockBusy;
  IoStatus read;
  // A card with the same ID in the other file is overwritten; without one the copy goes to a new
  // place. The status is checked before the 0 is believed, as an unreadable index would otherwise
  // look like a missing card and lead to a second copy.
  int32_t at = FindCardKey(card.CardId.view(), &read);
  if (read.ok() && at == 0) read = NewCardPlace(card, at);
  if (!read.ok()) {
    ReportIOError(read, "RClR-CTPhone");
    return CardWrite::kWriteFailed;
  }
  card.HomeRecordNum = at;
  if (!WriteCardFrom(at, card, "CTPhone", newCard).ok()) return CardWrite::kWriteFailed;
  written = at;
  return CardWrite::kWritten;
}

// Accepts an optional sign and one to nine digits. Nine digits reach 999,999,999 at most, which
// fits 32 bits, so the later atoi cannot overflow. Empty text, a lone sign, inner blanks and
// decimals are refused; callers trim first and decide for themselves what an empty box means.
bool IsWholeNumberText(std::string_view text) {
  size_t i = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
  if (i >= text.size() || text.size() - i > 9) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Marks the lists that have to be read again. While NoPhoneBookLink is set, a change to a project
// or a phone book card marks the lists of both; otherwise each kind marks its own. Payee changes
// touch the payee list alone. A new project also starts the project poll, an edited one does not.
void RaiseCardChangeSignals(int16_t kind, bool isNew) {
  auto projects = [isNew] {
    CardChanges.ProjectCardsChanged = CardChanges.ProjectListStale = CardChanges.ProjectPickStale = true;
    CardChanges.HuntProjectListStale = CardChanges.ReportCardListStale = CardChanges.EmpPrjListStale = true;
    EditorOpener.ProjectListStale = true;
    if (isNew) SetProjectPoll();
  };
  if (kind == kProjectCards) {
    projects();
    if (State.NoPhoneBookLink) CardChanges.PhonePickStale = CardChanges.PhoneListStale = true;
  } else if (kind == kPhoneBookCards) {
    CardChanges.PhonePickStale = CardChanges.PhoneListStale = true;
    if (State.NoPhoneBookLink) projects();
  } else {
    CardChanges.PayeePickStale = true;
  }
}

// ---------------------------------------------------------------------------
// The form

using namespace platform;

namespace {

std::string DateOrBlank(int32_t day) { return day == 0 ? std::string() : FormatDate(day, false, false); }
std::string Trimmed(const TMaskEdit* e) { return TrimStr(e->GetText()); }
std::string NoBlanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}
std::string FindDataFile(std::string_view dataDir, std::string_view name) {
  return ResolveDataPath(platform::JoinPath(dataDir, name));
}

}  // namespace

// A length of 0 sets no limit on the typed text. The font follows the height: 10 for boxes up to
// 21 high, 12 for taller ones. Without a parent the box lies on the form itself; the form is
// passed as owner either way.
TMaskEdit* TBigProjectRecord::Box(const char* name, int x, int y, int w, int h, int len, TWinControl* parent) {
  auto* e = NewControl<TMaskEdit>(this, parent != nullptr ? parent : this, name, x, y, w, h);
  if (len > 0) e->SetMaxLength(len);
  e->Font()->SetHeight(h <= 21 ? 10 : 12);
  return e;
}

// The text given here is a starting value that FormShow mostly replaces with texts of the user's
// language. "RE:" and "MaxRate" are not replaced there, so those two stay as written in the
// constructor.
TLabel* TBigProjectRecord::Lbl(const char* name, int x, int y, const char* design) {
  auto* l = NewControl<TLabel>(this, this, name);
  l->SetLeft(x);
  l->SetTop(y);
  l->SetText(design);
  return l;
}

// Builds the controls at their design places and connects the handlers, without reading a card or
// the configuration. FormShow must run before the form is of use: it sets the captions, the layout
// for the card kind and the contents.
TBigProjectRecord::TBigProjectRecord(TComponent* AOwner) : TForm(AOwner) {
  SetName("BigProjectRecord");
  SetBorderStyle(bsSingle);
  SetClientWidth(632);
  SetClientHeight(415);
  Font()->SetName("Arial");
  Font()->SetHeight(13);

  MenuBar = new TMainMenu(this);
  ProjPrint = NewMenuItem(this, MenuBar->Items(), "ProjPrint");
  ProjPrintScreen = NewMenuItem(this, ProjPrint, "ProjPrintScreen");
  ProjEdit = NewMenuItem(this, MenuBar->Items(), "ProjEdit");
  ProjEditFind = NewMenuItem(this, ProjEdit, "ProjEditFind");
  ProjEditCut = NewMenuItem(this, ProjEdit, "ProjEditCut");
  ProjEditCopy = NewMenuItem(this, ProjEdit, "ProjEditCopy");
  ProjEditPaste = NewMenuItem(this, ProjEdit, "ProjEditPaste");
  ProjCalendar = NewMenuItem(this, MenuBar->Items(), "ProjCalendar");
  ProjLog = NewMenuItem(this, MenuBar->Items(), "ProjLog");
  MenuDuplicate = NewMenuItem(this, MenuBar->Items(), "MenuDuplicate");
  DuplicateToPhonebook = NewMenuItem(this, MenuDuplicate, "DuplicateToPhonebook");
  ProjHelp = NewMenuItem(this, MenuBar->Items(), "ProjHelp");
  ProjHelp->SetShortCut(ShortCut(VK_F1, {}));
  SetMenu(MenuBar);

  Image1 = new TImage(this);
  Image1->SetName("Image1");
  Image1->SetParent(this);
  Image1->SetBounds(2, 294, 625, 69);
  Image2 = new TImage(this);
  Image2->SetName("Image2");
  Image2->SetParent(this);
  Image2->SetBounds(426, 34, 201, 151);

  ClientNumber = Box("ClientNumber", 100, 8, 107, 23, 12);
  ClientMasterNumber = Box("ClientMasterNumber", 334, 8, 89, 23, 12);
  ClientName = Box("ClientName", 100, 36, 141, 23, 30);
  clientFirstName = Box("clientFirstName", 240, 36, 93, 23, 20);
  ClientFirmName = Box("ClientFirmName", 100, 56, 233, 23, 50);
  ClientAdd1 = Box("ClientAdd1", 100, 76, 233, 23, 30);
  ClientAdd2 = Box("ClientAdd2", 100, 96, 233, 23, 30);
  ClientAdd3 = Box("ClientAdd3", 100, 116, 159, 23, 30);
  ClientZip = Box("ClientZip", 258, 116, 75, 23, 12);
  ClientPhone = Box("ClientPhone", 100, 138, 95, 23, 30);
  ClientCellPhone = Box("ClientCellPhone", 194, 138, 95, 23, 30);
  ClientFax = Box("ClientFax", 288, 138, 45, 23, 20);
  ClientCaseName = Box("ClientCaseName", 364, 138, 59, 23, 30);
  ClientEmail = Box("ClientEmail", 100, 162, 167, 23, 60);
  ClientSalute = Box("ClientSalute", 332, 160, 91, 23, 30);
  static const char* miscNames[8] = {"ClientMisc1", "ClientMisc2", "ClientMisc3", "ClientMisc4",
                                     "ClientMisc5", "ClientMisc6", "ClientMisc7", "ClientMisc8"};
  static const char* miscLbls[8] = {"Misc1Lbl", "Misc2Lbl", "Misc3Lbl", "Misc4Lbl",
                                    "Misc5Lbl", "Misc6Lbl", "Misc7Lbl", "Misc8Lbl"};
  // Misc boxes stand in two columns of four: boxes 0 to 3 on the left, 4 to 7 on the right. Box 5,
  // for example, lands at x 424 and y 186 + 20 * (5 % 4) = 206.
  for (int i = 0; i < 8; ++i) {
    const bool right = i >= 4;
    ClientMisc[size_t(i)] = Box(miscNames[i], right ? 424 : 100, 186 + 20 * (i % 4), right ? 201 : 203, 23, 60);
    MiscLbl[size_t(i)] = Lbl(miscLbls[i], right ? 310 : 4, 190 + 20 * (i % 4));
  }
  EmpBox = new TGroupBox(this);
  EmpBox->SetName("EmpBox");
  EmpBox->SetParent(this);
  EmpBox->SetBounds(336, 36, 87, 99);
  ClientRespEmp = Box("ClientRespEmp", 28, 34, 33, 23, 3, EmpBox);
  ClientOrigEmp = Box("ClientOrigEmp", 28, 74, 33, 23, 3, EmpBox);
  RespEmpLbl = new TLabel(this);
  RespEmpLbl->SetName("RespEmpLbl");
  RespEmpLbl->SetParent(EmpBox);
  RespEmpLbl->SetBounds(6, 18, 78, 14);
  OrigEmpLbl = new TLabel(this);
  OrigEmpLbl->SetName("OrigEmpLbl");
  OrigEmpLbl->SetParent(EmpBox);
  OrigEmpLbl->SetBounds(6, 58, 78, 14);

  ClientBillFormat = Box("ClientBillFormat", 100, 272, 27, 21, 3);
  clientInvFormat = Box("clientInvFormat", 230, 272, 27, 21, 3);
  ClientBillInterval = Box("ClientBillInterval", 402, 272, 27, 21, 0);
  ClientInterest = Box("ClientInterest", 582, 272, 41, 21, 0);
  ClientChargeRateLevel = Box("ClientChargeRateLevel", 100, 296, 27, 21, 0);
  ClientFlatRate = Box("ClientFlatRate", 216, 296, 41, 21, 0);
  ChrgTimeIntvl1 = Box("ChrgTimeIntvl1", 402, 296, 41, 21, 0);
  ChrgTimeIntvl2 = Box("ChrgTimeIntvl2", 444, 296, 41, 21, 0);
  ClientMaxRate = Box("ClientMaxRate", 582, 296, 41, 21, 0);
  ClientFixFee = Box("ClientFixFee", 100, 318, 59, 21, 0);
  ClientTotCap = Box("ClientTotCap", 216, 318, 59, 21, 0);
  ClientCntngnt = Box("ClientCntngnt", 402, 318, 41, 21, 0);
  ClientExtra = Box("ClientExtra", 582, 318, 41, 21, 0);
  ClientRetainer = Box("ClientRetainer", 100, 340, 59, 21, 0);
  // Shares its place with ClientBillInterval, as MaxFeeMinusChrgToDate does with ClientLastPayDate
  // further down. The layout routines must keep one of each pair hidden.
  ClientRetainerIntvl = Box("ClientRetainerIntvl", 402, 272, 27, 21, 0);
  ClientRetainerLimit = Box("ClientRetainerLimit", 402, 340, 59, 21, 0);
  ClientTrustNumber = Box("ClientTrustNumber", 100, 366, 110, 23, 12);
  clientMatter = Box("clientMatter", 218, 366, 47, 23, 3);
  ClientNextAppt = Box("ClientNextAppt", 398, 366, 81, 23, 0);
  ClientDateOpened = Box("ClientDateOpened", 398, 388, 81, 23, 0);
  ClientBalance = Box("ClientBalance", 534, 38, 89, 23, 0);
  static const char* balNames[4] = {"ClientBal1", "ClientBal2", "ClientBal3", "ClientBal4"};
  static const char* balLbls[4] = {"Bal1Lbl", "Bal2Lbl", "Bal3Lbl", "Bal4Lbl"};
  static const int balLblX[4] = {428, 436, 436, 436};
  for (int i = 0; i < 4; ++i) {
    ClientBal[size_t(i)] = Box(balNames[i], 534, 58 + 20 * i, 89, 23, 0);
    BalLbl[size_t(i)] = Lbl(balLbls[i], balLblX[i], 62 + 20 * i);
  }
  ClientLastPayDate = Box("ClientLastPayDate", 534, 139, 89, 23, 0);
  ClientLastBillDate = Box("ClientLastBillDate", 534, 160, 89, 23, 0);
  MaxFeeMinusChrgToDate = Box("MaxFeeMinusChrgToDate", 534, 139, 89, 23, 0);
  // These boxes show computed or stored figures and take no typing. The balance is the exception
  // that Ctrl+F12 can open.
  for (TMaskEdit* e : {ClientBalance, ClientBal[0], ClientBal[1], ClientBal[2], ClientBal[3], ClientLastPayDate,
                       ClientLastBillDate, MaxFeeMinusChrgToDate}) {
    e->SetEnabled(false);
    e->SetTabStop(false);
  }
  ClientDateOpened->SetTabStop(false);

  auto check = [this](const char* name, int x, int y, int w, int h) {
    auto* c = NewControl<TCheckBox>(this, this, name, x, y, w, h);
    c->SetTabStop(false);
    return c;
  };
  DeleteBtn = check("DeleteBtn", 4, 392, 157, 17);
  ClientCaseClose = check("ClientCaseClose", 170, 392, 127, 17);
  ClientDsbrsChrg = check("ClientDsbrsChrg", 474, 342, 151, 17);
  PrivateBtn = check("PrivateBtn", 538, 388, 87, 23);
  PrivateBtn->SetTabStop(true);

  Note = new TMemo(this);
  Note->SetName("Note");
  Note->SetParent(this);
  Note->SetScrollBars(ssVertical);
  Note->SetTabStop(false);
  Note->SetBounds(0, 0, 0, 0);

  NumberLbl = Lbl("NumberLbl", 38, 10);
  MasterNumberLbl = Lbl("MasterNumberLbl", 276, 10);
  NameLbl = Lbl("NameLbl", 62, 38);
  FirmNameLbl = Lbl("FirmNameLbl", 40, 60);
  AddressLbl = Lbl("AddressLbl", 47, 82);
  CityStateLbl = Lbl("CityStateLbl", 7, 120);
  PhoneLbl = Lbl("PhoneLbl", 12, 142);
  CaseNameLbl = Lbl("CaseNameLbl", 339, 142, "RE:");
  emailLbl = Lbl("emailLbl", 60, 164);
  SaluteLbl = Lbl("SaluteLbl", 271, 164);
  BillFormatLbl = Lbl("BillFormatLbl", 32, 274);
  InvFormatLbl = Lbl("InvFormatLbl", 142, 274);
  BillIntervalLbl = Lbl("BillIntervalLbl", 337, 274);
  InterestLbl = Lbl("InterestLbl", 438, 274);
  ChargeRateLevelLbl = Lbl("ChargeRateLevelLbl", 36, 298);
  FlatRateLbl = Lbl("FlatRateLbl", 163, 298);
  ChrgTimeIntvlLbl = Lbl("ChrgTimeIntvlLbl", 261, 298);
  MaxRateLbl = Lbl("MaxRateLbl", 526, 298, "MaxRate");
  FixFeeLbl = Lbl("FixFeeLbl", 38, 320);
  TotCapLbl = Lbl("TotCapLbl", 166, 320);
  CntngntLbl = Lbl("CntngntLbl", 291, 320);
  extraLbl = Lbl("extraLbl", 549, 320);
  RetainerLbl = Lbl("RetainerLbl", 49, 342);
  RetainerIntvlLbl = Lbl("RetainerIntvlLbl", 337, 274);
  RetainerIntvlLbl->SetBounds(337, 274, 62, 16);
  RetainerLimitLbl = Lbl("RetainerLimitLbl", 324, 342);
  TrustNumberLbl = Lbl("TrustNumberLbl", 21, 370);
  NextApptLbl = Lbl("NextApptLbl", 290, 372);
  DateOpenedLbl = Lbl("DateOpenedLbl", 318, 393);
  MatterLbl = Lbl("MatterLbl", 218, 350);
  BalanceLbl = Lbl("BalanceLbl", 428, 42);
  LastPayDateLbl = Lbl("LastPayDateLbl", 428, 144);
  LastBillDateLbl = Lbl("LastBillDateLbl", 428, 164);
  MaxFeeMinusChrgToDateLbl = Lbl("MaxFeeMinusChrgToDateLbl", 428, 144);

  OKbtn = NewControl<TButton>(this, this, "OKbtn", 559, 4, 67, 25);
  CancelBtn = NewControl<TButton>(this, this, "CancelBtn", 487, 4, 70, 25);
  CancelBtn->SetCancel(true);
  PlanBtn = NewControl<TButton>(this, this, "PlanBtn", 538, 366, 87, 21);
  NoteBtn = NewControl<TButton>(this, this, "NoteBtn", 538, 388, 87, 23);
  auto speed = [this](const char* name, int x, int y, int w, int h, const char* face) {
    auto* b = NewControl<TSpeedButton>(this, this, name, x, y, w, h);
    b->SetFlat(true);
    b->SetText(face);
    return b;
  };
  emailBtn = speed("emailBtn", 430, 4, 25, 25, "@");
  dialBtn = speed("dialBtn", 458, 4, 25, 25, "#");
  MemoUpBtn = speed("MemoUpBtn", 0, 0, 15, 15, "^");
  MemoDnBtn = speed("MemoDnBtn", 0, 0, 15, 15, "v");

  // Handlers.
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OKbtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  // Both buttons run OKbtnClick, which tells them apart by the sender.
  CancelBtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  NoteBtn->OnClick = [this](TObject* s) { NoteBtnClick(s); };
  MemoUpBtn->OnClick = [this](TObject* s) { MemoUpDnBtnClick(s); };
  MemoDnBtn->OnClick = [this](TObject* s) { MemoUpDnBtnClick(s); };
  DeleteBtn->OnClick = [this](TObject* s) { Click(s); };
  ClientCaseClose->OnClick = [this](TObject* s) { Click(s); };
  DuplicateToPhonebook->OnClick = [this](TObject* s) { DuplicateToPhonebookClick(s); };
  ProjEditCopy->OnClick = [this](TObject* s) { ProjEditCopyClick(s); };
  ProjEditPaste->OnClick = [this](TObject* s) { ProjEditPasteClick(s); };
  ProjHelp->OnClick = [this](TObject* s) { ProjHelpClick(s); };
  emailBtn->OnClick = [this](TObject* s) { emailBtnClick(s); };
  dialBtn->OnClick = [this](TObject* s) { ClientPhoneDblClick(s); };
  ProjPrintScreen->OnClick = [this](TObject* s) { PrintClick(s); };
  ProjEditFind->OnClick = [this](TObject* s) { ProjEditFindClick(s); };
  ProjCalendar->OnClick = [this](TObject* s) { ProjTransClick(s); };
  ProjLog->OnClick = [this](TObject* s) { ProjTransClick(s); };
  PlanBtn->OnClick = [this](TObject* s) { PlanBtnClick(s); };
  Note->OnDblClick = [this](TObject* s) { NoteDblClick(s); };
  // Gives the data boxes the common key, enter and exit handlers. clientMatter is left out here,
  // and Enter and the Esc key leave it out as well.
  for (TMaskEdit* e : DataBoxes()) {
    if (e == clientMatter) continue;
    e->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    e->OnEnter = [this](TObject* s) { Enter(s); };
    e->OnExit = [this](TObject* s) { Exit(s); };
  }
  // Must follow the loop above, which gave this box the general Exit handler; the ID has checks of
  // its own.
  ClientNumber->OnExit = [this](TObject* s) { ClientNumberExit(s); };
  Note->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { FormKeyDown(s, k, sh); };
  Note->OnExit = [this](TObject* s) { Exit(s); };
  ClientEmail->OnDblClick = [this](TObject* s) { emailBtnClick(s); };
  for (TMaskEdit* e : {ClientPhone, ClientCellPhone, ClientFax})
    e->OnDblClick = [this](TObject* s) { ClientPhoneDblClick(s); };
  for (TMaskEdit* e : ClientMisc) e->OnDblClick = [this](TObject* s) { ClientPhoneDblClick(s); };
}

// Lists the boxes whose typing the form follows. The aging, last payment, last bill and remaining
// fee boxes are missing because they are display only. The balance is included, as it can be
// enabled and is read back at the save.
std::vector<TMaskEdit*> TBigProjectRecord::DataBoxes() const {
  std::vector<TMaskEdit*> v = {ClientNumber,       ClientMasterNumber,  ClientName,         clientFirstName,
                               ClientFirmName,     ClientAdd1,          ClientAdd2,         ClientAdd3,
                               ClientZip,          ClientPhone,         ClientCellPhone,    ClientFax,
                               ClientCaseName,     ClientEmail,         ClientSalute,       ClientRespEmp,
                               ClientOrigEmp,      ClientBillFormat,    clientInvFormat,    ClientBillInterval,
                               ClientInterest,     ClientChargeRateLevel, ClientFlatRate,   ChrgTimeIntvl1,
                               ChrgTimeIntvl2,     ClientMaxRate,       ClientFixFee,       ClientTotCap,
                               ClientCntngnt,      ClientExtra,         ClientRetainer,     ClientRetainerIntvl,
                               ClientRetainerLimit, ClientTrustNumber,  clientMatter,       ClientNextAppt,
                               ClientDateOpened,   ClientBalance};
  for (TMaskEdit* m : ClientMisc) v.push_back(m);
  return v;
}

void TBigProjectRecord::ShowMessage(const std::string& text, int kind) {
  ShowDialog(text, kind, "", "", calvenor::GetText(29), 3);
}

void TBigProjectRecord::EnableAll(std::initializer_list<TControl*> controls, bool on) {
  for (TControl* c : controls) c->SetEnabled(on);
}

void TBigProjectRecord::EmptyBoxes(std::initializer_list<TMaskEdit*> boxes) {
  for (TMaskEdit* b : boxes) b->SetText("");
}

// Letters A to P select a colour; any other value, such as the letter of a card without a colour,
// gives the user's usual detail colour.
void TBigProjectRecord::SetFormColor() {
  const char l = CardColorLetter;
  SetColor(l >= 'A' && l <= 'P' ? LetterColor(l, PersonalConfig.DailyDetailColor) : PersonalConfig.DailyDetailColor);
}

// Decides who gets to see the Private box: anyone on a new card or one without a last saver, else
// the responsible employee, the originating employee and whoever saved it last. It steers
// visibility alone and guards no write.
bool TBigProjectRecord::PrivateRule() const {
  const TCardRecord& c = Records.CardRec;
  const std::string_view me = State.CurrentUserInitials.view();
  return NewCard || c.LastSavedBy.view().empty() || c.RespEmployee.view() == me ||
         c.OrigEmployee.view() == me || c.LastSavedBy.view() == me;
}

// ---------------------------------------------------------------------------
// Opening

void TBigProjectRecord::FormShow(TObject*) {
  // Runs at opening and again from ProjTransClick when the listing has changed the current card,
  // so each step must stand being repeated. The order is layout by card kind, loading the card,
  // taking the lock, filling the boxes, and last the settings that depend on the contents.
  dataDir_ = Paths.DataDir.str();
  noteDir_ = Paths.NoteDir.str();
  const int16_t kind = Cards.CardFileKind;
  TCardRecord& card = Records.CardRec;
  SetScaled(State.FormsScaled);
  SetAutoScroll(false);
  // Counts the editor as two open screens once, also when FormShow runs again; Finish takes the
  // same two off.
  if (!EditorShown && !State.CardEditorOpen) EditorOpener.OpenScreens += 2;
  State.CardEditorOpen = true;
  SetDefaultMaskBlank(' ');

  static const int captions[3] = {372, 1106, 1107};
  SetText(calvenor::GetText(captions[kind >= 0 && kind <= 2 ? kind : 0]));
  NoteFileExt = std::string(NoteFileExtension(kind));
  CompactCardLayout = State.CompactMode && PersonalConfig.ScreenWidthLimit < 620;
  if (CompactCardLayout) Font()->SetSize(7);

  for (TImage* im : {Image1, Image2}) {
    im->Canvas()->Brush()->SetColor(clBtnFace);
    im->Canvas()->FillRect(TRect{0, 0, im->Width(), im->Height()});
  }
  for (TLabel* l : {BillFormatLbl, InvFormatLbl, BillIntervalLbl, InterestLbl, ChargeRateLevelLbl, FlatRateLbl,
                    ChrgTimeIntvlLbl, MaxRateLbl, FixFeeLbl, TotCapLbl, CntngntLbl, extraLbl, RetainerLbl,
                    RetainerLimitLbl, BalanceLbl, BalLbl[0], BalLbl[1], BalLbl[2], BalLbl[3], LastPayDateLbl,
                    LastBillDateLbl})
    l->SetColor(clBtnFace);
  ClientDsbrsChrg->SetColor(clBtnFace);
  RetainerIntvlLbl->SetColor(PersonalConfig.DailyDetailColor);

  if (State.CompactMode) SetBounds(EditorOpener.FormAreaLeft, EditorOpener.FormAreaTop, EditorOpener.FormAreaWidth, 465);
  else
    SetBounds(EditorOpener.FormAreaLeft, EditorOpener.FormAreaTop, EditorOpener.FormAreaWidth,
              EditorOpener.FormAreaHeight);

  // While this is false, Click ignores the check boxes, so filling them from the card does not
  // mark it as edited. It is set to true again once the fields are shown.
  EditorShown = false;
  CardEdited = NoteFileNamed = PhoneBookCopyOn = CardSaved = false;
  CardChangedByPlan = 0;
  FieldEdited = false;

  // Captions.
  NumberLbl->SetText(calvenor::GetText(kind == kProjectCards ? 373 : 1108));
  MasterNumberLbl->SetText(calvenor::GetText(377));
  NameLbl->SetText(calvenor::GetText(374));
  FirmNameLbl->SetText(calvenor::GetText(819));
  AddressLbl->SetText(calvenor::GetText(375));
  CityStateLbl->SetText(calvenor::GetText(1880));
  PhoneLbl->SetText(calvenor::GetText(379));
  emailLbl->SetText(calvenor::GetText(1879));
  SaluteLbl->SetText(calvenor::GetText(829));
  for (int i = 0; i < 8; ++i) MiscLbl[size_t(i)]->SetText(MainConfig.ExtraTerms[size_t(i)].str());
  EmpBox->SetText(calvenor::GetText(371));
  // The responsible employee's box is named as such (text 820 is the
  // article that other forms put before the employee term).
  RespEmpLbl->SetText(calvenor::GetText(3161));
  OrigEmpLbl->SetText(calvenor::GetText(821));
  BillFormatLbl->SetText(calvenor::GetText(839));
  InvFormatLbl->SetText(calvenor::GetText(1532));
  BillIntervalLbl->SetText(calvenor::GetText(840));
  InterestLbl->SetText(calvenor::GetText(841));
  ChargeRateLevelLbl->SetText(calvenor::GetText(842));
  FlatRateLbl->SetText(calvenor::GetText(844));
  ChrgTimeIntvlLbl->SetText(calvenor::GetText(1271));
  FixFeeLbl->SetText(calvenor::GetText(846));
  TotCapLbl->SetText(calvenor::GetText(845));
  CntngntLbl->SetText(calvenor::GetText(847));
  if (Switches.CardExtraIsCustomer) extraLbl->SetText(calvenor::GetText(1589));
  if (Switches.CardExtraIsMatterPlan) extraLbl->SetText(calvenor::GetText(1677));
  if (Switches.CardExtraIsContact) extraLbl->SetText(calvenor::GetText(866));
  RetainerLbl->SetText(calvenor::GetText(848));
  RetainerIntvlLbl->SetText(calvenor::GetText(840));
  RetainerLimitLbl->SetText(calvenor::GetText(849));
  TrustNumberLbl->SetText(calvenor::GetText(851));
  NextApptLbl->SetText(calvenor::GetText(852));
  DateOpenedLbl->SetText(calvenor::GetText(854));
  BalanceLbl->SetText(calvenor::GetText(822));
  // The four boxes show the unpaid part of the bills by age (AmountBefore 0,
  // 30, 60 and 90 days); their captions say so.
  BalLbl[0]->SetText(calvenor::GetText(903));
  BalLbl[1]->SetText(calvenor::GetText(2831));
  BalLbl[2]->SetText(calvenor::GetText(2832));
  BalLbl[3]->SetText(calvenor::GetText(2833));
  LastPayDateLbl->SetText(calvenor::GetText(828));
  LastBillDateLbl->SetText(calvenor::GetText(827));
  DeleteBtn->SetText(calvenor::GetText(199));
  ClientCaseClose->SetText(calvenor::GetText(kind == kPhoneBookCards ? 1331 : 853));
  ClientDsbrsChrg->SetText(calvenor::GetText(850));
  PrivateBtn->SetText(calvenor::GetText(171));
  OKbtn->SetText(calvenor::GetText(74));
  CancelBtn->SetText(calvenor::GetText(344));
  PlanBtn->SetText(calvenor::GetText(1933));
  PlanBtn->SetHint(calvenor::GetText(1934));
  NoteBtn->SetText(calvenor::GetText(1931));
  NoteBtn->SetHint(calvenor::GetText(1932));
  MemoUpBtn->SetHint(calvenor::GetText(1932));
  MemoDnBtn->SetHint(calvenor::GetText(1932));
  ProjPrint->SetCaption(calvenor::GetText(721));
  ProjPrintScreen->SetCaption(calvenor::GetText(720));
  ProjEdit->SetCaption(calvenor::GetText(48));
  ProjEditFind->SetCaption(calvenor::GetText(1071));
  ProjEditCut->SetCaption(calvenor::GetText(202));
  ProjEditCopy->SetCaption(calvenor::GetText(1744));
  ProjEditPaste->SetCaption(calvenor::GetText(1745));
  ProjCalendar->SetCaption(calvenor::GetText(1061));
  ProjLog->SetCaption(calvenor::GetText(1060));
  MenuDuplicate->SetCaption(calvenor::GetText(1338));
  DuplicateToPhonebook->SetCaption(calvenor::GetText(1339));
  ProjHelp->SetCaption(calvenor::GetText(43));
  ProjEditFind->SetVisible(false);
  ProjEditCut->SetVisible(false);
  ApplyKindLayout();

  // Finding the card: a key that no card has makes a new card.
  TCardEditMode mode = Request.Mode;
  // The request's ID is matched in upper case. On success the search becomes a plain edit of the
  // card found; otherwise the ID is kept as the start of a new card and the current number says
  // that there is none.
  if (mode == TCardEditMode::kFind) {
    const int32_t found = FindCardKey(UpperCaseStr(Request.CardId));
    Cards.CurrentCardNum = found != 0 ? found : kCardNotFound;
    mode = found != 0 ? TCardEditMode::kEdit : TCardEditMode::kNew;
  }
  NewCard = mode == TCardEditMode::kNew;
  if (NewCard) {
    ClearCardRec();
    card.CardId = UpperCaseStr(Request.CardId).substr(0, 12);
    // A new card starts as its own master, which is also what marks a project as fit to be the
    // master of others.
    card.MasterId = card.CardId;
    card.RespEmployee = State.CurrentUserInitials;
    card.OrigEmployee = State.CurrentUserInitials;
    card.DateOpened = int16_t(State.Today);
  } else {
    (void)ReadCard(Cards.CurrentCardNum, "PFS1");  // a failed read is reported and leaves a cleared card
    // The tag and closed marks as loaded are kept for WriteProject, which marks the lists as stale
    // only when something they depend on differs.
    OpenedTagged = card.Tagged;
    OpenedClosed = card.Closed;
  }
  if (kind != kProjectCards) {
    for (TControl* c : std::initializer_list<TControl*>{ClientDateOpened, DateOpenedLbl, ClientNextAppt, NextApptLbl, NoteBtn})
      c->SetVisible(false);
    if (kind == kPayeeCards) ClientCaseClose->SetVisible(false);
    if (kind == kPhoneBookCards) PrivateBtn->SetVisible(State.OnNetwork && PrivateRule());
  }
  SavedHomeRecNum = card.HomeRecordNum;
  // Remembers which file on disk the card came from. WriteProject refuses to write if another file
  // has taken its place since. For a new card, or when the identity cannot be had, it stays empty
  // and that check is skipped.
  LoadedCardFileId = {};
  if (!NewCard) (void)platform::GetFileId(CardFilePath("DAF"), LoadedCardFileId);
  OpenedCardKey = card.CardId.str();
  OpenedPlanName = card.PlanFile.str();

  // The editor lock.
  lockName_ = EditorLockName(OpenedCardKey);
  if (!lockName_.empty()) {
    // On a repeated FormShow this assignment gives up the earlier lock before the new one is asked
    // for.
    editorLock_ = std::make_unique<ScopedLocks>();
    if (!editorLock_->Take(lockName_, "PBFmSH !!")) {
      // A refused lock ends the opening here: no box is filled and the form closes as cancelled.
      // LockRefused tells FormClose to do nothing but clean up, since the boxes hold nothing of
      // the card.
      editorLock_.reset();
      LockRefused = true;
      SetModalResult(mrCancel);
      return;
    }
  }

  const bool copyExists = platform::FileExists(CardCopyFilePath());
  ProjEditCopy->SetEnabled(!NewCard);
  // Pasting needs both a new card, as it replaces the contents, and a copy waiting in the file.
  ProjEditPaste->SetEnabled(NewCard && copyExists);
  PastedNoteExt.clear();

  ShowCardFields();
  LoadNote();
  PlanBtn->SetVisible(kind == kProjectCards && !Trimmed(ClientNumber).empty() && ProjectPlanMode == 0);
  NoteBtn->SetEnabled(!NewCard);

  ClientNumber->SetEnabled(true);
  ClientNumber->SetVisible(kind != kPhoneBookCards);
  NumberLbl->SetVisible(kind != kPhoneBookCards);
  ClientMasterNumber->SetVisible(kind == kProjectCards);
  MasterNumberLbl->SetVisible(kind == kProjectCards);

  if (NewCard && kind != kPhoneBookCards) {
    SetActiveControl(ClientNumber);
    ClientNumber->SetSelStart(0);
  } else {
    // An existing project keeps its ID locked unless IDs may be changed, so the focus is moved to
    // another box before the ID box is disabled.
    SetActiveControl(kind == kProjectCards ? ClientMasterNumber : ClientName);
    if (!NewCard && kind == kProjectCards && !Switches.AutoIncrementIds) ClientNumber->SetEnabled(false);
  }

  EditorShown = true;
  TrustNumberLbl->SetVisible(kind == kProjectCards);
  ClientTrustNumber->SetVisible(kind == kProjectCards);
  dialBtn->SetHint(calvenor::GetText(1377) + " " + card.Phone.str());
  dialBtn->SetVisible(ClientPhone->GetText().size() > 4);
  ShowEmailBtn();
  // Name and first name joined in upper case, kept for the comparison at the save.
  OpenedNameKey = UpperCaseStr((card.Name.str() + card.FirstName.str()).substr(0, 50));
  MaxFeeMinusChrgToDate->SetBounds(ClientLastPayDate->Left(), ClientLastPayDate->Top(), ClientLastPayDate->Width(),
                                   ClientLastPayDate->Height());
  MaxFeeMinusChrgToDateLbl->SetLeft(LastPayDateLbl->Left());
  MaxFeeMinusChrgToDateLbl->SetTop(LastPayDateLbl->Top());
  MaxFeeMinusChrgToDateLbl->SetText(calvenor::GetText(1740));
  MaxFeeMinusChrgToDateLbl->SetColor(clBtnFace);
  RetainerOrMaxFee();
  const bool charging = !ClientChargeRateLevel->GetText().empty() || !ClientFlatRate->GetText().empty();
  EnableAll({ChrgTimeIntvl1, ChrgTimeIntvl2, ChrgTimeIntvlLbl}, charging);

  // The colour in use is held apart from the record until the save; the opened letter stays fixed
  // for comparison.
  CardColorLetter = card.ColorLetter;
  OpenedColorLetter = card.ColorLetter;
  SetFormColor();

  if (State.NoPhoneBookLink) {
    for (TControl* c : std::initializer_list<TControl*>{ClientDateOpened, DateOpenedLbl, ClientCaseClose}) c->SetVisible(false);
    PrivateBtn->SetLeft(DateOpenedLbl->Left());
    if (State.OnNetwork) PrivateBtn->SetVisible(PrivateRule());
  }
  // Comes after the settings above because it hides boxes and labels that they may have made
  // visible.
  if (CompactCardLayout) ApplyCompactLayout();
  const bool extra = Switches.CardExtraIsCustomer || Switches.CardExtraIsMatterPlan || Switches.CardExtraIsContact;
  if (!extra) {
    extraLbl->SetVisible(false);
    ClientExtra->SetVisible(false);
  }
  if (!Switches.PrintMenusOn) ProjPrint->SetVisible(false);
  OKbtn->SetVisible(!Switches.ReadOnlyUser);
  SetMemoButtons();
}

// Sets visibility from the card kind alone, before the card is loaded; FormShow then refines it
// from the contents and the switches. It also puts back places that a compact layout may have
// moved.
void TBigProjectRecord::ApplyKindLayout() {
  const int16_t kind = Cards.CardFileKind;
  const bool project = kind == kProjectCards;
  for (TControl* c : std::initializer_list<TControl*>{
           ClientBillFormat, clientInvFormat, ClientInterest, InterestLbl, ClientChargeRateLevel, ClientFlatRate,
           ChrgTimeIntvl1, ChrgTimeIntvl2, ClientMaxRate, ClientFixFee, ClientTotCap, ClientCntngnt, ClientExtra,
           ClientRetainer, ClientRetainerIntvl, BillFormatLbl, InvFormatLbl, ChargeRateLevelLbl, FlatRateLbl,
           ChrgTimeIntvlLbl, MaxRateLbl, FixFeeLbl, TotCapLbl, CntngntLbl, extraLbl, RetainerLbl, RetainerIntvlLbl,
           ClientDsbrsChrg, Image1, ClientTrustNumber, TrustNumberLbl, Image2, ClientBalance, BalanceLbl,
           ClientBal[0], ClientBal[1], ClientBal[2], ClientBal[3], BalLbl[0], BalLbl[1], BalLbl[2], BalLbl[3],
           ClientLastBillDate, LastBillDateLbl, ClientLastPayDate, LastPayDateLbl, ClientDateOpened, DateOpenedLbl,
           NoteBtn})
    c->SetVisible(project);
  // Hidden for each kind, yet still filled by ShowCardFields and read back by CollectFields.
  // Leaving out the filling because a box is not seen would write an empty value over the stored
  // one.
  for (TControl* c : std::initializer_list<TControl*>{ClientNextAppt, NextApptLbl, ClientBillInterval, BillIntervalLbl,
                                                      ClientRetainerLimit, RetainerLimitLbl, MatterLbl,
                                                      MaxFeeMinusChrgToDate, MaxFeeMinusChrgToDateLbl})
    c->SetVisible(false);
  clientMatter->SetVisible(Switches.ClientMatterShown);
  ClientRetainerIntvl->SetBounds(402, 272, 27, 21);
  ClientRetainerIntvl->SetTabOrder(26);
  RetainerIntvlLbl->SetBounds(337, 274, 62, 16);
  ClientCaseClose->SetVisible(kind != kPayeeCards);
  PrivateBtn->SetBounds(538, 388, 87, 23);
  PrivateBtn->SetVisible(false);
  // A project's note is a pane that NoteBtnClick opens over the card, so it starts with no size.
  // For the other kinds it is a strip 93 high below the fields. Heights up to 100 count as the
  // small note and larger ones as the opened note in OKbtnClick and SetMemoButtons.
  if (project) {
    Note->SetVisible(false);
    Note->SetBounds(0, 0, 0, 0);
  } else {
    Note->SetBounds(1, 271, ClientWidth() - 10, 93);
    Note->SetTabOrder(27);
    Note->SetTabStop(true);
    Note->SetVisible(true);
  }
  MenuDuplicate->SetVisible(project && !State.NoPhoneBookLink);
  ProjCalendar->SetVisible(project);
  ProjLog->SetVisible(project);
  PlanBtn->SetVisible(false);
}

// Rebuilds the form as one narrow column of at most 200, centred in the form area: an area 320
// wide puts it 60 to the right of the area's left edge. Boxes follow each other every 20 down,
// first the address rows, then the misc boxes from 245 to 385, then the buttons at 405.
void TBigProjectRecord::ApplyCompactLayout() {
  const int w = std::min(200, EditorOpener.FormAreaWidth);
  SetBounds(EditorOpener.FormAreaLeft + (EditorOpener.FormAreaWidth - w) / 2, EditorOpener.FormAreaTop, w,
            State.FrameHeightExtra + State.FontHeightExtra + 450);
  for (TMenuItem* m : {MenuDuplicate, ProjPrint, ProjEdit, ProjHelp, ProjCalendar, ProjLog}) m->SetVisible(false);
  Font()->SetSize(7);
  CancelBtn->SetBounds(w - 27, 2, 20, 20);
  CancelBtn->SetText("");
  OKbtn->SetBounds(w - 80, 2, 50, 20);
  if (Cards.CardFileKind == kProjectCards) {
    NoteBtn->SetBounds(w - 27, 405, 20, 20);
    NoteBtn->SetText("");
  } else {
    NoteBtn->SetBounds(1, 2, 70, 20);
  }
  // One line of the column; a null label means that the box continues the line above it, as the
  // second and third address lines do.
  struct Row {
    TMaskEdit* box;
    int y;
    TLabel* label;
  };
  const Row rows[] = {{ClientNumber, 25, NumberLbl}, {ClientName, 45, NameLbl},      {clientFirstName, 65, nullptr},
                      {ClientAdd1, 85, AddressLbl},  {ClientAdd2, 105, nullptr},     {ClientAdd3, 125, nullptr},
                      {ClientZip, 145, CityStateLbl}, {ClientPhone, 165, PhoneLbl},  {ClientCellPhone, 185, nullptr},
                      {ClientFax, 205, nullptr},     {ClientEmail, 225, emailLbl}};
  for (const Row& r : rows) {
    r.box->SetBounds(73, r.y, r.box == ClientZip ? 60 : w - 80, 20);
    r.box->Font()->SetSize(7);
    if (r.label != nullptr) {
      r.label->SetLeft(1);
      r.label->SetTop(r.y + 3);
    }
  }
  CityStateLbl->SetText(calvenor::GetText(883));
  for (int i = 0; i < 8; ++i) {
    TMaskEdit* m = ClientMisc[size_t(i)];
    m->SetBounds(73, 245 + 20 * i, w - 80, 20);
    m->Font()->SetSize(7);
    m->SetTabOrder(13 + i);
    MiscLbl[size_t(i)]->SetLeft(1);
    MiscLbl[size_t(i)]->SetTop(248 + 20 * i);
  }
  DeleteBtn->SetBounds(1, 405, 100, 20);
  PrivateBtn->SetBounds(108, 405, 90, 20);
  BalanceLbl->SetBounds(1, 4, 31, 20);
  BalanceLbl->SetText(calvenor::GetText(902));
  ClientBalance->SetBounds(35, 2, 40, 20);
  ClientBalance->Font()->SetSize(7);
  // What has no place in the column is hidden, not emptied, so its values survive a save.
  for (TControl* c : std::initializer_list<TControl*>{
           FirmNameLbl, ClientFirmName, BillFormatLbl, ClientBillFormat, Note, InvFormatLbl, clientInvFormat,
           ChargeRateLevelLbl, ClientChargeRateLevel, FlatRateLbl, ClientFlatRate, FixFeeLbl, ClientFixFee,
           TotCapLbl, ClientTotCap, RetainerLbl, ClientRetainer, TrustNumberLbl, ClientTrustNumber, ClientNextAppt,
           ClientDateOpened, PlanBtn, ClientBillInterval, ClientInterest, ChrgTimeIntvl1, ChrgTimeIntvl2,
           ClientCntngnt, ClientRetainerLimit, ClientMaxRate, ClientExtra, ClientCaseClose, ClientBal[0],
           ClientBal[1], ClientBal[2], ClientBal[3], ClientLastPayDate, ClientLastBillDate, Image1, Image2,
           // Labels and boxes that the compact rows leave without a place.
           InterestLbl, ChrgTimeIntvlLbl, MaxRateLbl, CntngntLbl, extraLbl, RetainerIntvlLbl, ClientRetainerIntvl,
           DateOpenedLbl, BalLbl[0], BalLbl[1], BalLbl[2], BalLbl[3], LastPayDateLbl, LastBillDateLbl,
           MaxFeeMinusChrgToDate, MaxFeeMinusChrgToDateLbl, ClientDsbrsChrg, EmpBox, ClientCaseName, CaseNameLbl,
           ClientSalute, SaluteLbl, MasterNumberLbl, emailBtn, dialBtn, clientMatter})
    c->SetVisible(false);
  NoteBtn->SetVisible(true);
  ClientMasterNumber->SetEnabled(false);
  ClientMasterNumber->SetVisible(false);
  ClientMasterNumber->SetTabOrder(40);
  BalanceLbl->SetVisible(true);
  ClientBalance->SetVisible(true);
  OKbtn->SetTabOrder(21);
  CancelBtn->SetTabOrder(22);
}

// Fills the boxes from Records.CardRec, and CollectFields is its counterpart. Each value that is
// read back there has to be shown here in a form that turns into the same value again. Enabling
// follows the contents: the maximum rate is open only with a rate level.
void TBigProjectRecord::ShowCardFields() {
  const TCardRecord& c = Records.CardRec;
  ClientNumber->SetText(UpperCaseStr(c.CardId.view()));
  ClientMasterNumber->SetText(c.MasterId.str());
  ClientName->SetText(c.Name.str());
  clientFirstName->SetText(c.FirstName.str());
  ClientFirmName->SetText(c.Company.str());
  ClientAdd1->SetText(c.Address1.str());
  ClientAdd2->SetText(c.Address2.str());
  ClientAdd3->SetText(c.Address3.str());
  ClientZip->SetText(c.Zip.str());
  ClientPhone->SetText(c.Phone.str());
  ClientCellPhone->SetText(c.CellPhone.str());
  ClientFax->SetText(c.Fax.str());
  ClientCaseName->SetText(c.CaseName.str());
  ClientEmail->SetText(c.Email.str());
  ClientSalute->SetText(c.Salutation.str());
  // A misc text is stored in two parts of up to 30 characters and shown as one.
  for (size_t i = 0; i < 8; ++i) ClientMisc[i]->SetText(c.Misc[i].str() + c.MiscTail[i].str());
  ClientRespEmp->SetText(c.RespEmployee.str());
  ClientOrigEmp->SetText(c.OrigEmployee.str());
  ClientBillFormat->SetText(c.BillFormat.str());
  clientInvFormat->SetText(c.InvoiceFormat.str());
  ClientBillInterval->SetText(WholeOrBlank(c.BillInterval));
  ClientInterest->SetText(AmountOrBlank(c.InterestRate));
  ClientChargeRateLevel->SetText(WholeOrBlank(c.RateLevel));
  ClientFlatRate->SetText(AmountOrBlank(c.FlatRate));
  ChrgTimeIntvl1->SetText(AmountOrBlank(c.MinCharge1));
  ChrgTimeIntvl2->SetText(AmountOrBlank(c.MinCharge2));
  ClientMaxRate->SetText(AmountOrBlank(c.MaxRate));
  EnableAll({ClientMaxRate, MaxRateLbl}, c.RateLevel != 0);
  ClientFixFee->SetText(AmountOrBlank(c.FixedFee));
  ClientTotCap->SetText(AmountOrBlank(c.MaxFee));
  ClientCntngnt->SetText(AmountOrBlank(c.ContingentPercent));
  // The card has three extra values but the form has one box; the switches choose which value it
  // shows. Without any of them it is blank, and CollectFields then leaves all three alone.
  ClientExtra->SetText("");
  if (Switches.CardExtraIsCustomer) ClientExtra->SetText(AmountOrBlank(c.ExtraValue1));
  if (Switches.CardExtraIsMatterPlan) ClientExtra->SetText(AmountOrBlank(c.ExtraValue2));
  if (Switches.CardExtraIsContact) ClientExtra->SetText(AmountOrBlank(c.ExtraValue3));
  ClientRetainer->SetText(AmountOrBlank(c.Retainer));
  ClientRetainerIntvl->SetText(WholeOrBlank(c.RetainerInterval));
  ClientRetainerLimit->SetText(AmountOrBlank(c.RetainerLimit));
  if (ClientRetainerLimit->Visible()) EnableAll({ClientRetainerLimit, RetainerLimitLbl}, c.Retainer.value() != 0);
  ClientTrustNumber->SetText(c.RelatedAccount.str());
  clientMatter->SetText(c.MatterCode.str());
  ClientNextAppt->SetText(DateOrBlank(c.NextAppointment));
  ClientDateOpened->SetText(DateOrBlank(c.DateOpened));
  const double bal = c.Balance.value();
  // A negative balance is shown in angle brackets, so -1234.5 appears as <1234.50>. CollectFields
  // strips the brackets and turns the sign back.
  ClientBalance->SetText(bal < 0 ? ("<" + FormatReal(2, -bal) + ">").substr(0, 14) : AmountOrBlank(bal));
  static const int days[4] = {0, 30, 60, 90};
  for (size_t i = 0; i < 4; ++i) ClientBal[i]->SetText(AmountOrBlank(AmountBefore(days[i])));
  ClientLastPayDate->SetText(DateOrBlank(c.LastPayDate));
  ClientLastBillDate->SetText(DateOrBlank(c.BillDates[0]));
  DeleteBtn->SetChecked(c.Tagged != 0);
  ClientCaseClose->SetChecked(c.Closed != 0);
  ClientDsbrsChrg->SetChecked(c.ChargeDisbursements != 0);
  PrivateBtn->SetChecked(c.Private != 0);
}

// For a new card the memo starts with the office's template, if there is one. Template text counts
// as a note: if it is not blank, WriteProject gives the card a note file for it.
void TBigProjectRecord::LoadNote() {
  TCardRecord& card = Records.CardRec;
  Note->Clear();
  if (NewCard) {
    card.NoteFile = "";
    const std::string fmt = FindDataFile(dataDir_, "NOTEFMT.DAF");
    if (platform::FileExists(fmt)) {
      std::string text;
      if (platform::ReadWholeFile(fmt, text).ok()) Note->Lines()->SetText(text);
      else ShowExceptionError("EInOutError", fmt, "EPRN1A");
    }
    return;
  }
  if (card.NoteFile.view().empty()) return;
  const std::string path = CardNotePath(noteDir_, card.NoteFile.view(), NoteFileExt);
  if (path.empty() || !platform::FileExists(path)) {
    // The card names a note that is not there, so the name is dropped in memory; a note typed
    // later then gets a fresh file name.
    card.NoteFile = "";
    return;
  }
  std::string text;
  if (platform::ReadWholeFile(path, text).ok()) Note->Lines()->SetText(text);
  else ShowExceptionError("EInOutError", path, "EPRN1");
}

// Writes the memo under the extension of the present card kind, also when the text was pasted from
// a card of another kind. The note directory is made if it is missing. A card without a usable
// note name writes nothing, so callers name the file first.
void TBigProjectRecord::SaveNote(std::string_view location) {
  const std::string path = CardNotePath(noteDir_, Records.CardRec.NoteFile.view(), NoteFileExt);
  if (path.empty()) return;
  std::string text = Note->Lines()->Text();
  if (!platform::DirectoryExists(noteDir_)) (void)platform::MakeDirectory(noteDir_);
  if (!platform::ReplaceFile(path, text).ok()) ShowExceptionError("EInOutError", path, location);
}

// Shows what is left of the maximum fee after the charges so far. A cap of 500 with charges of
// 620.50 leaves -120.50 and is shown as <120.50>; exactly 0 shows as blank. It takes typed text,
// not the stored cap, so it must run after each change of the cap, the rate level or the flat
// rate.
void TBigProjectRecord::RetainerOrMaxFee() {
  const std::string cap = Trimmed(ClientTotCap);
  std::string shown;
  if (!cap.empty() && IsNumberText(cap, false)) {
    const double d = ParseReal(cap) - Records.CardRec.ChargesToDate.value();
    if (d != 0) {
      shown = FormatReal(2, d < 0 ? -d : d);
      if (d < 0) shown = ("<" + shown + ">").substr(0, 12);
    }
  }
  MaxFeeMinusChrgToDate->SetText(shown);
  // Appears only for a project in the full layout that has a cap and is charged by rate level or
  // flat rate.
  const bool on = !ClientTotCap->GetText().empty() &&
                  (!ClientChargeRateLevel->GetText().empty() || !ClientFlatRate->GetText().empty()) &&
                  !CompactCardLayout && Cards.CardFileKind == kProjectCards;
  MaxFeeMinusChrgToDate->SetVisible(on);
  MaxFeeMinusChrgToDateLbl->SetVisible(on);
  // The fee left takes the place of the last payment date while it shows.
  const bool balances = Cards.CardFileKind == kProjectCards && !CompactCardLayout;
  ClientLastPayDate->SetVisible(balances && !on);
  LastPayDateLbl->SetVisible(balances && !on);
}

// Searches the note again and keeps the mark for emailBtnClick, so it has to run after the note
// changes; leaving the memo does that. The button shows when the address box holds more than six
// characters with an @, or when the note has a complete marked address.
void TBigProjectRecord::ShowEmailBtn() {
  EmailMark = FindEmailMark(Note->Lines()->Text(), calvenor::GetText(1994));
  emailBtn->SetHint(calvenor::GetText(1703) + " " +
                    (EmailMark.Len != 0 ? calvenor::GetText(1704) : ClientEmail->GetText()));
  const std::string mail = ClientEmail->GetText();
  emailBtn->SetVisible(!CompactCardLayout &&
                       ((mail.size() > 6 && mail.find('@') != std::string::npos) || EmailMark.Len > 0));
}

// After a refused lock only the cleanup is done. A new card given up while its plan was open
// leaves -1 as the current number, which tells the opener that there is no card.
void TBigProjectRecord::FormClose(TObject*, TCloseAction&) {
  if (LockRefused) {
    LockRefused = false;
    Finish();
    return;
  }
  if (ProjectPlanMode != 0 && NewCard && !CardSaved) Cards.CurrentCardNum = -1;
  // The form itself is the sender here, so neither the OK nor the Cancel part of OKbtnClick
  // applies; an opened note is still closed, and a project's note is saved with that.
  if ((CardChangedByPlan || NoteFileNamed) && !CardSaved) OKbtnClick(this);
  Records.RecentIds.CardId = UpperCaseStr(ClientNumber->GetText()).substr(0, 12);
  Finish();
}

// Gives up the editor lock and takes the two screens off the count. The flag keeps a second call
// from subtracting twice.
void TBigProjectRecord::Finish() {
  editorLock_.reset();
  if (State.CardEditorOpen) EditorOpener.OpenScreens -= 2;
  State.CardEditorOpen = false;
}

// ---------------------------------------------------------------------------
// Field checks

void TBigProjectRecord::Enter(TObject* Sender) {
  // Keeps the text a box had on entry, which Esc puts back and Exit compares with or falls back
  // on. Some boxes are left out and do not replace the text kept before. FieldEdited starts anew
  // here and covers the typing in this one box, while CardEdited covers the whole card.
  auto* box = dynamic_cast<TMaskEdit*>(Sender);
  if (box != nullptr && box != ChrgTimeIntvl1 && box != ChrgTimeIntvl2 && box != clientMatter &&
      box != ClientNextAppt && box != ClientBalance)
    entryText_ = TrimStr(box->GetText()).substr(0, 254);
  if (box != nullptr) enteredBox_ = box;
  if (Sender == ClientFax) {
    // The fax box is narrow and grows 50 to the left while in use, from 45 to 95 wide in the
    // design; Exit takes it back by the same amount.
    ClientFax->SetBounds(ClientFax->Left() - 50, ClientFax->Top(), ClientFax->Width() + 50, ClientFax->Height());
    ClientFax->SetSelLength(0);
  }
  FieldEdited = false;
}

// Returns the user to a box whose value was refused. The layout may have hidden or disabled the
// box, so the focus is moved only if it can take it.
void TBigProjectRecord::Back(TWinControl* box) {
  backTo_ = box;
  if (box->CanFocus()) box->SetFocus();
}

// Returns false when the text was refused and the focus is on its way back; the caller must then
// stop. An empty box is valid and stays empty. With `money` a valid number is written back with
// two decimals, 12.5 as 12.50.
bool TBigProjectRecord::CheckNumberBox(TMaskEdit* box, bool money) {
  const std::string t = Trimmed(box);
  Work.CardFieldText = t.substr(0, 120);
  if (t.empty()) return true;
  if (!IsNumberText(t, true)) {
    Back(box);
    return false;
  }
  if (money) box->SetText(FormatReal(2, ParseReal(t)));
  return true;
}

// Checks the box just left and adapts the boxes that depend on it. Rate level, flat rate, fixed
// fee, contingent percentage and retainer exclude each other: filling one empties the others, so a
// card is billed in one way. Clearing a box brings nothing back. A refused value returns early,
// before any other box is emptied.
void TBigProjectRecord::Exit(TObject* Sender) {
  if (Sender == Note) {
    ShowEmailBtn();
    return;
  }
  auto* box = dynamic_cast<TMaskEdit*>(Sender);
  if (box == nullptr) return;
  const std::string t = Trimmed(box);
  Work.CardFieldText = t.substr(0, 120);
  const auto wholeBox = [&](TMaskEdit* b) {
    // Whole-number boxes take only a whole number: "1.5" is refused with
    // the number message instead of being cut to 1 at the save.
    const std::string s = Trimmed(b);
    if (s.empty()) return true;
    if (!IsWholeNumberText(s)) {
      ShowMessage(s + calvenor::GetText(2243));
      Back(b);
      return false;
    }
    return true;
  };
  if (box == ClientName) {
    if (t != TrimStr(Records.CardRec.Name.str())) CardChanges.PhonePickStale = CardChanges.PhoneListStale = true;
  } else if (box == ClientChargeRateLevel) {
    std::string r = t;
    if (!r.empty() && !wholeBox(box)) return;
    // A level of 0 means none and is shown as blank. A first character outside 1 to 5 becomes
    // level 1, so 7 turns into 1.
    if (r == "0") r.clear();
    else if (!r.empty() && (r[0] < '1' || r[0] > '5')) r = "1";
    box->SetText(r);
    if (!r.empty()) {
      // The cap is not among the boxes emptied, as it may limit a charge by rate level;
      // RetainerOrMaxFee then shows what is left of it.
      EmptyBoxes({ClientFixFee, ClientCntngnt, ClientFlatRate, ClientRetainer, ClientRetainerLimit});
      EnableAll({ChrgTimeIntvl1, ChrgTimeIntvl2, ChrgTimeIntvlLbl, ClientMaxRate, MaxRateLbl}, true);
    } else {
      EnableAll({ClientMaxRate, MaxRateLbl}, false);
    }
    RetainerOrMaxFee();
  } else if (box == ClientBillInterval || box == ClientRetainerIntvl) {
    if (!wholeBox(box)) return;
    // The retainer interval is rewritten from its number, so +06 becomes 6; the bill interval
    // stays as typed.
    if (!t.empty()) box->SetText(box == ClientBillInterval ? t : std::to_string(std::atoi(t.c_str())));
  } else if (box == ClientInterest || box == ClientMaxRate || box == ClientTotCap || box == ClientExtra ||
             box == ClientRetainerLimit) {
    if (!CheckNumberBox(box, true)) return;
    if (box == ClientTotCap) RetainerOrMaxFee();
  } else if (box == ClientFlatRate) {
    if (!CheckNumberBox(box, true)) return;
    if (!t.empty()) {
      EnableAll({ChrgTimeIntvl1, ChrgTimeIntvl2, ChrgTimeIntvlLbl}, true);
      EmptyBoxes({ClientFixFee, ClientCntngnt, ClientChargeRateLevel, ClientMaxRate, ClientRetainer,
                  ClientRetainerLimit});
      EnableAll({ClientMaxRate, MaxRateLbl}, false);
    }
    RetainerOrMaxFee();
  } else if (box == ClientFixFee || box == ClientCntngnt) {
    if (!CheckNumberBox(box, true)) return;
    if (!t.empty()) {
      // Fixed fee and contingent percentage share this branch, so the one that was not typed is
      // emptied. Charging intervals and the maximum rate belong to hourly work and are closed.
      EmptyBoxes({box == ClientFixFee ? ClientCntngnt : ClientFixFee, ClientFlatRate, ChrgTimeIntvl1, ChrgTimeIntvl2,
                  ClientChargeRateLevel, ClientMaxRate, ClientRetainer, ClientRetainerLimit});
      EnableAll({ChrgTimeIntvl1, ChrgTimeIntvl2, ChrgTimeIntvlLbl, ClientMaxRate, MaxRateLbl}, false);
    }
  } else if (box == ClientRetainer) {
    if (!CheckNumberBox(box, true)) return;
    if (!t.empty()) {
      EmptyBoxes({ClientFlatRate, ClientFixFee, ClientChargeRateLevel, ChrgTimeIntvl1, ChrgTimeIntvl2, ClientMaxRate,
                  ClientCntngnt});
      EnableAll({ChrgTimeIntvl1, ChrgTimeIntvl2, ChrgTimeIntvlLbl, ClientMaxRate, MaxRateLbl}, false);
    }
    if (ClientRetainerLimit->Visible()) EnableAll({ClientRetainerLimit, RetainerLimitLbl}, !t.empty());
    RetainerOrMaxFee();
  } else if (box == ClientDateOpened) {
    const int32_t day = ParseDate(t, entryText_, true);
    // ParsedDate is shared with the date parser, and 32767 is its sign for a refused date. It is
    // reset so that a later check does not see it, and the box gets back its text from the entry.
    if (ParsedDate == 32767) {
      box->SetText(entryText_);
      ParsedDate = 0;
      Back(box);
      return;
    }
    box->SetText(DateOrBlank(day));
    const int32_t d = ParseDate(box->GetText(), "", true);
    const TCardRecord& c = Records.CardRec;
    // The opening date may not lie after the first entry. With the first entry on day 500, day 510
    // is refused and day 500 is accepted. A first entry date of 0 means that there is no entry to
    // compare with.
    if (c.FirstEntryDate > 0 && c.FirstEntryDate < d) {
      ShowMessage(calvenor::GetText(1891) + calvenor::GetText(1892) + " " + FormatDate(c.FirstEntryDate, false, false) +
                  ".");
      box->SetText(DateOrBlank(c.DateOpened));
      Back(box);
    }
  } else if (box == ClientRespEmp || box == ClientOrigEmp) {
    box->SetText(UpperCaseStr(box->GetText()));
    if (!EmpCorrect(Trimmed(box))) Back(box);
  } else if (box == ClientBillFormat || box == clientInvFormat) {
    // A format box left empty gets back the text it had on entry.
    if (!t.empty()) box->SetText(UpperCaseStr(t));
    else box->SetText(entryText_);
    const std::string f = Trimmed(box);
    // The format the card holds already (a new card's "1") is not checked:
    // an office that has not written that format file yet could otherwise
    // never leave the box, not even for Save or Cancel.
    const std::string held =
        TrimStr((box == ClientBillFormat ? Records.CardRec.BillFormat : Records.CardRec.InvoiceFormat).str());
    if (!f.empty() && f != UpperCaseStr(held)) {
      const std::string name = (box == ClientBillFormat ? "BILFMT" : "INVFMT") + f + ".DAB";
      // The format becomes part of a file name: A2 in the bill format looks for BILFMTA2.DAB in
      // the data directory. The name test comes first, so that an unfit text is not used in a path
      // at all.
      if (!platform::IsSafeNamePart(f) || !platform::FileExists(FindDataFile(dataDir_, name))) {
        ShowMessage("\"" + f + calvenor::GetText(856));
        Back(box);
      }
    }
  } else if (box == ClientMasterNumber) {
    MasterCheck();
  } else if (box == ClientPhone) {
    dialBtn->SetVisible(int(ExtractPhone(box->GetText()).size()) >= MinDialDigits);
  } else if (box == ClientEmail) {
    ShowEmailBtn();
  } else if (box == ClientFax) {
    ClientFax->SetBounds(ClientFax->Left() + 50, ClientFax->Top(), ClientFax->Width() - 50, ClientFax->Height());
  } else if (box == ClientMisc[4]) {
    MiscCodes();
  }
}

// Takes commands typed into the fifth misc box. The value is read from offset 6, just after a
// six-character code, so the code has to stand at the start of the box. With card ID SMITH01,
// {PLAN}007 names the plan SMITH007: five characters of the ID and three digits.
void TBigProjectRecord::MiscCodes() {
  const std::string text = ClientMisc[4]->GetText();
  TCardRecord& c = Records.CardRec;
  const std::string idStart = c.CardId.str().substr(0, 5);
  const auto code = [&](size_t from, size_t n) { return from < text.size() ? TrimStr(text.substr(from, n)) : std::string(); };
  if (text.find("{PLAN}") != std::string::npos) {
    const std::string t = code(6, 3);
    if (!t.empty() && IsNumberText(t, true)) {
      // The name becomes a file name: only its safe characters are kept.
      c.PlanFile = platform::SafeNamePart(idStart + t).substr(0, 8);
      // CollectFields writes the plan name from OpenedPlanName, so a name set in the record alone
      // would be lost at the save.
      OpenedPlanName = c.PlanFile.str();
    }
  }
  if (text.find("{NOTE}") != std::string::npos) {
    const std::string t = code(6, 3);
    if (!t.empty() && IsNumberText(t, false)) {
      c.NoteFile = platform::SafeNamePart(idStart + t).substr(0, 8);
    } else if (text.size() > 7 && text[6] == '"') {
      // A quoted name ends at its closing quote or after eight characters without blanks:
      // {NOTE}"ABC" gives ABC.
      std::string name = NoBlanks(text.substr(7, 99)).substr(0, 8);
      const size_t quote = name.find('"', 1);
      if (quote != std::string::npos) name = name.substr(0, quote);
      c.NoteFile = platform::SafeNamePart(name).substr(0, 8);
    }
  }
}

// Puts the ID in upper case and checks it early for the user's sake; the check that decides is
// made again under the lock in WriteCardUnderLock. A taken ID is emptied, and the focus goes back
// to the box.
void TBigProjectRecord::ClientNumberExit(TObject* Sender) {
  if (Sender != ClientNumber) return;
  const int16_t kind = Cards.CardFileKind;
  const std::string id = UpperCaseStr(Trimmed(ClientNumber)).substr(0, 12);
  ClientNumber->SetText(id);
  bool duplicate = false;
  if (id != OpenedCardKey && (NewCard || Switches.AutoIncrementIds) && !id.empty() && FindCardKey(id) != 0) {
    ShowMessage("\"" + id + calvenor::GetText(kind == kProjectCards ? 800 : 1123));
    duplicate = true;
  }
  PlanBtn->SetVisible(!id.empty() && kind == kProjectCards && ProjectPlanMode == 0 && !CompactCardLayout);
  if (duplicate) {
    ClientNumber->SetText("");
    PlanBtn->SetVisible(false);
    Back(ClientNumber);
  }
  // An existing project whose ID may not be changed gets its opened ID back.
  if (ClientNumber->GetText() != OpenedCardKey && !OpenedCardKey.empty() && !NewCard &&
      kind == kProjectCards && !Switches.AutoIncrementIds) {
    ShowMessage(calvenor::GetText(801));
    ClientNumber->SetText(OpenedCardKey);
  }
  // A project without a master is its own, so the ID is copied over once it is settled.
  if (Trimmed(ClientMasterNumber).empty()) ClientMasterNumber->SetText(ClientNumber->GetText());
  NoteBtn->SetEnabled(!ClientNumber->GetText().empty() && !NewCard);
}

// No initials are valid. Otherwise the first three characters must match an employee of the office
// exactly, which is why Exit puts the box in upper case before calling.
bool TBigProjectRecord::EmpCorrect(std::string_view initials) {
  const std::string ini(initials.substr(0, 3));
  if (ini.empty()) return true;
  for (const auto& e : MainConfig.EmployeeInitials)
    if (e.view() == ini) return true;
  ShowMessage(calvenor::GetText(215) + " " + ini + ".");
  return false;
}

// Checks a newly typed master project and, for a new card, takes over its address and billing
// terms. An unchanged master or the project's own ID needs no check. The shared record is lent to
// the master for the copy, so the card is put aside twice: in `kept`, and in the save file that
// TextToProject reads while MasterCopyMode is set.
void TBigProjectRecord::MasterCheck() {
  std::string m = UpperCaseStr(Trimmed(ClientMasterNumber));
  const std::string id = ClientNumber->GetText();
  if (m.empty() && Cards.CardFileKind == kProjectCards) m = id;
  ClientMasterNumber->SetText(m);
  if (m == id || m == entryText_ || Cards.CardFileKind != kProjectCards) return;
  TCardRecord& card = Records.CardRec;
  const TCardRecord kept = card;
  if (!WriteCardSaveFile(kept).ok()) {
    // Without the save file the card stays in memory only; the check goes on.
  }
  const int32_t found = FindCardKey(m);
  auto refuse = [&](const std::string& text) {
    ShowMessage(text);
    card = kept;
    ClientMasterNumber->SetText(id);
    Back(ClientMasterNumber);
  };
  if (found != 0) {
    TCardRecord master;
    // A master must be its own master, which keeps the grouping one level deep: if B belongs to A,
    // B is refused as the master of C.
    if (ReadCardInto(found, master, "PEX1").ok() && master.CardId.view() != master.MasterId.view()) {
      refuse("\"" + m + calvenor::GetText(857) + calvenor::GetText(858));
    } else if (NewCard) {
      MasterCopyMode = true;
      // ProjectToText writes whatever the shared record holds, so the master must be in it first.
      // Afterwards the boxes show the master's values while the record is the card's own again;
      // the values reach the record through CollectFields. The copy file is the one used by F10,
      // so a copy waiting there is replaced.
      card = master;
      CopyProject();
      card = kept;
    } else {
      card = kept;
    }
  } else {
    refuse("\"" + m + calvenor::GetText(394));
  }
  DeleteCardSaveFile();
}

// ---------------------------------------------------------------------------
// OK and Cancel

void TBigProjectRecord::OKbtnClick(TObject* Sender) {
  // Serves OK, Cancel and closing; the order of the tests decides what the click means. An opened
  // note comes before the card: the click closes or shrinks it, and the card stays open for the
  // next one. Cancel falls through to that part while the plan or a new note name has changed the
  // card. With the data files out of reach nothing is saved or closed.
  const bool reachable = DataFilesReachable();
  const bool noteBig = Note->Visible() && Note->Height() > 100;
  if (!reachable) {
  } else if (Switches.ReadOnlyUser) {
    SetModalResult(mrCancel);
  } else if (Sender == CancelBtn && !CardChangedByPlan && !NoteFileNamed && !noteBig) {
    if (!NewCard && PhoneBookCopyOn) CopyToPhoneBook();
    // Cancel straight after typing acts as Esc does: it puts the field back and leaves the card
    // open. The question whether to give up the card comes with the next click.
    if (FieldEdited) {
      uint16_t key = VK_ESCAPE;
      FormKeyDown(CancelBtn, key, {});
    } else if (CardEdited) {
      if (ShowDialog(calvenor::GetText(28), 3, calvenor::GetText(407), calvenor::GetText(408), "", 1) == 1) {
        // The opener learns from -1 that a new card was given up and has no number.
        if (NewCard) Cards.CurrentCardNum = -1;
        SetModalResult(mrCancel);
      } else if (ClientName->CanFocus()) {
        ClientName->SetFocus();
      }
    } else {
      if (NewCard) Cards.CurrentCardNum = -1;
      SetModalResult(mrCancel);
    }
  } else if (Cards.CardFileKind == kProjectCards && Note->Visible()) {
    // A project's note pane closes first. The sender is passed on, because Cancel closes the pane
    // without writing the note.
    NoteBtnClick(Sender);
  } else if (Cards.CardFileKind != kProjectCards && noteBig) {
    MemoUpDnBtnClick(MemoDnBtn);
  } else if (Sender == OKbtn) {
    CollectFields();
  }
  // Cleared after each click, whichever part ran, so the next Cancel can reach the part that gives
  // up the card.
  CardChangedByPlan = 0;
  NoteFileNamed = false;
}

// Turns the boxes into the record and starts the write. The ID change, the lock and the whole
// numbers are checked before the record is touched; the checks for missing IDs and names come
// after it is filled, since the ID may be made from the name. Each refusal returns with the form
// open and, where a box is at fault, the focus in it. Texts are cut to the length of their record
// fields.
void TBigProjectRecord::CollectFields() {
  TCardRecord& c = Records.CardRec;
  const int16_t kind = Cards.CardFileKind;
  // A changed project ID: asked first; the entries follow the card only
  // once every check has passed and the card is written under its new ID.
  idChange_ = false;
  const std::string newId = UpperCaseStr(Trimmed(ClientNumber)).substr(0, 12);
  if (newId != OpenedCardKey && !NewCard && kind == kProjectCards && ClientNumber->Visible() &&
      !DeleteBtn->Checked()) {
    if (newId.empty()) {
      Back(ClientNumber);
      return;
    }
    const int answer = ShowDialog(calvenor::GetText(2042) + calvenor::GetText(2043) + "\r\r" + calvenor::GetText(2053),
                                  0, calvenor::GetText(407), calvenor::GetText(408), "", 2);
    if (answer != 1) {
      Back(ClientNumber);
      return;
    }
    idChange_ = true;
  }
  // Without the editor lock the card may not be saved. If it was changed the user is told and
  // keeps the text on screen; otherwise the form just closes.
  if (LockBusy && editorLock_ == nullptr && !lockName_.empty()) {
    if (CardEdited) ShowMessage(calvenor::GetText(1681) + calvenor::GetText(1682));
    else SetModalResult(mrCancel);
    return;
  }
  // Whole-number boxes are checked again: a box never left keeps no check.
  for (TMaskEdit* b : {ClientChargeRateLevel, ClientBillInterval, ClientRetainerIntvl}) {
    const std::string s = Trimmed(b);
    if (!s.empty() && !IsWholeNumberText(s)) {
      ShowMessage(s + calvenor::GetText(2243));
      Back(b);
      return;
    }
  }
  // The plan name comes from OpenedPlanName, not from the record, so whatever changes the plan
  // must update that too.
  c.PlanFile = OpenedPlanName.substr(0, 8);
  c.Name = Trimmed(ClientName).substr(0, 30);
  c.CaseName = Trimmed(ClientCaseName).substr(0, 30);
  c.FirstName = Trimmed(clientFirstName).substr(0, 20);
  c.Company = Trimmed(ClientFirmName).substr(0, 50);
  c.Address1 = Trimmed(ClientAdd1).substr(0, 30);
  c.Address2 = Trimmed(ClientAdd2).substr(0, 30);
  c.Address3 = Trimmed(ClientAdd3).substr(0, 30);
  c.Zip = Trimmed(ClientZip).substr(0, 12);
  c.Phone = Trimmed(ClientPhone).substr(0, 30);
  c.CellPhone = Trimmed(ClientCellPhone).substr(0, 30);

  std::string id = Trimmed(ClientNumber).substr(0, 12);
  if (id.empty()) {
    const std::string first = NoBlanks(c.FirstName.view());
    // A card without an ID gets one from its name. With a first name it is five characters of
    // each: Van Dyke and Maria give VANDY MARIA. Without one it is the name without blanks, cut to
    // 12.
    id = first.empty() ? NoBlanks(c.Name.view()) : NoBlanks(c.Name.view()).substr(0, 5) + " " + first.substr(0, 5);
  }
  c.CardId = UpperCaseStr(id).substr(0, 12);
  c.Fax = Trimmed(ClientFax).substr(0, 20);
  c.Tagged = DeleteBtn->Checked() ? 1 : 0;
  // Set here but not cleared: once a card is kept in the phone book, later saves renew its copy
  // there.
  if (PhoneBookCopyOn) c.KeepInPhoneBook = 1;
  c.RateLevel = int16_t(std::atoi(Trimmed(ClientChargeRateLevel).c_str()));
  if (kind == kProjectCards && Trimmed(ClientMasterNumber).empty()) ClientMasterNumber->SetText(ClientNumber->GetText());
  // A project that was its own master stays its own master under its new ID.
  if (idChange_ && UpperCaseStr(Trimmed(ClientMasterNumber)) == OpenedCardKey) ClientMasterNumber->SetText(newId);
  c.MasterId = UpperCaseStr(Trimmed(ClientMasterNumber)).substr(0, 12);
  c.Salutation = Trimmed(ClientSalute).substr(0, 30);
  // Both parts are emptied first so that a shortened text leaves no old tail. A text of 42
  // characters is stored as 30 and 12.
  for (size_t i = 0; i < 8; ++i) {
    c.Misc[i] = "";
    c.MiscTail[i] = "";
    const std::string t = Trimmed(ClientMisc[i]);
    if (!t.empty()) {
      c.Misc[i] = t.substr(0, 30);
      if (t.size() > 30) c.MiscTail[i] = t.substr(30, 30);
    }
  }
  c.RespEmployee = UpperCaseStr(Trimmed(ClientRespEmp)).substr(0, 3);
  c.OrigEmployee = UpperCaseStr(Trimmed(ClientOrigEmp)).substr(0, 3);
  c.LastSavedBy = UpperCaseStr(State.CurrentUserInitials.view()).substr(0, 3);
  c.Email = Trimmed(ClientEmail).substr(0, 60);
  c.MatterCode = Trimmed(clientMatter).substr(0, 3);
  c.BillFormat = Trimmed(ClientBillFormat).substr(0, 3);
  c.InvoiceFormat = Trimmed(clientInvFormat).substr(0, 3);
  c.BillInterval = int16_t(std::abs(std::atoi(Trimmed(ClientBillInterval).c_str())));
  const auto real = [](TMaskEdit* b) { return Real48::FromDouble(ParseReal(Trimmed(b))); };
  c.InterestRate = real(ClientInterest);
  c.MaxRate = real(ClientMaxRate);
  c.FlatRate = real(ClientFlatRate);
  c.MaxFee = real(ClientTotCap);
  c.FixedFee = real(ClientFixFee);
  c.ContingentPercent = real(ClientCntngnt);
  // Only the extra value the box stands for is written; the values behind switches that are off
  // keep what the card had.
  if (Switches.CardExtraIsCustomer) c.ExtraValue1 = real(ClientExtra);
  if (Switches.CardExtraIsMatterPlan) c.ExtraValue2 = real(ClientExtra);
  if (Switches.CardExtraIsContact) c.ExtraValue3 = real(ClientExtra);
  c.Retainer = real(ClientRetainer);
  const std::string ri = Trimmed(ClientRetainerIntvl);
  // Empty means no interval and is stored as 0, while a typed 0 becomes 1 and -3 becomes 3, so a
  // filled box gives at least 1.
  c.RetainerInterval = ri.empty() ? int16_t(0) : int16_t(std::max(1, std::abs(std::atoi(ri.c_str()))));
  c.RetainerLimit = real(ClientRetainerLimit);
  c.MinCharge1 = real(ChrgTimeIntvl1);
  c.MinCharge2 = real(ChrgTimeIntvl2);
  const std::string bal = Trimmed(ClientBalance);
  // Undoes the angle brackets of ShowCardFields: <1234.50> becomes -1234.50. A lone bracket is too
  // short to cut at both ends and is read as empty text.
  if (!bal.empty() && bal[0] == '<')
    c.Balance = Real48::FromDouble(-ParseReal(bal.size() >= 2 ? bal.substr(1, bal.size() - 2) : std::string()));
  else
    c.Balance = real(ClientBalance);
  c.ChargeDisbursements = ClientDsbrsChrg->Checked() ? 1 : 0;
  c.RelatedAccount = UpperCaseStr(Trimmed(ClientTrustNumber)).substr(0, 12);
  c.Closed = ClientCaseClose->Checked() ? 1 : 0;
  const std::string opened = Trimmed(ClientDateOpened);
  c.DateOpened = opened.empty() ? int16_t(0) : int16_t(ParseDate(opened, "", true));
  // The owner is set for a new card and when an existing one is first made private. A later save
  // by someone else leaves the owner as it was.
  if (NewCard || (PrivateBtn->Checked() && c.Private == 0)) c.PrivateOwner = State.CurrentUserInitials;
  c.Private = PrivateBtn->Checked() ? 1 : 0;
  c.ColorLetter = CardColorLetter;
  if (NewCard) {
    c.CreatedDate = int16_t(State.Today);
    c.CreatedTime = int16_t(LocalTimeHHMM());
  }

  // CON is a reserved device name on Windows, and the ID goes into the names of note and lock
  // files.
  if (c.CardId.view() == "CON") {
    ShowMessage(calvenor::GetText(1733));
    Back(ClientNumber);
    return;
  }
  // Phone book cards may go without an ID, but a project needs both its ID and its master.
  if ((kind != kPhoneBookCards && c.CardId.view().empty()) || (kind == kProjectCards && c.MasterId.view().empty())) {
    ShowMessage(calvenor::GetText(kind == kProjectCards ? 532 : 1217));
    ClientNumber->SetEnabled(true);
    Back(ClientNumber);
    return;
  }
  if (kind == kPhoneBookCards && c.Name.view().empty()) {
    ShowMessage(calvenor::GetText(1218));
    Back(ClientName);
    return;
  }
  WriteProject(Cards.CurrentCardNum);
  // WriteProject reports its own refusals and returns nothing; the flag is the sign of success. On
  // failure the form stays open and no phone book copy is made.
  if (!CardSaved) return;
  SetModalResult(mrOk);
  if (PhoneBookCopyOn || (c.KeepInPhoneBook != 0 && kind != kPayeeCards)) CopyToPhoneBook();
}

// Writes the collected record and, once that has succeeded, what hangs on it: the moved entries,
// the note and the marks on the lists. `n` is a local copy; the final number reaches
// Cards.CurrentCardNum after the write. CardSaved stays false on each early return.
void TBigProjectRecord::WriteProject(int32_t n) {
  TCardRecord& c = Records.CardRec;
  const int16_t kind = Cards.CardFileKind;
  const bool isNew = NewCard;
  // The note file is named before the write because the name is stored in the card; its text is
  // written afterwards. A memo with nothing but blanks gets no file.
  if (c.NoteFile.view().empty() && Note->Lines()->Count() > 0 && !TrimStr(Note->Lines()->Text()).empty()) {
    const std::string base = kind == kProjectCards ? Trimmed(ClientNumber) : Trimmed(ClientName);
    c.NoteFile = UniqueNoteFileName(platform::SafeNamePart(base), 'N').substr(0, 8);
  }
  // The card file held from the check to the write (see LoadedCardFileId).
  ScopedLocks fileHeld;
  if (!isNew && LoadedCardFileId.inode != 0) {
    IoStatus lockFailure;
    if (!fileHeld.Take("PROJ", "PBWPF", lockFailure)) {
      if (lockFailure.ok()) ShowMessage(calvenor::GetText(1681) + calvenor::GetText(1682));
      return;
    }
    platform::FileId now;
    (void)platform::GetFileId(CardFilePath("DAF"), now);
    // The card file was exchanged while the editor was open, so the number may now belong to
    // another card. The edit is given up and the views are drawn anew.
    if (!(now == LoadedCardFileId)) {
      ShowMessage(calvenor::GetText(2324));
      RepaintViews = 1;
      SetModalResult(mrCancel);
      return;
    }
  }
  const CardWrite result = WriteCardUnderLock(c, n, isNew, SavedHomeRecNum, idChange_);
  switch (result) {
    case CardWrite::kWritten: break;
    case CardWrite::kLockBusy:
      // The card stays in the editor: the user may try again or cancel.
      ShowMessage(calvenor::GetText(1681) + calvenor::GetText(1682));
      return;
    case CardWrite::kDuplicateId:
      ShowMessage("\"" + c.CardId.str() + calvenor::GetText(kind == kProjectCards ? 800 : 1123));
      // Another card got this ID first. The box is opened, also for a project whose ID is normally
      // locked, so that another ID can be typed.
      ClientNumber->SetText("");
      ClientNumber->SetEnabled(true);
      Back(ClientNumber);
      return;
    case CardWrite::kSecondDirRefused:
      ShowMessage(calvenor::GetText(1550) + calvenor::GetText(1551));
      return;
    case CardWrite::kWriteFailed: return;  // reported by the card routines
  }
  Cards.CurrentCardNum = n;
  CardSaved = true;
  // Entries move only after the card exists under its new ID; a failed write would otherwise leave
  // them pointing to an ID without a card.
  if (idChange_) MoveEntriesToNewId(OpenedCardKey, c.CardId.str());
  // A project's note is written only if the memo has lines, as the memo is filled on demand and
  // may be empty while the file is not. For the other kinds the memo is in view, so an emptied
  // note is saved as empty.
  if (!c.NoteFile.view().empty() && !Switches.ReadOnlyUser && (kind != kProjectCards || Note->Lines()->Count() > 0))
    SaveNote("EPRN2");
  const std::string nameKey = UpperCaseStr((c.Name.str() + c.FirstName.str()).substr(0, 50));
  // The lists stay as they are when tag, ID, closed mark, colour and name are unchanged. Names are
  // compared over 40 characters, and a longer opened name counts as changed, which costs a refresh
  // but misses none.
  const bool same = !isNew && c.Tagged == OpenedTagged && c.CardId.view() == OpenedCardKey &&
                    c.Closed == OpenedClosed && c.ColorLetter == OpenedColorLetter &&
                    nameKey.substr(0, 40) == OpenedNameKey && OpenedNameKey.size() <= 40;
  if (!same) RaiseCardChangeSignals(kind, isNew);
}

// Carries schedule entries, log entries and the projects grouped under the old ID over to the new
// one. ProjectEntriesMoving is true for just the inner block and ends before the result is shown.
// A failed or locked step does not stop the others: the closing message gives the moved entries
// and names the old ID if something was left behind.
void TBigProjectRecord::MoveEntriesToNewId(const std::string& oldId, const std::string& newId) {
  TReKeyCount sched, logs, members;
  {
    ScopedRestore moving(ProjectEntriesMoving, true);
    ShowDialog(calvenor::GetText(2044), 3, "", "", calvenor::GetText(29), 3);
    sched = ReKeySchedule(Paths.SchedPath.view(), oldId, newId);
    ShowDialog(calvenor::GetText(2045), 3, "", "", calvenor::GetText(29), 3);
    logs = ReKeyLogs(dataDir_, oldId, newId);
    // The projects grouped under this one as their master follow it.
    members = ReKeyMasterIds(oldId, newId);
  }
  std::string text = calvenor::GetText(2240) + " " + std::to_string(sched.Moved) + "\r\n" + calvenor::GetText(2241) +
                     " " + std::to_string(logs.Moved);
  if (sched.Failed + logs.Failed + members.Failed > 0 || sched.LockBusy || logs.LockBusy || members.LockBusy)
    text += "\r\n" + calvenor::GetText(2242) + " " + oldId;
  ShowDialog(text, 3, "", "", calvenor::GetText(29), 3);
  idChange_ = false;
}

// The kind of the edited card sets the direction, see CopyCardToOtherFile. The number of the copy
// is not needed here, and the editor's own card stays as saved whether or not the copy succeeds.
void TBigProjectRecord::CopyToPhoneBook() {
  int32_t written = 0;
  const CardWrite r = CopyCardToOtherFile(Records.CardRec, Cards.CardFileKind, written, NewCard);
  if (r == CardWrite::kWritten && Cards.CardFileKind == kProjectCards) CardChanges.PhoneListStale = true;
}

// ---------------------------------------------------------------------------
// The copy file

void TBigProjectRecord::ProjectToText() {
  // The misc texts come from the boxes and the rest from the record, so unsaved typing in the
  // other boxes is not part of the copy. The message is left out while a master's terms are taken
  // over, where the user did not ask for a copy.
  std::array<std::string, 8> misc;
  for (size_t i = 0; i < 8; ++i) misc[i] = ClientMisc[i]->GetText();
  const IoStatus st = WriteCardCopyFile(CardCopyLines(Records.CardRec, misc, NoteFileExt));
  if (!st.ok()) {
    ShowExceptionError("EInOutError", CardCopyFilePath(), "PTT");
    return;
  }
  if (!MasterCopyMode) ShowMessage(calvenor::GetText(1743));
}

// Fills the boxes from the copy file. Taking over a master first brings the card under way back
// from the save file; a paste by the user starts from a cleared record instead. Apart from the
// note name the values go to the boxes, and the record gets them when the card is saved.
void TBigProjectRecord::TextToProject() {
  TCardRecord& card = Records.CardRec;
  if (MasterCopyMode) {
    TCardRecord kept;
    if (ReadCardSaveFile(kept).ok()) card = kept;
  } else {
    ClearCardRec();
  }
  std::vector<std::string> l;
  if (!ReadCardCopyFile(l).ok()) return;
  // The order must match the first 27 lines of CardCopyLines. The first 15 are texts and may be up
  // to 254 characters; the numbers after them are cut to 12.
  TMaskEdit* const first[27] = {ClientName, clientFirstName, ClientFirmName, ClientAdd1, ClientAdd2,
                                ClientAdd3, ClientZip, ClientPhone, ClientCellPhone, ClientFax,
                                ClientEmail, ClientRespEmp, ClientOrigEmp, ClientBillFormat, clientInvFormat,
                                ClientInterest, ClientMaxRate, ClientFixFee, ClientCntngnt, ClientExtra,
                                ClientFlatRate, ClientRetainer, ClientRetainerIntvl, ClientRetainerLimit, ClientTotCap,
                                ClientChargeRateLevel, ClientBillInterval};
  for (size_t i = 0; i < 27; ++i) first[i]->SetText(l[i].substr(0, i < 15 ? 254 : 12));
  // A master gives its address and billing terms alone; the salutation, case name, misc texts and
  // note stay those of the new project.
  if (!MasterCopyMode) {
    ClientSalute->SetText(l[27].substr(0, 254));
    ClientCaseName->SetText(l[28].substr(0, 254));
    for (size_t i = 0; i < 8; ++i) ClientMisc[i]->SetText(l[29 + i].substr(0, 254));
    card.NoteFile = platform::SafeNamePart(l[37]).substr(0, 8);
    // The extension of the source card's kind is kept, because NoteBtnClick must find the old note
    // under it before giving this card a note file of its own.
    PastedNoteExt = platform::SafeNamePart(l[38]).substr(0, 3);
    const std::string path = CardNotePath(noteDir_, card.NoteFile.view(), PastedNoteExt);
    std::string text;
    if (!path.empty() && !PastedNoteExt.empty() && platform::FileExists(path)) {
      if (platform::ReadWholeFile(path, text).ok()) Note->Lines()->SetText(text);
      else ShowExceptionError("EInOutError", path, "TTPR");
    } else {
      card.NoteFile = "";
    }
  }
  ProjEditPaste->SetEnabled(false);
  DeleteCardCopyFile();
}

// The copy file is the link between the two halves: the first writes the shared record, the second
// reads it into the boxes and removes the file.
void TBigProjectRecord::CopyProject() {
  ProjectToText();
  TextToProject();
}

// ---------------------------------------------------------------------------
// Keys, menus and the note

void TBigProjectRecord::FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  // Takes the keys of the whole form in one chain where the first match wins; typing comes last,
  // so a command key does not mark the card as edited by that route. A handler that sets Key to 0
  // has used the key up. Ctrl and Alt combinations need the data files within reach.
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool alt = Shift.Contains(ssAlt);
  if ((ctrl || alt) && !DataFilesReachable()) return;
  const TCardRecord& c = Records.CardRec;
  // These letters come from numbered texts, so they change with the language; a result of 0 means
  // no letter and is tested before each use. The cast to uint8_t keeps a letter above 127 from
  // turning into a large key code.
  const auto firstChar = [](int n) { return uint16_t(uint8_t(UpperCommandLetter(n, 0))); };
  const auto secondChar = [](int n) { return uint16_t(uint8_t(UpperCommandLetter(n, 1))); };
  if (ctrl && Key == 'X') {
    Canvas()->TextOut(205, 10, NoBlanks(FormatDate(c.CreatedDate, false, false)));
  } else if (ctrl && secondChar(1069) != 0 && Key == secondChar(1069)) {
    ProjEditFindClick(Sender);
  } else if (ctrl && Key == 'S') {
    // Ctrl+S saves as OK does.
    OKbtnClick(OKbtn);
  } else if (ctrl && Key == VK_F6 && Cards.CardFileKind == kProjectCards) {
    DuplicateToPhonebookClick(Sender);
  } else if (ctrl && firstChar(1499) != 0 && Key == firstChar(1499)) {
    CalculatorKey(Sender);
  } else if (Key == VK_F5 && Sender == Note) {
    // The stamp goes into the note by way of the clipboard and replaces what was there.
    StampToClipboard('P', false);
    Note->PasteFromClipboard();
  } else if (Key == VK_F10) {
    MasterCopyMode = false;
    if (NewCard) TextToProject();
    else ProjectToText();
  } else if (ctrl && Key == 'D') {
    ClientPhoneDblClick(dialBtn);
  } else if (ctrl && Key == 'E') {
    emailBtnClick(emailBtn);
  } else if (Key == VK_SNAPSHOT) {
    PrintClick(Sender);
  } else if ((Key == VK_NEXT || Key == VK_PRIOR) && Sender != Note && Cards.CardFileKind != kPayeeCards) {
    // Page Down and Page Up save as OK does and leave the opener the reply
    // to go on to the next or previous card.
    Result.GoOn = Key == VK_NEXT ? 1 : -1;
    OKbtnClick(OKbtn);
  } else if (ctrl && secondChar(721) != 0 && Key == secondChar(721)) {
    PrintClick(Sender);
  } else if (ctrl && Key == 'L' && Switches.LinePrinterIndex != -99) {
    PrintAddressLabel();
  } else if (ctrl && Key == VK_F12) {
    ClientBalance->SetEnabled(true);
  } else if (ctrl && !alt && Key == VK_F11) {
    ClientNumber->SetEnabled(true);
    // Enabling the box alone would not do: ClientNumberExit puts the opened ID back unless this
    // switch is on. The switch is shared and is not turned off here.
    Switches.AutoIncrementIds = true;
  } else if (ctrl && !alt && Key == 'R') {
    // The word picked in the note, the selection of a misc box, else the
    // text the box had on entry.
    std::string link = entryText_;
    if (Sender == Note) link = PickLinkTextFromMemo(Note);
    for (TMaskEdit* m : ClientMisc)
      if (Sender == m) {
        const std::string t = m->GetText();
        const size_t from = size_t(std::max(0, m->SelStart()));
        link = TrimStr(from < t.size() ? t.substr(from, size_t(std::max(0, m->SelLength()))) : std::string());
      }
    // The link handler opens documents and addresses only after the user
    // agreed, and never runs a program.
    (void)LaunchLinkText(link);
  } else if (ctrl && alt && Key == '0') {
    ClearBillingHistory();
  } else if (Key == VK_DELETE) {
    if (Sender == Note && Shift.Contains(ssShift)) {
      // Undo data for the note: a negative length means that this much was cut, a positive one
      // that this much was pasted at the start position. Alt+Backspace pastes or cuts accordingly
      // and flips the sign, so pressing it again redoes the step. Cutting 5 characters at 10
      // stores -5; the first undo pastes them and leaves 5, the second selects 10 to 15 and cuts
      // them.
      undoStart_ = Note->SelStart();
      undoLength_ = -Note->SelLength();
    }
    if (Shift != TShiftState{ssShift}) FieldEdited = CardEdited = true;
  } else if (Key == VK_INSERT && Sender == Note && Shift == TShiftState{ssShift}) {
    undoStart_ = Note->SelStart();
    undoLength_ = int(platform::ClipboardText().size());
  } else if (Key == VK_BACK && Sender == Note && alt && undoLength_ != 0) {
    Note->SetSelStart(undoStart_);
    if (undoLength_ < 0) {
      Note->PasteFromClipboard();
    } else {
      Note->SetSelLength(undoLength_);
      Note->CutToClipboard();
    }
    undoLength_ = -undoLength_;
    Key = 0;
  } else if (Key == VK_ESCAPE) {
    // Read before Enter is called, since Enter resets it.
    const bool typed = FieldEdited;
    auto* box = dynamic_cast<TMaskEdit*>(ActiveControl());
    const bool restored = box != nullptr && box != ChrgTimeIntvl1 && box != ChrgTimeIntvl2 && box != clientMatter;
    if (restored) box->SetText(entryText_);
    // The field is entered again for the control that sent the key, also
    // when the keyboard is on no box (Cancel clicked after typing): the
    // typing is then over, and the next Cancel asks to give the card up.
    if (Sender != Note) Enter(restored ? static_cast<TObject*>(box) : Sender);
    // Esc after typing into a box ends here, as Cancel does then: the card
    // stays open, and only the next Esc goes on to Cancel, which asks.
    if (typed && Sender != Note) Key = 0;
    if (Sender == Note && Cards.CardFileKind == kProjectCards) {
      // Esc in the note pane closes the pane (the note saved) and no more:
      // the card stays open, the keyboard back in the box entered last.
      NoteBtnClick(Sender);
      Key = 0;
      if (!Note->Visible() && enteredBox_ != nullptr && enteredBox_->CanFocus()) enteredBox_->SetFocus();
    }
  } else if (ctrl && alt && Key == 'C') {
    ColorLetterClick();
  } else if (!FieldEdited && !(Shift == TShiftState{ssAlt})) {
    // Keys that reached this point count as typing if they change text. Alt alone with a key is
    // left out, as it opens menus.
    if (platform::IsTypingKey(Key, platform::TTypingKeys::kEditing)) FieldEdited = CardEdited = true;
  }
  (void)c;
}

// The calculator hands over its result on the clipboard. The note takes it at the selection and
// the balance box takes up to 14 characters; for other senders it stays on the clipboard.
void TBigProjectRecord::CalculatorKey(TObject* Sender) {
  if (!FormEntries.Calculator()) return;
  const std::string total = platform::ClipboardText();
  if (Sender == Note) {
    Note->SetSelText(total);
  } else if (Sender == ClientBalance) {
    ClientBalance->SetText(TrimStr(total).substr(0, 14));
    CardEdited = true;
  }
}

// Prints from the boxes, so typing that is not saved yet appears on the label.
void TBigProjectRecord::PrintAddressLabel() {
  PrintLinePrinterLabel({clientFirstName->GetText() + " " + ClientName->GetText(), ClientFirmName->GetText(),
                         ClientAdd1->GetText(), ClientAdd2->GetText(),
                         ClientAdd3->GetText() + "  " + ClientZip->GetText()},
                        10, "EPRLBL");
}

// A closed picker without a choice leaves the letter as it was. The card counts as edited if the
// letter differs from the opened one or if it was edited before; the letter enters the record at
// the save.
void TBigProjectRecord::ColorLetterClick() {
  if (const std::optional<char> picked = FormEntries.EventColors()) CardColorLetter = *picked;
  FieldEdited = true;
  CardEdited = CardColorLetter != OpenedColorLetter || CardEdited;
  SetFormColor();
}

void TBigProjectRecord::PrintClick(TObject*) {
  if (!DataFilesReachable()) return;
  TPrintDialog dialog(this);
  if (!dialog.Execute()) return;
  // The ID box is enabled while the picture is taken and locked again afterwards under the
  // condition FormShow uses. The two conditions must stay the same.
  ClientNumber->SetEnabled(true);
  ScreenBitmap.reset(GetFormImage());
  PrintScreen(true);
  if (!NewCard && Cards.CardFileKind == kProjectCards && !Switches.AutoIncrementIds)
    ClientNumber->SetEnabled(false);
}

// The flag is raised before the question and taken back if the user gives up; after a search it
// stays up.
void TBigProjectRecord::ProjEditFindClick(TObject*) {
  FindWordActive = 1;
  if (!AskSearchText(2)) {
    FindWordActive = 0;
    return;
  }
  FindTextInMemo(Note);
}

void TBigProjectRecord::ProjTransClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  // The listing of this project's schedule or log entries is its own
  // window, given the card.
  const int32_t kept = Cards.CurrentCardNum;
  {
    // The listing shows logs or schedule by this mode, which the end of the block brings back.
    ScopedRestore keepLog(State.LogMode, Sender == ProjLog);
    SelectCalendarFiles();
    FormEntries.ProjectSchedule(Records.CardRec);
    if (Cards.CurrentCardNum != kept) {
      Cards.CurrentCardNum = kept;
      Request.Mode = TCardEditMode::kEdit;
      FormShow(this);
    }
    // The office configuration as stored (the listing worked with its own
    // totals; another station may have changed it meanwhile).
    (void)ReadMainConfig("PrjTrnsClk");
  }
  // The calendar files of the mode the screens are in, for the day they show.
  SetLogFileNames(State.SelectedDay);
  SelectCalendarFiles();
  Paths.ListEventPath = State.LogMode ? Paths.LogPath : Paths.SchedPath;
  Paths.ListIndexPath = State.LogMode ? Paths.LogIndexPath : Paths.SchedIndexPath;
}

// Opens the project's plan. It is refused while a remote directory is set and the program is not
// in the second data directory. ProjectPlanMode is 1 while the window is open, and FormClose and
// the visibility of the plan button depend on it.
void TBigProjectRecord::PlanBtnClick(TObject*) {
  if (!DataFilesReachable()) return;
  if (!Paths.RemoteDir.view().empty() && !State.InSecondDataDir) {
    ShowMessage(calvenor::GetText(1547) + calvenor::GetText(1548));
    return;
  }
  CardEdited = true;
  ProjectPlanMode = 1;
  {
    // The plan window's row rules read whether the record worked on is new.
    const ScopedRestore<bool> keepNew(State.NewItem, NewCard);
    FormEntries.ProjectPlan({Trimmed(ClientNumber).substr(0, 12)});
  }
  ProjectPlanMode = 0;
  // The plan was opened under this ID, so the ID is locked from here on. The plan's name is taken
  // from the record, because CollectFields would otherwise write the earlier one over it.
  ClientNumber->SetEnabled(false);
  OpenedPlanName = Records.CardRec.PlanFile.str();
}

void TBigProjectRecord::NoteDblClick(TObject*) {
  if (!DataFilesReachable()) return;
  (void)LaunchLinkText(PickLinkTextFromMemo(Note));
}

// Empties the twelve billing periods in memory, with a beep for each; the file keeps them until
// the card is saved. With the period ends at 0, AmountBefore finds nothing unpaid.
void TBigProjectRecord::ClearBillingHistory() {
  TCardRecord& c = Records.CardRec;
  c.HistoryExtra = Real48::FromDouble(0);
  for (size_t i = 0; i < 12; ++i) {
    Beep();
    c.BillBalances[i] = Real48::FromDouble(0);
    c.BillUnpaid[i] = Real48::FromDouble(0);
    c.BillPeriodEnds[i] = 0;
    c.BillDates[i] = 0;
    c.InvoiceDates[i] = 0;
    c.InvoicePeriodEnds[i] = 0;
  }
  CardEdited = true;
}

// Shows one button above the note: up while it is small, down once it is opened. The button sits
// 16 above the memo's top, so it must be placed again after each change of size. Projects and the
// compact layout open the note with NoteBtn instead.
void TBigProjectRecord::SetMemoButtons() {
  MemoUpBtn->SetVisible(false);
  MemoDnBtn->SetVisible(false);
  if (Cards.CardFileKind == kProjectCards || CompactCardLayout) return;
  for (TSpeedButton* b : {MemoUpBtn, MemoDnBtn}) {
    b->SetLeft(Note->Left() + 1);
    b->SetTop(Note->Top() - 16);
  }
  (Note->Height() < 101 ? MemoUpBtn : MemoDnBtn)->SetVisible(true);
}

// The opened note is ClientHeight - 110 high, 305 in the design, which is well over the limit of
// 100 that tells the two sizes apart.
void TBigProjectRecord::MemoUpDnBtnClick(TObject* Sender) {
  if (Sender == MemoDnBtn) Note->SetBounds(1, 271, ClientWidth() - 10, 93);
  else Note->SetBounds(1, 33, ClientWidth() - 10, ClientHeight() - 110);
  SetMemoButtons();
}

// Opens or closes the note. Projects and the compact layout hide the whole pane; the other kinds
// switch between a strip and the large memo, whose text stays loaded throughout.
void TBigProjectRecord::NoteBtnClick(TObject* Sender) {
  if (!Paths.RemoteDir.view().empty() && !State.InSecondDataDir) {
    ShowMessage(calvenor::GetText(1547) + calvenor::GetText(1548));
    return;
  }
  TCardRecord& c = Records.CardRec;
  const int16_t kind = Cards.CardFileKind;
  if (kind == kProjectCards || CompactCardLayout) {
    if (Note->Visible()) {
      Note->SetVisible(false);
      Note->SetBounds(0, 0, 0, 0);
      ProjEditFind->SetVisible(false);
      CancelBtn->SetEnabled(true);
      OKbtn->SetEnabled(true);
      PlanBtn->SetVisible(kind == kProjectCards && !Trimmed(ClientNumber).empty() && ProjectPlanMode == 0);
      // Cancel closes the pane without writing, so the file keeps the earlier text.
      if (!Switches.ReadOnlyUser && Sender != CancelBtn) SaveNote("EPRN2A");
    } else {
      if (CompactCardLayout)
        Note->SetBounds(1, 45, Width() - 8, Height() - State.FrameHeightExtra - State.FontHeightExtra - 90);
      else
        Note->SetBounds(1, 33, ClientWidth() - 10, ClientHeight() - 110);
      // For an existing card the file is read anew, so old memo text must go first. A new card
      // keeps its template or pasted text.
      if (!NewCard) Note->Clear();
      // The note lies over the card's fields: over their labels too.
      Note->BringToFront();
      Note->SetVisible(true);
      ProjEditFind->SetVisible(true);
      if (!CompactCardLayout) ProjEdit->SetVisible(true);
      PlanBtn->SetVisible(false);
      const auto rename = [&] {
        const std::string base = kind == kProjectCards ? Trimmed(ClientNumber) : Trimmed(ClientName);
        c.NoteFile = UniqueNoteFileName(platform::SafeNamePart(base), 'N').substr(0, 8);
        NoteFileNamed = true;
      };
      if (c.NoteFile.view().empty()) rename();
      const std::string ext = PastedNoteExt.empty() ? NoteFileExt : PastedNoteExt;
      // The path is built before the renaming below. A pasted card still names the source's note,
      // which is read here; the new name then makes the save write a file of this card's own and
      // leave the source's as it is.
      const std::string path = CardNotePath(noteDir_, c.NoteFile.view(), ext);
      if (!path.empty() && platform::FileExists(path)) {
        std::string text;
        if (platform::ReadWholeFile(path, text).ok()) Note->Lines()->SetText(text);
        else ShowExceptionError("EInOutError", path, "EPRN3");
      }
      if (!PastedNoteExt.empty()) {
        rename();
        PastedNoteExt.clear();
      }
      if (Note->CanFocus()) Note->SetFocus();
    }
  } else if (Note->Height() <= 100) {
    Note->SetBounds(1, 33, ClientWidth() - 10, ClientHeight() - 110);
    Note->BringToFront();
    SetMemoButtons();
  } else {
    // The strip is 80 high here and 93 elsewhere; both are below the limit of 100.
    Note->SetBounds(1, 271, ClientWidth() - 10, 80);
    SetMemoButtons();
  }
}

void TBigProjectRecord::Click(TObject* Sender) {
  // FormShow sets the check boxes while the flag is down, and those changes are not the user's.
  if (!EditorShown) return;
  CardEdited = true;
  if (Sender == DeleteBtn) Records.CardRec.TagClicked = DeleteBtn->Checked() ? 1 : 0;
}

// Only turns the wish on or off and tells the user. The copy is made after a successful save, or
// when Cancel leaves an existing card.
void TBigProjectRecord::DuplicateToPhonebookClick(TObject*) {
  if (!DataFilesReachable()) return;
  PhoneBookCopyOn = !PhoneBookCopyOn;
  ShowDialog(calvenor::GetText(PhoneBookCopyOn ? 1679 : 1680), 2, "", "", calvenor::GetText(29), 3);
}

void TBigProjectRecord::ProjEditCopyClick(TObject*) {
  if (!DataFilesReachable()) return;
  // In the note this is the ordinary clipboard; anywhere else the whole card is copied.
  // MasterCopyMode may still be set from an earlier master check and has to be cleared, or the
  // copy would go without its message.
  if (ActiveControl() == Note) {
    Note->CopyToClipboard();
    return;
  }
  MasterCopyMode = false;
  ProjectToText();
}

void TBigProjectRecord::ProjEditPasteClick(TObject*) {
  if (!DataFilesReachable()) return;
  if (ActiveControl() == Note) {
    Note->PasteFromClipboard();
    return;
  }
  // With the mode still set, the paste would leave out the salutation, case name, misc texts and
  // note.
  MasterCopyMode = false;
  TextToProject();
}

void TBigProjectRecord::ProjHelpClick(TObject*) {
  try {
    HelpCommand(HELP_CONTEXT, 500);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "EPRHLP");
  }
}

// A marked address in the note goes before the one in the box. The mark is the one found by the
// last ShowEmailBtn, and its position counts from 1, hence Pos - 1 + 7 for the start of the
// address.
void TBigProjectRecord::emailBtnClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  const std::string mail = ClientEmail->GetText();
  const bool address = mail.size() > 6 && mail.find('@') != std::string::npos;
  if (!address && EmailMark.Len < 1) return;
  if (Sender != emailBtn && Sender != ClientEmail) return;
  std::string target = TrimStr(mail);
  if (EmailMark.Len > 0) {
    const std::string note = Note->Lines()->Text();
    const size_t from = size_t(EmailMark.Pos - 1 + 7);
    target = from < note.size() ? note.substr(from, size_t(EmailMark.Len)) : std::string();
  }
  // The address goes through the link handler, which takes one plain
  // address and encodes the rest of the mail address.
  (void)LaunchLinkText(TrimStr(target).substr(0, 254));
}

void TBigProjectRecord::ClientPhoneDblClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  auto selection = [](TMaskEdit* e) {
    const std::string t = e->GetText();
    // The start is compared with the text length first, as substr throws when it lies beyond the
    // end. Without a selection the result is empty.
    const size_t s = size_t(std::max(0, e->SelStart()));
    return s < t.size() ? t.substr(s, size_t(std::max(0, e->SelLength()))) : std::string();
  };
  // The selection of the box double-clicked, or the whole phone number for
  // the dial button and the dial key; anything else has no text to act on.
  std::string link;
  if (Sender == ClientPhone) link = selection(ClientPhone);
  else if (Sender == dialBtn) link = ClientPhone->GetText();
  else if (auto* e = dynamic_cast<TMaskEdit*>(Sender)) link = selection(e);
  (void)LaunchLinkText(link);
}

// Runs the editor until it is closed. The request must be in the form before it is shown, since
// FormShow reads it, and the result is copied out before the form goes.
TCardEditorResult RunCardEditor(const TCardEditorRequest& request) {
  TModalForm<TBigProjectRecord> form(nullptr);
  form->Request = request;
  form.ShowModal();
  return form->Result;
}

}  // namespace calvenor
