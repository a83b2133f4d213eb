// The office board window: its key table, its place, the heading's sort
// clicks, and the window driven as a user works it on both boards, the files
// read back after each step; the printed list read back from the PDF.

#include "office/boardwindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cards/editor.h"
#include "core/board.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/eventtypes.h"
#include "events/schdedit.h"
#include "office/inout.h"
#include "office/boardentryform.h"
#include "platform/desktop.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "platform/timers.h"
#include "tests/office/boardtest.h"
#include "tests/support/filebytes.h"
#include "tests/support/messageboxes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using platform::TForm;
using platform::TShiftState;
using A = TBoardKeyAction;
using P = TBoardKeyPlace;

// Checks the board's decisions at two levels. Key, heading-click and placement rules are called as
// plain functions with tables of inputs; the rest runs the real window through the fixture's
// Board, which shows it, hands it to the test's lambda and closes it afterwards. Forms that open
// on top of the board are answered by handlers queued before the step that opens them. Board mode,
// switches, session and personal settings are globals, so the fixture resets them around each
// test, and a test sets its own before calling Board.
TEST(BoardKeys, TheKeyTableAsCases) {
  static const bool textsLoaded = LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT");
  ASSERT_TRUE(textsLoaded);
  using namespace platform;
  // The command letters come from the loaded texts, so the table holds in whatever language these
  // are. Letter keys have the codes of capital letters; clearing bit 0x20 makes a small letter a
  // capital, as 'p' (0x70) becomes 'P' (0x50).
  const uint16_t newLetter = uint16_t(GetText(261)[0]);
  const uint16_t inOutLetter = uint16_t(GetText(611).back());
  const uint16_t boardLetter = uint16_t(GetText(610).back());
  const uint16_t printLetter = uint16_t(GetText(721)[1] & ~0x20);
  struct Case {
    const char* name;
    uint16_t key;
    TShiftState shift;
    P place;
    // The rows below fill these six by position. All are bool, so a swapped pair would still
    // compile and quietly test something else.
    bool inOut, archive, typeAhead, memoBig, autoArchive, lineReady;
    A action;
  };
  const TShiftState none{}, ctrl{ssCtrl}, alt{ssAlt}, shift{ssShift};
  // Many rows differ from a neighbour in one input, to show that this input decides. Enter on the
  // upper list opens the line with lineReady and does nothing without it. Ctrl+A gives three
  // results: show all on the in/out board, even with autoArchive set; the archive on a message
  // board with autoArchive; nothing on a message board without it.
  const Case cases[] = {
      {"Enter in the type-ahead box", VK_RETURN, none, P::kWho, true, false, true, false, false, false, A::kFocusNext},
      {"Enter on a ready line", VK_RETURN, none, P::kList, false, false, false, false, false, true, A::kOpenLine},
      {"Enter without a ready line", VK_RETURN, none, P::kList, false, false, false, false, false, false, A::kNone},
      {"Enter in the lower list", VK_RETURN, none, P::kOldList, false, false, false, false, false, true, A::kNone},
      {"Ctrl+Delete in a list", VK_DELETE, ctrl, P::kOldList, false, false, false, false, false, true,
       A::kToggleDeletedView},
      {"Delete in a list", VK_DELETE, none, P::kList, true, false, false, false, false, true, A::kDeleteLine},
      {"Delete in the archive view", VK_DELETE, none, P::kList, false, true, false, false, false, true, A::kNone},
      {"Delete on the form", VK_DELETE, none, P::kForm, false, false, false, false, false, true, A::kNone},
      {"Down in a list", VK_DOWN, none, P::kList, false, false, false, false, false, true, A::kHideDial},
      {"a letter with /SS on the in/out board", 'Q', none, P::kList, true, false, true, false, false, true,
       A::kTypeAhead},
      {"a shifted letter with /SS", 'Q', shift, P::kForm, true, false, true, false, false, false, A::kTypeAhead},
      {"a digit of the numeric keypad with /SS", VK_NUMPAD5, none, P::kList, true, false, true, false, false, true,
       A::kTypeAhead},
      {"a comma with /SS", VK_OEM_COMMA, none, P::kList, true, false, true, false, false, true, A::kTypeAhead},
      {"F5 with /SS", VK_F5, none, P::kList, true, false, true, false, false, true, A::kNone},
      {"Space with /SS", VK_SPACE, none, P::kList, true, false, true, false, false, true, A::kNone},
      {"a letter with /SS in the box itself", 'Q', none, P::kWho, true, false, true, false, false, false, A::kNone},
      {"a letter with /SS on the message board", 'Q', none, P::kList, false, false, true, false, false, true,
       A::kNone},
      {"Esc in the type-ahead box", VK_ESCAPE, none, P::kWho, true, false, true, false, false, false, A::kWhoCancel},
      {"Esc with the memo enlarged", VK_ESCAPE, none, P::kMemo, false, false, false, true, false, false, A::kMemoExit},
      {"Ctrl+A on the in/out board", 'A', ctrl, P::kForm, true, false, false, false, true, false, A::kToggleShowAll},
      {"Alt+A on the in/out board", 'A', alt, P::kForm, true, false, false, false, false, false,
       A::kToggleBlankEntries},
      {"Ctrl+W on the in/out board", 'W', ctrl, P::kForm, true, false, false, false, false, false, A::kWorkClock},
      {"Ctrl+W on the message board", 'W', ctrl, P::kForm, false, false, false, false, false, false, A::kNone},
      {"Print Screen", VK_SNAPSHOT, none, P::kList, false, false, false, false, false, true, A::kPrint},
      {"Ctrl + the print letter", printLetter, ctrl, P::kForm, true, false, false, false, false, false, A::kPrint},
      {"Ctrl+A on an archiving message board", 'A', ctrl, P::kForm, false, false, false, false, true, false,
       A::kToggleArchive},
      {"Ctrl+A on a message board without archive", 'A', ctrl, P::kForm, false, false, false, false, false, false,
       A::kNone},
      {"Ctrl + the in/out letter", inOutLetter, ctrl, P::kForm, true, false, false, false, false, false,
       A::kSignInOut},
      {"the new-entry letter on the form", newLetter, none, P::kForm, false, false, false, false, false, false,
       A::kNewEntry},
      {"the new-entry letter in a list", newLetter, none, P::kList, false, false, false, false, false, true,
       A::kNone},
      {"the new-entry letter in the memo", newLetter, none, P::kMemo, false, false, false, false, false, false,
       A::kNone},
      {"Ctrl + the message board letter", boardLetter, ctrl, P::kForm, false, false, false, false, false, false,
       A::kNewEntry},
      {"any other key", 'Z', none, P::kForm, false, false, false, false, false, false, A::kNone},
  };
  for (const Case& c : cases) {
    // A fresh input for each row, so nothing carries over from the row before.
    TBoardKeyInput in;
    in.Key = c.key;
    in.Shift = c.shift;
    in.Place = c.place;
    in.InOut = c.inOut;
    in.ArchiveView = c.archive;
    in.TypeAhead = c.typeAhead;
    in.MemoEnlarged = c.memoBig;
    in.AutoArchive = c.autoArchive;
    in.LineReady = c.lineReady;
    EXPECT_EQ(BoardKeyAction(in), c.action) << c.name;
  }
}

TEST(BoardKeys, HeadingClicksPickTheSortOrder) {
  struct Case {
    int x, y, order;
  };
  // The points sit on the edges of the columns. At a height inside the heading, x 74 still sorts
  // by order 2 and 75 no longer does; 565 gives order 1 and 566 gives 3. Heights 81 and 99 count
  // as the heading, 80 and 100 do not, whatever the column.
  for (const Case& c : {Case{30, 90, 2}, Case{300, 90, 0}, Case{74, 81, 2}, Case{75, 81, 0}, Case{456, 99, 1},
                        Case{565, 90, 1}, Case{566, 90, 3}, Case{30, 80, 0}, Case{30, 100, 0}})
    EXPECT_EQ(BoardHeadingSortOrder(c.x, c.y), c.order) << c.x << "," << c.y;
}

TEST(BoardPlace, CentredAtFirstThenWhereTheUserLeftItAndTheFormAreaWhenCompact) {
  TBoardPlaceInput in;
  in.DeskLeft = 100;
  in.DeskTop = 50;
  in.DeskWidth = 800;
  in.DeskHeight = 600;
  // With no stored place the window is centred at its designed width. Here the left edge is 100 +
  // (800 - 636 - 4) / 2 + 4 = 184, the height 528 and the top 50 + 44 = 94.
  TBoardPlace p = BoardWindowPlace(in);
  EXPECT_EQ(p.Width, 636);
  EXPECT_EQ(p.Height, 600 - 80 + 8);
  EXPECT_EQ(p.Left, 100 + (800 - 636 - 4) / 2 + 4);
  EXPECT_EQ(p.Top, 50 + 44);  // rnd(20.5 + 23)
  // A stored place is taken as it is: its left edge of 90 lies outside the desktop, which begins
  // at 100, and is kept.
  in.Stored = {.Left = 90, .Top = 70, .Width = 600, .Height = 400};
  p = BoardWindowPlace(in);
  EXPECT_EQ(p.Left, 90);
  EXPECT_EQ(p.Top, 70);
  EXPECT_EQ(p.Width, 600);
  EXPECT_EQ(p.Height, 400);
  // Stored is still filled in, so this also shows that compact wins over it. The width drops to
  // 200 and is centred in the area, 10 + (300 - 200) / 2 = 60, while top and height are the area's
  // own.
  in.Compact = true;
  in.AreaLeft = 10;
  in.AreaTop = 20;
  in.AreaWidth = 300;
  in.AreaHeight = 350;
  p = BoardWindowPlace(in);
  EXPECT_EQ(p.Width, 200);
  EXPECT_EQ(p.Left, 60);
  EXPECT_EQ(p.Top, 20);
  EXPECT_EQ(p.Height, 350);
  // A half goes to the even neighbour, so 2.5 goes down and 3.5 goes up; rounding halves up would
  // give 3 for the first. The 43.5 behind the window's top above becomes 44.
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
}

// Runs the board window against the five-employee office of BoardTest. Work on the window goes
// through Board, and the helpers below find, select and press lines the way a user would. Tests
// may change the globals freely, since SetUp and TearDown both put them back.
class BoardWindowTest : public test::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    // The window stores its place in PersonalConfig, so without this a test would open the board
    // where the last one left it.
    PersonalConfig = TPersonalConfig{};
    PersonalConfig.DailyDetailColor = 14678781;
    PersonalConfig.FrameColor = 0x800000;
    PersonalConfig.MemoColor = 0xF0F0F0;
    Switches = TSwitchFlags{};
    BoardSession = TBoardSession{};
    BoardMode = 0;
    MainConfig.InOutLog = 1;
    test::WriteFile(fs::path(Paths.MainConfigPath.str()), "config");
    Paths.PersonalConfigPath = (data_.path() / "CFGAB.DAF").string();
    const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    for (size_t m = 0; m < 12; ++m) {
      // The short names are the first three letters, so September gives Sep.
      Tables.MonthNames[m] = months[m];
      Tables.MonthAbbrevs[m] = std::string(months[m]).substr(0, 3);
    }
    // A desktop wide enough for the window's designed width of 636, which the tests rely on.
    State.DeskLeft = 0;
    State.DeskTop = 0;
    State.DeskWidth = 800;
    State.DeskHeight = 600;
    // The Out button reaches the entry form through its entry, as wired.
    FormEntries.BoardEntryForm = [](char key, int slot) { ShowBoardEntryForm(key, slot); };
  }
  void TearDown() override {
    // Undone ahead of the base class, which then clears the state and configuration that the board
    // works with.
    FormEntries.BoardEntryForm = nullptr;
    BoardMode = 0;
    BoardShowing = false;
    BoardSession = TBoardSession{};
    Switches = TSwitchFlags{};
    PersonalConfig = TPersonalConfig{};
    BoardTest::TearDown();
  }
  // Shows the board in `mode` and works it with `work`.
  void Board(int mode, const std::function<void(TBulBrd&)>& work) {
    // ShowBoardWindow reads the mode from this global, so it is set first. The handler is queued
    // under the form's class name and runs while the window is up; setting the modal result
    // afterwards lets ShowBoardWindow return. An ASSERT that fails inside `work` leaves only
    // `work`, so the window is still closed.
    BoardMode = int16_t(mode);
    test::TestUi ui;
    ui.Form("TBulBrd", [&](TForm& f) {
      work(static_cast<TBulBrd&>(f));
      f.SetModalResult(platform::mrCancel);
    });
    ShowBoardWindow();
  }
  // The next entry form is worked with `work`.
  static void EntryForm(test::TestUi& ui, std::function<void(TOutmarkBrd&)> work) {
    // The work is copied into the handler because it runs later, when the form opens. Several
    // calls on one `ui` are used up in the order they were made, which the reply test depends on.
    ui.Form("TOutmarkBrd", [work](TForm& f) { work(static_cast<TOutmarkBrd&>(f)); });
  }
  // Calls the form's key handler directly. `from` stands for the control that has the focus, which
  // the key table takes into account as the place.
  static void Key(TBulBrd& b, platform::TObject* from, uint16_t key, TShiftState shift = {}) {
    b.KeyDown(from, key, shift);
  }
  // Finds the first line that contains the text, or -1. A match inside a longer text counts too,
  // so callers choose a text that only the wanted line has.
  static int LineOf(platform::TListBox* list, const std::string& text) {
    for (int i = 0; i < list->Count(); ++i)
      if (list->Items()->Strings(i).find(text) != std::string::npos) return i;
    return -1;
  }
  static void Pick(platform::TListBox* list, int i) {
    // Other lines are deselected first, so that a command working on the selection meets this line
    // alone. Selection and current line are separate in the list, hence both are set.
    for (int j = 0; j < list->Count(); ++j) list->SetSelected(j, j == i);
    list->SetItemIndex(i);
  }
};

// Follows one message, record 0, through three users: AB sends it, CD reads it and makes it
// unread, EF answers it, and AB deletes it. Each Board call is a new showing under whoever is
// signed in, so later parts build on the files the earlier ones left.
TEST_F(BoardWindowTest, MessagesSentReadMarkedUnreadByDragAndDeletedOnTheBoard) {
  // AB writes to CD and EF with the new-message button.
  Board(0, [&](TBulBrd& b) {
    EXPECT_EQ(b.Caption(), GetText(1398));
    EXPECT_TRUE(b.MsgBtn->Visible());
    EXPECT_FALSE(b.OutBtn->Visible());
    EXPECT_EQ(b.Width(), 636);
    test::TestUi ui;
    EntryForm(ui, [](TOutmarkBrd& o) {
      // Two addressees, yet one record: the message is stored once, and each reader's mark is kept
      // in it by slot.
      o.EmpIn->SetText("CD,EF");
      o.ReturnTime->SetText("Budget");
      o.Location->Lines()->SetText("Numbers due Friday\r\nCall 555 123 4567");
      o.OKbtn->Click();
    });
    b.MsgBtn->Click();
    EXPECT_EQ(b.BBSlist->Count(), 0);
    ASSERT_EQ(b.BBSoldList->Count(), 1) << "a message of his own is among the sent ones";
    EXPECT_NE(b.BBSoldList->Items()->Strings(0).find("Budget"), std::string::npos);
  });
  EXPECT_EQ(Read(TBoardKind::kMessages, 0).Initials.str(), "AB");

  // CD finds it new, opens it with Enter; it moves to the read list.
  SignInAs("CD");
  Board(0, [&](TBulBrd& b) {
    ASSERT_EQ(b.BBSlist->Count(), 1);
    EXPECT_TRUE(b.SaveFormImage(test::TestImagePath("board-window-messages.png").string()));
    // Enter opens a line only from the upper list and only when a line is ready, so the line is
    // selected and the list made active before the key is sent.
    Pick(b.BBSlist, 0);
    b.SetActiveControl(b.BBSlist);
    test::TestUi ui;
    EntryForm(ui, [](TOutmarkBrd& o) {
      EXPECT_TRUE(o.ReadBtn->Checked());
      // Cancelling does not take the reading back: opening the message was enough to move it to
      // the lower list.
      o.CancelBtn->Click();
    });
    Key(b, b.BBSlist, platform::VK_RETURN);
    EXPECT_EQ(b.BBSlist->Count(), 0);
    ASSERT_EQ(b.BBSoldList->Count(), 1);
    // Dragged back onto the upper list it is unread again, for CD only (the
    // first press after an opened line starts no drag).
    b.BBSlistMouseDown(b.BBSoldList, platform::mbLeft, {}, 5, b.BBSoldList->ItemRect(0).Top + 2);
    EXPECT_EQ(BoardSession.DragRecNum, -1);
    b.BBSlistMouseDown(b.BBSoldList, platform::mbLeft, {}, 5, b.BBSoldList->ItemRect(0).Top + 2);
    // This is a record number, and the first record is 0. That is why -1, not 0, means that
    // nothing is being dragged.
    EXPECT_EQ(BoardSession.DragRecNum, 0);
    b.BBSlistDragDrop(b.BBSlist, b.BBSoldList, 5, 5);
    EXPECT_EQ(b.BBSlist->Count(), 1);
    EXPECT_EQ(BoardSession.DragRecNum, -1);
  });
  TBoardRecord m = Read(TBoardKind::kMessages, 0);
  // The marks are indexed by slot, and CD is in slot 2. The first reading is kept as hours times
  // 100 plus minutes, so the test clock's 14:05 gives 1405.
  EXPECT_EQ(m.ReadStatus[2], 0);
  EXPECT_EQ(m.FirstReadTime, 1405) << "the first read stays recorded";

  // EF answers from the board: the form's reply opens a second form.
  SignInAs("EF");
  Board(0, [&](TBulBrd& b) {
    Pick(b.BBSlist, 0);
    test::TestUi ui;
    // Three forms open one after the other within the double click: the message, the reply
    // addressed to its sender, and the message again. All three handlers must be queued before it,
    // because the call does not return in between.
    EntryForm(ui, [](TOutmarkBrd& o) { o.MenuRply->Click(); });
    EntryForm(ui, [](TOutmarkBrd& o) {
      EXPECT_EQ(o.EmpIn->Text(), "AB");
      o.Location->Lines()->SetText("Fine by me");
      o.OKbtn->Click();
    });
    EntryForm(ui, [](TOutmarkBrd& o) { o.CancelBtn->Click(); });  // the loop shows the message again
    b.BBSlistDblClick(b.BBSlist);
  });
  EXPECT_EQ(Read(TBoardKind::kMessages, 1).Text.str(), "Budget {1}");
  EXPECT_EQ(Read(TBoardKind::kMessages, 1).Initials.str(), "EF");

  // AB deletes his message with the Delete key; the line goes.
  SignInAs("AB");
  // Set before the delete, so that the deleted message is also copied to the archive, where it
  // becomes record 0.
  MainConfig.AutoArchive = 1;
  Board(0, [&](TBulBrd& b) {
    // The two spaces tell the first message from its reply, \"Budget {1}\", which has only one
    // space after the word.
    const int mine = LineOf(b.BBSoldList, "Budget  ");
    ASSERT_GE(mine, 0);
    Pick(b.BBSoldList, mine);
    Key(b, b.BBSoldList, platform::VK_DELETE);
    EXPECT_EQ(LineOf(b.BBSoldList, "Budget  "), -1);
    // Ctrl+Delete shows the deleted ones.
    Key(b, b.BBSoldList, platform::VK_DELETE, {platform::ssCtrl});
    EXPECT_TRUE(b.DeletedView);
    // A click on the heading's subject column sorts by subject and shows again.
    b.BulBrdInfoMouseUp(b.BulBrdInfo, platform::mbLeft, {}, 30, 90);
    EXPECT_EQ(b.SortOrder, 2);
    EXPECT_FALSE(b.DeletedView);
  });
  // Deleting leaves the record in the file and marks it. Status 1 means deleted for a message,
  // whereas on the in/out board it means in.
  EXPECT_EQ(Read(TBoardKind::kMessages, 0).Status, 1);
  EXPECT_EQ(Read(TBoardKind::kArchive, 0).Text.str(), "Budget");
}

// Takes AB out and back in on one showing, with an attempt on another employee's line in between.
// The files are read only after the board has closed, so they must show the end state of all three
// steps.
TEST_F(BoardWindowTest, TheInOutBoardSignsOutWithTheFormAndBackInAndAsksForOthers) {
  FreshInOutBoard();
  Board(1, [&](TBulBrd& b) {
    EXPECT_EQ(b.Caption(), GetText(1396));
    EXPECT_TRUE(b.OutBtn->Visible());
    EXPECT_FALSE(b.DelBtn->Visible());
    EXPECT_FALSE(b.BBSoldList->Visible());
    // Six records were written but five lines show: record 0 belongs to no employee.
    ASSERT_EQ(b.BBSlist->Count(), 5);
    // The Out button signs the user out through the entry form.
    test::TestUi ui;
    // Queued before the click, since the form opens and closes inside it.
    EntryForm(ui, [](TOutmarkBrd& o) {
      o.ReturnTime->SetText("4:30P");
      o.Location->Lines()->SetText("Dentist");
      o.OKbtn->Click();
    });
    b.OutBtn->Click();
    const int line = LineOf(b.BBSlist, "Dentist");
    ASSERT_GE(line, 0);
    // The line number is the record behind the line, here AB's slot 1, and not the line's position
    // in the list.
    EXPECT_EQ(b.LineNumber(b.BBSlist, line), 1);
    EXPECT_TRUE(b.SaveFormImage(test::TestImagePath("board-window-in-out.png").string()));
    // Delete on another's line asks first; No changes nothing.
    test::MessageBoxes boxes;
    // Answer 2 is the No of this question. The handler for the box has to be there before the key
    // is sent.
    boxes.Answer(2);
    const int gus = LineOf(b.BBSlist, "Gus Hill");
    Pick(b.BBSlist, gus);
    Key(b, b.BBSlist, platform::VK_DELETE);
    EXPECT_EQ(boxes.Shown(), std::vector<std::string>{GetText(1457)});
    // Ctrl + the in/out letter signs the user back in.
    Key(b, &b, uint16_t(GetText(611).back()), {platform::ssCtrl});
    EXPECT_EQ(LineOf(b.BBSlist, "Dentist"), -1);
  });
  EXPECT_EQ(Read(TBoardKind::kInOut, 1).Status, 1);
  // Gus Hill is in slot 4 and is still in, so the refused question left his record alone.
  EXPECT_EQ(Read(TBoardKind::kInOut, 4).Status, 1);
  // The log is kept per employee, with the initials in its name, and is written because SetUp
  // turned InOutLog on. Signing out and signing in have a text each, and both must be there.
  const std::string log = test::ReadFile(data_.path() / "INOUTAB.DAF");
  EXPECT_NE(log.find(GetText(1487)), std::string::npos);
  EXPECT_NE(log.find(GetText(1486)), std::string::npos);
}

TEST_F(BoardWindowTest, LinesDroppedOnTheDeleteAndOutButtons) {
  TBoardRecord r;
  r.Initials = "AB";
  r.EnteredBy = "AB";
  r.Text = "Lunch";
  r.Day = int16_t(State.Today);
  r.Time = 1100;  // to everybody
  ASSERT_TRUE(WriteBoardRecord(BoardFiles(TBoardKind::kMessages), 0, r, -1, "T"));
  // CD drops the message on the delete button: hidden for him alone.
  SignInAs("CD");
  Board(0, [&](TBulBrd& b) {
    ASSERT_EQ(b.BBSlist->Count(), 1);
    // A drag is played by its two ends, the press on the line and the drop on the target. The
    // press is two pixels into the row and near the left edge, as a press near the right edge of
    // an in/out line opens the note instead.
    b.BBSlistMouseDown(b.BBSlist, platform::mbLeft, {}, 5, b.BBSlist->ItemRect(0).Top + 2);
    b.DelBtnDragDrop(b.DelBtn, b.BBSlist, 5, 5);
    EXPECT_EQ(b.BBSlist->Count(), 0);
    EXPECT_EQ(BoardSession.DragRecNum, -1);
  });
  // Only the hidden bit is tested, so it does not matter whether the message also counts as read.
  // Status stays 0, which keeps the message on the board for the others.
  EXPECT_EQ(Read(TBoardKind::kMessages, 0).ReadStatus[2] & 2, 2);
  EXPECT_EQ(Read(TBoardKind::kMessages, 0).Status, 0);

  // On the in/out board AB drops Eva's line on the Out button: asked first
  // (she has no entry today), then the entry form signs her out.
  SignInAs("AB");
  FreshInOutBoard();
  Board(1, [&](TBulBrd& b) {
    const int eva = LineOf(b.BBSlist, "Eva Fox");
    ASSERT_GE(eva, 0);
    b.BBSlistMouseDown(b.BBSlist, platform::mbLeft, {}, 5, b.BBSlist->ItemRect(eva).Top + 2);
    // Eva Fox is in slot 3, and her record has the same number.
    EXPECT_EQ(BoardSession.DragRecNum, 3);
    test::MessageBoxes boxes;
    boxes.Answer(1);
    test::TestUi ui;
    EntryForm(ui, [](TOutmarkBrd& o) {
      EXPECT_EQ(o.EmpOut->Text(), "EF");
      o.ReturnTime->SetText("5:00P");
      o.Location->Lines()->SetText("Warehouse");
      o.OKbtn->Click();
    });
    b.OutBtnDragDrop(b.OutBtn, b.BBSlist, 5, 5);
    // Another employee's line is asked about before the form opens. The answer 1 queued above
    // agrees to it, and without that the form's handler would not run.
    EXPECT_EQ(boxes.Shown(), std::vector<std::string>{GetText(1458)});
    EXPECT_GE(LineOf(b.BBSlist, "Warehouse"), 0);
  });
  EXPECT_EQ(Read(TBoardKind::kInOut, 3).Text.str(), "Warehouse");
  // The record keeps who made the entry apart from whom it is about: AB signed EF out.
  EXPECT_EQ(Read(TBoardKind::kInOut, 3).EnteredBy.str(), "AB");
}

TEST_F(BoardWindowTest, TheHeadingShowsTheSearchWordAndReturnTimesTakeTheBoardsColour) {
  FreshInOutBoard();
  // Carl is out since 13:00 and due back at 16:30 today, so at the test clock's 14:05 his return
  // time still lies ahead. Eva stays in and serves as the line without the colour.
  TBoardRecord out = Read(TBoardKind::kInOut, 2);
  out.Status = 0;
  out.Text = "Bank";
  out.Day = out.ReturnDay = int16_t(State.Today);
  out.Time = 1300;
  out.ReturnTime = 1630;
  ASSERT_TRUE(WriteBoardRecord(BoardFiles(TBoardKind::kInOut), 2, out, -1, "T"));
  Switches.InOutColorIndex = 12;  // red
  Board(1, [&](TBulBrd& b) {
    platform::TCanvas* c = b.BBSlist->Canvas();
    // Draws one line through the list's own draw handler while the canvas records, and gives the
    // font colour of the first text drawn. If no text was drawn the result is -1, which matches no
    // expected colour.
    auto colourOf = [&](const std::string& name) {
      const int i = LineOf(b.BBSlist, name);
      c->SetRecording(true);
      c->ClearRecords();
      b.BBSlistDrawItem(b.BBSlist, i, b.BBSlist->ItemRect(i), {});
      c->SetRecording(false);
      for (const platform::TDrawRecord& r : c->Records())
        if (r.Op == platform::TDrawOp::TextOut) return r.FontColor;
      return platform::TColor(-1);
    };
    // L is the twelfth letter, which corresponds to the colour index 12 set above.
    EXPECT_EQ(colourOf("Carl Dunn"), platform::TColor(LetterColor('L', 0)));
    EXPECT_NE(colourOf("Eva Fox"), platform::TColor(LetterColor('L', 0)));
  });
  Board(0, [&](TBulBrd& b) {
    platform::TCanvas* c = b.BulBrdInfo->Canvas();
    b.SearchWord = "BUDGET";
    c->SetRecording(true, false);
    b.PaintBoardHeading();
    c->SetRecording(false);
    std::vector<std::string> texts;
    for (const platform::TDrawRecord& r : c->Records())
      if (r.Op == platform::TDrawOp::TextOut) texts.push_back(r.Text);
    // Exactly two texts are drawn, in this order: the search line, with its closing quote added
    // after the word, and then the column heading.
    EXPECT_EQ(texts, (std::vector<std::string>{GetText(1494) + "BUDGET\"", GetText(1383)}));
  });
}

TEST_F(BoardWindowTest, AnEmployeesNoteOpensFromItsGlyphReadOnlyForOthers) {
  FreshInOutBoard();
  Board(1, [&](TBulBrd& b) {
    const int carl = LineOf(b.BBSlist, "Carl Dunn");
    const int anna = LineOf(b.BBSlist, "Anna Berg");
    // Ten pixels from the right edge is where the note's glyph is. The same press further left
    // would begin a drag.
    const int x = b.BBSlist->Width() - 10;
    test::TestUi ui;
    // Starting at -1 shows that a note really opened, since neither expected mode has that value.
    int modeCarl = -1, modeAnna = -1;
    std::string path;
    // The first handler serves the first press, on Carl, and the second the press on Anna. What is
    // to be checked is copied out while the form is up.
    ui.Form("TEditForm", [&](TForm& f) {
      modeCarl = static_cast<TEditForm&>(f).NoteMode;
      path = static_cast<TEditForm&>(f).FilePath;
      f.SetModalResult(platform::mrCancel);
    });
    ui.Form("TEditForm", [&](TForm& f) {
      modeAnna = static_cast<TEditForm&>(f).NoteMode;
      f.SetModalResult(platform::mrCancel);
    });
    b.BBSlistMouseDown(b.BBSlist, platform::mbLeft, {}, x, b.BBSlist->ItemRect(carl).Top + 2);
    b.BBSlistMouseDown(b.BBSlist, platform::mbLeft, {}, x, b.BBSlist->ItemRect(anna).Top + 2);
    // AB is signed in, so Anna's note is his own and opens in mode 1, while Carl's opens in mode
    // 2. The file is named by the initials of the employee on the line.
    EXPECT_EQ(modeCarl, 2) << "another's note is read only";
    EXPECT_EQ(modeAnna, 1);
    EXPECT_EQ(fs::path(path).filename().string(), "CD.DAN");
    EXPECT_EQ(BoardSession.DragRecNum, -1) << "a press on the glyph starts no drag";
  });
}

TEST_F(BoardWindowTest, OpeningALineNotSignedInTodaySignsTheEmployeeInForTheMorning) {
  // Also where the office asks each employee to sign in only himself: the
  // line names its employee in either layout of the board.
  for (const bool returnTimes : {false, true}) {
    SCOPED_TRACE(returnTimes ? "return-time layout" : "plain layout");
    Switches.ReturnTimesOnBoard = returnTimes;
    MainConfig.MorningSignInAsk = 1;
    MainConfig.MainUserInitials = "CD";
    // Written anew in each round, so the second layout does not start from the sign-in made in the
    // first.
    FreshInOutBoard();
    // Only the index entry is changed; the data record stays as the fresh board left it. The mark
    // on the line and the check after the board closes both go by this flag.
    ASSERT_TRUE(WriteBoardIndexEntry(BoardFiles(TBoardKind::kInOut), 1,
                                     TBoardIndexRecord{0, uint8_t(kBoardFlagIn | kBoardFlagNotSignedIn)}, "T"));
    Board(1, [&](TBulBrd& b) {
      const int anna = LineOf(b.BBSlist, "Anna Berg");
      ASSERT_TRUE(b.LineMarkedX(b.BBSlist, anna));
      EXPECT_EQ(b.LineName(b.BBSlist, anna), "Anna Berg");
      Pick(b.BBSlist, anna);
      Key(b, b.BBSlist, platform::VK_RETURN);  // no form: the morning sign-in
      // The line is looked up again, because the sign-in may have rebuilt the list and moved it.
      EXPECT_FALSE(b.LineMarkedX(b.BBSlist, LineOf(b.BBSlist, "Anna Berg")));
    });
    EXPECT_EQ(Entry(TBoardKind::kInOut, 1).Flags & kBoardFlagNotSignedIn, 0);
  }
}

TEST_F(BoardWindowTest, TheQuickSearchBoxFiltersTheMessagesWhileItHoldsText) {
  for (int n = 0; n < 2; ++n) {
    TBoardRecord r;
    r.Initials = "CD";
    // Both messages name no addressee, so AB sees both. Only the first contains the word searched
    // for.
    r.Text = n == 0 ? "Budget review" : "Lunch";
    r.Day = int16_t(State.Today);
    r.Time = int16_t(900 + n);
    ASSERT_TRUE(WriteBoardRecord(BoardFiles(TBoardKind::kMessages), n, r, -1, "T"));
  }
  Board(0, [&](TBulBrd& b) {
    ASSERT_EQ(b.BBSlist->Count(), 2);
    EXPECT_TRUE(b.QuickLocate->Visible());
    b.QuickLocate->SetText("budget");
    uint16_t enter = platform::VK_RETURN;
    b.QuickLocateKeyDown(b.QuickLocate, enter, {});
    // The word is turned into capitals, and \"Budget review\" is found although \"budget\" was
    // typed, so case does not matter.
    EXPECT_EQ(b.SearchWord, "BUDGET");
    ASSERT_EQ(b.BBSlist->Count(), 1);
    EXPECT_NE(b.BBSlist->Items()->Strings(0).find("Budget review"), std::string::npos);
    // Builds the list again from the files, as later refreshes do, to show that the filter is
    // applied each time and not just when Enter is pressed.
    b.FillBoardLists();
    EXPECT_EQ(b.BBSlist->Count(), 1) << "the filter stays while the box holds text";
    b.QuickLocate->SetText("");
    // Set again so that the second call gets Enter whatever the first left in the variable. With
    // the box empty, Enter ends the search and both messages return.
    enter = platform::VK_RETURN;
    b.QuickLocateKeyDown(b.QuickLocate, enter, {});
    EXPECT_EQ(b.BBSlist->Count(), 2);
  });
}

TEST_F(BoardWindowTest, TypeAheadPicksAnEmployeeByInitialsAndRefusesUnknownOnes) {
  FreshInOutBoard();
  Switches.BoardTypeAhead = true;
  Board(1, [&](TBulBrd& b) {
    // The key goes to the list, not to the box. The board opens the box and passes the character
    // on, so that the first letter typed is not lost.
    platform::SimulateKey(b.BBSlist, 'Z', TShiftState{platform::ssShift});
    EXPECT_TRUE(b.WhoBox->Visible());
    EXPECT_EQ(b.WhoBox->Caption(), GetText(554));
    EXPECT_EQ(b.Who->Text(), "Z");
    b.Who->SetText("ZZ");
    test::MessageBoxes boxes;
    boxes.Answer(1);
    // Leaving the box is what looks the initials up. Unknown ones bring a message naming them and
    // close the box, and no form opens.
    b.WhoExit(b.Who);
    EXPECT_EQ(boxes.Shown(), std::vector<std::string>{GetText(215) + " ZZ."});
    EXPECT_FALSE(b.WhoBox->Visible());
    // Known initials sign that employee out (no question with type-ahead).
    test::TestUi ui;
    EntryForm(ui, [](TOutmarkBrd& o) {
      EXPECT_EQ(o.EmpOut->Text(), "GH");
      o.ReturnTime->SetText("5:00P");
      o.Location->Lines()->SetText("Client");
      o.OKbtn->Click();
    });
    // Small letters are accepted: the form opens for GH, who is in slot 4. No answer is queued for
    // a question here, unlike for the line dropped on the Out button.
    b.Who->SetText("gh");
    b.WhoExit(b.Who);
  });
  EXPECT_EQ(Read(TBoardKind::kInOut, 4).Text.str(), "Client");
  EXPECT_EQ(Read(TBoardKind::kInOut, 4).EnteredBy.str(), "AB");
}

TEST_F(BoardWindowTest, TheTypeAheadBoxOpensWithWhatTheKeyTypes) {
  FreshInOutBoard();
  Switches.BoardTypeAhead = true;
  Board(1, [&](TBulBrd& b) {
    using namespace platform;
    // Key and typed text are separate because one key code stands for both cases of a letter: 'G'
    // types \"g\" alone and \"G\" with Shift.
    struct Case {
      const char* name;
      uint16_t key;
      TShiftState shift;
      const char* typed;  // nullptr: the box stays closed
    };
    const Case cases[] = {
        {"a letter", 'G', {}, "g"},
        {"a shifted letter", 'G', TShiftState{ssShift}, "G"},
        {"a digit of the numeric keypad", VK_NUMPAD5, {}, "5"},
        {"a digit", '7', {}, "7"},
        {"F5", VK_F5, {}, nullptr},
    };
    for (const Case& c : cases) {
      SimulateKey(b.BBSlist, c.key, c.shift);
      EXPECT_EQ(b.WhoBox->Visible(), c.typed != nullptr) << c.name;
      if (c.typed != nullptr) {
        EXPECT_EQ(b.Who->Text(), c.typed) << c.name;
      }
      // Emptied before it is left, as leaving it with \"g\" or \"5\" would look these up as
      // initials. This also closes the box, so the next case begins without one.
      b.Who->Clear();
      b.WhoExit(b.Who);
    }
  });
}

TEST_F(BoardWindowTest, SignalLettersSwitchAnOpenBoardToTheMessagesAndReloadTheAnnouncement) {
  FreshInOutBoard();
  BoardWindowSignalled(true, true);  // no board open: nothing happens
  Board(1, [&](TBulBrd& b) {
    // Written once the board is open, so the text can only get into the memo through the signal.
    test::WriteFile(fs::path(Paths.BoardMemoPath.str()), "Fire drill at ten\r\n");
    // The first argument stands for new messages, the second for a changed announcement. The
    // announcement alone reloads the memo and leaves the board in its mode.
    BoardWindowSignalled(false, true);
    EXPECT_EQ(b.Memo->Lines()->Strings(0), "Fire drill at ten");
    EXPECT_EQ(BoardMode, 1);
    BoardSession.FormOpen = true;  // an entry form is open on the board
    BoardWindowSignalled(true, false);
    // While an entry form is open the signal does not switch the board under it. The same signal
    // switches it once the form is closed.
    EXPECT_EQ(BoardMode, 1);
    BoardSession.FormOpen = false;
    BoardWindowSignalled(true, false);
    EXPECT_EQ(BoardMode, 0);
    EXPECT_EQ(b.Caption(), GetText(1398));
  });
}

TEST_F(BoardWindowTest, TheWindowKeepsWhereTheUserPutItButNoWiderThanDesigned) {
  Board(0, [&](TBulBrd& b) {
    // Wider than the designed 636 on purpose. The timer brings the width back first and then
    // stores the place, so the stored width is 636 and not 700.
    b.SetBounds(40, 30, 700, 420);
    b.Timer2Timer(b.Timer2);
    EXPECT_EQ(b.Width(), 636);
    // The stored place runs width, height, top, left, which is not the order SetBounds takes.
    EXPECT_EQ(PersonalConfig.BoardWindow[0], 636);
    EXPECT_EQ(PersonalConfig.BoardWindow[3], b.Left());
    EXPECT_EQ(PersonalConfig.BoardWindow[2], b.Top());
  });
  // A second showing must open at what the first one stored.
  Board(0, [&](TBulBrd& b) {
    EXPECT_NEAR(b.Left(), PersonalConfig.BoardWindow[3], 4) << "the frame may shift what a shown window reports";
    EXPECT_EQ(b.Height(), PersonalConfig.BoardWindow[1]);
  });
}

TEST_F(BoardWindowTest, ThePrintedBoardCarriesItsHeadingAndTheLines) {
  TBoardRecord r;
  r.Initials = "CD";
  r.Text = "Staff meeting";
  r.Day = int16_t(State.Today);
  r.Time = 900;
  ASSERT_TRUE(WriteBoardRecord(BoardFiles(TBoardKind::kMessages), 0, r, -1, "T"));
  const std::string pdf = (data_.path() / "board.pdf").string();
  platform::Printer()->SetOutputFile(pdf);
  // The check has two sources: lines drawn on the page are looked for in the canvas records, and
  // words in the text taken from the PDF. The printer is shared by the tests, so its records are
  // cleared before and after.
  platform::TCanvas* canvas = platform::Printer()->Canvas();
  canvas->ClearRecords();
  canvas->SetRecording(true);
  Board(0, [&](TBulBrd& b) {
    ASSERT_EQ(b.BBSlist->Count(), 1);
    test::TestUi ui;
    // Accepts the print dialog, which the key below brings up.
    ui.Print(true);
    Key(b, &b, platform::VK_SNAPSHOT);
  });
  canvas->SetRecording(false);
  bool frame = false;
  for (const platform::TDrawRecord& rec : canvas->Records())
    frame |= rec.Op == platform::TDrawOp::Polyline && rec.Points.size() == 5 && rec.Points[0] == platform::TPoint{1, 1};
  canvas->ClearRecords();
  EXPECT_TRUE(frame) << "the page frame of the printed reports";
  const std::string text = test::PdfText(pdf);
  EXPECT_NE(text.find(GetText(725) + " 1"), std::string::npos) << text;
  EXPECT_NE(text.find(GetText(1382)), std::string::npos) << text;
  EXPECT_NE(text.find(GetText(32) + " AB"), std::string::npos) << text;
  EXPECT_NE(text.find("Staff meeting"), std::string::npos) << text;
}

// A board longer than a page prints on the pages it fills (47 lines a page),
// each in the page frame, with its number, the board's title and the column
// heading, and every line once, in the list's order, on its page; two full
// pages make no third.
TEST_F(BoardWindowTest, APrintedBoardOfSeveralPagesHeadsEachPage) {
  constexpr int kPerPage = 47;
  // Gives \"Note 001\" for 0 and \"Note 100\" for 99. The equal length matters: without the zeros
  // a search for \"Note 1\" would also find \"Note 10\". It holds up to three digits; with four, 3
  // - n.size() would wrap round to a huge length.
  auto noteText = [](int i) {
    std::string n = std::to_string(i + 1);
    return "Note " + std::string(3 - n.size(), '0') + n;
  };
  // Drops leading spaces and makes one of each run of spaces. The columns are spaced differently
  // in the PDF's text than in the heading, so both are brought to this form before they are
  // compared.
  auto words = [](const std::string& s) {
    std::string out;
    for (char ch : s)
      if (ch != ' ' || (!out.empty() && out.back() != ' ')) out += ch;
    return out;
  };
  const std::string columns = words(GetText(1383));
  int written = 0;
  // 94 lines fill two pages exactly and 100 need a third with six lines. `written` lives outside
  // the loop, so the second round adds only records 94 to 99.
  for (const int lines : {2 * kPerPage, 100}) {
    SCOPED_TRACE(std::to_string(lines) + " lines");
    for (; written < lines; ++written) {
      TBoardRecord r;
      r.Initials = "CD";
      r.Text = noteText(written);
      r.Day = int16_t(State.Today);
      // The remainder keeps the minutes below 60, so the times run from 800 to 859 and then
      // repeat. Records 0 and 60 share a time, so the expected order is taken from the list and
      // not worked out here.
      r.Time = int16_t(800 + written % 60);
      ASSERT_TRUE(WriteBoardRecord(BoardFiles(TBoardKind::kMessages), written, r, -1, "T"));
    }
    const std::string pdf = (data_.path() / ("board" + std::to_string(lines) + ".pdf")).string();
    platform::Printer()->SetOutputFile(pdf);
    platform::TCanvas* canvas = platform::Printer()->Canvas();
    canvas->ClearRecords();
    canvas->SetRecording(true);
    std::vector<std::string> order;
    Board(0, [&](TBulBrd& b) {
      ASSERT_EQ(b.BBSlist->Count(), lines);
      for (int i = 0; i < lines; ++i) {
        const std::string line = b.BBSlist->Items()->Strings(i);
        // Eight characters are the whole of \"Note 001\". The order is noted in the same showing
        // that prints.
        order.push_back(line.substr(line.find("Note "), 8));
      }
      test::TestUi ui;
      ui.Print(true);
      Key(b, &b, platform::VK_SNAPSHOT);
    });
    canvas->SetRecording(false);
    // Each page is framed as the printed reports are, before its number.
    std::string framesAndNumbers, expected;
    // Frames and page numbers are strung together in the order they were drawn, so one comparison
    // covers their count, their order and the numbering.
    for (const platform::TDrawRecord& rec : canvas->Records()) {
      if (rec.Op == platform::TDrawOp::Polyline && rec.Points.size() == 5 && rec.Points[0] == platform::TPoint{1, 1})
        framesAndNumbers += "frame ";
      if (rec.Op == platform::TDrawOp::TextOut && rec.Text.starts_with(GetText(725) + " "))
        framesAndNumbers += rec.Text + " ";
    }
    canvas->ClearRecords();
    // Rounds up without fractions: (94 + 46) / 47 is 2 and (100 + 46) / 47 is 3.
    for (int p = 1; p <= (lines + kPerPage - 1) / kPerPage; ++p)
      expected += "frame " + GetText(725) + " " + std::to_string(p) + " ";
    EXPECT_EQ(framesAndNumbers, expected);
    // pdftotext ends each page with a form feed.
    std::vector<std::string> pages;
    const std::string text = test::PdfText(pdf);
    // Each form feed closes a page, and what follows the last one is left out. Two full pages thus
    // give two entries and no empty third.
    for (size_t at = 0, ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1)
      pages.push_back(text.substr(at, ff - at));
    // Must stop the test on failure, since the checks below use the page number as an index.
    ASSERT_EQ(pages.size(), size_t((lines + kPerPage - 1) / kPerPage)) << text;
    for (size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      EXPECT_NE(pages[p].find(GetText(725) + " " + std::to_string(p + 1)), std::string::npos) << pages[p];
      EXPECT_NE(pages[p].find(GetText(1382)), std::string::npos) << pages[p];
      EXPECT_NE(words(pages[p]).find(columns), std::string::npos) << pages[p];
    }
    ASSERT_EQ(order.size(), size_t(lines));
    for (size_t i = 0; i < order.size(); ++i) {
      const size_t page = i / kPerPage;
      const size_t at = pages[page].find(order[i]);
      EXPECT_NE(at, std::string::npos) << order[i] << " on page " << page + 1;
      if (i > 0 && (i - 1) / kPerPage == page) {
        EXPECT_LT(pages[page].find(order[i - 1]), at) << order[i];
      }
      for (size_t other = 0; other < pages.size(); ++other) {
        if (other != page) {
          EXPECT_EQ(pages[other].find(order[i]), std::string::npos) << order[i];
        }
      }
    }
  }
}

// The board's timer: a message signal plays the alert (a beep for each of
// the user's alarm beeps when his sound is not there), an office without
// employees is pointed to the configuration once, and the work clock's
// button counts on.
TEST_F(BoardWindowTest, TheTimerAlertsWarnsAndCountsTheWorkClock) {
  FreshInOutBoard();
  PersonalConfig.AlarmBeeps = 3;
  PersonalConfig.AlarmSound = "no-such-sound.wav";
  platform::DesktopRecord desk;
  // From here beeps are counted in `desk` instead of sounding. It is a local, so recording is
  // switched off again before the test ends.
  platform::RecordDesktopActions(&desk);
  BoardAlertPending = true;  // the main window opened the board on a message
  Board(0, [&](TBulBrd& b) {
    b.Timer2Timer(b.Timer2);
    EXPECT_FALSE(BoardAlertPending);
    // The tick that finds the pending alert clears it and gives the first beep itself. The alert
    // timer adds the other two, half a second apart, and then turns itself off, which makes the
    // three of AlarmBeeps.
    EXPECT_EQ(desk.beeps, 1);
    EXPECT_TRUE(b.AlertTimer->Enabled());
    EXPECT_EQ(b.AlertTimer->Interval(), 500);
    b.AlertTimer->Tick();
    b.AlertTimer->Tick();
    EXPECT_EQ(desk.beeps, 3);
    EXPECT_FALSE(b.AlertTimer->Enabled());
    // A message arriving while the board shows plays it again.
    BoardWindowSignalled(true, false);
    // The fourth beep is the first of a new alert; its others would need further ticks.
    EXPECT_EQ(desk.beeps, 4);
  });
  platform::RecordDesktopActions(nullptr);

  // The poll interval follows the office's setting.
  MainConfig.BoardPollSeconds = 9;
  const std::string slot1 = MainConfig.EmployeeInitials[0].str();
  // Emptying slot 1 is enough to bring the warning, although slots 2 to 5 keep their employees. It
  // is put back below, because the work clock part needs AB there.
  MainConfig.EmployeeInitials[0].clear();
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    Board(1, [&](TBulBrd& b) {
      b.Timer1Timer(b.Timer1);
      b.Timer1Timer(b.Timer1);  // once a showing
      EXPECT_EQ(b.Timer1->Interval(), 10000);
    });
    EXPECT_EQ(boxes.Shown(), std::vector<std::string>{GetText(1467) + GetText(1468)});
  }
  MainConfig.EmployeeInitials[0] = slot1;

  // The running clock counts on its button at every tick.
  Switches.WorkClockOn = true;
  TBoardRecord mine = Read(TBoardKind::kInOut, 1);
  mine.WorkClockDay = State.Today;
  // The clock's start is kept as seconds since midnight, here 13:00. At 14:05 the button shows
  // 01:05, and after the clock is moved to 15:40 it shows 02:40.
  mine.WorkClockSeconds = 13 * 3600;
  mine.WorkClockRecord = 1;
  ASSERT_TRUE(WriteBoardRecord(BoardFiles(TBoardKind::kInOut), 1, mine, -1, "T"));
  Board(1, [&](TBulBrd& b) {
    EXPECT_EQ(b.WorkClockBtn->Caption(), "01:05");
    platform::SetTestClock({2005, 3, 10, 15, 40, 0, 0});
    b.Timer1Timer(b.Timer1);
    EXPECT_EQ(b.WorkClockBtn->Caption(), "02:40");
  });
}

// The alert of a sound longer than a second: each play runs to its end and
// the next begins as many whole seconds after it, and one more, as it
// played. The board is one window for the run: closed, it plays its alert
// on, and a message's alert pending while it is hidden plays at its
// timer's next tick.
TEST_F(BoardWindowTest, TheAlertPlaysEachSoundWholeAndGoesOnWhileTheBoardIsHidden) {
  FreshInOutBoard();
  test::TempDir shortDir(test::ShortTempRoot());
  const std::string sound = (shortDir.path() / "bell.wav").string();
  // Four letters are enough, as the file only has to exist: while recording, each start is noted
  // in `desk.sounds`, and `soundPlaying` tells the board whether the sound still runs.
  test::WriteFile(fs::path(sound), "RIFF");
  PersonalConfig.AlarmSound = sound;
  PersonalConfig.AlarmBeeps = 2;
  platform::DesktopRecord desk;
  platform::RecordDesktopActions(&desk);
  const auto plays = [&] { return desk.sounds.size(); };
  TBulBrd* first = nullptr;
  Board(0, [&](TBulBrd& b) {
    first = &b;
    desk.soundPlaying = true;
    BoardWindowSignalled(true, false);
    EXPECT_EQ(plays(), 1u);
  });
  // Closed, the board plays on; the sound is not cut while it plays.
  platform::TickTimers(2900);
  EXPECT_EQ(plays(), 1u);
  desk.soundPlaying = false;  // it ended after 3 seconds: the next 4 seconds later
  // The end is noticed at 3 seconds, so the next play is due at 7. The steps go to 3.1, then 6.9,
  // where there is still one play, and then 7.2, where there are two.
  platform::TickTimers(200);
  platform::TickTimers(3800);
  EXPECT_EQ(plays(), 1u);
  platform::TickTimers(300);
  EXPECT_EQ(plays(), 2u);
  platform::TickTimers(10000);
  EXPECT_EQ(plays(), 2u);  // as many as the user's alarm beeps

  // Hidden, a pending alert plays at the board's next tick.
  BoardAlertPending = true;
  platform::TickTimers(1000);
  EXPECT_FALSE(BoardAlertPending);
  // The third play is the first of a new alert, not a late one of the old.
  EXPECT_EQ(plays(), 3u);
  platform::RecordDesktopActions(nullptr);
  Board(0, [&](TBulBrd& b) { EXPECT_EQ(&b, first); });
}

// "/SX": shortly after the start the user is marked present on the in/out
// board with the sign-in text, once, whether the board is shown or not.
TEST_F(BoardWindowTest, AStartWithSXMarksTheUserPresentOnce) {
  FreshInOutBoard();
  Switches.BoardSignInAsk = true;
  // Clears the switch as it signs the user in. The cleared switch is what makes a second call do
  // nothing.
  BoardSignInAtStart();
  EXPECT_FALSE(Switches.BoardSignInAsk);
  TBoardRecord r = Read(TBoardKind::kInOut, 1);
  // Being marked present this way gives Status 0 with a text, not the Status 1 that the fresh
  // board holds. The rfind from position 0 tests that the text begins with the sign-in text,
  // whatever follows it.
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Text.str().rfind(GetText(2068), 0), 0u) << r.Text.str();
  EXPECT_EQ(Entry(TBoardKind::kInOut, 1).Flags & 2, 0);
  // Once only: the user's own sign-out text later stays.
  r.Text = "Lunch";
  // Stands for an entry the user makes later. If the call below signed him in again, it would
  // overwrite this text.
  ASSERT_TRUE(WriteBoardRecord(BoardFiles(TBoardKind::kInOut), 1, r, -1, "T"));
  BoardSignInAtStart();
  EXPECT_EQ(Read(TBoardKind::kInOut, 1).Text.str(), "Lunch");

  // With the board open the timer does it and the list shows it.
  FreshInOutBoard();
  // Switched on again, as the first part used it up; the fresh board above removes that part's
  // entry.
  Switches.BoardSignInAsk = true;
  Board(1, [&](TBulBrd& b) {
    b.Timer1Timer(b.Timer1);
    EXPECT_FALSE(Switches.BoardSignInAsk);
    const int i = LineOf(b.BBSlist, "Anna Berg");
    ASSERT_GE(i, 0);
    // The list is read right after the tick, so the same tick must both write the record and
    // refresh the lines.
    EXPECT_NE(b.BBSlist->Items()->Strings(i).find(GetText(2068)), std::string::npos);
  });
}

}  // namespace
}  // namespace calvenor
