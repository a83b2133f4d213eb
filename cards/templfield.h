#pragma once
// The field codes of the templates: "~" and one character stand for a value
// of the card being merged (Records.CardRec), of the bill being built
// (DocRun and the bill totals in Tables.ListingTotals) or of the run.
//
// Values are padded to their column in column mode ("|LPRF"), and a field
// whose column is wider than 2 takes that many characters of the template:
// the user types filler after the code to hold the column, and the filler is
// read and dropped. The card's note ("~n") flows into lines of 78
// characters that the driver emits after the line holding the field.

#include <string>
#include <string_view>

namespace calvenor {

// Expands the field code in DocRun.TemplateChar (the driver has just read
// "~" and the code): appends its value to DocRun.WorkResult, sets
// LineHasContent, and reads the field's filler from the template.
void ExpandTemplateField();

// The value and column width of one code, without touching the output line
// or the template (the table of codes). `width` gets the column width, 0 for
// none; `widthAlways` tells whether the slot is taken outside column mode
// too. A code without a value gives "~" and the code.
std::string TemplateFieldValue(char code, int& width, bool& widthAlways);

// The next piece of the pending note text, at most DocRun.NoteColumnWidth
// characters, broken at a blank; clears DocRun.NoteContinues when nothing
// remains.
std::string FlowNoteText();

// Amount texts of the documents (the configured decimal separator, two
// decimals).
// Right-aligned in n columns, cut to n.
std::string MoneyText(double value, int n);
// w characters: a credit as "<" amount ">" in w columns, anything else as
// the amount in w - 1 columns and a blank.
std::string SignedAmountText(double value, int w);
// n blanks for zero, the amount otherwise.
std::string OptionalAmountText(double value, int n);

// The effective hourly rate of the card: its flat rate, else the rate of its
// level for the responsible employee (of the entry when the event editor
// asked for the project list) capped by the card's maximum rate; the entry's
// own rate comes first when it has one.
double EffectiveRate();

// The new balance of the bill being built: the balance of the bill in
// BillHistoryIndex plus fees, costs, less payments, plus adjustments, tax of
// the entries, interest, uplift and tax.
double NewBillBalance();

}  // namespace calvenor
