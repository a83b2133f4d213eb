#include "core/paths.h"

#include "platform/codepage.h"

namespace calvenor {

TPathTable Paths;

std::string SafeNamePart(std::string_view part) {
  std::string out(part);
  for (char& c : out)
    if (c == '/' || c == '\\' || uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) c = '_';
  if (out == "." || out == "..") out = "_";
  return out;
}

std::string JoinPath(std::string_view dir, std::string_view fileName) {
  std::string out;
  out.reserve(dir.size() + 1 + fileName.size());
  out.append(dir);
  out += kPathSeparator;
  out += platform::UpperCp1252(fileName);
  return out;
}

bool SetDataDirPaths() {
  const std::string dir = Paths.DataDir.str();
  bool whole = true;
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
  const std::string who = SafeNamePart(initials);
  bool whole = true;
  whole &= SetPath(Paths.PersonalConfigPath, dir, "CFG" + who + ".DAF");
  whole &= SetPath(Paths.MemoPath, dir, "MEMO" + who + ".DAF");
  whole &= SetPath(Paths.CalcPath, dir, "CALC" + who + ".DAF");
  whole &= SetPath(Paths.TimeSlipPath, dir, "TMSLP." + who);
  return whole;
}

}  // namespace calvenor
