#pragma once
// The office the event editor's tests open the editor in: OfficeTest's data
// directory with day names, terms, the "TM" group, ledger postings and
// alarms on, and the view's modes off. Each showing is asked for by a
// TEditorRequest, so only the view's own modes and the editor's lists are
// set here; the form made for a test is freed after it.

#include <gtest/gtest.h>

#include <cstddef>

#include "core/config.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/switches.h"
#include "events/alarms.h"
#include "events/eventtypes.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "tests/events/officetest.h"

namespace calvenor::test {

class EditorOfficeTest : public OfficeTest {
 protected:
  // `groupMembers`: how many of the office's people the group "TM" holds.
  void SetUpEditorOffice(size_t groupMembers) {
    OfficeTest::SetUp();
    const char* days[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (size_t i = 0; i < 7; ++i) Tables.DayNames[i] = days[i];
    MainConfig.EmployeeTerm = "Employee";
    MainConfig.ProjectTerm = "Project";
    MainConfig.GroupCodes[0] = "TM";
    for (size_t i = 0; i < groupMembers; ++i) MainConfig.GroupMembers[0][i] = kOfficePeople[i];
    MainConfig.AutoUpdateGL = 1;
    MainConfig.DoubleEntry = 1;
    PersonalConfig.EventAlarms = 1;
    State.IncomeLetter = 'I';
    State.ExpenseLetter = 'X';
    // What a view leaves the editor: its modes, its filters, the parked
    // time slip and the editor's lists.
    EditorOpener = TEditorOpener{};
    RecurringListMode = false;
    GenLedgerMode = false;
    TimeSlipEventNum = 0;
    Work.ProjectFilter = "";
    Records.ViewFilter = TViewFilter{};
    Records.WorkstationInfo.PersonFilter = "-";
  }
  void TearDown() override {
    FreeSchedEdit();
    Switches.NewEventTypeLetter = ' ';
    GenLedgerMode = false;
    OfficeTest::TearDown();
  }
};

}  // namespace calvenor::test
