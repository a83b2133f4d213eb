/*
 * Sends help commands through the UseHTMLHelp handler and through HelpCommand, and after each
 * checks which page the platform layer reports as shown.
 */
#include "core/usehtmlhelp.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/help.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

TEST(HelpRequests, ShowTheirPagesAndAreAlwaysHandled) {
  platform::SetHelpDirectory((test::SourceDir() / "resources" / "help").string());
  // Every context number the calendar and event windows ask for has a page of its own.
  for (int context : {238, 400, 700}) EXPECT_NE(platform::HelpPageFor(context), "index.html") << context;
  // Row order matters, since the shown page carries over: HELP_QUIT follows a row that left
  // index.html open, so its "" proves the page was closed.
  const std::pair<std::pair<uint16_t, intptr_t>, std::string> cases[] = {
      {{HELP_CONTEXT, 400}, "quickhelp.html"}, {{HELP_CONTEXTPOPUP, 238}, "colors.html"},
      {{HELP_CONTEXT, 700}, "plans.html"},     {{HELP_KEY, 0}, "index.html"},
      {{HELP_QUIT, 0}, ""},                    {{3, 0}, "index.html"},
      {{HELP_CONTEXT, 99999}, "index.html"},
  };
  for (const auto& [request, page] : cases) {
    ASSERT_NE(UseHTMLHelp, nullptr);
    // Starts true so that the false expected below can only come from the handler.
    bool callHelp = true;
    EXPECT_TRUE(UseHTMLHelp->HelpHandler(request.first, request.second, callHelp));
    EXPECT_FALSE(callHelp);
    EXPECT_EQ(platform::ShownHelpPage(), page) << request.first << " " << request.second;
  }
  // The last row left index.html shown, so quickhelp.html must come from this call.
  EXPECT_TRUE(HelpCommand(HELP_CONTEXT, 400));
  EXPECT_EQ(platform::ShownHelpPage(), "quickhelp.html");
  platform::CloseHelp();
}

}  // namespace
}  // namespace calvenor
