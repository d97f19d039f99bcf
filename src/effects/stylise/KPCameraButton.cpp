/*
 * Builds a fully configured button in one call: the title goes through the localisation lookup,
 * while the accessibility identifier is used as given and so does not depend on the language.
 */
#include "effects/stylise/KPCameraButton.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"

namespace ui = plat::ui;

std::shared_ptr<ui::Button> KPCameraButton::make(plat::Rect frame, const char* title,
                                                 const char* identifier) {
  auto button = ui::View::make<ui::Button>(ui::ButtonType::Custom, frame);
  button->setTitleForState(L(title), ui::ControlStateNormal);
  button->setBorderColor(plat::graphics::Color::white(0.3));
  button->setBorderWidth(1);
  button->setCornerRadius(3);
  button->setAccessibilityIdentifier(identifier);
  button->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin);
  return button;
}
