#pragma once

// Usage counters and the rating prompt of the main and classic editions.
// Counts added layers (event 0) and successful saves (event 1) in the
// property list "eventInfoFile" of the data folder, with the user's past
// answers; when both counters reach the threshold it asks, through a chain
// of alerts, for a store review or a feedback mail.
//
// What it promises: every change of the store happens under the one lock
// and reaches the file at once, whichever thread makes it; a store that
// cannot be read starts empty (with a log line). The check and the alert
// handlers run on the main thread.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "classic/KPRatingCollecting.h"
#include "platform/foundation/Value.h"
#include "platform/ui/MailComposeViewController.h"

class oZRatingCollector : public KPRatingCollecting,
                          public plat::ui::MailComposeViewControllerDelegate,
                          public std::enable_shared_from_this<oZRatingCollector> {
 public:
  static constexpr int kAddLayerEvent = 0;
  static constexpr int kSaveEvent = 1;
  static constexpr const char* kStoreFileName = "eventInfoFile";
  static constexpr double kFeedbackPauseDays = 60;

  // Alert kinds, as `alertViewClickedButtonAtIndex` takes them.
  enum AlertKind { kFirstFeedback = 1, kNextFeedback = 2, kAppStoreReview = 3, kEmailFeedback = 4 };

  struct Options {
    std::filesystem::path storePath;  // empty: "eventInfoFile" in the data folder
    std::string buildVersion;         // empty: the bundle's build
    std::function<double()> unixNow;  // empty: the system clock
  };

  explicit oZRatingCollector(Options options = {});
  ~oZRatingCollector() override = default;

  static std::shared_ptr<oZRatingCollector> getRatingCollector();
  static void deleteAppData();
  static bool hasAppData();

  // "Vorandel" in the classic edition, "Quenlor" in the Kova edition,
  // "Vorandel X" otherwise.
  static std::string editionDisplayName();
  // "Event   0": the word and the number right-aligned in four places.
  static std::string stringForEvent(int event);
  static int eventFromString(const std::string& key);

  void registerEvent(int event) override;
  void checkAndAskIfRequired() override;
  void doCheckAndAsfIfRequired();

  bool shouldAskUserForFeedback();
  bool hasUserProvidedFeedbackForCurrentVersion();
  bool hasUserProvidedFeedbackForOlderVersion();
  void feedbackProvided();
  void resetStats();

  void alertViewClickedButtonAtIndex(int kind, int buttonIndex);
  void openAppStore();
  virtual void sendSupportMail();
  static std::string getUserInfo();
  void mailComposeControllerDidFinishWithResultError(plat::ui::MailComposeViewController&,
                                                     plat::ui::MailComposeResult,
                                                     const std::string&) override;

  // A copy of the whole store as it is in memory.
  plat::Value events();

 protected:
  using Guard = std::lock_guard<std::mutex>;

  // The prompts; called with the lock held.
  virtual void askForFirstTime(const Guard& held);
  virtual void askForNextTime(const Guard& held);
  void askForAppStoreReview();
  void askForEmailFeedback();

  void firstFeedbackResponse(int buttonIndex);
  void nextFeedbackResponse(int buttonIndex);
  virtual void appStoreReviewResponse(int buttonIndex);
  void emailFeedbackResponse(int buttonIndex);

  // The one write of the store; the lock must be held.
  void serializeInfo(const Guard& held);
  void resetStats(const Guard& held);
  virtual std::string reviewPage() const;

 private:
  void deserializeInfo();
  void resetStatsIfNewVersion();
  bool shouldAskUserForFeedback(const Guard& held) const;
  bool hasFeedbackForCurrentVersion(const Guard& held) const;
  bool hasFeedbackForOlderVersion(const Guard& held) const;
  std::int64_t count(const Guard& held, const std::string& key) const;
  void answerFeedback(int buttonIndex, bool first);
  void recordIgnored();
  void showAlert(int kind, const std::string& title, const std::string& message,
                 const std::vector<std::pair<std::string, bool>>& buttons);

  plat::Value mEvents;
  mutable std::mutex mLock;
  Options options_;
};
