/*
 * Checks the thumbnail a layer draws of its image: its size for the current device, its blending
 * over a checkerboard, and when it is redrawn. A striped test image supplies transparent, opaque
 * and half-covered areas, and the expected colours are worked out per pixel from the same stripe
 * function. The device profile is process-wide, so the fixture saves it and puts it back.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>

#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "document/KPIDManager.h"
#include "document/KPLayer.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/DeviceProfile.h"
#include "support/TempDir.h"

namespace {

using Rgba = std::array<int, 4>;

// Thirds: transparent, opaque red, half-covered blue.
Rgba thirdsPixel(int x, int width) {
  // Borders use integer division, so a width of 480 changes at 160 and 320 and a width of 120 at
  // 40 and 80. The stripes scale with the width, which lets one function describe both the image
  // and its thumbnail.
  if (x < width / 3) return {0, 0, 0, 0};
  if (x < 2 * width / 3) return {255, 0, 0, 255};
  return {0, 0, 255, 128};
}

oZImage thirds(int width, int height) {
  oZImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba p = thirdsPixel(x, width);
      uint8_t* out = image.getPixelY(x, y);
      for (int c = 0; c < 4; ++c) out[c] = uint8_t(p[c]);
    }
  return image;
}

class LayerThumbnailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Paths::setDataDirectory(folder_.path());
    oZCommon::setRedirectDir({});
    oZCommon::setSessionFolder("SESSION-T");
    std::filesystem::create_directories(oZCommon::getLibraryFolder(true));
    KPIDManager::getIDManager().reset();
    // Saved before the possible skip below, because GoogleTest runs TearDown even after a skipped
    // SetUp and would otherwise set a default profile.
    profile_ = plat::DeviceProfile::current();
    const auto context = KPMetalContext::defaultContext();
    if (!context || !context->device()) GTEST_SKIP() << "no headless GPU";
  }
  void TearDown() override {
    plat::DeviceProfile::setCurrent(profile_);
    KPIDManager::getIDManager().reset();
    oZCommon::setSessionFolder("");
    plat::Paths::setDataDirectory({});
  }

  testsupport::TempDir folder_;
  plat::DeviceProfile profile_;
};

}  // namespace

// The image fitted to the device's thumbnail side, pasted with straight alpha
// over a checkerboard of light (255) and dark (204) squares whose side is
// 1024 / 24 pixels of the thumbnail, counted from its top-left corner.
TEST_F(LayerThumbnailTest, ThumbnailIsTheImageOverTheCheckerboardAtTheDeviceSide) {
  struct Case {
    plat::DeviceProfile profile;
    int width, height;
  };
  const Case cases[] = {{plat::DeviceProfile::desktop(), 240, 120},
                        {{"iPhone10,3", plat::InterfaceIdiom::Phone, 375, 812, 3}, 120, 60}};
  for (const auto& c : cases) {
    // Must precede the creation of the layer, since the thumbnail is already drawn by the time
    // initWithPixels returns. The 480 x 240 image keeps its 2:1 shape on both devices.
    plat::DeviceProfile::setCurrent(c.profile);
    const auto layer = KPLayer::initWithPixels(thirds(480, 240));
    ASSERT_TRUE(layer);
    EXPECT_FALSE(layer->thumbnailNeedsUpdate());
    const auto thumbnail = layer->thumbnailImage();
    ASSERT_TRUE(thumbnail);
    ASSERT_EQ(thumbnail->width(), c.width);
    ASSERT_EQ(thumbnail->height(), c.height);

    const double square = 1024.0 / 24;
    int compared = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const double sx = std::fmod(x + 0.5, square);
        const double sy = std::fmod(y + 0.5, square);
        const int third = c.width / 3;
        // Scaling mixes neighbouring colours at the stripe borders, and square edges fall between
        // pixels, since a side is about 42.67. Pixels that close to an edge have no single
        // expected colour and are left out.
        const bool nearEdge = sx < 1 || sx > square - 1 || sy < 1 || sy > square - 1 ||
                              std::abs(x - third) < 2 || std::abs(x - 2 * third) < 2;
        if (nearEdge) continue;
        // Squares alternate by the parity of column plus row. Pixel (50, 10) has its centre at
        // 50.5, so it is in column 1 and row 0, which makes it dark.
        const bool light =
            (int(std::floor((x + 0.5) / square)) + int(std::floor((y + 0.5) / square))) % 2 == 0;
        const double grey = light ? 255 : 204;
        const Rgba image = thirdsPixel(x, c.width);
        const uint8_t* got = thumbnail->getPixelY(x, y);
        for (int channel = 0; channel < 3; ++channel) {
          // Straight alpha: half-covered blue over a dark square gives red 204 - 204 * 128 / 255,
          // about 101.6, and a transparent pixel leaves the grey unchanged. The tolerance of 2
          // allows for rounding.
          const double expected = grey + (image[channel] - grey) * image[3] / 255.0;
          ASSERT_NEAR(got[channel], expected, 2)
              << c.width << ": " << x << "," << y << " channel " << channel;
        }
        ASSERT_EQ(got[3], 255) << x << "," << y;
        ++compared;
      }
    }
    // Guards against a skip condition so wide that the loop checks hardly anything.
    EXPECT_GT(compared, c.width * c.height / 2);
  }
}

TEST_F(LayerThumbnailTest, ThumbnailShowsTheImageAndIsRedrawnWhereTheImageIsReplaced) {
  const auto layer = KPLayer::initWithPixels(thirds(30, 20));
  ASSERT_TRUE(layer && layer->thumbnailImage());
  // Small images are not enlarged; the working copy is not what is shown.
  EXPECT_EQ(layer->thumbnailImage()->width(), 30);
  oZImage green(30, 20);
  green.fillWithColor(oZRGBAColor{0, 255, 0, 255});
  layer->setEditedImage(KPMetalImage::createWithImage(green));
  layer->setThumbnailNeedsUpdate(true);
  layer->updateThumbnailImageAndWait(false);
  EXPECT_FALSE(layer->thumbnailNeedsUpdate());
  // Column 15 lies in the red stripe, 10 to 19. The green working copy would give 0 here.
  EXPECT_EQ(layer->thumbnailImage()->getPixelY(15, 10)[0], 255) << "red third of the image";

  // Reading the image alone redraws only when asked; a missing file leaves
  // the black placeholder, whose thumbnail is drawn at once.
  const auto before = layer->thumbnailImage();
  // The layer was never written to disk, so this read already finds no file. With false the old
  // thumbnail object stays, and only the full deserialize below replaces it.
  layer->deserializeLayerImageAndUpdate(false);
  EXPECT_EQ(layer->thumbnailImage(), before);
  layer->deserialize();
  ASSERT_NE(layer->thumbnailImage(), before);
  EXPECT_EQ(layer->thumbnailImage()->width(), layer->thumbnailSize());
  // Black proves that the placeholder was drawn: the bare checkerboard has a light square, 255, in
  // this corner.
  EXPECT_EQ(layer->thumbnailImage()->getPixelY(5, 5)[0], 0);

  const auto duplicate = KPLayer::initWithTexture(layer->image());
  ASSERT_TRUE(duplicate && duplicate->thumbnailImage());
  EXPECT_FALSE(duplicate->thumbnailNeedsUpdate());
}
