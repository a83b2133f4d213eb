/*
 * Turns a text template into a finished document: picks the template file, reads it character by
 * character, collects the finished lines and sends them to the printer, a report file, the
 * clipboard text or an e-mail. RunDocumentTemplate drives it in passes, each going through
 * StartPass, ReadTemplate, EndPass, CommitFileTarget and SendTemplateEmail in that order. The
 * state lives in the shared DocRun, which the command and field expanders called from ReadTemplate
 * work on too. RunBillFormat and ExpandBlockFile reuse the same reader for a bill and for a block
 * file, with other rules for where a line goes.
 */
#include "cards/docdriver.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "cards/docrun.h"
#include "cards/templcmd.h"
#include "cards/templfield.h"
#include "core/clvdlg.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/codepage.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "reports/huntparams.h"
#include "reports/reportfile.h"

namespace calvenor {

namespace {

// Must equal the length of what ListLineKey returns, 5 digits and 33 blanks, because EndPass sorts
// by this many characters and then cuts them off.
constexpr size_t kKeyLength = 38;

// Decides where EmitLine puts a finished line and whether "|" lines are expanded in full or passed
// to PageHeaderCommand.
enum class TReadMode { kDocument, kBill, kPageHeader };

// Adds `text` to the list of the document run `run` under the key of the
// template line read last.
void AddListLine(TDocumentRun& run, const std::string& text) {
  // With LineKeyBase 100 and TemplateLineCount 12 the line is filed under "00112". The length
  // limit applies to the text alone, not to the key in front of it.
  std::string line = ListLineKey(run.LineKeyBase + run.TemplateLineCount);
  line += text.substr(0, kOutputLineMax);
  run.List.push_back(std::move(line));
}

// A line of the page header block: only letterheads and pictures act, on the
// printer; every other command line is passed over.
void PageHeaderCommand(TDocumentRun& run) {
  // ReadTemplate has already consumed the "|", so it is put back here and three more characters
  // complete the name. Whatever follows those four goes to PlaceOnPage as part of `rest`.
  std::string name = "|";
  char c = 0;
  while (name.size() < 4 && run.Template.Get(c)) {
    if (c == '\r') {
      run.TemplateChar = 0;
      return;
    }
    name += c;
  }
  // Reading on through the carriage return leaves the reader at the start of the next line, even
  // for a command that is passed over.
  std::string rest;
  while (run.Template.Get(c) && c != '\r')
    if (c != '\n' && rest.size() < kOutputLineMax) rest += c;
  run.TemplateChar = 0;
  if ((name == "|LET" || name == "|PLA") && PrintingRun()) PlaceOnPage(rest);
}

void EmitLine(TDocumentRun& run, TReadMode mode) {
  const std::string line = run.WorkResult;
  if (mode == TReadMode::kPageHeader) {
    AppendHeadFootLine(line);
    return;
  }
  if (mode == TReadMode::kBill) {
    // A bill line starting with "." is kept only when printing; otherwise it is dropped, while
    // empty lines are kept.
    if (line.empty() || line[0] != '.' || PrintingRun()) AddListLine(run, line);
    return;
  }
  if (run.HeadFootCapture) {
    AppendHeadFootLine(line);
  } else if (run.LetterMergeRun) {
    AppendLineToClipboardBuffer(run, line, '\r');
  } else {
    AddListLine(run, line);
    // A note too long for one line goes on below it. Each further line raises TemplateLineCount to
    // get a key of its own, and the loop ends only once FlowNoteText leaves NoteContinues false.
    while (run.NoteContinues) {
      ++run.TemplateLineCount;
      AddListLine(run, PadStr(FlowNoteText(), run.NoteColumnWidth));
    }
  }
}

// Reads the open template to its end (or to "~" and a blank) by the reading
// rules, emitting every finished line.
void ReadTemplate(TDocumentRun& run, TReadMode mode) {
  char c = 0;
  while (run.Template.Get(c)) {
    run.TemplateChar = c;
    run.TemplateLastChar = c;
    if (c == '|') {
      if (mode == TReadMode::kPageHeader) PageHeaderCommand(run);
      else ExpandTemplateCommand();
      continue;
    }
    if (c == '~') {
      char code = 0;
      // A "~" as the very last character of the file ends the document as well.
      if (!run.Template.Get(code) || code == ' ') return;  // the end of the document
      run.TemplateChar = code;
      run.TemplateLastChar = code;
      ExpandTemplateField();
      // The character after the field is taken as a plain character.
      if (!run.Template.Get(c)) return;
      // This character skips the tests for "|" and "~", so either one directly after a field is
      // printed as text. A carriage return is kept out of TemplateLastChar, which the test for
      // empty lines below relies on.
      run.TemplateChar = c;
      if (c != '\r') run.TemplateLastChar = c;
    }
    if (c == '\r') {
      // A blank template line is still emitted, since its own carriage return is then in
      // TemplateLastChar. A line without content whose carriage return directly follows a field
      // can be dropped instead, so a field that yields nothing need not leave a gap.
      if (run.LineHasContent || run.TemplateLastChar == '\r') EmitLine(run, mode);
      ++run.TemplateLineCount;
      run.WorkResult.clear();
      run.LineHasContent = false;
      run.TemplateLastChar = '\r';
      continue;
    }
    // Drops the line feed after each carriage return, other control characters and everything
    // beyond plain ASCII in the template text.
    if (uint8_t(c) < 32 || uint8_t(c) > 126) continue;
    AppendOutput(std::string_view(&c, 1));
    // Leading blanks alone do not make a line count as filled until WorkResult is longer than 9
    // characters.
    if (c != ' ' || run.WorkResult.size() > 9) run.LineHasContent = true;
  }
}

// Resets what one pass may change. The list, ClipboardCut and TemplatePassCount are left alone
// here, because RunDocumentTemplate handles them across passes.
void StartPass(TDocumentRun& run) {
  ++run.TemplatePass;
  run.EmailAddress.clear();
  run.EmailSubject.clear();
  run.EmailExtraKeys.clear();
  run.EmailSendKeys.clear();
  run.EmailPreKeys.clear();
  run.TargetIndex = 0;
  run.MacrosSuppressed = false;
  run.ItemSortOrder = {1, 0, 0, 0};
  run.WorkResult.clear();
  run.LineHasContent = false;
  run.TemplateLastChar = 0;
  run.TemplateLineCount = 0;
  run.LineKeyBase = 0;
  run.Header2Present = 0;
  run.FooterPresent = 0;
  run.NewDayPresent = 0;
  run.HeadFootCapture = false;
  run.NoteContinues = false;
  run.FileTarget.clear();
  run.FileTargetTemp.clear();
}

bool EmailBodyOpen() {
  return ReportTextFile.IsOpen() && ReportTextFile.Path() == DocumentScratchPath("EMAIL");
}

// The lines of a pass on the printer or in the report output file, as plain
// pages, while the card list's page printer is not there to do it.
void PlainListPages(TDocumentRun& run, const std::vector<std::string>& lines) {
  if (PrintingRun()) {
    platform::TPrinter* printer = platform::Printer();
    if (!printer->Printing()) {
      if (!printer->BeginDoc()) return;
      FixPrinterFont(printer);
      run.PrintLineNo = 1;
    }
    for (const std::string& line : lines) {
      const bool formFeed = line.rfind(".FF", 0) == 0;
      // The page breaks before the line that would not fit. A ".FF" line forces a break and is not
      // printed itself. The lower bound of 1 keeps a LinesPerPage of zero from breaking before the
      // first line of a page.
      if (formFeed || run.PrintLineNo > std::max(run.LinesPerPage, 1)) {
        printer->NewPage();
        run.PrintLineNo = 1;
        if (formFeed) continue;
      }
      PrintTemplateLine(line);
    }
    return;
  }
  if (!ReportTextFile.IsOpen()) return;
  for (const std::string& line : lines) ReportTextFile.WriteLine(line);
  if (run.FormFeedAtEnd && !EmailBodyOpen()) ReportTextFile.Write("\f");
}

// Flushes the last line, which has no carriage return to emit it, then orders the list, strips the
// keys and prints. The keys must stay until the sort is done, and be gone before the lines are
// output.
void EndPass(TDocumentRun& run) {
  try {
    if (run.HeadFootCapture) {
      AppendHeadFootLine(run.WorkResult);
    } else if (run.LetterMergeRun) {
      AppendLineToClipboardBuffer(run, run.WorkResult, 0);
    } else {
      if (!run.WorkResult.empty()) AddListLine(run, run.WorkResult);
      // The list keeps its lines in the order of their keys: a transaction
      // block falls between the template lines around it.
      std::stable_sort(run.List.begin(), run.List.end(), [](const std::string& a, const std::string& b) {
        // Only the key is compared, and the sort is stable, so lines sharing a key stay in the
        // order they were added.
        return a.compare(0, kKeyLength, b, 0, kKeyLength) < 0;
      });
      for (std::string& line : run.List) line.erase(0, std::min(line.size(), kKeyLength));
    }
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"ELP7\"");
  }
  run.WorkResult.clear();
  if (!run.List.empty() && PrinterOrFileRun()) {
    if (FormEntries.PrintListPages.Wired()) FormEntries.PrintListPages(run.List, int(kOutputLineMax));
    else PlainListPages(run, run.List);
  }
}

// Puts the file a "|TO-FILE" of the pass wrote in place of its target.
void CommitFileTarget(TDocumentRun& run) {
  if (run.FileTarget.empty()) return;
  if (ReportTextFile.IsOpen() && ReportTextFile.Path() == run.FileTargetTemp) {
    // The file has to be closed before the rename. The target is touched only by that rename, so a
    // failed close leaves it as it was and just the temporary file is removed.
    platform::IoStatus st = ReportTextFile.Close();
    if (st.ok()) st = platform::RenameFile(run.FileTargetTemp, run.FileTarget);
    if (!st.ok()) {
      ReportIOError(st, "TOFILE2");
      (void)platform::DeleteFile(run.FileTargetTemp);
    }
  }
  run.FileTarget.clear();
  run.FileTargetTemp.clear();
}

}  // namespace

// The leading zeros make text order agree with number order: 9 becomes "00009" and sorts before
// "00010". Negative numbers count as 0.
std::string ListLineKey(int number) {
  std::string digits = std::to_string(number < 0 ? 0 : number);
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  digits.resize(5);
  return digits + std::string(33, ' ');
}

// A job order takes precedence over the report type, and is the only case with a default name.
std::string DocumentTemplatePath() {
  std::string name;
  if (HuntParams.JobOrder) {
    name = Records.WorkstationInfo.JobOrderTemplate.str();
    if (name.empty()) name = "JOBORDER.DAS";
  } else if (Records.ProjReportParams.ReportType == crUserReport) {
    name = Paths.HuntTemplateName.str() + (State.LogMode ? ".DAL" : ".DAS");
  } else {
    name = Paths.CardTemplateName.str() + ".DAR";
  }
  return platform::DataFilePath(Paths.DataDir.view(), name);
}

void RunDocumentTemplate() {
  TDocumentRun& run = DocRun;
  DeleteDocumentTempFiles();
  run.TemplatePassCount = 0;
  run.TemplatePass = 0;
  run.ClipboardCut = false;
  run.BillFailed = false;
  run.List.clear();
  const std::string path = DocumentTemplatePath();
  // Every pass merges the same card: each target gets the whole document.
  const TCardRecord card = Records.CardRec;
  while (true) {
    StartPass(run);
    if (!path.empty() && run.Template.Open(path)) {
      ReadTemplate(run, TReadMode::kDocument);
      EndPass(run);
      run.Template.Close();
    }
    CommitFileTarget(run);
    SendTemplateEmail();
    // TemplatePassCount starts at 0 and may be raised while the template is read, so it is tested
    // after the pass. A count of 0 or 1 gives one pass, a count of 3 gives three.
    if (run.TemplatePass >= run.TemplatePassCount) break;
    // Without clearing the totals and the list, the next pass would add to the figures and lines
    // of the one before.
    for (Real48& t : Tables.ListingTotals) t = Real48();
    for (Real48& t : Tables.CategoryAmountTotals) t = Real48();
    for (Real48& t : Tables.CategoryHourTotals) t = Real48();
    run.List.clear();
    Records.CardRec = card;
  }
  DeleteDocumentTempFiles();
  if (run.LetterMergeRun && run.ClipboardCut) ShowDialog(GetText(2801), 0, GetText(29));
}

// Reads from the template already open in DocRun and does not reset the line counters, so the
// bill's keys continue from the caller's values. Lines stay in the list with their keys, unsorted,
// and the last one is added even when empty.
void RunBillFormat() {
  TDocumentRun& run = DocRun;
  run.WorkResult.clear();
  run.LineHasContent = false;
  run.TemplateLastChar = 0;
  run.NoteContinues = false;
  ReadTemplate(run, TReadMode::kBill);
  try {
    AddListLine(run, run.WorkResult);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"ELP5\"");
  }
  run.WorkResult.clear();
}

void ExpandPageHeaderBlock() { ExpandBlockFile("HEADER2"); }

void ExpandBlockFile(std::string_view base) {
  TDocumentRun& run = DocRun;
  TTemplateSource block;
  if (!block.Open(DocumentScratchPath(base))) return;
  // The block takes the place of the template being read, and the half-built line is set aside, so
  // that reading resumes afterwards exactly where the block was called.
  std::swap(block, run.Template);
  const std::string keptLine = std::exchange(run.WorkResult, std::string());
  const bool keptContent = run.LineHasContent;
  run.PageHeaderMode = true;
  run.LineHasContent = false;
  run.TemplateLastChar = 0;
  ReadTemplate(run, TReadMode::kPageHeader);
  AppendHeadFootLine(run.WorkResult);
  run.PageHeaderMode = false;
  std::swap(block, run.Template);
  run.WorkResult = keptLine;
  run.LineHasContent = keptContent;
}

void AppendLineToClipboardBuffer(TDocumentRun& run, std::string_view line, char endChar) {
  std::string text(line);
  if (endChar == '\r') text += "\r\n";
  // Once a line does not fit, nothing more is added, even a shorter line that would. The text is
  // thus an unbroken beginning of the document.
  if (run.ClipboardCut || run.ClipboardText.size() + text.size() + 1 > kClipboardBufferSize)
    run.ClipboardCut = true;
  else
    run.ClipboardText += text;
}

void AppendHeadFootLine(std::string_view line) {
  platform::File file;
  if (file.OpenAppend(DocumentScratchPath("HEADFOOT")).ok()) (void)file.Append(std::string(line) + "\r\n");
  (void)file.Close();
}

bool ValidEmailAddress(std::string_view address) {
  const size_t at = address.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 >= address.size()) return false;
  if (address.find('@', at + 1) != std::string_view::npos) return false;
  for (char c : address) {
    const uint8_t u = uint8_t(c);
    if (u <= 32 || u >= 127) return false;
    if (std::strchr("?&%,;\"'<>()[]\\", c) != nullptr) return false;
  }
  return address.find('.', at) != std::string_view::npos;
}

void SendTemplateEmail() {
  TDocumentRun& run = DocRun;
  const std::string bodyPath = DocumentScratchPath("EMAIL");
  // The body is read back from disk below, so the file must be closed first.
  if (EmailBodyOpen()) (void)ReportTextFile.Close();
  if (run.EmailSubject.empty() || (State.BatchRunActive && Records.CardRec.Email.empty())) {
    // A body nobody sends is not left in the shared directory.
    if (platform::FileExists(bodyPath)) (void)platform::DeleteFile(bodyPath);
    return;
  }
  const std::string address = TrimStr(run.EmailAddress);
  const std::string subject = run.EmailSubject;
  while (run.List.size() < 2) run.List.emplace_back();
  // The first two list entries are overwritten with address and subject, so this may run only
  // after EndPass has output the lines.
  run.List[0] = address;
  run.List[1] = subject;
  // The body is the file this pass wrote, or nothing: never text left over
  // from another document.
  std::string body;
  if (platform::FileExists(bodyPath)) {
    if (!platform::ReadWholeFile(bodyPath, body, size_t(1) << 20).ok()) body.clear();
    (void)platform::DeleteFile(bodyPath);
  }
  if (!ValidEmailAddress(address)) {
    ShowDialog(GetText(2802) + " " + address, 0, GetText(29));
    return;
  }
  if (body.size() > kMaxEmailBody) {
    // Cuts after the last line break that fits whole: one found at 1200 keeps 1202 characters. The
    // search starts 2 below the limit so that the break itself stays inside it. Without any break
    // the cut falls at the limit.
    size_t cut = body.rfind("\r\n", kMaxEmailBody - 2);
    body.resize(cut == std::string::npos ? kMaxEmailBody : cut + 2);
    ShowDialog(GetText(2803), 0, GetText(29));
  }
  if (!platform::OpenUrl(platform::MailtoUrl(address, subject, body))) ShowDialog(GetText(2804), 0, GetText(29));
}

void DeleteDocumentTempFiles() {
  // Also closes the template in use, so this must not be called while one is still being read.
  DocRun.Template.Close();
  // Both blocks are looked for in one look at the user's files of the data
  // directory (any case), not in a search each: a bill run clears them
  // before and after every card's bill, and mostly finds neither.
  const std::string initials = State.CurrentUserInitials.str();
  const std::string dir = Paths.DataDir.str();
  std::vector<std::string> names;
  const platform::IoStatus listed = platform::ListFiles(dir, initials.empty() ? "*" : "*." + initials, names);
  // With the initials AB, "FOOTER" is looked for as "FOOTER.AB"; without initials the bare name
  // must match. The name is deleted as listed, in its own case.
  auto erase = [&](std::string_view base) {
    std::string wanted(base);
    if (!initials.empty()) wanted += "." + initials;
    wanted = platform::UpperCp1252(wanted);
    if (listed.ok())
      for (const std::string& name : names)
        if (platform::UpperCp1252(name) == wanted) return platform::DeleteFile(platform::JoinPath(dir, name));
    return platform::IoStatus::Code(listed.ok() ? platform::kIoFileNotFound : listed.code);
  };
  (void)erase("FOOTER");
  (void)erase("HEADER2");
}

}  // namespace calvenor
