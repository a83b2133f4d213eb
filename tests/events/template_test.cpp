/*
 * Checks the template list from the files it finds to the answer it returns. Template files are
 * made in the test's data directory, a scripted user works the form, and the tests compare the
 * names offered, the choice returned and what each mode shows. The script is registered before the
 * list opens, because the choice comes back only after the script has run, and each script ends by
 * closing the form.
 */
#include "events/template.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/cfgstore.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "events/plans.h"
#include "platform/controls.h"
#include "platform/keys.h"
#include "tests/events/officetest.h"
#include "tests/support/filebytes.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

using platform::TForm;

class TemplateListTest : public test::OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    ASSERT_TRUE(WriteMainConfig("T"));  // the data files are reachable
  }
  void MakeTemplate(const std::string& fileName) { std::ofstream(Path(fileName)) << std::string(114, '\0'); }
  // The cast is unchecked: it holds because Run registers its handler under the form name
  // TTemplateList alone.
  static TTemplateList& List(TForm& f) { return static_cast<TTemplateList&>(f); }
  // Runs the list in `mode` with `work` as the user's doing; its answer.
  TTemplateChoice Run(char mode, std::function<void(TTemplateList&)> work) {
    test::TestUi ui;
    ui.Form("TTemplateList", [&](TForm& f) { work(List(f)); });
    const TTemplateChoice choice = ShowTemplateList(mode, "ACME");
    // Nothing pending means the list really opened and the script ran; otherwise the expectations
    // inside `work` would be skipped unnoticed.
    EXPECT_EQ(ui.Pending(), 0u);
    return choice;
  }
};

TEST_F(TemplateListTest, ListsTheTemplatesOfTheDataDirectoryInAnyCase) {
  MakeTemplate("WEDDING.DAT");
  MakeTemplate("audit.dat");
  MakeTemplate("LONGNAMES1.DAT");
  MakeTemplate("NOTE.TXT");
  const std::vector<std::string> names = TemplateListNames(Paths.DataDir.str());
  // The order ignores case: by byte value "audit" would come last. The ten letters of LONGNAMES1
  // stay whole here, as only the returned choice is cut.
  EXPECT_EQ(names, (std::vector<std::string>{"audit", "LONGNAMES1", "WEDDING"}));
}

TEST_F(TemplateListTest, TheChoiceComesBackInUpperCaseCutToEight) {
  struct Case {
    const char* name;
    char mode;
    std::function<void(TTemplateList&)> work;
    std::string chosen;
    bool emptyPlan;
  };
  // The cases pick by position in the sorted list: 0 is audit, 1 is LONGNAMES1, so another
  // template here could shift them.
  MakeTemplate("audit.dat");
  MakeTemplate("LONGNAMES1.DAT");
  const Case cases[] = {
      {"a picked name", 'E', [](TTemplateList& l) { l.TemplateDir->SetItemIndex(0); l.OKbtn->Click(); }, "AUDIT", false},
      {"a longer listed name is cut", 'A',
       [](TTemplateList& l) { l.TemplateDir->SetItemIndex(1); l.OKbtn->Click(); }, "LONGNAME", false},
      {"a typed name in lower case", 'E',
       [](TTemplateList& l) { l.TemplateDir->SetText(" newplan"); l.OKbtn->Click(); }, "NEWPLAN", false},
      {"Enter in the box acts as OK", 'E',
       [](TTemplateList& l) { l.TemplateDir->SetText("x1"); platform::SimulateKey(l.TemplateDir, platform::VK_RETURN); },
       "X1", false},
      {"Cancel gives no name", 'P', [](TTemplateList& l) { l.TemplateDir->SetItemIndex(0); l.CancelBtn->Click(); }, "",
       false},
      {"no template: an empty plan", 'P', [](TTemplateList& l) { l.ScratchBtn->Click(); }, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChosenTemplate = "OLD";
    const TTemplateChoice choice = Run(c.mode, c.work);
    EXPECT_EQ(choice.Name, c.chosen) << (dialogs.empty() ? "" : dialogs.back());
    // Cancel and the no-template button both give an empty name; only EmptyPlan tells them apart.
    EXPECT_EQ(choice.EmptyPlan, c.emptyPlan);
    // The list answers by its result alone: the shared buffers stay.
    EXPECT_EQ(ChosenTemplate.str(), "OLD");
  }
}

TEST_F(TemplateListTest, PromptAndNoTemplateButtonFollowTheMode) {
  struct Case {
    char mode;
    std::string prompt;
    bool scratch;
  };
  // Only 'P' quotes the "ACME" that Run passes in, and only it offers the no-template button.
  const Case cases[] = {{'E', GetText(536), false},
                        {'A', GetText(1269), false},
                        {'P', GetText(537) + "\r \"ACME\".", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    (void)Run(c.mode, [&](TTemplateList& l) {
      EXPECT_EQ(l.Caption(), GetText(535));
      EXPECT_EQ(l.Label1->Caption(), c.prompt);
      EXPECT_EQ(l.ScratchBtn->Visible(), c.scratch);
      EXPECT_EQ(l.TemplateDir->Items()->Count(), 0);  // no templates: an empty list
      l.CancelBtn->Click();
    });
  }
}

TEST_F(TemplateListTest, Picture) {
  MakeTemplate("WEDDING.DAT");
  MakeTemplate("AUDIT.DAT");
  const auto png = test::TestImagePath("template-list.png");
  (void)Run('P', [&](TTemplateList& l) {
    EXPECT_TRUE(l.SaveFormImage(png.string()));
    l.CancelBtn->Click();
  });
  // A PNG file starts with one non-text byte followed by these three letters, hence the offset of
  // 1.
  EXPECT_EQ(test::ReadFile(png).substr(1, 3), "PNG");
}

}  // namespace
}  // namespace calvenor
