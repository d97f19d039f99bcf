/*
 * Shows a panel over the topmost controller's view, closes it on outside touches and can fade out
 * everything around one control. Showing and hiding share isAnimating_, set at the start and
 * cleared in the completion, and each freezes the UI for as long as it animates. Showing also
 * syncs the controls and undoes a hideAllBut that is still in force. Touches arrive through the
 * app state, with which the panel registers in viewDidLoad until its destructor.
 */
#include "features/KPToolExtendedSettings.h"

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/VisualEffectView.h"
#include "uikit/oZAppCoverView.h"

using plat::AffineTransform;
using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {
constexpr uint32_t kFollowSize = ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight;
}  // namespace

KPToolExtendedSettings::~KPToolExtendedSettings() {
  // The raw pointer identifies the observer, since shared_from_this no longer works in a
  // destructor. The weak reference covers an app state that went first.
  if (auto state = registeredWith_.lock()) state->unregisterTouchEventObserver(this);
}

void KPToolExtendedSettings::viewDidLoad() {
  ViewController::viewDidLoad();
  auto state = oZAppData::getAppData();
  registeredWith_ = state;
  state->registerTouchEventObserver(
      std::shared_ptr<KPTouchEventObserver>(shared_from_this(), static_cast<KPTouchEventObserver*>(this)));
  auto root = view();
  root->setBackgroundColor(Color::clear());
  mContainerView = ui::View::make<ui::View>(root->bounds());
  mContainerView->setAutoresizingMask(kFollowSize);
  mContainerView->setBackgroundColor(Color::black(0.6));
  root->addSubview(mContainerView);
  // At the back, so the backdrop cannot cover controls that the root view already holds.
  root->sendSubviewToBack(mContainerView);
  // Starts without an effect, so showSettings has something to animate towards the dark blur from.
  mBlurView = ui::View::make<ui::VisualEffectView>(std::nullopt, root->bounds());
  mBlurView->setAutoresizingMask(kFollowSize);
  mContainerView->addSubview(mBlurView);
}

void KPToolExtendedSettings::showSettings() {
  if (isAnimating_) return;
  isAnimating_ = true;
  auto root = view();
  if (auto top = oZUtility::topMostController()) top->view()->addSubview(root);
  oZAppCoverView::freezeUI();
  mIsShown = true;
  syncSliders();
  // Runs at once, so the controls are back at their own alphas before the fade-in starts.
  unhideAnimated(false);
  // The starting look is set outside the animation block; the block then takes alpha from 0 to 1
  // and scale from 0.9 to 1.
  root->setAlpha(0);
  root->setTransform(AffineTransform::scaling(kHiddenScale, kHiddenScale));
  auto self = std::static_pointer_cast<KPToolExtendedSettings>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kAnimation,
      [&] {
        root->setAlpha(1);
        root->setTransform(AffineTransform::identity());
        mBlurView->setEffect(ui::BlurEffectStyle::Dark);
      },
      [weak = std::weak_ptr(self)](bool) {
        oZAppCoverView::unfreezeUI();
        if (auto panel = weak.lock()) panel->isAnimating_ = false;
      });
}

void KPToolExtendedSettings::hideSettings() {
  if (isAnimating_) return;
  // Cleared before the fade, so eventOccured ignores touches from here on.
  mIsShown = false;
  isAnimating_ = true;
  oZAppCoverView::freezeUI();
  auto root = view();
  auto self = std::static_pointer_cast<KPToolExtendedSettings>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kAnimation,
      [&] {
        root->setAlpha(0);
        root->setTransform(AffineTransform::scaling(kHiddenScale, kHiddenScale));
        mBlurView->setEffect(std::nullopt);
      },
      [weak = std::weak_ptr(self)](bool) {
        oZAppCoverView::unfreezeUI();
        if (auto panel = weak.lock()) {
          // Only in the completion: removing the view earlier would cut off the fade.
          panel->view()->removeFromSuperview();
          panel->isAnimating_ = false;
        }
      });
}

void KPToolExtendedSettings::eventOccured(const ui::Event& event) {
  if (!isViewLoaded() || !mIsShown) return;
  auto root = view();
  auto top = oZUtility::topMostController();
  if (!top) return;
  const Rect r = root->bounds();
  const Rect t = top->view()->bounds();
  const double bottomInTop = root->convertPointToView({r.origin.x, r.maxY()}, top->view().get()).y;
  // The area below the panel, in the panel's own coordinates. For a panel of 300 by 150 at origin
  // 0, ending at y = 700 in a top view of 400 by 800, x is 0 - 200 + 150 = -50, the width 400 and
  // the height 100.
  const Rect band{r.origin.x - t.size.width * 0.5 + r.size.width * 0.5, r.maxY(), t.size.width,
                  t.size.height - bottomInTop};
  for (const auto& touch : event.allTouches()) {
    // Only new touches count, so a drag that starts on a slider may leave the panel without
    // closing it.
    if (touch->phase() != ui::TouchPhase::Began) continue;
    const plat::Point p = touch->locationInView(root.get());
    if (!r.contains(p) && !band.contains(p)) {
      hideSettings();
      return;
    }
  }
}

void KPToolExtendedSettings::hideAllBut(const std::shared_ptr<ui::View>& kept) {
  mViewAlphas.clear();
  // A separate flag, because the map stays empty when there are no siblings, yet the blur is
  // hidden and has to come back.
  hasHiddenViews_ = true;
  auto parent = kept ? kept->superview() : nullptr;
  ui::ViewAnimator::animateWithDuration(kAnimation, [&] {
    if (parent) {
      for (const auto& sibling : parent->subviews()) {
        if (sibling == kept) continue;
        // Stored before it is zeroed, or unhideAnimated would restore 0.
        mViewAlphas[sibling.get()] = sibling->alpha();
        sibling->setAlpha(0);
      }
    }
    mBlurView->setAlpha(0);
  });
  mUIView = kept;
  mUISuperview = parent;
}

void KPToolExtendedSettings::unhideAnimated(bool animated) {
  if (!hasHiddenViews_) return;
  auto restore = [this] {
    auto kept = mUIView.lock();
    auto parent = kept ? kept->superview() : nullptr;
    if (parent) {
      for (const auto& sibling : parent->subviews()) {
        // A sibling added after the hide has no entry and keeps its alpha. The stored pointers
        // serve only as keys and are not dereferenced.
        if (auto stored = mViewAlphas.find(sibling.get()); stored != mViewAlphas.end()) {
          sibling->setAlpha(stored->second);
        }
      }
    }
    mBlurView->setAlpha(1);
  };
  if (animated) {
    ui::ViewAnimator::animateWithDuration(kAnimation, restore);
  } else {
    restore();
  }
  // Only after restore, which reads the map and mUIView. In the animated case this relies on the
  // block having run before animateWithDuration returns.
  mViewAlphas.clear();
  hasHiddenViews_ = false;
  mUIView.reset();
  mUISuperview.reset();
}
