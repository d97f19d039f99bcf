/*
 * Recolours a source image so that its levels follow a target's. The main path learns one level
 * map per channel in RGB, YUV and XYZ from reduced copies, applies each to the source in its own
 * space, and blends the three candidates per pixel by how likely a model of the target's colours
 * finds them. Two other paths count the histograms on the GPU: one reads the map back, smooths it
 * and applies it to the pixels, the other maps the texture directly. The main path needs
 * computeMapsToTargetImage first, because it makes both the maps and the model.
 */
#include "colortools/KPColorMatcher.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "colortools/KPHistogramTables.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UUID.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/HistogramMatcher.h"
#include "platform/gpu/ImageHistogram.h"
#include "platform/imageio/RasterCodec.h"
#include "platform/photos/PhotoLibrary.h"

namespace {

// The three colour spaces' tables come from the same RGB copies, converted.
void convertBoth(cv::Mat& a, cv::Mat& b, int code) {
  cv::cvtColor(a, a, code);
  cv::cvtColor(b, b, code);
}

cv::Mat wrapPixels(oZImage& pixels) {
  // The Mat only borrows the image's memory: it must not outlive the image, and writing through it
  // changes the image's pixels.
  return {pixels.height(), pixels.width(), CV_8UC4, pixels.pixelArray()};
}

// A reduced GPU copy when the longer side exceeds maxSize; else the image.
std::shared_ptr<KPMetalImage> fittedCopy(const std::shared_ptr<KPMetalImage>& image, int maxSize) {
  const plat::Size size = image->size();
  if (int(std::max(size.width, size.height)) <= maxSize) return image;
  auto reduced = KPMetalImage::createWithSize(oZUtility::getMaxSizeForMaxDimArbitrarySize(maxSize, size));
  // The wait is needed because callers go on to read the copy's contents.
  reduced->copyImageWaitUntilCompleted(image, true);
  return reduced;
}

}  // namespace

KPColorMatcher::KPColorMatcher(std::optional<uint32_t> seed) : seed_(seed) {}

KPColorMatcher::~KPColorMatcher() = default;

bool KPColorMatcher::checkImages(const char* what, const std::shared_ptr<KPMetalImage>& source,
                                 const std::shared_ptr<KPMetalImage>& target,
                                 const std::shared_ptr<KPMetalImage>& output) {
  if (!source || !target || !output || !source->texture() || !target->texture() || !output->texture()) {
    plat::logError("{}: source, target and output images are required", what);
    return false;
  }
  // The result is built at the source's size and written to the output without scaling, so the
  // sizes must agree.
  if (output->size() != source->size()) {
    plat::logError("{}: the output is {}x{}, the source {}x{}", what, output->size().width,
                   output->size().height, source->size().width, source->size().height);
    return false;
  }
  return true;
}

bool KPColorMatcher::matchHistogramOfToTargetImageAndProduce(const std::shared_ptr<KPMetalImage>& source,
                                                             const std::shared_ptr<KPMetalImage>& target,
                                                             const std::shared_ptr<KPMetalImage>& output) {
  return doMatchHistogramOfToTargetImageAndProduce(source, target, output);
}

bool KPColorMatcher::doMatchHistogram(const std::vector<std::shared_ptr<KPMetalImage>>& images) {
  if (images.size() < 3) {
    plat::logError("Colour matching: source, target and output are required, {} given", images.size());
    return false;
  }
  // The order is source, target, output; further images are ignored.
  return doMatchHistogramOfToTargetImageAndProduce(images[0], images[1], images[2]);
}

bool KPColorMatcher::doMatchHistogramOfToTargetImageAndProduce(const std::shared_ptr<KPMetalImage>& source,
                                                               const std::shared_ptr<KPMetalImage>& target,
                                                               const std::shared_ptr<KPMetalImage>& output) {
  if (!checkImages("Colour matching", source, target, output)) return false;
  computeMapsToTargetImage(source, target);

  // These full-size pixels supply the alpha, later receive the blended colour and are what the
  // output is updated from.
  const auto full = source->getPixelRepresentation();
  if (!full) return false;
  const plat::Size size = source->size();
  // A source within kBlendSide reuses the pixels already read. A larger one is blended at reduced
  // size and its colour enlarged again in mergeColourKeepingAlpha.
  cv::Mat e = int(std::max(size.width, size.height)) <= kBlendSide
                  ? createCVImageFromPixels(*full)
                  : createCVImageFromMaxSize(source, kBlendSide);
  cv::Mat y, x;
  // Both conversions must be made before e is mapped, because each map was learnt from unmapped
  // colours in its own space.
  cv::cvtColor(e, y, cv::COLOR_RGB2YUV);
  cv::cvtColor(e, x, cv::COLOR_RGB2XYZ);
  applyMapOnImage(mMapRGB, e);
  applyMapOnImage(mMapYUV, y);
  applyMapOnImage(mMapXYZ, x);
  // The candidates return to RGB because the model was set up with RGB samples and the blend mixes
  // RGB channels.
  cv::cvtColor(y, y, cv::COLOR_YUV2RGB);
  cv::cvtColor(x, x, cv::COLOR_XYZ2RGB);

  oZImage weights(e.cols, e.rows);
  computeWeightsInto(*mFigTree, e, y, x, weights);
  // Blurring the shares softens abrupt switches from one candidate to another between neighbouring
  // pixels, without blurring the picture itself.
  weights.stackBlurImage(10);
  blendCandidates(e, y, x, weights);

  mergeColourKeepingAlpha(e, *full);
  output->updateTexture(*full);
  return true;
}

void KPColorMatcher::computeMapsToTargetImage(const std::shared_ptr<KPMetalImage>& source,
                                              const std::shared_ptr<KPMetalImage>& target) {
  cv::Mat s = createCVImageFromMaxSize(source, kMapSide);
  cv::Mat t = createCVImageFromMaxSize(target, kMapSide);
  mFigTree = std::make_unique<KPFigTree1D>(seed_);
  // The model must take its samples here, while t is still RGB; the conversions below overwrite s
  // and t in place.
  mFigTree->setupWithSamples(t);
  computeMapForInputTargetMap(s, t, mMapRGB);
  convertBoth(s, t, cv::COLOR_RGB2YUV);
  computeMapForInputTargetMap(s, t, mMapYUV);
  // The XYZ conversion starts from RGB, so the YUV copies have to be turned back first.
  convertBoth(s, t, cv::COLOR_YUV2RGB);
  convertBoth(s, t, cv::COLOR_RGB2XYZ);
  computeMapForInputTargetMap(s, t, mMapXYZ);
}

cv::Mat KPColorMatcher::createCVImageFromMaxSize(const std::shared_ptr<KPMetalImage>& image, int maxSize) {
  const auto pixels = fittedCopy(image, maxSize)->getPixelRepresentation();
  // A failed read gives an empty image that still has the three-channel 8-bit type.
  if (!pixels) return cv::Mat(0, 0, CV_8UC3);
  return createCVImageFromPixels(*pixels);
}

cv::Mat KPColorMatcher::createCVImageFromPixels(const oZImage& pixels) {
  // The const_cast only satisfies Mat's constructor: this header is read, never written. cvtColor
  // puts the result in memory of its own, so the returned image doesn't depend on the pixels
  // passed in.
  const cv::Mat rgba(pixels.height(), pixels.width(), CV_8UC4, const_cast<uint8_t*>(pixels.pixelArray()));
  cv::Mat rgb;
  cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
  return rgb;
}

void KPColorMatcher::computeMapForInputTargetMap(const cv::Mat& input, const cv::Mat& target,
                                                 KPHistogramMap& map) {
  map = mapForInputTarget(input, target);
  smoothenMap(map);
}

KPHistogramMap KPColorMatcher::mapForInputTarget(const cv::Mat& input, const cv::Mat& target) {
  Histogram inputCounts, targetCounts, inputShares, targetShares;
  computeHistogramOfHistogram(input, inputCounts);
  computeHistogramOfHistogram(target, targetCounts);
  // Each histogram goes with its own image's pixel total, since source and target may differ in
  // size.
  equalizeHistogramNOutput(inputCounts, double(input.total()), inputShares);
  equalizeHistogramNOutput(targetCounts, double(target.total()), targetShares);
  KPHistogramMap map;
  mapEqHistogramToEqHistOutput(inputShares, targetShares, map);
  return map;
}

void KPColorMatcher::computeHistogramOfHistogram(const cv::Mat& image, Histogram& histogram) {
  // Clearing first lets a histogram be reused without adding to old counts. The image must be
  // 8-bit with three channels, as the loop steps three bytes a pixel; which colour space they
  // belong to doesn't matter here.
  for (auto& channel : histogram) channel.fill(0);
  for (int y = 0; y < image.rows; ++y) {
    const uint8_t* p = image.ptr<uint8_t>(y);
    for (int x = 0; x < image.cols; ++x, p += 3) {
      histogram[0][p[0]] += 1;
      histogram[1][p[1]] += 1;
      histogram[2][p[2]] += 1;
    }
  }
}

void KPColorMatcher::equalizeHistogramNOutput(const Histogram& histogram, double count, Histogram& output) {
  for (size_t c = 0; c < 3; ++c) output[c] = KPHistogramTables::equalizeHistogramChannel(histogram[c], count);
}

void KPColorMatcher::mapEqHistogramToEqHistOutput(const Histogram& source, const Histogram& target,
                                                  KPHistogramMap& map) {
  for (int c = 0; c < 3; ++c)
    map.table(c) = KPHistogramTables::mapEqHistogramChannel(source[size_t(c)], target[size_t(c)]);
}

// Evens out jumps in the map by treating it as a 256 by 1 picture, one colour channel per table,
// and mixing a strongly and a lightly blurred copy of it level by level.
void KPColorMatcher::smoothenMap(KPHistogramMap& map) {
  oZImage strong(256, 1);
  for (int i = 0; i < 256; ++i) {
    uint8_t* p = strong.getPixelY(i, 0);
    // The clamp keeps an entry outside 0..255 from wrapping round in the byte.
    for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::clamp(map.table(c)[size_t(i)], 0, 255));
    p[3] = 255;
  }
  oZImage light;
  // The copy must be taken before the strong blur, so that both blurs start from the same map.
  light.copyImage(strong);
  strong.stackBlurImageAndAlpha(40);
  light.stackBlurImage(10);
  for (int i = 0; i < 256; ++i) {
    const float level = float(i) * (1.0f / 255.0f);
    // The weight of the strong blur is 0 at level 0, about 0.60 at level 1, 0.97 at 128 and 1 at
    // 255. The darkest levels therefore stay closer to the original map.
    const float w = powf(sinf(float(double(level) * std::numbers::pi / 2)), 0.1f);
    const uint8_t* a = strong.getPixelY(i, 0);
    const uint8_t* b = light.getPixelY(i, 0);
    for (int c = 0; c < 3; ++c) {
      const float mixed = w * float(a[c]) + (1 - w) * float(b[c]);
      map.table(c)[size_t(i)] = std::clamp(int(mixed), 0, 255);
    }
  }
}

void KPColorMatcher::applyMapOnImage(const KPHistogramMap& map, cv::Mat& image) {
  cv::Mat table(1, 256, CV_8UC3);
  for (int i = 0; i < 256; ++i) {
    auto& entry = table.at<cv::Vec3b>(0, i);
    // The cast relies on entries within 0..255, which smoothenMap's final clamp provides.
    for (int c = 0; c < 3; ++c) entry[c] = uint8_t(map.table(c)[size_t(i)]);
  }
  // With a three-channel table, LUT looks each channel up in its own column. The image is replaced
  // in place.
  cv::LUT(image, table, image);
}

// Turns the three likelihoods of a pixel into shares of 255: red for the RGB candidate, green for
// YUV, blue for XYZ. Likelihoods of 2, 1 and 1 give 127, 63 and 63 after truncation. The weights
// image must have e's size, since its rows are addressed by e's width.
void KPColorMatcher::computeWeightsInto(const KPFigTree1D& model, const cv::Mat& e, const cv::Mat& y,
                                        const cv::Mat& x, oZImage& weights) {
  uint8_t* out = weights.pixelArray();
  cv::parallel_for_(cv::Range(0, e.rows), [&](const cv::Range& rows) {
    // Declared inside the lambda, so row ranges running in parallel don't share it.
    float l[3];
    for (int row = rows.start; row < rows.end; ++row) {
      const uint8_t* pe = e.ptr<uint8_t>(row);
      const uint8_t* py = y.ptr<uint8_t>(row);
      const uint8_t* px = x.ptr<uint8_t>(row);
      uint8_t* w = out + size_t(row) * size_t(e.cols) * 4;
      for (int col = 0; col < e.cols; ++col, pe += 3, py += 3, px += 3, w += 4) {
        model.computeLikelyhooldsForP2P3Likelyhoods(pe, py, px, l);
        const float sum = l[0] + l[1] + l[2];
        w[3] = 255;
        // Written as a negation, the test also catches a sum that is not a number, and it keeps
        // the division below from dividing by zero.
        if (!(sum > 0)) {
          // Far from every sample all three underflow: no candidate is
          // preferred.
          w[0] = w[1] = w[2] = 85;
          continue;
        }
        for (int c = 0; c < 3; ++c) w[c] = uint8_t(std::min(255.0f * l[c] / sum, 255.0f));
      }
    }
  });
  weights.forceDirty();
}

// Mixes the candidates by their shares and leaves the result in e, which is also the RGB
// candidate; that works because each channel is read before it is overwritten. Values 200, 100 and
// 50 with shares 127, 63 and 63 add up to 34850, and divided by 255 give 136.
void KPColorMatcher::blendCandidates(cv::Mat& e, const cv::Mat& y, const cv::Mat& x, const oZImage& weights) {
  const uint8_t* shares = weights.pixelArray();
  cv::parallel_for_(cv::Range(0, e.rows), [&](const cv::Range& rows) {
    for (int row = rows.start; row < rows.end; ++row) {
      uint8_t* pe = e.ptr<uint8_t>(row);
      const uint8_t* py = y.ptr<uint8_t>(row);
      const uint8_t* px = x.ptr<uint8_t>(row);
      const uint8_t* w = shares + size_t(row) * size_t(e.cols) * 4;
      for (int col = 0; col < e.cols; ++col, pe += 3, py += 3, px += 3, w += 4) {
        for (int l = 0; l < 3; ++l) {
          const int mixed = (int(pe[l]) * w[0] + int(py[l]) * w[1] + int(px[l]) * w[2]) / 255;
          pe[l] = uint8_t(std::min(mixed, 255));
        }
      }
    }
  });
}

void KPColorMatcher::mergeColourKeepingAlpha(const cv::Mat& colour, oZImage& pixels) {
  // At first this shares colour's memory. When the sizes differ, cv::resize allocates a new buffer
  // for it, so colour itself is not changed.
  cv::Mat resized = colour;
  if (colour.cols != pixels.width() || colour.rows != pixels.height())
    cv::resize(colour, resized, cv::Size(pixels.width(), pixels.height()), 0, 0, cv::INTER_LINEAR);
  cv::Mat destination = wrapPixels(pixels);
  cv::parallel_for_(cv::Range(0, destination.rows), [&](const cv::Range& rows) {
    for (int row = rows.start; row < rows.end; ++row) {
      const uint8_t* from = resized.ptr<uint8_t>(row);
      uint8_t* to = destination.ptr<uint8_t>(row);
      // The destination steps four bytes to the source's three, and its fourth is skipped, which
      // keeps the original alpha.
      for (int col = 0; col < destination.cols; ++col, from += 3, to += 4) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
      }
    }
  });
  pixels.forceDirty();
}

// Reads the GPU's map by sending a ramp through the matcher: pixel i goes in with level i in every
// colour channel, so what comes out at pixel i is the map's entry for i. Without a device or an
// image, or when encoding or reading back fails, there is no map.
std::optional<KPHistogramMap> KPColorMatcher::gpuMapForInputTarget(
    const std::shared_ptr<KPMetalImage>& input, const std::shared_ptr<KPMetalImage>& target) {
  const auto context = KPMetalContext::defaultContext();
  const auto& device = context->device();
  if (!device || !input || !target) return std::nullopt;
  oZImage rampPixels(256, 1);
  for (int i = 0; i < 256; ++i) {
    uint8_t* p = rampPixels.getPixelY(i, 0);
    p[0] = p[1] = p[2] = uint8_t(i);
    p[3] = 255;
  }
  const auto ramp = KPMetalImage::createWithImage(rampPixels);
  const auto mapped = KPMetalImage::createWithSizeAndUsage({256, 1}, KPMetalImage::kReadWriteRenderUsage);
  const auto inputCounts = device->newBuffer(plat::gpu::ImageHistogram::kHistogramBytes);
  const auto targetCounts = device->newBuffer(plat::gpu::ImageHistogram::kHistogramBytes);
  plat::gpu::ImageHistogram counter(device);
  plat::gpu::HistogramMatcher matcher(device);
  const auto commandBuffer = context->commandQueue()->commandBuffer();
  // The order matters: the transform needs both histograms, and the mapping needs the transform.
  // The first step that fails stops the rest from being encoded.
  const bool encoded = counter.encode(commandBuffer, input->texture(), inputCounts) &&
                       counter.encode(commandBuffer, target->texture(), targetCounts) &&
                       matcher.encodeTransform(commandBuffer, inputCounts, targetCounts) &&
                       matcher.encode(commandBuffer, ramp->texture(), mapped->texture());
  commandBuffer->commit();
  // The mapped ramp can be read only after the GPU has finished.
  commandBuffer->waitUntilCompleted();
  const auto levels = encoded ? mapped->getPixelRepresentation() : nullptr;
  if (!levels) return std::nullopt;
  KPHistogramMap map;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* p = levels->getPixelY(i, 0);
    for (int c = 0; c < 3; ++c) map.table(c)[size_t(i)] = p[c];
  }
  return map;
}

bool KPColorMatcher::matchHistogramOf2ToTargetImageAndProduce(const std::shared_ptr<KPMetalImage>& source,
                                                              const std::shared_ptr<KPMetalImage>& target,
                                                              const std::shared_ptr<KPMetalImage>& output) {
  if (!checkImages("Colour matching on the GPU", source, target, output)) return false;
  // The map is learnt from reduced copies but applied below to the source's full-size pixels.
  auto map = gpuMapForInputTarget(fittedCopy(source, kMapSide), fittedCopy(target, kMapSide));
  const auto pixels = source->getPixelRepresentation();
  if (!map || !pixels) return false;
  smoothenMap(*map);
  // Only the RGB map is replaced; the YUV and XYZ maps keep what an earlier match left in them.
  mMapRGB = *map;
  KPHistogramTables::applyMapToPixels(mMapRGB, *pixels);
  output->updateTexture(*pixels);
  return true;
}

// Counts and maps at full size in one command buffer, without reading pixels back. The map is
// therefore not smoothed, and the matcher's stored maps stay as they are.
bool KPColorMatcher::matchHistogramOf3ToTargetImageAndProduce(const std::shared_ptr<KPMetalImage>& source,
                                                              const std::shared_ptr<KPMetalImage>& target,
                                                              const std::shared_ptr<KPMetalImage>& output) {
  if (!checkImages("Colour matching on the GPU", source, target, output)) return false;
  const auto context = KPMetalContext::defaultContext();
  const auto& device = context->device();
  if (!device) return false;
  const auto sourceCounts = device->newBuffer(plat::gpu::ImageHistogram::kHistogramBytes);
  const auto targetCounts = device->newBuffer(plat::gpu::ImageHistogram::kHistogramBytes);
  plat::gpu::ImageHistogram counter(device);
  plat::gpu::HistogramMatcher matcher(device);
  const auto commandBuffer = context->commandQueue()->commandBuffer();
  const bool encoded = counter.encode(commandBuffer, source->texture(), sourceCounts) &&
                       counter.encode(commandBuffer, target->texture(), targetCounts) &&
                       matcher.encodeTransform(commandBuffer, sourceCounts, targetCounts) &&
                       matcher.encode(commandBuffer, source->texture(), output->texture());
  // The kernel maps alpha by its histograms too; the mask is the source's.
  if (encoded) output->copyChannelsChannelsCommandBuffer(source, 8, commandBuffer);
  // The buffer is committed even after a failed encoding; the result then tells the caller that
  // the output holds no match.
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
  return encoded;
}

void KPColorMatcher::drawMapIntoImage(const KPHistogramMap& map, oZImage& image) {
  if (image.width() != 256 || image.height() != 256) image = oZImage(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      uint8_t* p = image.getPixelY(x, y);
      // Input levels run to the right and output levels upwards, so y is flipped. An entry of 100
      // lights rows 155 to 255 of its column, and an entry of 0 still lights the bottom row.
      for (int c = 0; c < 3; ++c) p[c] = 255 - y <= map.table(c)[size_t(x)] ? 255 : 0;
      p[3] = 255;
    }
  }
  image.forceDirty();
}

// Draws the map, writes it as a PNG to a temporary file and hands that to the photo library. The
// image passed in is overwritten with the drawing.
void KPColorMatcher::saveMapAsImage(const KPHistogramMap& map, oZImage& image,
                                    std::function<void(bool)> saved) {
  drawMapIntoImage(map, image);
  const auto picture = image.getUIImage();
  const auto data = picture
                        ? plat::imageio::RasterCodec::encode(*picture, plat::imageio::ImageFormat::Png, 1.0)
                        : std::nullopt;
  // The random name keeps saves that overlap from writing to the same file.
  const auto file = plat::Paths::temporaryDirectory() / (plat::UUID::random().uuidString() + ".png");
  const auto library = plat::photos::PhotoLibrary::shared();
  if (!data || !library || !plat::AtomicFile::write(file, *data)) {
    plat::logError("Colour matching: the map could not be saved");
    // On these early failures the callback runs before this method returns; it may also be empty,
    // hence the test.
    if (saved) saved(false);
    return;
  }
  library->saveImageFileToAlbum(file, std::nullopt,
                                [file, saved = std::move(saved)](bool success, const std::string& error) {
                                  std::error_code ignored;
                                  // The temporary file is removed whether or not the library took
                                  // it. The error_code form keeps a failed removal from throwing
                                  // inside the callback.
                                  std::filesystem::remove(file, ignored);
                                  if (success)
                                    plat::logInfo("Saved");
                                  else
                                    plat::logError("Colour matching: the map could not be saved: {}", error);
                                  if (saved) saved(success);
                                });
}
