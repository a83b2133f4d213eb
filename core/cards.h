#pragma once
// The card files. The office keeps three card files with one record layout:
// projects, the phone book and payees. Each is a set of three files in the
// data directory with one base name:
//
//   <base>.DAF  the 2048-byte cards (TCardRecord)
//   <base>.DAI  a 15-byte key entry per card (TCardIndexEntry)
//   <base>.DAE  a 31-byte display name per card (TCardNameEntry)
//
// Record n of the three files belongs to the same card. Record 0 is written
// when the set is created and holds no card; cards are records 1 and up.
// One set is current at a time (Cards.CardFileKind); the card being worked
// on is in the shared buffer Records.CardRec.
//
// Writers hold the lock "PROJ" around WriteCard. Readers take no lock; every
// routine opens and closes the files it needs, so other stations see each
// card as soon as it is written.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "platform/files.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Record kinds

// A card (2048 bytes). Money is Real48, dates are day numbers.
struct TCardRecord {
  static constexpr size_t kSize = 2048;
  static constexpr size_t kEndMarkerOffset = 2039;

  ShortString<12> Zip;              // postal code
  Bytes<13> Reserved13;
  ShortString<12> CardId;           // the key, upper case, unique in its file
  ShortString<30> Name;             // surname or organisation
  ShortString<30> Address1;
  ShortString<30> Address2;
  ShortString<30> Address3;         // city
  ShortString<30> CaseName;         // "RE:" text; the display name of project cards
  ShortString<30> Phone;
  ShortString<30> Salutation;
  ShortString<2> State;             // state or region code
  ShortString<50> Company;
  uint8_t Tagged = 0;               // tagged for omission (index flag 4)
  ShortString<8> PlanFile;          // name of the card's plan file
  ShortString<8> NoteFile;          // name of the card's note file, without extension
  ShortString<12> MasterId;
  ShortString<12> RelatedAccount;   // account code of ACCT.DAF
  Real48 RetainerLimit;
  Real48 Retainer;
  Real48 MaxRate;
  Real48 MaxFee;
  Real48 ChargesToDate;             // running totals of the postings
  Real48 FeesToDate;
  Real48 CostsToDate;
  Real48 PaymentsToDate;
  Real48 InterestRate;              // yearly, percent
  Real48 AdjustmentsToDate;
  Real48 FeeExtraToDate;            // second amount of fee entries
  Real48 DepositBalance;            // never below 0
  Real48 HistoryExtra;              // cleared with the bill histories
  Real48 ContingentPercent;
  Real48 ExtraValue2;
  Real48 FlatRate;
  Real48 SpareAmount;               // read by documents only
  Real48 FixedFee;
  Real48 Balance;                   // current balance
  Bytes<2> Reserved469;
  int16_t BillInterval = 0;
  Bytes<2> Reserved473;
  int16_t DateOpened = 0;
  int16_t CreatedTime = 0;          // hhmm
  int16_t CreatedDate = 0;
  int16_t LastPayDate = 0;
  Bytes<2> Reserved483;
  int16_t RateLevel = 0;            // 1 in a cleared card
  Bytes<144> Reserved487;
  std::array<Real48, 12> BillBalances;  // balance after each of the last 12 bills, newest first
  Bytes<216> Reserved703;
  std::array<Real48, 12> BillUnpaid;    // unpaid part of each of those bills
  ShortString<3> RespEmployee;      // responsible employee's initials
  ShortString<3> OrigEmployee;      // originating employee's initials
  ShortString<3> MatterCode;
  ShortString<3> BillFormat;        // bill format number, "1" in a cleared card
  uint8_t ChargeDisbursements = 0;  // 1 in a cleared card
  uint8_t Closed = 0;               // index flag 2
  std::array<int16_t, 12> BillDates{};
  std::array<int16_t, 12> BillPeriodEnds{};
  std::array<ShortString<30>, 8> Misc;  // characters 1-30 of the eight miscellaneous fields
  int16_t NextAppointment = 0;
  ShortString<20> FirstName;
  ShortString<20> Fax;
  uint8_t IndexByte = 0;            // copied into the index entry
  uint8_t Private = 0;              // index flag 1
  ShortString<3> PrivateOwner;      // initials of who made it private
  std::array<int32_t, 12> InvoiceNumbers{};
  uint8_t TagClicked = 0;           // the tag box was clicked in the editor
  ShortString<60> Email;
  uint8_t HasNewItems = 0;          // an entry was posted since the last bill
  std::array<int16_t, 12> InvoiceDates{};
  std::array<int16_t, 12> InvoicePeriodEnds{};
  ShortString<3> InvoiceFormat;     // "1" in a cleared card
  uint8_t OfflineChanged = 0;       // changed while working on the offline copy
  Real48 ExtraValue1;
  std::array<int16_t, 12> InvoiceSequence{};
  Real48 ExtraValue3;               // the card's own tax rate in percent; 0 = the configured rate
  uint8_t KeepInPhoneBook = 0;      // copy the project to the phone book on save
  int32_t HomeRecordNum = 0;        // record number in the main data directory's file
  int16_t RetainerInterval = 0;     // months
  std::array<ShortString<30>, 8> MiscTail;  // characters 31-60 of the miscellaneous fields
  ShortString<30> CellPhone;
  char ColorLetter = 0;             // 'A'..'P'
  int16_t FirstEntryDate = 0;       // date of the earliest posted entry
  ShortString<3> LastSavedBy;
  Real48 MinCharge1;                // least hours charged for a time entry; 0 = none
  Real48 MinCharge2;                // step in hours to which time entries are rounded up; 0 = none
  Bytes<179> Reserved1860;
  Bytes<9> EndMarker;               // "*ZUV7837*": the record is whole

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "Zip", self.Zip);
    v(13, "Reserved13", self.Reserved13);
    v(26, "CardId", self.CardId);
    v(39, "Name", self.Name);
    v(70, "Address1", self.Address1);
    v(101, "Address2", self.Address2);
    v(132, "Address3", self.Address3);
    v(163, "CaseName", self.CaseName);
    v(194, "Phone", self.Phone);
    v(225, "Salutation", self.Salutation);
    v(256, "State", self.State);
    v(259, "Company", self.Company);
    v(310, "Tagged", self.Tagged);
    v(311, "PlanFile", self.PlanFile);
    v(320, "NoteFile", self.NoteFile);
    v(329, "MasterId", self.MasterId);
    v(342, "RelatedAccount", self.RelatedAccount);
    v(355, "RetainerLimit", self.RetainerLimit);
    v(361, "Retainer", self.Retainer);
    v(367, "MaxRate", self.MaxRate);
    v(373, "MaxFee", self.MaxFee);
    v(379, "ChargesToDate", self.ChargesToDate);
    v(385, "FeesToDate", self.FeesToDate);
    v(391, "CostsToDate", self.CostsToDate);
    v(397, "PaymentsToDate", self.PaymentsToDate);
    v(403, "InterestRate", self.InterestRate);
    v(409, "AdjustmentsToDate", self.AdjustmentsToDate);
    v(415, "FeeExtraToDate", self.FeeExtraToDate);
    v(421, "DepositBalance", self.DepositBalance);
    v(427, "HistoryExtra", self.HistoryExtra);
    v(433, "ContingentPercent", self.ContingentPercent);
    v(439, "ExtraValue2", self.ExtraValue2);
    v(445, "FlatRate", self.FlatRate);
    v(451, "SpareAmount", self.SpareAmount);
    v(457, "FixedFee", self.FixedFee);
    v(463, "Balance", self.Balance);
    v(469, "Reserved469", self.Reserved469);
    v(471, "BillInterval", self.BillInterval);
    v(473, "Reserved473", self.Reserved473);
    v(475, "DateOpened", self.DateOpened);
    v(477, "CreatedTime", self.CreatedTime);
    v(479, "CreatedDate", self.CreatedDate);
    v(481, "LastPayDate", self.LastPayDate);
    v(483, "Reserved483", self.Reserved483);
    v(485, "RateLevel", self.RateLevel);
    v(487, "Reserved487", self.Reserved487);
    v(631, "BillBalances", self.BillBalances);
    v(703, "Reserved703", self.Reserved703);
    v(919, "BillUnpaid", self.BillUnpaid);
    v(991, "RespEmployee", self.RespEmployee);
    v(995, "OrigEmployee", self.OrigEmployee);
    v(999, "MatterCode", self.MatterCode);
    v(1003, "BillFormat", self.BillFormat);
    v(1007, "ChargeDisbursements", self.ChargeDisbursements);
    v(1008, "Closed", self.Closed);
    v(1009, "BillDates", self.BillDates);
    v(1033, "BillPeriodEnds", self.BillPeriodEnds);
    v(1057, "Misc", self.Misc);
    v(1305, "NextAppointment", self.NextAppointment);
    v(1307, "FirstName", self.FirstName);
    v(1328, "Fax", self.Fax);
    v(1349, "IndexByte", self.IndexByte);
    v(1350, "Private", self.Private);
    v(1351, "PrivateOwner", self.PrivateOwner);
    v(1355, "InvoiceNumbers", self.InvoiceNumbers);
    v(1403, "TagClicked", self.TagClicked);
    v(1404, "Email", self.Email);
    v(1465, "HasNewItems", self.HasNewItems);
    v(1466, "InvoiceDates", self.InvoiceDates);
    v(1490, "InvoicePeriodEnds", self.InvoicePeriodEnds);
    v(1514, "InvoiceFormat", self.InvoiceFormat);
    v(1518, "OfflineChanged", self.OfflineChanged);
    v(1519, "ExtraValue1", self.ExtraValue1);
    v(1525, "InvoiceSequence", self.InvoiceSequence);
    v(1549, "ExtraValue3", self.ExtraValue3);
    v(1555, "KeepInPhoneBook", self.KeepInPhoneBook);
    v(1556, "HomeRecordNum", self.HomeRecordNum);
    v(1560, "RetainerInterval", self.RetainerInterval);
    v(1562, "MiscTail", self.MiscTail);
    v(1810, "CellPhone", self.CellPhone);
    v(1841, "ColorLetter", self.ColorLetter);
    v(1842, "FirstEntryDate", self.FirstEntryDate);
    v(1844, "LastSavedBy", self.LastSavedBy);
    v(1848, "MinCharge1", self.MinCharge1);
    v(1854, "MinCharge2", self.MinCharge2);
    v(1860, "Reserved1860", self.Reserved1860);
    v(2039, "EndMarker", self.EndMarker);
  }
};

// Flags of an index entry.
inline constexpr uint8_t kCardFlagPrivate = 1;
inline constexpr uint8_t kCardFlagClosed = 2;
inline constexpr uint8_t kCardFlagTagged = 4;

// Entry n of a .DAI: the key of card n and its flags.
struct TCardIndexEntry {
  static constexpr size_t kSize = 15;

  ShortString<12> CardId;
  uint8_t Spare = 0;  // copy of TCardRecord.IndexByte
  uint8_t Flags = 0;  // kCardFlagPrivate + kCardFlagClosed + kCardFlagTagged

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "CardId", self.CardId);
    v(13, "Spare", self.Spare);
    v(14, "Flags", self.Flags);
  }
};

// Entry n of a .DAE: the name card n is listed by.
struct TCardNameEntry {
  static constexpr size_t kSize = 31;

  ShortString<30> DisplayName;

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "DisplayName", self.DisplayName);
  }
};

// ---------------------------------------------------------------------------
// State of the card files

// Card file kinds (Cards.CardFileKind).
inline constexpr int16_t kProjectCards = 0;
inline constexpr int16_t kPhoneBookCards = 1;
inline constexpr int16_t kPayeeCards = 2;

// The card number a search leaves when it finds nothing. It lies above every
// card number a file can hold, so a test "found when below 32000" still reads
// it as not found; IsCardNumber tells found cards of any number.
inline constexpr int32_t kCardNotFound = std::numeric_limits<int32_t>::max();

// True for the number of a card (1 and up), false for record 0, for -1 (a new
// card given up) and for kCardNotFound.
constexpr bool IsCardNumber(int32_t n) { return n >= 1 && n != kCardNotFound; }

struct TCardFileState {
  int16_t CardFileKind = kProjectCards;  // the current set
  int32_t CurrentCardNum = 0;            // the card a search found; kCardNotFound = none; -1 = a new card given up
  std::vector<std::string> NameList;     // the card names BuildNameList made

  // The set the card routines work on (AssignCardFiles): the base name of its
  // three files in the data directory. Empty = the set of CardFileKind.
  std::string BoundSet;
};

extern TCardFileState Cards;


// ---------------------------------------------------------------------------
// File names

// Base name (PROJ, PHONBOOK or PAYEE) of the set of a card file kind; other
// kinds give PROJ.
std::string_view CardSetBase(int16_t kind);

// Note file extension of a card file kind: DAN projects, DAW phone book, DAX
// payees.
std::string_view NoteFileExtension(int16_t kind);

// The path of a file of the bound set, found case-insensitively in the data
// directory (upper case when it does not exist yet); ext is "DAF", "DAI" or
// "DAE".
std::string CardFilePath(std::string_view ext);

// ---------------------------------------------------------------------------
// Selecting the set

// Binds the card routines to the set of Cards.CardFileKind.
void AssignCardFiles();
// Makes the project set current; coming from another set, the card report
// criteria are reset with the report types 1.
void UseProjectCards();
// Makes the phone book current; with the switch "/PP" the phone book is kept
// in the project file and the project set becomes current instead.
void UsePhoneBookCards();

// ---------------------------------------------------------------------------
// Cards

// Empties Records.CardRec and sets the defaults of a new card: rate level 1,
// charge disbursements, bill and invoice format "1" and the end marker.
void ClearCardRec();
void ClearCardRecord(TCardRecord& card);

// Cuts the balance and the bill balances and unpaid amounts to cents (the
// rule every stored total relies on) and clears the bill balances of bills
// whose period ended before the card was opened.
void RoundCardAmounts();
void RoundCardAmounts(TCardRecord& card);

// The cut to cents: Int(x + 0.001) + Int(Frac(x + 0.001) x 100) x 0.01 for
// x > 0, the same on |x| with the sign restored otherwise.
double CutToCents(double x);

// The name a card is listed by in its .DAE: the case name of a project card
// (not with "/PP"), else NAME or NAME, FIRSTNAME in upper case; 30 characters.
std::string CardDisplayName(const TCardRecord& card, int16_t kind);

// The index entry of a card.
TCardIndexEntry CardIndexEntryOf(const TCardRecord& card);

// Reads card n (-1 = the last card) of the bound set into Records.CardRec.
// A card that is not in the file (or a failed read) is reported with the
// location "RClR-" and leaves a cleared card in the buffer.
platform::IoStatus ReadCard(int32_t n, std::string_view tag);
// The same into `card`, the buffer left alone.
platform::IoStatus ReadCardInto(int32_t n, TCardRecord& card, std::string_view tag);
// Reads card n into `card` as ReadCardInto does, without a report: for a
// caller that tells the failure in its own words. A card that is not in the
// file gives kIoReadPastEnd; the failed status names the card file.
platform::IoStatus LookAtCard(int32_t n, TCardRecord& card);

// Makes `card` what WriteCard stores: its amounts rounded to cents, and,
// while the main data directory is in use with a second one set, marked as
// changed away from the second: every phone-book and payee card, and a
// project card only when it is a new card (`newCard`, one the card editor
// made; an existing project changes in the second directory alone).
void PrepareCardForWrite(TCardRecord& card, bool newCard = false);

// Writes Records.CardRec as card n of the bound set with its index and name
// entries, creating missing files (an existing file is never truncated). An
// existing .DAF, .DAI or .DAE that cannot be opened is tried 10 times a
// second apart; then texts 1901-1903 name it, State.FatalStop is set and
// nothing is written. The name entry is written only when the .DAE holds at
// least n entries.
[[nodiscard]] platform::IoStatus WriteCard(int32_t n, std::string_view tag);
// The same for `card` (the card as written, rounded to cents, is not handed
// back), the buffers left alone; `newCard` as PrepareCardForWrite takes it.
[[nodiscard]] platform::IoStatus WriteCardFrom(int32_t n, const TCardRecord& card, std::string_view tag,
                                               bool newCard = false);

// Refills Cards.NameList from the bound set: one line per card that is not
// tagged, the card id (with "/SN" the display name, ": " and the id) and a
// mark (a blank, or character 254 for a closed card with "/ND"); with "/PX"
// only the cards of the people the views are narrowed to.
void BuildNameList();

// Searches the bound set from card `start` on in `direction` (1 forward, -1
// back). A text beginning with "&" (with "/PF": any text when the caller, the
// card pick list, asks for a text search) is looked for in the card fields,
// and the card found is put into Records.CardRec; otherwise the key search
// looks forward for the card whose id equals the text. The card number
// found, or kCardNotFound, goes to Cards.CurrentCardNum (returned too). A
// search that finds nothing leaves CardRec as it was. A key search whose
// index could not be opened or read is reported and leaves the error's code
// in LastIOResult (0 otherwise).
int32_t FindCardForward(std::string_view text, int32_t start, int direction, bool textSearchAsked = false);

// As FindCardForward, but the text search leaves out the card id and master
// id, and instead of the key search the display names are searched for the
// text as given.
int32_t FindCardText(std::string_view text, int32_t start, int direction, bool textSearchAsked = false);

// The first free note or plan file name made of the key's first letters and
// digits and a number, at most 8 characters: kind 'N' (a card's note) tests
// <name>.DAN, .DAW or .DAX (by the current set) in the note folder, kind 'I'
// (a text database record's note) <name>.DAI there with six characters of
// the key, any other kind <name>.DAP in the plan folder. The path of the name
// is left in Work.CoreWorkText.
std::string UniqueNoteFileName(std::string_view key, char kind);

// True when the current card's note file has a line (its first 254
// characters) that contains `text` regardless of letter case.
bool NoteFileContains(std::string_view text);

// ---------------------------------------------------------------------------
// The project list poll flags (only on a shared data directory)

// Writes "1" into PROJPOLL.<initials> of every employee with initials.
void SetProjectPoll();
// Erases this user's PROJPOLL.<initials>.
void ClearProjectPoll();

}  // namespace calvenor
