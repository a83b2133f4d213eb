#pragma once
// The set-up shared by the tests of the document templates: a data
// directory, the user ABC, two employees, a card to merge, and a way to run
// a template given as its lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cards/docdriver.h"
#include "cards/docrun.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "platform/desktop.h"
#include "reports/huntparams.h"
#include "reports/reportfile.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/messageboxes.h"

namespace calvenor::test {

// The lines of a template file: each ended by CR LF.
inline std::string TemplateText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

inline TCardRecord MergeCard() {
  TCardRecord c;
  ClearCardRecord(c);
  c.CardId = "P100";
  c.Name = "Berg";
  c.FirstName = "Anna";
  c.Company = "Berg & Sons";
  c.Address1 = "12 Mill Lane";
  c.Address3 = "Springfield";
  c.Zip = "12345";
  c.CaseName = "*Berg estate";
  c.Phone = "555-0100";
  c.Email = "anna@example.com";
  c.RespEmployee = "AB";
  c.Misc[0] = "Blue file";
  return c;
}

class DocumentTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
    FillNameTables();
    Paths = TPathTable{};
    Paths.DataDir = dir_.str();
    ASSERT_TRUE(SetDataDirPaths());
    std::filesystem::create_directories(dir_ / "PROJNOTE");
    State = TStartupState{};
    State.Today = DayNumberOfDate(2024, 3, 15);
    State.CurrentUserInitials = "ABC";
    Switches = TSwitchFlags{};
    MainConfig = TMainConfig{};
    MainConfig.EmployeeInitials[0] = "AB";
    MainConfig.EmployeeNames[0] = "Alice Brown";
    MainConfig.EmployeeInitials[1] = "CD";
    MainConfig.EmployeeNames[1] = "Carl Dunn";
    MainConfig.EmployeeRates[0][1] = Real48(80);
    DocRun = TDocumentRun{};
    Records.ProjReportParams = TProjReportParams{};
    Records.ProjReportParams.Destination = 1;
    Records.ProjReportParams.ReportType = 9;
    HuntParams = THuntParams{};
    for (Real48& t : Tables.ListingTotals) t = Real48();
    Records.CardRec = MergeCard();
    Records.EventRec = TEventRecord{};
    DocRun.EmailAddress.clear();
    DocRun.EmailSubject.clear();
    DocRun.ClipboardText.clear();
    Paths.CardTemplateName = "LETTER";
    platform::RecordDesktopActions(&desk_);
    test::CollectMessageTexts(dialogs_, 1);
  }
  void TearDown() override {
    platform::RecordDesktopActions(nullptr);
    DialogHandler = nullptr;
    if (ReportTextFile.IsOpen()) (void)ReportTextFile.Close();
    FormEntries.ProjectTransactions = nullptr;
  }

  // Writes the template LETTER.DAR and runs it for Records.CardRec; the
  // lines of the list.
  std::vector<std::string> Run(const std::vector<std::string>& lines) { return RunText(TemplateText(lines)); }
  std::vector<std::string> RunText(const std::string& text) {
    WriteFile(dir_ / "LETTER.DAR", text);
    RunDocumentTemplate();
    return DocRun.List;
  }
  // The value of one field code at the end of a line (its slot ends there).
  std::string Field(const std::string& code) {
    const auto lines = Run({"[~" + code});
    if (lines.size() != 1 || lines[0].empty()) return "?no line";
    return lines[0].substr(1);
  }

  TempDir dir_;
  platform::DesktopRecord desk_;
  std::vector<std::string> dialogs_;
};

}  // namespace calvenor::test
