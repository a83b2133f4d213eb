/*
 * Writes card records in three text layouts and reads two of them back. CardRecordText picks the
 * layout from the report type and sends the line to the report file. On import, ImportCardLine and
 * ImportContactLine parse one line, look its card up through TCardKeyIndex and the reader
 * callback, and return either a new card or the stored card with the line's fields laid over it.
 * They leave saving to the caller, which learns from the result's verdict, card number and merge
 * flag what to do. Column positions must stay in step between each writer and its reader.
 */
#include "admin/cardcsv.h"

#include "admin/calxchg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "reports/huntparams.h"
#include "reports/reportfile.h"

namespace calvenor {

namespace {

// The 60-character value of miscellaneous field i: the first 30 characters
// padded when a tail follows, then the tail.
std::string MiscValue(const TCardRecord& card, size_t i) {
  std::string v = card.Misc[i].str();
  if (!card.MiscTail[i].empty()) {
    // The padding puts the tail at character 31, where ImportCardLine splits the value again: a
    // first part of 4 characters gets 26 blanks before the tail.
    v.resize(30, ' ');
    v += card.MiscTail[i].str();
  }
  return v;
}

// `text` cut to `limit` characters; a cut that leaves a quote open closes it,
// so that the columns after it still read.
std::string CutQuoted(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  text.resize(limit);
  // An odd number of quotes means the cut fell inside a column. Cut to 7 characters, the text
  // "ab","cd" becomes "ab","" because the last character is turned into the closing quote.
  if (std::count(text.begin(), text.end(), '"') % 2 != 0) {
    text.back() = '"';
    // If the last character was itself the opening quote, replacing it changed nothing, so it is
    // dropped: a cut at 6 leaves "ab", with its comma.
    if (std::count(text.begin(), text.end(), '"') % 2 != 0) text.pop_back();
  }
  return text;
}

// Rates compare as the layout writes them: to the cent.
bool SameRate(double a, double b) { return std::llround(a * 100) == std::llround(b * 100); }

int EmployeeSlot(const TMainConfig& office, std::string_view initials) {
  const std::string want = UpperCaseStr(TrimStr(initials));
  // Blank initials must not match, or a card without a responsible employee would be given the
  // first unused slot.
  if (want.empty()) return -1;
  // Compares trimmed and in upper case; the first match wins and its index from 0 is returned.
  for (size_t i = 0; i < office.EmployeeInitials.size(); ++i)
    if (UpperCaseStr(TrimStr(office.EmployeeInitials[i].view())) == want) return int(i);
  return -1;
}

std::string NoteExtension(int16_t kind) {
  switch (kind) {
    case kPhoneBookCards: return ".DAW";
    case kPayeeCards: return ".DAX";
    default: return ".DAN";
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Export

double CardChargeRate(const TCardRecord& card, const TMainConfig& office, int& employeeIndex) {
  // Three steps in fixed order: the employee's rate for the card's level, the flat rate in its
  // place when set, then the maximum as a cap. Level rate 200, flat rate 250 and maximum 225 give
  // 225. A maximum of 0 means no cap, and with neither an employee rate nor a flat rate the result
  // is 0.
  double rate = 0;
  // The slot goes back to the caller even when the flat rate decides, and is -1 for unknown
  // initials.
  employeeIndex = EmployeeSlot(office, card.RespEmployee.view());
  if (employeeIndex >= 0 && card.RateLevel >= 1 && card.RateLevel <= 5)
    rate = office.EmployeeRates[size_t(employeeIndex)][size_t(card.RateLevel - 1)];
  if (card.FlatRate > 0) rate = card.FlatRate;
  if (card.MaxRate > 0 && card.MaxRate < rate) rate = card.MaxRate;
  return rate;
}

std::string CardCsvText(const TCardRecord& card, bool csv, const TMainConfig& office) {
  std::string out = csv ? "\"" : "";
  int count = 0;
  // With `csv` the values share one line and the separator is written before each value but the
  // first; without it each value gets a line of its own and no quotes are put around it.
  auto field = [&](std::string_view text) {
    if (count++ > 0 && csv) out += "\",\"";
    out += NoQuotes(text);
    if (!csv) out += kCrLf;
  };
  auto date = [](int16_t d) { return d ? FormatNumericDate(d) : std::string(); };
  // The order of the calls from here on is the layout: ImportCardLine reads these 33 values back
  // by number, so adding or moving one means changing both.
  field(card.CardId.view());
  field(card.MasterId.view());
  field(card.Name.view());
  field(card.FirstName.view());
  field(card.Address1.view());
  field(card.Address2.view());
  field(card.Address3.view());
  field(card.Zip.view());
  field(card.Phone.view());
  field(card.CellPhone.view());
  field(card.Fax.view());
  field(card.Email.view());
  field(card.Company.view());
  field(card.Salutation.view());
  field(card.CaseName.view());
  field(card.RelatedAccount.view());
  field(card.RespEmployee.view());
  field(date(card.DateOpened));
  field(date(card.LastPayDate));
  // These are fields 20 to 27; the five amounts after them are 28 to 32.
  for (size_t i = 0; i < 8; ++i) field(MiscValue(card, i));
  field(DecimalText(card.Balance));
  field(DecimalText(card.Retainer));
  field(DecimalText(card.ContingentPercent));
  field(DecimalText(card.FixedFee));
  field(DecimalText(card.InterestRate));
  int slot = -1;
  // Field 33 carries the rate that results, not the level or flat rate behind it; the import works
  // back from the rate to a level.
  field(DecimalText(CardChargeRate(card, office, slot)));
  if (csv) {
    out += '"';
    out += kCrLf;
  }
  return out;
}

std::string CardReportLineText(const TCardRecord& card, const std::vector<std::string>* noteLines,
                               int32_t noteLineLimit) {
  std::vector<std::string> cols = {
      card.Name.str(),
      card.FirstName.str(),
      "",
      card.Company.str(),
      card.Phone.str(),
      "",
      card.CellPhone.str(),
      "",
      card.Fax.str(),
      card.CardId.str() + GetText(1665),
      card.Email.str(),
      card.Address1.str() + " " + card.Address2.str(),
      card.Address3.str(),
      card.State.str(),
      card.Zip.str(),
      "",
  };
  // The eight miscellaneous values go out in pairs, which adds four columns to the sixteen above.
  for (size_t i = 0; i < 8; i += 2) cols.push_back(MiscValue(card, i) + " " + MiscValue(card, i + 1));
  std::string head;
  for (const auto& c : cols) {
    if (!head.empty()) head += ',';
    // The blank before the closing quote keeps even an empty value from becoming an empty pair of
    // quotes.
    head += "\"" + NoQuotes(c) + " \"";
  }
  // Cut before the note is added, so the 255 characters limit the card's own columns and not the
  // note.
  std::string out = CutQuoted(std::move(head), 255);
  // The note column exists only for a card that names a note file, so such a line has one column
  // more than others.
  if (!card.NoteFile.empty()) {
    std::string note;
    if (noteLines) {
      // A negative limit counts as 0; converted straight to size_t it would become a huge number
      // and let the whole note through.
      const size_t limit = size_t(std::max<int32_t>(0, noteLineLimit));
      for (size_t i = 0; i < noteLines->size() && i < limit; ++i) note += NoQuotes((*noteLines)[i]) + " ";
    }
    // Covers a note that could not be read, is empty or is limited to no lines; the column then
    // holds a single blank.
    if (note.empty()) note = " ";
    out += ",\"" + note + "\"";
  }
  out += ",\" \"";
  out += kCrLf;
  return out;
}

namespace {

// The check value (0-999999) of a record number.
int32_t RecordCheck(int32_t n) { return int32_t((int64_t(n) * 48271 + 7919) % 999983); }

}  // namespace

std::string CheckedRecordNumberText(int32_t n) {
  std::string frac = std::to_string(RecordCheck(n));
  // The reader wants exactly six digits after the point. Record 1 has the check value 48271 + 7919
  // = 56190, so its text is "1.056190".
  frac.insert(0, 6 - frac.size(), '0');
  return std::to_string(n) + "." + frac;
}

bool ReadCheckedRecordNumber(std::string_view text, int32_t& n) {
  const size_t dot = text.find('.');
  // One to nine digits before the point keep the number within 32 bits, and the total length
  // leaves exactly six after it.
  if (dot == std::string_view::npos || dot == 0 || dot > 9 || text.size() != dot + 7) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (i != dot && (text[i] < '0' || text[i] > '9')) return false;
  const int32_t value = int32_t(std::strtol(std::string(text.substr(0, dot)).c_str(), nullptr, 10));
  const int32_t check = int32_t(std::strtol(std::string(text.substr(dot + 1)).c_str(), nullptr, 10));
  // A decimal number that happens to have the right shape is refused unless its check value fits,
  // and `n` is then left unchanged.
  if (check != RecordCheck(value)) return false;
  n = value;
  return true;
}

std::string ContactLineText(const TCardRecord& card, int32_t recordNum) {
  // Columns not set below stay empty but are still written, since the import finds its values by
  // counting columns.
  std::array<std::string, kContactColumns + 1> c;  // c[1] .. c[92]
  c[1] = " ";
  c[2] = card.FirstName.str();
  c[4] = card.Name.str();
  c[6] = card.Company.str();
  c[9] = card.Address1.str();
  c[10] = card.Address2.str();
  c[12] = card.Address3.str();
  c[13] = card.State.str();
  // The postal code stands in the column the import reads it from, so that a
  // card sent out and read back keeps it.
  c[14] = card.Zip.str();
  c[31] = card.Fax.str();
  c[32] = card.Phone.str();
  c[41] = card.CellPhone.str();
  c[58] = card.Email.str();
  c[72] = card.CardId.str();
  // Ties the line to its record; ImportContactLine merges into a stored card only when this text
  // reads back correctly.
  c[77] = CheckedRecordNumberText(recordNum);
  c[92] = " ";
  auto quoted = [&](int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) {
      if (i > from) s += ',';
      s += "\"" + NoQuotes(c[size_t(i)]) + "\"";
    }
    return s;
  };
  // Only columns 1 to 15 are held to 255 characters; the phones, card ID and record number after
  // them go out whole. At the widths the import uses, the first part has 205 characters of values,
  // 30 quotes and 14 commas, which makes 249.
  return CutQuoted(quoted(1, 15), 255) + "," + quoted(16, kContactColumns) + std::string(kCrLf);
}

void CardRecordText(const TCardRecord& card, int32_t recordNum) {
  switch (Records.ProjReportParams.ReportType) {
    case 6:
      ReportTextFile.Write(ContactLineText(card, recordNum));
      break;
    case 7: {
      std::vector<std::string> lines;
      // Separates a note that was read from one that was not; in the second case a null pointer is
      // passed and the note column gets its blank.
      bool read = false;
      if (!card.NoteFile.empty()) {
        const std::string path =
            platform::DataFilePath(Paths.NoteDir.str(), TrimStr(card.NoteFile.view()) + NoteExtension(Cards.CardFileKind));
        std::string text;
        if (!path.empty() && platform::ReadWholeFile(path, text).ok()) {
          lines = SplitTextLines(text);
          read = true;
        }
      }
      ReportTextFile.Write(CardReportLineText(card, read ? &lines : nullptr, Switches.CardTextLimit));
      break;
    }
    // Any report type other than 6 and 7 uses the 33-field layout, quoted or one value to a line
    // depending on CsvMode.
    default: {
      ReportTextFile.Write(CardCsvText(card, CsvMode != 0, MainConfig));
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Import

void TCardKeyIndex::Add(std::string_view cardId, int32_t recordNum) {
  const std::string key = UpperCaseStr(TrimStr(cardId));
  // emplace does not replace an existing entry, so among cards with the same ID the first one
  // added is found. Blank IDs are left out, and looking one up gives 0.
  if (!key.empty()) first_.emplace(key, recordNum);
}

int32_t TCardKeyIndex::Find(std::string_view key) const {
  auto it = first_.find(UpperCaseStr(TrimStr(key)));
  return it == first_.end() ? 0 : it->second;
}

std::string ContactCardKey(std::string_view name, std::string_view firstName, std::string_view company) {
  // "Smith" and "John" give "SMIT JOHN". The four characters are taken before blanks are removed,
  // so "De Witt" contributes "DEW", and the outer trim drops the dividing blank when one name is
  // missing.
  std::string key = TrimStr(UpperCaseStr(RemoveSpaces(name.substr(0, 4)) + " " + RemoveSpaces(firstName.substr(0, 4))));
  // The company serves only when both names are blank: "Acme Trading" is cut to "Acme Tra" and
  // gives "ACMETRA".
  if (key.empty() && !TrimStr(company).empty()) key = TrimStr(UpperCaseStr(RemoveSpaces(company.substr(0, 8))));
  return key;
}

TCardImportResult ImportCardLine(TImportReader& reader, const TCardKeyIndex& keys, const TStoredCardReader& readStored,
                                 TCardRecord& card) {
  ClearCardRecord(card);
  std::array<std::string, kCardCsvFields + 1> f;  // f[1] .. f[33]
  TCardImportResult result;
  // A line whose shape does not fit the layout ends here, with the verdict and reason passed on
  // unchanged.
  const TImportResult shape = ReadLayoutLine(reader, f);
  if (shape.Verdict != TImportVerdict::kImported) {
    result.Verdict = shape.Verdict;
    result.Reason = shape.Reason;
    return result;
  }
  auto reject = [&](int n, std::string_view what) {
    result.Verdict = TImportVerdict::kRejected;
    result.Reason = "field " + std::to_string(n) + ": " + std::string(what) + " \"" + f[size_t(n)].substr(0, 40) + "\"";
    return result;
  };
  // Values longer than their field are cut without a message; only dates and numbers can reject
  // the line below.
  auto text = [&](int n, size_t width) { return std::string_view(f[size_t(n)]).substr(0, width); };
  card.CardId = UpperCaseStr(text(1, 12));
  card.MasterId = text(2, 12);
  card.Name = text(3, 30);
  card.FirstName = text(4, 20);
  card.Address1 = text(5, 30);
  card.Address2 = text(6, 30);
  card.Address3 = text(7, 30);
  card.Zip = text(8, 12);
  card.Phone = text(9, 30);
  card.CellPhone = text(10, 30);
  card.Fax = text(11, 20);
  card.Email = text(12, 60);
  card.Company = text(13, 50);
  card.Salutation = text(14, 30);
  card.CaseName = text(15, 30);
  card.RelatedAccount = text(16, 12);
  card.RespEmployee = text(17, 3);
  int16_t* dates[] = {&card.DateOpened, &card.LastPayDate};
  for (int n = 18; n <= 19; ++n) {
    const std::string& t = f[size_t(n)];
    const int32_t d = t.empty() ? 0 : ParseExistingDate(t);
    // An empty date is accepted as 0, so a result of 0 from a text that is not empty has to mean
    // failure.
    if (!t.empty() && (d == 0 || d == kInvalidDate)) return reject(n, "not a date");
    *dates[n - 18] = int16_t(d);
  }
  for (size_t i = 0; i < 8; ++i) {
    const std::string& t = f[20 + i];
    // Trimmed only while the value fits in 30 characters. With a tail the first 30 are stored
    // again as they stand, because a trimmed first part would lose the blanks between it and the
    // tail. A value of 45 characters splits into 30 and 15.
    card.Misc[i] = TrimStr(std::string_view(t).substr(0, 30));
    card.MiscTail[i] = t.size() > 30 ? std::string_view(t).substr(30, 30) : std::string_view();
    if (!card.MiscTail[i].empty()) card.Misc[i] = std::string_view(t).substr(0, 30);
  }
  Real48* reals[] = {&card.Balance, &card.Retainer, &card.ContingentPercent, &card.FixedFee, &card.InterestRate};
  // Fields 28 to 32 go into the five amounts above; field 33 is only checked here, since it
  // becomes a level or a flat rate further down.
  for (int n = 28; n <= 33; ++n) {
    const std::string& t = f[size_t(n)];
    if (!t.empty() && !IsQuietNumber(t)) return reject(n, "not a number");
    if (n < 33) *reals[n - 28] = t.empty() ? 0.0 : ParseReal(t);
  }
  // The charge rate: the last rate level of the responsible employee that
  // gives it, else a flat rate.
  const double rate = f[33].empty() ? 0.0 : ParseReal(f[33]);
  const int slot = EmployeeSlot(MainConfig, card.RespEmployee.view());
  int level = 0;
  // The search runs through to the end, so the highest matching level wins: with rates 100, 150,
  // 150, 200, 250 a rate of 150.00 gives level 3.
  if (slot >= 0)
    for (int l = 1; l <= 5; ++l)
      if (SameRate(MainConfig.EmployeeRates[size_t(slot)][size_t(l - 1)], rate)) level = l;
  if (level > 0) card.RateLevel = int16_t(level);
  else card.FlatRate = rate;

  result.CardNum = kImportNewCard;
  result.Verdict = TImportVerdict::kImported;
  // The result already stands as a new card at this point, and a card ID that is blank or unknown
  // keeps it so.
  const int32_t found = keys.Find(card.CardId.view());
  if (found <= 0) return result;
  // A card with this ID is in the file: the line's fields go onto it and the
  // card keeps what the layout does not carry (its note, billing history,
  // tag and the like).
  TCardRecord stored;
  // Falling back to a new card here would put a second card with the same ID in the file, so the
  // line is rejected.
  if (!readStored(found, stored).ok()) {
    result.Verdict = TImportVerdict::kRejected;
    result.Reason = "card " + card.CardId.str() + ": the stored card cannot be read";
    return result;
  }
  stored.CardId = card.CardId;
  stored.MasterId = card.MasterId;
  stored.Name = card.Name;
  stored.FirstName = card.FirstName;
  stored.Address1 = card.Address1;
  stored.Address2 = card.Address2;
  stored.Address3 = card.Address3;
  stored.Zip = card.Zip;
  stored.Phone = card.Phone;
  stored.CellPhone = card.CellPhone;
  stored.Fax = card.Fax;
  stored.Email = card.Email;
  stored.Company = card.Company;
  stored.Salutation = card.Salutation;
  stored.CaseName = card.CaseName;
  stored.RelatedAccount = card.RelatedAccount;
  stored.RespEmployee = card.RespEmployee;
  stored.DateOpened = card.DateOpened;
  stored.LastPayDate = card.LastPayDate;
  stored.Misc = card.Misc;
  stored.MiscTail = card.MiscTail;
  stored.Balance = card.Balance;
  stored.Retainer = card.Retainer;
  stored.ContingentPercent = card.ContingentPercent;
  stored.FixedFee = card.FixedFee;
  stored.InterestRate = card.InterestRate;
  // The rate: the level that gives it, unless the card's own flat rate
  // already does; else the flat rate.
  if (level > 0) {
    stored.RateLevel = int16_t(level);
    // CardChargeRate puts a flat rate before the level, so an old flat rate of 250 would hide a
    // level that gives 150 and is cleared. One equal to the line's rate gives the same result and
    // stays.
    if (double(stored.FlatRate) > 0 && !SameRate(double(stored.FlatRate), rate)) stored.FlatRate = 0.0;
  } else {
    stored.FlatRate = rate;
  }
  // The caller gets the complete merged record, together with the number of the card it has to
  // replace.
  card = stored;
  result.CardNum = found;
  result.Merged = true;
  return result;
}

TCardImportResult ImportContactLine(TImportReader& reader, const TCardKeyIndex& keys,
                                    const TStoredCardReader& readStored, TCardRecord& card) {
  ClearCardRecord(card);
  TCardImportResult result;
  std::array<std::string, kContactColumns + 1> c;  // c[1] .. c[92]
  for (int n = 1; n <= kContactColumns; ++n) {
    c[size_t(n)] = reader.ReadImportField();
    if (reader.TooLong()) {
      result.Reason = "column " + std::to_string(n) + ": longer than " + std::to_string(kImportFieldCap) + " characters";
      return result;
    }
    if (reader.LineEnded()) break;
  }
  // Surplus columns are passed over so that the next call starts on a new line.
  if (!reader.LineEnded() && !reader.AtEnd()) reader.SkipLine();
  for (int n = 1; n <= kContactColumns; ++n)
    if (c[size_t(n)].find('\0') != std::string::npos) {
      // A NUL byte is no character of a text: the line is not taken as text.
      result.Reason = "column " + std::to_string(n) + ": holds a NUL byte";
      return result;
    }
  result.AskDelete = UpperCaseStr(c[1]).starts_with("XXX");
  auto text = [&](int n, size_t width) { return std::string_view(c[size_t(n)]).substr(0, width); };
  // Parsed into a record of its own, because it may end up as a new card or be laid over a stored
  // one.
  TCardRecord in;
  ClearCardRecord(in);
  in.FirstName = text(2, 20);
  in.Name = text(4, 30);
  in.Company = text(6, 50);
  in.Address1 = text(9, 30);
  in.Address2 = text(10, 30);
  // The state goes after the city, unless the city's column carries it
  // already (as a card sent out by this program does).
  std::string city = c[12];
  // "Springfield" with state "IL" becomes "Springfield, IL", while a city that ends that way
  // already is left alone, so repeated exports and imports do not add the state again.
  if (!c[13].empty() && !TrimStr(city).ends_with(", " + TrimStr(c[13]))) city += ", " + c[13];
  in.Address3 = std::string_view(city).substr(0, 30);
  in.State = text(13, 2);
  in.Zip = text(14, 12);
  in.Fax = text(31, 20);
  in.Phone = text(32, 30);
  in.CellPhone = text(41, 30);
  in.Email = text(58, 60);
  std::string key = ContactCardKey(in.Name.view(), in.FirstName.view(), in.Company.view());
  // A card ID in column 72 takes precedence over the key made from the names; either way the key
  // is cut to 12 characters.
  if (!c[72].empty()) key = UpperCaseStr(c[72]);
  key = key.substr(0, 12);

  // The name, address and phone fields of the line over `onto`.
  auto overlay = [&](TCardRecord& onto) {
    onto.FirstName = in.FirstName;
    onto.Name = in.Name;
    onto.Company = in.Company;
    onto.Address1 = in.Address1;
    onto.Address2 = in.Address2;
    onto.Address3 = in.Address3;
    onto.State = in.State;
    onto.Zip = in.Zip;
    onto.Fax = in.Fax;
    onto.Phone = in.Phone;
    onto.CellPhone = in.CellPhone;
    onto.Email = in.Email;
  };
  // The key serves as both card ID and master ID. An "XXX" line tags the new card directly, so
  // ConfirmTagImported does not ask about it.
  auto asNew = [&]() {
    card = in;
    card.CardId = key;
    card.MasterId = key;
    card.Tagged = result.AskDelete ? 1 : 0;
    result.CardNum = kImportNewCard;
    result.Verdict = TImportVerdict::kImported;
    return result;
  };

  int32_t n = 0;
  if (ReadCheckedRecordNumber(c[77], n)) {
    // Valid record numbers run from 1 to RecordCount - 1; a number outside that range leads to a
    // new card without a key lookup.
    if (n < 1 || n >= keys.RecordCount) return asNew();
    TCardRecord stored;
    int32_t match = 0;
    // The record number alone is not enough, since another card may stand there by now. It counts
    // only while that card's ID equals the key; otherwise the index is asked for the key.
    if (readStored(n, stored).ok() && UpperCaseStr(TrimStr(stored.CardId.view())) == key) {
      match = n;
    } else if (const int32_t found = keys.Find(key); found > 0 && readStored(found, stored).ok()) {
      match = found;
    }
    // No stored card was both found and readable, so the line is added as a new one.
    if (match == 0) return asNew();
    card = stored;
    overlay(card);
    // Starts untagged so that an "XXX" line can still bring up the question in ConfirmTagImported.
    card.Tagged = 0;
    result.CardNum = match;
    result.Merged = true;
    result.Verdict = TImportVerdict::kImported;
    return result;
  }
  // A line from another program: new unless the key is there already.
  if (keys.Find(key) > 0) {
    card = in;
    card.CardId = key;
    result.CardNum = kImportSkipLine;
    result.Verdict = TImportVerdict::kDuplicate;
    return result;
  }
  return asNew();
}

bool ConfirmTagImported(const TCardImportResult& result, TCardRecord& card) {
  // Returns true only when this call set the tag. A card already tagged, like a new one from an
  // "XXX" line, gives false without a question.
  if (!result.AskDelete || card.Tagged) return false;
  const std::string text = "\"XXX " + card.CardId.str() + " (" + card.FirstName.str() + " " + card.Name.str() +
                           " ...\"\r\n\n\n" + GetText(1969);
  // Any answer other than 1 leaves the card untagged.
  if (ShowDialog(text, 3, GetText(407), GetText(408), {}, 2) != 1) return false;
  card.Tagged = 1;
  return true;
}

}  // namespace calvenor
