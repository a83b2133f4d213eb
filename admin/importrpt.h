#pragma once
// What an import did, told to the user: the tally in the program's message
// box when it fits there, otherwise in the import report window, a list
// that scrolls and holds the whole tally with every line rejected or not
// stored, so that a long list is never cut. The list can be selected and
// copied.

#include <string>

#include "platform/forms.h"
#include "platform/stdcontrols.h"

namespace calvenor {

class TImportReport : public platform::TForm {
 public:
  explicit TImportReport(platform::TComponent* AOwner);

  platform::TMemo* ReportLines;
  platform::TButton* OkBtn;

  // Shows `text` (program text, lines parted by CR LF) in the list, from its
  // first line.
  void SetReport(const std::string& text);
};

// The longest text the message box shows whole.
inline constexpr size_t kMessageBoxTextCap = 254;

// Shows the tally text of an import: in the message box (one OK button) when
// it fits there, else in the import report window, modally.
void ShowImportSummary(const std::string& text);

}  // namespace calvenor
