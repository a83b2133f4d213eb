/*
 * Checks how an event's type letter, colour letter and people decide its name, its colour and
 * whether a view shows it. The functions read much of their input from globals: the type names,
 * the configuration, the log, ledger and board modes and the shared event record. The fixture
 * therefore fills these with a small known office before each test, and the tests then change
 * single values. Type and employee numbers count from 1, with 0 for none, while the arrays behind
 * them count from 0. Several tests change a mode midway, so their later checks depend on the lines
 * before them.
 */
#include "events/eventtypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/kinds.h"
#include "core/shared.h"
#include "core/switches.h"
#include "events/ownerrule.h"

namespace calvenor {
namespace {

// The type names of a small office: schedule types 1-8, log types 9-17.
const char* const kTypeNames[17] = {"To do",    "Meeting",  "Overnight", "Appointment", "Deadline", "Event",
                                    "Reminder", "Holiday",  "Time",      "Expense",     "Payment",  "No charge",
                                    "Cheque",   "Adjustment", "Bill",    "Work clock",  "Leave"};

class EventTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These three are copied whole because tests overwrite single entries in them; TearDown puts
    // the copies back.
    savedMain_ = MainConfig;
    savedPersonal_ = PersonalConfig;
    savedTables_ = Tables;
    for (int i = 0; i < 17; ++i) Tables.EventTypeNames[size_t(i)] = kTypeNames[i];
    for (auto& s : MainConfig.EmployeeInitials) s.clear();
    for (auto& s : MainConfig.GroupCodes) s.clear();
    for (auto& g : MainConfig.GroupMembers)
      for (auto& m : g) m.clear();
    // The order gives the slots: AB is 1, CD 2, ABC 3, MK 4 and JS 5. AB is also the start of ABC,
    // which shows up a search that takes part of someone's initials for the whole.
    const char* const staff[] = {"AB", "CD", "ABC", "MK", "JS"};
    for (int i = 0; i < 5; ++i) MainConfig.EmployeeInitials[size_t(i)] = staff[i];
    PersonalConfig = TPersonalConfig{};
    // The fallback colours all differ, so a result tells which of them was used.
    PersonalConfig.GridColor = Rgb(1, 1, 1);
    PersonalConfig.LogGridColor = Rgb(2, 2, 2);
    PersonalConfig.LedgerGridColor = Rgb(3, 3, 3);
    PersonalConfig.FrameColor = Rgb(4, 4, 4);
    // Type k gets colour 1000 + k, so an expected 1009 reads as the colour of type 9.
    for (int k = 1; k <= 17; ++k) PersonalConfig.TypeColors[size_t(k - 1)] = 1000 + k;
    State = TStartupState{};
    State.CurrentUserInitials = "JS";
    Switches = TSwitchFlags{};
    GenLedgerMode = false;
    BoardShowing = false;
    BoardMode = 0;
    DefaultTextColor = Rgb(9, 9, 9);
    ProjectFilterContains = false;
    Records.EventRec = TEventRecord{};
    Records.WorkstationInfo = TWorkstationInfo{};
    Records.ViewFilter = TViewFilter{};
  }
  void TearDown() override {
    MainConfig = savedMain_;
    PersonalConfig = savedPersonal_;
    Tables = savedTables_;
    State = TStartupState{};
    Switches = TSwitchFlags{};
    GenLedgerMode = BoardShowing = ProjectFilterContains = false;
    Records.EventRec = TEventRecord{};
    Records.ViewFilter = TViewFilter{};
  }

  // Clears the slots before filling them from the first one, so nobody stays from an earlier call.
  // Without a second argument it changes the shared event record.
  static void People(std::initializer_list<const char*> initials, TEventRecord& ev = Records.EventRec) {
    for (auto& s : ev.Employees) s.clear();
    size_t i = 0;
    for (const char* p : initials) ev.Employees[i++] = p;
  }

  TMainConfig savedMain_;
  TPersonalConfig savedPersonal_;
  TSharedTables savedTables_;
};

// ---------------------------------------------------------------------------
// Type lookups

TEST_F(EventTypesTest, TypeIndexSearchesTheTypesOfTheMode) {
  EXPECT_EQ(EventTypeIndex('M'), 2);
  EXPECT_EQ(EventTypeIndex('H'), 0);  // type 8 is not searched
  EXPECT_EQ(EventTypeIndex('m'), 0);  // exact character
  EXPECT_EQ(EventTypeIndex('Q'), 0);
  // Two names with one letter: the higher index wins.
  Tables.EventTypeNames[etEvent - 1] = "Dinner";
  // Type 6 now starts with D like Deadline, type 5.
  EXPECT_EQ(EventTypeIndex('D'), 6);
  State.LogMode = true;
  // The same letter means another type in the log: T was To do, type 1, and is now Time, type 9.
  EXPECT_EQ(EventTypeIndex('T'), 9);
  EXPECT_EQ(EventTypeIndex('A'), 14);
  EXPECT_EQ(EventTypeIndex('W'), 16);
  EXPECT_EQ(EventTypeIndex('N'), 0);  // type 12 is not searched
  EXPECT_EQ(EventTypeIndex('L'), 0);  // nor type 17
  // The event buffer's colour letter plays no part in a type's index.
  Records.EventRec.ColorLetter = 'K';
  EXPECT_EQ(EventTypeIndex('T'), 9);
  // An event's own colour letter 'A'..'P' wins over its type; any other
  // letter leaves the type's index.
  struct Case {
    // Log mode is still on here. T therefore falls back to 9, and N, whose type 12 is not
    // searched, to 0.
    char color, type;
    uint8_t key;
  } const cases[] = {{'K', 'T', 'K'}, {'A', 'N', 'A'}, {'P', 'T', 'P'}, {'Q', 'T', 9}, {0, 'T', 9}, {0, 'N', 0}};
  for (const Case& c : cases) {
    TEventRecord rec;
    rec.ColorLetter = c.color;
    rec.EventType = c.type;
    EXPECT_EQ(TypeColorKey(rec), c.key) << int(c.color) << c.type;
  }
}

TEST_F(EventTypesTest, TypeNameFindsTheNameOfALetter) {
  // Unlike EventTypeIndex, the name lookup ignores case, and it also finds types 8 and 17, which
  // the index leaves out. The second argument picks the log types.
  EXPECT_EQ(TypeName('m', false), "Meeting");
  EXPECT_EQ(TypeName('H', false), "Holiday");
  // A letter without a type comes back as its own name.
  EXPECT_EQ(TypeName('Z', false), "Z");
  EXPECT_EQ(TypeName('T', false), "To do");
  EXPECT_EQ(TypeName('b', true), "b");  // type 15 is left out
  EXPECT_EQ(TypeName('L', true), "Leave");
  Tables.EventTypeNames[etExpense - 1] = "Travel";
  // Time is type 9 and Travel now type 10, so both match T.
  EXPECT_EQ(TypeName('T', true), "Travel");  // the last match wins
}

TEST_F(EventTypesTest, CurrentTypeOrColorFollowsTheColourSettings) {
  TEventRecord ev;
  ev.EventType = 'D';
  EXPECT_EQ(CurrentTypeOrColor(ev), 5);
  People({"CD"}, ev);
  PersonalConfig.ColorByEmployee = 1;
  // Colouring by employee gives the person's slot in place of the type: CD is 2. With nobody
  // listed the result is 0, not the type.
  EXPECT_EQ(CurrentTypeOrColor(ev), 2);
  People({}, ev);
  EXPECT_EQ(CurrentTypeOrColor(ev), 0);
  PersonalConfig.ColorByEmployee = 2;
  EXPECT_EQ(CurrentTypeOrColor(ev), 0);
  ev.ColorLetter = 'B';
  // The event's own colour letter comes before the employee setting.
  EXPECT_EQ(CurrentTypeOrColor(ev), 'B');
}

// ---------------------------------------------------------------------------
// Colours

TEST_F(EventTypesTest, LetterColours) {
  const int32_t expected[16] = {Rgb(0, 255, 255), Rgb(0, 0, 0),       Rgb(0, 0, 255),   Rgb(255, 0, 255),
                                Rgb(128, 128, 128), Rgb(0, 128, 0),   Rgb(0, 255, 0),   Rgb(128, 0, 0),
                                Rgb(255, 255, 0), Rgb(0, 0, 128),     Rgb(128, 0, 128), Rgb(255, 0, 0),
                                Rgb(192, 192, 192), Rgb(0, 128, 128), Rgb(255, 255, 255), Rgb(128, 128, 0)};
  // The fallback of -1 is no colour in the table, so a letter that was not recognised would fail
  // here.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(LetterColor(char('A' + i), -1), expected[i]) << char('A' + i);
  EXPECT_EQ(LetterColor('H', 7), 128);  // maroon: red 128
  // Q and @ lie just outside A to P, and a small letter is not folded to a capital; each gives the
  // fallback passed in.
  for (char c : {'Q', 'a', '@', '\0'}) EXPECT_EQ(LetterColor(c, 77), 77);
}

// One code can be a type number, an employee slot or a colour letter. Code 0 and codes without a
// colour give the grid colour of the mode, and the ledger's grid colour takes the place of the
// log's.
TEST_F(EventTypesTest, TypeColourOfEachCodePerMode) {
  struct Case {
    bool log, ledger;
    uint8_t byEmployee;
    uint8_t code;
    int32_t color;
  };
  // Employee slots use the type colours with types 8, 12, 13 and 15 passed over: slot 7 gives
  // 1007, slot 8 gives 1009, slot 11 gives 1014 and slot 12 gives 1016. Slot 13 has no colour left
  // and gets the grid colour. The code 'L' is the number 76, yet it is read as a letter, not as a
  // type.
  const std::vector<Case> cases = {
      {false, false, 0, 0, Rgb(1, 1, 1)},  {true, false, 0, 0, Rgb(2, 2, 2)},   {true, true, 0, 0, Rgb(3, 3, 3)},
      {false, false, 0, 'L', Rgb(255, 0, 0)},
      {false, false, 0, 1, 1001},          {false, false, 0, 8, 1008},          {false, false, 0, 9, Rgb(1, 1, 1)},
      {false, false, 0, 17, Rgb(1, 1, 1)}, {false, false, 0, 200, Rgb(1, 1, 1)},
      {true, false, 0, 9, 1009},           {true, false, 0, 11, 1011},          {true, false, 0, 14, 1014},
      {true, false, 0, 16, 1016},          {true, false, 0, 17, 1017},          {true, false, 0, 12, Rgb(2, 2, 2)},
      {true, false, 0, 15, Rgb(2, 2, 2)},  {true, false, 0, 3, Rgb(2, 2, 2)},
      // Colouring by employee: the twelve employee colours.
      {false, false, 1, 1, 1001},          {false, false, 1, 7, 1007},          {false, false, 1, 8, 1009},
      {false, false, 1, 10, 1011},         {false, false, 1, 11, 1014},         {false, false, 1, 12, 1016},
      {false, false, 1, 13, Rgb(1, 1, 1)}, {false, false, 1, 50, Rgb(1, 1, 1)},
  };
  for (const Case& c : cases) {
    State.LogMode = c.log;
    GenLedgerMode = c.ledger;
    PersonalConfig.ColorByEmployee = c.byEmployee;
    EXPECT_EQ(TypeColor(c.code), c.color) << "code " << int(c.code) << " log " << c.log << " by " << int(c.byEmployee);
  }
}

TEST_F(EventTypesTest, TypeColourTakesTheStoredValueMadePositive) {
  PersonalConfig.TypeColors[2] = -Rgb(10, 20, 30);
  EXPECT_EQ(TypeColor(3), Rgb(10, 20, 30));
  // The lowest 32-bit value has no positive counterpart in 32 bits, so the test asks just for a
  // result that is not negative.
  PersonalConfig.TypeColors[2] = INT32_MIN;
  EXPECT_GE(TypeColor(3), 0);
}

TEST_F(EventTypesTest, TheBoardHasItsOwnColours) {
  BoardShowing = true;
  // Type 2 would give 1002 off the board; here the frame colour takes its place.
  EXPECT_EQ(TypeColor(2), Rgb(4, 4, 4));
  BoardMode = 1;
  // In this board mode the index picks a colour letter by its place from 1, whatever code is
  // passed: 12 is L, red. There are 16 letters, so 17 falls back to the frame colour.
  Switches.InOutColorIndex = 12;  // 'L'
  EXPECT_EQ(TypeColor(0), Rgb(255, 0, 0));
  Switches.InOutColorIndex = 17;
  EXPECT_EQ(TypeColor(0), Rgb(4, 4, 4));
  BoardShowing = false;
  PersonalConfig.ColorByEmployee = 1;
  EXPECT_EQ(EmployeeColor("CD"), 1002);
  // Initials that are not listed have slot 0, and so the grid colour.
  EXPECT_EQ(EmployeeColor("ZZ"), Rgb(1, 1, 1));
  PersonalConfig.ColorByEmployee = 0;
  // With colouring by employee off, EmployeeColor gives the frame colour even for listed people.
  EXPECT_EQ(EmployeeColor("CD"), Rgb(4, 4, 4));
}

TEST_F(EventTypesTest, EventColourAndCodeColour) {
  TEventRecord ev;
  ev.EventType = 'M';
  // Code 255 stands for the default text colour, which differs from code 0, the grid colour.
  EXPECT_EQ(CodeColor(255), Rgb(9, 9, 9));
  EXPECT_EQ(CodeColor(4), 1004);
  EXPECT_EQ(CodeColor(0), Rgb(1, 1, 1));  // no colour: the default colour, whatever event was read last
  EXPECT_EQ(EventColor(ev), 1002);
  ev.ColorLetter = 'C';
  EXPECT_EQ(EventColor(ev), Rgb(0, 0, 255));
  ev.ColorLetter = 0;
  PersonalConfig.ColorByEmployee = 1;
  People({"MK"}, ev);
  // MK is in slot 4, which gives 1004 although the event's type M is 2.
  EXPECT_EQ(EventColor(ev), 1004);
  People({}, ev);
  // An event without people gets the text colour under employee colouring, while an unknown type
  // further down gets the grid colour.
  EXPECT_EQ(EventColor(ev), Rgb(9, 9, 9));
  PersonalConfig.ColorByEmployee = 3;
  People({"MK"}, ev);
  // Setting 3 gives the text colour although MK is listed and has a colour of its own.
  EXPECT_EQ(EventColor(ev), Rgb(9, 9, 9));
  PersonalConfig.ColorByEmployee = 0;
  ev.EventType = 'Q';  // no such type: the default colour
  EXPECT_EQ(EventColor(ev), Rgb(1, 1, 1));
}

// ---------------------------------------------------------------------------
// People

TEST_F(EventTypesTest, EmployeesAndTaggedTexts) {
  EXPECT_TRUE(IsEmployee("AB"));
  EXPECT_FALSE(IsEmployee("A"));
  EXPECT_TRUE(IsEmployee(""));  // an empty slot
  EXPECT_EQ(EmployeeIndex("ABC"), 3);
  // Empty initials have no slot, although IsEmployee accepts them; a caller that needs a real
  // person has to look at the index.
  EXPECT_EQ(EmployeeIndex(""), 0);
  EXPECT_EQ(EmployeeIndex("XY"), 0);
  MainConfig.EmployeeInitials[9] = "AB";
  EXPECT_EQ(EmployeeIndex("AB"), 1);  // the first slot
  EXPECT_TRUE(IsUserTaggedText("<ABC and more"));
  // ABC is recognised with more text behind it, but AB only where the text ends after it.
  EXPECT_TRUE(IsUserTaggedText("<AB"));
  EXPECT_FALSE(IsUserTaggedText("<AB and more"));
  EXPECT_FALSE(IsUserTaggedText("<A"));
  EXPECT_FALSE(IsUserTaggedText("ABC"));
}

TEST(LastEmployeeSlotTest, TheUsersSlotIsTheLastThatHoldsTheInitials) {
  // The result counts from 1, so employees[9] is slot 10 and 0 can mean nobody. Where initials are
  // listed twice this takes the last slot, while EmployeeIndex takes the first.
  std::array<ShortString<3>, 50> employees{};
  employees[0] = "AB";
  employees[2] = "ABC";
  employees[9] = "AB";
  employees[49] = "ZZ";
  struct Case {
    const char* initials;
    int slot;
  };
  const Case cases[] = {
      {"AB", 10},  // listed twice: the last slot
      {"ABC", 3},  {"ZZ", 50}, {"A", 0},  // a part of initials is nobody
      {"XY", 0},   {"", 0},    // no initials: no slot, though empty slots are many
  };
  for (const Case& c : cases) EXPECT_EQ(LastEmployeeSlot(c.initials, employees), c.slot) << c.initials;
}

TEST_F(EventTypesTest, PersonInEventAndTheStationsFilter) {
  People({});
  // An event that lists nobody counts as everyone's, so even unknown initials are in it.
  EXPECT_TRUE(PersonInEvent(Records.EventRec, "XY"));
  People({"AB", "CD"});
  EXPECT_TRUE(PersonInEvent(Records.EventRec, "CD"));
  EXPECT_FALSE(PersonInEvent(Records.EventRec, "C"));

  struct Case {
    const char* filter;
    std::vector<const char*> people;
    bool visible;
  };
  // The filter "-" shows nothing, not even an event without people, while an empty filter shows
  // just the events without people. Small letters work here: "ab cd" finds CD. In EventMatches
  // they merely separate tokens.
  const std::vector<Case> cases = {
      {"-", {}, false},          {"-", {"AB"}, false},        {"", {}, true},
      {"", {"AB"}, false},       {"AB", {"B"}, false},        {"AB", {"AB"}, true},
      {"AB,CD", {"XY", "CD"}, true}, {"ab cd", {"CD"}, true}, {"ABC", {"AB"}, false},
  };
  for (const Case& c : cases) {
    Records.WorkstationInfo.PersonFilter = c.filter;
    for (auto& s : Records.EventRec.Employees) s.clear();
    for (size_t i = 0; i < c.people.size(); ++i) Records.EventRec.Employees[i] = c.people[i];
    EXPECT_EQ(EventVisibleToStation(Records.EventRec, Records.WorkstationInfo.PersonFilter.view()), c.visible) << "filter '" << c.filter << "'";
  }
}

TEST_F(EventTypesTest, EventMatchesPeopleTokensPrivacyAndKeywords) {
  // This is the shared record itself, so the loop sets each field the cases use again before a
  // check.
  TEventRecord& ev = Records.EventRec;
  struct Case {
    std::string name;
    std::vector<const char*> people;
    bool isPrivate;
    const char* owner;
    const char* project;
    // A slot number, used when no people text is given; 0 means no person filter.
    uint8_t emp;
    const char* text;
    const char* keyword;
    // Mode 1 lets the keyword be a part of the project number, where 0 wants it equal. An override
    // of 1 lets another owner's private events through.
    uint8_t mode, override;
    bool matches;
  };
  // The people text is cut into tokens of capitals and digits, and a token must be whole initials.
  // An event without people matches "XY", which holds a token, but not "ab" or "ABCD", which give
  // none. A private event of another owner needs the user among its people, and a people filter
  // must name the user as well: with AB and JS listed, the text "JS" matches and "AB" does not.
  // The keyword is a further condition, so it can't make up for a people miss.
  const std::vector<Case> cases = {
      {"comma and blank", {"CD"}, false, "JS", "", 0, "AB, CD", "", 0, 0, true},
      {"lower case separates", {"AB"}, false, "JS", "", 0, "ab", "", 0, 0, false},
      {"lower case, nobody listed", {}, false, "JS", "", 0, "ab", "", 0, 0, false},
      {"nobody listed", {}, false, "JS", "", 0, "XY", "", 0, 0, true},
      {"part of a token", {"B"}, false, "JS", "", 0, "AB", "", 0, 0, false},
      {"longer token", {"AB"}, false, "JS", "", 0, "ABC", "", 0, 0, false},
      {"four letters are nobody", {"ABC"}, false, "JS", "", 0, "ABCD", "", 0, 0, false},
      {"four letters, nobody listed", {}, false, "JS", "", 0, "ABCD", "", 0, 0, false},
      {"digits", {"A1"}, false, "JS", "", 0, "x A1", "", 0, 0, true},
      {"private of another", {"AB"}, true, "MK", "", 0, "AB", "", 0, 0, false},
      {"private of the user", {"AB"}, true, "JS", "", 0, "AB", "", 0, 0, true},
      {"private, override", {"AB"}, true, "MK", "", 0, "AB", "", 0, 1, true},
      {"private listing the user", {"AB", "JS"}, true, "MK", "", 0, "JS", "", 0, 0, true},
      {"private, another listed", {"AB", "JS"}, true, "MK", "", 0, "AB", "", 0, 0, false},
      {"by employee slot", {"CD"}, false, "JS", "", 2, "", "", 0, 0, true},
      {"by another slot", {"CD"}, false, "JS", "", 1, "", "", 0, 0, false},
      {"slot without initials", {"CD"}, false, "JS", "", 20, "", "", 0, 0, false},
      {"slot past the table", {"CD"}, false, "JS", "", 200, "", "", 0, 0, false},
      {"slot past the table, nobody listed", {}, false, "JS", "", 200, "", "", 0, 0, true},
      {"no filter, not private", {"CD"}, false, "MK", "", 0, "", "", 0, 0, true},
      {"no filter, private of another", {"CD"}, true, "MK", "", 0, "", "", 0, 0, false},
      {"no filter, private listing the user", {"CD", "JS"}, true, "MK", "", 0, "", "", 0, 0, true},
      {"no filter, private, override", {"CD"}, true, "MK", "", 0, "", "", 0, 1, true},
      {"keyword equal", {}, false, "JS", "X1", 0, "", "x1", 0, 0, true},
      {"keyword not equal", {}, false, "JS", "X10", 0, "", "x1", 0, 0, false},
      {"keyword contained", {}, false, "JS", "X10", 0, "", "x1", 1, 0, true},
      {"keyword after a people miss", {"AB"}, false, "JS", "X1", 0, "CD", "x1", 0, 0, false},
  };
  for (const Case& c : cases) {
    People({});
    for (size_t i = 0; i < c.people.size(); ++i) ev.Employees[i] = c.people[i];
    ev.IsPrivate = c.isPrivate;
    ev.Owner = c.owner;
    ev.ProjectNum = c.project;
    // Asks for the slot, the text and the keyword in one call; cases that leave one of them 0 or
    // empty switch that filter off.
    EXPECT_EQ(EventMatches(ev, c.emp, c.text, c.keyword, c.mode, c.override), c.matches) << c.name;
  }
}

TEST_F(EventTypesTest, PrivateEventsDuringTheCarryForwardAndWithHidePrivate) {
  People({"AB"});
  Records.EventRec.IsPrivate = 1;
  Records.EventRec.Owner = "MK";
  Switches.HidePrivate = true;
  // HidePrivate beats the override of 1 that would let this event through otherwise.
  EXPECT_FALSE(EventMatches(Records.EventRec, 0, "AB", "", 0, 1));
  State.CarryForwardActive = true;
  // The carry forward has to see private events, so it beats HidePrivate, which is still on, and
  // needs no override.
  EXPECT_TRUE(EventMatches(Records.EventRec, 0, "AB", "", 0, 0));
  State.CarryForwardActive = false;
  ProjectFilterContains = true;
  // HidePrivate is still on, so the event is made public to leave the keyword as the one thing
  // that decides.
  Records.EventRec.IsPrivate = 0;
  Records.EventRec.ProjectNum = "X10";
  // ProjectFilterContains does the work of mode 1: "x1" is found in "X10" although the mode passed
  // is 0.
  EXPECT_TRUE(EventMatches(Records.EventRec, 0, "", "x1", 0, 0));
}

// ---------------------------------------------------------------------------
// People lists and groups

TEST_F(EventTypesTest, PickedGroupLinesExpandToTheirMembers) {
  // AB is now a group and a person at once, and also the start of group ABC, so the text before
  // the colon can't settle alone what a line is.
  MainConfig.GroupCodes[0] = "AB";
  MainConfig.GroupMembers[0][0] = "JS";
  MainConfig.GroupMembers[0][1] = "MK";
  MainConfig.GroupMembers[0][3] = "CD";  // an empty member between is passed over
  MainConfig.GroupCodes[1] = "ABC";
  MainConfig.GroupMembers[1][0] = "XY";

  EXPECT_EQ(GroupOfEntry("  AB: JS, MK, CD "), "AB");
  EXPECT_EQ(ExpandPeopleGroup("  AB: JS, MK, CD "), "JS,MK,CD");

  // A group "AB" does not take the line of group "ABC".
  EXPECT_EQ(GroupOfEntry("ABC: XY, ZZ"), "ABC");
  // ZZ stands in the line but not in the stored group. The members come from the configuration, so
  // a line that is cut short or out of date does no harm to the list.
  EXPECT_EQ(ExpandPeopleGroup("ABC: XY, ZZ"), "XY");

  // A person's line is no group line; its list is the person.
  EXPECT_EQ(GroupOfEntry("AB: Alan Brown"), "");
  EXPECT_EQ(ExpandPeopleGroup("AB: Alan Brown"), "AB");

  // Without a ':' inside the text there is nothing.
  for (const char* line : {"AB", ":AB", "AB:", "  AB:  "}) {
    EXPECT_EQ(GroupOfEntry(line), "") << line;
    // No value differs from an empty list: the line could not be read as an entry. AddPersonToList
    // still takes "AB: " as a person.
    EXPECT_EQ(ExpandPeopleGroup(line), std::nullopt) << line;
  }
}

TEST_F(EventTypesTest, AddPersonToListAddsWholeInitialsOnce) {
  MainConfig.GroupCodes[0] = "GR";
  MainConfig.GroupMembers[0][0] = "AB";
  MainConfig.GroupMembers[0][1] = "CD";
  struct Case {
    const char* picked;
    const char* edit;
    // No value means that the pick was refused, as with initials of four letters.
    std::optional<std::string> list;
  };
  // Initials are made capital and lose their dots before they are compared, so "ab" and "A.B" both
  // add AB. A group replaces what was typed: MK is gone from the result. For someone already
  // listed, a line with a name gives the initials alone, while a line without one gives back the
  // whole list.
  const std::vector<Case> cases = {
      {"AB: Alan Brown", "", "AB"},
      {"CD: Carl Dee", "AB", "AB,CD"},
      {"B: Bob", "AB", "AB,B"},          // "B" is not part of "AB"
      {"AB: Alan Brown", "ABC", "ABC,AB"},
      {"AB: Alan Brown", "CD, AB", "AB"},  // already there: the list is the picked initials
      {"ab: alan", "CD", "CD,AB"},
      {"ABCD: Too Long", "CD", std::nullopt},
      {"A.B: Dotted", "CD", "CD,AB"},
      {"GR: AB, CD", "MK", "AB,CD"},   // a group line gives the group's members
      // A person listed without a name: the initials alone, added once.
      {"AB: ", "CD", "CD,AB"},
      {"AB: ", "CD,AB", "CD,AB"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AddPersonToList(c.picked, c.edit), c.list) << c.picked << " / " << c.edit;
}

// The list of one pick is its own: a group picked before leaves nothing
// for the pick of a person listed without a name.
TEST_F(EventTypesTest, APickOfAPersonWithoutANameTakesNoEarlierGroup) {
  MainConfig.GroupCodes[0] = "GR";
  MainConfig.GroupMembers[0][0] = "JS";
  MainConfig.GroupMembers[0][1] = "MK";
  // The group has to be picked first: if its members were kept anywhere, JS and MK would turn up
  // in the two picks below.
  EXPECT_EQ(AddPersonToList("GR: JS,MK...", ""), "JS,MK");
  EXPECT_EQ(AddPersonToList("AB: ", "CD"), "CD,AB");
  EXPECT_EQ(AddPersonToList("AB: ", "AB"), "AB");
}

}  // namespace
}  // namespace calvenor
