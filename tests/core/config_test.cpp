/*
 * Pins the byte layout, the codec and the default values of the two configuration records. The
 * layout tests hold literal tables of offset, size and field name against the records' own
 * description. The codec tests feed raw buffers through DecodeRecord and, for the round trip, back
 * through EncodeRecord. The defaults tests fill the global MainConfig or PersonalConfig with
 * noise, run the initialiser and compare the encoded record with an image built in ExpectedBytes.
 * They share the globals TextList, State, MainConfig and PersonalConfig, which the fixture puts
 * back or resets after each test.
 */
#include "core/config.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/shared.h"
#include "core/texts.h"
#include "tests/support/recordtest.h"

namespace calvenor {
namespace {

using test::ExpectFields;

// The rows leave no gaps: each offset is the previous offset plus the previous size, reserved runs
// included. For example 6 + 200 = 206 and 206 + 1050 = 1256, and the last row ends at 5046 + 1098
// = 6144, the record size. A field that changes size therefore moves every row below it unless a
// reserved run takes up the difference.
TEST(ConfigLayout, MainConfigFieldsAtTheirOffsets) {
  EXPECT_EQ(TMainConfig::kSize, 6144u);
  EXPECT_EQ(CheckLayout<TMainConfig>(), "");
  ExpectFields<TMainConfig>({
      {0, 2, "CreatedDay"},
      {2, 2, "LastDayUsed"},
      {4, 2, "Reserved4"},
      {6, 200, "EmployeeInitials"},
      {206, 1050, "EmployeeNames"},
      {1256, 1500, "EmployeeRates"},
      {2756, 500, "Reserved2756"},
      {3256, 80, "GroupCodes"},
      {3336, 1200, "GroupMembers"},
      {4536, 49, "Reserved4536"},
      {4585, 9, "DstStartRule"},
      {4594, 9, "DstEndRule"},
      {4603, 1, "DragDeadlines"},
      {4604, 1, "DragReminders"},
      {4605, 1, "DragPlanDeadlines"},
      {4606, 1, "ConfirmDragging"},
      {4607, 1, "AskPasswordAll"},
      {4608, 1, "CarryForwardAll"},
      {4609, 1, "CarryForwardNoAsk"},
      {4610, 1, "Reserved4610"},
      {4611, 1, "AutoUpdateGL"},
      {4612, 1, "DoubleEntry"},
      {4613, 15, "Reserved4613"},
      {4628, 16, "ProjectTerm"},
      {4644, 16, "EventTypeName1"},
      {4660, 16, "EventTypeName3"},
      {4676, 16, "EventTypeName2"},
      {4692, 16, "EmployeeTerm"},
      {4708, 6, "Latitude"},
      {4714, 6, "Longitude"},
      {4720, 6, "ZoneDifference"},
      {4726, 11, "LatitudeText"},
      {4737, 2, "Reserved4737"},
      {4739, 12, "LongitudeText"},
      {4751, 48, "Reserved4751"},
      {4799, 4, "MainUserInitials"},
      {4803, 1, "InterestFreeDays"},
      {4804, 6, "TaxRate"},
      {4810, 10, "Reserved4810"},
      {4820, 4, "LastInvoiceNumber"},
      {4824, 6, "ProgramVersion"},
      {4830, 128, "ExtraTerms"},
      {4958, 1, "KeepOutmarks"},
      {4959, 1, "MorningSignInAsk"},
      {4960, 1, "AutoArchive"},
      {4961, 3, "Reserved4961"},
      {4964, 1, "InOutLog"},
      {4965, 1, "InOutLogSingle"},
      {4966, 1, "TraceLog"},
      {4967, 6, "RecurFactor"},
      {4973, 2, "EditLockDays"},
      {4975, 50, "EmployeeNoLedger"},
      {5025, 8, "Reserved5025"},
      {5033, 2, "StaleLockSeconds"},
      {5035, 1, "LockToOwnInitials"},
      {5036, 1, "Reserved5036"},
      {5037, 1, "RollOverHour"},
      {5038, 1, "TimerSecondsLess1"},
      {5039, 4, "Reserved5039"},
      {5043, 1, "BoardPollSeconds"},
      {5044, 1, "ReadUnderLock"},
      {5045, 1, "SkipMemoPoll"},
      {5046, 1098, "Reserved5046"},
  });
}

// The same gapless rule holds here, and the last row ends at 943 + 81 = 1024. TypeColors takes 68
// bytes, which is 17 colours of four bytes, and ends just before ColorByEmployee at 171 + 68 =
// 239.
TEST(ConfigLayout, PersonalConfigFieldsAtTheirOffsets) {
  EXPECT_EQ(TPersonalConfig::kSize, 1024u);
  EXPECT_EQ(CheckLayout<TPersonalConfig>(), "");
  ExpectFields<TPersonalConfig>({
      {0, 4, "GridColor"},
      {4, 4, "BackColor"},
      {8, 4, "FrameColor"},
      {12, 4, "DailyDetailColor"},
      {16, 4, "MemoColor"},
      {20, 4, "PrintColor"},
      {24, 4, "BorderColor"},
      {28, 4, "OddsEndsColor"},
      {32, 4, "LogGridColor"},
      {36, 4, "LedgerGridColor"},
      {40, 2, "WorkDayBegin"},
      {42, 2, "WorkDayEnd"},
      {44, 6, "Reserved44"},
      {50, 6, "Reserved50"},
      {56, 25, "Reserved56"},
      {81, 2, "JulianDates"},
      {83, 8, "Reserved83"},
      {91, 1, "PartitionMinutes"},
      {92, 1, "Reserved92"},
      {93, 1, "ScreenState"},
      {94, 2, "AlarmBeeps"},
      {96, 2, "AlarmLeadMinutes"},
      {98, 9, "Password"},
      {107, 1, "DateStyleDots"},
      {108, 1, "WeekStartsMonday"},
      {109, 1, "EuroTimes"},
      {110, 1, "Reserved110"},
      {111, 1, "Reserved111"},
      {112, 1, "Clock24"},
      {113, 1, "Reminders"},
      {114, 1, "EventAlarms"},
      {115, 1, "Reserved115"},
      {116, 1, "MuslimDates"},
      {117, 1, "JewishDates"},
      {118, 1, "ChristianDates"},
      {119, 1, "SunTimes"},
      {120, 1, "Reserved120"},
      {121, 2, "Reserved121"},
      {123, 1, "HolidaysOnReports"},
      {124, 1, "Reserved124"},
      {125, 2, "Reserved125"},
      {127, 1, "Reserved127"},
      {128, 3, "Reserved128"},
      {131, 1, "ShowMemoPane"},
      {132, 4, "Reserved132"},
      {136, 1, "AskPassword"},
      {137, 1, "FillSquares"},
      {138, 1, "DragAndDrop"},
      {139, 1, "JulianWeeks"},
      {140, 1, "ConfirmDelete"},
      {141, 2, "LastDayUsed"},
      {143, 6, "ChargeInterval1"},
      {149, 6, "ChargeInterval2"},
      {155, 1, "BatchHuntMode"},
      {156, 1, "BatchEntryMode"},
      {157, 1, "Reserved157"},
      {158, 1, "EditTypeDefault"},
      {159, 1, "Reserved159"},
      {160, 2, "MainWindowLeft"},
      {162, 2, "MainWindowTop"},
      {164, 2, "MainWindowWidth"},
      {166, 2, "MainWindowHeight"},
      {168, 1, "ProjectBalanceView"},
      {169, 2, "CalcTapeLines"},
      {171, 68, "TypeColors"},
      {239, 1, "ColorByEmployee"},
      {240, 8, "BoardWindow"},
      {248, 1, "RememberedScreenState"},
      {249, 1, "PartitionChanged"},
      {250, 1, "PicsInSquares"},
      {251, 1, "ChristmasEaster"},
      {252, 61, "ExportFrom"},
      {313, 61, "ExportTo"},
      {374, 8, "InfobaseWindow"},
      {382, 8, "ListWindow"},
      {390, 8, "CategoriesWindow"},
      {398, 8, "PlanWindow"},
      {406, 6, "AccountsWindow"},
      {412, 6, "DayScreenWindow"},
      {418, 6, "CardPickWindow"},
      {424, 8, "EditorWindow"},
      {432, 6, "CalculatorWindow"},
      {438, 2, "ScreenHeightLimit"},
      {440, 2, "ScreenWidthLimit"},
      {442, 2, "ScreenTop"},
      {444, 2, "ScreenLeft"},
      {446, 426, "Reserved446"},
      {872, 1, "AutoDetail"},
      {873, 1, "ShowSideCalendars"},
      {874, 1, "ZipOption"},
      {875, 1, "WeekHourButton"},
      {876, 1, "WeekLayout"},
      {877, 1, "FreeTimeMode"},
      {878, 1, "Reserved878"},
      {879, 1, "DialTone"},
      {880, 1, "DialPort"},
      {881, 20, "DialPrefix"},
      {901, 41, "AlarmSound"},
      {942, 1, "ReAlarmMinutes"},
      {943, 81, "ReportHeading"},
  });
}

// Draws one number per byte and keeps its low eight bits. The generator is passed by reference, so
// successive calls give different buffers while the seed alone fixes the whole sequence.
template <class R>
std::vector<uint8_t> RandomRecordBytes(std::mt19937_64& rng) {
  std::vector<uint8_t> b(R::kSize);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

// Every byte survives a read and a write, reserved runs and bytes behind a
// short string's length included.
template <class R>
void ExpectRoundTrip(uint64_t seed) {
  // A fixed seed makes the "input" number in a failure message reproducible.
  std::mt19937_64 rng(seed);
  for (int i = 0; i < 200; ++i) {
    const std::vector<uint8_t> bytes = RandomRecordBytes<R>(rng);
    const R rec = DecodeRecord<R>(bytes.data());
    const auto again = EncodeRecord(rec);
    // std::equal takes its length from the encoded record, so the input must be at least that
    // long; both stand for one record. ASSERT leaves only this helper at the first mismatch, so
    // the calling test still goes on to the other record type.
    ASSERT_TRUE(std::equal(again.begin(), again.end(), bytes.begin())) << "input " << i;
  }
}

TEST(ConfigCodec, EveryByteRoundTrips) {
  ExpectRoundTrip<TMainConfig>(11);
  ExpectRoundTrip<TPersonalConfig>(12);
}

// The bytes are written by hand because a round trip alone would also pass if reading and writing
// shared the same wrong offset or byte order.
TEST(ConfigCodec, FieldsReadLittleEndianAtTheirOffsets) {
  std::vector<uint8_t> b(TMainConfig::kSize, 0);
  // The low byte comes first: 0x34 + 0x12 * 256 = 0x1234.
  b[2] = 0x34;  // LastDayUsed 0x1234
  b[3] = 0x12;
  b[4799] = 2;  // MainUserInitials "AB"
  b[4800] = 'A';
  b[4801] = 'B';
  b[4820] = 0x78;  // LastInvoiceNumber 0x12345678
  b[4821] = 0x56;
  b[4822] = 0x34;
  b[4823] = 0x12;
  // Read as a signed 16-bit number, 0xFFFE is 65534 - 65536 = -2; an unsigned field would fail
  // here.
  b[4973] = 0xFE;  // EditLockDays -2
  b[4974] = 0xFF;
  // Each employee has four bytes, a length and up to three letters. Employee 50 has index 49, so
  // the slot starts at 6 + 196 = 202 and its last byte is 205, right before EmployeeNames.
  b[6 + 4 * 49] = 3;  // initials of employee 50
  b[6 + 4 * 49 + 1] = 'X';
  b[6 + 4 * 49 + 2] = 'Y';
  b[6 + 4 * 49 + 3] = 'Z';
  // A group takes 60 bytes, 15 members of four bytes each. Group 20, member 15 starts at 3336 +
  // 1140 + 56 = 4532, the last slot of the 1200-byte table, so a wrong stride in either dimension
  // shows up.
  b[3336 + 60 * 19 + 4 * 14] = 1;  // member 15 of group 20
  b[3336 + 60 * 19 + 4 * 14 + 1] = 'Q';
  // An employee takes 30 bytes, five rates of six bytes each, so this byte is 1256 + 60 + 24 =
  // 1340. It is the exponent of a six-byte real with bias 129: 0x81 with a zero mantissa gives 2
  // to the power 0.
  b[1256 + 30 * 2 + 6 * 4] = 0x81;  // rate 5 of employee 3 = 1.0
  const TMainConfig c = DecodeRecord<TMainConfig>(b.data());
  EXPECT_EQ(c.LastDayUsed, 0x1234);
  EXPECT_EQ(c.MainUserInitials, "AB");
  EXPECT_EQ(c.LastInvoiceNumber, 0x12345678);
  EXPECT_EQ(c.EditLockDays, -2);
  EXPECT_EQ(c.EmployeeInitials[49], "XYZ");
  EXPECT_EQ(c.GroupMembers[19][14], "Q");
  EXPECT_EQ(c.EmployeeRates[2][4].value(), 1.0);
}

// ---------------------------------------------------------------------------
// Defaults

// The bytes a record should hold: zero except where patched.
class ExpectedBytes {
 public:
  explicit ExpectedBytes(size_t size) : bytes_(size, 0) {}
  // Writes consecutive bytes from offset on and keeps the low eight bits of each value. One call
  // may span several neighbouring fields. The caller keeps the run inside the record size.
  // Returning the object lets the expectations be chained.
  ExpectedBytes& Set(size_t offset, std::initializer_list<int> values) {
    for (int v : values) bytes_[offset++] = uint8_t(v);
    return *this;
  }
  // Writes a length byte and then the characters. The rest of the field stays zero in the image,
  // so leftovers behind a short text are caught too: "Due" at 4676 fills 4676 to 4679, and 4680 to
  // 4691 must be zero.
  ExpectedBytes& Text(size_t offset, const std::string& s) {
    bytes_[offset] = uint8_t(s.size());
    for (size_t i = 0; i < s.size(); ++i) bytes_[offset + 1 + i] = uint8_t(s[i]);
    return *this;
  }
  // Stores the low byte first, so 800 (0x0320) becomes 0x20, 0x03.
  ExpectedBytes& I16(size_t offset, int v) { return Set(offset, {v & 0xFF, (v >> 8) & 0xFF}); }
  ExpectedBytes& Colour(size_t offset, int r, int g, int b) { return Set(offset, {r, g, b, 0}); }

  // Names every differing byte, so a failure shows the offsets.
  template <size_t N>
  void Check(const std::array<uint8_t, N>& got) const {
    // Must hold before the loop, which indexes both sequences with the same counter up to N.
    ASSERT_EQ(N, bytes_.size());
    // ADD_FAILURE does not stop the loop, so the count limits the output to 20 lines when a whole
    // record is off.
    int shown = 0;
    for (size_t i = 0; i < N && shown < 20; ++i)
      if (got[i] != bytes_[i]) {
        ADD_FAILURE() << "byte " << i << ": got " << int(got[i]) << ", want " << int(bytes_[i]);
        ++shown;
      }
  }

 private:
  std::vector<uint8_t> bytes_;
};

// Gives each test its own texts and restores the program's state after it.
class ConfigDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_texts_ = TextList;
    saved_state_ = State;
    // Blanks all 900 entries first, so a default that picks up a text other than those set below
    // shows as a difference.
    TextList.assign(900, "");
    // Text numbers start at 1 while the list starts at 0: text 127 goes to index 126.
    auto set = [](int n, const char* s) { TextList[size_t(n) - 1] = s; };
    set(127, "Errand");
    set(128, "Due");
    set(129, "Wake");
    set(136, "Associate");
    set(137, "Matter of a very long name");  // cut to 15
    set(831, "1 Alpha");
    set(832, "2 Beta");
    set(833, "3 Gamma");
    set(834, "4 Delta");
    set(835, "5 Epsilon");
    set(836, "6 Zeta");
    set(837, "7 Eta");
    set(838, "8");  // nothing from the third character on
  }
  // The texts and the state get their saved values back, but the two records are reset to freshly
  // constructed ones, not to what they held before the test.
  void TearDown() override {
    TextList = saved_texts_;
    State = saved_state_;
    MainConfig = TMainConfig{};
    PersonalConfig = TPersonalConfig{};
  }

  std::vector<std::string> saved_texts_;
  TStartupState saved_state_;
};

TEST_F(ConfigDefaultsTest, MainConfigDefaultsAtTheirOffsets) {
  // The two bytes differ, so a swapped byte order at offset 0 would be noticed.
  State.Today = 0x3A21;
  for (uint8_t trace : {0, 1}) {
    // A buffer full of other values: everything but the trace flag is replaced.
    std::mt19937_64 rng(5);
    // The generator is seeded anew in each pass, so the two passes differ only in byte 4966,
    // TraceLog, the one value InitMainConfig has to carry over.
    std::vector<uint8_t> noise = RandomRecordBytes<TMainConfig>(rng);
    noise[4966] = trace;
    DecodeRecord(noise.data(), MainConfig);

    InitMainConfig();

    // Everything not patched must be zero, reserved runs included. Texts 831 to 838 lose their
    // first two characters, so "1 Alpha" becomes "Alpha" and "8" becomes an empty term, each in a
    // 16-byte slot from 4830. Text 128 lands at 4676 and text 129 at 4660 because EventTypeName3
    // lies before EventTypeName2. In the real at 4720, 0x87 gives the exponent 135 - 129 = 6 and
    // 0xC6 the sign and 1.546875, so -1.546875 * 64 = -99.
    ExpectedBytes want(TMainConfig::kSize);
    want.I16(0, 0x3A21)
        .Set(4603, {1, 1, 0, 0, 0, 1, 0})
        .Text(4628, "Matter of a ver")
        .Text(4644, "Errand")
        .Text(4660, "Wake")
        .Text(4676, "Due")
        .Text(4692, "Associate")
        .Set(4720, {0x87, 0, 0, 0, 0, 0xC6})  // -99: unset
        .Text(4830, "Alpha")
        .Text(4846, "Beta")
        .Text(4862, "Gamma")
        .Text(4878, "Delta")
        .Text(4894, "Epsilon")
        .Text(4910, "Zeta")
        .Text(4926, "Eta")
        .Text(4942, "")
        .Set(4966, {trace})
        .Set(5043, {4});
    SCOPED_TRACE(int(trace));
    want.Check(EncodeRecord(MainConfig));
  }
}

TEST_F(ConfigDefaultsTest, PersonalConfigDefaultsAtTheirOffsets) {
  std::mt19937_64 rng(6);
  const std::vector<uint8_t> noise = RandomRecordBytes<TPersonalConfig>(rng);
  DecodeRecord(noise.data(), PersonalConfig);

  // The screen size reaches the window fields at 160 to 166 as 800 - 4 = 796 and 600 - 4 = 596;
  // the colour passed in becomes MemoColor at 16.
  InitPersonalConfig({800, 600, Rgb(0xD4, 0xD0, 0xC8)});

  // Some runs cross field borders. The seven bytes from 125 cover Reserved125, Reserved127,
  // Reserved128 and, with the last one, ShowMemoPane at 131. The 800 at offset 40 is WorkDayBegin
  // and has nothing to do with the screen width.
  ExpectedBytes want(TPersonalConfig::kSize);
  want.Colour(0, 0, 0, 0)             // grid black
      .Colour(4, 255, 255, 255)       // background white
      .Colour(8, 0, 0, 0)             // frame black
      .Colour(12, 255, 255, 255)      // daily detail white
      .Colour(16, 0xD4, 0xD0, 0xC8)   // memo: the button face
      .Colour(20, 0, 0, 0)            // print black
      .Colour(24, 255, 255, 0)        // border yellow
      .Colour(28, 255, 0, 0)          // odds and ends red
      .Colour(32, 0, 0, 255)          // log grid blue
      .Colour(36, 0, 128, 0)          // ledger grid green
      .I16(40, 800)
      .I16(42, 1730)
      .Set(44, {0x7F, 0, 0, 0, 0, 0})
      .Set(93, {2})
      .I16(94, 2)
      .Set(110, {1, 0, 1, 0, 1})
      .Set(120, {1})
      .Set(125, {1, 1, 0, 1, 1, 1, 1})
      .Set(137, {1, 1, 0, 1})
      .Set(155, {1})
      .I16(160, 2)
      .I16(162, 2)
      .I16(164, 796)
      .I16(166, 596)
      .Colour(171 + 4 * 0, 128, 0, 0)
      .Colour(171 + 4 * 1, 128, 128, 0)
      .Colour(171 + 4 * 2, 128, 128, 0)
      .Colour(171 + 4 * 3, 0, 0, 128)
      .Colour(171 + 4 * 4, 128, 0, 0)
      .Colour(171 + 4 * 5, 128, 128, 0)
      .Colour(171 + 4 * 6, 0, 128, 128)
      .Colour(171 + 4 * 7, 0, 0, 0)
      .Colour(171 + 4 * 8, 0, 0, 128)
      .Colour(171 + 4 * 9, 255, 0, 0)
      .Colour(171 + 4 * 10, 0, 128, 0)
      .Colour(171 + 4 * 11, 0, 0, 0)
      .Colour(171 + 4 * 12, 0, 0, 0)
      .Colour(171 + 4 * 13, 128, 128, 128)
      .Colour(171 + 4 * 14, 0, 0, 0)
      .Colour(171 + 4 * 15, 192, 192, 192)
      .Colour(171 + 4 * 16, 0, 0, 0)
      .Set(251, {1})
      .Set(872, {1, 0, 0, 0, 1, 0, 1, 'T', 0})
      .Text(901, "alarm.wav")
      .Set(942, {1});
  want.Check(EncodeRecord(PersonalConfig));
}

TEST_F(ConfigDefaultsTest, SetDefaultColorsLeavesOtherSettings) {
  InitPersonalConfig({});
  // One colour from the start of the record and the last entry of the type table are changed, so a
  // reset that stops early is noticed. WorkDayBegin gets 900 because its default is 800, and a
  // full reset would otherwise go unseen.
  PersonalConfig.GridColor = Rgb(1, 2, 3);
  PersonalConfig.TypeColors[16] = Rgb(9, 9, 9);
  PersonalConfig.WorkDayBegin = 900;
  PersonalConfig.MainWindowWidth = 1000;

  SetDefaultColors(Rgb(7, 7, 7));

  EXPECT_EQ(PersonalConfig.GridColor, 0);
  EXPECT_EQ(PersonalConfig.TypeColors[16], 0);
  EXPECT_EQ(PersonalConfig.MemoColor, Rgb(7, 7, 7));
  EXPECT_EQ(PersonalConfig.WorkDayBegin, 900);
  EXPECT_EQ(PersonalConfig.MainWindowWidth, 1000);
}

TEST(MainWindowPlace, FollowsTheScreenSize) {
  // The cases sit around the point where the margin of four starts to matter. A 644 wide screen
  // gives 640, 645 gives 641, and 641 would give 637 but is held at 640. At 640x480 and 600x400
  // the window starts at 1, 1 and keeps 640x480, even where the screen is smaller.
  struct Case {
    int w, h;
    int left, top, width, height;
  } cases[] = {
      {800, 600, 2, 2, 796, 596},      {640, 480, 1, 1, 640, 480},      {641, 481, 2, 2, 640, 480},
      {1920, 1080, 2, 2, 1916, 1076},  {600, 400, 1, 1, 640, 480},      {644, 484, 2, 2, 640, 480},
      {645, 485, 2, 2, 641, 481},
  };
  for (const Case& c : cases) {
    SetDefaultMainWindowPlace(c.w, c.h);
    EXPECT_EQ(PersonalConfig.MainWindowLeft, c.left) << c.w << "x" << c.h;
    EXPECT_EQ(PersonalConfig.MainWindowTop, c.top) << c.w << "x" << c.h;
    EXPECT_EQ(PersonalConfig.MainWindowWidth, c.width) << c.w << "x" << c.h;
    EXPECT_EQ(PersonalConfig.MainWindowHeight, c.height) << c.w << "x" << c.h;
  }
  // This test runs without the fixture, so it has to reset the global record itself.
  PersonalConfig = TPersonalConfig{};
}

}  // namespace
}  // namespace calvenor
