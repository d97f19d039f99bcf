/*
 * Checks how platform images of any orientation and scale become working images or upright
 * platform images. Most tests draw a picture of four coloured quadrants, import it and compare the
 * result with the platform's own upright version at the quadrant centres, away from blended edges.
 * Further tests pin the size limits, premultiplied alpha, and cropping by a rectangle given in
 * displayed coordinates.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/oZImage.h"

namespace {

using plat::graphics::Image;
using plat::graphics::Orientation;
using plat::graphics::Rgba8;

// The eight orientations in EXIF order, 1 to 8. The last four turn the picture by a quarter, so
// displayed width and height are the stored ones exchanged.
constexpr std::array<Orientation, 8> kOrientations = {
    Orientation::Up,           Orientation::UpMirrored, Orientation::Down,          Orientation::DownMirrored,
    Orientation::LeftMirrored, Orientation::Right,      Orientation::RightMirrored, Orientation::Left};

// Ordered by row, then column, to match the index computed when the picture is drawn.
constexpr std::array<Rgba8, 4> kQuadrants = {Rgba8{255, 0, 0, 255}, Rgba8{0, 255, 0, 255},
                                             Rgba8{0, 0, 255, 255}, Rgba8{255, 255, 0, 255}};

// Stored pixels in four opaque quadrants: top-left red, top-right green,
// bottom-left blue, bottom-right yellow.
Image quadrantImage(int width, int height, Orientation orientation) {
  Image image(width, height, 1, orientation);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The lower half adds 2 and the right half adds 1: in an 80 x 40 picture, pixel (50, 10)
      // gives index 1, green.
      image.setPixelAt(x, y, kQuadrants[static_cast<size_t>((y >= height / 2) * 2 + (x >= width / 2))]);
    }
  }
  return image;
}

// Reads four bytes through the returned pointer, so the image must not be empty.
std::array<uint8_t, 4> pixelAt(const oZImage& image, int x, int y) {
  const uint8_t* p = image.getPixelY(x, y);
  return {p[0], p[1], p[2], p[3]};
}

std::array<uint8_t, 4> bytes(Rgba8 c) {
  return {c.r, c.g, c.b, c.a};
}

// The centres of the four quadrants of a w x h frame.
std::array<std::pair<int, int>, 4> quadrantCentres(int w, int h) {
  return {{{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}}};
}

TEST(ImageImport, DecodesEveryOrientationUprightWithoutSeams) {
  // A scale that leaves the drawing a fraction of a pixel short of the buffer.
  constexpr float kFactor = 0.77f;
  for (Orientation orientation : kOrientations) {
    const Image stored = quadrantImage(80, 40, orientation);
    const Image upright = stored.uprightImage();
    // 80 x 40 times 0.77 is 61.6 x 30.8, while the buffer is 62 x 31.
    const auto decoded = oZImage::createWithImageWithScale(stored, kFactor);
    const int name = static_cast<int>(orientation);
    const bool portrait = upright.pixelHeight() > upright.pixelWidth();
    ASSERT_EQ(decoded->getWidth(), portrait ? 31 : 62) << name;
    ASSERT_EQ(decoded->getHeight(), portrait ? 62 : 31) << name;
    // The flag is on although the picture is fully opaque, so after this import it does not prove
    // that a transparent pixel exists.
    EXPECT_TRUE(decoded->hasAlpha()) << name;
    for (const auto& [x, y] : quadrantCentres(decoded->getWidth(), decoded->getHeight())) {
      // Maps the decoded position back to the upright picture: for width 62, x = 46 gives 46 x 80
      // / 62 = 59, in the right half as expected.
      const int ux = x * upright.pixelWidth() / decoded->getWidth();
      const int uy = y * upright.pixelHeight() / decoded->getHeight();
      EXPECT_EQ(pixelAt(*decoded, x, y), bytes(upright.pixelAt(ux, uy))) << name << " at " << x << "," << y;
    }
    // A drawing that ended at 61.6 would cover the last column only in part and leave its alpha
    // below 255; the corners reveal such a seam on any side.
    const int right = decoded->getWidth() - 1;
    const int bottom = decoded->getHeight() - 1;
    for (const auto& [x, y] : {std::pair{0, 0}, {right, 0}, {0, bottom}, {right, bottom}}) {
      EXPECT_EQ(decoded->getAlphaY(x, y), 255) << name << " corner " << x << "," << y;
    }
  }
}

TEST(ImageImport, DecodingLimitsTheLongerDisplayedSide) {
  // Stored 4000 x 3000 but displayed 3000 x 4000, so the limit of 1024 applies to the height and
  // the width becomes 3000 x 1024 / 4000 = 768.
  const auto portrait = oZImage::createWithImage(Image(4000, 3000, 1, Orientation::Right));
  EXPECT_EQ(portrait->getWidth(), 768);
  EXPECT_EQ(portrait->getHeight(), 1024);
  const auto small = oZImage::createWithImage(Image(300, 200));
  EXPECT_EQ(small->getWidth(), 300) << "never enlarged";
  const auto limited = oZImage::createWithImageWithMaxResolution(Image(1000, 250), 100);
  EXPECT_EQ(limited->getWidth(), 100);
  EXPECT_EQ(limited->getHeight(), 25);
  // A source without pixels or a negative scale gives an empty image object, not a null pointer,
  // so callers can dereference the result.
  EXPECT_TRUE(oZImage::createWithImageWithScale(Image(), 1)->isEmpty());
  EXPECT_TRUE(oZImage::createWithImageWithScale(Image(10, 10), -1)->isEmpty());
}

TEST(ImageImport, AnUprightPictureAtItsOwnSizeIsTakenPixelForPixelAsTheDrawingWouldTakeIt) {
  // Includes both ends and the middle, where rounding errors in premultiplication are easiest to
  // see.
  constexpr std::array<uint8_t, 6> kAlphas = {0, 1, 127, 128, 254, 255};
  // Landscape and portrait (whose width is worked out through the ratio).
  for (const auto& [width, height] : {std::pair{320, 200}, std::pair{200, 320}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    // Stored pixels with every alpha step; the mirrored copy shows the same
    // picture, but only after the drawing turns it upright.
    Image upright(width, height, 1, Orientation::Up);
    Image mirrored(width, height, 1, Orientation::UpMirrored);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The casts wrap above 255 on purpose of the pattern: x reaches 319 in the wide picture,
        // and just the low byte is kept.
        const Rgba8 pixel{uint8_t(x), uint8_t(y), uint8_t(x * 7 + y * 3),
                          kAlphas[size_t(x + y) % kAlphas.size()]};
        upright.setPixelAt(x, y, pixel);
        // Storing column x at width - 1 - x cancels the mirroring on display, so both images must
        // import to identical bytes.
        mirrored.setPixelAt(width - 1 - x, y, pixel);
      }
    }
    // The limit exceeds both sides, so neither picture is scaled.
    const auto taken = oZImage::createWithImageWithMaxResolution(upright, 4096);
    const auto drawn = oZImage::createWithImageWithMaxResolution(mirrored, 4096);
    ASSERT_EQ(taken->getWidth(), width);
    ASSERT_EQ(taken->getHeight(), height);
    ASSERT_EQ(drawn->getWidth(), width);
    ASSERT_EQ(drawn->getHeight(), height);
    EXPECT_EQ(taken->hasAlpha(), drawn->hasAlpha());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Rgba8 stored = upright.pixelAt(x, y);
        const auto premultiplied = [&stored](uint8_t channel) {
          // Colours are expected premultiplied and rounded: at (200, 1) alpha is 128, so red 200
          // becomes 100 (from 100.39) and blue 123 becomes 62 (from 61.74).
          return uint8_t(std::lround(channel * stored.a / 255.0));
        };
        const std::array<uint8_t, 4> expected = {premultiplied(stored.r), premultiplied(stored.g),
                                                 premultiplied(stored.b), stored.a};
        // ASSERT stops at the first wrong pixel; EXPECT could print tens of thousands of failures
        // for one fault.
        ASSERT_EQ(pixelAt(*taken, x, y), expected) << x << "," << y;
        ASSERT_EQ(pixelAt(*drawn, x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST(ImageImport, RedrawsUprightWithinLimits) {
  // The maximum is a ceiling, not a target: a 3000 x 2000 picture stays as it is under 4096.
  const auto kept = oZImage::scaleAndRotateImageToMaxSize(Image(3000, 2000), 4096);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->pixelWidth(), 3000);
  EXPECT_EQ(kept->pixelHeight(), 2000);
  // The minimum applies to the longer side: 1000 grows to 2048 and 500 follows to 1024. The 3000 x
  // 100 picture below already meets it, although its short side is far smaller.
  const auto enlarged = oZImage::scaleAndRotateImageToMinSize(Image(1000, 500), 2048);
  ASSERT_TRUE(enlarged);
  EXPECT_EQ(enlarged->pixelWidth(), 2048);
  EXPECT_EQ(enlarged->pixelHeight(), 1024);
  const auto notShrunk = oZImage::scaleAndRotateImageToMinSize(Image(3000, 100), 2048);
  EXPECT_EQ(notShrunk->pixelWidth(), 3000);
  const auto shrunk = oZImage::scaleAndRotateImageToMaxSize(Image(500, 1000), 300);
  EXPECT_EQ(shrunk->pixelWidth(), 150);
  EXPECT_EQ(shrunk->pixelHeight(), 300);

  for (Orientation orientation : kOrientations) {
    const Image stored = quadrantImage(60, 30, orientation);
    const Image upright = stored.uprightImage();
    // The limit lies far above 60 x 30, so the redraw turns the picture without scaling and the
    // colours can be compared at equal coordinates.
    const auto redrawn = oZImage::scaleAndRotateImageToMaxSize(stored, 1000);
    const int name = static_cast<int>(orientation);
    ASSERT_TRUE(redrawn) << name;
    // The turn is now in the pixels themselves; keeping the old orientation would turn the picture
    // twice on display.
    EXPECT_EQ(redrawn->orientation(), Orientation::Up) << name;
    ASSERT_EQ(redrawn->pixelWidth(), upright.pixelWidth()) << name;
    ASSERT_EQ(redrawn->pixelHeight(), upright.pixelHeight()) << name;
    for (const auto& [x, y] : quadrantCentres(upright.pixelWidth(), upright.pixelHeight())) {
      EXPECT_EQ(redrawn->pixelAt(x, y), upright.pixelAt(x, y)) << name << " at " << x << "," << y;
    }
  }
}

TEST(ImageImport, CropsTheStoredPixelsByTheDisplayedRectangle) {
  const Image stored = quadrantImage(400, 300, Orientation::Right);
  // Displayed, the top-left quarter of a "right" image is the stored bottom-left quarter.
  const auto quarter =
      oZImage::getCroppedImageFromOrientationWithCropRect(stored, Orientation::Right, {0, 0, 0.5, 0.5});
  ASSERT_TRUE(quarter);
  EXPECT_EQ(quarter->pixelWidth(), 200);
  EXPECT_EQ(quarter->pixelHeight(), 150);
  EXPECT_EQ(quarter->orientation(), Orientation::Right);
  // The crop covers stored columns 0 to 199 and rows 150 to 299, so its first pixel is stored (0,
  // 150) and its last (199, 299).
  EXPECT_EQ(quarter->pixelAt(0, 0), stored.pixelAt(0, 150));
  EXPECT_EQ(quarter->pixelAt(199, 149), stored.pixelAt(199, 299));
  // The crop keeps its orientation tag and starts at the displayed origin, so both upright
  // versions agree at the same position.
  EXPECT_EQ(quarter->uprightImage().pixelAt(50, 50), stored.uprightImage().pixelAt(50, 50));

  // A scale of 2 must not halve the result: cropping counts pixels, and the returned image has
  // scale 1.
  const auto whole = oZImage::getCroppedImageFromOrientationWithCropRect(stored.withScale(2),
                                                                         Orientation::Down, {0, 0, 1, 1});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->pixelWidth(), 400);
  EXPECT_EQ(whole->scale(), 1);
  EXPECT_EQ(whole->orientation(), Orientation::Down);

  // A rectangle wholly outside the picture gives no image at all, so callers must test the result.
  EXPECT_FALSE(
      oZImage::getCroppedImageFromOrientationWithCropRect(stored, Orientation::Up, {2, 2, 0.5, 0.5}));
}

}  // namespace
