#pragma once
// Categories applied to events. A category is a short code of the office's
// category file CATGRY.DAF: it brings an item a colour, a default rate and
// rate unit, a default tax rate, ledger postings and a description text.
// ApplyCategory looks a code up, checks that the category's kind suits the
// item's type and copies its colour and money defaults into the editor's
// boxes (EditorBoxes, events/billing.h); CheckProjectInList tests the project
// box against the project list.
//
// CATGRY.DAF holds 91-byte records numbered from 0, without a header; the
// category table editor rewrites it whole (one record per table row, 200
// rows). Readers take no lock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"

namespace calvenor {

struct TCategoryRecord {
  static constexpr size_t kSize = 91;

  ShortString<12> Code;         // upper case, the key; empty = a free row
  ShortString<34> Description;  // a "{" starts a part not copied into descriptions
  char ColorLetter = 0;         // 'A'..'P', 0 = no colour
  char TypeLetter = 0;          // the kind: first letter of text 786, 787, 788 or 789
  char RateUnit = 0;            // "$" amount, "H" or "I" hourly rate, "L" rate level; in the schedule a colour letter
  ShortString<13> Posting1;     // "+" or "-" and an account code
  ShortString<13> Posting2;
  Real48 Amount;                // the default tax rate in percent
  Real48 Rate;                  // default rate or level; 0 = none; -1 = a rate of zero

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "Code", self.Code);
    v(13, "Description", self.Description);
    v(48, "ColorLetter", self.ColorLetter);
    v(49, "TypeLetter", self.TypeLetter);
    v(50, "RateUnit", self.RateUnit);
    v(51, "Posting1", self.Posting1);
    v(65, "Posting2", self.Posting2);
    v(79, "Amount", self.Amount);
    v(85, "Rate", self.Rate);
  }
};

// The category found last (the editor reads its postings from here).
extern TCategoryRecord CategoryRec;

// Only the first records of the file are searched.
inline constexpr int kCategorySearchLimit = 201;

// DataDir/CATGRY.DAF as found on disk (Paths.CategoryPath), any case.
std::string CategoryFilePath();

// Looks the category `name` (cut to 50) up and applies it to the boxes:
//   1  the name is empty, or the category was found and suits the item's type
//   0  the file cannot be read, the code is not in it, or its kind does not
//      suit the type (with apply 1 a message says which)
// The box text is matched as the code itself or as the code followed by ":"
// (a list line). A found category sets the colour and the rate (when
// Billing.CategoryReapply is set), the tax rate, and with apply 1 puts its
// text at the start of the description's first line (replacing the text of
// a category applied before). With apply 0 it only measures that text
// (Billing.DescCategoryMatch) and asks nothing unless the file cannot be
// read. A file that cannot be read, and an unknown code with apply 1, offer
// to make the category (OfferNewCategory).
uint8_t ApplyCategory(std::string_view name, uint8_t apply);
// The same, also giving the category's text as it starts a description (its
// code with "/AD", else its description up to a "{" and without leading ">"
// marks) in `text`; `text` is left alone when nothing was looked up.
uint8_t ApplyCategory(std::string_view name, uint8_t apply, std::string& text);

// Asks whether the unknown category `category` (upper case) is to be made;
// only the main user may open the category editor on a shared directory.
void OfferNewCategory(std::string_view category);

// Whether the project box's text (trimmed in place) is in the project list
// `entries`: 1 empty or listed; otherwise the user is asked whether to use
// it anyway: 2 yes, 0 no. With `showClientNumbers` ("/SN") the card id after
// the entry's ":" counts as well.
uint8_t CheckProjectInList(std::string& projectText, const std::vector<std::string>& entries, bool showClientNumbers);

}  // namespace calvenor
