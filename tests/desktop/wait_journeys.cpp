// Waits for another workstation in real windows: a lock another station
// holds (planted as its lock file) makes a command wait; while it waits its
// windows take no second command, and Esc or Ctrl+F answer the wait from
// whichever window of the program has the keyboard.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/accounts.h"
#include "core/board.h"
#include "core/bytes.h"
#include "core/calfiles.h"
#include "core/dates.h"
#include "core/cards.h"
#include "core/locks.h"
#include "core/texts.h"
#include "events/categories.h"
#include "events/notices.h"
#include "office/ibase.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/desktop/cardsteps.h"
#include "tests/desktop/desktop.h"
#include "tests/desktop/twooffice.h"
#include "tests/support/filebytes.h"
#include "tests/support/lockwaits.h"
#include "tests/support/tempdir.h"

namespace calvenor::test {
namespace {

namespace fs = std::filesystem;

int Today() {
  const platform::LocalDateTime now = platform::Now();
  return DayNumberOfDate(now.year, now.month, now.day);
}

// The records of a file of fixed-size records, decoded with the program's
// codec, from record `first` on.
template <typename R>
std::vector<R> Records(const fs::path& path, size_t first = 0) {
  const std::string bytes = ReadFile(path);
  std::vector<R> records;
  for (size_t at = first * R::kSize; at + R::kSize <= bytes.size(); at += R::kSize)
    records.push_back(DecodeRecord<R>(reinterpret_cast<const uint8_t*>(bytes.data()) + at));
  return records;
}

// The schedule's items whose first description line is `subject`.
int ItemsNamed(const fs::path& dir, const std::string& subject) {
  const std::string path = (dir / "SCHED.DAF").string();
  int32_t count = 0;
  if (!CalRecordCount(path, count).ok()) return 0;
  int found = 0;
  for (int32_t n = 1; n < count; ++n) {
    TEventRecord rec;
    if (ReadRecordAt(path, n, "TEST", rec) && rec.Deleted == 0 && rec.Description[0].str() == subject) ++found;
  }
  return found;
}

// Appends an item of today to the office's schedule.
void WriteItem(const fs::path& dir, const std::string& subject) {
  TEventRecord rec;
  ClearEventRecord(rec);
  rec.BeginDate = rec.EndDate = int16_t(Today());
  rec.BeginTime = 1000;
  rec.EndTime = 1100;
  rec.EventType = 'A';
  rec.Description[0] = subject;
  rec.EntryDate = int16_t(Today());
  int32_t n = 0;
  ASSERT_TRUE(AppendCalRecordFrom(platform::DataFilePath(dir.string(), "SCHED.DAF"), rec, "TEST", n).ok());
}

// A text database whose header names one field, "Name", and holds no record.
void WriteEmptyDatabase(const fs::path& path) {
  TInfobaseRecord rec;
  ClearInfobaseRec(rec);
  rec.Field(1) = "Name";
  const auto bytes = EncodeRecord(rec);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Carl Dunn (CD) of another workstation holds the lock: its file, as his
// station writes it.
void PlantLock(const fs::path& dir, const std::string& file) {
  std::ofstream(dir / file, std::ios::binary) << OtherStationLockLine("CD", "PLOK2 !!");
}

bool NoticeShows(const TUiSnapshot& s) { return s.FindWindow("TBeepMssg") != nullptr; }

// A form that saves, as a person fills it in.
struct TSavingForm {
  const char* what;
  std::string lockFile;                      // the lock its save takes
  std::function<TWindow(TDesktop&)> open;    // opens it and types a new record
  std::string save;                          // its Save button
  std::string window;                        // the form's window
  std::function<int(TDesktop&)> records;     // the records of what was typed
  std::function<void(TDesktop&)> close = {}; // what is left open afterwards
};

// Ann saves a new record in each form that saves while Carl's station holds
// the lock the save takes. The notice tells her she waits; she clicks Save
// again and presses Enter (both held back by the waiting command); once
// Carl lets go the record is stored once, and nothing else runs.
TEST(WaitJourneys, SaveAgainWhileTheSaveWaitsForALockStoresOneRecord) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  TDesktop d;
  WriteTwoPersonOffice(d.DataDir());
  WriteEmptyDatabase(d.DataDir() / "WAITDB.DAX");
  d.StartOffice({"/TU=AB"});
  const fs::path dir = d.DataDir();

  const std::vector<TSavingForm> forms = {
      {"the event editor", "SCHED.LOK",
       [](TDesktop& d) {
         d.Key("Insert");
         const TWindow editor = d.WaitForWindow("TSchedEdit");
         d.WaitForActive(editor);
         d.Click(editor, "Description");
         d.WaitForFocus(editor, "Description");
         d.Type("Waited for the schedule");
         return editor;
       },
       "OKbtn", "TSchedEdit", [&](TDesktop&) { return ItemsNamed(dir, "Waited for the schedule"); }},
      {"the card editor", "PROJ.LOK",
       [](TDesktop& d) {
         d.ClickMenu("TMonthScreen", "Project");
         d.ClickMenuItem("New Project");
         const TWindow editor = d.WaitForWindow("BigProjectRecord");
         d.WaitForFocus(editor, "ClientNumber");
         d.Type("WAIT1");
         d.Click(editor, "ClientName");
         d.WaitForFocus(editor, "ClientName");
         d.Type("Waiting Ltd");
         return editor;
       },
       "OKbtn", "BigProjectRecord",
       [&](TDesktop&) {
         int n = 0;
         for (const TCardRecord& c : Records<TCardRecord>(dir / "PROJ.DAF", 1)) n += c.CardId.str() == "WAIT1";
         return n;
       }},
      {"the board's message form", "MEMOLK.LOK",
       [](TDesktop& d) {
         d.Key("ctrl+e");  // Office, Message board
         const TWindow board = d.WaitForWindow("BulBrd");
         d.Click(board, "MsgBtn");
         const TWindow form = d.WaitForWindow("OutmarkBrd");
         d.Click(form, "EmpIn");
         d.WaitForFocus(form, "EmpIn");
         d.Type("CD");
         d.Click(form, "ReturnTime");
         d.Type("Waited for the board");
         return form;
       },
       "OKbtn", "OutmarkBrd",
       [&](TDesktop&) {
         int n = 0;
         for (const TBoardRecord& r : Records<TBoardRecord>(dir / "MESSAGE.DAF"))
           n += r.Text.str().find("Waited for the board") != std::string::npos;
         return n;
       },
       [](TDesktop& d) {
         d.Click("BulBrd", "OKbtn");
         d.WaitForWindowGone("BulBrd");
       }},
      {"a text database record", LockFileName(InfobaseLockName((dir / "WAITDB.DAX").string())),
       [](TDesktop& d) {
         d.ClickMenu("TMonthScreen", "Office");
         d.ClickMenuItem(GetText(1555));
         const TWindow dialog = d.WaitForWindow("QFileDialog");
         d.WaitForActive(dialog);
         d.Type("WAITDB");
         d.Key("Return");
         const TWindow list = d.WaitForWindow("infobase");
         d.WaitForActive(list);
         d.Click(list, "+");
         const TWindow editor = d.WaitForWindow("IBeditForm");
         d.WaitForActive(editor);
         d.Type("Waiting, Walter");
         return editor;
       },
       "OKbtn", "IBeditForm",
       [&](TDesktop&) {
         int n = 0;
         for (TInfobaseRecord& r : Records<TInfobaseRecord>(dir / "WAITDB.DAX", 1))
           n += r.Field(1).str() == "Waiting, Walter";
         return n;
       },
       [](TDesktop& d) {
         d.WaitForActive(TWindow("infobase"));
         d.Key("Escape");
         d.WaitForWindowGone("infobase");
       }},
      {"the categories", "CATGRY.LOK",
       [](TDesktop& d) {
         d.ClickMenu("TMonthScreen", "General ledger");
         d.ClickMenuItem("Categories");
         const TWindow table = d.WaitForWindow("TCategories");
         d.WaitForActive(table);
         d.ClickCell(table, "catgrid", 0, 1);
         d.WaitForFocus(table, "catgrid");
         d.Type("WAITC");
         d.Key("Tab");
         d.Type("Waiting time");
         d.Key("Tab");
         d.Type("E");
         d.Key("Tab");
         return table;
       },
       "OKbtn", "TCategories",
       [&](TDesktop&) {
         int n = 0;
         for (const TCategoryRecord& c : Records<TCategoryRecord>(dir / "CATGRY.DAF")) n += c.Code.str() == "WAITC";
         return n;
       }},
      {"the configuration", "CFGMAIN.LOK",
       [](TDesktop& d) {
         d.ClickMenu("TMonthScreen", "Tools");
         d.ClickMenuItem("Configuration");
         const TWindow config = d.WaitForWindow("Custom");
         d.WaitForActive(config);
         d.Click(config, "RiseSetCheckBox");
         d.WaitForFocus(config, "latitude");
         d.Type("N523000");
         d.Key("Tab");
         d.WaitForFocus(config, "Longitude");
         d.Type("E0132400");
         d.Key("Tab");
         return config;
       },
       "Save", "Custom",
       [&](TDesktop&) {
         // The place typed, saved.
         return ReadFile(dir / "CFGMAIN.DAF").find("N:52:30:00") != std::string::npos ? 1 : 0;
       }},
  };

  for (const TSavingForm& f : forms) {
    SCOPED_TRACE(f.what);
    const int before = f.records(d);
    const TWindow form = f.open(d);
    PlantLock(dir, f.lockFile);
    d.Click(form, f.save);
    d.WaitUntil("the notice that the save waits", NoticeShows);
    d.Click(form, f.save);
    d.Key("Return");
    d.Shot(std::string("saved-again-while-waiting-") + f.lockFile);
    EXPECT_EQ(f.records(d), before) << "nothing stored while the lock is held";
    fs::remove(dir / f.lockFile);
    d.WaitForWindowGone(f.window);
    EXPECT_EQ(f.records(d), before + 1) << f.what;
    if (f.close) f.close(d);
    d.WaitUntil("the main window alone", [](const TUiSnapshot& s) {
      return s.Windows.size() == 1 && s.FindWindow("TMonthScreen") != nullptr;
    });
    EXPECT_EQ(f.records(d), before + 1) << f.what << ", once the rest has run";
  }

  // The accounts table is opened under the accounts' lock: Enter pressed
  // while it waits opens nothing in the main window, and the table opens
  // once Carl lets go.
  PlantLock(dir, "ACCT.LOK");
  d.ClickMenu("TMonthScreen", "General ledger");
  d.ClickMenuItem("Accounts");
  d.WaitUntil("the notice that the accounts wait", NoticeShows);
  d.Key("Return");
  d.Key("Insert");
  fs::remove(dir / "ACCT.LOK");
  const TWindow table = d.WaitForWindow("TAccounts");
  d.WaitForActive(table);
  d.ClickCell(table, "acctGrid", 0, 1);
  d.WaitForFocus(table, "acctGrid");
  d.Key("F2");
  d.Type("1000");
  d.Key("Tab");
  d.Type("Bank account");
  d.Key("Tab");
  d.Type("D");
  d.Click(table, "OKbtn");
  d.WaitForWindowGone("TAccounts");
  d.WaitUntil("the main window alone", [](const TUiSnapshot& s) {
    return s.Windows.size() == 1 && s.FindWindow("TMonthScreen") != nullptr;
  });
  int accounts = 0;
  for (const TAccountRecord& a : Records<TAccountRecord>(dir / "ACCT.DAF")) accounts += a.Code.str() == "1000";
  EXPECT_EQ(accounts, 1);
}

// True when a window of the class shows a control whose text holds `text`.
bool WindowShows(const TUiSnapshot& s, const std::string& windowClass, const std::string& text) {
  for (const TUiWindow& w : s.Windows)
    if (w.Class == windowClass)
      for (const TUiControl& c : s.Controls)
        if (c.Window == w.Id && c.Text.find(text) != std::string::npos) return true;
  return false;
}

// Opens the day list's line showing `subject` in the event editor.
void OpenLine(TDesktop& d, const std::string& subject) {
  const TUiSnapshot s = d.WaitUntil("the day list shows " + subject,
                                    [&](const TUiSnapshot& s) { return DayListRow(s, subject) >= 0; });
  d.DoubleClickCell("TMonthScreen", "DailyListBox", 0, DayListRow(s, subject));
}

// Carl's station has item 1 open (its record lock is his). Ann opens the
// item and is told she waits for CD; the keyboard stays in her main window's
// day list, which has keys of its own. Esc there gives the wait up at once:
// the notice goes, nothing opens when Carl closes the item, and the main
// window takes a click and a key (Insert, a new item) again. Opened again
// while Carl holds it, Ctrl+F breaks his lock and her editor opens with the
// item.
TEST(LockWaitAnswerJourneys, EscAndCtrlFPressedInTheMainWindowAnswerTheWait) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  TDesktop d;
  WriteTwoPersonOffice(d.DataDir());
  WriteItem(d.DataDir(), "Budget review");
  d.StartOffice({"/TU=AB"});
  const fs::path lock = d.DataDir() / "REC-SCHED-1.LOK";  // the record lock of item 1
  PlantLock(d.DataDir(), lock.filename().string());
  const auto waitsForCarl = [](const TUiSnapshot& s) { return WindowShows(s, "TBeepMssg", GetText(16) + " CD"); };

  OpenLine(d, "Budget review");
  d.WaitUntil("the notice naming CD", waitsForCarl);
  d.Shot("waits-for-carl");
  d.Key("Escape");
  d.WaitUntil("the notice gone", [](const TUiSnapshot& s) { return !NoticeShows(s); });
  // Carl closes his editor: Ann's given-up wait takes no lock and opens
  // nothing (a wait still running looks again within a fifth of a second).
  fs::remove(lock);
  const auto from = std::chrono::steady_clock::now();
  d.WaitUntil("a second and a half without the waited item", [&](const TUiSnapshot& s) {
    EXPECT_EQ(s.FindWindow("TSchedEdit"), nullptr) << "the given-up command ran by itself";
    EXPECT_FALSE(fs::exists(lock)) << "the given-up wait took the lock";
    return std::chrono::steady_clock::now() - from > std::chrono::milliseconds(1500) || s.FindWindow("TSchedEdit");
  });
  if (d.Snapshot().FindWindow("TSchedEdit") != nullptr) {
    d.Click("TSchedEdit", "CancelBtn");
    d.WaitForWindowGone("TSchedEdit");
  }
  // The main window takes clicks and keys again: a new item.
  d.Click("TMonthScreen", "DailyListBox");
  d.WaitForActive(TWindow("TMonthScreen"));
  d.Key("Insert");
  TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  EXPECT_EQ(d.Text(editor, "Description").find("Budget review"), std::string::npos) << "a new item, not the one waited for";
  d.Click(editor, "CancelBtn");
  d.WaitForWindowGone("TSchedEdit");

  // Carl has the item open again; Ctrl+F breaks his lock.
  PlantLock(d.DataDir(), lock.filename().string());
  OpenLine(d, "Budget review");
  d.WaitUntil("the notice naming CD", waitsForCarl);
  d.Key("ctrl+f");
  editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  EXPECT_NE(d.Text(editor, "Description").find("Budget review"), std::string::npos);
  d.Click(editor, "CancelBtn");
  d.WaitForWindowGone("TSchedEdit");
  d.WaitUntil("the broken lock gone with the editor", [&](const TUiSnapshot&) { return !fs::exists(lock); });
}


// Ann saves a time slip of her project while its card file cannot be
// reached (a directory stands in its place, as a drive that went away
// leaves it unreachable): the slip is stored and its posting to the card
// waits, as she is told. She closes the program: the close names the slip
// and the card it waits for. She keeps working, and the program stays.
// Closed again once the card file is back, Try again makes the posting and
// the program ends; the card holds the slip's amount once.
TEST(ClosingJourneys, AClosingWhileAPostingWaitsForTheDriveNamesItAndEndsOnceItIsMade) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  TDesktop d;
  d.StartOffice();
  const fs::path dir = d.DataDir();

  // The project, and a time slip of today for it, typed into the log.
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("New Project");
  const TWindow card = d.WaitForWindow("BigProjectRecord");
  d.WaitForFocus(card, "ClientNumber");
  d.Type("ACME1");
  d.Click(card, "ClientName");
  d.WaitForFocus(card, "ClientName");
  d.Type("Acme");
  d.Click(card, "OKbtn");
  d.WaitForWindowGone("BigProjectRecord");
  const TWindow slip = TypeTimeSlip(d, "ACME1", "2.5", "100", "Drafting the lease");

  // The card file out of reach while the slip is saved.
  const fs::path cards = dir / "PROJ.DAF", away = dir / "PROJ.AWAY";
  fs::rename(cards, away);
  fs::create_directory(cards);
  d.Click(slip, "OKbtn");
  std::string told;
  d.WaitUntil("the save done, its boxes answered", [&](const TUiSnapshot& s) {
    if (const TUiWindow* box = s.FindWindow("Information")) {
      told += WindowText(d, "Information");
      d.Click(TWindow(box->Class), "OK");
      return false;
    }
    return s.FindWindow("TSchedEdit") == nullptr && s.Windows.size() == 1;
  });
  EXPECT_NE(told.find(GetText(3130)), std::string::npos) << told;

  // Closed from the frame: the close names the slip and its card.
  const auto closeAsked = [&] {
    d.CloseWindow("TMonthScreen");
    const TWindow box = d.WaitForWindow("Information");
    d.WaitForActive(box);
    const std::string text = WindowText(d, "Information");
    EXPECT_NE(text.find(GetText(3153)), std::string::npos) << text;
    EXPECT_NE(text.find("\"Drafting the lease\""), std::string::npos) << text;
    EXPECT_NE(text.find(GetText(3159) + " " + GetText(3133) + " ACME1"), std::string::npos) << text;
    return box;
  };
  TWindow box = closeAsked();
  d.Shot("close-names-the-waiting-posting");
  d.Click(box, GetText(3158));  // Keep working
  d.WaitForWindowGone("Information");
  d.WaitForActive(TWindow("TMonthScreen"));
  EXPECT_TRUE(d.ProgramRunning());

  // Asked again by keyboard: Esc keeps the program too.
  box = closeAsked();
  d.Key("Escape");
  d.WaitForWindowGone("Information");
  EXPECT_TRUE(d.ProgramRunning());

  // The card file back; Try again makes the posting, and the program ends.
  box = closeAsked();
  fs::remove(cards);
  fs::rename(away, cards);
  d.Click(box, GetText(3156));
  EXPECT_EQ(d.WaitForExit(), 0) << d.ProgramLog();
  double balance = 0;
  int acme = 0;
  for (const TCardRecord& c : Records<TCardRecord>(cards, 1))
    if (c.CardId.str() == "ACME1") {
      ++acme;
      balance = c.Balance.value();
    }
  EXPECT_EQ(acme, 1);
  EXPECT_NEAR(balance, 250.0, 0.005);
  int slips = 0;  // in the logs of every month
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (e.path().filename().string().ends_with("LOG.DAF"))
      for (const TEventRecord& r : Records<TEventRecord>(e.path(), 1))
        slips += r.Deleted == 0 && r.Description[0].str() == "Drafting the lease";
  EXPECT_EQ(slips, 1);
}

// Ann saves an item for everybody while Carl's signal file cannot be
// written (a directory stands where it goes): she is told that the item is
// saved and only the notice to Carl could not be sent, and why; her editor
// closes. Send again, once the directory is gone, leaves Carl his signal and
// stores nothing more.
TEST(NoticeJourneys, ANoticeThatCannotBeLeftIsToldAsSuchAndSentAgainAlone) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  TDesktop d;
  WriteTwoPersonOffice(d.DataDir());
  const fs::path dir = d.DataDir(), signal = dir / "TIMER.CD";
  fs::create_directory(signal);
  d.StartOffice({"/TU=AB"});

  d.Key("Insert");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  d.Click(editor, "Description");
  d.WaitForFocus(editor, "Description");
  d.Type("Stocktaking");
  d.Click(editor, "OKbtn");
  const TWindow box = d.WaitForWindow("Information");
  d.WaitForActive(box);
  const std::string text = WindowText(d, "Information");
  d.Shot("notice-not-sent");
  EXPECT_NE(text.find(GetText(3181) + " CD " + GetText(3182)), std::string::npos) << text;
  EXPECT_NE(text.find(GetText(3142)), std::string::npos) << text;
  EXPECT_NE(text.find("TIMER.CD"), std::string::npos) << text;
  EXPECT_EQ(text.find(GetText(315)), std::string::npos) << text;
  EXPECT_EQ(ItemsNamed(dir, "Stocktaking"), 1);

  fs::remove(signal);
  d.Click(box, GetText(3183));
  d.WaitForWindowGone("Information");
  d.WaitForWindowGone("TSchedEdit");
  d.WaitForActive(TWindow("TMonthScreen"));
  EXPECT_EQ(ItemsNamed(dir, "Stocktaking"), 1);
  const std::vector<TUserSignalRecord> word = Records<TUserSignalRecord>(signal);
  ASSERT_EQ(word.size(), 1u);
  EXPECT_TRUE(ParseUserSignal(word[0].Text.str()).Has(kSignalAlarms)) << word[0].Text.str();
}

}  // namespace
}  // namespace calvenor::test
