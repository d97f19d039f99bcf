/*
 * Keeps one shared collector in KPSharedCollector and answers a first and a later prompt with the
 * same steps: counters reset, saved, then the review request and its analytics event.
 */
#include "screens/KPRatingCollector.h"

#include "classic/KPCommonViewController.h"
#include "platform/foundation/Analytics.h"
#include "platform/ui/DesktopServices.h"
#include "screens/KPSharedCollector.h"

std::shared_ptr<KPRatingCollector> KPRatingCollector::getRatingCollector() {
  return KPSharedCollector<KPRatingCollector>::get();
}

void KPRatingCollector::deleteAppData() {
  KPSharedCollector<KPRatingCollector>::reset();
}

bool KPRatingCollector::hasAppData() {
  return KPSharedCollector<KPRatingCollector>::exists();
}

void KPRatingCollector::installRatingCollectors() {
  KPCommonViewController::setRatingCollectors(getRatingCollector(), oZRatingCollector::getRatingCollector());
}

void KPRatingCollector::askForFirstTime(const Guard& held) {
  // The reset precedes serializeInfo so that the cleared counters are what gets written; index 0
  // is the value appStoreReviewResponse lets through.
  resetStats(held);
  serializeInfo(held);
  appStoreReviewResponse(0);
}

void KPRatingCollector::askForNextTime(const Guard& held) {
  askForFirstTime(held);
}

void KPRatingCollector::appStoreReviewResponse(int buttonIndex) {
  if (buttonIndex != 0) return;
  plat::ui::DesktopServices::shared().requestReview();
  plat::Analytics::logEvent("feedback_builtin");
}
