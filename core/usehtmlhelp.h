#pragma once
// The program's help requests and the help window. A request names a help
// command and its data, as a form, a menu item or a help button asks for
// help; the one handler of the program (created when the program starts,
// freed when it ends) shows the page in the program's help window
// (platform/help.h), whose pages and their context numbers are in the help
// folder (resources/help/, CONTEXT.MAP).

#include <cstdint>

namespace calvenor {

// Help commands.
inline constexpr uint16_t HELP_CONTEXT = 1;         // data: the context number
inline constexpr uint16_t HELP_QUIT = 2;            // closes the help window
inline constexpr uint16_t HELP_CONTEXTPOPUP = 8;    // data: the context number
inline constexpr uint16_t HELP_KEY = 257;           // the index (data: a keyword)

class TUseHTMLHelp {
 public:
  // Shows a context's page (HELP_CONTEXT, HELP_CONTEXTPOPUP), the index
  // (HELP_KEY) or the first page (any other command), or closes the help
  // window (HELP_QUIT). The request is always handled here: CallHelp is
  // cleared and the result is true.
  bool HelpHandler(uint16_t Command, intptr_t Data, bool& CallHelp);
};

// The handler in use while the program runs.
extern TUseHTMLHelp* UseHTMLHelp;

// A help request of the program, passed to the handler in use; false when
// there is none.
bool HelpCommand(uint16_t Command, intptr_t Data);

}  // namespace calvenor
