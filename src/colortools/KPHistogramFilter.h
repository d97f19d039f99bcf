#pragma once

// Histogram's pass: the 20 level values (from the last dictionary's
// "histogramParams", else the filter's own defaults, never the store) turned
// on every render into a 256-entry map: bytes R, G, B the red, green and blue
// level maps, byte A the master's, which applies after each channel's own.
// The pass reads both maps composed into one table of three channels,
// uploaded only when it changed. It has no uniform block.

#include <array>
#include <memory>

#include "colortools/KPEraserProgramFilter.h"
#include "colortools/KPLookupTexture.h"
#include "core/oZImage.h"
#include "gpu/KPTexelAlignedInput.h"

class oZCurve;

class KPHistogramFilter : public KPEraserProgramFilter, public KPTexelAlignedInput {
 public:
  static constexpr size_t kValueCount = 20;
  using Values = std::array<float, kValueCount>;
  static constexpr Values kDefaults{0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1, 0, 1, 0, 1, 0, 1, 0, 1};

  explicit KPHistogramFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  int selectionTextureIndex() const override { return 2; }
  std::string erasableShader() const override { return "histogram_filter_fragment_shader"; }

  // Element `index` of the dictionary's "histogramParams", else of `params`.
  float getParam(int index) const;
  static oZCurve createCurveWithMinInMidInMaxInMinOutMaxOut(float minIn, float midIn, float maxIn,
                                                            float minOut, float maxOut);
  // Fills the map from the 20 values.
  static void createToneMap(const Values& values, oZImage& map);
  // Each channel's map followed by the master map, into `table`'s R, G and B.
  static void composeChannelTable(const oZImage& map, oZImage& table);
  // Reads the values and fills mapImage.
  void createMapImage();
  const oZImage& mapImage() const { return mapImage_; }
  // How often the composed table has been uploaded (a test's counting hook).
  int tableUploads() const { return glMapImage_.uploads(); }

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPHistogramFilter"; }

 private:
  Values params_ = kDefaults;
  oZImage mapImage_{256, 1};
  oZImage channelTable_{256, 1};
  KPLookupTexture glMapImage_;
};
