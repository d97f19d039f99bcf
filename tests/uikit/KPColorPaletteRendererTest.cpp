/*
 * Checks the palette renderer by reading its pixels back and comparing them with a second
 * computation on the CPU. The tests that draw start from an image of flat grey 77, so a render
 * that did nothing leaves that grey to be found. referencePixel() gives the wanted colour of one
 * pixel, and worstDifference() folds a whole image into one number. The fixture stops a test early
 * when there is no GPU device, while the last test builds its own context from nullptr.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/oZColorFunctions.h"
#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "support/TempDir.h"
#include "uikit/KPColorPaletteRenderer.h"

using plat::graphics::Color;

namespace {

// The picker's colours as the shader must make them, at pixel centres.
oZRGBAColor referencePixel(const Color& reference, int mode, int x, int y, int width, int height) {
  // The reference is rounded to bytes before the HSL conversion, so that rounding is part of the
  // expected value: 0.85 * 255 is 216.75 and has to become a whole number first.
  oZRGBAColor bytes;
  oZRGBAFromColor(bytes, reference);
  oZHSLColor base;
  oZRGBToHSL(bytes, base);
  const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
  const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
  // The index is the mode number and the fields are hue, saturation, lightness. Modes 0 to 2 sweep
  // one component along x. Modes 3 and 4 sweep hue along x and lower saturation or lightness as y
  // grows. Mode 5 sweeps lightness along x and raises saturation with y.
  const oZHSLColor modes[] = {
      {u, base.s, base.l}, {base.h, u, base.l}, {base.h, base.s, u},
      {u, 1 - v, base.l},  {u, base.s, 1 - v},  {base.h, v, u},
  };
  oZRGBAColor result;
  // Alpha starts at 255 and the reference's own alpha is not carried over, which is why a
  // reference with alpha 0.5 still expects opaque pixels.
  oZSetRGBA(result, 0, 0, 0, 255);
  oZHSLToRGB(modes[mode], result);
  return result;
}

class KPColorPaletteRendererTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so the tests may use the default context
  // without checking it again.
  void SetUp() override {
    plat::Paths::setDataDirectory(dataDir_.path());
    ASSERT_TRUE(KPMetalContext::defaultContext()->device()) << "no headless GPU device";
  }
  void TearDown() override { plat::Paths::setDataDirectory({}); }

  static std::shared_ptr<KPMetalImage> grey(int width, int height, uint8_t level) {
    oZImage cpu(width, height);
    oZRGBAColor color;
    cpu.fillWithColor(oZSetRGBA(color, level, level, level, 255));
    return KPMetalImage::createWithImage(cpu);
  }

  static oZRGBAColor at(const std::vector<uint8_t>& pixels, int width, int x, int y) {
    // Rows are tightly packed with four bytes a pixel: at width 64, pixel (32, 1) starts at (64 +
    // 32) * 4 = 384. Indices are not range-checked.
    const size_t offset = (static_cast<size_t>(y) * width + x) * 4;
    oZRGBAColor color;
    return oZSetRGBA(color, pixels[offset], pixels[offset + 1], pixels[offset + 2], pixels[offset + 3]);
  }

  // Largest difference to the reference over the whole image.
  static int worstDifference(const std::vector<uint8_t>& pixels, const Color& reference, int mode, int width,
                             int height) {
    int worst = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const auto want = referencePixel(reference, mode, x, y, width, height);
        const auto got = at(pixels, width, x, y);
        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(want.color[c]) - int(got.color[c])));
      }
    }
    return worst;
  }

  testsupport::TempDir dataDir_;
};

}  // namespace

TEST_F(KPColorPaletteRendererTest, EveryModeMatchesTheCpuColourConversion) {
  KPColorPaletteRenderer renderer;
  ASSERT_TRUE(renderer.hasPipeline());
  const std::vector<Color> references{{0.2, 0.6, 0.4, 1}, {1, 0, 0, 1}, {0, 0, 0, 1}, {0.9, 0.85, 0.3, 0.5}};
  // The sides differ, so a mix-up of width and height changes the result instead of cancelling
  // out.
  constexpr int kWidth = 37, kHeight = 19;
  for (const auto& reference : references) {
    for (int mode = 0; mode < KPColorPaletteRenderer::kModeCount; ++mode) {
      const auto image = grey(kWidth, kHeight, 77);
      renderer.render(image, reference, mode);
      EXPECT_LE(worstDifference(image->texture()->readAll(), reference, mode, kWidth, kHeight), 1)
          << "mode " << mode << ", reference " << reference.red << " " << reference.green << " "
          << reference.blue;
    }
  }
}

TEST_F(KPColorPaletteRendererTest, PickerCasesShowTheirRampsInEveryRow) {
  KPColorPaletteRenderer renderer;
  constexpr int kWidth = 64;
  const auto field = grey(kWidth, 9, 77);
  // Lightness stays at the reference's 0 in mode 3, so hue and saturation have no effect and the
  // whole field must be black.
  renderer.render(field, Color::black(), 3);
  const auto fieldPixels = field->texture()->readAll();
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < kWidth; ++x)
      ASSERT_EQ(at(fieldPixels, kWidth, x, y).color, (std::array<uint8_t, 4>{0, 0, 0, 255}));
  }

  const auto strip = grey(kWidth, 2, 77);
  renderer.render(strip, Color{1, 0, 0, 1}, 2);
  const auto stripPixels = strip->texture()->readAll();
  EXPECT_LE(at(stripPixels, kWidth, 0, 0).color[0], 5);
  // For pure red, lightness u gives a green of 2u - 1 once u passes one half. At x = 32, u is 32.5
  // / 64, so green is 0.0156 * 255, about 4; at x = 63 it is 0.984 * 255, about 251.
  EXPECT_EQ(at(stripPixels, kWidth, kWidth / 2, 0).color, (std::array<uint8_t, 4>{255, 4, 4, 255}));
  EXPECT_EQ(at(stripPixels, kWidth, kWidth - 1, 0).color, (std::array<uint8_t, 4>{255, 251, 251, 255}));
  for (int x = 0; x < kWidth; ++x)
    EXPECT_EQ(at(stripPixels, kWidth, x, 1), at(stripPixels, kWidth, x, 0)) << x;
}

TEST_F(KPColorPaletteRendererTest, AnUnknownModeIsReportedAndDrawsNothing) {
  KPColorPaletteRenderer renderer;
  const auto image = grey(8, 8, 77);
  std::vector<std::string> lines;
  plat::setLogSink([&](plat::LogLevel, std::string_view line) { lines.emplace_back(line); });
  // Valid modes are 0 to 5, so 6 is the first one past the end.
  renderer.render(image, Color{1, 0, 0, 1}, 6);
  // The sink holds a reference to the local vector, so it is removed before that vector goes away.
  plat::setLogSink({});
  EXPECT_EQ(image->texture()->readAll(), grey(8, 8, 77)->texture()->readAll());
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(KPColorPaletteRendererTest, WithoutCommandBuffersRendersReturnAndGiveTheirSlotBack) {
  std::vector<std::string> lines;
  plat::setLogSink([&](plat::LogLevel, std::string_view line) { lines.emplace_back(line); });
  auto renderer = std::make_shared<KPColorPaletteRenderer>(std::make_shared<KPMetalContext>(nullptr));
  plat::setLogSink({});
  EXPECT_FALSE(renderer->hasPipeline());
  EXPECT_FALSE(lines.empty()) << "a renderer that cannot draw says so";

  // A slot kept by the first render would hold the second one forever.
  // Detached, so that a hang fails the test instead of blocking it.
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  // The thread shares ownership of the renderer and the promise, so both outlive the test body if
  // a render hangs.
  std::thread([renderer, done] {
    for (int i = 0; i < 3; ++i) renderer->render(nullptr, Color::black(), 2);
    done->set_value();
  }).detach();
  ASSERT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}
