#pragma once
// Help pages. The pages are HTML files in the help folder beside the
// program (resources/help/ in the source); CONTEXT.MAP there maps the
// program's help context numbers to pages ("200 quickhelp.html" per line).
// A context without a page opens index.html. Pages open in the program's
// own help window.

#include <string>

namespace calvenor::platform {

// The folder the pages are read from (default: "help" beside the program).
std::string HelpDirectory();
void SetHelpDirectory(const std::string& dir);

// The page file for a context number (index.html when none is mapped);
// "" when the help folder has no such file.
std::string HelpPageFor(int context);

// Shows a context's page, the index, or a page by name; false when the page
// is missing.
bool ShowHelpContext(int context);
bool ShowHelpIndex();
bool ShowHelpTopic(const std::string& page);
void CloseHelp();
// The page the help window shows ("" while it is closed).
std::string ShownHelpPage();

}  // namespace calvenor::platform
