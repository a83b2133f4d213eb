#pragma once
// The document template driver: every document made from a template the
// users write (letters and card documents *.DAR, user reports *.DAS/*.DAL,
// the job order, bills and invoices *.DAB, e-mailed documents, letters
// merged into the clipboard) is produced here for the card in
// Records.CardRec.
//
// The driver reads the template one character at a time, hands field codes
// to ExpandTemplateField and commands to ExpandTemplateCommand, builds the
// output lines and delivers each to one sink:
//   - the list (DocRun.List), which the card list window shows, and which
//     goes to the printer or the report output file after each pass;
//   - the header/footer scratch file HEADFOOT.<initials> while the page
//     printer captures a page's header or footer;
//   - the clipboard text (DocRun.ClipboardText) in a letter merge;
//   - an e-mail: the pass's document is written to EMAIL.<initials> and
//     handed to the desktop's mail program as a new e-mail.
// A template with e-mail or file targets runs once per target, each pass
// sending its document to its own target.

#include <string>
#include <string_view>
#include <vector>

#include "cards/docrun.h"

namespace calvenor {

// The template a document run reads, in the data directory: the job order
// (Records.WorkstationInfo.JobOrderTemplate, "JOBORDER.DAS" by default) when
// the event editor asked for it; for a Hunt user report (type 99)
// Paths.HuntTemplateName with .DAL in log mode, .DAS otherwise; else
// Paths.CardTemplateName with .DAR. Empty when the name is no plain file
// name.
std::string DocumentTemplatePath();

// Runs the document template through all its passes into the sinks.
void RunDocumentTemplate();

// Runs the bill or invoice format open in DocRun.Template into the list, in
// one pass: print directives (lines beginning with ".") only when the output
// goes to the printer; the last line always, even empty. The lines keep
// their keys (the bill run removes them).
void RunBillFormat();

// Re-expands the page header block HEADER2.<initials> for a new printed
// page: its lines go to HEADFOOT.<initials>, and its letterhead and picture
// lines are drawn on the page.
void ExpandPageHeaderBlock();
// The same for any block of the user's (<base>.<initials>: HEADER2, FOOTER).
void ExpandBlockFile(std::string_view base);

// Adds `line` (with CR LF when endChar is 13) to the ClipboardText of the
// document run `run`. A line that does not fit in whole is left out, and so
// is every line after it (run.ClipboardCut tells).
void AppendLineToClipboardBuffer(TDocumentRun& run, std::string_view line, char endChar);

// Appends one line to HEADFOOT.<initials>.
void AppendHeadFootLine(std::string_view line);

// Sends the document of the finished pass (EMAIL.<initials>) as a new
// e-mail to DocRun.EmailAddress with DocRun.EmailSubject: the desktop's mail
// program opens it, addressed and filled in, for the user to send. Nothing
// happens without a subject, or in a batch run for a card without an e-mail
// address.
void SendTemplateEmail();

// The longest document body an e-mail takes; a longer one is cut at a line
// end and the user is told.
inline constexpr size_t kMaxEmailBody = 8000;

// True for an address an e-mail may be sent to: one address (name@domain)
// without blanks, quotes, control characters or the characters that would
// add fields to the e-mail ("?", "&", "%", ",", ";").
bool ValidEmailAddress(std::string_view address);

// Closes the template and erases FOOTER.<initials> and HEADER2.<initials>.
void DeleteDocumentTempFiles();

// The 38-character key of a list line: LineKeyBase + TemplateLineCount as 5
// digits and 33 blanks.
std::string ListLineKey(int number);

}  // namespace calvenor
