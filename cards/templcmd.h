#pragma once
// The commands of the templates: a "|" anywhere in a template line starts a
// command that takes the rest of that line (page layout and fonts, blocks of
// lines kept for page headers, footers and new days, text and pictures on
// the printed page, e-mail and file targets, macros, the card's transaction
// listing, conditions, and the interest and uplift postings of a bill).
//
// A command's name is matched as soon as its letters have been read, with
// case: "|FOOTER" runs "|FOO" with "TER" as its parameter text. A line whose
// name matches no command is read to its end and ignored.

#include <cstdint>
#include <string>
#include <string_view>

namespace calvenor {

// Reads the command after the "|" the driver has just read and runs it. On
// return the whole command line, its CR included, has been read and
// DocRun.TemplateChar holds 0.
void ExpandTemplateCommand();

// Prints `line` straight onto the printer page at the left margin and the
// line PrintLineNo of the page (and moves to the next line), when the
// printer is printing and the line does not begin with "|".
void PrintTemplateLine(std::string_view line);

// The bits of the event types whose first letters stand in `text`: in the
// log the types 9, 10, 11, 14, 13 and 16 give the bits 1 to 32, in the
// schedule the types 4, 5, 1, 6, 7, 2 and 3 the bits 1 to 64.
uint8_t TransactionTypeMask(std::string_view text);

// The number in the digits of `text` (at most 12, other characters passed
// over: "1.5" gives 15), held at `limit` when it is larger. -1 when the text
// holds no digit.
int32_t CommandNumber(std::string_view text, int32_t limit);

// Places a text or a picture on the printed page from the parameters of a
// "|LETTERHEAD" or "|PLACE-PICTURE" line (the text after the command's
// name): ("text", font[B], size, x, y) or (picture.BMP, x, y). The printer
// font comes back as it was.
void PlaceOnPage(std::string_view rest);

// The path of a picture of a template, or empty when it may not be loaded:
// a picture is taken only from the picture, data or program directory (a
// name without a directory is looked for in them, in that order), must be
// a regular file ending in .BMP and at most kMaxPictureBytes long.
inline constexpr int64_t kMaxPictureBytes = int64_t(32) << 20;
std::string TemplatePicturePath(std::string_view name);

// The path "|TO-FILE" writes, or empty when the target is refused: a
// relative name is taken in the data directory `dataDir`; the program's own
// record, index, configuration and lock files (*.DAF, *.DAI, *.DAE, *.DAQ,
// *.LOK) are refused, and so is an existing target that is not a regular file (a
// folder, a symbolic link, a device).
std::string DocumentTargetPath(std::string_view dataDir, std::string_view name);

// Posts an interest or uplift entry of `amount` for the card being merged
// into the log of the month of DocRun.PostingMonthDay, and (unless the run
// is a pre-invoice) adds the amount to the card's balance. `tag` names the
// posting in error reports ("IFINT" or "IFUPL").
void PostBillCharge(double amount, std::string_view text, std::string_view tag);

}  // namespace calvenor
