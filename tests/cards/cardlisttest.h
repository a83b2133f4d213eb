#pragma once
// A data directory with a small project file, phone book and payee file and
// note files, for the tests of the card selection, the card report dialog,
// the pick list and the card list window.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "platform/graphics.h"
#include "tests/fixtures/cardfixture.h"
#include "tests/support/tempdir.h"

namespace calvenor::test {

class CardListTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
    savedState_ = State;
    savedMain_ = MainConfig;
    savedSwitches_ = Switches;
    savedPaths_ = Paths;
    State = TStartupState{};
    State.Today = DayNumberOfDate(2026, 12, 15);
    State.CurrentUserInitials = "ABC";
    const char* months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (size_t m = 0; m < 12; ++m) Tables.MonthAbbrevs[m] = months[m];
    for (auto& t : Tables.ListingTotals) t = Real48();
    Switches = TSwitchFlags{};
    MainConfig = TMainConfig{};
    MainConfig.EmployeeInitials[0] = "ABC";
    MainConfig.EmployeeInitials[1] = "XY";
    MainConfig.ExtraTerms[0] = "Misc one";
    MainConfig.ExtraTerms[1] = "Misc two";
    PersonalConfig = TPersonalConfig{};
    SetDefaultColors(platform::RGB(240, 240, 240));
    CardChanges = TCardChangeFlags{};
    Records.CardRec = TCardRecord{};
    Cards = TCardFileState{};
    Paths = TPathTable{};
    Paths.DataDir = (dir_ / "data").string();
    std::filesystem::create_directories(dir_ / "data" / "PROJNOTE");
    std::filesystem::create_directories(dir_ / "data" / "PROJPLAN");
    ASSERT_TRUE(SetDataDirPaths());
    setenv("XDG_STATE_HOME", (dir_ / "state").string().c_str(), 1);
    WriteFixture();
    AssignCardFiles();
    InitProjReportParams();
  }
  void TearDown() override {
    DialogHandler = nullptr;
    State = savedState_;
    MainConfig = savedMain_;
    Switches = savedSwitches_;
    Paths = savedPaths_;
    Cards = TCardFileState{};
    unsetenv("XDG_STATE_HOME");
  }

  // Cards 1..8 of the project file:
  //   1 SMITH   Smith, Ann    balance -12.50, Misc1 "blue house", note "garden PARTY"
  //   2 ACME    Acme          balance 300, closed
  //   3 BROWN   Brown         balance 50, tagged, e-mail brown@party.org
  //   4 ZED     Zed           private to XY
  //   5 HIDDEN  Hidden        RE: "*old"
  //   6 INV     Invoice Co    invoice numbers 501, 502, 503 (newest first), retainer 1 month
  //   7 ADAMS   Adams         balance 1000, Misc1 "red house", Misc2 "green car"
  //   8 SMITH   Smith, Bob    a second card with the id SMITH
  void WriteFixture() {
    const int32_t today = State.Today;
    std::vector<TCardRecord> cards;
    TCardRecord smith = NewCard("SMITH", "Smith", "Ann");
    smith.Balance = -12.5;
    smith.Misc[0] = "blue house";
    smith.NoteFile = "SMITH";
    smith.LastPayDate = int16_t(today - 40);
    smith.Zip = "12 345";
    smith.RespEmployee = "ABC";
    cards.push_back(smith);
    TCardRecord acme = NewCard("ACME", "Acme");
    acme.Balance = 300;
    acme.Closed = 1;
    acme.CaseName = "Acme contract";
    cards.push_back(acme);
    TCardRecord brown = NewCard("BROWN", "Brown");
    brown.Balance = 50;
    brown.Tagged = 1;
    brown.Email = "brown@party.org";
    cards.push_back(brown);
    TCardRecord zed = NewCard("ZED", "Zed");
    zed.Private = 1;
    zed.PrivateOwner = "XY";
    cards.push_back(zed);
    TCardRecord hidden = NewCard("HIDDEN", "Hidden");
    hidden.CaseName = "*old";
    cards.push_back(hidden);
    TCardRecord inv = NewCard("INV", "Invoice Co");
    inv.InvoiceNumbers[0] = 503;
    inv.InvoiceNumbers[1] = 502;
    inv.InvoiceNumbers[2] = 501;
    inv.RetainerInterval = 1;
    inv.BillPeriodEnds[0] = int16_t(today - 20);
    inv.BillUnpaid[0] = 80;
    inv.Balance = 80;
    inv.MasterId = "M1";
    cards.push_back(inv);
    TCardRecord adams = NewCard("ADAMS", "Adams");
    adams.Balance = 1000;
    adams.Misc[0] = "red house";
    adams.Misc[1] = "green car";
    adams.MasterId = "M2";
    cards.push_back(adams);
    TCardRecord bob = NewCard("SMITH", "Smith", "Bob");
    bob.Balance = 5;
    cards.push_back(bob);
    WriteCardSet(dir_ / "data", "PROJ", cards);
    std::ofstream(dir_ / "data" / "PROJNOTE" / "SMITH.DAN") << "first line\r\nA garden PARTY next week\r\n";
    TCardRecord jones = NewCard("JONES", "Jones", "Jim");
    jones.Phone = "555 1234";
    jones.CaseName = "Plumber";
    WriteCardSet(dir_ / "data", "PHONBOOK", {jones, NewCard("KING", "King")}, kPhoneBookCards);
    WriteCardSet(dir_ / "data", "PAYEE", {NewCard("GAS", "Gas company")}, kPayeeCards);
  }

  std::filesystem::path Data(const std::string& name) const { return dir_ / "data" / name; }

  TempDir dir_;

 private:
  TStartupState savedState_;
  TMainConfig savedMain_;
  TSwitchFlags savedSwitches_;
  TPathTable savedPaths_;
};

}  // namespace calvenor::test
