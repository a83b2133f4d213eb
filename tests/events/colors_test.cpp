/*
 * Runs the event-colour picker and the colour settings as real dialogs, steered by a script.
 * Handlers queued in TestUi act on each form while it is open, and a queued Color answers the
 * colour dialog; only then is the function under test called. The picker hands its choice back as
 * a return value. The settings work in rounds: a click on a colour box ends the round, the colour
 * is asked for, and the form opens again until OK. What was saved is read back from the
 * configuration file.
 */
#include "events/colors.h"

#include <gtest/gtest.h>

#include "core/cfgstore.h"
#include "core/config.h"
#include "core/shared.h"
#include "core/texts.h"
#include "events/evntclrs.h"
#include "events/eventtypes.h"
#include "platform/controls.h"
#include "tests/events/officetest.h"
#include "tests/support/filebytes.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

using platform::TForm;

// ---------------------------------------------------------------------------
// The event-colour picker

TEST(EventColorPicker, PaletteHits) {
  struct Case {
    int x, y;
    char letter;
  };
  // The palette is four by four cells of 24 pixels inside a margin of 8, so hits run from 8 to 103
  // both ways. For (56, 80) the column is 48 / 24 = 2 and the row 72 / 24 = 3, giving letter 3 * 4
  // + 2 = 14 counted from A, which is O. Outside the cells the result is 0.
  const Case cases[] = {{8, 8, 'A'},    {103, 103, 'P'}, {32, 8, 'B'},  {8, 32, 'E'},  {31, 31, 'A'},
                        {56, 80, 'O'},  {104, 8, 0},     {8, 104, 0},   {7, 50, 0},    {50, 7, 0},
                        {-1, -1, 0},    {111, 111, 0}};
  for (const Case& c : cases) EXPECT_EQ(PaletteLetterAt(c.x, c.y), c.letter) << c.x << "," << c.y;
}

class EventColorsTest : public test::OfficeTest {};

TEST_F(EventColorsTest, APickTheDefaultAndCancelLeaveTheirLetter) {
  // An empty result means that nothing was chosen, while char(0) is a choice: the default colour.
  // A caller has to keep the two apart.
  struct Case {
    const char* name;
    std::function<void(TEventColors&)> work;
    std::optional<char> result;
  };
  // The first click lands 5 pixels inside column 3 of row 2, and 2 * 4 + 3 = 11 counted from A is
  // L.
  const Case cases[] = {
      {"a cell picks its letter and closes",
       [](TEventColors& p) { platform::SimulateClick(p.Colors, 8 + 24 * 3 + 5, 8 + 24 * 2 + 5); }, 'L'},
      {"the margin picks nothing and closes", [](TEventColors& p) { platform::SimulateClick(p.Colors, 2, 2); },
       std::nullopt},
      {"the default button clears the letter", [](TEventColors& p) { p.DefaultBtn->Click(); }, char(0)},
      {"Cancel picks nothing", [](TEventColors& p) { p.CancelBtn->Click(); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Records.EventRec.ColorLetter = 'C';
    test::TestUi ui;
    ui.Form("TEventColors", [&](TForm& f) {
      auto& p = static_cast<TEventColors&>(f);
      EXPECT_EQ(f.Caption(), GetText(2014));
      EXPECT_EQ(f.ActiveControl(), p.CancelBtn);
      c.work(p);
      // This has to be checked inside the handler, while the form still exists. Even the click on
      // the margin must end the dialog.
      EXPECT_NE(f.ModalResult(), platform::mrNone);
    });
    EXPECT_EQ(ShowEventColors(), c.result);
    EXPECT_EQ(Records.EventRec.ColorLetter, 'C');  // the shared record is not the picker's channel
  }
}

TEST_F(EventColorsTest, Picture) {
  const auto png = test::TestImagePath("event-colors.png");
  test::TestUi ui;
  ui.Form("TEventColors", [&](TForm& f) {
    EXPECT_TRUE(f.SaveFormImage(png.string()));
    // The form is modal, so the handler has to close it or ShowEventColors would not return.
    static_cast<TEventColors&>(f).CancelBtn->Click();
  });
  (void)ShowEventColors();
  // A PNG file carries these three letters after its first byte. The check proves that a picture
  // was written, not what it looks like.
  EXPECT_EQ(test::ReadFile(png).substr(1, 3), "PNG");
}

// ---------------------------------------------------------------------------
// The colour settings

class ColorFormTest : public test::OfficeTest {
 protected:
  // The defaults are written to the file as well, so Stored has something to read before a test
  // changes a colour.
  void SetUp() override {
    OfficeTest::SetUp();
    SetDefaultColors(0xF0F0F0);
    ASSERT_TRUE(WritePersonalConfig());
  }
  static TColorForm& Form(TForm& f) { return static_cast<TColorForm&>(f); }
  // ReadPersonalConfig loads into the global PersonalConfig, so the live settings are set aside
  // and put back. Without that, looking at the file would overwrite the state under test.
  TPersonalConfig Stored() {
    const TPersonalConfig keep = PersonalConfig;
    EXPECT_TRUE(ReadPersonalConfig());
    const TPersonalConfig stored = PersonalConfig;
    PersonalConfig = keep;
    return stored;
  }
};

// Box and stored colour are counted from 0 but TypeColor from 1, so TypeBoxes[1], TypeColor(2) and
// TypeColors[1] are the same event type.
TEST_F(ColorFormTest, AChangedTypeColourIsStoredAndPaintedUntilOK) {
  test::TestUi ui;
  int repaints = 0;
  ui.Form("TColorForm", [&](TForm& f) { platform::SimulateClick(Form(f).TypeBoxes[1], 5, 5); })
      .Color(platform::TColor(0x123456))
      .Form("TColorForm", [&](TForm& f) {
        // The next round shows the new colour, and the views paint with it.
        EXPECT_EQ(Form(f).TypeBoxes[1]->Font()->Color(), platform::TColor(0x123456));
        EXPECT_EQ(TypeColor(2), 0x123456);
        Form(f).OKbtn->Click();
      });
  RunColorSettings([&] { ++repaints; });
  // Nothing left in the script means that both rounds and the colour dialog really took place;
  // handlers that never ran would otherwise let the test pass unnoticed.
  EXPECT_EQ(ui.Pending(), 0u);
  EXPECT_EQ(repaints, 3);  // before each round, and once after
  EXPECT_EQ(Stored().TypeColors[1], 0x123456);
}

TEST_F(ColorFormTest, AGridColourShowsItsViewUntilOKRestoresTheOneTheUserHad) {
  test::TestUi ui;
  ui.Form("TColorForm", [&](TForm& f) { platform::SimulateClick(Form(f).ToolsColorsLogGrid, 5, 5); })
      .Color(platform::TColor(0x0000AA))
      .Form("TColorForm", [&](TForm& f) {
        EXPECT_TRUE(State.LogMode);
        EXPECT_FALSE(GenLedgerMode);
        Form(f).OKbtn->Click();
      });
  // An empty repaint callback is allowed.
  RunColorSettings({});
  // The second round switched to the log to show its grid colour; the mode from before the call
  // has to be back afterwards.
  EXPECT_FALSE(State.LogMode);
  EXPECT_EQ(Stored().LogGridColor, 0x0000AA);
}

TEST_F(ColorFormTest, ACancelledColourDialogStoresNothing) {
  // Taken before the dialog runs, as the file is what the result is compared with.
  const TPersonalConfig before = Stored();
  test::TestUi ui;
  ui.Form("TColorForm", [&](TForm& f) { platform::SimulateClick(Form(f).ToolsColorsMemo, 5, 5); })
      .Color(std::nullopt)
      .Form("TColorForm", [&](TForm& f) { Form(f).OKbtn->Click(); });
  RunColorSettings({});
  EXPECT_EQ(Stored().MemoColor, before.MemoColor);
}

// Only the background is clicked, yet the daily detail colour is stored as 0 too.
TEST_F(ColorFormTest, ABlackBackgroundShowsWhiteCaptionsAndSetsTheDailyDetail) {
  test::TestUi ui;
  ui.Form("TColorForm", [&](TForm& f) { platform::SimulateClick(Form(f).ToolsColorsBackground, 5, 5); })
      .Color(platform::TColor(0))
      .Form("TColorForm", [&](TForm& f) {
        // Black captions could not be read on a black background, so they turn white, also on the
        // memo box, which was not clicked.
        for (platform::TEdit* e : {Form(f).ToolsColorsBackground, Form(f).ToolsColorsDailyDetail,
                                   Form(f).ToolsColorsMemo})
          EXPECT_EQ(e->Font()->Color(), platform::clWhite);
        Form(f).OKbtn->Click();
      });
  RunColorSettings({});
  EXPECT_EQ(Stored().BackColor, 0);
  EXPECT_EQ(Stored().DailyDetailColor, 0);
}

TEST_F(ColorFormTest, EmployeeColouringShowsTheConfiguredEmployeesOnly) {
  // Index 4 is the fifth slot, so the last visible box is TypeBoxes[4] and shows these initials.
  MainConfig.EmployeeInitials[4] = "IJ";  // five employees
  test::TestUi ui;
  ui.Form("TColorForm", [&](TForm& f) { platform::SimulateClick(Form(f).EmployeesBtn, 5, 5); })
      .Form("TColorForm", [&](TForm& f) {
        int shown = 0;
        for (platform::TEdit* e : Form(f).TypeBoxes) shown += e->Visible() ? 1 : 0;
        EXPECT_EQ(shown, 5);
        EXPECT_EQ(Form(f).TypeBoxes[4]->Text(), "IJ");
        Form(f).OKbtn->Click();
      });
  RunColorSettings({});
  EXPECT_EQ(Stored().ColorByEmployee, 1);
}

// The dialog has no Cancel button: Esc, pressed wherever the focus is,
// leaves it as OK does, and the loop of rounds ends.
TEST_F(ColorFormTest, EscLeavesTheColoursAsOKDoes) {
  test::TestUi ui;
  ui.Form("TColorForm", [&](TForm& f) {
    // The key goes to the OK button and not to the form, so the test also covers Esc arriving
    // through a focused control.
    platform::SimulateKey(Form(f).OKbtn, platform::VK_ESCAPE);
    EXPECT_NE(f.ModalResult(), platform::mrNone) << "Esc left the dialog open";
  });
  RunColorSettings({});
  EXPECT_EQ(ui.Pending(), 0u);
}

TEST_F(ColorFormTest, DefaultsAreRestored) {
  // An odd colour is saved first, so that a different value in the file afterwards proves the
  // reset was stored. The test does not pin down the default itself.
  PersonalConfig.GridColor = 0x010203;
  ASSERT_TRUE(WritePersonalConfig());
  test::TestUi ui;
  // The default button ends its round like a colour box does, so a second form is needed for OK.
  ui.Form("TColorForm", [&](TForm& f) { Form(f).ToolsColorsDefault->Click(); })
      .Form("TColorForm", [&](TForm& f) { Form(f).OKbtn->Click(); });
  RunColorSettings({});
  EXPECT_NE(Stored().GridColor, 0x010203);
}

TEST_F(ColorFormTest, Picture) {
  const auto png = test::TestImagePath("color-settings.png");
  test::TestUi ui;
  ui.Form("TColorForm", [&](TForm& f) {
    EXPECT_TRUE(f.SaveFormImage(png.string()));
    // OK ends the loop of rounds; without it the form would be shown again with no handler left.
    Form(f).OKbtn->Click();
  });
  RunColorSettings({});
  EXPECT_EQ(test::ReadFile(png).substr(1, 3), "PNG");
}

}  // namespace
}  // namespace calvenor
