#pragma once

// Free transform's pass: the layer drawn with a true perspective onto the
// quadrilateral of four corners (KPFreeTransformParams under
// "freeTransformParams"; without them the last corners drawn, at first the
// layer's own rectangle), then placed on the target as the layer is. The
// rectangle-to-quadrilateral matrix rides beside the placement to
// "transform_3d_filter_vertex_shader", whose fourth component carries the
// projective divide.

#include <array>
#include <memory>

#include "effects/blur/KPFreeTransformParams.h"
#include "gpu/KPFilterProjector.h"

class KPFreeTransformFilter : public KPFilterProjector {
 public:
  static constexpr const char* kParamsKey = "freeTransformParams";
  static constexpr double kMinDenominator = 0.0001;
  // Row-major, for row vectors: (x, y, z, 1) times the matrix.
  using Matrix = std::array<double, 16>;

  explicit KPFreeTransformFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  bool affectsAlpha() const override { return true; }
  bool appliesOnBaseSizeImage() const override { return true; }
  bool shouldDoubleTapZoom() const override { return false; }
  bool isTypeProjected() const override { return true; }
  double getFilterFPS() const override { return 70; }
  std::string getVertexShader() const override { return "transform_3d_filter_vertex_shader"; }
  std::string getFragmentShader() const override { return "transform_3d_filter_fragment_shader"; }

  // The map sending the rectangle's corners (x, y), (x + w, y), (x, y + h),
  // (x + w, y + h) to TL, TR, BL, BR; i, the denominator's constant, is
  // kept at least kMinDenominator from 0. `denominator` receives i.
  static Matrix rectToQuad(double x, double y, double w, double h, double x1, double y1, double x2, double y2,
                           double x3, double y3, double x4, double y4, double* denominator = nullptr);
  static Matrix computeTransform3D(const KPFreeTransformParams& params);
  static plat::Rect boundingBoxForQuad(plat::Point tr, plat::Point tl, plat::Point bl, plat::Point br);

  // The corners the next frame without corners will use.
  const KPFreeTransformParams& defaultParams() const { return mDefaultParams; }
  // The corners of this frame: the dictionary's, else the last drawn.
  KPFreeTransformParams currentParams() const;

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPFreeTransformFilter"; }

 private:
  KPFreeTransformParams mDefaultParams;
};
