#pragma once

// The pass of the Retouch brush. The user picks one of seven tools and
// paints a mask; the pass keeps a prepared image (the committed image with
// the tool applied everywhere at its strength) and shows it where the mask
// is painted, softened by a blur of the stroke. Finished strokes are merged
// into the committed mask (a mask step in the tool undo ring); a tool change
// or applyEdits bakes the masked result into the committed image (an image
// step, which takes the place of the pending mask steps).
//
// What it promises
// - Undo and redo give back the committed image and mask of each step; the
//   step the ring drops when full is folded in: a dropped image step becomes
//   the base image (and the base mask is emptied), a dropped mask step the
//   base mask; undo at the ring's bottom returns to that base.
// - A step that cannot be written (or a full ring whose oldest step cannot
//   be read to fold) takes the stroke or bake back: images, ring and files
//   stay as they were, with a toast. An undo or redo whose file cannot be
//   read changes no pixels and leaves the ring where it was, with a toast.
// - The layer's alpha is left alone.
// What it leaves to callers: the main thread, as for the paint pass.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "brushes/KPRingBrushFilter.h"

namespace plat {
class Semaphore;
}
class KPBlurTool;
class KPImageFilter;
class KPMaskMerger;
struct KPRetouchStep;

class KPRetouchFilter : public KPRingBrushFilter {
 public:
  static constexpr int kMinWorkingSide = 1024;
  static constexpr float kWorkingSidePerZoom = 1620;
  enum Tool : int32_t { kDesaturate, kSaturate, kDarken, kLighten, kSoften, kBlur, kSharpen };

  explicit KPRetouchFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPRetouchFilter() override;

  bool affectsAlpha() const override { return false; }
  std::string getFragmentShader() const override { return "retouch_filter_fragment_shader"; }
  std::optional<std::string> customLeftButton3() const override { return "acceptEdits"; }
  std::optional<std::string> customRightButton2() const override;
  std::optional<std::string> customRightButton2Label() const override;
  bool customButtonPressed(int code) override;
  bool undoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>& input,
                                   const plat::Value& params) override;
  bool redoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>& input,
                                   const plat::Value& params) override;

  static plat::Size workingSizeForLayerSize(plat::Size layer, float zoom);
  // The softness blur radius at a zoom for the store's softness k:
  // min(max(k x 60 / zoom, 0.5), k x 40); 0 for k = 0.
  static float blurRadiusForZoom(float zoom, float softness);

  // Bakes the pending mask at the next draw behind the cover; false (and
  // nothing done) when no mask is pending.
  bool applyEdits();
  bool isEraseMode() const { return isEraseMode_; }
  bool commitImageNeeded() const { return commitImageNeeded_; }
  bool newestStepIsMask() const;

  const std::shared_ptr<KPMetalImage>& committedMask() const { return mRenderTargetAbsorbed; }
  const std::shared_ptr<KPMetalImage>& retouchedImage() const { return mRetouchedImage; }

 protected:
  std::string passName() const override { return "KPRetouchFilter"; }
  float brushZoomForFrameZoom(float zoom) const override { return zoom; }
  float pointSizeToScreenSizeFor(float brushZoom, plat::Size viewSize,
                                 const oZBlendInfo& blendInfo) const override;
  void setStrokeParams() override;
  void createRenderTarget() override;
  void commitAction(const std::shared_ptr<KPPainterStroke>& stroke, plat::Rect layerBounds) override;
  void beforeDraw(float zoom) override;
  void appendAdditionalEncodersForInput(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                                        const KPFilterProjectorInput& input) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;

 private:
  float strengthForCurrentTool() const;
  void prepareRetouchedImage();
  bool createRetouchedImageIfRequired();
  // The bake; false when its step could not be made.
  bool commitImageEditAction();
  // Writes a step, folding the step a full ring drops; false (nothing
  // changed) on failure. `level` is where the step goes (the ring's count of
  // steps kept below it).
  bool writeStep(const KPRetouchStep& step, int32_t level);
  void foldDropped(const KPRetouchStep& dropped);
  // Whether a step read back has the size of the image it loads into.
  bool fits(const KPRetouchStep& step) const;
  // Loads a step that fits as the current state.
  void loadStep(const KPRetouchStep& step);
  void loadBase();
  void clearMasks();
  void setEraseMode(bool erase);

  std::shared_ptr<KPMetalImage> mRenderTargetAbsorbed;
  std::shared_ptr<KPMetalImage> mRenderTargetAlphaBlur;
  std::shared_ptr<KPMetalImage> mRetouchedImage;
  std::shared_ptr<KPMetalImage> mScratch;
  // The mask a dropped mask step left; none after a dropped image step.
  std::shared_ptr<oZImage> mBaseMask;
  std::unique_ptr<KPImageFilter> mFilter;
  std::unique_ptr<KPBlurTool> mBlurTool;
  std::unique_ptr<KPMaskMerger> mMaskMerger;
  std::shared_ptr<plat::Semaphore> mInFlightSemaphore;
  float mZoomScale = 1;
  int32_t mLastRetouchTool = -1;
  float mLastRetouchStrenght = -1;
  bool isEraseMode_ = false;
  bool commitImageNeeded_ = false;
  bool applyingEdits_ = false;
};
