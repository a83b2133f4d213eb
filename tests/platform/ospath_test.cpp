/*
 * Checks that paths held as Windows-1252 text reach the system as UTF-8 and come back unchanged.
 * OsPath's conversions are tested directly first; then file, list, picture, printer, help and
 * desktop routines are given a path in program text, and mostly std::filesystem, using the UTF-8
 * name, confirms the result. A last test scans the platform sources for conversions made
 * elsewhere.
 */
#include "platform/ospath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/classes.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/help.h"
#include "platform/printer.h"
#include "tests/support/tempdir.h"

namespace calvenor::platform {
namespace {

namespace fs = std::filesystem;

TEST(OsPath, ProgramTextBecomesTheSystemsBytesAndBack) {
  // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so the three
  // bytes E2 82 AC expected below tell the two code pages apart.
  const OsPath p = OsPath::FromProgramText("/data/B\xFCro/\x80uro.txt");
  EXPECT_EQ(p.Bytes(), "/data/B\xC3\xBCro/\xE2\x82\xACuro.txt");
  EXPECT_EQ(p.ToProgramText(), "/data/B\xFCro/\x80uro.txt");
  // The child name is already in the system's bytes and is appended as it stands; converting it
  // again would turn each of its bytes C3 and A9 into two.
  EXPECT_EQ(p.ChildFromSystem("\xC3\xA9t\xC3\xA9").Bytes(), p.Bytes() + "/\xC3\xA9t\xC3\xA9");

  std::string text;
  EXPECT_TRUE(OsPath::FromSystem(std::string("/a/caf\xC3\xA9")).ToProgramTextExact(text));
  EXPECT_EQ(text, "/a/caf\xE9");
  // A name the code page cannot hold (CJK) cannot be named by the program.
  EXPECT_FALSE(OsPath::FromSystem(std::string("/a/\xE4\xB8\xAD")).ToProgramTextExact(text));
  // The text is filled in even when the result is false: the three bytes of the one character
  // become a single question mark.
  EXPECT_EQ(text, "/a/?");
}

// A folder with accented names ("Büro/Äpfel", program text in Windows-1252)
// works through every family of routines that hands a path to the system.
class AccentedFolder : public testing::Test {
 protected:
  void SetUp() override {
    // Made through std::filesystem, so the folder's name on disk does not depend on the routines
    // under test.
    fs::create_directories(os_ / "B\u00fcro" / "\u00c4pfel");
    ASSERT_TRUE(fs::exists(os_ / "B\u00fcro" / "\u00c4pfel"));
  }
  std::string Dir() const { return root_.str() + "/B\xFCro/\xC4pfel"; }  // program text
  fs::path OsDir() const { return os_ / "B\u00fcro" / "\u00c4pfel"; }

  test::TempDir root_;
  // Initialised from root_, so it must stay declared after it.
  fs::path os_ = root_.path();
};

TEST_F(AccentedFolder, FilesAndListings) {
  const std::string name = JoinPath(Dir(), "CAF\xC9.DAT");
  File f;
  ASSERT_TRUE(f.Create(name).ok());
  ASSERT_TRUE(f.Close().ok());
  EXPECT_TRUE(fs::exists(OsDir() / "CAF\u00c9.DAT"));
  EXPECT_TRUE(FileExists(name));
  std::vector<std::string> names;
  ASSERT_TRUE(ListFiles(Dir(), "*.DAT", names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"CAF\xC9.DAT"});
  // The search folds case beyond ASCII (E9 matches C9) and returns the full path with the name
  // spelled as on disk.
  EXPECT_EQ(FindFileNoCase(Dir(), "caf\xE9.dat"), name);

  TStringList lines;
  lines.Add("Caf\xE9");
  ASSERT_TRUE(lines.SaveToFile(JoinPath(Dir(), "LINES.TXT")));
  TStringList back;
  ASSERT_TRUE(back.LoadFromFile(JoinPath(Dir(), "LINES.TXT")));
  EXPECT_EQ(back.Strings(0), "Caf\xE9");
}

TEST_F(AccentedFolder, PicturesAndPrintFiles) {
  TBitmap bmp(2, 2);
  bmp.Canvas()->SetPixels(0, 0, clRed);
  ASSERT_TRUE(bmp.SaveToFile(JoinPath(Dir(), "\xC9T\xC9.BMP")));
  EXPECT_TRUE(fs::exists(OsDir() / "\u00c9T\u00c9.BMP"));
  TBitmap again;
  ASSERT_TRUE(again.LoadFromFile(JoinPath(Dir(), "\xC9T\xC9.BMP")));
  EXPECT_EQ(again.Canvas()->Pixels(0, 0), clRed);

  TPrinter* p = Printer();
  p->SetOutputFile(JoinPath(Dir(), "LISTE \xC9T\xC9.PDF"));
  ASSERT_TRUE(p->BeginDoc());
  p->Canvas()->TextOut(600, 600, "page");
  p->EndDoc();
  p->SetOutputFile("");
  EXPECT_TRUE(fs::exists(OsDir() / "LISTE \u00c9T\u00c9.PDF"));
}

TEST_F(AccentedFolder, HelpPagesAndTheDesktopOpener) {
  // Each temporary stream closes at the end of its statement, so the files are complete before the
  // help routines read them.
  std::ofstream(OsDir() / "CONTEXT.MAP") << "300 quick.html\n";
  std::ofstream(OsDir() / "quick.html") << "<h1>Quick</h1>";
  std::ofstream(OsDir() / "index.html") << "<h1>Index</h1>";
  SetHelpDirectory(Dir());
  EXPECT_EQ(HelpPageFor(300), "quick.html");  // the map is read, not only the page found
  // Number 1 is not in the map, so the index page answers for it.
  EXPECT_EQ(HelpPageFor(1), "index.html");
  SetHelpDirectory("");

  DesktopRecord record;
  RecordDesktopActions(&record);
  EXPECT_TRUE(OpenDocument(JoinPath(Dir(), "a b.txt")));
  // Recording stops before the assertion below, which may return early while the record is a local
  // variable.
  RecordDesktopActions(nullptr);
  ASSERT_EQ(record.urls.size(), 1u);
  EXPECT_NE(record.urls[0].find("/B%C3%BCro/%C3%84pfel/a%20b.txt"), std::string::npos) << record.urls[0];
}

// The conversion stays in one place: no platform source converts a path on
// its own, and no call that takes a file name from Qt is given screen text.
TEST(OsPath, PlatformSourcesConvertPathsOnlyThroughIt) {
  // Raw code-page conversions are for texts that are not paths (URLs).
  const std::vector<std::string> mayConvert = {"codepage.cpp", "ospath.cpp", "desktop.cpp"};
  const std::regex raw(R"(\b(Cp1252ToUtf8|Utf8ToCp1252)\()");
  // The part excluding semicolons keeps a match inside one statement: "QFile f(FromCp1252(n))"
  // matches, "QFile f(p); s = FromCp1252(t)" does not.
  const std::regex qtPathCall(
      R"((QFile|QFileInfo|QImageReader|QImageWriter|QIcon|QPixmap|QDir|fromLocalFile|setOutputFileName|startDetached|\.save|\.load)\b[^;]*FromCp1252\()");
  int scanned = 0;
  for (const auto& e : fs::recursive_directory_iterator(test::SourceDir() / "platform")) {
    if (e.path().extension() != ".cpp") continue;
    ++scanned;
    const std::string file = e.path().filename().string();
    std::ifstream in(e.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      // Skips lines that start with a comment, and empty ones, where both searches give npos; code
      // with a trailing comment is still checked.
      if (line.find("//") == line.find_first_not_of(" ")) continue;
      if (std::find(mayConvert.begin(), mayConvert.end(), file) == mayConvert.end() && std::regex_search(line, raw))
        ADD_FAILURE() << "platform/" << file << ":" << n << ": converts on its own: " << line;
      // Applies to the files in mayConvert too; they are exempt only from the check above.
      if (std::regex_search(line, qtPathCall))
        ADD_FAILURE() << "platform/" << file << ":" << n << ": a path as screen text: " << line;
    }
  }
  // Without a minimum count, a scan that found no sources would pass.
  EXPECT_GT(scanned, 20);
}

}  // namespace
}  // namespace calvenor::platform
