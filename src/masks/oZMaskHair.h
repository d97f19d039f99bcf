#pragma once

// Mask tool 15, "Refine Hair": on a layer that already has a mask the user
// paints strokes over the poor part of its border (hair, fur). Accept makes
// the painted band the unknown region of a trimap from the layer's alpha,
// re-solves it by global-sampling matting, blends the new alpha into the old
// one with a softened weight of the band, and commits a replace step limited
// to the band's box (5 working pixels beyond it), so the alpha outside keeps
// its full resolution.

#include "masks/KPPaintedStrokeTool.h"

// A hair stroke is a painted stroke; its unrounded move positions go unused.
using oZHairStroke = oZLassoStroke;

class oZMaskHair : public KPPaintedStrokeTool {
 public:
  static constexpr int kTaskRefine = 3;
  static constexpr int kWeightBlur = 5;
  static constexpr int kBoxMargin = 5;
  static constexpr double kCoverSeconds = 0.2;
  static constexpr const char* kNotMaskedMessage = "Image is not masked yet";
  static constexpr const char* kNoBackgroundMessage = "Please leave some clear background";
  static constexpr const char* kNoForegroundMessage = "Please leave some clear foreground";

  void runMetalTask() override;
  bool isReplacingMask() const override { return true; }
  plat::Rect getBoundingRectOfLastAction() override { return boundRect_; }
  std::optional<std::string> buttonImageForIndex(int index) const override;
  void buttonPressed(int index) override;
  void drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                        plat::Size drawScale, float zoomScale,
                                                        plat::Size canvasSize) override;

  void initialize();
  void runMasking();
  // floor((matted × q + (255 − q) × old) / 255).
  static uint8_t blend(uint8_t matted, uint8_t old, uint8_t weight);
  plat::Rect boundRect() const { return boundRect_; }

 protected:
  void doApplyFloatingMask() override;
  plat::graphics::Color bitmapColorForStrokeSize(float) const override { return {1, 0, 0, 1}; }
  float screenSizeForZoom(float zoom) const override;
  bool keepsOriginalPoints() const override { return false; }

 private:
  void endRefine();

  plat::Rect boundRect_;
};
