// Files built to make the readers allocate gigabytes or spin: each is refused
// from its structure, before any decoder sees it, in a child process whose
// address space is limited to a little more than the test holds.

#include "ImageTestPictures.h"
#include "platform/imageio/HeifCodec.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/MetadataCodec.h"
#include "platform/imageio/RasterCodec.h"
#include "support/BoundedRun.h"
#include "support/HostilePng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace plat;
using namespace plat::imageio;

namespace {

using Bytes = std::vector<uint8_t>;

void append32(Bytes& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void append16(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value >> 8));
  bytes.push_back(static_cast<uint8_t>(value));
}

void appendText(Bytes& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

// ---- PNG ----

using testsupport::kHostilePngTextBytes;
using testsupport::pngWithTextClaiming;

Bytes validPng() {
  auto destination = ImageDestination::create(kTypePng, 1.0);
  destination->addImage(imagetest::quadrants(8, 8), Value::dictionary());
  return destination->finalize().value_or(Bytes{});
}

// The valid picture with its end cut off after `keep` bytes.
Bytes validPngCutAt(size_t keep) {
  Bytes png = validPng();
  png.resize(std::min(keep, png.size()));
  return png;
}

// ---- HEIC ----

Bytes box(std::string_view type, const Bytes& body) {
  Bytes bytes;
  append32(bytes, static_cast<uint32_t>(body.size() + 8));
  appendText(bytes, type);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

Bytes fullBox(std::string_view type, uint8_t version, const Bytes& body) {
  Bytes withVersion = {version, 0, 0, 0};
  withVersion.insert(withVersion.end(), body.begin(), body.end());
  return box(type, withVersion);
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

Bytes itemInfo(uint16_t id, std::string_view type) {
  Bytes body;
  append16(body, id);
  append16(body, 0);
  appendText(body, type);
  body.push_back(0);
  return fullBox("infe", 2, body);
}

Bytes imageSize(uint32_t width, uint32_t height) {
  Bytes body;
  append32(body, width);
  append32(body, height);
  return fullBox("ispe", 0, body);
}

// An HEVC configuration with no parameter sets: enough to read the file.
Bytes hevcConfiguration() {
  Bytes body = {1,    0x01, 0x60, 0,    0,    0,    0x90, 0, 0, 0,    0, 0,
                0x5A, 0xF0, 0x00, 0xFC, 0xFD, 0xF8, 0xF8, 0, 0, 0x0F, 0};
  return box("hvcC", body);
}

// A `width` x `height` picture (item 1) whose alpha (item 2) is
// `alphaWidth` x `alphaHeight`, or whose thumbnail (item 2) is, with a few
// bytes standing in for the coded pictures.
Bytes heic(int width, int height, int otherWidth, int otherHeight, bool otherIsThumbnail) {
  const auto meta = [&](uint32_t dataOffset) {
    Bytes locations;
    locations.insert(locations.end(), {0x44, 0x00});
    append16(locations, 2);
    for (uint16_t id : {1, 2}) {
      append16(locations, id);
      append16(locations, 0);
      append16(locations, 1);
      append32(locations, dataOffset + (id - 1u) * 16u);
      append32(locations, 16);
    }
    Bytes infos;
    append16(infos, 2);
    infos = joined({infos, itemInfo(1, "hvc1"), itemInfo(2, "hvc1")});
    Bytes reference;
    append16(reference, 2);
    append16(reference, 1);
    append16(reference, 1);
    Bytes primary;
    append16(primary, 1);
    Bytes associations;
    append32(associations, 2);
    append16(associations, 1);
    associations.insert(associations.end(), {2, 0x81, 0x02});
    append16(associations, 2);
    if (otherIsThumbnail) {
      associations.insert(associations.end(), {2, 0x81, 0x03});
    } else {
      associations.insert(associations.end(), {3, 0x81, 0x03, 0x84});
    }
    Bytes auxiliaryType;
    appendText(auxiliaryType, "urn:mpeg:hevc:2015:auxid:1");
    auxiliaryType.push_back(0);
    const Bytes properties = box(
        "ipco",
        joined({hevcConfiguration(), imageSize(uint32_t(width), uint32_t(height)),
                imageSize(uint32_t(otherWidth), uint32_t(otherHeight)), fullBox("auxC", 0, auxiliaryType)}));
    Bytes handler(4, 0);
    appendText(handler, "pict");
    handler.insert(handler.end(), 13, 0);
    return fullBox("meta", 0,
                   joined({fullBox("hdlr", 0, handler), fullBox("pitm", 0, primary),
                           fullBox("iloc", 0, locations), fullBox("iinf", 0, infos),
                           fullBox("iref", 0, box(otherIsThumbnail ? "thmb" : "auxl", reference)),
                           box("iprp", joined({properties, fullBox("ipma", 0, associations)}))}));
  };
  Bytes brands;
  appendText(brands, "heic");
  append32(brands, 0);
  appendText(brands, "mif1heic");
  const Bytes fileType = box("ftyp", brands);
  const size_t dataOffset = fileType.size() + meta(0).size() + 8;
  return joined({fileType, meta(uint32_t(dataOffset)), box("mdat", Bytes(32, 0x11))});
}

// ---- HEIC from our encoder, a grid's canvas changed ----

uint32_t bigEndian(const Bytes& bytes, size_t at, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes.at(at + i);
  return value;
}

// Where the body of the first box of `type` starts.
size_t bodyOf(const Bytes& bytes, std::string_view type) {
  const auto at = std::search(bytes.begin(), bytes.end(), type.begin(), type.end());
  EXPECT_NE(at, bytes.end()) << type;
  return size_t(at - bytes.begin()) + type.size();
}

// A 16x16 picture with alpha, as our encoder writes it: libheif codes the
// colour and the alpha each in one padded tile, and makes each a grid of
// that one tile whose data (in the idat box) crops it to 16x16.
Bytes smallHeicWithAlpha() {
  return HeifCodec::encode(imagetest::quadrants(16, 16, 128), 0.5, {}).value_or(Bytes{});
}

// The item the file's `auxl` reference makes an auxiliary (the alpha) and
// the primary item.
uint32_t alphaItem(const Bytes& heic) {
  return bigEndian(heic, bodyOf(heic, "auxl"), 2);
}

uint32_t primaryItem(const Bytes& heic) {
  return bigEndian(heic, bodyOf(heic, "pitm") + 4, 2);
}

// The file with the canvas that grid `item`'s data declares changed to
// width x height (16-bit fields, as libheif writes them), found through
// the item's location (version 1, its data in the idat box).
Bytes withGridCanvas(Bytes heic, uint32_t item, uint16_t width, uint16_t height) {
  size_t at = bodyOf(heic, "iloc");
  EXPECT_EQ(heic.at(at), 1) << "iloc version";
  const size_t offsetSize = heic.at(at + 4) >> 4, lengthSize = heic.at(at + 4) & 15;
  const size_t baseSize = heic.at(at + 5) >> 4, indexSize = heic.at(at + 5) & 15;
  const uint32_t items = bigEndian(heic, at + 6, 2);
  at += 8;
  for (uint32_t i = 0; i < items; ++i) {
    const uint32_t id = bigEndian(heic, at, 2);
    const uint32_t method = bigEndian(heic, at + 2, 2) & 15;
    const uint32_t extents = bigEndian(heic, at + 6 + baseSize, 2);
    const size_t firstOffset = at + 8 + baseSize + indexSize;
    if (id == item) {
      EXPECT_EQ(method, 1u) << "grid data in the idat box";
      const size_t data = bodyOf(heic, "idat") + bigEndian(heic, firstOffset, offsetSize);
      EXPECT_EQ(heic.at(data + 1) & 1, 0) << "16-bit fields";
      for (const auto& [offset, value] : {std::pair{4, width}, std::pair{6, height}}) {
        heic.at(data + size_t(offset)) = uint8_t(value >> 8);
        heic.at(data + size_t(offset) + 1) = uint8_t(value);
      }
      return heic;
    }
    at += 8 + baseSize + extents * (indexSize + offsetSize + lengthSize);
  }
  ADD_FAILURE() << "item " << item << " has no location";
  return heic;
}

// The canvas the hostile grids claim: 65534 x 16384 pixels, within
// libheif's own limit per side, three planes of a gigabyte each.
constexpr uint16_t kClaimedWidth = 65534;
constexpr uint16_t kClaimedHeight = 16384;

// ---- running the readers ----

// Whether a source is made and its pixels decode.
bool decodes(const Bytes& data) {
  const auto source = ImageSource::createWithData(data);
  return source && source->createImage().has_value();
}

struct HostileCase {
  const char* what;
  Bytes data;
  bool decodes;
};

}  // namespace

TEST(HostileImage, FilesThatLieAboutTheirSizesAreRefusedQuicklyInBoundedMemory) {
  std::vector<HostileCase> cases{
      {"valid PNG", validPng(), true},
      {"zTXt claiming 1.7 GB in 72 bytes", pngWithTextClaiming(1'700'000'000), false},
      {"chunk longer than the format allows", pngWithTextClaiming(0xFFFFFFF0u), false},
      {"chunk one byte longer than what follows", pngWithTextClaiming(kHostilePngTextBytes + 1), false},
      {"PNG without IEND", validPngCutAt(validPng().size() - 12), false},
      {"7x5 HEIC with a 30000x30000 alpha", heic(7, 5, 30000, 30000, false), false},
      {"7x5 HEIC with a 30000x30000 thumbnail", heic(7, 5, 30000, 30000, true), false},
      {"HEIC wider than libheif may open", heic(70000, 1, 7, 5, true), false},
  };
  if (HeifCodec::canEncode()) {
    const Bytes encoded = smallHeicWithAlpha();
    cases.push_back({"16x16 HEIC with alpha, both grids", encoded, true});
    cases.push_back({"HEIC whose alpha grid claims a huge canvas",
                     withGridCanvas(encoded, alphaItem(encoded), kClaimedWidth, kClaimedHeight), false});
    cases.push_back({"HEIC whose grid claims a huge canvas",
                     withGridCanvas(encoded, primaryItem(encoded), kClaimedWidth, kClaimedHeight), false});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto outcome = testsupport::runBounded([&] { return decodes(c.data); });
    ASSERT_TRUE(outcome.endedNormally) << outcome.failure;
    EXPECT_EQ(outcome.verdict, c.decodes);
    EXPECT_LT(outcome.seconds, 5.0) << "refused from the structure, not by running out of something";
  }
}

TEST(HostileImage, ReadersRefuseAPngWhoseChunksDoNotFitBeforeDecoding) {
  const Bytes hostile = pngWithTextClaiming(1'700'000'000);
  ASSERT_EQ(hostile.size(), 72u);
  EXPECT_FALSE(ImageSource::createWithData(hostile));
  EXPECT_FALSE(RasterCodec::decode(hostile, ImageFormat::Png));
  std::vector<uint8_t> rgba(8 * 8 * 4);
  EXPECT_FALSE(RasterCodec::decodeColourInto(hostile, ImageFormat::Png, 8, 8, rgba));
  EXPECT_TRUE(RasterCodec::decode(validPng(), ImageFormat::Png));
}

TEST(HostileImage, HeicWhoseAlphaOrThumbnailIsTooLargeIsRefusedAtInspection) {
  // The small picture itself opens: only what comes with it is too large.
  EXPECT_TRUE(HeifCodec::inspect(heic(7, 5, 7, 5, false)));
  EXPECT_TRUE(HeifCodec::inspect(heic(7, 5, 7, 5, true)));
  EXPECT_FALSE(HeifCodec::inspect(heic(7, 5, 30000, 30000, false)));
  EXPECT_FALSE(HeifCodec::inspect(heic(7, 5, 30000, 30000, true)));
  EXPECT_FALSE(HeifCodec::inspect(heic(7, 5, 15000, 15000, false))) << "225 megapixels of alpha";
}

TEST(HostileImage, HeicWhoseGridClaimsAHugeCanvasIsRefusedAtInspection) {
  if (!HeifCodec::canEncode()) GTEST_SKIP() << "libheif has no HEVC encoder here";
  const Bytes encoded = smallHeicWithAlpha();
  ASSERT_NE(alphaItem(encoded), primaryItem(encoded));
  ASSERT_TRUE(HeifCodec::inspect(encoded));
  for (const uint32_t item : {alphaItem(encoded), primaryItem(encoded)}) {
    SCOPED_TRACE(testing::Message() << "grid item " << item);
    EXPECT_TRUE(HeifCodec::inspect(withGridCanvas(encoded, item, 16, 16))) << "the same sizes, rewritten";
    EXPECT_TRUE(HeifCodec::inspect(withGridCanvas(encoded, item, 12000, 10000))) << "at the pixel cap";
    const Bytes hostile = withGridCanvas(encoded, item, kClaimedWidth, kClaimedHeight);
    EXPECT_LT(hostile.size(), 1200u);
    EXPECT_FALSE(HeifCodec::inspect(hostile));
    EXPECT_FALSE(ImageSource::createWithData(hostile));
    EXPECT_FALSE(HeifCodec::inspect(withGridCanvas(encoded, item, 12000, 10001))) << "one row past the cap";
  }
}
