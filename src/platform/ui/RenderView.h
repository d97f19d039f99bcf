#pragma once

// A TextureView that draws itself through a delegate, in one of two ways:
// on a display link at the preferred frame rate while not paused, or (paused,
// with enableSetNeedsDisplay) once on the main run loop's next turn after
// each setNeedsDraw, however many requests came before it. Inside a draw the
// current drawable and a render pass descriptor that clears it to the clear
// colour are at hand; the drawable's size follows the bounds times the
// content scale factor. Main thread only.

#include <memory>
#include <optional>

#include "platform/gpu/RenderPassDescriptor.h"
#include "platform/ui/TextureView.h"

namespace plat {
class DisplayLink;
}

namespace plat::ui {

class RenderView;

class RenderViewDelegate {
 public:
  virtual ~RenderViewDelegate() = default;
  virtual void renderViewDrawableSizeWillChange(RenderView& view, Size size) = 0;
  virtual void drawInRenderView(RenderView& view) = 0;
};

class RenderView : public TextureView {
 public:
  ~RenderView() override;

  std::weak_ptr<RenderViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<RenderViewDelegate> delegate) { delegate_ = std::move(delegate); }

  bool isPaused() const { return paused_; }
  void setPaused(bool paused);
  bool enableSetNeedsDisplay() const { return enableSetNeedsDisplay_; }
  void setEnableSetNeedsDisplay(bool enable) { enableSetNeedsDisplay_ = enable; }
  int preferredFramesPerSecond() const { return preferredFramesPerSecond_; }
  void setPreferredFramesPerSecond(int framesPerSecond);
  double contentScaleFactor() const { return contentScaleFactor_; }
  void setContentScaleFactor(double scale);
  gpu::ClearColor clearColor() const { return clearColor_; }
  void setClearColor(gpu::ClearColor color) { clearColor_ = color; }

  // Asks for one draw (only while enableSetNeedsDisplay is on).
  void setNeedsDraw();
  // Draws now, through the delegate.
  void drawNow();
  int drawCount() const { return drawCount_; }

  // Inside a draw: this frame's drawable (taken on first use) and a pass
  // descriptor clearing it; null / empty when no drawable can be had.
  const Drawable* currentDrawable();
  std::optional<gpu::RenderPassDescriptor> currentRenderPassDescriptor();

 protected:
  explicit RenderView(Rect frame = {});

  void layoutSubviews() override;
  void didMoveToSuperview() override;

 private:
  void updateDrawableSize();
  void updateLink();

  std::weak_ptr<RenderViewDelegate> delegate_;
  bool paused_ = false;
  bool enableSetNeedsDisplay_ = false;
  bool drawPending_ = false;
  int preferredFramesPerSecond_ = 60;
  double contentScaleFactor_ = 1;
  gpu::ClearColor clearColor_{0, 0, 0, 1};
  std::optional<Drawable> current_;
  int drawCount_ = 0;
  std::shared_ptr<DisplayLink> link_;
};

}  // namespace plat::ui
