#pragma once

// A second histogram matcher, which applies its lookup through a render
// pipeline of its own ("histo_spec_vertex_shader" and
// "histo_spec_fragment_shader": the input at fragment texture 0, the map
// image, 256 by 1, at 1). Its source histogram is taken from the target
// laid over a reduced copy of the source, so an opaque target of any size
// gives the identity map. Nothing in the editor calls it.

#include <array>
#include <memory>

#include "colortools/KPHistogramMap.h"
#include "core/oZImage.h"
#include "platform/gpu/Forward.h"

class KPMetalImage;
namespace plat {
class Semaphore;
}

class KPHistogramMapPass {
 public:
  using Histogram = std::array<double, 256>;

  KPHistogramMapPass();
  ~KPHistogramMapPass();
  KPHistogramMapPass(const KPHistogramMapPass&) = delete;
  KPHistogramMapPass& operator=(const KPHistogramMapPass&) = delete;

  void matchHistogramOfWithImageOnTarget(const std::shared_ptr<KPMetalImage>& source,
                                         const std::shared_ptr<KPMetalImage>& target,
                                         const std::shared_ptr<KPMetalImage>& output);
  void doMatchHistogramOfWithImageOnTarget(const std::shared_ptr<KPMetalImage>& source,
                                           const std::shared_ptr<KPMetalImage>& target,
                                           const std::shared_ptr<KPMetalImage>& output);
  static void computeHisogramForHistogramHGHBN(const oZImage& image, Histogram& red, Histogram& green,
                                               Histogram& blue, int& count);
  static void equalizeHistogramNOutput(const Histogram& histogram, int count, Histogram& output);
  static void mapHistogramOrigEqHistDesEqHist(std::array<int, 256>& map, const Histogram& source,
                                              const Histogram& target);
  // The maps into mMapPixels, blurred (radius 40), read back and uploaded.
  void createMapTexture();
  // One draw of the input through the map image into the output; one run in
  // flight, not waited for.
  void applyMapForInputOnTarget(const std::shared_ptr<KPMetalImage>& mapImage,
                                const std::shared_ptr<KPMetalImage>& input,
                                const std::shared_ptr<KPMetalImage>& output);
  // The same on the CPU, the input's alpha kept; the output must have the
  // input's size.
  void applyMapOnTargetForInput(const std::shared_ptr<KPMetalImage>& output,
                                const std::shared_ptr<KPMetalImage>& input);

  KPHistogramMap maps() const;
  void setMaps(const KPHistogramMap& maps);
  const std::shared_ptr<KPMetalImage>& mapTexture() const { return mMapTexture; }
  bool pipelineBuilt() const { return mPipelineState != nullptr; }

 private:
  void initPipeline();

  Histogram OHR{}, OHG{}, OHB{}, DHR{}, DHG{}, DHB{};
  Histogram OEHR{}, OEHG{}, OEHB{}, DEHR{}, DEHG{}, DEHB{};
  std::array<int, 256> mapR{}, mapG{}, mapB{};
  int N_ORI = 0;
  int N_DES = 0;
  std::shared_ptr<plat::gpu::RenderPipelineState> mPipelineState;
  std::shared_ptr<plat::gpu::SamplerState> mSampleState;
  std::shared_ptr<plat::Semaphore> _inFlightSemaphore;
  oZImage mMapPixels{256, 1};
  std::shared_ptr<KPMetalImage> mMapTexture;
};
