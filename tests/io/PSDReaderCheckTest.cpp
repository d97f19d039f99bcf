// A real stack written through the GPU and read by another program's PSD
// reader (psd-tools, from Debian's packages): what it sees must be the stack,
// and its own composite of the layers our merged image. Skipped where the
// reader is not installed.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>

#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPShadowParams.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "io/export/oZPSD.h"
#include "platform/foundation/Paths.h"
#include "support/EditorStateTest.h"
#include "support/GreyFilter.h"
#include "support/Placement.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::string outputOf(const std::string& command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return output;
  std::array<char, 65536> buffer{};
  while (std::fgets(buffer.data(), int(buffer.size()), pipe.get())) output += buffer.data();
  return output;
}

bool readerInstalled() {
  return std::system((std::string(kPython) + " -c 'import psd_tools' >/dev/null 2>&1").c_str()) == 0;
}

using Pixel = std::array<int, 4>;

// Distinct values per pixel and seed; alpha varies unless opaque.
Pixel picturePixel(int x, int y, int seed, bool opaque) {
  return {(x * 37 + y * 11 + seed * 50) % 256, (y * 29 + 7 + seed * 80) % 256, ((x ^ y) * 17 + seed) % 256,
          opaque ? 255 : 70 + (x * 13 + y * 7 + seed) % 180};
}

std::shared_ptr<KPLayer> pictureLayer(int width, int height, int seed, bool opaque, const oZBlendInfo& info) {
  oZImage pixels(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Pixel p = picturePixel(x, y, seed, opaque);
      std::copy(p.begin(), p.end(), pixels.getPixelY(x, y));
    }
  auto image = KPMetalImage::createWithImage(pixels);
  auto layer = KPLayer::initDummyWithImage(image, image);
  layer->setBlendInfo(info);
  return layer;
}

Pixel pixelOf(const nlohmann::json& pixels, int width, int x, int y) {
  const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
  return {pixels[at].get<int>(), pixels[at + 1].get<int>(), pixels[at + 2].get<int>(),
          pixels[at + 3].get<int>()};
}

// The stack written as a PSD file, as the reader sees it: discarded when the
// file was not written or could not be read.
nlohmann::json readerView(std::shared_ptr<KPLayerStack> stack) {
  testsupport::TempDir folder;
  const auto path = folder / "stack.psd";
  if (!oZPSD::PSDWithLayeredLayerStack(std::move(stack))->writeToURLUsePreviewLayers(path, false)) {
    ADD_FAILURE() << "the PSD file was not written";
    return nlohmann::json(nlohmann::json::value_t::discarded);
  }
  const char* root = std::getenv("VORANDEL_TEST_SOURCE_DIR");
  const std::string script = (std::filesystem::path(root ? root : ".") / "tests/io/psd_dump.py").string();
  const std::string output = outputOf(std::string(kPython) + " " + script + " " + path.string() + " 2>&1");
  const auto seen = nlohmann::json::parse(output, nullptr, false);
  if (seen.is_discarded()) ADD_FAILURE() << output;
  return seen;
}

class PSDReaderCheck : public EditorStateTest {
 protected:
  void TearDown() override {
    KPActiveFilter::setMaker(nullptr);
    EditorStateTest::TearDown();
  }
};

}  // namespace

TEST_F(PSDReaderCheck, AReaderSeesTheStackAsItIs) {
  if (!readerInstalled()) GTEST_SKIP() << "psd-tools is not installed";
  constexpr int kWidth = 8;
  constexpr int kHeight = 6;
  using testsupport::placed;
  auto stack = std::make_shared<KPLayerStack>();
  // Bottom: the whole canvas, partly transparent, so the merged image is too.
  stack->addLayer(pictureLayer(kWidth, kHeight, 0, false, placed(1, 1, 0, 0, 1, oZBlendModeNormal)));
  auto hidden = pictureLayer(kWidth, kHeight, 1, true, placed(1, 1, 0, 0, 0.8f, oZBlendModeMultiply));
  hidden->setHidden(true);
  stack->addLayer(hidden);
  // A 4 x 3 picture over canvas pixels (6..9, 3..5): its right half is cut
  // off at the canvas edge.
  stack->addLayer(pictureLayer(4, 3, 2, false, placed(0.5, 0.5, -0.25, 0, 0.5f, oZBlendModePlusLighter)));
  stack->updateBaseSize({kWidth, kHeight});

  const auto seen = readerView(stack);
  ASSERT_FALSE(seen.is_discarded());

  EXPECT_EQ(seen["size"], nlohmann::json({kWidth, kHeight}));
  ASSERT_EQ(seen["layers"].size(), 3u);
  const struct {
    const char* name;
    bool visible;
    int opacity;
    const char* blend;
  } records[] = {
      {"Layer0", true, 255, "norm"}, {"Layer1", false, 204, "mul "}, {"Layer2", true, 128, "lddg"}};
  for (size_t i = 0; i < 3; ++i) {
    const auto& layer = seen["layers"][i];
    EXPECT_EQ(layer["name"], records[i].name);
    EXPECT_EQ(layer["visible"], records[i].visible) << records[i].name;
    EXPECT_EQ(layer["opacity"], records[i].opacity) << records[i].name;
    EXPECT_EQ(layer["blend"], records[i].blend) << records[i].name;
    ASSERT_EQ(layer["bbox"], nlohmann::json({0, 0, kWidth, kHeight})) << records[i].name;
  }

  // Layer pixels: the pictures as placed, straight; transparent white where
  // nothing covers the canvas.
  const auto expectedLayerPixel = [](size_t layer, int x, int y) -> Pixel {
    if (layer < 2) return picturePixel(x, y, int(layer), layer == 1);
    if (x >= 6 && y >= 3) return picturePixel(x - 6, y - 3, 2, false);
    return {255, 255, 255, 0};
  };
  for (size_t i = 0; i < 3; ++i)
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        EXPECT_EQ(pixelOf(seen["layers"][i]["pixels"], kWidth, x, y), expectedLayerPixel(i, x, y))
            << "layer " << i << " at " << x << ", " << y;

  // The merged image is the stack's flattened composite with its transparency.
  const auto flat = stack->getFlattenImage()->getPixelRepresentation();
  ASSERT_TRUE(flat);
  EXPECT_EQ(seen["mergedMode"], "RGBA");
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* want = flat->getPixelY(x, y);
      const Pixel got = pixelOf(seen["merged"], kWidth, x, y);
      EXPECT_EQ(got[3], want[3]) << x << ", " << y;
      // Matting over white and back loses about 255 / alpha / 2.
      const int tolerance = 1 + 128 / std::max<int>(want[3], 1);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[size_t(c)], want[c], tolerance) << x << ", " << y << " c" << c;
    }
}

// A turned card casting a shadow, and the current layer under the live grey
// filter, over an opaque picture: the reader's composite of the layers is
// what the editor shows.
TEST_F(PSDReaderCheck, AReaderCompositesTurnedFilteredAndShadowedLayersAsShown) {
  if (!readerInstalled()) GTEST_SKIP() << "psd-tools is not installed";
  // The editor's state shows saved filters live; its filters are grey here.
  oZAppData::getAppData()->setEnableActiveFilter(true);
  testsupport::GreyFilter::install();
  constexpr int kWidth = 64;
  constexpr int kHeight = 48;
  using testsupport::placed;
  auto stack = std::make_shared<KPLayerStack>();
  stack->addLayer(pictureLayer(kWidth, kHeight, 0, true, placed(1, 1, 0, 0)));
  oZBlendInfo turned = placed(0.5, 0.3, 0.2, 0.45, 0.9f);
  turned.angle = float(20 * std::numbers::pi / 180);
  auto shadowed = pictureLayer(24, 12, 1, true, turned);
  auto shadow = std::make_shared<KPShadowParams>();
  shadow->setRed(40);
  shadow->setGreen(0);
  shadow->setBlue(120);
  shadow->setAlpha(180);
  shadow->setBlurRadius(3);
  // Cast down and to the right of the card.
  shadow->setPointTLX(-0.6f);
  shadow->setPointTLY(-0.2f);
  shadow->setPointTRX(1.4f);
  shadow->setPointTRY(-0.2f);
  shadow->setPointBLX(-0.6f);
  shadow->setPointBLY(1.8f);
  shadow->setPointBRX(1.4f);
  shadow->setPointBRY(1.8f);
  shadowed->setShadowParams(shadow);
  stack->addLayer(shadowed);
  stack->addLayer(pictureLayer(20, 16, 2, false, placed(0.5, 0.5, 0.05, 0.1, 0.85f)));
  stack->setCurrentLayerIndex(2);
  stack->updateBaseSize({kWidth, kHeight});

  const auto seen = readerView(stack);
  ASSERT_FALSE(seen.is_discarded());

  // The shadow lies directly below its caster, at the shadow's opacity.
  ASSERT_EQ(seen["layers"].size(), 4u);
  const struct {
    const char* name;
    int opacity;
  } records[] = {{"Layer0", 255}, {"Layer1 Shadow", 180}, {"Layer1", 230}, {"Layer2", 217}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(seen["layers"][i]["name"], records[i].name);
    EXPECT_EQ(seen["layers"][i]["opacity"], records[i].opacity) << records[i].name;
    EXPECT_EQ(seen["layers"][i]["blend"], "norm") << records[i].name;
  }

  int shadowPixels = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      shadowPixels += pixelOf(seen["layers"][1]["pixels"], kWidth, x, y)[3] > 128;
  EXPECT_GT(shadowPixels, 100);

  const auto flat = stack->getFlattenImage()->getPixelRepresentation();
  ASSERT_TRUE(flat);
  int largest = 0;
  std::string where;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* want = flat->getPixelY(x, y);
      const Pixel got = pixelOf(seen["recomposited"], kWidth, x, y);
      for (size_t c = 0; c < 4; ++c)
        if (std::abs(got[c] - want[c]) > largest) {
          largest = std::abs(got[c] - want[c]);
          where = std::to_string(x) + ", " + std::to_string(y) + " c" + std::to_string(c) + ": " +
                  std::to_string(got[c]) + " for " + std::to_string(want[c]);
        }
    }
  EXPECT_LE(largest, 2) << where;
}
