/*
 * Builds a list cell from parts that are set up separately and shows its state through the
 * background colour. The thumbnail and the caption can be set up in either order: each looks for
 * the other and, with textBelowImage_ set, shortens the thumbnail to make room. Setting either one
 * again replaces its old view. The look changes touch only the background and the custom selection
 * view, never the thumbnail.
 */
#include "uikit/oZVListCell.h"

#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewAnimator.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::View;

namespace {
constexpr Color kHighlightOrange{1.0, 115.0 / 255.0, 0, 0.9};
}

oZVListCell::~oZVListCell() {
  // The getters hand out shared pointers, so a part may outlive the cell; it is detached here
  // rather than left to its last owner.
  if (checkboardView_) checkboardView_->removeFromSuperview();
  if (iconView_) iconView_->removeFromSuperview();
  if (customView_) customView_->removeFromSuperview();
}

Rect oZVListCell::insetBounds() const {
  return bounds().insetBy(inflateSize_, inflateSize_);
}

void oZVListCell::setupImage(const plat::graphics::Image& image) {
  if (iconView_) iconView_->removeFromSuperview();
  Rect frame = bounds().insetBy(kThumbnailInset, kThumbnailInset);
  if (labelView_ && textBelowImage_) frame.size.height *= kCaptionImageShare;
  iconView_ = View::make<plat::ui::ImageView>(frame);
  iconView_->setContentMode(plat::ui::ContentMode::ScaleAspectFit);
  iconView_->setImage(image);
  addSubview(iconView_);
  setCornerRadius(3);
  setClipsToBounds(true);
  setBackgroundColor(Color::black());
  // The new thumbnail was added on top and would cover an existing caption.
  if (labelView_) bringSubviewToFront(labelView_);
}

void oZVListCell::resizeCheckboardView() {
  if (!checkboardView_ || !iconView_) return;
  const auto image = iconView_->image().size();
  const Rect thumb = iconView_->frame();
  // Guards the divisions below; without a usable size the old frame stays.
  if (image.width <= 0 || image.height <= 0 || thumb.width() <= 0 || thumb.height() <= 0) return;
  const double cell_w = bounds().width();
  const double cell_h = bounds().height();
  // A flatter image than the thumbnail is limited by width, any other by height. In a 100 by 100
  // cell with a 92 by 92 thumbnail, a 200 by 100 image gives a height of 46 at y = 27.
  if (image.height / image.width < thumb.height() / thumb.width()) {
    const double h = thumb.width() * image.height / image.width;
    checkboardView_->setFrame({thumb.x(), (cell_h - h) / 2, thumb.width(), h});
  } else {
    const double w = thumb.height() * image.width / image.height;
    checkboardView_->setFrame({(cell_w - w) / 2, thumb.y(), w, thumb.height()});
  }
}

void oZVListCell::setupText(const std::optional<std::string>& text) {
  const Rect b = insetBounds();
  if (!text) {
    if (iconView_) iconView_->setFrame(b);
    return;
  }
  if (labelView_) labelView_->removeFromSuperview();
  // In a 100 by 100 cell the caption starts at (4, 55) and measures 92 by 40, which leaves 5 free
  // at the bottom.
  labelView_ = View::make<plat::ui::Label>(
      Rect{b.x() + 4, b.y() + 0.55 * b.height(), b.width() - 8, 0.4 * b.height()});
  labelView_->setNumberOfLines(3);
  labelView_->setBackgroundColor(Color::clear());
  labelView_->setTextColor(Color::white());
  labelView_->setAdjustsFontSizeToFitWidth(true);
  labelView_->setFont(plat::graphics::Font::namedOrSystem("TimesNewRomanPS-ItalicMT",
                                                          oZCommon::isInterfaceiPhone() ? 11 : 14));
  labelView_->setTextAlignment(plat::graphics::TextAlignment::Center);
  labelView_->setShadowColor(Color::black());
  labelView_->setShadowOffset({1, 1});
  labelView_->setText(*text);
  addSubview(labelView_);
  if (iconView_ && textBelowImage_)
    iconView_->setFrame({b.x(), b.y(), b.width(), b.height() * kCaptionImageShare});
}

void oZVListCell::setupCustomView(const std::shared_ptr<View>& view) {
  customView_ = view;
  if (!view) return;
  view->setFrame(insetBounds());
  addSubview(view);
}

void oZVListCell::setupCustomSelectionView(const std::shared_ptr<View>& view) {
  customSelectionView_ = view;
  if (!view) return;
  view->setFrame(insetBounds());
  view->setHidden(true);
  addSubview(view);
  // Sublayers do not follow their view's new frame by themselves, so each is stretched to the
  // view's own bounds.
  for (const auto& layer : view->sublayers()) layer->setFrame(view->bounds());
}

void oZVListCell::animateBackground(const Color& color) {
  plat::ui::ViewAnimator::animateWithDuration(kLookDuration, [this, color] { setBackgroundColor(color); });
}

void oZVListCell::setSelected(bool selected) {
  selected_ = selected;
  if (customSelectionView_) customSelectionView_->setHidden(!selected);
  // The thumbnail's inset leaves the background visible around it, so this colour appears as the
  // rim.
  animateBackground(selected ? oZSettings::getSettings().getSchemeColorPrimary().withAlpha(0.9)
                             : Color::black());
}

void oZVListCell::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  selected_ = !highlighted;
  // Uses the same view and background as setSelected, so whichever of the two is called last
  // decides what shows.
  if (customSelectionView_) customSelectionView_->setHidden(!highlighted);
  animateBackground(highlighted ? kHighlightOrange : Color::black());
}
