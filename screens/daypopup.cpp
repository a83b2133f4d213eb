#include "screens/daypopup.h"

#include "core/texts.h"

namespace calvenor {

TDayPopupItems DayPopupItems(int32_t recNum, const TEventRecord* rec, bool logMode, const std::string& projectTerm) {
  TDayPopupItems m;
  if (recNum == 0) return m;
  m.Edit = m.Delete = m.Zip = m.Clone = m.Highlight = m.StrikeOut = m.Help = m.HelpSeparator = true;
  if (rec != nullptr && !rec->ProjectNum.empty()) {
    m.Project = true;
    m.ProjectCaption = GetText(1742) + " " + rec->ProjectNum.str() + " " + projectTerm;
  }
  if (logMode) m.Zip = m.Delete = false;
  return m;
}

}  // namespace calvenor
