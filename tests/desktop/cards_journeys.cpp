// Card files in a real window: a project made and found again through the
// pick list, the card editor's focus, and the accounts table.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/accounts.h"
#include "core/bytes.h"
#include "tests/desktop/desktop.h"

namespace calvenor::test {
namespace {

class CardJourneys : public DesktopGroup {};

// The accounts of the office's ACCT.DAF, read with the program's codec.
std::vector<TAccountRecord> Accounts(TDesktop& d) {
  std::ifstream in(d.DataDir() / "ACCT.DAF", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<TAccountRecord> accounts;
  for (size_t at = 0; at + TAccountRecord::kSize <= bytes.size(); at += TAccountRecord::kSize)
    accounts.push_back(DecodeRecord<TAccountRecord>(bytes.data() + at));
  return accounts;
}

// An account typed into the accounts table keeps the blanks between the
// words of its name.
TEST_F(CardJourneys, AnAccountNameTypedIntoTheTableKeepsItsBlanks) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "General ledger");
  d.ClickMenuItem("Accounts");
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
  const std::vector<TAccountRecord> accounts = Accounts(d);
  ASSERT_FALSE(accounts.empty());
  EXPECT_EQ(accounts[0].Code.str(), "1000");
  EXPECT_EQ(accounts[0].Name.str(), "Bank account");
  EXPECT_EQ(accounts[0].TypeLetter, 'D');
}

// A new project is made from the Project menu; the pick list then lists it,
// a click on its line shows its detail, and Pick opens the line clicked in
// the card editor.
TEST_F(CardJourneys, AProjectMadeIsPickedFromThePickListAndOpens) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("New Project");
  const TWindow editor = d.WaitForWindow("BigProjectRecord");
  d.WaitForFocus(editor, "ClientNumber");  // a new project: its ID first
  d.Type("ACME1");
  d.Click(editor, "ClientName");
  d.WaitForFocus(editor, "ClientName");
  d.Type("Acme Ltd");
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("BigProjectRecord");

  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("Change Project");
  const TWindow pick = d.WaitForWindow("ProjectScreen");
  d.WaitForActive(pick);
  d.ClickCell(pick, "EditList", 0, 0);
  d.Shot("pick-list-detail");
  EXPECT_TRUE(d.Control(pick, "OKbtn").Enabled);
  d.Click(pick, "OKbtn");
  const TWindow opened = d.WaitForWindow("BigProjectRecord");
  d.WaitUntil("the card ACME1 in the editor", [](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("BigProjectRecord");
    const TUiControl* id = w != nullptr ? s.FindControl(*w, "ClientNumber") : nullptr;
    return id != nullptr && id->Text == "ACME1";
  });
  EXPECT_EQ(d.Text(opened, "ClientName"), "Acme Ltd");
  d.WaitForFocus(opened, "ClientMasterNumber");  // an existing project: its master ID
  d.Click(opened, "CancelBtn");
  d.WaitForWindowGone("BigProjectRecord");
  d.Click(pick, "CancelBtn");
  d.WaitForWindowGone("ProjectScreen");
}

}  // namespace
}  // namespace calvenor::test
