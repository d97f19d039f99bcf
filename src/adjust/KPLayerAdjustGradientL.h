#pragma once

// Gradient (kind 16, "Gradient"): the layer image holds a linear colour ramp
// drawn from p1 to p2 (fractions of the layer, y down) through the shared
// store's gradient group and the linear gradient pass; the snippet takes
// that colour with the blended alpha and, as the kind ignores alpha and
// stands alone, the ramp lies over the composite like a picture layer.
//
// The first update of an edit takes a snapshot of the layer image (its alpha
// is the layer's mask); every update of that edit draws over the snapshot,
// never over its own last output. leaveEditMode drops the snapshot and the
// pass and resets the store's gradient group.

#include <memory>
#include <vector>

#include "adjust/KPLayerAdjustKind.h"
#include "platform/graphics/Geometry.h"

class KPLinearGradientFilter;

class KPLayerAdjustGradientL : public KPLayerAdjustKind {
 public:
  static constexpr int kRampWidth = 1024;

  KPLayerAdjustGradientL() { resetParams(); }
  ~KPLayerAdjustGradientL() override;
  uint64_t type() const override { return 16; }
  int implementation() const override { return kRewritesImage; }
  bool ignoreAlpha() const override { return true; }
  bool standalone() const override { return true; }
  bool allowSingleTouchPan() const override { return false; }
  std::string getAdjustFunctionName() const override { return "adjustPixelGradientL"; }
  void leaveEditMode() override;
  void resetParams() override;
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void doUpdateLayerImage(const std::shared_ptr<KPMetalImage>& image) override;

  // Four numbers per stop (red, green, blue, alpha, 0..1).
  std::vector<double> colors;
  // The inner stops' positions.
  std::vector<double> positions;
  plat::Point p1{0.5, 0.1};
  plat::Point p2{0.5, 0.9};

 private:
  void prepareStore(const std::shared_ptr<KPMetalImage>& image);

  std::shared_ptr<KPLinearGradientFilter> mFilter;
  std::shared_ptr<KPMetalImage> mDummyInputImage;
  std::weak_ptr<KPMetalImage> mSnapshotSource;
};
