/*
 * Builds five buttons in code and ties each to a member function that passes the press on to a
 * weakly held delegate. The buttons exist only after `loadView`, so the state setters and the
 * rotation handler first go through `loadButtons`, which loads the view if needed. Loading also
 * registers the toolbar with the app data for rotation, and the destructor undoes that. An active
 * state shows as a tint on a template image.
 */
#include "kova/main/KPMainToolbar.h"

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "kova/main/KPMainToolbarDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewAnimator.h"

namespace ui = plat::ui;
using plat::Rect;
using plat::graphics::Color;

namespace {

constexpr double kEdgeGap = 8;
constexpr double kTopGap = 2;

// Template images are drawn in the button's tint colour, which is what lets `setIcon` show the
// active state without a second image. The 2 point top gap and the 40 point side end at 42, inside
// the 44 point bar.
std::shared_ptr<ui::Button> makeButton(double x, uint32_t mask) {
  auto button = ui::View::make<ui::Button>(
      ui::ButtonType::Custom, Rect{x, kTopGap, KPMainToolbar::kButtonSide, KPMainToolbar::kButtonSide});
  button->setAutoresizingMask(mask);
  button->setImagesAreTemplates(true);
  return button;
}

}  // namespace

// The app data may be gone before the toolbar, hence the weak pointer. The raw `this` is passed
// because `shared_from_this` no longer works in a destructor.
KPMainToolbar::~KPMainToolbar() {
  if (const auto appData = registeredWith_.lock()) appData->unregisterAutorotateObject(this);
}

void KPMainToolbar::loadView() {
  const double width = oZCommon::getScreenSize().width;
  auto root = ui::View::make<ui::View>(Rect{0, 0, width, kHeight});
  root->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  const double side = kButtonSide;
  const uint32_t left = ui::AutoresizingFlexibleRightMargin;
  const uint32_t right = ui::AutoresizingFlexibleLeftMargin;
  homeButton_ = makeButton(kEdgeGap, left);
  sendToVideoEditorButton_ = makeButton(kEdgeGap + side, left);
  // The right-hand group is counted back from the right edge. For a width of 400 the buttons start
  // at 272, 312 and 352, and the last ends at 392, leaving the 8 point gap. The flexible left
  // margin keeps that distance when the bar's width changes.
  viewLayerButton_ = makeButton(width - kEdgeGap - 3 * side, right);
  layerStackButton_ = makeButton(width - kEdgeGap - 2 * side, right);
  exportButton_ = makeButton(width - kEdgeGap - side, right);
  const std::array<std::pair<std::shared_ptr<ui::Button>, void (KPMainToolbar::*)()>, 5> actions{{
      {homeButton_, &KPMainToolbar::home},
      {sendToVideoEditorButton_, &KPMainToolbar::sendToVideoEditor},
      {viewLayerButton_, &KPMainToolbar::toggleViewOnlyLayer},
      {layerStackButton_, &KPMainToolbar::toggleViewStack},
      {exportButton_, &KPMainToolbar::exportImage},
  }};
  for (const auto& [button, action] : actions) {
    wire(*button, action);
    root->addSubview(button);
  }
  // The view-layer and layer-stack icons depend on state, so `viewDidLoad` sets them.
  setIcon(*homeButton_, "back", false);
  setIcon(*sendToVideoEditorButton_, "exportShare", false);
  setIcon(*exportButton_, "imageExport", false);
  setView(root);
}

void KPMainToolbar::wire(ui::Button& button, void (KPMainToolbar::*action)()) {
  // The toolbar owns its buttons, so a strong capture in their handlers would form a cycle and
  // neither would be freed.
  std::weak_ptr<ui::ViewController> weak = shared_from_this();
  button.addTargetActionForControlEvents(
      this,
      [weak, action](ui::Control&) {
        if (const auto self = std::static_pointer_cast<KPMainToolbar>(weak.lock())) ((*self).*action)();
      },
      ui::ControlEventTouchUpInside);
}

// The screen sets the toolbar's states before it shows the toolbar.
void KPMainToolbar::loadButtons() {
  // `viewDidLoad` calls setters that come back here; the view is already set by then, so the check
  // lets them pass without loading again.
  if (!isViewLoaded()) view();
}

void KPMainToolbar::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(Color{0, 0, 0, 0.2});
  // These are starting values. A setter called before the view exists loads it first and applies
  // its own value afterwards, so the defaults don't overwrite it.
  sendToVideoEditorButton_->setHidden(true);
  setLayerStackActive(false);
  updateViewLayerButton();
  const auto appData = oZAppData::getAppData();
  appData->registerAutorotateObject(std::static_pointer_cast<KPMainToolbar>(shared_from_this()));
  registeredWith_ = appData;
}

void KPMainToolbar::setIcon(ui::Button& button, const char* name, bool active) {
  button.setImageForState(oZUtility::imageNamed(name), ui::ControlStateNormal);
  button.setTintColor(active ? oZSettings::getSettings().getSchemeColorPrimary()
                             : oZSettings::getLightWhiteColor());
}

void KPMainToolbar::setSendToVideoEditorVisible(bool visible) {
  loadButtons();
  sendToVideoEditorButton_->setHidden(!visible);
}

void KPMainToolbar::setViewLayerEnabled(bool enabled) {
  loadButtons();
  viewLayerButton_->setEnabled(enabled);
}

void KPMainToolbar::setLayerStackActive(bool active) {
  loadButtons();
  setIcon(*layerStackButton_, kStackIcon, active);
}

// Reads `viewOnlyLayer` at the moment of the call, so it has to be called again after that value
// changes.
void KPMainToolbar::updateViewLayerButton() {
  loadButtons();
  const bool single = oZAppData::getAppData()->viewOnlyLayer();
  viewLayerIconName_ = single ? kSingleLayerIcon : kStackIcon;
  auto button = viewLayerButton_;
  const char* name = single ? kSingleLayerIcon : kStackIcon;
  ui::ViewAnimator::transitionWithView(*button, kIconSwap, ui::ViewTransition::CrossDissolve,
                                       [button, name, single] { setIcon(*button, name, single); });
}

void KPMainToolbar::home() {
  // With no delegate set, or one already destroyed, a press does nothing; the same goes for the
  // four actions below.
  if (const auto target = delegate()) target->mainToolbarHome();
}

void KPMainToolbar::sendToVideoEditor() {
  if (const auto target = delegate()) target->mainToolbarSendToVideoEditor();
}

void KPMainToolbar::toggleViewOnlyLayer() {
  if (const auto target = delegate()) target->mainToolbarToggleViewOnlyLayer();
}

void KPMainToolbar::toggleViewStack() {
  if (const auto target = delegate()) target->mainToolbarToggleLayerStack();
}

void KPMainToolbar::exportImage() {
  if (const auto target = delegate()) target->mainToolbarExport();
}

void KPMainToolbar::changeOrientationTo(int64_t orientation) {
  loadButtons();
  // Orientation 1 is upright, 3 is a positive quarter turn, and every other value gives a negative
  // one. The angle is absolute, not added to the last: going from 3 back to 1 sets 0.
  const double turn = orientation == 1 ? 0 : (orientation == 3 ? kQuarterTurn : -kQuarterTurn);
  const auto transform = plat::AffineTransform::rotation(turn);
  const std::array<std::shared_ptr<ui::Button>, 3> turned{exportButton_, viewLayerButton_, layerStackButton_};
  ui::ViewAnimator::animateWithDuration(kTurnDuration, [turned, transform] {
    for (const auto& button : turned) button->setTransform(transform);
  });
}
