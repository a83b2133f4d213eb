/*
 * Checks the basic classes and functions of the platform layer: text comparison without regard to
 * case, string lists, components that own others, and scaling from design units to pixels. The
 * tests share no state. The sorted list relies on the same kind of case folding that the
 * comparison tests pin down, with a slow character-by-character comparison as the measure for long
 * texts.
 */
#include "platform/classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/codepage.h"

#include "platform/scaling.h"
#include "tests/support/tempdir.h"

namespace calvenor::platform {
namespace {

TEST(CompareText, FoldsWindows1252LettersAndComparesCodes) {
  struct Row {
    std::string a, b;
    int sign;
  } rows[] = {
      {"abc", "ABC", 0},   {"abc", "abd", -1},       {"Zeta", "alpha", 1}, {"ab", "abc", -1},
      {"\xE9t\xE9", "\xC9T\xC9", 0},  // accented letters fold too
      {"_x", "ax", 1},  // '_' (0x5F) comes after the folded 'A' (0x41)
  };
  for (const Row& r : rows) {
    // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before comparing.
    const int c = CompareText(r.a, r.b);
    EXPECT_EQ((c > 0) - (c < 0), r.sign) << r.a << " / " << r.b;
  }
}

// Long texts that share a start, differ in case only in places and then
// really differ, at every position around the eight-character steps the
// comparison takes: the same order as folding and comparing one character
// at a time.
TEST(CompareText, LongSharedStartsOrderAsCharacterByCharacter) {
  // The casts to unsigned char keep codes from 0x80 up above the ASCII letters; as signed values
  // they would sort below them. When one text is the start of the other, the shorter comes first.
  auto reference = [](const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      const int ca = static_cast<unsigned char>(UpperCp1252(a[i]));
      const int cb = static_cast<unsigned char>(UpperCp1252(b[i]));
      if (ca != cb) return (ca > cb) - (ca < cb);
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
  };
  // The zero byte is appended as a character, so it counts in the length and the comparison has to
  // go on past it.
  const std::string base = std::string("2 0900 1 900A-230P (JS) Generated item 59442 \xE9t\xE9 ") + '\0' + "x\xFF\x9Azz";
  // Pairs of characters put at one position: equal, case only, different.
  const std::pair<char, char> swaps[] = {{'a', 'a'}, {'a', 'A'}, {'a', 'b'}, {'B', 'a'}, {'\xE9', '\xC9'},
                                         {'\xFF', '\x9F'}, {'\x9A', '\x8A'}, {'_', 'a'}, {'\0', ' '}, {'\xF7', '\xD7'}};
  int checked = 0;
  for (size_t pos = 0; pos < base.size(); ++pos)
    for (const auto& [x, y] : swaps)
      for (size_t later : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9)}) {
        std::string a = base, b = base;
        a[pos] = x;
        b[pos] = y;
        // A second difference after the first (case only or real).
        if (pos + later < base.size() && later != 0) {
          // Offsets 1, 7 and 9 put 'q' against 'Q', a difference of case only; offset 8 puts 'q'
          // against 'r', a real one.
          a[pos + later] = 'q';
          b[pos + later] = later % 2 ? 'Q' : 'r';
        }
        // The cuts end the first text right after the changed character, or two further on, while
        // the second is whole or up to one character longer, so length decides some cases.
        for (size_t cut : {base.size(), pos + 1, pos + 3}) {
          const std::string ac = a.substr(0, std::min(cut, a.size()));
          for (const std::string& bc : {b, b.substr(0, std::min(cut + 1, b.size()))}) {
            const int c = CompareText(ac, bc);
            ASSERT_EQ((c > 0) - (c < 0), reference(ac, bc)) << "position " << pos << " later " << later;
            const int d = CompareText(bc, ac);
            ASSERT_EQ((d > 0) - (d < 0), reference(bc, ac)) << "position " << pos << " later " << later;
            ++checked;
          }
        }
      }
  // Guards against loops that compare next to nothing and pass all the same.
  EXPECT_GT(checked, 1000);
}

TEST(StringList, SortedListsKeepEqualEntriesInOrderAndObjectsAttached) {
  TStringList list;
  list.AddObject("beta", intptr_t{2});
  list.AddObject("Alpha", intptr_t{1});
  list.AddObject("alpha", intptr_t{3});
  // "Alpha" and "alpha" compare equal, so the sort must keep their order of adding. Object 3 moves
  // with its text from index 2 to 1.
  list.SetSorted(true);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], "Alpha");
  EXPECT_EQ(list[1], "alpha");
  EXPECT_EQ(list.ObjectData(1), 3);
  EXPECT_EQ(list[2], "beta");
  list.SetDuplicates(dupAccept);
  EXPECT_EQ(list.AddObject("ALPHA", intptr_t{4}), 2);  // after the equal entries
  list.SetDuplicates(dupIgnore);
  EXPECT_EQ(list.Add("BETA"), 3);  // already there: its index
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.IndexOf("BETA"), 3);
  EXPECT_EQ(list.IndexOf("gamma"), -1);
}

TEST(StringList, TextSplitsEveryLineEndAndFilesKeepBytes) {
  TStringList list;
  list.SetText("one\r\ntwo\nthree\rfour");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[3], "four");
  // Each line end comes back as CR LF, and the last line gets one although the input had none.
  EXPECT_EQ(list.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
  test::TempDir dir;
  const std::string file = (dir / "LINES.TXT").string();
  // The single byte E9 has to survive saving and loading without being converted to another
  // encoding.
  list.SetStrings(0, "caf\xE9");
  ASSERT_TRUE(list.SaveToFile(file));
  TStringList back;
  ASSERT_TRUE(back.LoadFromFile(file));
  EXPECT_EQ(back[0], "caf\xE9");
  EXPECT_FALSE(back.LoadFromFile((dir / "NONE.TXT").string()));
}

TEST(Components, OwnerFreesWhatItOwnsAndFindsByName) {
  int freed = 0;
  struct Probe : TComponent {
    Probe(TComponent* owner, int* counter) : TComponent(owner), counter_(counter) {}
    ~Probe() override { ++*counter_; }
    int* counter_;
  };
  auto* owner = new TComponent(nullptr);
  auto* a = new Probe(owner, &freed);
  a->SetName("FirstProbe");
  // This probe belongs to the first probe, not to the owner, so a count of 2 shows that freeing
  // passes down the whole chain.
  new Probe(a, &freed);
  EXPECT_EQ(owner->FindComponent("firstprobe"), a);
  EXPECT_EQ(a->ClassName(), "Probe");
  owner->Free();
  EXPECT_EQ(freed, 2);
}

TEST(Scaling, DesignSpaceToPixelsWithHalvesToEven) {
  struct Row {
    double design, scale;
    int pixels;
  } rows[] = {
      {284, 1.0, 284}, {284, 1.5, 426}, {89, 1.5, 134},  // 133.5 -> 134 (even)
      {85, 1.5, 128},                                    // 127.5 -> 128
      {83, 1.5, 124},                                    // 124.5 -> 124
      {5, 0.5, 2},                                       // 2.5 -> 2
      {7, 0.5, 4},                                       // 3.5 -> 4
      {-5, 0.5, -2},
  };
  for (const Row& r : rows) {
    TDesignScale s{r.scale, r.scale};
    EXPECT_EQ(s.Left(r.design), r.pixels) << r.design << " x " << r.scale;
  }
  const TDesignScale s = ScaleForSize(960, 720);
  // 960 / 1.5 is 640, the design width; the bounds below scale likewise, for example 278 x 1.5 =
  // 417.
  EXPECT_DOUBLE_EQ(s.X, 1.5);
  EXPECT_EQ(s.Bounds(4, 352, 278, 80), Bounds(6, 528, 417, 120));
  const TDesignScale odd{1.25, 1.25};
  // Scaling the right edge instead would give 4 x 1.25 = 5, and 5 - 2 a width of 3, not 2.
  EXPECT_EQ(odd.Bounds(2, 6, 2, 6), Bounds(2, 8, 2, 8));  // 2.5 -> 2 and 7.5 -> 8, each on its own
  // Cuts toward zero, where rounding down would give -3. The remainder below follows suit: -7 is
  // -2 x 3 - 1, so it keeps the dividend's sign.
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_EQ(ModTrunc(-7, 3), -1);
  // 640 pixels is the full layout; 639 and less is compact.
  EXPECT_FALSE(IsCompactWidth(640));
  EXPECT_TRUE(IsCompactWidth(639));
  EXPECT_TRUE(IsCompactWidth(320));
}

}  // namespace
}  // namespace calvenor::platform
