/*
 * Pins down the byte-level pieces that stored records are made of: the six-byte Real48 number, the
 * rounding and division rules, the Windows-1252 text conversion, length-prefixed strings and the
 * record codec. The checks compare mainly exact bytes, since one changed bit would alter the
 * meaning of a stored file. The codec checks come last and combine the other pieces, with a sample
 * record that holds numbers, strings and nested records at fixed offsets.
 */
#include "core/bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace calvenor {
namespace {

// Bytes not named in the list stay zero. The list may hold at most six values, because the index
// is not checked.
std::array<uint8_t, 6> B(std::initializer_list<int> v) {
  std::array<uint8_t, 6> out{};
  size_t i = 0;
  for (int x : v) out[i++] = uint8_t(x);
  return out;
}

TEST(Real48, GoldenPatterns) {
  struct Case {
    double value;
    std::array<uint8_t, 6> bytes;
  };
  // Byte 0 is the exponent with a bias of 129, and the top bit of byte 5 is the sign. For 10.0 =
  // 1.25 * 8 the exponent is 129 + 3 = 0x84, and the fraction 0.25 sets bit 0x20 of byte 5. For
  // -1.5 byte 5 is 0x80 for the sign plus 0x40 for the fraction 0.5.
  const Case cases[] = {
      {0.0, B({0, 0, 0, 0, 0, 0})},
      {1.0, B({0x81, 0, 0, 0, 0, 0})},
      {0.25, B({0x7F, 0, 0, 0, 0, 0})},
      {-1.5, B({0x81, 0, 0, 0, 0, 0xC0})},
      {10.0, B({0x84, 0, 0, 0, 0, 0x20})},
      {0.1, B({0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C})},
      {-99.0, B({0x87, 0, 0, 0, 0, 0xC6})},
      {100.0, B({0x87, 0, 0, 0, 0, 0x48})},
      {2.0, B({0x82, 0, 0, 0, 0, 0})},
      {0.5, B({0x80, 0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Real48::FromDouble(c.value).bytes, c.bytes) << c.value;
    if (c.value != 0.1) {
      EXPECT_EQ(Real48::ToDouble(c.bytes.data()), c.value) << c.value;
    }
  }
  // 0.1 is not a Real48; the stored value is the nearest one.
  EXPECT_NEAR(Real48::ToDouble(B({0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}).data()), 0.1, 1e-12);
}

TEST(Real48, EveryStoredValueRoundTripsExactly) {
  // The fixed seed makes a failure repeatable. The trip can be exact because a double has more
  // mantissa bits than the 39 stored here.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    std::array<uint8_t, 6> b{};
    const uint64_t x = rng();
    for (int k = 0; k < 6; ++k) b[k] = uint8_t(x >> (8 * k));
    if (b[0] == 0) continue;  // exponent 0 is the value 0 whatever the other bytes hold
    const double d = Real48::ToDouble(b.data());
    ASSERT_EQ(Real48::FromDouble(d).bytes, b) << d;
  }
}

TEST(Real48, Limits) {
  // Values too small for the format and NaN both become zero, while values too large keep their
  // sign and stop at the highest exponent, 255.
  EXPECT_EQ(Real48::FromDouble(1e-300).bytes, B({0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Real48::FromDouble(std::nan("")).bytes, B({0, 0, 0, 0, 0, 0}));
  const Real48 big = Real48::FromDouble(1e300);
  EXPECT_EQ(big.bytes[0], 255);
  EXPECT_GT(big.value(), 1e38);
  EXPECT_LT(Real48::FromDouble(-1e300).value(), -1e38);
  // Rounding to 39 bits: ties go to the even mantissa.
  const double one_ulp = std::ldexp(1.0, -39);
  // Half a unit above 1.0 lies between mantissas 0 and 1 and goes down to 0. One and a half units
  // lies between 1 and 2 and goes up to 2.
  EXPECT_EQ(Real48::FromDouble(1.0 + one_ulp / 2).value(), 1.0);
  EXPECT_EQ(Real48::FromDouble(1.0 + 1.5 * one_ulp).value(), 1.0 + 2 * one_ulp);
  // A mantissa that rounds up past its width carries into the exponent.
  EXPECT_EQ(Real48::FromDouble(2.0 - one_ulp / 4).value(), 2.0);
}

TEST(StoredArithmetic, RoundHalfToEven) {
  const std::pair<double, int64_t> cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},   {-0.5, 0}, {-1.5, -2},
                                              {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7.0, 7}};
  for (auto [v, r] : cases) EXPECT_EQ(RoundHalfToEven(v), r) << v;
  // The quotient drops its fraction, so -7 / 2 gives -3 and the remainder keeps the sign of the
  // dividend: -3 * 2 + -1 = -7.
  EXPECT_EQ(DivTowardsZero(-7, 2), -3);
  EXPECT_EQ(ModTowardsZero(-7, 2), -1);
  EXPECT_EQ(ModTowardsZero(7, -2), 1);
  EXPECT_EQ(TruncToInt(-2.7), -2);
}

TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  // Starts at 1, so the zero byte is left out. The range includes the bytes to which the code page
  // assigns no character, and these must survive the trip as well.
  for (int b = 1; b < 256; ++b) all += char(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, Conversions) {
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");           // euro sign
  EXPECT_EQ(Cp1252ToUtf8("\xE9"), "\xC3\xA9");               // e acute
  EXPECT_EQ(Cp1252ToUtf8("\x96"), "\xE2\x80\x93");           // en dash
  EXPECT_EQ(Utf8ToCp1252("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");              // not in the code page
  EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");                    // cut sequence
  // The literal is split because a hex escape takes every hex digit that follows, and "b" would
  // become part of it.
  EXPECT_EQ(Utf8ToCp1252("\xFF" "b"), "?b");                 // invalid lead byte
  EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??");                 // overlong form refused
}

TEST(ShortString, CutsAtCapacityAndReadsDamagedLengthSafely) {
  ShortString<3> s = "ABCDE";
  EXPECT_EQ(s.str(), "ABC");
  EXPECT_EQ(s.len, 3);
  s = "X";
  EXPECT_EQ(s.str(), "X");
  // A shorter assignment also clears the characters left from "ABC", so old text does not reach
  // the stored bytes.
  EXPECT_EQ(s.chars[1], 0);
  s.len = 200;  // as read from a damaged record
  EXPECT_EQ(s.size(), 3u);
  EXPECT_TRUE(ShortString<5>("ab") == "ab");
}

// Three bytes for Code (a length and two characters) and four for Count make the seven of kSize.
// Layout hands the visitor each field with its offset.
struct Inner {
  static constexpr size_t kSize = 7;
  ShortString<2> Code;
  int32_t Count = 0;
  template <class S, class V>
  static void Layout(S& s, V&& v) {
    v(0, "Code", s.Code);
    v(3, "Count", s.Count);
  }
};

struct Sample {
  static constexpr size_t kSize = 40;
  int16_t Day = 0;
  uint8_t Flag = 0;
  Bytes<1> Reserved1;
  Real48 Amount;
  // Each entry takes four bytes, so two of them fill 10 to 17 and Items begins at 18.
  std::array<ShortString<3>, 2> Initials;
  std::array<Inner, 2> Items;
  Bytes<4> Reserved2;
  uint16_t Tail = 0;
  template <class S, class V>
  static void Layout(S& s, V&& v) {
    v(0, "Day", s.Day);
    v(2, "Flag", s.Flag);
    v(3, "Reserved1", s.Reserved1);
    v(4, "Amount", s.Amount);
    v(10, "Initials", s.Initials);
    v(18, "Items", s.Items);
    v(32, "Reserved2", s.Reserved2);
    v(36, "Tail", s.Tail);
  }
};

TEST(RecordCodec, FieldsAtOffsetsAndRandomBytesRoundTrip) {
  // 36 + 2 = 38 of 40 bytes: the layout check must report the gap.
  EXPECT_EQ(CheckLayout<Sample>(), "fields end at 38 of 40");
  Sample s;
  s.Day = -2;
  s.Flag = 9;
  s.Amount = 1.0;
  s.Initials[1] = "JQ";
  s.Items[1].Code = "Z";
  s.Items[1].Count = 0x01020304;
  s.Tail = 0xBEEF;
  auto bytes = EncodeRecord(s);
  EXPECT_EQ(bytes[0], 0xFE);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[2], 9);
  EXPECT_EQ(bytes[4], 0x81);
  EXPECT_EQ(bytes[14], 2);
  EXPECT_EQ(bytes[15], 'J');
  // Items[1] starts at 18 + 7 = 25, which holds the length of Code. Its Count follows three bytes
  // later, lowest byte first.
  EXPECT_EQ(bytes[25], 1);
  EXPECT_EQ(bytes[26], 'Z');
  EXPECT_EQ(bytes[28], 4);
  EXPECT_EQ(bytes[31], 1);
  EXPECT_EQ(bytes[36], 0xEF);
  const Sample back = DecodeRecord<Sample>(bytes.data());
  EXPECT_EQ(back.Items[1].Count, 0x01020304);
  EXPECT_EQ(back.Initials[1].str(), "JQ");

  std::mt19937 rng(3);
  std::array<uint8_t, Sample::kSize> raw{};
  for (int round = 0; round < 100; ++round) {
    for (auto& b : raw) b = uint8_t(rng());
    raw[38] = raw[39] = 0;  // not covered by any field
    // Equality needs damaged string lengths and unusual Real48 patterns to be kept as they were
    // read, not tidied on the way through.
    EXPECT_EQ(EncodeRecord(DecodeRecord<Sample>(raw.data())), raw);
  }
}

}  // namespace
}  // namespace calvenor
