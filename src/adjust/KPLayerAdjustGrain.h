#pragma once

// Grain (kind 13): the layer image holds a fixed noise field (R and G random
// bytes, B 255, alpha kept as the layer's coverage); the snippet offsets the
// colour below by strength x (1 - 2 R) wherever density >= G. The noise comes
// from a generator seeded alike every time, so one image size always gets
// the same field. Inside an edit each image is filled once and slider moves
// only change the uniforms; outside an edit every refresh fills again.

#include <optional>

#include "adjust/KPImageMemory.h"
#include "adjust/KPLayerAdjustKind.h"

class oZImage;

class KPLayerAdjustGrain : public KPLayerAdjustKind {
 public:
  static constexpr uint32_t kNoiseSeed = 1978;

  KPLayerAdjustGrain() { resetParams(); }
  uint64_t type() const override { return 13; }
  int implementation() const override { return kRewritesImage; }
  bool allowSingleTouchPan() const override { return false; }
  std::string getAdjustFunctionName() const override { return "adjustPixelGrain"; }
  void enterEditMode() override { mInitiatedImages.emplace(); }
  void leaveEditMode() override { mInitiatedImages.reset(); }
  void resetParams() override;
  // A record without its keys reads as no grain (density and strength 0).
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillParamsIntoStartIndex(float* params, int startIndex) const override;
  void doUpdateLayerImage(const std::shared_ptr<KPMetalImage>& image) override;

  // Writes the noise into red and green, 255 into blue; alpha is kept.
  static void paintNoise(oZImage& image);

  double density = 1;
  double strength = 0.5;

 private:
  std::optional<KPImageMemory<bool>> mInitiatedImages;
};
