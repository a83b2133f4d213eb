/*
 * Checks the filter that narrows the views to chosen people and a project, first through
 * StoreViewFilter directly and then through the TEmpPrj dialog that calls on the same rules. A
 * single known person is kept as a slot number and several people as a text list, and setting one
 * form empties the other. The second mode has its own slot and list and does not touch the
 * project. Results land in the globals State, Records and Work, so the dialog tests run a script
 * while the dialog is open and look at those globals after it has closed.
 */
#include "reports/viewfilter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/shared.h"
#include "events/moves.h"
#include "platform/keys.h"
#include "tests/events/scheduletest.h"
#include "tests/support/filebytes.h"
#include "tests/support/testui.h"

namespace calvenor::test {
namespace {

using platform::TForm;

class ViewFilterTest : public ScheduleTest {
 protected:
  void SetUp() override {
    ScheduleTest::SetUp();
    MainConfig.EmployeeTerm = "Employee";
    // Group TM has the members JS and MK, which is what the dialog test expects "tm" to turn into.
    MainConfig.GroupCodes = {};
    MainConfig.GroupMembers = {};
    MainConfig.GroupCodes[0] = "TM";
    MainConfig.GroupMembers[0][0] = "JS";
    MainConfig.GroupMembers[0][1] = "MK";
    AltViewEmployeeIndex = 0;
    AltViewEmployeeInitials.clear();
    RepaintViews = 0;
    CardChanges = TCardChangeFlags{};
    Cards = TCardFileState{};
  }
  void TearDown() override {
    CardChanges = TCardChangeFlags{};
    Cards = TCardFileState{};
    RepaintViews = 0;
    ScheduleTest::TearDown();
  }

  // Opens the dialog and works it; `close` ends it by OK (true) or Cancel.
  platform::TModalResult WithDialog(const std::function<void(TEmpPrj&)>& work, TViewFilterRequest request = {}) {
    TestUi ui;
    // The script has to be registered before ShowModal, which does not return until the dialog has
    // a modal result.
    ui.Form("TEmpPrj", [&](TForm& f) {
      auto& d = static_cast<TEmpPrj&>(f);
      work(d);
      // A script that leaves the dialog open would keep ShowModal waiting, so it is cancelled
      // here. OKBtnClick serves both buttons and tells them apart by the sender it is given.
      if (d.ModalResult() == platform::mrNone) d.OKBtnClick(d.CancelBtn);
    });
    platform::TModalResult result = platform::mrNone;
    {
      platform::TModalForm<TEmpPrj> dialog(nullptr);
      // Set before the dialog is shown, because the mode decides what the dialog looks like when
      // it opens.
      dialog->Request = request;
      result = dialog.ShowModal();
    }
    return result;
  }
  // Enters and leaves the field around the change, as a user would. SetText alone stands for text
  // still being edited.
  static void Type(TEmpPrj& d, platform::TWinControl* box, const std::string& text) {
    d.Enter(box);
    box->SetText(text);
    d.Exit(box);
  }
};

TEST_F(ViewFilterTest, OkStoresOnePersonAsTheSlotAndSeveralAsTheList) {
  // Slots count from 1, and 0 means no single person. So "mk" gives slot 2 with an empty list,
  // while "JS, MK" gives slot 0 with the list "JS,MK". The project is trimmed and put in capitals,
  // as " beta " becoming "BETA" shows.
  struct Case {
    const char* people;
    const char* project;
    int index;
    const char* list;
    const char* projectFilter;
  } cases[] = {
      {"mk", "alpha", 2, "", "ALPHA"},
      {"JS, MK", "", 0, "JS,MK", ""},
      {",AB,", "", 3, "", ""},     // punctuation at both ends is cleaned first
      {"", "", 0, "", ""},         // empty fields clear the whole filter
      {"JS;CD", " beta ", 0, "JS;CD", "BETA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.people);
    // Old values go in first, so that an expected 0 or empty list proves the store cleared them.
    State.ViewEmployeeIndex = 4;
    Records.ViewFilter.PersonFilter = "OLD";
    RepaintViews = 0;
    EXPECT_TRUE(StoreViewFilter(c.people, c.project, false));
    EXPECT_EQ(State.ViewEmployeeIndex, c.index);
    EXPECT_EQ(Records.ViewFilter.PersonFilter.str(), c.list);
    EXPECT_EQ(Work.ProjectFilter.str(), c.projectFilter);
    EXPECT_EQ(RepaintViews, 1);
  }
  // An unknown entry is refused and the old filter stays in force.
  State.ViewEmployeeIndex = 4;
  // JS is known, but one unknown name refuses the whole text, and the project given with it is not
  // stored either.
  EXPECT_FALSE(StoreViewFilter("JS,ZZ", "GAMMA", false));
  EXPECT_TRUE(Shown(GetText(215) + " ZZ."));
  EXPECT_EQ(State.ViewEmployeeIndex, 4);
  // BETA is left from the last case of the loop above.
  EXPECT_EQ(Work.ProjectFilter.str(), "BETA");
  // The second mode keeps its own filter and leaves the project alone.
  EXPECT_TRUE(StoreViewFilter("MK", "DELTA", true));
  EXPECT_EQ(AltViewEmployeeIndex, 2);
  EXPECT_EQ(State.ViewEmployeeIndex, 4);
  EXPECT_EQ(Work.ProjectFilter.str(), "BETA");
  EXPECT_TRUE(StoreViewFilter("JS, MK", "", true));
  EXPECT_EQ(Records.ViewFilter.AltViewPeople.str(), "JS, MK");  // as typed
  EXPECT_EQ(AltViewEmployeeIndex, 0);
}

// A colleague the main user added on another station after this one read
// the office record: the view is narrowed to them (they were refused as
// unknown until the program was started again).
TEST_F(ViewFilterTest, AColleagueAddedOnAnotherStationCanBeViewed) {
  // The newcomer is written to the file and then taken out of memory again, so only the file knows
  // NW. The write must come before the old copy is put back.
  const TMainConfig held = MainConfig;
  MainConfig.EmployeeInitials[9] = "NW";
  MainConfig.EmployeeNames[9] = "Nina West";
  ASSERT_TRUE(WriteMainConfig("T"));
  MainConfig = held;
  State.ViewEmployeeIndex = 0;
  EXPECT_TRUE(StoreViewFilter("nw", "", false));
  EXPECT_FALSE(Shown(GetText(215) + " NW."));
  // Array position 9 is slot 10, since slots count from 1.
  EXPECT_EQ(State.ViewEmployeeIndex, 10);
  // Someone the office's file does not know either is still refused.
  EXPECT_FALSE(StoreViewFilter("QQ", "", false));
  EXPECT_TRUE(Shown(GetText(215) + " QQ."));
}

TEST_F(ViewFilterTest, TheDialogExpandsAGroupRecallsTheCardIdAndStoresOnOk) {
  Records.RecentIds.CardId = "ALPHA";
  State.ViewEmployeeIndex = 2;
  const auto result = WithDialog([&](TEmpPrj& d) {
    EXPECT_EQ(d.Emplye->Text(), "MK");  // the one employee now in force
    EXPECT_TRUE(d.ProjectBox->Visible());
    Type(d, d.Emplye, "tm");
    EXPECT_EQ(d.Emplye->Text(), "JS,MK");
    // The group code as entered, in capitals, is kept beside the expanded list and is still there
    // after OK.
    EXPECT_EQ(State.ViewEmployeeInitials.str(), "TM");
    // A lone "s" stands for the most recent card id, here ALPHA.
    Type(d, d.ProjectList, "s");
    EXPECT_EQ(d.ProjectList->Text(), "ALPHA");
    d.OKBtnClick(d.OKbtn);
    EXPECT_TRUE(d.EditAccepted);
  });
  EXPECT_EQ(result, platform::mrOk);
  EXPECT_EQ(Records.ViewFilter.PersonFilter.str(), "JS,MK");
  EXPECT_EQ(State.ViewEmployeeIndex, 0);
  EXPECT_EQ(State.ViewEmployeeInitials.str(), "TM");
  EXPECT_EQ(Work.ProjectFilter.str(), "ALPHA");
}

TEST_F(ViewFilterTest, ARefusedTextKeepsTheDialogOpenOnTheField) {
  Records.ViewFilter.PersonFilter = "JS,MK";
  WithDialog([&](TEmpPrj& d) {
    // The field is not left before OK is pressed, so OK itself has to check the text.
    d.Emplye->SetText("JS,QQ");
    d.OKBtnClick(d.OKbtn);
    // No modal result means the dialog is still open. WithDialog then cancels it, and the stored
    // filter must come through unchanged.
    EXPECT_EQ(d.ModalResult(), platform::mrNone);
    EXPECT_TRUE(Shown(GetText(215) + " QQ."));
  });
  EXPECT_EQ(Records.ViewFilter.PersonFilter.str(), "JS,MK");
}

TEST_F(ViewFilterTest, TheSecondModeHidesTheProjectAndEnterTakesTheText) {
  Records.ViewFilter.AltViewPeople = "AB,CD";
  TViewFilterRequest second;
  second.SecondPeopleFilter = true;
  const auto cancelled = WithDialog([&](TEmpPrj& d) {
    EXPECT_FALSE(d.ProjectBox->Visible());
    EXPECT_EQ(d.Caption(), GetText(409));
    EXPECT_EQ(d.Emplye->Text(), "AB,CD");
    d.OKBtnClick(d.CancelBtn);
  }, second);
  EXPECT_EQ(cancelled, platform::mrCancel);
  // Enter in the second mode takes the text at once.
  const auto result = WithDialog([&](TEmpPrj& d) {
    d.Enter(d.Emplye);
    d.Emplye->SetText("mk");
    uint16_t key = platform::VK_RETURN;
    d.KeyDown(d.Emplye, key, {});
  }, second);
  EXPECT_EQ(result, platform::mrOk);
  EXPECT_EQ(AltViewEmployeeIndex, 2);
  EXPECT_EQ(Records.ViewFilter.AltViewPeople.str(), "");  // one person: the slot, no list
}

TEST_F(ViewFilterTest, EnterMovesFromThePeopleToTheProjectAndTheUsageSwitchAddsUpAndDown) {
  WithDialog([&](TEmpPrj& d) {
    d.Emplye->SetFocus();
    uint16_t key = platform::VK_RETURN;
    d.KeyDown(d.Emplye, key, {});
    EXPECT_TRUE(d.ProjectList->Focused());
    // The key is set anew before each call, so a handler that changes its argument cannot affect
    // the next step.
    key = platform::VK_RETURN;
    d.KeyDown(d.ProjectList, key, {});
    EXPECT_TRUE(d.OKbtn->Focused());
    key = platform::VK_UP;  // without "/UD" the arrows stay with the field
    d.ProjectList->SetFocus();
    d.KeyDown(d.ProjectList, key, {});
    EXPECT_TRUE(d.ProjectList->Focused());
    Switches.UsageDialogFlag = true;
    key = platform::VK_UP;
    d.KeyDown(d.ProjectList, key, {});
    EXPECT_TRUE(d.Emplye->Focused());
    key = platform::VK_DOWN;
    d.KeyDown(d.Emplye, key, {});
    EXPECT_TRUE(d.ProjectList->Focused());
  });
}

TEST_F(ViewFilterTest, TheProjectListOffersTheCardKeysAfterTheFirstEntry) {
  // Builds an index file of three entries, the first with an empty key. The list leaves that first
  // entry out, so two items are expected.
  std::string index;
  for (const char* key : {"", "ALPHA", "BETA"}) {
    TCardIndexEntry e;
    e.CardId = key;
    const auto bytes = EncodeRecord(e);
    // Appended with an explicit length because an encoded record may hold zero bytes, which would
    // end a plain C string early.
    index.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  WriteFile(dir_.str() + "/PROJ.DAI", index);
  // Marks the list as out of date, so that the dialog reads the file just written when it opens.
  CardChanges.EmpPrjListStale = true;
  WithDialog([&](TEmpPrj& d) {
    // A failed ASSERT leaves only this script, before the items are read by position, and
    // WithDialog still closes the dialog.
    ASSERT_EQ(d.ProjectList->Items()->Count(), 2);
    EXPECT_EQ(d.ProjectList->Items()->Strings(0), "ALPHA");
    EXPECT_EQ(d.ProjectList->Items()->Strings(1), "BETA");
  });
  // No index file: the list stays as it was.
  std::vector<std::string> keys = {"KEPT"};
  (void)platform::DeleteFile(dir_.str() + "/PROJ.DAI");
  // A failed read returns false and must not empty the caller's vector.
  EXPECT_FALSE(ReadProjectKeys(keys));
  EXPECT_EQ(keys, std::vector<std::string>{"KEPT"});
}

// Saves the dialog in its normal and compact forms. The test checks that each image was saved and
// compares it with nothing.
TEST_F(ViewFilterTest, Pictures) {
  PersonalConfig.DailyDetailColor = 0xC0E0F0;
  State.ViewEmployeeIndex = 1;
  Work.ProjectFilter = "ALPHA";
  WithDialog([&](TEmpPrj& d) { EXPECT_TRUE(d.SaveFormImage(TestImagePath("view-filter.png").string())); });
  State.CompactMode = true;
  WithDialog([&](TEmpPrj& d) { EXPECT_TRUE(d.SaveFormImage(TestImagePath("view-filter-compact.png").string())); });
}

}  // namespace
}  // namespace calvenor::test
