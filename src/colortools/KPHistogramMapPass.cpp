/*
 * Builds a level map for each colour channel from two histograms and lays it over an image. A
 * match runs straight through: pixels are counted, the counts become cumulative distributions,
 * each pair of distributions gives a 256-entry map, and the maps are smoothed before use. The
 * stages hand their results on through member arrays, so each match overwrites the one before and
 * one object must not run two at once. The match applies its maps on the CPU; the draw through the
 * render pipeline is a separate entry that takes its map image from the caller.
 */
#include "colortools/KPHistogramMapPass.h"

#include <algorithm>

#include "colortools/KPHistogramTables.h"
#include "core/oZUtility.h"
#include "document/oZBlendInfo.h"
#include "gpu/KPImageBlender.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/RenderCommandEncoder.h"

namespace {

// A new image fitted into `side` pixels on the longer side, holding a copy.
std::shared_ptr<KPMetalImage> fittedCopy(const std::shared_ptr<KPMetalImage>& image, int side) {
  // Waits for the copy to finish, because the match reads its pixels or draws over it straight
  // afterwards.
  auto copy = KPMetalImage::createWithSize(oZUtility::getMaxSizeForMaxDimArbitrarySize(side, image->size()));
  copy->copyImageWaitUntilCompleted(image, true);
  return copy;
}

// The colour tools' shared fragment buffer 0: layer alpha, a reserved slot,
// the image's size and its inverse.
std::array<float, 6> baseUniformsFor(const KPMetalImage& input) {
  const auto width = float(input.size().width), height = float(input.size().height);
  // The floor of 1 keeps the inverses finite for an empty image; 1024 by 512 gives {1, 0, 1024,
  // 512, 1/1024, 1/512}.
  return {1, 0, width, height, 1 / std::max(width, 1.0f), 1 / std::max(height, 1.0f)};
}

}  // namespace

KPHistogramMapPass::KPHistogramMapPass() : _inFlightSemaphore(std::make_shared<plat::Semaphore>(1)) {
  initPipeline();
}

KPHistogramMapPass::~KPHistogramMapPass() = default;

void KPHistogramMapPass::initPipeline() {
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  mPipelineState = kppass::makeRenderPipeline(*context,
                                              {.label = "HistogramMapPass",
                                               .vertexFunction = "histo_spec_vertex_shader",
                                               .fragmentFunction = "histo_spec_fragment_shader"},
                                              error);
  // A failed build is only logged and leaves the state null, which pipelineBuilt() reports; the
  // CPU path does not use it.
  if (!mPipelineState) plat::logError("Error occurred : {}", error);
  mSampleState = kppass::makeLinearClampSampler(*context, "HistogramMapPass");
}

void KPHistogramMapPass::matchHistogramOfWithImageOnTarget(const std::shared_ptr<KPMetalImage>& source,
                                                           const std::shared_ptr<KPMetalImage>& target,
                                                           const std::shared_ptr<KPMetalImage>& output) {
  doMatchHistogramOfWithImageOnTarget(source, target, output);
}

void KPHistogramMapPass::doMatchHistogramOfWithImageOnTarget(const std::shared_ptr<KPMetalImage>& source,
                                                             const std::shared_ptr<KPMetalImage>& target,
                                                             const std::shared_ptr<KPMetalImage>& output) {
  if (!source || !target || !output) {
    plat::logError("KPHistogramMapPass: source, target and output images are required");
    return;
  }
  // Only the histograms come from copies reduced to 1024; the finished maps are applied to the
  // full-size source at the end.
  const auto composite = fittedCopy(source, 1024);
  KPImageBlender blender;
  blender.blendImageWithInfoOnTarget(target, oZBlendInfoMakeDefault(), composite);
  const auto compositePixels = composite->getPixelRepresentation();
  const auto targetPixels = fittedCopy(target, 1024)->getPixelRepresentation();
  // Unreadable pixels end the match here, with the previous maps and the output untouched.
  if (!compositePixels || !targetPixels) return;
  // The two copies can differ in size, so each keeps its own pixel count; dividing by it makes
  // their distributions comparable.
  computeHisogramForHistogramHGHBN(*compositePixels, OHR, OHG, OHB, N_ORI);
  computeHisogramForHistogramHGHBN(*targetPixels, DHR, DHG, DHB, N_DES);
  equalizeHistogramNOutput(OHR, N_ORI, OEHR);
  equalizeHistogramNOutput(OHG, N_ORI, OEHG);
  equalizeHistogramNOutput(OHB, N_ORI, OEHB);
  equalizeHistogramNOutput(DHR, N_DES, DEHR);
  equalizeHistogramNOutput(DHG, N_DES, DEHG);
  equalizeHistogramNOutput(DHB, N_DES, DEHB);
  mapHistogramOrigEqHistDesEqHist(mapR, OEHR, DEHR);
  mapHistogramOrigEqHistDesEqHist(mapG, OEHG, DEHG);
  mapHistogramOrigEqHistDesEqHist(mapB, OEHB, DEHB);
  // Has to run before the maps are applied: it writes the smoothed levels back into mapR, mapG and
  // mapB, which the next call reads.
  createMapTexture();
  applyMapOnTargetForInput(output, source);
}

void KPHistogramMapPass::computeHisogramForHistogramHGHBN(const oZImage& image, Histogram& red,
                                                          Histogram& green, Histogram& blue, int& count) {
  // The match passes member arrays that still hold the previous counts, so they are cleared first.
  red.fill(0);
  green.fill(0);
  blue.fill(0);
  const uint8_t* p = image.pixelArray();
  count = image.width() * image.height();
  // Relies on four bytes per pixel and no gap between rows; alpha is not counted.
  for (int i = 0; i < count; ++i, p += 4) {
    red[p[0]] += 1;
    green[p[1]] += 1;
    blue[p[2]] += 1;
  }
}

void KPHistogramMapPass::equalizeHistogramNOutput(const Histogram& histogram, int count, Histogram& output) {
  // One pixel at level 10 and three at 20 give 0 below 10, 0.25 from 10 to 19 and 1 from 20 on.
  output = KPHistogramTables::equalizeHistogramChannel(histogram, double(count));
}

void KPHistogramMapPass::mapHistogramOrigEqHistDesEqHist(std::array<int, 256>& map, const Histogram& source,
                                                         const Histogram& target) {
  // With every source pixel at level 100 and every target pixel at 50, levels 0 to 99 map to 0 and
  // levels from 100 on map to 50.
  map = KPHistogramTables::mapEqHistogramChannel(source, target);
}

KPHistogramMap KPHistogramMapPass::maps() const {
  return {mapR, mapG, mapB};
}

// New maps count for the CPU path at once, but reach mapTexture() only through createMapTexture().
void KPHistogramMapPass::setMaps(const KPHistogramMap& maps) {
  mapR = maps.mapParam1;
  mapG = maps.mapParam2;
  mapB = maps.mapParam3;
}

void KPHistogramMapPass::createMapTexture() {
  for (int i = 0; i < 256; ++i) {
    uint8_t* p = mMapPixels.getPixelY(i, 0);
    // setMaps() accepts any int, and without the clamp the cast would wrap, turning 300 into 44.
    p[0] = uint8_t(std::clamp(mapR[size_t(i)], 0, 255));
    p[1] = uint8_t(std::clamp(mapG[size_t(i)], 0, 255));
    p[2] = uint8_t(std::clamp(mapB[size_t(i)], 0, 255));
    p[3] = 255;
  }
  mMapPixels.stackBlurImage(40);
  mMapPixels.forceDirty();
  // Reading the blurred levels back keeps the CPU maps equal to the uploaded ones. It also means
  // that a second call without new maps smooths them once more.
  for (int i = 0; i < 256; ++i) {
    const uint8_t* p = mMapPixels.getPixelY(i, 0);
    mapR[size_t(i)] = p[0];
    mapG[size_t(i)] = p[1];
    mapB[size_t(i)] = p[2];
  }
  mMapTexture = KPMetalImage::createWithImage(mMapPixels);
}

void KPHistogramMapPass::applyMapForInputOnTarget(const std::shared_ptr<KPMetalImage>& mapImage,
                                                  const std::shared_ptr<KPMetalImage>& input,
                                                  const std::shared_ptr<KPMetalImage>& output) {
  if (!mapImage || !input || !output) {
    plat::logError("KPHistogramMapPass: a map, an input and an output image are required");
    return;
  }
  const auto context = KPMetalContext::defaultContext();
  kppass::QuadDraw draw{.label = "HistogramMapPass",
                        .pipeline = mPipelineState,
                        .source = input->texture(),
                        .sampler = mSampleState,
                        // Row 0 of the input lands in row 0 of the output.
                        .positions = {-1, 1, 1, 1, -1, -1, 1, -1},
                        .textureCoordinates = {0, 0, 1, 0, 0, 1, 1, 1},
                        .setUniforms = [map = mapImage->texture(), base = baseUniformsFor(*input)](
                                           plat::gpu::RenderCommandEncoder& encoder) {
                          encoder.setFragmentBytes(base.data(), sizeof(base), 0);
                          encoder.setFragmentTexture(map, 1);
                        }};
  // The draw is not waited for, so the map image is handed over to be kept alive until the GPU has
  // finished with it.
  kppass::runOnOwnCommandBuffer(
      *context, {.label = "HistogramMapPass", .inFlight = _inFlightSemaphore, .keepAlive = mapImage},
      [&](const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
        kppass::encodeQuadDraw(*commandBuffer, output->texture(), draw);
      });
}

void KPHistogramMapPass::applyMapOnTargetForInput(const std::shared_ptr<KPMetalImage>& output,
                                                  const std::shared_ptr<KPMetalImage>& input) {
  const auto pixels = input ? input->getPixelRepresentation() : nullptr;
  if (!pixels || !output || output->size() != input->size()) {
    plat::logError("KPHistogramMapPass: the output must have the input's size");
    return;
  }
  // Uses the maps as they stand, with no map texture needed. Entries must lie in 0..255, since
  // they are cast to bytes here without a clamp.
  KPHistogramTables::applyMapToPixels(maps(), *pixels);
  output->updateTexture(*pixels);
}
