#pragma once

// A transparent sheet over the crop view that draws the crop view's
// rectangle, grid, corner marks and size label; it takes no touches.

#include <memory>

#include "platform/ui/View.h"

class oZCropView;

class oZCropDrawView : public plat::ui::View {
 public:
  std::shared_ptr<oZCropView> cropView() const { return cropView_.lock(); }
  void setCropView(const std::shared_ptr<oZCropView>& view) { cropView_ = view; }

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit oZCropDrawView(plat::Rect frame = {});

 private:
  std::weak_ptr<oZCropView> cropView_;
};
