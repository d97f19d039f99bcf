/*
 * Builds four arrow buttons in one square view and turns their presses into delegate calls. The
 * view and buttons are made once, in viewDidLoad; showAt then places, turns and animates that same
 * view each time it opens. A press runs through a move method into step, which picks the screen
 * direction from the device orientation. Touches on the background and touches outside both end in
 * close, which detaches the view but keeps it loaded for the next showAt.
 */
#include "transform/KPStepMoveController.h"

#include <algorithm>
#include <numbers>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimator.h"
#include "transform/KPStepMoveDelegate.h"
#include "uikit/KPTouchObserver.h"

using plat::AffineTransform;
using plat::Point;
using plat::Rect;

namespace {

constexpr double kArrowSide = 50;
constexpr double kPi = std::numbers::pi;

// Device orientations as the platform numbers them.
constexpr int64_t kPortrait = 1;
constexpr int64_t kPortraitUpsideDown = 2;
constexpr int64_t kLandscapeLeft = 3;
constexpr int64_t kLandscapeRight = 4;

}  // namespace

void KPStepMoveController::loadView() {
  setView(plat::ui::View::make<plat::ui::View>(Rect{{0, 0}, getSize()}));
}

void KPStepMoveController::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto root = view();
  root->setBackgroundColor(plat::graphics::Color::clear());
  imageView_ = plat::ui::View::make<plat::ui::ImageView>(Rect{{0, 0}, getSize()});
  if (auto image = oZUtility::imageNamed("stepMoveBackground")) imageView_->setImage(*image);
  imageView_->setAlpha(kArrowAlpha);
  // The picture takes no touches, so a touch between the arrows is left to the root view and
  // reaches touchesEndedWithEvent, which closes the popup.
  imageView_->setUserInteractionEnabled(false);
  root->addSubview(imageView_);
  // The frames make a plus sign in a 3 by 3 grid of 50-point cells: up at (50, 0), left at (0,
  // 50), right at (100, 50), down at (50, 100). The corners and the centre stay free.
  upButton_ = makeArrow(Arrow::Up, {kArrowSide, 0, kArrowSide, kArrowSide}, &KPStepMoveController::moveUp);
  downButton_ = makeArrow(Arrow::Down, {kArrowSide, 2 * kArrowSide, kArrowSide, kArrowSide},
                          &KPStepMoveController::moveDown);
  leftButton_ =
      makeArrow(Arrow::Left, {0, kArrowSide, kArrowSide, kArrowSide}, &KPStepMoveController::moveLeft);
  rightButton_ = makeArrow(Arrow::Right, {2 * kArrowSide, kArrowSide, kArrowSide, kArrowSide},
                           &KPStepMoveController::moveRight);
  mTouchObserver = KPTouchObserver::create();
  mTouchObserver->addObserveView(root);
  mTouchObserver->closeOnEscape(root);
  mTouchObserver->setDelegate(std::static_pointer_cast<KPStepMoveController>(shared_from_this()));
}

std::shared_ptr<plat::ui::Button> KPStepMoveController::makeArrow(Arrow arrow, Rect frame,
                                                                  void (KPStepMoveController::*action)()) {
  auto button = plat::ui::View::make<plat::ui::Button>(plat::ui::ButtonType::Custom, frame);
  if (auto image = oZUtility::imageNamed("stepMoveArrow")) button->setImageForState(*image, 0);
  button->setImagesAreTemplates(true);
  button->setAccessibilityLabel(arrow == Arrow::Up     ? "Nudge up"
                                : arrow == Arrow::Down ? "Nudge down"
                                : arrow == Arrow::Left ? "Nudge left"
                                                       : "Nudge right");
  // The controller owns the button and the button owns this handler, so a strong pointer here
  // would form a cycle and neither would be freed.
  const std::weak_ptr<KPStepMoveController> weakSelf =
      std::static_pointer_cast<KPStepMoveController>(shared_from_this());
  button->addTargetActionForControlEvents(
      this,
      [weakSelf, action](auto&...) {
        if (auto self = weakSelf.lock()) ((*self).*action)();
      },
      plat::ui::ControlEventTouchUpInside);
  view()->addSubview(button);
  return button;
}

bool KPStepMoveController::isShown() {
  // Asking isViewLoaded first keeps the question from loading the view just to find that it has no
  // superview.
  return isViewLoaded() && view()->superview() != nullptr;
}

void KPStepMoveController::showAt(Point point) {
  const auto top = oZUtility::topMostController();
  if (!top) return;
  const auto host = top->view();
  const plat::Size bounds = host->bounds().size;
  const double half = kSide / 2;
  // Half the side is 75, so in a host 320 wide the centre stays within 75 to 245, and a press at x
  // = 10 opens at 75. In a host narrower than 150 the outer max wins: the popup starts at 0 and
  // runs past the far edge.
  const Point centre{std::max(half, std::min(point.x, bounds.width - half)),
                     std::max(half, std::min(point.y, bounds.height - half))};
  const auto popup = view();
  // A frame describes the view properly only without a transform, and a popup that is still open
  // carries the turn of its last showing, so the reset must come before setFrame.
  popup->setTransform(AffineTransform::identity());
  popup->setFrame({centre.x - half, centre.y - half, kSide, kSide});
  host->addSubview(popup);

  upButton_->setTransform(AffineTransform::identity());
  // The buttons share one image, used unturned for up. With y pointing down, a positive angle
  // turns clockwise: half a turn points down, a quarter turn right, a negative quarter turn left.
  downButton_->setTransform(AffineTransform::rotation(kPi));
  rightButton_->setTransform(AffineTransform::rotation(kPi / 2));
  leftButton_->setTransform(AffineTransform::rotation(-kPi / 2));
  for (const auto& button : {upButton_, downButton_, leftButton_, rightButton_})
    button->setAlpha(kArrowAlpha);

  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  const AffineTransform turn = AffineTransform::rotation(layer ? layer->blendInfo().angle : 0);
  popup->setTransform(turn);
  popup->setAlpha(0);
  const std::weak_ptr<plat::ui::View> weakPopup = popup;
  // Fades in while growing to 1.1 times its size, 165 points, then settles back to 150. Each half
  // takes 0.05 s, and both keep the layer's turn.
  plat::ui::ViewAnimator::animateWithDuration(
      kPopDuration,
      [popup, turn] {
        popup->setTransform(turn.scaledBy(kPopScale, kPopScale));
        popup->setAlpha(1);
      },
      [weakPopup, turn](bool) {
        plat::ui::ViewAnimator::animateWithDuration(kPopDuration, [weakPopup, turn] {
          if (auto p = weakPopup.lock()) p->setTransform(turn);
        });
      });
  impactGenerator_.impactOccurred();
}

void KPStepMoveController::moveUp() {
  step(Arrow::Up);
}
void KPStepMoveController::moveDown() {
  step(Arrow::Down);
}
void KPStepMoveController::moveLeft() {
  step(Arrow::Left);
}
void KPStepMoveController::moveRight() {
  step(Arrow::Right);
}

void KPStepMoveController::step(Arrow arrow) {
  const auto d = delegate();
  if (!d) return;
  // The arrows turn with the screen; the steps are asked for in the screen's
  // own directions.
  static constexpr Arrow kLandscapeLeftMap[] = {Arrow::Left, Arrow::Right, Arrow::Down, Arrow::Up};
  // Both tables are indexed by the Arrow enum's order (Up, Down, Left, Right), so reordering the
  // enum breaks them. Their entries are opposites: Up has index 0 and becomes Left in landscape
  // left, Right in landscape right.
  static constexpr Arrow kLandscapeRightMap[] = {Arrow::Right, Arrow::Left, Arrow::Up, Arrow::Down};
  const int64_t orientation = oZAppData::getAppData()->currentOrientation();
  Arrow direction = arrow;
  if (orientation == kLandscapeLeft) {
    direction = kLandscapeLeftMap[static_cast<int>(arrow)];
  } else if (orientation == kLandscapeRight) {
    direction = kLandscapeRightMap[static_cast<int>(arrow)];
  } else if (orientation != kPortrait && orientation != kPortraitUpsideDown) {
    // For an orientation value outside the four named ones the press is dropped, not sent in a
    // guessed direction. Both portrait values use the arrow unchanged.
    return;
  }
  switch (direction) {
    case Arrow::Up:
      d->stepMoveUp();
      break;
    case Arrow::Down:
      d->stepMoveDown();
      break;
    case Arrow::Left:
      d->stepMoveLeft();
      break;
    case Arrow::Right:
      d->stepMoveRight();
      break;
  }
}

void KPStepMoveController::touchesEndedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  close();
}

void KPStepMoveController::touchedOutside(KPTouchObserver&) {
  // The observer is kept after the popup closes. Without this test a later report would send
  // stepMoveClosed again, and the page records a placement on that call.
  if (isShown()) close();
}

// Detaches the view before telling the delegate, so isShown() is already false when stepMoveClosed
// runs.
void KPStepMoveController::close() {
  const auto popup = view();
  popup->setTransform(AffineTransform::identity());
  popup->removeFromSuperview();
  if (auto d = delegate()) d->stepMoveClosed();
}
