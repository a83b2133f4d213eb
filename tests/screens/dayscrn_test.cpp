/*
 * Drives the day screen through its form handlers and checks what it hands back, what it writes to
 * the schedule and log files, and what it leaves in shared globals. A test fills links_ with the
 * request, calls Run with the steps to perform while the window is shown, then reads last_, State
 * and the records on disk. Dialogs opened on the way, such as the event editor, are scripted
 * beforehand. The globals outlive an opening, so tests that open the screen in a loop put back
 * what the cases could hand on to one another.
 */
#include "screens/dayscrn.h"
#include "screens/timepicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cards/cardselect.h"
#include "core/cfgstore.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "events/billing.h"
#include "events/categories.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "platform/printer.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/screens/dayfixture.h"
#include "tests/support/childprocess.h"
#include "tests/support/messageboxes.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

// Command letters are read from the text table instead of being spelled out, so the tests keep to
// whatever letters the screen's texts carry.
char First(int text) { return GetText(text)[0]; }

using test::RunCommand;
// The text must not be empty: index 1 of a one-character string is still the terminating zero, but
// on an empty string it is out of range.
char Second(int text) { return GetText(text)[1]; }

// The base fixture supplies the day, the paths and the records; this class adds the request, the
// last answer and the helpers that find and select lines by record number.
class DayScreenTest : public test::DayFixture {
 protected:
  // The base set-up runs first because today_ is used below. The resets after it matter because
  // these globals carry a sort order, a clipboard, a preset time or an editor request from one
  // opening to the next, and DataChanged is later compared with an exact count.
  void SetUp() override {
    DayFixture::SetUp();
    links_ = TDayScreenRequest{};
    DayScreenKeep = TDayScreenKeep{};
    links_.PrevSelectedDay = today_;
    EditorOpener = TEditorOpener{};
    Pointer = TPointerState{};
    Records.EventClipboard = TEventClipboard{};
    DataChanged = 0;
  }
  // Some tests leave RecurringListMode or the view-only switch set, for instance the cut and paste
  // test, which ends as a view-only user. They are cleared here so that the next test does not
  // inherit them.
  void TearDown() override {
    links_ = TDayScreenRequest{};
    RecurringListMode = false;
    Switches.ReadOnlyUser = false;
    DayFixture::TearDown();
  }

  // Opens the screen with `key` and works it while it is shown.
  void Run(char key, const std::function<void(TDayScreen&)>& work,
           const std::function<void(test::TestUi&)>& more = {}) {
    // The key is stored in links_ itself, while the day is filled in on a copy. links_.Day
    // therefore stays 0, and a later Run takes the day that State.SelectedDay holds by then.
    links_.CommandKey = key;
    TDayScreenRequest request = links_;
    if (request.Day == 0) request.Day = State.SelectedDay;  // the views' day, as the openers give it
    test::TestUi ui;
    // The day screen is queued before `more` adds its dialogs, since it is the first window to
    // appear. The steps run inside ShowDayScreen, so whatever they check is seen while the window
    // is still open.
    ui.Form("TDayScreen", [&](platform::TForm& f) { work(static_cast<TDayScreen&>(f)); });
    if (more) more(ui);
    last_ = ShowDayScreen(request);
    // A scripted dialog that was not shown is a failure too. This is how a test proves that an
    // editor or a print dialog really came up.
    EXPECT_EQ(ui.Pending(), 0u);
  }
  TDayScreenRequest links_;  // the request of the next Run
  TDayScreenResult last_;    // the answer of the last

  // Lines are looked up by record number because their positions change with the mode, the sort
  // order and extra lines that have no record. The result is -1 when the record is not listed.
  static int LineOf(TDayScreen& d, int32_t rec) {
    for (int i = 0; i < d.EditList->Count(); ++i)
      if (d.Line(i).RecNum == rec) return i;
    return -1;
  }
  // Selects one record alone: the list can hold several selected lines, so the old selection is
  // cleared first. Both the item index and the selected mark are set. A failed ASSERT_GE leaves
  // this helper but not the steps that called it, which go on without a pick.
  static void Pick(TDayScreen& d, int32_t rec) {
    const int i = LineOf(d, rec);
    ASSERT_GE(i, 0) << "record " << rec << " is not listed";
    for (int k = 0; k < d.EditList->Count(); ++k) d.EditList->SetSelected(k, false);
    d.EditList->SetItemIndex(i);
    d.EditList->SetSelected(i, true);
  }
  // Reads the schedule file afresh, so a test sees what was written and not what the screen holds
  // in memory. The record numbers start at 1, hence the index `rec - 1` used throughout.
  std::vector<std::pair<int32_t, TEventRecord>> Sched() { return test::ReadAllRecords(Paths.SchedPath.str()); }
};

TEST_F(DayScreenTest, EachModeOpensWithItsCaptionButtonsAndLines) {
  // `png` is kept apart from `name` because a case name may hold spaces and a colon, which do not
  // suit a file name. `flags` sets the request for the modes that are chosen by a flag and not by
  // a key.
  struct Case {
    const char* name;
    const char* png;
    char key;
    std::function<void()> flags;
    int caption;  // 0: the form's own caption
    int ok;
    bool cancel, okEnabled;
    size_t lines;
    TDayMode mode;
  };
  // Edit and delete open with OK disabled, as nothing is picked yet; the other modes open with it
  // enabled. To-do, view, jobs and the case without a mode show no Cancel button, so OK is their
  // way out.
  const std::vector<Case> cases = {
      {"edit", "edit", First(262), {}, 243, 37, true, false, 7, TDayMode::kEdit},
      {"recurring", "recurring", Second(56), {}, 290, 37, true, true, 1, TDayMode::kRecurring},
      {"zip", "zip", 0, [this] { links_.ZipMode = true; }, 422, 37, true, true, 4, TDayMode::kZip},
      {"cheque", "cheque", 0, [this] { links_.ChequePickMode = true; }, 1154, 37, true, true, 1, TDayMode::kCheque},
      {"clone", "clone", 0, [this] { links_.CloneMode = true; }, 428, 37, true, true, 4, TDayMode::kClone},
      {"delete", "delete", First(272), {}, 244, 37, true, false, 5, TDayMode::kDelete},
      {"todo", "todo", First(269), {}, 410, 30, false, true, 34, TDayMode::kToDo},
      {"view", "view", 13, {}, 242, 248, false, true, 9, TDayMode::kView},
      {"jobs", "jobs", 0, [this] { links_.JobListMode = true; }, 0, 29, false, true, 2, TDayMode::kJobs},
      {"free-time letter: no mode", "nomode", First(265), {}, 0, 29, false, true, 7, TDayMode::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The request and the kept state are cleared for each case; otherwise the flag of an earlier
    // mode, such as ZipMode, would still be set when the next one opens.
    links_ = TDayScreenRequest{};
    DayScreenKeep = TDayScreenKeep{};
    links_.PrevSelectedDay = today_;
    if (c.flags) c.flags();
    Run(c.key, [&](TDayScreen& d) {
      EXPECT_EQ(d.Mode(), c.mode);
      EXPECT_EQ(d.Caption(), c.caption ? GetText(c.caption) : std::string("Daily Screen"));
      EXPECT_EQ(d.OKbtn->Caption(), GetText(c.ok));
      EXPECT_EQ(d.CancelBtn->Visible(), c.cancel);
      EXPECT_EQ(d.OKbtn->Enabled(), c.okEnabled);
      EXPECT_EQ(size_t(d.EditList->Count()), c.lines);
      EXPECT_EQ(d.DaySort->Visible(), c.mode == TDayMode::kView);
      EXPECT_EQ(d.zipEditBox->Visible(), c.mode == TDayMode::kZip);
      EXPECT_EQ(d.RightBtn->Visible(), c.mode != TDayMode::kRecurring && c.mode != TDayMode::kJobs &&
                                           c.mode != TDayMode::kZip);  // zip: today is the last day
      EXPECT_TRUE(d.SaveFormImage(test::TestImagePath(std::string("day-screen-") + c.png + ".png").string()));
      // OKbtnClick serves several buttons and tells them apart by its sender, so passing CancelBtn
      // cancels. The modes without a visible Cancel button are closed with OK.
      d.OKbtnClick(d.CancelBtn->Visible() ? static_cast<platform::TObject*>(d.CancelBtn) : d.OKbtn);
    });
  }
}

// The date buttons show the arrows of the "Terminal" font: the left one
// points back (its head, the heavier end, on the left), the right one on.
TEST_F(DayScreenTest, TheDateButtonsShowArrows) {
  Run(13, [&](TDayScreen& d) {
    // Counts the pixels that are not white in the columns from x0 up to but not including x1, over
    // the full height of the glyph.
    const auto inked = [](platform::TBitmap* g, int x0, int x1) {
      int n = 0;
      for (int x = x0; x < x1; ++x)
        for (int y = 0; y < g->Height(); ++y)
          if (g->Canvas()->Pixels(x, y) != platform::clWhite) ++n;
      return n;
    };
    for (const auto& [button, back] : {std::pair{d.LeftBtn, true}, std::pair{d.RightBtn, false}}) {
      EXPECT_TRUE(button->Caption().empty());
      platform::TBitmap* g = button->Glyph();
      ASSERT_EQ(g->Width(), 14);
      // The glyph is 14 pixels wide: columns 0 to 4 are compared with columns 9 to 13, and the
      // middle four, which belong to neither end, are left out.
      const int left = inked(g, 0, 5), right = inked(g, 9, 14);
      // Without this check a blank glyph would pass for the right button, because 0 > 0 is false,
      // just what is expected of an arrow pointing on.
      EXPECT_GT(left + right, 0);
      EXPECT_EQ(left > right, back);
    }
    d.OKbtnClick(d.OKbtn);
  });
}

TEST_F(DayScreenTest, OkAndCancelLeaveThePickForTheOpener) {
  // `recNum` is -1 where the opener gets no pick. `command` is the letter the opener goes on with,
  // which need not be the key the screen was opened with: the new-event button turns the edit
  // letter into the make letter.
  struct Case {
    const char* what;
    char key;
    std::function<void(TDayScreen&)> act;
    int32_t recNum;
    char command;
    int32_t dayShift;  // the day left on (the result's, lent to SelectedDay), from today
  };
  // The new-event case expects record 8, one past the seven records of the schedule. A cancelled
  // or plain closing puts the day back even after a move of 30 days, while a pick made after a
  // move to yesterday keeps yesterday (-1).
  const std::vector<Case> cases = {
      {"edit: OK on a line picks it", First(262),
       [](TDayScreen& d) {
         Pick(d, test::kMeeting);
         d.OKbtnClick(d.OKbtn);
       },
       test::kMeeting, First(262), 0},
      {"edit: Cancel", First(262), [](TDayScreen& d) { d.OKbtnClick(d.CancelBtn); }, -1, First(262), 0},
      {"edit: Esc after a move puts the day back", First(262),
       [](TDayScreen& d) {
         d.MoveDayDate(1);
         uint16_t k = platform::VK_ESCAPE;
         d.FormKeyDown(&d, k, {});
       },
       -1, First(262), 0},
      {"edit: the edit letter cancels", First(262),
       [](TDayScreen& d) {
         // Clearing bit 0x20 turns a lower-case ASCII letter into its capital, for example 0x65
         // into 0x45. Virtual key codes of letters are the codes of the capitals, which is what a
         // key-down handler receives.
         uint16_t k = uint16_t(First(262) & ~0x20);
         d.FormKeyDown(&d, k, {});
       },
       -1, First(262), 0},
      {"edit: a pick on another day keeps that day", First(262),
       [](TDayScreen& d) {
         uint16_t k = platform::VK_LEFT;
         d.FormKeyDown(&d, k, {});
         Pick(d, test::kTrip);
         d.OKbtnClick(d.OKbtn);
       },
       test::kTrip, First(262), -1},
      {"recurring list: the series", Second(56),
       [](TDayScreen& d) {
         Pick(d, test::kPlants);
         d.EditListDblClick(d.EditList);
       },
       test::kPlants, Second(56), 0},
      {"view: OK closes without a pick and puts the day back", 13,
       [](TDayScreen& d) {
         d.MoveDayDate(30);
         Pick(d, test::kPlants);
         d.OKbtnClick(d.OKbtn);
       },
       -1, 13, 0},
      {"view: insert asks the main window for a new event", 13,
       [](TDayScreen& d) {
         uint16_t k = platform::VK_INSERT;
         d.FormKeyDown(&d, k, {});
       },
       -1, 13, 0},
      {"edit: the new-event button", First(262), [](TDayScreen& d) { d.OKbtnClick(d.NewBtn); }, 8, First(261),
       0},

  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier case may have left on another day or with a picked record, so both are put back
    // before the screen opens again.
    State.SelectedDay = today_;
    links_ = TDayScreenRequest{};
    links_.PrevSelectedDay = today_;
    WriterState.SelectedRecNum = 0;
    Run(c.key, c.act);
    EXPECT_EQ(last_.SelectedRecNum, c.recNum);
    EXPECT_EQ(last_.CommandKey, c.command);
    EXPECT_EQ(last_.Day, today_ + c.dayShift);
    EXPECT_EQ(State.SelectedDay, today_ + c.dayShift);
    // Only a pick of the recurring list goes on in that mode to the editor.
    EXPECT_EQ(RecurringListMode, c.key == Second(56));
    // The screen leaves the mode set for the editor that would follow. No editor runs here, so it
    // is cleared by hand before the next case checks it.
    RecurringListMode = false;
  }
  // Opened by the day button, which leaves no day to go back to: Cancel
  // keeps the shown day.
  links_ = TDayScreenRequest{};
  State.SelectedDay = today_;
  Run(13, [](TDayScreen& d) { d.OKbtnClick(d.OKbtn); });
  EXPECT_EQ(State.SelectedDay, today_);
}

// An opening starts from its request alone: the line a pick remembered to
// select again, and the day to go back to, stay with the opening that made
// them (the day button's day view selected the line an earlier pick had
// chosen, and its close went back to the day of an earlier command).
TEST_F(DayScreenTest, AnOpeningTakesNothingFromTheOneBefore) {
  Run(First(262), [&](TDayScreen& d) {
    Pick(d, test::kTrip);
    d.OKbtnClick(d.OKbtn);
  });
  ASSERT_EQ(last_.SelectedRecNum, test::kTrip);
  // A fresh request has no PrevSelectedDay. Starting three days on makes a leftover visible: if
  // the first opening's day to go back to survived, the close would end on today_ instead.
  links_ = TDayScreenRequest{};  // the day button's
  State.SelectedDay = today_ + 3;
  Run(13, [&](TDayScreen& d) {
    EXPECT_EQ(d.EditList->SelCount(), 0);
    d.OKbtnClick(d.OKbtn);
  });
  EXPECT_EQ(State.SelectedDay, today_ + 3);
  EXPECT_EQ(last_.SelectedRecNum, -1);
  // With nothing changed, both ends of the changed range are the day the screen was opened on.
  EXPECT_EQ(last_.ChangedFirstDay, today_ + 3);
  EXPECT_EQ(last_.ChangedLastDay, today_ + 3);
}

TEST_F(DayScreenTest, OkOnARecurringEventAsksWhetherTheSeriesIsMeant) {
  // Answer 1 picks the one occurrence and keeps the edit letter, answer 2 picks the series and
  // passes on the letter of the recurring list, and answer 3 returns to the list with nothing
  // picked.
  for (int answer : {1, 2, 3}) {
    SCOPED_TRACE(answer);
    test::MessageBoxes boxes;
    boxes.Answer(answer);
    WriterState.SelectedRecNum = 0;
    Run(First(262), [&](TDayScreen& d) {
      Pick(d, test::kPlants);
      d.OKbtnClick(d.OKbtn);
      if (answer == 3) {  // stays open, nothing picked
        EXPECT_EQ(d.Picked(), 0);
        // After answer 3 the screen is still open, so it has to be cancelled here; that is why the
        // record number expected below is -1.
        d.OKbtnClick(d.CancelBtn);
      }
    });
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].find(GetText(367)), std::string::npos);
    if (answer == 1) {
      EXPECT_EQ(last_.CommandKey, First(262));
    } else if (answer == 2) {
      EXPECT_EQ(last_.CommandKey, Second(56));
    }
    EXPECT_EQ(last_.SelectedRecNum, answer == 3 ? -1 : test::kPlants);
  }
}

TEST_F(DayScreenTest, ZipCopiesTheEventToTheLogAndTheTakeBackRemovesIt) {
  links_.ZipMode = true;
  const std::string log = test::OfficeLogPath(1);  // March 2005
  // The log may already hold records, so the test counts from the present size and looks at the
  // last record.
  const size_t logBefore = test::ReadAllRecords(log).size();
  Run(0, [&](TDayScreen& d) {
    Pick(d, test::kMeeting);
    d.OKbtnClick(d.OKbtn);  // zips and stays open
    EXPECT_TRUE(d.Visible());
    Pick(d, test::kMeeting);
    // Bit 4 is the zipped mark. The line carries it at once, while the screen is still open, and
    // the same bit is found in the schedule file further down.
    EXPECT_EQ(d.Line(LineOf(d, test::kMeeting)).Flags & 4, 4) << "the line shows the zipped mark";
  });
  // The log holds the copy with the link to the schedule item, which is marked zipped.
  auto logRecs = test::ReadAllRecords(log);
  ASSERT_EQ(logRecs.size(), logBefore + 1);
  const TEventRecord& copy = logRecs.back().second;
  EXPECT_EQ(copy.Description[0].str(), "Board meeting");
  EXPECT_EQ(copy.Deleted, 0);
  EXPECT_EQ(copy.Payee.str(), "AB" + std::to_string(today_ - 5) + "800");
  EXPECT_EQ(Sched()[test::kMeeting - 1].second.ItemFlags & ifZipped, 4);

  // The take-back: the same pick on the zipped event.
  links_ = TDayScreenRequest{};
  links_.ZipMode = true;
  links_.PrevSelectedDay = today_;
  Run(0, [&](TDayScreen& d) {
    Pick(d, test::kMeeting);
    d.OKbtnClick(d.OKbtn);
    d.OKbtnClick(d.CancelBtn);
  });
  logRecs = test::ReadAllRecords(log);
  // The count stays at one more than before: taking back does not shorten the log but sets Deleted
  // on the copy, while the schedule item loses its zipped bit and can be zipped again.
  ASSERT_EQ(logRecs.size(), logBefore + 1);
  EXPECT_EQ(logRecs.back().second.Deleted, 1) << "the log copy is marked done";
  EXPECT_EQ(Sched()[test::kMeeting - 1].second.ItemFlags & ifZipped, 0);
  // The screen was opened with key 0 and the ZipMode flag, yet it answers with the letter Z.
  EXPECT_EQ(last_.CommandKey, 'Z');
}

TEST_F(DayScreenTest, PrintedDailyDetailReadsBackFromThePdf) {
  const std::string pdf = (dir_.path() / "DAY.PDF").string();
  platform::Printer()->SetOutputFile(pdf);
  // The page frame of the printed reports: its time stamp line names the
  // program; the report settings it borrows are given back.
  ScopedRestore title(Paths.ProgramTitle, DirSlot("Calvenor Office"));
  // Values that a report would not leave by chance are planted here, so that the comparison after
  // printing shows whether the screen restored what it borrowed.
  HuntParams.ReportType = 4;
  Listing.ListFromDate = today_ - 40;
  platform::TCanvas* canvas = platform::Printer()->Canvas();
  // Recording starts from an empty list, because the canvas belongs to the shared printer and
  // could still hold the drawing of something earlier.
  canvas->ClearRecords();
  canvas->SetRecording(true);
  Run(13, [](TDayScreen& d) {
    EXPECT_TRUE(d.DayPrintDetail->Enabled());
    d.DayPrintDetailClick(d.DayPrintDetail);
    d.OKbtnClick(d.OKbtn);
  }, [](test::TestUi& ui) { ui.Print(true); });
  canvas->SetRecording(false);
  // The frame is recognised as a polyline of five points starting at (1, 1): a rectangle takes
  // four corners and the first one again to close it.
  bool frame = false;
  for (const platform::TDrawRecord& r : canvas->Records())
    frame |= r.Op == platform::TDrawOp::Polyline && r.Points.size() == 5 && r.Points[0] == platform::TPoint{1, 1};
  canvas->ClearRecords();
  EXPECT_TRUE(frame) << "the page frame";
  EXPECT_EQ(HuntParams.ReportType, 4);
  EXPECT_EQ(Listing.ListFromDate, today_ - 40);
  HuntParams.ReportType = 0;
  Listing.ListFromDate = 0;
  // The PDF is read back with the external pdftotext tool, which has to be installed: its error
  // output is discarded, so a missing tool shows up as empty text at the next check. The -layout
  // option keeps the text placed as on the page.
  const std::string text = RunCommand("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  ASSERT_FALSE(text.empty());
  for (const std::string& want : {std::string("Calvenor Office"), GetText(725) + " 1", GetText(253),
                                  std::string("Board meeting"), std::string("Room 4"),
                                  std::string("(>>>) (AB,CD)"), std::string("Water plants"),
                                  std::string("9:00A-10:30A"), GetText(246).substr(2, 4)})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

TEST_F(DayScreenTest, AZipWithoutTheEditorAppliesTheCategoryAgainWhenAskedTo) {
  // CONSULT: a time category at 120 an hour. The meeting (9:00 to 10:30)
  // carries it.
  TCategoryRecord consult;
  consult.Code = "CONSULT";
  consult.Description = "Consulting";
  consult.TypeLetter = GetText(788)[0];
  consult.RateUnit = 'H';
  consult.Rate = 120.0;
  {
    // The file is opened with trunc, so CONSULT becomes the sole category in it. The record goes
    // out in its encoded binary form, which is why the stream must be binary as well.
    std::ofstream out(CategoryFilePath(), std::ios::binary | std::ios::trunc);
    const auto bytes = EncodeRecord(consult);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // The meeting is read from the file, given the category and written back, so that ZipEventToLog
  // finds it there.
  TEventRecord meeting = Sched()[test::kMeeting - 1].second;
  meeting.Category = "CONSULT";
  ASSERT_TRUE(WriteCalRecordFrom(Paths.SchedPath.view(), test::kMeeting, meeting, "TEST").ok());
  const std::string log = test::OfficeLogPath(1);  // March 2005
  struct Case {
    const char* what;
    bool zc;           // "/ZC"
    // The meeting lasts from 9:00 to 10:30, 1.5 hours, so at 120 an hour the expected amount is
    // 180. Without the switch the copy still names the category, but rate and amount stay 0.
    double rate, amount;  // of the log copy
  } cases[] = {
      {"plain zip: the category as the editor left it (not applied)", false, 0, 0},
      {"/ZC: the category's rate and the amount from it", true, 120, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Switches.ZipCategoryFill = c.zc;
    Billing.CategoryReapply = false;
    // Counted again for each case, because the copy of the previous case is still in the log,
    // marked as deleted.
    const size_t before = test::ReadAllRecords(log).size();
    ASSERT_TRUE(ZipEventToLog(test::kMeeting));
    const auto logRecs = test::ReadAllRecords(log);
    ASSERT_EQ(logRecs.size(), before + 1);
    const TEventRecord& copy = logRecs.back().second;
    EXPECT_EQ(copy.Category.str(), "CONSULT");
    EXPECT_DOUBLE_EQ(copy.Rate.value(), c.rate);
    EXPECT_DOUBLE_EQ(copy.Amount.value(), c.amount);
    EXPECT_FALSE(Billing.CategoryReapply) << "the editor's setting is given back";
    // ZipEventToLog works as a toggle: a second call on a zipped event takes it back. Without this
    // call the next case would remove a copy instead of making one.
    ASSERT_TRUE(ZipEventToLog(test::kMeeting)) << "taken back for the next case";
  }
  Switches.ZipCategoryFill = false;
}

TEST_F(DayScreenTest, TheCompactLayoutBlanksBehindTheCheckMarkUnlessTheSelectionShows) {
  ASSERT_TRUE(ZipEventToLog(test::kMeeting));  // the zipped mark
  State.CompactMode = true;
  PersonalConfig.ScreenWidthLimit = 640;
  Run(13, [&](TDayScreen& d) {
    const int i = LineOf(d, test::kMeeting);
    ASSERT_GE(i, 0);
    const platform::TRect r = d.EditList->ItemRect(i);
    // Draws the line once with the given state and looks for the blanking among the recorded
    // calls: a text of eight spaces, 11 pixels in from the right edge and 1 below the top. The
    // recording is cleared before and after, so one state cannot answer for another.
    auto blanked = [&](platform::TOwnerDrawState st) {
      platform::TCanvas* c = d.EditList->Canvas();
      c->ClearRecords();
      c->SetRecording(true);
      d.EditListDrawItem(d.EditList, i, r, st);
      c->SetRecording(false);
      bool found = false;
      for (const platform::TDrawRecord& rec : c->Records())
        found |= rec.Op == platform::TDrawOp::TextOut && rec.Text == std::string(8, ' ') &&
                 rec.Bounds.Left == r.Right - 11 && rec.Bounds.Top == r.Top + 1;
      c->ClearRecords();
      return found;
    };
    EXPECT_TRUE(blanked({})) << "a line not selected";
    Pick(d, test::kMeeting);
    // A selected line behaves differently when it is also the hot line, the one under the mouse.
    // The hot line is dropped here to test the selection alone, and the mouse-up on the same line
    // below brings it back.
    d.HideDayDetail();  // no hot line
    EXPECT_FALSE(blanked({platform::odSelected})) << "the selected line keeps its colour";
    d.EditListMouseUp(d.EditList, platform::mbLeft, {}, 10, r.Top + 2);  // the hot line
    EXPECT_TRUE(blanked({platform::odSelected})) << "the selected line under the mouse";
    EXPECT_TRUE(d.SaveFormImage(test::TestImagePath("day-screen-compact-zipped.png").string()));
    d.OKbtnClick(d.OKbtn);
  });
  State.CompactMode = false;
}

TEST_F(DayScreenTest, NewEventsRepeatForABatchAndTheCardListFollowsTheEdit) {
  // The card list window tells what it was asked for.
  struct List {
    int type, destination, column;
  };
  std::vector<List> lists;
  // The values are copied at the moment of the call, since the screen sets them for this window
  // and restores them afterwards; reading them later would show the old ones.
  FormEntries.CardListWindow = [&] {
    lists.push_back({Records.ProjReportParams.ReportType, HuntParams.Destination, CardSelect.ProjectListColumn});
  };
  // Three values differ from what the card list should be given (4 against 99, 1 against 2, 3
  // against 0), so the test can tell set values from inherited ones.
  Records.ProjReportParams.ReportType = 4;
  HuntParams.Destination = 1;
  CardSelect.ProjectListColumn = 3;
  PersonalConfig.BatchEntryMode = 1;
  const size_t before = Sched().size();
  std::vector<std::pair<char, int32_t>> runs;  // command letter and record handed to the editor
  Run(13, [&](TDayScreen& d) {
    Pick(d, test::kMeeting);
    d.EditList->SetFocus();
    ASSERT_TRUE(d.EditList->Focused());
    d.NewBtnClick(d.NewBtn);
    EXPECT_TRUE(d.Visible()) << "the day view stays open";
    // Records are appended, so the new event's number is the old count plus one.
    EXPECT_GE(LineOf(d, int32_t(before) + 1), 0) << "the new event is listed";
    d.OKbtnClick(d.OKbtn);
  }, [&](test::TestUi& ui) {
    // A batch entry: the save asks for the next entry and for the card
    // list printed; the second run is cancelled.
    ui.Form("TSchedEdit", [&](platform::TForm& f) {
      // The first editor run saves an entry and asks for the card list with destination 2. Batch
      // entry then opens the editor a second time, where Cancel ends the series, so a single
      // record is added.
      auto& e = static_cast<TSchedEdit&>(f);
      runs.emplace_back(static_cast<TSchedEdit&>(f).CommandKey(), WriterState.SelectedRecNum);
      e.Description->SetText("Phone the bank");
      EditorOpener.ProjectListRequest = 2;
      e.OKbtn->Click();
    });
    ui.Form("TSchedEdit", [&](platform::TForm& f) {
      runs.emplace_back(static_cast<TSchedEdit&>(f).CommandKey(), WriterState.SelectedRecNum);
      static_cast<TSchedEdit&>(f).CancelBtn->Click();
    });
  });
  // The function refers to the local `lists`, so it must not stay registered once this test has
  // returned.
  FormEntries.CardListWindow = nullptr;
  PersonalConfig.BatchEntryMode = 0;
  ASSERT_EQ(runs.size(), 2u);
  for (const auto& run : runs) EXPECT_EQ(run.first, First(261));
  EXPECT_EQ(runs[0].second, test::kMeeting) << "the selected line of the focused list is handed to the editor";
  const auto recs = Sched();
  ASSERT_EQ(recs.size(), before + 1);
  EXPECT_EQ(recs.back().second.Description[0].str(), "Phone the bank");
  EXPECT_EQ(recs.back().second.BeginDate, today_);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].type, 99);
  EXPECT_EQ(lists[0].destination, 2);
  EXPECT_EQ(lists[0].column, 0) << "from the default column";
  // The request is used up when the list is shown; left at 2, it would ask for the list again
  // after a later entry.
  EXPECT_EQ(EditorOpener.ProjectListRequest, 0);
  EXPECT_EQ(Records.ProjReportParams.ReportType, 4) << "given back";
  EXPECT_EQ(HuntParams.Destination, 1);
  FreeSchedEdit();

  // The make letter in the open jobs runs the editor there too (the list
  // stays open).
  links_ = TDayScreenRequest{};
  links_.JobListMode = true;
  links_.PrevSelectedDay = today_;
  // Counts the editor windows: the list of open jobs must start the editor itself on the make
  // letter and remain visible after it is cancelled.
  int shown = 0;
  Run(0, [&](TDayScreen& d) {
    char k = First(261);
    d.FormKeyPress(&d, k);
    EXPECT_TRUE(d.Visible());
    d.OKbtnClick(d.OKbtn);
  }, [&](test::TestUi& ui) {
    ui.Form("TSchedEdit", [&](platform::TForm& f) {
      ++shown;
      static_cast<TSchedEdit&>(f).CancelBtn->Click();
    });
  });
  EXPECT_EQ(shown, 1);
  FreeSchedEdit();
}

TEST_F(DayScreenTest, MarksAreWrittenUnderTheLocksAndFollowTheOwnerRule) {
  // Highlight and completed toggle their bits in the file.
  EXPECT_TRUE(ToggleDayItemFlag(test::kMeeting, 0));
  // The second argument is a bit position: 0 toggles value 1 and 1 toggles value 2. Setting both
  // gives 3, and toggling position 0 again leaves 2.
  EXPECT_TRUE(ToggleDayItemFlag(test::kMeeting, 1));
  EXPECT_EQ(Sched()[test::kMeeting - 1].second.ItemFlags, 3);
  EXPECT_TRUE(ToggleDayItemFlag(test::kMeeting, 0));
  EXPECT_EQ(Sched()[test::kMeeting - 1].second.ItemFlags, 2);
  // Two locks are looked at, the one on the schedule and the one on the single event. Both must be
  // released after the marks are written, or later edits of that event would be kept out.
  EXPECT_EQ(LockHeldCount("SCHED"), 0);
  EXPECT_EQ(LockHeldCount(EditorLockName(Paths.SchedPath.view(), test::kMeeting)), 0);
  {
    // A recurring event is not marked.
    test::MessageBoxes boxes;
    boxes.Answer(3);
    // A refused mark returns false and explains itself in one message box.
    EXPECT_FALSE(ToggleDayItemFlag(test::kPlants, 1));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0], GetText(1690));
  }
  {
    // A locked event of another owner is not marked.
    State.CurrentUserInitials = "CD";
    TEventRecord rec = Sched()[test::kTrip - 1].second;
    rec.Locked = 1;
    ASSERT_TRUE(WriteCalRecordFrom(Paths.SchedPath.view(), test::kTrip, rec, "T").ok());
    test::MessageBoxes boxes;
    boxes.Answer(1);
    EXPECT_FALSE(ToggleDayItemFlag(test::kTrip, 1));
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(Sched()[test::kTrip - 1].second.ItemFlags, 0);
  }
}

TEST_F(DayScreenTest, CutAndPasteAppendCopiesOnTheShownDay) {
  // A plan's item is left out of a cut.
  TEventRecord trip = Sched()[test::kTrip - 1].second;
  // An event counts as a plan's item through its PlanName, so naming a plan is enough to keep the
  // trip out of the cut although it is selected with the others.
  trip.PlanName = "MOVE";
  ASSERT_TRUE(WriteCalRecordFrom(Paths.SchedPath.view(), test::kTrip, trip, "T").ok());
  Run(13, [&](TDayScreen& d) {
    for (int32_t r : {test::kTrip, test::kMeeting, test::kLunch}) d.EditList->SetSelected(LineOf(d, r), true);
    d.DayEditCutClick(nullptr);
    d.OKbtnClick(d.OKbtn);
  });
  EXPECT_EQ(Records.EventClipboard.Day, today_);
  // The clipboard holds record numbers, not copies of the events, and a 0 follows the last one.
  // Cut events are marked deleted in place, so the paste can still read them by number.
  EXPECT_EQ(Records.EventClipboard.RecNums[0], test::kMeeting);
  EXPECT_EQ(Records.EventClipboard.RecNums[1], test::kLunch);
  EXPECT_EQ(Records.EventClipboard.RecNums[2], 0);
  auto recs = Sched();
  EXPECT_EQ(recs[test::kMeeting - 1].second.Deleted, 1);
  EXPECT_EQ(recs[test::kLunch - 1].second.Deleted, 1);
  EXPECT_EQ(recs[test::kTrip - 1].second.Deleted, 0);

  // Pasted three days on by CD: two new records, the same length, CD's own.
  State.CurrentUserInitials = "CD";
  // The paste goes to the day shown, so the screen is opened three days on. Shift+Insert pastes,
  // whereas Insert alone asks for a new event.
  State.SelectedDay = today_ + 3;
  Run(13, [&](TDayScreen& d) {
    uint16_t k = platform::VK_INSERT;
    d.FormKeyDown(&d, k, platform::TShiftState{platform::ssShift});
    d.OKbtnClick(d.OKbtn);
  });
  recs = Sched();
  // Seven records and two copies make nine. The check is an ASSERT because indexes 7 and 8 are
  // read next.
  ASSERT_EQ(recs.size(), 9u);
  for (size_t i : {size_t(7), size_t(8)}) {
    const TEventRecord& c = recs[i].second;
    EXPECT_EQ(c.BeginDate, today_ + 3);
    EXPECT_EQ(c.EndDate, today_ + 3);
    EXPECT_EQ(c.Deleted, 0);
    // The copies belong to the user who pastes, CD, and not to the owner of the events that were
    // cut.
    EXPECT_EQ(c.Owner.str(), "CD");
  }
  EXPECT_EQ(recs[7].second.Description[0].str(), "Board meeting");
  EXPECT_EQ(recs[8].second.Description[0].str(), "Lunch");
  EXPECT_TRUE(test::CalSetDisagreements(Paths.SchedPath.str()).empty());

  // A view-only user neither cuts nor pastes.
  Switches.ReadOnlyUser = true;
  // The clipboard is emptied first, so that a Day still at 0 after the run shows that the cut did
  // not happen.
  Records.EventClipboard = TEventClipboard{};
  Run(13, [&](TDayScreen& d) {
    d.EditList->SetSelected(LineOf(d, test::kPlants), true);
    d.DayEditCutClick(nullptr);
    d.DayEditPasteClick(nullptr);
    d.OKbtnClick(d.OKbtn);
  });
  EXPECT_EQ(Records.EventClipboard.Day, 0);
  EXPECT_EQ(Sched().size(), 9u);
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

TEST_F(DayScreenTest, DragOnTheTimeBarMakesAnEventForTheRange) {
  // The first hour tick is 5 pixels in, 26 pixels to the hour.
  auto x = [](int hour) { return 5 + 26 * hour; };
  int shownBegin = -1, shownEnd = -1;
  char shownKey = 0;
  Run(13, [&](TDayScreen& d) {
    // Press, move and release are sent in the order of a real drag. The range is shown after the
    // move to 10 and hidden again on release, and the final range follows the last position, 11.
    d.DayScreenInfoMouseDown(&d, platform::mbLeft, {}, x(9), 70);
    d.DayScreenInfoMouseMove(&d, platform::TShiftState{platform::ssLeft}, x(10), 70);
    EXPECT_TRUE(d.BeginEndTime->Visible());
    EXPECT_EQ(d.BeginEndTime->Text(), "9:00A-10:00A");
    d.DayScreenInfoMouseMove(&d, platform::TShiftState{platform::ssLeft}, x(11), 70);
    d.DayScreenInfoMouseUp(&d, platform::mbLeft, {}, x(11), 70);
    EXPECT_FALSE(d.BeginEndTime->Visible());
    d.OKbtnClick(d.OKbtn);
  }, [&](test::TestUi& ui) {
    ui.Form("TSchedEdit", [&](platform::TForm& f) {
      // The times are read while the editor is open, where the shared event record holds the new
      // item. They are numbers in the form hhmm: 900 for 9:00 and 1100 for 11:00.
      shownBegin = Records.EventRec.BeginTime;
      shownEnd = Records.EventRec.EndTime;
      shownKey = static_cast<TSchedEdit&>(f).CommandKey();
      f.SetModalResult(platform::mrCancel);
    });
  });
  EXPECT_EQ(shownKey, First(261));
  EXPECT_EQ(shownBegin, 900);
  EXPECT_EQ(shownEnd, 1100);
  // The preset time is given up once the editor has had it, so a later new event does not begin at
  // 9:00.
  EXPECT_EQ(Pointer.PresetBeginTime, 0);
  FreeSchedEdit();
}

// A press on the time bar that makes no item leaves its time with the
// screen: closed with Escape, it gave the next new item of another opener
// (the main window's make command) its begin time.
TEST_F(DayScreenTest, APressOnTheTimeBarLeavesNoTimeForTheNextNewItem) {
  auto x = [](int hour) { return 5 + 26 * hour; };
  Run(13, [&](TDayScreen& d) {
    // A press without a release: the begin time has been noted, but no drag is completed before
    // Escape closes the screen.
    d.DayScreenInfoMouseDown(&d, platform::mbLeft, {}, x(9), 70);
    uint16_t k = platform::VK_ESCAPE;
    d.FormKeyDown(&d, k, {});
  });
  EXPECT_EQ(Pointer.PresetBeginTime, 0);
  EXPECT_EQ(Pointer.PresetEndTime, 0);
}

TEST_F(DayScreenTest, KeysMoveTheDateSortAndNarrowTheView) {
  struct Case {
    const char* what;
    // The letter is a mark of this table and not a command key; the loop turns 'Z' into the
    // ZipMode flag with key 0 and 'V' into key 13.
    char mode;  // 'V' day view, 'Z' zip
    uint16_t key;
    platform::TShiftState shift;
    int32_t dayShift;
    int sort;
  } cases[] = {
      {"right", 'V', platform::VK_RIGHT, {}, 1, 0},
      {"left", 'V', platform::VK_LEFT, {}, -1, 0},
      {"ctrl+down a week", 'V', platform::VK_DOWN, {platform::ssCtrl}, 7, 0},
      {"page up a month", 'V', platform::VK_PRIOR, {}, -28, 0},  // 10 Feb 2005
      {"home: today", 'V', platform::VK_HOME, {}, 0, 0},
      {"ctrl+F3 sorts by project", 'V', platform::VK_F3, {platform::ssCtrl}, 0, 2},
      {"zip: right on today does nothing", 'Z', platform::VK_RIGHT, {}, 0, 0},
      {"zip: page down in this month does nothing", 'Z', platform::VK_NEXT, {}, 0, 0},
      {"zip: left", 'Z', platform::VK_LEFT, {}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    links_ = TDayScreenRequest{};
    DayScreenKeep = TDayScreenKeep{};
    links_.PrevSelectedDay = today_;
    links_.ZipMode = c.mode == 'Z';
    State.SelectedDay = today_;
    // The shown day is noted before the screen closes, because closing puts the day back to today_
    // and would hide the move. The sort kind is read after closing, since the kept state holds it
    // beyond the window.
    int32_t shown = 0;
    Run(c.mode == 'Z' ? 0 : 13, [&](TDayScreen& d) {
      uint16_t k = c.key;
      d.FormKeyDown(&d, k, c.shift);
      shown = State.SelectedDay;
      d.OKbtnClick(d.CancelBtn->Visible() ? static_cast<platform::TObject*>(d.CancelBtn) : d.OKbtn);
    });
    EXPECT_EQ(shown, today_ + c.dayShift);
    EXPECT_EQ(DayScreenKeep.SortKind, c.sort);
  }

  // A digit narrows the day view to that employee slot (2 = CD): events for
  // CD or for everybody stay.
  std::vector<int32_t> listed;
  links_ = TDayScreenRequest{};
  Run(13, [&](TDayScreen& d) {
    char k = '2';
    d.FormKeyPress(&d, k);
    // The record numbers are copied out while the list is there; the checks on them follow once
    // the window has closed.
    for (int i = 0; i < d.EditList->Count(); ++i) listed.push_back(d.Line(i).RecNum);
    d.OKbtnClick(d.OKbtn);
  });
  EXPECT_EQ(State.ViewEmployeeIndex, 2);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), test::kMeeting), 0);
  EXPECT_GT(std::count(listed.begin(), listed.end(), test::kLunch), 0);
  EXPECT_GT(std::count(listed.begin(), listed.end(), test::kTrip), 0);
}

TEST_F(DayScreenTest, AClickInAPickingModeShowsTheEventsDetail) {
  Run(First(262), [&](TDayScreen& d) {
    const int i = LineOf(d, test::kMeeting);
    const platform::TRect r = d.EditList->ItemRect(i);
    // A press at x = 200 lands in the column numbered 5 and brings up the detail box. Moving the
    // mouse 40 pixels below the top of the line leaves it, which hides the box again.
    d.EditListMouseDown(d.EditList, platform::mbLeft, {}, 200, r.Top + 2);
    EXPECT_TRUE(d.EventDetailBox->Visible());
    const std::string text = d.eventDetail->Lines()->Text();
    EXPECT_NE(text.find("Room 4"), std::string::npos) << text;
    EXPECT_TRUE(d.OKbtn->Enabled());
    EXPECT_TRUE(d.SaveFormImage(test::TestImagePath("day-screen-edit-detail.png").string()));
    d.EditListMouseMove(d.EditList, {}, 200, r.Top + 40);
    EXPECT_FALSE(d.EventDetailBox->Visible());
    d.OKbtnClick(d.CancelBtn);
  });
  // The editor that follows a pick puts the caret in the column clicked.
  EXPECT_EQ(last_.ClickedField, 5);
  EXPECT_EQ(Pointer.ClickedField, 0);
}

TEST_F(DayScreenTest, TheTimerKeepsTheWidthAndStoresTheHeight) {
  ASSERT_TRUE(WritePersonalConfig());
  int width = 0;
  Run(13, [&](TDayScreen& d) {
    width = d.Width();
    // The window is made both wider and taller. The timer handler, called directly instead of
    // waiting for the timer, must undo the first and accept the second.
    d.SetBounds(30, 40, width + 100, d.Height() + 60);
    const int height = d.Height();
    d.Timer1Timer(d.Timer1);
    EXPECT_EQ(d.Width(), width);
    EXPECT_EQ(d.Height(), height);
    d.OKbtnClick(d.OKbtn);
  });
  EXPECT_NE(PersonalConfig.DayScreenWindow[0], 0);
  // The value is set aside before the configuration is read again, so the comparison shows that it
  // comes from the file and not from what was left in memory.
  const int16_t stored = PersonalConfig.DayScreenWindow[0];
  ASSERT_TRUE(ReadPersonalConfig());
  EXPECT_EQ(PersonalConfig.DayScreenWindow[0], stored) << "written to the user's configuration";
}

TEST_F(DayScreenTest, ThePopUpMenuMarksTheRightClickedEvent) {
  // Turning on sun times puts a line without a record at the top of the list, which is the line
  // needed to show that the menu is withheld there.
  PersonalConfig.SunTimes = 1;
  Run(13, [&](TDayScreen& d) {
    // The sun-time line has no event: no pop-up menu.
    ASSERT_EQ(d.Line(0).RecNum, 0);
    const platform::TRect sun = d.EditList->ItemRect(0);
    d.EditListMouseDown(d.EditList, platform::mbRight, {}, 100, sun.Top + 2);
    EXPECT_EQ(d.EditList->PopupMenu(), nullptr);
    const platform::TRect r = d.EditList->ItemRect(LineOf(d, test::kMeeting));
    // The right press chooses the event and attaches the menu, and the pop-up handler then
    // prepares its captions. The click on the item comes last, as it acts on the event chosen by
    // the press.
    d.EditListMouseDown(d.EditList, platform::mbRight, {}, 100, r.Top + 2);
    EXPECT_EQ(d.EditList->PopupMenu(), d.PopMenu);
    d.PopMenuPopup(d.PopMenu);
    EXPECT_EQ(d.popMenuCompleted->Caption(), GetText(1689));
    EXPECT_TRUE(d.PopMenuZip->Visible());
    d.popMenuCompleted->Click();
    EXPECT_EQ(d.Line(LineOf(d, test::kMeeting)).Flags & 2, 2) << "drawn struck out";
    // The line is drawn struck out.
    platform::TCanvas* c = d.EditList->Canvas();
    c->SetRecording(true);
    const int meeting = LineOf(d, test::kMeeting);
    // The line is drawn with no state flags into a recording canvas, so the strike-out can be read
    // from the font style of the text with the event's name.
    d.EditListDrawItem(d.EditList, meeting, d.EditList->ItemRect(meeting), {});
    c->SetRecording(false);
    bool struck = false;
    for (const platform::TDrawRecord& rec : c->Records())
      if (rec.Op == platform::TDrawOp::TextOut && rec.Text.find("Board meeting") != std::string::npos)
        struck = rec.FontStyle.Contains(platform::fsStrikeOut);
    c->ClearRecords();
    EXPECT_TRUE(struck);
    EXPECT_TRUE(d.SaveFormImage(test::TestImagePath("day-screen-view-marked.png").string()));
    d.OKbtnClick(d.OKbtn);
  });
  EXPECT_EQ(Sched()[test::kMeeting - 1].second.ItemFlags, 2);
  // The counter started at 0 in SetUp, so the single mark is reported as one change.
  EXPECT_EQ(DataChanged, 1);
}

TEST_F(DayScreenTest, TheDeleteKeyTogglesTheDeletionTagOfTheSelectedLines) {
  std::deque<int> answers;
  std::vector<std::string> shown;
  // The answer queue is empty, so a message box that appears is closed with its default button.
  test::AnswerMessageBoxes(answers, shown, test::Unanswered::kDefaultButton);
  const auto before = Sched();
  Run(First(272), [&](TDayScreen& d) {
    d.EditList->SetSelected(LineOf(d, test::kOld), true);
    d.EditList->SetSelected(LineOf(d, test::kMeeting), true);
    uint16_t k = platform::VK_DELETE;
    d.FormKeyDown(&d, k, {});
    // Cancel closes the screen without a pick but does not undo the tags, which were written when
    // the key was pressed.
    d.OKbtnClick(d.CancelBtn);
  });
  // The handler works with the local `answers` and `shown`, so it is removed before they go out of
  // scope.
  DialogHandler = nullptr;
  const auto recs = Sched();
  // One key press works on both lines separately: the meeting gains the tag, while the old event
  // loses the one it had.
  EXPECT_EQ(recs[test::kMeeting - 1].second.Deleted, 1);
  EXPECT_EQ(recs[test::kOld - 1].second.Deleted, 0);
  EXPECT_EQ(last_.SelectedRecNum, -1);
  // The tag leaves the descriptions as they were (no "done by" line).
  for (int r : {test::kMeeting, test::kOld})
    for (size_t i = 0; i < recs[size_t(r - 1)].second.Description.size(); ++i)
      EXPECT_EQ(recs[size_t(r - 1)].second.Description[i].str(), before[size_t(r - 1)].second.Description[i].str())
          << r << " line " << i;
}

TEST_F(DayScreenTest, PickButtonFollowsTheKeysAndTheWeekScreenOpensTheDayView) {
  Run(First(262), [&](TDayScreen& d) {
    EXPECT_FALSE(d.OKbtn->Enabled());
    uint16_t k = platform::VK_DOWN;
    d.FormKeyDown(&d, k, {});
    EXPECT_TRUE(d.OKbtn->Enabled()) << "Down picks a line";
    // Moving to another day replaces the list, and a pick made on the day before must not remain
    // open to OK.
    k = platform::VK_RIGHT;
    d.FormKeyDown(&d, k, {});
    EXPECT_FALSE(d.OKbtn->Enabled()) << "another key takes the pick back";
    d.OKbtnClick(d.CancelBtn);
  });
  links_ = TDayScreenRequest{};
  // Opened from the week screen, the day view keeps its caption, but OK gets another caption in
  // blue and the new-event button is shown at a set place.
  links_.WeekScreenOpen = true;
  State.SelectedDay = today_;
  Run(13, [&](TDayScreen& d) {
    EXPECT_EQ(d.Caption(), GetText(242));
    EXPECT_EQ(d.OKbtn->Caption(), GetText(1920));
    EXPECT_EQ(d.OKbtn->Font()->Color(), platform::clBlue);
    EXPECT_EQ(d.NewBtn->Left(), 60);
    EXPECT_EQ(d.NewBtn->Top(), 4);
    EXPECT_TRUE(d.NewBtn->Visible());
    d.OKbtnClick(d.OKbtn);
  });
}

TEST_F(DayScreenTest, ADoubleClickInTheDayViewOpensTheEditorOnTheLine) {
  struct Seen {
    int32_t rec = 0;
    char key = 0;
    std::string subject;
  };
  std::vector<Seen> seen;
  test::MessageBoxes boxes;
  // Two double-clicks lead to one question, since the meeting does not recur and opens directly.
  boxes.Answer(1);  // the recurring event: this day's occurrence
  Run(13, [&](TDayScreen& d) {
    Pick(d, test::kMeeting);
    d.EditListDblClick(d.EditList);
    Pick(d, test::kPlants);
    d.EditListDblClick(d.EditList);
    EXPECT_TRUE(d.Visible()) << "the day view stays open";
    d.OKbtnClick(d.OKbtn);
  }, [&](test::TestUi& ui) {
    for (int i = 0; i < 2; ++i)
      ui.Form("TSchedEdit", [&](platform::TForm& f) {
        // The values are taken while the editor is open, because they live in shared globals that
        // the second opening overwrites.
        seen.push_back({WriterState.SelectedRecNum, static_cast<TSchedEdit&>(f).CommandKey(), Records.EventRec.Description[0].str()});
        f.SetModalResult(platform::mrCancel);
      });
  });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].rec, test::kMeeting);
  // The plain event opens with the second letter of text 56, while the single occurrence of the
  // series opens with the edit letter.
  EXPECT_EQ(seen[0].key, Second(56));
  EXPECT_EQ(seen[0].subject, "Board meeting");
  EXPECT_EQ(seen[1].rec, test::kPlants);
  EXPECT_EQ(seen[1].key, First(262));  // a one-time copy of the occurrence
  EXPECT_EQ(seen[1].subject, "Water plants");
  EXPECT_EQ(last_.SelectedRecNum, -1);
  FreeSchedEdit();
}

TEST_F(DayScreenTest, TheKeyboardOpensTheLineItSelects) {
  // The list opens with nothing selected: Down selects the line the list
  // stands on and Enter opens it in the editor; the next Down moves on.
  int32_t opened = -1;
  int32_t first = 0;
  Run(13, [&](TDayScreen& d) {
    // Moving on can be shown only if there is a second line to move to.
    ASSERT_GT(d.EditList->Count(), 1);
    EXPECT_EQ(d.EditList->SelCount(), 0);
    platform::SimulateKey(d.EditList, platform::VK_DOWN);
    ASSERT_EQ(d.EditList->SelCount(), 1);
    const int line = d.EditList->ItemIndex();
    EXPECT_TRUE(d.EditList->Selected(line));
    first = d.Line(line).RecNum;
    platform::SimulateKey(d.EditList, platform::VK_RETURN);
    EXPECT_TRUE(d.Visible()) << "the day view stays open after the editor";
    // The editor had the focus, so it is given back to the list before more keys are sent. After
    // them one line is selected, and it must not be the first one.
    d.EditList->SetFocus();
    platform::SimulateKey(d.EditList, platform::VK_DOWN);
    platform::SimulateKey(d.EditList, platform::VK_DOWN);
    ASSERT_EQ(d.EditList->SelCount(), 1) << "the next Down moves on";
    EXPECT_NE(d.Line(d.EditList->ItemIndex()).RecNum, first);
    d.OKbtnClick(d.OKbtn);
  }, [&](test::TestUi& ui) {
    ui.Form("TSchedEdit", [&](platform::TForm& f) {
      opened = WriterState.SelectedRecNum;
      f.SetModalResult(platform::mrCancel);
    });
  });
  EXPECT_GT(first, 0);
  EXPECT_EQ(opened, first);
  FreeSchedEdit();
}

TEST_F(DayScreenTest, ATypedRecordNumberIsPickedWhenTheFileHasIt) {
  struct Case {
    const char* typed;
    // The schedule holds seven records, so 7 is accepted and 8 is not. Text that is no number, an
    // empty box and 0 give no pick either; as 8 follows 7, the case also shows that a refused
    // entry clears the earlier pick.
    int32_t recNum;
  } cases[] = {{"3", 3}, {"7", 7}, {"8", 0}, {"0", 0}, {"x1", 0}, {"", 0}};
  Run(First(262), [&](TDayScreen& d) {
    EXPECT_TRUE(d.DayEditRcrdNum->Visible());
    d.DayEditRcrdNum->Click();
    EXPECT_TRUE(d.RcrdNumEntry->Visible());
    for (const Case& c : cases) {
      d.RcrdNumEntry->SetText(c.typed);
      // The number is looked up when the entry box is left, so the exit handler has to be called
      // after the text is set.
      d.RcrdNumEntryExit(d.RcrdNumEntry);
      EXPECT_EQ(d.Picked(), c.recNum) << c.typed;
    }
    // The trip by its number: OK closes with it.
    d.RcrdNumEntry->SetText("3");
    d.RcrdNumEntryExit(d.RcrdNumEntry);
    // No line is selected in the list: the typed number alone is enough for OK to close with the
    // trip.
    d.OKbtnClick(d.OKbtn);
  });
  EXPECT_EQ(last_.SelectedRecNum, test::kTrip);
  EXPECT_EQ(last_.CommandKey, First(262));
}

}  // namespace
}  // namespace calvenor
