#pragma once
// Card selection for the card list window: which cards of the current card
// file meet the card report criteria (Records.ProjReportParams), the order
// they are listed in, and the line that stands for a card in the list and
// in the project list file PROJLIST.<initials>.
//
// A selection reads the card data file once, in large chunks, and keeps for
// each card that passes only its 20-character sort line: the first 15
// characters of its sort key and its record number as 5 digits, with the
// whole record number beside it (the list line carries it in 6 digits).
// The list line is built after sorting, for the kept cards only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cards/projlines.h"
#include "core/cards.h"
#include "core/reportparams.h"
#include "reports/listing.h"

namespace calvenor {

// State of the selection and the list lines, shared with the card list
// window.
struct TCardSelectState {
  int ProjectListColumn = 0;     // 0, or the information column 1..4 clicked in the header
  // Bytes of note files read by the selection ("&&" searches).
  int64_t NoteBytesRead = 0;
};
extern TCardSelectState CardSelect;

// What one selection needs besides the criteria and the card.
struct TSelectContext {
  int16_t CardFileKind = kProjectCards;
  std::string CurrentUser;  // the signed-in user's initials
  int32_t Today = 0;
  bool BillAllProjects = false;  // "/BA"
};

// The context of the running program (card file, user, today, switches).
TSelectContext CurrentSelectContext();

// The sort key of `card` under the sort priorities of `params` (or the
// clicked information column), blank-padded to 76 characters.
std::string BuildProjectSortKey(const TCardRecord& card, const TProjReportParams& params, int16_t kind,
                                int32_t today, int listColumn);

// The test of one card against the criteria; may change CardId and
// PeriodIndex of `params` (a bill-number search). `words` are the search
// words of the Misc1 criterion: all of them ("^") or any one ("|") found in
// the card's Misc texts (with "&&" also the id, name, company, address and
// phone texts and the note file) pass it too. True when the card is listed.
bool CardPassesCriteria(const TCardRecord& card, TProjReportParams& params, const TSelectContext& ctx,
                        const TSearchWords& words);

// A kept card: its sort line (the key's first 15 characters and the record
// number as 5 digits) and its record number.
struct TSortedCard {
  std::string SortLine;
  int32_t RecNum = 0;
  bool operator<(const TSortedCard& o) const {
    return SortLine != o.SortLine ? SortLine < o.SortLine : RecNum < o.RecNum;
  }
};
std::string CardSortLine(const std::string& key, int32_t recNum);

// Selects the cards of the bound card file: the cards that pass, in the
// ascending order of their sort lines. Adds the unpaid amounts older than 0, 30,
// ..., 330 days into Tables.ListingTotals entries 0..11 and the balances into
// entry 12.
std::vector<TSortedCard> SelectReportProjects(TProjReportParams& params, const TSelectContext& ctx);

// The line that stands for `card` (record recNum) in the list: the layout
// of its card file and report type (cards/projlines.h has the columns).
TProjLine BuildProjectListLine(const TCardRecord& card, int32_t recNum, const TProjReportParams& params,
                               int16_t kind, int destination, int32_t today);

// The mark of a list line: "*" for report types 0, 3, 6, 7, 8 and 9.
char ListMarkFor(int reportType);

}  // namespace calvenor
