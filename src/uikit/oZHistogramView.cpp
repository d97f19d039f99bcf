/*
 * Turns an image into four 256-bin histograms and draws the chosen one as translucent bars under a
 * solid outline. A request scales the image on the GPU, reads the small copy back, counts it and
 * asks for a redraw; drawing then works from the stored bins alone. If the size is empty or the
 * read-back fails, the earlier bins stay in place although the new channel is already stored.
 */
#include "uikit/oZHistogramView.h"

#include <algorithm>
#include <cmath>

#include "core/oZColorFunctions.h"
#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"

using plat::graphics::Color;
using plat::graphics::GraphicsContext;
using plat::graphics::Path;

namespace {
// Indexed by channel, so the order has to match the bins that count() fills: luma, red, green,
// blue.
constexpr Color kChannelColors[4] = {{1, 1, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0.6, 1, 1}};
}

// Scales both sides by one factor: 4000 by 3000 gives 0.064 and so 256 by 192. Smaller images are
// enlarged, 100 by 50 becoming 256 by 128. The longer side must not be zero; the caller checks
// that.
plat::Size oZHistogramView::countedSize(plat::Size imageSize) {
  const float longer = float(std::max(imageSize.width, imageSize.height));
  const float factor = kCountedSide / longer;
  return {double(float(imageSize.width) * factor), double(float(imageSize.height) * factor)};
}

std::array<oZHistogramView::Bins, 4> oZHistogramView::count(const oZImage& pixels) {
  std::array<Bins, 4> bins{};
  const uint8_t* p = pixels.pixelArray();
  const size_t total = size_t(pixels.width()) * size_t(pixels.height());
  // Steps four bytes per pixel without any row padding. Each pixel adds one to each of the four
  // histograms, so each sums to width times height.
  for (size_t i = 0; i < total; ++i, p += 4) {
    oZRGBAColor colour;
    colour.color = {p[0], p[1], p[2], p[3]};
    ++bins[0][size_t(oZLumaOfRGB(colour))];
    ++bins[1][p[0]];
    ++bins[2][p[1]];
    ++bins[3][p[2]];
  }
  return bins;
}

void oZHistogramView::drawHistogramForImageAndChannels(const std::shared_ptr<KPMetalImage>& image,
                                                       int channel) {
  // Stored before the image check, so a call without an image switches the channel and keeps the
  // counted bins.
  drawChannel_ = channel;
  if (!image) return;
  const auto size = image->size();
  if (size.width <= 0 || size.height <= 0) {
    plat::logWarning("oZHistogramView: an image of {} by {} has nothing to count", size.width, size.height);
    return;
  }
  auto scaled = KPMetalImage::createWithSize(countedSize(size));
  scaled->copyImage(image);
  const auto pixels = scaled->getPixelRepresentation();
  if (!pixels) {
    plat::logWarning("oZHistogramView: the scaled copy could not be read back");
    return;
  }
  histogram_ = count(*pixels);
  setNeedsDisplay();
}

// Samples the 256 bins at even steps and averages the two bins around each position. With 512
// columns the step is 0.5, so column 3 sits at 1.5 and averages bins 1 and 2; counts of 100 and 50
// give 0.16 * 150 / 2 = 12 points. At a whole position both are the same bin. Views narrower than
// 256 can skip bins.
std::vector<float> oZHistogramView::columnHeights(const Bins& bins, int columns) {
  std::vector<float> heights;
  if (columns <= 0) return heights;
  heights.reserve(size_t(columns));
  const float step = kCountedSide / float(columns);
  float s = 0;
  for (int k = 0; k < columns; ++k) {
    // The clamp matters at the end: with 512 columns the last position is 255.5, whose ceiling of
    // 256 would lie past the last bin.
    const size_t upper = std::min(size_t(std::ceil(s)), size_t(255));
    const size_t lower = std::min(size_t(std::floor(s)), size_t(255));
    heights.push_back(kPointsPerPixel * float(bins[upper] + bins[lower]) / 2);
    s += step;
  }
  return heights;
}

void oZHistogramView::draw(GraphicsContext& context) {
  // The initial -1 means nothing to draw and returns quietly; other values outside 0 to 3 are
  // logged, and none reach the array index below.
  if (drawChannel_ == -1) return;
  if (drawChannel_ < 0 || drawChannel_ > 3) {
    plat::logWarning("oZHistogramView: no histogram for channel {}", drawChannel_);
    return;
  }
  GraphicsContext::StateSaver saver(context);
  const double height = bounds().height();
  const auto& bins = histogram_[size_t(drawChannel_)];
  const auto columns = columnHeights(bins, int(bounds().width()));
  const Color colour = kChannelColors[drawChannel_];

  Path bars;
  for (size_t k = 0; k < columns.size(); ++k) {
    bars.moveTo({double(k), height - double(columns[k])});
    bars.lineTo({double(k), height});
  }
  context.setShouldAntialias(false);
  context.setLineWidth(1);
  context.setStrokeColor(colour.withAlpha(0.6));
  context.stroke(bars);

  Path outline;
  // Column 0 samples bin 0 twice, so this start point equals the first outline point.
  outline.moveTo({0, height - double(kPointsPerPixel) * double(bins[0])});
  for (size_t k = 0; k < columns.size(); ++k) outline.lineTo({double(k), height - double(columns[k])});
  context.setShouldAntialias(true);
  context.setLineCap(plat::graphics::LineCap::Round);
  context.setStrokeColor(colour);
  context.stroke(outline);

  if (!hideGrid_) drawGrid(context);
}

void oZHistogramView::drawGrid(GraphicsContext& context) {
  GraphicsContext::StateSaver saver(context);
  const auto b = bounds();
  const float across = float(b.width() * 0.25);
  const float down = float(b.height() / 3);
  Path grid;
  // Five vertical lines bound four quarters and four horizontal ones bound three thirds: a width
  // of 200 gives lines at 0, 50, 100, 150 and 200.
  for (int i = 0; i <= 4; ++i) {
    grid.moveTo({double(across * float(i)), 0});
    grid.lineTo({double(across * float(i)), b.height()});
  }
  for (int i = 0; i <= 3; ++i) {
    grid.moveTo({0, double(down * float(i))});
    grid.lineTo({b.width(), double(down * float(i))});
  }
  context.setLineWidth(1);
  context.setShouldAntialias(true);
  context.setLineCap(plat::graphics::LineCap::Square);
  context.setStrokeColor(Color::white(0.4));
  context.stroke(grid);
}
