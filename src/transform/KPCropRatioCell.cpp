/*
 * Builds one cell of the strip as stacked pieces: a gradient layer at the back, a base view
 * holding the thumbnail, then the label and the icon. The constructor creates the pieces once, and
 * layoutContent works out their frames from the current bounds and aspect info. It runs at the end
 * of construction, on new aspect info and in each layout pass, so it has to be repeatable. A new
 * image only replaces the picture, and selection only changes the background and the gradient's
 * visibility.
 */
#include "transform/KPCropRatioCell.h"

#include <map>
#include <string>

#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using plat::Rect;
using plat::graphics::Color;
using plat::graphics::Image;
using namespace plat::ui;

namespace {

constexpr double kInset = 5;
constexpr double kDarkShade = 0.7;
const Color kUnselectedBackground = Color::white(0.1);

// Icons are shared by many cells; each is rendered once.
const Image& iconNamed(const std::string& name) {
  // A name that fails to load is stored as an empty image, so its error is logged once and not at
  // each layout. Later insertions don't move a map's entries, so the returned reference stays
  // valid.
  static std::map<std::string, Image> icons;
  auto found = icons.find(name);
  if (found == icons.end()) {
    auto image = oZUtility::imageNamed(name);
    if (!image) plat::logError("Crop ratio icon \"{}\" is missing from the resources", name);
    found = icons.emplace(name, image.value_or(Image{})).first;
  }
  return found->second;
}

}  // namespace

KPCropRatioCell::KPCropRatioCell(Rect frame) : CollectionViewCell(frame) {
  setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  auto content = contentView();
  const auto& settings = oZSettings::getSettings();
  const Color dark = settings.getSchemeColorDark();
  mGradientLayer_ = Layer::make<GradientLayer>();
  mGradientLayer_->setFrame(content->bounds());
  // The far corner is the scheme's dark colour with each channel cut to 70%, so a channel of 0.5
  // ends at 0.35. Alpha is forced to 1 at both ends.
  mGradientLayer_->setColors(
      {settings.getSchemeColorLight().withAlpha(1),
       Color{dark.red * kDarkShade, dark.green * kDarkShade, dark.blue * kDarkShade, 1}});
  mGradientLayer_->setStartPoint({0, 0});
  mGradientLayer_->setEndPoint({1, 1});
  mGradientLayer_->setLocations({0, 1});
  mGradientLayer_->setCornerRadius(kCornerRadius);
  mGradientLayer_->setHidden(true);
  // Index 0 puts the gradient beneath the subviews added to the content view below.
  content->insertSublayerAtIndex(mGradientLayer_, 0);

  setBackgroundColor(kUnselectedBackground);
  setCornerRadius(kCornerRadius);
  setClipsToBounds(true);

  baseView_ = View::make<View>(bounds());
  baseView_->setBackgroundColor(Color::black(0.05));
  baseView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  content->addSubview(baseView_);

  imageBackground_ = View::make<View>();
  imageBackground_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  imageBackground_->setBackgroundColor(Color::clear());
  baseView_->addSubview(imageBackground_);
  imageView_ = View::make<ImageView>();
  imageView_->setContentMode(ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  imageBackground_->addSubview(imageView_);

  label_ = View::make<Label>();
  label_->setFont(plat::graphics::Font::namedOrSystem("Verdana", 13));
  label_->setTextColor(Color::white());
  label_->setTextAlignment(plat::graphics::TextAlignment::Center);
  label_->setBackgroundColor(Color::clear());
  content->addSubview(label_);

  iconView_ = View::make<ImageView>();
  iconView_->setContentMode(ContentMode::ScaleAspectFit);
  iconView_->setAutoresizingMask(AutoresizingFlexibleWidth);
  iconView_->setBackgroundColor(Color{0.8, 0.8, 0.8, 1});
  iconView_->setShadowColor(Color::black());
  iconView_->setShadowRadius(3);
  iconView_->setShadowOpacity(0.3);
  iconView_->setShadowOffset({0, 3});
  content->addSubview(iconView_);
  layoutContent();
}

void KPCropRatioCell::setImage(Image image) {
  image_ = std::move(image);
  imageView_->setImage(image_);
}

void KPCropRatioCell::setAspectInfo(const KPAspectInfo& info) {
  aspectInfo_ = info;
  layoutContent();
}

void KPCropRatioCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  // Alpha 0 makes the selected background fully transparent, which leaves the look of the cell to
  // the gradient.
  setBackgroundColor(selected ? oZSettings::getSettings().getSchemeColorPrimary().withAlpha(0)
                              : kUnselectedBackground);
  mGradientLayer_->setHidden(!selected);
}

void KPCropRatioCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  layoutContent();
}

void KPCropRatioCell::layoutContent() {
  mGradientLayer_->setFrame(contentView()->bounds());
  baseView_->setFrame(bounds());
  const Rect base = baseView_->frame();
  // The inset is taken on all four sides and the label's strip from the height only: a 100 by 100
  // cell leaves 90 by 70 for the thumbnail.
  imageBackground_->setFrame({base.x() + kInset, base.y() + kInset, base.width() - 2 * kInset,
                              base.height() - 2 * kInset - kLabelHeight});
  const double w = imageBackground_->bounds().width();
  const double h = imageBackground_->bounds().height();
  const auto& info = aspectInfo_;
  // The free entry has no proportions to show, so the picture fills the area. The height test also
  // keeps a zero height out of the divisions below.
  if (info.isFree() || info.height() <= 0) {
    imageView_->setFrame({0, 0, w, h});
  } else if (info.width() / info.height() > w / h) {
    // Wider than the area: full width, centred vertically. 16:9 in 90 by 70 gives a height of
    // 50.6, starting at about 9.7.
    const double a = w * info.height() / info.width();
    imageView_->setFrame({0, h / 2 - a / 2, w, a});
  } else {
    // Taller than the area: full height, centred horizontally. 3:4 in 90 by 70 gives a width of
    // 52.5, starting at 18.75.
    const double a = h * info.width() / info.height();
    imageView_->setFrame({w / 2 - a / 2, 0, a, h});
  }
  const double cellHeight = bounds().height();
  // The width is taken from the cell's height, so the label spans the cell only while the cell is
  // square.
  label_->setFrame({0, cellHeight - kLabelHeight, cellHeight, kLabelHeight});
  label_->setText(info.label());
  iconView_->setFrame({0, 0, base.width(), kLabelHeight});
  if (info.icon()) {
    iconView_->setImage(iconNamed(*info.icon()));
    iconView_->setAlpha(1);
  } else {
    // Cells are reused, so the icon of the previous entry has to be cleared. Alpha 0 also hides
    // the view's own grey background and shadow.
    iconView_->setImage({});
    iconView_->setAlpha(0);
  }
}
