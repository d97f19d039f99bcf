/*
 * Builds a two-stage screen around one frame that holds live previews of other screens. Loading
 * creates the views, lays them out, then embeds the main screen's preview and styles the buttons,
 * since both of these read sizes set by the layout. From there stage_ decides what a tap does: in
 * stage 0 it records the answer and fades the settings preview in over the first one, in stage 1
 * it goes back or closes the screen. The recorded answer reaches the block after the screen has
 * been dismissed.
 */
#include "screens/KPNextUIOnBoarding.h"

#include <algorithm>
#include <cmath>

#include "core/oZSettings.h"
#include "kova/main/KPKovaViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/graphics/Font.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ViewAnimator.h"
#include "screens/KPSettingsViewController.h"
#include "uikit/KPGradientButton.h"

namespace ui = plat::ui;
using plat::Rect;
using plat::graphics::Color;
using ui::View;

namespace {

constexpr double kSide = 20;
constexpr double kButtonHeight = 44;
constexpr double kHeadlineHeight = 60;
constexpr double kButtonRadius = 6;
constexpr double kFrameRadius = 8;
constexpr double kPreviewRadius = 7;

constexpr Color grey(double level) {
  return {level, level, level, 1};
}

std::string headline(int stage) {
  return stage == 0 ? L("A NEW SIMPLER INTERFACE") : L("YOU CAN SWITCH ANYTIME IN THE SETTINGS");
}

}  // namespace

bool KPNextUIOnBoarding::showIfRequired(const Completion& completion) {
  if (completion) completion(false);
  return false;
}

// ---- Loading

void KPNextUIOnBoarding::loadView() {
  // The root view keeps this callback and the controller keeps the root view, so a strong pointer
  // here would make a cycle that is never freed. With the weak one, a layout pass after the
  // controller is gone does nothing.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  auto root = View::make<ui::LayoutCallbackView>([weakSelf] {
    if (auto self = std::static_pointer_cast<KPNextUIOnBoarding>(weakSelf.lock())) self->layoutViews();
  });
  root->setFrame({0, 0, 375, 667});
  root->setBackgroundColor(Color{0.08, 0.09, 0.11, 1});
  infoLabel_ = View::make<ui::Label>();
  infoLabel_->setNumberOfLines(0);
  infoLabel_->setTextAlignment(plat::graphics::TextAlignment::Center);
  infoLabel_->setTextColor(Color::white());
  infoLabel_->setFont(plat::graphics::Font::boldSystemFont(20));
  previewImage_ = View::make<View>();
  button1_ = View::make<KPGradientButton>();
  button2_ = View::make<KPGradientButton>();
  button1_->addTargetActionForControlEvents(
      this, [this](ui::Control&) { tapButton1(); }, ui::ControlEventTouchUpInside);
  button2_->addTargetActionForControlEvents(
      this, [this](ui::Control&) { tapButton2(); }, ui::ControlEventTouchUpInside);
  for (const auto& button : {button1_, button2_}) {
    button->setTitleFont(plat::graphics::Font::boldSystemFont(17));
    button->setTitleColorForState(Color::white(), ui::ControlStateNormal);
  }
  // The element type is spelled out because the pointers are to different classes, from which a
  // braced list can't deduce one.
  for (const auto& child :
       std::initializer_list<std::shared_ptr<View>>{infoLabel_, previewImage_, button1_, button2_})
    root->addSubview(child);
  setView(root);
}

void KPNextUIOnBoarding::viewDidLoad() {
  ViewController::viewDidLoad();
  stage_ = 0;
  layoutViews();
  uiSample_ = ViewController::make<KPKovaViewController>();
  uiSample_->setIsDummy(true);
  embedPreview(uiSample_->view());
  previewImage_->setBorderColor(grey(0.7));
  previewImage_->setBorderWidth(1);
  previewImage_->setCornerRadius(kFrameRadius);
  previewImage_->setClipsToBounds(true);
  styleButtons();
  showStage(0);
}

void KPNextUIOnBoarding::embedPreview(const std::shared_ptr<View>& preview) {
  // Subviews are placed in the coordinates of previewImage_, hence its bounds and not its frame.
  // Bounds of 335 by 473 give a preview of 331 by 469 at (2, 2), which leaves the border
  // uncovered. The mask lets the preview follow when layoutViews() resizes the frame, so it is
  // placed by hand just once.
  preview->setFrame(previewImage_->bounds().insetBy(kPreviewInset, kPreviewInset));
  preview->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  preview->setUserInteractionEnabled(false);
  preview->setCornerRadius(kPreviewRadius);
  preview->setClipsToBounds(true);
  previewImage_->addSubview(preview);
}

void KPNextUIOnBoarding::styleButtons() {
  for (const auto& button : {button1_, button2_}) {
    button->setCornerRadius(kButtonRadius);
    button->setClipsToBounds(true);
  }
  button1_->setBackgroundColor(grey(0.3));
  gradientButton1_ =
      KPGradientView::makeGradientLayer({grey(0.3), grey(0.2)}, {}, KPGradientView::Direction::Diagonal);
  gradientButton1_->setFrame(button1_->bounds());
  button1_->setGradient(gradientButton1_);

  // The Kova scheme's colours, whichever interface is chosen; the choice
  // itself is left as it was.
  auto& settings = oZSettings::getSettings();
  // The colours are read while the setting is switched on for a moment. Both diagonal and first
  // are copies, so the second reset can't change them. A return added before the restore would
  // leave the user with the other interface.
  const bool chosen = settings.useKovaUI();
  settings.setUseKovaUI(true);
  settings.resetSchemeColor();
  const auto diagonal = settings.getDiagonalGradient();
  const Color first = settings.getGradientColor1();
  settings.setUseKovaUI(chosen);
  settings.resetSchemeColor();
  button2_->setBackgroundColor(Color::clear());
  gradientButton2_ =
      KPGradientView::makeGradientLayer(diagonal.colors, {}, KPGradientView::Direction::Diagonal);
  gradientButton2_->setFrame(button2_->bounds());
  button2_->setBackgroundColor(first);
  button2_->setGradient(gradientButton2_);
}

void KPNextUIOnBoarding::layoutViews() {
  // Covers a layout pass that comes while loadView() is still creating the views.
  if (!previewImage_) return;
  const Rect b = view()->bounds();
  // On a root of 375 by 667 the column is 335 wide from x = 20, the buttons start at y = 603 and
  // the preview is 603 - 20 - 110 = 473 high. Each button is (335 - 20) / 2 = 157.5 wide. A root
  // 1024 wide meets the cap: 560 wide from x = 232.
  const double width = std::min(b.width() - 2 * kSide, 560.0);
  const double left = std::round((b.width() - width) / 2);
  const double buttonTop = b.height() - kSide - kButtonHeight;
  infoLabel_->setFrame({left, 40, width, kHeadlineHeight});
  const double top = infoLabel_->frame().maxY() + 10;
  // On a root less than 194 high the difference is negative, and the height becomes 0.
  previewImage_->setFrame({left, top, width, std::max(0.0, buttonTop - kSide - top)});
  const double half = (width - kSide) / 2;
  button1_->setFrame({left, buttonTop, half, kButtonHeight});
  button2_->setFrame({left + half + kSide, buttonTop, half, kButtonHeight});
  // Both are null in the first pass from viewDidLoad(), as styleButtons() makes them later. After
  // that their frames have to be set again whenever the buttons change size.
  if (gradientButton1_) gradientButton1_->setFrame(button1_->bounds());
  if (gradientButton2_) gradientButton2_->setFrame(button2_->bounds());
}

// ---- Stages

void KPNextUIOnBoarding::showStage(int stage) {
  // Changes the wording only. The callers set stage_ themselves, and the two must stay in step.
  button1_->setTitleForState(stage == 0 ? L("Later") : L("Back"), ui::ControlStateNormal);
  button2_->setTitleForState(stage == 0 ? L("Let me try!") : L("Continue"), ui::ControlStateNormal);
  infoLabel_->setText(headline(stage));
}

// "Later" doesn't close the screen: it records a refusal and goes on to stage 1, where "Continue"
// then reports false. "Back" leaves nextUIAccepted_ as it was, and the next tap in stage 0 sets it
// anew.
void KPNextUIOnBoarding::tapButton1() {
  if (stage_ == 0) {
    showStage(1);
    nextUIAccepted_ = false;
    showSettingsSample(true);
    stage_ = 1;
  } else {
    showStage(0);
    showSettingsSample(false);
    stage_ = 0;
  }
}

void KPNextUIOnBoarding::tapButton2() {
  if (stage_ == 0) {
    showStage(1);
    nextUIAccepted_ = true;
    showSettingsSample(true);
    stage_ = 1;
    return;
  }
  // The controller may be gone when the dismissal ends; then the block isn't run. An unset block
  // is skipped as well.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  dismissViewControllerAnimatedCompletion(true, [weakSelf] {
    const auto self = std::static_pointer_cast<KPNextUIOnBoarding>(weakSelf.lock());
    if (self && self->block_) self->block_(self->nextUIAccepted_);
  });
}

// The settings screen is made on first use and kept, so later calls just fade it. It is added to
// the frame after the Kova preview and so covers it; at alpha 0 the Kova preview is seen again.
void KPNextUIOnBoarding::showSettingsSample(bool show) {
  if (!settingsSample_) {
    settingsSample_ = ViewController::make<KPSettingsViewController>();
    settingsSample_->setIsDummy(true);
    embedPreview(settingsSample_->view());
  }
  const auto preview = settingsSample_->view();
  // Starting from the opposite value makes each call run the whole fade, whatever alpha an earlier
  // one left behind.
  preview->setAlpha(show ? 0 : 1);
  ui::ViewAnimator::animateWithDuration(kSettingsFade, [preview, show] { preview->setAlpha(show ? 1 : 0); });
}
