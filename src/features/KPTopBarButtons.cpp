#include "features/KPTopBarButtons.h"

#include <numbers>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewAnimator.h"

namespace ui = plat::ui;

namespace {
constexpr double kButtonSize = 32;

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

void KPTopBarButtons::turn(const std::vector<std::shared_ptr<ui::Button>>& buttons, int64_t orientation,
                           bool animated) {
  const double angle = orientation == 3 ? std::numbers::pi / 2 : orientation == 1 ? 0 : -std::numbers::pi / 2;
  ui::ViewAnimator::animateWithDuration(animated ? kTurnAnimation : 0, [&] {
    for (const auto& button : buttons) {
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
