#pragma once
// The owner rule: may the user change an event that another user owns.
//
// Every command that changes an existing event without its owner asks this
// one routine: the done mark, the moves and drops, the marks and cuts of the
// day list, the editor's opening checks and the main window's commands.
// Each caller shows its own notice on a refusal.

#include <string_view>

namespace calvenor {

struct TEventRecord;

struct TOwnerRule {
  bool AnyoneEdits = false;  // "/UE": nobody's event is refused
  bool WarnOthers = false;   // "/PU": an event with people is refused to a user not among them
  // The marks of the day list and the editor's opening checks also let pass
  // an event that the station's person filter shows.
  bool StationFilterCounts = false;
  std::string_view StationFilter;
};

// True when `user` may not change `rec`. Unless AnyoneEdits, refused when
//  - WarnOthers is set, the event lists people (its first person slot is
//    not empty), the user and the owner are known, the user is not among
//    the people and is not the owner (and, where the station's filter
//    counts, the filter does not show the event); or
//  - the event is locked and its owner is not the user.
bool OwnerRuleRefuses(const TEventRecord& rec, std::string_view user, const TOwnerRule& rule);

// The rule as the switches and this station's person filter set it now.
TOwnerRule CurrentOwnerRule(bool stationFilterCounts);

// OwnerRuleRefuses for the signed-in user under the current switches.
bool OwnerRuleRefusesNow(const TEventRecord& rec, bool stationFilterCounts);

// The station's person filter `filter` (Records.WorkstationInfo.PersonFilter)
// lets `ev` be shown: a filter of exactly "-" hides every event; an event
// that lists nobody is shown; otherwise one of its people must be a whole
// token of the filter. Defined in events/eventtypes.cpp.
bool EventVisibleToStation(const TEventRecord& ev, std::string_view filter);

}  // namespace calvenor
