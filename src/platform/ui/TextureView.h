#pragma once

// A view whose content is a GPU texture: clients take the next drawable,
// render into it and present it, and the compositor then shows that texture
// in the view's bounds (under its content mode) without a CPU copy. The CPU
// renderer (snapshots, CPU screenshots) reads the texture back.
//
// Drawables come from a small ring, so the texture on screen is never the
// one being drawn next. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gpu/Forward.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/ui/ChangedParts.h"
#include "platform/ui/Drawable.h"
#include "platform/ui/View.h"

namespace plat::ui {

class TextureView : public View {
 public:
  ~TextureView() override;

  const std::shared_ptr<gpu::Device>& device() const { return device_; }
  void setDevice(std::shared_ptr<gpu::Device> device);
  gpu::PixelFormat pixelFormat() const { return pixelFormat_; }
  // RGBA8Unorm or BGRA8Unorm; others are refused (false and a log line).
  bool setPixelFormat(gpu::PixelFormat format);
  // Drawables only render and are shown, never read by shaders.
  bool framebufferOnly() const { return framebufferOnly_; }
  void setFramebufferOnly(bool only) { framebufferOnly_ = only; }
  // In pixels; zero sides give no drawable.
  gpu::Size2D drawableSize() const { return drawableSize_; }
  void setDrawableSize(gpu::Size2D size);

  // A texture of the drawable size to render into; null without a device,
  // with an empty size or one larger than the GPU allows.
  std::optional<Drawable> nextDrawable();
  // What the view shows (the last presented drawable's texture).
  std::shared_ptr<gpu::Texture> contentTexture() const override { return shown_; }
  // `changed`, when given, is the part of the texture (its pixels) outside
  // which it holds what the texture shown before it held, so that a
  // compositor may draw only that part again.
  void showTexture(std::shared_ptr<gpu::Texture> texture, std::optional<Regions> changed = std::nullopt);
  // How many textures the view has been given to show.
  uint64_t shownCount() const { return shownChanges_.version(); }
  // The part of the shown texture that can differ from the one shown when
  // `shownCount()` was `count`: empty when the same, none when that is not
  // known (it may differ anywhere).
  std::optional<gpu::Region> changedSince(uint64_t count) const { return shownChanges_.since(count); }
  // The same as a few parts.
  std::optional<Regions> changedPartsSince(uint64_t count) const { return shownChanges_.partsSince(count); }

  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override;
  // For the CPU renderer drawing the view at `scale` pixels a point: the
  // part of the shown texture under the context's clip, read back alone and
  // drawn where the whole backing store would land in `shownBounds` (the
  // bounds as shown). False, with nothing drawn, where that could differ
  // from drawing the backing store: a texture that is not one pixel of the
  // backing store each, a clip over all of it or a backing store that is
  // already current.
  bool drawShownPart(graphics::GraphicsContext& context, double scale, const Rect& shownBounds);

 protected:
  explicit TextureView(Rect frame = {});

 private:
  static constexpr size_t kRingSize = 3;

  std::shared_ptr<gpu::Device> device_;
  gpu::PixelFormat pixelFormat_ = gpu::PixelFormat::BGRA8Unorm;
  bool framebufferOnly_ = true;
  gpu::Size2D drawableSize_;
  std::vector<std::shared_ptr<gpu::Texture>> ring_;
  size_t next_ = 0;
  std::shared_ptr<gpu::Texture> shown_;
  ChangedParts shownChanges_;
};

}  // namespace plat::ui
