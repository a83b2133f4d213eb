// Billing in a real window, as a new office starts it: the bill formats
// written with the format editor under names that do not exist yet (and one
// changed afterwards), a project and a time slip, then a pre-bill and a bill
// of the project from the card report dialog.

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/cards.h"
#include "core/texts.h"
#include "tests/desktop/cardsteps.h"
#include "tests/desktop/desktop.h"
#include "tests/support/filebytes.h"
#include "tests/support/lockwaits.h"

namespace calvenor::test {
namespace {

namespace fs = std::filesystem;

class BillingJourneys : public DesktopGroup {};

// The lines of the list box `list` of the window, as shown now.
std::vector<std::string> ListLines(TDesktop& d, const std::string& window, const std::string& list) {
  const TUiSnapshot s = d.Snapshot();
  const TUiWindow* w = s.FindWindow(window);
  const TUiControl* c = w != nullptr ? s.FindControl(*w, list) : nullptr;
  std::vector<std::string> lines;
  if (c == nullptr) return lines;
  for (const TUiCell& cell : s.Cells)
    if (cell.Control == c->Id && cell.Col == 0) lines.push_back(cell.Text);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}


// Edit › Bill formats: the name typed into the file dialog opens the format
// editor empty; the lines typed are saved under that name.
void WriteBillFormat(TDesktop& d, const std::string& name, const std::vector<std::string>& lines) {
  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Bill formats");
  const TWindow dialog = d.WaitForWindow("QFileDialog");
  d.WaitForActive(dialog);
  d.Type(name);
  d.Key("Return");
  const TWindow editor = d.WaitForWindow("EditForm");
  d.WaitForActive(editor);
  EXPECT_NE(d.Window(editor).Caption.find(name), std::string::npos) << d.Window(editor).Caption;
  d.WaitForFocus(editor, "EditBox");
  EXPECT_EQ(d.Text(editor, "EditBox"), "") << "a new format opens empty";
  for (const std::string& line : lines) {
    d.Type(line);
    d.Key("Return");
  }
  d.Click(editor, "OKbtn");
  // Saved through its save dialog, offered with the file's name.
  const TWindow save = d.WaitForWindow("QFileDialog");
  d.WaitForActive(save);
  d.Key("Return");
  d.WaitForWindowGone("EditForm");
  d.WaitForFile(d.DataDir() / name);
}

// Project › Bill: the card report dialog, active, with `id` typed into its
// card box.
TWindow BillDialogFor(TDesktop& d, const std::string& id) {
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("Bill");
  const TWindow report = d.WaitForWindow("ProjectReport");
  d.WaitForActive(report);
  d.Click(report, "clientNumber");
  d.Key("ctrl+a");
  d.Type(id);
  return report;
}

// Runs the card report dialog's bill run of the kind `mode` ("PreBillBtn",
// "NewBillBtn") for the card typed into its card box.
void RunBills(TDesktop& d, const std::string& mode) {
  const TWindow report = "ProjectReport";
  d.WaitForActive(report);
  d.Click(report, mode);
  d.Click(report, "OKbtn");
}

// A fresh office writes its bill formats with the format editor, makes a
// project and a time slip, and bills it: the pre-bill shows the draft
// format's document for the card (and, while the draft format is missing,
// names the file it needs); the bill shows format 1's document and, once
// posted, the card holds the bill.
TEST_F(BillingJourneys, AFreshOfficeWritesItsBillFormatsAndBillsAProject) {
  TDesktop& d = Office();
  const std::vector<std::string> format = {"Bill for ~D", "|TRANS=TE",
                                           "~5xxxxxx ~1xxxxxxxxxxxxxxxxxxxxxxxxxxxxx ~hxxxxxxxxx", "Total due ~8"};
  WriteBillFormat(d, "BILFMT1.DAB", format);
  EXPECT_EQ(ReadFile(d.DataDir() / "BILFMT1.DAB"),
            "Bill for ~D\r\n|TRANS=TE\r\n~5xxxxxx ~1xxxxxxxxxxxxxxxxxxxxxxxxxxxxx ~hxxxxxxxxx\r\nTotal due ~8\r\n");

  // The project, billed with format 1 as a new card is.
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("New Project");
  const TWindow card = d.WaitForWindow("BigProjectRecord");
  d.WaitForFocus(card, "ClientNumber");
  d.Type("ACME1");
  d.Click(card, "ClientName");
  d.WaitForFocus(card, "ClientName");
  d.Type("Acme");
  EXPECT_EQ(d.Text(card, "ClientBillFormat"), "1");
  d.Click(card, "OKbtn");
  d.WaitForWindowGone("BigProjectRecord");

  // A time slip of today for it, typed into the log.
  const TWindow slip = TypeTimeSlip(d, "ACME1", "2.5", "100", "Drafting the lease");
  d.Click(slip, "OKbtn");
  d.WaitForWindowGone("TSchedEdit");

  // Project › Bill: a pre-bill needs the draft format, which is not written
  // yet; the message names it and its file.
  const TWindow report = BillDialogFor(d, "ACME1");
  RunBills(d, "PreBillBtn");
  const TWindow missing = d.WaitForWindow("Information");
  EXPECT_NE(WindowText(d, "Information").find("ACME1: bill format 0 (BILFMT0.DAB), that format file is missing"),
            std::string::npos)
      << WindowText(d, "Information");
  d.Click(missing, "OK");
  d.WaitForWindowGone("Information");
  // The card made no bill: the run passes it over and, with no card left,
  // ends.
  d.WaitForWindowGone("ListProject");
  d.WaitForActive(report);
  d.Click(report, "CancelBtn");
  d.WaitForWindowGone("ProjectReport");

  // The draft format written, the pre-bill lists the slip in it.
  std::vector<std::string> draft = format;
  draft[0] = "Draft for ~D";
  WriteBillFormat(d, "BILFMT0.DAB", draft);
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("Bill");
  d.WaitForWindow("ProjectReport");
  EXPECT_EQ(d.Text(report, "clientNumber"), "ACME1");
  RunBills(d, "PreBillBtn");
  d.WaitUntil("the pre-bill of ACME1 listed", [](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("ListProject");
    return w != nullptr && w->Caption.find("ACME1") != std::string::npos;
  });
  d.WaitUntil("the pre-bill's lines", [&](const TUiSnapshot&) {
    return Joined(ListLines(d, "ListProject", "HuntList")).find("Total due") != std::string::npos;
  });
  const std::string prebill = Joined(ListLines(d, "ListProject", "HuntList"));
  d.Shot("pre-bill");
  EXPECT_NE(prebill.find("Draft for Acme"), std::string::npos) << prebill;
  EXPECT_NE(prebill.find("Drafting the lease"), std::string::npos) << prebill;
  EXPECT_NE(prebill.find("250.00"), std::string::npos) << prebill;
  // A click on the main window while the pre-bill shows brings neither the
  // main window over the dialogs nor the dialog over the pre-bill. Closed
  // from its frame, the pre-bill gives the keyboard back to the card report
  // dialog, still in front of the main window.
  d.ClickAt("TMonthScreen", {60, 400});
  const auto inFront = [&](const std::string& upper, const std::string& lower) {
    return [&d, upper, lower](const TUiSnapshot& s) {
      const TUiWindow* u = s.FindWindow(upper);
      const TUiWindow* l = s.FindWindow(lower);
      return u != nullptr && l != nullptr && d.StackedAbove(*u, *l);
    };
  };
  d.WaitUntil("the pre-bill in front of the card report dialog", inFront("ListProject", "ProjectReport"));
  d.WaitUntil("the card report dialog in front of the main window", inFront("ProjectReport", "TMonthScreen"));
  d.CloseWindow("ListProject");
  d.WaitForWindowGone("ListProject");
  d.WaitForActive(report);
  d.WaitUntil("the card report dialog still in front of the main window", inFront("ProjectReport", "TMonthScreen"));
  EXPECT_EQ(ProjectCard(d, "ACME1").BillDates[0], 0) << "a pre-bill posts nothing";

  // The bill: format 1's document, posted to the card.
  RunBills(d, "NewBillBtn");
  d.WaitUntil("the bill's lines", [&](const TUiSnapshot&) {
    return Joined(ListLines(d, "ListProject", "HuntList")).find("Bill for Acme") != std::string::npos;
  });
  const std::string bill = Joined(ListLines(d, "ListProject", "HuntList"));
  d.Shot("bill");
  EXPECT_NE(bill.find("Drafting the lease"), std::string::npos) << bill;
  EXPECT_NE(bill.find("Total due     250.00"), std::string::npos) << bill;
  d.Click("ListProject", "OKbtn");  // the bill is posted; Next ends the run
  d.WaitForWindowGone("ListProject");
  d.Click(report, "CancelBtn");
  d.WaitForWindowGone("ProjectReport");
  const TCardRecord billed = ProjectCard(d, "ACME1");
  EXPECT_NE(billed.BillDates[0], 0);
  EXPECT_NEAR(billed.BillBalances[0].value(), 250.0, 0.005);
  EXPECT_NEAR(billed.Balance.value(), 250.0, 0.005);

  // Back to the schedule for the journeys after this one.
  d.ClickMenu("TMonthScreen", "Schedule");
  d.ClickMenuItem("Switch to the schedule");
}

// A bill format written before is opened again and a line added at its
// end: the line is saved as a line of its own after the format's last line.
TEST_F(BillingJourneys, ALineAddedAtTheEndOfABillFormatIsALineOfItsOwn) {
  TDesktop& d = Office();
  WriteBillFormat(d, "BILFMT7.DAB", {"Bill for ~D", "Total due ~8"});
  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Bill formats");
  const TWindow dialog = d.WaitForWindow("QFileDialog");
  d.WaitForActive(dialog);
  d.Type("BILFMT7.DAB");
  d.Key("Return");
  const TWindow editor = d.WaitForWindow("EditForm");
  d.WaitForActive(editor);
  d.WaitForFocus(editor, "EditBox");
  d.Key("ctrl+End");
  d.Type("Thank you");
  d.Click(editor, "OKbtn");
  const TWindow save = d.WaitForWindow("QFileDialog");
  d.WaitForActive(save);
  d.Key("Return");
  d.WaitForWindowGone("EditForm");
  EXPECT_EQ(ReadFile(d.DataDir() / "BILFMT7.DAB"), "Bill for ~D\r\nTotal due ~8\r\nThank you\r\n");
}

// A new bill to the printer in an office without one: the program offers
// a PDF file instead, the user declines, and the run ends there. The
// question is asked once, and the card is not billed without a bill.
TEST_F(BillingJourneys, ABillRunWhosePrintingIsDeclinedPostsNothing) {
  TDesktop& d = Office();
  if (!fs::exists(d.DataDir() / "BILFMT1.DAB")) std::ofstream(d.DataDir() / "BILFMT1.DAB") << "Bill for ~D\r\n";
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("New Project");
  const TWindow card = d.WaitForWindow("BigProjectRecord");
  d.WaitForFocus(card, "ClientNumber");
  d.Type("NOPRN1");
  d.Click(card, "OKbtn");
  d.WaitForWindowGone("BigProjectRecord");

  const TWindow report = BillDialogFor(d, "NOPRN1");
  d.ClickIn(report, "NewBillBtn", {8, 8});
  d.ClickIn(report, "PrinterBtn", {8, 8});
  d.Click(report, "OKbtn");
  const TWindow question = d.WaitForWindow("QMessageBox");
  d.WaitForActive(question);
  d.Click(question, "No");
  d.WaitForWindowGone("ListProject", 20000);
  d.WaitForActive(report);
  EXPECT_EQ(d.Snapshot().FindWindow("QMessageBox"), nullptr) << "asked once";
  d.Click(report, "CancelBtn");
  d.WaitForWindowGone("ProjectReport");
  const TCardRecord after = ProjectCard(d, "NOPRN1");
  EXPECT_EQ(after.CardId.str(), "NOPRN1");
  EXPECT_EQ(after.BillDates[0], 0) << "no bill posted";
}

// The statement and bill-through dates set in the card report dialog stay
// through a click on the bill mode chosen and a pre-bill run; a pre-bill of
// every card then shows each card's draft in turn, one per Next, and posts
// nothing.
TEST_F(BillingJourneys, APreBillOfEveryCardShowsEachDraftInTurnAndKeepsTheDates) {
  TDesktop& d = Office();
  std::ofstream(d.DataDir() / "BILFMT0.DAB", std::ios::binary) << "Draft for ~D\r\nTotal due ~8\r\n";
  for (const std::string id : {"PB1", "PB2"}) {
    AddCardByMenu(d, id, "Client " + id);
  }
  const TWindow report = BillDialogFor(d, "");
  d.Key("BackSpace");
  d.Click(report, "ScreenBtn");
  const auto typeDate = [&](const std::string& box, const std::string& date) {
    d.Click(report, box);
    d.WaitForFocus(report, box);
    d.Key("ctrl+a");
    d.Type(date);
  };
  typeDate("BillDate", "30 Nov 26");
  typeDate("ThruDate", "30 Nov 26");
  d.Click(report, "PreBillBtn");  // the mode already chosen
  const auto dates = [&] { return d.Text(report, "BillDate") + " / " + d.Text(report, "ThruDate"); };
  EXPECT_EQ(dates(), "30 Nov 26 / 30 Nov 26");
  // The cards were opened after 30 Nov: the pre-bill has nothing to show.
  d.Click(report, "OKbtn");
  d.WaitForWindowGone("ListProject", 20000);
  d.WaitForActive(report);
  EXPECT_EQ(dates(), "30 Nov 26 / 30 Nov 26") << "the dates stay as the user set them";
  d.Shot("dates-kept");

  // Through today: each card's draft in turn.
  for (const std::string box : {"ThruDate", "BillDate"}) {
    d.Click(report, box);
    d.WaitForFocus(report, box);
    d.Key("Home");
  }
  d.Click(report, "OKbtn");
  std::vector<std::string> shown;
  for (int step = 0; step < 20; ++step) {
    const TUiSnapshot s = d.WaitUntil("a draft or the run's end", [](const TUiSnapshot& n) {
      const TUiWindow* w = n.FindWindow("ListProject");
      return w == nullptr || w->Caption.rfind("Pre-bill for ", 0) == 0;
    });
    const TUiWindow* w = s.FindWindow("ListProject");
    if (w == nullptr) break;
    const std::string caption = w->Caption;
    shown.push_back(caption.substr(caption.rfind(' ') + 1));
    const TUiControl* ok = s.FindControl(*w, "OKbtn");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->Text, "Next") << "a draft posts nothing";
    if (shown.back() == "PB1") {
      EXPECT_NE(Joined(ListLines(d, "ListProject", "HuntList")).find("Draft for"), std::string::npos);
      d.Shot("draft-PB1");
    }
    d.Click("ListProject", "OKbtn");
    d.WaitUntil("the next step", [&](const TUiSnapshot& n) {
      const TUiWindow* x = n.FindWindow("ListProject");
      return x == nullptr || x->Caption != caption;
    });
  }
  EXPECT_NE(std::find(shown.begin(), shown.end(), "PB1"), shown.end()) << Joined(shown);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "PB2"), shown.end()) << Joined(shown);
  d.WaitForActive(report);
  d.Click(report, "CancelBtn");
  d.WaitForWindowGone("ProjectReport");
  EXPECT_EQ(ProjectCard(d, "PB1").BillDates[0], 0) << "a pre-bill posts nothing";
}

// A time slip saved while its card cannot be read (the card file was cut
// behind the open editor, as a damaged file or another workstation's omit
// leaves it): the save is refused with a message naming the card and why,
// the editor stays open with what was typed, and Save once the card file is
// whole again stores the slip with its time posted to the card once.
TEST_F(BillingJourneys, ASlipWhoseCardCannotBeReadIsNotSavedUntilTheCardCanBe) {
  TDesktop& d = Office();
  AddCardByMenu(d, "SLIP1", "Slip and Co");
  const fs::path proj = d.DataDir() / "PROJ.DAF";
  const std::string whole = ReadFile(proj);

  const TWindow slip = TypeTimeSlip(d, "SLIP1", "1.5", "100", "Reading the files");

  // The card file cut before SLIP1, the last card.
  fs::resize_file(proj, whole.size() - TCardRecord::kSize);
  d.Click(slip, "OKbtn");
  const TWindow refused = d.WaitForWindow("Information");
  const std::string told = WindowText(d, "Information");
  d.Shot("slip-refused");
  EXPECT_NE(told.find("not saved"), std::string::npos) << told;
  EXPECT_NE(told.find("SLIP1: the card file does not hold it"), std::string::npos) << told;
  d.Click(refused, "OK");
  d.WaitForWindowGone("Information");
  d.WaitForActive(slip);
  EXPECT_EQ(d.Text(slip, "AlarmTime"), "1.50");
  EXPECT_EQ(ReadFile(proj).size(), whole.size() - TCardRecord::kSize) << "nothing written";

  // Whole again: Save stores it, posted once.
  WriteFile(proj, whole);
  d.Click(slip, "OKbtn");
  d.WaitForWindowGone("TSchedEdit");
  EXPECT_NEAR(ProjectCard(d, "SLIP1").Balance.value(), 150.0, 0.005);

  d.ClickMenu("TMonthScreen", "Schedule");
  d.ClickMenuItem("Switch to the schedule");
}

// A bill whose format file the user may not read (it belongs to another
// user): the bill run names the file and the cause, says the bill was not
// made, and posts nothing; once the file may be read, the same bill is made
// and posted. Run as root, the program is started without the capabilities
// that let root read any file.
TEST(BillFormatJourneys, ABillWhoseFormatMayNotBeReadIsToldAndPostsNothing) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  TDesktop d;
  d.StartOffice();
  AddCardByMenu(d, "FMT1", "Format Ltd");
  const fs::path format = d.DataDir() / "BILFMT1.DAB";
  std::ofstream(format, std::ios::binary) << "Bill for ~D\r\nTotal due ~8\r\n";
  d.Key("alt+F4");
  ASSERT_EQ(d.WaitForExit(), 0) << d.ProgramLog();

  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(format.c_str(), 65534, 65534), 0);  // nobody's
    fs::permissions(format, fs::perms(0600));
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      ASSERT_EQ(prctl(PR_CAPBSET_DROP, cap, 0, 0, 0), 0) << cap;
  } else {
    fs::permissions(format, fs::perms::none);
  }
  d.StartProgram();
  d.WaitUntil("the main window alone", [](const TUiSnapshot& s) {
    return s.Windows.size() == 1 && s.FindWindow("TMonthScreen") != nullptr;
  }, 30000);
  const auto told = [&d](const std::vector<std::string>& parts) {
    d.WaitUntil("told: " + parts.front(), [&parts](const TUiSnapshot& s) {
      for (const TUiControl& c : s.Controls) {
        bool all = true;
        for (const std::string& part : parts) all = all && c.Text.find(part) != std::string::npos;
        if (all) return true;
      }
      return false;
    });
  };

  const TWindow report = BillDialogFor(d, "FMT1");
  d.Click(report, "ScreenBtn");
  RunBills(d, "NewBillBtn");
  told({GetText(3082), "LPPBF4", "BILFMT1.DAB"});
  d.Shot("bill-format-unreadable");
  d.Key("Return");
  told({"FMT1" + GetText(3168)});
  d.Key("Return");
  d.WaitForWindowGone("ListProject");
  d.WaitForActive(report);
  EXPECT_EQ(ProjectCard(d, "FMT1").BillDates[0], 0) << "no bill posted";

  // The file may be read again: the same bill is made and posted.
  if (root) {
    ASSERT_EQ(chown(format.c_str(), 0, 0), 0);
  }
  fs::permissions(format, fs::perms(0644));
  d.Click(report, "OKbtn");
  d.WaitUntil("the bill's lines", [&](const TUiSnapshot&) {
    return Joined(ListLines(d, "ListProject", "HuntList")).find("Bill for Format Ltd") != std::string::npos;
  });
  d.Click("ListProject", "OKbtn");
  d.WaitForWindowGone("ListProject");
  d.WaitForActive(report);
  d.Click(report, "CancelBtn");
  d.WaitForWindowGone("ProjectReport");
  EXPECT_NE(ProjectCard(d, "FMT1").BillDates[0], 0) << "the bill posted";
  d.Key("alt+F4");
  EXPECT_EQ(d.WaitForExit(), 0) << d.ProgramLog();
}

// Carl's station holds the card file's lock while Ann runs a new bill: she
// is told she waits, presses Run again and Enter (held back by the waiting
// command), and once Carl lets go the bill is made and posted once.
TEST(BillWaitJourneys, RunAgainWhileTheBillWaitsForALockPostsOneBill) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  TDesktop d;
  d.StartOffice();
  AddCardByMenu(d, "WAIT1", "Waiting Ltd");
  std::ofstream(d.DataDir() / "BILFMT1.DAB", std::ios::binary) << "Bill for ~D\r\nTotal due ~8\r\n";

  const TWindow report = BillDialogFor(d, "WAIT1");
  d.Click(report, "ScreenBtn");
  const fs::path lock = d.DataDir() / "PROJ.LOK";
  std::ofstream(lock, std::ios::binary) << OtherStationLockLine("CD", "PLOK2 !!");
  RunBills(d, "NewBillBtn");
  d.WaitUntil("the wait's notice", [](const TUiSnapshot& s) { return s.FindWindow("TBeepMssg") != nullptr; });
  d.Shot("bill-waits-for-the-card-file");
  d.Click(report, "OKbtn");
  d.Key("Return");
  fs::remove(lock);
  d.WaitUntil("the bill's lines", [&](const TUiSnapshot&) {
    return Joined(ListLines(d, "ListProject", "HuntList")).find("Bill for Waiting Ltd") != std::string::npos;
  });
  d.Click("ListProject", "OKbtn");
  d.WaitForWindowGone("ListProject");
  d.WaitForActive(report);
  d.Click(report, "CancelBtn");
  d.WaitForWindowGone("ProjectReport");
  const TCardRecord card = ProjectCard(d, "WAIT1");
  EXPECT_NE(card.BillDates[0], 0) << "the bill posted";
  EXPECT_EQ(card.BillDates[1], 0) << "one bill, not two";
  d.Key("alt+F4");
  EXPECT_EQ(d.WaitForExit(), 0) << d.ProgramLog();
}

}  // namespace
}  // namespace calvenor::test
