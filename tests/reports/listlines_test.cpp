#include "reports/listlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/shared.h"
#include "core/texts.h"

namespace calvenor::test {
namespace {

// The list's order is the order of the texts compared byte for byte (bytes
// above 127 after the letters), equal texts in the order they were added.
TListLines ReferenceOrder(TListLines items) {
  std::stable_sort(items.begin(), items.end(), [](const TListItem& a, const TListItem& b) {
    return std::lexicographical_compare(a.Text.begin(), a.Text.end(), b.Text.begin(), b.Text.end(),
                                        [](char x, char y) { return uint8_t(x) < uint8_t(y); });
  });
  return items;
}

void ExpectSameItems(const TListLines& got, const TListLines& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Text, want[i].Text) << i;
    EXPECT_EQ(got[i].Object, want[i].Object) << i;
  }
}

TEST(ReportList, KeepsItsItemsInTheOrderOfTheirTexts) {
  const std::string key16 = "0013870013870900";  // day, begin day and time: 16 bytes
  struct Case {
    const char* name;
    std::vector<std::string> texts;
  } cases[] = {
      {"in order already", {"a", "b", "c"}},
      {"equal texts keep the order they came in", {"b", "a", "b", "a", "b"}},
      {"texts agreeing in their first 16 bytes", {key16 + "1000Z", key16 + "0930", key16 + "1000A", key16}},
      {"a text that is the start of another", {key16 + "x", key16, "0013", "001", key16 + "x" + '\0'}},
      {"shorter than the compared bytes", {"", "z", "\x01", "", "ab"}},
      {"accented letters after plain ones", {"\xe9t\xe9", "ete", "\xc9T\xc9", "ETE"}},
      {"days in order, each day's lines out of order", {"1b", "1a", "2c", "2a", "2b", "3a"}},
      {"a later line sorting back before earlier days", {"1b", "1a", "2b", "2a", "1c", "3b", "3a"}},
      {"reversed", {"d", "c", "b", "a"}},
      {"equal texts across the days", {"2", "1", "2", "2", "3", "2", "3"}},
      {"texts agreeing in their first 24 bytes",
       {key16 + "00001000B", key16 + "00001000", key16 + "00001000A", key16 + "0000100", key16 + "00001000A"}},
      {"nul bytes against shorter texts", {std::string("ab\0", 3), "ab", std::string("ab\0\0", 4), "ab", "a"}},
      {"high bytes after low ones", {"\xff", "\x7f", "\x80" "a", "\x80", key16 + "\xff\x01", key16 + "\x01\xff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TListLines added;
    TReportList list;
    for (const std::string& t : c.texts) {
      added.push_back({t, int32_t(added.size())});
      list.Add(t, int32_t(added.size() - 1));
    }
    ExpectSameItems(list.Items(), ReferenceOrder(added));
    // Put in order a few at a time as they come, as a listing does at the
    // end of each day: the same order.
    for (size_t every : {1, 2, 3}) {
      TReportList parts;
      for (size_t i = 0; i < c.texts.size(); ++i) {
        parts.Add(c.texts[i], int32_t(i));
        if ((i + 1) % every == 0) parts.SortAdded();
      }
      ExpectSameItems(parts.Items(), ReferenceOrder(added));
    }
  }
}

TEST(ReportList, ALongListOfListingKeysAndItemsAddedInOneStep) {
  // Lines of a listing made day by day: each day's lines out of order, many
  // equal keys, some lines equal as a whole.
  std::mt19937 rng(21);
  TListLines added;
  for (int day = 0; day < 300; ++day)
    for (int i = 0; i < 40; ++i) {
      const int time = 800 + 100 * int(rng() % 9);
      std::string text = std::to_string(100000 + day) + std::to_string(100000 + day) + std::to_string(time) +
                         "1000" + std::string(int(rng() % 3), 'x') + "2 001A1 " + std::to_string(rng() % 5);
      added.push_back({text, int32_t(added.size())});
    }
  TReportList list;
  for (const TListItem& item : added) list.Add(item.Text, item.Object);
  const TListLines want = ReferenceOrder(added);
  ExpectSameItems(list.Items(), want);
  // Each day put in order at its end, as a listing does.
  TReportList byDay;
  for (size_t i = 0; i < added.size(); ++i) {
    byDay.Add(added[i].Text, added[i].Object);
    if ((i + 1) % 40 == 0) byDay.SortAdded();
  }
  ExpectSameItems(byDay.Items(), want);

  // Items put back in one step after the list was taken in order; more
  // items after them are sorted in.
  TListLines taken = list.TakeItems();
  EXPECT_EQ(list.Count(), 0);
  list.AddItems(taken);
  ExpectSameItems(list.Items(), want);
  list.AddItems({{"0", -1}, {want.back().Text, -2}});
  TListLines more = want;
  more.push_back({"0", -1});
  more.push_back({want.back().Text, -2});
  ExpectSameItems(list.Items(), ReferenceOrder(more));
  // Items out of order given to an empty list are sorted too.
  TReportList other;
  other.AddItems(added);
  ExpectSameItems(other.Items(), want);
}

// Lines taken in order and put back with new items at given places: a new
// item that lands out of order (before or after its neighbours, first or
// last) is still sorted into place; the other items keep their order.
TEST(ReportList, ItemsPutBackWithNewOnesAtGivenPlaces) {
  const std::vector<std::string> taken = {"1a", "1b", "2a", "2b", "3a"};
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, std::string>> added;  // (place in the result, text)
  } cases[] = {
      {"nothing new", {}},
      {"separators in order", {{2, "2"}, {5, "3"}}},
      {"one sorting after its next neighbour", {{2, "2c"}}},
      {"one sorting before its last neighbour", {{3, "1"}}},
      {"first and too great", {{0, "9"}}},
      {"last and too small", {{5, "0"}}},
      {"equal to both neighbours", {{2, "1b"}, {4, "2a"}}},
      {"one in order, then one out of order", {{2, "2"}, {4, "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TReportList list;
    TListLines all;  // in the order added: the taken lines, then the new ones
    for (const std::string& t : taken) {
      all.push_back({t, int32_t(all.size())});
      list.Add(t, all.back().Object);
    }
    TListLines items = list.TakeItems();
    std::vector<size_t> places;
    for (const auto& [at, text] : c.added) {
      items.insert(items.begin() + std::ptrdiff_t(at), TListItem{text, int32_t(100 + places.size())});
      places.push_back(at);
    }
    // The reference: every item in the order it stands, sorted stably.
    TListLines standing = items;
    list.PutBack(std::move(items), places);
    ExpectSameItems(list.Items(), ReferenceOrder(standing));
  }
}

// A line's text edited in place, held in its list's blocks or in a block
// of its own, reads as a std::string edited the same way does, and the
// edit leaves the texts of the lines beside it in the blocks as they were.
TEST(ListText, EditsOfATextInAListOrOnItsOwn) {
  const std::string base = "0123456789";
  struct Case {
    const char* name;
    std::function<void(TListText&)> edit;
    std::function<void(std::string&)> same;
  } cases[] = {
      {"cut off its front", [](TListText& t) { t.erase(0, 3); }, [](std::string& t) { t.erase(0, 3); }},
      {"cut off its end", [](TListText& t) { t.erase(6); }, [](std::string& t) { t.erase(6); }},
      {"cut out of its middle", [](TListText& t) { t.erase(2, 3); }, [](std::string& t) { t.erase(2, 3); }},
      {"cut to a length", [](TListText& t) { t.resize(4); }, [](std::string& t) { t.resize(4); }},
      {"padded", [](TListText& t) { t.resize(14, '.'); }, [](std::string& t) { t.resize(14, '.'); }},
      {"appended to", [](TListText& t) { t += "ab"; }, [](std::string& t) { t += "ab"; }},
      {"appended to with itself", [](TListText& t) { t += t.view(); }, [](std::string& t) { t += std::string(t); }},
      {"a part replaced", [](TListText& t) { t.replace(1, 2, "xyz"); }, [](std::string& t) { t.replace(1, 2, "xyz"); }},
      {"given a part of itself", [](TListText& t) { t = t.view().substr(4, 3); }, [](std::string& t) { t = t.substr(4, 3); }},
      {"cut off whole", [](TListText& t) { t.erase(0); }, [](std::string& t) { t.erase(0); }},
      {"cut off its front, then appended to", [](TListText& t) { t.erase(0, 8), t += '!'; },
       [](std::string& t) { t.erase(0, 8), t += '!'; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string want = base;
    c.same(want);
    TListText own = base;
    c.edit(own);
    EXPECT_EQ(own, want);
    TListLines lines{{"before", 0}, {base, 1}, {"after", 2}};
    c.edit(lines[1].Text);
    EXPECT_EQ(lines[1].Text, want);
    EXPECT_EQ(lines[0].Text, "before");
    EXPECT_EQ(lines[2].Text, "after");
  }
}

// A copy of a line of a list holds its own text, and lines put into another
// list are copied into that list's blocks: both outlive the list they came
// from.
TEST(ListText, LinesOutliveTheListTheyCameFrom) {
  TListItem copy;
  TReportList other;
  other.Add("b other", 0);
  {
    TReportList list;
    for (int i = 0; i < 3000; ++i) list.Add("a line " + std::to_string(i) + std::string(100, '.'), i);
    TListLines taken = list.TakeItems();
    EXPECT_GT(taken.TextBytes(), 3000u * 100u);
    copy = taken[7];
    EXPECT_TRUE(copy.Text.OwnsBlock());
    other.AddItems(std::move(taken));
  }
  EXPECT_EQ(copy.Text, "a line 1003" + std::string(100, '.'));  // the list in order: 0, 1, 10, 100, 1000 ...
  ASSERT_EQ(other.Count(), 3001);
  EXPECT_EQ(other.Items().front().Text, "a line 0" + std::string(100, '.'));
  EXPECT_EQ(other.Items().back().Text, "b other");
}

// A list longer than a chunk of items: the items past a chunk's end read
// back in their places, a line taken out or put in moves the lines after it
// across the chunks' edges, and the list holds less than a chunk more than
// its items need (it grows by a chunk, not by doubling).
TEST(ListLines, ItemsAcrossTheChunks) {
  constexpr size_t kChunk = TListLines::kChunkItems;
  TListLines lines;
  const size_t n = 2 * kChunk + 5;
  for (size_t i = 0; i < n; ++i) {
    lines.push_back({std::to_string(i), int32_t(i)});
    ASSERT_LT(lines.capacity() - lines.size(), kChunk) << i;
  }
  ASSERT_EQ(lines.size(), n);
  for (size_t i : {size_t(0), kChunk - 1, kChunk, 2 * kChunk, n - 1}) {
    EXPECT_EQ(lines[i].Object, int32_t(i));
    EXPECT_EQ(lines[i].Text, std::to_string(i));
  }
  lines.erase(lines.begin() + std::ptrdiff_t(kChunk - 1));
  EXPECT_EQ(lines[kChunk - 1].Text, std::to_string(kChunk));
  EXPECT_EQ(lines[2 * kChunk - 1].Text, std::to_string(2 * kChunk));
  EXPECT_EQ(lines.back().Text, std::to_string(n - 1));
  lines.insert(lines.begin() + std::ptrdiff_t(kChunk - 1), TListItem{"back", -1});
  EXPECT_EQ(lines[kChunk - 1].Text, "back");
  EXPECT_EQ(lines[kChunk].Text, std::to_string(kChunk));
  EXPECT_EQ(lines.size(), n);
  EXPECT_EQ(std::distance(lines.begin(), lines.end()), std::ptrdiff_t(n));
  // Emptied keeping the chunks of a given number of items.
  lines.ClearKeeping(kChunk);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(lines.capacity(), kChunk);
  EXPECT_EQ(lines.TextBytes(), 0u);
  lines.ClearKeeping(kChunk - 1);
  EXPECT_EQ(lines.capacity(), 0u);
}

// The storage of a list that went is taken by the next list that fills:
// the items are gone and a second, smaller storage does not replace it.
TEST(ReportList, TheNextListFillsTheStorageOfOneThatWent) {
  TListLines old;
  for (int i = 0; i < 5000; ++i) old.push_back({"line " + std::to_string(i), i});
  const size_t capacity = old.capacity();
  KeepListStorage(old);
  EXPECT_TRUE(old.empty());
  EXPECT_EQ(old.capacity(), 0u);
  TListLines small(10, TListItem{"small", 0});
  KeepListStorage(small);
  EXPECT_EQ(small.capacity(), 0u);
  WaitForFreedListStorage();

  TReportList list;
  TListLines added;
  for (const char* t : {"c", "a", "b"}) {
    added.push_back({t, int32_t(added.size())});
    list.Add(t, added.back().Object);
  }
  TListLines taken = list.TakeItems();
  EXPECT_GE(taken.capacity(), capacity);
  ExpectSameItems(taken, ReferenceOrder(added));
  // The storage went with the items taken: the next list makes its own.
  TReportList next;
  next.Add("x", 0);
  EXPECT_LT(next.TakeItems().capacity(), capacity);
}

// The storage kept is bounded: that of a list longer than kKeptListLines
// lines is given back, and the next list makes its own.
TEST(ReportList, TheStorageOfAVeryLongListIsNotKept) {
  TListLines huge;
  huge.reserve(kKeptListLines + 1);
  huge.push_back({"line", 0});
  KeepListStorage(huge);
  EXPECT_EQ(huge.capacity(), 0u);
  WaitForFreedListStorage();
  TReportList next;
  next.Add("x", 0);
  EXPECT_LE(next.TakeItems().capacity(), kKeptListLines);
}

// A listing run again at once after its window closed fills its list
// while the lines of the last one are still being freed: it gets all of
// its own lines, whole and in order, whether it made its storage afresh or
// took one kept; once the freeing is done, the larger of the two storages
// let go is the one the next list takes.
TEST(ReportList, AListFilledWhileTheLastIsFreedGetsAllItsLines) {
  const auto fill = [](TReportList& list, int n, const char* word) {
    TListLines added;
    for (int i = n; i-- > 0;) {
      added.push_back({std::string(word) + " " + std::to_string(i) + std::string(60, '.'), i});
      list.Add(added.back().Text, i);
    }
    return ReferenceOrder(std::move(added));
  };
  TReportList first;
  const TListLines firstWant = fill(first, 200000, "first");
  TListLines firstItems = first.TakeItems();
  ExpectSameItems(firstItems, firstWant);
  const size_t firstCapacity = firstItems.capacity();
  ASSERT_LE(firstCapacity, kKeptListLines);
  KeepListStorage(firstItems);
  EXPECT_EQ(firstItems.capacity(), 0u);

  // Run again at once, while the first list's lines are freed.
  TReportList again;
  const TListLines againWant = fill(again, 100000, "again");
  TListLines againItems = again.TakeItems();
  ExpectSameItems(againItems, againWant);
  KeepListStorage(againItems);

  WaitForFreedListStorage();
  TReportList next;
  const TListLines nextWant = fill(next, 3, "next");
  TListLines nextItems = next.TakeItems();
  ExpectSameItems(nextItems, nextWant);
  EXPECT_GE(nextItems.capacity(), firstCapacity);
}

// A line whole: its text, then its hidden columns where the window, the
// printer and the spool files have them (the log month at column 166, the
// record number at 171, then the kind, symbol, colour and style), also
// once the key is cut off; a line of no entry carries record number 0.
TEST(ListLine, HiddenColumnsFollowTheTextInTheirPlaces) {
  Tables.MonthAbbrevs[2] = "Mar";
  const std::string key = std::string(26, '0') + "2 001A1";
  TListItem entry;
  entry.Text = key + "A ACME          3/7/05   9:00A-10:00A JS  Budget meeting";
  entry.Tail = TLineTail::kEntry;
  entry.TailAt = 170;
  entry.RecNum = 42;
  entry.Kind = 'A';
  entry.Recurring = true;
  std::copy_n("PHONE", 5, entry.Symbol);
  entry.ColorShown = true;
  entry.Color = 255;
  entry.Style = 5;
  const auto pad = [](std::string_view v, size_t n) {
    std::string s(v);
    return s.resize(n, ' '), s;
  };
  const std::string tail = "000042A*PHONE   255       \x05";
  TListItem logged = entry;
  logged.LogMonth = DayNumberOfDate(2005, 3, 1);
  TListItem other = entry;
  other.Text = key.substr(0, 31) + "B2" + std::string(41, ' ') + "Room 4";
  other.ColorShown = false;
  other.Style = 0;
  std::fill(std::begin(other.Symbol), std::end(other.Symbol), ' ');
  TListItem cut = logged;
  CutListLine(cut, 33);
  TListItem longText = entry;
  longText.Text = key + std::string(150, 'x');
  const TListItem none = NoEntryLineItem(pad(std::string(32, 'K') + "2Count: 3", 172), 7);
  TListItem plain;
  plain.Text = key + "a line of a column layout";
  struct Case {
    const char* name;
    TListItem item;
    std::string whole;
  } cases[] = {
      {"an entry's first line", entry, pad(entry.Text, 170) + tail},
      {"in the log", logged, pad(pad(entry.Text, 165) + "Mar05", 170) + tail},
      {"a further line of a calendar layout", other,
       pad(other.Text, 170) + "000042A*" + std::string(18, ' ') + std::string(1, '\0')},
      {"cut off its key", cut, (pad(pad(entry.Text, 165) + "Mar05", 170) + tail).substr(33)},
      {"a text past the hidden columns' place", longText, longText.Text.str() + tail},
      {"a line of no entry", none, none.Text.str() + "000000" + std::string(1, '\0')},
      {"a line without hidden columns", plain, plain.Text.str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ListLineText(c.item), c.whole);
    EXPECT_EQ(ListLineWidth(c.item), c.whole.size());
    for (size_t n : {size_t(41), size_t(132), size_t(300)})
      EXPECT_EQ(ListLineColumns(c.item, n), c.whole.substr(0, std::min(n, c.whole.size()))) << n;
  }
  EXPECT_EQ(ListLineSymbol(entry), "PHONE");
  EXPECT_EQ(ListLineSymbol(other), "");
  // The list shows a line's first 132 columns, a hidden column among them
  // too (a line of no entry whose text is short).
  EXPECT_EQ(ListLineShown(cut), TrimStr(entry.Text.substr(33)));
  TListItem shortNone = NoEntryLineItem(pad("  A100", 84), 0);
  EXPECT_EQ(ListLineShown(shortNone), pad("  A100", 84) + "000000" + std::string(1, '\0'));
}

// Lines whose texts agree are ordered by their hidden columns: an entry's
// duplicates in the order of their record numbers, and a text that begins
// another goes after it when its hidden columns do.
TEST(ReportList, LinesWithEqualTextsGoInTheOrderOfTheirHiddenColumns) {
  const std::string key = std::string(26, '0') + "2 001A1";
  auto line = [&](std::string text, int32_t rec) {
    TListItem item = EntryLineItem(rec);
    item.Text = key + text;
    item.Object = rec;
    return item;
  };
  TReportList list;
  list.Add(line("Same", 12));
  list.Add(line("Same", 3));
  list.Add(line("Same" + std::string(140, ' ') + "z", 1));
  list.Add(line("Same", 7));
  std::vector<int32_t> order;
  for (const TListItem& item : list.Items()) order.push_back(item.Object);
  // The long text has a blank where the others' record numbers begin.
  EXPECT_EQ(order, (std::vector<int32_t>{1, 3, 7, 12}));
  std::vector<std::string> whole;
  for (const TListItem& item : list.Items()) whole.push_back(ListLineText(item));
  EXPECT_TRUE(std::is_sorted(whole.begin(), whole.end()));
}

// The order of a day's lines is that of a stable sort by CompareListLines
// (the whole texts, then the hidden columns; equal lines in the order they
// were added), however the sort finds it: by the first 40 columns, where
// many lines of a day agree, by comparing the lines, or by their hidden
// columns. Each case is sorted as a whole list and as a day added after a
// day already in order.
TEST(ReportList, ADaysLinesGoInTheOrderOfAStableSortOfTheirWholeLines) {
  const std::string day = "015328";
  const std::string key = day + day + "0900" + "1230" + day + "2 ";  // 28 columns
  // An entry's line (its record number in the hidden columns) or, with
  // record number 0, a line of no entry with no hidden columns.
  auto line = [](std::string text, int32_t rec) {
    TListItem item = rec == 0 ? TListItem{} : EntryLineItem(rec);
    item.Text = std::move(text);
    if (rec == 0) item.Tail = TLineTail::kNone;
    return item;
  };
  auto digits = [](unsigned v, int n) {
    std::string s(size_t(n), '0');
    for (int i = n - 1; i >= 0; --i, v /= 10) s[size_t(i)] = char('0' + v % 10);
    return s;
  };
  std::mt19937 rng(63);
  struct Case {
    const char* name;
    std::vector<TListItem> lines;
  };
  std::vector<Case> cases;
  // Many lines agreeing in all of their first 40 columns: the rest of the
  // text, then the hidden columns decide, then the order of addition.
  {
    Case c{"ties in all of the first 40 columns", {}};
    for (int i = 0; i < 120; ++i) {
      const std::string tail = i % 3 == 0 ? "Same" : i % 3 == 1 ? "Same " + std::to_string(rng() % 4) : "";
      c.lines.push_back(line(key + "000B2" + std::string(7, ' ') + tail, i % 5 == 0 ? 0 : int32_t(rng() % 7 + 1)));
    }
    cases.push_back(std::move(c));
  }
  // Texts shorter than 40 columns that begin longer ones, among many lines:
  // a short entry's record number (its hidden columns follow its text)
  // decides against the longer texts.
  {
    Case c{"short texts that begin longer ones", {}};
    for (int i = 0; i < 150; ++i) {
      const size_t cut = 20 + rng() % 30;
      std::string text = key + digits(rng() % 3, 3) + "A1 " + digits(rng() % 100000, 5) + std::string(10, ' ');
      text.resize(std::min(text.size(), cut));
      if (rng() % 4 == 0) text += std::to_string(rng() % 10);
      c.lines.push_back(line(text, rng() % 3 == 0 ? 0 : int32_t(rng() % 900 + 1)));
    }
    for (int i = 0; i < 8; ++i) c.lines.push_back(line(key.substr(0, 5 + size_t(i)), i % 2 == 0 ? 0 : 9));
    std::shuffle(c.lines.begin(), c.lines.end(), rng);
    cases.push_back(std::move(c));
  }
  // Bytes of other alphabets (0x80 and above) after the plain ones.
  {
    Case c{"bytes of 0x80 and above", {}};
    const char* words[] = {"\xe9t\xe9", "ete", "\xc9T\xc9", "ETE", "\xff\x01", "\x80", "\x7f", "\xd0\x9f\xd1\x80"};
    for (int i = 0; i < 200; ++i)
      c.lines.push_back(line(key + digits(rng() % 2, 3) + "A1" + (rng() % 2 == 0 ? "" : "\xa0") + words[rng() % 8] +
                                 std::string(40, ' ') + words[rng() % 8],
                             int32_t(i + 1)));
    cases.push_back(std::move(c));
  }
  // Stretches of one, two and many lines: each day's lines after the day
  // before.
  {
    Case c{"days of one, two and many lines", {}};
    const int sizes[] = {1, 2, 1, 40, 2, 300};
    for (int d = 0; d < 6; ++d)
      for (int i = 0; i < sizes[d]; ++i)
        c.lines.push_back(line(digits(unsigned(15328 + d), 6) + key.substr(6) + digits(rng() % 300, 3) + "A1 line",
                               int32_t(rng() % 50 + 1)));
    cases.push_back(std::move(c));
  }
  // Groups of lines that agree up to one column, of sizes about the number
  // of lines finished by comparing them.
  {
    Case c{"groups of 1 to 70 lines agreeing up to a column", {}};
    for (unsigned g = 1; g <= 70; g += (g < 10 || (g > 12 && g < 20) || (g > 28 && g < 36) || g > 60) ? 1 : 3)
      for (unsigned i = 0; i < g; ++i)
        c.lines.push_back(line(key + digits(g, 3) + "A1" + digits(rng() % (g + 1), 3) + std::string(10, '.') +
                                   char('a' + rng() % 3),
                               int32_t(i + 1)));
    std::shuffle(c.lines.begin(), c.lines.end(), rng);
    cases.push_back(std::move(c));
  }
  // Lines differing in every bit of their first 40 columns, some of them
  // agreeing in the first few.
  {
    Case c{"random bytes in all of the first 40 columns", {}};
    for (int i = 0; i < 500; ++i) {
      std::string text = i % 4 == 0 ? key.substr(0, 6) : "";
      while (text.size() < 44) text += char(rng() % 256);
      c.lines.push_back(line(text, int32_t(i + 1)));
    }
    cases.push_back(std::move(c));
  }
  // A day of a large office: random keys and line counts.
  {
    Case c{"a day of random keys", {}};
    const char* times[] = {"0900", "0930", "1200", "1300", "1630", "2900"};
    for (int i = 0; i < 20000; ++i) {
      const std::string begin = rng() % 20 == 0 ? digits(15328 - rng() % 300, 6) : day;
      std::string text = day + begin + times[rng() % 6] + times[rng() % 6] + digits(15328 + rng() % 3, 6) +
                         (rng() % 8 == 0 ? "1z" : "2 ") + digits(rng() % 250, 3) + (rng() % 2 == 0 ? "A1E*" : "B2  ");
      text += std::string(rng() % 12, ' ') + std::to_string(rng() % 100);
      c.lines.push_back(line(text, rng() % 10 == 0 ? 0 : int32_t(rng() % 100000 + 1)));
    }
    cases.push_back(std::move(c));
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < c.lines.size(); ++i) c.lines[i].Object = int32_t(i);
    std::vector<TListItem> want = c.lines;
    std::stable_sort(want.begin(), want.end(),
                     [](const TListItem& a, const TListItem& b) { return CompareListLines(a, b) < 0; });
    std::vector<int32_t> wantOrder;
    for (const TListItem& item : want) wantOrder.push_back(item.Object);
    auto orderOf = [](const TListLines& items, size_t from) {
      std::vector<int32_t> order;
      for (size_t i = from; i < items.size(); ++i) order.push_back(items[i].Object);
      return order;
    };
    TReportList whole;
    for (const TListItem& item : c.lines) whole.Add(item);
    EXPECT_EQ(orderOf(whole.Items(), 0), wantOrder);
    // After a day in order (a line before all others), as a listing adds
    // its days.
    TReportList days;
    TListItem before = line("", 0);
    before.Object = -1;
    days.Add(before);
    days.SortAdded();
    for (const TListItem& item : c.lines) days.Add(item);
    days.SortAdded();
    EXPECT_EQ(orderOf(days.Items(), 1), wantOrder);
  }
}

}  // namespace
}  // namespace calvenor::test
