// The day's backup as the start of the program tells it, and data files the
// start cannot use: an emptied schedule, a schedule of another user.

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/cards.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/startup.h"
#include "core/texts.h"
#include "platform/files.h"
#include "tests/desktop/cardsteps.h"
#include "tests/desktop/desktop.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/daynumbers.h"
#include "tests/support/filebytes.h"
#include "tests/support/netdrive.h"
#include "tests/support/recordtest.h"

namespace calvenor::test {
namespace {

namespace fs = std::filesystem;

// The office's configuration and the user's as the program left them
// yesterday: the next start is the first of the day.
void LastUsedYesterday(const fs::path& dir) {
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == "CFGMAIN.DAF") {
      TMainConfig config = ReadRecordFile<TMainConfig>(e.path());
      config.LastDayUsed = int16_t(TodayNumber() - 1);
      WriteRecordFile(e.path(), config);
    } else if (name.rfind("CFG", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".DAF") {
      TPersonalConfig config = ReadRecordFile<TPersonalConfig>(e.path());
      config.LastDayUsed = int16_t(TodayNumber() - 1);
      WriteRecordFile(e.path(), config);
    }
  }
}

// A message box whose text holds every one of `parts`.
bool Shows(const TUiSnapshot& s, const std::vector<std::string>& parts) {
  for (const TUiControl& c : s.Controls) {
    bool all = true;
    for (const std::string& part : parts) all = all && c.Text.find(part) != std::string::npos;
    if (all) return true;
  }
  return false;
}

// The first start of a day whose backup fails at the schedule (its place in
// the backup directory is taken by a folder): the start names the file that
// failed, and the start-up notice's red line says the backup failed, not
// that it was made. Once the obstacle is gone, the next start makes the
// day's backup.
TEST(BackupJourneys, AFailedDailyBackupIsToldAndMadeAtTheNextStart) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  TDesktop d;
  d.StartOffice();
  d.Key("alt+F4");
  ASSERT_EQ(d.WaitForExit(), 0) << d.ProgramLog();

  const fs::path backups = d.DataDir() / "BACKUP";
  fs::remove_all(backups);
  fs::create_directories(backups / "SCHED.BA1" / "in the way");
  LastUsedYesterday(d.DataDir());

  d.StartProgram();
  d.WaitUntil("the failed copy is named", [](const TUiSnapshot& s) {
    for (const TUiControl& c : s.Controls)
      if (c.Text.rfind(GetText(1726), 0) == 0 && c.Text.find("SCHED.DAF") != std::string::npos) return true;
    return false;
  }, 30000);
  d.Key("Return");
  const std::string failed = GetText(3091) + "SCHED.DAF";
  d.WaitUntil("the start tells that the backup failed", [&](const TUiSnapshot& s) {
    for (const TUiControl& c : s.Controls)
      if (c.Text.rfind(failed, 0) == 0 && c.Text.find(GetText(3092)) != std::string::npos) return true;
    return false;
  });
  EXPECT_EQ(d.Text("TAboutBox", "BackupNotice").rfind(failed, 0), 0u) << d.Text("TAboutBox", "BackupNotice");
  d.Shot("backup-failed");
  d.Key("Return");
  d.WaitUntil("the main window alone", [](const TUiSnapshot& s) { return s.Windows.size() == 1; }, 20000);
  EXPECT_FALSE(fs::exists(backups / "CFGMAIN.BA1"));
  EXPECT_EQ(ReadRecordFile<TMainConfig>(d.DataDir() / "CFGMAIN.DAF").LastDayUsed, TodayNumber() - 1);
  d.Key("alt+F4");
  ASSERT_EQ(d.WaitForExit(), 0) << d.ProgramLog();

  fs::remove_all(backups / "SCHED.BA1");
  d.StartProgram();
  d.WaitUntil("the main window alone", [](const TUiSnapshot& s) {
    return s.FindWindow("TMonthScreen") != nullptr && s.Windows.size() == 1;
  }, 30000);
  EXPECT_TRUE(fs::is_regular_file(backups / "SCHED.BA1"));
  EXPECT_TRUE(fs::exists(backups / "CFGMAIN.BA1"));
  EXPECT_EQ(ReadRecordFile<TMainConfig>(d.DataDir() / "CFGMAIN.DAF").LastDayUsed, TodayNumber());

  // A backup on demand that fails at the schedule is not called done: it
  // names the file and why.
  fs::create_directories(backups / "SCHED.BA0" / "in the way");
  d.Key("ctrl+shift+F12");
  d.WaitUntil("the failed copy is named", [](const TUiSnapshot& s) {
    for (const TUiControl& c : s.Controls)
      if (c.Text.rfind(GetText(1726), 0) == 0 && c.Text.find("SCHED.DAF") != std::string::npos) return true;
    return false;
  }, 30000);
  d.Key("Return");
  d.WaitUntil("the backup told as not made", [](const TUiSnapshot& s) {
    for (const TUiControl& c : s.Controls)
      if (c.Text.rfind(GetText(3099) + "SCHED.DAF", 0) == 0) return true;
    return false;
  });
  EXPECT_FALSE(Shows(d.Snapshot(), {GetText(1863)}));
  d.Shot("backup-on-demand-failed");
  d.Key("Return");
  d.WaitUntil("the main window alone", [](const TUiSnapshot& s) { return s.Windows.size() == 1; });
  d.Key("alt+F4");
  EXPECT_EQ(d.WaitForExit(), 0) << d.ProgramLog();
}

// The schedule emptied beside its index files, which count its items: the
// start says that it is damaged and why, leaves it and its index files as
// they are, and the day's first start backs up the other files while the
// schedule's good backup stays generation 1.
TEST(DamagedFileJourneys, AnEmptiedScheduleIsToldAndItsGoodBackupKept) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  TDesktop d;
  d.StartOffice();
  d.Key("alt+F4");
  ASSERT_EQ(d.WaitForExit(), 0) << d.ProgramLog();

  const fs::path dir = d.DataDir();
  const std::string sched = WriteSmallSchedule(dir.string(), TodayNumber());
  std::map<std::string, uintmax_t> companions;
  for (const char* ext : {"DAI", "DAE", "DAQ"}) companions[ext] = fs::file_size(dir / (std::string("SCHED.") + ext));
  fs::create_directories(dir / "BACKUP");
  const std::string good = ReadFile(sched);
  WriteFile(dir / "BACKUP" / "SCHED.BA1", good);
  fs::resize_file(sched, 0);
  LastUsedYesterday(dir);

  d.StartProgram();
  d.WaitUntil("the schedule told as damaged", [&](const TUiSnapshot& s) {
    return Shows(s, {GetText(2932) + sched + GetText(2933), GetText(3095)});
  }, 30000);
  d.Shot("emptied-schedule");
  d.Key("Return");
  d.WaitUntil("the main window alone", [](const TUiSnapshot& s) {
    return s.FindWindow("TMonthScreen") != nullptr && s.Windows.size() == 1;
  }, 30000);
  EXPECT_EQ(fs::file_size(sched), 0u);
  for (const auto& [ext, size] : companions) EXPECT_EQ(fs::file_size(dir / ("SCHED." + ext)), size) << ext;
  EXPECT_TRUE(ReadFile(dir / "BACKUP" / "SCHED.BA1") == good) << "the emptied file was rotated in";
  EXPECT_FALSE(fs::exists(dir / "BACKUP" / "SCHED.BA2"));
  EXPECT_TRUE(fs::exists(dir / "BACKUP" / "CFGMAIN.BA1"));
  EXPECT_EQ(ReadRecordFile<TMainConfig>(dir / "CFGMAIN.DAF").LastDayUsed, TodayNumber());
  d.Key("alt+F4");
  EXPECT_EQ(d.WaitForExit(), 0) << d.ProgramLog();
}

// Run as root, the programs started from now on lack the capabilities that
// let root read and write any file (dropped from the bounding set): the
// files' permissions hold for them.
void WithoutRootsFileRights() {
  if (geteuid() != 0) return;
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    ASSERT_EQ(prctl(PR_CAPBSET_DROP, cap, 0, 0, 0), 0) << cap;
}

// The program started on the office, up to its main window alone.
void StartToTheMainWindow(TDesktop& d) {
  d.StartProgram();
  d.WaitUntil("the main window alone", [](const TUiSnapshot& s) {
    return s.Windows.size() == 1 && s.FindWindow("TMonthScreen") != nullptr;
  }, 30000);
}

// How many cards of the card file `cards` have the ID `id`.
int CardsWithId(const fs::path& cards, const std::string& id) {
  int stored = 0;
  const std::string bytes = ReadFile(cards);
  for (size_t at = TCardRecord::kSize; at + TCardRecord::kSize <= bytes.size(); at += TCardRecord::kSize)
    stored += DecodeRecord<TCardRecord>(reinterpret_cast<const uint8_t*>(bytes.data()) + at).CardId.str() == id;
  return stored;
}

// The schedule and the month's logs belong to another user and may not be
// written (the data directory may): the start names the file, its owner and
// the cause in one message and stops when it is answered, offering no
// restore, and changes nothing. Run as root, the program is started without
// the capabilities that let root write any file.
TEST(DamagedFileJourneys, CalendarFilesOfAnotherUserAreToldAndTheStartStops) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  TDesktop d;
  d.StartOffice();
  d.Key("alt+F4");
  ASSERT_EQ(d.WaitForExit(), 0) << d.ProgramLog();

  const bool root = geteuid() == 0;
  const uid_t other = root ? 65534 : geteuid();  // nobody; a user without root keeps his own, made read-only
  std::map<fs::path, std::string> before;
  for (const fs::directory_entry& e : fs::directory_iterator(d.DataDir())) {
    const std::string name = e.path().filename().string();
    const std::string stem = e.path().stem().string();
    if (!e.is_regular_file() || !(stem == "SCHED" || stem.ends_with("LOG"))) continue;
    before[e.path()] = ReadFile(e.path());
    if (root) {
      ASSERT_EQ(chown(e.path().c_str(), other, other), 0) << name;
    }
    fs::permissions(e.path(), root ? fs::perms(0644) : fs::perms(0444));
  }
  ASSERT_FALSE(before.empty());
  ASSERT_NO_FATAL_FAILURE(WithoutRootsFileRights());

  d.StartProgram();
  const std::string owner = GetText(3087) + platform::AccountName(int64_t(other));
  d.WaitUntil("the refusal told", [&](const TUiSnapshot& s) {
    return Shows(s, {GetText(3088), owner + ":", GetText(3082), GetText(3089)});
  }, 30000);
  d.Shot("calendar-files-of-another-user");
  d.Key("Return");
  // One message: the program ends when it is answered, asking nothing more.
  d.WaitForExit(20000);
  for (const auto& [path, content] : before) {
    EXPECT_TRUE(ReadFile(path) == content) << path;
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other) << path;
  }
}

// The card file belongs to another user and may not be written (the data
// directory may): the program starts, and a new card saved into the file is
// refused in one message naming the file, its owner and the cause. The
// program goes on, the card editor still holding what was typed; once the
// file is this user's again, Save stores the card, once. Run as root, the
// program is started without the capabilities that let root write any file.
TEST(PermissionJourneys, ACardFileOfAnotherUserRefusesTheSaveAndTakesTheCardOnceItMay) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  TDesktop d;
  d.StartOffice();
  d.Key("alt+F4");
  ASSERT_EQ(d.WaitForExit(), 0) << d.ProgramLog();

  const bool root = geteuid() == 0;
  const uid_t other = root ? 65534 : geteuid();
  const fs::path cards = d.DataDir() / "PROJ.DAF";
  const std::string before = ReadFile(cards);
  if (root) {
    ASSERT_EQ(chown(cards.c_str(), other, other), 0);
  }
  fs::permissions(cards, root ? fs::perms(0644) : fs::perms(0444));
  ASSERT_NO_FATAL_FAILURE(WithoutRootsFileRights());
  StartToTheMainWindow(d);

  const TWindow editor = TypeNewCardByMenu(d, "PERM1", "Perm Ltd");
  d.Click(editor, "OKbtn");
  const std::string owner = GetText(3087) + platform::AccountName(int64_t(other));
  d.WaitUntil("the refusal told", [&](const TUiSnapshot& s) {
    return Shows(s, {GetText(3088), cards.filename().string(), owner + ":", GetText(3082), GetText(3160)});
  }, 30000);
  d.Shot("card-file-of-another-user");
  d.Key("Return");
  // The program goes on: the editor holds the card as typed.
  d.WaitUntil("the card editor alone over the main window", [](const TUiSnapshot& s) {
    return s.Windows.size() == 2 && s.FindWindow("BigProjectRecord") != nullptr;
  });
  EXPECT_TRUE(d.ProgramRunning());
  EXPECT_EQ(d.Text(editor, "ClientNumber"), "PERM1");
  EXPECT_TRUE(ReadFile(cards) == before) << "nothing written";

  // The file is this user's again: the same Save stores the card.
  if (root) {
    ASSERT_EQ(chown(cards.c_str(), 0, 0), 0);
  }
  fs::permissions(cards, fs::perms(0644));
  d.WaitForActive(editor);
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("BigProjectRecord");
  EXPECT_EQ(CardsWithId(cards, "PERM1"), 1);
  d.Key("alt+F4");
  EXPECT_EQ(d.WaitForExit(), 0) << d.ProgramLog();
}

// The data directory may not be written for a while (its permissions were
// changed under the running program): a new card's Save cannot make the card
// file's lock file. The message names the cause and the lock file, and the
// user is not told that another workstation took the card over (the card
// cannot be saved, copy it and cancel); once the directory may be written
// again, the same Save stores the card once.
TEST(PermissionJourneys, ACardLockFileThatCannotBeMadeIsToldByItsCause) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  TDesktop d;
  d.StartOffice();
  d.Key("alt+F4");
  ASSERT_EQ(d.WaitForExit(), 0) << d.ProgramLog();
  ASSERT_NO_FATAL_FAILURE(WithoutRootsFileRights());
  StartToTheMainWindow(d);

  const TWindow editor = TypeNewCardByMenu(d, "LOCK1", "Lockless Ltd");
  const fs::path dir = d.DataDir();
  const fs::path cards = dir / "PROJ.DAF";
  const std::string before = ReadFile(cards);
  fs::permissions(dir, fs::perms(0555));
  d.Click(editor, "OKbtn");
  d.WaitUntil("the lock file's cause told", [&](const TUiSnapshot& s) {
    return Shows(s, {GetText(3082), "PROJ.LOK"});
  }, 30000);
  d.Shot("card-lock-file-not-made");
  // Every box answered, none of them blames another workstation.
  const std::string tookOver = GetText(1681);
  for (int box = 0; box < 4; ++box) {
    const TUiSnapshot s = d.Snapshot();
    EXPECT_FALSE(Shows(s, {tookOver})) << "told as another workstation's";
    if (s.Windows.size() == 2 && s.FindWindow("BigProjectRecord") != nullptr) break;
    d.Key("Return");
  }
  d.WaitUntil("the card editor alone over the main window", [&](const TUiSnapshot& s) {
    return s.Windows.size() == 2 && s.FindWindow("BigProjectRecord") != nullptr && !Shows(s, {tookOver});
  });
  EXPECT_EQ(d.Text(editor, "ClientNumber"), "LOCK1");
  EXPECT_TRUE(ReadFile(cards) == before) << "nothing written";

  fs::permissions(dir, fs::perms(0755));
  d.WaitForActive(editor);
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("BigProjectRecord");
  EXPECT_EQ(CardsWithId(cards, "LOCK1"), 1);
  d.Key("alt+F4");
  EXPECT_EQ(d.WaitForExit(), 0) << d.ProgramLog();
}

// The office's drive mounted read-only: the start is refused in one message
// that names the cause, and the program ends once it is answered, showing
// nothing more (a second "Disk is write-protected" came after "The program
// stops").
TEST(ReadOnlyJourneys, AStartOnAReadOnlyDriveIsRefusedInOneMessage) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  TDesktop d;
  d.StartOffice();
  d.Key("alt+F4");
  ASSERT_EQ(d.WaitForExit(), 0) << d.ProgramLog();
  NetworkDrive drive(d.DataDir(), "ro");
  ASSERT_TRUE(drive.Ready()) << drive.Why();

  d.StartProgram({"/MD=" + drive.Mount(0)});
  d.WaitUntil("the refusal told", [&](const TUiSnapshot& s) {
    return Shows(s, {GetText(1906) + drive.Mount(0), GetText(3083)});
  }, 30000);
  d.Shot("read-only-drive");
  d.Key("Return");
  // One message: the program ends when it is answered, showing nothing more.
  EXPECT_EQ(d.WaitForExit(20000), 1);
}

}  // namespace
}  // namespace calvenor::test
