/*
 * Checks OwnerRuleRefuses, which decides whether a user is kept from changing an event, against a
 * table of cases. Each row pairs an event built by Event with a user, the rule's settings and the
 * expected answer. The loop copies the settings into a TOwnerRule and compares the two answers.
 */
#include "events/ownerrule.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/calfiles.h"

namespace calvenor {
namespace {

// Fills the people from slot 0 without checking the count, so the list must fit in Employees;
// fields not set here keep their defaults.
TEventRecord Event(const char* owner, std::vector<const char*> people, bool locked) {
  TEventRecord rec;
  rec.Owner = owner;
  for (size_t i = 0; i < people.size(); ++i) rec.Employees[i] = people[i];
  rec.Locked = locked ? 1 : 0;
  return rec;
}

TEST(OwnerRule, RefusesAnotherOwnersLockedOrForeignEvent) {
  // Rows are filled by position, and the three adjacent bools would still compile if swapped, so
  // keep the order warn, anyone, stationCounts.
  struct Case {
    const char* name;
    TEventRecord rec;
    const char* user;
    bool warn, anyone, stationCounts;
    const char* filter;
    bool refused;
  };
  // Neighbouring rows often differ in one input to isolate its effect. CD's locked event is
  // refused to AB, but allowed once anyone is true. The lock outweighs both being listed and a
  // filter of "CD"; unlocked, either lets AB through under warn, the filter only with
  // stationCounts set.
  const std::vector<Case> cases = {
      {"own event", Event("AB", {"CD"}, false), "AB", true, false, false, "", false},
      {"own locked event", Event("AB", {}, true), "AB", false, false, false, "", false},
      {"another's locked event", Event("CD", {}, true), "AB", false, false, false, "", true},
      {"another's locked event, /UE", Event("CD", {}, true), "AB", false, true, false, "", false},
      {"locked, nobody signed in, no owner", Event("", {}, true), "", false, false, false, "", false},
      {"locked, nobody signed in", Event("CD", {}, true), "", false, false, false, "", true},
      {"not among the people, /PU", Event("CD", {"CD", "EF"}, false), "AB", true, false, false, "", true},
      {"not among the people, no /PU", Event("CD", {"CD", "EF"}, false), "AB", false, false, false, "", false},
      {"not among the people, /PU and /UE", Event("CD", {"CD"}, false), "AB", true, true, false, "", false},
      {"among the people, /PU", Event("CD", {"CD", "AB"}, false), "AB", true, false, false, "", false},
      {"among the people but locked", Event("CD", {"AB"}, true), "AB", true, false, false, "", true},
      {"nobody listed, /PU", Event("CD", {}, false), "AB", true, false, false, "", false},
      {"no owner, /PU", Event("", {"CD"}, false), "AB", true, false, false, "", false},
      {"nobody signed in, /PU", Event("CD", {"CD"}, false), "", true, false, false, "", false},
      {"station filter shows it", Event("CD", {"CD"}, false), "AB", true, false, true, "CD,EF", false},
      {"station filter does not show it", Event("CD", {"CD"}, false), "AB", true, false, true, "EF", true},
      {"station filter hides all", Event("CD", {"CD"}, false), "AB", true, false, true, "-", true},
      {"filter shows it where it does not count", Event("CD", {"CD"}, false), "AB", true, false, false, "CD", true},
      {"filter shows it, yet locked", Event("CD", {"CD"}, true), "AB", true, false, true, "CD", true},
  };
  for (const Case& c : cases) {
    // A new rule for each row keeps settings from carrying over.
    TOwnerRule rule;
    rule.WarnOthers = c.warn;
    rule.AnyoneEdits = c.anyone;
    rule.StationFilterCounts = c.stationCounts;
    rule.StationFilter = c.filter;
    // EXPECT_EQ lets later rows run after a mismatch, and the name tells which row failed.
    EXPECT_EQ(OwnerRuleRefuses(c.rec, c.user, rule), c.refused) << c.name;
  }
}

}  // namespace
}  // namespace calvenor
