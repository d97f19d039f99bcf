/*
 * Checks that values survive the XML and binary property list forms, and that input which cannot
 * be read is refused. expectedSample is the common reference: it is compared with fixture files
 * from another tool, then extended and sent through write and read. A failed read gives an empty
 * optional and a failed write gives false. The test class collects log lines, so that a refusal
 * can also be required to leave a trace in the log.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace plat {
namespace {

std::filesystem::path fixture(const char* name) {
  return testsupport::sourcePath("tests/platform/foundation/fixtures") / name;
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  // The unnamed stream is closed at the end of this statement, so the bytes are in the file before
  // the caller reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

class PropertyListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink holds a pointer to this object, so TearDown has to take it out before the object
    // goes.
    setLogSink([this](LogLevel, std::string_view line) { logLines.emplace_back(line); });
  }
  void TearDown() override { setLogSink({}); }

  testsupport::TempDir dir;
  std::vector<std::string> logLines;
};

// Has to agree with both fixture files, so a change here needs the same change there. The
// thumbnail passes its length, 4, because its first byte is zero and would otherwise end the text.
// The saved date is a whole second, which the XML form can keep.
Value expectedSample() {
  return Value::dictionary({
      {"settingsVersion", 7},
      {"offset", -42},
      {"opacity", 0.25},
      {"useKovaUI", true},
      {"snapToEdge", false},
      {"title", "Caf\xC3\xA9 & cr\xC3\xA8me \xE2\x9C\x93"},
      {"thumbnail", Value::data("\x00\x01\x02\xff", 4)},
      {"saved", Date::fromUnixSeconds(1622550600.0)},
      {"layers", Value::array({Value::dictionary({{"layerID", 3}, {"hidden", false}}), "second"})},
      {"empty", Value::dictionary()},
  });
}

TEST_F(PropertyListTest, ReadsFilesWrittenByAnotherToolInBothForms) {
  for (const char* name : {"sample-xml.plist", "sample-binary.plist"}) {
    SCOPED_TRACE(name);
    auto value = PropertyList::read(fixture(name));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, expectedSample());
    EXPECT_EQ(value->getDictionary()->keys().front(), "settingsVersion");  // order kept
  }
}

TEST_F(PropertyListTest, RoundTripsEveryKindInBothForms) {
  Value original = expectedSample();
  // The limits show that integers are not passed through a double, which would round
  // 9223372036854775807 up to 9223372036854775808.
  original["extremes"] = Value::array(
      {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), 0, -1});
  original["reals"] = Value::array({1.0, -0.0, 1e-300, 123456.789});
  original["nested"] = Value::array({Value::array({Value::array({})})});
  original["empty data"] = Value::data("", 0);
  for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
    SCOPED_TRACE(format == PropertyList::Format::Xml ? "xml" : "binary");
    // Both forms use the same file name, so read has to recognise the form from the content and
    // not from the extension.
    auto path = dir / "settings.map";
    // The XML form keeps dates to the second; the binary form keeps fractions.
    original["fraction"] = Date{format == PropertyList::Format::Xml ? 12.0 : 12.5};
    ASSERT_TRUE(PropertyList::write(original, path, format));
    auto bytes = FileUtils::readFile(path);
    ASSERT_TRUE(bytes.has_value());
    // Six bytes are enough to tell the forms apart: "<?xml " and "bplist" are both that long.
    std::string head(bytes->begin(), bytes->begin() + 6);
    EXPECT_EQ(head, format == PropertyList::Format::Xml ? "<?xml " : "bplist");
    auto back = PropertyList::read(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, original);
  }
}

TEST_F(PropertyListTest, UnreadableFilesAnswerNothingWithALogLine) {
  auto encoded = PropertyList::toData(expectedSample(), PropertyList::Format::Binary);
  ASSERT_TRUE(encoded.has_value());
  std::string binary(encoded->begin(), encoded->end());
  // A NUL inside a string or key: the system libplist aborts the process on
  // reading such a string back, so these must be refused before parsing.
  auto withNul = PropertyList::toData(Value::dictionary({{"kXy", "sXy"}}), PropertyList::Format::Binary);
  ASSERT_TRUE(withNul.has_value());
  std::string nulBinary(withNul->begin(), withNul->end());
  // The letter X is overwritten in place, so the lengths and offsets in the encoded bytes stay
  // right and the NUL is the only thing wrong with them.
  for (char& c : nulBinary) {
    if (c == 'X') c = '\0';
  }
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The row with the raw NUL passes its length, 70, since the string would otherwise stop at the
  // NUL; editing that text means counting again. The last row spoils only the final eight bytes,
  // where a binary property list says where its offset table starts.
  const Case cases[] = {
      {"binary string and key with NUL", nulBinary},
      {"xml string with NUL reference", "<?xml version=\"1.0\"?><plist><string>a&#0;b</string></plist>"},
      {"xml key with raw NUL",
       std::string("<?xml version=\"1.0\"?><plist><dict><key>a\0b</key><true/></dict></plist>", 70)},
      {"empty", ""},
      {"garbage", "this is not a property list"},
      {"truncated xml", "<?xml version=\"1.0\"?><plist><dict><key>a</key><integer>"},
      {"truncated binary", binary.substr(0, binary.size() / 2)},
      {"binary with broken trailer", binary.substr(0, binary.size() - 8) + std::string(8, '\xff')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that a line logged for an earlier one cannot satisfy the check.
    logLines.clear();
    auto path = dir / "file.plist";
    writeBytes(path, c.bytes);
    EXPECT_FALSE(PropertyList::read(path).has_value());
    EXPECT_FALSE(logLines.empty());
  }
  logLines.clear();
  EXPECT_FALSE(PropertyList::read(dir / "missing").has_value());
  EXPECT_FALSE(PropertyList::read(dir.path()).has_value());  // a folder
  // One check for both reads above: it asks for a line from at least one of them, not from each.
  EXPECT_FALSE(logLines.empty());
}

TEST_F(PropertyListTest, DeeplyNestedInputIsRefusedWithoutCrashing) {
  std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  // The tags are balanced, so the nesting depth of 2000 and not a syntax error is the reason for
  // the refusal.
  for (int i = 0; i < 2000; ++i) xml += "<array>";
  for (int i = 0; i < 2000; ++i) xml += "</array>";
  xml += "</plist>";
  EXPECT_FALSE(PropertyList::readData({reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()}));
}

TEST_F(PropertyListTest, AValueWithNoPropertyListFormIsRefusedAndTheOldFileKept) {
  auto path = dir / "appInfo";
  ASSERT_TRUE(PropertyList::write(Value::dictionary({{"kept", 1}}), path));
  // A default Value has no property list form. The write must fail before it touches the existing
  // file, which the read below finds unchanged.
  EXPECT_FALSE(PropertyList::write(Value::dictionary({{"bad", Value()}}), path));
  EXPECT_EQ(PropertyList::read(path), Value::dictionary({{"kept", 1}}));
  // write does not create a missing parent folder; it fails.
  EXPECT_FALSE(PropertyList::write(Value::dictionary({{"a", 1}}), dir / "no-such-folder" / "file"));
}

}  // namespace
}  // namespace plat
