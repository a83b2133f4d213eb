// The office board and the desk tools in a real window, as one member of a
// two-person office uses them on her station.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/desktop/desktop.h"
#include "tests/desktop/twooffice.h"

namespace calvenor::test {
namespace {

// True when the window's list `list` shows a line holding `text`.
bool ListShowsIn(const TUiSnapshot& s, const std::string& window, const std::string& list, const std::string& text) {
  const TUiWindow* w = s.FindWindow(window);
  const TUiControl* c = w != nullptr ? s.FindControl(*w, list) : nullptr;
  if (c == nullptr) return false;
  for (const TUiCell& cell : s.Cells)
    if (cell.Control == c->Id && cell.Text.find(text) != std::string::npos) return true;
  return false;
}

class OfficeJourneys : public ::testing::Test {
 public:
  static void TearDownTestSuite() { desktop_.reset(); }

 protected:
  // Ann's station, at its main window alone; started once for the suite.
  static TDesktop& Ann() {
    if (desktop_ == nullptr || !desktop_->ProgramRunning() || desktop_->Snapshot().Windows.size() != 1) {
      desktop_.reset();
      desktop_ = std::make_unique<TDesktop>();
      WriteTwoPersonOffice(desktop_->DataDir());
      desktop_->StartOffice({"/TU=AB"});
    }
    return *desktop_;
  }

 private:
  static std::unique_ptr<TDesktop> desktop_;
};

std::unique_ptr<TDesktop> OfficeJourneys::desktop_;

// The in/out board's button names what a click on it does: Ann, who is in,
// signs out with it (a return time and where she is), and then signs back
// in with the same button.
TEST_F(OfficeJourneys, TheInOutButtonSaysWhatItDoes) {
  TDesktop& d = Ann();
  d.Key("ctrl+o");  // Office, In/out board
  const TWindow board = d.WaitForWindow("BulBrd");
  EXPECT_EQ(d.Text(board, "OutBtn"), "Sign out") << "Ann is in";
  d.Click(board, "OutBtn");
  const TWindow form = d.WaitForWindow("OutmarkBrd");
  d.WaitForFocus(form, "ReturnTime");
  d.Type("11:55P");
  d.Click(form, "Location");
  d.WaitForFocus(form, "Location");
  d.Type("At the bank");
  d.Key("ctrl+s");
  d.WaitForWindowGone("OutmarkBrd");
  d.WaitUntil("Ann out on the board", [](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("BulBrd");
    const TUiControl* list = w != nullptr ? s.FindControl(*w, "BBSlist") : nullptr;
    if (list == nullptr) return false;
    for (const TUiCell& cell : s.Cells)
      if (cell.Control == list->Id && cell.Text.find("At the bank") != std::string::npos) return true;
    return false;
  });
  EXPECT_EQ(d.Text(board, "OutBtn"), "Sign in") << "Ann is out";
  d.Click(board, "OutBtn");
  d.WaitUntil("Ann back in", [&](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("BulBrd");
    const TUiControl* b = w != nullptr ? s.FindControl(*w, "OutBtn") : nullptr;
    return b != nullptr && b->Text == "Sign out";
  });
  d.Click(board, "OKbtn");
  d.WaitForWindowGone("BulBrd");
}

// With type-ahead ("/SS") a key that types a character opens the box for
// initials with that character, as typed; a function key does not open it.
TEST_F(OfficeJourneys, TypeAheadOpensWithWhatTheKeyTypes) {
  TDesktop d;
  WriteTwoPersonOffice(d.DataDir());
  d.StartOffice({"/TU=AB", "/SS"});
  d.Key("ctrl+o");  // Office, In/out board
  const TWindow board = d.WaitForWindow("BulBrd");
  d.WaitUntil("the in/out board",
              [](const TUiSnapshot& s) { return ListShowsIn(s, "BulBrd", "BBSlist", "Carl Dunn"); });
  d.Click(board, "BBSlist");
  d.WaitForFocus(board, "BBSlist");
  d.Key("F5");
  d.Type("c");
  d.WaitForFocus(board, "Who");
  d.Shot("type-ahead");
  EXPECT_EQ(d.Text(board, "Who"), "c") << "F5 typed nothing; the letter as typed";
  d.Type("d");
  d.Shot("second-letter");
  EXPECT_EQ(d.Text(board, "Who"), "cd") << "the next letter follows the first";
  d.Key("Escape");
  d.WaitUntil("the box closed", [](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("BulBrd");
    const TUiControl* box = w != nullptr ? s.FindControl(*w, "WhoBox") : nullptr;
    return box != nullptr && !box->Visible;
  });
  d.Click(board, "OKbtn");
  d.WaitForWindowGone("BulBrd");
}

// The board is one window for the whole run: closed and opened again, now
// as the message board, it shows that board with its own buttons and lists,
// and the in/out board again after it.
TEST_F(OfficeJourneys, TheBoardOpenedAgainShowsTheBoardAskedFor) {
  TDesktop& d = Ann();
  d.Key("ctrl+o");  // Office, In/out board
  TWindow board = d.WaitForWindow("BulBrd");
  d.WaitUntil("the in/out board", [](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("BulBrd");
    const TUiControl* out = w != nullptr ? s.FindControl(*w, "OutBtn") : nullptr;
    return out != nullptr && out->Visible && ListShowsIn(s, "BulBrd", "BBSlist", "Carl Dunn");
  });
  d.Key("Escape");
  d.WaitForWindowGone("BulBrd");
  d.Key("ctrl+e");  // Office, Message board
  board = d.WaitForWindow("BulBrd");
  d.WaitUntil("the message board", [](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("BulBrd");
    const TUiControl* msg = w != nullptr ? s.FindControl(*w, "MsgBtn") : nullptr;
    const TUiControl* out = w != nullptr ? s.FindControl(*w, "OutBtn") : nullptr;
    return msg != nullptr && msg->Visible && out != nullptr && !out->Visible &&
           !ListShowsIn(s, "BulBrd", "BBSlist", "Carl Dunn");
  });
  d.Shot("message-board-again");
  d.Click(board, "OKbtn");
  d.WaitForWindowGone("BulBrd");
  d.Key("ctrl+o");
  board = d.WaitForWindow("BulBrd");
  d.WaitUntil("the in/out board again", [](const TUiSnapshot& s) {
    return ListShowsIn(s, "BulBrd", "BBSlist", "Carl Dunn");
  });
  d.Click(board, "OKbtn");
  d.WaitForWindowGone("BulBrd");
}

// A message opened from the board has the keyboard on its Cancel button;
// Esc closes it there as it does anywhere else in the form.
TEST_F(OfficeJourneys, EscClosesAnOpenedMessage) {
  TDesktop& d = Ann();
  d.Key("ctrl+e");  // Office, Message board
  const TWindow board = d.WaitForWindow("BulBrd");
  d.Click(board, "MsgBtn");
  const TWindow form = d.WaitForWindow("OutmarkBrd");
  d.WaitForFocus(form, "EmpIn");
  d.Type("CD");
  d.Click(form, "ReturnTime");
  d.Type("Quarterly figures");
  d.Key("ctrl+s");
  d.WaitForWindowGone("OutmarkBrd");
  // Ann's own message is listed below, with the messages read.
  int row = -1;
  d.WaitUntil("the message on Ann's board", [&](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("BulBrd");
    const TUiControl* list = w != nullptr ? s.FindControl(*w, "BBSoldList") : nullptr;
    if (list == nullptr) return false;
    for (const TUiCell& cell : s.Cells)
      if (cell.Control == list->Id && cell.Text.find("Quarterly figures") != std::string::npos) row = cell.Row;
    return row >= 0;
  });
  d.DoubleClickCell(board, "BBSoldList", 0, row);
  const TWindow opened = d.WaitForWindow("OutmarkBrd");
  d.WaitForFocus(opened, "CancelBtn");
  d.Key("Escape");
  d.WaitForWindowGone("OutmarkBrd");
  d.Click(board, "OKbtn");
  d.WaitForWindowGone("BulBrd");
}

// A keyboard macro file of the office named in the notes is played when its
// path is double-clicked there: its keys arrive in the notes.
TEST_F(OfficeJourneys, AMacroFileDoubleClickedInTheNotesIsPlayed) {
  TDesktop& d = Ann();
  const std::filesystem::path macro = d.DataDir() / "HELLO.DAM";
  std::ofstream(macro, std::ios::binary) << "Hello from the macro\r\n";
  d.Click("TMonthScreen", "Memo");
  d.WaitForFocus("TMonthScreen", "Memo");
  d.Key("ctrl+Home");
  d.Type(macro.string() + " ");
  d.Key("Return");
  // A double-click on a word inside the path, as a person would aim at it.
  const std::string before = d.Text("TMonthScreen", "Memo");
  d.DoubleClickIn("TMonthScreen", "Memo", {40, 10});
  d.WaitUntil("the macro's keys in the notes", [](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("TMonthScreen");
    const TUiControl* memo = w != nullptr ? s.FindControl(*w, "Memo") : nullptr;
    return memo != nullptr && memo->Text.find("Hello from the macro") != std::string::npos;
  });
  EXPECT_EQ(d.Snapshot().Windows.size(), 1u) << "no message: the macro was played";
}

// A program named in the notes, with its arguments in a quoted phrase,
// starts once Ann has seen the whole command and said Yes; its arguments
// reach it as they were written, none of them read by a shell.
TEST_F(OfficeJourneys, AProgramNamedInTheNotesStartsAfterTheCommandWasShownAndAgreed) {
  TDesktop& d = Ann();
  const std::filesystem::path ran = d.DataDir() / "ran.txt";
  const std::filesystem::path tool = d.DataDir() / "tool.sh";
  {
    std::ofstream script(tool, std::ios::binary);
    script << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" << ran.string() << "'\n";
  }
  std::filesystem::permissions(tool, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  d.Click("TMonthScreen", "Memo");
  d.WaitForFocus("TMonthScreen", "Memo");
  d.Key("ctrl+Home");
  d.Type("\"" + tool.string() + " --all;date\"");
  d.Key("Return");
  d.DoubleClickIn("TMonthScreen", "Memo", {40, 10});
  const TWindow box = d.WaitForWindow("TCalvenorDialog");
  const TUiSnapshot s = d.Snapshot();
  std::string shown;
  if (const TUiWindow* w = s.FindWindow("TCalvenorDialog"))
    for (const TUiControl& c : s.Controls)
      if (c.Window == w->Id) shown += c.Text + "\n";
  EXPECT_NE(shown.find(tool.string() + " --all;date"), std::string::npos) << shown;
  d.Shot("program-command-shown");
  EXPECT_FALSE(std::filesystem::exists(ran)) << "nothing started before the answer";
  d.Click(box, "Yes");
  d.WaitForWindowGone("TCalvenorDialog");
  d.WaitForFile(ran, 10000, [&] { return std::filesystem::file_size(ran) > 0; });
  std::ifstream in(ran);
  const std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(args, "[--all;date]\n");
  // The line taken out again, so that the notes are as they were.
  d.Click("TMonthScreen", "Memo");
  d.Key("ctrl+Home");
  d.Key("shift+Down");
  d.Key("Delete");
}

// A start with "/SX" in an office that has no in/out board yet: Ann is
// marked present, the board lists Carl too, her Out button offers to sign
// out, and the work clock's button says what it is before it runs.
TEST(PresentAtStartJourneys, AStartMarkedPresentListsEveryoneAndOffersSignOut) {
  TDesktop d;
  WriteTwoPersonOffice(d.DataDir());
  ASSERT_FALSE(std::filesystem::exists(d.DataDir() / "LOCATE.DAF"));
  d.StartOffice({"/TU=AB", "/SX"});
  d.WaitForFile(d.DataDir() / "LOCATE.DAF");
  d.Key("ctrl+o");  // Office, In/out board
  const TWindow board = d.WaitForWindow("BulBrd");
  d.WaitUntil("Ann present and Carl listed", [](const TUiSnapshot& s) {
    return ListShowsIn(s, "BulBrd", "BBSlist", "Carl Dunn") && ListShowsIn(s, "BulBrd", "BBSlist", "In: ");
  });
  d.Shot("present-at-start");
  EXPECT_EQ(d.Text(board, "OutBtn"), "Sign out") << "Ann is in";
  std::string clock = d.Text(board, "WorkClockBtn");
  std::erase(clock, '&');
  EXPECT_EQ(clock, "Work clock");
  // Signing out from there works as for anyone who is in.
  d.Click(board, "OutBtn");
  const TWindow form = d.WaitForWindow("OutmarkBrd");
  d.WaitForFocus(form, "ReturnTime");
  d.Type("11:55P");
  d.Click(form, "Location");
  d.WaitForFocus(form, "Location");
  d.Type("At the bank");
  d.Key("ctrl+s");
  d.WaitForWindowGone("OutmarkBrd");
  d.WaitUntil("Ann out on the board", [](const TUiSnapshot& s) {
    return ListShowsIn(s, "BulBrd", "BBSlist", "At the bank") && !ListShowsIn(s, "BulBrd", "BBSlist", "In: ");
  });
  EXPECT_EQ(d.Text(board, "OutBtn"), "Sign in") << "Ann is out";
  d.Click(board, "OKbtn");
  d.WaitForWindowGone("BulBrd");
}

}  // namespace
}  // namespace calvenor::test
