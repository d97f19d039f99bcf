/*
 * Shows the bottom bar in which the canvas's pixel size is edited, and applies the accepted size
 * to the layer stack. Typing goes into two invisible text fields; each change is parsed, linked to
 * the other side if the lock is on, held within limits and shown on the size buttons, touching
 * only mEditedSize. The snapshot taken at load is the state that undo returns to, and accept
 * passes it on with the edited size. While a field is edited the button container lives in the top
 * controller's view instead of the bar's, so closing and accepting must both remove it explicitly.
 */
#include "transform/KPResizeBaseBottomBar.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "classic/pages/KPHomeToolToolbar.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPActionHistory.h"
#include "document/KPActionResizeBase.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewAnimator.h"
#include "transform/KPBaseCropBottomBar.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

// The editor's bottom area (strip and tab bar) on a phone.
constexpr double kBarWidth = 375;
constexpr double kBarHeight = 100;
constexpr double kInfoHeight = 30;
constexpr double kButtonWidth = 90;
constexpr double kButtonHeight = 36;
constexpr double kLinkSide = 36;
// Space between the top bar's lower edge and the lifted button container.
constexpr double kLiftGap = 10;

// Text that does not start with a number reads as 0; numbers beyond the
// 32-bit range are held at its ends.
int32_t readInteger(const std::string& text) {
  errno = 0;
  // strtoll stops at the first character that is not a digit, so "12px" gives 12. It saturates at
  // the 64-bit ends, so the clamp below also handles longer digit strings.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int32_t>(
      std::clamp<long long>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The other side at the canvas's aspect, halves away from zero, at least 1.
double linkedSide(double canvasThis, double canvasOther, int32_t value) {
  // For a 1000 x 800 canvas and a typed width of 333, 800 * 333 / 1000 = 266.4 gives a height of
  // 266. The callers check that canvasOther is above 0 before dividing by it.
  const auto side = static_cast<float>(canvasThis * value / canvasOther);
  return std::max(1.0f, std::round(side));
}

Size canvasSize() {
  const auto stack = oZAppData::getAppData()->getLayerStack();
  return stack ? stack->baseSize() : Size{};
}

std::string sideText(double side) {
  // The cast drops the fraction part that std::to_string would print for a double: 500 rather than
  // 500.000000.
  return std::to_string(static_cast<int>(side));
}

std::shared_ptr<ui::Button> sizeButton(Rect frame) {
  auto button = ui::View::make<ui::Button>(ui::ButtonType::Custom, frame);
  button->setBorderWidth(1);
  button->setBorderColor(Color::white(0.3));
  button->setCornerRadius(3);
  button->setClipsToBounds(true);
  return button;
}

std::shared_ptr<ui::Label> caption(Rect frame) {
  auto label = ui::View::make<ui::Label>(frame);
  label->setTextColor(Color::white());
  label->setTextAlignment(plat::graphics::TextAlignment::Center);
  return label;
}

}  // namespace

// ---- The canvas change

Rect KPResizeBaseBottomBar::keptRectForNewSize(Size oldSize, Size newSize) {
  // The kept part has the new canvas's aspect and is centred on the old one. A landscape size
  // keeps the full old width, a portrait or square one the full old height. From 1000 x 800 to
  // 2000 x 1000, D = 1000 and E = 500, giving {0, 0.1875, 1, 0.625}. The result can reach outside
  // the old canvas: from 2000 x 1000 to 1000 x 900, E = 1800 gives y = -0.4 and height 1.8. Old
  // sides and the new height or width used as divisor must not be 0.
  const double W = oldSize.width;
  const double H = oldSize.height;
  const double w = newSize.width;
  const double h = newSize.height;
  const double D = w > h ? W : w * H / h;
  const double E = w > h ? h * W / w : H;
  return {(W - D) / 2 / W, (H - E) / 2 / H, D / W, E / H};
}

// A resize places layers exactly as a crop to cropRect would, so both tools share the crop bar's
// calculation. Here `size` is the canvas size before the change.
oZBlendInfo KPResizeBaseBottomBar::computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(
    Size size, const oZBlendInfo& info, Rect cropRect) {
  return KPBaseCropBottomBar::computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(size, info, cropRect);
}

void KPResizeBaseBottomBar::updateBaseSizeToOldSnapshot(Size size, const oZBlendInfoSnapShot& oldSnapshot) {
  const auto appData = oZAppData::getAppData();
  const auto stack = appData->getLayerStack();
  if (!stack) return;
  // Read before updateBaseSize replaces it: the layer placements, the kept part and the history
  // action all need the old size.
  const Size old = stack->baseSize();
  if (old.width <= 0 || old.height <= 0 || size.width < 1 || size.height < 1) {
    plat::logError("The canvas cannot change from {} x {} to {} x {}", old.width, old.height, size.width,
                   size.height);
    return;
  }
  const Rect kept = keptRectForNewSize(old, size);
  for (int i = 0; i < stack->numberOfLayers(); ++i) {
    const auto layer = stack->layerAtIndex(i);
    // The layer's placement is about to change, so a layer with shadow parameters has its shadow
    // position marked as modified.
    if (layer->shadowParams()) layer->setShadowPositionModified(true);
    stack->setBlendInfoOfLayerAtIndex(
        computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(old, stack->blendInfoOfLayerAtIndex(i), kept),
        i);
  }
  stack->updateBaseSize(size);
  appData->resetZoomForCurrentLayer();
  stack->serialize();
  // Taken only once the layers are re-placed and the canvas has its new size, so it holds the
  // state that the action records as the result.
  oZBlendInfoSnapShot after;
  after.takeSnapshot(*stack);
  const auto history = appData->history();
  // Without a history the resize itself stands, already applied and saved; only the undo step is
  // left out.
  if (!history) {
    plat::logWarning("No document history: the canvas size cannot be undone");
    return;
  }
  history->addAction(std::make_shared<KPActionResizeBase>(old, size, oldSnapshot, after));
}

// ---- Views

void KPResizeBaseBottomBar::loadView() {
  auto root = ui::View::make<ui::View>(Rect{0, 0, kBarWidth, kBarHeight});
  root->setAutoresizesSubviews(true);
  // Two buttons, the link and 20 points of spacing: 2 * 90 + 36 + 20 = 236. The parts start at 4,
  // 100 and 142, which leaves 4 at both ends and 6 between them. Changing a width means changing
  // these offsets and those of the captions below.
  const double containerWidth = 2 * kButtonWidth + kLinkSide + 20;
  buttonContainer_ =
      ui::View::make<ui::View>(Rect{(kBarWidth - containerWidth) / 2, 24, containerWidth, kButtonHeight + 8});
  buttonContainer_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin |
                                        ui::AutoresizingFlexibleRightMargin);
  widthButton_ = sizeButton({4, 4, kButtonWidth, kButtonHeight});
  widthButton_->setAccessibilityLabel("Width");
  aspectLockButton_ =
      ui::View::make<ui::Button>(ui::ButtonType::Custom, Rect{kButtonWidth + 10, 4, kLinkSide, kLinkSide});
  aspectLockButton_->setAccessibilityLabel("Link");
  heightButton_ = sizeButton({kButtonWidth + kLinkSide + 16, 4, kButtonWidth, kButtonHeight});
  heightButton_->setAccessibilityLabel("Height");
  for (const auto& view :
       std::initializer_list<std::shared_ptr<ui::View>>{widthButton_, aspectLockButton_, heightButton_})
    buttonContainer_->addSubview(view);
  root->addSubview(buttonContainer_);
  const double left = (kBarWidth - containerWidth) / 2;
  widthLabel_ = caption({left + 4, 4, kButtonWidth, 18});
  heightLabel_ = caption({left + kButtonWidth + kLinkSide + 16, 4, kButtonWidth, 18});
  infoLabel_ = caption({10, kBarHeight - kInfoHeight - 2, kBarWidth - 20, kInfoHeight});
  infoLabel_->setNumberOfLines(2);
  infoLabel_->setFont(plat::graphics::Font::systemFont(12));
  infoLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
  // The fields belong to the root, not to the button container, so they stay in place when the
  // container moves to another view during editing. Their size hardly matters, as viewDidLoad
  // makes them invisible.
  textFieldWidth_ = ui::View::make<ui::TextField>(Rect{0, 0, 10, 10});
  textFieldHeight_ = ui::View::make<ui::TextField>(Rect{0, 0, 10, 10});
  for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
           widthLabel_, heightLabel_, infoLabel_, textFieldWidth_, textFieldHeight_})
    root->addSubview(view);
  setView(root);
}

void KPResizeBaseBottomBar::viewDidLoad() {
  KPHomeToolsBottomBar::viewDidLoad();
  aspectLocked_ = true;
  mEditedSize = canvasSize();
  const auto self = std::static_pointer_cast<KPResizeBaseBottomBar>(shared_from_this());
  const std::weak_ptr<KPResizeBaseBottomBar> weak = self;
  // Shares ownership with the bar but points at its TextFieldDelegate base, the type the fields
  // expect.
  const auto delegate =
      std::shared_ptr<ui::TextFieldDelegate>(self, static_cast<ui::TextFieldDelegate*>(this));
  const auto wire = [&](ui::TextField& field, void (KPResizeBaseBottomBar::*changed)()) {
    field.setAlpha(0);
    field.setDelegate(delegate);
    field.addTargetActionForControlEvents(
        &field,
        [weak, changed](ui::Control&) {
          // The bar owns the fields and they hold this handler, so a strong pointer here would
          // form a cycle and keep the bar alive.
          if (const auto bar = weak.lock()) ((*bar).*changed)();
        },
        ui::ControlEventEditingChanged);
  };
  wire(*textFieldWidth_, &KPResizeBaseBottomBar::widthDidChange);
  wire(*textFieldHeight_, &KPResizeBaseBottomBar::heightDidChange);
  const auto tap = [&](ui::Button& button, void (KPResizeBaseBottomBar::*action)()) {
    button.addTargetActionForControlEvents(
        &button,
        [weak, action](ui::Control&) {
          if (const auto bar = weak.lock()) ((*bar).*action)();
        },
        ui::ControlEventTouchUpInside);
  };
  tap(*widthButton_, &KPResizeBaseBottomBar::editWidth);
  tap(*heightButton_, &KPResizeBaseBottomBar::editHeight);
  tap(*aspectLockButton_, &KPResizeBaseBottomBar::aspectLockUnlock);
  // Must be taken before anything is accepted: this is the old side of the resize action.
  if (const auto stack = oZAppData::getAppData()->getLayerStack()) mOldSnapshot.takeSnapshot(*stack);
  showSides();
  widthLabel_->setText(L("Width"));
  heightLabel_->setText(L("Height"));
  infoLabel_->setText(L("This is the size at which the image will be saved"));
  buttonContainer_->setBackgroundColor(Color::clear());
  buttonContainer_->setCornerRadius(5);
  aspectLockButton_->setAlpha(0.8);
  if (auto image = oZUtility::imageNamed("link"))
    aspectLockButton_->setImageForState(*image, ui::ControlStateNormal);
}

void KPResizeBaseBottomBar::showSides() {
  // The titles change with every keystroke, possibly while the container is still moving. Laying
  // the buttons out inside the block settles the new text at once instead of leaving it to a
  // later, animated layout.
  ui::ViewAnimator::performWithoutAnimation([&] {
    widthButton_->setTitleForState(sideText(mEditedSize.width), ui::ControlStateNormal);
    heightButton_->setTitleForState(sideText(mEditedSize.height), ui::ControlStateNormal);
    widthButton_->layoutIfNeeded();
    heightButton_->layoutIfNeeded();
  });
}

// ---- Editing

void KPResizeBaseBottomBar::startEditing(const std::shared_ptr<ui::TextField>& field,
                                         const std::shared_ptr<ui::Button>& active,
                                         const std::shared_ptr<ui::Button>& other) {
  // Focus is taken before the lift. When the other field was being edited, its end of editing
  // brings the container down; if that happens during this call, moveTextFieldsUp then raises it
  // again.
  field->becomeFirstResponder();
  moveTextFieldsUp();
  if (oZAppData::getAppData()->isUIKova()) toolbar()->showActionButtons(true);
  // Must follow moveTextFieldsUp, which paints both buttons grey and would wipe out the highlight.
  active->setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary());
  other->setBackgroundColor(Color::white(0.33));
  // Emptied fields make the first digit start a new number. mEditedSize is not touched here, so
  // the buttons show the former sides until something is typed.
  textFieldWidth_->setText("");
  textFieldHeight_->setText("");
}

void KPResizeBaseBottomBar::editWidth() {
  startEditing(textFieldWidth_, widthButton_, heightButton_);
}

void KPResizeBaseBottomBar::editHeight() {
  startEditing(textFieldHeight_, heightButton_, widthButton_);
}

void KPResizeBaseBottomBar::aspectLockUnlock() {
  // Toggling leaves both sides as they are; the next typed side is the first to follow the new
  // state.
  aspectLocked_ = !aspectLocked_;
  if (auto image = oZUtility::imageNamed(aspectLocked_ ? "link" : "unlink"))
    aspectLockButton_->setImageForState(*image, ui::ControlStateNormal);
}

void KPResizeBaseBottomBar::widthDidChange() {
  computeHeightAndWidthForNewWidth(readInteger(textFieldWidth_->text()));
  correctAndUpdateNewSize();
}

void KPResizeBaseBottomBar::heightDidChange() {
  computeHeightAndWidthForNewHeight(readInteger(textFieldHeight_->text()));
  correctAndUpdateNewSize();
}

void KPResizeBaseBottomBar::computeHeightAndWidthForNewWidth(int32_t width) {
  mEditedSize.width = width;
  // The link uses the aspect of the canvas, which stays unchanged until accept, not that of the
  // edited sides. Rounding errors therefore don't build up from one keystroke to the next.
  const Size canvas = canvasSize();
  if (aspectLocked_ && canvas.width > 0) mEditedSize.height = linkedSide(canvas.height, canvas.width, width);
}

void KPResizeBaseBottomBar::computeHeightAndWidthForNewHeight(int32_t height) {
  mEditedSize.height = height;
  const Size canvas = canvasSize();
  if (aspectLocked_ && canvas.height > 0) mEditedSize.width = linkedSide(canvas.width, canvas.height, height);
}

void KPResizeBaseBottomBar::correctAndUpdateNewSize() {
  const int32_t limit = oZCommon::getMaxSupportedGPUDim();
  // With the sides linked, each correction recomputes the other side too. For a limit of 4096 and
  // a 1000 x 2000 canvas, a typed width of 3000 links to a height of 6000; the height is then held
  // at 4096 and the width becomes 2048.
  if (mEditedSize.width > limit) computeHeightAndWidthForNewWidth(limit);
  if (mEditedSize.height > limit) computeHeightAndWidthForNewHeight(limit);
  // An emptied field reads as 0 and ends up here as 1, with the other side linked to it: 1 x 2 on
  // a 1000 x 2000 canvas.
  if (mEditedSize.width < 1) computeHeightAndWidthForNewWidth(1);
  if (mEditedSize.height < 1) computeHeightAndWidthForNewHeight(1);
  // Typing after the limit was hit starts afresh.
  if (mEditedSize.width == limit) {
    textFieldWidth_->setText("");
    if (aspectLocked_) textFieldHeight_->setText("");
  }
  if (mEditedSize.height == limit) {
    textFieldHeight_->setText("");
    // When linked, the side that hit the limit may not be the one being typed. In the 3000 example
    // above it is the height, so the width field has to be emptied as well or the next digit would
    // extend 3000.
    if (aspectLocked_) textFieldWidth_->setText("");
  }
  showSides();
}

void KPResizeBaseBottomBar::moveTextFieldsUp() {
  if (textFieldsAreUp_) return;
  const auto top = oZUtility::topMostController();
  if (!top || !top->view()) return;
  // Set only once there is a view to lift into; without one the container stays in the bar and
  // moveTextFieldsDown has nothing to undo.
  textFieldsAreUp_ = true;
  downFrame_ = buttonContainer_->frame();
  // Converted while the container still has its superview. Given this frame in the new parent, it
  // appears at the same place on screen and the animation starts from there.
  const Rect onScreen = buttonContainer_->superview()
                            ? buttonContainer_->superview()->convertRectToView(downFrame_, top->view().get())
                            : downFrame_;
  buttonContainer_->removeFromSuperview();
  buttonContainer_->setFrame(onScreen);
  buttonContainer_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin |
                                        ui::AutoresizingFlexibleRightMargin |
                                        ui::AutoresizingFlexibleBottomMargin);
  top->view()->addSubview(buttonContainer_);
  widthButton_->setBackgroundColor(Color::white(0.33));
  heightButton_->setBackgroundColor(Color::white(0.33));
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const double lifted = (geometry ? geometry->topBarHeight() + geometry->topMargin() : 0) + kLiftGap;
  // The animation block holds the container itself, so it does not depend on the bar being alive.
  const auto container = buttonContainer_;
  ui::ViewAnimator::animateWithDuration(kLiftDuration, [container, lifted] {
    Rect frame = container->frame();
    frame.origin.y = lifted;
    container->setFrame(frame);
    container->setAlpha(1);
    container->setBackgroundColor(Color::black(0.5));
  });
}

void KPResizeBaseBottomBar::moveTextFieldsDown() {
  // Every end of editing calls this, so it must do nothing when the container was not lifted.
  if (!textFieldsAreUp_) return;
  textFieldsAreUp_ = false;
  buttonContainer_->removeFromSuperview();
  view()->addSubview(buttonContainer_);
  const auto container = buttonContainer_;
  // The height and size come from the frame saved at the lift, but x is centred anew because the
  // bar's width may have changed since. A 236 wide container goes to 69.5 in a 375 wide bar and to
  // 89 in one 414 wide.
  const Rect down{(view()->bounds().width() - downFrame_.width()) / 2, downFrame_.y(), downFrame_.width(),
                  downFrame_.height()};
  ui::ViewAnimator::animateWithDuration(kLiftDuration, [container, down] {
    container->setFrame(down);
    container->setAlpha(1);
    container->setBackgroundColor(Color::clear());
  });
}

void KPResizeBaseBottomBar::removeContainer() {
  // A lifted container is a child of the top controller's view and would stay on screen after the
  // bar has gone.
  buttonContainer_->removeFromSuperview();
}

void KPResizeBaseBottomBar::homeToolToolbarClose() {
  removeContainer();
  notifyClosed();
}

void KPResizeBaseBottomBar::homeToolToolbarAccept() {
  removeContainer();
  // Uses the corrected sides rather than the fields' text, which may be empty.
  updateBaseSizeToOldSnapshot(mEditedSize, mOldSnapshot);
  // The canvas change does not mark the session itself, so it is done here.
  oZAppData::getAppData()->markIfCurrentSesionNotInternal();
  notifyClosed();
  plat::Analytics::logEvent("tool_used", plat::Value::dictionary({{"tool", "Resize Base"}}));
}
