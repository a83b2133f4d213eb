#pragma once
// Password hashing: a salted, deliberately slow hash (Argon2id) for the
// passwords the program keeps, so that a stored password cannot be read back
// or cheaply guessed from the file that holds it.
//
// The hash is a self-describing text of printable ASCII (algorithm, cost,
// salt and hash, "$argon2id$v=19$m=...") of at most kPasswordHashMaxLength
// characters; a password checked against it later needs nothing else.

#include <cstddef>
#include <string>
#include <string_view>

namespace calvenor::platform {

// The longest hash text HashPassword returns.
inline constexpr size_t kPasswordHashMaxLength = 127;

// The hash text of `password` (its bytes as given), with a fresh random salt;
// empty when it could not be made (the memory the hash needs was refused).
std::string HashPassword(std::string_view password);

// True when `password` is the one `hash` was made from. A hash text that is
// empty or not one HashPassword makes never matches.
bool VerifyPassword(std::string_view hash, std::string_view password);

// With `lowest` on, HashPassword makes its hashes at the lowest cost the hash
// allows (the text names its cost, so VerifyPassword checks them the same
// way): tests that set and check many passwords turn it on. The program
// never does.
void SetLowestPasswordHashCostForTests(bool lowest);

}  // namespace calvenor::platform
