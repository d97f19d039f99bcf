/*
 * Draws one thumbnail per blend mode on the background queue and passes each to the main queue.
 * createIcons raises the generation and queues a job; run then draws the modes in order into one
 * reused target and appends each picture to the locked list. The generation is compared before
 * each render, again under the lock and once more on the main queue, so an overtaken job leaves
 * nothing behind.
 */
#include "effects/stylise/KPGradientBlendIcons.h"

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "effects/stylise/KPLinearGradientFilter.h"
#include "effects/stylise/KPRadialGradientFilter.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/DispatchQueue.h"

struct KPGradientBlendIcons::Job {
  uint64_t generation = 0;
  std::shared_ptr<KPMetalImage> layerImage;
  IconReady ready;
};

KPGradientBlendIcons::KPGradientBlendIcons() = default;

KPGradientBlendIcons::~KPGradientBlendIcons() = default;

int KPGradientBlendIcons::numValidIcons() const {
  std::lock_guard guard(lock_);
  return int(mIconImages.size());
}

std::shared_ptr<oZImage> KPGradientBlendIcons::iconAt(int mode) const {
  std::lock_guard guard(lock_);
  // The valid range grows while a run is under way; a negative mode or one not drawn yet gives
  // null.
  return mode >= 0 && size_t(mode) < mIconImages.size() ? mIconImages[size_t(mode)] : nullptr;
}

void KPGradientBlendIcons::createIcons(const std::shared_ptr<KPMetalImage>& layerImage, IconReady ready) {
  auto job = std::make_shared<Job>();
  // The number must rise before the list is cleared. In the reverse order an older run could still
  // pass its check after the clear and append its picture to the new list.
  job->generation = ++generation_;
  job->layerImage = layerImage;
  job->ready = std::move(ready);
  {
    std::lock_guard guard(lock_);
    mIconImages.clear();
  }
  // Without a layer the call still empties the list and stops an earlier run, but `ready` is not
  // called.
  if (!layerImage) return;
  oZAppData::getAppData()->backgroundQueue().async([weakSelf = weak_from_this(), job] {
    if (const auto self = weakSelf.lock()) self->run(*job);
  });
}

bool KPGradientBlendIcons::isStale(const Job& job) const {
  return generation_.load() != job.generation;
}

std::shared_ptr<KPFilterProjector> KPGradientBlendIcons::makeFilter() const {
  if (oZAppData::getAppData()->featureSettings()->gradientIsEllipse())
    return KPFilterProjector::create<KPRadialGradientFilter>();
  return KPFilterProjector::create<KPLinearGradientFilter>();
}

plat::Value::Dictionary KPGradientBlendIcons::paramsForMode(int mode) const {
  plat::Value::Dictionary params;
  params.set("gradientLBlendMode", plat::Value(mode));
  params.set("gradientLAlpha", plat::Value(1.0));
  params.set("gradientRBlendMode", plat::Value(mode));
  params.set("gradientRAlpha", plat::Value(1.0));
  return params;
}

void KPGradientBlendIcons::run(const Job& job) {
  if (!mFilter) mFilter = makeFilter();
  if (!mIconTarget) {
    const plat::Size size = oZUtility::getMaxSizeForMaxDimArbitrarySize(kIconSide, job.layerImage->size());
    mIconTarget = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  }
  const plat::Size size = mIconTarget->size();
  for (int mode = 0; mode < iconCount(); ++mode) {
    if (isStale(job)) return;
    mFilter->updateParams(plat::Value(paramsForMode(mode)));
    mFilter->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(
        job.layerImage, oZBlendInfoMakeDefault(), size, size, {0, 0}, 1, mIconTarget);
    const std::shared_ptr<oZImage> icon = mIconTarget->getPixelRepresentation();
    {
      std::lock_guard guard(lock_);
      // Checked under the lock that createIcons clears with, so a picture is either dropped here
      // or wiped by that clear. Since modes are appended from 0 upwards to an empty list, the
      // index in the list is the mode.
      if (isStale(job)) return;
      mIconImages.push_back(icon);
    }
    plat::DispatchQueue::main().async(
        [weakSelf = weak_from_this(), ready = job.ready, generation = job.generation, mode, icon] {
          const auto self = weakSelf.lock();
          // A newer createIcons may have run while this block waited in the main queue.
          if (self && self->generation() == generation && ready) ready(mode, icon);
        });
  }
}
