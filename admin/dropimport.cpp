/*
 * Runs the files of a drop directory through the event or card import one at a time and settles
 * what becomes of each by the tally that comes back. The name check, the employee check, the
 * capped read and the import's own refusal come in that order, and a file that fails one of them
 * ends there with its outcome and is not moved. For a file that was read, the rejects are written
 * first, and then a complete tally moves it. ImportDropDirectoryClick turns the collected results
 * into one message.
 */
#include "admin/dropimport.h"

#include "core/clvdlg.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/eventtypes.h"
#include "platform/files.h"

namespace calvenor {

namespace {

bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Puts `name` (read from the drop directory) into `folder` of it under a
// name not in use there.
platform::IoStatus MoveInto(const std::string& dir, const std::string& folder, const std::string& name) {
  const std::string to = platform::JoinPath(dir, folder);
  platform::IoStatus st = platform::MakeDirectory(to);
  if (!st.ok()) return st;
  std::string target = platform::JoinPath(to, name);
  // A later SAB.TXT finds the name taken in the folder and becomes SAB.TXT.1, the next one
  // SAB.TXT.2, so that it does not take the place of the earlier file.
  for (int k = 1; platform::FileExists(target) && k < 10000; ++k)
    target = platform::JoinPath(to, name + "." + std::to_string(k));
  return platform::RenameFile(platform::JoinPath(dir, name), target);
}

// One report for each file name: SAB.TXT gives SAB.TXT.ERR, and a later run with something to
// report replaces it. Rejected lines are listed one by one, given-up lines just as a count. A
// failure to write goes to the trace and does not change the file's outcome.
void WriteRejects(const std::string& dir, const std::string& name, const TImportTally& tally) {
  if (tally.Rejected.empty() && tally.GivenUp == 0) return;
  std::string text;
  for (const std::string& r : tally.Rejected) text += r + "\r\n";
  if (tally.GivenUp > 0) text += std::to_string(tally.GivenUp) + " line(s) not stored: a lock was not had or the write failed\r\n";
  const std::string folder = platform::JoinPath(dir, "REJECTED");
  platform::IoStatus st = platform::MakeDirectory(folder);
  if (st.ok()) st = platform::ReplaceFile(platform::JoinPath(folder, UpperCaseStr(name) + ".ERR"), text);
  if (!st.ok()) WriteTraceLine("Drop import: the rejected lines of " + name + " could not be written: " + st.Describe());
}

}  // namespace

bool ParseDropFileName(std::string_view name, char& kind, std::string& initials) {
  const std::string upper = UpperCaseStr(name);
  const size_t dot = upper.find('.');
  // The index of the first dot is the kind letter plus the number of initials: "sab.txt" has its
  // dot at 3 and gives kind S and initials AB. A dot at 1 would mean no initials, one at 5 four of
  // them.
  if (dot == std::string::npos || dot < 2 || dot > 4) return false;
  // The extension is everything after the first dot, so SAB.TXT.1 yields "TXT.1" and is refused.
  const std::string ext = upper.substr(dot + 1);
  if (ext != "CSV" && ext != "TXT") return false;
  const char k = upper[0];
  if (k != 'B' && k != 'L' && k != 'P' && k != 'S') return false;
  for (size_t i = 1; i < dot; ++i)
    if (!IsNameChar(upper[i])) return false;
  // The outputs are set after the last check, so a refused name leaves the caller's values
  // untouched.
  kind = k;
  initials = upper.substr(1, dot - 1);
  return true;
}

std::vector<TDropFileResult> ImportDropDirectory(const std::string& dir, int32_t selectedDay) {
  std::vector<TDropFileResult> results;
  std::vector<std::string> names;
  const platform::IoStatus listed = platform::ListFiles(dir, "*.*", names);
  if (!listed.ok()) {
    WriteTraceLine("Drop import: " + dir + " could not be listed: " + listed.Describe());
    return results;
  }
  for (const std::string& name : names) {
    TDropFileResult r;
    r.Name = name;
    char kind = 0;
    std::string initials;
    if (!ParseDropFileName(name, kind, initials)) {
      results.push_back(std::move(r));
      continue;
    }
    if (!IsEmployee(initials)) {
      // Nobody's file: it stays for the office to look at, and is named.
      r.Outcome = TDropOutcome::kUnknownSender;
      r.Sender = initials;
      results.push_back(std::move(r));
      continue;
    }
    const std::string path = platform::JoinPath(dir, name);
    std::string text;
    const platform::IoStatus read = platform::ReadUntrustedFile(path, text, kDropFileCap);
    if (!read.ok() || text.size() > kDropFileCap) {
      WriteTraceLine("Drop import: " + name + " was left in place: " +
                     (read.ok() ? std::string("larger than the drop file cap") : read.Describe()));
      r.Outcome = TDropOutcome::kUnreadable;
      results.push_back(std::move(r));
      continue;
    }
    const bool csv = UpperCaseStr(name).ends_with(".CSV");
    if (kind == 'L' || kind == 'S') {
      TEventImportOptions opt;
      opt.Csv = csv;
      opt.LogFile = kind == 'L' ? 1 : 0;
      opt.Sender = initials;
      r.Tally = ImportEventText(text, opt);
    } else {
      TCardImportOptions opt;
      opt.Kind = kind == 'B' ? kPhoneBookCards : kProjectCards;
      opt.Csv = csv;
      opt.LockPerLine = true;
      (void)ImportCardText(text, opt, r.Tally);
    }
    // This must be tested before the tally is judged by Complete(): a file from which no line was
    // taken must not end up in PROCESSED.
    if (!r.Tally.Refused.empty()) {
      // Not read at all (its encoding, no text): left where it is, as a file
      // that cannot be read is.
      WriteTraceLine("Drop import: " + name + " was left in place: " + r.Tally.Refused);
      r.Outcome = TDropOutcome::kUnreadable;
      results.push_back(std::move(r));
      continue;
    }
    WriteRejects(dir, name, r.Tally);
    if (r.Tally.Complete()) {
      const platform::IoStatus moved = MoveInto(dir, "PROCESSED", name);
      // A failed move leaves the outcome at kImported, since the lines are stored. The file is met
      // again on the next run, where the duplicate check has to hold its lines back.
      if (!moved.ok()) WriteTraceLine("Drop import: " + name + " could not be moved: " + moved.Describe());
      r.Outcome = TDropOutcome::kImported;
    } else {
      r.Outcome = TDropOutcome::kPartial;
    }
    results.push_back(std::move(r));
  }
  // Runs once after the last file and not after each one; the early return above comes before any
  // import and does without it.
  SetLogFileNames(selectedDay);
  SelectCalendarFiles();
  return results;
}

void ImportDropDirectoryClick() {
  if (!DataFilesReachable() || Paths.EmailDropDir.empty()) return;
  const std::vector<TDropFileResult> results = ImportDropDirectory(Paths.EmailDropDir.str(), State.SelectedDay);
  std::string text;
  for (const TDropFileResult& r : results) {
    // Files with other names are left out of the message, so a directory holding nothing else
    // shows the bare heading text.
    if (r.Outcome == TDropOutcome::kIgnored) continue;
    text += r.Name + ": ";
    if (r.Outcome == TDropOutcome::kUnreadable) {
      text += GetText(2809) + "\r\n";
      continue;
    }
    if (r.Outcome == TDropOutcome::kUnknownSender) {
      text += GetText(2928) + r.Sender + GetText(2929) + "\r\n";
      continue;
    }
    text += GetText(2805) + " " + std::to_string(r.Tally.Stored + r.Tally.Updated) + ", " + GetText(2806) + " " +
            std::to_string(r.Tally.Duplicates);
    if (!r.Tally.Rejected.empty()) text += ", " + GetText(2808) + " " + std::to_string(r.Tally.Rejected.size());
    if (r.Outcome == TDropOutcome::kPartial) text += ", " + GetText(2807) + " " + std::to_string(r.Tally.GivenUp);
    text += "\r\n";
  }
  ShowDialog(GetText(1957) + (text.empty() ? std::string() : "\r\n" + text), 2, GetText(29), {}, {}, 1);
}

}  // namespace calvenor
