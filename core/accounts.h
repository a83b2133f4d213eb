#pragma once
// The accounts file ACCT.DAF in the data directory (Paths.AccountPath): one
// 68-byte record per account, no header record. Writers hold the lock "ACCT"
// around WriteAccount.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/bytes.h"
#include "platform/files.h"

namespace calvenor {

struct TAccountRecord {
  static constexpr size_t kSize = 68;

  ShortString<12> Code;  // account code, the search key
  Real48 Amount1;        // first amount column
  Real48 Amount2;        // second amount column
  Real48 Balance;
  char TypeLetter = 0;   // account type letter
  ShortString<30> Name;
  uint8_t Flag = 0;        // removal mark: the rebuild of ACCT.DAF leaves such an account out
  int32_t LastNumber = 0;  // last used number (cheque numbers)

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "Code", self.Code);
    v(13, "Amount1", self.Amount1);
    v(19, "Amount2", self.Amount2);
    v(25, "Balance", self.Balance);
    v(31, "TypeLetter", self.TypeLetter);
    v(32, "Name", self.Name);
    v(63, "Flag", self.Flag);
    v(64, "LastNumber", self.LastNumber);
  }
};

// Record number of the account FindAccount found; -1 when it found none.
extern int32_t FoundAccountIndex;

// Looks for the account whose code equals `code` (its first 12 characters).
// Found: the account is in Records.AccountRec, its record number in
// FoundAccountIndex, and the result is true. Not found (also for an empty
// code, a missing or empty file): Records.AccountRec is cleared,
// FoundAccountIndex is -1 and the result is false. A failed read is
// reported with the location "RAcR-" and the tag.
[[nodiscard]] bool FindAccount(std::string_view code, std::string_view tag);
// The same into `account` and `index`, the buffer left alone.
[[nodiscard]] bool FindAccountInto(std::string_view code, TAccountRecord& account, int32_t& index,
                                   std::string_view tag);
// The same, telling whether the file could be read: `found` as the result
// above, and the status of the read (Ok for a missing file; a failure is
// reported as above).
platform::IoStatus FindAccountStatus(std::string_view code, TAccountRecord& account, int32_t& index, bool& found,
                                     std::string_view tag);

// Writes Records.AccountRec as record n of ACCT.DAF, creating the file when
// it does not exist (an existing file is never truncated). An existing file
// that cannot be opened is tried 10 times a second apart; then texts
// 1901-1903 name it and State.FatalStop is set. A negative n writes the
// first record of an empty file only; on a file that holds accounts it is
// refused and reported, so no account is overwritten by mistake. Failures
// are reported with the location "WAcR-" and the tag.
[[nodiscard]] platform::IoStatus WriteAccount(int32_t n, std::string_view tag);
// The same for `account`.
[[nodiscard]] platform::IoStatus WriteAccountFrom(int32_t n, const TAccountRecord& account, std::string_view tag);

}  // namespace calvenor
