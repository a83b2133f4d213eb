#include "core/password.h"

#include <algorithm>
#include <cstring>

#include "core/cfgstore.h"
#include "core/config.h"
#include "core/textutil.h"
#include "platform/pwhash.h"

namespace calvenor {

namespace {

static_assert(kPasswordHashOffset == 446, "the hash starts the reserved run at 446");
static_assert(kPasswordHashBytes <= sizeof(TPersonalConfig{}.Reserved446.data), "the hash fits the reserved run");
static_assert(kPasswordHashBytes == platform::kPasswordHashMaxLength + 1, "a length byte and the hash text");

// The hash texts HashPassword makes begin so; anything else in the run is
// not a hash.
constexpr std::string_view kHashPrefix = "$argon2";

uint8_t* HashRun() { return PersonalConfig.Reserved446.data.data(); }

void PutHash(std::string_view hash) {
  uint8_t* run = HashRun();
  std::memset(run, 0, kPasswordHashBytes);
  const size_t n = std::min(hash.size(), kPasswordHashBytes - 1);
  run[0] = uint8_t(n);
  if (n > 0) std::memcpy(run + 1, hash.data(), n);
}

bool OldPasswordMatches(std::string_view entry) {
  if (PersonalConfig.Password.empty()) return false;
  return ScrambleText(PersonalConfig.Password.view(), 255) == UpperCaseStr(entry);
}

}  // namespace

std::string StoredPasswordHash() {
  const uint8_t* run = HashRun();
  const size_t n = run[0];
  if (n == 0 || n >= kPasswordHashBytes) return {};
  std::string hash(reinterpret_cast<const char*>(run + 1), n);
  if (hash.compare(0, kHashPrefix.size(), kHashPrefix) != 0) return {};
  return hash;
}

bool PasswordStored() { return !StoredPasswordHash().empty() || !PersonalConfig.Password.empty(); }

bool CheckPassword(std::string_view entry) {
  const std::string hash = StoredPasswordHash();
  if (!hash.empty()) {
    if (!platform::VerifyPassword(hash, entry)) return false;
    // A scrambled copy left beside the hash is of no further use.
    if (!PersonalConfig.Password.empty()) {
      PersonalConfig.Password.clear();
      WritePersonalConfig();
    }
    return true;
  }
  if (!OldPasswordMatches(entry)) return false;
  // The first right entry of an old password moves it to the hash; should
  // the hash fail, the old form stays and keeps working.
  if (SetPassword(entry)) WritePersonalConfig();
  return true;
}

bool SetPassword(std::string_view password) {
  if (password.empty()) {
    ClearPassword();
    return true;
  }
  const std::string hash = platform::HashPassword(password);
  if (hash.empty() || hash.size() >= kPasswordHashBytes) return false;
  PutHash(hash);
  PersonalConfig.Password.clear();
  return true;
}

void ClearPassword() {
  PutHash({});
  PersonalConfig.Password.clear();
}

TStoredPassword SaveStoredPassword() {
  TStoredPassword saved;
  saved.Scrambled = PersonalConfig.Password;
  std::memcpy(saved.Hash.data(), HashRun(), kPasswordHashBytes);
  return saved;
}

void RestoreStoredPassword(const TStoredPassword& saved) {
  PersonalConfig.Password = saved.Scrambled;
  std::memcpy(HashRun(), saved.Hash.data(), kPasswordHashBytes);
}

}  // namespace calvenor
