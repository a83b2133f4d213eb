#include "screens/phonelist.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>

#include "core/bytes.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "platform/desktop.h"

namespace calvenor {

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// True when `upperNeedle` occurs in `hay` with hay's letters a-z taken as
// A-Z (the program's case folding).
bool ContainsUpper(std::string_view hay, std::string_view upperNeedle) {
  const size_t n = upperNeedle.size();
  if (n == 0) return true;
  if (hay.size() < n) return false;
  const char first = upperNeedle[0];
  for (size_t i = 0; i + n <= hay.size(); ++i) {
    if (UpperAscii(hay[i]) != first) continue;
    size_t k = 1;
    while (k < n && UpperAscii(hay[i + k]) == upperNeedle[k]) ++k;
    if (k == n) return true;
  }
  return false;
}

std::string Pad(std::string_view s, size_t width) {
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string Label(const std::string& text) { return Pad(text, 10); }

}  // namespace

// ---------------------------------------------------------------------------
// List lines

std::string PhoneListLine(std::string_view text, std::string_view cardId, int32_t recNum) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06d", std::clamp(recNum, 0, 999999));
  return Pad(text, kPhoneLineTextWidth) + Pad(cardId, kPhoneLineIdWidth) + digits;
}

int32_t PhoneListLineRecNum(std::string_view line) {
  if (line.size() < 91) return 0;
  int32_t n = 0;
  for (char c : line.substr(90, 6)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string PhoneNewEntryLine(std::string_view caption, int32_t nextRecNum) {
  const std::string_view part = caption.size() > 4 ? caption.substr(4, 31) : std::string_view();
  return PhoneListLine(" " + std::string(part), {}, nextRecNum);
}

// ---------------------------------------------------------------------------
// The walk

bool CardHiddenFrom(const TCardRecord& card, std::string_view initials) {
  return card.Private != 0 && card.PrivateOwner.view() != initials && card.RespEmployee.view() != initials;
}

bool CardFieldsContain(const TCardRecord& c, std::string_view s) {
  if (ContainsUpper(c.Name.view(), s) || ContainsUpper(c.FirstName.view(), s)) return true;
  std::string run;
  for (size_t k = 0; k < c.Misc.size(); ++k) {
    run.assign(c.Misc[k].view());
    run += c.MiscTail[k].view();
    if (ContainsUpper(run, s)) return true;
  }
  run.assign(c.Name.view());
  run += c.CaseName.view();
  if (ContainsUpper(run, s) || ContainsUpper(c.Company.view(), s)) return true;
  run.assign(c.Address1.view());
  run += c.Address2.view();
  run += c.Address3.view();
  run += c.Zip.view();
  if (ContainsUpper(run, s)) return true;
  run.assign(c.Phone.view());
  run += c.CellPhone.view();
  run += c.Fax.view();
  run += c.Email.view();
  return ContainsUpper(run, s);
}

std::string CardNotePath(const TCardRecord& card, int16_t kind, std::string_view noteDir) {
  const std::string name = platform::SafeNamePart(TrimStr(card.NoteFile.view()));
  if (name.empty() || noteDir.empty()) return {};
  return platform::DataFilePath(noteDir, name + "." + std::string(NoteFileExtension(kind)));
}

bool NoteTextContains(std::string_view note, std::string_view s) {
  size_t pos = 0;
  while (pos < note.size()) {
    size_t end = note.find('\n', pos);
    if (end == std::string_view::npos) end = note.size();
    size_t len = end - pos;
    if (len > 0 && note[pos + len - 1] == '\r') --len;
    if (ContainsUpper(note.substr(pos, std::min<size_t>(len, 254)), s)) return true;
    pos = end + 1;
  }
  return false;
}

TPhoneListResult ReadPhoneList(std::string_view dataDir, std::string_view base, const TPhoneListQuery& q) {
  TPhoneListResult out;
  const std::string b(base);
  const std::string dafPath = platform::DataFilePath(dataDir, b + ".DAF");
  const std::string daiPath = platform::DataFilePath(dataDir, b + ".DAI");
  const std::string daePath = platform::DataFilePath(dataDir, b + ".DAE");

  platform::File daf;
  int64_t dafSize = 0;
  if (daf.Open(dafPath, platform::OpenMode::kRead).ok() && daf.Size(dafSize).ok())
    out.LastRecNum = int32_t(dafSize / int64_t(TCardRecord::kSize)) - 1;
  else
    out.LastRecNum = -1;

  std::string index, names;
  if (!platform::ReadWholeFile(daiPath, index, size_t(1) << 30).ok() ||
      !platform::ReadWholeFile(daePath, names, size_t(1) << 30).ok())
    return out;
  out.FilesOpened = true;
  if (!daf.IsOpen()) return out;

  const bool search = !q.SearchText.empty();
  const size_t entries = index.size() / TCardIndexEntry::kSize;

  // The note files there are, by upper-case name, found once per walk.
  std::unordered_map<std::string, std::string> noteFiles;
  if (search && !q.NoteDir.empty()) {
    std::vector<std::string> found;
    if (platform::ListFiles(q.NoteDir, "*." + std::string(NoteFileExtension(q.Kind)), found).ok())
      for (const std::string& name : found) noteFiles.emplace(UpperCaseStr(name), name);
  }
  const std::string noteExt = "." + std::string(NoteFileExtension(q.Kind));

  // The cards are read in pieces of many records.
  constexpr int32_t kPiece = 256;
  std::vector<uint8_t> piece(size_t(kPiece) * TCardRecord::kSize);
  int32_t pieceFirst = -1, pieceCount = 0;
  TCardRecord card;
  const auto readCard = [&](int32_t n) -> bool {
    if (n > out.LastRecNum) return false;
    if (n < pieceFirst || n >= pieceFirst + pieceCount) {
      pieceFirst = n;
      pieceCount = std::min(kPiece, out.LastRecNum - n + 1);
      size_t got = 0;
      const size_t bytes = size_t(pieceCount) * TCardRecord::kSize;
      const platform::IoStatus st = daf.ReadAt(int64_t(n) * int64_t(TCardRecord::kSize), piece.data(), bytes, &got);
      if (!st.ok()) pieceCount = int32_t(got / TCardRecord::kSize);
      if (pieceCount <= 0) {
        pieceFirst = -1;
        pieceCount = 0;
        return false;
      }
    }
    DecodeRecord(piece.data() + size_t(n - pieceFirst) * TCardRecord::kSize, card);
    return true;
  };

  for (size_t i = 1; i < entries; ++i) {
    const int32_t n = int32_t(i);
    const uint8_t flags = uint8_t(index[i * TCardIndexEntry::kSize + 14]);
    if (flags & kCardFlagTagged) continue;
    if (!search) {
      const size_t at = i * TCardNameEntry::kSize;
      if (at + TCardNameEntry::kSize > names.size()) continue;
      const auto entry = DecodeRecord<TCardNameEntry>(reinterpret_cast<const uint8_t*>(names.data()) + at);
      const std::string name = TrimStr(entry.DisplayName.view());
      if (name.empty()) continue;
      if (!readCard(n)) {
        out.Unreadable.push_back(n);
        continue;
      }
      if (CardHiddenFrom(card, q.UserInitials)) continue;
      out.Lines.push_back(PhoneListLine(name, card.CardId.view(), n));
      continue;
    }
    if (!readCard(n)) {
      out.Unreadable.push_back(n);
      continue;
    }
    if (TrimStr(card.Name.view()).empty() || CardHiddenFrom(card, q.UserInitials)) continue;
    bool match = CardFieldsContain(card, q.SearchText);
    if (!match && !noteFiles.empty()) {
      const std::string noteName = platform::SafeNamePart(TrimStr(card.NoteFile.view()));
      if (!noteName.empty()) {
        const auto it = noteFiles.find(UpperCaseStr(noteName + noteExt));
        std::string content;
        if (it != noteFiles.end() && platform::ReadWholeFile(platform::JoinPath(q.NoteDir, it->second), content).ok())
          match = NoteTextContains(content, q.SearchText);
      }
    }
    if (!match) continue;
    if (q.Kind == kProjectCards && !card.CaseName.empty())
      out.Lines.push_back(PhoneListLine(UpperCaseStr(card.CaseName.view()), card.CardId.view(), n));
    std::string shown(card.Name.view());
    if (!card.FirstName.empty()) shown += ", " + std::string(card.FirstName.view());
    out.Lines.push_back(PhoneListLine(UpperCaseStr(shown), card.CardId.view(), n));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Detail lines

TPhoneLabels PhoneLabelsFromTexts() {
  TPhoneLabels l;
  l.Phone = GetText(1329) + ": ";
  l.Cell = GetText(1881) + ": ";
  l.Fax = GetText(1330) + ": ";
  l.Email = GetText(1414) + ": ";
  l.CaseName = GetText(376);
  l.Company = GetText(375) + ": ";
  return l;
}

std::vector<std::string> PhoneDetailLines(const TCardRecord& c, const TPhoneLabels& l, bool compact) {
  std::vector<std::string> out;
  const auto add = [&](const std::string& label, std::string_view value) {
    if (!value.empty()) out.push_back(label + std::string(value));
  };
  if (compact && !c.Name.empty())
    out.push_back(std::string(c.Name.view()) + (c.FirstName.empty() ? "" : ", " + std::string(c.FirstName.view())));
  add(Label(l.Phone), c.Phone.view());
  add(Label(l.Cell), c.CellPhone.view());
  add(Label(l.Fax), c.Fax.view());
  add(Label(l.Email), c.Email.view());
  add(Label(l.CaseName), c.CaseName.view());
  const std::string blanks(10, ' ');
  if (!c.Company.empty()) {
    add(Label(l.Company), c.Company.view());
    add(blanks, c.Address1.view());
  } else {
    add(Label(l.Company), c.Address1.view());
  }
  add(blanks, c.Address2.view());
  add(blanks, c.Address3.view());
  add(std::string(12, ' '), c.Zip.view());
  for (size_t k = 0; k < c.Misc.size(); ++k) {
    const std::string misc = std::string(c.Misc[k].view()) + std::string(c.MiscTail[k].view());
    add(std::string(5, ' '), misc);
  }
  return out;
}

std::string EmailMarkText(std::string_view note, const TEmailMark& mark) {
  if (mark.Pos <= 0 || mark.Len <= 0) return {};
  const size_t from = size_t(mark.Pos - 1) + 7;
  if (from >= note.size()) return {};
  return std::string(note.substr(from, size_t(mark.Len)));
}

std::string PhoneMailAddress(std::string_view address) {
  return platform::MailtoUrl(TrimStr(address), " ", "");
}

std::string DetailTextFromColumn(std::string_view line, int column) {
  int c = std::clamp(column, 0, int(line.size()));
  // Columns count from 0 here; the word's start is found as the column
  // counted from 1 moves left while above 2.
  int col1 = c + 1;
  while (col1 > 2 && col1 - 2 < int(line.size())) {
    const char before = line[size_t(col1 - 2)];
    if (before == ' ' || before == ',' || before == ';') break;
    --col1;
  }
  const size_t from = size_t(std::max(0, col1 - 1));
  return from < line.size() ? std::string(line.substr(from)) : std::string();
}

// ---------------------------------------------------------------------------
// Contact buttons

TContactButtons ContactButtonsFor(const TContactInput& in) {
  TContactButtons out;
  ScopedRestore keepStr(Work.WorkStr);
  ScopedRestore keepResult(Work.WorkResult);
  std::string work;
  if (in.DetailLineSource) {
    work = in.DetailLine;
    if (work.size() > 6 && work.find('@') != std::string::npos && work.find('.') != std::string::npos) {
      Work.WorkStr = work;
      ExtractEMail();
      out.EmailShown = std::string(Work.WorkResult.view());
      out.Email = !out.EmailShown.empty();
    }
  } else if (in.DayLineSource) {
    work = in.DayLine.size() > 12 ? in.DayLine.substr(12, 69) : std::string();
  } else if (in.PhoneCardSource) {
    work = in.CardPhone;
    if (!in.CardEmail.empty() || in.EmailMarked) {
      out.Email = true;
      out.EmailShown = in.EmailMarked ? GetText(1704) : in.CardEmail;
    }
  }
  Work.WorkStr = work;
  ExtractPhone();
  const std::string number(Work.WorkResult.view());
  if (int(number.size()) >= MinDialDigits && !in.DayListFocused) {
    out.Dial = true;
    out.Number = number;
  }
  return out;
}

}  // namespace calvenor
