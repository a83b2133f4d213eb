#include "core/cards.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <optional>
#include <set>
#include <string>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/recordopen.h"
#include "core/recordscan.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace calvenor {

using platform::File;
using platform::IoStatus;

TCardFileState Cards;

namespace {

constexpr std::string_view kEndMarker = "*ZUV7837*";
constexpr char kClosedMark = char(254);

// ---------------------------------------------------------------------------
// Text of the fields in a card's bytes, upper-cased the way the searches
// compare them.

struct FieldSpot {
  uint16_t offset;
  uint8_t capacity;
};

// The fields a text search looks in, in the order they are tested. The card
// id and master id come first so that FindCardText can leave them out.
constexpr FieldSpot kKeyFields[] = {{26, 12}, {329, 12}};
constexpr FieldSpot kTextFields[] = {
    {39, 30},    // Name
    {1307, 20},  // FirstName
    {259, 50},   // Company
    {70, 30},    // Address1
    {101, 30},   // Address2
    {132, 30},   // Address3
    {0, 12},     // Zip
    {194, 30},   // Phone
    {1810, 30},  // CellPhone
    {1328, 20},  // Fax
    {1404, 60},  // Email
    {163, 30},   // CaseName
};
constexpr FieldSpot kSalutation = {225, 30};
constexpr size_t kMiscOffset = 1057;
constexpr size_t kMiscTailOffset = 1562;
constexpr size_t kMiscStride = 31;

const std::array<char, 256>& UpperTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = platform::UpperCp1252(char(i));
    return t;
  }();
  return table;
}

std::string UpperText(std::string_view s) {
  const auto& up = UpperTable();
  std::string out(s);
  for (char& c : out) c = up[uint8_t(c)];
  return out;
}

// Appends the upper-cased text of the short string at `p` (capacity n) to
// `out`; a length byte above the capacity reads as the capacity.
size_t AppendUpper(const uint8_t* p, size_t capacity, char* out) {
  const auto& up = UpperTable();
  const size_t len = std::min<size_t>(p[0], capacity);
  for (size_t i = 0; i < len; ++i) out[i] = up[p[1 + i]];
  return len;
}

bool FieldContains(const uint8_t* card, FieldSpot f, std::string_view needle) {
  if (std::min<size_t>(card[f.offset], f.capacity) < needle.size()) return false;
  char buf[64];
  const size_t n = AppendUpper(card + f.offset, f.capacity, buf);
  return std::string_view(buf, n).find(needle) != std::string_view::npos;
}

// True when one of the searched fields of the card contains `needle`
// (upper case already).
bool CardContains(const uint8_t* card, std::string_view needle, bool withKeys) {
  if (withKeys)
    for (FieldSpot f : kKeyFields)
      if (FieldContains(card, f, needle)) return true;
  for (FieldSpot f : kTextFields)
    if (FieldContains(card, f, needle)) return true;
  for (size_t k = 0; k < 8; ++k) {
    char buf[128];
    size_t n = AppendUpper(card + kMiscOffset + k * kMiscStride, 30, buf);
    n += AppendUpper(card + kMiscTailOffset + k * kMiscStride, 30, buf + n);
    if (std::string_view(buf, n).find(needle) != std::string_view::npos) return true;
  }
  return FieldContains(card, kSalutation, needle);
}

// The text of a short string in raw bytes.
std::string_view RawShort(const uint8_t* p, size_t capacity) {
  return {reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], capacity)};
}

std::string BoundBase() {
  return Cards.BoundSet.empty() ? std::string(CardSetBase(Cards.CardFileKind)) : Cards.BoundSet;
}

// The first card number a search in `direction` tests after `start`, and
// whether there is one below `count`.
bool FirstStep(int32_t start, int direction, int64_t count, int64_t& n) {
  if (direction == 1) {
    n = std::max<int64_t>(int64_t(start) + 1, 1);
    return n < count;
  }
  if (direction == -1) {
    n = std::min<int64_t>(int64_t(start) - 1, count - 1);
    return n >= 1;
  }
  return false;
}

bool InRange(int64_t n, int direction, int64_t count) { return direction == 1 ? n < count : n >= 1; }

// Steps through the cards of `data` from `start` in `direction` and returns
// the first that contains `needle` (any card when it is empty), decoded into
// CardRec; kCardNotFound when none does.
int32_t SearchCardText(RecordScan& data, std::string_view needle, int32_t start, int direction, bool withKeys) {
  int64_t n = 0;
  if (!FirstStep(start, direction, data.Count(), n)) return kCardNotFound;
  for (; InRange(n, direction, data.Count()); n += direction) {
    const uint8_t* card = data.Record(n);
    if (card == nullptr) {
      ReportIOError(data.Status(), "RClR-FC (" + std::to_string(n) + ":" + std::to_string(data.Count() - 1) + ")");
      return kCardNotFound;
    }
    if (needle.empty() || CardContains(card, needle, withKeys)) {
      DecodeRecord(card, Records.CardRec);
      return int32_t(n);
    }
  }
  return kCardNotFound;
}

// Whether a search runs over the card fields rather than over the keys or
// the names.
bool UsesTextSearch(std::string_view text, bool textSearchAsked) {
  const bool amp = !text.empty() && text[0] == '&';
  return (amp && !State.FindPartial) || (!amp && State.FindPartial && textSearchAsked);
}

std::string TextSearchNeedle(std::string_view text) {
  if (!text.empty() && text[0] == '&') text.remove_prefix(1);
  return UpperText(text);
}

// The people a card list under "/PX" is narrowed to, worked out once per
// list rather than once per card: the initials of the view's employee and
// the entries of the people filter (initials or group codes separated by any
// character that is not a letter or digit), all upper case.
class ViewPeople {
 public:
  ViewPeople() {
    const int slot = State.ViewEmployeeIndex;
    haveEmployee_ = slot >= 1 && slot <= 50;
    if (haveEmployee_) employee_ = UpperText(TrimStr(MainConfig.EmployeeInitials[size_t(slot - 1)].view()));
    const std::string filter = TrimStr(Records.ViewFilter.PersonFilter.view());
    everyone_ = !haveEmployee_ && filter.empty();
    size_t i = 0;
    while (i < filter.size()) {
      while (i < filter.size() && !std::isalnum(uint8_t(filter[i]))) ++i;
      size_t j = i;
      while (j < filter.size() && std::isalnum(uint8_t(filter[j]))) ++j;
      if (j > i) entries_.push_back(UpperText(std::string_view(filter).substr(i, j - i)));
      i = j;
    }
  }

  // Whether a card of `respEmployee` is listed; a card of nobody always is.
  bool Lists(std::string_view respEmployee) const {
    if (everyone_) return true;
    const std::string resp = UpperText(TrimStr(respEmployee));
    if (resp.empty()) return true;
    if (haveEmployee_ && employee_ == resp) return true;
    return std::find(entries_.begin(), entries_.end(), resp) != entries_.end();
  }

 private:
  bool everyone_ = true;
  bool haveEmployee_ = false;
  std::string employee_;
  std::vector<std::string> entries_;
};

std::string ShortLocation(std::string_view prefix, std::string_view tag, const std::string& rest) {
  return std::string(prefix) + std::string(tag) + rest;
}

}  // namespace

// ---------------------------------------------------------------------------
// File names

std::string_view CardSetBase(int16_t kind) {
  switch (kind) {
    case kPhoneBookCards:
      return "PHONBOOK";
    case kPayeeCards:
      return "PAYEE";
    default:
      return "PROJ";
  }
}

std::string_view NoteFileExtension(int16_t kind) {
  switch (kind) {
    case kPhoneBookCards:
      return "DAW";
    case kPayeeCards:
      return "DAX";
    default:
      return "DAN";
  }
}

std::string CardFilePath(std::string_view ext) {
  return platform::DataFilePath(Paths.DataDir.view(), BoundBase() + "." + std::string(ext));
}

// ---------------------------------------------------------------------------
// Selecting the set

void AssignCardFiles() { Cards.BoundSet = std::string(CardSetBase(Cards.CardFileKind)); }

void UseProjectCards() {
  Cards.BoundSet = std::string(CardSetBase(kProjectCards));
  if (Cards.CardFileKind != kProjectCards) {
    InitProjReportParams();
    Records.ProjReportParams.ReportType = crCardList;
    Records.ProjReportParams.DefaultType = crCardList;
  }
  Cards.CardFileKind = kProjectCards;
}

void UsePhoneBookCards() {
  if (Cards.CardFileKind != kPhoneBookCards) InitProjReportParams();
  Cards.CardFileKind = kPhoneBookCards;
  Cards.BoundSet = std::string(CardSetBase(kPhoneBookCards));
  if (State.NoPhoneBookLink) {
    // The phone book is kept in the project file.
    Cards.BoundSet = std::string(CardSetBase(kProjectCards));
    InitProjReportParams();
    Cards.CardFileKind = kProjectCards;
  }
}

// ---------------------------------------------------------------------------
// Cards

void ClearCardRec() { ClearCardRecord(Records.CardRec); }

void ClearCardRecord(TCardRecord& c) {
  c = TCardRecord{};
  c.RateLevel = 1;
  c.ChargeDisbursements = 1;
  c.BillFormat = "1";
  c.InvoiceFormat = "1";
  for (size_t i = 0; i < kEndMarker.size(); ++i) c.EndMarker[i] = uint8_t(kEndMarker[i]);
}

double CutToCents(double x) {
  // Worked in the extended precision the stored totals were made with, so a
  // value sitting just below a cent boundary lands on the same side.
  const long double a = std::fabs(static_cast<long double>(x)) + 0.001L;
  const long double whole = std::truncl(a);
  const long double cents = std::truncl((a - whole) * 100.0L);
  const long double cut = whole + cents * 0.01L;
  if (x > 0) return double(cut);
  if (x == 0) return 0.0;
  return -double(cut);
}

void RoundCardAmounts(TCardRecord& card) {
  card.Balance = CutToCents(card.Balance);
  for (Real48& v : card.BillBalances) v = CutToCents(v);
  for (Real48& v : card.BillUnpaid) v = CutToCents(v);
  for (size_t k = 0; k < 12; ++k)
    if (card.BillPeriodEnds[k] == 0 || card.BillPeriodEnds[k] < card.DateOpened) card.BillBalances[k] = 0.0;
}

void RoundCardAmounts() { RoundCardAmounts(Records.CardRec); }

std::string CardDisplayName(const TCardRecord& card, int16_t kind) {
  std::string name;
  if (!card.CaseName.empty() && kind == kProjectCards && !State.NoPhoneBookLink) {
    name = card.CaseName.str();
  } else if (card.FirstName.empty()) {
    name = UpperCaseStr(card.Name.view());
  } else {
    name = UpperCaseStr(card.Name.str() + ", " + card.FirstName.str());
  }
  return name.substr(0, 30);
}

TCardIndexEntry CardIndexEntryOf(const TCardRecord& card) {
  TCardIndexEntry e;
  e.CardId = card.CardId;
  e.Spare = card.IndexByte;
  e.Flags = uint8_t((card.Private ? kCardFlagPrivate : 0) | (card.Closed ? kCardFlagClosed : 0) |
                    (card.Tagged ? kCardFlagTagged : 0));
  return e;
}

IoStatus ReadCard(int32_t n, std::string_view tag) { return ReadCardInto(n, Records.CardRec, tag); }

namespace {
// Card n (-1 = the last) of the bound set into `card`; `last` gets the last
// card's number (-1 when the file could not be measured).
IoStatus ReadCardAt(int32_t n, TCardRecord& card, int64_t& last) {
  const std::string path = CardFilePath("DAF");
  File file;
  IoStatus st = file.Open(path, platform::OpenMode::kRead);
  last = -1;
  if (st.ok()) {
    int64_t size = 0;
    st = file.Size(size);
    last = size / int64_t(TCardRecord::kSize) - 1;
  }
  if (st.ok()) {
    const int64_t at = n == -1 ? last : n;
    if (at < 0 || at > last) {
      st = IoStatus::Code(platform::kIoReadPastEnd).WithFile(path);
    } else {
      std::array<uint8_t, TCardRecord::kSize> buf{};
      st = file.ReadAt(at * int64_t(TCardRecord::kSize), buf.data(), buf.size());
      if (st.ok()) DecodeRecord(buf.data(), card);
    }
  }
  if (file.IsOpen()) (void)file.Close();  // read only: the read's status is what counts
  return st;
}
}  // namespace

IoStatus ReadCardInto(int32_t n, TCardRecord& card, std::string_view tag) {
  int64_t last = -1;
  const IoStatus st = ReadCardAt(n, card, last);
  LastIOResult = st.code;
  if (!st.ok()) {
    // Never leave the card read before as if it were card n.
    ClearCardRecord(card);
    ReportIOError(st, ShortLocation("RClR-", tag, " (" + std::to_string(n) + ":" + std::to_string(last) + ")"));
  }
  return st;
}

IoStatus LookAtCard(int32_t n, TCardRecord& card) {
  int64_t last = -1;
  const IoStatus st = ReadCardAt(n, card, last);
  if (!st.ok()) ClearCardRecord(card);
  return st;
}

namespace {
// Writes `card` as card n (rounded to cents and marked as changed away from
// the second data directory first, as stored).
IoStatus WriteCardOf(int32_t n, TCardRecord& card, std::string_view tag, bool newCard);
}  // namespace

void PrepareCardForWrite(TCardRecord& card, bool newCard) {
  RoundCardAmounts(card);
  if (!Paths.RemoteDir.empty() && !State.InSecondDataDir && (Cards.CardFileKind != kProjectCards || newCard))
    card.OfflineChanged = 1;
}

IoStatus WriteCard(int32_t n, std::string_view tag) {
  const IoStatus st = WriteCardOf(n, Records.CardRec, tag, false);
  Records.CardIndexEntry = CardIndexEntryOf(Records.CardRec);
  Records.CardNameEntry.DisplayName = CardDisplayName(Records.CardRec, Cards.CardFileKind);
  return st;
}

IoStatus WriteCardFrom(int32_t n, const TCardRecord& card, std::string_view tag, bool newCard) {
  TCardRecord written = card;
  return WriteCardOf(n, written, tag, newCard);
}

namespace {

IoStatus WriteCardOf(int32_t n, TCardRecord& card, std::string_view tag, bool newCard) {
  const std::string location = ShortLocation("WClR-", std::to_string(n) + "-", std::string(tag));
  const std::string dataPath = CardFilePath("DAF");
  const std::string indexPath = CardFilePath("DAI");
  const std::string namePath = CardFilePath("DAE");
  Paths.CardPath.assign(dataPath);

  File data, index, names;
  bool gaveUp = false;
  IoStatus st = OpenRecordFileForWrite(dataPath, data, nullptr, &gaveUp);
  if (st.ok()) st = OpenRecordFileForWrite(indexPath, index, nullptr, &gaveUp);
  if (st.ok()) st = OpenRecordFileForWrite(namePath, names, nullptr, &gaveUp);
  if (!st.ok()) {
    LastIOResult = st.code;
    // An existing file that stayed closed has been named already and stops
    // the program, as has a damaged one (nothing is written into it); any
    // other failure is reported here.
    if (!gaveUp && !RecordFileWritesHeld(dataPath)) ReportIOError(st, location);
    return st;
  }

  PrepareCardForWrite(card, newCard);

  if (n < 0) st = IoStatus::Code(platform::kIoSeekError);
  // What the card's place held before, put back when a later step fails: the
  // card then stays as it was, with an index and a name that fit it, rather
  // than changed (or appended) in the card file alone.
  struct Before {
    int64_t at = 0, size = 0;
    std::string bytes;  // what lay at `at`
    bool written = false;
  };
  const auto keep = [&st](File& f, int64_t at, size_t len, Before& b) {
    b.at = at;
    if (st.ok()) st = f.Size(b.size);
    if (st.ok() && at < b.size) {
      b.bytes.resize(size_t(std::min<int64_t>(int64_t(len), b.size - at)));
      st = f.ReadAt(at, b.bytes.data(), b.bytes.size());
    }
  };
  const auto putBack = [](File& f, const Before& b) {
    if (!b.written) return;
    if (b.at < b.size) (void)f.WriteAt(b.at, b.bytes.data(), b.bytes.size());
    else (void)f.Resize(b.size);
  };
  Before record, entry;
  keep(data, int64_t(n) * int64_t(TCardRecord::kSize), TCardRecord::kSize, record);
  keep(index, int64_t(n) * int64_t(TCardIndexEntry::kSize), TCardIndexEntry::kSize, entry);
  if (st.ok()) {
    const auto bytes = EncodeRecord(card);
    st = data.WriteAt(record.at, bytes.data(), bytes.size());
    record.written = st.ok();
  }
  if (st.ok()) {
    const auto bytes = EncodeRecord(CardIndexEntryOf(card));
    st = index.WriteAt(entry.at, bytes.data(), bytes.size());
    entry.written = st.ok();
  }
  if (st.ok()) {
    TCardNameEntry nameEntry;
    nameEntry.DisplayName = CardDisplayName(card, Cards.CardFileKind);
    int64_t size = 0;
    st = names.Size(size);
    // A name file shorter than n entries keeps its length; the file
    // maintenance makes it whole again.
    if (st.ok() && size / int64_t(TCardNameEntry::kSize) >= n) {
      const auto bytes = EncodeRecord(nameEntry);
      st = names.WriteAt(int64_t(n) * int64_t(TCardNameEntry::kSize), bytes.data(), bytes.size());
    }
  }
  if (!st.ok()) {
    putBack(index, entry);
    putBack(data, record);
  }
  const bool allWritten = st.ok();
  for (File* f : {&data, &index, &names}) {
    const IoStatus closed = f->Close();
    if (st.ok()) st = closed;
  }
  // A close may report a write that the file server did not take: the card
  // counts as written when the card file and its index read back with it.
  if (allWritten && !st.ok()) {
    const auto holds = [](const std::string& path, int64_t at, const auto& bytes) {
      File f;
      std::string back(bytes.size(), '\0');
      return f.Open(path, platform::OpenMode::kRead).ok() && f.ReadAt(at, back.data(), back.size()).ok() &&
             std::equal(back.begin(), back.end(), bytes.begin(), [](char a, uint8_t b) { return uint8_t(a) == b; });
    };
    if (holds(dataPath, record.at, EncodeRecord(card)) && holds(indexPath, entry.at, EncodeRecord(CardIndexEntryOf(card))))
      st = IoStatus::Ok();
  }
  LastIOResult = st.code;
  ReportIOError(st, location);
  // Every station writes all three files.
  MakeWritable(dataPath);
  MakeWritable(indexPath);
  MakeWritable(namePath);
  return st;
}

}  // namespace

void BuildNameList() {
  Cards.NameList.clear();
  RecordScan index, names, data;
  if (!index.Open(CardFilePath("DAI"), TCardIndexEntry::kSize).ok()) return;
  // Names that cannot be read leave the ids alone in the list (the reads
  // below see no records).
  if (State.ShowClientNumbers) static_cast<void>(names.Open(CardFilePath("DAE"), TCardNameEntry::kSize));
  bool dataReported = false;
  std::optional<ViewPeople> people;
  if (State.ProjectFilterByPeople) {
    people.emplace();
    const IoStatus st = data.Open(CardFilePath("DAF"), TCardRecord::kSize);
    if (!st.ok()) {
      // Without the cards every card counts as nobody's; said once, not per card.
      ReportIOError(st, "RClR-CCL1");
      dataReported = true;
    }
  }

  for (int64_t n = 1; n < index.Count(); ++n) {
    const uint8_t* entry = index.Record(n);
    if (entry == nullptr) {
      ReportIOError(index.Status(), "RClR-CCL1 (" + std::to_string(n) + ")");
      break;
    }
    const uint8_t flags = entry[14];
    if (flags & kCardFlagTagged) continue;
    if (State.ProjectFilterByPeople) {
      const uint8_t* card = data.Record(n);
      if (card == nullptr) {
        // A card missing from the .DAF counts as a card of nobody.
        if (!dataReported && data.Status().code != platform::kIoReadPastEnd) {
          ReportIOError(data.Status(), "RClR-CCL1 (" + std::to_string(n) + ")");
          dataReported = true;
        }
      } else if (!people->Lists(RawShort(card + 991, 3))) {
        continue;
      }
    }
    const char mark = (State.MarkClosedCards && (flags & kCardFlagClosed)) ? kClosedMark : ' ';
    try {
      std::string line;
      if (State.ShowClientNumbers) {
        const uint8_t* name = names.IsOpen() ? names.Record(n) : nullptr;
        if (name != nullptr) line = std::string(RawShort(name, 30));
        line += ": ";
      }
      line += RawShort(entry, 12);
      line += mark;
      Cards.NameList.push_back(std::move(line));
    } catch (const std::exception& e) {
      ShowExceptionError(e, "\"STOPF\"");
    }
  }
}

int32_t FindCardForward(std::string_view text, int32_t start, int direction, bool textSearchAsked) {
  text = text.substr(0, 12);
  LastIOResult = 0;
  Records.CardIndexEntry.CardId.clear();
  Cards.CurrentCardNum = start;

  if (UsesTextSearch(text, textSearchAsked)) {
    const std::string needle = TextSearchNeedle(text);
    RecordScan data;
    // A file that does not open has no records: nothing is found.
    static_cast<void>(data.Open(CardFilePath("DAF"), TCardRecord::kSize));
    Cards.CurrentCardNum = SearchCardText(data, needle, start, direction, true);
  } else if (!text.empty()) {
    // The key search runs forward whatever the direction.
    RecordScan index;
    Cards.CurrentCardNum = kCardNotFound;
    // A missing index has no cards; one that cannot be opened is reported,
    // and LastIOResult tells the caller that the card was not looked for.
    const platform::IoStatus opened = index.Open(CardFilePath("DAI"), TCardIndexEntry::kSize);
    if (!opened.ok() && opened.code != platform::kIoFileNotFound && opened.code != platform::kIoPathNotFound) {
      ReportIOError(opened, "RClR-FCK");
      LastIOResult = opened.code;
    }
    for (int64_t n = std::max<int64_t>(int64_t(start) + 1, 1); n < index.Count(); ++n) {
      const uint8_t* entry = index.Record(n);
      if (entry == nullptr) {
        ReportIOError(index.Status(), "RClR-FCK (" + std::to_string(n) + ")");
        LastIOResult = index.Status().code;
        break;
      }
      if (RawShort(entry, 12) == text) {
        DecodeRecord(entry, Records.CardIndexEntry);
        Cards.CurrentCardNum = int32_t(n);
        break;
      }
    }
  }
  return Cards.CurrentCardNum;
}

int32_t FindCardText(std::string_view text, int32_t start, int direction, bool textSearchAsked) {
  text = text.substr(0, 12);
  Records.CardNameEntry.DisplayName.clear();
  Cards.CurrentCardNum = start;

  RecordScan names;
  static_cast<void>(names.Open(CardFilePath("DAE"), TCardNameEntry::kSize));  // no records when it fails
  const int64_t count = names.Count();
  if ((direction == 1 && int64_t(start) >= count - 1) ||
      (direction == -1 && (start < 1 || int64_t(start) > count))) {
    Cards.CurrentCardNum = kCardNotFound;
    return Cards.CurrentCardNum;
  }

  if (UsesTextSearch(text, textSearchAsked)) {
    const std::string needle = TextSearchNeedle(text);
    RecordScan data;
    static_cast<void>(data.Open(CardFilePath("DAF"), TCardRecord::kSize));  // no records when it fails
    Cards.CurrentCardNum = SearchCardText(data, needle, start, direction, false);
    return Cards.CurrentCardNum;
  }

  Cards.CurrentCardNum = kCardNotFound;
  int64_t n = 0;
  if (!FirstStep(start, direction, count, n)) return Cards.CurrentCardNum;
  for (; InRange(n, direction, count); n += direction) {
    const uint8_t* entry = names.Record(n);
    if (entry == nullptr) {
      ReportIOError(names.Status(), "RClR-FCT (" + std::to_string(n) + ")");
      break;
    }
    if (RawShort(entry, 30).find(text) != std::string_view::npos) {
      DecodeRecord(entry, Records.CardNameEntry);
      Cards.CurrentCardNum = int32_t(n);
      break;
    }
  }
  return Cards.CurrentCardNum;
}

std::string UniqueNoteFileName(std::string_view key, char kind) {
  std::string stem;
  for (char c : UpperCaseStr(key))
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) stem += c;
  const bool infobase = kind == 'I';
  stem = stem.substr(0, infobase ? 6 : 5);

  const bool note = kind == 'N' || infobase;
  const std::string dir = note ? Paths.NoteDir.str() : Paths.PlanDir.str();
  const std::string ext =
      note ? (infobase ? std::string("DAI") : std::string(NoteFileExtension(Cards.CardFileKind))) : std::string("DAP");

  // One listing of the folder, whatever the number of names tried.
  std::vector<std::string> listed;
  const bool listedAll = platform::ListFiles(dir, "*." + ext, listed).ok();
  std::set<std::string> taken;
  for (const std::string& name : listed) taken.insert(platform::UpperCp1252(name));

  for (long count = 1;; ++count) {
    const std::string digits = std::to_string(count);
    // The name tested is the name returned: when the number needs more room
    // the key gives up its last characters, so the name stays within 8.
    const std::string candidate = stem.substr(0, digits.size() < 8 ? 8 - digits.size() : 0) + digits;
    const std::string file = candidate + "." + ext;
    Work.CoreWorkText.assign(JoinUpperPath(dir, file));
    // A folder that could not be listed is asked name by name, so that an
    // existing note is never handed out again.
    if (taken.count(file) == 0 && (listedAll || platform::FindFileNoCase(dir, file).empty())) return candidate;
  }
}

bool NoteFileContains(std::string_view text) {
  text = text.substr(0, 15);
  // The note name comes from the card: only its safe characters make the
  // file name, so the name never leads out of the note folder.
  const std::string name = platform::SafeNamePart(Records.CardRec.NoteFile.view());
  if (name.empty()) return false;
  const std::string path =
      platform::DataFilePath(Paths.NoteDir.view(), name + "." + std::string(NoteFileExtension(Cards.CardFileKind)));
  std::string content;
  if (path.empty() || !platform::ReadWholeFile(path, content).ok()) return false;
  const std::string needle = UpperText(text);
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    size_t len = end - pos;
    if (len > 0 && content[pos + len - 1] == '\r') --len;
    // A line is read into 254 characters; the rest of a longer line is
    // skipped.
    const std::string line = UpperText(std::string_view(content).substr(pos, std::min<size_t>(len, 254)));
    if (line.find(needle) != std::string::npos) return true;
    pos = end + 1;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Project list poll flags

void SetProjectPoll() {
  if (!State.OnNetwork) return;
  for (const auto& initials : MainConfig.EmployeeInitials) {
    const std::string who = platform::SafeNamePart(initials.view());
    if (who.empty()) continue;
    const std::string path = platform::DataFilePath(Paths.DataDir.view(), "PROJPOLL." + who);
    if (path.empty()) continue;
    // The other user's list is then refreshed at his next start only; the
    // failure is kept in the trace log.
    const platform::IoStatus st = platform::ReplaceFile(path, "1");
    if (!st.ok()) WriteTraceLine(ErrorLogLine(st.code, "SPP-" + who));
  }
}

void ClearProjectPoll() {
  if (!State.OnNetwork) return;
  const std::string who = platform::SafeNamePart(State.CurrentUserInitials.view());
  if (who.empty()) return;
  const std::string path = platform::FindFileNoCase(Paths.DataDir.view(), "PROJPOLL." + who);
  // A flag left behind only reloads the list once more at the next poll.
  if (!path.empty()) (void)platform::DeleteFile(path);
}

}  // namespace calvenor
