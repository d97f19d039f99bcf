/*
 * Draws one grid cell in layers: a checkerboard painted by the cell itself, then the photo, then a
 * progress wheel. didMake creates the two subviews and ends with a layout pass, and later passes
 * fit them to the current bounds.
 */
#include "io/stock/KPPixabayImageCell.h"

#include <algorithm>
#include <optional>

#include "core/oZUtility.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "uikit/KPProgressWheel.h"

using namespace plat::ui;

namespace {

const std::optional<plat::graphics::Image>& checkerboardTile() {
  // Loaded on first use and shared by the cells. A failed load is kept as well, so it is not tried
  // again.
  static const std::optional<plat::graphics::Image> tile = oZUtility::imageNamed("checkboard");
  return tile;
}

}  // namespace

KPPixabayImageCell::KPPixabayImageCell(plat::Rect frame) : CollectionViewCell(frame) {
  setOpaque(false);
  setBackgroundColor(plat::graphics::Color::white(0.13));
}

void KPPixabayImageCell::didMake() {
  CollectionViewCell::didMake();
  const auto content = contentView();
  content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  const plat::Rect b = bounds();
  imageView_ = View::make<ImageView>(b);
  imageView_->setContentMode(ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  imageView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  content->addSubview(imageView_);

  progressWheeel_ = View::make<KPProgressWheel>();
  content->addSubview(progressWheeel_);
  // Run last, because layoutSubviews uses both subviews without checking them.
  layoutSubviews();
}

void KPPixabayImageCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const plat::Rect b = bounds();
  contentView()->setFrame(b);
  imageView_->setFrame(b);
  // The wheel is a centred square of at most kMaxWheelSide: a 120 by 80 cell gets 50 at (35, 15),
  // a 40 by 30 cell gets 30 at (5, 0).
  const double side = std::min({b.width(), b.height(), kMaxWheelSide});
  progressWheeel_->setFrame({b.midX() - side / 2, b.midY() - side / 2, side, side});
}

// The checkerboard shows wherever no thumbnail covers the cell.
void KPPixabayImageCell::draw(plat::graphics::GraphicsContext& context) {
  const auto& tile = checkerboardTile();
  // Without the tile the plain background colour remains.
  if (!tile) return;
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.setFillPattern(*tile);
  context.fillRect(bounds());
}
