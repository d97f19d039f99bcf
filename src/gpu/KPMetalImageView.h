#pragma once

// The editor canvas: hosts a render view that is paused and drawn only on
// request, and draws one GPU image scaled into the bounds by `resizingMode`
// (0 aspect fit, 1 aspect fill, 3 actual size, others stretch). Redraws come
// from a new image, layout and frame changes, becoming visible again, and
// changes of opacity, pixel format or clear colour. The render view's content
// scale is lowered to the image's own resolution (not below 1, not above the
// screen's), so the drawable never holds more pixels than the image.
//
// Main thread only; `viewBounds` may be read from any thread.

#include <array>
#include <memory>
#include <optional>
#include <vector>
#include "gpu/KPAtomicRect.h"

#include "gpu/KPImageViewDrawing.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/ui/RenderView.h"

class KPMetalImageView : public plat::ui::View, public plat::ui::RenderViewDelegate {
 public:
  int32_t resizingMode() const { return resizingMode_; }
  void setResizingMode(int32_t mode) { resizingMode_ = mode; }
  const std::shared_ptr<KPMetalContext>& metalContext() const { return metalContext_; }
  // Nothing is drawn before a context is set.
  void setMetalContext(std::shared_ptr<KPMetalContext> context);
  const std::shared_ptr<KPMetalImage>& image() const { return image_; }
  // `changedParts`, when given, are the parts of the image (its pixels)
  // outside which it holds what it held when last set; the canvas then
  // tells the compositor which parts of its drawable changed.
  void setImage(std::shared_ptr<KPMetalImage> image,
                std::optional<plat::ui::Regions> changedParts = std::nullopt);
  std::shared_ptr<plat::ui::RenderView> renderView() const { return renderView_.lock(); }
  double screenScale() const { return screenScale_; }
  plat::Rect viewBounds() const { return viewBounds_.load(); }

  plat::gpu::PixelFormat colorPixelFormat() const;
  void setColorPixelFormat(plat::gpu::PixelFormat format);
  plat::gpu::ClearColor clearColor() const;
  void setClearColor(plat::gpu::ClearColor color);

  void setNeedsRedraw();
  // The part of its drawable the last draw drew again over what that
  // drawable held; nothing when it drew all of it.
  std::optional<plat::gpu::Region> lastDrawnPart() const { return lastDrawnPart_; }
  // The zero rectangle without an image.
  plat::Rect getImageRect() const;
  static kpimageview::ScaleMatrix scaleMatrixForScalingModeTextureSizeViewSize(int32_t mode,
                                                                               plat::Size textureSize,
                                                                               plat::Size viewSize);

  void setFrame(const plat::Rect& frame) override;
  void setContentMode(plat::ui::ContentMode mode) override;
  void setOpaque(bool opaque) override;
  void setHidden(bool hidden) override;
  void setAlpha(double alpha) override;

  void renderViewDrawableSizeWillChange(plat::ui::RenderView& view, plat::Size size) override;
  void drawInRenderView(plat::ui::RenderView& view) override;

 protected:
  explicit KPMetalImageView(plat::Rect frame);
  // Adds the render view, with this view as its delegate.
  void didMake() override;

  void didMoveToWindow() override;
  void layoutSubviews() override;

 private:
  void makeRenderPipelineState();
  void updateContentScaleFactor();

  // What a drawable was drawn from: another drawn from the same differs from
  // it only where the image changed.
  struct DrawnFrom {
    const plat::gpu::Texture* texture = nullptr;
    kpimageview::ScaleMatrix matrix{};
    uint32_t width = 0;
    uint32_t height = 0;
    std::array<double, 4> clear{};
    plat::gpu::PixelFormat format{};
    bool operator==(const DrawnFrom&) const = default;
  };

  int32_t resizingMode_ = 0;
  std::shared_ptr<KPMetalContext> metalContext_;
  std::shared_ptr<KPMetalImage> image_;
  // A drawable of the ring as it was last drawn: what made it, and how many
  // textures the render view had shown once it was shown.
  struct KeptDrawable {
    std::weak_ptr<plat::gpu::Texture> texture;
    uint64_t shownCount = 0;
    DrawnFrom drawnFrom;
  };

  DrawnFrom drawnFrom(const plat::gpu::Texture& target, const plat::gpu::ClearColor& clear) const;
  // The part of `target` that can differ from the drawable on screen;
  // nothing when that is not known.
  std::optional<plat::ui::Regions> partUnlikeShown(const plat::ui::RenderView& view,
                                                   const std::shared_ptr<plat::gpu::Texture>& target,
                                                   const DrawnFrom& drawn) const;
  // The drawable's pixels that the image's `texels` reach, drawn as
  // `drawn`; nothing when they cannot be told apart from the rest.
  static std::optional<plat::ui::Regions> drawableRegionsOfTexels(const plat::ui::Regions& texels,
                                                                  const DrawnFrom& drawn);
  // Makes `target` hold the last frame by copying what differs of the
  // drawable on screen; false (with a log line) when that cannot be done.
  bool takeLastFrame(const plat::ui::RenderView& view, const std::shared_ptr<plat::gpu::Texture>& target,
                     const DrawnFrom& drawn,
                     const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) const;
  const std::shared_ptr<plat::gpu::Texture>& clearTexel(
      const plat::gpu::ClearColor& clear, plat::gpu::PixelFormat format,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  void keepDrawable(const std::shared_ptr<plat::gpu::Texture>& target, uint64_t shownCount,
                    const DrawnFrom& drawn);

  std::optional<DrawnFrom> lastDrawn_;
  std::vector<KeptDrawable> drawables_;
  std::shared_ptr<plat::gpu::Texture> clearTexel_;
  std::array<double, 4> clearTexelColour_{};
  // The part of the image changed since the last drawable was drawn: empty
  // when none, nothing when it may have changed anywhere.
  std::optional<plat::ui::Regions> imageChange_;
  bool imageSetSinceDraw_ = false;
  std::optional<plat::gpu::Region> lastDrawnPart_;
  std::weak_ptr<plat::ui::RenderView> renderView_;
  double screenScale_ = 1;
  kpimageview::Resources resources_;
  KPAtomicRect viewBounds_;
};
