#pragma once
// The day list's pop-up menu, without the window: which items it shows and
// with which captions for the picked event.

#include <cstdint>
#include <string>

#include "core/calfiles.h"

namespace calvenor {

struct TDayPopupItems {
  bool Edit = false, Delete = false, Zip = false, Clone = false, Highlight = false, StrikeOut = false,
       Help = false, HelpSeparator = false;
  bool Project = false;         // with its separator
  std::string ProjectCaption;   // text 1742, the project id and the office's project term
};

// The items for the picked event `recNum` (0 = a click beside the lines),
// read as `rec`: every item for an event, the project item for an event
// with a project, no zip and no delete in log mode, nothing at all without
// an event.
TDayPopupItems DayPopupItems(int32_t recNum, const TEventRecord* rec, bool logMode, const std::string& projectTerm);

}  // namespace calvenor
