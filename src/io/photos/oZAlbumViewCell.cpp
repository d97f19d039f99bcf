/*
 * Builds an album cell once and afterwards only switches parts of it on and off. The constructor
 * stacks a gradient layer, three overlapping image squares and two labels in the content view, and
 * hangs the video overlay inside the front square. Selection swaps a flat background for the
 * gradient, whose colours are read from the settings again at each layout.
 */
#include "io/photos/oZAlbumViewCell.h"

#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/graphics/Font.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/GradientView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using plat::Rect;
using plat::graphics::Color;
using namespace plat::ui;

namespace {

const Color kUnselectedBackground = Color::white(0.1);
constexpr double kThumbnailSide = 60;

void applyGradientColours(GradientLayer& layer) {
  const auto& settings = oZSettings::getSettings();
  layer.setColors({settings.getGradientColor1(), settings.getGradientColor2()});
  layer.setStartPoint({0, 0});
  layer.setEndPoint({1, 1});
  layer.setLocations({0, 1});
}

std::shared_ptr<Label> makeLabel(double y, double width, double fontSize) {
  auto label = View::make<Label>(Rect{0, y, width, 20});
  label->setFont(plat::graphics::Font::namedOrSystem("Verdana", fontSize));
  label->setNumberOfLines(1);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setTextAlignment(plat::graphics::TextAlignment::Center);
  label->setTextColor(Color::white());
  return label;
}

}  // namespace

oZAlbumViewCell::oZAlbumViewCell(Rect frame) : CollectionViewCell(frame) {
  auto content = contentView();
  const double w = bounds().width();
  gradientLayer_ = Layer::make<GradientLayer>();
  gradientLayer_->setFrame(content->bounds());
  applyGradientColours(*gradientLayer_);
  gradientLayer_->setCornerRadius(kCornerRadius);
  gradientLayer_->setHidden(true);
  // Index 0 puts the gradient beneath the squares and labels, which are added to the same content
  // view further down.
  content->insertSublayerAtIndex(gradientLayer_, 0);

  setBackgroundColor(kUnselectedBackground);
  setCornerRadius(kCornerRadius);

  // Added back to front, since each call puts its square on top of the last. At a width of 90 they
  // start at x 18, 17 and 15 and at y 5, 6 and 7, so each rear square shows as a one-point edge
  // above the next.
  imageView3_ = makeSquare(w / 2 - 27, 5, 54);
  imageView2_ = makeSquare(w / 2 - 28, 6, 56);
  imageView1_ = makeSquare(w / 2 - 30, 7, kThumbnailSide);

  // Covers the bottom third of the 60-point thumbnail, from y 40 to 60, and darkens downwards
  // behind the icon.
  gradientView_ = View::make<GradientView>(Rect{0, 40, kThumbnailSide, 20});
  gradientView_->setColors({Color::clear(), Color::black(0.33), Color::black(0.75)});
  gradientView_->setLocations({0, 0.5, 1});
  imageView1_->addSubview(gradientView_);
  videoIcon_ = View::make<ImageView>(Rect{3, 48, 15, 8});
  if (auto icon = oZUtility::imageNamed("YBVideoIcon")) videoIcon_->setImage(*icon);
  imageView1_->addSubview(videoIcon_);
  // Needs both overlay views to exist, so it comes after they are made.
  setVideoLayout(false);

  titleLabel_ = makeLabel(kThumbnailSide + 5, content->bounds().width(), 12);
  infoLabel_ = makeLabel(77, content->bounds().width(), 10);
  content->addSubview(titleLabel_);
  content->addSubview(infoLabel_);
}

std::shared_ptr<ImageView> oZAlbumViewCell::makeSquare(double x, double y, double side) {
  auto view = View::make<ImageView>(Rect{x, y, side, side});
  view->setContentMode(ContentMode::ScaleAspectFill);
  view->setClipsToBounds(true);
  // Flexible margins on both sides keep the square centred at a fixed size when the cell's width
  // changes.
  view->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin);
  view->setCornerRadius(5);
  contentView()->addSubview(view);
  return view;
}

void oZAlbumViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  // A scheme changed in the settings shows at the next layout.
  applyGradientColours(*gradientLayer_);
  // The layer has no autoresizing mask, so its frame must be brought in line with the content view
  // by hand.
  gradientLayer_->setFrame(contentView()->bounds());
}

void oZAlbumViewCell::setVideoLayout(bool video) {
  gradientView_->setHidden(!video);
  videoIcon_->setHidden(!video);
}

void oZAlbumViewCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  if (!selected) {
    setBackgroundColor(kUnselectedBackground);
    gradientLayer_->setHidden(true);
    return;
  }
  // Alpha 0 makes the background fully transparent, leaving the gradient as the visible backdrop.
  setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary().withAlpha(0));
  gradientLayer_->setHidden(false);
}
