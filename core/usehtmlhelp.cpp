/*
 * Turns numbered help commands into calls of the platform's help window, through one handler
 * object reached by a global pointer.
 */
#include "core/usehtmlhelp.h"

#include <memory>

#include "platform/help.h"

namespace calvenor {

bool TUseHTMLHelp::HelpHandler(uint16_t Command, intptr_t Data, bool& CallHelp) {
  switch (Command) {
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP:
      platform::ShowHelpContext(int(Data));
      break;
    case HELP_KEY:
      platform::ShowHelpIndex();
      break;
    case HELP_QUIT:
      platform::CloseHelp();
      break;
    default:
      platform::ShowHelpContext(0);
      break;
  }
  CallHelp = false;
  return true;
}

namespace {

// The handler lives from the program's start to its end.
std::unique_ptr<TUseHTMLHelp> g_handler = std::make_unique<TUseHTMLHelp>();

}  // namespace

// Has to stay below g_handler: variables of one source file are initialised in the order they
// stand.
TUseHTMLHelp* UseHTMLHelp = g_handler.get();

bool HelpCommand(uint16_t Command, intptr_t Data) {
  if (UseHTMLHelp == nullptr) return false;
  // The handler's signature needs this flag; its cleared value is not used here.
  bool callHelp = true;
  return UseHTMLHelp->HelpHandler(Command, Data, callHelp);
}

}  // namespace calvenor
