// The older text record's binary form: its length and first bytes, the
// alignment's low 32 bits read back sign-extended, strings cut at their
// first zero byte, refused damage, copies, and a reader that stands right
// behind the record.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "document/KPActionRecord.h"
#include "text/oZTextData.h"

namespace {

// The stream is checked here as well, so a refused write fails the test rather than passing as a
// short record.
std::string bytesOf(const oZTextData& record) {
  std::ostringstream out;
  EXPECT_TRUE(record.serialize(out));
  return out.str();
}

oZTextData hiArial() {
  oZTextData record;
  record.text = "Hi";
  record.fontName = "Arial";
  return record;
}

// A record whose every field differs from a new one's.
oZTextData styled() {
  // Because no field keeps its default, a field left out of copying, writing or reading makes the
  // comparison fail.
  oZTextData record = hiArial();
  record.isColor1Texture = true;
  record.red1 = 1, record.green1 = 0.5f, record.blue1 = 0.25f, record.alpha1 = 0.75f;
  record.red2 = 0.125f, record.green2 = 0.375f, record.blue2 = 0.625f, record.alpha2 = 0.875f;
  record.texture1 = 3, record.texture2 = 7, record.borderThickness = 2, record.style = 5;
  record.alignment = 1;
  return record;
}

// A string field as written: length, then the bytes.
std::string stringField(const std::string& bytes) {
  std::ostringstream out;
  kprecord::writeInt32(out, static_cast<int32_t>(bytes.size()));
  out << bytes;
  return out.str();
}

// The fixed 58 bytes behind the strings, all zero.
std::string zeroTail() {
  // That is 2 + 32 + 20 = 54 bytes, of which the alignment is the last four.
  return std::string(2 + 8 * 4 + 5 * 4, '\0');
}

// The strings are written exactly as given: a closing zero byte is there only if the caller
// includes it.
std::string recordWithStrings(const std::string& text, const std::string& font) {
  std::ostringstream out;
  kprecord::writeInt32(out, 1);
  return out.str() + stringField(text) + stringField(font) + zeroTail();
}

// The sum is 4 for the version, 4 + 3 for the text, 4 + 6 for the font name and 54 for the rest,
// 75 in all. The stored lengths include the closing zero, so "Hi" has length 3.
TEST(OlderTextRecordTest, HiInArialIs75BytesStartingWithTheVersion) {
  const std::string bytes = bytesOf(hiArial());
  ASSERT_EQ(bytes.size(), 75u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x03\x00\x00\x00", 4));
  EXPECT_EQ(bytes.substr(8, 3), std::string("Hi\0", 3));
}

// The third case loses its upper half: 2^32 + 1 is written as 1 and comes back as 1. The sign of
// -1 survives because the upper bits are filled from the lowest 32.
TEST(OlderTextRecordTest, AlignmentKeepsItsLow32BitsSignExtended) {
  struct Case {
    int64_t stored;
    std::string written;
    int64_t readBack;
  };
  const std::vector<Case> cases{
      {2, std::string("\x02\x00\x00\x00", 4), 2},
      {-1, std::string("\xff\xff\xff\xff", 4), -1},
      {(int64_t{1} << 32) + 1, std::string("\x01\x00\x00\x00", 4), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    oZTextData record = hiArial();
    record.alignment = c.stored;
    const std::string bytes = bytesOf(record);
    // The alignment closes the record, so its bytes are found from the end.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), c.written);
    std::istringstream in(bytes);
    oZTextData read;
    ASSERT_TRUE(read.deserialize(in));
    EXPECT_EQ(read.alignment, c.readBack);
  }
}

TEST(OlderTextRecordTest, ACopyWritesTheSameBytesAndReadsBackEqual) {
  const oZTextData source = styled();
  oZTextData copy;
  copy.copyFrom(source);
  EXPECT_EQ(bytesOf(copy), bytesOf(source));
  std::istringstream in(bytesOf(source));
  oZTextData read;
  ASSERT_TRUE(read.deserialize(in));
  EXPECT_EQ(read, source);
}

// The stored length decides how far the reader moves, the first zero byte how much text is kept.
// For "Hi\0junk\0" all 8 bytes are consumed though only 2 remain.
TEST(OlderTextRecordTest, StringsEndAtTheirFirstZeroByte) {
  struct Case {
    std::string label;
    std::string storedText;
    std::string text;
  };
  const std::vector<Case> cases{
      {"zero inside", std::string("Hi\0junk\0", 8), "Hi"},
      {"no zero at all", "Hey", "Hey"},
      {"length 0", "", ""},
      {"two-byte letters", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::istringstream in(recordWithStrings(c.storedText, std::string("Arial\0", 6)) + "next");
    oZTextData read;
    ASSERT_TRUE(read.deserialize(in));
    EXPECT_EQ(read.text, c.text);
    EXPECT_EQ(read.fontName, "Arial");
    // The reader stands right behind the record.
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "next");
  }
}

// Length errors and malformed UTF-8 are refused alike. The 9 bytes of the third case are the
// version, a length of 2 and a single letter. The last two cases spell a slash in two bytes and
// the surrogate U+D800.
TEST(OlderTextRecordTest, DamagedRecordsAreRefusedAndLeaveTheValue) {
  std::string cut = bytesOf(hiArial());
  cut.pop_back();
  std::ostringstream negative;
  kprecord::writeInt32(negative, 1);
  kprecord::writeInt32(negative, -4);
  struct Case {
    std::string label;
    std::string bytes;
  };
  const std::vector<Case> cases{
      {"cut short", cut},
      {"negative length", negative.str() + zeroTail()},
      {"length past the end", recordWithStrings("Hi", "Arial").substr(0, 9)},
      {"invalid UTF-8", recordWithStrings(std::string("\xff\xfe\0", 3), std::string("A\0", 2))},
      {"overlong form", recordWithStrings(std::string("\xc0\xaf\0", 3), std::string("A\0", 2))},
      {"surrogate", recordWithStrings(std::string("\xed\xa0\x80\0", 4), std::string("A\0", 2))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::istringstream in(c.bytes);
    // The target starts with every field set, so a reader that filled it in before noticing the
    // damage would be caught.
    oZTextData read = styled();
    EXPECT_FALSE(read.deserialize(in));
    EXPECT_EQ(read, styled());
  }
}

}  // namespace
