#pragma once

// A light view that shows one texture on a drawable of its own, drawn at
// once whenever the texture or the scaling mode changes (and before a frame
// change). Its drawable is a square whose side is the larger of the view's
// width and height times its screen's scale. Main thread only; `viewBounds`
// may be read from any thread.

#include <memory>
#include "gpu/KPAtomicRect.h"

#include "gpu/KPImageViewDrawing.h"
#include "gpu/KPMetalContext.h"
#include "platform/ui/TextureView.h"

class KPMTLImageView : public plat::ui::TextureView {
 public:
  int32_t scalingMode() const { return scalingMode_; }
  void setScalingMode(int32_t mode);
  const std::shared_ptr<plat::gpu::Texture>& texture() const { return texture_; }
  void setTexture(std::shared_ptr<plat::gpu::Texture> texture);
  const std::shared_ptr<KPMetalContext>& metalContext() const { return metalContext_; }
  plat::Rect viewBounds() const { return viewBounds_.load(); }

  plat::Rect getImageRect() const;
  static kpimageview::ScaleMatrix scaleMatrixForScalingModeTextureSizeViewSize(int32_t mode,
                                                                               plat::Size textureSize,
                                                                               plat::Size viewSize);

  // Draws the texture into the next drawable and shows it.
  void drawRect(const plat::Rect& rect);
  void updateDrawableSize();
  void setFrame(const plat::Rect& frame) override;

 protected:
  // A null context means the default one.
  KPMTLImageView(plat::Rect frame, std::shared_ptr<KPMetalContext> context);

  void layoutSubviews() override;
  void didMoveToWindow() override;

 private:
  void configureDefaults();
  double nativeScale() const;

  int32_t scalingMode_ = 0;
  std::shared_ptr<plat::gpu::Texture> texture_;
  std::shared_ptr<KPMetalContext> metalContext_;
  kpimageview::Resources resources_;
  KPAtomicRect viewBounds_;
};
