#pragma once
// The user's program password, kept in the personal record (PersonalConfig,
// CFG<initials>.DAF).
//
// The password is stored as a salted slow hash (platform/pwhash.h) in the
// personal record's reserved run at offsets 446-573 (the first 128 bytes of
// TPersonalConfig.Reserved446): a length byte at 446 and up to 127
// characters of hash text from 447, the rest zero. Nothing in the file lets
// the password be read back.
//
// Files written by earlier versions hold the password in the field Password
// (offset 98) in a reversible scrambled form, upper-cased and at most 8
// characters. Such a password is still accepted, in any case, once: the
// first right entry replaces it with the hash of what was typed, clears the
// old field and writes the personal record. From then on only the hash
// counts.
//
// Passwords are compared exactly as typed (case counts) and may be up to
// kPasswordMaxLength characters long. None of these routines writes a
// password or anything typed into the trace log.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/bytes.h"

namespace calvenor {

// Where the hash lies in the personal record.
inline constexpr size_t kPasswordHashOffset = 446;
inline constexpr size_t kPasswordHashBytes = 128;

// The longest password the program takes.
inline constexpr int kPasswordMaxLength = 64;

// The hash text held in PersonalConfig; empty when it holds none (a run that
// does not hold a hash text, such as zeros, counts as none).
std::string StoredPasswordHash();

// True when PersonalConfig holds a password: a hash or an old scrambled one.
bool PasswordStored();

// Checks `entry` against the stored password. A right entry matched against
// an old scrambled password replaces it with the hash and writes the
// personal record (WritePersonalConfig). False when nothing is stored.
bool CheckPassword(std::string_view entry);

// Stores the hash of `password` in PersonalConfig and clears the old field;
// an empty password removes the password. Nothing is written to the file.
// False when the hash could not be made (PersonalConfig is then unchanged).
bool SetPassword(std::string_view password);

// Removes the password from PersonalConfig (hash and old field).
void ClearPassword();

// Both stored forms of the password, for putting a password aside and back.
struct TStoredPassword {
  ShortString<8> Scrambled;
  std::array<uint8_t, kPasswordHashBytes> Hash{};
};
TStoredPassword SaveStoredPassword();
void RestoreStoredPassword(const TStoredPassword& saved);

}  // namespace calvenor
