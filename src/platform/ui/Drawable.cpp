/*
 * Hands a frame's texture to its view through a weak link, so a drawable held late cannot prolong
 * the view's life.
 */
#include "platform/ui/Drawable.h"

#include "platform/ui/TextureView.h"

namespace plat::ui {

Drawable::Drawable(std::shared_ptr<gpu::Texture> texture, std::weak_ptr<TextureView> view)
    : texture_(std::move(texture)), view_(std::move(view)) {}

void Drawable::present(std::optional<Regions> changed) const {
  if (auto view = view_.lock()) view->showTexture(texture_, std::move(changed));
}

}  // namespace plat::ui
