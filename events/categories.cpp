/*
 * Looks up a category by name in the category file and carries its colour, rate, tax rate and text
 * into the editor boxes. ApplyCategory is the centre: it leaves the record it looked at in the
 * global CategoryRec, which ComputeAmount later reads for a second rate, and hands the rate to
 * ApplyCategoryRate, which puts it in the box its unit calls for. Names that are not found go to
 * OfferNewCategory. CheckProjectInList is a separate check of a typed project against a list.
 */
#include "events/categories.h"

#include <cmath>
#include <exception>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/recordscan.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/billing.h"
#include "events/catfile.h"
#include "events/eventtypes.h"
#include "platform/files.h"

namespace calvenor {

TCategoryRecord CategoryRec;

namespace {


// The search text may carry a detail after a colon: "TRAVEL:PARIS" finds the code TRAVEL, but
// "TRAVELS" does not. The search text arrives in upper case and the code is compared as stored. An
// empty code is refused because it would otherwise match any text starting with a colon.
bool Matches(const TCategoryRecord& rec, const std::string& search) {
  if (rec.Code.empty()) return false;
  const std::string code = rec.Code.str();
  if (code == search) return true;
  return search.find(':') != std::string::npos && search.compare(0, code.size() + 1, code + ":") == 0;
}

// The rate of a category applied to the boxes (its unit decides where it
// goes), then the amount from it.
void ApplyCategoryRate(const TCategoryRecord& cat) {
  TEditorBoxes& b = EditorBoxes;
  Billing.CategoryKeepsRate = true;
  double rate = cat.Rate.value();
  std::string number = FormatReal(2, rate);
  // ApplyCategory skips a rate of 0 as "no rate", so -1 is how a category asks for an actual zero
  // in the box.
  if (rate == -1) {
    rate = 0;
    number = BoxMoney(0);
  }
  Billing.FormulaValue = rate;
  // The amount or rate as a box shows it: at most 12 characters.
  number = number.substr(0, 12);
  switch (cat.RateUnit) {
    case '$':
      b.Amount = number;
      // With the rate box empty, the ComputeAmount call below returns early and cannot overwrite
      // this fixed amount. That is also why SetChargeBox is called here directly.
      b.Rate.clear();
      SetChargeBox();
      break;
    case 'H':
    case 'I':
      // Three decimals keep small unit rates exact: 0.585 would lose its last digit with two.
      if (cat.RateUnit == 'I') number = FormatReal(3, Billing.FormulaValue).substr(0, 12);
      Billing.ShownRate = Billing.FormulaValue;
      b.Rate = number;
      if (State.LogMode && BoxTypeIs(b.EventType, etExpense) && cat.RateUnit == 'I') Billing.CategoryRateMode = true;
      break;
    case 'L': {
      // A level names one of the five rates of the entry's one employee;
      // without both there is no rate (never a value of another slot).
      const int level = int(std::trunc(Billing.FormulaValue));
      // The rate field holds a level here, not money: 3 picks the third rate of the employee slot
      // that LookUpBillingRate settled earlier.
      const int slot = Billing.CurEmployeeIndex;
      if (slot >= 1 && slot <= 50 && level >= 1 && level <= 5) {
        Billing.ShownRate = MainConfig.EmployeeRates[size_t(slot - 1)][size_t(level - 1)].value();
        b.Rate = BoxMoney(Billing.ShownRate);
      } else {
        Billing.ShownRate = 0;
        b.Rate.clear();
      }
      break;
    }
    default:
      break;
  }
  ComputeAmount();
}

}  // namespace

std::string CategoryFilePath() {
  const std::string stored = Paths.CategoryPath.str();
  // Splits at the last slash: "data/cat.txt" is passed on as the folder "data" and the name
  // "cat.txt". A path without a slash is returned unchanged.
  const auto slash = stored.find_last_of('/');
  if (slash == std::string::npos) return stored;
  return platform::DataFilePath(stored.substr(0, slash), stored.substr(slash + 1));
}

uint8_t ApplyCategory(std::string_view name, uint8_t apply) {
  std::string text;
  return ApplyCategory(name, apply, text);
}

// With apply 1 the call reports problems and fills the description; with 0 it checks without the
// kind message and notes the length of the category text. Both may change the boxes. The result is
// 1 for an empty name or a found category of a suitable kind, and 0 otherwise. An empty name
// returns before categoryText is set.
uint8_t ApplyCategory(std::string_view name, uint8_t apply, std::string& categoryText) {
  TEditorBoxes& b = EditorBoxes;
  b.Category = std::string(name.substr(0, 50));
  const std::string search = UpperCaseStr(b.Category).substr(0, 120);
  // Cleared so that an empty table does not leave the kind of an earlier lookup behind.
  CategoryRec.TypeLetter = 0;
  uint8_t result = 0;
  if (search.empty()) return 1;

  std::vector<TCategoryRecord> table;
  if (!ReadCategoryFile(table, kCategorySearchLimit)) {
    OfferNewCategory(search);
    return 0;
  }
  // Not found, CategoryRec is left as the last record looked at.
  bool found = false;
  for (const TCategoryRecord& cat : table) {
    CategoryRec = cat;
    if (Matches(CategoryRec, search)) {
      found = true;
      break;
    }
  }

  if (found) {
    result = 1;
    const TCategoryRecord cat = CategoryRec;
    if (Billing.CategoryReapply) {
      b.EditorColorLetter = 0;
      if (IsColorLetter(cat.ColorLetter)) {
        // Outside log mode, a category without a rate may carry its colour in the unit field
        // instead.
        b.EditorColorLetter = cat.ColorLetter;
      } else if (cat.Rate.value() == 0 && !State.LogMode && IsColorLetter(cat.RateUnit)) {
        b.EditorColorLetter = cat.RateUnit;
      }
    }
    // Reset so that a nonzero value afterwards can only come from a formula on the project card.
    // Such a personal rate takes precedence over the category's, except for unit 'I'; a leftover
    // rate would block the category's rate.
    Billing.EntryRate = 0;
    if (!TrimStr(b.Project).empty() && Billing.ProjectLoaded) {
      EvaluateFormula(b.People);
    }
    if (cat.Rate.value() != 0 && (Billing.EntryRate == 0 || cat.RateUnit == 'I') && Billing.CategoryReapply) {
      ApplyCategoryRate(cat);
    } else {
      Billing.CategoryKeepsRate = false;
    }
    // The category's Amount field is used as a tax rate in percent, and the tax is recomputed once
    // the box holds it.
    if (cat.Amount.value() != 0 && b.TaxRateVisible) {
      b.TaxRate = FormatReal(2, cat.Amount.value());
      ComputeTax();
    }
  } else if (apply == 1) {
    OfferNewCategory(search);
  }

  if (found || apply == 0) {
    // The category's kind must suit the item's type.
    const char kind = CategoryRec.TypeLetter;
    int message = 0;
    // In log mode the three types tested here each accept one kind letter, and other types pass
    // unchecked. Outside log mode either of two letters will do.
    if (State.LogMode) {
      if (BoxTypeNameIs(b.EventType, etExpense) && kind != CommandLetter(786, 0)) message = 863;
      if (BoxTypeNameIs(b.EventType, etPayment) && kind != CommandLetter(787, 0)) message = 864;
      if (BoxTypeNameIs(b.EventType, etTime) && kind != CommandLetter(788, 0)) message = 865;
    } else if (kind != CommandLetter(788, 0) && kind != CommandLetter(789, 0)) {
      message = 862;
    }
    if (message != 0) {
      result = 0;
      if (apply == 1) ShowDialog(GetText(message), 0, GetText(29));
    }
  }

  // The category text: its code with "/AD", else its description up to a
  // "{" and without leading ">" marks.
  std::string text = Switches.CategoryDescriptions ? CategoryRec.Code.str() : CategoryRec.Description.str();
  // Example: ">>Travel {x}" becomes "Travel " with its trailing blank, which also counts in
  // DescCategoryMatch.
  if (const size_t brace = text.find('{'); brace != std::string::npos) text.resize(brace);
  while (!text.empty() && text.front() == '>') text.erase(text.begin());
  categoryText = text;

  if (apply == 0 && found) Billing.DescCategoryMatch = int(text.size());
  if (apply == 1 && result == 1) {
    const std::string t = TrimStr(b.Description1);
    // A description the user typed is left alone unless a category text is known to stand at its
    // start. PersonalConfig.ConfirmDelete switches this filling on or off.
    if ((t.empty() || Billing.DescCategoryMatch > 0) && PersonalConfig.ConfirmDelete) {
      try {
        if (Billing.DescCategoryMatch == 0) {
          b.Description1 = text + (Switches.CategoryDescriptions ? ": " : " ");
        } else {
          // Swaps just the old category text: with a match length of 6, "Travel to court" becomes
          // "Meeting to court" for the new text "Meeting". The old separator stays because the
          // length does not include it. The minimum keeps substr from throwing when the
          // description has become shorter than the match.
          const size_t from = std::min(size_t(Billing.DescCategoryMatch), b.Description1.size());
          b.Description1 = text + b.Description1.substr(from, 99);
        }
      } catch (const std::exception& e) {
        ShowExceptionError(e, "ESEFS2");
      }
    }
  }
  return result;
}

// Declining empties the category box. On a network, just the main user gets to the category
// editor; others are shown that user's initials, and their text stays in the box.
void OfferNewCategory(std::string_view category) {
  const int answer = ShowDialog("\"" + std::string(category) + GetText(784), 0, GetText(407), GetText(408), {}, 1);
  if (answer != 1) {
    EditorBoxes.Category.clear();
    return;
  }
  if (State.OnNetwork && !(State.CurrentUserInitials == MainConfig.MainUserInitials)) {
    ShowDialog(GetText(1732) + " " + MainConfig.MainUserInitials.str() + ".", 0, GetText(29));
    return;
  }
  FormEntries.CategoryEditor();
}

// Returns 1 for an empty or listed project, 2 when the user answers 1 to the question about an
// unlisted one, and 0 for another answer. The caller's text is trimmed in place. An entry has its
// id in the first 12 characters and may have a client number after the first colon, which counts
// just with showClientNumbers.
uint8_t CheckProjectInList(std::string& projectText, const std::vector<std::string>& entries, bool showClientNumbers) {
  projectText = TrimStr(projectText);
  const std::string search = UpperCaseStr(projectText).substr(0, 120);
  if (search.empty()) return 1;
  for (const std::string& entry : entries) {
    if (UpperCaseStr(TrimStr(entry.substr(0, 12))) == search) return 1;
    const size_t colon = entry.find(':');
    if (showClientNumbers && colon != std::string::npos &&
        UpperCaseStr(TrimStr(entry.substr(colon + 1, 12))) == search)
      return 1;
  }
  const int answer = ShowDialog("\"" + search + GetText(320), 0, GetText(407), GetText(408), {}, 1);
  return answer == 1 ? 2 : 0;
}

}  // namespace calvenor
