// The program's start and end on a real desktop.

#include <gtest/gtest.h>

#include "tests/desktop/desktop.h"

namespace calvenor::test {
namespace {

// A new office: the first start asks for the configuration and the time
// zone, then the main window takes the keyboard; closing it through the
// window manager ends the program cleanly.
TEST(StartJourneys, ANewOfficeStartsAtTheMainWindowAndClosesFromTheWindowFrame) {
  TDesktop d;
  d.StartOffice();
  const TUiWindow main = d.Window("TMonthScreen");
  EXPECT_EQ(main.Caption, "Calvenor");
  d.WaitForActive("TMonthScreen");
  EXPECT_TRUE(std::filesystem::exists(d.DataDir() / "CFGMAIN.DAF"));
  d.Key("alt+F4");
  EXPECT_EQ(d.WaitForExit(), 0) << d.ProgramLog();
}

}  // namespace
}  // namespace calvenor::test
