/*
 * Turns the records of a text database into the fixed-width lines that are listed, printed and
 * copied. BuildInfobaseList scans the file once, asks InfobaseRecordListed about a record, has
 * InfobaseLine lay it out, and then sorts, totals and reverses the result, keeping Lines and
 * RecordNumbers parallel. Header sections, record lines and the totals line agree on their columns
 * because they share the section widths and InfobaseSectionChars. Nothing is remembered between
 * calls, and the search word must come in upper case.
 */
#include "office/iblist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/desk.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/recordscan.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/findevent.h"
#include "events/moves.h"
#include "office/ibedit.h"
#include "platform/clipboard.h"
#include "platform/help.h"
#include "platform/keys.h"
#include "platform/printer.h"

namespace calvenor {

namespace {

constexpr size_t kKeyChars = 25;        // the sort key in front of a line while it is sorted
constexpr int kSearchJoinChars = 130;
constexpr int kPrintPageLines = 47;

// Case-insensitive order of the list box: by character code with a-z as A-Z.
bool LessNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned bytes, so codes above 127 sort after the ASCII letters whether or not
    // char is signed.
    const unsigned char x = uint8_t(InfobaseFoldCase(a[i]));
    const unsigned char y = uint8_t(InfobaseFoldCase(b[i]));
    if (x != y) return x < y;
  }
  // With a common beginning the shorter text comes first.
  return a.size() < b.size();
}

}  // namespace

std::string InfobasePadCut(std::string_view s, int n) {
  // Narrow columns give a count of 0 or less; cast to size_t, a negative one would become a huge
  // length.
  if (n <= 0) return {};
  std::string out(s.substr(0, size_t(n)));
  out.resize(size_t(n), ' ');
  return out;
}

int InfobaseSectionChars(int width) { return int(RoundHalfToEven(width / 8.0)) - 2; }

char InfobaseFoldCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// ---------------------------------------------------------------------------
// Headings and the list

std::string ExtractHeading(std::string_view heading) {
  const std::string_view cut = heading.substr(0, 60);
  return std::string(cut.substr(0, cut.find('{')));
}

// With the tag column in front the fields move one section to the right, so the last field has no
// section in that layout. Code that maps a section back to a field has to make the same shift.
std::vector<THeaderSection> InfobaseHeaderSections(const TInfobaseRecord& header, bool tagColumn, bool newDatabase) {
  std::vector<THeaderSection> s(kInfobaseFields);
  for (int k = 0; k < kInfobaseFields; ++k) {
    if (newDatabase) {
      s[size_t(k)] = {calvenor::GetText(1558) + std::to_string(k + 1), kInfobaseDefaultWidth};
      continue;
    }
    const int field = tagColumn ? k : k + 1;
    if (tagColumn && k == 0) {
      s[0] = {calvenor::GetText(1571), 48};
      continue;
    }
    const std::string heading = header.Field(field).str();
    // The stored width is ignored when the heading is empty: width 0 hides the column in the
    // header, and its text is left out of the lines.
    s[size_t(k)] = {ExtractHeading(heading), heading.empty() ? 0 : header.ColumnWidths[size_t(field - 1)]};
  }
  return s;
}

// Checks characters, not their order: digits, signs and the configured separator pass wherever
// they stand. With '.' configured, "12.50" passes, "12a" fails without a warning and "12,50" fails
// with warning 1273.
bool CheckDecimalText(std::string_view text, char decimalSep, int* warning) {
  if (warning != nullptr) *warning = 0;
  const std::string_view t = text.substr(0, 12);
  if (t.empty()) return false;
  for (char c : t) {
    if (c == ',' && decimalSep == '.') {
      if (warning != nullptr) *warning = 1273;
      return false;
    }
    if (c == '.' && decimalSep == ',') {
      if (warning != nullptr) *warning = 1267;
      return false;
    }
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == decimalSep)) return false;
  }
  // A minus followed by the separator passes the loop without holding a digit, so it is refused
  // here.
  return !(t == std::string("-") + decimalSep);
}

std::string InfobaseLine(const TInfobaseListInput& in, const TInfobaseRecord& rec, int32_t recNo) {
  const bool tagColumn = in.TaggedView || in.TotalsView;
  // The line is laid out in place: blanks first, then each text at its
  // column.
  std::string line(kInfobaseLineChars + 6, ' ');
  size_t at = 0;
  auto put = [&line, &at](std::string_view text, size_t width) {
    // The position moves on by the full width even when the text is shorter, which keeps the
    // columns aligned. The test on `at` comes first because the subtraction is unsigned and would
    // wrap past column 210.
    if (at < kInfobaseLineChars) std::copy_n(text.data(), std::min({text.size(), width, kInfobaseLineChars - at}), line.begin() + long(at));
    at += width;
  };
  // The tag column takes 6 characters, matching its 48-pixel section. The temporary number string
  // lives until put returns, so the view stays valid for the copy.
  if (tagColumn) put(rec.Deleted == 1 ? std::string_view(in.TagText) : std::string_view(std::to_string(recNo)), 6);
  const int first = tagColumn ? 1 : 0;
  for (int k = first; k < kInfobaseFields && k < int(in.Sections.size()) && at < kInfobaseLineChars; ++k) {
    const int width = in.Sections[size_t(k)].Width;
    // A column of 16 pixels or less takes no room at all, not even its two blanks. The totals line
    // and the printed captions use the same limit, or their columns would drift apart.
    if (width <= 16) continue;
    const int field = tagColumn ? k : k + 1;
    const int chars = InfobaseSectionChars(width);
    if (chars > 0) put(rec.Field(field).view(), size_t(chars));
    at += 2;
  }
  const std::string number = std::to_string(std::abs(long(recNo)));
  std::copy_n(number.data(), std::min<size_t>(number.size(), 6), line.begin() + kInfobaseLineChars);
  return line;
}

// The cheap tests run first and the note file is read last. Without whole-text search, field 1
// alone decides.
bool InfobaseRecordMatches(const TInfobaseListInput& in, const TInfobaseRecord& rec) {
  const std::string& word = in.SearchText;
  if (word.empty()) return true;
  if (UpperCaseStr(rec.Field(1).view()).find(word) != std::string::npos) return true;
  if (!in.WholeTextSearch) return false;
  // Fields are searched in pairs, 1 with 2, 3 with 4, up to 27 with 28, joined without a blank. A
  // word running from field 1 into field 2 is found, one running from field 2 into field 3 is not.
  // Field 29 has no partner and is tested after the loop.
  for (int f = 1; f <= 27; f += 2) {
    const std::string joined = (rec.Field(f).str() + rec.Field(f + 1).str()).substr(0, kSearchJoinChars);
    if (UpperCaseStr(joined).find(word) != std::string::npos) return true;
  }
  if (UpperCaseStr(rec.Field(29).view()).find(word) != std::string::npos) return true;
  return in.NoteHasWord && in.NoteHasWord(rec, word);
}

// Privacy and tag are tested before the search, so no note file is read for a record that would be
// left out anyway. The tagged view adds the tagged records to the others; it does not hide the
// untagged ones.
bool InfobaseRecordListed(const TInfobaseListInput& in, const TInfobaseRecord& rec) {
  if (rec.Private == 1 && rec.Owner.view() != in.CurrentUser) return false;
  if (rec.Deleted == 1 && !in.TaggedView) return false;
  return InfobaseRecordMatches(in, rec);
}

TInfobaseList BuildInfobaseList(const TInfobaseListInput& in, std::string_view path) {
  TInfobaseList out;
  struct Entry {
    std::array<char, kKeyChars> Key;  // the sort field's first 25 characters, blank-padded
    int32_t Rec;
    uint32_t Line;                     // index into out.Lines
  };
  std::vector<Entry> entries;
  RecordScan scan;
  // A file that cannot be opened gives an empty list, with just the totals line in the totals
  // view.
  if (scan.Open(path, TInfobaseRecord::kSize).ok()) {
    entries.reserve(size_t(std::max<int64_t>(scan.Count(), 1)));
    out.Lines.reserve(size_t(std::max<int64_t>(scan.Count(), 1)) + 1);
    TInfobaseRecord rec;
    // Clamped because the value indexes the record's fields; a sort field below 0 counts as field
    // 1.
    const int sortField = std::clamp(in.SortField, 0, kInfobaseFields - 1) + 1;
    for (int64_t n = 1; n < scan.Count(); ++n) {
      const uint8_t* bytes = scan.Record(n);
      // A record that cannot be read ends the scan; the lines gathered so far are still returned.
      if (bytes == nullptr) break;
      DecodeRecord(bytes, rec);
      if (!InfobaseRecordListed(in, rec)) continue;
      Entry e;
      e.Key.fill(' ');
      const std::string_view key = rec.Field(sortField).view();
      std::copy_n(key.data(), std::min<size_t>(key.size(), kKeyChars), e.Key.begin());
      e.Rec = int32_t(n);
      e.Line = uint32_t(out.Lines.size());
      out.Lines.push_back(InfobaseLine(in, rec, int32_t(n)));
      entries.push_back(e);
      if (in.TotalsView) {
        for (int f = 1; f <= kInfobaseFields; ++f) {
          int warning = 0;
          const std::string_view text = rec.Field(f).view();
          if (CheckDecimalText(text, in.DecimalSep, &warning)) out.Totals[f - 1] += ParseReal(text);
          // The first warning is kept, so a rebuild reports one at most, however many fields hold
          // the wrong separator.
          if (warning != 0 && out.DecimalWarning == 0) out.DecimalWarning = warning;
        }
      }
    }
  }
  if (in.Sorted) {
    // The order of the sorted list box: the key first, then the rest of the
    // line, letter case ignored; equal lines in file order.
    const std::vector<std::string>& lines = out.Lines;
    // The small entries are sorted and the long lines stay where they are; Line finds an entry's
    // text, which is moved into its final place once, afterwards.
    std::stable_sort(entries.begin(), entries.end(), [&lines](const Entry& a, const Entry& b) {
      for (size_t i = 0; i < kKeyChars; ++i) {
        const unsigned char x = uint8_t(InfobaseFoldCase(a.Key[i])), y = uint8_t(InfobaseFoldCase(b.Key[i]));
        if (x != y) return x < y;
      }
      return LessNoCase(lines[a.Line], lines[b.Line]);
    });
  }
  std::vector<std::string> ordered;
  ordered.reserve(entries.size() + 1);
  out.RecordNumbers.reserve(entries.size() + 1);
  for (const Entry& e : entries) {
    ordered.push_back(std::move(out.Lines[e.Line]));
    out.RecordNumbers.push_back(e.Rec);
  }
  out.Lines = std::move(ordered);
  if (in.TotalsView) {
    // The totals line sorts after every record line.
    std::string line = InfobasePadCut(std::to_string(entries.size()), 6);
    // Section k holds field k here, because the totals view has the tag column in front; hence
    // Totals[k - 1]. A sum is cut like a record's text: in a 75-pixel column 1234.5 just fits as
    // "1234.50".
    for (int k = 1; k < kInfobaseFields && k < int(in.Sections.size()); ++k) {
      const int width = in.Sections[size_t(k)].Width;
      if (width <= 16) continue;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%2.2f", out.Totals[k - 1]);
      line += InfobasePadCut(buf, InfobaseSectionChars(width));
      line += "  ";
    }
    out.Lines.push_back(line);
    // Record 0 marks a line that leads to no record.
    out.RecordNumbers.push_back(0);
  }
  if (!in.Ascending) {
    // Both vectors are reversed together, or lines would lead to the wrong records. The totals
    // line then comes first.
    std::reverse(out.Lines.begin(), out.Lines.end());
    std::reverse(out.RecordNumbers.begin(), out.RecordNumbers.end());
  }
  return out;
}

int32_t InfobaseLineRecord(std::string_view line) {
  if (line.size() <= 130) return 0;
  // The start is held within the line because substr throws past the end; a line without a number
  // column gives no digits and so 0.
  const std::string digits = TrimStr(line.substr(std::min<size_t>(210, line.size()), 6));
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return int32_t(std::strtol(digits.c_str(), nullptr, 10));
}

// ---------------------------------------------------------------------------
// Printing and copying

std::vector<std::vector<std::string>> InfobasePrintPages(const std::vector<std::string>& lines) {
  // There is one page from the start, so an empty list still prints a page with its headings.
  std::vector<std::vector<std::string>> pages(1);
  for (const std::string& line : lines) {
    pages.back().push_back(line.substr(0, 130));
    // The line counter reaching 48 begins a new page, also after the last
    // line.
    if (int(pages.back().size()) == kPrintPageLines) pages.emplace_back();
  }
  return pages;
}

std::vector<std::string> InfobaseRecordPrintLines(const TInfobaseRecord& header, const TInfobaseRecord& rec,
                                                  const std::vector<std::string>& noteLines) {
  std::vector<std::string> lines;
  for (int n = 1; n <= kInfobaseFields; ++n) {
    const std::string heading = header.Field(n).str();
    // Fields 1 to 10 are left out without a heading; the memo fields from 11 on are printed even
    // then, with a blank label.
    if (heading.empty() && n <= 10) continue;
    std::string label = heading.empty() ? std::string() : heading + ":";
    if (label.size() > 19) label = label.substr(0, 19);
    lines.push_back(PadStr(label, -19) + " " + rec.Field(n).str());
  }
  // The first note lines are already printed as the memo fields. The 20 blanks stand for the
  // 19-character label and the blank after it.
  for (size_t i = size_t(kInfobaseMemoFields); i < noteLines.size(); ++i) lines.push_back(std::string(20, ' ') + noteLines[i]);
  return lines;
}

std::string InfobaseCopyText(const std::vector<std::string>& lines, int lineChars, size_t capacity, bool* cut) {
  std::string text;
  if (cut != nullptr) *cut = false;
  for (const std::string& line : lines) {
    std::string piece = line.substr(0, size_t(std::max(lineChars, 0))) + "\r\n";
    // The CR LF counts too: with a capacity of 10, "abcd" takes 6 and a second line of the same
    // length would make 12, so it is left out.
    if (text.size() + piece.size() > capacity) {
      if (cut != nullptr) *cut = true;
      break;
    }
    text += piece;
  }
  return text;
}

}  // namespace calvenor
