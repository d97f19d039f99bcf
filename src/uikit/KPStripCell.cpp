/*
 * Builds the cell's views once in the constructor and afterwards only recolours, rotates or fades
 * them. The base view holds the icon, the caption and, if the style asks for it, the reset overlay
 * on top. Selection and expansion can both write the base's background and the caption's colour,
 * so the later call decides what shows. Scheme colours are read when a state is applied, so a
 * changed scheme appears only at the next such call.
 */
#include "uikit/KPStripCell.h"

#include <numbers>

#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::View;

namespace {

constexpr uint32_t kFollowSize = plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight;
// The size stays fixed and all four margins flex, so spare room is shared out around the view.
constexpr uint32_t kKeepCentred =
    plat::ui::AutoresizingFlexibleLeftMargin | plat::ui::AutoresizingFlexibleRightMargin |
    plat::ui::AutoresizingFlexibleTopMargin | plat::ui::AutoresizingFlexibleBottomMargin;
constexpr double kResetSymbolSize = 30;

Color primary() {
  return oZSettings::getSettings().getSchemeColorPrimary();
}

}  // namespace

KPStripCell::KPStripCell(Rect frame, Style style) : CollectionViewCell(frame), style_(style) {
  initialize();
}

void KPStripCell::initialize() {
  setAutoresizingMask(kFollowSize);
  mBaseView_ = View::make<View>(bounds());
  mBaseView_->setAutoresizingMask(kFollowSize);
  mBaseView_->setBackgroundColor(Color{0.5, 0.5, 0.5, 0});
  mBaseView_->setCornerRadius(3);
  mBaseView_->setClipsToBounds(true);
  addSubview(mBaseView_);

  const Rect base = mBaseView_->bounds();
  const double x = base.origin.x;
  const double w = base.size.width;
  const double h = base.size.height;
  // The icon ends exactly where the caption begins: in a base 60 high it runs from 3 to 44, and
  // the caption from 44 to 57, with 3 points left below.
  imageView_ = View::make<plat::ui::ImageView>(Rect{x, 3, w, h - 19});
  imageView_->setAutoresizingMask(kFollowSize);
  imageView_->setContentMode(plat::ui::ContentMode::ScaleAspectFit);
  imageView_->setTag(1);
  imageView_->setAlpha(0.85);
  imageView_->setTintColor(Color::white());
  mBaseView_->addSubview(imageView_);

  label_ = View::make<plat::ui::Label>(Rect{x, h - 16, w, 13});
  label_->setBackgroundColor(Color::clear());
  label_->setTextColor(Color::white());
  label_->setFont(plat::graphics::Font::namedOrSystem("Verdana", 10));
  label_->setTextAlignment(plat::graphics::TextAlignment::Center);
  label_->setAdjustsFontSizeToFitWidth(true);
  // A long caption may shrink from 10 points down to 1 to fit the width.
  label_->setMinimumScaleFactor(0.1);
  label_->setAutoresizingMask(plat::ui::AutoresizingFlexibleTopMargin | plat::ui::AutoresizingFlexibleWidth);
  mBaseView_->addSubview(label_);

  if (style_.hasResetView) addResetView();
  // Taken once at construction; a later resize changes the base's frame but not this copy.
  mOriginalBaseRect_ = mBaseView_->frame();
}

void KPStripCell::addResetView() {
  resetView_ = View::make<View>(bounds().insetBy(3, 2));
  resetView_->setBackgroundColor(primary().withAlpha(0.4));
  resetView_->setContentMode(plat::ui::ContentMode::ScaleAspectFit);
  resetView_->setCornerRadius(5);
  // The overlay is added after the icon and caption and so lies over them; it stays invisible
  // until fadeOverlay raises its alpha.
  resetView_->setAlpha(0);
  mBaseView_->addSubview(resetView_);

  const Rect overlay = resetView_->bounds();
  // Centres the symbol by its corner: an overlay 54 wide has its middle at 27, so the symbol
  // starts at 12.
  auto symbol = View::make<plat::ui::ImageView>(Rect{overlay.midX() - kResetSymbolSize / 2,
                                                     overlay.midY() - kResetSymbolSize / 2, kResetSymbolSize,
                                                     kResetSymbolSize});
  symbol->setAutoresizingMask(kKeepCentred);
  symbol->setContentMode(plat::ui::ContentMode::ScaleAspectFit);
  if (auto image = oZUtility::imageNamed("catagoryReset")) {
    symbol->setImage(*image);
  } else {
    plat::logWarning("KPStripCell: no resource image \"catagoryReset\"");
  }
  symbol->setTemplate(true);
  symbol->setTintColor(Color::white(0.9));
  resetView_->addSubview(symbol);
}

void KPStripCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  if (selected) {
    // A painted base already marks the selection, so icon and caption stay white on it. In the
    // other style the base is left alone, and an expanded highlight survives being selected.
    if (style_.selectionPaintsBase) {
      mBaseView_->setBackgroundColor(oZSettings::getSettings().getGradientColor2());
      imageView_->setTintColor(Color::white());
      label_->setTextColor(Color::white());
    } else {
      label_->setTextColor(primary());
      imageView_->setTintColor(primary());
    }
    return;
  }
  setBackgroundColor(Color::clear());
  // Clears only what selection painted. In the painting style this also removes an expanded
  // highlight, although expandedCell_ stays true.
  if (style_.selectionPaintsBase) mBaseView_->setBackgroundColor(Color::clear());
  imageView_->setTintColor(Color::white());
  // Deselecting withdraws a reset offer. The check is needed because fadeOverlay logs an error for
  // cells without an overlay, which are normal here.
  if (resetView_) fadeOverlay(false);
  label_->setTextColor(Color::white());
}

void KPStripCell::setExpandedCell(bool expanded) {
  expandedCell_ = expanded;
  if (expanded) {
    mBaseView_->setBackgroundColor(oZSettings::getSettings().getSchemeColorButtonHighlight().withAlpha(0.08));
    return;
  }
  mBaseView_->setBackgroundColor(Color::clear());
  label_->setTextColor(isSelected() ? primary() : Color::white());
}

void KPStripCell::setOrientation(int64_t orientation) {
  orientation_ = orientation;
  double angle = -std::numbers::pi / 2;
  if (orientation == 3) angle = std::numbers::pi / 2;
  if (orientation == 1) angle = 0;
  // The rotation replaces the previous one instead of adding to it, so going from 3 to 1 leaves
  // the icon upright and repeated calls do no harm.
  imageView_->setTransform(plat::AffineTransform::rotation(angle));
}

void KPStripCell::fadeOverlay(bool show) {
  if (!resetView_) {
    plat::logError("KPStripCell: a cell without a reset overlay was asked to show one");
    return;
  }
  // The animation holds its own reference, so setOverlay may swap the member without affecting a
  // fade already set up.
  auto overlay = resetView_;
  plat::ui::ViewAnimator::animateWithDuration(kResetFadeDuration,
                                              [overlay, show] { overlay->setAlpha(show ? 1 : 0); });
}
