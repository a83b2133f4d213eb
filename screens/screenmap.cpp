#include "screens/screenmap.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/config.h"
#include "core/dates.h"
#include "core/startup.h"
#include "core/tracelog.h"

namespace calvenor {

TScreenMap MonthMap('M');
TScreenMap WeekMap('W');
bool MonthMapWriting = false;

namespace {

std::string Padded(std::string_view text, size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

std::string Number6(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06d", static_cast<int>(n));
  return buf;
}

// The value of a decimal field, 0 when it is no number (blanks around it
// are allowed).
int32_t FieldValue(std::string_view field) {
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

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace

TScreenMap::TScreenMap(char which) : which_(which) {
  std::string startForm(kScreenMapBlankLine);
  Fill(startForm);
}

void TScreenMap::Fill(std::string_view record) {
  for (std::string& r : records_) r = std::string(record.substr(0, kMapRecordChars));
  dirty_ = true;
}

const std::string& TScreenMap::Read(int n) const {
  static const std::string empty;
  if (n < 0 || n >= kMapRecords) return empty;
  return records_[size_t(n)];
}

void TScreenMap::Write(int n, std::string_view record) {
  if (n < 0 || n >= kMapRecords) return;
  records_[size_t(n)] = std::string(record.substr(0, kMapRecordChars));
  dirty_ = true;
}

std::string TScreenMap::FileImage() const {
  std::string image;
  image.reserve(size_t(kMapRecords) * (kMapRecordChars + 1));
  for (const std::string& r : records_) {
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
  fileKnown_ = st.ok();
  if (st.ok()) {
    dirty_ = false;
    filePath_ = path;
    fileHash_ = hash;
  }
  return st;
}

std::string BlankMonthRecord() { return std::string(42, ' ') + "000000" + std::string(2, '\0'); }

std::string MonthEventRecord(int beginTime, int32_t recordNo, std::string_view text, char colorKey,
                             uint8_t status) {
  char time[8];
  std::snprintf(time, sizeof time, "%04d", std::clamp(beginTime, 0, 9999));
  const std::string no = Number6(recordNo);
  std::string r = std::string(time) + no.substr(no.size() - 2) + Padded(text, 36) + no.substr(0, 6);
  r += colorKey;
  r += static_cast<char>(status);
  return r;
}

std::string ShortHolidayText(std::string_view holidayText) {
  std::string s(holidayText);
  if (size_t p = s.rfind('-'); p != std::string::npos) s.resize(p);
  if (size_t p = s.rfind('('); p != std::string::npos) s.resize(p);
  return s;
}

std::string HolidayMonthRecord(std::string_view shortText) {
  return "000000" + Padded(shortText, 36) + "-32766" + "00";
}

int32_t MonthRecordNo(std::string_view record) {
  if (record.size() < 48) return 0;
  return FieldValue(record.substr(42, 6));
}

void ResetCellMap() {
  if (!FullMonthState()) return;
  MonthMap.Fill(BlankMonthRecord());
  (void)MonthMap.Flush();  // the map is in memory; the file is written again after the next painting
}

int32_t ReadCellMap(int32_t day, int line) {
  if (line < 0 || line >= kMonthCellLines) return 0;
  return MonthRecordNo(MonthMap.Read(MonthIndex(day, line)));
}

void WriteHolidayLine(int32_t day, std::string_view holidayText, int& line) {
  const std::string text = ShortHolidayText(holidayText);
  if (text.size() < 2 || line >= kMonthCellLines) return;
  MonthMap.Write(MonthIndex(day, line), HolidayMonthRecord(text));
  ++line;
}

void AddEventLines(int32_t day, int& line, int beginTime, int32_t recordNo,
                   const std::vector<std::string>& pieces, char colorKey, uint8_t status) {
  if (line >= kMonthCellLines || !MonthMapWriting) return;
  const size_t count = std::min<size_t>(pieces.size(), 2);
  for (size_t i = 0; i < count && line < kMonthCellLines; ++i, ++line) {
    std::string text = i == 0 ? pieces[i] : " " + pieces[i];
    MonthMap.Write(MonthIndex(day, line), MonthEventRecord(beginTime, recordNo, text, colorKey, status));
  }
}

std::vector<std::string> SortDayLines(int32_t day, int count) {
  std::vector<std::string> lines;
  count = std::min(count, kMonthCellLines);
  for (int i = 0; i < count; ++i) {
    std::string r = MonthMap.Read(MonthIndex(day, i));
    std::string_view text = std::string_view(r).substr(std::min<size_t>(6, r.size()), 36);
    if (text.find_first_not_of(' ') == std::string_view::npos) continue;
    if (r.size() > 6 && r[6] == ' ') r[6] = 'z';
    lines.push_back(std::move(r));
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  for (size_t i = 0; i < lines.size(); ++i) MonthMap.Write(MonthIndex(day, int(i)), lines[i]);
  return lines;
}

void BlankDayMapLines(int32_t day) {
  if (!FullMonthState()) return;
  for (int i = 0; i < kMonthCellLines; ++i) MonthMap.Write(MonthIndex(day, i), BlankMonthRecord());
}

void ClearMonthMapEntries(int32_t day, int32_t recordNo) {
  if (!FullMonthState()) return;
  for (int i = 0; i < kMonthCellLines; ++i)
    if (MonthRecordNo(MonthMap.Read(MonthIndex(day, i))) == recordNo)
      MonthMap.Write(MonthIndex(day, i), BlankMonthRecord());
}

std::string BlankWeekRecord() { return std::string(40, ' ') + "000000" + std::string(2, '\0'); }

std::string WeekEventRecord(std::string_view text, int32_t recordNo, char colorKey, uint8_t status) {
  std::string r = Padded(text, 40) + Number6(recordNo).substr(0, 6);
  r += colorKey;
  r += static_cast<char>(status);
  return r;
}

std::string WeekNoTextRecord(int32_t recordNo) {
  return std::string(40, ' ') + Number6(recordNo).substr(0, 6);
}

std::string WeekHolidayRecord(std::string_view text) { return Padded(text, 40) + "-32766" + "00"; }

std::string WeekMoreRecord() { return std::string(39, ' ') + "*-32767"; }

std::string PersonLettersRecord(const std::vector<char>& letters) {
  std::string r;
  for (char c : letters) {
    if (!r.empty()) r += ',';
    r += c;
  }
  return r.substr(0, kMapRecordChars);
}

int WeekMapIndex(int32_t day, int line) { return (DayOfWeek7(day) - 1) * kWeekDayLines + line; }

void ResetWeekMap(int weekLayout) {
  WeekMap.Fill(weekLayout == 0 ? BlankWeekRecord() : std::string());
  (void)WeekMap.Flush();  // the map is in memory; the file is written again after the next painting
}

int32_t LookUpWeekMapLine(int32_t day, int line) {
  if (line < 0 || line >= kWeekDayLines) return 0;
  const std::string& r = WeekMap.Read(WeekMapIndex(day, line));
  std::string_view text = std::string_view(r).substr(0, 40);
  if (text.find_first_not_of(' ') == std::string_view::npos) return 0;
  if (r.size() < 46) return 0;
  return FieldValue(std::string_view(r).substr(40, 6));
}

}  // namespace calvenor
