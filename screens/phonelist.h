#pragma once
// The phone list pane of the main window: the lines of the list (one per
// card of the phone book, or of the project cards when the phone book is not
// linked), the search over the cards and their note files, the detail lines
// of the card picked, and what the pane's buttons and double clicks act on.
//
// A list line is 96 characters:
//
//   1-78   the display text, padded with blanks
//   79-90  the card's id, padded with blanks
//   91-96  the card's record number, zero-padded
//
// The list is sorted by its text; the new-entry line starts with a blank so
// it comes first.
//
// The routines here take what they need by argument and read the card
// files they are given; the main window calls them (screens/mainscrn_phone.cpp).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cards/cardedit.h"
#include "core/cards.h"
#include "platform/files.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// List lines

inline constexpr size_t kPhoneLineTextWidth = 78;
inline constexpr size_t kPhoneLineIdWidth = 12;
inline constexpr size_t kPhoneLineLength = 96;

// The line of a card: `text` padded (or cut) to 78, the id to 12 and the
// record number zero-padded to 6 digits.
std::string PhoneListLine(std::string_view text, std::string_view cardId, int32_t recNum);
// The parts of a line, read back: the display text (characters 1-78 as
// they stand), the card's id (characters 79-90, blanks trimmed; empty on a
// shorter line) and the record number in characters 91-96 (0 when there is
// none).
std::string PhoneListLineText(std::string_view line);
std::string PhoneListLineCardId(std::string_view line);
int32_t PhoneListLineRecNum(std::string_view line);
// The new-entry line: a blank, characters 5 to 35 of `caption` (text 1049
// for project cards, 1135 for the phone book), blanks up to character 90
// and the next free record number.
std::string PhoneNewEntryLine(std::string_view caption, int32_t nextRecNum);

// ---------------------------------------------------------------------------
// The walk over a card set

struct TPhoneListQuery {
  std::string SearchText;    // upper case and trimmed; empty lists every card
  std::string UserInitials;  // who looks: another user's private cards are left out
  int16_t Kind = kPhoneBookCards;  // the card file kind of the set (note file extension, case-name lines)
  std::string NoteDir;       // where the cards' note files lie
};

struct TPhoneListResult {
  std::vector<std::string> Lines;  // in file order (the list box sorts them)
  int32_t LastRecNum = 0;          // the data file's size in records - 1
  bool FilesOpened = false;        // the index and name files could be opened
  // Cards that could not be read (the walk went on without them).
  std::vector<int32_t> Unreadable;
};

// True when the card is private and neither its owner nor its responsible
// employee is `initials`.
bool CardHiddenFrom(const TCardRecord& card, std::string_view initials);

// The note file of a card: `noteDir` / the card's note name reduced to
// letters, digits, "_" and "-" (so that no name taken from a card leads out
// of the note folder), with the extension of the card file kind. Empty when
// the card names no note file or nothing of the name is left.
std::string CardNotePath(const TCardRecord& card, int16_t kind, std::string_view noteDir);

// True when a line of `note` (each line's first 254 characters) contains
// `upperSearch`, ignoring letter case.
bool NoteTextContains(std::string_view note, std::string_view upperSearch);

// Reads the card set `base` (PHONBOOK, PROJ ...) of `dataDir` and makes the
// list's lines: with no search text one line per card by its name entry,
// with a search text the cards that hold it, ignoring letter case, in their
// name; first name; a miscellaneous field (its two parts run together); name
// and case name run together; company; the address lines and postal code
// run together; phone, cell phone, fax and e-mail run together; or a line of
// their note file. Those lines are upper case, and for project cards a case
// name gives a line of its own. Tagged cards, cards without a name and other
// users' private cards are left out.
//
// The cards are read in large pieces; the fields searched are kept in memory
// in upper case and used again by the next walk while the card file is
// unchanged (its size and time stamp, and not changed in the seconds before
// it was read). The note folder's listing is kept while the folder's own
// stamp is unchanged (no note added, removed or renamed since); small notes
// are kept too, in upper case (16 MB at most), and used again while the
// note's stamp (its identity, size and both of its times) is unchanged, so
// that a note written over in place is read again by the next walk.
TPhoneListResult ReadPhoneList(std::string_view dataDir, std::string_view base, const TPhoneListQuery& query);

// ---------------------------------------------------------------------------
// The detail lines of a card

struct TPhoneLabels {
  std::string Phone, Cell, Fax, Email, CaseName, Company;  // texts 1329, 1881, 1330, 1414, 376, 375
};
// The labels from the texts file.
TPhoneLabels PhoneLabelsFromTexts();

// The card's detail lines, each field only when it is set, a label padded to
// 10 characters before the value; in the compact window "Name, First name"
// first.
std::vector<std::string> PhoneDetailLines(const TCardRecord& card, const TPhoneLabels& labels, bool compact);

// The marked e-mail text itself (FindEmailMark of the card editor finds the
// mark; the text follows the 7-character marker): empty when there is none.
std::string EmailMarkText(std::string_view note, const TEmailMark& mark);

// The address a message to the card is opened with: a new message to
// `address` with the subject one blank and an empty body. Every part is
// encoded, so nothing in the address (taken from a card or a note) can add
// a header field or a body.
std::string PhoneMailAddress(std::string_view address);

// The text a double click in a detail line acts on: from the start of the
// word at `column` (from 0) to the line's end. The start moves left while it
// lies above 2 and the character before it is not a blank, "," or ";".
std::string DetailTextFromColumn(std::string_view line, int column);

// ---------------------------------------------------------------------------
// The dial and e-mail buttons

struct TContactInput {
  // 1: the detail list is shown with a line selected, the memo hidden and no
  // day-list line selected.
  bool DetailLineSource = false;
  std::string DetailLine;
  // 2: the day list shows a selected line: its text after the time column
  // (the first 69 characters count).
  bool DayLineSource = false;
  std::string DayLineText;
  // 3: the phone list's line is selected with the memo hidden.
  bool PhoneCardSource = false;
  std::string CardPhone, CardEmail;
  bool EmailMarked = false;     // the card's note marks an e-mail text
  bool DayListFocused = false;  // the dial button is not offered then
  int MinDigits = 7;            // the fewest digits a number to dial has ("/PN=")
};
struct TContactButtons {
  bool Dial = false, Email = false;
  std::string Number;      // the number the dial button dials
  std::string EmailShown;  // the address (or text 1704) the e-mail hint names
};
// Which buttons to show (texts used: 1704 for a marked e-mail text).
TContactButtons ContactButtonsFor(const TContactInput& in);

}  // namespace calvenor
