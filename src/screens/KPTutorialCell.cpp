/*
 * Builds the cell's three views once, in the constructor, from the frame it is given, and leaves
 * later size changes to the autoresizing masks. The picture fills the cell, with the play mark and
 * the title strip laid over it. The title and the tutorial's picture are not set here but through
 * the accessors, so a reused cell keeps its views and gets new contents.
 */
#include "screens/KPTutorialCell.h"

#include "core/oZUtility.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui = plat::ui;
using plat::Rect;
using plat::graphics::Color;

namespace {

constexpr double kPlaySide = 30;
constexpr double kPlayInset = 6;
// Share of the cell's height given to the title strip: a cell 240 high gets a strip of 30 that
// starts at 210.
constexpr double kLabelShare = 0.125;

}  // namespace

KPTutorialCell::KPTutorialCell(Rect frame) : CollectionViewCell() {
  // The base is built without a frame, so it must be set before bounds() is read below.
  setFrame(frame);
  setOpaque(false);
  const auto content = contentView();
  content->setFrame(bounds());
  content->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  const double width = frame.width();
  const double height = frame.height();
  imageView_ = View::make<ui::ImageView>(content->bounds());
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  imageView_->setBackgroundColor(Color{0.16, 0.18, 0.21, 1});
  imageView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  playIconImageView_ =
      View::make<ui::ImageView>(Rect{width - kPlaySide - kPlayInset, kPlayInset, kPlaySide, kPlaySide});
  if (auto play = oZUtility::imageNamed("play")) playIconImageView_->setImage(*play);
  playIconImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  playIconImageView_->setClipsToBounds(true);
  playIconImageView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  playIconImageView_->setAlpha(0.7);
  label_ = View::make<ui::Label>(Rect{0, height - height * kLabelShare, width, height * kLabelShare});
  label_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight |
                              ui::AutoresizingFlexibleTopMargin);
  label_->setUserInteractionEnabled(false);
  label_->setFont(plat::graphics::Font::namedOrSystem("Verdana", 12));
  label_->setTextColor(Color::white());
  label_->setTextAlignment(plat::graphics::TextAlignment::Center);
  label_->setMinimumScaleFactor(0.3);
  label_->setAdjustsFontSizeToFitWidth(true);
  label_->setBackgroundColor(Color{0, 0, 0, 0.5});
  // Later children lie over earlier ones, so the picture has to go in first.
  for (const auto& child :
       {std::static_pointer_cast<View>(imageView_), std::static_pointer_cast<View>(playIconImageView_),
        std::static_pointer_cast<View>(label_)})
    addSubview(child);
}
