/*
 * Checks the RGBA working image by itself: clamped pixel access, whole-image operations, copying,
 * and the platform images it hands out. Pixel writes raise dirty flags, and those flags decide
 * whether a cached platform image may be reused or must be rebuilt. A separate flag tells whether
 * the image has alpha; several tests pin when it may be raised or cleared. The last tests cover
 * unscaled import and the conversion of crop rectangles.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/oZImage.h"

namespace {

using plat::graphics::Orientation;

oZRGBAColor rgba(int r, int g, int b, int a) {
  oZRGBAColor c;
  return oZSetRGBA(c, r, g, b, a);
}

std::array<uint8_t, 4> pixelAt(const oZImage& image, int x, int y) {
  const uint8_t* p = image.getPixelY(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// An image whose pixel (x, y) is (x, y, x + y, 200 + x).
oZImage gradientImage(int width, int height) {
  // The alpha formula limits the width to 56, where 200 + 55 reaches 255; a wider picture would
  // exceed a byte.
  oZImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixelAndAlphaXY(rgba(x, y, x + y, 200 + x), x, y);
  }
  return image;
}

TEST(Image, SizeRowTableAndClampedAccess) {
  const oZImage image = gradientImage(5, 3);
  EXPECT_EQ(image.getWidth(), 5);
  EXPECT_EQ(image.getHeight(), 3);
  EXPECT_EQ(image.size(), (plat::Size{5, 3}));
  EXPECT_EQ((std::vector<int32_t>(image.yIndexes(), image.yIndexes() + 3)), (std::vector<int32_t>{0, 5, 10}));
  EXPECT_EQ(pixelAt(image, 2, 1), (std::array<uint8_t, 4>{2, 1, 3, 202}));
  // Each coordinate is clamped on its own: (-7, 99) reads (0, 2) and (40, -1) reads (4, 0). The
  // alpha at (100, 100) below is that of (4, 2), 200 + 4 = 204.
  EXPECT_EQ(pixelAt(image, -7, 99), pixelAt(image, 0, 2));
  EXPECT_EQ(pixelAt(image, 40, -1), pixelAt(image, 4, 0));
  EXPECT_EQ(image.getAlphaY(100, 100), 204);
}

TEST(Image, InvalidSizesGiveTheEmptyImage) {
  // Refused sizes include a long strip of just 100000 pixels and a square of 400 million, so both
  // extreme shapes must end as an empty image.
  for (const auto& [w, h] :
       {std::pair{-1, 4}, std::pair{4, -1}, std::pair{100000, 1}, std::pair{20000, 20000}}) {
    oZImage image(w, h);
    EXPECT_TRUE(image.isEmpty()) << w << "x" << h;
    EXPECT_EQ(image.getPixelY(0, 0), nullptr);
    image.setPixelAndAlphaXY(rgba(1, 2, 3, 4), 0, 0);  // must not write anywhere
    EXPECT_EQ(image.getAlphaY(0, 0), 0);
  }
}

TEST(Image, PixelWritersSetTheirFlags) {
  oZImage image(2, 2);
  image.setAlpha(255);
  EXPECT_FALSE(image.hasAlpha());
  // Requesting both images clears both dirty flags; the asserts below make sure the next write is
  // what raises them.
  image.getUIImage();
  image.getAlphaBlendedUIImage();
  ASSERT_FALSE(image.isDirty());
  ASSERT_FALSE(image.isAlphaDirty());

  image.setPixelXY(rgba(9, 8, 7, 6), 1, 0);
  EXPECT_EQ(pixelAt(image, 1, 0), (std::array<uint8_t, 4>{9, 8, 7, 255}));  // alpha untouched
  EXPECT_TRUE(image.isDirty());
  // A colour write also makes the alpha-blended image stale, because that image contains the
  // colours too.
  EXPECT_TRUE(image.isAlphaDirty());

  image.setAlphaXY(255, 0, 0);
  EXPECT_FALSE(image.hasAlpha());
  image.setAlphaXY(10, 0, 0);
  EXPECT_TRUE(image.hasAlpha());
  image.setAlphaXY(255, 0, 0);
  // Clearing the flag would need a look at the other pixels, which a single write does not take.
  // The flag may therefore stay on for a fully opaque image until alpha is checked or set as a
  // whole.
  EXPECT_TRUE(image.hasAlpha()) << "a single opaque write never clears the flag";
}

TEST(Image, WholeImageOperations) {
  oZImage image(3, 2);
  image.fillWithColor(rgba(10, 20, 30, 40));
  EXPECT_EQ(pixelAt(image, 2, 1), (std::array<uint8_t, 4>{10, 20, 30, 40}));
  image.invertChannel(1);
  image.invertChannel(3);
  image.invertChannel(4);  // no such channel
  // Inversion is 255 minus the value: 20 becomes 235 and alpha 40 becomes 215, while red and blue
  // stay.
  EXPECT_EQ(pixelAt(image, 0, 0), (std::array<uint8_t, 4>{10, 235, 30, 215}));
  image.setAlpha(128);
  EXPECT_TRUE(image.hasAlpha());
  EXPECT_EQ(pixelAt(image, 1, 1), (std::array<uint8_t, 4>{10, 235, 30, 128}));
}

TEST(Image, PremultipliedToStraight) {
  oZImage image(4, 1);
  image.setPixelAndAlphaXY(rgba(64, 32, 0, 128), 0, 0);
  image.setPixelAndAlphaXY(rgba(5, 6, 7, 0), 1, 0);
  image.setPixelAndAlphaXY(rgba(5, 6, 7, 255), 2, 0);
  image.setPixelAndAlphaXY(rgba(200, 1, 1, 100), 3, 0);  // not premultiplied: colour above alpha
  // Each colour is multiplied by 255 / alpha, cut to a whole number and limited to 255: 64 x 255 /
  // 128 = 127.5 gives 127, and 200 x 255 / 100 = 510 gives 255. Alpha 0 has no quotient, so that
  // pixel keeps its colours.
  image.premultipliedToNonPremultiplied();
  EXPECT_EQ(pixelAt(image, 0, 0), (std::array<uint8_t, 4>{127, 63, 0, 128}));
  EXPECT_EQ(pixelAt(image, 1, 0), (std::array<uint8_t, 4>{5, 6, 7, 0}));
  EXPECT_EQ(pixelAt(image, 2, 0), (std::array<uint8_t, 4>{5, 6, 7, 255}));
  EXPECT_EQ(pixelAt(image, 3, 0), (std::array<uint8_t, 4>{255, 2, 2, 100}));
}

TEST(Image, CheckAlphaScansEveryPixel) {
  oZImage image(3, 3);
  image.setAlpha(255);
  // The one translucent pixel is the last, so a scan that stopped early would miss it.
  image.setAlphaXY(254, 2, 2);
  image.forceAlphaDirty();  // sets the flag; checkAlpha must find the pixel itself
  image.checkAlpha();
  EXPECT_TRUE(image.hasAlpha());
  image.setAlphaXY(255, 2, 2);
  // The write above left the flag on; this full scan is what clears it.
  image.checkAlpha();
  EXPECT_FALSE(image.hasAlpha());
}

TEST(Image, CopyAlphaSameSizeAndNearestNeighbour) {
  oZImage source(2, 2);
  source.setAlphaXY(10, 0, 0);
  source.setAlphaXY(20, 1, 0);
  source.setAlphaXY(30, 0, 1);
  source.setAlphaXY(40, 1, 1);

  oZImage big(4, 4);
  big.fillWithColor(rgba(1, 2, 3, 255));
  // Target coordinates are halved to find the source pixel: (3, 1) takes the alpha at (1, 0), 20.
  // Colours stay as they were.
  big.copyAlpha(source);
  const uint8_t expected[4][4] = {{10, 10, 20, 20}, {10, 10, 20, 20}, {30, 30, 40, 40}, {30, 30, 40, 40}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(pixelAt(big, x, y), (std::array<uint8_t, 4>{1, 2, 3, expected[y][x]})) << x << "," << y;
    }
  }
  EXPECT_TRUE(big.hasAlpha());

  oZImage same(2, 2);
  same.copyAlpha(source);
  EXPECT_EQ(same.getAlphaY(1, 1), 40);

  oZImage opaque(2, 2);
  opaque.setAlpha(255);
  // The target had the flag from the copy before, so this shows that it is also cleared, not just
  // raised.
  same.copyAlpha(opaque);
  EXPECT_FALSE(same.hasAlpha()) << "the flag follows the source";
}

TEST(Image, CopyImageAndDispose) {
  const oZImage source = gradientImage(4, 3);
  oZImage copy(4, 3);
  copy.copyImage(source);
  EXPECT_EQ(copy.getWidth(), 4);
  EXPECT_EQ(pixelAt(copy, 3, 2), pixelAt(source, 3, 2));
  // The target starts at 1 x 1, so the copy has to resize it and rebuild the row table for width
  // 4.
  oZImage resized(1, 1);
  resized.copyImage(source);
  EXPECT_EQ(resized.getHeight(), 3);
  EXPECT_EQ((std::vector<int32_t>(resized.yIndexes(), resized.yIndexes() + 3)),
            (std::vector<int32_t>{0, 4, 8}));
  EXPECT_TRUE(resized.isDirty());

  resized.dispose();
  EXPECT_TRUE(resized.isEmpty());
  EXPECT_EQ(resized.size(), (plat::Size{0, 0}));
}

TEST(Image, CachedImagesFollowTheDirtyFlags) {
  oZImage image = gradientImage(3, 2);
  image.getUIImage();  // the alpha image is reused only while neither flag is set
  const auto blended = image.getAlphaBlendedUIImage();
  ASSERT_TRUE(blended);
  // Compares pointers, not pixels: the same object must come back.
  EXPECT_EQ(image.getAlphaBlendedUIImage(), blended) << "unchanged pixels reuse the cached image";
  EXPECT_EQ(blended->pixelAt(1, 1), (plat::graphics::Rgba8{1, 1, 2, 201}));

  image.setPixelAndAlphaXY(rgba(50, 60, 70, 80), 1, 1);
  const auto changed = image.getAlphaBlendedUIImage();
  EXPECT_EQ(changed->pixelAt(1, 1), (plat::graphics::Rgba8{50, 60, 70, 80}));
  // A rebuild makes a new image instead of writing into the cached one, so holders of the old
  // pointer still see alpha 201.
  EXPECT_EQ(blended->pixelAt(1, 1), (plat::graphics::Rgba8{1, 1, 2, 201}))
      << "a handed-out image never changes";

  const auto opaque = image.getUIImage();
  // This image drops the stored alpha of 80 and shows each pixel as opaque, with its colour
  // unchanged.
  EXPECT_EQ(opaque->pixelAt(1, 1), (plat::graphics::Rgba8{50, 60, 70, 255}));
  EXPECT_EQ(image.getUIImage(), opaque);
}

TEST(Image, DirectTakesStoredPixelsAsTheyAre) {
  auto source = plat::graphics::Image::fromRGBA(2, 1, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}, 0, 2.0,
                                                Orientation::Right);
  ASSERT_TRUE(source);
  // Neither the scale of 2 nor the orientation has an effect: the result stays 2 x 1 as stored.
  // Colours are not premultiplied either, since 5 at alpha 8 would then become 0.
  const auto image = oZImage::createWithImageDirect(*source);
  EXPECT_EQ(image->getWidth(), 2);
  EXPECT_EQ(image->getHeight(), 1);
  EXPECT_EQ(pixelAt(*image, 1, 0), (std::array<uint8_t, 4>{5, 6, 7, 8}));
  EXPECT_TRUE(image->hasAlpha());
  EXPECT_TRUE(image->isDirty());
  // Both flags are raised so that the first image requested is built from these pixels.
  EXPECT_TRUE(image->isAlphaDirty());
}

TEST(Image, AbsoluteCropRectFollowsOrientation) {
  struct Case {
    Orientation orientation;
    plat::Rect crop;
    plat::Rect expected;
  };
  const plat::Size extent{400, 300};
  // The crop is given in fractions of the displayed picture, the result in stored pixels with y
  // counted from the bottom. For Up, x = 0.25 x 400 = 100, the height is 0.2 x 300 = 60, and y =
  // 300 - 30 - 60 = 210. Left and Right exchange the axes: for Left the width is 0.2 x 400 = 80
  // and x = 400 - 40 - 80 = 280. In the last case 200 x 201 becomes 200 x 200, while y = 300 - 201
  // = 99 still comes from the taller height.
  const Case cases[] = {
      {Orientation::Up, {0.25, 0.1, 0.5, 0.2}, {100, 210, 200, 60}},
      {Orientation::UpMirrored, {0.25, 0.1, 0.5, 0.2}, {100, 210, 200, 60}},
      {Orientation::Down, {0.25, 0.1, 0.5, 0.2}, {100, 30, 200, 60}},
      {Orientation::Left, {0.25, 0.1, 0.5, 0.2}, {280, 75, 80, 150}},
      {Orientation::Right, {0, 0, 0.5, 0.5}, {0, 0, 200, 150}},
      {Orientation::Right, {0.1, 0.2, 0.3, 0.4}, {80, 30, 160, 90}},
      // Sides within two pixels become the smaller one.
      {Orientation::Up, {0, 0, 0.5, 0.67}, {0, 99, 200, 200}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oZImage::getAbsoluteCropRectForForImageWithOrientation(c.crop, extent, c.orientation),
              c.expected)
        << static_cast<int>(c.orientation) << " " << c.crop.x() << "," << c.crop.y();
  }
}

}  // namespace
