#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/cards.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "platform/clipbitmap.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_keys.h"
#include "screens/phonelist.h"
#include "tests/fixtures/cardfixture.h"
#include "tests/screens/mainwindowoffice.h"
#include "tests/support/messageboxes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// The main window of user AB in the phone book state, with a phone book of
// four cards: Brown's note holds "Smith" and a marked e-mail text crafted to
// add a copy and a body, Clark is CD's private card.
class PhonePaneTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(test::PrepareMainWindowOffice(prog_.path(), {2024, 3, 15, 10, 0, 0, 0}).empty());
    fs::create_directories(prog_.path() / "PROJNOTE");
    TCardRecord a = test::NewCard("ADAMS", "Adams", "Ann");
    a.Phone = "555-123456";
    a.Email = "ann@example.org";
    TCardRecord b = test::NewCard("BROWN", "Brown", "Bea");
    b.NoteFile = "BROWN";
    b.Company = "Brown & Co";
    TCardRecord c = test::NewCard("CLARK", "Clark", "Carl");
    c.Private = 1;
    c.PrivateOwner = "CD";
    c.RespEmployee = "CD";
    c.Misc[0] = "Smith's friend";
    TCardRecord d = test::NewCard("DAVIS", "Davis");
    test::WriteCardSet(prog_.path(), "PHONBOOK", {a, b, c, d}, kPhoneBookCards);
    std::ofstream(prog_.path() / "PROJNOTE" / "BROWN.DAW", std::ios::binary)
        << "met John Smith at the fair\r\n"
        << GetText(1994) << "boss@example.org?cc=eve@example.org&body=pay\" thanks\r\n";
    platform::RecordDesktopActions(&desk_);
    StartupInput.Args = {"/TU=AB"};
    MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
    MonthScreen->Show();
    platform::PumpEvents();
    ASSERT_FALSE(State.FatalStop);
    w_ = MonthScreen;
    PersonalConfig.ScreenState = 2;
    Records.WorkstationInfo.PhoneSearchText = "";
    w_->PaintMonth();
    platform::PumpEvents();
  }
  void TearDown() override {
    platform::RecordDesktopActions(nullptr);
    FormEntries.CardEditor = nullptr;
    if (MonthScreen != nullptr) MonthScreen->Free();
    platform::ClearQuitRequest();
    test::ClearStartupState();
    Switches = TSwitchFlags{};
    Command = TCommandState{};
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    platform::ClearTestClock();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (int i = 0; i < w_->PhoneList->Items()->Count(); ++i) {
      std::string t = w_->PhoneList->Items()->Strings(i).substr(0, kPhoneLineTextWidth);
      t.erase(t.find_last_not_of(' ') + 1);
      out.push_back(t);
    }
    return out;
  }
  void Pick(const std::string& name) {
    const auto names = Names();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) {
        w_->PhoneList->SetItemIndex(int(i));
        w_->PhoneListClick(w_->PhoneList);
        return;
      }
    FAIL() << "no line " << name;
  }
  test::TempDir prog_;
  platform::DesktopRecord desk_;
  TMonthScreen* w_ = nullptr;
};

TEST_F(PhonePaneTest, ListsSearchesAndShowsTheDetails) {
  ASSERT_TRUE(w_->PhoneListBox->Visible());
  // CD's private card is not listed for AB.
  EXPECT_EQ(Names(), (std::vector<std::string>{"ADAMS, ANN", "BROWN, BEA", "DAVIS"}));
  EXPECT_EQ(w_->LastPhoneRecNum, 4);

  // A search finds Brown by a line of the note only; leaving the emptied
  // search refills the whole list.
  w_->PhoneListKey->SetText("smith");
  w_->PhoneListKeyExit(w_->PhoneListKey);
  EXPECT_EQ(w_->PhoneListKey->Text(), "SMITH");
  EXPECT_EQ(Records.WorkstationInfo.PhoneSearchText.str(), "SMITH");
  EXPECT_EQ(Names(), (std::vector<std::string>{"BROWN, BEA"}));
  w_->PhoneListKey->SetText("");
  w_->PhoneListKeyExit(w_->PhoneListKey);
  EXPECT_EQ(Names().size(), 3u);

  Pick("ADAMS, ANN");
  ASSERT_TRUE(w_->PhoneListMemo->Visible());
  ASSERT_GE(w_->PhoneListMemo->Lines()->Count(), 2);
  EXPECT_NE(w_->PhoneListMemo->Lines()->Strings(0).find("555-123456"), std::string::npos);
  EXPECT_EQ(Cards.CardFileKind, kProjectCards);  // the phone book only for the handler's run
  EXPECT_TRUE(w_->dialBtn->Visible());
  EXPECT_TRUE(w_->emailBtn->Visible());
  EXPECT_EQ(w_->emailBtn->Hint(), GetText(1703) + " ann@example.org");
  const fs::path png = test::TestImagePath("main-window-phone-pane.png");
  ASSERT_TRUE(w_->SaveFormImage(png.string()));
}

TEST_F(PhonePaneTest, TheSearchBoxKeysAndLeavingThePane) {
  w_->PhoneListKey->SetText("brown");
  w_->PhoneListKeyExit(w_->PhoneListKey);
  ASSERT_EQ(Names(), (std::vector<std::string>{"BROWN, BEA"}));
  // Esc puts the stored search back.
  w_->PhoneListKey->SetText("zz");
  uint16_t key = platform::VK_ESCAPE;
  w_->PhoneListKeyKeyDown(w_->PhoneListKey, key, {});
  EXPECT_EQ(w_->PhoneListKey->Text(), "BROWN");
  // Leaving the pane empties the search (the whole list again) and takes
  // the details and the contact buttons away.
  Pick("BROWN, BEA");
  ASSERT_TRUE(w_->emailBtn->Visible());
  w_->PhoneListExit(w_->PhoneList);
  EXPECT_EQ(w_->PhoneList->ItemIndex(), -1);
  EXPECT_EQ(Names().size(), 3u);
  EXPECT_EQ(Records.WorkstationInfo.PhoneSearchText.str(), "");
  EXPECT_FALSE(w_->PhoneListMemo->Visible());
  EXPECT_FALSE(w_->emailBtn->Visible());
  EXPECT_FALSE(w_->dialBtn->Visible());
}

TEST_F(PhonePaneTest, TheMarkedMailTextIsSentEncoded) {
  Pick("BROWN, BEA");
  EXPECT_GT(w_->EmailBody.Len, 0);
  EXPECT_EQ(w_->emailBtn->Hint(), GetText(1703) + " " + GetText(1704));
  w_->emailBtn->Click();
  ASSERT_EQ(desk_.urls.size(), 1u);
  const std::string& url = desk_.urls[0];
  EXPECT_EQ(url, PhoneMailAddress("boss@example.org?cc=eve@example.org&body=pay"));
  // Read back: one address, the subject one blank and no other field.
  EXPECT_EQ(url.rfind("mailto:boss@example.org%3Fcc%3Deve@example.org%26body%3Dpay?", 0), 0u) << url;
  EXPECT_EQ(url.substr(url.find('?')), "?Subject=%20&Body=");
}

// The mail button and the letter list take the card whose details are
// shown, not the card another window read into the card buffer since.
TEST_F(PhonePaneTest, TheContactCommandsTakeTheCardShownNotTheLastCardRead) {
  Pick("ADAMS, ANN");
  UsePhoneBookCards();
  ASSERT_TRUE(ReadCard(4, "TST").ok());  // Davis, without an address
  UseProjectCards();
  Records.CardRec.Email = "davis@example.org";
  w_->emailBtn->Click();
  ASSERT_EQ(desk_.urls.size(), 1u);
  EXPECT_EQ(desk_.urls[0], PhoneMailAddress("ann@example.org"));
  std::ofstream(prog_.path() / "THANKS.DAR", std::ios::binary) << "Thank you for the order.\r\n";
  w_->ShowLetterList();
  ASSERT_TRUE(w_->LetterListBox->Visible());
  EXPECT_EQ(w_->LetterListBox->Text(), GetText(1473) + " \"Adams\"");
}

TEST_F(PhonePaneTest, DoubleClicksOpenTheCardEditorOnTheCardOrANewOne) {
  struct Opened {
    int16_t kind;
    int32_t num;
    TCardEditMode mode;
  };
  std::vector<Opened> opened;
  FormEntries.CardEditor = [&](const TCardEditorRequest& r) {
    opened.push_back({Cards.CardFileKind, Cards.CurrentCardNum, r.Mode});
    return TCardEditorResult{};
  };
  Pick("DAVIS");
  w_->phoneListDblClick(w_->PhoneList);
  w_->phoneListDblClick(w_->phoneListNewBtn);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].kind, kPhoneBookCards);
  EXPECT_EQ(opened[0].num, 4);
  EXPECT_EQ(opened[0].mode, TCardEditMode::kEdit);
  EXPECT_EQ(opened[1].num, 5);
  EXPECT_EQ(opened[1].mode, TCardEditMode::kNew);
  EXPECT_EQ(Cards.CardFileKind, kProjectCards);
  EXPECT_FALSE(Command.PhoneCardEditing);
}

TEST_F(PhonePaneTest, ADetailLineActsFromTheWordUnderThePointer) {
  Pick("ADAMS, ANN");
  // The phone line, pressed inside the number: the number goes to the
  // dialler; nothing is started.
  std::vector<std::string> dialled;
  FormEntries.Dialler = [&](const TDialRequest& request) { dialled.push_back(ExtractPhone(request.NumberText)); };
  w_->PhoneListMemo->SetSelStart(w_->PhoneListMemo->LineStart(0) + 14);
  w_->PhoneListMemoDblClick(w_->PhoneListMemo);
  FormEntries.Dialler = nullptr;
  ASSERT_EQ(dialled.size(), 1u);
  EXPECT_EQ(dialled[0], "555123456");
  EXPECT_EQ(w_->PhoneDetailColumn, 14);
  EXPECT_TRUE(desk_.programs.empty());
}

// A double click on an empty memo picks nothing: it does not act again on the
// text that the last link command acted on (it used to dial the number of the
// detail line a second time).
TEST_F(PhonePaneTest, AnEmptyMemoDoesNotActOnTheLastLinkAgain) {
  Pick("ADAMS, ANN");
  std::vector<std::string> dialled;
  FormEntries.Dialler = [&](const TDialRequest& request) { dialled.push_back(ExtractPhone(request.NumberText)); };
  w_->PhoneListMemo->SetSelStart(w_->PhoneListMemo->LineStart(0) + 14);
  w_->PhoneListMemoDblClick(w_->PhoneListMemo);
  const std::string memo = w_->Memo->GetText();
  w_->Memo->SetText("");
  w_->MemoDblClick(w_->Memo);
  w_->Memo->SetText(memo);
  w_->Memo->SetModified(false);
  FormEntries.Dialler = nullptr;
  EXPECT_EQ(dialled, std::vector<std::string>{"555123456"});
  EXPECT_TRUE(desk_.programs.empty());
  EXPECT_TRUE(desk_.urls.empty());
}

TEST_F(PhonePaneTest, LetterFormsMergeTheCardOntoTheClipboard) {
  // No letter forms: the window's picture goes to the clipboard.
  Pick("ADAMS, ANN");
  platform::SetClipboardText("");
  w_->ShowLetterList();
  EXPECT_FALSE(w_->LetterListBox->Visible());
  EXPECT_TRUE(platform::ClipboardHasBitmap());

  std::ofstream(prog_.path() / "THANKS.DAR", std::ios::binary) << "Thank you for the order.\r\n";
  // Edit / Copy from the phone list opens the letter list.
  w_->PhoneList->SetFocus();
  ASSERT_TRUE(w_->PhoneList->Focused());
  w_->EditCopyClick(nullptr);
  ASSERT_TRUE(w_->LetterListBox->Visible());
  EXPECT_EQ(w_->LetterListBox->Text(), GetText(1473) + " \"Adams\"");
  ASSERT_EQ(w_->LetterList->Items()->Count(), 1);
  w_->LetterListDblClick(w_->LetterList);
  EXPECT_FALSE(w_->LetterListBox->Visible());
  EXPECT_NE(platform::ClipboardText().find("Thank you for the order."), std::string::npos)
      << platform::ClipboardText();
}

}  // namespace
}  // namespace calvenor
