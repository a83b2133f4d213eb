/*
 * Decides whether a user may change an event: OwnerRuleRefuses judges from its arguments, while
 * the other two routines fill those from the global switches, the station's person filter and the
 * signed-in initials.
 */
#include "events/ownerrule.h"

#include "core/calfiles.h"
#include "core/shared.h"
#include "core/switches.h"
#include "events/eventtypes.h"

namespace calvenor {

bool OwnerRuleRefuses(const TEventRecord& rec, std::string_view user, const TOwnerRule& rule) {
  if (rule.AnyoneEdits) return false;
  const bool owner = rec.Owner.view() == user;
  // Passing this test is not enough: a locked event still reaches the last return, where even one
  // of its people is refused unless he owns it.
  if (rule.WarnOthers && !rec.Employees[0].empty() && !user.empty() && !rec.Owner.empty() && !owner &&
      !PersonInEvent(rec, user) && !(rule.StationFilterCounts && EventVisibleToStation(rec, rule.StationFilter)))
    return true;
  return rec.Locked != 0 && !owner;
}

TOwnerRule CurrentOwnerRule(bool stationFilterCounts) {
  TOwnerRule rule;
  rule.AnyoneEdits = Switches.AnyoneEditsEvents;
  rule.WarnOthers = Switches.WarnOthersEvents;
  rule.StationFilterCounts = stationFilterCounts;
  if (stationFilterCounts) rule.StationFilter = Records.WorkstationInfo.PersonFilter.view();
  return rule;
}

bool OwnerRuleRefusesNow(const TEventRecord& rec, bool stationFilterCounts) {
  return OwnerRuleRefuses(rec, State.CurrentUserInitials.view(), CurrentOwnerRule(stationFilterCounts));
}

}  // namespace calvenor
