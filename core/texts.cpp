#include "core/texts.h"

#include "core/config.h"
#include "core/kinds.h"
#include "core/shared.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <system_error>

namespace calvenor {

std::string NoticesFile;
std::vector<std::string> TextList;
bool TextsAsRecords = false;
std::string ScheduleWord;
std::string LogWord;

std::function<void(int n, const std::string& reason)> MissingTextHook = [](int n, const std::string& reason) {
  std::cerr << "calvenor: text " << n << " missing: " << reason << '\n';
};

namespace {

constexpr size_t kTextMax = 254;      // a text is a string[254]
constexpr size_t kWordMax = 15;       // a configured word is cut to 15
constexpr size_t kRecordSize = 91;    // "/MF": length byte + 90 characters
constexpr size_t kRecordChars = 90;

// Numbers already reported as missing, so a text used in a loop or on every
// repaint is noted once, not on every use.
std::set<int>& NotedMissing() {
  static std::set<int> noted;
  return noted;
}

void NoteMissing(int n, const std::string& reason) {
  if (!NotedMissing().insert(n).second) return;
  if (MissingTextHook) MissingTextHook(n, reason);
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.clear();
  // A regular file is read in one piece into a string of its size; what is
  // no regular file (a pipe), and what a file gained since its size was
  // taken, is read to its end after it.
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > 0) {
    out.resize(size_t(size));
    in.read(out.data(), std::streamsize(size));
    out.resize(size_t(in.gcount()));
    if (!in) return !in.bad();  // it ended before its size: all of it is read
  }
  out.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string CutTo(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view contents) {
  std::vector<std::string> lines;
  // One line per line end, and one more for a last line without it: the
  // list is made at its size instead of growing by copies.
  lines.reserve(size_t(std::count(contents.begin(), contents.end(), '\n')) + 1);
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find('\n', start);
    const size_t next = end == std::string_view::npos ? contents.size() : end + 1;
    if (end == std::string_view::npos) end = contents.size();
    size_t stop = end;
    if (stop > start && contents[stop - 1] == '\r') --stop;
    lines.emplace_back(contents.substr(start, stop - start));
    start = next;
  }
  return lines;
}

bool LoadTexts(const std::string& path) {
  NoticesFile = path;
  TextList.clear();
  ResetMissingTextNotes();
  std::string contents;
  const bool ok = ReadWholeFile(path, contents);
  if (ok) TextList = SplitTextLines(contents);
  std::string word;
  ScheduleWord = GetRawText(1282, word) ? CutTo(TrimStr(word), 12) : std::string();
  LogWord = GetRawText(1283, word) ? CutTo(TrimStr(word), 12) : std::string();
  return ok;
}

bool TextFromRecords(std::string_view contents, int n, std::string& text) {
  if (n < 1) return false;
  const size_t offset = size_t(n - 1) * kRecordSize;
  if (offset >= contents.size()) return false;
  size_t len = uint8_t(contents[offset]);
  if (len > kRecordChars) len = kRecordChars;
  const size_t available = contents.size() - offset - 1;
  if (len > available) len = available;
  text.assign(contents.substr(offset + 1, len));
  return true;
}

bool GetRawText(int n, std::string& text) {
  if (n < 1) return false;
  if (!TextsAsRecords) {
    if (size_t(n) > TextList.size()) return false;
    text = TextList[size_t(n) - 1];
    return true;
  }
  // Record form: the record is read from the file at every call, as the
  // texts are not held in memory then. Only the one record is read.
  std::ifstream in(NoticesFile, std::ios::binary);
  if (!in) return false;
  const std::streamoff offset = std::streamoff(n - 1) * std::streamoff(kRecordSize);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= offset) return false;
  const std::streamoff take = std::min<std::streamoff>(std::streamoff(kRecordSize), size - offset);
  std::string record(size_t(take), '\0');
  in.seekg(offset);
  if (!in.read(record.data(), take)) return false;
  return TextFromRecords(record, 1, text);
}

std::string MissingText(int n) { return "[text " + std::to_string(n) + "]"; }

void ResetMissingTextNotes() { NotedMissing().clear(); }

TextControlWords CurrentTextControlWords() {
  TextControlWords words;
  words.ScheduleOrLog = State.LogMode ? LogWord : ScheduleWord;
  words.EmployeeTerm = MainConfig.EmployeeTerm.str();
  words.ProjectTerm = MainConfig.ProjectTerm.str();
  words.FirstLogTypeName = Tables.EventTypeNames[etTime - 1].str();
  words.EventTypeName2 = MainConfig.EventTypeName2.str();
  return words;
}

std::string ReplaceTextControlBytes(std::string_view text, const TextControlWords& words) {
  const std::string project = TrimStr(words.ProjectTerm);
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    std::string word;
    switch (c) {
      case kTextScheduleOrLog:
        word = TrimStr(words.ScheduleOrLog);
        break;
      case kTextEmployee:
        word = TrimStr(words.EmployeeTerm);
        break;
      case kTextProject:
        word = project;
        break;
      case kTextProjectColumn: {
        // As many blanks as the stored term falls short of 10 characters
        // (or exceeds them), so the columns behind it line up.
        const int stored = int(words.ProjectTerm.size());
        word = project + std::string(size_t(stored > 10 ? stored - 10 : 10 - stored), ' ');
        break;
      }
      case kTextProject7:
        word = PadStr(project, 7);
        break;
      case kTextFirstLogType:
        word = TrimStr(words.FirstLogTypeName);
        break;
      case kTextEventType2:
        word = TrimStr(words.EventTypeName2);
        break;
      default:
        out += c;
        continue;
    }
    if (word.empty()) {
      out += c;
    } else {
      out += CutTo(std::move(word), kWordMax);
    }
    if (out.size() >= kTextMax) break;
  }
  return CutTo(std::move(out), kTextMax);
}

std::string_view EventTypeNameText(int n) { return Tables.EventTypeNames[size_t(n - 1)].view(); }

std::string GetText(int n) {
  std::string raw;
  if (!GetRawText(n, raw)) {
    NoteMissing(n, TextsAsRecords ? "no such record in " + NoticesFile
                                  : "no such line in " + NoticesFile);
    return MissingText(n);
  }
  return ReplaceTextControlBytes(raw, CurrentTextControlWords());
}

std::string PadStr(std::string_view s, int n) {
  std::string out(s.substr(0, std::min<size_t>(s.size(), kTextMax)));
  if (n > 0) {
    const size_t want = std::min<size_t>(size_t(n), kTextMax);
    if (out.size() < want) out.append(want - out.size(), ' ');
  } else if (n < 0) {
    const size_t want = std::min<size_t>(size_t(-static_cast<long>(n)), kTextMax);
    if (out.size() < want) out.insert(0, want - out.size(), ' ');
  }
  const size_t keep = size_t(n < 0 ? -static_cast<long>(n) : n);
  return CutTo(std::move(out), keep);
}

std::string TrimStr(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace calvenor
