#include "events/logzip.h"

#include <string>

#include "core/calfiles.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/billing.h"
#include "events/moves.h"
#include "events/writer.h"

namespace calvenor {

bool IsZipped(const TEventRecord& rec) { return (rec.ItemFlags & ifZipped) != 0; }

TZipOutcome ZipToLog(int32_t recNum, const TEventRecord& rec, bool reapplyCategory) {
  if (rec.Recurring != 0) return TZipOutcome::RecurringRefused;
  // The writer copies the item to its month's log and marks it zipped, under
  // its locks, with the link key of the log copy.
  NoteLoadedItem(rec, recNum, 0);
  TWriteRequest write;
  write.Record = rec;
  write.NewItem = State.NewItem;  // a zip ends it once it is under way
  write.ZipMode = true;
  // A zip makes no clone, even while a clone command that opened the screen
  // zipping it is under way.
  write.CloneMode = false;
  write.EditRecNum = recNum;
  write.CalRecNum = recNum;
  write.SelectedRecNum = recNum;
  write.ZipLinkKey = rec.Owner.str() + std::to_string(rec.EntryDate) + std::to_string(rec.EntryTime);
  // With "/ZC" the writer applies the item's category to the log copy
  // afresh: its rate (and the amount from it) as the editor applies them.
  ScopedRestore reapply(Billing.CategoryReapply, reapplyCategory || Billing.CategoryReapply);
  return WriteEvent(write).Saved ? TZipOutcome::Zipped : TZipOutcome::Failed;
}

TZipOutcome UnzipFromLog(int32_t recNum, std::string_view tag) {
  // The schedule lock is held throughout: no other station takes the zip
  // back, or zips the event again, in between.
  ScopedLocks locks;
  if (!locks.Take("SCHED", tag)) return TZipOutcome::Failed;
  TEventRecord zipped;
  if (!ReadCalRecordInto(Paths.SchedPath.view(), recNum, zipped, tag).ok()) return TZipOutcome::Failed;
  TEventRecord rec = zipped;
  rec.ItemFlags = uint8_t(rec.ItemFlags & ~ifZipped);
  // The zip set the event's drag-forward aside (the log copy is not dragged
  // on); the event takes it up again.
  if (rec.DragForwardArmed != 0) rec.DragForward = 1;
  rec.DragForwardArmed = 0;
  if (!WriteCalRecordFrom(Paths.SchedPath.view(), recNum, rec, tag).ok()) {
    // The record may have been written in part: it is put back as read.
    (void)WriteCalRecordFrom(Paths.SchedPath.view(), recNum, zipped, tag);
    return TZipOutcome::Failed;
  }
  ScopedRestore keep(Records.EventRec, rec);
  // A log copy that is not found (or not one alone) was named to the user;
  // the event stays unzipped. One that could not be taken back (the user
  // was told why) keeps the event zipped, as the log still holds it.
  if (DeleteLinkedLogEntry() == TLinkedCopyUndo::kFailed) {
    (void)WriteCalRecordFrom(Paths.SchedPath.view(), recNum, zipped, tag);
    return TZipOutcome::Failed;
  }
  return TZipOutcome::Unzipped;
}

TZipOutcome ZipOrUnzipNow(int32_t recNum, std::string_view readTag, std::string_view unzipTag, bool reapplyCategory) {
  TEventRecord rec;
  if (recNum <= 0 || !ReadCalRecordInto(Paths.SchedPath.view(), recNum, rec, readTag).ok()) return TZipOutcome::Failed;
  if (IsZipped(rec)) return UnzipFromLog(recNum, unzipTag);
  return ZipToLog(recNum, rec, reapplyCategory);
}

}  // namespace calvenor
