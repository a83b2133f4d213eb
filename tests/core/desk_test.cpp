#include "core/desk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/linktext.h"
#include "core/locks.h"
#include "core/macrotext.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/forms.h"
#include "platform/keyqueue.h"
#include "platform/printer.h"
#include "platform/stdcontrols.h"
#include "tests/support/childprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using platform::TShiftState;

struct Dialog {
  std::string text;
  int kind = 0;
  std::string caption1;
};

// Texts loaded, message boxes answered from a script (or with their
// default) and recorded, desktop actions recorded instead of done.
class DeskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    DialogHandler = [this](std::string_view text, int kind, std::string_view c1, std::string_view,
                           std::string_view, int defaultButton) {
      dialogs.push_back({std::string(text), kind, std::string(c1)});
      if (onDialog) onDialog();
      if (answers.empty()) return defaultButton;
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    };
    platform::RecordDesktopActions(&desktop);
    savedState = State;
    savedPaths = Paths;
    LastIOResult = 0;
  }
  void TearDown() override {
    platform::PumpEvents();
    DialogHandler = nullptr;
    platform::RecordDesktopActions(nullptr);
    State = savedState;
    Paths = savedPaths;
    ResetHuntCriteria = nullptr;
    platform::ClearTestClock();
  }

  // An executable script and a document in the temporary directory.
  std::string MakeFile(const std::string& name, bool executable) {
    const fs::path path = dir / name;
    std::ofstream(path) << "#!/bin/sh\n";
    if (executable) fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
    return path.string();
  }

  test::TempDir dir;
  std::vector<Dialog> dialogs;
  std::deque<int> answers;
  std::function<void()> onDialog;
  platform::DesktopRecord desktop;
  TStartupState savedState;
  TPathTable savedPaths;
};

// ---------------------------------------------------------------------------
// Keyboard macros played into a form

// Two boxes; the form sees every key first and notes it.
class TMacroForm : public platform::TForm {
 public:
  explicit TMacroForm(platform::TComponent* AOwner) : TForm(AOwner) {
    SetBounds(10, 10, 300, 200);
    FirstBox = new platform::TEdit(this);
    FirstBox->SetBounds(8, 8, 200, 21);
    SecondBox = new platform::TEdit(this);
    SecondBox->SetBounds(8, 40, 200, 21);
    SetKeyPreview(true);
    OnKeyDown = [this](platform::TObject*, uint16_t& key, TShiftState shift) {
      keys.emplace_back(key, shift);
      times.push_back(platform::MonotonicMs());
    };
  }
  platform::TEdit* FirstBox;
  platform::TEdit* SecondBox;
  std::vector<std::pair<uint16_t, TShiftState>> keys;
  std::vector<int64_t> times;
};

class MacroPlayer : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    form = platform::CreateForm<TMacroForm>(nullptr);
    form->Show();
    platform::PumpEvents();
    form->FirstBox->SetFocus();
    platform::PumpEvents();
  }
  void TearDown() override {
    form->Free();
    DeskTest::TearDown();
  }
  // Plays the codes and lets the program handle the keys.
  void Play(const std::string& codes) {
    PlayMacro(codes);
    platform::PumpEvents();
  }
  void Reset() {
    form->FirstBox->SetText("");
    form->SecondBox->SetText("");
    form->FirstBox->SetFocus();
    platform::PumpEvents();
    form->keys.clear();
    form->times.clear();
  }
  TMacroForm* form = nullptr;
};

using Keys = std::vector<std::pair<uint16_t, TShiftState>>;

TEST_F(MacroPlayer, EachCodeArrivesAsItsKeyInTheFocusedBox) {
  using namespace platform;
  struct Case {
    std::string codes;
    Keys keys;
    std::string typed;
  };
  const Case cases[] = {
      {"az", {{'A', {}}, {'Z', {}}}, "az"},
      {"Dear Sir", {{'D', {ssShift}}, {'E', {}}, {'A', {}}, {'R', {}}, {VK_SPACE, {}}, {'S', {ssShift}},
                    {'I', {}}, {'R', {}}}, "Dear Sir"},
      {"09", {{'0', {}}, {'9', {}}}, "09"},
      {"!@#$%^&*()", {{'1', {ssShift}}, {'2', {ssShift}}, {'3', {ssShift}}, {'4', {ssShift}}, {'5', {ssShift}},
                      {'6', {ssShift}}, {'7', {ssShift}}, {'8', {ssShift}}, {'9', {ssShift}}, {'0', {ssShift}}},
       "!@#$%^&*()"},
      {"_+{}|:\"<>?~",
       {{VK_OEM_MINUS, {ssShift}}, {VK_OEM_PLUS, {ssShift}}, {VK_OEM_4, {ssShift}}, {VK_OEM_6, {ssShift}},
        {VK_OEM_5, {ssShift}}, {VK_OEM_1, {ssShift}}, {VK_OEM_7, {ssShift}}, {VK_OEM_COMMA, {ssShift}},
        {VK_OEM_PERIOD, {ssShift}}, {VK_OEM_2, {ssShift}}, {VK_OEM_3, {ssShift}}},
       "_+{}|:\"<>?~"},
      {"-=[]\\;',./`",
       {{VK_OEM_MINUS, {}}, {VK_OEM_PLUS, {}}, {VK_OEM_4, {}}, {VK_OEM_6, {}}, {VK_OEM_5, {}}, {VK_OEM_1, {}},
        {VK_OEM_7, {}}, {VK_OEM_COMMA, {}}, {VK_OEM_PERIOD, {}}, {VK_OEM_2, {}}, {VK_OEM_3, {}}},
       "-=[]\\;',./`"},
      // Ctrl + a letter; Alt (128-174) and Ctrl+Alt (175-223) with a key.
      {"\x01\x1A", {{'A', {ssCtrl}}, {'Z', {ssCtrl}}}, ""},
      {"\x80\xAA", {{'0', {ssAlt}}, {'Z', {ssAlt}}}, ""},
      {"\xB0\xDA", {{'0', {ssCtrl, ssAlt}}, {'Z', {ssCtrl, ssAlt}}}, ""},
      // Special keys.
      {"ab\xF7\xF7x\xF6y\xF5z", {{'A', {}}, {'B', {}}, {VK_LEFT, {}}, {VK_LEFT, {}}, {'X', {}}, {VK_HOME, {}},
                                   {'Y', {}}, {VK_END, {}}, {'Z', {}}}, "yxabz"},
      {"abc\xF6\xEE\xF2", {{'A', {}}, {'B', {}}, {'C', {}}, {VK_HOME, {}}, {VK_DELETE, {}}, {VK_SPACE, {}}}, " bc"},
      {"abc\xF6\xEF\xEE", {{'A', {}}, {'B', {}}, {'C', {}}, {VK_HOME, {}}, {VK_END, {ssShift}}, {VK_DELETE, {}}}, ""},
      {"\xF3\xF4\xF8\xF9\xFA", {{VK_PRIOR, {}}, {VK_NEXT, {}}, {VK_UP, {}}, {VK_RIGHT, {}}, {VK_DOWN, {}}}, ""},
      // Keys that would act outside the program do nothing.
      {"\xE8\xF0", {}, ""},
  };
  for (const Case& c : cases) {
    Reset();
    Play(c.codes);
    EXPECT_EQ(form->keys, c.keys) << c.codes;
    EXPECT_EQ(form->FirstBox->Text(), c.typed) << c.codes;
  }
}

TEST_F(MacroPlayer, KeysFollowTheFocusAndTheClipboardKeysWork) {
  using namespace platform;
  Reset();
  // Tab, Shift+Tab, Enter and Esc go where a typed key goes.
  Play("a\xEB" "b\xFE\xF5" "c\xED\xEC");
  EXPECT_EQ(form->FirstBox->Text(), "ac");
  EXPECT_EQ(form->SecondBox->Text(), "b");
  EXPECT_EQ(form->keys, (Keys{{'A', {}}, {VK_TAB, {}}, {'B', {}}, {VK_TAB, {ssShift}}, {VK_END, {}}, {'C', {}},
                              {VK_RETURN, {}}, {VK_ESCAPE, {}}}));
  // Ctrl+Insert copies the selection, Shift+Insert pastes it.
  Reset();
  form->FirstBox->SetText("word");
  Play("\xF6\xEF\xFD\xEB\xFC");
  EXPECT_EQ(ClipboardText(), "word");
  EXPECT_EQ(form->SecondBox->Text(), "word");
}

TEST_F(MacroPlayer, NotationLinePlaysThroughTheEncoder) {
  Reset();
  EncodeMacroText("Hi~S#a", {});  // "Hi", a blank, Alt+A
  platform::PumpEvents();
  EXPECT_EQ(form->FirstBox->Text(), "Hi ");
  ASSERT_EQ(form->keys.size(), 4u);
  EXPECT_EQ(form->keys[3], std::make_pair(uint16_t('A'), TShiftState{platform::ssAlt}));
}

TEST_F(MacroPlayer, AccentedLettersOfTheNotationAreTypedAsText) {
  static int huntResets = 0;
  huntResets = 0;
  ResetHuntCriteria = [] { ++huntResets; };
  const std::string program = MakeFile("x.sh", true);
  Reset();
  // c cedilla, e acute, y diaeresis: letters, not "run a program", "reset"
  // or "pause"; the pairs around them still act.
  answers = {2};
  EncodeMacroText("Fran\xE7ois ~(" + program + ")\xE9t\xE9\xFF~/", {});
  platform::PumpEvents();
  EXPECT_EQ(form->FirstBox->Text(), "Fran\xE7ois \xE9t\xE9\xFF");
  EXPECT_EQ(huntResets, 0);
  ASSERT_EQ(dialogs.size(), 1u) << "only the pair ~( asks to run a program";
  EXPECT_TRUE(desktop.programs.empty());
  // The letters arrive as typed characters: no key of the form sees them.
  const Keys expectedLast = {{uint16_t(platform::VK_RETURN), {}}};
  ASSERT_FALSE(form->keys.empty());
  EXPECT_EQ(Keys(form->keys.end() - 1, form->keys.end()), expectedLast);
  EXPECT_EQ(form->keys.size(), 10u);  // F r a n o i s, the blank, t and Enter
}

TEST_F(MacroPlayer, MacroFilePlaysLineByLineAndAMissingFileNothing) {
  Reset();
  RunMacroFile((dir.path() / "none.DAM").string());
  platform::PumpEvents();
  EXPECT_EQ(form->FirstBox->Text(), "");
  const fs::path file = dir.path() / "LETTER.DAM";
  std::ofstream(file, std::ios::binary) << "Dear ~S\r\n\r\nAnna\xE9~>\nx";
  RunMacroFile(file.string());
  platform::PumpEvents();
  EXPECT_EQ(form->FirstBox->Text(), "Dear  Anna\xE9");
  EXPECT_EQ(form->SecondBox->Text(), "x");
  EXPECT_EQ(LastIOResult, 0);
  // Empty lines play nothing.
  Reset();
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "\r\n\r\n";
  RunMacroFile(file.string());
  platform::PumpEvents();
  EXPECT_TRUE(form->keys.empty());
}

// A macro file picked in a memo or a field is played once the handler that
// picked it has returned, into the control focused then; one outside the
// data directory is refused with a message and plays nothing.
TEST_F(MacroPlayer, MacroLinkPickedInATextIsPlayed) {
  Paths.DataDir = dir.str();
  std::ofstream(dir.path() / "HELLO.DAM", std::ios::binary) << "Hello~>x\r\n";
  test::TempDir other;
  std::ofstream(other.path() / "OTHER.DAM", std::ios::binary) << "no\r\n";
  Reset();
  EXPECT_EQ(LaunchLinkText((dir.path() / "HELLO.DAM").string()), LinkAction::kQueued);
  EXPECT_EQ(form->FirstBox->Text(), "");  // not typed into the handler that picked it
  for (int i = 0; i < 10 && platform::PendingPostedKeys() > 0; ++i) platform::PumpEvents();
  EXPECT_EQ(form->FirstBox->Text(), "Hello");
  EXPECT_EQ(form->SecondBox->Text(), "x");
  EXPECT_TRUE(dialogs.empty());
  Reset();
  EXPECT_EQ(LaunchLinkText((other.path() / "OTHER.DAM").string()), LinkAction::kRefused);
  platform::PumpEvents();
  EXPECT_EQ(form->FirstBox->Text(), "");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_NE(dialogs[0].text.find("OTHER.DAM"), std::string::npos);
}

TEST_F(MacroPlayer, StartMacroIsTheUsersOwnAndOffWithUM) {
  Paths.DataDir = dir.str();
  State.CurrentUserInitials = "AB";
  std::ofstream(dir.path() / "STARTAB.DAM") << "hi\r\n";
  std::ofstream(dir.path() / "STARTCD.DAM") << "no\r\n";
  Reset();
  Switches.MacroAtStart = false;
  RunStartMacro();
  platform::PumpEvents();
  EXPECT_EQ(form->FirstBox->Text(), "");
  Switches.MacroAtStart = true;
  RunStartMacro();
  platform::PumpEvents();
  EXPECT_EQ(form->FirstBox->Text(), "hi");
}

TEST_F(MacroPlayer, MessageShowsOnceTheKeysBeforeItHaveArrived) {
  Reset();
  std::string boxAtMessage;
  onDialog = [&] { boxAtMessage = form->FirstBox->Text(); };
  Play(std::string("ab\xEA") + "Call Anna\"c");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, "Call Anna");
  EXPECT_EQ(dialogs[0].kind, 0);
  EXPECT_EQ(dialogs[0].caption1, GetText(29));
  EXPECT_EQ(boxAtMessage, "ab");
  EXPECT_EQ(form->FirstBox->Text(), "abc");
  // A message without its closing quote takes the rest of the macro.
  Reset();
  dialogs.clear();
  Play("x\xEAyz");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, "yz");
  EXPECT_EQ(form->FirstBox->Text(), "x");
}

TEST_F(MacroPlayer, PauseWaitsHalfASecondBetweenKeys) {
  platform::SetTestClock({2024, 3, 5, 9, 0, 0, 0});
  Reset();
  Play("a\xFF" "b");
  ASSERT_EQ(form->times.size(), 2u);
  EXPECT_GE(form->times[1] - form->times[0], 500);
  EXPECT_EQ(form->FirstBox->Text(), "ab");
}

TEST_F(MacroPlayer, ResetCodePutsBothReportCriteriaBack) {
  State.Today = DayNumberOfDate(2024, 3, 5);
  Records.ProjReportParams = TProjReportParams{};
  Records.ProjReportParams.Destination = 3;
  Records.ProjReportParams.OutputFile = "ELSEWHERE.TXT";
  static int huntResets = 0;
  huntResets = 0;
  ResetHuntCriteria = [] { ++huntResets; };
  Reset();
  Play("\xE9");
  EXPECT_EQ(huntResets, 1);
  EXPECT_EQ(Records.ProjReportParams.Destination, 1);
  EXPECT_NE(Records.ProjReportParams.OutputFile.str(), "ELSEWHERE.TXT");
}

TEST_F(MacroPlayer, RunProgramAsksFirstAndPassesAnArgumentList) {
  const std::string program = MakeFile("report.sh", true);
  const std::string macro = "\xE7" + program + ";a \"b c\";d)x";
  // No: nothing is started; the keys after the command still arrive.
  Reset();
  answers = {2};
  Play(macro);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, GetText(1988) + "\r\n" + program + " a \"b c;d\"");
  EXPECT_TRUE(desktop.programs.empty());
  EXPECT_EQ(LastIOResult, 5);
  EXPECT_EQ(form->FirstBox->Text(), "x");
  // Yes: started with its parameters as separate arguments, no shell.
  Reset();
  dialogs.clear();
  answers = {1};
  Play(macro);
  ASSERT_EQ(desktop.programs.size(), 1u);
  EXPECT_EQ(desktop.programs[0], (std::vector<std::string>{program, "a", "b c;d"}));
  EXPECT_GT(LastIOResult, 32);
  // Both the refusal and the start are in the trace log with the command.
  std::string trace;
  ASSERT_TRUE(platform::ReadWholeFile(TraceLogPath(), trace).ok());
  const std::string command = program + " a \"b c;d\"";
  EXPECT_NE(trace.find("Refused \"" + command + "\""), std::string::npos) << trace;
  EXPECT_NE(trace.find("Starting \"" + command + "\""), std::string::npos) << trace;
  // An unanswered question counts as No.
  dialogs.clear();
  desktop.programs.clear();
  Play(macro);
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(desktop.programs.empty());
}

TEST_F(MacroPlayer, RunProgramPassesOverMissingFilesAndOpensDocumentsOnlyWhenAgreed) {
  Reset();
  Play("\xE7" + (dir / "missing.exe").string() + ")a");
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(desktop.programs.empty());
  EXPECT_EQ(form->FirstBox->Text(), "a");
  // A ";" among the last two characters starts no parameters.
  const std::string letter = MakeFile("letter.txt", false);
  answers = {1};
  Play("\xE7" + letter + ";)");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, GetText(1989) + "\r\n" + letter);
  EXPECT_EQ(desktop.urls, std::vector<std::string>{platform::FileUrl(letter)});
  EXPECT_TRUE(desktop.programs.empty());
}

// ---------------------------------------------------------------------------
// Launching

TEST_F(DeskTest, LaunchClassifiesFilesAndNeverRunsADocument) {
  const std::string script = MakeFile("tool", true);
  const std::string plainScript = MakeFile("setup.SH", false);
  const std::string launcher = MakeFile("evil.desktop", false);
  const std::string letter = MakeFile("letter.odt", false);
  EXPECT_EQ(ClassifyLaunchFile(script), LaunchKind::kProgram);
  EXPECT_EQ(ClassifyLaunchFile(plainScript), LaunchKind::kProgram);
  EXPECT_EQ(ClassifyLaunchFile(launcher), LaunchKind::kProgram);
  EXPECT_EQ(ClassifyLaunchFile(letter), LaunchKind::kDocument);
  EXPECT_EQ(ClassifyLaunchFile(dir.str()), LaunchKind::kDocument);
  EXPECT_EQ(ClassifyLaunchFile(dir.str() + "/nothing.txt"), LaunchKind::kMissing);
  EXPECT_EQ(ClassifyLaunchFile(""), LaunchKind::kMissing);

  // A launcher file is started as a program (and fails), never opened.
  answers = {1};
  LaunchWithShell(launcher, "", "");
  EXPECT_TRUE(desktop.urls.empty());
  ASSERT_EQ(desktop.programs.size(), 1u);
  EXPECT_EQ(desktop.programs[0][0], launcher);

  LaunchWithShell(dir.str() + "/nothing.txt", "", "");
  EXPECT_EQ(LastIOResult, 2);
  EXPECT_EQ(dialogs.size(), 1u);
}

TEST_F(DeskTest, ProgramsNamedWithoutADirectoryAreNotLookedUpOnThePath) {
  MakeFile("ls", true);
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  const std::string script = (fs::current_path() / "ls").string();
  answers = {1};
  LaunchWithShell("ls", "-l", "");
  fs::current_path(cwd);
  ASSERT_EQ(desktop.programs.size(), 1u);
  EXPECT_EQ(desktop.programs[0], (std::vector<std::string>{script, "-l"}));
}

TEST(LaunchParameters, SplitAtBlanksWithQuotedParts) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"", {}},
      {"  a   b ", {"a", "b"}},
      {"\"C:\\My Files\\x.txt\" /p", {"C:\\My Files\\x.txt", "/p"}},
      {"a;rm -rf x|y", {"a;rm", "-rf", "x|y"}},
      {"\"\"", {""}},
      {"$(whoami) `id`", {"$(whoami)", "`id`"}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SplitParameters(in), out) << in;
}

// ---------------------------------------------------------------------------
// Colours

TEST(ShadeColor, MovesEachChannelAndTurnsAtWhiteAndBlack) {
  struct Case {
    platform::TColor color;
    double factor;
    platform::TColor shaded;
  };
  const Case cases[] = {
      {0xFFFFFF, 0.5, 0xD8D8D8},   // white made lighter turns darker by 15%: 216
      {0xFFFFFF, -0.5, 0x7F7F7F},  // 127
      {0x000000, 0.5, 0x7F7F7F},
      {0x000000, -0.5, 0x262626},  // black made darker turns lighter by 15%: 38
      {0x204080, 0.5, 0x8F9FBF},   // each channel half way to 255
      {0x204080, -0.25, 0x183060},
      {0x204080, 0.0, 0x204080},
      {0x204080, 1.0, 0xFFFFFF},
      {0x204080, -1.0, 0x000000},
      {0x204080, 1.5, 0x204080},   // outside -1 to 1: unchanged
      {0x204080, -1.01, 0x204080},
      {0x02204080, 0.5, 0x028F9FBF},  // the top byte is kept
      {0x01FFFFFF, 0.5, 0x01FFFFFF},  // not white: no turn
      {0x0A0A0A, 0.2, 0x3B3B3B},      // 10 + trunc(0.2 x 245) = 59
      {0x646464, -0.8, 0x131313},     // the stored factor lies a shade above 0.8: 19
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShadeColor(c.color, c.factor), c.shaded) << std::hex << c.color << " " << c.factor;
}

// ---------------------------------------------------------------------------
// Stamps

TEST_F(DeskTest, StampsOfBothKindsAndOnlyTheClipboardStampTouchesTheClipboard) {
  PersonalConfig.DateStyleDots = 0;
  PersonalConfig.EuroTimes = 0;
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m) Tables.MonthAbbrevs[size_t(m)] = kMonths[m];
  platform::SetTestClock({1997, 3, 5, 8, 30, 0, 0});
  State.Today = DayNumberOfDate(1997, 3, 5);
  State.CurrentUserInitials = "ABC";

  EXPECT_EQ(BuildStamp('S', true), " <ABC 050397 0830> ");
  EXPECT_EQ(BuildStamp('S', false), "050397 0830");
  EXPECT_EQ(BuildStamp('P', false), "5Mar97, 8:30A: \r\n");
  EXPECT_EQ(BuildStamp('P', true), "ABC 5Mar97, 8:30A: \r\n");
  platform::SetTestClock({1997, 12, 31, 17, 5, 0, 0});
  State.Today = DayNumberOfDate(1997, 12, 31);
  PersonalConfig.EuroTimes = 1;
  EXPECT_EQ(BuildStamp('S', false), "311297 1705");

  platform::SetClipboardText("kept");
  Paths.StampText = "old";
  BuildStamp('S', true);
  EXPECT_EQ(platform::ClipboardText(), "kept");
  EXPECT_EQ(Paths.StampText.str(), "old");
  StampToClipboard('S', true);
  EXPECT_EQ(platform::ClipboardText(), " <ABC 311297 1705> ");
  EXPECT_EQ(Paths.StampText.str(), " <ABC 311297 1705> ");
  PersonalConfig.EuroTimes = 0;
}

// ---------------------------------------------------------------------------
// Event pictures

class EventPictures : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    for (const char* sub : {"PICTURES", "DATA", "PROGRAM"}) fs::create_directories(dir / sub);
    Paths.PictureDir = (dir / "PICTURES").string();
    Paths.DataDir = (dir / "DATA").string();
    Paths.ProgramDir = (dir / "PROGRAM").string();
    savedScreenState = PersonalConfig.ScreenState;
    savedFontScale = Switches.FontScale;
    target.SetSize(200, 200);
  }
  void TearDown() override {
    PersonalConfig.ScreenState = savedScreenState;
    Switches.FontScale = savedFontScale;
    ScaleX = 1.0;
    DeskTest::TearDown();
  }
  void Picture(const std::string& dirName, const std::string& file, int w, int h) {
    platform::TBitmap bmp(w, h);
    ASSERT_TRUE(bmp.SaveToFile((dir / dirName / file).string()));
  }
  std::vector<platform::TDrawRecord> Draw(const std::string& name, uint8_t w, uint8_t h, bool screenScale,
                                          bool fontZoom, bool fixedSize) {
    platform::TCanvas* canvas = target.Canvas();
    canvas->SetRecording(true);
    canvas->ClearRecords();
    DrawEventPicture(name, 10, 20, w, h, screenScale, fontZoom, fixedSize, canvas);
    std::vector<platform::TDrawRecord> records = canvas->Records();
    canvas->SetRecording(false);
    return records;
  }
  platform::TBitmap target;
  uint8_t savedScreenState = 0;
  double savedFontScale = 1.0;
};

TEST_F(EventPictures, FoundInTheFirstDirectoryThatHoldsThemInAnyCase) {
  Picture("PROGRAM", "CROSS.BMP", 8, 8);
  EXPECT_EQ(FindPictureDir("CROSS"), Paths.ProgramDir.str());
  Picture("DATA", "cross.bmp", 8, 8);
  EXPECT_EQ(FindPictureDir("cross"), Paths.DataDir.str());
  Picture("PICTURES", "Cross.Bmp", 8, 8);
  EXPECT_EQ(FindPictureDir("CROSS"), Paths.PictureDir.str());
  EXPECT_EQ(FindPictureDir("MISSING"), "");
  EXPECT_EQ(FindPictureDir("../PICTURES/CROSS"), "");
}

// Within one paint each picture is looked for once: one added during the
// paint shows from the next paint on.
TEST_F(EventPictures, APaintLooksForEachPictureOnceAndTheNextPaintLooksAgain) {
  {
    const TPaintPictureLookups paint;
    EXPECT_EQ(FindPictureDir("LATE"), "");
    EXPECT_TRUE(Draw("LATE", 8, 8, false, false, true).empty());
    Picture("PICTURES", "LATE.BMP", 8, 8);
    EXPECT_EQ(FindPictureDir("LATE"), "");
    EXPECT_TRUE(Draw("LATE", 8, 8, false, false, true).empty());
    {
      const TPaintPictureLookups nested;  // a cell painted within the month's paint
      EXPECT_EQ(FindPictureDir("LATE"), "");
    }
    EXPECT_EQ(FindPictureDir("LATE"), "");
  }
  EXPECT_EQ(FindPictureDir("LATE"), Paths.PictureDir.str());
  const TPaintPictureLookups next;
  EXPECT_EQ(Draw("LATE", 8, 8, false, false, true).size(), 1u);
}

TEST_F(EventPictures, SmallPicturesAreCentredAndLargeOnesStretched) {
  Picture("PICTURES", "SMALL.BMP", 32, 32);
  Picture("PICTURES", "LARGE.BMP", 64, 64);
  target.Canvas()->Brush()->SetColor(platform::clAqua);

  auto records = Draw("SMALL", 40, 40, false, false, true);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Op, platform::TDrawOp::Draw);
  EXPECT_EQ(records[0].Bounds.Left, 14);
  EXPECT_EQ(records[0].Bounds.Top, 24);
  EXPECT_EQ(IconRect, platform::Rect(10, 20, 50, 60));

  records = Draw("LARGE", 40, 40, false, false, true);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Op, platform::TDrawOp::StretchDraw);
  EXPECT_EQ(records[0].Bounds, platform::Rect(10, 20, 50, 60));
  EXPECT_EQ(target.Canvas()->Brush()->Color(), platform::clAqua);

  // Names are cut to 8 characters; without a picture nothing is drawn.
  EXPECT_EQ(Draw("SMALLISH", 40, 40, false, false, true).size(), 0u);
  Picture("PICTURES", "SMALLISH.BMP", 4, 4);
  EXPECT_EQ(Draw("SMALLISHXYZ", 40, 40, false, false, true).size(), 1u);
}

TEST_F(EventPictures, RectangleFollowsTheLayoutAndTheScale) {
  Picture("PICTURES", "DOT.BMP", 200, 200);  // always stretched: the record shows the rectangle
  ScaleX = 1.5;
  Switches.FontScale = 2.0;
  PersonalConfig.ScreenState = 0;
  EXPECT_EQ(Draw("DOT", 30, 20, true, true, false)[0].Bounds, platform::Bounds(10, 20, 36, 36));
  EXPECT_EQ(Draw("DOT", 30, 20, true, false, false)[0].Bounds, platform::Bounds(10, 20, 18, 18));
  PersonalConfig.ScreenState = 1;
  EXPECT_EQ(Draw("DOT", 30, 20, true, true, false)[0].Bounds, platform::Bounds(10, 20, 45, 30));
  EXPECT_EQ(Draw("DOT", 30, 20, false, true, false)[0].Bounds, platform::Bounds(10, 20, 30, 20));
  EXPECT_EQ(Draw("DOT", 30, 20, true, true, true)[0].Bounds, platform::Bounds(10, 20, 30, 20));
}

TEST_F(EventPictures, UnreadablePictureIsReportedAndDrawingGoesOn) {
  std::ofstream(dir / "PICTURES" / "BROKEN.BMP") << "not a picture";
  EXPECT_TRUE(Draw("BROKEN", 20, 20, false, false, true).empty());
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_NE(dialogs[0].text.find("MSSGLY"), std::string::npos);
}

// The pictures shipped beside the program fit the smallest place each is
// drawn in without stretching, and have a white background (left out where
// they are drawn transparent).
TEST(ShippedPictures, FitTheirPlacesOnAWhiteBackground) {
  const struct {
    const char* file;
    int width, height;  // the most that is drawn unscaled
  } cases[] = {
      {"CHECK.BMP", 8, 10},    // a day cell's 7 x 9 place (a pixel more still centres)
      {"DWNARROW.BMP", 8, 10},
      {"HOLIDAY.BMP", 12, 12}, // the day list's 11-pixel column
      {"MUSLIM.BMP", 12, 12},
      {"STARDAVD.BMP", 12, 12},
      {"CROSS.BMP", 12, 12},
      {"colors.BMP", 12, 12},  // stretched into 12 x 12
      {"clone.BMP", 17, 14},   // above the day list: 14 rows, between their neighbours
      {"bulb.BMP", 16, 14},
      {"check.BMP", 14, 13},
      {"Trash.BMP", 16, 14},
      {"toolbar/delBtn.BMP", 16, 16},        // a 19 x 19 button
      {"toolbar/EmpFreeTimeBtn.BMP", 12, 14},  // 16 pixels wide
      {"toolbar/DetailBtn.BMP", 12, 14},
      {"toolbar/NewBtn.BMP", 16, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    platform::TBitmap picture;
    ASSERT_TRUE(picture.LoadFromFile((test::BinaryDir() / c.file).string()));
    EXPECT_GT(picture.Width(), 0);
    EXPECT_LE(picture.Width(), c.width);
    EXPECT_LE(picture.Height(), c.height);
    EXPECT_EQ(picture.TransparentColor() & 0xFFFFFF, 0xFFFFFF);
  }
}

// ---------------------------------------------------------------------------
// Station identity

TEST(StationIdentity, IsTheLockIdentityOfAReadableVolume) {
  EXPECT_EQ(GetVolumeSerial("/"), OwnLockIdentity());
  EXPECT_EQ(GetVolumeSerial("C:\\"), OwnLockIdentity());
  EXPECT_EQ(GetVolumeSerial("/no/such/volume"), "");
  Records.WorkstationInfo.MachineIdentity.clear();
  SetMachineIdentity();
  EXPECT_EQ(Records.WorkstationInfo.MachineIdentity.str(), OwnLockIdentity());
  EXPECT_FALSE(Records.WorkstationInfo.MachineIdentity.empty());
}

// ---------------------------------------------------------------------------
// Printing

// The horizontal resolution of the one picture of a PDF file; 0 when there
// is not exactly one.
double ImagePpi(const std::string& pdf) {
  const std::string list = test::RunCommand("pdfimages -list '" + pdf + "' 2>/dev/null");
  std::vector<std::vector<std::string>> rows;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = start; i <= end && i < list.size() + 1; ++i) {
      const char c = i < end ? list[i] : ' ';
      if (c == ' ') {
        if (!field.empty()) fields.push_back(field);
        field.clear();
      } else {
        field += c;
      }
    }
    if (fields.size() > 12 && fields[2] == "image") rows.push_back(fields);
    start = end + 1;
  }
  return rows.size() == 1 ? std::stod(rows[0][12]) : 0.0;
}

TEST_F(DeskTest, PrinterFontKeepsItsPointSizeAtThePrintersResolution) {
  const std::string pdf = (dir / "FONT.PDF").string();
  platform::TPrinter* printer = platform::Printer();
  printer->SetOutputFile(pdf);
  ASSERT_TRUE(printer->BeginDoc());
  platform::TFont* font = printer->Canvas()->Font();
  font->SetName("Arial");
  font->SetPixelsPerInch(96);  // as a font set up for the screen
  font->SetSize(20);
  FixPrinterFont(printer);
  EXPECT_EQ(font->PixelsPerInch(), printer->Resolution());
  EXPECT_EQ(font->Size(), 20);
  printer->Canvas()->TextOut(100, 100, "Stamped");
  printer->EndDoc();
  // The word is 20 points high on paper (its box a little more).
  const std::string box = test::RunCommand("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
  const size_t at = box.find(">Stamped<");
  ASSERT_NE(at, std::string::npos) << box;
  const size_t line = box.rfind("<word", at);
  double yMin = 0, yMax = 0;
  double xMax = 0;
  ASSERT_EQ(std::sscanf(box.c_str() + box.find("yMin", line), "yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &yMin,
                        &xMax, &yMax), 3);
  EXPECT_GT(yMax - yMin, 18.0);
  EXPECT_LT(yMax - yMin, 30.0);
}

TEST_F(DeskTest, ScreenPrintGoesToOnePageFromMemory) {
  platform::SetTestClock({2024, 3, 5, 9, 0, 0, 0});
  Paths.DataDir = dir.str();
  const std::string pdf = (dir / "SCREEN.PDF").string();
  platform::Printer()->SetOutputFile(pdf);
  platform::Printer()->SetOrientation(platform::poPortrait);
  const int64_t before = platform::MonotonicMs();
  for (bool stretch : {true, false}) {
    Switches.ScreenPrintStretch = stretch;
    ScreenBitmap = std::make_unique<platform::TBitmap>(120, 80);
    ScreenBitmap->Canvas()->Brush()->SetColor(platform::clRed);
    ScreenBitmap->Canvas()->FillRect(platform::Rect(0, 0, 120, 80));
    PrintScreen(true);
    EXPECT_EQ(ScreenBitmap, nullptr);
    EXPECT_FALSE(platform::Printer()->Printing());
    const std::string info = test::RunCommand("pdfinfo '" + pdf + "' 2>&1");
    const size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 1) << info;
    // One picture on the page: stretched to the page's width (few pixels
    // per inch), or as it is (the printer's own resolution).
    const double ppi = ImagePpi(pdf);
    if (stretch) EXPECT_LT(ppi, 30.0);
    else EXPECT_GT(ppi, 500.0);
  }
  Switches.ScreenPrintStretch = true;
  EXPECT_GE(platform::MonotonicMs() - before, 4000);  // the two-second wait after each page
  EXPECT_TRUE(dialogs.empty());
  // Nothing of the capture lands in the shared data directory.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().extension() == ".bmp" || entry.path().extension() == ".BMP", false) << entry.path();
}

TEST_F(DeskTest, ScreenPrintThatCannotBeginIsReported) {
  platform::SetTestClock({2024, 3, 5, 9, 0, 0, 0});
  platform::Printer()->SetOutputFile((dir / "no-such-dir" / "X.PDF").string());
  ScreenBitmap = std::make_unique<platform::TBitmap>(10, 10);
  PrintScreen(true);
  EXPECT_EQ(ScreenBitmap, nullptr);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_NE(dialogs[0].text.find("PRSCRN"), std::string::npos);
}

// With no printer installed, a document asks for a PDF file: the user is
// told and may decline (nothing is printed, nothing reported), or picks a
// file in the data directory; "PDF file" as the chosen printer asks for the
// file alone.
TEST_F(DeskTest, WithoutAPrinterTheUserMayWriteAPdfFileOrNothing) {
  platform::SetTestClock({2024, 3, 5, 9, 0, 0, 0});
  Paths.DataDir = dir.str();
  InstallPrintFileChooser();
  platform::Printer()->SetOutputFile("");
  {
    test::TestUi ui;
    ui.Message(platform::mrNo, GetText(2811));
    ScreenBitmap = std::make_unique<platform::TBitmap>(10, 10);
    PrintScreen(true);
    EXPECT_EQ(ScreenBitmap, nullptr);
    EXPECT_TRUE(dialogs.empty());  // declining is not a failure
    EXPECT_FALSE(platform::Printer()->Printing());
  }
  const std::string pdf = (dir / "Window print.pdf").string();
  {
    test::TestUi ui;
    ui.Message(platform::mrYes, GetText(2811)).SaveFile(pdf);
    EXPECT_EQ(AskForPrintFile(platform::TPrintFileReason::NoPrinter), pdf);
    ui.SaveFile("");
    EXPECT_EQ(AskForPrintFile(platform::TPrintFileReason::PdfChosen), "");
    ui.Message(platform::mrYes, GetText(2811)).SaveFile(pdf);
    ScreenBitmap = std::make_unique<platform::TBitmap>(10, 10);
    PrintScreen(true);
  }
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(fs::is_regular_file(pdf));
  platform::SetPrintFileChooser(nullptr);
}

// Where the picture of the screen lies on the page: across the page in
// the screen's proportions, inside the page even when the screen is wider
// than a landscape page or taller than a portrait one.
TEST(ScreenPrintRect, FollowsTheScreensProportionsInsideThePage) {
  struct Case {
    int sw, sh, pw, ph;
    bool landscape;
    platform::TRect rect;
  } const cases[] = {
      {1024, 768, 4488, 6543, false, platform::Rect(0, 0, 4468, 3346)},  // 4488 x 3/4 - 20
      {640, 480, 6543, 4488, true, platform::Rect(0, 0, 5844, 4468)},    // 4488 x 4/3 - 140
      {1280, 800, 6543, 4488, true, platform::Rect(0, 0, 6543, 4152)},   // 7040 wide: shrunk into 6543
      {800, 1280, 4488, 6543, false, platform::Rect(0, 0, 4082, 6543)},  // 7160 high: shrunk into 6543
      {0, 0, 4488, 6543, false, platform::Rect(0, 0, 4468, 4468)},       // no screen size: a square
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh));
    EXPECT_EQ(ScreenPrintRect(c.sw, c.sh, c.pw, c.ph, c.landscape), c.rect);
  }
}

// ---------------------------------------------------------------------------
// Finding text in a memo

TEST(FindTextPosition, CountsTwoCharactersPerLineEndWhateverTheFileHeld) {
  struct Case {
    int selStart;
    int found;
  };
  // "anna" at 0 and 9 on the first line, and at 23 on the third.
  for (const char* text : {"Anna and anna\r\nno\r\nfor ANNA", "Anna and anna\nno\nfor ANNA"}) {
    const Case cases[] = {{-1, 0}, {0, 9}, {8, 9}, {9, 23}, {22, 23}, {23, -1}};
    for (const Case& c : cases) EXPECT_EQ(FindTextPosition(text, "ANNA", c.selStart), c.found) << c.selStart;
  }
  EXPECT_EQ(FindTextPosition("abc", "", -1), -1);
  EXPECT_EQ(FindTextPosition("", "A", -1), -1);
}

TEST_F(DeskTest, FindInMemoSelectsTheNextPlaceOrSaysItIsNotThere) {
  State.OnNetwork = false;
  auto* form = platform::CreateForm<platform::TForm>(nullptr);
  auto* memo = new platform::TMemo(form);
  memo->SetBounds(0, 0, 200, 100);
  form->Show();
  memo->SetText("Call Anna at ten\nanna and ANNA\n");
  memo->SetSelStart(0);
  Records.WorkstationInfo.SearchText = "ANNA";
  const std::pair<int, int> selections[] = {{5, 4}, {18, 4}, {27, 4}};
  for (auto [start, length] : selections) {
    FindWordActive = 1;
    PWDlgMode = kPWDlgFindText;
    FindTextInMemo(memo);
    EXPECT_EQ(FindWordActive, 0);
    EXPECT_EQ(PWDlgMode, 0);
    EXPECT_EQ(memo->SelStart(), start);
    EXPECT_EQ(memo->SelLength(), length);
    EXPECT_EQ(UpperCaseStr(memo->SelText()), "ANNA");
  }
  EXPECT_TRUE(dialogs.empty());
  FindTextInMemo(memo);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, "\"ANNA" + GetText(1976));
  EXPECT_EQ(dialogs[0].kind, 2);
  EXPECT_EQ(memo->SelStart(), 0);
  // Without a search text nothing happens.
  Records.WorkstationInfo.SearchText.clear();
  memo->SetSelStart(3);
  FindTextInMemo(memo);
  EXPECT_EQ(memo->SelStart(), 3);
  EXPECT_EQ(dialogs.size(), 1u);
  form->Free();
}

TEST_F(DeskTest, FindInMemoWaitsForAReachableDataDirectory) {
  State.OnNetwork = true;
  Paths.MainConfigPath = (dir / "CFGMAIN.DAF").string();
  auto* form = platform::CreateForm<platform::TForm>(nullptr);
  auto* memo = new platform::TMemo(form);
  memo->SetText("anna");
  Records.WorkstationInfo.SearchText = "ANNA";
  FindWordActive = 1;
  FindTextInMemo(memo);
  EXPECT_EQ(memo->SelLength(), 0);
  EXPECT_EQ(FindWordActive, 1);
  FindWordActive = 0;
  form->Free();
}

}  // namespace
}  // namespace calvenor
