/*
 * Runs KPInpainter on small images built pixel by pixel, uploaded, passed through one of its steps
 * and downloaded again for comparison. Alpha carries the mark throughout: 255 is a known pixel,
 * and 0 is one to fill. The whole fill is checked first at its limits, then the crop, the widening
 * and the pre-fill are each called alone. The last test fills a hole in a generated brick wall,
 * where the true pixels are known, and compares the error with that of OpenCV's Telea method.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <cmath>
#include <random>

#include "InpaintFixture.h"
#include "brushes/KPInpainter.h"

namespace {

using inpainttest::makeCpuImage;
using inpainttest::pixelAt;
using inpainttest::Rgba;

class InpainterTest : public inpainttest::InpaintGpuTest {
 protected:
  static std::shared_ptr<KPMetalImage> emptyTarget(plat::Size size) {
    return KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  }
  // The ASSERT macros return from this helper only, so the calling test goes on after a mismatch.
  // Sizes are compared first because the loops index both images by the size of the first.
  static void expectSameBytes(const oZImage& actual, const oZImage& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (int y = 0; y < actual.height(); ++y)
      for (int x = 0; x < actual.width(); ++x)
        ASSERT_EQ(pixelAt(actual, x, y), pixelAt(expected, x, y)) << x << "," << y;
  }
};

// Red depends on x alone and green on y alone, so on an 8 x 8 image no two pixels are equal and a
// shifted or flipped copy shows. The largest red there is 7 * 7 = 49; from x = 37 it would wrap
// (259).
Rgba gradientPixel(int x, int y) {
  return {uint8_t(x * 7), uint8_t(y * 5), uint8_t((x + y) * 3), 255};
}

TEST_F(InpainterTest, NothingOrTooMuchMarkedLeavesAnUnchangedCopy) {
  struct Case {
    const char* name;
    int marked;
    int32_t code;
  };
  // 8 x 8 pixels: 33 marked is one more than half.
  for (const Case& c : {Case{"nothing marked", 0, 1}, Case{"more than half", 33, 2}}) {
    SCOPED_TRACE(c.name);
    const oZImage pixels = makeCpuImage(8, 8, [&](int x, int y) {
      Rgba pixel = gradientPixel(x, y);
      // Marks run in row order, so 33 covers rows 0 to 3 and the first pixel of row 4. Their
      // alphas go from 0 to 140: partly transparent pixels count as marked too. If alpha 0 alone
      // counted, there would be 5 marks and the image would be filled.
      if (y * 8 + x < c.marked) pixel[3] = uint8_t(x * 20);
      return pixel;
    });
    const auto target = emptyTarget(pixels.size());
    KPInpainter inpainter;
    // A made-up box set beforehand lets the last check tell a value left alone from one reset to
    // empty.
    inpainter.setLastInpaintRect({1, 2, 3, 4});
    EXPECT_EQ(inpainter.inpaintImageOnTarget(upload(pixels), target), c.code);
    expectSameBytes(*download(target), pixels);
    EXPECT_EQ(inpainter.lastInpaintRect(), (plat::Rect{1, 2, 3, 4}));
  }
}

TEST_F(InpainterTest, ExactlyHalfMarkedIsFilled) {
  const oZImage pixels = makeCpuImage(8, 8, [](int x, int y) {
    Rgba pixel = gradientPixel(x, y);
    // Half of each row is marked, 32 of 64 pixels, which is still allowed. Magenta lies under the
    // mark so that a fill reading marked pixels gives itself away: red is 255 there and at most 3
    // * 7 = 21 in the known half.
    if (x >= 4) pixel = {255, 0, 255, 0};
    return pixel;
  });
  const auto target = emptyTarget(pixels.size());
  KPInpainter inpainter;
  EXPECT_EQ(inpainter.inpaintImageOnTarget(upload(pixels), target), 0);
  EXPECT_EQ(inpainter.lastInpaintRect(), (plat::Rect{4, 0, 4, 8}));
  const auto result = download(target);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (x < 4) {
        ASSERT_EQ(pixelAt(*result, x, y), pixelAt(pixels, x, y)) << x << "," << y;
      } else {
        // Filled from the known half, whose colours stay well away from magenta.
        ASSERT_EQ(pixelAt(*result, x, y)[3], 0) << x << "," << y;
        ASSERT_LT(pixelAt(*result, x, y)[0], 120) << x << "," << y;
      }
    }
  }
}

TEST_F(InpainterTest, CropIsTheSquareAroundTheMarkAndRecordsItsBoundingBox) {
  struct Case {
    const char* name;
    int markX;
    int markY;
    plat::Size cropSize;
    plat::Rect cropRect;
  };
  // The crop reaches 190 pixels each way from the mark and is cut off at the image's edges. For
  // (250, 200) it starts at 60, 10 and is 380 square. For (2, 399) the left side stops at 0 and
  // the right at 192, while the top is 399 - 190 = 209 and the bottom stops at 400, leaving 192 x
  // 191. The rectangle is given as fractions of the image size.
  const std::vector<Case> cases{
      {"one pixel inside", 250, 200, {380, 380}, {60.0 / 500, 10.0 / 400, 380.0 / 500, 380.0 / 400}},
      {"one pixel in a corner", 2, 399, {192, 191}, {0, 209.0 / 400, 192.0 / 500, 191.0 / 400}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const oZImage pixels = makeCpuImage(500, 400, [&](int x, int y) {
      return Rgba{1, 2, 3, uint8_t(x == c.markX && y == c.markY ? 0 : 255)};
    });
    KPInpainter inpainter;
    plat::Rect cropRect;
    const auto crop = inpainter.cropInPaintImageCropRect(upload(pixels), cropRect);
    EXPECT_EQ(crop->size(), c.cropSize);
    EXPECT_EQ(cropRect, c.cropRect);
    // Unlike the crop rectangle, the recorded box is in pixels of the whole image.
    EXPECT_EQ(inpainter.lastInpaintRect(), (plat::Rect{double(c.markX), double(c.markY), 1, 1}));
    // The crop holds the mark at its place.
    const auto cropped = download(crop);
    // The fraction is rounded back to a pixel, as plain truncation could turn 59.999 into 59 and
    // miss the one marked pixel.
    const int x = c.markX - int(std::lround(cropRect.origin.x * 500));
    const int y = c.markY - int(std::lround(cropRect.origin.y * 400));
    EXPECT_EQ(pixelAt(*cropped, x, y)[3], 0);
  }
}

TEST_F(InpainterTest, WideningGrowsTheMarkAndSoftensItsEdge) {
  // 800 pixels: the 1600-pixel copy erodes one pixel of its own, half a
  // pixel here, and blurs the edge.
  const oZImage pixels = makeCpuImage(800, 800, [](int x, int y) {
    const bool marked = x >= 200 && x < 500 && y >= 200 && y < 500;
    return Rgba{9, 9, 9, uint8_t(marked ? 0 : 255)};
  });
  const auto image = upload(pixels);
  // The image is changed in place, so the same object is downloaded afterwards.
  KPInpainter().expandMarkedArea(image);
  const auto widened = download(image);
  EXPECT_EQ(pixelAt(*widened, 350, 350)[3], 0);
  // Columns 199 and row 500 are the first pixels outside the marked square, so the mark must have
  // reached them; the pixels at 150 and 560, 50 or more away, must stay fully known.
  EXPECT_LT(pixelAt(*widened, 199, 350)[3], 255);
  EXPECT_LT(pixelAt(*widened, 350, 500)[3], 255);
  EXPECT_EQ(pixelAt(*widened, 150, 350)[3], 255);
  EXPECT_EQ(pixelAt(*widened, 350, 560)[3], 255);
  EXPECT_EQ(pixelAt(*widened, 150, 350)[0], 9);
}

TEST_F(InpainterTest, PreFillIsRowWiseUnlessARowHasNoKnownPixel) {
  struct Case {
    const char* name;
    bool wholeRowMarked;
    bool horizontalAfter;
  };
  for (const Case& c :
       {Case{"every row known", false, true}, Case{"a row without known pixels", true, false}}) {
    SCOPED_TRACE(c.name);
    const oZImage pixels = makeCpuImage(64, 48, [&](int x, int y) {
      // Marking all of row 40 leaves it without a known pixel, while every column still has some,
      // so only the row-wise way is ruled out.
      const bool marked = (x >= 20 && x < 40 && y >= 10 && y < 30) || (c.wholeRowMarked && y == 40);
      return Rgba{uint8_t(x < 32 ? 40 : 200), 90, 90, uint8_t(marked ? 0 : 255)};
    });
    const auto crop = upload(pixels);
    // Starts as true so that the second case proves the flag is written.
    bool horizontal = true;
    KPInpainter().primitiveInpaintImageIsHorizontal(crop, horizontal);
    EXPECT_EQ(horizontal, c.horizontalAfter);
    const auto filled = download(crop);
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        // Alpha stays the mark, and known pixels keep their colour.
        ASSERT_EQ(pixelAt(*filled, x, y)[3], pixelAt(pixels, x, y)[3]) << x << "," << y;
        if (pixelAt(pixels, x, y)[3] == 255) {
          ASSERT_EQ(pixelAt(*filled, x, y), pixelAt(pixels, x, y));
        }
      }
    }
    // A row of the hole runs from the dark left to the light right.
    EXPECT_LT(pixelAt(*filled, 21, 20)[0], pixelAt(*filled, 38, 20)[0]);
  }
}

// Bricks of 80 x 40 pixels in alternate courses, 4-pixel mortar, a little
// colour per brick and mild noise, all from a fixed seed.
oZImage brickWall(int width, int height) {
  // The standard fixes the output of mt19937 for a seed, and a plain remainder avoids the
  // distributions, whose results differ between libraries. The noise, -6 to 6, is drawn before the
  // image is made, so the order in which pixels are asked for does not matter.
  std::mt19937 random(7);
  std::vector<int> noise(size_t(width * height));
  for (int& value : noise) value = int(random() % 13) - 6;
  return makeCpuImage(width, height, [&](int x, int y) -> Rgba {
    const int course = y / 40;
    // Odd courses are moved by half a brick. At x = 42, y = 50 the course is 1 and shifted is 82,
    // and 82 % 80 = 2 is below 4, so the pixel is mortar.
    const int shifted = x + (course % 2) * 40;
    const bool mortar = y % 40 < 4 || shifted % 80 < 4;
    const int brick = course * 31 + shifted / 80;
    // The tint, -10 to 10, depends on the brick's number alone, so a brick has one colour: number
    // 0 gives -10 and number 31 gives 10. With tint and noise added no channel leaves 0 to 255.
    const int tint = (brick * 7919) % 21 - 10;
    const int n = noise[size_t(y * width + x)];
    if (mortar) return {uint8_t(205 + n), uint8_t(200 + n), uint8_t(190 + n), 255};
    return {uint8_t(165 + tint + n), uint8_t(75 + tint / 2 + n), uint8_t(55 + n), 255};
  });
}

// Averages over the three channels of the hole's pixels only, so good pixels around it cannot hide
// a bad fill. An empty hole gives 0, the same as a perfect fill.
double meanAbsoluteErrorInHole(const cv::Mat& rgb, const oZImage& original, const cv::Mat& hole) {
  double sum = 0.0;
  int count = 0;
  for (int y = 0; y < rgb.rows; ++y) {
    for (int x = 0; x < rgb.cols; ++x) {
      if (!hole.at<uint8_t>(y, x)) continue;
      const auto pixel = rgb.at<cv::Vec3b>(y, x);
      const Rgba expected = pixelAt(original, x, y);
      for (int c = 0; c < 3; ++c) sum += std::abs(int(pixel[c]) - int(expected[size_t(c)]));
      count += 3;
    }
  }
  return count ? sum / count : 0.0;
}

cv::Mat rgbOf(const oZImage& image) {
  // The Mat only wraps the image's memory and takes rows to be width * 4 bytes with no padding.
  // The const_cast is needed for its constructor; the conversion below reads from it and writes to
  // a new Mat, which may outlive the image.
  const cv::Mat rgba(image.height(), image.width(), CV_8UC4, const_cast<uint8_t*>(image.pixelArray()));
  cv::Mat rgb;
  cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
  return rgb;
}

void writePng(const cv::Mat& rgb, const std::string& name) {
  cv::Mat bgr;
  cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
  cv::imwrite(inpainttest::screenshotPath(name).string(), bgr);
}

TEST_F(InpainterTest, FillsARoundHoleInBricksBetterThanTelea) {
  constexpr int kSide = 480;
  const oZImage original = brickWall(kSide, kSide);
  cv::Mat hole(kSide, kSide, CV_8UC1, cv::Scalar(0));
  cv::circle(hole, {kSide / 2, kSide / 2}, 60, cv::Scalar(255), cv::FILLED);
  const oZImage marked = makeCpuImage(kSide, kSide, [&](int x, int y) {
    Rgba pixel = pixelAt(original, x, y);
    if (hole.at<uint8_t>(y, x)) pixel = {255, 0, 255, 0};
    return pixel;
  });

  const auto target = emptyTarget(marked.size());
  KPInpainter inpainter;
  ASSERT_EQ(inpainter.inpaintImageOnTarget(upload(marked), target), 0);
  const auto filled = download(target);

  cv::Mat telea;
  // Telea gets the same marked picture and the same hole, so both methods start from the same
  // known pixels.
  cv::inpaint(rgbOf(marked), hole, telea, 3.0, cv::INPAINT_TELEA);
  writePng(rgbOf(original), "inpaint_bricks_original");
  writePng(rgbOf(marked), "inpaint_bricks_hole");
  writePng(rgbOf(*filled), "inpaint_bricks_patchmatch");
  writePng(telea, "inpaint_bricks_telea");

  const double ours = meanAbsoluteErrorInHole(rgbOf(*filled), original, hole);
  const double theirs = meanAbsoluteErrorInHole(telea, original, hole);
  EXPECT_LT(ours, theirs) << "patch-match " << ours << ", Telea " << theirs;

  // Nothing outside the mark's box changes, and the alpha is the mark.
  const plat::Rect box = inpainter.lastInpaintRect();
  // The circle of radius 60 around 240 runs from 180 to 300 with both ends included, hence 121.
  EXPECT_EQ(box, (plat::Rect{180, 180, 121, 121}));
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Checked before the box is skipped, so that alpha is compared inside it as well.
      ASSERT_EQ(pixelAt(*filled, x, y)[3], pixelAt(marked, x, y)[3]) << x << "," << y;
      if (box.contains({double(x), double(y)})) continue;
      ASSERT_EQ(pixelAt(*filled, x, y), pixelAt(marked, x, y)) << x << "," << y;
    }
  }
}

}  // namespace
