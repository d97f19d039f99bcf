#pragma once

// Vignette (kind 14): the layer image's red, green and blue hold a soft
// elliptical mask, white at the edges and black in the middle; the snippet
// pulls the colour below towards the grey `brightness` by that mask. The
// mask is drawn at no more than 1024 pixels on the longer side, blurred by
// fadeRadius x 100 + 20 and scaled about the centre by 1 - scale into the
// layer image; the layer's alpha (its own mask) is never written. Each image
// remembers the radius and size it was last given, so a brightness change
// alone draws nothing and a size change alone skips the blur.

#include <memory>
#include <optional>

#include "adjust/KPImageMemory.h"
#include "adjust/KPLayerAdjustKind.h"
#include "platform/graphics/Geometry.h"

class KPBlurTool;
class KPMTLScaleCopyFilter;
class oZImage;

class KPLayerAdjustVignette : public KPLayerAdjustKind {
 public:
  static constexpr int kMaskMaxSide = 1024;
  static constexpr double kEllipseInsetFactor = double(0.6f);

  KPLayerAdjustVignette();
  ~KPLayerAdjustVignette() override;
  uint64_t type() const override { return 14; }
  int implementation() const override { return kRewritesImage; }
  bool allowSingleTouchPan() const override { return false; }
  std::string getAdjustFunctionName() const override { return "adjustPixelVignette"; }
  void enterEditMode() override;
  void leaveEditMode() override;
  void resetParams() override;
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillParamsIntoStartIndex(float* params, int startIndex) const override;
  // Outside an edit the update brings its own tools and memory with it.
  void doUpdateLayerImage(const std::shared_ptr<KPMetalImage>& image) override;
  // Makes the hard mask for a target when this edit has none yet.
  void createVignetteSourceFor(const std::shared_ptr<KPMetalImage>& target);

  // The hard mask's pixel size for a target of `size`.
  static plat::Size maskSizeFor(plat::Size size);
  // The hard ellipse: white outside, black inside, opaque.
  static oZImage hardMask(plat::Size size, double insetFactor);
  float blurRadius() const { return float(fadeRadius * 100 + 20); }
  float copyScaleFactor() const { return 1 - float(scale); }
  const std::shared_ptr<KPMetalImage>& vignetteSource() const { return mVignetteTexure; }

  double brightness = 0;
  double fadeRadius = 0.7;
  double scale = 0.5;

 private:
  void drawInto(const std::shared_ptr<KPMetalImage>& target);

  std::shared_ptr<KPMetalImage> mVignetteTexure;
  std::shared_ptr<KPMetalImage> mVignetteTexureTarget;
  std::shared_ptr<KPMTLScaleCopyFilter> mFilter;
  std::unique_ptr<KPBlurTool> mBlurTool;
  double mEllipseInsetFactor = kEllipseInsetFactor;
  std::optional<KPImageMemory<double>> mImageLastRadiusMap;
  KPImageMemory<double> mImageLastScaleMap;
};
