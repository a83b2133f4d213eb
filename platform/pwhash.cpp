/*
 * Makes and checks password hash texts through libsodium, each call first making sure the library
 * is initialised. The cost switch is read only when hashing.
 */
#include "platform/pwhash.h"

#include <sodium.h>

#include <array>

namespace calvenor::platform {

namespace {

static_assert(crypto_pwhash_STRBYTES == kPasswordHashMaxLength + 1, "the hash text and its terminator");

bool lowestCost = false;

bool SodiumReady() {
  // sodium_init returns 1 when it has already run, so only a negative result is a failure. The
  // static keeps the first answer, a failure included.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::string HashPassword(std::string_view password) {
  if (!SodiumReady()) return {};
  std::array<char, crypto_pwhash_STRBYTES> out{};
  const unsigned long long ops = lowestCost ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  const size_t memory = lowestCost ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(), ops, memory,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return {};
  return std::string(out.data());
}

bool VerifyPassword(std::string_view hash, std::string_view password) {
  if (!SodiumReady() || hash.empty() || hash.size() > kPasswordHashMaxLength) return false;
  std::array<char, crypto_pwhash_STRBYTES> text{};
  // The size check above leaves a zero byte after the copy: at most 127 characters in 128 bytes.
  hash.copy(text.data(), hash.size());  // the library reads a terminated text
  return crypto_pwhash_str_verify(text.data(), password.data(), password.size()) == 0;
}

void SetLowestPasswordHashCostForTests(bool lowest) { lowestCost = lowest; }

}  // namespace calvenor::platform
