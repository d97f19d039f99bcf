/*
 * Lays out a grid of colour buttons from a fixed table and reports the one pressed. Each layout
 * pass throws the buttons and the halo view away and builds them anew for the current width. A
 * button carries its table index in its tag; a press turns the tag back into a colour, draws a
 * glow in that colour, fades it over the button and tells the delegate.
 */
#include "uikit/oZPaletteColorViewController.h"

#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewAnimator.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::View;

namespace {

constexpr float kButtonSide = 32;
// Decides only how many buttons go in a row; the real spacing is worked out from the scroll view's
// width.
constexpr double kButtonStep = 42;

// Entries are found by index, and some colours occur twice (0x1A2331 and 0x00FF00), so a colour
// doesn't lead back to a single index.
constexpr std::array<uint32_t, oZPaletteColorViewController::kColorCount> kPalette = {
    0x000000, 0x282828, 0x333333, 0x646464, 0x808080, 0x9B9B9B, 0xB4B4B4, 0xCDCDCD, 0xE6E6E6, 0xFFFFFF,
    0xF4A822, 0xF67118, 0xBB1E09, 0x004D92, 0x00385E, 0x06A4B2, 0x78D3CC, 0xF8643E, 0xF82532, 0x1A2331,
    0xD9E068, 0xC7AD43, 0x9E6E30, 0x351810, 0x7F0B13, 0xBA001A, 0x460036, 0x5A2151, 0x72416C, 0x7F9643,
    0x78B527, 0x089E24, 0x059B7B, 0x1D00A0, 0x004CAB, 0x61677C, 0x231E27, 0x612F3F, 0x9A524D, 0xC09470,
    0xB8B079, 0xD06510, 0xEA9E00, 0xFECB4E, 0xFFEF8B, 0x647C37, 0x384919, 0x262E03, 0x1A2331, 0x007BA5,
    0x3E99AC, 0x53D9FF, 0xFF8080, 0xFFFF80, 0x80FF80, 0x00FF00, 0x80FFFF, 0x0080FF, 0xFF80C0, 0xFF80FF,
    0xFF0000, 0xFFFF00, 0x80FF00, 0x00FF40, 0x00FFFF, 0x0080C0, 0x8080C0, 0xFF00FF, 0x804040, 0xFF8040,
    0x00FF00, 0x008080, 0x004080, 0x8080FF, 0x800040, 0xFF0080, 0x800000, 0xFF8000, 0x008000, 0x008040,
    0x0000FF, 0x0000A0, 0x800080, 0x8000FF, 0x400000, 0x804000, 0x004000, 0x004040, 0x000080, 0x000040,
    0x400040, 0x400080, 0x808000, 0x808040, 0x408080, 0x997726, 0xA51B1B, 0xEBAFDD, 0xC1FB9F, 0x1F4E23,
    0xB4B8F1, 0xBFB102,
};

}  // namespace

const std::array<uint32_t, oZPaletteColorViewController::kColorCount>&
oZPaletteColorViewController::paletteColors() {
  return kPalette;
}

oZRGBAColor oZPaletteColorViewController::paletteColor(size_t index) {
  // at() throws for an index past the table. The shifts split RRGGBB: 0xF4A822 gives 244, 168 and
  // 34.
  const uint32_t rgb = kPalette.at(index);
  oZRGBAColor color;
  // Opaque: a transparent palette colour would vanish wherever it is used.
  oZSetRGBA(color, static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
            static_cast<int>(rgb & 0xFF), 255);
  return color;
}

void oZPaletteColorViewController::loadView() {
  // The root view calls back on layout, which is what gets the grid built; loadView itself makes
  // no buttons.
  auto root = View::make<plat::ui::LayoutCallbackView>([this] { viewDidLayoutSubviews(); });
  theScrollView_ = View::make<plat::ui::ScrollView>(root->bounds());
  theScrollView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                      plat::ui::AutoresizingFlexibleHeight);
  root->addSubview(theScrollView_);
  setView(root);
}

void oZPaletteColorViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setBackgroundColor(Color::clear());
}

void oZPaletteColorViewController::viewDidLayoutSubviews() {
  createColorButtons();
  haloImage_ = oZImage(kHaloSide, kHaloSide);
}

void oZPaletteColorViewController::createColorButtons() {
  // The scroll view shares ownership of its buttons, so clearing the array alone would leave the
  // old ones on screen.
  for (const auto& button : mButtonArray_) button->removeFromSuperview();
  mButtonArray_.clear();
  if (haloImageView_) haloImageView_->removeFromSuperview();

  // A width of 320 gives 310 / 42, so 7 a row. The table then fills 14 whole rows, 98 buttons, and
  // its last 4 entries aren't shown.
  const auto perRow = static_cast<int>(std::floor((view()->bounds().width() - 10) / kButtonStep));
  const auto scrollWidth = static_cast<float>(theScrollView_->bounds().width());
  // No button fits a row (a view not laid out yet): nothing to arrange.
  const int rows = perRow > 0 ? static_cast<int>(kColorCount) / perRow : 0;
  // Spreads the space left over evenly, with a gap before, between and after the buttons: for 7 in
  // a width of 320 it is (320 - 224) / 8 = 12. The step is then 44 and the content 14 * 44 + 12 =
  // 628 high.
  const float gap =
      perRow > 0 ? (scrollWidth - kButtonSide * static_cast<float>(perRow)) / static_cast<float>(perRow + 1)
                 : 0;
  const float step = gap + kButtonSide;
  theScrollView_->setContentSize({scrollWidth, step * static_cast<float>(rows) + gap});
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < perRow; ++column) {
      const auto index = static_cast<size_t>(row * perRow + column);
      auto button = View::make<plat::ui::Button>(
          plat::ui::ButtonType::Custom, Rect{step * static_cast<float>(column) + gap,
                                             step * static_cast<float>(row) + gap, kButtonSide, kButtonSide});
      button->setCornerRadius(4);
      button->setBorderColor(Color::white(0.3));
      button->setBorderWidth(1);
      button->setBackgroundColor(oZColorFromRGBA(paletteColor(index)));
      // Tags start at 1; colorButtonClicked takes the 1 off again, so the two must change
      // together.
      button->setTag(static_cast<int64_t>(index) + 1);
      // The controller owns the buttons and they own this block, so a strong pointer here would
      // form a cycle and keep the controller alive.
      button->addTargetActionForControlEvents(
          this,
          [weakSelf = weak_from_this()](plat::ui::Control& sender) {
            if (auto self = std::static_pointer_cast<oZPaletteColorViewController>(weakSelf.lock())) {
              self->colorButtonClicked(static_cast<plat::ui::Button&>(sender));
            }
          },
          plat::ui::ControlEventTouchDown);
      theScrollView_->addSubview(button);
      mButtonArray_.push_back(std::move(button));
    }
  }
  // Added after the buttons so that it lies over them, and closed to touches so that it doesn't
  // block the ones beneath. It stays invisible until a press; its frame here is a placeholder as
  // far as position goes, since showHaloOnView sets the centre.
  haloImageView_ = View::make<plat::ui::ImageView>(Rect{100, 100, 100, 100});
  haloImageView_->setUserInteractionEnabled(false);
  haloImageView_->setAlpha(0);
  theScrollView_->addSubview(haloImageView_);
}

void oZPaletteColorViewController::colorButtonClicked(const plat::ui::Button& button) {
  const oZRGBAColor color = paletteColor(static_cast<size_t>(button.tag() - 1));
  // Must be set before drawHalo, which takes the glow's colour from it.
  newColor_ = color;
  drawHalo();
  showHaloOnView(button);
  // The delegate is held weakly and may be gone; the glow is shown all the same.
  if (auto owner = delegate()) owner->colorChanged(color);
}

void oZPaletteColorViewController::drawHalo() {
  if (haloImage_.isEmpty()) haloImage_ = oZImage(kHaloSide, kHaloSide);
  for (int y = 0; y < kHaloSide; ++y) {
    for (int x = 0; x < kHaloSide; ++x) {
      // The squared distance from the pixel (10, 10), so no square root is needed.
      const int d = (10 - y) * (10 - y) + (10 - x) * (10 - x);
      oZRGBAColor pixel = newColor_;
      // Alpha falls with the squared distance: 255 at the centre, 129 at d = 40, 3 at d = 80.
      // Beyond that the formula reaches zero and then goes negative, which can't be converted to a
      // byte, hence the cut-off.
      pixel.color[3] = d > 80 ? 0 : static_cast<uint8_t>(255.0 - 255.0 * d / 81.0);
      haloImage_.setPixelAndAlphaXY(pixel, x, y);
    }
  }
  haloImage_.forceAlphaDirty();
  if (haloImageView_) haloImageView_->setImage(*haloImage_.getAlphaBlendedUIImage());
}

void oZPaletteColorViewController::showHaloOnView(const View& button) {
  // There is no halo view until the first layout has built the grid.
  if (!haloImageView_) return;
  // Both views are children of the scroll view, so the button's centre needs no conversion.
  haloImageView_->setCenter(button.center());
  // Set outside the animation so that the fade starts from full strength, even when a press comes
  // during an earlier fade.
  haloImageView_->setAlpha(1);
  plat::ui::ViewAnimator::animateWithDuration(kHaloFade, [this] { haloImageView_->setAlpha(0); });
}
