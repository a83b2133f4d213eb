#include "screens/phonelist.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "core/bytes.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "platform/bytesearch.h"
#include "platform/desktop.h"
#include "platform/folderwatch.h"
#include "platform/heldir.h"

namespace calvenor {

namespace {

std::string Label(const std::string& text) { return PadStr(text, 10); }

}  // namespace

// ---------------------------------------------------------------------------
// List lines

std::string PhoneListLine(std::string_view text, std::string_view cardId, int32_t recNum) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06d", std::clamp(recNum, 0, 999999));
  return PadStr(text, int(kPhoneLineTextWidth)) + PadStr(cardId, int(kPhoneLineIdWidth)) + digits;
}

std::string PhoneListLineText(std::string_view line) { return std::string(line.substr(0, kPhoneLineTextWidth)); }

std::string PhoneListLineCardId(std::string_view line) {
  if (line.size() <= kPhoneLineTextWidth) return {};
  return TrimStr(line.substr(kPhoneLineTextWidth, kPhoneLineIdWidth));
}

int32_t PhoneListLineRecNum(std::string_view line) {
  if (line.size() < 91) return 0;
  int32_t n = 0;
  // Zero-padded as the list writes it; leading blanks are read over too.
  std::string_view digits = line.substr(90, 6);
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  if (digits.empty()) return 0;
  for (char c : digits) {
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

namespace {

void AppendUpper(std::string& out, std::string_view s) {
  const size_t at = out.size();
  out += s;
  for (size_t i = at; i < out.size(); ++i) out[i] = UpperChar(out[i]);
}

// A search text (upper case already) looked for in texts upper-cased once
// when they were read: runs or lines each ended by one separator character,
// a match lying within one of them.
class TUpperSearch {
 public:
  explicit TUpperSearch(std::string_view needle) : needle_(needle) {}

  // Where the search text first occurs in `hay` at or after `from` within
  // one run ended by `sep`; npos when it does not. A search text holding the
  // separator itself is found nowhere.
  size_t Find(std::string_view hay, size_t from, char sep) const {
    if (needle_.empty() || needle_.find(sep) != std::string::npos) return std::string::npos;
    return platform::FindBytes(hay, needle_, from);
  }

 private:
  std::string needle_;
};

// The searched form of a note: each line (without its line end) cut to its
// first 254 characters, upper case, ended by '\n'.
void NoteSearchForm(std::string_view note, std::string& out) {
  out.clear();
  out.reserve(note.size() + 1);
  size_t pos = 0;
  while (pos < note.size()) {
    size_t end = note.find('\n', pos);
    if (end == std::string_view::npos) end = note.size();
    size_t len = end - pos;
    if (len > 0 && note[pos + len - 1] == '\r') --len;
    AppendUpper(out, note.substr(pos, std::min<size_t>(len, 254)));
    out += '\n';
    pos = end + 1;
  }
}

}  // namespace

bool NoteTextContains(std::string_view note, std::string_view s) {
  if (s.empty()) return !note.empty();
  std::string form;
  NoteSearchForm(note, form);
  return TUpperSearch(s).Find(form, 0, '\n') != std::string::npos;
}

namespace {

// What the list needs of each card, kept between walks while the card file
// is unchanged. The search reads this instead of the whole cards again (the
// card file holds 2 KB per card, of which a few hundred bytes are searched).
//
// `Upper` holds every card's searched runs in upper case, each run ended by
// kRunEnd, so that one pass over it finds the cards holding a search text.
// `Fields` holds per card the private flag ('1' or '0') and the fields id,
// name, first name, case name, note name, private owner and responsible
// employee as they stand, each ended by kRunEnd.
constexpr char kRunEnd = '\x01';

struct TPhoneCardCache {
  std::string Path;
  int64_t Size = -1, Mtime = 0;
  std::string Upper;
  std::vector<uint32_t> Start;  // card n's runs begin at Start[n]; Start[count] is the end
  std::string Fields;
  std::vector<uint32_t> FieldStart;
  // The entry of the note folder's listing each card's note file is (-1:
  // none), made for the listing numbered `NoteListing`.
  std::vector<int32_t> NoteEntry;
  uint64_t NoteListing = 0;
};

TPhoneCardCache& Cache() {
  static TPhoneCardCache cache;
  return cache;
}

void AppendRun(std::string& out, std::string_view a, std::string_view b = {}, std::string_view c = {},
               std::string_view d = {}) {
  AppendUpper(out, a);
  AppendUpper(out, b);
  AppendUpper(out, c);
  AppendUpper(out, d);
  out += kRunEnd;
}

void AppendField(std::string& out, std::string_view f) {
  out += f;
  out += kRunEnd;
}

void AppendCard(TPhoneCardCache& cache, const TCardRecord& c) {
  std::string& t = cache.Upper;
  cache.Start.push_back(uint32_t(t.size()));
  AppendRun(t, c.Name.view());
  AppendRun(t, c.FirstName.view());
  for (size_t k = 0; k < c.Misc.size(); ++k) AppendRun(t, c.Misc[k].view(), c.MiscTail[k].view());
  AppendRun(t, c.Name.view(), c.CaseName.view());
  AppendRun(t, c.Company.view());
  AppendRun(t, c.Address1.view(), c.Address2.view(), c.Address3.view(), c.Zip.view());
  AppendRun(t, c.Phone.view(), c.CellPhone.view(), c.Fax.view(), c.Email.view());
  std::string& f = cache.Fields;
  cache.FieldStart.push_back(uint32_t(f.size()));
  f += c.Private != 0 ? '1' : '0';
  for (std::string_view v : {c.CardId.view(), c.Name.view(), c.FirstName.view(), c.CaseName.view()}) AppendField(f, v);
  AppendField(f, platform::SafeNamePart(TrimStr(c.NoteFile.view())));
  AppendField(f, c.PrivateOwner.view());
  AppendField(f, c.RespEmployee.view());
}

// The fields of card n in the cache.
struct TCachedCard {
  bool Private = false;
  std::string_view Id, Name, FirstName, CaseName, NoteName, Owner, Resp;
};
TCachedCard CachedCard(const TPhoneCardCache& cache, size_t n) {
  TCachedCard c;
  const std::string_view all(cache.Fields);
  const size_t at = cache.FieldStart[n];
  c.Private = all[at] == '1';
  size_t pos = at + 1;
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
  cache.Upper.clear();
  cache.Start.clear();
  cache.Fields.clear();
  cache.FieldStart.clear();
  cache.NoteEntry.clear();
  cache.NoteListing = 0;
  constexpr int32_t kPiece = 256;
  // Room for one piece, or for the whole file when it is smaller, left
  // uncleared: only the cards a read brings are decoded. A buffer cleared in
  // full would touch half a megabyte of fresh memory for a file of a few
  // cards.
  const size_t pieceCards = size_t(std::clamp(lastRecNum + 1, 1, kPiece));
  const auto piece = std::make_unique_for_overwrite<uint8_t[]>(pieceCards * TCardRecord::kSize);
  TCardRecord card;
  const TCardRecord empty{};
  for (int32_t first = 0; first <= lastRecNum; first += kPiece) {
    const int32_t count = std::min(kPiece, lastRecNum - first + 1);
    size_t got = 0;
    (void)daf.ReadAt(int64_t(first) * int64_t(TCardRecord::kSize), piece.get(), size_t(count) * TCardRecord::kSize,
                     &got);
    const int32_t whole = int32_t(got / TCardRecord::kSize);
    for (int32_t i = 0; i < count; ++i) {
      if (i < whole) {
        DecodeRecord(piece.get() + size_t(i) * TCardRecord::kSize, card);
        AppendCard(cache, card);
      } else {
        if (first + i > 0) unreadable.push_back(first + i);
        AppendCard(cache, empty);
      }
    }
  }
  cache.Start.push_back(uint32_t(cache.Upper.size()));
  // The cache lives until the card file changes: it gives back what its
  // growth left unused.
  cache.Upper.shrink_to_fit();
  cache.Fields.shrink_to_fit();
  cache.Start.shrink_to_fit();
  cache.FieldStart.shrink_to_fit();
}

// Which cards hold the search text in their searched fields.
std::vector<uint8_t> FieldMatches(const TPhoneCardCache& cache, const TUpperSearch& search) {
  std::vector<uint8_t> hit(cache.Start.size() - 1, 0);
  const std::string_view all(cache.Upper);
  size_t from = 0;
  for (;;) {
    const size_t pos = search.Find(all, from, kRunEnd);
    if (pos == std::string::npos) break;
    const size_t card = size_t(std::upper_bound(cache.Start.begin(), cache.Start.end(), uint32_t(pos)) -
                               cache.Start.begin()) - 1;
    hit[card] = 1;
    from = cache.Start[card + 1];  // the card's other runs need no look
  }
  return hit;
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

// Reads the file at `path` whole into `content` (its size at once, 1 GB at
// most); false when it cannot be opened or read.
bool ReadWholeInto(const std::string& path, std::string& content) {
  content.clear();
  platform::File f;
  int64_t size = 0;
  if (!f.Open(path, platform::OpenMode::kRead).ok() || !f.Size(size).ok()) return false;
  content.resize(size_t(std::clamp<int64_t>(size, 0, int64_t(1) << 30)));
  size_t got = 0;
  const platform::IoStatus st = f.ReadAt(0, content.data(), content.size(), &got);
  content.resize(got);
  return st.ok() || st.code == platform::kIoReadPastEnd;
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A change made in the last seconds may be followed by another within the
// same time stamp; what was read then is not trusted for a later walk.
constexpr int64_t kSettledMs = 2000;

// The note folder as the last walk listed it, with the notes read by
// earlier walks. The listing is made again only when the folder's stamp
// changed (a note added, removed or renamed) or was too recent to trust. A
// note written again in place leaves the folder's stamp as it was: a note's
// text is used again only while its own stamp is unchanged, or, on a local
// disk, while the folder's watch has reported no change to it since it was
// read (then the note needs no look of its own).
struct TNoteEntry {
  std::string Name;             // as listed
  bool Kept = false;            // Upper holds the note's searched form
  bool Watched = false;         // the watch ran, and saw no change, since Stamp was taken
  platform::FileStamp Stamp;    // the note's stamp when it was read
  std::string Upper;
};
struct TNoteFolder {
  std::string Dir, Ext;
  platform::FileStamp DirStamp;
  bool Trusted = false;         // the folder's stamp was settled when it was listed
  uint64_t Listing = 0;         // the number of the listing, new for each one
  std::vector<TNoteEntry> Entries;
  std::unordered_map<std::string, int32_t> ByUpperName;
  int64_t KeptBytes = 0;
  platform::FolderWatch Watch;  // runs for Dir while the system can report its changes
};
TNoteFolder& NoteFolder() {
  static TNoteFolder folder;
  return folder;
}
constexpr int64_t kLargestKeptNote = 64 * 1024;
// The notes kept take at most this much memory; the rest are read each time.
constexpr int64_t kKeptNoteBytes = int64_t(16) << 20;

// True when the folder cache was made for the folder `dir` holds (the same
// path and the same folder: not one put in its place) and the notes `ext`.
bool SameNoteFolder(const TNoteFolder& folder, const platform::HeldDirectory& dir, const std::string& path,
                    const std::string& ext) {
  return folder.Dir == path && folder.Ext == ext && folder.DirStamp.device == dir.Stamp().device &&
         folder.DirStamp.inode == dir.Stamp().inode;
}

// Brings the listing of the note folder held in `dir` up to date; false
// when the folder cannot be listed. Notes still listed under the same name
// keep what was read of them.
bool ListNoteFolder(TNoteFolder& folder, const platform::HeldDirectory& dir, const std::string& path,
                    const std::string& ext) {
  static uint64_t listings = 0;
  const bool same = SameNoteFolder(folder, dir, path, ext);
  if (same && folder.Trusted && folder.DirStamp == dir.Stamp()) return true;
  std::vector<std::string> names;
  if (!platform::ListFiles(path, "*." + ext, names).ok()) {
    folder.Dir.clear();
    folder.Entries.clear();
    folder.ByUpperName.clear();
    folder.KeptBytes = 0;
    folder.Watch.Stop();
    return false;
  }
  std::vector<TNoteEntry> old = std::move(folder.Entries);
  std::unordered_map<std::string, int32_t> oldByName = std::move(folder.ByUpperName);
  if (!same) {
    old.clear();
    oldByName.clear();
  }
  folder.Dir = path;
  folder.Ext = ext;
  folder.DirStamp = dir.Stamp();
  folder.Trusted = NowMs() - dir.Stamp().MtimeMs() > kSettledMs;
  folder.Listing = ++listings;
  folder.Entries.clear();
  folder.ByUpperName.clear();
  folder.KeptBytes = 0;
  folder.Entries.reserve(names.size());
  folder.ByUpperName.reserve(names.size());
  for (std::string& name : names) {
    std::string upper = UpperCaseStr(name);
    // Names alike but for case: the first listed is the one used.
    if (folder.ByUpperName.count(upper) != 0) continue;
    TNoteEntry entry;
    const auto was = oldByName.find(upper);
    if (was != oldByName.end() && old[size_t(was->second)].Name == name) entry = std::move(old[size_t(was->second)]);
    entry.Name = std::move(name);
    if (entry.Kept) folder.KeptBytes += int64_t(entry.Upper.size());
    folder.ByUpperName.emplace(std::move(upper), int32_t(folder.Entries.size()));
    folder.Entries.push_back(std::move(entry));
  }
  return true;
}

// Takes the changes the folder's watch saw since the last walk: a note
// changed is looked at again. Without a watch running for the folder (a new
// folder, a network disk, or a watch that lost track) no kept note is known
// unchanged; the watch is started again, before this walk lists the folder
// and reads its notes.
void TakeNoteChanges(TNoteFolder& folder, const platform::HeldDirectory& dir, const std::string& path,
                     const std::string& ext) {
  std::vector<std::string> changed;
  if (SameNoteFolder(folder, dir, path, ext) && folder.Watch.Watching() && folder.Watch.TakeChanges(changed)) {
    for (const std::string& name : changed) {
      const auto it = folder.ByUpperName.find(UpperCaseStr(name));
      if (it != folder.ByUpperName.end() && folder.Entries[size_t(it->second)].Name == name)
        folder.Entries[size_t(it->second)].Watched = false;
    }
    return;
  }
  for (TNoteEntry& e : folder.Entries) e.Watched = false;
  (void)folder.Watch.Start(path);  // false: each note is looked at by every walk
}

// Finds each card's note file in the folder's listing, once per listing.
void MapCardNotes(TPhoneCardCache& cache, const TNoteFolder& folder) {
  if (cache.NoteListing == folder.Listing && cache.NoteEntry.size() == cache.FieldStart.size()) return;
  cache.NoteEntry.assign(cache.FieldStart.size(), -1);
  const std::string ext = "." + folder.Ext;
  std::string key;
  for (size_t n = 0; n < cache.FieldStart.size(); ++n) {
    const std::string_view note = CachedCard(cache, n).NoteName;
    if (note.empty()) continue;
    key.clear();
    AppendUpper(key, note);
    key += ext;
    const auto it = folder.ByUpperName.find(key);
    if (it != folder.ByUpperName.end()) cache.NoteEntry[n] = it->second;
  }
  cache.NoteListing = folder.Listing;
}

// The searched form of note entry `e`: the kept one while the note's stamp
// is unchanged, else the file read again into `scratch` (and kept when it
// is small and settled). nullptr when it is gone or cannot be read.
const std::string* NoteText(TNoteFolder& folder, const platform::HeldDirectory& dir, int32_t e, std::string& raw,
                            std::string& scratch) {
  TNoteEntry& entry = folder.Entries[size_t(e)];
  if (entry.Kept && entry.Watched && folder.Watch.Watching()) return &entry.Upper;
  // A note that is a link, or has other names, may be changed where the
  // folder's watch does not see it: it is looked at by every walk.
  platform::FileStamp stamp;
  if (!dir.StampOf(entry.Name, stamp, false).ok()) return nullptr;
  const bool watchable = folder.Watch.Watching() && stamp.is_regular && stamp.links == 1;
  if (stamp.is_link && !dir.StampOf(entry.Name, stamp).ok()) return nullptr;
  if (!stamp.is_regular) return nullptr;
  if (entry.Kept && entry.Stamp == stamp) {
    entry.Watched = watchable;
    return &entry.Upper;
  }
  if (entry.Kept) {
    folder.KeptBytes -= int64_t(entry.Upper.size());
    entry.Kept = false;
    std::string().swap(entry.Upper);
  }
  if (!ReadNote(platform::JoinPath(folder.Dir, entry.Name), raw)) return nullptr;
  NoteSearchForm(raw, scratch);
  const int64_t size = int64_t(scratch.size());
  if (int64_t(raw.size()) == stamp.size && stamp.size <= kLargestKeptNote &&
      folder.KeptBytes + size <= kKeptNoteBytes && NowMs() - stamp.MtimeMs() > kSettledMs) {
    entry.Upper = scratch;
    entry.Stamp = stamp;
    entry.Kept = true;
    entry.Watched = watchable;
    folder.KeptBytes += size;
    return &entry.Upper;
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

  // The index and name files are read whole at once into buffers kept for
  // the next walk (a few MB for a large card file, not given back and taken
  // again by every walk).
  static std::string index, names;
  if (!ReadWholeInto(daiPath, index)) return out;
  const bool search = !q.SearchText.empty();
  if (!search && !ReadWholeInto(daePath, names)) return out;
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
    const bool settled = known && NowMs() - info.mtime_ms > kSettledMs;
    cache.Path = settled ? dafPath : std::string();
    cache.Size = dafSize;
    cache.Mtime = known ? info.mtime_ms : 0;
  }
  (void)daf.Close();

  const size_t entries = std::min(index.size() / TCardIndexEntry::kSize, size_t(out.LastRecNum) + 1);
  const auto hidden = [&](const TCachedCard& c) {
    return c.Private && c.Owner != q.UserInitials && c.Resp != q.UserInitials;
  };

  if (!search) {
    out.Lines.reserve(entries);
    for (size_t i = 1; i < entries; ++i) {
      const uint8_t flags = uint8_t(index[i * TCardIndexEntry::kSize + 14]);
      if (flags & kCardFlagTagged) continue;
      const size_t at = i * TCardNameEntry::kSize;
      if (at + TCardNameEntry::kSize > names.size()) continue;
      const auto entry = DecodeRecord<TCardNameEntry>(reinterpret_cast<const uint8_t*>(names.data()) + at);
      const std::string name = TrimStr(entry.DisplayName.view());
      if (name.empty()) continue;
      const TCachedCard c = CachedCard(cache, i);
      if (hidden(c)) continue;
      out.Lines.push_back(PhoneListLine(name, c.Id, int32_t(i)));
    }
    return out;
  }

  // The note folder, held open for the walk: its listing is used again
  // while the folder's stamp is unchanged, and each note is looked at by its
  // name within it.
  TNoteFolder& folder = NoteFolder();
  platform::HeldDirectory noteDir;
  const std::string noteExt = UpperCaseStr(NoteFileExtension(q.Kind));
  bool notes = !q.NoteDir.empty() && noteDir.Open(q.NoteDir).ok();
  if (notes) {
    TakeNoteChanges(folder, noteDir, q.NoteDir, noteExt);
    notes = ListNoteFolder(folder, noteDir, q.NoteDir, noteExt);
  }
  if (notes) MapCardNotes(cache, folder);

  const TUpperSearch searchText(q.SearchText);
  const std::vector<uint8_t> inFields = FieldMatches(cache, searchText);
  std::string raw, scratch;
  for (size_t i = 1; i < entries; ++i) {
    const uint8_t flags = uint8_t(index[i * TCardIndexEntry::kSize + 14]);
    if (flags & kCardFlagTagged) continue;
    bool match = inFields[i] != 0;
    const int32_t note = notes ? cache.NoteEntry[i] : -1;
    if (!match && note < 0) continue;
    const TCachedCard c = CachedCard(cache, i);
    if (TrimStr(c.Name).empty() || hidden(c)) continue;
    if (!match) {
      const std::string* text = NoteText(folder, noteDir, note, raw, scratch);
      match = text != nullptr && searchText.Find(*text, 0, '\n') != std::string::npos;
    }
    if (!match) continue;
    const int32_t n = int32_t(i);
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
  std::string work;
  if (in.DetailLineSource) {
    work = in.DetailLine;
    if (work.size() > 6 && work.find('@') != std::string::npos && work.find('.') != std::string::npos) {
      out.EmailShown = ExtractEMail(work);
      out.Email = !out.EmailShown.empty();
    }
  } else if (in.DayLineSource) {
    work = in.DayLineText.substr(0, 69);
  } else if (in.PhoneCardSource) {
    work = in.CardPhone;
    if (!in.CardEmail.empty() || in.EmailMarked) {
      out.Email = true;
      out.EmailShown = in.EmailMarked ? GetText(1704) : in.CardEmail;
    }
  }
  const std::string number = ExtractPhone(work);
  if (int(number.size()) >= in.MinDigits && !in.DayListFocused) {
    out.Dial = true;
    out.Number = number;
  }
  return out;
}

}  // namespace calvenor
