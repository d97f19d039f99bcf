/*
 * Builds all of a strip cell's views once, in the constructor; after that a selection change only
 * alters alphas. Everything sits in one base view, with the gradient backdrop at the back and the
 * name above it. Autoresizing masks keep the parts in step when the strip gives the cell another
 * size.
 */
#include "features/KPSettingsNameCell.h"

#include "core/oZSettings.h"
#include "platform/graphics/Font.h"
#include "platform/ui/GradientView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {
constexpr uint32_t kFollowSize = ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight;
constexpr double kCorner = 4;
}  // namespace

KPSettingsNameCell::KPSettingsNameCell(Rect frame) : CollectionViewCell(frame) {
  initialize();
}

void KPSettingsNameCell::initialize() {
  setBackgroundColor(Color::clear());
  setAutoresizingMask(kFollowSize);
  mBaseView = View::make<View>(bounds());
  mBaseView->setAutoresizingMask(kFollowSize);
  // Transparent through its colour, not through the view's alpha, which would hide the subviews as
  // well.
  mBaseView->setBackgroundColor(Color{0.5, 0.5, 0.5, 0});
  addSubview(mBaseView);
  mOriginalBaseRect = mBaseView->frame();

  const Rect base = mBaseView->bounds();
  fadedView_ = View::make<View>(base);
  fadedView_->setAutoresizingMask(kFollowSize);
  fadedView_->setBackgroundColor(Color::clear());
  fadedView_->setAlpha(0);
  fadedView_->setCornerRadius(kCorner);
  // A view rather than a layer, so the gradient follows the cell's size.
  const auto gradient = oZSettings::getSettings().getDiagonalGradient();
  auto fill = View::make<ui::GradientView>();
  fill->setFrame(fadedView_->bounds());
  fill->setAutoresizingMask(kFollowSize);
  // Read once here and not again, so an existing cell keeps its colours if the settings change
  // later.
  fill->setColors(gradient.colors);
  fill->setStartPoint(gradient.startPoint);
  fill->setEndPoint(gradient.endPoint);
  fill->setCornerRadius(kCorner);
  fadedView_->addSubview(fill);
  mBaseView->addSubview(fadedView_);

  // Inset by 3 points above and below: a cell of 80 by 40 gets a label of 80 by 34. The height is
  // not flexible, so in a taller cell the extra space goes below the label.
  label_ = View::make<ui::Label>(Rect{0, 3, base.size.width, base.size.height - 6});
  label_->setFont(plat::graphics::Font::namedOrSystem("Verdana", 12));
  label_->setTextAlignment(plat::graphics::TextAlignment::Center);
  label_->setTextColor(Color::white());
  label_->setBackgroundColor(Color::clear());
  label_->setAdjustsFontSizeToFitWidth(true);
  label_->setMinimumScaleFactor(0.1);
  label_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
  mBaseView->addSubview(label_);

  highlightView_ = View::make<View>(Rect{0, base.size.height, base.size.width, 0});
  highlightView_->setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary());
  highlightView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
  highlightView_->setAlpha(0);
  mBaseView->addSubview(highlightView_);
}

void KPSettingsNameCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  // The block captures the parameter by reference, so it relies on animateWithDuration running it
  // before returning.
  ui::ViewAnimator::animateWithDuration(kSelectAnimation, [&] {
    highlightView_->setAlpha(selected ? 1 : 0);
    fadedView_->setAlpha(selected ? 0.8 : 0);
  });
}
