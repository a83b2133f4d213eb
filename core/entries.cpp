/*
 * Holds the one shared table of form entries, the notice an unset entry falls back to, and the
 * list for walking them all.
 */
#include "core/entries.h"

#include "core/clvdlg.h"
#include "core/texts.h"

namespace calvenor {

TFormEntries FormEntries;

void ShowFormNotAvailable() { ShowDialog(GetText(2032), 0, GetText(29)); }

std::vector<TEntryBase*> TFormEntries::All() {
  // Kept by hand: an entry added to the struct is missing from All() until listed here. The
  // pointers are to members, so callers must not delete them.
  return {&CardEditor,   &CardPickList,  &CategoryEditor,    &ProjectPlan,  &ProjectSchedule, &ListingWindow,
          &Dialler,      &Calculator,    &BoardWindow,       &BoardEntryForm, &TextDatabase, &ConfigEditor,
          &MaintenanceDialog, &RestoreBackup, &ImportExport, &HuntDialog, &ViewFilter, &ExportEventText, &EventColors,
          &DayScreen, &CardRecordText, &PrintedReport, &CardListWindow, &NewItemsExport, &WeekScreen, &ProjectTransactions, &PrintListPages, &FormatFileEditor, &CardReport, &NewCardItemsExport, &MainStopwatch};
}

}  // namespace calvenor
