#pragma once

// Lens blur's pass: the subject-aware input (the layer's alpha kept)
// softened by a Gaussian of sigma lights x 10 + 2, then dilated with an
// aperture kernel ("bokeh<n>.png", its dark part the aperture) at four sizes
// (D, D / 1.7, D / 3, D / 4; D = 2 x trunc(round(size x 80 + 2) / 2) + 1), so
// bright spots grow into the aperture's shape; the focus shape mixes the
// sharp layer with the four levels through the blur map as Focus does. The
// Gaussian runs again when the input was rebuilt or sigma moved by more than
// 0.01; the dilations then, or when D moved by more than 0.05 or the
// aperture changed. Projected pass under the "Running..." cover; the eraser
// selection at texture 6.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "colortools/KPColorToolFilter.h"
#include "effects/blur/FocusShapeBlock.h"
#include "effects/blur/KPSubjectAwareBlurInput.h"

namespace plat::gpu {
class GaussianBlur;
class ShapeMorphology;
}  // namespace plat::gpu

class KPLensBlurFilter : public KPColorToolFilter {
 public:
  static constexpr int kMaxSide = 2048;
  static constexpr int kShapeCount = 22;
  static constexpr std::array<double, 4> kScaleFactor{1.0, 1.7, 3.0, 4.0};
  static constexpr double kGaussTolerance = 0.01;
  static constexpr double kDilateTolerance = 0.05;

  explicit KPLensBlurFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPLensBlurFilter() override;

  bool affectsAlpha() const override { return true; }
  bool isTypeProjected() const override { return true; }
  bool showWaitCursor() const override { return true; }
  int selectionTextureIndex() const override { return 6; }
  std::string getFragmentShader() const override;

  static float gaussSigma(float gauss) { return gauss * 10 + 2; }
  // D for a "Blur" value.
  static int dilateSide(float dilate);
  // The odd kernel side of a level of size `size`.
  static int kernelSide(double size);
  // The probe of aperture `shape` (0-based) at side k, row by row from the
  // top: the kernel image turned by 180 degrees, 0 where its red byte is at
  // most 128 (the aperture), 1 elsewhere. Empty when the image is missing.
  static std::vector<float> probeForShape(int shape, int side);

  int shapeType() const;
  FocusShapeFSBuffer makeBlock(plat::Size input) const;
  bool isForeground() const;

  void createBlurInputForImage(const std::shared_ptr<KPMetalImage>& image);
  bool createInPaintedImageForImageIsForeground(const std::shared_ptr<KPMetalImage>& image,
                                                bool isForeground);
  void initializeParams();

  const std::shared_ptr<KPMetalImage>& inPaintedImage() const { return mInPainted.image(); }
  const std::shared_ptr<KPMetalImage>& blurOutput() const { return mBlurOutput; }
  const std::array<std::shared_ptr<KPMetalImage>, 4>& dilateOutput() const { return mDilateOutput; }
  const std::array<int, 4>& kernelSides() const { return mKernelSides; }
  // How many times the Gaussian and the dilations were encoded.
  int gaussCount() const { return mGaussCount; }
  int dilateCount() const { return mDilateCount; }

 protected:
  void appendAdditionalEncodersForInput(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                                        const KPFilterProjectorInput& input) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPLensBlurFilter"; }

 private:
  // The four levels' kernels of aperture `shape` (0-based) for D = `side`.
  void createDilateFiltersForSideAndShape(int side, int shape);

  std::shared_ptr<KPMetalImage> mBlurOutput;
  std::array<std::shared_ptr<KPMetalImage>, 4> mDilateOutput;
  KPSubjectAwareBlurInput mInPainted{KPSubjectAwareBlurInput::Alpha::kRestored};
  double mLastGaussRadius = -1;
  double mLastDilateRadius = -1;
  int mLastShapeIndex = -1;
  std::unique_ptr<plat::gpu::ShapeMorphology> mDilateFilter;
  std::unique_ptr<plat::gpu::GaussianBlur> mBlurFilter;
  std::array<int, 4> mKernelSides{};
  int mKernelShape = -1;
  std::shared_ptr<KPMetalImage> mBlurMap;
  int mGaussCount = 0;
  int mDilateCount = 0;
};
