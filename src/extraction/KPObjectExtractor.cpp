/*
 * Decides for each pixel whether it belongs to the contoured object by comparing its geodesic
 * distances to foreground and background seeds. extractObjectFromInsideContourOutput() keeps the
 * inputs in members, computes colour features, draws and marks the stroke, and then
 * runAutoMasking() runs the stages. Each stage reads what earlier ones left in the members, so
 * their order is fixed. The image's alpha is read during normalization and overwritten at the end,
 * so a second run on the same image starts from the first run's mask.
 */
#include "extraction/KPObjectExtractor.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "extraction/oZGeodesicDistanceCalc.h"
#include "extraction/oZLoopMarker.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Path.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

KPObjectExtractor::KPObjectExtractor(std::optional<uint32_t> seed) : seed_(seed) {}
KPObjectExtractor::~KPObjectExtractor() = default;

// The limits are exclusive: 7 is already green and 16 already red. The extractor's own width of 10
// gives green.
plat::graphics::Color KPObjectExtractor::getColorForStrokeSize(double strokeSize) {
  if (strokeSize < 7) return {0, 0, 1, 1};
  if (strokeSize < 16) return {0, 1, 0, 1};
  return {1, 0, 0, 1};
}

bool KPObjectExtractor::extractObjectFromInsideContourOutput(const std::shared_ptr<oZImage>& image,
                                                             const std::vector<plat::Point>& contour,
                                                             oZImage8Bit& output) {
  // updateMaskFromDistances() writes one output byte per image pixel with no check of its own, so
  // the sizes must agree here.
  if (!image || image->isEmpty() || output.width() != image->width() || output.height() != image->height()) {
    plat::logError("KPObjectExtractor: an output of {}x{} for an image of {}x{}", output.width(),
                   output.height(), image ? image->width() : 0, image ? image->height() : 0);
    return false;
  }
  mPixels = image;
  contour_ = contour;
  // Borrowed from the caller for this call only; it is cleared below so that no pointer to the
  // output outlives the call. The image, by contrast, stays shared for saveStrokeImage().
  mask_ = &output;
  initInput();
  createImageFromStrokes();
  // Must come between drawing the stroke and runAutoMasking(), which takes the seeds from the
  // marked image.
  oZLoopMarker().markLoop(mStrokeImage);
  runAutoMasking();
  mask_ = nullptr;
  return true;
}

// Six features per pixel: the colours scaled to 0..0.5 and the channel differences shifted from
// -1..1 to 0..1. Pure red (255, 0, 0) becomes 0.5, 0, 0, 1, 0.5, 0. Any grey has 0.5 in the last
// three, so a change of brightness alone moves only the first three.
void KPObjectExtractor::initInput() {
  const size_t count = size_t(mPixels->width()) * size_t(mPixels->height());
  mPixelData.resize(count * 6);
  const uint8_t* pixel = mPixels->pixelArray();
  for (size_t i = 0; i < count; ++i, pixel += 4) {
    const double r = pixel[0];
    const double g = pixel[1];
    const double b = pixel[2];
    float* out = &mPixelData[i * 6];
    out[0] = float(r / 255 * 0.5);
    out[1] = float(g / 255 * 0.5);
    out[2] = float(b / 255 * 0.5);
    out[3] = float(((r - g) / 255 + 1) * 0.5);
    out[4] = float(((g - b) / 255 + 1) * 0.5);
    out[5] = float(((b - r) / 255 + 1) * 0.5);
  }
}

void KPObjectExtractor::drawStrokeOnContext(plat::graphics::GraphicsContext& context,
                                            const plat::Size& bounds, bool onBitmap) const {
  // front() below needs at least one point; an empty contour leaves the context untouched.
  if (contour_.empty()) return;
  const auto place = [&](const plat::Point& p) {
    if (!onBitmap) return p;
    return plat::Point{std::clamp(p.x, 0.0, bounds.width), std::clamp(p.y, 0.0, bounds.height)};
  };
  plat::graphics::Path path;
  path.moveTo(place(contour_.front()));
  for (size_t i = 1; i < contour_.size(); ++i) path.lineTo(place(contour_[i]));
  context.setLineCap(plat::graphics::LineCap::Round);
  context.setLineJoin(plat::graphics::LineJoin::Round);
  context.setLineWidth(kStrokeSize);
  context.setStrokeColor(onBitmap ? getColorForStrokeSize(kStrokeSize).withAlpha(0.6)
                                  : plat::graphics::Color{1, 0, 0, 1});
  context.stroke(path);
}

void KPObjectExtractor::createImageFromStrokes() {
  const int width = mPixels->width();
  const int height = mPixels->height();
  auto bitmap = plat::graphics::BitmapContext::create(width, height);
  mStrokeImage = std::make_shared<oZImage>(width, height);
  if (!bitmap) {
    std::fill(mStrokeImage->pixelArray(), mStrokeImage->pixelArray() + size_t(width) * size_t(height) * 4, 0);
    return;
  }
  drawStrokeOnContext(*bitmap, {double(width), double(height)}, true);
  const auto data = bitmap->data();
  // Copied row by row because the bitmap's rows may be longer than width * 4 bytes, while the
  // stroke image is addressed without padding.
  for (int y = 0; y < height; ++y) {
    std::memcpy(mStrokeImage->pixelArray() + size_t(y) * size_t(width) * 4,
                data.data() + size_t(y) * size_t(bitmap->bytesPerRow()), size_t(width) * 4);
  }
  mStrokeImage->forceDirty();
}

void KPObjectExtractor::runAutoMasking() {
  const Clock::time_point start = Clock::now();
  plat::logDebug("Preparing");
  prepareMatter();
  Clock::time_point stage = Clock::now();
  computeRegionalLikelyhood();
  normalizeLikelyhood();
  plat::logDebug("Computing & normalizing likelyhood map");
  plat::logDebug("T = {:f}", secondsSince(stage));
  stage = Clock::now();
  computeDistances();
  plat::logDebug("Computing distances");
  plat::logDebug("T = {:f}", secondsSince(stage));
  stage = Clock::now();
  plat::logDebug("Running matter");
  plat::logDebug("T = {:f}", secondsSince(stage));
  updateMaskFromDistances();
  plat::logDebug("Done");
  plat::logDebug("Total = {:f}", secondsSince(start));
}

void KPObjectExtractor::prepareMatter() {
  const plat::Size size = mPixels->size();
  mBGMask.initWithSizeAndValue(size, 0);
  mBGMask.copyFromChannel(*mStrokeImage, 1);
  mFGMask.initWithSizeAndValue(size, 0);
  mFGMask.copyFromChannel(*mStrokeImage, 2);
  // Created once and kept for later extractions, so seed_ is used only at the first one.
  if (!mFigTree) mFigTree = std::make_unique<oZFigTreeKDE1DCircle>(seed_);
  const size_t count = size_t(mPixels->width()) * size_t(mPixels->height());
  // The zeros matter: normalizeLikelyhood() takes 0 in both maps as a pixel that no sampling
  // circle has reached.
  mFGLikelyhood.assign(count, 0.0f);
  mBGLikelyhood.assign(count, 0.0f);
  mFGDistances.resize(count);
  mBGDistances.resize(count);
}

// Samples at contour points at least about 72 pixels (80 * 0.9) from the last one sampled. The
// far-off start value lets the first point through. With points at x = 0, 50 and 100 on one line,
// 0 and 100 are sampled and 50 is skipped. Nothing is interpolated, so widely spaced points leave
// gaps between the circles.
void KPObjectExtractor::computeRegionalLikelyhood() {
  plat::Point last{double(INT_MAX), double(INT_MAX)};
  const double spacing = double(kCircleRadius) * double(kCircleDistanceFactor);
  for (const plat::Point& p : contour_) {
    if (std::hypot(p.x - last.x, p.y - last.y) < spacing) continue;
    computeLikelyhoodAtRadius(p, kCircleRadius);
    last = p;
  }
}

void KPObjectExtractor::computeLikelyhoodAtRadius(const plat::Point& point, int radius) {
  const int x = static_cast<int>(point.x);
  const int y = static_cast<int>(point.y);
  mFigTree->computeLikelyhoodMaskLikelyhoodAtXYRadius(mPixelData, mFGMask, mFGLikelyhood, x, y, radius);
  mFigTree->computeLikelyhoodMaskLikelyhoodAtXYRadius(mPixelData, mBGMask, mBGLikelyhood, x, y, radius);
}

// Weighs the two likelihoods with the image's alpha as prior and scales them to a sum of 1. For f
// = 0.6, b = 0.2 and alpha 128 the weighted parts are about 0.301 and 0.100, giving about 0.75 and
// 0.25.
void KPObjectExtractor::normalizeLikelyhood() {
  const size_t count = mFGLikelyhood.size();
  const uint8_t* seeds = mStrokeImage->pixelArray();
  const uint8_t* pixels = mPixels->pixelArray();
  for (size_t i = 0; i < count; ++i) {
    float f = mFGLikelyhood[i];
    float b = mBGLikelyhood[i];
    const uint8_t r = seeds[i * 4];
    const uint8_t g = seeds[i * 4 + 1];
    const uint8_t blue = seeds[i * 4 + 2];
    // Outside every sampling circle the loop's sides decide: inside is
    // foreground, outside background; band and seed pixels are left at 0.
    const bool sideKnown = blue == (r == g ? 1 : 0) && !(r == 0 && g == 255 && blue == 0);
    // Seed colour (255, 0, 0) passes as foreground and (0, 0, 1) as background; (0, 0, 0) and (0,
    // 255, 0) fail the test.
    if (f == 0 && b == 0 && sideKnown) {
      f = r == 255 ? 1.0f : 0.0f;
      b = r == 255 ? 0.0f : 1.0f;
    }
    const float a = float(pixels[i * 4 + 3]) / 255.0f;
    const float s = f * a + (1 - a) * b;
    // Avoids a division by zero; the values then stay as they are. In an opaque pixel with f = 0
    // and b = 1 the sum is 0, so it remains fully background despite its alpha.
    if (s != 0) {
      f = f * a / s;
      b = (1 - a) * b / s;
    }
    mFGLikelyhood[i] = f;
    mBGLikelyhood[i] = b;
  }
}

// Each map grows from its own seeds over its own likelihoods, so both must be normalized before
// this.
void KPObjectExtractor::computeDistances() {
  const int width = mPixels->width();
  const int height = mPixels->height();
  const auto mask = [](const oZImage8Bit& m) {
    return std::span<const uint8_t>(m.pixelBuffer(), size_t(m.width()) * size_t(m.height()));
  };
  oZGeodesicDistanceCalc::GeodesicDistanceMap2(mask(mFGMask), mFGLikelyhood, width, height, mFGDistances);
  oZGeodesicDistanceCalc::GeodesicDistanceMap2(mask(mBGMask), mBGLikelyhood, width, height, mBGDistances);
}

void KPObjectExtractor::updateMaskFromDistances() {
  uint8_t* out = mask_->pixelBuffer();
  uint8_t* pixels = mPixels->pixelArray();
  for (size_t i = 0; i < mFGDistances.size(); ++i) {
    // A tie counts as background: distances 5 to the background and 3 to the foreground give 255,
    // 3 and 3 give 0.
    const uint8_t value = mBGDistances[i] > mFGDistances[i] ? 255 : 0;
    out[i] = value;
    pixels[i * 4 + 3] = value;
  }
  mPixels->forceAlphaDirty();
}

void KPObjectExtractor::buildTestImage() {
  mTestImage = std::make_unique<oZImage>(mPixels->width(), mPixels->height());
  mTestImage->copyImage(*mPixels);
  // Without a stroke image of the same size the test image stays a plain copy, since the loop
  // below indexes both alike.
  if (!mStrokeImage || mStrokeImage->width() != mPixels->width() ||
      mStrokeImage->height() != mPixels->height()) {
    return;
  }
  const size_t count = size_t(mPixels->width()) * size_t(mPixels->height());
  const uint8_t* seeds = mStrokeImage->pixelArray();
  uint8_t* out = mTestImage->pixelArray();
  for (size_t i = 0; i < count; ++i) {
    // The first non-zero channel in the order red, green, blue decides, however small its value. A
    // seed of (0, 0, 1) turns (200, 100, 60) into (100, 50, 60).
    for (int c = 0; c < 3; ++c) {
      if (seeds[i * 4 + size_t(c)] == 0) continue;
      // The marked channel keeps its colour, the other two are halved.
      for (int k = 0; k < 3; ++k) {
        if (k != c) out[i * 4 + size_t(k)] /= 2;
      }
      break;
    }
  }
  mTestImage->forceDirty();
}

void KPObjectExtractor::saveStrokeImage() {
  if (!mPixels) {
    plat::logError("KPObjectExtractor: saveStrokeImage before any extraction");
    return;
  }
  buildTestImage();
  // Wraps the test image's bytes without copying them. OpenCV's encoder expects blue first, hence
  // the conversion into a second matrix.
  const cv::Mat rgba(mTestImage->height(), mTestImage->width(), CV_8UC4, mTestImage->pixelArray());
  cv::Mat bgra;
  cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);
  std::vector<uint8_t> png;
  if (!cv::imencode(".png", bgra, png)) {
    plat::logError("KPObjectExtractor: the stroke image could not be encoded");
    return;
  }
  // The handler captures nothing, so it does not depend on this extractor still existing when it
  // is called.
  oZUtility::saveImageDataFormatWithMetadataAlbumNameCompletionHandler(
      std::move(png), oZUtility::kSaveFormatPNG, plat::Value(), std::nullopt,
      [](bool success, const std::string& error) {
        if (success) {
          plat::logInfo("Saved");
        } else {
          plat::logWarning("KPObjectExtractor: the stroke image was not saved: {}", error);
        }
      });
}
