#pragma once
// The page printer of the card list: the lines of the list (card list lines,
// documents, bills and invoices, transaction lines) go to the printer page
// by page, or to the report output file.
//
// Lines beginning with ".F" are directives, never printed:
//   ".FONTS n"          the printer font takes size n (printer runs)
//   ".FONTN "name"[B]"  the printer font takes that name, bold with [B],
//                       not bold with [b] (printer runs)
//   ".FF n"             keep together: the page ends first when fewer than
//                       n lines are left on it (".FF 255" ends the page)
// In a file run ".FONTS" and ".FONTN" lines count as page lines.
//
// A printed page of a document ends with the user's FOOTER block, and a new
// page begins with the HEADER2 block; both are expanded for the card being
// printed into HEADFOOT.<initials> and printed from there. The page
// geometry follows the document run's layout (DocRun: margins, line height,
// lines per page, labels, page breaks and form feeds).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace calvenor {

namespace platform {
class TCanvas;
}

// Prints or files `lines` in their order. `width` is the number of
// characters of a line printed for list types (at most 125 for documents and
// labels); 255 marks one piece of a longer listing, which does not end the
// document.
void PrintListPages(std::vector<std::string>& lines, int width);

// Ends the print job the card list run began (after its last document).
void EndListPrintJob();

// The printer font from a ".FONTN" directive's text: the double-quoted
// name, bold with "[B]", not bold with "[b]"; fixed pitch.
void ParsePrinterFontSpec(std::string_view text);

// Prints the lines of HEADFOOT.<initials> (an expanded FOOTER or HEADER2
// block) on the page from line DocRun.PrintLineNo on, obeying its font
// directives, then deletes the file.
void PrintHeadFootLines();

// The frame of a printed list page; with the tiny-print switch the program's
// title, the date and the time in its top right corner.
void DrawPageBorder();

// The heading of a printed card list page (page number, title, sort order,
// column headings); nothing when the printer is not printing.
void PrintListPageHeader();

// The heading of a card list written to the report output file.
void WriteListFileHeader();

// The header image of the card list window, `width` pixels wide: title,
// sort order, column headings, and the locate banner of the compact layout.
void DrawCardListHeader(platform::TCanvas& canvas, int width);

// The sort-order line of the card list headings: the names of the card sort
// keys in the priority order `keys` gives them (the report criteria's
// CardSortKeys).
std::string CardSortOrderLine(const std::array<uint8_t, 8>& keys);

// State of the card list's pages that the run sets (the others are in
// DocRun).
struct TListPageState {
  int ListPrintFontSize = 11;      // point size of printed card list pages
  bool CompactListLayout = false;  // the window runs in its compact layout
  int ProjectListColumn = 0;       // information column of the list header, 0 = default
  std::string LocateSearchText;    // the word search of the current selection
  bool PendingNewPage = false;     // a document ended: the next line begins a new page
};
extern TListPageState ListPages;

}  // namespace calvenor
