/*
 * Carries out the commands given on picked lines of an event list and reports the outcome, leaving
 * the rebuilding of the list to the caller. A zip or clone sets the shared mode flags, then either
 * changes the record at once or goes through the event editor, and clears the flags at the end.
 * Editor runs from a list share one wrapper, which selects the month's log first and absorbs
 * editor errors.
 */
#include "reports/listactions.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/logzip.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "events/writer.h"

namespace calvenor {

TListMenuItems ListMenuItems(bool logMode, int32_t pickedRecNum) {
  TListMenuItems items;
  const bool picked = pickedRecNum != 0;
  items.Edit = items.Clone = picked;
  items.Delete = items.Zip = picked && !logMode;
  return items;
}

int ToggleListedDeletion(const std::vector<int32_t>& lineRecNums, int32_t day) {
  // Taken from the full selection before zeros are skipped: for {12, 0} the flag is true although
  // only one event is toggled.
  const bool several = lineRecNums.size() > 1;
  int toggled = 0;
  for (int32_t n : lineRecNums) {
    if (n == 0) continue;
    (void)ToggleEventDone(n, 'M', false, day, several);
    ++toggled;
  }
  return toggled;
}

namespace {

// In the log view (`logView`), selects the log of month `logMonth` (a day of
// it; 0 keeps the files selected).
void SelectLogOfMonth(bool logView, int32_t logMonth) {
  if (!logView || logMonth == 0) return;
  SetLogFileNames(logMonth);
  SelectCalendarFiles();
}

// Zips or unzips at once; kEdited when the setting sends zips to the editor.
TListZipClone ZipAtOnce(const TListZipCloneRequest& r, int32_t n) {
  TEventRecord rec;
  // The record is read afresh because its present state, not the request, decides between zipping
  // and unzipping.
  if (!ReadCalRecordInto(r.SchedPath, n, rec, "MSPMA").ok()) return TListZipClone::kNothing;
  const bool unzipping = IsZipped(rec);
  if (r.ZipThroughEditor && !unzipping) return TListZipClone::kEdited;
  switch (unzipping ? UnzipFromLog(n, "MSPMB") : ZipToLog(n, rec, r.ReapplyCategory)) {
    case TZipOutcome::Zipped: return TListZipClone::kZipped;
    case TZipOutcome::Unzipped: return TListZipClone::kUnzipped;
    case TZipOutcome::RecurringRefused:
      ShowDialog(GetText(1645) + GetText(1646), 0, {}, {}, GetText(29), 3);
      return TListZipClone::kRecurringRefused;
    case TZipOutcome::Failed: break;
  }
  return TListZipClone::kFailed;
}

}  // namespace

TListZipClone ZipOrCloneListed(const TListZipCloneRequest& r) {
  State.NewItem = false;
  WriterState.CloneMode = r.Clone;
  WriterState.ZipMode = !r.Clone;
  const int32_t n = std::abs(r.RecNum);
  TListZipClone done = TListZipClone::kNothing;
  if (n > 0) done = r.Clone ? TListZipClone::kEdited : ZipAtOnce(r, n);
  // Clones and editor zips both arrive here. The result stays kEdited even when the editor fails,
  // since its own result is dropped.
  if (done == TListZipClone::kEdited) {
    TEditorRequest editor;
    editor.CommandKey = EditLetter();
    editor.RecNum = n;
    editor.ZipMode = !r.Clone;
    editor.CloneMode = r.Clone;
    editor.KeepEntryPreset = true;
    (void)RunListEditor(editor, r.LogMonth);
  }
  // Reached after an editor error too, because RunListEditor catches it; a mode left set would
  // carry over into later edits.
  WriterState.CloneMode = false;
  WriterState.ZipMode = false;
  DataChanged = 0;
  RepaintViews = 1;
  return done;
}

TEditorResult RunListEditor(const TEditorRequest& request, int32_t logMonth) {
  SelectLogOfMonth(State.LogMode, logMonth);
  try {
    return RunEventEditor(request);
  } catch (const std::exception& e) {
    if (UpperCaseStr(e.what()).find(GetText(1886)) != std::string::npos) ShowDialog(GetText(1886), 0, GetText(29));
    if (SchedEdit != nullptr && SchedEdit->Visible()) SchedEdit->Close();
  }
  return {};
}

std::string ListLinesClipboardText(const std::vector<std::string>& lines) {
  constexpr size_t kBuffer = 8192;
  std::string out;
  for (const std::string& line : lines) {
    // Each line ends with CR LF, so pasted lines stay lines.
    const std::string piece = line.substr(0, std::min<size_t>(line.size(), 80)) + "\r\n";
    // The extra 1 is the terminating zero. Full lines take 82 bytes, so 99 of them (8118) fit and
    // a hundredth would need 8201.
    if (out.size() + piece.size() + 1 > kBuffer) break;
    out += piece;
  }
  return out;
}

std::optional<TWindowPlace> ListWindowPlaceAfterMove(const TWindowPlace& now, int frameWidth, int frameHeight,
                                                     const TWindowPlace& kept, int formAreaWidth) {
  // Size is compared with the last frame but position with the stored place, so the caller must
  // update both or the same move is reported again.
  if (now.Width == frameWidth && now.Height == frameHeight && now.Top == kept.Top && now.Left == kept.Left)
    return std::nullopt;
  return TWindowPlace{now.Left, now.Top, formAreaWidth + 12, now.Height};
}

}  // namespace calvenor
