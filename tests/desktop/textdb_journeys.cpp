// The text database (Office, Text database) on a real desktop: its list
// window and record editor as an office worker uses them.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/texts.h"
#include "office/ibase.h"
#include "tests/desktop/desktop.h"

namespace calvenor::test {
namespace {

namespace fs = std::filesystem;

class TextDatabaseJourneys : public DesktopGroup {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT")); }

  // A database with the headings given (field 1 onward) whose records
  // hold the fields given, each with the editor's place given for it (left
  // 0: none).
  static void WriteDatabase(const fs::path& path, const std::vector<std::string>& headings,
                            const std::vector<std::vector<std::string>>& records,
                            const std::vector<std::array<int16_t, 4>>& places = {}) {
    std::string bytes;
    TInfobaseRecord rec;
    ClearInfobaseRec(rec);
    for (size_t n = 0; n < headings.size(); ++n) rec.Field(int(n + 1)) = headings[n];
    const auto header = EncodeRecord(rec);
    bytes.append(reinterpret_cast<const char*>(header.data()), header.size());
    for (size_t i = 0; i < records.size(); ++i) {
      ClearInfobaseRec(rec);
      for (size_t n = 0; n < records[i].size(); ++n) rec.Field(int(n + 1)) = records[i][n];
      if (i < places.size()) rec.EditorBounds = places[i];
      const auto b = EncodeRecord(rec);
      bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // A database of one record: the headings and fields given from field 1
  // on, and its notes (field 11, under the heading "Notes").
  static void WriteOneRecordWithNotes(const fs::path& path, std::vector<std::string> headings,
                                      std::vector<std::string> fields, const std::string& notes) {
    headings.resize(10);
    headings.push_back("Notes");
    fields.resize(10);
    fields.push_back(notes);
    WriteDatabase(path, headings, {fields});
  }

  // The record saved with the editor's OK, then the list closed with Esc.
  static void SaveRecordAndCloseDatabase(TDesktop& d, const TWindow& editor, const TWindow& list) {
    d.Click(editor, "OKbtn");
    d.WaitForWindowGone("IBeditForm");
    d.WaitForActive(list);
    d.Key("Escape");
    d.WaitForWindowGone("infobase");
  }

  static TInfobaseRecord ReadRecord(const fs::path& path, int32_t n) {
    TInfobaseRecord rec;
    ClearInfobaseRec(rec);
    EXPECT_TRUE(ReadInfobaseRecord(path.string(), n, rec).ok()) << "record " << n;
    return rec;
  }

  static std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Office, Text database, the name typed into its dialog: the list window,
  // active.
  static TWindow OpenDatabase(TDesktop& d, const std::string& name) {
    d.ClickMenu("TMonthScreen", "Office");
    d.ClickMenuItem(GetText(1555));
    const TWindow dialog = d.WaitForWindow("QFileDialog");
    d.WaitForActive(dialog);
    d.Type(name);
    d.Key("Return");
    const TWindow list = d.WaitForWindow("infobase");
    d.WaitForActive(list);
    return list;
  }

  // Waits until the editor's one-second timer, which takes any move of the
  // window for a change of the record, has looked at its place.
  static void LetThePlaceTimerTick(TDesktop& d) {
    const auto from = std::chrono::steady_clock::now();
    d.WaitUntil("the editor's place timer ticked", [&](const TUiSnapshot&) {
      return std::chrono::steady_clock::now() - from > std::chrono::milliseconds(1600);
    });
  }
};

// A record keeps the editor's place, and the records are shared: a place
// kept at a workstation with a larger screen opens on this one, and showing
// the record there is no change of it, so Esc closes the editor at once and
// nothing is written.
TEST_F(TextDatabaseJourneys, ARecordPlacedOnALargerScreenOpensWholeAndEscClosesIt) {
  TDesktop& d = Office();
  const fs::path db = d.DataDir() / "FARPLACE.DAX";
  WriteDatabase(db, {"Name"}, {{"Far, Away"}, {"Wide, Open"}}, {{1500, 900, 636, 465}, {20, 20, 1900, 1000}});
  const std::string before = ReadAll(db);
  const TWindow list = OpenDatabase(d, "FARPLACE");
  for (int line = 0; line < 2; ++line) {
    d.ClickCell(list, "List", 0, line);
    d.Key("Return");
    const TWindow editor = d.WaitForWindow("IBeditForm");
    d.WaitForActive(editor);
    const TUiWindow shown = d.Window(editor);
    EXPECT_GE(shown.Frame.X, 0) << "line " << line;
    EXPECT_GE(shown.Frame.Y, 0) << "line " << line;
    EXPECT_LE(shown.Frame.X + shown.Frame.W, 1280) << "line " << line;
    EXPECT_LE(shown.Frame.Y + shown.Frame.H, 800) << "line " << line;
    LetThePlaceTimerTick(d);
    d.Key("Escape");
    const TUiSnapshot after = d.WaitUntil("the editor closed, or a question", [](const TUiSnapshot& s) {
      return s.FindWindow("IBeditForm") == nullptr || s.FindWindow("TCalvenorDialog") != nullptr;
    });
    if (after.FindWindow("TCalvenorDialog") != nullptr) {
      ADD_FAILURE() << "Esc on an unchanged record asked a question (line " << line << ")";
      d.Click(TWindow("TCalvenorDialog"), "Yes");
      d.WaitForWindowGone("IBeditForm");
    }
    d.WaitForActive(list);
  }
  d.Key("Escape");
  d.WaitForWindowGone("infobase");
  EXPECT_TRUE(ReadAll(db) == before) << "nothing was written";
}

// A new database: its headings typed into the heading editor, whose help
// stands beside the notes' headings and covers none of them; then the first
// record, whose name is typed the moment the editor shows (the keyboard is
// in its first box shown, the name's, as the first field has no heading), is
// saved with it, and the list shows the whole name.
TEST_F(TextDatabaseJourneys, TheFirstRecordOfANewDatabaseKeepsWhatWasTypedAtOnce) {
  TDesktop& d = Office();
  const fs::path db = d.DataDir() / "CONTACTS.DAX";
  ASSERT_FALSE(fs::exists(db));
  d.ClickMenu("TMonthScreen", "Office");
  d.ClickMenuItem(GetText(1555));
  const TWindow dialog = d.WaitForWindow("QFileDialog");
  d.WaitForActive(dialog);
  d.Type("CONTACTS");
  d.Key("Return");
  const TWindow notice = d.WaitForWindow("TCalvenorDialog");  // a new database: what to do first
  d.WaitForActive(notice);
  d.Key("Return");
  d.WaitForWindowGone("TCalvenorDialog");
  const TWindow list = d.WaitForWindow("infobase");
  d.WaitForActive(list);
  d.Click(list, "NewBtn");
  TWindow editor = d.WaitForWindow("IBeditForm");
  d.WaitForActive(editor);
  d.WaitForFocus(editor, "edit1");
  d.Key("ctrl+a BackSpace");  // no first field: the name is the second
  d.Click(editor, "edit2");
  d.WaitForFocus(editor, "edit2");
  d.Key("ctrl+a");
  d.Type("Name");
  d.Click(editor, "edit3");
  d.WaitForFocus(editor, "edit3");
  d.Key("ctrl+a");
  d.Type("Phone");
  {
    const TUiSnapshot s = d.Snapshot();
    const TUiWindow* w = s.FindWindow("IBeditForm");
    ASSERT_NE(w, nullptr);
    const TUiControl* help = s.FindControl(*w, "Memo1");
    const TUiControl* notes = s.FindControl(*w, "List");
    ASSERT_TRUE(help != nullptr && notes != nullptr);
    const bool apart = help->Rect.X >= notes->Rect.X + notes->Rect.W || help->Rect.Y >= notes->Rect.Y + notes->Rect.H ||
                       notes->Rect.X >= help->Rect.X + help->Rect.W;
    EXPECT_TRUE(help->Visible && apart) << "the help covers the notes' headings";
  }
  d.Shot("headings");
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("IBeditForm");
  const TWindow told = d.WaitForWindow("TCalvenorDialog");  // the database is made
  d.WaitForActive(told);
  d.Key("Return");
  editor = d.WaitForWindow("IBeditForm");
  d.WaitForActive(editor);
  d.Type("Amy Brown");  // at once, without a click
  EXPECT_EQ(d.Text(editor, "edit2"), "Amy Brown");
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("IBeditForm");
  d.WaitForActive(list);
  EXPECT_EQ(ReadRecord(db, 1).Field(2).str(), "Amy Brown");
  bool whole = false;
  const TUiSnapshot s = d.Snapshot();
  for (const TUiCell& c : s.Cells)
    if (c.Text.find("Amy Brown") != std::string::npos) whole = true;
  EXPECT_TRUE(whole) << "the list shows the whole name";
  d.Shot("list");
  d.Key("Escape");
  d.WaitForWindowGone("infobase");
}

// The editor's Edit menu copies from and pastes into the box with the
// caret: a name copied from one box and pasted into another lands there,
// not in the memo.
TEST_F(TextDatabaseJourneys, EditCopyAndPasteTakeTheBoxWithTheCaret) {
  TDesktop& d = Office();
  const fs::path db = d.DataDir() / "CONTACTS.DAX";
  WriteOneRecordWithNotes(db, {"Name", "Also known as"}, {"Smith"}, "a note");
  const TWindow list = OpenDatabase(d, "CONTACTS");
  d.ClickCell(list, "List", 0, 0);
  d.Key("Return");
  const TWindow editor = d.WaitForWindow("IBeditForm");
  d.WaitForActive(editor);
  d.Click(editor, "edit1");
  d.WaitForFocus(editor, "edit1");
  d.Key("End shift+Home");
  d.ClickMenu(editor, WithoutAccelerator(GetText(48)));
  d.ClickMenuItem(WithoutAccelerator(GetText(86)));
  d.Click(editor, "edit2");
  d.WaitForFocus(editor, "edit2");
  d.ClickMenu(editor, WithoutAccelerator(GetText(48)));
  d.ClickMenuItem(WithoutAccelerator(GetText(93)));
  d.WaitUntil("the name pasted into the second box",
              [&](const TUiSnapshot&) { return d.Text(editor, "edit2") == "Smith"; });
  EXPECT_EQ(d.Text(editor, "List"), "a note") << "the memo is as it was";
  SaveRecordAndCloseDatabase(d, editor, list);
  const TInfobaseRecord saved = ReadRecord(db, 1);
  EXPECT_EQ(saved.Field(1).str(), "Smith");
  EXPECT_EQ(saved.Field(2).str(), "Smith");
  EXPECT_EQ(saved.Field(11).str(), "a note");
}

// Find in the editor selects the word it found, in a box or in the notes,
// so that what is typed next replaces the word (not the box's whole text,
// nor nothing of it).
TEST_F(TextDatabaseJourneys, FindSelectsTheWordFoundAndTypingReplacesIt) {
  TDesktop& d = Office();
  const fs::path db = d.DataDir() / "FINDME.DAX";
  WriteOneRecordWithNotes(db, {"Name", "City"}, {"Brown, Charlie", "Santa Rosa"}, "comma amount");
  const TWindow list = OpenDatabase(d, "FINDME");
  d.ClickCell(list, "List", 0, 0);
  d.Key("Return");
  const TWindow editor = d.WaitForWindow("IBeditForm");
  d.WaitForActive(editor);
  d.WaitForFocus(editor, "edit1");
  struct Step {
    std::string word, control, typed, expected;
  };
  for (const Step& step : {Step{"rosa", "edit2", "Rose", "Santa Rose"}, Step{"amount", "List", "sum", "comma sum"}}) {
    d.Click(editor, "edit1");
    d.WaitForFocus(editor, "edit1");
    d.Key("ctrl+f");
    const TWindow find = d.WaitForWindow("PWDlg");
    d.WaitForActive(find);
    d.Type(step.word);
    d.Key("Return");
    d.WaitForWindowGone("PWDlg");
    d.WaitForActive(editor);
    d.WaitForFocus(editor, step.control);
    d.Type(step.typed);
    EXPECT_EQ(d.Text(editor, step.control), step.expected) << step.word;
  }
  SaveRecordAndCloseDatabase(d, editor, list);
  const TInfobaseRecord saved = ReadRecord(db, 1);
  EXPECT_EQ(saved.Field(2).str(), "Santa Rose");
  EXPECT_EQ(saved.Field(11).str(), "comma sum");
}

}  // namespace
}  // namespace calvenor::test
