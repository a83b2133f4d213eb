/*
 * Moves one card through two files named after the signed-in user: a text file of CR LF lines for
 * copying, and a binary record image for setting a card aside. Both paths are worked out again on
 * each call from the current initials and the state directory. The writers stop if the state
 * directory cannot be had, then replace the whole file at once. The readers report a missing or
 * short file as a status, so a caller can tell that from an empty card.
 */
#include "cards/cardcopy.h"

#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "platform/userdirs.h"

namespace calvenor {

using platform::IoStatus;

namespace {

std::string UserFilePath(std::string_view stem) {
  IoStatus st;
  const std::string dir = platform::StateDir(&st);
  return platform::JoinPath(dir, std::string(stem) + platform::SafeNamePart(State.CurrentUserInitials.view()));
}

std::string Money(const Real48& r) { return AmountOrBlank(r.value()); }

}  // namespace

std::string CardCopyFilePath() { return UserFilePath("MSTR"); }
std::string CardSaveFilePath() { return UserFilePath("PRJCT"); }

std::vector<std::string> CardCopyLines(const TCardRecord& c, const std::array<std::string, 8>& miscTexts,
                                       std::string_view noteExt) {
  // The order is the file format: TextToProject picks the values by position, so 29 values here, 8
  // misc texts and 2 note values make indexes 0 to 38. A value put in between would shift each
  // later box.
  std::vector<std::string> l = {
      c.Name.str(),        c.FirstName.str(),     c.Company.str(),       c.Address1.str(),
      c.Address2.str(),    c.Address3.str(),      c.Zip.str(),           c.Phone.str(),
      c.CellPhone.str(),   c.Fax.str(),           c.Email.str(),         c.RespEmployee.str(),
      c.OrigEmployee.str(), c.BillFormat.str(),   c.InvoiceFormat.str(), Money(c.InterestRate),
      Money(c.MaxRate),    Money(c.FixedFee),     Money(c.ContingentPercent), Money(c.ExtraValue1),
      Money(c.FlatRate),   Money(c.Retainer),     WholeOrBlank(c.RetainerInterval), Money(c.RetainerLimit),
      Money(c.MaxFee),     WholeOrBlank(c.RateLevel), std::to_string(c.BillInterval), c.Salutation.str(),
      c.CaseName.str()};
  for (const std::string& m : miscTexts) l.push_back(m.substr(0, 60));
  l.push_back(c.NoteFile.str());
  l.push_back(std::string(noteExt));
  return l;
}

IoStatus WriteCardCopyFile(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  IoStatus st;
  platform::StateDir(&st);
  if (!st.ok()) return st;
  return platform::ReplaceFile(CardCopyFilePath(), text, platform::FileDurability::kVisible);
}

IoStatus ReadCardCopyFile(std::vector<std::string>& lines) {
  lines.clear();
  const std::string path = CardCopyFilePath();
  if (!platform::FileExists(path)) return IoStatus::Code(platform::kIoFileNotFound);
  std::string text;
  const IoStatus st = platform::ReadWholeFile(path, text, size_t(1) << 20);
  if (!st.ok()) return st;
  lines = SplitTextLines(text);
  // Pads a short file and also drops lines past the 39th, so callers may index up to 38 unchecked.
  lines.resize(kCardCopyLines);
  return IoStatus::Ok();
}

void DeleteCardCopyFile() { (void)platform::DeleteFile(CardCopyFilePath()); }

IoStatus WriteCardSaveFile(const TCardRecord& card) {
  const auto bytes = EncodeRecord(card);
  IoStatus st;
  platform::StateDir(&st);
  if (!st.ok()) return st;
  return platform::ReplaceFile(CardSaveFilePath(),
                               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                               platform::FileDurability::kVisible);
}

IoStatus ReadCardSaveFile(TCardRecord& card) {
  std::string bytes;
  const IoStatus st = platform::ReadWholeFile(CardSaveFilePath(), bytes, TCardRecord::kSize);
  if (!st.ok()) return st;
  // The decoder gets a bare pointer without a length, so a file shorter than one record must be
  // refused first.
  if (bytes.size() < TCardRecord::kSize) return IoStatus::Code(platform::kIoReadPastEnd);
  card = DecodeRecord<TCardRecord>(reinterpret_cast<const uint8_t*>(bytes.data()));
  return IoStatus::Ok();
}

void DeleteCardSaveFile() { (void)platform::DeleteFile(CardSaveFilePath()); }

}  // namespace calvenor
