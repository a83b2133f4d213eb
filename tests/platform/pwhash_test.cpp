#include "platform/pwhash.h"

#include <gtest/gtest.h>

#include <string>

namespace calvenor::platform {
namespace {

TEST(PasswordHash, VerifiesTheRightPasswordOnlyAndIsSalted) {
  const std::string hash = HashPassword("Winter-2024");
  ASSERT_FALSE(hash.empty());
  EXPECT_LE(hash.size(), kPasswordHashMaxLength);
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
  EXPECT_EQ(hash.find("Winter"), std::string::npos);

  EXPECT_TRUE(VerifyPassword(hash, "Winter-2024"));
  for (const char* wrong : {"winter-2024", "Winter-2024 ", "Winter-202", ""})
    EXPECT_FALSE(VerifyPassword(hash, wrong)) << wrong;

  // A fresh salt each time: the same password gives another text.
  const std::string again = HashPassword("Winter-2024");
  EXPECT_NE(again, hash);
  EXPECT_TRUE(VerifyPassword(again, "Winter-2024"));
}

TEST(PasswordHash, TheProgramHashesAtTheInteractiveCostAndChecksEitherCost) {
  SetLowestPasswordHashCostForTests(false);
  const std::string program = HashPassword("Winter-2024");
  SetLowestPasswordHashCostForTests(true);
  const std::string lowest = HashPassword("Winter-2024");
  // Argon2id with 64 MB in two passes: the text names the cost it was made at.
  EXPECT_EQ(program.rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << program;
  EXPECT_EQ(lowest.rfind("$argon2id$v=19$m=8,t=1,p=1$", 0), 0u) << lowest;
  for (const std::string* hash : {&program, &lowest}) {
    EXPECT_TRUE(VerifyPassword(*hash, "Winter-2024")) << *hash;
    EXPECT_FALSE(VerifyPassword(*hash, "winter-2024")) << *hash;
  }
}

TEST(PasswordHash, ProgramTextBytesAndDamagedHashes) {
  // Passwords are program text (single-byte): the bytes are hashed as given.
  const std::string umlaut = "K\xE4se";
  const std::string hash = HashPassword(umlaut);
  EXPECT_TRUE(VerifyPassword(hash, umlaut));
  EXPECT_FALSE(VerifyPassword(hash, "K\xC3\xA4se"));

  std::string damaged = hash;
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  for (const std::string& bad : {std::string(), damaged, std::string("SECRET"), hash.substr(0, 40),
                                 std::string(300, '$')})
    EXPECT_FALSE(VerifyPassword(bad, umlaut)) << bad;
}

}  // namespace
}  // namespace calvenor::platform
