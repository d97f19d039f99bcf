// The layered PSD file as bytes: PackBits, the big-endian stream with its
// overwritten fields, and whole documents written from CPU pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "io/export/oZPSD.h"
#include "io/export/oZPSDLayer.h"
#include "io/export/oZPSDLengthCheck.h"
#include "io/export/oZPSDPixelSource.h"
#include "io/export/oZPSDSteppedWrite.h"
#include "io/export/oZPSDWriter.h"
#include "platform/foundation/AtomicFileStream.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "support/Placement.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Pixel = std::array<uint8_t, 4>;

// Allocates the encoder's stated worst case first and then shrinks to the length it returns, so
// the encoder has room while it works. An empty row gives an empty result.
Bytes pack(const Bytes& row) {
  Bytes out(oZPSDWriter::maxPackedLength(row.size()));
  out.resize(oZPSDWriter::packBitsDstN(row.data(), out.data(), row.size()));
  return out;
}

// Plain decoder of the classic scheme, to check the encoder against.
Bytes unpack(const Bytes& packed) {
  Bytes out;
  for (size_t at = 0; at < packed.size();) {
    // The signed header picks the branch: 0x02 copies the next 3 bytes, while 0xfe is -2 and
    // repeats the next byte 1 - (-2) = 3 times. -128 matches neither branch and only uses up
    // itself.
    const auto header = static_cast<int8_t>(packed[at++]);
    if (header >= 0) {
      out.insert(out.end(), packed.begin() + long(at), packed.begin() + long(at) + header + 1);
      at += size_t(header) + 1;
    } else if (header != -128) {
      out.insert(out.end(), size_t(1 - header), packed[at++]);
    }
  }
  return out;
}

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators keep whitespace bytes, which formatted reading would skip. A file that
  // cannot be opened gives an empty vector.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Needs four bytes from `at` on, as nothing is checked here. Widening to unsigned before the shift
// keeps a top byte of 0x80 or more out of a sign bit.
uint32_t be32(const Bytes& bytes, size_t at) {
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
         bytes[at + 3];
}

std::string hexLines(const Bytes& bytes) {
  std::ostringstream out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char text[4];
    std::snprintf(text, sizeof text, "%02x", bytes[i]);
    out << text << ((i % 16 == 15 || i + 1 == bytes.size()) ? "\n" : " ");
  }
  return out.str();
}

std::shared_ptr<oZImage> filled(int width, int height, const std::function<Pixel(int, int)>& pixel) {
  auto image = std::make_shared<oZImage>(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Pixel value = pixel(x, y);
      std::copy(value.begin(), value.end(), image->getPixelY(x, y));
    }
  return image;
}

// Pixels made on the CPU: layer i's picture and the composite, handed out on
// request, counting the requests.
class CpuPixels : public oZPSDPixelSource {
 public:
  // Both functions must be set before a write asks for pixels, since calling an empty
  // std::function throws.
  std::function<std::shared_ptr<oZImage>(int index, plat::Size size)> layer;
  std::function<std::shared_ptr<oZImage>()> composite;
  // Holds indices into the layer stack in the order of asking. The index is noted before the
  // picture is made, so a read-back that fails is listed too.
  std::vector<int> requestedLayers;

  std::shared_ptr<oZImage> layerPixels(KPLayerStack&, int index, plat::Size size) override {
    requestedLayers.push_back(index);
    return layer(index, size);
  }
  std::shared_ptr<oZImage> castShadowPixels(KPLayerStack&, int index, plat::Size) override {
    ADD_FAILURE() << "the documents here cast no shadow, yet layer " << index << "'s was asked for";
    return nullptr;
  }
  // Gives the same picture whatever the flag says.
  std::shared_ptr<oZImage> compositePixels(KPLayerStack&, bool) override { return composite(); }
};

std::shared_ptr<KPLayer> addLayer(KPLayerStack& stack, float opacity, int mode, bool hidden = false) {
  auto layer = std::make_shared<KPLayer>();
  layer->setBlendInfo(testsupport::placed(1, 1, 0, 0, opacity, mode));
  layer->setHidden(hidden);
  stack.addLayer(layer);
  return layer;
}

// 4 x 3: a normal layer, an adjustment layer, a hidden one and one in Plus
// Lighter at half opacity, with runs and literals in every channel.
std::shared_ptr<KPLayerStack> smallDocument() {
  // The order fixes the stack indices other tests count on: 0 normal, 1 adjustment, 2 hidden, 3
  // Plus Lighter. Moving a layer changes the golden file and the cases that fail at index 2.
  auto stack = std::make_shared<KPLayerStack>();
  addLayer(*stack, 1, oZBlendModeNormal);
  addLayer(*stack, 1, oZBlendModeNormal)
      ->setAttributes(plat::Value::dictionary(
          {{KPLayer::kAdjustmentParamsKey, plat::Value::dictionary({{KPLayer::kAdjustmentTypeKey, 3}})}}));
  addLayer(*stack, 0.8f, oZBlendModeMultiply, true);
  addLayer(*stack, 0.5f, oZBlendModePlusLighter);
  stack->updateBaseSize({4, 3});
  return stack;
}

std::shared_ptr<CpuPixels> smallDocumentPixels() {
  auto pixels = std::make_shared<CpuPixels>();
  pixels->layer = [](int index, plat::Size size) {
    return filled(int(size.width), int(size.height), [index](int x, int y) {
      if (x == 3) return Pixel{255, 255, 255, 0};  // uncovered canvas
      // Layer 2 at (1, 1) becomes {21, 40, 200, 101}. The index in the red value makes a swapped
      // layer show in the bytes.
      return Pixel{uint8_t(10 * index + x), uint8_t(40 * y), 200, uint8_t(y == 0 ? 255 : 100 + x)};
    });
  };
  pixels->composite = [] {
    return filled(4, 3, [](int x, int y) {
      // Red and blue are constant, green climbs in steps of 50, and alpha is 255 to 252 in the
      // first two rows and 0 in the last, so the composite also has both runs and literals.
      return Pixel{200, uint8_t(50 * x), 0, uint8_t(y == 2 ? 0 : 255 - x)};
    });
  };
  return pixels;
}

std::filesystem::path goldenPath(const std::string& name) {
  // Without the variable the path is relative to the working directory, which then has to be the
  // root of the sources.
  const char* root = std::getenv("VORANDEL_TEST_SOURCE_DIR");
  return std::filesystem::path(root ? root : ".") / "tests" / "io" / "golden" / name;
}

}  // namespace

TEST(PSDPackBits, GoldenRows) {
  const Bytes run128(128, 7);
  Bytes run129(129, 7);
  // In the last row 0x01 announces two literals, 0xfd is -3 and so stands for four 3s, and 0x00
  // announces the single 9. The pair in {1, 1, 2} stays inside a literal, and a 129-byte run
  // splits into 128 and a literal of one.
  const struct {
    Bytes row;
    Bytes packed;
  } cases[] = {
      {run128, {0x81, 7}},
      {run129, {0x81, 7, 0x00, 7}},
      {{1, 1, 2}, {0x02, 1, 1, 2}},
      {{5}, {0x00, 5}},
      {{}, {}},
      {{4, 4, 4}, {0xfe, 4}},
      {{1, 2, 3, 3, 3, 3, 9}, {0x01, 1, 2, 0xfd, 3, 0x00, 9}},
  };
  for (const auto& c : cases) EXPECT_EQ(pack(c.row), c.packed) << hexLines(c.row);
}

TEST(PSDPackBits, RandomRowsRoundTripWithinTheBound) {
  // The fixed seed gives the same rows on every run, so the trial number in a failure message is
  // enough to find the row again.
  std::mt19937 random(42);
  for (int trial = 0; trial < 400; ++trial) {
    const size_t length = random() % 700;
    Bytes row(length);
    // Few distinct values and long stretches, so runs of every length
    // (and runs crossing the 128-byte limit) occur.
    for (size_t i = 0; i < length;) {
      // Every third trial draws stretches of 1 to 300 bytes, the others of 1 to 4. Odd trials fill
      // a stretch with one value; even trials draw each byte anew, which yields mostly literals
      // and short runs.
      const size_t stretch = 1 + random() % (trial % 3 == 0 ? 300 : 4);
      const uint8_t value = uint8_t(random() % 3);
      for (size_t k = 0; k < stretch && i < length; ++k, ++i)
        row[i] = trial % 2 ? value : uint8_t(random() % 4);
    }
    const Bytes packed = pack(row);
    EXPECT_LE(packed.size(), oZPSDWriter::maxPackedLength(length));
    ASSERT_EQ(unpack(packed), row) << "trial " << trial;
  }
}

TEST(PSDWriter, BigEndianFieldsPascalStringsAndOverwrites) {
  oZPSDWriter writer;
  writer.writeInt16(0x0102);
  writer.writeInt32(0x03040506);
  writer.writeInt64(0x0708090a0b0c0d0eULL);
  // Overwrites replace bytes in place and leave the end alone: the location stays 2 + 4 + 8 = 14.
  writer.writeInt32AtLocation(0xa1a2a3a4, 2);
  writer.writeInt16AtLocation(0xb1b2, 0);
  EXPECT_EQ(writer.data(), (Bytes{0xb1, 0xb2, 0xa1, 0xa2, 0xa3, 0xa4, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(writer.location(), 14u);

  // The length byte counts towards the padding: "Layer0" takes 1 + 6 = 7 bytes and is filled to 8,
  // "Layer100" takes 9 and is filled to 12, and "abc" fits 4 exactly. A length byte ends at 255,
  // so 256 letters are refused.
  const struct {
    std::string text;
    // Empty can mean refusal because even the empty name writes four zero bytes.
    Bytes bytes;  // empty: not writable
  } names[] = {
      {"Layer0", {6, 'L', 'a', 'y', 'e', 'r', '0', 0}},
      {"Layer100", {8, 'L', 'a', 'y', 'e', 'r', '1', '0', '0', 0, 0, 0}},
      {"", {0, 0, 0, 0}},
      {"abc", {3, 'a', 'b', 'c'}},
      {"\xC3\xA9t\xC3\xA9", {3, 0x8e, 't', 0x8e}},  // é is 0x8E in Mac OS Roman
      {"\xE2\x9C\x93", {}},                         // a check mark has no byte there
      {std::string(256, 'x'), {}},
      {"\xC3", {}},  // cut-off UTF-8
  };
  for (const auto& name : names) {
    // A new writer for each name, so the data also shows that a refused name leaves no partial
    // bytes behind.
    oZPSDWriter one;
    EXPECT_EQ(one.writePascalStringWithStringPadding(name.text, 4), !name.bytes.empty()) << name.text;
    EXPECT_EQ(one.data(), name.bytes) << name.text;
  }
}

TEST(PSDWriter, OverwritesFieldsAlreadyHandedToTheFile) {
  testsupport::TempDir folder;
  const auto path = folder / "big.bin";
  {
    plat::AtomicFileStream file(path);
    oZPSDWriter writer(&file);
    writer.writeInt32(0);
    // Pushes the writer over its spill size, so the field at location 0 is no longer among the
    // gathered bytes when it is overwritten below.
    writer.skipLength(oZPSDWriter::kSpillBytes + 10);
    EXPECT_LT(writer.data().size(), 100u) << "gathered bytes go to the file";
    writer.writeInt32AtLocation(0xdeadbeef, 0);
    writer.writeInt16AtLocation(0x1234, writer.location() - 2);
    // Four bytes starting two before the end would reach two past it. The whole write has to be
    // refused: had its first half gone in, the 0x1234 checked below would be zeros.
    writer.writeInt32AtLocation(1, writer.location() - 2);  // past the end
    EXPECT_FALSE(writer.ok());
    writer.finish();
    // The refused overwrite leaves ok() false, yet the stream itself can still be committed, which
    // lets the file be examined.
    ASSERT_TRUE(file.commit());
  }
  const Bytes bytes = readFile(path);
  // The four bytes of the first field and the ten beyond the spill size make the 14.
  ASSERT_EQ(bytes.size(), oZPSDWriter::kSpillBytes + 14);
  EXPECT_EQ(be32(bytes, 0), 0xdeadbeef);
  EXPECT_EQ(bytes[bytes.size() - 2], 0x12);
  EXPECT_EQ(bytes[bytes.size() - 1], 0x34);
}

TEST(PSDWriter, FlushAppendsTheGatheredBytesToAnExistingFile) {
  testsupport::TempDir folder;
  const auto path = folder / "part.bin";
  oZPSDWriter writer;
  writer.writeInt16(0x4142);
  EXPECT_FALSE(writer.flushDataInfo(path)) << "the file must exist";
  // A failed flush keeps the gathered bytes, so the next one can still deliver them.
  EXPECT_EQ(writer.data().size(), 2u);
  // The temporary stream closes at the end of this statement, which puts "xy" on disk before the
  // flush appends to it.
  std::ofstream(path) << "xy";
  ASSERT_TRUE(writer.flushDataInfo(path));
  EXPECT_TRUE(writer.data().empty());
  writer.writeUnsignedChar('C');
  // The location goes on counting over a flush, two bytes flushed and one gathered, but takes no
  // account of the "xy" that was in the file before.
  EXPECT_EQ(writer.location(), 3u);
  ASSERT_TRUE(writer.flushDataInfo(path));
  EXPECT_EQ(readFile(path), (Bytes{'x', 'y', 'A', 'B', 'C'}));
}

TEST(PSDLayerRecord, KeysOpacitiesAndUnwritableNames) {
  // Modes 18 and -1 get the key of mode 0, so numbers at either side of the table still give a
  // valid key.
  const struct {
    int mode;
    const char* key;
  } keys[] = {{0, "norm"},  {1, "mul "},  {6, "div "},  {11, "smud"}, {15, "lum "},
              {16, "lbrn"}, {17, "lddg"}, {18, "norm"}, {-1, "norm"}};
  for (const auto& k : keys) EXPECT_STREQ(oZPSDLayer::keyForBlendMode(k.mode), k.key) << k.mode;

  // The opacity is multiplied by 255 and rounded: 0.5 gives 127.5 and so 128, 0.002 gives 0.51 and
  // so 1. Values outside 0 to 1 are held at the ends.
  const struct {
    float opacity;
    int byte;
  } opacities[] = {{0.5f, 128}, {0.3f, 77}, {0.002f, 1}, {1, 255}, {0, 0}, {1.5f, 255}, {-0.2f, 0}};
  for (const auto& o : opacities) EXPECT_EQ(oZPSDLayer::opacityByte(o.opacity), o.byte) << o.opacity;

  auto stack = smallDocument();
  oZPSDLayer layer(stack, 0, "Ebene \xE2\x9C\x93");
  oZPSDWriter writer;
  layer.writeLayerInfoWithWriter(writer);
  const Bytes& record = writer.data();
  // Guards the step four bytes back from the end in the next check.
  ASSERT_GE(record.size(), 4u);
  EXPECT_EQ(Bytes(record.end() - 4, record.end()), (Bytes{0, 0, 0, 0})) << "written empty, not left out";
  // The length field sits after the rectangle (16), the channel count (2), four channel entries
  // (24), signature and key (8) and four single bytes: 54. It counts what follows itself, hence
  // 58.
  EXPECT_EQ(be32(record, 54), record.size() - 58) << "extra data length";
  EXPECT_EQ(oZPSDLayer(stack, 0).name(), "Layer");
}

// The whole file of a small document, byte for byte. The golden was checked
// with a PSD reader (names, order, visibility, opacity, keys, pixels).
TEST(PSDDocument, SmallDocumentMatchesItsGoldenBytes) {
  testsupport::TempDir folder;
  const auto path = folder / "small.psd";
  auto psd = oZPSD::PSDWithLayeredLayerStack(smallDocument());
  auto pixels = smallDocumentPixels();
  psd->setPixelSource(pixels);
  // Three of the four layers, because the adjustment layer gets no record. The hidden one does.
  ASSERT_EQ(psd->layers().size(), 3u);
  ASSERT_TRUE(psd->writeToURLUsePreviewLayers(path, false));
  // These are stack indices, not positions in layers(), so leaving out layer 1 gives a gap and not
  // 0, 1, 2.
  EXPECT_EQ(pixels->requestedLayers, (std::vector<int>{0, 2, 3})) << "the adjustment layer is left out";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary left";

  const Bytes bytes = readFile(path);
  // The header takes 26 bytes and the empty colour mode section is only its 4-byte length. The
  // image resources follow with their length at 30, so the layer section starts at 34 plus that
  // length.
  const uint32_t layerSection = 26 + 4 + 4 + be32(bytes, 26 + 4);
  const uint32_t layerInfoLength = be32(bytes, layerSection + 4);
  EXPECT_EQ(layerInfoLength % 2, 0u);
  // The 8 are the layer info's own length field and the 4-byte length of an empty global mask.
  EXPECT_EQ(be32(bytes, layerSection), layerInfoLength + 8) << "layer and mask section length";

  const auto golden = goldenPath("small-document.psd.hex");
  // With the variable set, the golden is rewritten from the bytes just made and then compared with
  // them, so such a run shows nothing about the bytes until the changed golden is looked at.
  if (std::getenv("VORANDEL_UPDATE_GOLDENS")) {
    std::ofstream(golden) << hexLines(bytes);
  }
  std::ifstream in(golden);
  ASSERT_TRUE(in) << golden;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(hexLines(bytes), expected.str());
}

// The main loop on a virtual clock for one test.
class VirtualMainLoop {
 public:
  VirtualMainLoop() { plat::RunLoop::resetMain(clock); }
  // Puts the steady clock back, or later tests would run on a main loop whose time stands still.
  ~VirtualMainLoop() { plat::RunLoop::resetMain(plat::Clock::steady()); }
  // Set up by its initializer before the constructor's body runs, which already hands it to the
  // loop.
  const std::shared_ptr<plat::VirtualClock> clock = std::make_shared<plat::VirtualClock>();
};

struct SteppedOutcome {
  // Keeps every completion, so a second call shows as a second entry instead of replacing the
  // first.
  std::vector<bool> results;
  std::vector<double> progress;
};

SteppedOutcome writeStepped(const std::shared_ptr<KPLayerStack>& stack,
                            const std::shared_ptr<CpuPixels>& pixels, const std::filesystem::path& file) {
  auto psd = oZPSD::PSDWithLayeredLayerStack(stack);
  psd->setPixelSource(pixels);
  // Both callbacks hold a reference to this local, so the loop has to be emptied before the
  // function returns.
  SteppedOutcome outcome;
  oZPSDSteppedWrite::start(
      psd, file, false, [&outcome](double fraction) { outcome.progress.push_back(fraction); },
      [&outcome](bool written) { outcome.results.push_back(written); });
  plat::RunLoop::main().runUntil([&outcome] { return !outcome.results.empty(); }, 30);
  // Nothing more may follow the completion.
  plat::RunLoop::main().runPending();
  return outcome;
}

// The stepped write makes the same bytes. A quick write takes one turn of
// the loop; a slow one (0.3 s a layer) hands the loop a turn after each
// layer, and shows progress once it has taken half a second: after the
// second of three layers (2 of 4 steps) and the third.
TEST(PSDSteppedWrite, WritesTheSameFileAndTurnsTheLoopDuringASlowWrite) {
  VirtualMainLoop loop;
  testsupport::TempDir folder;
  auto whole = oZPSD::PSDWithLayeredLayerStack(smallDocument());
  whole->setPixelSource(smallDocumentPixels());
  ASSERT_TRUE(whole->writeToURLUsePreviewLayers(folder / "whole.psd", false));

  for (const double secondsALayer : {0.0, 0.3}) {
    SCOPED_TRACE(secondsALayer);
    auto pixels = smallDocumentPixels();
    std::vector<std::string> order;
    // A copy of the original function: the replacement below would call itself if it went through
    // pixels->layer.
    const auto drawLayer = pixels->layer;
    pixels->layer = [&](int index, plat::Size size) {
      // Time moves only by this call, which makes the slow write exact and independent of the
      // machine.
      if (secondsALayer > 0) loop.clock->advance(secondsALayer);
      order.push_back("layer " + std::to_string(index));
      // The posted block marks a turn of the loop. It lands right after its layer only if the
      // write lets the loop run before the next one.
      plat::RunLoop::main().perform([&order] { order.push_back("posted"); });
      return drawLayer(index, size);
    };
    // Both rounds write the same path, so the second has to replace the file the first left.
    const SteppedOutcome outcome = writeStepped(smallDocument(), pixels, folder / "stepped.psd");
    EXPECT_EQ(outcome.results, std::vector<bool>{true});
    EXPECT_EQ(readFile(folder / "stepped.psd"), readFile(folder / "whole.psd"));
    if (secondsALayer == 0) {
      EXPECT_EQ(order,
                (std::vector<std::string>{"layer 0", "layer 2", "layer 3", "posted", "posted", "posted"}));
      EXPECT_TRUE(outcome.progress.empty());
    } else {
      EXPECT_EQ(order,
                (std::vector<std::string>{"layer 0", "posted", "layer 2", "posted", "layer 3", "posted"}));
      // The clock stands at 0.3, 0.6 and 0.9 s after the three layers. The first is under half a
      // second, and the composite, the fourth step, reports nothing.
      EXPECT_EQ(outcome.progress, (std::vector<double>{0.5, 0.75}));
    }
  }
}

TEST(PSDSteppedWrite, AFailedStepEndsTheWriteOnceWithNoFile) {
  VirtualMainLoop loop;
  const struct {
    const char* what;
    std::function<void(CpuPixels&)> spoil;
  } cases[] = {
      {"a layer read-back fails",
       [](CpuPixels& pixels) {
         // Captured by value below, since this local is gone by the time the write asks for a
         // layer. Index 2 is the second layer read, so the failure comes after one has already
         // been handled.
         const auto drawLayer = pixels.layer;
         pixels.layer = [drawLayer](int index, plat::Size size) {
           return index == 2 ? nullptr : drawLayer(index, size);
         };
       }},
      {"the composite read-back fails", [](CpuPixels& pixels) { pixels.composite = [] { return nullptr; }; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir folder;
    auto pixels = smallDocumentPixels();
    c.spoil(*pixels);
    EXPECT_EQ(writeStepped(smallDocument(), pixels, folder / "out.psd").results, std::vector<bool>{false});
    // An empty folder rules out a leftover temporary as well as the named file.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  }
  testsupport::TempDir folder;
  const auto empty = std::make_shared<KPLayerStack>();
  EXPECT_EQ(writeStepped(empty, smallDocumentPixels(), folder / "none.psd").results, std::vector<bool>{false})
      << "a document that cannot begin still answers, later";
}

TEST(PSDDocument, FailuresLeaveNoFile) {
  const struct {
    const char* what;
    std::function<void(KPLayerStack&, CpuPixels&)> spoil;
  } cases[] = {
      {"no layers",
       [](KPLayerStack& stack, CpuPixels&) {
         while (stack.numberOfLayers()) stack.removeLayer(0);
       }},
      {"only adjustment layers",
       [](KPLayerStack& stack, CpuPixels&) {
         // Leaves a stack that has layers but none to write, which must fail just as the empty one
         // does.
         for (int i = 0; i < stack.numberOfLayers(); ++i)
           stack.layerAtIndex(i)->setAttributes(plat::Value::dictionary(
               {{KPLayer::kAdjustmentParamsKey, plat::Value::dictionary({{"objectType", 1}})}}));
       }},
      {"canvas too wide",
       [](KPLayerStack& stack, CpuPixels&) {
         // One more than the 30000 pixels a PSD side may have.
         stack.updateBaseSize({30001, 3});
       }},
      {"a layer read-back fails",
       [](KPLayerStack&, CpuPixels& pixels) {
         pixels.layer = [](int index, plat::Size size) {
           return index == 2 ? nullptr
                             : filled(int(size.width), int(size.height), [](int, int) { return Pixel{}; });
         };
       }},
      {"the composite read-back fails",
       [](KPLayerStack&, CpuPixels& pixels) { pixels.composite = [] { return nullptr; }; }},
  };
  for (const auto& c : cases) {
    testsupport::TempDir folder;
    auto stack = smallDocument();
    auto pixels = smallDocumentPixels();
    // Spoiling comes before the oZPSD is made, so building one from an empty stack is tested along
    // with the write.
    c.spoil(*stack, *pixels);
    oZPSD psd(stack);
    psd.setPixelSource(pixels);
    EXPECT_FALSE(psd.writeToURLUsePreviewLayers(folder / "out.psd", false)) << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << c.what;
  }
}

// Every row packs to at least one two-byte run per 128 pixels, so a channel
// of 30000 x 30000 takes at least 2 + 2 * 30000 + 30000 * 2 * 235 bytes and
// a layer with its record 56,640,118: 75 layers may fit the 32-bit layer
// info, 76 cannot in any packing.
TEST(PSDDocument, DocumentsNoPackingCanFitAreRefusedBeforeAnythingIsWritten) {
  // 30000 pixels need 235 two-byte runs a row. 75 layers come to 4,248,008,850 bytes, under the
  // 32-bit limit of 4,294,967,295, and 76 to 4,304,648,968, over it. The layer count is a signed
  // 16-bit field, so 32767 is the last that fits. NaN is a case of its own because every ordered
  // comparison with it is false.
  const struct {
    plat::Size size;
    std::size_t layers;
    const char* problem;  // empty: may be written
  } cases[] = {
      {{30000, 30000}, 1, ""},   {{30000, 30000}, 75, ""},  {{30000, 30000}, 76, "layer info"},
      {{1000, 1000}, 32767, ""}, {{1, 1}, 32768, "layers"}, {{std::nan(""), 5}, 1, "out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width << " x " << c.size.height << ", " << c.layers);
    const std::string problem = oZPSDLengthCheck::problemWithDocument(c.size, c.layers);
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      // Looks only for the telling words, so the rest of the message may be reworded.
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
  }

  testsupport::TempDir folder;
  auto stack = std::make_shared<KPLayerStack>();
  for (int i = 0; i < 76; ++i) addLayer(*stack, 1, oZBlendModeNormal);
  stack->updateBaseSize({30000, 30000});
  // Its functions stay unset on purpose: a request for pixels would throw here as well as being
  // listed.
  auto pixels = std::make_shared<CpuPixels>();
  oZPSD psd(stack);
  psd.setPixelSource(pixels);
  EXPECT_FALSE(psd.writeToURLUsePreviewLayers(folder / "out.psd", false));
  EXPECT_TRUE(pixels->requestedLayers.empty()) << "refused before any pixels were asked for";
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(PSDDocument, PreviewFitsTheLongerSideInto1024) {
  testsupport::TempDir folder;
  auto stack = smallDocument();
  // The longer side sets the scale, 1024 / 4000 = 0.256, which turns the height of 2000 into 512.
  stack->updateBaseSize({4000, 2000});
  auto pixels = smallDocumentPixels();
  std::vector<plat::Size> sizes;
  pixels->layer = [&sizes](int, plat::Size size) {
    sizes.push_back(size);
    return filled(int(size.width), int(size.height), [](int, int) { return Pixel{1, 2, 3, 4}; });
  };
  pixels->composite = [] { return filled(1024, 512, [](int, int) { return Pixel{1, 2, 3, 255}; }); };
  oZPSD psd(stack);
  psd.setPixelSource(pixels);
  ASSERT_TRUE(psd.writeToURLUsePreviewLayers(folder / "preview.psd", true));
  // One entry for each of the three written layers, all asked for at the reduced size.
  EXPECT_EQ(sizes, (std::vector<plat::Size>(3, plat::Size{1024, 512})));
  const Bytes bytes = readFile(folder / "preview.psd");
  // In the header the height at 14 comes before the width at 18.
  EXPECT_EQ(be32(bytes, 14), 512u);
  EXPECT_EQ(be32(bytes, 18), 1024u);
}

// Another program sees the file's colour profile (image resource 1039) as
// sRGB.
TEST(PSDDocument, ExiftoolSeesTheSRGBProfile) {
  // A missing tool skips the test rather than failing it.
  if (std::system("command -v exiftool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "exiftool is not installed (Debian: libimage-exiftool-perl)";
  testsupport::TempDir folder;
  oZPSD psd(smallDocument());
  psd.setPixelSource(smallDocumentPixels());
  ASSERT_TRUE(psd.writeToURLUsePreviewLayers(folder / "tagged.psd", false));
  std::string output;
  // The deleter closes the pipe even when an assertion leaves the test early. Error output is
  // merged in, so the failure message shows it.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(
      popen(("exiftool -a -G1 " + (folder / "tagged.psd").string() + " 2>&1").c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  // The character stays an int until it is compared, so a 0xFF byte is not taken for the end.
  for (int c = std::fgetc(pipe.get()); c != EOF; c = std::fgetc(pipe.get())) output += char(c);
  // The match includes the column spacing exiftool prints.
  EXPECT_NE(output.find("[ICC_Profile]   Profile Description             : sRGB"), std::string::npos)
      << output;
}
