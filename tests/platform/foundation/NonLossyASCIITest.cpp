#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/NonLossyASCII.h"

namespace {

struct AsciiCase {
  const char* utf8;
  const char* ascii;
};

// Goldens of the form other installations write.
constexpr AsciiCase kGoldens[] = {
    {"Hello, world! 42 ~", "Hello, world! 42 ~"},
    {"caf\u00e9 cr\u00e8me br\u00fbl\u00e9e", "caf\\351 cr\\350me br\\373l\\351e"},
    {"\u00c0\u00ff\u0080", "\\300\\377\\200"},
    {"\u20ac \u0152uvre", "\\u20ac \\u0152uvre"},
    {"smile \U0001F600!", "smile \\ud83d\\ude00!"},
    {"a\\b", "a\\\\b"},
    {"line\nbreak\ttab", "line\nbreak\ttab"},
    {"", ""},
};

TEST(NonLossyASCIITest, WritesAndReadsTheGoldenForms) {
  for (const auto& golden : kGoldens) {
    SCOPED_TRACE(golden.utf8);
    EXPECT_EQ(plat::encodeNonLossyASCII(golden.utf8), std::string(golden.ascii));
    EXPECT_EQ(plat::decodeNonLossyASCII(golden.ascii), std::string(golden.utf8));
  }
}

TEST(NonLossyASCIITest, ReadsLoneBackslashesUpperCaseHexAndPlainUtf8AsTheyAre) {
  // Incomplete or unknown escapes stay as literal text; \400 is 256 in octal and exceeds one byte.
  const AsciiCase readings[] = {
      {"a\\qb", "a\\qb"},
      {"end\\", "end\\"},
      {"\\u12", "\\u12"},
      {"\\48x", "\\48x"},
      {"\\400", "\\400"},
      {"\u20ac", "\\u20AC"},
      {"\U0001F600", "\\uD83D\\uDE00"},
      {"d\u00e9j\u00e0", "d\u00e9j\u00e0"},
  };
  for (const auto& reading : readings) {
    SCOPED_TRACE(reading.ascii);
    EXPECT_EQ(plat::decodeNonLossyASCII(reading.ascii), std::string(reading.utf8));
  }
}

TEST(NonLossyASCIITest, RefusesInvalidUtf8AndLoneSurrogates) {
  // In order: an impossible byte, a cut-off sequence, an overlong form, an encoded surrogate and a
  // value above U+10FFFF.
  for (const char* bad : {"\xff", "ab\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(plat::encodeNonLossyASCII(bad));
    EXPECT_FALSE(plat::decodeNonLossyASCII(bad));
  }
  // In the last case an escape does follow, but U+0041 is no low surrogate.
  for (const char* lone : {"\\ud83d", "\\ud83dx", "\\ude00", "\\ud83d\\u0041"}) {
    SCOPED_TRACE(lone);
    EXPECT_FALSE(plat::decodeNonLossyASCII(lone));
  }
}

}  // namespace
