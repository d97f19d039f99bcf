/*
 * Runs a looping keyframe animation over a row of pictures. viewDidLoad creates the pictures
 * hidden; each layout pass or return to the foreground places them at frame 0, hides them and
 * starts the loop, unless isVideoAnimation() says otherwise. runFrame animates one frame and calls
 * itself from the completion handler. running_ and generation_ decide whether a late completion
 * may continue, so stopping and restarting must go through removeAllAnimations and startAnimation.
 */
#include "screens/KPAnimatorViewController.h"

#include "core/oZUtility.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ViewAnimator.h"

namespace ui = plat::ui;
using plat::Point;
using plat::Rect;
using ui::View;

namespace {

// One picture's target in one frame, with the centre as a share of the page so that it fits any
// size.
struct Placement {
  Point centre;
  double alpha;
  // True sets the transform to kScale; false leaves the transform as it is and does not restore
  // full size.
  bool scaled;
};

// Per picture, its place in frames 0 and 1 (as shares of the page).
constexpr Placement kFrames[2][6] = {
    {{{0.1, 0.5}, 1, true},
     {{0.2, 0.5}, 1, true},
     {{0.5, 0.5}, 1, true},
     {{0.8, 0.5}, 1, true},
     {{0.9, 0.5}, 1, true},
     {{0.5, 0.5}, 0, true}},
    {{{0.1, 0.5}, 0, false},
     {{0.9, 0.5}, 1, false},
     {{0.1, 0.5}, 0, false},
     {{0.7, 0.5}, 1, false},
     {{0.8, 0.5}, 1, false},
     {{0.1, 0.5}, 1, true}},
};

}  // namespace

KPAnimatorViewController::~KPAnimatorViewController() {
  // The observers are registered under this pointer, so they have to be removed before the address
  // becomes invalid.
  plat::NotificationCenter::defaultCenter().removeObserver(this);
}

std::vector<std::string> KPAnimatorViewController::getImages() const {
  // The order matters: position i here is column i of kFrames. "back" is the sixth, so it is
  // invisible at the centre in frame 0 and fades in at 0.1 in frame 1.
  return {"appSettings", "imageExport", "browsePhotos", "viewFullStack", "layerStackViewer", "back"};
}

std::string KPAnimatorViewController::featureDescription() const {
  return L("Changed buttons");
}

// Does nothing by default. viewDidLoad calls it for each picture after setting image and alpha and
// before adding it to the page, so an override can still change both.
void KPAnimatorViewController::processImageViewAtIndex(ui::ImageView&, int) {}

// ---- Loading

void KPAnimatorViewController::loadView() {
  // The controller owns the view and the view owns this callback, so a strong capture would keep
  // both alive for good.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  auto root = View::make<ui::LayoutCallbackView>([weakSelf] {
    if (auto self = std::static_pointer_cast<KPAnimatorViewController>(weakSelf.lock())) self->layoutViews();
  });
  root->setFrame({0, 0, 320, 320});
  setView(root);
}

void KPAnimatorViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto root = view();
  root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  const auto names = getImages();
  for (size_t i = 0; i < names.size(); ++i) {
    // A missing image becomes an empty one instead of being skipped, which keeps later pictures at
    // the index kFrames expects.
    const auto image = oZUtility::imageNamed(names[i]).value_or(plat::graphics::Image{});
    auto picture = View::make<ui::ImageView>(Rect{{0, 0}, image.size()});
    picture->setImage(image);
    picture->setAlpha(0);
    processImageViewAtIndex(*picture, static_cast<int>(i));
    root->addSubview(picture);
    mImageViews.push_back(std::move(picture));
  }
  auto& centre = plat::NotificationCenter::defaultCenter();
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  const auto page = [weakSelf] {
    return std::static_pointer_cast<KPAnimatorViewController>(weakSelf.lock());
  };
  centre.addObserver(this, ui::kApplicationWillEnterForegroundNotification, nullptr,
                     [page](const plat::Notification&) {
                       if (const auto self = page()) self->willEnterForeground();
                     });
  centre.addObserver(this, ui::kApplicationDidEnterBackgroundNotification, nullptr,
                     [page](const plat::Notification&) {
                       if (const auto self = page()) self->didEnterBackground();
                     });
}

void KPAnimatorViewController::layoutViews() {
  if (isVideoAnimation()) return;
  // Stops the old run before anything moves, as a new page size makes its positions stale.
  removeAllAnimations();
  setupFrame(0);
  // setupFrame(0) has just made five pictures opaque. Hiding them again keeps their places and
  // lets the first keyframe fade them in.
  hideAll();
  startAnimation();
}

void KPAnimatorViewController::willEnterForeground() {
  if (isVideoAnimation()) return;
  // didEnterBackground has already removed the animations, and startAnimation outdates any
  // completion still pending, so placing the pictures afresh is enough.
  setupFrame(0);
  hideAll();
  startAnimation();
}

void KPAnimatorViewController::didEnterBackground() {
  removeAllAnimations();
}

// ---- Pictures

std::shared_ptr<ui::ImageView> KPAnimatorViewController::imageViewAt(int index) const {
  // Checks both sizes, since mImageViews is empty until viewDidLoad has filled it and getImages()
  // may list a different number.
  if (index < 0 || static_cast<size_t>(index) >= getImages().size() ||
      static_cast<size_t>(index) >= mImageViews.size())
    return nullptr;
  return mImageViews[static_cast<size_t>(index)];
}

Point KPAnimatorViewController::denormalizePoint(Point point) {
  const Rect b = view()->bounds();
  // On a 320 by 320 page the share (0.1, 0.5) becomes the point (32, 160).
  return {point.x * b.width(), point.y * b.height()};
}

Rect KPAnimatorViewController::denormalizeRect(Rect rect) {
  const Rect b = view()->bounds();
  return {rect.x() * b.width(), rect.y() * b.height(), rect.width() * b.width(), rect.height() * b.height()};
}

void KPAnimatorViewController::hideAll() {
  for (const auto& picture : mImageViews) picture->setAlpha(0);
  for (const auto& extra : getExtraViews()) extra->setAlpha(0);
}

void KPAnimatorViewController::unhide() {
  // Shows the extra views only; the pictures get their alpha from setupFrame.
  for (const auto& extra : getExtraViews()) extra->setAlpha(1);
}

void KPAnimatorViewController::setupFrame(int frame) {
  // Only frames 0 and 1 have placements here, so a script with more frames leaves these pictures
  // where they are during the rest.
  if (frame < 0 || frame > 1) return;
  for (size_t i = 0; i < std::size(kFrames[0]); ++i) {
    const auto picture = imageViewAt(static_cast<int>(i));
    if (!picture) continue;
    const Placement& place = kFrames[frame][i];
    picture->setCenter(denormalizePoint(place.centre));
    picture->setAlpha(place.alpha);
    if (place.scaled) picture->setTransform(plat::AffineTransform::scaling(kScale, kScale));
  }
}

// ---- The script

std::vector<double> KPAnimatorViewController::frameDurations(int frames) {
  std::vector<double> durations;
  // Four frames give edge, inner, inner, edge; a single frame gives one edge duration, and zero
  // gives an empty list.
  for (int i = 0; i < frames; ++i) durations.push_back(i == 0 || i == frames - 1 ? kEdgeFrame : kInnerFrame);
  return durations;
}

// One keyframe after the other, each animating to its frame over its share
// of the cycle; at the end of the cycle the pictures go back to where the
// script started and it runs again.
void KPAnimatorViewController::startAnimation() {
  // Without this check runFrame would wrap to frame 0 and read the first entry of an empty
  // duration list.
  if (numberOfFrames() <= 0) return;
  running_ = true;
  // The new generation makes completions of an earlier run return at once, so two loops never
  // advance side by side.
  runFrame(0, ++generation_);
}

void KPAnimatorViewController::runFrame(int frame, unsigned generation) {
  if (!running_ || generation != generation_) return;
  if (frame >= numberOfFrames()) {
    // With two frames the loop gets here with frame 2. The jump back to the start is made without
    // animation, so the pictures do not glide across the page.
    ui::ViewAnimator::performWithoutAnimation([this] {
      setupFrame(0);
      hideAll();
    });
    frame = 0;
  }
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  const double duration = frameDurations(numberOfFrames())[static_cast<size_t>(frame)];
  ui::AnimationOptions options;
  options.curve = ui::AnimationCurve::Linear;
  ui::ViewAnimator::animateWithDurationDelayOptions(
      duration, options, [this, frame] { setupFrame(frame); },
      [weakSelf, frame, generation](bool) {
        // The weak pointer lets the page go away in mid-animation, and the loop then ends. The
        // finished flag is ignored because the generation passed along decides whether to go on.
        if (const auto self = std::static_pointer_cast<KPAnimatorViewController>(weakSelf.lock()))
          self->runFrame(frame + 1, generation);
      });
}

void KPAnimatorViewController::removeAllAnimations() {
  running_ = false;
  // Raised before the animations are removed, so a completion fired by the removal already finds
  // its generation outdated and starts no new frame.
  ++generation_;
  if (!isViewLoaded()) return;
  ui::ViewAnimator::removeAllAnimations(*view());
  // Covers the page's direct subviews only; animations on views nested deeper are not removed
  // here.
  for (const auto& child : view()->subviews()) ui::ViewAnimator::removeAllAnimations(*child);
}
