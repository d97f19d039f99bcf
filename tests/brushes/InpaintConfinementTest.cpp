#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "InpaintFixture.h"
#include "brushes/KPInpaintPyramid.h"
#include "brushes/KPInpainter.h"
#include "brushes/KPNNF.h"
#include "brushes/KPNNFTiles.h"
#include "gpu/KPMTLLab2RGBFilter.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPPixelProjector.h"

namespace {

using inpainttest::makeCpuImage;
using inpainttest::pixelAt;
using inpainttest::Rgba;

std::vector<std::pair<int, int>> activeTiles(const KPNNFTiles& tiles) {
  std::vector<std::pair<int, int>> list;
  for (const auto& tile : tiles.list()) list.emplace_back(tile.x, tile.y);
  return list;
}

TEST(NNFTilesTest, MarksTheTilesThatMeetTheBorderOrAHoleClippedToTheLevel) {
  using Tiles = std::vector<std::pair<int, int>>;
  // A 20 x 20 level has 3 x 3 tiles, the last ones partial.
  KPNNFTiles border({20, 20});
  border.markBorder(2);
  EXPECT_EQ(activeTiles(border), (Tiles{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
  EXPECT_FALSE(border.isPixelActive(10, 10));
  EXPECT_TRUE(KPNNFTiles::all({20, 20}).isPixelActive(10, 10));

  // A 4 x 4 marker with one hole pixel (red below 128) at (1, 1).
  const oZImage marker = makeCpuImage(4, 4, [](int x, int y) -> Rgba {
    return {uint8_t(x == 1 && y == 1 ? 127 : 128), 0, 0, 255};
  });
  struct Case {
    plat::Size level;
    int scale;
    int reach;
    Tiles tiles;
  };
  const std::vector<Case> cases{
      // Pixel (1, 1) grown by 2 stays in the first tile.
      {{32, 32}, 1, 2, {{0, 0}}},
      // Four times finer: pixels 4..7 grown by 2 marker pixels (8) and 2.
      {{16, 16}, 4, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      // Eight times finer: pixels 8..15 grown by 16 + 1, clipped to the 24 x 24 level.
      {{24, 24}, 8, 1, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
      // A level far larger than the reach: pixels 8..15 grown by 17 meet tiles 0..4.
      {{80, 80},
       8,
       1,
       [] {
         Tiles tiles;
         for (int y = 0; y <= 4; ++y)
           for (int x = 0; x <= 4; ++x) tiles.emplace_back(x, y);
         return tiles;
       }()},
  };
  for (const auto& c : cases) {
    KPNNFTiles tiles(c.level);
    tiles.markHoleOf(marker, c.scale, c.reach);
    EXPECT_EQ(activeTiles(tiles), c.tiles) << "scale " << c.scale;
  }
}

// Smooth light, soft discs, fine texture and noise, from fixed values.
oZImage photo(int width, int height) {
  cv::Mat rgb(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double texture = 12.0 * std::sin(x * 0.21) * std::cos(y * 0.17);
      rgb.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uint8_t>(90 + 100.0 * x / width + texture),
                                          cv::saturate_cast<uint8_t>(120 + 60.0 * y / height - texture),
                                          cv::saturate_cast<uint8_t>(160 - 80.0 * x * y / width / height));
    }
  for (int i = 0; i < 8; ++i)
    cv::circle(rgb, {width * (i * 37 % 100) / 100, height * (i * 61 % 100) / 100}, width / 10,
               cv::Scalar(40 + i * 15, 200 - i * 10, 90 + i * 7), cv::FILLED, cv::LINE_AA);
  cv::GaussianBlur(rgb, rgb, cv::Size(0, 0), 1.5);
  cv::Mat noise(height, width, CV_8UC3);
  cv::RNG random(11);
  random.fill(noise, cv::RNG::UNIFORM, 0, 9);
  rgb += noise;
  return makeCpuImage(width, height, [&](int x, int y) -> Rgba {
    const auto pixel = rgb.at<cv::Vec3b>(y, x);
    return {pixel[0], pixel[1], pixel[2], 255};
  });
}

// Holes of several sizes and shapes, in the middle, at an edge, in a corner
// and several at once, on a 640 x 480 picture.
struct HoleCase {
  std::string name;
  std::vector<std::function<void(cv::Mat&)>> holes;
};

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

std::vector<HoleCase> holeCases() {
  const auto disc = [](int x, int y, int radius) {
    return [=](cv::Mat& hole) { cv::circle(hole, {x, y}, radius, cv::Scalar(255), cv::FILLED); };
  };
  const auto box = [](int x, int y, int width, int height) {
    return [=](cv::Mat& hole) {
      cv::rectangle(hole, cv::Rect(x, y, width, height), cv::Scalar(255), cv::FILLED);
    };
  };
  return {
      {"one pixel", {box(300, 200, 1, 1)}},
      {"small disc", {disc(320, 240, 12)}},
      {"120-pixel disc", {disc(320, 240, 60)}},
      {"wide strip", {box(220, 230, 200, 24)}},
      {"widened square", {box(180, 100, 270, 270)}},
      {"at the left edge", {disc(10, 240, 40)}},
      {"in a corner", {disc(kPictureWidth - 1, 0, 50)}},
      {"three at once", {disc(260, 200, 15), disc(380, 260, 25), box(300, 330, 40, 8)}},
  };
}

class InpaintConfinementTest : public inpainttest::InpaintGpuTest {
 protected:
  static std::shared_ptr<KPMetalImage> emptyTarget(plat::Size size) {
    return KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  }

  // The picture with the case's holes marked (alpha 0 over magenta).
  static std::shared_ptr<KPMetalImage> markedPicture(const HoleCase& c) {
    static const oZImage picture = photo(kPictureWidth, kPictureHeight);
    cv::Mat hole(kPictureHeight, kPictureWidth, CV_8UC1, cv::Scalar(0));
    for (const auto& draw : c.holes) draw(hole);
    return upload(makeCpuImage(kPictureWidth, kPictureHeight, [&](int x, int y) {
      return hole.at<uint8_t>(y, x) ? Rgba{255, 0, 255, 0} : pixelAt(picture, x, y);
    }));
  }

  static int differingPixels(const std::shared_ptr<KPMetalImage>& a, const std::shared_ptr<KPMetalImage>& b) {
    const auto first = download(a);
    const auto second = download(b);
    if (!first || !second || first->size() != second->size()) return -1;
    int differing = 0;
    for (int y = 0; y < first->height(); ++y)
      for (int x = 0; x < first->width(); ++x) differing += pixelAt(*first, x, y) != pixelAt(*second, x, y);
    return differing;
  }

  // The refinement as it ran before its field kernels were confined: every
  // level's field over its whole destination, every search pass measuring
  // every match again and searching every entry. Answers the finest field.
  static std::shared_ptr<KPNNF> refineOverWholeLevels(const KPInpaintPyramid& pyramid) {
    const int32_t patch = pyramid.patchSize();
    std::shared_ptr<KPNNF> field;
    for (int64_t level = 0; level < pyramid.numberOfLevels(); ++level) {
      const auto source = pyramid.sourceAtLevel(level);
      const auto destination = pyramid.destinationAtLevel(level);
      const auto marker = pyramid.weightsAtLevel(level);
      if (level == 0) {
        field = KPInpainter::coarsestField(pyramid);
      } else {
        field = field->cloneAndScaleUp2xWithSourceDestinationWithMarker(source, destination, marker);
        if (!field) return nullptr;
      }
      for (int cycle = 0; cycle < KPInpainter::cyclesForLevel(level); ++cycle) {
        if (level == 0 && cycle == 0) destination->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 1, 8);
        if (level == 0 || cycle > 0) {
          for (int pass = 5; pass >= 1; --pass) {
            if (level < KPInpainter::coarseLevelsForPatch(patch)) {
              field->imagesChanged();
              field->runIterationInRangeForwardWithMarker({0.3, 0.09}, pass % 2 == 1, marker);
              field->imagesChanged();
              if (patch >= 6) field->downsampleWithMarkerSampleSize(marker, 3);
              field->imagesChanged();
              field->probeNeighboursWithMarker(marker);
            }
            field->imagesChanged();
            field->probeNeighboursWithMarker(marker);
          }
        }
        if (level > 0) field->inpaintNormalizedImageWithMarker(destination, marker);
        destination->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 1, 8);
      }
    }
    return field;
  }

  // The write-back as it ran before it was confined: the whole finest level
  // turned back to RGB.
  static void writeBackWholeLevel(const KPInpaintPyramid& pyramid,
                                  const std::shared_ptr<KPMetalImage>& target) {
    auto finest = pyramid.destinationAtLevel(pyramid.numberOfLevels() - 1);
    KPMTLLab2RGBFilter(KPMetalContext::defaultContext()).filterImageOnTarget(finest, finest);
    if (pyramid.scale() != 1.0f) finest = KPInpainter::scaleImageScale(finest, 1.0f / pyramid.scale());
    KPPixelProjector(14).projectImageOnTargetInsideRect(finest, target, pyramid.cropRect());
  }

  // The whole run with that refinement and write-back. Answers the mean patch distance of
  // the finest level's hole pixels to their matches, measured on the filled
  // destination.
  static double inpaintOverWholeLevels(const std::shared_ptr<KPMetalImage>& image,
                                       const std::shared_ptr<KPMetalImage>& target) {
    KPInpainter inpainter;
    target->copyImage(image);
    float ratio = 0.0f;
    const plat::Rect mark = inpainter.getInpaintRectMarkerAreaRatio(target, ratio);
    EXPECT_EQ(KPInpainter::resultCodeForRatio(ratio), KPInpainter::kDone);
    if (KPInpainter::shouldWidenMark(mark)) inpainter.expandMarkedArea(target);
    const auto pyramid =
        inpainter.constructPyramidMarkAspect(target, float(mark.size.width) / float(mark.size.height));
    if (pyramid->numberOfLevels() == 0) return -1.0;
    const auto field = refineOverWholeLevels(*pyramid);
    if (!field) return -1.0;
    writeBackWholeLevel(*pyramid, target);
    const auto marker = pyramid->weightsAtLevel(pyramid->numberOfLevels() - 1);
    field->updateDistancesWithMarker(marker);
    const auto entries = field->entries();
    const auto holes = download(marker);
    double sum = 0.0;
    size_t count = 0;
    for (int y = 0; y < holes->height(); ++y)
      for (int x = 0; x < holes->width(); ++x) {
        if (pixelAt(*holes, x, y)[0] >= 128) continue;
        sum += entries[size_t(y) * size_t(holes->width()) + size_t(x)].distance;
        ++count;
      }
    return count > 0 ? sum / double(count) : 0.0;
  }
};

// The confined run gives the whole run's bytes, and each run the same bytes
// as the last, at whatever number of GPU threads. One inpainter runs every
// case in turn, as it would for a user's fills, each run before the whole
// one, so that what it keeps from the last run (levels, images, and the field
// buffers with what their last field left outside its tiles) comes from a
// hole of another size or place; a fresh one runs each case again.
TEST_F(InpaintConfinementTest, ConfinedRunGivesTheWholeRunsBytes) {
  KPInpainter inpainter;
  for (const auto& c : holeCases()) {
    SCOPED_TRACE(c.name);
    const auto image = markedPicture(c);
    const auto confined = emptyTarget(image->size());
    ASSERT_EQ(inpainter.inpaintImageOnTarget(image, confined), KPInpainter::kDone);
    const auto whole = emptyTarget(image->size());
    // The fill's mean patch distance in the hole, kept in the test report
    // for comparing fills.
    RecordProperty("fill distance, " + c.name, std::to_string(inpaintOverWholeLevels(image, whole)));
    EXPECT_EQ(differingPixels(confined, whole), 0);
    const auto again = emptyTarget(image->size());
    ASSERT_EQ(KPInpainter().inpaintImageOnTarget(image, again), KPInpainter::kDone);
    EXPECT_EQ(differingPixels(again, confined), 0);
  }
}

// The finest levels' weights, copied only around the hole, read as a whole
// scaled copy of the level they come from wherever the field reads them (red
// and alpha), run after run on one inpainter's kept images.
TEST_F(InpaintConfinementTest, WeightsCopiedAroundTheHoleReadAsAWholeCopy) {
  KPInpainter inpainter;
  for (const auto& c : holeCases()) {
    SCOPED_TRACE(c.name);
    const auto target = emptyTarget({kPictureWidth, kPictureHeight});
    target->copyImage(markedPicture(c));
    float ratio = 0.0f;
    const plat::Rect mark = inpainter.getInpaintRectMarkerAreaRatio(target, ratio);
    if (KPInpainter::shouldWidenMark(mark)) inpainter.expandMarkedArea(target);
    const auto pyramid =
        inpainter.constructPyramidMarkAspect(target, float(mark.size.width) / float(mark.size.height));
    const int64_t levels = pyramid->numberOfLevels();
    for (int64_t level = 0; level < levels; ++level) {
      const int64_t from = KPInpaintPyramid::weightsSourceLevel(level, levels);
      if (from == level) continue;
      const auto weights = pyramid->weightsAtLevel(level);
      const auto whole = KPMetalImage::createWithSize(weights->size());
      whole->copyImage(pyramid->weightsAtLevel(from));
      const auto got = download(weights);
      const auto expected = download(whole);
      ASSERT_TRUE(got && expected);
      int differing = 0;
      for (int y = 0; y < got->height(); ++y)
        for (int x = 0; x < got->width(); ++x) {
          const Rgba a = pixelAt(*got, x, y);
          const Rgba b = pixelAt(*expected, x, y);
          differing += a[0] != b[0] || a[3] != b[3];
        }
      EXPECT_EQ(differing, 0) << "level " << level;
    }
  }
}

}  // namespace
