// The board entry form driven as a user works it: messages composed, read
// by each recipient, replied to, forwarded and deleted; employees signed out
// to a place with a return time and back in; the files read back after each
// step.

#include "office/boardentryform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/eventtypes.h"
#include "events/notices.h"
#include "events/schdedit.h"
#include "platform/clipboard.h"
#include "platform/printer.h"
#include "tests/support/faultsweep.h"
#include "tests/office/boardtest.h"
#include "tests/support/filebytes.h"
#include "tests/support/lockwaits.h"
#include "tests/support/messageboxes.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using platform::TForm;

// Drives the real form through Run and judges the outcome by the files it leaves: Read and Entry
// for records and index, Body for the text file, Signal for the alarm file, Log for the in/out
// log. The form takes its mode, user and options from process-wide variables, so SetUp puts them
// to known values before a test changes them. Initials map to slots: AB 1, CD 2, EF 3, GH 4, IJ 5,
// and AB is signed in at the start.
class BoardEntryFormTest : public test::BoardTest {
 protected:
  // The base set-up has to come first: the data directory and the paths used below are not made
  // here. A test that needs another mode or switch sets it after this has run.
  void SetUp() override {
    BoardTest::SetUp();
    MainConfig.InOutLog = 1;
    MainConfig.AutoArchive = 1;
    PersonalConfig = TPersonalConfig{};
    PersonalConfig.DailyDetailColor = 14678781;  // the body's panel colour
    Switches = TSwitchFlags{};
    BoardSession = TBoardSession{};
    BoardMode = 0;
    test::WriteFile(fs::path(Paths.MainConfigPath.str()), "config");  // the data directory is reachable
    const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    // The abbreviations are cut from the full names, three letters each, so "September" gives
    // "Sep".
    for (size_t m = 0; m < 12; ++m) {
      Tables.MonthNames[m] = months[m];
      Tables.MonthAbbrevs[m] = std::string(months[m]).substr(0, 3);
    }
    msg_ = BoardFiles(TBoardKind::kMessages);
    loc_ = BoardFiles(TBoardKind::kInOut);
  }
  // Clears what a test may leave behind for the next one: a reply or forward still pending in
  // BoardSession, a switch, or the in/out mode that the derived fixture sets. The base tears down
  // last.
  void TearDown() override {
    BoardMode = 0;
    BoardSession = TBoardSession{};
    Switches = TSwitchFlags{};
    BoardTest::TearDown();
  }
  // The commands are the first letters of texts 261 (new) and 262 (open), so the tests follow the
  // text table instead of fixing letters of their own.
  static char NewKey() { return GetText(261)[0]; }
  static char OpenKey() { return GetText(262)[0]; }
  // Opens the form for `key` and entry n and works it with `work`.
  void Run(char key, int32_t n, const std::function<void(TOutmarkBrd&)>& work) {
    // The handler has to be registered before ShowBoardEntryForm, which runs it while the form is
    // up; checks on files follow once the call returns. The cast is unchecked and rests on the
    // class name given here. The work should end with a button, menu command or key that closes
    // the form.
    test::TestUi ui;
    ui.Form("TOutmarkBrd", [&](TForm& f) { work(static_cast<TOutmarkBrd&>(f)); });
    ShowBoardEntryForm(key, n);
  }
  // For a message the form's fields change their meaning: EmpIn holds the recipients, ReturnTime
  // the subject and Location the body. The 0 passed to Run is not the number the message gets;
  // that is found at save, so a second message lands in record 1.
  void Compose(const std::string& to, const std::string& subject, const std::string& body) {
    Run(NewKey(), 0, [&](TOutmarkBrd& o) {
      o.EmpIn->SetText(to);
      o.ReturnTime->SetText(subject);
      o.Location->Lines()->SetText(body);
      o.OKbtn->Click();
    });
  }
  // Returns the content of TIMER.<initials>, the file through which a station is alerted. An empty
  // result also stands for a file that does not exist, so comparing with "" checks that nobody was
  // alerted.
  std::string Signal(const char* initials) {
    const fs::path p = data_.path() / ("TIMER." + std::string(initials));
    return fs::exists(p) ? test::ReadFile(p) : std::string();
  }
  std::string Body(int32_t n, int which) {
    std::vector<std::string> lines;
    if (!ReadBoardText(n, which, lines)) return "<none>";
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
  }
  // The log is kept per employee signed in or out, not per user who entered it, so the initials
  // here are those of the entry's employee.
  std::string Log(const char* initials) {
    const fs::path p = data_.path() / ("INOUT" + std::string(initials) + ".DAF");
    return fs::exists(p) ? test::ReadFile(p) : std::string();
  }
  // The file sets of the message board and the in/out board, for the tests that write records
  // behind the form's back or count them.
  TBoardFiles msg_, loc_;
};

// One message followed through its life at four stations, with SignInAs changing the user. The
// steps build on each other: record 0 is the original, 1 the reply and 2 the forwarded copy, so a
// step put in between would shift the later numbers.
TEST_F(BoardEntryFormTest, AMessageComposedReadByEachRecipientRepliedForwardedAndDeletedBySender) {
  // A press on a line left a number behind: the sender is still the user.
  BoardSession.DragRecNum = 3;
  // Typed in lower case with a blank after the comma; the record is expected to hold the initials
  // in capitals, without the blank.
  Compose("cd, ef", "Budget", "Numbers due Friday\r\nThanks");
  TBoardRecord m = Read(TBoardKind::kMessages, 0);
  EXPECT_EQ(m.Initials.str(), "AB");
  EXPECT_EQ(m.EnteredBy.str(), "AB");
  EXPECT_EQ(m.Text.str(), "Budget");
  // Recipients counts employees from 0 while ReadStatus further down counts them from 1: CD is
  // Recipients[1] but ReadStatus[2]. Place 0 belongs to AB, who is not addressed, and holds "nul";
  // the reply below puts "AB" there.
  EXPECT_EQ(m.Recipients[0].str(), "nul");
  EXPECT_EQ(m.Recipients[1].str(), "CD");
  EXPECT_EQ(m.Recipients[2].str(), "EF");
  EXPECT_EQ(m.Day, State.Today);
  // Times are stored as hour times 100 plus minutes, so 1405 is 2:05 PM on the test clock.
  EXPECT_EQ(m.Time, 1405);
  EXPECT_EQ(Body(0, 0), "Numbers due Friday\nThanks\n");
  // Recipients get the letter M in their alarm file; the sender and an employee who is not
  // addressed get nothing.
  EXPECT_NE(Signal("CD").find('M'), std::string::npos);
  EXPECT_NE(Signal("EF").find('M'), std::string::npos);
  EXPECT_EQ(Signal("GH"), "");
  EXPECT_EQ(Signal("AB"), "");

  // CD reads it: the form is read-only, Cancel in OK's place; meanwhile EF
  // marks it read at his station. CD's Cancel stores only his own mark.
  SignInAs("CD");
  // The clock moves on from 14:05, so that a first-read time of 1520 can come only from CD's
  // reading and not from the composing.
  platform::SetTestClock({2005, 3, 10, 15, 20, 0, 0});
  Run(OpenKey(), 0, [&](TOutmarkBrd& o) {
    EXPECT_FALSE(o.OKbtn->Visible());
    EXPECT_TRUE(o.CancelBtn->Visible());
    EXPECT_EQ(o.CancelBtn->Left(), 538);
    EXPECT_FALSE(o.EmpIn->Enabled());
    EXPECT_TRUE(o.Location->ReadOnly());
    EXPECT_TRUE(o.ReadBtn->Checked());
    EXPECT_EQ(o.EmpIn->Text(), "CD,EF");
    EXPECT_TRUE(o.SaveFormImage(test::TestImagePath("board-entry-message-read.png").string()));
    // The record changes under the open form. If closing wrote back the copy loaded at opening,
    // ReadStatus[3] would return to 0, so the form has to merge its own mark into the record as it
    // stands then.
    TBoardRecord there = Read(TBoardKind::kMessages, 0);
    there.ReadStatus[3] = 1;
    ASSERT_TRUE(WriteBoardRecord(msg_, 0, there, -1, "T"));
    // Setting the text from code gets past the read-only state of the field, so this tests the
    // closing itself: it must not save the body even when the field differs.
    o.Location->Lines()->SetText("tampered");
    o.CancelBtn->Click();
  });
  m = Read(TBoardKind::kMessages, 0);
  EXPECT_EQ(m.ReadStatus[2], 1);
  EXPECT_EQ(m.ReadStatus[3], 1) << "the other reader's mark stays";
  EXPECT_EQ(m.FirstReadTime, 1520);
  EXPECT_EQ(m.FirstReadDay, State.Today);
  EXPECT_EQ(m.Text.str(), "Budget");
  EXPECT_EQ(Body(0, 0), "Numbers due Friday\nThanks\n") << "a reader never writes the body";

  // EF replies without selecting: the reply starts empty and the clipboard
  // is left alone.
  SignInAs("EF");
  platform::SetClipboardText("keep me");
  Run(OpenKey(), 0, [&](TOutmarkBrd& o) {
    EXPECT_TRUE(o.MenuRply->Visible());
    o.MenuRply->Click();
  });
  // The reply travels in BoardSession from the closed form to the next new entry. The assertion
  // stops the test here, because without the mode the next form would be a plain new message and
  // its checks would mislead.
  ASSERT_TRUE(BoardSession.ReplyMode);
  EXPECT_EQ(BoardSession.ReplySubject, "Budget {1}");
  Run(NewKey(), 0, [&](TOutmarkBrd& o) {
    EXPECT_EQ(o.Caption(), GetText(1434));
    EXPECT_EQ(o.EmpIn->Text(), "AB");
    EXPECT_EQ(o.EmpOut->Text(), "EF");
    EXPECT_EQ(o.ReturnTime->Text(), "Budget {1}");
    EXPECT_EQ(o.Location->Lines()->Count(), 0);
    o.Location->Lines()->SetText("Fine by me");
    o.OKbtn->Click();
  });
  // The save has to end the mode; otherwise the next new message would open as a reply again.
  EXPECT_FALSE(BoardSession.ReplyMode);
  EXPECT_EQ(platform::ClipboardText(), "keep me");
  m = Read(TBoardKind::kMessages, 1);
  EXPECT_EQ(m.Initials.str(), "EF");
  EXPECT_EQ(m.Text.str(), "Budget {1}");
  EXPECT_EQ(m.Recipients[0].str(), "AB");
  EXPECT_NE(Signal("AB").find('M'), std::string::npos);

  // CD forwards the whole message to GH.
  SignInAs("CD");
  Run(OpenKey(), 0, [&](TOutmarkBrd& o) { o.menuFwd->Click(); });
  ASSERT_TRUE(BoardSession.ForwardMode);
  Run(NewKey(), 0, [&](TOutmarkBrd& o) {
    EXPECT_EQ(o.Caption(), GetText(1435));
    EXPECT_EQ(o.EmpIn->Text(), "");
    // Unlike a reply, a forwarded message keeps its subject as it is and leaves the recipients for
    // the user to fill in.
    EXPECT_EQ(o.ReturnTime->Text(), "Budget");
    o.EmpIn->SetText("GH");
    o.OKbtn->Click();
  });
  m = Read(TBoardKind::kMessages, 2);
  EXPECT_EQ(m.Initials.str(), "CD");
  EXPECT_EQ(m.Recipients[3].str(), "GH");
  // The new body is built from the old one: the sender's full name, then the original text between
  // << and >>. It has to be made when forwarding, since the original's body is removed later in
  // this test.
  const std::string fwd = Body(2, 0);
  EXPECT_NE(fwd.find("Anna Berg"), std::string::npos) << fwd;
  EXPECT_NE(fwd.find("<<\nNumbers due Friday\nThanks\n>>"), std::string::npos) << fwd;
  EXPECT_NE(Signal("GH").find('M'), std::string::npos);

  // AB deletes his message: marked deleted, archived, its body removed;
  // GH's mark made while AB's form was open stays.
  SignInAs("AB");
  Run(OpenKey(), 0, [&](TOutmarkBrd& o) {
    EXPECT_TRUE(o.OKbtn->Visible());
    EXPECT_TRUE(o.DeleteBtn->Visible());
    EXPECT_FALSE(o.ReadBtn->Visible());
    EXPECT_TRUE(o.label2->Visible()) << "the first-read line";
    // The same interleaving as with CD's form, now on the path where the sender deletes: marking
    // the message deleted must not undo a mark stored meanwhile.
    TBoardRecord there = Read(TBoardKind::kMessages, 0);
    there.ReadStatus[4] = 3;
    ASSERT_TRUE(WriteBoardRecord(msg_, 0, there, -1, "T"));
    o.DeleteBtn->SetChecked(true);
    o.OKbtn->Click();
  });
  m = Read(TBoardKind::kMessages, 0);
  EXPECT_EQ(m.ReadStatus[4], 3);
  EXPECT_EQ(m.ReadStatus[2], 1);
  // On the message board Status 1 means deleted, while on the in/out board the same value means
  // the employee is in. Bit 0 of the index entry's Flags follows it, so record and index are both
  // checked.
  EXPECT_EQ(m.Status, 1);
  EXPECT_EQ(m.ReturnDay, 0);
  EXPECT_EQ(Entry(TBoardKind::kMessages, 0).Flags & 1, 1);
  EXPECT_EQ(Body(0, 0), "<none>");
  // The archive numbers its records by itself, so the copy is looked up at its first number, 0.
  // The body moves along with it, from kind 0 to kind 2.
  EXPECT_EQ(Read(TBoardKind::kArchive, 0).Text.str(), "Budget");
  EXPECT_EQ(Body(0, 2), "Numbers due Friday\nThanks\n");
}

TEST_F(BoardEntryFormTest, AReaderHidesOnlyForHimselfAndTheArchiveIsNeverWritten) {
  Compose("CD", "Lunch", "At noon");
  SignInAs("CD");
  Run(OpenKey(), 0, [&](TOutmarkBrd& o) {
    o.DeleteBtn->SetChecked(true);
    o.CancelBtn->Click();
  });
  TBoardRecord m = Read(TBoardKind::kMessages, 0);
  // The mark is a sum: 1 for read, set by opening the message, and 2 for hidden, set by the box,
  // which makes 3. It is stored although the form was closed with Cancel, the only button a reader
  // has.
  EXPECT_EQ(m.ReadStatus[2], 3);
  EXPECT_EQ(m.Status, 0) << "the message stays for the others";
  // The archive view shows a message and writes nothing.
  SignInAs("AB");
  TBoardRecord a = m;
  ASSERT_TRUE(WriteBoardRecord(BoardFiles(TBoardKind::kArchive), 0, a, -1, "T"));
  // Taken after the copy has been put into the archive, so the comparison below covers just what
  // the form does. Comparing the whole file also catches a rewrite that changes a mark alone.
  const std::string before = test::ReadFile(fs::path(BoardFiles(TBoardKind::kArchive).Daf));
  // With this flag, opening entry 0 means record 0 of the archive and not of the message board.
  BoardSession.ArchiveView = true;
  Run(OpenKey(), 0, [&](TOutmarkBrd& o) {
    EXPECT_FALSE(o.DeleteBtn->Visible());
    EXPECT_TRUE(o.Location->ReadOnly());
    o.OKbtn->Click();
  });
  EXPECT_EQ(test::ReadFile(fs::path(BoardFiles(TBoardKind::kArchive).Daf)), before);
}

TEST_F(BoardEntryFormTest, RecipientsAreCheckedAndNobodyMeansEverybodyOnlyWhenAsked) {
  {
    test::MessageBoxes boxes;
    // One answer for each press of OK below, in that order: the two refusals are dismissed with 1,
    // and the question about sending to everybody gets 2, No.
    boxes.Answer(1).Answer(1).Answer(2);
    Run(NewKey(), 0, [&](TOutmarkBrd& o) {
      o.Location->Lines()->SetText("Hello");
      o.EmpIn->SetText("bob@example.com");  // an address: refused, never "everybody"
      o.OKbtn->Click();
      o.EmpIn->SetText("ZZ");
      o.OKbtn->Click();
      o.EmpIn->SetText("");
      o.OKbtn->Click();  // "send to everyone?" No: the form stays
      // mrNone means that the form is still open, so the user can correct the recipients. It then
      // has to be closed with Cancel, or the form would stay up.
      EXPECT_EQ(o.ModalResult(), platform::mrNone);
      o.CancelBtn->Click();
    });
    // Asserted before the texts are compared, since indexing a shorter list would be undefined
    // behaviour.
    ASSERT_EQ(boxes.Shown().size(), 3u);
    EXPECT_EQ(boxes.Shown()[0], GetText(2400));
    EXPECT_EQ(boxes.Shown()[1], GetText(215) + " ZZ.");
    EXPECT_EQ(boxes.Shown()[2], GetText(1428) + GetText(1429));
  }
  EXPECT_EQ(BoardRecordCount(msg_), 0) << "nothing written";
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    // The same empty recipients, now answered with Yes. A single answer is enough, because the
    // empty subject raises no question: the first line of the body replaces it.
    Compose("", "", "Office closed Monday");
  }
  const TBoardRecord m = Read(TBoardKind::kMessages, 0);
  EXPECT_EQ(m.Text.str(), "Office closed Monday") << "the first line stands for the missing subject";
  for (const char* who : {"CD", "EF", "GH", "IJ"}) EXPECT_NE(Signal(who).find('M'), std::string::npos) << who;
  EXPECT_EQ(Signal("AB"), "");
}

TEST_F(BoardEntryFormTest, ADeletedMessagesBodyIsErasedOnlyWhenItsNumberIsTakenAtSave) {
  TBoardRecord old;
  old.Initials = "CD";
  old.Status = 1;
  // Status 1 frees the number, so the next message takes 0 instead of adding record 1. The old
  // body is still on disk at that moment and must not show up under the new message.
  ASSERT_TRUE(WriteBoardRecord(msg_, 0, old, -1, "T"));
  ASSERT_TRUE(WriteBoardText(0, 0, {"old body"}));
  // Filling in a new message and cancelling it must leave the old body alone, which shows that the
  // number is not taken when the form opens.
  Run(NewKey(), 0, [&](TOutmarkBrd& o) {
    o.EmpIn->SetText("CD");
    o.CancelBtn->Click();
  });
  EXPECT_EQ(Body(0, 0), "old body\n");
  Compose("CD", "New", "new body");
  EXPECT_EQ(Read(TBoardKind::kMessages, 0).Text.str(), "New");
  EXPECT_EQ(Body(0, 0), "new body\n");
}

// The same form in its in/out mode. Entry numbers are employee slots here, ReturnDate and
// ReturnTime tell when the employee is back, and Location holds the place with an optional note
// below it. The tests start with everybody in.
class BoardEntryFormInOutTest : public BoardEntryFormTest {
 protected:
  // The mode is set after the parent's set-up, which would put it back to 0. The parent's TearDown
  // resets it.
  void SetUp() override {
    BoardEntryFormTest::SetUp();
    BoardMode = 1;
    FreshInOutBoard();
  }
  // Signs slot n out (as the user's own new entry when n is 0).
  void SignOut(int n, const std::string& date, const std::string& time, const std::string& where) {
    Run(n == 0 ? NewKey() : OpenKey(), n, [&](TOutmarkBrd& o) {
      // With an empty date the form keeps the one it opens with, which is today.
      if (!date.empty()) o.ReturnDate->SetText(date);
      o.ReturnTime->SetText(time);
      o.Location->Lines()->SetText(where);
      o.OKbtn->Click();
    });
  }
};

// Goes once round the cycle out, in, out again. The user's own slot is 1: a new entry is opened
// with 0 but saved there, and the later steps open slot 1 directly.
TEST_F(BoardEntryFormInOutTest, AnEmployeeSignedOutToAPlaceWithAReturnTimeAndBackIn) {
  Run(NewKey(), 0, [&](TOutmarkBrd& o) {
    EXPECT_EQ(o.Caption(), GetText(1399));
    EXPECT_FALSE(o.EmpInBox->Visible());
    EXPECT_TRUE(o.ReturnDateBox->Visible());
    EXPECT_FALSE(o.DeleteBtn->Visible());
    EXPECT_EQ(o.EmpOut->Text(), "AB");
    EXPECT_EQ(o.ReturnDate->Text(), FormatDate(State.Today, false, true));
    o.ReturnTime->SetText("4:30P");
    o.Location->Lines()->SetText("Dentist\r\nCall 555 123 4567");
    EXPECT_TRUE(o.SaveFormImage(test::TestImagePath("board-entry-sign-out.png").string()));
    o.OKbtn->Click();
  });
  TBoardRecord r = Read(TBoardKind::kInOut, 1);
  EXPECT_EQ(r.Initials.str(), "AB");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.ReturnTime, 1630);
  EXPECT_EQ(r.ReturnDay, State.Today);
  // The record keeps just the first line, the place, for the list; the whole note goes to the text
  // file checked below.
  EXPECT_EQ(r.Text.str(), "Dentist");
  EXPECT_EQ(r.Day, State.Today);
  // The index repeats the record's state: Flags 0 while the employee is out, 1 once he is back in.
  EXPECT_EQ(Entry(TBoardKind::kInOut, 1).Flags, 0);
  EXPECT_EQ(Body(1, 1), "Dentist\nCall 555 123 4567\n");
  // Text 1487 marks a sign-out in the log and 1486 a sign-in. The place follows, indented by four
  // blanks.
  EXPECT_NE(Log("AB").find(GetText(1487)), std::string::npos) << Log("AB");
  EXPECT_NE(Log("AB").find("    Dentist"), std::string::npos) << Log("AB");

  // Back in: the out entry opens with its fields and the sign-in box.
  Run(OpenKey(), 1, [&](TOutmarkBrd& o) {
    EXPECT_TRUE(o.DeleteBtn->Visible());
    EXPECT_EQ(o.ReturnTime->Text(), "4:30 PM");
    EXPECT_EQ(o.Location->Lines()->Strings(0), "Dentist");
    // In this mode the box that deletes a message signs the employee back in. It is hidden for
    // someone who is in already.
    o.DeleteBtn->SetChecked(true);
    o.OKbtn->Click();
  });
  r = Read(TBoardKind::kInOut, 1);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.ReturnDay, 0);
  EXPECT_EQ(Entry(TBoardKind::kInOut, 1).Flags, 1);
  EXPECT_NE(Log("AB").find(GetText(1486)), std::string::npos);

  // Opening an employee who is in starts an empty sign-out and drops the old note.
  Run(OpenKey(), 1, [&](TOutmarkBrd& o) {
    EXPECT_FALSE(o.DeleteBtn->Visible());
    EXPECT_EQ(o.Location->Lines()->Count(), 0);
    o.CancelBtn->Click();
  });
  // The form was cancelled, so the old note goes without any save.
  EXPECT_EQ(Body(1, 1), "<none>");
}

TEST_F(BoardEntryFormInOutTest, SigningAnotherEmployeeOutNamesWhoEnteredIt) {
  SignOut(3, "", "5:00P", "Client visit");
  const TBoardRecord r = Read(TBoardKind::kInOut, 3);
  EXPECT_EQ(r.Initials.str(), "EF");
  EXPECT_EQ(r.EnteredBy.str(), "AB");
  // The line stands in EF's log, the employee who left, and names AB as the one who entered it.
  EXPECT_NE(Log("EF").find(GetText(1447) + " AB"), std::string::npos) << Log("EF");
  EXPECT_EQ(Read(TBoardKind::kInOut, 1).Status, 1) << "the user's own entry is untouched";
}

// Another station writes the in/out log and the user gives up waiting: the
// sign-out is saved without its line; a lock file that cannot be written is
// a failure that keeps the form open (the file faults sweep covers it).
TEST_F(BoardEntryFormInOutTest, ASignOutWhoseLogIsHeldElsewhereIsSavedWithoutItsLine) {
  // Plants a lock held by CD at another station, so the form's attempt to get the log's lock has
  // to wait.
  test::WriteFile(fs::path(LockFilePath(kInOutLogLock)), test::OtherStationLockLine("CD", "SOOK2"));
  test::GiveUpWaitUi giveUp;
  // The lock code keeps a pointer to this local object, so it has to be set back to null before
  // the object goes out of scope.
  SetLockWaitUi(&giveUp);
  SignOut(3, "", "5:00P", "Client visit");
  SetLockWaitUi(nullptr);
  const TBoardRecord r = Read(TBoardKind::kInOut, 3);
  EXPECT_EQ(r.Text.str(), "Client visit");
  // The entry itself is complete; giving up the wait costs the log line and nothing else.
  EXPECT_EQ(r.ReturnTime, 1700);
  EXPECT_EQ(Log("EF"), "");
  EXPECT_NE(test::ReadFile(fs::path(LockFilePath(kInOutLogLock))).find("SOOK2"), std::string::npos)
      << "the other station's lock stays";
}

TEST_F(BoardEntryFormInOutTest, TheChecksKeepTheFormOpenOnTheFieldAtFault) {
  // Each refused case has one fault in an otherwise valid form, so the box shown can be tied to
  // that fault. `text` is the number of the message expected.
  struct Case {
    const char* name;
    bool checkReturnTime;
    std::string date, time, where;
    int text;  // 0: saved
  };
  const std::string today = FormatDate(State.Today, false, true);
  // The clock stands at 14:05, so 1:00P is past and 5:00P still ahead. CheckReturnTime works in
  // two directions: it refuses a time already past, yet accepts an empty one, which is refused
  // without it. A missing date and a missing time share text 1415.
  const Case cases[] = {
      {"no date", false, " ", "5:00P", "Bank", 1415},
      {"date in the past", false, FormatDate(State.Today - 1, false, true), "5:00P", "Bank", 1426},
      {"no time", false, today, "", "Bank", 1415},
      {"time already past under /DT", true, today, "1:00P", "Bank", 1425},
      {"no place", false, today, "5:00P", "", 1416},
      {"no time under /DT saves none", true, today, "", "Bank", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh board for each case, so that Status 1 after a refusal and 0 after a save come from
    // that case and not from one before it.
    FreshInOutBoard();
    Switches.CheckReturnTime = c.checkReturnTime;
    test::MessageBoxes boxes;
    // An answer is queued just for the cases that should raise a box; the saved one must get
    // through without a question.
    if (c.text != 0) boxes.Answer(1);
    Run(NewKey(), 0, [&](TOutmarkBrd& o) {
      o.ReturnDate->SetText(c.date);
      o.ReturnTime->SetText(c.time);
      o.Location->Lines()->SetText(c.where);
      o.OKbtn->Click();
      if (c.text != 0) {
        EXPECT_EQ(o.ModalResult(), platform::mrNone);
        o.CancelBtn->Click();
      }
    });
    if (c.text != 0) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0], GetText(c.text));
      EXPECT_EQ(Read(TBoardKind::kInOut, 1).Status, 1);
    } else {
      EXPECT_EQ(Read(TBoardKind::kInOut, 1).Status, 0);
      // A missing return time is stored as 0.
      EXPECT_EQ(Read(TBoardKind::kInOut, 1).ReturnTime, 0);
    }
  }
}

// A sign-out touches the board's record, the note and the log, which are separate files. All three
// are checked, because a refusal that came after the first write would leave one of them behind.
TEST_F(BoardEntryFormInOutTest, ASignOutDuringAConfigurationRebuildWritesNothingAtAll) {
  // The box names this user as the one at work on the configuration, hence the "GH" in front of
  // the expected text.
  MainConfig.MainUserInitials = "GH";
  const std::string before = test::ReadFile(fs::path(loc_.Daf));
  test::MessageBoxes boxes;
  boxes.Answer(1);
  Run(NewKey(), 0, [&](TOutmarkBrd& o) {
    o.ReturnTime->SetText("5:00P");
    o.Location->Lines()->SetText("Bank");
    BoardSession.LocateRebuilt = true;  // the board's timer took the reload flag meanwhile
    o.OKbtn->Click();
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0], "GH" + GetText(2040) + GetText(2041));
  EXPECT_EQ(test::ReadFile(fs::path(loc_.Daf)), before);
  EXPECT_EQ(Body(1, 1), "<none>");
  EXPECT_EQ(Log("AB"), "");
}

TEST_F(BoardEntryFormTest, WithShowAllOnBoardTheAlarmLetterGoesOnlyToTheRecipients) {
  Switches.ShowAllOnBoard = true;
  // The switch adds an A to the M in the recipient's alarm file. The other employees' files must
  // stay empty, although the switch is about showing things to all.
  Compose("CD", "Visit", "Client at three");
  EXPECT_EQ(Signal("CD").find('M') != std::string::npos && Signal("CD").find('A') != std::string::npos, true)
      << Signal("CD");
  for (const char* other : {"EF", "GH", "IJ", "AB"}) EXPECT_EQ(Signal(other), "") << other;
}

TEST_F(BoardEntryFormTest, EscInAnEditedFieldRestoresItAndClosesTheFormOnce) {
  Run(NewKey(), 0, [&](TOutmarkBrd& o) {
    o.ReturnTime->SetText("Budget");
    // SetText alone counts as no user input, so entering the field and pressing a key are played
    // by hand. The key sets FieldEdited, and the text changed afterwards is what Esc has to take
    // back.
    o.Enter(o.ReturnTime);
    o.SetActiveControl(o.ReturnTime);
    uint16_t key = 'X';
    o.FormKeyDown(o.ReturnTime, key, {});
    EXPECT_TRUE(o.FieldEdited);
    o.ReturnTime->SetText("Budget changed");
    key = platform::VK_ESCAPE;
    // A single Esc does both: it restores "Budget" and cancels the form, without a second press.
    o.FormKeyDown(o.ReturnTime, key, {});
    EXPECT_EQ(o.ReturnTime->Text(), "Budget");
    EXPECT_EQ(o.ModalResult(), platform::mrCancel);
  });
  EXPECT_EQ(BoardRecordCount(msg_), 0);
}

// An opened message has the keyboard on Cancel: Esc there closes the form
// as a click on Cancel does.
TEST_F(BoardEntryFormTest, EscOnTheCancelButtonClosesTheForm) {
  Run(NewKey(), 0, [&](TOutmarkBrd& o) {
    // The focus is on a button and no field has been edited, so Esc has nothing to restore and
    // goes straight to closing.
    o.SetActiveControl(o.CancelBtn);
    uint16_t key = platform::VK_ESCAPE;
    o.FormKeyDown(o.CancelBtn, key, {});
    EXPECT_EQ(o.ModalResult(), platform::mrCancel);
  });
  EXPECT_EQ(BoardRecordCount(msg_), 0);
}

TEST_F(BoardEntryFormInOutTest, TheFieldsExitRulesDestinationsAndTheDialButton) {
  // Two destinations in the two notations, minutes in angle brackets and a clock time after @. The
  // file has to exist before the form opens, for the list to be offered.
  test::WriteFile(data_.path() / "PLACE.DAF", "Lunch <45>\r\nBank @2:30P!\r\n");
  Run(NewKey(), 0, [&](TOutmarkBrd& o) {
    EXPECT_TRUE(o.LocAbbBox->Visible());
    // A date counted from the one on entry.
    o.Enter(o.ReturnDate);
    o.ReturnDate->SetText("+3");
    o.Exit(o.ReturnDate);
    EXPECT_EQ(o.ReturnDate->Text(), FormatDate(State.Today + 3, false, true));
    // Back to today, since the rule for the time depends on the date: with a later day 3:00 would
    // stay a morning time.
    o.ReturnDate->SetText(FormatDate(State.Today, false, true));
    o.Exit(o.ReturnDate);
    // A morning time already past today means the afternoon.
    o.ReturnTime->SetText("3:00");
    o.Exit(o.ReturnTime);
    EXPECT_EQ(o.ReturnTime->Text(), "3:00 PM");
    // A destination with a minutes code sets the place and the return.
    o.LocAbb->SetItemIndex(0);
    o.LocAbbChange(o.LocAbb);
    EXPECT_EQ(o.Location->Lines()->Strings(0), "Lunch");
    // 45 minutes from the clock's 14:05 make 14:50, which replaces the 3:00 PM entered before.
    EXPECT_EQ(o.ReturnTime->Text(), "2:50 PM");
    // A phone number in the note shows the dial button.
    EXPECT_FALSE(o.dialBtn->Visible());
    // The number stands in the second line, so the search covers the whole note and not just the
    // place.
    o.Location->Lines()->SetText("Lunch\r\ncall 555-1234");
    o.Exit(o.Location);
    EXPECT_TRUE(o.dialBtn->Visible());
    o.OKbtn->Click();
  });
  const TBoardRecord r = Read(TBoardKind::kInOut, 1);
  EXPECT_EQ(r.Text.str(), "Lunch");
  EXPECT_EQ(r.ReturnTime, 1450);
}

TEST_F(BoardEntryFormInOutTest, ASignOutKeepsARunningWorkClockAndRefusesInitialsNobodyHas) {
  // A sign-out writes the user's slot anew. Without carrying these fields over, it would drop a
  // work clock already running and its link to record 17.
  TBoardRecord mine = Read(TBoardKind::kInOut, 1);
  mine.WorkClockSeconds = 8 * 3600;
  mine.WorkClockDay = State.Today;
  mine.WorkClockRecord = 17;
  ASSERT_TRUE(WriteBoardRecord(loc_, 1, mine, -1, "T"));
  SignOut(0, "", "4:00P", "Errand");
  TBoardRecord r = Read(TBoardKind::kInOut, 1);
  EXPECT_EQ(r.Text.str(), "Errand");
  EXPECT_EQ(r.WorkClockSeconds, 8 * 3600);
  EXPECT_EQ(r.WorkClockRecord, 17);

  MainConfig.MainUserInitials = "AB";  // may change the employee of an entry
  test::MessageBoxes boxes;
  boxes.Answer(1);
  // Slot 2 is CD's. Changing the employee to initials that nobody has must be refused and must
  // leave CD signed in.
  Run(OpenKey(), 2, [&](TOutmarkBrd& o) {
    EXPECT_TRUE(o.EmpOut->Enabled());
    o.EmpOut->SetText("zz");
    o.ReturnTime->SetText("4:00P");
    o.Location->Lines()->SetText("Nowhere");
    o.OKbtn->Click();
    EXPECT_EQ(o.ModalResult(), platform::mrNone);
    o.CancelBtn->Click();
  });
  // The box names "ZZ" though "zz" was typed: the initials are put in capitals before they are
  // looked up.
  EXPECT_EQ(boxes.Shown(), std::vector<std::string>{GetText(215) + " ZZ."});
  EXPECT_EQ(Read(TBoardKind::kInOut, 2).Status, 1);
}

TEST_F(BoardEntryFormInOutTest, AMorningTimeAlreadyPastMeansTheAfternoon) {
  struct Case {
    int typed, expected;
    int32_t day;
  };
  const int32_t today = State.Today;
  // At 14:05 on the test clock, 300 and 1000 are past and gain twelve hours: 1500 and 2200. Noon
  // stays at 1200, as it is no morning time and would otherwise become 2400. 300 tomorrow, and
  // 1430 and 1500 today, are still ahead and stay.
  for (const Case& c : {Case{300, 1500, today}, Case{1000, 2200, today}, Case{1200, 1200, today},
                        Case{300, 300, today + 1}, Case{1500, 1500, today}, Case{1430, 1430, today}})
    EXPECT_EQ(ReturnTimeOnExit(c.typed, c.day, today), c.expected) << c.typed << " on day " << c.day - today;
}

TEST_F(BoardEntryFormTest, AnEntryPrintsItsHeaderAndBody) {
  Compose("CD", "Budget", "Numbers due Friday");
  const std::string pdf = (data_.path() / "entry.pdf").string();
  // Printing goes to a file in the test's own directory, from which the text is read back.
  platform::Printer()->SetOutputFile(pdf);
  test::TestUi ui;
  // Works with TestUi directly instead of Run, because the print step needs its answer on the same
  // object, given before the form opens.
  ui.Form("TOutmarkBrd", [&](TForm& f) {
    auto& o = static_cast<TOutmarkBrd&>(f);
    EXPECT_TRUE(o.SaveFormImage(test::TestImagePath("board-entry-message-own.png").string()));
    o.MenuPrintRecord->Click();
    o.CancelBtn->Click();
  });
  ui.Print(true);
  ShowBoardEntryForm(OpenKey(), 0);
  const std::string text = test::PdfText(pdf);
  // The header joins sender, day and time of the record: 10 March 2005 and 1405 become "10Mar05,
  // 2:05 PM".
  EXPECT_NE(text.find(GetText(1385) + ": AB (10Mar05, 2:05 PM)"), std::string::npos) << text;
  EXPECT_NE(text.find(GetText(1384) + ": CD"), std::string::npos) << text;
  EXPECT_NE(text.find(GetText(1386) + ": Budget"), std::string::npos) << text;
  EXPECT_NE(text.find("Numbers due Friday"), std::string::npos) << text;
}

TEST_F(BoardEntryFormTest, TheCompactWindowStacksTheFieldsInTheFormArea) {
  State.CompactMode = true;
  // The area is narrower than the normal form, so the fields must be stacked. The check on
  // EmpInBox allows its right edge to touch the client width but not to pass it.
  EditorOpener.FormAreaLeft = 0;
  EditorOpener.FormAreaTop = 0;
  EditorOpener.FormAreaWidth = 240;
  EditorOpener.FormAreaHeight = 460;
  Run(NewKey(), 0, [&](TOutmarkBrd& o) {
    EXPECT_EQ(o.Width(), 200);
    EXPECT_EQ(o.CancelBtn->Caption(), "");
    EXPECT_FALSE(o.MenuPrint->Visible());
    EXPECT_LT(o.EmpInBox->Left() + o.EmpInBox->Width(), o.ClientWidth() + 1);
    EXPECT_TRUE(o.SaveFormImage(test::TestImagePath("board-entry-compact.png").string()));
    o.CancelBtn->Click();
  });
  // This fixture's own set-up and teardown do not touch these two, so the test puts them back
  // itself.
  State.CompactMode = false;
  EditorOpener = TEditorOpener{};
}

TEST_F(BoardEntryFormTest, ANewMessageFormPicture) {
  Run(NewKey(), 0, [&](TOutmarkBrd& o) {
    // The sender of a new message is the user and cannot be changed, and an entry that does not
    // exist yet can be neither read nor deleted.
    EXPECT_FALSE(o.EmpOut->Enabled());
    EXPECT_FALSE(o.ReadBtn->Visible());
    EXPECT_FALSE(o.DeleteBtn->Visible());
    o.EmpIn->SetText("CD,EF");
    o.ReturnTime->SetText("Budget");
    o.Location->Lines()->SetText("Numbers due Friday");
    EXPECT_TRUE(o.SaveFormImage(test::TestImagePath("board-entry-message-new.png").string()));
    o.CancelBtn->Click();
  });
}

// A board entry saved with each of its file operations failing in turn:
// the entry is on the board once with its body (or the board is as it
// was), its index agrees, and the same save works once the fault is gone.
struct BoardSaveCase {
  // Also the last part of the test's name, so it may hold letters, digits and underscores but no
  // blanks.
  const char* name;
  bool inOut;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const BoardSaveCase& c, std::ostream* os) { *os << c.name; }

class BoardEntryFaultsTest : public BoardEntryFormTest, public testing::WithParamInterface<BoardSaveCase> {};

// Gives the sweep four callbacks: prepare sets up a clean board, command saves once, state
// describes what is on the board, and consistency lists contradictions. They share `form` by
// reference, so it has to outlive the sweep.
TEST_P(BoardEntryFaultsTest, EachFailingOperationLosesAndDoublesNothingAndTheSaveWorksAgain) {
  const bool inOut = GetParam().inOut;
  TBoardEntrySave form;
  test::FaultSweep sweep;
  sweep.dataDir = data_.str();
  sweep.prepare = [&] {
    // Clears what an earlier round left, leftover lock and temporary files included, but keeps the
    // configuration.
    for (const auto& e : fs::directory_iterator(data_.path()))
      if (e.path().filename() != "CFGMAIN.DAF") fs::remove_all(e.path());
    // The loop removes subdirectories as well, so this one is made again before a body is written.
    fs::create_directories(Paths.BulletinDir.str());
    FreshInOutBoard();
    // A new object for each preparation: a save may leave progress in the entry, and that must
    // serve a retry of the same round but not the next one.
    form = TBoardEntrySave{};
    form.Files = inOut ? loc_ : msg_;
    // A message gets its number at save, whereas a sign-out goes to a slot known beforehand, here
    // 2 for CD.
    form.NewItem = !inOut;
    form.Rec.Initials = inOut ? "CD" : "AB";
    if (inOut) {
      form.Rec.Status = 0;
      form.RecNum = 2;
    } else {
      form.Rec.Recipients[1] = "CD";
    }
    form.Body = {"first line", "second line"};
  };
  // The form stays open after a failed save and hands what it kept to the
  // next press.
  sweep.command = [&] { return WriteBoardEntry(form) == TBoardEntryResult::kSaved; };
  sweep.state = [&] {
    std::string out;
    const TBoardFiles& files = inOut ? loc_ : msg_;
    for (int32_t n = 0; n < BoardRecordCount(files); ++n) {
      TBoardRecord r;
      if (ReadBoardRecord(files, n, r, "T") != TBoardRead::kOk) continue;
      out += std::to_string(n) + ":" + r.Initials.str() + "/" + std::to_string(r.Status) + "/" +
             Body(n, inOut ? 1 : 0) + " ";
    }
    // The log belongs to a sign-out's outcome, so a line lost or written twice changes the state
    // too.
    if (inOut) out += "log: " + Log("CD");
    return out;
  };
  sweep.consistency = [&] {
    const TBoardFiles& files = inOut ? loc_ : msg_;
    std::vector<std::string> out;
    // The counts have to agree after a failed save as well as after a good one, since the index
    // holds one entry for each record.
    if (BoardIndexCount(files) != BoardRecordCount(files))
      out.push_back("index " + std::to_string(BoardIndexCount(files)) + " for " +
                    std::to_string(BoardRecordCount(files)) + " entries");
    return out;
  };
  test::SweepFileFaults(sweep);
}

INSTANTIATE_TEST_SUITE_P(Saves, BoardEntryFaultsTest,
                         testing::Values(BoardSaveCase{"NewMessage", false}, BoardSaveCase{"SignOut", true}),
                         [](const testing::TestParamInfo<BoardSaveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvenor
