/*
 * Checks how category and account files are turned into lists, and how a category becomes one line
 * of a pick list. The tests write raw encoded records under lower-case names, after removing the
 * upper-case file, so that only the differently spelled one can be found. The two readers treat a
 * missing file differently: both return false, but the category list is emptied while the account
 * codes stay as they were.
 */
#include "events/catfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/accounts.h"
#include "events/categories.h"
#include "tests/events/officetest.h"
#include "tests/support/filebytes.h"

namespace calvenor {
namespace {

// Builds a file image of encoded records end to end. The length is passed to append because a
// record may contain zero bytes.
template <class R>
std::string Bytes(const std::vector<R>& records) {
  std::string bytes;
  for (const R& r : records) {
    const auto b = EncodeRecord(r);
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  return bytes;
}

TCategoryRecord Category(const char* code, const char* description) {
  TCategoryRecord c;
  c.Code = code;
  c.Description = description;
  c.TypeLetter = 'T';
  return c;
}

class CatFileTest : public test::OfficeTest {};

TEST_F(CatFileTest, TheCategoryFileIsReadInOrderUpToTheLimit) {
  const std::vector<TCategoryRecord> cats = {Category("CALL", "Phone call"), Category("MEET", "Meeting"),
                                             Category("TAXI", "Taxi")};
  // Found whatever the case of its name; a short last record (a file cut
  // off while it was written) is left out.
  std::filesystem::remove(dir.path() / "CATGRY.DAF");
  // The 40 extra bytes are fewer than the 91 of a category record, so they cannot count as a
  // fourth one.
  test::WriteFile(dir.path() / "catgry.daf", Bytes(cats) + std::string(40, 'x'));
  struct Case {
    int64_t limit;
    std::vector<std::string> codes;
  };
  // A limit of 0 reads nothing; it does not mean unlimited.
  const std::vector<Case> cases = {
      {100, {"CALL", "MEET", "TAXI"}},
      {2, {"CALL", "MEET"}},
      {0, {}},
  };
  for (const Case& c : cases) {
    // OLD has to vanish in every case, which shows that the list is replaced, not extended.
    std::vector<TCategoryRecord> read = {Category("OLD", "")};
    ASSERT_TRUE(ReadCategoryFile(read, c.limit)) << c.limit;
    std::vector<std::string> codes;
    for (const TCategoryRecord& r : read) codes.push_back(r.Code.str());
    EXPECT_EQ(codes, c.codes) << c.limit;
  }
  std::filesystem::remove(dir.path() / "catgry.daf");
  std::vector<TCategoryRecord> read = {Category("OLD", "")};
  EXPECT_FALSE(ReadCategoryFile(read));
  EXPECT_TRUE(read.empty());
}

TEST_F(CatFileTest, APickLineIsCodeAndDescriptionCutWithoutMarks) {
  struct Case {
    TCategoryRecord cat;
    std::string line;
  };
  // Each > becomes one blank, so ">>Phone" starts with two besides the separator's own. The long
  // line ends at 48 characters: 12 of code, 2 of separator and 34 of description.
  const std::vector<Case> cases = {
      {Category("MEET", "Meeting"), "MEET: Meeting"},
      {Category("CALL", ">>Phone > call"), "CALL:   Phone   call"},
      {Category("LONGCODE1234", "A description that is much too long for the list"),
       "LONGCODE1234: A description that is much too lon"},
      {Category("", ""), ": "},
  };
  for (const Case& c : cases) EXPECT_EQ(CategoryPickLine(c.cat), c.line) << c.cat.Code.str();
}

TEST_F(CatFileTest, AccountCodesSkipBlankCodesAndAMissingFileLeavesTheList) {
  std::vector<TAccountRecord> accounts(4);
  accounts[0].Code = "CASH";
  accounts[1].Code = "   ";
  accounts[2].Code = "BANK";
  accounts[3].Code = "FEES";
  std::filesystem::remove(dir.path() / "ACCT.DAF");
  test::WriteFile(dir.path() / "acct.daf", Bytes(accounts));
  std::vector<std::string> codes;
  ASSERT_TRUE(ReadAccountCodes(codes));
  EXPECT_EQ(codes, (std::vector<std::string>{"CASH", "BANK", "FEES"}));
  std::filesystem::remove(dir.path() / "acct.daf");
  // codes still holds the first read, so the comparison below would notice both clearing and
  // appending.
  EXPECT_FALSE(ReadAccountCodes(codes));
  EXPECT_EQ(codes, (std::vector<std::string>{"CASH", "BANK", "FEES"}));
}

}  // namespace
}  // namespace calvenor
