#include "features/KPSelectionToolbar.h"

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "features/KPSelectionToolbarDelegate.h"
#include "features/KPTopBarButtons.h"
#include "platform/foundation/Localization.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

using plat::Rect;
namespace ui = plat::ui;

namespace {
constexpr double kWidth = 375;
constexpr double kButtonY = 6;
constexpr double kEdge = 8;
constexpr double kGap = 44;
}  // namespace

void KPSelectionToolbar::loadView() {
  auto root = ui::View::make<ui::View>(Rect{0, 0, kWidth, kHeight});
  auto cancel = KPTopBarButtons::makeButton(kEdge, kButtonY, "cancel");
  auto toggle = KPTopBarButtons::makeButton(kEdge + kGap, kButtonY, "viewFullStack");
  auto accept = KPTopBarButtons::makeButton(kWidth - kEdge - 32, kButtonY, "accept");
  cancel->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin);
  toggle->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin);
  accept->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
  auto title = ui::View::make<ui::Label>(Rect{2 * kGap + kEdge, 0, kWidth - 4 * kGap - 2 * kEdge, kHeight});
  title->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  title->setTextAlignment(plat::graphics::TextAlignment::Center);
  title->setFont(plat::graphics::Font::namedOrSystem("Verdana", 15));
  title->setTextColor(oZSettings::getLightWhiteColor());
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{title, cancel, toggle, accept}) {
    root->addSubview(view);
  }
  std::weak_ptr<KPSelectionToolbar> self = std::static_pointer_cast<KPSelectionToolbar>(shared_from_this());
  KPTopBarButtons::onTap(*accept, self, &KPSelectionToolbar::accept);
  KPTopBarButtons::onTap(*cancel, self, &KPSelectionToolbar::cancel);
  KPTopBarButtons::onTap(*toggle, self, &KPSelectionToolbar::toggleViewLayer);
  acceptButton_ = accept;
  cancelButton_ = cancel;
  viewLayerButton_ = toggle;
  toolbarNameLabel_ = title;
  setView(root);
}

void KPSelectionToolbar::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setBackgroundColor(plat::graphics::Color::clear());
  toolbarNameLabel()->setText(L("Mask"));
  auto state = oZAppData::getAppData();
  state->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(shared_from_this(), static_cast<oZAutorotateHandler*>(this)));
  changeOrientationToAnimated(state->currentOrientation(), false);
  refreshToggleButtonAnimated(true);
}

void KPSelectionToolbar::accept() {
  if (auto host = delegate()) host->selectionToolbarAccept();
}

void KPSelectionToolbar::cancel() {
  if (auto host = delegate()) host->selectionToolbarCancel();
}

void KPSelectionToolbar::toggleViewLayer() {
  if (auto host = delegate()) host->selectionToolbarToogleViewLayer();
  refreshToggleButtonAnimated(true);
}

void KPSelectionToolbar::refreshToggleButtonAnimated(bool animated) {
  if (auto button = viewLayerButton()) KPTopBarButtons::refreshToggle(*button, animated);
}

void KPSelectionToolbar::changeOrientationToAnimated(int64_t orientation, bool animated) {
  KPTopBarButtons::turn({acceptButton(), cancelButton(), viewLayerButton()}, orientation, animated);
}
