/*
 * Builds and lays out one swatch: a framed base view holding a gradient, a caption, a selection
 * mark and a boxed icon. The constructor creates the whole view tree, and later calls only change
 * its contents. A new aspect and each layout pass both end in shapeGradientView, which fits the
 * gradient to the preset's ratio. Colours and gradient type go straight to the gradient view,
 * while selection only recolours the frame and toggles the mark.
 */
#include "io/picker/KPPatternCell.h"

#include <fmt/format.h>

#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/foundation/Localization.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "uikit/oZGradientView.h"

using plat::Rect;
using plat::graphics::Color;
using namespace plat::ui;

namespace {

// Margin kept on all four sides of the gradient's container; the caption strip ignores it and
// spans the full width.
constexpr double kInset = 5;
constexpr plat::Size kIconBox{72, 24};

}  // namespace

KPPatternCell::KPPatternCell(Rect frame) : CollectionViewCell(frame) {
  initialize();
}

// Runs once, from the constructor. The later methods use these views without null checks, so each
// of them has to be created here.
void KPPatternCell::initialize() {
  mBaseView = View::make<View>(bounds());
  mBaseView->setCornerRadius(8);
  mBaseView->setBorderWidth(1);
  mBaseView->setBackgroundColor(Color::white(0.05));
  mBaseView->setBorderColor(Color::white(0.2));
  mBaseView->setClipsToBounds(true);
  mBaseView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  mOriginalBaseRect = mBaseView->frame();
  contentView()->addSubview(mBaseView);

  mGradientContainer = View::make<View>();
  mBaseView->addSubview(mGradientContainer);
  mNameLabel = View::make<Label>();
  mNameLabel->setFont(plat::graphics::Font::namedOrSystem("Verdana", 16));
  mNameLabel->setTextColor(Color::white());
  mNameLabel->setTextAlignment(plat::graphics::TextAlignment::Center);
  mNameLabel->setBackgroundColor(Color::white(0.1));
  // Placeholder only: the setAspectInfo call at the end of this method writes the caption again.
  mNameLabel->setText("1:1");
  mBaseView->addSubview(mNameLabel);

  gradientView_ = View::make<oZGradientView>();
  gradientView_->setBackgroundColor(oZSettings::getSettings().getSchemeColorDark());
  mGradientContainer->addSubview(gradientView_);

  mEllipsisView = View::make<ImageView>();
  // If the image can't be found the view stays empty, and selecting the swatch then shows the tint
  // alone.
  if (auto more = oZUtility::imageNamed("YBMore")) mEllipsisView->setImage(*more);
  mEllipsisView->setContentMode(ContentMode::Center);
  mEllipsisView->setHidden(true);
  mBaseView->addSubview(mEllipsisView);

  mIconContainerView = View::make<View>(Rect{{0, 0}, kIconBox});
  mIconContainerView->setBackgroundColor(Color::white(0.9));
  mIconContainerView->setCornerRadius(3);
  mIconContainerView->setShadowColor(Color::black());
  mIconContainerView->setShadowRadius(3);
  mIconContainerView->setShadowOpacity(0.6);
  mIconImageView = View::make<ImageView>(Rect{{0, 0}, kIconBox});
  mIconImageView->setContentMode(ContentMode::ScaleAspectFit);
  mIconImageView->setCornerRadius(3);
  mIconImageView->setShadowRadius(0.5);
  mIconImageView->setShadowOpacity(0.8);
  mIconContainerView->addSubview(mIconImageView);
  mIconContainerView->setHidden(true);
  mBaseView->addSubview(mIconContainerView);
  // Has to come last, because it writes to the label and the icon views and, through
  // shapeGradientView, sets the frames of the gradient, its container and the mark.
  setAspectInfo(KPAspectInfo(1, 1));
}

void KPPatternCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  shapeGradientView();
}

// Fits the largest rectangle of the preset's ratio into the space above the caption and centres
// it. With a base of 110 by 135 the container is 100 by 100 (135 less 10 of margin and 25 of
// caption). A 2:1 preset then gives 100 by 50 at y 25, and a 1:2 preset gives 50 by 100 at x 25.
void KPPatternCell::shapeGradientView() {
  const Rect base = mBaseView->bounds();
  const Rect container{kInset, kInset, base.width() - 2 * kInset, base.height() - 2 * kInset - kLabelHeight};
  mGradientContainer->setFrame(container);
  mNameLabel->setFrame({0, base.height() - kLabelHeight, base.width(), kLabelHeight});
  mEllipsisView->setFrame(base);
  mIconContainerView->setCenter({container.midX(), container.midY()});

  const double r = aspectInfo_.width() / aspectInfo_.height();
  const double cw = container.width();
  const double ch = container.height();
  // A container narrower in proportion than the preset is limited by its width, otherwise by its
  // height, so the shape never spills over either side.
  const plat::Size shape = cw / ch < r ? plat::Size{cw, cw / r} : plat::Size{r * ch, ch};
  gradientView_->setFrame({(cw - shape.width) / 2, (ch - shape.height) / 2, shape.width, shape.height});
}

void KPPatternCell::setGradientType(int type) {
  gradientType_ = type;
  gradientView_->setGradientType(type);
}

void KPPatternCell::setColor1(const Color& color) {
  oZRGBAColor bytes{};
  oZRGBAFromColor(bytes, color);
  gradientView_->setColor1(bytes);
}

void KPPatternCell::setColor2(const Color& color) {
  oZRGBAColor bytes{};
  oZRGBAFromColor(bytes, color);
  gradientView_->setColor2(bytes);
}

// A named preset shows its localized name; one without a name shows its two numbers without
// decimals, such as "4 : 3".
void KPPatternCell::setAspectInfo(const KPAspectInfo& info) {
  aspectInfo_ = info;
  mNameLabel->setText(info.name() ? L(*info.name())
                                  : fmt::format("{:.0f} : {:.0f}", info.width(), info.height()));
  const auto icon = info.icon() ? oZUtility::imageNamed(*info.icon()) : std::nullopt;
  if (icon) mIconImageView->setImage(*icon);
  mIconContainerView->setAlpha(1);
  // The image view keeps its former picture when the new preset has no icon, so hiding the box is
  // what stops a reused cell from showing a stale glyph.
  mIconContainerView->setHidden(!icon);
  // The ratio may have changed while the cell's own size has not, so the gradient is refitted here
  // instead of waiting for a layout pass.
  shapeGradientView();
}

void KPPatternCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  const Color primary = oZSettings::getSettings().getSchemeColorPrimary();
  mBaseView->setBorderColor(selected ? primary.withAlpha(0.7) : Color::white(0.1));
  mBaseView->setBackgroundColor(selected ? primary.withAlpha(0.3) : Color::white(0.05));
  mEllipsisView->setHidden(!selected);
}
