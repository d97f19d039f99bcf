/*
 * Lays out the top bar's views and keeps its buttons in step with the canvas mode and the device
 * orientation. makeBar places them against a 375-point reference width and gives them autoresizing
 * masks, so the bar can be widened later. refreshToggle and turn change buttons that already
 * exist, inside an animation block whose duration is 0 when no animation is wanted. No state is
 * kept between calls: the caller holds the returned bar and connects the taps.
 */
#include "features/KPTopBarButtons.h"

#include <numbers>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyCommands.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"

namespace ui = plat::ui;

namespace {
constexpr double kButtonSize = 32;
constexpr double kWidth = 375;
// Centres a 32-point button in the 44-point bar: (44 - 32) / 2 = 6.
constexpr double kButtonY = 6;
constexpr double kEdge = 8;
// Step from one button's left edge to the next, which leaves 44 - 32 = 12 points between them.
constexpr double kGap = 44;

std::optional<plat::graphics::Image> resource(const char* name) {
  auto image = oZUtility::imageNamed(name);
  if (!image) plat::logWarning("top bar: no resource image \"{}\"", name);
  return image;
}
}  // namespace

void KPTopBarButtons::refreshToggle(ui::Button& toggle, bool animated) {
  const bool single = oZAppData::getAppData()->viewOnlyLayer();
  const auto image = resource(single ? "viewSingleLayer" : "viewFullStack");
  const auto tint =
      single ? oZSettings::getSettings().getSchemeColorPrimary() : oZSettings::getLightWhiteColor();
  ui::ViewAnimator::animateWithDuration(animated ? kToggleAnimation : 0, [&] {
    toggle.setImagesAreTemplates(true);
    toggle.setTintColor(tint);
    toggle.setImageForState(image, ui::ControlStateNormal);
  });
}

// The angle is absolute, not added to the current one, so repeating a call with the same
// orientation changes nothing.
void KPTopBarButtons::turn(const std::vector<std::shared_ptr<ui::Button>>& buttons, int64_t orientation,
                           bool animated) {
  const double angle = orientation == 3 ? std::numbers::pi / 2 : orientation == 1 ? 0 : -std::numbers::pi / 2;
  ui::ViewAnimator::animateWithDuration(animated ? kTurnAnimation : 0, [&] {
    for (const auto& button : buttons) {
      // Null entries are skipped, so a bar made without a tutorial button can pass all its
      // members.
      if (button) button->setTransform(plat::AffineTransform::rotation(angle));
    }
  });
}

std::shared_ptr<ui::Button> KPTopBarButtons::makeButton(double x, double y, const char* image) {
  auto button =
      ui::View::make<ui::Button>(ui::ButtonType::Custom, plat::Rect{x, y, kButtonSize, kButtonSize});
  button->setImageForState(resource(image), ui::ControlStateNormal);
  return button;
}

KPTopBarButtons::Bar KPTopBarButtons::makeBar(bool withTutorial) {
  Bar bar;
  bar.root = ui::View::make<ui::View>(plat::Rect{0, 0, kWidth, kBarHeight});
  bar.cancel = makeButton(kEdge, kButtonY, "cancel");
  bar.toggle = makeButton(kEdge + kGap, kButtonY, "viewFullStack");
  bar.accept = makeButton(kWidth - kEdge - kButtonSize, kButtonY, "accept");
  ui::KeyCommands::setRole(bar.cancel, ui::KeyCommandRole::Cancel);
  ui::KeyCommands::setRole(bar.accept, ui::KeyCommandRole::Done);
  bar.cancel->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin);
  bar.toggle->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin);
  bar.accept->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
  // Starts at x = 96 and is 375 - 176 - 16 = 183 wide, so it ends at 279 with 96 points free on
  // either side. That centres the name and leaves 12 points to the toggle, which ends at 84, and
  // to the tutorial button, which starts at 291.
  bar.name =
      ui::View::make<ui::Label>(plat::Rect{2 * kGap + kEdge, 0, kWidth - 4 * kGap - 2 * kEdge, kBarHeight});
  bar.name->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  bar.name->setTextAlignment(plat::graphics::TextAlignment::Center);
  bar.name->setFont(plat::graphics::Font::namedOrSystem("Verdana", 15));
  bar.name->setAdjustsFontSizeToFitWidth(true);
  bar.name->setTextColor(oZSettings::getLightWhiteColor());
  for (const auto& view :
       std::vector<std::shared_ptr<ui::View>>{bar.name, bar.cancel, bar.toggle, bar.accept}) {
    bar.root->addSubview(view);
  }
  // Without a tutorial, bar.tutorial stays null and its place remains empty.
  if (withTutorial) {
    bar.tutorial = makeButton(kWidth - kEdge - kButtonSize - kGap, kButtonY, "tutorial");
    bar.tutorial->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    bar.root->addSubview(bar.tutorial);
  }
  return bar;
}
