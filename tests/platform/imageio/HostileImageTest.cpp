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

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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

// A chunk whose length field says `claimed` while `data` follows it.
void appendPngChunk(Bytes& png, std::string_view type, const Bytes& data, uint32_t claimed) {
  append32(png, claimed);
  appendText(png, type);
  png.insert(png.end(), data.begin(), data.end());
  append32(png, 0);  // CRC: the walk does not need it
}

void appendPngChunk(Bytes& png, std::string_view type, const Bytes& data) {
  appendPngChunk(png, type, data, static_cast<uint32_t>(data.size()));
}

// Signature and the header of an 8 x 8 RGB picture.
Bytes pngStart() {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  append32(header, 8);
  append32(header, 8);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  appendPngChunk(png, "IHDR", header);
  return png;
}

constexpr uint32_t kTextBytes = 27;

// A compressed text chunk of kTextBytes that claims `claimed`, and nothing after it.
Bytes pngWithTextClaiming(uint32_t claimed) {
  Bytes png = pngStart();
  Bytes text;
  appendText(text, "Comment");
  text.insert(text.end(), {0, 0, 0x78, 0x9C});
  text.resize(kTextBytes, 0x55);
  appendPngChunk(png, "zTXt", text, claimed);
  return png;
}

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
  const std::vector<HostileCase> cases{
      {"valid PNG", validPng(), true},
      {"zTXt claiming 1.7 GB in 72 bytes", pngWithTextClaiming(1'700'000'000), false},
      {"chunk longer than the format allows", pngWithTextClaiming(0xFFFFFFF0u), false},
      {"chunk one byte longer than what follows", pngWithTextClaiming(kTextBytes + 1), false},
      {"PNG without IEND", validPngCutAt(validPng().size() - 12), false},
      {"7x5 HEIC with a 30000x30000 alpha", heic(7, 5, 30000, 30000, false), false},
      {"7x5 HEIC with a 30000x30000 thumbnail", heic(7, 5, 30000, 30000, true), false},
      {"HEIC wider than libheif may open", heic(70000, 1, 7, 5, true), false},
  };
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
