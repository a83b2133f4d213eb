/*
 * Checks a byte search that starts at a given offset and returns the first match's position in the
 * whole text, or npos.
 */
#include "platform/bytesearch.h"

#include <gtest/gtest.h>

#include <string>

namespace calvenor::platform {
namespace {

TEST(FindBytes, FirstPlaceAtOrAfterTheStart) {
  // "SMITH" stands at 4 and 11. An empty needle matches at its start, unless that lies past the 17
  // bytes.
  const std::string text = std::string("ABC\x01") + "SMITH\x01" + "XSMITH\x01";
  struct Case {
    std::string needle;
    size_t from, at;
  } const cases[] = {
      {"SMITH", 0, 4},  {"SMITH", 5, 11}, {"SMITH", 12, std::string::npos},
      {"C\x01S", 0, 2}, {"Q", 0, std::string::npos}, {"", 3, 3},
      {"", 40, std::string::npos}, {text + "!", 0, std::string::npos},
  };
  for (const Case& c : cases) EXPECT_EQ(FindBytes(text, c.needle, c.from), c.at) << c.needle << " @" << c.from;
  EXPECT_EQ(FindBytes("", "A"), std::string::npos);
}

}  // namespace
}  // namespace calvenor::platform
