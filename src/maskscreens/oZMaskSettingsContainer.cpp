/*
 * Hosts the current tool's panel and fades the views around a dragged control. hideAllBut()
 * records alphas by view address and sets them to 0, and unhide() walks the same two levels again
 * to give them back. A filled mViewAlphas_ is what marks the faded state, so the functions that
 * end a fade also reset it.
 */
#include "maskscreens/oZMaskSettingsContainer.h"

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "maskscreens/oZMaskSettings.h"
#include "maskscreens/oZMaskToolTable.h"
#include "platform/ui/ViewAnimator.h"

using plat::ui::View;

template <typename Visit>
void oZMaskSettingsContainer::walkFadedLevels(Visit&& visit) {
  // Checking isViewLoaded() first keeps the walk from loading a panel's view merely to compare it.
  // The panel's root is not visited but its children are, since a root at alpha 0 would also hide
  // the kept control inside it.
  const View* panelRoot =
      mMaskSettings_ && mMaskSettings_->isViewLoaded() ? mMaskSettings_->view().get() : nullptr;
  const auto first = view()->subviews();
  for (const auto& child : first) {
    if (child.get() != panelRoot) visit(*child);
    const auto second = child->subviews();
    for (const auto& grandchild : second) {
      if (grandchild.get() != panelRoot) visit(*grandchild);
    }
  }
}

void oZMaskSettingsContainer::hideAllBut(const std::shared_ptr<View>& keep) {
  // A drag that ended without its release report left the views faded:
  // their saved alphas are the ones to keep.
  if (mViewAlphas_) restoreSavedAlphas();
  // The map must exist before the walk, which writes into it.
  mViewAlphas_.emplace();
  if (oZCommon::isInterfaceiPhone()) view()->setBackgroundColor(kFadedBackground);
  plat::ui::ViewAnimator::animateWithDurationDelayOptions(
      kFadeDuration, {.curve = plat::ui::AnimationCurve::EaseOut}, [this, kept = keep.get()] {
        walkFadedLevels([&](View& faded) {
          if (&faded == kept) return;
          mViewAlphas_->emplace(&faded, faded.alpha());
          faded.setAlpha(0);
        });
      });
  mUIView_ = keep;
}

// The caller makes sure that mViewAlphas_ is set. Views without a saved alpha, such as the kept
// one or those added since, stay as they are.
void oZMaskSettingsContainer::restoreSavedAlphas() {
  plat::ui::ViewAnimator::performWithoutAnimation([this] {
    walkFadedLevels([&](View& faded) {
      if (const auto saved = mViewAlphas_->find(&faded); saved != mViewAlphas_->end())
        faded.setAlpha(saved->second);
    });
  });
}

void oZMaskSettingsContainer::unhide() {
  if (!mViewAlphas_) return;
  if (oZCommon::isInterfaceiPhone()) view()->setBackgroundColor(kRestoredBackground);
  const auto kept = mUIView_.lock();
  plat::ui::ViewAnimator::animateWithDurationDelayOptions(
      kFadeDuration, {.curve = plat::ui::AnimationCurve::EaseOut},
      [this, alphas = *mViewAlphas_, kept = kept.get()] {
        walkFadedLevels([&](View& faded) {
          if (&faded == kept) return;
          if (const auto saved = alphas.find(&faded); saved != alphas.end()) faded.setAlpha(saved->second);
        });
      });
  mViewAlphas_.reset();
  mUIView_.reset();
}

void oZMaskSettingsContainer::setupwMaskSettings() {
  if (mMaskSettings_ && mMaskSettings_->isViewLoaded()) mMaskSettings_->view()->removeFromSuperview();
  // The container's own views outlive the panel change, so they get their alphas back before the
  // record is dropped.
  if (mViewAlphas_) restoreSavedAlphas();
  mViewAlphas_.reset();
  mUIView_.reset();
  const auto& entry = oZMaskToolEntryAt(oZAppData::getAppData()->currentMaskToolIndex());
  auto panel = oZMaskSettings::create(entry.panelClass);
  // Stored even when null, so a failed creation leaves no old panel behind as the hosted one.
  mMaskSettings_ = panel;
  if (!panel) return;
  panel->view()->setFrame(panelFrame());
  // The panel gets the delegate that the container has at this moment. A later setDelegate() on
  // the container does not reach a panel already hosted.
  panel->setDelegate(delegate());
  panel->setParentController(std::static_pointer_cast<oZMaskSettingsContainer>(shared_from_this()));
  view()->addSubview(panel->view());
}
