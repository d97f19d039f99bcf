/*
 * Fixes the byte format of a run-length codec and its behaviour at the ends of its buffers. A
 * header of 1 to 128 says that the next byte repeats that many times; 129 to 255 says that header
 * − 128 literal bytes follow. pack and unpack wrap the codec's two calls for the golden table, the
 * full mask and the random masks, while the last tests also call it directly to see what it
 * returns for short buffers.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/oZPackUnpackBits.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes pack(const Bytes& source) {
  // A lone byte already doubles, {5} becoming {129, 5}, so three times the source leaves room to
  // spare. An empty source gets an empty buffer and must still yield a length, 0.
  Bytes packed(source.size() * 3);
  const auto length = oZPackUnpackBits::packBitsDstInlengthOutlength(source.data(), packed.data(),
                                                                     source.size(), packed.size());
  EXPECT_TRUE(length.has_value());
  packed.resize(length.value_or(0));
  return packed;
}

Bytes unpack(const Bytes& packed, size_t length) {
  // The filler makes a byte that the decoder never wrote differ from the expected data.
  Bytes values(length, 0xEE);
  oZPackUnpackBits::unpackBitsDstInlengthOutlength(packed.data(), values.data(), packed.size(),
                                                   values.size());
  return values;
}

Bytes repeated(size_t count, uint8_t value) {
  return Bytes(count, value);
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// 0, 1, 2, ... : no two neighbours equal.
Bytes ramp(size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

struct Golden {
  const char* name;
  Bytes source;
  Bytes packed;
};

// The long entries sit on the limits: 130 equal bytes split into runs of 128 and 2, and 128
// different bytes into a literal of 127 and a second one, {129, 127}, for the last byte.
const Golden kGolden[] = {
    {"empty", {}, {}},
    {"one byte", {5}, {129, 5}},
    {"single zero", {0}, {129, 0}},
    {"pair", {5, 5}, {2, 5}},
    {"two different", {5, 6}, {130, 5, 6}},
    {"literal then run", {5, 6, 6}, {129, 5, 2, 6}},
    {"four different", {1, 2, 3, 4}, {132, 1, 2, 3, 4}},
    {"130 equal", repeated(130, 7), {128, 7, 2, 7}},
    {"129 equal", repeated(129, 7), {128, 7, 1, 7}},
    {"128 equal", repeated(128, 7), {128, 7}},
    {"run then different", {9, 9, 9, 4}, {3, 9, 129, 4}},
    {"run then literal", {9, 9, 1, 2, 3}, {2, 9, 131, 1, 2, 3}},
    {"runs back to back", {1, 1, 2, 2}, {2, 1, 2, 2}},
    {"127 literal", ramp(127), concat({{255}, ramp(127)})},
    {"128 literal", ramp(128), concat({{255}, ramp(127), {129, 127}})},
    {"long run after a full literal", concat({ramp(127), repeated(3, 200)}),
     concat({{255}, ramp(127), {3, 200}})},
};

TEST(PackUnpackBits, PacksToTheFixedBytesAndBack) {
  for (const Golden& g : kGolden) {
    EXPECT_EQ(pack(g.source), g.packed) << g.name;
    EXPECT_EQ(unpack(g.packed, g.source.size()), g.source) << g.name;
  }
}

TEST(PackUnpackBits, FullMaskOf255) {
  const Bytes mask = repeated(1000 * 1000, 255);
  const Bytes packed = pack(mask);
  // 1,000,000 is 7812 × 128 + 64, which makes 7813 pairs of header and value, or 15626 bytes; the
  // last pair holds the 64.
  ASSERT_EQ(packed.size(), 15626u);
  for (size_t i = 0; i + 2 < packed.size(); i += 2) ASSERT_EQ(packed[i], 128) << i;
  EXPECT_EQ(packed[15624], 64);
  EXPECT_EQ(packed[15625], 255);
  EXPECT_EQ(unpack(packed, mask.size()), mask);
}

TEST(PackUnpackBits, RandomMasksRoundTripWithinTwiceTheInput) {
  std::mt19937 generator(42);
  for (int trial = 0; trial < 200; ++trial) {
    // Mask-like data: runs of random length, sometimes single noisy bytes.
    Bytes source;
    const size_t target = std::uniform_int_distribution<size_t>(0, 3000)(generator);
    while (source.size() < target) {
      // Odd trials draw runs of 1 to 3 bytes, even ones up to 300, beyond the longest run a header
      // can hold. Every third trial uses only the values 0 and 1, so neighbouring runs often
      // merge.
      const size_t run = std::uniform_int_distribution<size_t>(1, trial % 2 ? 3 : 300)(generator);
      const auto value =
          static_cast<uint8_t>(std::uniform_int_distribution<int>(0, trial % 3 ? 255 : 1)(generator));
      source.insert(source.end(), run, value);
    }
    const Bytes packed = pack(source);
    ASSERT_LE(packed.size(), 2 * source.size()) << trial;
    for (size_t i = 0; i < packed.size();) {
      ASSERT_NE(packed[i], 0) << "header 0 is never written";
      // A run takes two bytes and a literal its header plus header − 128 bytes: 130 moves on by 3.
      i += packed[i] <= 128 ? 2 : 1 + (packed[i] - 128u);
    }
    ASSERT_EQ(unpack(packed, source.size()), source) << trial;
  }
}

TEST(PackUnpackBits, RefusesADestinationTooSmall) {
  const Bytes source = ramp(10);
  // Ten different bytes need one header and ten literals, 11 bytes, so this buffer is one short.
  Bytes packed(10);
  EXPECT_FALSE(oZPackUnpackBits::packBitsDstInlengthOutlength(source.data(), packed.data(), source.size(),
                                                              packed.size()));
  Bytes exact(11);
  EXPECT_EQ(oZPackUnpackBits::packBitsDstInlengthOutlength(source.data(), exact.data(), source.size(),
                                                           exact.size()),
            11u);
}

TEST(PackUnpackBits, UnpackStaysInsideBothBuffers) {
  struct Case {
    const char* name;
    Bytes packed;
    size_t length;
    Bytes expected;
    // Counts the decoded bytes only; the rest of the destination must be zeroed, but is not
    // counted.
    size_t filled;
  };
  const Case cases[] = {
      {"short data leaves zeros", {2, 9}, 4, {9, 9, 0, 0}, 2},
      {"long data stops at the destination", {5, 9, 130, 1, 2}, 3, {9, 9, 9}, 3},
      {"header 0 skips its byte", {0, 7, 1, 8}, 1, {8}, 1},
      {"run header without its value", {3}, 2, {0, 0}, 0},
      {"literal cut short", {133, 1, 2}, 5, {1, 2, 0, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    Bytes values(c.length, 0xEE);
    EXPECT_EQ(oZPackUnpackBits::unpackBitsDstInlengthOutlength(c.packed.data(), values.data(),
                                                               c.packed.size(), values.size()),
              c.filled)
        << c.name;
    EXPECT_EQ(values, c.expected) << c.name;
  }
}

}  // namespace
