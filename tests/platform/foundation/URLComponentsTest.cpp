/*
 * Pins how URLComponents takes an address apart and how a file path turns into a file URL and
 * back. Two tests check the pieces and the query list; the other two check fileURLForPath() and
 * filePath(), which must undo each other. Inputs come in tables walked under SCOPED_TRACE, so a
 * failure names the address that broke.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URLComponents.h"

using plat::URLComponents;

TEST(URLComponentsTest, SplitsSchemeHostPathAndQuery) {
  struct Case {
    const char* url;
    std::optional<std::string> scheme;
    std::string host;
    std::string path;
    bool hasQuery;
  };
  const Case cases[] = {
      {"imageeditzadorozud://app?id=42", "imageeditzadorozud", "app", "", true},
      {"file:///home/me/My%20Masks/a.qmask", "file", "", "/home/me/My Masks/a.qmask", false},
      {"file:///tmp/a.vdl#part", "file", "", "/tmp/a.vdl", false},
      {"x-y.z+w:path?", "x-y.z+w", "", "path", true},
      {"no scheme here?id=1", std::nullopt, "", "no scheme here", true},
      {"1abc://app?id=1", std::nullopt, "", "1abc://app", true},
      {"", std::nullopt, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const URLComponents parts(c.url);
    EXPECT_EQ(parts.scheme(), c.scheme);
    EXPECT_EQ(parts.host(), c.host);
    EXPECT_EQ(parts.path(), c.path);
    EXPECT_EQ(parts.queryItems().has_value(), c.hasQuery);
  }
  EXPECT_TRUE(URLComponents("file:///a").isFileURL());
  EXPECT_FALSE(URLComponents("FILEX:///a").isFileURL());
}

TEST(URLComponentsTest, QueryItemsKeepOrderDecodeAndTellMissingValues) {
  // "flag" has no equals sign and gives nullopt, while "empty=" gives an empty string. The plus
  // sign and the malformed "%zz" stay as written.
  const URLComponents parts("s://app?id=4%2F2&flag&id=7&empty=&a+b=c%zz");
  ASSERT_TRUE(parts.queryItems());
  const auto& items = *parts.queryItems();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].name, "id");
  EXPECT_EQ(items[0].value, "4/2");
  EXPECT_EQ(items[1].name, "flag");
  EXPECT_EQ(items[1].value, std::nullopt);
  EXPECT_EQ(items[2].value, "7");
  EXPECT_EQ(items[3].value, "");
  EXPECT_EQ(items[4].name, "a+b");
  EXPECT_EQ(items[4].value, "c%zz");
  EXPECT_TRUE(URLComponents("s://app?").queryItems()->empty());
}

TEST(URLComponentsTest, FilePathsSurviveTheTripThroughAFileURL) {
  // Percent signs must be escaped too: left alone, "50%2Foff" would come back as "50/off", another
  // path.
  for (const char* path : {"/tmp/a#b.vdl", "/tmp/what?.vjt", "/tmp/50%2Foff.qmask", "/tmp/%2e%2e%2Fetc",
                           "/tmp/a b/\xC3\xBC+&=;.png", "/"}) {
    SCOPED_TRACE(path);
    const std::string url = URLComponents::fileURLForPath(path);
    EXPECT_TRUE(url.starts_with("file:///"));
    EXPECT_EQ(URLComponents(url).filePath(), path);
  }
  EXPECT_EQ(URLComponents::fileURLForPath("/tmp/a b#1"), "file:///tmp/a%20b%231");
}

TEST(URLComponentsTest, FilePathIsOnlyForLocalAbsolutePathsWithoutNul) {
  EXPECT_EQ(URLComponents("file://localhost/tmp/a.png").filePath(), "/tmp/a.png");
  for (const char* url : {"file:///tmp/a%00.png.qmask", "file://server/tmp/a.png", "file:relative.png",
                          "https://host/tmp/a.png", "/tmp/a.png"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(URLComponents(url).filePath(), std::nullopt);
  }
}
