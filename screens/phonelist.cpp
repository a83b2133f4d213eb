#include "screens/phonelist.h"

#include <algorithm>
#include <array>
#include <chrono>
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

namespace {

// What the list needs of each card, kept between walks while the card file
// is unchanged: the searched texts and the fields the lines and the private
// filter use, all cards in one block of text. The search reads this instead
// of the whole cards again (the card file holds 2 KB per card, of which a
// few hundred bytes are searched).
//
// Per card: the searched runs, each ended by kRunEnd (a search text holds
// no control character, so a match never spans two runs), then kMetaStart,
// the private flag ('1' or '0') and the fields id, name, first name, case
// name, note name, private owner and responsible employee, each ended by
// kRunEnd.
constexpr char kRunEnd = '\x01';
constexpr char kMetaStart = '\x02';

struct TPhoneCardCache {
  std::string Path;
  int64_t Size = -1, Mtime = 0;
  std::string Text;
  std::vector<uint32_t> Start;  // card n's text begins at Start[n]; Start[count] is the end
  std::vector<uint32_t> Meta;   // where its fields after kMetaStart begin
};

TPhoneCardCache& Cache() {
  static TPhoneCardCache cache;
  return cache;
}

void AppendRun(std::string& out, std::string_view a, std::string_view b = {}, std::string_view c = {},
               std::string_view d = {}) {
  out += a;
  out += b;
  out += c;
  out += d;
  out += kRunEnd;
}

void AppendCard(TPhoneCardCache& cache, const TCardRecord& c) {
  std::string& t = cache.Text;
  cache.Start.push_back(uint32_t(t.size()));
  AppendRun(t, c.Name.view());
  AppendRun(t, c.FirstName.view());
  for (size_t k = 0; k < c.Misc.size(); ++k) AppendRun(t, c.Misc[k].view(), c.MiscTail[k].view());
  AppendRun(t, c.Name.view(), c.CaseName.view());
  AppendRun(t, c.Company.view());
  AppendRun(t, c.Address1.view(), c.Address2.view(), c.Address3.view(), c.Zip.view());
  AppendRun(t, c.Phone.view(), c.CellPhone.view(), c.Fax.view(), c.Email.view());
  t += kMetaStart;
  cache.Meta.push_back(uint32_t(t.size()));
  t += c.Private != 0 ? '1' : '0';
  for (std::string_view f : {c.CardId.view(), c.Name.view(), c.FirstName.view(), c.CaseName.view()}) AppendRun(t, f);
  AppendRun(t, platform::SafeNamePart(TrimStr(c.NoteFile.view())));
  AppendRun(t, c.PrivateOwner.view());
  AppendRun(t, c.RespEmployee.view());
}

// The fields of card n in the cache.
struct TCachedCard {
  std::string_view Search;  // the searched runs
  bool Private = false;
  std::string_view Id, Name, FirstName, CaseName, NoteName, Owner, Resp;
};
TCachedCard CachedCard(const TPhoneCardCache& cache, size_t n) {
  TCachedCard c;
  const std::string_view all(cache.Text);
  const size_t meta = cache.Meta[n];
  c.Search = all.substr(cache.Start[n], meta - 1 - cache.Start[n]);
  c.Private = all[meta] == '1';
  size_t pos = meta + 1;
  for (std::string_view* f : {&c.Id, &c.Name, &c.FirstName, &c.CaseName, &c.NoteName, &c.Owner, &c.Resp}) {
    const size_t end = all.find(kRunEnd, pos);
    *f = all.substr(pos, end - pos);
    pos = end + 1;
  }
  return c;
}

// Reads the cards of the data file into the cache, in pieces of many
// cards. A card that cannot be read is kept as an empty card and named.
void FillCache(TPhoneCardCache& cache, platform::File& daf, int32_t lastRecNum, std::vector<int32_t>& unreadable) {
  cache.Text.clear();
  cache.Start.clear();
  cache.Meta.clear();
  constexpr int32_t kPiece = 256;
  std::vector<uint8_t> piece(size_t(kPiece) * TCardRecord::kSize);
  TCardRecord card;
  const TCardRecord empty{};
  for (int32_t first = 0; first <= lastRecNum; first += kPiece) {
    const int32_t count = std::min(kPiece, lastRecNum - first + 1);
    size_t got = 0;
    (void)daf.ReadAt(int64_t(first) * int64_t(TCardRecord::kSize), piece.data(), size_t(count) * TCardRecord::kSize,
                     &got);
    const int32_t whole = int32_t(got / TCardRecord::kSize);
    for (int32_t i = 0; i < count; ++i) {
      if (i < whole) {
        DecodeRecord(piece.data() + size_t(i) * TCardRecord::kSize, card);
        AppendCard(cache, card);
      } else {
        if (first + i > 0) unreadable.push_back(first + i);
        AppendCard(cache, empty);
      }
    }
  }
  cache.Start.push_back(uint32_t(cache.Text.size()));
}

// Reads a note file whole (its size at once: notes are many and small).
bool ReadNote(const std::string& path, std::string& content) {
  platform::File f;
  int64_t size = 0;
  if (!f.Open(path, platform::OpenMode::kRead).ok() || !f.Size(size).ok()) return false;
  content.resize(size_t(std::clamp<int64_t>(size, 0, int64_t(64) << 20)));
  size_t got = 0;
  const platform::IoStatus st = f.ReadAt(0, content.data(), content.size(), &got);
  content.resize(got);
  return st.ok() || got > 0 || content.empty();
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The note files read by earlier walks, each kept with its size and time
// stamp: a note unchanged since (and not changed in the seconds before it
// was read) is not read again.
struct TCachedNote {
  int64_t Size = -1, Mtime = 0;
  std::string Text;
};
std::unordered_map<std::string, TCachedNote>& NoteCache() {
  static std::unordered_map<std::string, TCachedNote> cache;
  return cache;
}
constexpr int64_t kLargestCachedNote = 64 * 1024;
// The notes kept take at most this much memory; the rest are read each time.
constexpr int64_t kNoteCacheBytes = int64_t(16) << 20;
int64_t& NoteCacheUsed() {
  static int64_t used = 0;
  return used;
}

// The text of the note at `path`: the kept copy, or the file read into
// `scratch` (and kept when it is small and settled). nullptr when it cannot
// be read.
const std::string* CachedNote(const std::string& path, std::string& scratch) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, info).ok() || !info.is_regular) return nullptr;
  auto& cache = NoteCache();
  const auto it = cache.find(path);
  if (it != cache.end() && it->second.Size == info.size && it->second.Mtime == info.mtime_ms) return &it->second.Text;
  if (it != cache.end()) {
    NoteCacheUsed() -= int64_t(it->second.Text.size());
    cache.erase(it);
  }
  if (!ReadNote(path, scratch)) return nullptr;
  const int64_t size = int64_t(scratch.size());
  if (size == info.size && size <= kLargestCachedNote && NoteCacheUsed() + size <= kNoteCacheBytes &&
      NowMs() - info.mtime_ms > 2000) {
    cache[path] = TCachedNote{info.size, info.mtime_ms, scratch};
    NoteCacheUsed() += size;
  }
  return &scratch;
}

}  // namespace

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
  if (!platform::ReadWholeFile(daiPath, index, size_t(1) << 30).ok()) return out;
  const bool search = !q.SearchText.empty();
  if (!search && !platform::ReadWholeFile(daePath, names, size_t(1) << 30).ok()) return out;
  out.FilesOpened = true;
  if (!daf.IsOpen() || out.LastRecNum < 0) return out;

  // The cards are read again only when the file changed since the last walk.
  // A file changed within the last seconds may change again within the same
  // time stamp, so its copy is not trusted for the next walk.
  TPhoneCardCache& cache = Cache();
  platform::FileInfo info;
  const bool known = platform::GetFileInfo(dafPath, info).ok() && info.exists;
  const bool fresh = known && cache.Path == dafPath && cache.Size == dafSize && cache.Mtime == info.mtime_ms &&
                     cache.Start.size() == size_t(out.LastRecNum) + 2;
  if (!fresh) {
    FillCache(cache, daf, out.LastRecNum, out.Unreadable);
    const bool settled = known && NowMs() - info.mtime_ms > 2000;
    cache.Path = settled ? dafPath : std::string();
    cache.Size = dafSize;
    cache.Mtime = known ? info.mtime_ms : 0;
  }
  (void)daf.Close();

  const size_t entries = std::min(index.size() / TCardIndexEntry::kSize, size_t(out.LastRecNum) + 1);

  // The note files there are, by upper-case name, found once per walk.
  std::unordered_map<std::string, std::string> noteFiles;
  if (search && !q.NoteDir.empty()) {
    std::vector<std::string> found;
    if (platform::ListFiles(q.NoteDir, "*." + std::string(NoteFileExtension(q.Kind)), found).ok())
      for (const std::string& name : found) noteFiles.emplace(UpperCaseStr(name), name);
  }
  const std::string noteExt = "." + std::string(NoteFileExtension(q.Kind));
  const auto hidden = [&](const TCachedCard& c) {
    return c.Private && c.Owner != q.UserInitials && c.Resp != q.UserInitials;
  };

  std::string content;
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
      const TCachedCard c = CachedCard(cache, i);
      if (hidden(c)) continue;
      out.Lines.push_back(PhoneListLine(name, c.Id, n));
      continue;
    }
    const std::string_view text(cache.Text.data() + cache.Start[i], cache.Meta[i] - 1 - cache.Start[i]);
    bool match = ContainsUpper(text, q.SearchText);
    const TCachedCard c = CachedCard(cache, i);
    if (TrimStr(c.Name).empty() || hidden(c)) continue;
    if (!match && !noteFiles.empty() && !c.NoteName.empty()) {
      const auto it = noteFiles.find(UpperCaseStr(std::string(c.NoteName) + noteExt));
      if (it != noteFiles.end()) {
        const std::string* note = CachedNote(platform::JoinPath(q.NoteDir, it->second), content);
        if (note != nullptr) match = NoteTextContains(*note, q.SearchText);
      }
    }
    if (!match) continue;
    if (q.Kind == kProjectCards && !c.CaseName.empty())
      out.Lines.push_back(PhoneListLine(UpperCaseStr(c.CaseName), c.Id, n));
    std::string shown(c.Name);
    if (!c.FirstName.empty()) shown += ", " + std::string(c.FirstName);
    out.Lines.push_back(PhoneListLine(UpperCaseStr(shown), c.Id, n));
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
