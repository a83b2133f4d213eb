// Card files in a real window: a project made and found again through the
// pick list, the card editor's focus, the accounts and categories tables,
// and the card list sorted by its column headings.

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/accounts.h"
#include "core/bytes.h"
#include "core/cards.h"
#include "events/categories.h"
#include "tests/desktop/cardsteps.h"
#include "tests/desktop/desktop.h"
#include "tests/support/filebytes.h"

namespace calvenor::test {
namespace {

class CardJourneys : public DesktopGroup {};

// The accounts of the office's ACCT.DAF, read with the program's codec.
std::vector<TAccountRecord> Accounts(TDesktop& d) {
  std::ifstream in(d.DataDir() / "ACCT.DAF", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<TAccountRecord> accounts;
  for (size_t at = 0; at + TAccountRecord::kSize <= bytes.size(); at += TAccountRecord::kSize)
    accounts.push_back(DecodeRecord<TAccountRecord>(bytes.data() + at));
  return accounts;
}

// Accounts typed into the accounts table with Tab between the cells: the
// name keeps the blanks between its words, and Tab after the type letter (the
// last column shown; the balance and amounts ride along unseen) goes on to
// the next row's code, so the second account is typed into its own row.
TEST_F(CardJourneys, AccountsTypedRowAfterRowWithTabAreSavedWhole) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "General ledger");
  d.ClickMenuItem("Accounts");
  const TWindow table = d.WaitForWindow("TAccounts");
  d.WaitForActive(table);
  d.ClickCell(table, "acctGrid", 0, 1);
  d.WaitForFocus(table, "acctGrid");
  d.Key("F2");
  d.Type("1000");
  d.Key("Tab");
  d.Type("Bank account");
  d.Key("Tab");
  d.Type("D");
  d.Key("Tab");
  d.Type("4000");
  d.Key("Tab");
  d.Type("Fees");
  d.Key("Tab");
  d.Type("C");
  d.Click(table, "OKbtn");
  d.WaitForWindowGone("TAccounts");
  const std::vector<TAccountRecord> accounts = Accounts(d);
  ASSERT_GE(accounts.size(), 2u);
  EXPECT_EQ(accounts[0].Code.str(), "1000");
  EXPECT_EQ(accounts[0].Name.str(), "Bank account");
  EXPECT_EQ(accounts[0].TypeLetter, 'D');
  EXPECT_EQ(accounts[1].Code.str(), "4000");
  EXPECT_EQ(accounts[1].Name.str(), "Fees");
  EXPECT_EQ(accounts[1].TypeLetter, 'C');
}

// The categories of the office's CATGRY.DAF, read with the program's codec.
std::vector<TCategoryRecord> Categories(TDesktop& d) {
  std::ifstream in(d.DataDir() / "CATGRY.DAF", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<TCategoryRecord> categories;
  for (size_t at = 0; at + TCategoryRecord::kSize <= bytes.size(); at += TCategoryRecord::kSize)
    categories.push_back(DecodeRecord<TCategoryRecord>(bytes.data() + at));
  return categories;
}

// A category typed into the categories table keeps every letter of its
// description, an "x" among them.
TEST_F(CardJourneys, ACategoryTypedIntoTheTableKeepsEveryLetter) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "General ledger");
  d.ClickMenuItem("Categories");
  const TWindow table = d.WaitForWindow("TCategories");
  d.WaitForActive(table);
  d.ClickCell(table, "catgrid", 0, 1);
  d.WaitForFocus(table, "catgrid");
  d.Type("TAXI");
  d.Key("Tab");
  d.Type("Taxi fares and extras");
  d.Key("Tab");
  d.Type("E");
  d.Key("Tab");
  d.Click(table, "OKbtn");
  d.WaitForWindowGone("TCategories");
  const std::vector<TCategoryRecord> categories = Categories(d);
  ASSERT_FALSE(categories.empty());
  EXPECT_EQ(categories[0].Code.str(), "TAXI");
  EXPECT_EQ(categories[0].Description.str(), "Taxi fares and extras");
}

// Project › New Project, the card's ID and name typed into its editor; the
// editor is left open.
TWindow NewProjectTyped(TDesktop& d, const std::string& id, const std::string& name) {
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("New Project");
  const TWindow editor = d.WaitForWindow("BigProjectRecord");
  d.WaitForFocus(editor, "ClientNumber");  // a new project: its ID first
  d.Type(id);
  d.Click(editor, "ClientName");
  d.WaitForFocus(editor, "ClientName");
  d.Type(name);
  return editor;
}

// The pick list of Project › Change Project, shown and active.
TWindow ChangeProjectPickList(TDesktop& d) {
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("Change Project");
  const TWindow pick = d.WaitForWindow("ProjectScreen");
  d.WaitForActive(pick);
  return pick;
}

// A project made through Project › New Project (saved), then the pick list
// of Project › Change Project.
TWindow PickListAfterNewProject(TDesktop& d, const std::string& id, const std::string& name) {
  const TWindow editor = NewProjectTyped(d, id, name);
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("BigProjectRecord");
  return ChangeProjectPickList(d);
}

// Waits for the card editor to show the card `id`.
void WaitForCardInEditor(TDesktop& d, const std::string& id) {
  d.WaitUntil("the card " + id + " in the editor", [&](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("BigProjectRecord");
    const TUiControl* box = w != nullptr ? s.FindControl(*w, "ClientNumber") : nullptr;
    return box != nullptr && box->Text == id;
  });
}

// A new project is made from the Project menu; the pick list then lists it,
// a click on its line shows its detail, and Pick opens the line clicked in
// the card editor.
TEST_F(CardJourneys, AProjectMadeIsPickedFromThePickListAndOpens) {
  TDesktop& d = Office();
  const TWindow pick = PickListAfterNewProject(d, "ACME1", "Acme Ltd");
  d.ClickCell(pick, "EditList", 0, 0);
  d.Shot("pick-list-detail");
  EXPECT_TRUE(d.Control(pick, "OKbtn").Enabled);
  d.Click(pick, "OKbtn");
  const TWindow opened = d.WaitForWindow("BigProjectRecord");
  WaitForCardInEditor(d, "ACME1");
  EXPECT_EQ(d.Text(opened, "ClientName"), "Acme Ltd");
  d.WaitForFocus(opened, "ClientMasterNumber");  // an existing project: its master ID
  d.Click(opened, "CancelBtn");
  d.WaitForWindowGone("BigProjectRecord");
  d.Click(pick, "CancelBtn");
  d.WaitForWindowGone("ProjectScreen");
}

// A double-click on a project's name in the pick list opens its card: the
// first click shows the card's detail box over the name, and the second,
// landing on that box, takes the line as the double-click does.
TEST_F(CardJourneys, ADoubleClickOnANameInThePickListOpensTheCard) {
  TDesktop& d = Office();
  const TWindow pick = PickListAfterNewProject(d, "BETA2", "Beta Works");
  const TUiSnapshot s = d.Snapshot();
  const TUiWindow* w = s.FindWindow("ProjectScreen");
  ASSERT_NE(w, nullptr);
  const TUiControl* list = s.FindControl(*w, "EditList");
  ASSERT_NE(list, nullptr);
  const TUiCell* line = nullptr;
  for (const TUiCell& c : s.Cells)
    if (c.Control == list->Id && c.Text.find("Beta Works") != std::string::npos) line = &c;
  ASSERT_NE(line, nullptr) << s.DescribeWindow(*w);
  // On the name, at the line's left, where the detail box comes up.
  d.DoubleClickIn(pick, "EditList", {line->Rect.X - list->Rect.X + 20, line->Rect.CenterY() - list->Rect.Y});
  const TWindow opened = d.WaitForWindow("BigProjectRecord");
  WaitForCardInEditor(d, "BETA2");
  d.Click(opened, "CancelBtn");
  d.WaitForWindowGone("BigProjectRecord");
  d.Click(pick, "CancelBtn");
  d.WaitForWindowGone("ProjectScreen");
}

// In an office that has written no bill formats yet, a new project's card
// is tabbed through past its bill and invoice formats (format 1, as a new
// card has) to the billing terms, which are saved.
TEST_F(CardJourneys, ANewProjectIsTabbedPastItsFormatsBeforeTheyAreWritten) {
  TDesktop& d = Office();
  ASSERT_FALSE(std::filesystem::exists(d.DataDir() / "BILFMT1.DAB"));
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("New Project");
  const TWindow editor = d.WaitForWindow("BigProjectRecord");
  d.WaitForFocus(editor, "ClientNumber");
  d.Type("TERMS1");
  d.Click(editor, "ClientBillFormat");
  d.WaitForFocus(editor, "ClientBillFormat");
  d.Key("Tab");
  d.WaitForFocus(editor, "clientInvFormat");
  d.Key("Tab");
  d.WaitForFocus(editor, "ClientRetainerIntvl");
  d.Click(editor, "ClientInterest");
  d.WaitForFocus(editor, "ClientInterest");
  d.Type("1.5");
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("BigProjectRecord");
  const TCardRecord card = ProjectCard(d, "TERMS1");
  EXPECT_EQ(card.BillFormat.str(), "1");
  EXPECT_NEAR(card.InterestRate.value(), 1.5, 0.005);
}

// A name typed into a new project's card and Cancel clicked straight away:
// the first click ends the typing, the second asks whether to close without
// saving, and Yes gives the card up; nothing is written.
TEST_F(CardJourneys, CancelClickedAfterTypingGivesTheNewCardUp) {
  TDesktop& d = Office();
  const TWindow editor = NewProjectTyped(d, "GONE1", "Given up");
  d.Click(editor, "CancelBtn");
  d.Click(editor, "CancelBtn");
  const TWindow ask = d.WaitForWindow("Question");
  d.Click(ask, "Yes");
  d.WaitForWindowGone("BigProjectRecord");
  EXPECT_EQ(ProjectCard(d, "GONE1").CardId.str(), "");
}

// Project › Change Project, the card `id` typed into the pick list and
// opened with Enter; returns the card editor, active.
TWindow OpenCardFromPickList(TDesktop& d, const std::string& id) {
  ChangeProjectPickList(d);
  d.Type(id);
  d.Key("Return");
  const TWindow editor = d.WaitForWindow("BigProjectRecord");
  d.WaitForActive(editor);
  WaitForCardInEditor(d, id);
  return editor;
}

// Whether the card editor's control `name` is shown.
bool ShownInEditor(const TUiSnapshot& s, const std::string& name) {
  const TUiWindow* w = s.FindWindow("BigProjectRecord");
  const TUiControl* c = w != nullptr ? s.FindControl(*w, name) : nullptr;
  return c != nullptr && c->Visible;
}

// Esc in the card editor, by keyboard alone. After typing into a box, Esc
// puts the box's text on entry back and the card stays open; the next Esc
// asks whether to close, and No keeps what was typed into the other boxes.
// (One Esc used to do both: the question came at once, and the typing was
// gone whatever the answer.) In a project card's note pane Esc closes the
// pane alone, also when nothing was typed into it (the key went on to
// Cancel, which closed the card too).
TEST_F(CardJourneys, EscPutsATypedBoxBackFirstAndClosesTheNotePaneAlone) {
  TDesktop& d = Office();
  AddCardByMenu(d, "ESC1", "Escape Ltd");
  TWindow editor = OpenCardFromPickList(d, "ESC1");
  d.Click(editor, "ClientFirmName");
  d.WaitForFocus(editor, "ClientFirmName");
  d.Type("Kept Firm");
  d.Key("Tab");
  d.WaitForFocus(editor, "ClientAdd1");
  d.Type("1 Main Street");
  d.Key("Escape");
  d.WaitUntil("the street put back", [](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("BigProjectRecord");
    const TUiControl* c = w != nullptr ? s.FindControl(*w, "ClientAdd1") : nullptr;
    return c != nullptr && c->Text.empty();
  });
  EXPECT_EQ(d.Snapshot().FindWindow("TCalvenorDialog"), nullptr) << "asked at the first Esc";
  d.WaitForFocus(editor, "ClientAdd1");
  d.Key("Escape");
  const TWindow ask = d.WaitForWindow("TCalvenorDialog");
  d.WaitForActive(ask);
  d.Key("Escape");  // not closed
  d.WaitForWindowGone("TCalvenorDialog");
  d.WaitForActive(editor);
  EXPECT_EQ(d.Text(editor, "ClientFirmName"), "Kept Firm");
  d.Key("ctrl+s");
  d.WaitForWindowGone("BigProjectRecord");
  d.WaitForActive("ProjectScreen");
  d.Key("Escape");
  d.WaitForWindowGone("ProjectScreen");
  EXPECT_EQ(ProjectCard(d, "ESC1").Company.str(), "Kept Firm");
  EXPECT_EQ(ProjectCard(d, "ESC1").Address1.str(), "");

  // A note typed into the pane and the pane closed with Esc; saved with the
  // card.
  editor = OpenCardFromPickList(d, "ESC1");
  d.Click(editor, "NoteBtn");
  d.WaitForFocus(editor, "Note");
  d.Type("Call back on Monday");
  d.Key("Escape");
  d.WaitUntil("the note pane closed", [](const TUiSnapshot& s) { return !ShownInEditor(s, "Note"); });
  d.WaitForFocus(editor, "ClientMasterNumber");  // the box the card opened in
  d.Key("ctrl+s");
  d.WaitForWindowGone("BigProjectRecord");
  d.WaitForActive("ProjectScreen");
  d.Key("Escape");
  d.WaitForWindowGone("ProjectScreen");
  const TCardRecord card = ProjectCard(d, "ESC1");
  ASSERT_FALSE(card.NoteFile.empty());
  EXPECT_NE(ReadFile(d.DataDir() / "PROJNOTE" / (card.NoteFile.str() + ".DAN")).find("Call back on Monday"),
            std::string::npos);

  // The pane of the note opened and closed again with Esc, nothing typed:
  // the card stays open; the next Esc closes it.
  editor = OpenCardFromPickList(d, "ESC1");
  d.Click(editor, "NoteBtn");
  d.WaitForFocus(editor, "Note");
  EXPECT_NE(d.Text(editor, "Note").find("Call back on Monday"), std::string::npos);
  d.Key("Escape");
  d.WaitUntil("the note pane closed", [](const TUiSnapshot& s) { return !ShownInEditor(s, "Note"); });
  ASSERT_NE(d.Snapshot().FindWindow("BigProjectRecord"), nullptr) << "the card closed with its note pane";
  d.WaitForFocus(editor, "ClientMasterNumber");
  d.Key("Escape");
  d.WaitForWindowGone("BigProjectRecord");
  d.WaitForActive("ProjectScreen");
  d.Key("Escape");
  d.WaitForWindowGone("ProjectScreen");
}

// The card IDs of the card list's lines, in their order, of the cards
// `ids` alone (the other journeys of the group make cards of their own).
std::vector<std::string> ListedIds(TDesktop& d, const std::vector<std::string>& ids) {
  const TUiSnapshot s = d.Snapshot();
  const TUiWindow* w = s.FindWindow("ListProject");
  const TUiControl* c = w != nullptr ? s.FindControl(*w, "HuntList") : nullptr;
  std::vector<std::string> listed;
  if (c == nullptr) return listed;
  for (const TUiCell& cell : s.Cells) {
    if (cell.Control != c->Id || cell.Col != 0) continue;
    const std::string id = cell.Text.substr(0, cell.Text.find(' '));
    for (const std::string& mine : ids)
      if (id == mine) listed.push_back(id);
  }
  return listed;
}

// A card list on the screen shows its title, sort order and column headings
// above its lines; a click on the ID heading sorts the lines by ID, one on
// the name heading by name; the window fits the screen.
TEST_F(CardJourneys, ACardListIsSortedByAClickOnAColumnHeading) {
  TDesktop& d = Office();
  const std::vector<std::pair<std::string, std::string>> cards = {{"C1", "Adams"}, {"A1", "Cole"}, {"B1", "Brown"}};
  for (const auto& [id, name] : cards) AddCardByMenu(d, id, name);
  const std::vector<std::string> ids = {"A1", "B1", "C1"};
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("Search Project cards");
  const TWindow report = d.WaitForWindow("ProjectReport");
  d.WaitForActive(report);
  d.Click(report, "ScreenBtn");
  d.Click(report, "OKbtn");
  const TWindow list = d.WaitForWindow("ListProject");
  d.WaitUntil("the three cards listed", [&](const TUiSnapshot&) { return ListedIds(d, ids).size() == 3; });
  d.Shot("card-list");
  const TUiRect frame = d.Window(list).Frame;
  EXPECT_GE(frame.X, 0);
  EXPECT_GE(frame.Y, 0);
  EXPECT_LE(frame.X + frame.W, 1280);
  EXPECT_LE(frame.Y + frame.H, 800);
  EXPECT_TRUE(d.Control(list, "ProjectInfo").Visible);

  d.ClickIn(list, "ProjectInfo", {40, 70});  // "ID"
  d.WaitUntil("the list by ID", [&](const TUiSnapshot&) { return ListedIds(d, ids) == ids; });
  d.ClickIn(list, "ProjectInfo", {200, 70});  // "Name"
  d.WaitUntil("the list by name", [&](const TUiSnapshot&) {
    return ListedIds(d, ids) == std::vector<std::string>{"C1", "B1", "A1"};
  });
  d.Shot("card-list-by-name");
  d.Click(list, "CancelBtn");
  d.WaitForWindowGone("ListProject");
  d.Click(report, "CancelBtn");
  d.WaitForWindowGone("ProjectReport");
}

// In a card list, the detail box of the card under the mouse comes up over
// the right of its line; a click on the box opens that card, also when
// another line is selected.
TEST_F(CardJourneys, AClickOnACardsDetailBoxInACardListOpensThatCard) {
  TDesktop& d = Office();
  for (const auto& [id, name] : {std::pair<std::string, std::string>{"DELTA4", "Delta Joinery"}, {"ECHO5", "Echo Roofing"}}) {
    const TWindow editor = NewProjectTyped(d, id, name);
    d.Click(editor, "OKbtn");
    d.WaitForWindowGone("BigProjectRecord");
  }
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("Search Project cards");
  const TWindow report = d.WaitForWindow("ProjectReport");
  d.WaitForActive(report);
  d.Click(report, "ScreenBtn");
  d.Click(report, "OKbtn");
  const TWindow list = d.WaitForWindow("ListProject");
  d.WaitUntil("both cards listed", [&](const TUiSnapshot&) { return ListedIds(d, {"DELTA4", "ECHO5"}).size() == 2; });
  // The place of a card's line in the list, from the list's top left.
  auto lineOf = [&](const std::string& id) {
    const TUiSnapshot s = d.Snapshot();
    const TUiWindow* w = s.FindWindow("ListProject");
    const TUiControl* lines = w != nullptr ? s.FindControl(*w, "HuntList") : nullptr;
    if (lines == nullptr) d.Fail("no card list");
    for (const TUiCell& c : s.Cells)
      if (c.Control == lines->Id && c.Col == 0 && c.Text.rfind(id, 0) == 0)
        return std::pair<int, int>{lines->Rect.W, c.Rect.CenterY() - lines->Rect.Y};
    d.Fail("no line of " + id);
    return std::pair<int, int>{0, 0};
  };
  const auto [width, echoY] = lineOf("ECHO5");
  d.ClickIn(list, "HuntList", {20, echoY});
  d.MoveIn(list, "HuntList", {width - 100, lineOf("DELTA4").second});
  d.WaitUntil("the detail box of DELTA4", [&](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("ListProject");
    const TUiControl* box = w != nullptr ? s.FindControl(*w, "ProjDetailBox") : nullptr;
    return box != nullptr && box->Visible && box->Text.rfind("DELTA4", 0) == 0;
  });
  d.Click(list, "ProjDetail");
  const TWindow opened = d.WaitForWindow("BigProjectRecord");
  WaitForCardInEditor(d, "DELTA4");
  d.Click(opened, "CancelBtn");
  d.WaitForWindowGone("BigProjectRecord");
  d.WaitForActive(list);
  d.Click(list, "CancelBtn");
  d.WaitForWindowGone("ListProject");
  d.Click(report, "CancelBtn");
  d.WaitForWindowGone("ProjectReport");
}

// The note of a project card opened with the Notes button covers the card's
// fields, their labels too: an empty note shows nothing where the name's
// label stands beneath it.
TEST_F(CardJourneys, ACardsNoteCoversTheFieldsLabels) {
  TDesktop& d = Office();
  const TWindow pick = PickListAfterNewProject(d, "FOXT6", "Foxtrot Ltd");
  d.Click(pick, "Project");
  d.WaitForFocus(pick, "Project");
  d.Type("FOXT6");
  d.Key("Return");
  const TWindow editor = d.WaitForWindow("BigProjectRecord");
  WaitForCardInEditor(d, "FOXT6");
  d.Click(editor, "NoteBtn");
  d.WaitForFocus(editor, "Note");
  const TUiRect label = d.Control(editor, "NameLbl").Rect;
  const QImage screen(QString::fromStdString(d.Shot("note-open").string()));
  ASSERT_FALSE(screen.isNull());
  const QImage part = screen.copy(label.X, label.Y, label.W, label.H);
  int differing = 0;
  for (int y = 0; y < part.height(); ++y)
    for (int x = 0; x < part.width(); ++x)
      if (part.pixel(x, y) != part.pixel(0, 0)) ++differing;
  EXPECT_EQ(differing, 0) << "the name's label shows through the note";
  d.Click(editor, "NoteBtn");
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("BigProjectRecord");
  d.WaitForActive(pick);
  d.Click(pick, "CancelBtn");
  d.WaitForWindowGone("ProjectScreen");
}

}  // namespace
}  // namespace calvenor::test

namespace calvenor::test {
namespace {

// Clicks into the box `box` of the card editor and types `text` over what it
// holds.
void TypeInto(TDesktop& d, const TWindow& editor, const std::string& box, const std::string& text) {
  d.Click(editor, box);
  d.WaitForFocus(editor, box);
  d.Key("ctrl+a");
  d.Type(text);
}

// A new project with its ID typed, the billing boxes of `boxes` typed into in
// their order, and OK clicked; the card as the card file holds it.
TCardRecord NewProjectWithTerms(TDesktop& d, const std::string& id,
                                const std::vector<std::pair<std::string, std::string>>& boxes) {
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("New Project");
  const TWindow editor = d.WaitForWindow("BigProjectRecord");
  d.WaitForFocus(editor, "ClientNumber");
  d.Type(id);
  for (const auto& [box, text] : boxes) TypeInto(d, editor, box, text);
  d.Click(editor, "ClientName");  // the last box left
  d.WaitForFocus(editor, "ClientName");
  d.Type(id + " Ltd");
  d.Shot("terms-" + id);
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("BigProjectRecord");
  return ProjectCard(d, id);
}

// Every box of a project's billing terms typed into, in cards that hold the
// terms that go together (a rate level clears a flat rate, a fixed fee the
// rates ...): each caption names its box, and each value typed is in the
// card file. The pick list then opens with the keyboard in its key box: the
// ID typed at once and Enter open that card.
TEST_F(CardJourneys, EveryBillingBoxTypedIsSavedInTheCard) {
  TDesktop& d = Office();
  std::ofstream(d.DataDir() / "BILFMT2.DAB") << "Bill ~D\r\n";
  std::ofstream(d.DataDir() / "INVFMT2.DAB") << "Invoice ~D\r\n";

  // The captions, read in a new card's editor.
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("New Project");
  TWindow editor = d.WaitForWindow("BigProjectRecord");
  d.WaitForFocus(editor, "ClientNumber");
  const std::vector<std::pair<std::string, std::string>> captions = {
      {"RespEmpLbl", "Responsible"},   {"OrigEmpLbl", "Origin"},      {"BillFormatLbl", "Bill format"},
      {"InvFormatLbl", "Invoice format"}, {"InterestLbl", "Interest %"}, {"ChargeRateLevelLbl", "Rate level"},
      {"FlatRateLbl", "Flat rate"},     {"ChrgTimeIntvlLbl", "Min. hours, step"}, {"MaxRateLbl", "MaxRate"},
      {"FixFeeLbl", "Fixed fee"},       {"TotCapLbl", "Cap"},          {"CntngntLbl", "Contingent %"},
      {"RetainerLbl", "Retainer"},      {"RetainerIntvlLbl", "Bill every"}, {"TrustNumberLbl", "Trust no."},
  };
  for (const auto& [label, caption] : captions) EXPECT_EQ(d.Text(editor, label), caption) << label;
  d.Shot("billing-captions");
  d.Click(editor, "CancelBtn");
  d.WaitForWindowGone("BigProjectRecord");

  const TCardRecord rate = NewProjectWithTerms(
      d, "RATE1",
      {{"ClientBillFormat", "2"}, {"clientInvFormat", "2"},
       {"ClientRetainerIntvl", "3"}, {"ClientInterest", "1.5"}, {"ClientChargeRateLevel", "2"},
       {"ChrgTimeIntvl1", "0.5"}, {"ChrgTimeIntvl2", "0.25"}, {"ClientMaxRate", "150"}, {"ClientTotCap", "5000"},
       {"ClientTrustNumber", "tr9"}});
  EXPECT_EQ(rate.BillFormat.str(), "2");
  EXPECT_EQ(rate.InvoiceFormat.str(), "2");
  EXPECT_EQ(rate.RetainerInterval, 3);
  EXPECT_NEAR(rate.InterestRate.value(), 1.5, 0.005);
  EXPECT_EQ(rate.RateLevel, 2);
  EXPECT_NEAR(rate.MinCharge1.value(), 0.5, 0.005);
  EXPECT_NEAR(rate.MinCharge2.value(), 0.25, 0.005);
  EXPECT_NEAR(rate.MaxRate.value(), 150, 0.005);
  EXPECT_NEAR(rate.MaxFee.value(), 5000, 0.005);
  EXPECT_EQ(rate.RelatedAccount.str(), "TR9");

  const TCardRecord flat = NewProjectWithTerms(
      d, "FLAT1", {{"ClientFlatRate", "120"}, {"ChrgTimeIntvl1", "1"}, {"ChrgTimeIntvl2", "0.5"}});
  EXPECT_NEAR(flat.FlatRate.value(), 120, 0.005);
  EXPECT_EQ(flat.RateLevel, 0) << "a flat rate clears the rate level";
  EXPECT_NEAR(flat.MinCharge1.value(), 1, 0.005);
  EXPECT_NEAR(flat.MinCharge2.value(), 0.5, 0.005);

  const TCardRecord fixed = NewProjectWithTerms(d, "FIXED1", {{"ClientFixFee", "900"}});
  EXPECT_NEAR(fixed.FixedFee.value(), 900, 0.005);
  EXPECT_EQ(fixed.RateLevel, 0) << "a fixed fee clears the rate level";

  const TCardRecord contingent = NewProjectWithTerms(d, "CONT1", {{"ClientCntngnt", "33"}});
  EXPECT_NEAR(contingent.ContingentPercent.value(), 33, 0.005);

  const TCardRecord retainer =
      NewProjectWithTerms(d, "RET1", {{"ClientRetainer", "250"}, {"ClientRetainerIntvl", "2"}});
  EXPECT_NEAR(retainer.Retainer.value(), 250, 0.005);
  EXPECT_EQ(retainer.RetainerInterval, 2);

  // The pick list takes the ID typed as soon as it shows.
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("Change Project");
  const TWindow pick = d.WaitForWindow("ProjectScreen");
  d.WaitForActive(pick);
  d.WaitForFocus(pick, "Project");
  d.Type("FLAT1");
  d.Key("Return");
  editor = d.WaitForWindow("BigProjectRecord");
  WaitForCardInEditor(d, "FLAT1");
  EXPECT_EQ(d.Text(editor, "ClientFlatRate"), "120.00");
  d.Click(editor, "CancelBtn");
  d.WaitForWindowGone("BigProjectRecord");
  d.Click(pick, "CancelBtn");
  d.WaitForWindowGone("ProjectScreen");
}

// File › Exit asks whether to quit in a box captioned as a question; No
// keeps the program.
TEST_F(CardJourneys, TheQuitQuestionIsCaptionedAsAQuestion) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "File");
  d.ClickMenuItem("Exit");
  const TWindow ask = d.WaitForWindow("TCalvenorDialog");
  d.WaitForActive(ask);
  EXPECT_EQ(d.Window(ask).Caption, "Question");
  d.Shot("quit-question");
  d.Click(ask, "No");
  d.WaitForWindowGone("TCalvenorDialog");
  EXPECT_TRUE(d.ProgramRunning());
}

// Edit › Letters: the file dialog offers the letter files as letters.
TEST_F(CardJourneys, TheLettersFileDialogOffersLetters) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Letters");
  const TWindow dialog = d.WaitForWindow("QFileDialog");
  d.WaitForActive(dialog);
  const TUiSnapshot s = d.Snapshot();
  const TUiWindow* w = s.FindWindow("QFileDialog");
  ASSERT_NE(w, nullptr);
  std::string filter;
  for (const TUiControl& c : s.Controls)
    if (c.Window == w->Id && c.Text.find("(*.DAR)") != std::string::npos) filter = c.Text;
  EXPECT_EQ(filter, "Letters (*.DAR)") << s.DescribeWindow(*w);
  d.Shot("letters-dialog");
  d.Key("Escape");
  d.WaitForWindowGone("QFileDialog");
}

}  // namespace
}  // namespace calvenor::test
