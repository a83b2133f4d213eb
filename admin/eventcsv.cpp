/*
 * Writes events as text and reads such text back into event records. ExportEventText picks the
 * form by report type; EventCsvText writes 35 fields in a fixed order, and ImportCalendarLine
 * expects the same positions, so the two must change together. On the way in, ImportFileText
 * brings raw bytes to Windows-1252 text with LF line ends, TImportReader cuts text into fields,
 * and ReadLayoutLine checks their number before any value is parsed. TEventDuplicateIndex must be
 * loaded before lines are checked against it. SplitImportedPeople resolves people and group names
 * in a step of its own.
 */
#include "admin/eventcsv.h"

#include "admin/calxchg.h"

#include <algorithm>
#include <cstdlib>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/billing.h"
#include "platform/codepage.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/reportfile.h"

namespace calvenor {

namespace {

// A time as the own layout writes it: with a colon, and in the 12-hour style
// with its day half, which ParseTime reads back.
std::string CsvTime(int hhmm) { return FormatTime(hhmm, true, true, false); }

// The first letter of type name n (from 1).

// The fields of one own-layout line, written with the layout's separators.
class TFieldWriter {
 public:
  // In CSV mode the opening quote is written here, each later field puts "," before itself, and
  // Finish adds the last quote. Field strips quotes from its text, so nothing needs escaping.
  // Without CSV each field is a line of its own.
  explicit TFieldWriter(bool csv) : csv_(csv) {
    if (csv_) out_ += '"';
  }
  void Field(std::string_view text) {
    if (count_ > 0) out_ += csv_ ? "\",\"" : "";
    out_ += NoQuotes(text);
    if (!csv_) out_ += kCrLf;
    ++count_;
  }
  std::string Finish() {
    if (csv_) {
      out_ += '"';
      out_ += kCrLf;
    }
    // The text is moved out, so a writer serves for one line and is not to be used after Finish.
    return std::move(out_);
  }

 private:
  bool csv_;
  int count_ = 0;
  std::string out_;
};

bool IsBreakChar(char c) {
  // The cast keeps accented characters, which are negative as plain char, out of the ranges. Blank
  // and most punctuation count as breaks; the apostrophe and the round brackets (39 to 41) do not.
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 32 && u <= 38) || (u >= 42 && u <= 47) || (u >= 58 && u <= 64);
}

std::string NoBlanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

}  // namespace

// Accepts a sign, digits and one decimal separator, with at least one digit and at most nine
// before the separator. With "." as separator, "-12.50" and ".5" pass, while "1,234" and
// "1234567890" fail.
bool IsQuietNumber(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  int whole = 0, digits = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      if (!point) ++whole;
    } else if (c == State.DecimalSep && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits > 0 && whole <= 9;
}

namespace {

bool IsWholeNumber(std::string_view t, int32_t& value) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // Ten digits at most keep strtoll far from overflow. The range test below is still needed:
  // "4000000000" has ten digits but exceeds the 32-bit maximum of 2147483647.
  if (i == t.size() || t.size() - i > 10) return false;
  for (size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  const long long v = std::strtoll(std::string(t).c_str(), nullptr, 10);
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = int32_t(v);
  return true;
}

// A time field that reads as no time although it names one.
bool IsUnreadTime(std::string_view t, int value) {
  // A value of 0 is ambiguous: "0:00" really is midnight, whereas "abc" gives 0 because nothing
  // was read. Text made up of zeros, colons and blanks is taken as a real zero.
  if (t.empty() || value != 0) return false;
  return t.find_first_not_of("0: ") != std::string_view::npos;
}

}  // namespace

namespace {

// UTF-16 code units (little- or big-endian) as UTF-8; an unpaired surrogate
// becomes '?', and an odd last byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](size_t i) {
    const uint32_t a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
    return bigEndian ? (a << 8) | b : (b << 8) | a;
  };
  auto put = [&](uint32_t cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  };
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half of the pair carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. The extra step of 2 passes over the low half just used.
        put(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    put(u >= 0xD800 && u <= 0xDFFF ? uint32_t('?') : u);
  }
  return out;
}

// CR LF and CR alone become LF.
std::string WithLfLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return out;
}

// How a file without a byte-order mark looks in its first bytes: text in
// UTF-16 has a NUL in every other byte (the high byte of each Latin
// character); a file that is no text has NUL bytes in any place.
enum class TNulPattern { kNone, kUtf16, kBinary };
TNulPattern NulPattern(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 4096);
  size_t even = 0, odd = 0;
  for (size_t i = 0; i < head.size(); ++i)
    if (head[i] == '\0') ++(i % 2 == 0 ? even : odd);
  const size_t nuls = even + odd;
  if (nuls == 0 || nuls * 8 < head.size()) return TNulPattern::kNone;  // a stray NUL is the line's business
  const size_t half = head.size() / 2;
  // One side must be free of NULs and the other must have them in at least half of its places.
  // "Hi" as 48 00 69 00 has two at odd and none at even positions, hence UTF-16; NULs on both
  // sides mean binary.
  if ((even == 0 && odd * 2 >= half) || (odd == 0 && even * 2 >= half)) return TNulPattern::kUtf16;
  return TNulPattern::kBinary;
}

}  // namespace

TImportFileText ImportFileText(std::string_view bytes) {
  TImportFileText result;
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  // The length is given because the mark contains NUL bytes, at which a plain literal would be cut
  // off.
  constexpr std::string_view kUtf32LeMark = std::string_view("\xFF\xFE\0\0", 4);
  constexpr std::string_view kUtf32BeMark = std::string_view("\0\0\xFE\xFF", 4);
  constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
  constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
  // This test has to come before the UTF-16 one: the little-endian UTF-32 mark begins with the
  // same FF FE and would be taken for UTF-16.
  if (bytes.starts_with(kUtf32LeMark) || bytes.starts_with(kUtf32BeMark)) {
    result.Refusal = GetText(3122);
    return result;
  }
  std::string text;
  if (bytes.starts_with(kUtf8Mark)) {
    text = platform::Utf8ToCp1252(bytes.substr(kUtf8Mark.size()));
  } else if (bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark)) {
    text = platform::Utf8ToCp1252(Utf16ToUtf8(bytes.substr(2), bytes.starts_with(kUtf16BeMark)));
  } else {
    switch (NulPattern(bytes)) {
      case TNulPattern::kUtf16:
        result.Refusal = GetText(3123);
        return result;
      case TNulPattern::kBinary:
        result.Refusal = GetText(3124);
        return result;
      case TNulPattern::kNone:
        break;
    }
    // Without a mark, UTF-8 is recognised by being well formed. A lone 0xE9 (é in Windows-1252) is
    // not, so such a text is kept byte for byte; pure ASCII is the same in both.
    const bool nonAscii = std::any_of(bytes.begin(), bytes.end(), [](char c) { return uint8_t(c) >= 0x80; });
    if (nonAscii && platform::IsWellFormedUtf8(bytes)) text = platform::Utf8ToCp1252(bytes);
    else text = std::string(bytes);
  }
  result.Text = WithLfLineEnds(text);
  return result;
}

std::string RemoveChar(char ch, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ch) out += c;
  return out;
}

std::string NoQuotes(std::string_view text) { return RemoveChar('"', text); }

// ---------------------------------------------------------------------------
// Export

std::string EventCsvText(TEventRecord rec, int32_t listDate, bool csv) {
  auto date = [](int32_t d) { return FormatNumericDate(d); };
  TFieldWriter w(csv);
  w.Field(date(listDate));
  // A recurring event is written as the single occurrence of the listed day. The record is a
  // by-value copy, so the caller's dates stay as they are.
  if (rec.Recurring) rec.BeginDate = rec.EndDate = int16_t(listDate);
  w.Field(date(rec.BeginDate));
  w.Field(date(rec.EndDate));
  w.Field(rec.EventType ? std::string(1, rec.EventType) : std::string());
  w.Field(rec.Category.view());
  w.Field(rec.ProjectNum.view());
  w.Field(rec.Employees[0].view());
  // On the reminder day, which lies before the event, the line carries the real begin date in
  // brackets and the first description line. Recurring events do not come here, as their begin
  // date was just set to the list date.
  if (listDate != 0 && listDate == rec.RemindDate && listDate < rec.BeginDate) {
    w.Field("(" + date(rec.BeginDate) + ") " + std::string(rec.Description[0].view()));
    // Fields 9 to 26 are the other 15 description lines and the 3 times. They are written empty so
    // that the amounts still start at field 27.
    for (int f = 9; f <= 26; ++f) w.Field("");
  } else {
    for (const auto& line : rec.Description) w.Field(line.view());
    w.Field(CsvTime(rec.BeginTime));
    w.Field(CsvTime(rec.EndTime));
    w.Field(CsvTime(rec.AlarmTime));
  }
  w.Field(DecimalText(rec.Amount));
  w.Field(DecimalText(rec.Tax));
  w.Field(DecimalText(rec.Rate));
  w.Field(DecimalText(rec.TaxRate));
  w.Field(rec.EventType != 0 && rec.EventType == EventTypeLetter(etTime) ? DecimalText(rec.Hours) : std::string());
  // Zero and numbers beyond 31999 in either direction leave the field empty, but the field itself
  // is still written to keep the positions.
  w.Field(rec.CheckNum != 0 && std::abs(rec.CheckNum) <= 31999 ? std::to_string(rec.CheckNum) : std::string());
  w.Field(rec.Payee.view());
  w.Field(rec.GL1.view());
  w.Field(rec.GL2.view());
  return w.Finish();
}

// Gives one row for the event, preceded by a date row when the day differs from lastDate. The
// caller must hand the same lastDate from record to record, and records must come grouped by day,
// or date rows repeat.
std::string DayListText(const TEventRecord& rec, int32_t listDate, bool peopleShown, int32_t& lastDate) {
  const int32_t begin = rec.Recurring ? listDate : rec.BeginDate;
  const std::string close = "\",\" \"";
  std::string out;
  if (begin != lastDate) out += "\"" + NoQuotes(FormatDate(begin, false, false)) + " " + close + std::string(kCrLf);
  // The first two characters are a placeholder cut off again by substr(2) below, so that NoQuotes
  // sees the content and not the row's own opening quote.
  std::string line = "\" ";
  std::string t = rec.BeginTime ? FormatTime(rec.BeginTime, false, true, false) : std::string();
  // Times are right-aligned in five places: "9:30" gets one blank in front, and an event without a
  // begin time gets five, which keeps the texts in one column.
  if (t.size() < 5) t.insert(0, 5 - t.size(), ' ');
  line += t;
  if (rec.BeginTime && rec.EndTime) line += "-" + FormatTime(rec.EndTime, false, true, false);
  if (peopleShown) {
    const std::string who = !rec.GroupCode.empty() ? rec.GroupCode.str() : rec.Employees[0].str();
    if (!who.empty()) line += " (" + who + ")";
  }
  if (!rec.ProjectNum.empty()) line += " (" + rec.ProjectNum.str() + ")";
  for (const auto& d : rec.Description) {
    const std::string text = TrimStr(d.view());
    if (!text.empty()) line += " " + text;
  }
  out += "\" " + NoQuotes(line.substr(2)) + close + std::string(kCrLf);
  lastDate = begin;
  return out;
}

void ExportEventText(const TEventRecord& rec) {
  switch (HuntParams.ReportType) {
    case hrDayListExport: {
      // People are shown when the search names no employees; with a named selection they are left
      // out of the rows.
      const bool peopleShown = TrimStr(HuntParams.Employees.view()).empty();
      ReportTextFile.Write(DayListText(rec, Listing.ListDate, peopleShown, Listing.LastExportDate));
      break;
    }
    case hrCsvExport:
      ExportCalendarEventText(rec);
      break;
    default:
      ReportTextFile.Write(EventCsvText(rec, Listing.ListDate, CsvMode != 0));
      break;
  }
}

// ---------------------------------------------------------------------------
// Import

std::string TImportReader::ReadImportField() {
  raw_.clear();
  line_ended_ = false;
  too_long_ = false;
  if (!csv_) {
    // With one field per line, an overlong line is still consumed up to its LF although its text
    // is no longer kept, so the next call starts at the next field.
    while (pos_ < text_.size() && text_[pos_] != '\n') {
      const char c = text_[pos_++];
      if (c == '\r') continue;
      if (raw_.size() < kImportFieldCap) raw_ += c;
      else too_long_ = true;
    }
    if (pos_ < text_.size()) {
      ++pos_;
      ++line_no_;
    }
    line_ended_ = true;
    return TrimStr(raw_);
  }
  // Leading blanks, then a quoted or a plain field.
  while (pos_ < text_.size() && text_[pos_] == ' ') raw_ += text_[pos_++];
  bool quoted = pos_ < text_.size() && text_[pos_] == '"';
  if (quoted) ++pos_;
  auto keep = [&](char c) {
    if (raw_.size() < kImportFieldCap) raw_ += c;
    else too_long_ = true;
  };
  while (pos_ < text_.size()) {
    const char c = text_[pos_++];
    if (quoted) {
      if (c == '"') {
        // Two quotes in a row inside a quoted field stand for one: "a ""b""" reads as a "b". A
        // single quote ends the quoted part, and what follows up to the comma is read as plain
        // text.
        if (pos_ < text_.size() && text_[pos_] == '"') {
          keep('"');
          ++pos_;
        } else {
          quoted = false;
        }
      } else if (c == '\n') {
        ++line_no_;
        if (!lineBreaksInQuotes_) {
          // A quote left open ends with its line.
          line_ended_ = true;
          return TrimStr(raw_);
        }
      } else if (c != '\r') {
        keep(c);
      }
      if (too_long_) break;
      continue;
    }
    if (c == ',') return TrimStr(raw_);
    if (c == '\n') {
      ++line_no_;
      line_ended_ = true;
      return TrimStr(raw_);
    }
    if (c != '\r') keep(c);
    if (too_long_) break;
  }
  // The loop was left in mid-line, so the rest of the line is dropped and the next read begins on
  // a fresh line.
  if (too_long_) SkipLine();
  return TrimStr(raw_);
}

// Looks ahead without moving the reader. The end of the text counts as blank too.
bool TImportReader::AtBlankLine() const {
  for (size_t i = pos_; i < text_.size() && text_[i] != '\n'; ++i)
    if (text_[i] != ' ' && text_[i] != '\r' && text_[i] != '\t') return false;
  return true;
}

void TImportReader::SkipLine() {
  while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
  if (pos_ < text_.size()) {
    ++pos_;
    ++line_no_;
  }
  line_ended_ = true;
}

// Reads one record into fields[1] to fields[count]; index 0 is unused, so both spans need one
// element more than the layout has fields. raw may be empty when the untrimmed texts are not
// wanted. Values may be used with the verdict kImported.
TImportResult ReadLayoutLine(TImportReader& reader, std::span<std::string> fields, std::span<std::string> raw) {
  const int count = int(fields.size()) - 1;
  TImportResult result;
  if (reader.Csv() && reader.AtBlankLine()) {
    reader.SkipLine();
    result.Verdict = TImportVerdict::kSkipped;
    return result;
  }
  for (int n = 1; n <= count; ++n) {
    fields[size_t(n)] = reader.ReadImportField();
    if (!raw.empty()) raw[size_t(n)] = reader.Raw();
    if (reader.TooLong() && result.Reason.empty()) {
      result.Reason = "field " + std::to_string(n) + ": longer than " + std::to_string(kImportFieldCap) + " characters";
      // In CSV mode the reader has gone on to the next line; one field per
      // line reads the rest of the line's fields first.
      if (reader.Csv()) return result;
    }
    if (reader.Csv() && reader.LineEnded() && n < count) {
      // The line ended early: its fields are not taken from the next line.
      result.Reason = std::to_string(n) + (n == 1 ? " field" : " fields") + " where the layout has " +
                      std::to_string(count);
      return result;
    }
  }
  // The last field ended at a comma and not at the line end, so there is more on the line. It is
  // skipped to keep the surplus from being read as the next record.
  if (reader.Csv() && !reader.LineEnded() && !reader.AtEnd()) {
    reader.SkipLine();
    result.Reason = "more fields than the " + std::to_string(count) + " of the layout";
    return result;
  }
  // An overlong field in the one-field-per-line mode is reported here, after all fields of the
  // record were read, so the reader stands at the next record.
  if (!result.Reason.empty()) return result;
  for (int n = 1; n <= count; ++n)
    if (fields[size_t(n)].find('\0') != std::string::npos) {
      // A NUL byte is no character of a text: the line is not taken as text.
      result.Reason = "field " + std::to_string(n) + ": holds a NUL byte";
      return result;
    }
  result.Verdict = TImportVerdict::kImported;
  return result;
}

size_t WrapImportedDescription(std::string_view field, std::array<ShortString<41>, 16>& lines, size_t r) {
  if (r >= lines.size()) return r + 1;
  std::string rest(field);
  lines[r] = rest.substr(0, 41);
  while (rest.size() > lines[r].size()) {
    // The piece is shortened until it ends in a break character; a blank is one, so the cut goes
    // back no further than the last blank. Fifty characters without a blank become 36 and 14.
    std::string piece = rest.substr(0, 36);
    if (piece.back() != ' ') {
      std::string cut = piece;
      while (!cut.empty() && cut.find(' ') != std::string::npos && !IsBreakChar(cut.back())) cut.pop_back();
      // A piece without any blank is cut at 36 characters.
      if (!cut.empty()) piece = cut;
    }
    lines[r] = piece;
    rest.erase(0, piece.size());
    if (!rest.empty()) {
      ++r;
      if (r >= lines.size()) return r;
      lines[r] = rest.substr(0, 41);
    }
  }
  return r + 1;
}

// Blanks are left out because wrapping and trimming move them: the same text split over other
// lines gives the same key. Upper and lower case still differ.
std::string EventDescriptionKey(const TEventRecord& rec) {
  std::string key;
  for (const auto& d : rec.Description) key += NoBlanks(d.view());
  return key;
}

platform::IoStatus TEventDuplicateIndex::Load(std::string_view dafPath) {
  dated_.clear();
  recurring_.clear();
  // No file yet means no events, so the index stays empty and the status is good.
  if (!platform::FileExists(dafPath)) return {};
  CalSetReader reader;
  platform::IoStatus st = reader.Open(dafPath, "IMPDUP");
  if (!st.ok()) return st;
  st = reader.ForEachRecord(1, [&](int32_t, const TEventRecord& rec) {
    Add(rec);
    return true;
  });
  reader.Close();
  return st;
}

void TEventDuplicateIndex::Add(const TEventRecord& rec) {
  std::string key = EventDescriptionKey(rec);
  // A recurring event is entered twice, by times alone and by its own date. The key is copied here
  // and may be moved into the second list just because that comes last.
  if (rec.Recurring) recurring_[{rec.BeginTime, rec.EndTime}].push_back(key);
  dated_[{rec.BeginDate, rec.BeginTime, rec.EndTime}].push_back(std::move(key));
}

// An event is a duplicate when its times agree and its key is the beginning of a stored key:
// "Call" matches a stored "Call Bob", not the other way round. An event without description
// matches any stored one at the same date and times.
bool TEventDuplicateIndex::Contains(const TEventRecord& rec) const {
  const std::string key = EventDescriptionKey(rec);
  auto hasPrefix = [&](const std::vector<std::string>& keys) {
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return k.starts_with(key); });
  };
  if (auto it = dated_.find({rec.BeginDate, rec.BeginTime, rec.EndTime}); it != dated_.end() && hasPrefix(it->second))
    return true;
  // The date is ignored here, since the export writes a recurring event with the date of the
  // listed day, which need not be the stored begin date.
  if (auto it = recurring_.find({rec.BeginTime, rec.EndTime}); it != recurring_.end() && hasPrefix(it->second))
    return true;
  return false;
}

TImportResult ImportCalendarLine(TImportReader& reader, const TEventDuplicateIndex* duplicates, TEventRecord& rec) {
  ClearEventRecord(rec);
  rec.Owner = State.CurrentUserInitials;
  rec.EntryTime = int16_t(LocalTimeHHMM());

  std::array<std::string, kEventCsvFields + 1> f;  // f[1] .. f[35]
  std::array<std::string, kEventCsvFields + 1> raw;
  TImportResult result = ReadLayoutLine(reader, f, raw);
  if (result.Verdict != TImportVerdict::kImported) return result;
  // From here on the line counts as rejected until every field has passed. A rejected record is
  // partly filled and must not be stored.
  result.Verdict = TImportVerdict::kRejected;
  auto reject = [&](int n, std::string_view what) {
    result.Verdict = TImportVerdict::kRejected;
    result.Reason = "field " + std::to_string(n) + ": " + std::string(what) + " \"" + f[size_t(n)].substr(0, 40) + "\"";
    return result;
  };

  int16_t* dates[] = {&rec.EntryDate, &rec.BeginDate, &rec.EndDate};
  for (int n = 1; n <= 3; ++n) {
    const std::string& t = f[size_t(n)];
    // An empty date is allowed and becomes 0, so a 0 from the parser is an error just for a field
    // with text in it.
    const int32_t d = t.empty() ? 0 : ParseExistingDate(t);
    if (!t.empty() && (d == 0 || d == kInvalidDate)) return reject(n, "not a date");
    *dates[n - 1] = int16_t(d);
  }
  if (!f[4].empty()) rec.EventType = f[4][0];
  else rec.EventType = EventTypeLetter(State.LogMode ? 9 : 4);
  rec.Category = std::string_view(f[5]).substr(0, 12);
  rec.ProjectNum = std::string_view(f[6]).substr(0, 12);
  rec.Employees[0] = f[7] == "*" ? State.CurrentUserInitials.str() : f[7].substr(0, 3);

  // r runs on through all 16 description fields, so a field that wraps pushes the following ones
  // down. The raw texts are used to keep leading blanks.
  size_t r = 0;
  for (int n = 8; n <= 23; ++n) r = WrapImportedDescription(raw[size_t(n)], rec.Description, r);

  int16_t* times[] = {&rec.BeginTime, &rec.EndTime, &rec.AlarmTime};
  for (int n = 24; n <= 26; ++n) {
    const int t = ParseTime(f[size_t(n)]);
    if (IsUnreadTime(f[size_t(n)], t)) return reject(n, "not a time");
    *times[n - 24] = int16_t(t);
  }
  Real48* reals[] = {&rec.Amount, &rec.Tax, &rec.Rate, &rec.TaxRate, &rec.Hours};
  for (int n = 27; n <= 31; ++n) {
    const std::string& t = f[size_t(n)];
    // The form is checked before ParseReal sees the text, so a malformed number rejects the line
    // with its field number and text.
    if (!t.empty() && !IsQuietNumber(t)) return reject(n, "not a number");
    *reals[n - 27] = t.empty() ? 0.0 : ParseReal(t);
  }
  if (!f[32].empty() && !IsWholeNumber(f[32], rec.CheckNum)) return reject(32, "not a whole number");
  rec.Payee = std::string_view(f[33]).substr(0, 25);
  rec.GL1 = std::string_view(f[34]).substr(0, 12);
  rec.GL2 = std::string_view(f[35]).substr(0, 12);

  const std::string key = EventDescriptionKey(rec);
  // A description that starts and ends with an asterisk, blanks aside, marks a line to pass over:
  // "* Sample *" is skipped, not rejected.
  if (!key.empty() && key.front() == '*' && key.back() == '*') {
    result.Verdict = TImportVerdict::kSkipped;
    return result;
  }
  // Checked last, because the comparison needs the parsed dates, times and wrapped description. A
  // null index turns the check off. The index is not changed here: a line repeated within one file
  // is found when the caller adds each stored record.
  if (duplicates && duplicates->Contains(rec)) {
    result.Verdict = TImportVerdict::kDuplicate;
    return result;
  }
  result.Verdict = TImportVerdict::kImported;
  return result;
}

// ---------------------------------------------------------------------------
// People

bool IsInEventPeople(const TEventRecord& rec, std::string_view initials) {
  const std::string_view i = initials.substr(0, 3);
  return std::any_of(rec.Employees.begin(), rec.Employees.end(), [&](const auto& e) { return e.view() == i; });
}

// A name may be a group code, an employee's initials or both; group members are added first. slot
// counts from 1 and is carried between calls. People already present are passed over, and once 15
// are placed the rest are dropped. An unknown name adds nobody.
void ExpandImportedGroup(std::string_view name, TEventRecord& rec, int& slot) {
  // An empty name would match every unused group.
  if (name.empty()) return;
  auto add = [&](std::string_view who) {
    if (slot > 15 || who.empty() || IsInEventPeople(rec, who)) return;
    rec.Employees[size_t(slot - 1)] = who;
    ++slot;
  };
  for (size_t g = 0; g < MainConfig.GroupCodes.size(); ++g) {
    if (MainConfig.GroupCodes[g].view() != name) continue;
    rec.GroupCode = MainConfig.GroupCodes[g];
    for (const auto& member : MainConfig.GroupMembers[g]) add(member.view());
  }
  for (const auto& e : MainConfig.EmployeeInitials)
    if (!e.empty() && e.view() == name) add(name);
}

void SplitImportedPeople(std::string_view text, TEventRecord& rec) {
  int slot = 1;
  std::string rest(text);
  while (rest.find_first_of(", ") != std::string::npos) {
    // A comma takes precedence over a blank. "AB, CD" gives "AB", then an empty name from the
    // blank after the comma, which is ignored, then "CD".
    size_t sep = rest.find(',');
    if (sep == std::string::npos) sep = rest.find(' ');
    ExpandImportedGroup(std::string_view(rest).substr(0, sep), rec, slot);
    rest = rest.substr(sep + 1, 99);
  }
  ExpandImportedGroup(rest, rec, slot);
}

bool ConfirmDeleteImported(TEventRecord& rec, bool askDelete, bool toLog) {
  // No question is asked for an event already deleted or one bound for the log. False therefore
  // means "not marked by this call", not "not deleted".
  if (!askDelete || rec.Deleted || toLog) return false;
  const std::string text = "\"" + FormatDate(rec.BeginDate, false, false) + ":  XXX" + rec.Description[0].str() +
                           " ...\"\r\n\n\n" + GetText(1969);
  if (ShowDialog(text, 3, GetText(407), GetText(408), {}, 2) != 1) return false;
  // This marks the record in memory; storing it is left to the caller.
  rec.Deleted = 1;
  return true;
}

}  // namespace calvenor
