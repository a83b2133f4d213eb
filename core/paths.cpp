/*
 * Fills slots of the path table from the data directory and the user's initials, and splits or
 * resolves single paths. SetDataDirPaths and SetUserPaths both read Paths.DataDir, so it must hold
 * its final value before either runs, and a later change needs both run again.
 */
#include "core/paths.h"

#include "platform/codepage.h"
#include "platform/files.h"

namespace calvenor {

TPathTable Paths;

std::string JoinUpperPath(std::string_view dir, std::string_view fileName) {
  return platform::JoinPath(dir, platform::UpperCp1252(fileName));
}

// The result is a view into the caller's text and must not outlive it. A slash at position 0 is
// kept, so "/A.DAF" gives "/" and not the empty text that means no separator.
std::string_view PathDir(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string_view PathName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ResolveDataPath(std::string_view path) {
  const std::string_view name = PathName(path);
  if (!platform::IsPlainFileName(name)) return std::string(path);
  return platform::DataFilePath(PathDir(path), name);
}

bool SetPath(PathSlot& slot, std::string_view dir, std::string_view fileName) {
  const std::string path = JoinUpperPath(dir, fileName);
  // The slot is overwritten before the check, so a refused path still replaces the former value.
  slot.assign(path);
  return platform::PathUsable(path);
}

bool SetDataDirPaths() {
  const std::string dir = Paths.DataDir.str();
  bool whole = true;
  // &= does not short-circuit: after a refused path the remaining slots are still set.
  whole &= SetPath(Paths.PlanDir, dir, "PROJPLAN");
  whole &= SetPath(Paths.NoteDir, dir, "PROJNOTE");
  whole &= SetPath(Paths.BulletinDir, dir, "BULLETIN");
  whole &= SetPath(Paths.MainConfigPath, dir, "CFGMAIN.DAF");
  whole &= SetPath(Paths.SchedPath, dir, "SCHED.DAF");
  whole &= SetPath(Paths.SchedIndexPath, dir, "SCHED.DAI");
  whole &= SetPath(Paths.ProjPath, dir, "PROJ.DAF");
  whole &= SetPath(Paths.ProjIndexPath, dir, "PROJ.DAI");
  whole &= SetPath(Paths.ProjNamePath, dir, "PROJ.DAE");
  whole &= SetPath(Paths.CategoryPath, dir, "CATGRY.DAF");
  whole &= SetPath(Paths.AccountPath, dir, "ACCT.DAF");
  whole &= SetPath(Paths.BoardMemoPath, dir, "SOMEMO.DAF");
  return whole;
}

bool SetUserPaths(std::string_view initials) {
  const std::string dir = Paths.DataDir.str();
  const std::string who = platform::SafeNamePart(initials);
  bool whole = true;
  whole &= SetPath(Paths.PersonalConfigPath, dir, "CFG" + who + ".DAF");
  whole &= SetPath(Paths.MemoPath, dir, "MEMO" + who + ".DAF");
  whole &= SetPath(Paths.CalcPath, dir, "CALC" + who + ".DAF");
  // Here the initials are the extension: "AB" gives TMSLP.AB.
  whole &= SetPath(Paths.TimeSlipPath, dir, "TMSLP." + who);
  return whole;
}

}  // namespace calvenor
