/*
 * Keeps two in-memory tables that tie painted calendar lines to record numbers, and mirrors them
 * to files. A record maker builds a TMapLine, which is stored at an index computed from the day
 * and the line; lookups compute the same index to get the number back. A month cell fills through
 * a line counter that the caller carries, and SortDayLines can then reorder the cell. Writes
 * change memory only and set a dirty flag, until Flush builds an image of the whole table and
 * brings the file up to date. MapRecordText fixes the character layout that both the file and the
 * sorting rely on.
 */
#include "screens/screenmap.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/texts.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/startup.h"
#include "core/tracelog.h"

namespace calvenor {

TScreenMap MonthMap('M');
TScreenMap WeekMap('W');
bool MonthMapWriting = false;

namespace {

// The value of a decimal field, 0 when it is no number (blanks around it
// are allowed).
int32_t FieldValue(std::string_view field) {
  // The copy gives strtol the terminator that a view into a longer record lacks. Base 10 keeps
  // leading zeros from meaning octal: "000123" gives 123, while "12A" gives 0 because the parse
  // must reach the end.
  std::string s(field);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t start = s.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  const char* begin = s.c_str() + start;
  char* end = nullptr;
  long v = std::strtol(begin, &end, 10);
  if (end == begin || *end != '\0') return 0;
  return static_cast<int32_t>(v);
}

bool FullMonthState() { return PersonalConfig.ScreenState == 0; }

int MonthIndex(int32_t day, int line) { return (DayOf(day) - 1) * kMonthCellLines + line; }

std::string UpperKey(std::string_view s) {
  std::string u(s);
  // toupper is defined only for unsigned char values and EOF, so a negative char has to be cast
  // first.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace

std::string Number6(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06d", static_cast<int>(n));
  return buf;
}

std::string MapRecordText(const TMapLine& line) {
  std::string r;
  switch (line.Form) {
    case TMapLineForm::kText:
      r = line.Text;
      break;
    case TMapLineForm::kMonth:
      // The widths 6 + 36 + 6 + 1 + 1 fill the 50 characters. The "z" takes the place of the
      // leading blank in the record only; Text in memory stays as it was painted.
      r = PadStr(line.SortKey, 6) +
          PadStr(line.Continues && !line.Text.empty() ? "z" + line.Text.substr(1) : line.Text, 36) +
          Number6(line.RecNum).substr(0, 6) + line.ColorKey + char(line.Status);
      break;
    case TMapLineForm::kWeek:
      r = PadStr(line.Text, 40) + Number6(line.RecNum).substr(0, 6) + line.ColorKey + char(line.Status);
      break;
    case TMapLineForm::kWeekNoKey:
      r = PadStr(line.Text, 40) + Number6(line.RecNum).substr(0, 6);
      break;
  }
  if (r.size() > size_t(kMapRecordChars)) r.resize(size_t(kMapRecordChars));
  return r;
}

TMapLine MapTextLine(std::string_view text) {
  TMapLine line;
  line.Text = std::string(text.substr(0, std::min<size_t>(text.size(), kMapRecordChars)));
  return line;
}

TScreenMap::TScreenMap(char which) : which_(which) { Fill(MapTextLine(kScreenMapBlankLine)); }

void TScreenMap::Fill(const TMapLine& line) {
  for (TMapLine& r : records_) r = line;
  dirty_ = true;
}

// An index outside the table yields a shared empty line, whose record number is 0. The reference
// points into the table, so a later Write to the same index changes what the caller sees; copy the
// line to keep it.
const TMapLine& TScreenMap::Read(int n) const {
  static const TMapLine empty;
  if (n < 0 || n >= kMapRecords) return empty;
  return records_[size_t(n)];
}

void TScreenMap::Write(int n, const TMapLine& line) {
  if (n < 0 || n >= kMapRecords) return;
  records_[size_t(n)] = line;
  dirty_ = true;
}

std::string TScreenMap::FileImage() const {
  std::string image;
  image.reserve(size_t(kMapRecords) * (kMapRecordChars + 1));
  for (const TMapLine& line : records_) {
    const std::string r = MapRecordText(line);
    // The length byte tells the record's real characters from the zero padding after it. Every
    // record takes 51 bytes, so the image is always 256 x 51 = 13056 bytes.
    image += char(r.size());
    image += r;
    image.append(size_t(kMapRecordChars) - r.size(), '\0');
  }
  return image;
}

namespace {

// Whether the file under `path` itself (not a file a link under that name
// points to) holds exactly `image`.
bool FileHolds(const std::string& path, const std::string& image) {
  platform::File file;
  if (!file.OpenReadNoFollow(path).ok()) return false;
  int64_t size = 0;
  // The size test comes first, so a file of another length is rejected without reading it. A
  // failed open, size query or read also counts as "not the same", which makes Flush write the
  // file.
  bool same = file.Size(size).ok() && size == int64_t(image.size());
  // Compared a piece at a time through a small buffer.
  char piece[4096];
  for (size_t at = 0; same && at < image.size(); at += sizeof piece) {
    const size_t n = std::min(sizeof piece, image.size() - at);
    size_t got = 0;
    same = file.ReadAt(int64_t(at), piece, n, &got).ok() && got == n && image.compare(at, n, piece, n) == 0;
  }
  (void)file.Close();  // read only: nothing to lose
  return same;
}

}  // namespace

platform::IoStatus TScreenMap::Flush() {
  if (!dirty_) return {};
  const std::string path = ScreenMapPath(which_);
  const std::string image = FileImage();
  // The hash stands in for a kept copy of the last image. It only decides whether reading the file
  // is worthwhile; FileHolds then compares the bytes, so two maps with equal hashes are not taken
  // for each other.
  const size_t hash = std::hash<std::string>{}(image);
  // A file that holds this map already is left as it is: a paint that
  // changed no line (the split states record none) costs a read of the
  // file instead of a new file put in its place. The file is read only when
  // it may hold the map: at the first flush, or when the map is the one the
  // file got last.
  const bool maybeHeld = !fileKnown_ || (path == filePath_ && hash == fileHash_);
  if (maybeHeld && FileHolds(path, image)) {
    LastIOResult = platform::IoStatus::Ok().code;
    dirty_ = false;
    fileKnown_ = true;
    filePath_ = path;
    fileHash_ = hash;
    return {};
  }
  platform::IoStatus st = platform::ReplaceFile(path, image, platform::FileDurability::kVisible);
  LastIOResult = st.code;
  // After a failure dirty_ stays set, so the next Flush tries again, and the cleared fileKnown_
  // makes it look at the file's real content first.
  fileKnown_ = st.ok();
  if (st.ok()) {
    dirty_ = false;
    filePath_ = path;
    fileHash_ = hash;
  }
  return st;
}

TMapLine BlankMonthRecord() {
  TMapLine line;
  line.Form = TMapLineForm::kMonth;
  line.SortKey = std::string(6, ' ');
  return line;
}

TMapLine MonthEventRecord(int beginTime, int32_t recordNo, std::string_view text, char colorKey, uint8_t status) {
  char time[8];
  // The clamp keeps the time at four digits, so the sort key is always six characters. Begin time
  // 930 with record 1234 gives "093034": lines sort by time, and the lines of one event share a
  // key.
  std::snprintf(time, sizeof time, "%04d", std::clamp(beginTime, 0, 9999));
  const std::string no = Number6(recordNo);
  TMapLine line;
  line.Form = TMapLineForm::kMonth;
  line.SortKey = std::string(time) + no.substr(no.size() - 2);
  line.Text = std::string(text.substr(0, std::min<size_t>(text.size(), 36)));
  line.RecNum = recordNo;
  line.ColorKey = colorKey;
  line.Status = status;
  return line;
}

std::string ShortHolidayText(std::string_view holidayText) {
  std::string s(holidayText);
  // The second cut works on what the first one left: "Feast (North)-x" becomes "Feast (North)" and
  // then "Feast ", with its trailing blank kept.
  if (size_t p = s.rfind('-'); p != std::string::npos) s.resize(p);
  if (size_t p = s.rfind('('); p != std::string::npos) s.resize(p);
  return s;
}

TMapLine HolidayMonthRecord(std::string_view shortText) {
  TMapLine line = MonthEventRecord(0, kHolidayLineNo, shortText, '0', '0');
  // Replaces the key built from kHolidayLineNo, which would end in "66", so that the holiday line
  // sorts to the top of its day.
  line.SortKey = "000000";
  return line;
}

int32_t MonthRecordNo(const TMapLine& line) {
  if (line.Form == TMapLineForm::kMonth) return line.RecNum;
  // Another form read as the month record it was written as.
  const std::string record = MapRecordText(line);
  return record.size() < 48 ? 0 : FieldValue(std::string_view(record).substr(42, 6));
}

void ResetCellMap() {
  if (!FullMonthState()) return;
  MonthMap.Fill(BlankMonthRecord());
  (void)MonthMap.Flush();  // the map is in memory; the file is written again after the next painting
}

int32_t ReadCellMap(const TScreenMap& map, int32_t day, int line) {
  if (line < 0 || line >= kMonthCellLines) return 0;
  return MonthRecordNo(map.Read(MonthIndex(day, line)));
}

void WriteHolidayLine(TScreenMap& map, int32_t day, std::string_view holidayText, int& line) {
  const std::string text = ShortHolidayText(holidayText);
  if (text.size() < 2 || line >= kMonthCellLines) return;
  map.Write(MonthIndex(day, line), HolidayMonthRecord(text));
  ++line;
}

void AddEventLines(int32_t day, int& line, int beginTime, int32_t recordNo,
                   const std::vector<std::string>& pieces, char colorKey, uint8_t status) {
  // While recording is off the counter stays put as well, so the caller sees no lines added.
  if (line >= kMonthCellLines || !MonthMapWriting) return;
  const size_t count = std::min<size_t>(pieces.size(), 2);
  for (size_t i = 0; i < count && line < kMonthCellLines; ++i, ++line) {
    // The leading blank is the mark by which SortDayLines knows a continuation line. It counts
    // towards the 36 characters, leaving 35 for the second piece.
    std::string text = i == 0 ? pieces[i] : " " + pieces[i];
    MonthMap.Write(MonthIndex(day, line), MonthEventRecord(beginTime, recordNo, text, colorKey, status));
  }
}

std::vector<TMapLine> SortDayLines(TScreenMap& map, int32_t day, int count) {
  std::vector<TMapLine> lines;
  count = std::min(count, kMonthCellLines);
  for (int i = 0; i < count; ++i) {
    TMapLine r = map.Read(MonthIndex(day, i));
    const std::string record = MapRecordText(r);
    std::string_view text = std::string_view(record).substr(std::min<size_t>(6, record.size()), 36);
    if (text.find_first_not_of(' ') == std::string_view::npos) continue;
    if (r.Form == TMapLineForm::kMonth) {
      // The flag puts "z" into the record used as sort key. With equal keys "093034", a first line
      // "Meeting" then comes before its continuation "z...", where a blank would have sorted ahead
      // of it.
      if (record[6] == ' ') r.Continues = true;
    } else if (r.Text.size() > 6 && r.Text[6] == ' ') {
      // The text form is written as it stands and ignores Continues, so the mark has to go into
      // the text itself.
      r.Text[6] = 'z';
    }
    lines.push_back(std::move(r));
  }
  // In the order of the records the lines are written as.
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(lines.size());
  // Keys are built after the marking, since they must contain the "z". Each carries its line's
  // position, so the lines are moved only once, after the sort; equal keys keep their painted
  // order.
  for (size_t i = 0; i < lines.size(); ++i) keys.emplace_back(UpperKey(MapRecordText(lines[i])), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TMapLine> sorted;
  sorted.reserve(lines.size());
  for (const auto& k : keys) sorted.push_back(std::move(lines[k.second]));
  for (size_t i = 0; i < sorted.size(); ++i) map.Write(MonthIndex(day, int(i)), sorted[i]);
  return sorted;
}

void BlankDayMapLines(int32_t day) {
  if (!FullMonthState()) return;
  for (int i = 0; i < kMonthCellLines; ++i) MonthMap.Write(MonthIndex(day, i), BlankMonthRecord());
}

void ClearMonthMapEntries(int32_t day, int32_t recordNo) {
  if (!FullMonthState()) return;
  // An event may own two lines, so the loop goes on after a match. The remaining lines keep their
  // slots, which still match what is painted.
  for (int i = 0; i < kMonthCellLines; ++i)
    if (MonthRecordNo(MonthMap.Read(MonthIndex(day, i))) == recordNo)
      MonthMap.Write(MonthIndex(day, i), BlankMonthRecord());
}

TMapLine BlankWeekRecord() {
  TMapLine line;
  line.Form = TMapLineForm::kWeek;
  return line;
}

TMapLine WeekEventRecord(std::string_view text, int32_t recordNo, char colorKey, uint8_t status) {
  TMapLine line;
  line.Form = TMapLineForm::kWeek;
  // Cutting at 40 keeps the record number at characters 41-46.
  line.Text = std::string(text.substr(0, std::min<size_t>(text.size(), 40)));
  line.RecNum = recordNo;
  line.ColorKey = colorKey;
  line.Status = status;
  return line;
}

TMapLine WeekNoTextRecord(int32_t recordNo) {
  TMapLine line;
  line.Form = TMapLineForm::kWeekNoKey;
  // Text stays empty, so LookUpWeekMapLine answers 0 for this line although the number is in its
  // record.
  line.RecNum = recordNo;
  return line;
}

TMapLine WeekHolidayRecord(std::string_view text) { return WeekEventRecord(text, kHolidayLineNo, '0', '0'); }

TMapLine WeekMoreRecord() {
  TMapLine line;
  line.Form = TMapLineForm::kWeekNoKey;
  // The star makes the text non-blank; with blanks alone LookUpWeekMapLine would return 0 instead
  // of kMoreLineNo.
  line.Text = std::string(39, ' ') + "*";
  line.RecNum = kMoreLineNo;
  return line;
}

TMapLine PersonLettersRecord(const std::vector<char>& letters) {
  std::string r;
  for (char c : letters) {
    if (!r.empty()) r += ',';
    r += c;
  }
  // With commas, 25 letters take 49 characters; from the 26th on the cut at 50 leaves a trailing
  // comma.
  return MapTextLine(r);
}

int WeekMapIndex(int32_t day, int line) { return (DayOfWeek7(day) - 1) * kWeekDayLines + line; }

void ResetWeekMap(int weekLayout) {
  WeekMap.Fill(weekLayout == 0 ? BlankWeekRecord() : TMapLine{});
  (void)WeekMap.Flush();  // the map is in memory; the file is written again after the next painting
}

int32_t LookUpWeekMapLine(const TScreenMap& map, int32_t day, int line) {
  if (line < 0 || line >= kWeekDayLines) return 0;
  const TMapLine& r = map.Read(WeekMapIndex(day, line));
  const std::string_view text = std::string_view(r.Text).substr(0, std::min<size_t>(r.Text.size(), 40));
  if (text.find_first_not_of(' ') == std::string_view::npos) return 0;
  if (r.Form != TMapLineForm::kText) return r.RecNum;
  // Letters read as the description record they are not: a number only
  // where characters 41-46 hold one.
  return r.Text.size() < 46 ? 0 : FieldValue(std::string_view(r.Text).substr(40, 6));
}

}  // namespace calvenor
