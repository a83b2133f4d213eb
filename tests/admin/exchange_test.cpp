// The import commands: events and cards stored from exchange files of each
// layout (round trips that store nothing twice), malformed files, the drop
// directory and imports by two processes at once.

#include "admin/exchange.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "admin/calxchg.h"
#include "admin/cardcsv.h"
#include "admin/dropimport.h"
#include "admin/eventcsv.h"
#include "admin/importrpt.h"
#include "core/clvdlg.h"
#include "core/entries.h"
#include "core/reportparams.h"
#include "reports/huntparams.h"
#include "core/locks.h"
#include "core/texts.h"
#include "platform/codepage.h"
#include "platform/scriptedui.h"
#include "tests/events/office.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/childprocess.h"
#include "tests/support/faultsweep.h"
#include "tests/support/filebytes.h"
#include "tests/support/filefaults.h"
#include "tests/support/lockwaits.h"
#include "tests/support/netdrive.h"
#include "tests/support/recordtest.h"
#include "tests/support/tempdir.h"
#include "tests/support/messageboxes.h"

namespace calvenor::test {
namespace {

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool textsLoaded = LoadTexts(SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    MakeOfficeFiles(dir_.str());
    SignInToOffice(dir_.str(), "AB");
    test::CollectMessageTexts(shown_);
  }
  void TearDown() override {
    DialogHandler = nullptr;
    ReleaseCalFiles();
    State = TStartupState{};
    Paths = TPathTable{};
  }

  // The live (not deleted) records of a file, by description line 1.
  static std::multiset<std::string> Descriptions(const std::string& daf) {
    std::multiset<std::string> out;
    for (const auto& [n, rec] : ReadAllRecords(daf))
      if (!rec.Deleted) out.insert(TrimStr(rec.Description[0].view()));
    return out;
  }

  // Events of the office written as the editor writes them.
  void WriteOfficeEvents() {
    ASSERT_TRUE(WriteNewItem(OfficeScheduleItem(State.Today + 1, "Board meeting", {"AB", "CD"}), false));
    TEventRecord lunch = OfficeScheduleItem(State.Today + 2, "Lunch with the bank", {"CD"});
    lunch.BeginTime = 1300;
    lunch.EndTime = 1400;
    lunch.Category = "CLIENT";
    ASSERT_TRUE(WriteNewItem(lunch, false));
    TEventRecord hours = OfficeLogItem(9, State.Today, 120.0, "ACME", "Drafting");
    hours.Hours = 2;
    ASSERT_TRUE(WriteNewItem(hours, true));
  }

  // A record entered on `day` at 7:00.
  static TEventRecord Stamped(int day) {
    TEventRecord rec;
    ClearEventRecord(rec);
    rec.EntryDate = int16_t(day);
    rec.EntryTime = 700;
    return rec;
  }

  TempDir dir_;
  std::vector<std::string> shown_;
};

TEST_F(ExchangeTest, OwnLayoutRoundTripStoresEachEventOnce) {
  WriteOfficeEvents();
  std::string text;
  for (const std::string& daf : {Paths.SchedPath.str(), OfficeLogPath(1)})
    for (const auto& [n, rec] : ReadAllRecords(daf)) text += EventCsvText(rec, rec.BeginDate, true);
  const double acme = StoredCard("ACME").Balance;

  // Into an empty office: each line stored, the hours to the log and its
  // amount posted once.
  TempDir other;
  MakeOfficeFiles(other.str());
  SignInToOffice(other.str(), "AB");
  TEventImportOptions opt;
  TImportTally t = ImportEventText(text, opt);
  EXPECT_EQ(t.Lines, 3);
  EXPECT_EQ(t.Stored, 3);
  EXPECT_TRUE(t.Rejected.empty());
  EXPECT_EQ(Descriptions(Paths.SchedPath.str()), (std::multiset<std::string>{"Board meeting", "Lunch with the bank"}));
  EXPECT_EQ(Descriptions(OfficeLogPath(1)), (std::multiset<std::string>{"Drafting"}));
  EXPECT_DOUBLE_EQ(double(StoredCard("ACME").Balance), acme);
  EXPECT_TRUE(TotalsDisagreements().empty());

  // A second import of the same file changes no byte.
  const std::string sched = ReadFile(Paths.SchedPath.str()), log = ReadFile(OfficeLogPath(1));
  t = ImportEventText(text, opt);
  EXPECT_EQ(t.Stored, 0);
  EXPECT_EQ(t.Duplicates, 3);
  EXPECT_EQ(ReadFile(Paths.SchedPath.str()), sched);
  EXPECT_EQ(ReadFile(OfficeLogPath(1)), log);
  EXPECT_DOUBLE_EQ(double(StoredCard("ACME").Balance), acme);
}

TEST_F(ExchangeTest, CalendarLayoutRoundTripUpdatesTheRecordsItCameFrom) {
  WriteOfficeEvents();
  const std::string sched = Paths.SchedPath.str();
  std::string text;
  for (const auto& [n, rec] : ReadAllRecords(sched))
    text += CalendarExchangeText(rec, rec.BeginDate, n, true, true, PersonalConfig.EuroTimes != 0);
  const auto before = ReadAllRecords(sched);

  // The file as it went out: nothing to store, nothing appended.
  TEventImportOptions opt;
  opt.Layout = TEventLayout::kCalendar;
  TImportTally t = ImportEventText(text, opt);
  EXPECT_EQ(t.Lines, 2);
  EXPECT_EQ(t.Duplicates, 2) << ImportSummaryText(t);
  EXPECT_EQ(ReadAllRecords(sched).size(), before.size());

  // Changed in the other program (a new time, a longer text): written over
  // the record it came from, which keeps its entry stamps and owner.
  const size_t at = text.find("1:00 PM");
  ASSERT_NE(at, std::string::npos);
  std::string changed = text;
  changed.replace(at, 7, "2:00 PM");
  const size_t subject = changed.find("Lunch with the bank");
  changed.insert(subject + 19, " and the accountant");
  t = ImportEventText(changed, opt);
  EXPECT_EQ(t.Updated, 1) << ImportSummaryText(t);
  EXPECT_EQ(t.Duplicates, 1);
  EXPECT_EQ(t.Stored, 0);
  const auto after = ReadAllRecords(sched);
  ASSERT_EQ(after.size(), before.size());
  const TEventRecord& lunch = after[1].second;
  EXPECT_EQ(lunch.BeginTime, 1400);
  EXPECT_EQ(TrimStr(lunch.Description[0].view()), "Lunch with the bank and the");
  EXPECT_EQ(lunch.EntryDate, before[1].second.EntryDate);
  EXPECT_EQ(lunch.EntryTime, before[1].second.EntryTime);
  EXPECT_EQ(lunch.Owner.str(), "AB");
  EXPECT_EQ(lunch.Category.str(), "CLIENT");
  // Again: nothing changes.
  const std::string bytes = ReadFile(sched);
  t = ImportEventText(changed, opt);
  EXPECT_EQ(t.Duplicates, 2);
  EXPECT_EQ(ReadFile(sched), bytes);

  // A line from another program (no identity) is new; its identity's record
  // past the end is new too, owned by the user and entered now.
  const std::string foreign =
      "\"Dentist\",\"03/20/2005\",\"9:00 AM\",\"03/20/2005\",\"9:30 AM\",\"False\",\"False\",\"\",\"\",\"\",\"AB\","
      "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"2\"\r\n"
      "\"Optician\",\"03/21/2005\",\"9:00 AM\",\"03/21/2005\",\"9:30 AM\",\"False\",\"False\",\"\",\"\",\"\",\"AB\","
      "\"\",\"\",\"\",\"\",\"\",\"\",\"" +
      EventIdentityText(Stamped(State.Today - 100), 999) + "\",\"\",\"\",\"\",\"2\"\r\n";
  t = ImportEventText(foreign, opt);
  EXPECT_EQ(t.Stored, 2) << ImportSummaryText(t);
  const auto last = ReadAllRecords(sched).back().second;
  EXPECT_EQ(TrimStr(last.Description[0].view()), "Optician");
  EXPECT_EQ(last.Owner.str(), "AB");
  EXPECT_EQ(last.EntryDate, State.Today);
}

TEST_F(ExchangeTest, MalformedFilesStoreTheGoodLinesAndNameTheBadOnes) {
  TEventRecord good = OfficeScheduleItem(State.Today + 3, "Good one", {"AB"});
  TEventRecord late = OfficeScheduleItem(DayNumberOfDate(2071, 1, 5), "Too late", {"AB"});
  std::string badDate = EventCsvText(good, good.BeginDate, true);
  badDate.replace(badDate.find("\",\"") + 3, 7, "31/31/x");
  std::string badNumber = EventCsvText(OfficeScheduleItem(State.Today + 4, "Bad amount", {"AB"}), State.Today, true);
  const size_t amount = badNumber.find("0.00");
  ASSERT_NE(amount, std::string::npos);
  badNumber.replace(amount, 4, "1x2");
  const std::string huge = "\"" + std::string(5000, 'h') + "\",\"x\"\r\n";
  const std::string text = EventCsvText(good, good.BeginDate, true) + badDate + badNumber + huge +
                           EventCsvText(late, late.BeginDate, true) +
                           EventCsvText(OfficeScheduleItem(State.Today + 5, "After", {"AB"}), State.Today, true) +
                           "\"unterminated, " + EventCsvText(good, good.BeginDate, true);
  TImportTally t = ImportEventText(text, TEventImportOptions{});
  EXPECT_EQ(Descriptions(Paths.SchedPath.str()), (std::multiset<std::string>{"Good one", "After"}));
  ASSERT_GE(t.Rejected.size(), 4u) << ImportSummaryText(t);
  EXPECT_NE(t.Rejected[0].find("line 2: field"), std::string::npos) << t.Rejected[0];
  EXPECT_NE(t.Rejected[1].find("not a number"), std::string::npos) << t.Rejected[1];
  EXPECT_NE(t.Rejected[2].find("longer than"), std::string::npos) << t.Rejected[2];
  EXPECT_NE(t.Rejected[3].find("1985 to 2070"), std::string::npos) << t.Rejected[3];
  // The summary names the counts and the rejected lines.
  const std::string summary = ImportSummaryText(t);
  EXPECT_NE(summary.find(GetText(1957)), std::string::npos);
  EXPECT_NE(summary.find(t.Rejected[0]), std::string::npos);
}

// A file a person saved from a spreadsheet: UTF-8 with the byte-order mark,
// a heading line (rejected: it holds no date) and accents in the text, which
// are stored as the program's own characters; the same for a card file.
TEST_F(ExchangeTest, AUtf8FileFromASpreadsheetKeepsItsAccents) {
  const std::string line = EventCsvText(OfficeScheduleItem(State.Today + 3, "Lunch with Zo\xEB", {"AB"}), State.Today, true);
  const std::string text = "\xEF\xBB\xBF\"Entered\",\"Begin\",\"End\"\r\n" + platform::Cp1252ToUtf8(line);
  const TImportTally t = ImportEventText(text, TEventImportOptions{});
  EXPECT_EQ(t.Stored, 1) << ImportSummaryText(t);
  EXPECT_EQ(t.Rejected.size(), 1u);
  EXPECT_EQ(Descriptions(Paths.SchedPath.str()), (std::multiset<std::string>{"Lunch with Zo\xEB"}));

  TCardRecord card = NewCard("CAFE", "Caf\xE9 M\xFCller");
  TImportTally c;
  ASSERT_TRUE(ImportCardText("\xEF\xBB\xBF" + platform::Cp1252ToUtf8(CardCsvText(card, true, MainConfig)), TCardImportOptions{}, c));
  EXPECT_EQ(c.Stored, 1) << ImportSummaryText(c);
  const int32_t n = OfficeCardNumber("CAFE");
  ASSERT_GT(n, 0);
  TCardRecord back;
  ASSERT_TRUE(ReadCardInto(n, back, "T").ok());
  EXPECT_EQ(back.Name.str(), card.Name.str());
}

// UTF-16 bytes of ASCII and Latin-1 text, with its byte-order mark.
std::string Utf16(std::string_view cp1252, bool bigEndian) {
  std::string out = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
  for (char c : cp1252) {
    const char unit[2] = {char(uint8_t(c)), '\0'};  // the Latin-1 range is its own code point
    out += bigEndian ? unit[1] : unit[0];
    out += bigEndian ? unit[0] : unit[1];
  }
  return out;
}

// Three good lines are stored whatever ends their lines (CR LF, LF, CR
// alone, mixed) and whether the file is UTF-8 with its byte-order mark or
// UTF-16 in either byte order with its mark; a file in an encoding the
// import does not read, or no text at all, is refused whole with the reason
// named and nothing stored. The card import reads the same files.
TEST_F(ExchangeTest, AFileIsReadWithAnyLineEndsAndItsByteOrderMarkOrRefusedWhole) {
  const auto lines = [&](const std::string& tag, std::string_view end) {
    std::string text;
    for (int i = 1; i <= 3; ++i) {
      std::string line = EventCsvText(OfficeScheduleItem(State.Today + i, tag + " " + std::to_string(i), {"AB"}),
                                      State.Today, true);
      line.resize(line.size() - 2);  // its CR LF
      text += line + std::string(end == "mixed" ? (i == 1 ? "\r" : i == 2 ? "\n" : "\r\n") : end);
    }
    return text;
  };
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> file;  // the file's bytes for a tag
    int refusal;  // 0: read; else the text naming why it is refused
  };
  const Case cases[] = {
      {"CR LF", [&](const std::string& t) { return lines(t, "\r\n"); }, 0},
      {"LF", [&](const std::string& t) { return lines(t, "\n"); }, 0},
      {"CR", [&](const std::string& t) { return lines(t, "\r"); }, 0},
      {"mixed", [&](const std::string& t) { return lines(t, "mixed"); }, 0},
      {"UTF-8 mark, CR", [&](const std::string& t) { return "\xEF\xBB\xBF" + lines(t, "\r"); }, 0},
      {"UTF-16 LE", [&](const std::string& t) { return Utf16(lines(t, "\r\n"), false); }, 0},
      {"UTF-16 BE, CR", [&](const std::string& t) { return Utf16(lines(t, "\r"), true); }, 0},
      {"UTF-16 without its mark",
       [&](const std::string& t) { return Utf16(lines(t, "\r\n"), false).substr(2); }, 3123},
      {"UTF-32", [&](const std::string& t) { return std::string("\xFF\xFE\0\0", 4) + lines(t, "\n"); }, 3122},
      {"NUL bytes", [](const std::string&) { return std::string(8192, '\0'); }, 3124},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tag = std::string("Case ") + c.what;
    const TImportTally t = ImportEventText(c.file(tag), TEventImportOptions{});
    std::multiset<std::string> stored;
    for (const std::string& d : Descriptions(Paths.SchedPath.str()))
      if (d.size() == tag.size() + 2 && d.starts_with(tag + " ")) stored.insert(d);
    if (c.refusal == 0) {
      EXPECT_EQ(t.Stored, 3) << ImportSummaryText(t);
      EXPECT_TRUE(t.Rejected.empty()) << ImportSummaryText(t);
      EXPECT_EQ(stored, (std::multiset<std::string>{tag + " 1", tag + " 2", tag + " 3"}));
    } else {
      EXPECT_EQ(t.Refused, GetText(c.refusal));
      EXPECT_EQ(t.Lines, 0);
      EXPECT_TRUE(stored.empty());
      EXPECT_FALSE(t.Complete());
      EXPECT_EQ(ImportSummaryText(t), GetText(1957) + "\r\n" + GetText(3121) + GetText(c.refusal));
    }
  }

  // Cards: CR line ends in UTF-16, and a UTF-32 file refused.
  std::string cards;
  for (const char* id : {"CRONE", "CRTWO"}) {
    std::string line = CardCsvText(NewCard(id, std::string("Card ") + id), true, MainConfig);
    cards += line.substr(0, line.size() - 2) + "\r";
  }
  TImportTally c;
  ASSERT_TRUE(ImportCardText(Utf16(cards, false), TCardImportOptions{}, c));
  EXPECT_EQ(c.Stored, 2) << ImportSummaryText(c);
  EXPECT_GT(OfficeCardNumber("CRONE"), 0);
  EXPECT_GT(OfficeCardNumber("CRTWO"), 0);
  TImportTally refused;
  ASSERT_TRUE(ImportCardText(std::string("\0\0\xFE\xFF", 4) + cards, TCardImportOptions{}, refused));
  EXPECT_EQ(refused.Refused, GetText(3122));
  EXPECT_EQ(refused.Stored, 0);
}

// A file larger than an import reads is refused whole, saying so, and is
// not read (a sparse file of 2 GB, all whole lines of nothing).
TEST_F(ExchangeTest, AFileLargerThanAnImportReadsIsRefusedSayingSo) {
  const std::string file = (dir_.path() / "HUGE.CSV").string();
  ASSERT_TRUE(platform::ReplaceFile(file, "").ok());
  std::filesystem::resize_file(file, uintmax_t(2) << 30);
  const TImportTally t = ImportFileByLetter(kImportOwnEvents, file);
  const std::string reason = GetText(3125) + std::to_string(kImportFileCap >> 20) + GetText(3126);
  EXPECT_EQ(t.Refused, reason);
  EXPECT_EQ(t.Stored, 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_NE(shown_[0].find(GetText(3121) + reason), std::string::npos) << shown_[0];
  const TImportTally atStart = ImportEventFileAtStartup(file);
  EXPECT_EQ(atStart.Refused, reason);
  EXPECT_FALSE(atStart.Complete());
}

// A file that cannot be read is told with its cause and its name; no summary
// says the import is done.
TEST_F(ExchangeTest, AFileThatCannotBeReadIsToldNotSummedUp) {
  const std::filesystem::path folder = dir_.path() / "FOLDER.CSV";
  std::filesystem::create_directory(folder);
  const TImportTally t = ImportFileByLetter(kImportOwnEvents, folder.string());
  EXPECT_TRUE(t.Unread);
  EXPECT_EQ(t.Stored, 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].find(GetText(1957)), std::string::npos) << shown_[0];
  EXPECT_NE(shown_[0].find("FOLDER.CSV"), std::string::npos) << shown_[0];
}

// Field n (from 1) of a quoted line of the own layouts set to `value`.
std::string WithField(std::string line, int n, const std::string& value) {
  size_t begin = 1;
  for (int i = 1; i < n; ++i) begin = line.find("\",\"", begin) + 3;
  const size_t end = line.find('"', begin);
  return line.replace(begin, end - begin, value);
}

// Each line of an own-layout file stands alone: a line with too few or too
// many fields, a quote left open, a date that does not exist (never rolled
// over into the next month) or a NUL byte rejects that line only, named with
// its number and why, and every good line after it is stored; a blank line
// is passed over. The same holds for the card layout.
TEST_F(ExchangeTest, EachLineStandsAloneAndTheGoodLinesAfterABadOneAreStored) {
  const auto good = [&](const std::string& tag) {
    return EventCsvText(OfficeScheduleItem(State.Today + 3, tag, {"AB"}), State.Today, true);
  };
  const std::string model = good("model");
  size_t cut = 0;
  for (int i = 0; i < 20; ++i) cut = model.find("\",\"", cut) + 3;
  struct Bad {
    std::string text;
    const char* reason;  // "" for a line passed over without a word
  };
  const Bad bads[] = {
      {model.substr(0, cut - 2) + "\r\n", "20 fields where the layout has 35"},
      {model.substr(0, model.size() - 2) + ",\"extra\"\r\n", "more fields than the 35"},
      {"", ""},  // the open quote, made below
      {WithField(model, 2, "02/31/26"), "field 2: not a date"},
      {WithField(model, 3, "2/29/27"), "field 3: not a date"},
      {WithField(model, 8, std::string("nul\0byte", 8)), "field 8: holds a NUL byte"},
      {"\r\n", ""},
  };
  // The open quote: the closing quote of field 8 and everything after it
  // on the line gone.
  std::string openQuote = WithField(model, 8, "open quote");
  openQuote = openQuote.substr(0, openQuote.find("open quote") + 10) + "\r\n";
  std::string text = good("first");
  std::multiset<std::string> want = {"first"};
  int line = 1;
  std::vector<std::string> reasons;
  for (size_t i = 0; i < std::size(bads); ++i) {
    const std::string bad = i == 2 ? openQuote : bads[i].text;
    const std::string reason = i == 2 ? "8 fields where the layout has 35" : bads[i].reason;
    text += bad;
    ++line;
    if (!reason.empty()) reasons.push_back("line " + std::to_string(line) + ": " + reason);
    const std::string tag = "after " + std::to_string(i);
    text += good(tag);
    ++line;
    want.insert(tag);
  }
  // The leap day of a leap year is a day.
  text += WithField(good("leap day"), 2, "2/29/28");
  want.insert("leap day");
  const TImportTally t = ImportEventText(text, TEventImportOptions{});
  EXPECT_EQ(Descriptions(Paths.SchedPath.str()), want) << ImportSummaryText(t);
  EXPECT_EQ(t.Stored, int(want.size()));
  ASSERT_EQ(t.Rejected.size(), reasons.size()) << ImportSummaryText(t);
  for (size_t i = 0; i < reasons.size(); ++i)
    EXPECT_EQ(t.Rejected[i].substr(0, reasons[i].size()), reasons[i]) << t.Rejected[i];

  // Cards: a short line, a date that does not exist, a NUL byte.
  const std::string card = CardCsvText(NewCard("MODEL", "Model"), true, MainConfig);
  size_t cardCut = 0;
  for (int i = 0; i < 5; ++i) cardCut = card.find("\",\"", cardCut) + 3;
  const std::string cardText = CardCsvText(NewCard("ONE", "One"), true, MainConfig) + card.substr(0, cardCut - 2) + "\r\n" +
                               CardCsvText(NewCard("TWO", "Two"), true, MainConfig) +
                               WithField(CardCsvText(NewCard("BAD", "Bad"), true, MainConfig), 18, "02/31/26") +
                               CardCsvText(NewCard("THREE", "Three"), true, MainConfig) +
                               WithField(CardCsvText(NewCard("NUL", "Nul"), true, MainConfig), 3, std::string("a\0b", 3)) +
                               CardCsvText(NewCard("FOUR", "Four"), true, MainConfig);
  TImportTally c;
  ASSERT_TRUE(ImportCardText(cardText, TCardImportOptions{}, c));
  EXPECT_EQ(c.Stored, 4) << ImportSummaryText(c);
  for (const char* id : {"ONE", "TWO", "THREE", "FOUR"}) EXPECT_NE(OfficeCardNumber(id), kCardNotFound) << id;
  ASSERT_EQ(c.Rejected.size(), 3u) << ImportSummaryText(c);
  EXPECT_EQ(c.Rejected[0].substr(0, 7), "line 2:");
  EXPECT_NE(c.Rejected[1].find("line 4: field 18: not a date"), std::string::npos) << c.Rejected[1];
  EXPECT_NE(c.Rejected[2].find("line 6: field 3: holds a NUL byte"), std::string::npos) << c.Rejected[2];
}

// The end of a menu import tells every line it rejected, however many: a
// tally that fits the message box is shown there, a longer one in the import
// report window, whose list holds every rejected line, the bytes of a binary
// file written as \xNN. Each line read is told to the progress line as its
// count and its begin date.
TEST_F(ExchangeTest, TheEndOfAnImportTellsEveryRejectedLineWhole) {
  const TEventRecord good = OfficeScheduleItem(State.Today + 3, "Good", {"AB"});
  const std::string goodLine = EventCsvText(good, good.BeginDate, true);
  const std::string file = (std::filesystem::path(dir_.str()) / "IN.CSV").string();
  std::vector<std::string> progress;
  const auto tell = [&](const std::string& line) { progress.push_back(line); };

  // Three lines, one of them bad: the message box.
  WriteFile(file, goodLine + "\"short\"\r\n" + goodLine);
  TImportTally t = ImportFileByLetter(kImportOwnEvents, file, tell);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_NE(shown_[0].find("line 2: 1 field where the layout has 35"), std::string::npos) << shown_[0];
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_EQ(progress[2], "3: " + TrimStr(FormatDate(good.BeginDate, false, true)));

  // Forty lines of binary garbage between good ones: every one of them
  // named, in the report window (their first field, a date, quoted).
  std::string text = goodLine;
  for (int i = 0; i < 40; ++i) {
    text += "\"" + std::string("\x01\x81\x7F garbage ", 12) + std::to_string(i) + "\"";
    for (int n = 2; n <= 35; ++n) text += ",\"x\"";
    text += "\r\n";
  }
  text += goodLine;
  WriteFile(file, text);
  shown_.clear();
  std::string report;
  {
    platform::ScriptedUi ui;
    ui.Form("TImportReport", [&](platform::TForm& f) {
      auto& box = static_cast<TImportReport&>(f);
      report = box.ReportLines->Text();
      platform::SimulateClick(box.OkBtn, 5, 5);
    });
    t = ImportFileByLetter(kImportOwnEvents, file);
    EXPECT_EQ(ui.Pending(), 0u);
  }
  EXPECT_TRUE(shown_.empty());
  ASSERT_EQ(t.Rejected.size(), 40u);
  for (int i = 0; i < 40; ++i) {
    const std::string line = "line " + std::to_string(i + 2) + ": ";
    EXPECT_NE(report.find(line), std::string::npos) << line << report;
  }
  EXPECT_NE(report.find("\\x01\\x81\\x7F garbage 39"), std::string::npos) << report;
  EXPECT_EQ(report.find('\x01'), std::string::npos);

  // Past the lines a report lists, the rest are counted.
  std::string garbage;
  for (size_t i = 0; i < kRejectedListed + 3; ++i) garbage += "x\r\n";
  const TImportTally many = ImportEventText(garbage, TEventImportOptions{});
  EXPECT_EQ(many.Rejected.size(), kRejectedListed);
  EXPECT_EQ(many.RejectedUnlisted, 3);
  const std::string summary = ImportSummaryText(many);
  EXPECT_EQ(summary.substr(summary.size() - GetText(2947).size() - 2), GetText(2947) + " 3");
  EXPECT_NE(summary.find(GetText(2808) + " " + std::to_string(kRejectedListed + 3)), std::string::npos);
}

TEST_F(ExchangeTest, CardsOfEachLayoutComeBackOntoTheirCards) {
  UseProjectCards();
  std::string own, contacts;
  for (int32_t n = 1; n <= 3; ++n) {
    TCardRecord card;
    ASSERT_TRUE(ReadCardInto(n, card, "T").ok());
    // A postal address in full, which a trip must leave as it is.
    card.Address3 = "Leeds, WY";
    card.State = "WY";
    card.Zip = "LS1 4AB";
    // Amounts of the card's history, which no layout carries.
    card.DepositBalance = 40.25 * n;
    card.BillBalances[0] = 120.5 * n;
    ASSERT_TRUE(WriteCardFrom(n, card, "T").ok());
    own += CardCsvText(card, true, MainConfig);
    contacts += ContactLineText(card, n);
  }
  const std::string proj = ReadFile((std::filesystem::path(dir_.str()) / "PROJ.DAF").string());
  struct Case {
    const char* name;
    bool contacts;
    const std::string* text;
  };
  for (const Case& c : {Case{"own", false, &own}, Case{"contacts", true, &contacts}}) {
    SCOPED_TRACE(c.name);
    TCardImportOptions opt;
    opt.Contacts = c.contacts;
    TImportTally t;
    ASSERT_TRUE(ImportCardText(*c.text, opt, t));
    EXPECT_EQ(t.Lines, 3);
    EXPECT_EQ(t.Stored, 0);
    EXPECT_EQ(t.Duplicates, 3) << ImportSummaryText(t);
    EXPECT_EQ(ReadFile((std::filesystem::path(dir_.str()) / "PROJ.DAF").string()), proj);
  }
  // A changed phone number comes back onto card 2 (contacts); a new card of
  // the own layout is added once.
  TCardRecord beta;
  ASSERT_TRUE(ReadCardInto(2, beta, "T").ok());
  beta.Phone = "555-0199";
  TImportTally t;
  TCardImportOptions opt;
  opt.Contacts = true;
  ASSERT_TRUE(ImportCardText(ContactLineText(beta, 2), opt, t));
  EXPECT_EQ(t.Updated, 1);
  TCardRecord back;
  ASSERT_TRUE(ReadCardInto(2, back, "T").ok());
  EXPECT_EQ(back.Phone.str(), "555-0199");
  EXPECT_EQ(RecordBytes(back), RecordBytes(beta)) << "the card keeps every amount";
  // An own-layout line of a known card ID brings its changes onto that card.
  beta.Phone = "555-0200";
  opt.Contacts = false;
  TImportTally u;
  ASSERT_TRUE(ImportCardText(CardCsvText(beta, true, MainConfig), opt, u));
  EXPECT_EQ(u.Updated, 1) << ImportSummaryText(u);
  EXPECT_EQ(u.Stored, 0);
  ASSERT_TRUE(ReadCardInto(2, back, "T").ok());
  EXPECT_EQ(back.Phone.str(), "555-0200");
  EXPECT_EQ(OfficeCardNumber(TrimStr(beta.CardId.view())), 2);
  TCardRecord delta = NewCard("DELTA", "Client DELTA");
  for (int i = 0; i < 2; ++i) {
    TImportTally d;
    ASSERT_TRUE(ImportCardText(CardCsvText(delta, true, MainConfig), opt, d));
    EXPECT_EQ(d.Stored, i == 0 ? 1 : 0);
  }
  EXPECT_EQ(OfficeCardNumber("DELTA"), 4);
  // The phone book: the heading line of the contacts layout adds nothing.
  opt.Kind = kPhoneBookCards;
  opt.Contacts = true;
  TImportTally h;
  ASSERT_TRUE(ImportCardText(GetText(1948) + "\r\n", opt, h));
  EXPECT_EQ(h.Stored, 0);
  EXPECT_EQ(h.Skipped, 1);
}

TEST_F(ExchangeTest, DropFileNames) {
  struct Case {
    const char* name;
    bool ok;
    char kind;
    const char* initials;
  };
  for (const Case& c : {Case{"SAB.TXT", true, 'S', "AB"}, Case{"lcd.csv", true, 'L', "CD"}, Case{"PABC.CSV", true, 'P', "ABC"},
                        Case{"B.CSV", false, 0, ""}, Case{"SABCD.TXT", false, 0, ""}, Case{"XAB.TXT", false, 0, ""},
                        Case{"SAB.DOC", false, 0, ""}, Case{"S-B.TXT", false, 0, ""}, Case{"SAB.TXT.BAK", false, 0, ""},
                        Case{"S../.TXT", false, 0, ""}}) {
    char kind = 0;
    std::string initials;
    EXPECT_EQ(ParseDropFileName(c.name, kind, initials), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(kind, c.kind);
      EXPECT_EQ(initials, c.initials);
    }
  }
}

TEST_F(ExchangeTest, DropDirectoryImportsKnownSendersAndKeepsWhatItDidNotImport) {
  const std::filesystem::path drop = std::filesystem::path(dir_.str()) / "DROP";
  std::filesystem::create_directories(drop);
  TEventRecord noPeople = OfficeScheduleItem(State.Today + 1, "From CD", {});
  TEventRecord bad = noPeople;
  std::string badLine = EventCsvText(bad, State.Today, true);
  badLine.replace(badLine.find("\",\"") + 3, 5, "nodat");
  WriteFile((drop / "SCD.CSV").string(), EventCsvText(noPeople, State.Today, true) + badLine);
  WriteFile((drop / "SZZ.CSV").string(), EventCsvText(OfficeScheduleItem(State.Today, "Stranger", {}), State.Today, true));
  WriteFile((drop / "S.CSV").string(), EventCsvText(OfficeScheduleItem(State.Today, "Nobody", {}), State.Today, true));
  WriteFile((drop / "NOTES.TXT").string(), "not a drop file");
  TCardRecord delta = NewCard("DELTA", "Client DELTA");
  WriteFile((drop / "PAB.CSV").string(), CardCsvText(delta, true, MainConfig));
  // A link to a file elsewhere and a FIFO under drop file names.
  const std::string secret = (std::filesystem::path(dir_.str()) / "SECRET.TXT").string();
  WriteFile(secret, EventCsvText(OfficeScheduleItem(State.Today, "Linked", {"AB"}), State.Today, true));
  std::filesystem::create_symlink(secret, drop / "SAB.TXT");
  if (::mkfifo((drop / "LAB.CSV").c_str(), 0600) != 0)
    GTEST_SKIP() << "the file system of " << drop << " makes no named pipes: " << std::strerror(errno);

  const auto results = ImportDropDirectory(drop.string(), State.SelectedDay);
  std::map<std::string, TDropOutcome> outcome;
  for (const auto& r : results) {
    outcome[r.Name] = r.Outcome;
    if (r.Name == "SCD.CSV") {
      EXPECT_EQ(r.Tally.Stored, 1) << ImportSummaryText(r.Tally);
    }
  }
  EXPECT_EQ(outcome["SCD.CSV"], TDropOutcome::kImported);
  EXPECT_EQ(outcome["PAB.CSV"], TDropOutcome::kImported);
  EXPECT_EQ(outcome["SZZ.CSV"], TDropOutcome::kUnknownSender);
  EXPECT_EQ(outcome["S.CSV"], TDropOutcome::kIgnored);
  EXPECT_EQ(outcome["SAB.TXT"], TDropOutcome::kUnreadable);
  EXPECT_EQ(outcome.count("LAB.CSV"), 0u);  // not a regular file: not even listed

  // The event came in with its sender as first person; the card was added.
  const auto sched = ReadAllRecords(Paths.SchedPath.str());
  ASSERT_EQ(sched.size(), 1u);
  EXPECT_EQ(sched[0].second.Employees[0].str(), "CD");
  EXPECT_EQ(OfficeCardNumber("DELTA"), 4);
  // Imported files moved away, the rejected line written with its reason,
  // everything else where it was.
  EXPECT_TRUE(std::filesystem::exists(drop / "PROCESSED" / "SCD.CSV"));
  EXPECT_TRUE(std::filesystem::exists(drop / "PROCESSED" / "PAB.CSV"));
  EXPECT_NE(ReadFile((drop / "REJECTED" / "SCD.CSV.ERR").string()).find("line 2: field"), std::string::npos);
  for (const char* kept : {"SZZ.CSV", "S.CSV", "NOTES.TXT", "SAB.TXT", "LAB.CSV"})
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(drop / kept))) << kept;
  EXPECT_FALSE(std::filesystem::exists(drop / "SCD.CSV"));
  EXPECT_TRUE(std::filesystem::exists(secret));
  // Run again from the menu: nothing more is stored, and the file of
  // initials that are nobody's is named with what was done with it.
  Paths.EmailDropDir.assign(drop.string());
  shown_.clear();
  const bool network = State.OnNetwork;
  State.OnNetwork = false;  // the click asks for the office's configuration on a network
  ImportDropDirectoryClick();
  State.OnNetwork = network;
  EXPECT_EQ(ReadAllRecords(Paths.SchedPath.str()).size(), 1u);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_NE(shown_[0].find("SZZ.CSV: " + GetText(2928) + "ZZ" + GetText(2929)), std::string::npos) << shown_[0];
}

TEST_F(ExchangeTest, DropFileWithALineNotStoredStaysForTheNextRun) {
  const std::filesystem::path drop = std::filesystem::path(dir_.str()) / "DROP";
  std::filesystem::create_directories(drop);
  WriteFile((drop / "PAB.CSV").string(),
            CardCsvText(NewCard("DELTA", "Client DELTA"), true, MainConfig) + CardCsvText(NewCard("EPSILON", "Client E"), true, MainConfig));
  // Another station holds "PROJ" and the wait is given up.
  GiveUpWaitUi giveUp;
  SetLockWaitUi(&giveUp);
  {
    ChildProcess holder(HelperProgram("tools", "calvenor_lock_driver"),
                        StationArgs(dir_.str(), "CD", {"hold", "PROJ", "CARDEDIT"}));
    ASSERT_EQ(holder.ReadLine(), "held");
    const auto results = ImportDropDirectory(drop.string(), State.SelectedDay);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Outcome, TDropOutcome::kPartial);
    EXPECT_EQ(results[0].Tally.GivenUp, 2);
    EXPECT_TRUE(std::filesystem::exists(drop / "PAB.CSV"));
    holder.CloseInput();
    EXPECT_EQ(holder.Wait(), 0);
  }
  // Once the lock is free the file goes in whole, once.
  const auto results = ImportDropDirectory(drop.string(), State.SelectedDay);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].Outcome, TDropOutcome::kImported);
  EXPECT_EQ(results[0].Tally.Stored, 2);
  EXPECT_EQ(OfficeCardNumber("EPSILON"), 5);
  SetLockWaitUi(nullptr);
}

TEST_F(ExchangeTest, LinesNotStoredInABatchAreNamedAndARerunStoresOnlyThem) {
  // Schedule lines and hours for ACME (to the log, posted to the card),
  // stored in batches of two lines.
  std::string text;
  for (int i = 1; i <= 6; ++i) {
    TEventRecord rec = i % 3 == 2 ? OfficeLogItem(9, State.Today, 40.0 * i, "ACME", "Hours " + std::to_string(i))
                                  : OfficeScheduleItem(State.Today + i, "Item " + std::to_string(i), {"AB"});
    text += EventCsvText(rec, rec.BeginDate, true);
  }
  text += text.substr(0, text.find("\r\n") + 2);  // line 1 again
  TEventImportOptions opt;
  opt.BatchLines = 2;

  // Another station holds the cards' lock, and the wait for it is given up:
  // the hours are not stored, and the summary names their lines.
  GiveUpWaitUi giveUp;
  SetLockWaitUi(&giveUp);
  {
    ChildProcess holder(HelperProgram("tools", "calvenor_lock_driver"),
                        StationArgs(dir_.str(), "CD", {"hold", "PROJ", "CARDEDIT"}));
    ASSERT_EQ(holder.ReadLine(), "held");
    const TImportTally t = ImportEventText(text, opt);
    EXPECT_EQ(t.Stored, 4);
    EXPECT_EQ(t.Duplicates, 1);
    EXPECT_EQ(t.GivenUp, 2);
    EXPECT_EQ(t.GivenUpLines, (std::vector<int64_t>{2, 5}));
    const std::string summary = ImportSummaryText(t);
    EXPECT_NE(summary.find(GetText(2807) + " 2\r\n  line 2\r\n  line 5"), std::string::npos) << summary;
    holder.CloseInput();
    EXPECT_EQ(holder.Wait(), 0);
  }
  SetLockWaitUi(nullptr);
  EXPECT_EQ(Descriptions(OfficeLogPath(1)), (std::multiset<std::string>{}));

  // The rerun stores only them, and posts them once.
  const TImportTally t = ImportEventText(text, opt);
  EXPECT_EQ(t.Stored, 2) << ImportSummaryText(t);
  EXPECT_EQ(t.Duplicates, 5);
  EXPECT_EQ(Descriptions(Paths.SchedPath.str()),
            (std::multiset<std::string>{"Item 1", "Item 3", "Item 4", "Item 6"}));
  EXPECT_EQ(Descriptions(OfficeLogPath(1)), (std::multiset<std::string>{"Hours 2", "Hours 5"}));
  EXPECT_DOUBLE_EQ(double(StoredCard("ACME").Balance), 280.0);
  EXPECT_TRUE(TotalsDisagreements().empty());
  std::vector<std::string> locks;
  ASSERT_TRUE(platform::ListFiles(dir_.str(), "*.LOK", locks).ok());
  EXPECT_TRUE(locks.empty());
}

// A line whose record went out but whose key, quick record or index entry
// could not be written is taken back: the import made again stores it whole
// (it was found as stored and left without them).
TEST_F(ExchangeTest, ALineStoredInPartIsTakenBackAndStoredWholeByTheImportMadeAgain) {
  const TEventRecord rec = OfficeScheduleItem(State.Today + 1, "Item 1", {"AB"});
  const std::string text = EventCsvText(rec, rec.BeginDate, true);
  for (const char* companion : {"SCHED.DAE", "SCHED.DAQ", "SCHED.DAI"}) {
    SCOPED_TRACE(companion);
    ReleaseCalFiles();
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove_all(e.path());
    MakeOfficeFiles(dir_.str());
    SignInToOffice(dir_.str(), "AB");
    shown_.clear();
    {
      FileFaults faults;
      bool failed = false;
      platform::SetFileFaultHook([&](platform::FileOp op, std::string_view path) {
        if (failed || op != platform::FileOp::kWrite || !path.ends_with(companion)) return 0;
        failed = true;
        return EIO;
      });
      const TImportTally t = ImportEventText(text, {});
      EXPECT_EQ(t.GivenUp, 1);
    }
    EXPECT_FALSE(shown_.empty());
    const TImportTally again = ImportEventText(text, {});
    EXPECT_EQ(again.Stored, 1) << ImportSummaryText(again);
    EXPECT_EQ(Descriptions(Paths.SchedPath.str()), (std::multiset<std::string>{"Item 1"}));
    EXPECT_EQ(CalSetDisagreements(Paths.SchedPath.str()), std::vector<std::string>{});
  }
}

// An import of events with each of its file operations failing in turn,
// also with a full disk or a drive gone that stays so (then a line partly
// written cannot be taken back at once): afterwards each line is stored
// once or not at all, the sets agree with their records, the user was told,
// and the import made again once the cause is gone stores the rest, each
// line once.
TEST_F(ExchangeTest, EachFailingOperationOfAnImportStoresEachLineOnceWhenMadeAgain) {
  struct Case {
    const char* name;
    std::vector<TEventRecord> lines;
  };
  const Case cases[] = {
      {"schedule",
       {OfficeScheduleItem(State.Today + 1, "Item 1", {"AB"}), OfficeScheduleItem(State.Today + 2, "Item 2", {"CD"})}},
      {"log", {OfficeLogItem(9, State.Today, 40.0, "", "Hours 1"), OfficeLogItem(10, State.Today + 1, 15.0, "", "Cost 1")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (const TEventRecord& rec : c.lines) text += EventCsvText(rec, rec.BeginDate, true);
    FaultSweep sweep;
    sweep.dataDir = dir_.str();
    sweep.resumable = true;
    sweep.prepare = [&] {
      ReleaseCalFiles();
      for (const auto& e : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove_all(e.path());
      MakeOfficeFiles(dir_.str());
      SignInToOffice(dir_.str(), "AB");
    };
    sweep.command = [&] {
      const TImportTally t = ImportEventText(text, {});
      return t.GivenUp == 0 && t.Rejected.empty() && t.Stored + t.Duplicates == int(c.lines.size());
    };
    sweep.state = [&] {
      std::string out;
      for (const std::string& daf : {Paths.SchedPath.str(), OfficeLogPath(1)})
        for (const std::string& line : Descriptions(daf)) out += line + "\n";
      return out;
    };
    sweep.consistency = [&] {
      std::vector<std::string> out = TotalsDisagreements();
      for (const std::string& daf : {Paths.SchedPath.str(), OfficeLogPath(1)})
        for (const std::string& d : CalSetDisagreements(daf)) out.push_back(daf + ": " + d);
      return out;
    };
    SweepFileFaults(sweep);
  }
}

TEST_F(ExchangeTest, TheImportAtStartStoresAsTheMenuImportAndSendsEntriesOfALogTypeToTheLog) {
  const TEventRecord meeting = OfficeScheduleItem(State.Today + 1, "Meeting", {"AB"});
  const TEventRecord time = OfficeLogItem(9, State.Today, 0.0, "", "Time without hours");
  const TEventRecord late = OfficeScheduleItem(DayNumberOfDate(2071, 1, 5), "Too late", {"AB"});
  const std::string file = (std::filesystem::path(dir_.str()) / "START.CSV").string();
  WriteFile(file, EventCsvText(meeting, meeting.BeginDate, true) + EventCsvText(time, time.BeginDate, true) +
                      EventCsvText(late, late.BeginDate, true) + EventCsvText(meeting, meeting.BeginDate, true));
  TImportTally t = ImportEventFileAtStartup(file);
  EXPECT_EQ(t.Stored, 2) << ImportSummaryText(t);
  EXPECT_EQ(t.Duplicates, 1);
  EXPECT_EQ(t.Rejected.size(), 1u);
  EXPECT_EQ(Descriptions(Paths.SchedPath.str()), (std::multiset<std::string>{"Meeting"}));
  EXPECT_EQ(Descriptions(OfficeLogPath(1)), (std::multiset<std::string>{"Time without hours"}));
  EXPECT_TRUE(shown_.empty());
  // Run again (the file was left): nothing is stored twice.
  const std::string sched = ReadFile(Paths.SchedPath.str());
  t = ImportEventFileAtStartup(file);
  EXPECT_EQ(t.Stored, 0);
  EXPECT_EQ(t.Duplicates, 3);
  EXPECT_EQ(ReadFile(Paths.SchedPath.str()), sched);
  EXPECT_TRUE(t.Complete());
  // A file that cannot be read is not done: "/IAX" must not delete it.
  const TImportTally unread = ImportEventFileAtStartup(file + ".MISSING");
  EXPECT_EQ(unread.Lines, 0);
  EXPECT_FALSE(unread.Complete());
}

// The menu's import takes only a file that exists, and its dialog says so.
TEST_F(ExchangeTest, TheMenuImportAsksForAnExistingFile) {
  State.OnNetwork = false;  // the reachability of the office is not what is tried here
  const TEventRecord meeting = OfficeScheduleItem(State.Today + 1, "Meeting", {"AB"});
  const std::string file = (std::filesystem::path(dir_.str()) / "IN.CSV").string();
  WriteFile(file, EventCsvText(meeting, meeting.BeginDate, true));
  std::vector<std::string> failures;
  {
    platform::ScriptedUi ui([&](const std::string& m) { failures.push_back(m); });
    ui.OpenFile(file + ".MISSING").OpenFile(file);
    ImportClick(kImportOwnEvents);  // a name that does not exist: nothing is read
    EXPECT_TRUE(Descriptions(Paths.SchedPath.str()).empty());
    ImportClick(kImportOwnEvents);
    ASSERT_EQ(ui.Shown().size(), 2u);
    for (const platform::ShownDialog& shown : ui.Shown()) {
      EXPECT_FALSE(shown.NewName);
      EXPECT_EQ(shown.Caption, GetText(2946));
    }
  }
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("takes only existing files"), std::string::npos) << failures[0];
  EXPECT_EQ(Descriptions(Paths.SchedPath.str()), (std::multiset<std::string>{"Meeting"}));
}

class ExchangeStationsTest : public ExchangeTest, public OnDrives {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    if (HasFatalFailure()) return;
    if (!ReachDataDir(dir_.path())) GTEST_SKIP() << WhyNotReached();
  }
};

TEST_P(ExchangeStationsTest, TwoStationsImportingTheSameFileWhileAThirdAppendsStoreEachLineOnce) {
  // Enough lines, in small batches, that the two imports overlap and the
  // lock changes hands between them and the third many times.
  const int lines = 400;
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += EventCsvText(OfficeScheduleItem(State.Today + i % 7, "Imported " + std::to_string(i), {"AB"}), State.Today, true);
  const std::string file = (std::filesystem::path(dir_.str()) / "IMPORT.CSV").string();
  WriteFile(file, text);
  const std::string station = HelperProgram("stations", "calvenor_import_station");
  // The three start at one moment: each waits at its gate until its input
  // closes.
  ChildProcess a(station, StationArgs(StationDir(0), "AB", {"import", StationDir(0) + "/IMPORT.CSV", "7", "gate"}));
  ChildProcess b(station, StationArgs(StationDir(1), "CD", {"import", StationDir(1) + "/IMPORT.CSV", "3", "gate"}));
  ChildProcess c(station, StationArgs(StationDir(2), "EF", {"append", "40", "gate"}));
  for (ChildProcess* p : {&a, &b, &c}) ASSERT_EQ(p->ReadLine(), "ready");
  for (ChildProcess* p : {&a, &b, &c}) p->CloseInput();
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  EXPECT_EQ(c.Wait(), 0);
  std::map<std::string, int> seen;
  for (const auto& [n, rec] : ReadAllRecords(Paths.SchedPath.str())) ++seen[TrimStr(rec.Description[0].view())];
  for (int i = 0; i < lines; ++i) EXPECT_EQ(seen["Imported " + std::to_string(i)], 1) << i;
  for (int i = 0; i < 40; ++i) EXPECT_EQ(seen["Appended " + std::to_string(i)], 1) << i;
  EXPECT_EQ(seen.size(), size_t(lines + 40));
}

CALVENOR_ON_BOTH_DRIVES(ExchangeStationsTest);


TEST_F(ExchangeTest, ExportsRunTheReportsWithTheirTypesAndPutTheCriteriaBack) {
  WriteFile(Paths.MainConfigPath.str(), "");  // the shared directory is reachable
  HuntParams.ReportType = 3;
  HuntParams.FileName = dir_.str() + "/REPRT.TXT";
  HuntParams.Employees = "CD";
  HuntBeginDate = 11;
  Records.ProjReportParams.ReportType = 1;
  Records.ProjReportParams.OutputFile = dir_.str() + "/PHUNT.TXT";
  struct Seen {
    int type = -1, kind = -1;
    std::string file, employees;
    int32_t from = 0, to = 0;
    int16_t cards = -1;
  } seen;
  FormEntries.HuntDialog = [&] {
    seen = {HuntParams.ReportType, ExportKind, HuntParams.FileName, HuntParams.Employees.str(), HuntBeginDate, HuntEndDate};
  };
  FormEntries.CardReport = [&] {
    seen.type = Records.ProjReportParams.ReportType;
    seen.kind = ExportKind;
    seen.file = TrimStr(Records.ProjReportParams.OutputFile.view());
    seen.cards = Cards.CardFileKind;
    seen.employees = Records.ProjReportParams.CardId.str();
  };
  ExportClick(kExportOwnEvents);
  EXPECT_EQ(seen.type, 18);
  EXPECT_EQ(seen.kind, 1);
  EXPECT_EQ(seen.file, dir_.str() + "/REPRT.CSV");
  // The calendar layout: the days ahead, the networked user's own file and
  // people.
  ExportClick(kExportCalendarEvents);
  EXPECT_EQ(seen.type, 20);
  EXPECT_EQ(seen.kind, 2);
  EXPECT_EQ(seen.file, dir_.str() + "/CAL-AB.CSV");
  EXPECT_EQ(seen.employees, "AB");
  EXPECT_EQ(seen.from, State.Today);
  EXPECT_EQ(seen.to, State.Today + 60);
  EXPECT_EQ(PersonalConfig.ExportFrom.str(), dir_.str() + "/CAL-AB.CSV");
  // The card a one-card bill run left named does not limit an export.
  Records.ProjReportParams.CardId = "ACME1";
  ExportClick(kExportContactPhoneBook);
  EXPECT_EQ(seen.employees, "") << "no card named";
  EXPECT_EQ(seen.type, 6);
  EXPECT_EQ(seen.file, dir_.str() + "/PHON-AB.CSV");
  EXPECT_EQ(seen.cards, kPhoneBookCards);
  ExportClick(kExportOwnProjects);
  EXPECT_EQ(seen.type, 8);
  EXPECT_EQ(seen.kind, 1);
  EXPECT_EQ(seen.file, dir_.str() + "/PHUNT.CSV");
  // A remembered file wins; everything borrowed is back.
  PersonalConfig.ExportTo = "/elsewhere/MINE.CSV";
  ExportClick(kExportContactProjects);
  EXPECT_EQ(seen.file, "/elsewhere/MINE.CSV");
  EXPECT_EQ(seen.employees, "") << "no card named";
  EXPECT_EQ(Records.ProjReportParams.CardId.str(), "ACME1") << "the criteria are put back";
  EXPECT_EQ(HuntParams.ReportType, 3);
  EXPECT_EQ(HuntParams.FileName, dir_.str() + "/REPRT.TXT");
  EXPECT_EQ(HuntParams.Employees.str(), "CD");
  EXPECT_EQ(HuntBeginDate, 11);
  EXPECT_EQ(Records.ProjReportParams.ReportType, 1);
  EXPECT_EQ(TrimStr(Records.ProjReportParams.OutputFile.view()), dir_.str() + "/PHUNT.TXT");
  EXPECT_EQ(ExportKind, 0);
  EXPECT_EQ(Cards.CardFileKind, kProjectCards);
  FormEntries.HuntDialog = nullptr;
  FormEntries.CardReport = nullptr;
  HuntParams = THuntParams{};
}

// A line of bytes that are no text is named with those bytes written out,
// not put raw into the message (a line of the layout's 35 fields, whose
// first field, a date, quotes them).
TEST_F(ExchangeTest, ARejectedLineOfBinaryBytesIsShownAsText) {
  std::string text = "\"\x01\x02\x1B\x7F\x81zz\"";
  for (int n = 2; n <= 35; ++n) text += ",\"x\"";
  text += "\r\n";
  const TImportTally t = ImportEventText(text, TEventImportOptions{});
  ASSERT_EQ(t.Rejected.size(), 1u) << ImportSummaryText(t);
  for (const char c : t.Rejected[0]) EXPECT_FALSE((unsigned char)c < 32 || c == 127) << t.Rejected[0];
  EXPECT_NE(t.Rejected[0].find("\\x01\\x02\\x1B\\x7F\\x81zz"), std::string::npos) << t.Rejected[0];
}

}  // namespace
}  // namespace calvenor::test
