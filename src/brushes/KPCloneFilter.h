#pragma once

// The pass of the Clone brush: the paint pass with a painter of clone type,
// which takes each dab's pixels from the absorber at the clone offset,
// optionally mirrored about the source point. Strokes change the layer's
// colour only: every fold into the absorber writes red, green and blue, and
// the display keeps the absorber's alpha.
//
// The painter samples the absorber (the committed image without the stroke
// in progress) for live strokes and for undo and redo replays; only the
// replay that bakes the oldest stroke into the base samples the base, which
// holds what the absorber held when that stroke was painted.

#include "brushes/KPPaintFilter.h"

class KPCloneFilter : public KPPaintFilter {
 public:
  explicit KPCloneFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  std::string getFragmentShader() const override { return "clone_filter_fragment_shader"; }

 protected:
  std::string passName() const override { return "KPCloneFilter"; }
  int32_t painterType() const override;
  uint32_t foldWriteMask() const override;
  const char* undoKey() const override { return "brushUndo"; }
  const char* redoKey() const override { return "brushRedo"; }
  std::optional<Touch> touchFromParams(const plat::Value& params) override;
  float brushZoomForFrameZoom(float zoom) const override { return zoom; }
  float pointSizeToScreenSizeFor(float brushZoom, plat::Size viewSize,
                                 const oZBlendInfo& blendInfo) const override;
  void setStrokeParams() override;
  void prepareStroke() override;
  void setBakeSource(bool baking) override;

 private:
  // The canvas zoom the working target was made at, from the first stroke.
  std::optional<float> mLastZoomScale;
};
