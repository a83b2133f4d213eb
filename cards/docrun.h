#pragma once
// The state of a document run: one set per process, shared by the template
// driver (cards/docdriver.h), the field codes (cards/templfield.h) and the
// template commands (cards/templcmd.h), and read by the card list window and
// the bill run that start documents.
//
// A template is a text file the users write: printable characters are the
// document's text, "~" and one character a field code, "|" a command that
// runs to the end of its template line, "~" and a blank the end of the
// document. The driver reads it one character at a time from TemplateSource.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/accounts.h"
#include "platform/files.h"

namespace calvenor {

// The template being read, held whole in memory (templates are small; a
// document is merged for every card of a run, so the file is read once per
// run, not once per character).
class TTemplateSource {
 public:
  // Reads the file; false when it cannot be read (nothing is held then).
  bool Open(std::string_view path);
  // The same, giving why it could not be read (a missing file: kIoFileNotFound).
  platform::IoStatus Load(std::string_view path);
  void OpenText(std::string text);  // a template given as text (the page header block)
  void Close();
  bool IsOpen() const { return open_; }
  // The next character; false at the end.
  bool Get(char& c);
  // Gives the character last read back to the next Get.
  void Unget() {
    if (pos_ > 0) --pos_;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }

 private:
  std::string text_;
  size_t pos_ = 0;
  bool open_ = false;
};

// A line cut to the 254 characters an output line holds.
inline constexpr size_t kOutputLineMax = 254;

// The members of the master group being billed: each card of the group
// whose bill was made in the run, with its bill's figures. A master summary
// bill lists them (up to 50) on its master card.
struct TMasterMember {
  std::string CardId;
  std::string Name;  // the card's case name
  double Fees = 0, Costs = 0, Payments = 0, Adjustments = 0, Tax = 0, Hours = 0;
  double NewBalance = 0;
};
struct TMasterSummary {
  static constexpr size_t kMaxMembers = 50;
  std::string MasterId;
  std::vector<TMasterMember> Members;
  void Clear() {
    MasterId.clear();
    Members.clear();
  }
};

struct TDocumentRun {
  // --- Reading
  TTemplateSource Template;
  char TemplateChar = 0;      // the character being processed; a command leaves 0
  char TemplateLastChar = 0;  // the last significant character (see the reading rules)
  std::string WorkResult;     // the output line being built (at most 254 characters)
  bool LineHasContent = false;
  int TemplateLineCount = 0;  // line counter of the pass
  int LineKeyBase = 0;        // added to TemplateLineCount in a list line's key

  // --- Note flow ("~n")
  bool NoteContinues = false;       // the note still has text for continuation lines
  int NoteColumnWidth = 78;         // width of a note piece
  int NoteLineIndex = 0;            // next note line to take (0..255)
  std::string NotePending;          // note text not yet flowed (at most 254)
  std::vector<std::string> NoteLines;  // the card's note file
  bool OnlyOneDescriptionLine = false;  // the transaction listing takes one note line per fill

  // --- Passes and targets
  int TemplatePass = 0;       // from 1
  int TemplatePassCount = 0;  // passes wanted: one per e-mail or file target met in pass 1
  int TargetIndex = 0;        // targets met so far in this pass
  bool MacrosSuppressed = false;
  bool HeadFootCapture = false;  // lines go to HEADFOOT.<initials>
  bool PageHeaderMode = false;   // ExpandPageHeaderBlock is running
  bool HeaderFooterRun = false;  // the page printer runs HEADER2 or FOOTER as a template
  std::string FileTarget;        // the file a "|TO-FILE" of this pass writes (empty: none)
  std::string FileTargetTemp;    // the temporary file it is written through
  std::string EmailAddress;      // the e-mail address of this pass, or its "|TO-FILE" target (at most 60)
  std::string EmailSubject;      // the e-mail's subject (at most 60): set, the pass writes an e-mail body
  std::string EmailExtraKeys;    // the e-mail's extra keys (at most 60), which "~:" of the macros types
  std::string EmailSendKeys;     // the keys of the e-mail commands (at most 60 each)
  std::string EmailPreKeys;

  // --- Page layout (printer pixels), kept across cards of a run
  int TopMargin = 0;
  int LeftMargin = 170;
  int LinesPerPage = 56;  // 0..255
  int LineHeight = 50;
  int LabelsAcross = 0;
  int LabelsDown = 0;
  int LabelCounter = 99;
  int PrintLineNo = 1;    // line of the page the next template line prints on
  bool FormFeedAtEnd = true;
  bool PageBreaks = true;
  bool ColumnMode = false;  // fields padded to their columns ("|LPRF")
  bool CsvMode = false;     // the output is a CSV file: fields neither padded nor given slots

  // --- Blocks written in this pass
  int Header2Present = 0;
  int FooterPresent = 0;
  int NewDayPresent = 0;

  // --- Bills (set by the bill printer and the transaction listing)
  bool AccountMode = false;
  TAccountRecord Account;  // the card's account the account condition found; its balance is shown
  bool InterestPosted = false;
  bool UpliftPosted = false;
  int BillHistoryIndex = 0;  // 0..11, 0 = newest
  int16_t BillPeriodBegin = 0;
  int16_t BillPeriodEnd = 0;
  int32_t CurrentInvoiceNumber = 0;
  int32_t CurrentInvoiceSequence = 0;
  double InterestAmount = 0;
  double UpliftAmount = 0;
  // The descriptions of the retainer, interest and uplift postings: set when
  // the card list opens, changed by the format's "|RET=", "|INT=", "|UPL=".
  std::string RetainerText;
  std::string InterestText;
  std::string UpliftText;
  double TaxAmount = 0;
  bool EmployeeTotalsBill = false;
  bool SingleCardBill = false;   // a master summary bill is being made
  const TMasterSummary* PrintedSummary = nullptr;  // ... of this group (its member lines)
  TMasterSummary MasterSummary;  // the group of the card list's run, across its cards
  int ReportEmployeeIndex = 0;  // 1..50, 0 = none
  int32_t PostingMonthDay = 0;  // a day of the month whose log takes interest and uplift entries
  // The interest and uplift entries this bill posted (log path, record).
  std::vector<std::pair<std::string, int32_t>> PostedCharges;
  // A file of the bill could not be read or written (told): the walk and
  // the charges write nothing more, and the bill is not posted.
  bool BillFailed = false;
  bool InvoiceNumberWritten = false;  // an entry was written with CurrentInvoiceNumber

  // --- Transaction listing parameters ("|TRANS=", "|IF-TRA")
  std::array<uint8_t, 4> ItemSortOrder{1, 0, 0, 0};  // date, employee, type, category
  bool CategorySubtotals = false;
  uint8_t TransactionTypes = 0;
  bool TransactionOptionC = false;
  int DescriptionColumn = 0;
  int DescriptionIndent = 0;
  int DescriptionWidth = 0;
  bool DescriptionIsText = false;
  bool TransactionFound = false;
  bool TransactionTestOnly = false;
  std::string TransactionLayout;  // the line layout of the last "|TRANS="

  // --- What started the run
  bool LetterMergeRun = false;  // lines go to the clipboard buffer
  bool EmailRunRequested = false;  // a batch run e-mails its documents
  bool ClipboardCut = false;   // the clipboard buffer was full: lines were left out
  std::string ClipboardText;   // a letter merge's text for the clipboard (below kClipboardBufferSize characters)

  // --- The list (the card list window's sorted list): key + text during a
  // pass, text alone after it.
  std::vector<std::string> List;
};

extern TDocumentRun DocRun;

// True when the output goes to the printer: the card report's destination
// is 2 and its type is not 99, or the type is 99 (a Hunt user report) and
// the Hunt destination is 2.
bool PrintingRun();
// True when the output goes to the printer or a file (the page printer's
// job after a pass): for type 99 the Hunt destination is 2 or 3, otherwise
// the card report's destination is 2 or 3 or its type is 6.
bool PrinterOrFileRun();

// The per-user scratch file <data directory>/<base>.<initials> (HEADER2,
// FOOTER, NEWDAY, EMAIL, HEADFOOT).
std::string DocumentScratchPath(std::string_view base);

// Appends text to the output line, dropping what goes past 254 characters.
void AppendOutput(std::string_view text);

}  // namespace calvenor
