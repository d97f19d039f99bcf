/*
 * Provides the frame of a bottom panel: a grip bar, a title, a close button and a drag that closes
 * it. The button and the drag both end in slideOutPanel, which moves the view down by its own
 * height and then calls panelDidClose. Subclasses react through panelWillClose and panelDidClose,
 * and add their content after the base's loadView and viewDidLoad have run. The panel moves by its
 * transform alone, so its frame in the layout need not change.
 */
#include "kova/panels/KPSlidingBottomPanel.h"

#include <algorithm>
#include <cctype>

#include "core/oZUtility.h"
#include "kova/panels/UpperCased.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyCommands.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/oZAppCoverView.h"

using plat::AffineTransform;
using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

constexpr Color grey(double white) {
  return {white, white, white, 1};
}

constexpr double kTopBarWidth = 150;
constexpr double kTopBarY = 5;
constexpr double kTopBarHeight = 3;
constexpr double kTitleY = 80;
constexpr double kTitleHeight = 30;
constexpr double kCloseWidth = 105;
constexpr double kCloseHeight = 52;

}  // namespace

// The label exists from construction on, so setTitle can use it before the view is loaded.
KPSlidingBottomPanel::KPSlidingBottomPanel()
    : topBar_(ui::View::make<ui::View>()),
      titleLabel_(ui::View::make<ui::Label>()),
      closeButton_(ui::View::make<ui::Button>(ui::ButtonType::Custom)) {}

void KPSlidingBottomPanel::loadView() {
  auto root = ui::View::make<ui::View>(Rect{{0, 0}, kDesignSize});
  root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  setView(root);
}

void KPSlidingBottomPanel::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(grey(0.12));
  setupPanGesture();
  setupTopBar();
  setupTitleLabel();
  setupCloseButton();
}

// The controller keeps the title as given, while the label shows it in capitals: "Transform"
// becomes "TRANSFORM". No title leaves both empty.
void KPSlidingBottomPanel::setTitle(std::optional<std::string> title) {
  ui::ViewController::setTitle(title.value_or(""));
  titleLabel_->setText(title ? upperCased(*title) : std::string());
}

void KPSlidingBottomPanel::setupTopBar() {
  const double width = view()->bounds().width();
  // Centred for the width at loading time; the flexible side margins keep it centred later. In a
  // view 400 wide the bar starts at x 125.
  topBar_->setFrame({(width - kTopBarWidth) / 2, kTopBarY, kTopBarWidth, kTopBarHeight});
  topBar_->setBackgroundColor(grey(0.3));
  topBar_->setCornerRadius(kTopBarHeight / 2);
  topBar_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin |
                               ui::AutoresizingFlexibleBottomMargin);
  view()->addSubview(topBar_);
}

void KPSlidingBottomPanel::setupTitleLabel() {
  const double width = view()->bounds().width();
  titleLabel_->setFrame({0, kTitleY, width, kTitleHeight});
  titleLabel_->setTextAlignment(plat::graphics::TextAlignment::Center);
  titleLabel_->setFont(plat::graphics::Font::namedOrSystem("Avenir-Medium", 15));
  titleLabel_->setTextColor(grey(0.6));
  titleLabel_->setBackgroundColor(Color::clear());
  // Wipes a title set before this point, so a subclass sets its title after calling the base's
  // viewDidLoad.
  titleLabel_->setText("");
  titleLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
  view()->addSubview(titleLabel_);
}

void KPSlidingBottomPanel::setupCloseButton() {
  const double width = view()->bounds().width();
  // Shares its top edge with the title, whose 30 points it overlaps. It is added after the title
  // and so lies above it and receives the touches.
  closeButton_->setFrame({width / 2 - kCloseWidth / 2, kTitleY, kCloseWidth, kCloseHeight});
  closeButton_->setImageForState(oZUtility::imageNamed("sliderClose"), ui::ControlStateNormal);
  closeButton_->setImagesAreTemplates(true);
  closeButton_->setTintColor(grey(0.6));
  closeButton_->setBackgroundColor(Color::clear());
  // Insets keep the touch area larger than the picture: of 105 by 52 points, 45 by 35 remain for
  // the image, starting 17 below the button's top.
  closeButton_->setContentEdgeInsets({17, 30, 0, 30});
  closeButton_->setContentMode(ui::ContentMode::ScaleAspectFit);
  closeButton_->setImageContentMode(ui::ContentMode::ScaleAspectFit);
  closeButton_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin |
                                    ui::AutoresizingFlexibleBottomMargin);
  // The panel owns the button, so a strong pointer in the action would keep the panel alive
  // through its own child.
  const std::weak_ptr<KPSlidingBottomPanel> weakSelf =
      std::static_pointer_cast<KPSlidingBottomPanel>(shared_from_this());
  closeButton_->addTargetActionForControlEvents(
      this,
      [weakSelf](ui::Control&) {
        if (const auto self = weakSelf.lock()) self->closePanel();
      },
      ui::ControlEventTouchUpInside);
  view()->addSubview(closeButton_);
  ui::KeyCommands::setRole(closeButton_, ui::KeyCommandRole::Cancel);
}

void KPSlidingBottomPanel::setupPanGesture() {
  const std::weak_ptr<KPSlidingBottomPanel> weakSelf =
      std::static_pointer_cast<KPSlidingBottomPanel>(shared_from_this());
  panGestureRecognizer_ =
      ui::GestureRecognizer::make<ui::PanGestureRecognizer>([weakSelf](ui::GestureRecognizer& recognizer) {
        if (const auto self = weakSelf.lock()) self->pan(recognizer);
      });
  // One finger exactly, so a gesture with two fingers does not drag the panel.
  panGestureRecognizer_->setMinimumNumberOfTouches(1);
  panGestureRecognizer_->setMaximumNumberOfTouches(1);
  // This shared pointer shares the panel's existing ownership count but points at its
  // GestureRecognizerDelegate base. Building one from the raw pointer alone would create a second
  // count and destroy the panel twice.
  panGestureRecognizer_->setDelegate(std::shared_ptr<ui::GestureRecognizerDelegate>(
      weakSelf.lock(), static_cast<GestureRecognizerDelegate*>(this)));
  view()->addGestureRecognizer(panGestureRecognizer_);
}

// Announces the closing before the animation starts; panelDidClose follows once it has ended.
void KPSlidingBottomPanel::closePanel() {
  panelWillClose();
  slideOutPanel();
}

void KPSlidingBottomPanel::pan(ui::GestureRecognizer& recognizer) {
  const auto& panView = view();
  dragToClose_.follow(
      recognizer, *panView,
      {[this] { panelWillClose(); },
       [&](float progress) {
         // Progress times height gives back the finger's distance: 0.25 in a view 400 high moves
         // it 100 down. An upward drag has progress 0 and leaves the panel in place.
         panView->setTransform(AffineTransform::translation(0, panView->bounds().height() * progress));
       },
       [this] { slideOutPanel(); }, [this] { springBack(); }});
}

void KPSlidingBottomPanel::springBack() {
  const auto panView = view();
  // Returns to the identity transform, the panel's resting place, from wherever the drag left it.
  ui::ViewAnimator::animateWithDuration(kSpringBackDuration,
                                        [&] { panView->setTransform(AffineTransform::identity()); });
}

void KPSlidingBottomPanel::slideOutPanel() {
  // Blocks input while the panel slides, so a second tap on the close button cannot start another
  // closing.
  oZAppCoverView::freezeUI();
  const auto panView = view();
  const std::weak_ptr<KPSlidingBottomPanel> weakSelf =
      std::static_pointer_cast<KPSlidingBottomPanel>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kSlideOutDuration,
      [&] { panView->setTransform(AffineTransform::translation(0, panView->bounds().height())); },
      [weakSelf](bool) {
        // Comes before the check on the panel, so the interface is released even if the panel was
        // destroyed during the animation. It also precedes panelDidClose, whose override then runs
        // with input enabled.
        oZAppCoverView::unfreezeUI();
        if (const auto self = weakSelf.lock()) self->panelDidClose();
      });
}
