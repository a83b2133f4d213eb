#include "core/password.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/cfgstore.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/textutil.h"
#include "platform/pwhash.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// The personal record of user "ABC" in a data directory of its own.
class PasswordTest : public testing::Test {
 protected:
  void SetUp() override {
    Paths = TPathTable{};
    Paths.DataDir = dir_.str();
    ASSERT_TRUE(SetDataDirPaths());
    ASSERT_TRUE(SetUserPaths("ABC"));
    State = TStartupState{};
    State.CurrentUserInitials = "ABC";
    PersonalConfig = TPersonalConfig{};
    PersonalConfigWriteHeld = false;
  }

  std::string FileBytes() const {
    std::ifstream in(dir_ / "CFGABC.DAF", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  test::TempDir dir_;
};

TEST_F(PasswordTest, HashLiesInTheReservedRunAndNamedFieldsStay) {
  PersonalConfig.ScreenLeft = 7;
  PersonalConfig.AutoDetail = 1;
  PersonalConfig.Reserved446[200] = 0x5A;  // a reserved byte past the hash's run
  ASSERT_TRUE(SetPassword("Tr0ub4dor&3"));
  ASSERT_TRUE(WritePersonalConfig());

  const std::string bytes = FileBytes();
  ASSERT_EQ(bytes.size(), TPersonalConfig::kSize);
  const size_t n = uint8_t(bytes[kPasswordHashOffset]);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, kPasswordHashBytes);
  const std::string hash = bytes.substr(kPasswordHashOffset + 1, n);
  EXPECT_TRUE(platform::VerifyPassword(hash, "Tr0ub4dor&3"));
  EXPECT_EQ(bytes.substr(kPasswordHashOffset + 1 + n, kPasswordHashBytes - 1 - n),
            std::string(kPasswordHashBytes - 1 - n, '\0'));
  EXPECT_EQ(bytes.find("Tr0ub4dor"), std::string::npos);
  EXPECT_EQ(bytes.substr(98, 9), std::string(9, '\0'));  // the old field stays empty
  EXPECT_EQ(uint8_t(bytes[446 + 200]), 0x5A);
  EXPECT_EQ(PersonalConfig.ScreenLeft, 7);
  EXPECT_EQ(PersonalConfig.AutoDetail, 1);

  EXPECT_TRUE(CheckPassword("Tr0ub4dor&3"));
  EXPECT_FALSE(CheckPassword("TR0UB4DOR&3"));  // case counts
  EXPECT_FALSE(CheckPassword(""));
}

TEST_F(PasswordTest, OldScrambledPasswordIsAcceptedOnceThenReplacedByTheHash) {
  PersonalConfig.Password = ScrambleText("SECRET", 1);
  PersonalConfig.AskPassword = 1;
  ASSERT_TRUE(WritePersonalConfig());
  EXPECT_TRUE(PasswordStored());
  EXPECT_EQ(StoredPasswordHash(), "");

  // A wrong entry changes nothing.
  EXPECT_FALSE(CheckPassword("secrets"));
  EXPECT_EQ(PersonalConfig.Password.view(), ScrambleText("SECRET", 1));
  EXPECT_EQ(StoredPasswordHash(), "");

  // The old form knew no case; the first right entry becomes the hash.
  EXPECT_TRUE(CheckPassword("secret"));
  EXPECT_TRUE(PersonalConfig.Password.empty());
  EXPECT_NE(StoredPasswordHash(), "");
  const std::string bytes = FileBytes();
  EXPECT_EQ(bytes.substr(98, 9), std::string(9, '\0'));
  EXPECT_TRUE(platform::VerifyPassword(bytes.substr(kPasswordHashOffset + 1, uint8_t(bytes[kPasswordHashOffset])),
                                       "secret"));
  EXPECT_EQ(uint8_t(bytes[136]), 1);  // AskPassword kept

  // From now on the hash decides, as typed.
  PersonalConfig = TPersonalConfig{};
  ASSERT_TRUE(ReadPersonalConfig());
  EXPECT_TRUE(CheckPassword("secret"));
  EXPECT_FALSE(CheckPassword("SECRET"));
}

TEST_F(PasswordTest, WhatCountsAsStored) {
  EXPECT_FALSE(PasswordStored());
  EXPECT_FALSE(CheckPassword(""));

  // Bytes in the run that are no hash text (a file from elsewhere) are no
  // password: nobody is locked out by them.
  PersonalConfig.Reserved446[0] = 5;
  for (int i = 1; i <= 5; ++i) PersonalConfig.Reserved446[size_t(i)] = 'x';
  EXPECT_FALSE(PasswordStored());

  ASSERT_TRUE(SetPassword("pw"));
  const TStoredPassword saved = SaveStoredPassword();
  ASSERT_TRUE(SetPassword(""));
  EXPECT_FALSE(PasswordStored());
  RestoreStoredPassword(saved);
  EXPECT_TRUE(CheckPassword("pw"));
  ClearPassword();
  EXPECT_FALSE(PasswordStored());
  for (size_t i = 0; i < kPasswordHashBytes; ++i) ASSERT_EQ(PersonalConfig.Reserved446[i], 0) << i;
}

}  // namespace
}  // namespace calvenor
