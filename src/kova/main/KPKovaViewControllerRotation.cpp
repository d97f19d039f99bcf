// The Kova main screen follows the device: a phone that rotates turns the
// canvas area a quarter turn, a new window size rebuilds the compositor and
// refits the zoom, and the context controls take their places for the
// orientation.

#include <numbers>

#include "classic/layers/KPLayerStackViewer.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImageView.h"
#include "kova/main/KPEditSection.h"
#include "kova/main/KPKovaViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZVirtualScrollView.h"

namespace ui = plat::ui;
using plat::Rect;
using ui::ViewAnimator;

namespace {

// Keeps the canvas, its overlay and the floating controls in place when the window or the device
// changes shape. Both paths drop the visualizer, hide the canvas and the section's view, tell
// every section before and after, and install a new visualizer before the zoom is set. A size
// transition does its work within the call and ends in a fade. A rotation runs in steps:
// changeOrientationTo starts the animations, rotateContainer turns the container,
// layoutContextButtons places the controls, and finishRotation shows the canvas again.
constexpr double kSide = 38;

// Any value other than 1 or 2 counts as landscape for the callers here, not just 3 and 4.
bool isPortrait(int64_t orientation) {
  return orientation == 1 || orientation == 2;
}

// Moves a view and keeps its size, which is read from its bounds; the bounds must therefore be set
// before the call, as layoutContextButtons does.
void place(ui::View& view, double x, double y) {
  const Rect bounds = view.bounds();
  view.setFrame({x, y, bounds.size.width, bounds.size.height});
}

}  // namespace

// ---- Size transitions

// The platform resizes at once: the transition completes within the call.
void KPKovaViewController::viewWillTransitionToSize(plat::Size size) {
  KPCommonViewController::viewWillTransitionToSize(size);
  if (ui::ViewController::topMostController().get() != this) isRotatePending_ = true;
  // The screen lets go of the old visualizer before the sections hear of the change;
  // installNewVisualizer below supplies the next one.
  layerVisualizer_.reset();
  forEachSection([size](KPEditSection& each) { each.viewWillTransitionTo(size); });
  // Paired with the unfreezeUI in the fade's completion; an early return added between them would
  // leave the UI frozen.
  oZAppCoverView::freezeUI();
  const auto section = currentSection();
  const auto overlay = section ? section->sectionView() : nullptr;
  for (const auto& view : {std::static_pointer_cast<ui::View>(imageView_), overlay}) {
    if (!view) continue;
    // Both alpha and the hidden flag are set, so the fade below has to undo both.
    view->setAlpha(0);
    view->setHidden(true);
  }
  if (layerStackViewer_) layerStackViewer_->orientationChanging();

  installNewVisualizer();
  scrollView_->resetZoomAnimated(false);
  // Without layers there is no current layer to fit, so the plain zoom reset stands.
  if (oZAppData::getAppData()->layerStack().numberOfLayers() > 0) resetZoomForCurrentLayer();
  forEachSection([size](KPEditSection& each) { each.viewDidTransitionTo(size); });
  if (overlay) overlay->setNeedsDisplay();
  const auto canvas = imageView_;
  ViewAnimator::animateWithDuration(
      kChromeDuration,
      [canvas, overlay] {
        for (const auto& view : {std::static_pointer_cast<ui::View>(canvas), overlay}) {
          if (!view) continue;
          view->setHidden(false);
          view->setAlpha(1);
        }
      },
      [](bool) { oZAppCoverView::unfreezeUI(); });
}

// ---- Device rotation

void KPKovaViewController::changeOrientationTo(int64_t orientation) {
  layerVisualizer_.reset();
  if (const auto section = currentSection(); section && section->sectionView())
    section->sectionView()->setHidden(true);
  if (imageView_) imageView_->setAlpha(0);
  const bool portrait = isPortrait(orientation);
  // A turn to landscape starts from an upright container, even when it comes from the other
  // landscape side. A turn to portrait keeps the old transform, because rotateContainer needs it
  // while setting the frame.
  if (!portrait) containerView_->setTransform(plat::AffineTransform{});
  const int64_t interface = portrait ? 1 : (orientation == 3 ? 4 : 3);
  forEachSection(
      [interface](KPEditSection& section) { section.orientationWillChangeTo(interface, kRotationDuration); });
  auto weak = weakSelf();
  ViewAnimator::animateWithDuration(
      kRotationDuration,
      [weak, orientation] {
        if (const auto screen = weak.lock()) screen->rotateContainer(orientation);
      },
      [weak, portrait](bool) {
        if (const auto screen = weak.lock()) screen->finishRotation(portrait ? 4 : 1);
      });
  // Started second because layoutContextButtons reads the container's bounds, which
  // rotateContainer has just changed.
  ViewAnimator::animateWithDuration(kRotationDuration, [weak, orientation] {
    if (const auto screen = weak.lock()) screen->layoutContextButtons(orientation);
  });
}

// Inside the turn's animation. The frame is set with the axes exchanged
// while the container still carries its turn: a landscape container so
// gets the portrait size back, and a reset one the landscape size.
void KPKovaViewController::rotateContainer(int64_t orientation) {
  const Rect b = view()->bounds();
  // With a 400 by 800 root view the frame is set to 800 by 400. An upright container then has 800
  // by 400 bounds, and the quarter turn below makes it cover 400 by 800 again. A container still
  // turned gets 400 by 800 bounds, which fit once its transform is cleared.
  containerView_->setFrame({b.origin.y, b.origin.x, b.size.height, b.size.width});
  if (isPortrait(orientation)) {
    containerView_->setTransform(plat::AffineTransform{});
  } else {
    const double turn = orientation == 3 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    containerView_->setTransform(plat::AffineTransform::rotation(turn));
  }
  // Exchanging the axes moved the centre: in the 400 by 800 case it lies at (400, 200), while the
  // root's is (200, 400).
  containerView_->setCenter({b.midX(), b.midY()});
  installNewVisualizer();
  scrollView_->resetZoomAnimated(false);
  resetZoomToFit();
  const auto section = currentSection();
  // Without a section nothing else claims a single touch, so it may pan.
  scrollView_->setEnableSingleTouchPan(!section || section->allowsSingleTouchPan());
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

void KPKovaViewController::finishRotation(int64_t orientation) {
  const auto section = currentSection();
  const auto overlay = section ? section->sectionView() : nullptr;
  // The section's view stays hidden through the whole turn and returns before the sections are
  // told; the canvas then fades in separately.
  if (overlay) overlay->setHidden(false);
  forEachSection([orientation](KPEditSection& each) { each.orientationChangedTo(orientation); });
  const auto canvas = imageView_;
  ViewAnimator::animateWithDuration(kRotationDuration, [canvas] {
    if (canvas) canvas->setAlpha(1);
  });
  if (overlay) overlay->setNeedsDisplay();
}

// ---- The context controls

void KPKovaViewController::layoutContextButtons(int64_t orientation) {
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const Rect container = containerView_->bounds();
  const double wc = container.size.width;
  const double hc = container.size.height;
  const double t = geometry->topBarHeight();
  const double bs = geometry->bottomBarHeight() + geometry->bottomStripHeight();
  const double g = oZCommon::isInterfaceiPhone() ? 10 : 20;
  // All three captions share the size of this label, so its bounds must already be set.
  const plat::Size label = rightButton3Label_->bounds().size;
  const bool right = orientation == 4;
  const bool left = orientation == 3;
  const bool landscape = left || right;

  // In portrait the row clears the bars at the bottom: with hc 800 and bs 100 it sits at 649 and
  // the captions at 684. In landscape those bars lie along the sides, so only 51 and 16 are taken
  // from the height and leftX and rightX make room instead.
  const double rowY = landscape ? hc - 51 : hc - (bs + 51);
  const double labelY = landscape ? hc - 16 : hc - (bs + 16);
  const double leftX = right ? bs + 12 : (left ? t + 10 : 13);
  const double rightX = right ? wc - (t + 10) - kSide : (left ? wc - (bs + 12) - kSide : wc - 51);
  const double addLift = landscape ? 52 : 60;

  for (const auto& control :
       {contextButtons_[0], contextButtons_[1], contextButtons_[2], contextButtons_[3], contextButtons_[4],
        contextButtons_[5], acceptButton_, cornerButton_, addLayerButton_}) {
    control->setBounds({0, 0, kSide, kSide});
  }
  for (const auto& caption : {rightButton2Label_, rightButton3Label_, addLayerLabel_})
    caption->setBounds({0, 0, label.width, label.height});
  // Both groups are laid out from the outer edge inwards. On a phone the step is 38 + 10 = 48, so
  // with leftX 13 the left buttons stand at 13, 61 and 109; with rightX 349, buttons 5, 4 and 3
  // stand at 349, 301 and 253.
  for (size_t i = 0; i < 3; ++i) {
    const double step = static_cast<double>(i) * (kSide + g);
    place(*contextButtons_[i], leftX + step, rowY);
    place(*contextButtons_[5 - i], rightX - step, rowY);
  }
  place(*acceptButton_, wc / 2 - kSide / 2, rowY);
  if (right) {
    place(*cornerButton_, wc - (t + 10), 12);
  } else if (left) {
    place(*cornerButton_, wc - (bs + 12), 12);
  } else {
    place(*cornerButton_, wc - 51, t + 12);
  }
  place(*addLayerButton_, rightX, rowY - addLift);
  // Centres a caption under its button: one 60 wide starts (60 - 38) / 2 = 11 to the left of it.
  const double labelShift = (label.width - kSide) / 2;
  place(*rightButton2Label_, contextButtons_[4]->frame().origin.x - labelShift, labelY);
  place(*rightButton3Label_, rightX - labelShift, labelY);
  // The caption rises by the same addLift as its button, which keeps their spacing equal to that
  // of the row below.
  place(*addLayerLabel_, rightX - labelShift, labelY - addLift);
}
