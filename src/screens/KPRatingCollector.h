#pragma once

// Usage counters of the Kova edition: the same store, counters and decision
// as oZRatingCollector, but a due prompt goes straight to the platform's
// review request instead of the alert chain, and no feedback mail is sent.

#include <memory>

#include "screens/oZRatingCollector.h"

class KPRatingCollector : public oZRatingCollector {
 public:
  using oZRatingCollector::oZRatingCollector;

  static std::shared_ptr<KPRatingCollector> getRatingCollector();
  static void deleteAppData();
  static bool hasAppData();

  // Installs both editions' collectors on the editor screens' base, which
  // picks the running edition's one.
  static void installRatingCollectors();

  void sendSupportMail() override {}

 protected:
  void askForFirstTime(const Guard& held) override;
  void askForNextTime(const Guard& held) override;
  void appStoreReviewResponse(int buttonIndex) override;
};
