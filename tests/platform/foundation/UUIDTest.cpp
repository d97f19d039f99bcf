/*
 * Checks that UUIDs are made, printed and parsed in one canonical form. Random ones must match the
 * version 4 layout, parsing must undo printing, and a generator passed in by the caller must
 * decide the result completely.
 */
#include "platform/foundation/UUID.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <set>
#include <string>

namespace {

using plat::UUID;

TEST(UUIDTest, RandomUUIDsAreVersionFourInUpperCaseText) {
  // The fixed 4 is the version digit, and the digit after the third hyphen holds the variant bits,
  // which allow only 8, 9, A or B.
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    std::string text = UUID::random().uuidString();
    ASSERT_TRUE(std::regex_match(text, form)) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 2000u);
}

TEST(UUIDTest, ParsingRoundTripsAndAcceptsEitherCase) {
  auto parsed = UUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(parsed->bytes()[0], 0xE6);
  EXPECT_EQ(parsed->bytes()[15], 0x5F);
  auto random = UUID::random();
  EXPECT_EQ(UUID::parse(random.uuidString()), random);
  EXPECT_TRUE(UUID().isNil());
  EXPECT_EQ(UUID().uuidString(), "00000000-0000-0000-0000-000000000000");
}

TEST(UUIDTest, ParsingRefusesAnythingButTheCanonicalForm) {
  // Several texts have the right length of 36 and fail on one character only: an underscore for a
  // hyphen, a G, or a hyphen where a digit belongs.
  for (const char* text : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
                           "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", "E621E1F8-C36C-495A-93FC_0C247A3E6E5F",
                           "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5}",
                           "E621E1F8--36C-495A-93FC-0C247A3E6E5F"}) {
    EXPECT_FALSE(UUID::parse(text)) << text;
  }
}

TEST(UUIDTest, SeededGeneratorsRepeatTheirUUIDs) {
  std::mt19937_64 first(42);
  std::mt19937_64 second(42);
  std::mt19937_64 other(43);
  for (int i = 0; i < 5; ++i) {
    auto a = UUID::random(first);
    EXPECT_EQ(a, UUID::random(second));
    EXPECT_NE(a, UUID::random(other));
  }
}

}  // namespace
