#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <utility>

namespace calvenor::platform {
namespace {

TEST(Codepage, EveryByteRoundTripsAndUndefinedBytesStayControls) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  const std::string utf8 = Cp1252ToUtf8(all);
  EXPECT_EQ(Utf8ToCp1252(utf8), all);
  EXPECT_TRUE(FitsCp1252(utf8));
  for (uint8_t b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(Cp1252ToUnicode(b), char32_t(b));
  EXPECT_EQ(Cp1252ToUnicode(0x80), U'\u20AC');
  EXPECT_EQ(Cp1252ToUnicode(0x9F), U'\u0178');
}

TEST(Codepage, TextOutsideTheCodePageDoesNotFit) {
  EXPECT_TRUE(FitsCp1252("caf\xC3\xA9"));
  EXPECT_FALSE(FitsCp1252("\xE4\xB8\xAD"));  // a CJK character
  EXPECT_FALSE(FitsCp1252("a\xC3"));         // cut sequence
  EXPECT_FALSE(FitsCp1252("?\xFF"));         // invalid byte, even beside a '?'
}

TEST(Codepage, WellFormedUtf8) {
  const std::pair<const char*, bool> cases[] = {
      {"plain", true},
      {"Zo\xC3\xAB", true},              // two bytes
      {"\xE4\xB8\xAD", true},            // three bytes, outside the code page
      {"\xF0\x9F\x98\x80", true},        // four bytes
      {"Zo\xEB", false},                  // a Windows-1252 letter
      {"a\xC3", false},                   // cut sequence
      {"\xC0\xAF", false},                // overlong form
      {"\xED\xA0\x80", false},            // surrogate
      {"\xF4\x90\x80\x80", false},        // beyond U+10FFFF
  };
  for (auto [text, ok] : cases) EXPECT_EQ(IsWellFormedUtf8(text), ok) << text;
}

TEST(Codepage, UpperCaseTable) {
  const std::pair<uint8_t, uint8_t> cases[] = {
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'1', '1'},   {'_', '_'},
      {0xE9, 0xC9},  // e acute
      {0xE0, 0xC0}, {0xFE, 0xDE}, {0xF7, 0xF7},  // division sign has no capital
      {0xDF, 0xDF},                              // sharp s stays
      {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F},
      {0x80, 0x80},  // euro sign
  };
  for (auto [in, out] : cases) EXPECT_EQ(uint8_t(UpperCp1252(char(in))), out) << int(in);
  EXPECT_EQ(UpperCp1252("Sched.daf"), "SCHED.DAF");
}

}  // namespace
}  // namespace calvenor::platform
