#pragma once

// One frame's texture of a TextureView: drawn into on the GPU, then
// presented, after which the view shows it (the compositor samples it
// directly). Work that draws into it must be committed before the next frame
// is composited; the one queue keeps the order.

#include <memory>
#include <optional>

#include "platform/gpu/Forward.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/ui/ChangedParts.h"

namespace plat::ui {

class TextureView;

class Drawable {
 public:
  Drawable(std::shared_ptr<gpu::Texture> texture, std::weak_ptr<TextureView> view);

  const std::shared_ptr<gpu::Texture>& texture() const { return texture_; }
  // Makes the view show this texture; nothing once the view has gone.
  // `changed` as TextureView::showTexture takes it.
  void present(std::optional<Regions> changed = std::nullopt) const;

 private:
  std::shared_ptr<gpu::Texture> texture_;
  std::weak_ptr<TextureView> view_;
};

}  // namespace plat::ui
