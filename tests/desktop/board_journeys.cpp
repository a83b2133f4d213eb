// The office board in real windows: two stations, each on a desktop of its
// own, working on one data directory as a small office does.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cfgstore.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/texts.h"
#include "tests/support/tempdir.h"
#include "tests/desktop/desktop.h"
#include "tests/desktop/twooffice.h"

namespace calvenor::test {
namespace {

// True when the window's list `list` shows a line holding `text`.
bool ListShows(const TUiSnapshot& s, const std::string& window, const std::string& list, const std::string& text) {
  const TUiWindow* w = s.FindWindow(window);
  const TUiControl* c = w != nullptr ? s.FindControl(*w, list) : nullptr;
  if (c == nullptr) return false;
  for (const TUiCell& cell : s.Cells)
    if (cell.Control == c->Id && cell.Text.find(text) != std::string::npos) return true;
  return false;
}

// Ann writes Carl a message on her station; Carl's message board, opened on
// the other station, lists it with its sender, and Ann's lists it too.
TEST(BoardJourneys, AMessageWrittenOnOneStationIsOnTheOthersBoard) {
  TDesktop ann;
  WriteTwoPersonOffice(ann.DataDir());
  ann.StartOffice({"/TU=AB"});
  TDesktop carl;
  carl.StartOffice({"/MD=" + ann.DataDir().string(), "/TU=CD"});

  ann.Key("ctrl+e");  // Office, Message board
  const TWindow board = ann.WaitForWindow("BulBrd");
  ann.Click(board, "MsgBtn");
  const TWindow form = ann.WaitForWindow("OutmarkBrd");
  ann.Click(form, "EmpIn");
  ann.WaitForFocus(form, "EmpIn");
  ann.Type("CD");
  ann.Click(form, "ReturnTime");
  ann.Type("Lunch at noon");
  ann.Click(form, "Location");
  ann.WaitForFocus(form, "Location");
  ann.Type("Meet at the door.");
  ann.Shot("message-written");
  ann.Click(form, "OKbtn");
  ann.WaitForWindowGone("OutmarkBrd");
  ann.WaitUntil("the message on Ann's board", [](const TUiSnapshot& s) {
    return ListShows(s, "BulBrd", "BBSlist", "Lunch at noon") || ListShows(s, "BulBrd", "BBSoldList", "Lunch at noon");
  });

  // Carl's station claims his signal file once a minute and opens the board
  // by itself for a message. The signal is taken away before Carl presses
  // Ctrl+E, which in a board already open would start a new message; when
  // his station claimed it first, the board comes up by itself.
  if (std::filesystem::remove(ann.DataDir() / "TIMER.CD")) carl.Key("ctrl+e");
  carl.WaitForWindow("BulBrd");
  carl.WaitUntil("Ann's message on Carl's board", [](const TUiSnapshot& s) {
    return ListShows(s, "BulBrd", "BBSlist", "Lunch at noon");
  });
  carl.Shot("message-arrived");
  const TUiSnapshot s = carl.Snapshot();
  bool fromAnn = false;
  const TUiWindow* w = s.FindWindow("BulBrd");
  const TUiControl* list = s.FindControl(*w, "BBSlist");
  for (const TUiCell& cell : s.Cells)
    if (cell.Control == list->Id && cell.Text.find("Lunch at noon") != std::string::npos)
      fromAnn = cell.Text.find("AB") != std::string::npos;
  EXPECT_TRUE(fromAnn) << "the line names its sender";
  carl.Click("BulBrd", "OKbtn");
  carl.WaitForWindowGone("BulBrd");
  ann.Click(board, "OKbtn");
  ann.WaitForWindowGone("BulBrd");
}

// The whole of a file, as bytes.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Carl works on his station, marked present on the in/out board as his
// program started ("/SX"). Ann's rebuild names him before it starts and,
// answered No, rewrites nothing; she then leaves the dialog.
TEST(BoardJourneys, ARebuildNamesTheColleaguesSignedInAndAsksFirst) {
  TDesktop ann;
  WriteTwoPersonOffice(ann.DataDir());
  ann.StartOffice({"/TU=AB"});
  TDesktop carl;
  carl.StartOffice({"/MD=" + ann.DataDir().string(), "/TU=CD", "/SX"});
  // Carl's entry (slot 2) shows the automatic sign-in text.
  const std::filesystem::path locate = ann.DataDir() / "LOCATE.DAF";
  ann.WaitForFile(locate, 10000, [&] {
    const std::string bytes = FileBytes(locate);
    return bytes.size() >= 3 * 512 && bytes.compare(2 * 512 + 214, 4, "In: ") == 0;
  });
  const std::string sched = FileBytes(ann.DataDir() / "SCHED.DAF");

  ann.ClickMenu("TMonthScreen", "File");
  ann.ClickMenuItem(GetText(88));
  const TWindow dialog = ann.WaitForWindow("FileMaint");
  ann.Click(dialog, GetText(343));
  ann.WaitUntil("the question naming Carl", [](const TUiSnapshot& s) {
    const TUiWindow* box = s.FindWindow("TCalvenorDialog");
    if (box == nullptr) return false;
    for (const TUiControl& c : s.Controls)
      if (c.Window == box->Id && c.Text.find("CD  Carl Dunn") != std::string::npos &&
          c.Text.find(GetText(3202)) != std::string::npos)
        return true;
    return false;
  });
  ann.WaitForActive(ann.WaitForWindow("TCalvenorDialog"));
  ann.Shot("colleague-named");
  ann.Click("TCalvenorDialog", GetText(408));
  ann.WaitForWindowGone("TCalvenorDialog");
  ann.WaitForActive(dialog);
  EXPECT_TRUE(FileBytes(ann.DataDir() / "SCHED.DAF") == sched) << "nothing rewritten";
  EXPECT_EQ(FileBytes(ann.DataDir() / "BUILDERR"), "");
  ann.Click(dialog, GetText(344));
  ann.Click("TCalvenorDialog", GetText(407));  // stop the file maintenance
  ann.WaitForWindowGone("FileMaint");
}

// Ann's new message whose body file cannot be written (its place in the
// board's folder is taken by a folder): the save names the failure, the
// form stays open with what she typed and the board gets no message
// without its body; once the folder is gone, the same OK saves the message
// once, body and all.
TEST(BoardJourneys, AMessageWhoseBodyCannotBeWrittenIsToldAndSavedOnceLater) {
  namespace fs = std::filesystem;
  TDesktop d;
  WriteTwoPersonOffice(d.DataDir());
  d.StartOffice({"/TU=AB"});
  // Any number the new message may take.
  const fs::path folder = d.DataDir() / "BULLETIN";
  std::vector<fs::path> inTheWay;
  for (int n = 0; n < 20; ++n) {
    const fs::path body = folder / (std::to_string(n) + ".DA0");
    if (fs::exists(body)) continue;
    fs::create_directories(body);
    inTheWay.push_back(body);
  }

  d.Key("ctrl+e");  // Office, Message board
  const TWindow board = d.WaitForWindow("BulBrd");
  d.Click(board, "MsgBtn");
  const TWindow form = d.WaitForWindow("OutmarkBrd");
  d.WaitForFocus(form, "EmpIn");
  d.Type("CD");
  d.Click(form, "ReturnTime");
  d.Type("Budget draft");
  d.Click(form, "Location");
  d.WaitForFocus(form, "Location");
  d.Type("Figures attached.");
  d.Key("ctrl+s");
  d.WaitUntil("the failed body named", [](const TUiSnapshot& s) {
    for (const TUiControl& c : s.Controls)
      if (c.Text.find("(WBT-0)") != std::string::npos) return true;
    return false;
  });
  d.Shot("message-body-failed");
  d.Key("Return");
  d.WaitUntil("the form open again alone", [](const TUiSnapshot& s) {
    for (const TUiControl& c : s.Controls)
      if (c.Text.find("(WBT-0)") != std::string::npos) return false;
    return s.FindWindow("OutmarkBrd") != nullptr;
  });
  EXPECT_EQ(d.Text(form, "ReturnTime"), "Budget draft");
  EXPECT_FALSE(ListShows(d.Snapshot(), "BulBrd", "BBSoldList", "Budget draft"));

  for (const fs::path& p : inTheWay) fs::remove(p);
  d.Click(form, "OKbtn");
  d.WaitForWindowGone("OutmarkBrd");
  int rows = 0;
  d.WaitUntil("the message on the board once", [&](const TUiSnapshot& s) {
    rows = 0;
    const TUiWindow* w = s.FindWindow("BulBrd");
    for (const char* list : {"BBSlist", "BBSoldList"}) {
      const TUiControl* c = w != nullptr ? s.FindControl(*w, list) : nullptr;
      if (c == nullptr) continue;
      for (const TUiCell& cell : s.Cells)
        if (cell.Control == c->Id && cell.Text.find("Budget draft") != std::string::npos) ++rows;
    }
    return rows > 0;
  });
  EXPECT_EQ(rows, 1);
  d.Shot("message-saved-once");
  bool body = false;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    if (e.is_regular_file() && FileBytes(e.path()).find("Figures attached.") != std::string::npos) body = true;
  EXPECT_TRUE(body) << "the body file";
  d.Click(board, "OKbtn");
  d.WaitForWindowGone("BulBrd");
  d.Key("alt+F4");
  EXPECT_EQ(d.WaitForExit(), 0) << d.ProgramLog();
}

}  // namespace
}  // namespace calvenor::test
