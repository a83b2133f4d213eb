#include "cards/projscrn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cards/listproj.h"
#include "core/entries.h"
#include "events/plans.h"
#include "events/schdedit.h"
#include "core/textutil.h"
#include "platform/keys.h"
#include "platform/scriptedui.h"
#include "tests/cards/cardlisttest.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

using namespace platform;
constexpr TCardPickMode kEdit = TCardPickMode::kEdit, kPlan = TCardPickMode::kPlan, kTag = TCardPickMode::kTag;

TEST(PickListLines, LinesAndTheKeyFilter) {
  ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
  TCardRecord card = test::NewCard("SMITH", "Smith", "Ann");
  card.Tagged = 1;
  card.ColorLetter = 'B';
  const TPickLine line = PickLineOf(card, 42);
  const std::string byName = PickLineText(line, true);
  ASSERT_EQ(byName.size(), 98u);
  EXPECT_EQ(byName.substr(0, 34), "Smith, Ann           SMITH        ");
  EXPECT_EQ(byName.substr(34, 5), "Tag  ");
  EXPECT_EQ(byName.substr(91, 7), "000042B");
  EXPECT_EQ(PickLineText(line, false).substr(0, 34), "SMITH        Smith, Ann           ");
  EXPECT_EQ(PickLineText(PickLineOf(test::NewCard("X", "Y"), 7), true).substr(34), std::string(57, ' ') + "000007 ");

  const std::vector<TPickLine> all = {PickLineOf(test::NewCard("ABC", "Zed"), 1),
                                      PickLineOf(test::NewCard("XY", "Abbot"), 2),
                                      PickLineOf(test::NewCard("ABD", "Young"), 3)};
  struct Case {
    const char* key;
    std::vector<int> recs;
  };
  // The key matches the id, not the name.
  for (const Case& c : {Case{"ab", {1, 3}}, Case{"&ABC", {1}}, Case{"", {1, 2, 3}}, Case{"Q", {}}, Case{"XY ", {2}}}) {
    std::vector<int> recs;
    for (const TPickLine& l : FilterPickListByKey(all, c.key)) recs.push_back(l.RecNum);
    EXPECT_EQ(recs, c.recs) << c.key;
  }
}

TEST(PickListLines, TheFilterKeepsPrivateCardsToTheirPeople) {
  TCardRecord card = test::NewCard("ZED", "Zed");
  card.Company = "Blue Boats";
  card.Private = 1;
  card.PrivateOwner = "XY";
  TPickFilter f;
  f.CurrentUser = "ABC";
  EXPECT_FALSE(CardPassesPickFilter(card, f));
  card.RespEmployee = "ABC";
  EXPECT_TRUE(CardPassesPickFilter(card, f));
  f.Search = "BOATS";
  EXPECT_FALSE(CardPassesPickFilter(card, f));  // not in id and name
  f.AllFields = true;
  EXPECT_TRUE(CardPassesPickFilter(card, f));
  f.PeopleFilter = true;
  f.PeopleInitials = "XY";
  EXPECT_FALSE(CardPassesPickFilter(card, f));
  f.PeopleList = "AB,ABC";
  EXPECT_TRUE(CardPassesPickFilter(card, f));
}

class PickListTest : public test::CardListTest {
 protected:
  void TearDown() override {
    FormEntries.CardEditor = nullptr;
    ProjectPlanMode = 0;
    CardListTest::TearDown();
  }
  TCardPickResult Show(TCardPickMode mode, const std::function<void(TProjectScreen&)>& work,
                       const std::function<void(test::TestUi&)>& expect = {}) {
    Cards.CurrentCardNum = 0;
    test::TestUi ui;
    ui.Form("TProjectScreen", [&](TForm& f) {
      auto& w = static_cast<TProjectScreen&>(f);
      work(w);
      if (f.ModalResult() == mrNone) {
        uint16_t esc = VK_ESCAPE;
        w.KeyDown(w.CancelBtn, esc, TShiftState{});
      }
    });
    if (expect) expect(ui);
    const TCardPickResult result = TCardPick(TCardPickRequest{mode});
    EXPECT_EQ(ui.Pending(), 0u);
    return result;
  }
  static std::vector<int32_t> Recs(const TProjectScreen& w) {
    std::vector<int32_t> recs;
    for (const TPickLine& l : w.ShownLines()) recs.push_back(l.RecNum);
    return recs;
  }
  static void TypeKey(TProjectScreen& w, const std::string& text) {
    w.Project->SetText(text);
    uint16_t key = uint16_t(UpperCaseStr(text.substr(text.size() - 1))[0]);
    w.ProjectKeyUp(w.Project, key, TShiftState{});
  }
};

// In every mode the list opens with the keyboard in the key box: an ID
// typed at once goes there, and its letters run no command of the Cancel
// button.
TEST_F(PickListTest, TheListOpensWithTheKeyboardInTheKeyBox) {
  for (const TCardPickMode mode : {kEdit, kTag}) {
    Show(mode, [&](TProjectScreen& w) {
      EXPECT_EQ(w.ActiveControl(), w.Project) << int(mode);
      EXPECT_TRUE(w.Project->Visible()) << int(mode);
    });
  }
}

TEST_F(PickListTest, TheListItsFiltersAndItsPicture) {
  Show(kEdit, [&](TProjectScreen& w) {
    // Every card but the private one of another user, by name.
    EXPECT_EQ(Recs(w), (std::vector<int32_t>{2, 7, 3, 5, 6, 1, 8}));
    EXPECT_NE(w.Lines()[2].find("Tag"), std::string::npos);  // Brown is tagged
    ASSERT_TRUE(w.SaveFormImage(test::TestImagePath("cardpick_list.png").string()));
    TypeKey(w, "S");
    EXPECT_EQ(Recs(w), (std::vector<int32_t>{1, 8}));
    TypeKey(w, "&ho");  // the key box filters ids; the all-field button is offered
    EXPECT_TRUE(w.AllFieldBtn->Visible());
    w.AllFieldBtn->Click();
    EXPECT_EQ(Recs(w), (std::vector<int32_t>{7, 1}));  // "house" in Misc1
    // A press on a line shows its card in the detail box.
    w.EditListMouseDown(w.EditList, mbLeft, TShiftState{}, 10, 13 + 3);
    EXPECT_EQ(w.HoverRecNum, 1);
    EXPECT_TRUE(w.ProjDetailBox->Visible());
    w.EditListMouseMove(w.EditList, TShiftState{}, 10, 30);
    EXPECT_FALSE(w.ProjDetailBox->Visible());
    // A click on the id heading puts the ids first.
    w.Project->SetText("");
    w.ProjectInfoMouseUp(w.ProjectInfo, mbLeft, TShiftState{}, 200, 100);
    EXPECT_FALSE(w.SearchByName);
    EXPECT_EQ(w.Lines().front().substr(0, 4), "ACME");
    w.ProjectInfoMouseUp(w.ProjectInfo, mbLeft, TShiftState{}, 120, 100);
    EXPECT_TRUE(w.SearchByName);
  });
}

TEST_F(PickListTest, TheSearchLoopOpensEachMatch) {
  std::vector<int32_t> opened;
  FormEntries.CardEditor = [&](const TCardEditorRequest&) {
    opened.push_back(Cards.CurrentCardNum);
    // The editor asks for the next card with the same key once.
    return TCardEditorResult{opened.size() == 1 ? 1 : 0};
  };
  TCardPickResult r = Show(kEdit, [&](TProjectScreen& w) {
    w.Project->SetText("smith");
    w.OKbtn->Click();
    EXPECT_EQ(w.ModalResult(), mrNone);  // edit mode stays open
    w.CancelBtn->Click();
  });
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened[0], 1);
  EXPECT_FALSE(r.Chosen);  // the cards were opened from the list

  // A key no card has: the message, the list stays.
  opened.clear();
  Show(
      kEdit,
      [&](TProjectScreen& w) {
        w.Project->SetText("NOPE");
        w.OKbtn->Click();
        EXPECT_EQ(w.ModalResult(), mrNone);
        EXPECT_TRUE(opened.empty());
      },
      [](test::TestUi& ui) { ui.Message(3, "NOPE"); });

  // Plan mode: a key no card has goes to the plan window alone, even when
  // another station added a card after the list was shown (the plan window
  // opened that card's plan).
  r = Show(kPlan, [&](TProjectScreen& w) {
    std::vector<TCardRecord> cards(8);
    for (int32_t n = 1; n <= 8; ++n) ASSERT_TRUE(ReadCardInto(n, cards[size_t(n - 1)], "T").ok());
    cards.push_back(test::NewCard("LATE", "Late Ltd"));
    test::WriteCardSet(dir_ / "data", "PROJ", cards);
    w.Project->SetText("newkey");
    w.OKbtn->Click();
    EXPECT_EQ(w.ModalResult(), mrOk);
  });
  EXPECT_TRUE(r.Chosen);
  EXPECT_EQ(r.CardNum, 0);
  EXPECT_EQ(r.CardId, "NEWKEY");

  // Plan mode with a known key picks its card; Cancel picks none.
  r = Show(kPlan, [&](TProjectScreen& w) {
    w.Project->SetText("ADAMS");
    w.OKbtn->Click();
  });
  EXPECT_TRUE(r.Chosen);
  EXPECT_EQ(r.CardNum, 7);
  EXPECT_EQ(r.CardId, "ADAMS");
  EXPECT_EQ(Records.RecentIds.CardId.str(), "ADAMS");
  r = Show(kPlan, [&](TProjectScreen& w) { w.CancelBtn->Click(); });
  EXPECT_FALSE(r.Chosen);
}

// A line picked in plan mode is the answer, with its card's id; a line of a
// card another station added after the list was shown is the answer in edit
// mode too, for the opener to open.
TEST_F(PickListTest, APickedLineIsTheAnswer) {
  TCardPickResult r = Show(kPlan, [&](TProjectScreen& w) {
    const std::vector<TPickLine> lines = w.ShownLines();
    const auto adams = std::find_if(lines.begin(), lines.end(), [](const TPickLine& l) { return l.CardId == "ADAMS"; });
    ASSERT_NE(adams, lines.end());
    const int row = int(adams - lines.begin());
    w.EditList->SetItemIndex(row);
    w.EditList->SetSelected(row, true);
    w.OKbtn->Click();
  });
  EXPECT_TRUE(r.Chosen);
  EXPECT_EQ(r.CardNum, 7);
  EXPECT_EQ(r.CardId, "ADAMS");

  int editorRuns = 0;
  FormEntries.CardEditor = [&](const TCardEditorRequest&) {
    ++editorRuns;
    return TCardEditorResult{};
  };
  r = Show(kEdit, [&](TProjectScreen& w) {
    w.PickCardCount = 6;  // cards 7 and 8 came after the list was shown
    const std::vector<TPickLine> lines = w.ShownLines();
    const auto bob = std::find_if(lines.begin(), lines.end(), [](const TPickLine& l) { return l.RecNum == 8; });
    ASSERT_NE(bob, lines.end());
    const int row = int(bob - lines.begin());
    w.EditList->SetItemIndex(row);
    w.EditList->SetSelected(row, true);
    w.OKbtn->Click();
    EXPECT_EQ(w.ModalResult(), mrOk);
  });
  EXPECT_EQ(editorRuns, 0);
  EXPECT_TRUE(r.Chosen);
  EXPECT_EQ(r.CardNum, 8);
}

// The headings stand over the columns of the lines, in both orders and for
// every kind of card.
TEST_F(PickListTest, TheHeadingsStandOverTheirColumns) {
  TCardRecord card = test::NewCard("ACME1", "Acme Ltd");
  card.Tagged = 1;
  for (const bool byName : {true, false}) {
    const std::string line = PickLineText(PickLineOf(card, 1), byName);
    for (int text : byName ? std::vector<int>{1405, 1406} : std::vector<int>{1775, 1776}) {
      SCOPED_TRACE(text);
      const std::string heading = GetText(text);
      EXPECT_EQ(heading.find("ID"), line.find("ACME1"));
      EXPECT_EQ(heading.find("Name"), line.find("Acme Ltd"));
      EXPECT_EQ(heading.find("Tag"), line.find(GetText(247)));
    }
  }
}

// A line picked with the mouse is taken by the Pick button; its detail box
// leaves the lines' ID and tag columns in sight.
TEST_F(PickListTest, PickTakesTheLineClickedAndTheDetailLeavesTheIdsInSight) {
  int32_t openedCard = -1;
  FormEntries.CardEditor = [&](const TCardEditorRequest&) {
    openedCard = Cards.CurrentCardNum;
    return TCardEditorResult{};
  };
  for (const bool byName : {true, false}) {
    SCOPED_TRACE(byName);
    openedCard = -1;
    Show(kEdit, [&](TProjectScreen& w) {
      if (w.SearchByName != byName) w.ProjectInfoMouseUp(w.ProjectInfo, mbLeft, TShiftState{}, 200, 100);
      ASSERT_EQ(w.SearchByName, byName);
      const int row = 1;
      const int y = row * w.EditList->ItemHeight() + 3;
      w.SetActiveControl(w.EditList);
      w.EditList->SetItemIndex(row);
      w.EditList->SetSelected(row, true);
      w.EditListMouseDown(w.EditList, mbLeft, TShiftState{}, 10, y);
      ASSERT_TRUE(w.ProjDetailBox->Visible());
      const int cw = w.EditList->Canvas()->TextWidth("0");
      const int idLeft = w.EditList->Left() + 2 + (byName ? 21 : 0) * cw;
      const int idRight = w.EditList->Left() + 2 + (byName ? 34 : 13) * cw;
      const int box0 = w.ProjDetailBox->Left(), box1 = box0 + w.ProjDetailBox->Width();
      EXPECT_TRUE(box1 <= idLeft || box0 >= idRight) << box0 << "-" << box1 << " over " << idLeft << "-" << idRight;
      EXPECT_LE(box1, w.EditList->Left() + 2 + 34 * cw);  // the tag column
      ASSERT_TRUE(w.EditList->OnMouseUp);
      w.EditList->OnMouseUp(w.EditList, mbLeft, TShiftState{}, 10, y);
      EXPECT_TRUE(w.OKbtn->Enabled());
      const int32_t picked = w.ShownLines()[size_t(row)].RecNum;
      w.OKbtn->Click();
      EXPECT_EQ(openedCard, picked);
    });
  }
}

TEST_F(PickListTest, DeleteTogglesTheTagAndDoubleClickOpensTheRightCard) {
  int32_t openedCard = -1;
  FormEntries.CardEditor = [&](const TCardEditorRequest&) {
    openedCard = Cards.CurrentCardNum;
    return TCardEditorResult{};
  };
  Show(kEdit, [&](TProjectScreen& w) {
    const int index = 1;  // Adams
    w.SetActiveControl(w.EditList);
    w.EditList->SetItemIndex(index);
    w.EditList->SetSelected(index, true);
    uint16_t del = VK_DELETE;
    w.KeyDown(w.EditList, del, TShiftState{});
    EXPECT_EQ(w.Lines()[size_t(index)].substr(34, 3), "Tag");
    TCardRecord adams;
    ASSERT_TRUE(ReadCardInto(7, adams, "T").ok());
    EXPECT_EQ(adams.Tagged, 1);
    w.EditListDblClick(w.EditList);
    EXPECT_EQ(openedCard, 7);
  });
}

TEST_F(PickListTest, ResizingKeepsTheWidthAndRemembersThePlace) {
  Paths.PersonalConfigPath = Data("CFGABC.DAF").string();
  Show(kEdit, [&](TProjectScreen& w) {
    w.SetBounds(40, 30, 500, 520);
    w.Timer1Timer(nullptr);
    EXPECT_EQ(w.Width(), 343);
    EXPECT_EQ(PersonalConfig.CardPickWindow[0], w.Height());
    EXPECT_EQ(PersonalConfig.CardPickWindow[2], w.Left());
  });
  EXPECT_TRUE(std::filesystem::exists(Data("CFGABC.DAF")));
}

TEST_F(PickListTest, QuickLocateListsEveryFieldAndPutsTheCriteriaBack) {
  Records.ProjReportParams.ReportType = 3;
  std::vector<std::string> listed;
  Show(
      kEdit,
      [&](TProjectScreen& w) {
        w.QuickLocate->SetText("party");
        uint16_t enter = VK_RETURN;
        w.KeyDown(w.QuickLocate, enter, TShiftState{});
      },
      [&](test::TestUi& ui) {
        ui.Form("TListProject", [&](TForm& f) {
          listed = static_cast<TListProject&>(f).Lines();
          f.SetModalResult(mrCancel);
        });
      });
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed[0].substr(0, 5), "SMITH");  // its note holds "party"
  EXPECT_EQ(Records.ProjReportParams.ReportType, 3);
  EXPECT_TRUE(Records.ProjReportParams.Misc[0].empty());
}

}  // namespace
}  // namespace calvenor
