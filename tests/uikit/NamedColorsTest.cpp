/*
 * Checks that the kit's colour names resolve, that two similar names give different colours, and
 * that an unknown name gives no colour and one log line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/oZNamedColors.h"
#include "platform/foundation/Log.h"

TEST(NamedColorsTest, TheKitsColoursExistAndAMissingNameGivesNoneWithALogLine) {
  for (const char* name : {"lightBackground", "backgroundLight", "backgroundDark", "schemeColorDefault",
                           "schemeColorDark", "textPrimaryColor-1", "textPrimaryColorDark-1"}) {
    EXPECT_TRUE(oZNamedColor(name)) << name;
  }
  EXPECT_NE(oZNamedColor("lightBackground"), oZNamedColor("backgroundLight"));

  std::vector<std::string> lines;
  // The sink holds a reference to the local lines, so it must be removed before the test ends.
  plat::setLogSink([&](plat::LogLevel, std::string_view line) { lines.emplace_back(line); });
  const auto missing = oZNamedColor("noSuchColour");
  plat::setLogSink({});
  EXPECT_FALSE(missing);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("noSuchColour"), std::string::npos);
}
