#pragma once

// The pass of the Smudge brush. Two smudge-type painters follow every
// stroke: one smears the layer's colour in the colour working target, the
// other the layer's alpha (as a grey image) in the alpha working target,
// both at the working size (longer side min(L, max(512 x zoom, 1024))).
// Both painters are seeded alike at each stroke start, so each colour dab has
// its alpha dab and the colour target's coverage is the coverage of both.
// A finished stroke becomes one step file of the tool undo ring (its
// rectangle, colour crop and smudged alpha) and is laid into the colour and
// alpha absorbers by its coverage; when the ring is full, the step it is
// about to drop is laid into the base image the same way.
//
// What it promises
// - Commit, undo (replay of the kept steps from the base), redo and the fold
//   all lay a step by its coverage through one projector, so any sequence of
//   them gives back exactly the absorbers committed at that point, and
//   pixels a stroke did not cover keep the layer's full resolution.
// - A step that cannot be written (or a full ring whose oldest step cannot
//   be read to fold) takes the stroke back: absorbers, ring and its files
//   stay as they were, and a toast says so. An undo or redo whose files
//   cannot all be read changes no pixels and leaves the ring where it was,
//   with a toast.
// - The working targets are made anew only at a stroke start after the
//   canvas zoom changed, from the absorbers.
// What it leaves to callers: the main thread, as for the paint pass.

#include <memory>
#include <optional>
#include <vector>

#include "brushes/KPRingBrushFilter.h"

class KPAlphaToWhiteFilter;
class KPSmudgeStepProjector;
struct KPSmudgeStep;

class KPSmudgeFilter : public KPRingBrushFilter {
 public:
  static constexpr int kMinWorkingSide = 1024;
  static constexpr float kWorkingSidePerZoom = 512;

  explicit KPSmudgeFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPSmudgeFilter() override;

  std::string getFragmentShader() const override { return "smudge_filter_fragment_shader"; }
  bool undoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>& input,
                                   const plat::Value& params) override;
  bool redoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>& input,
                                   const plat::Value& params) override;

  // The working size for a layer at a canvas zoom.
  static plat::Size workingSizeForLayerSize(plat::Size layer, float zoom);

  const std::shared_ptr<KPMetalImage>& renderTargetAlpha() const { return mRenderTargetAlpha; }
  const std::shared_ptr<KPMetalImage>& absorberTargetAlpha() const { return mAbsorberTargetAlpha; }
  const std::shared_ptr<KPBezierPainter>& alphaPainter() const { return mImagePainterAlpha; }
  // The committed layer as the display shows it outside a stroke: the colour
  // absorber's colour with the alpha absorber's grey as alpha.
  std::shared_ptr<oZImage> committedImage();

 protected:
  std::string passName() const override { return "KPSmudgeFilter"; }
  float brushZoomForFrameZoom(float zoom) const override { return zoom; }
  float pointSizeToScreenSizeFor(float brushZoom, plat::Size viewSize,
                                 const oZBlendInfo& blendInfo) const override;
  void setStrokeParams() override;
  void prepareStroke() override;
  void createRenderTarget() override;
  std::vector<KPBezierPainter*> strokePainters() const override;
  void commitAction(const std::shared_ptr<KPPainterStroke>& stroke, plat::Rect layerBounds) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;

 private:
  std::optional<KPSmudgeStep> cropStep(plat::Rect pixels);
  // Lays a step into both absorbers, or into the base image.
  void applyStep(const KPSmudgeStep& step);
  void foldIntoBase(const KPSmudgeStep& step);
  // The absorbers rebuilt from the base and the given steps, oldest first.
  void rebuildFromBase(const std::vector<KPSmudgeStep>& steps);
  // Both working targets as their absorbers with alpha 0.
  void resetWorkingTargets();
  KPSmudgeStepProjector& projector(int index);

  std::shared_ptr<KPBezierPainter> mImagePainterAlpha;
  std::shared_ptr<KPMetalImage> mRenderTargetAlpha;
  std::shared_ptr<KPMetalImage> mAbsorberTargetAlpha;
  std::unique_ptr<KPAlphaToWhiteFilter> mAlphaToWhite;
  std::unique_ptr<KPMetalImageCropper> mStepCropper;
  std::unique_ptr<KPSmudgeStepProjector> mProjectors[3];
  float mLastZoomScale = 0;
};
