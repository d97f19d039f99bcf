/*
 * Keeps a dictionary of counters and past answers, and leads the user from a question of opinion
 * to a store review or a feedback mail. Registered events raise the counters; a check queued to
 * the main thread compares them with a threshold, clears them and shows the first alert. A pressed
 * button comes back as alert kind and index, which may store an answer and open the next alert.
 * Stored answers shape later checks. Methods taking a Guard expect the caller to hold the lock.
 */
#include "screens/oZRatingCollector.h"

#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/AlertController.h"
#include "screens/KPAboutLinks.h"
#include "screens/KPSharedCollector.h"

namespace {

// Besides these fixed keys the store holds one counter per event, under the text of
// stringForEvent, and one flag per answered build, under the build version itself.
constexpr const char* kStatsForVersionKey = "statsForVersion";
constexpr const char* kFeedbackProvidedKey = "feedbackProvided";
constexpr const char* kNeedsWorkKey = "needsWork";
constexpr const char* kRequestIgnoredKey = "requestIgnored";
constexpr std::int64_t kBaseThreshold = 5;
constexpr std::int64_t kThresholdAfterFeedback = 7;
// Reached after three ignored prompts at two each: the threshold climbs 5, 7, 9, 11 and stays
// there, or 7, 9, 11, 13 once an older build has an answer.
constexpr std::int64_t kMaxIgnoredRaise = 6;

double systemUnixNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string replaceEditionName(std::string text) {
  static constexpr std::string_view kPlaceholder = "Vorandel X";
  const std::string name = oZRatingCollector::editionDisplayName();
  // The search resumes behind the inserted name because in the main edition the name equals the
  // placeholder; starting from `at` again would find it for ever.
  for (auto at = text.find(kPlaceholder); at != std::string::npos;
       at = text.find(kPlaceholder, at + name.size()))
    text.replace(at, kPlaceholder.size(), name);
  return text;
}

std::string systemVersion() {
  utsname names{};
  if (uname(&names) != 0) return "Linux";
  return fmt::format("{} {}", names.sysname, names.release);
}

}  // namespace

oZRatingCollector::oZRatingCollector(Options options) : options_(std::move(options)) {
  if (options_.storePath.empty())
    options_.storePath = oZCommon::getLibraryPathForFileForSession(kStoreFileName, false);
  if (options_.buildVersion.empty()) options_.buildVersion = plat::Bundle::bundleVersion();
  if (!options_.unixNow) options_.unixNow = systemUnixNow;
  // Loading must come before the version check, which compares the build recorded in the store;
  // against an empty store every start would look like a new build and clear the counters.
  deserializeInfo();
  resetStatsIfNewVersion();
}

std::shared_ptr<oZRatingCollector> oZRatingCollector::getRatingCollector() {
  return KPSharedCollector<oZRatingCollector>::get();
}

void oZRatingCollector::deleteAppData() {
  KPSharedCollector<oZRatingCollector>::reset();
}

bool oZRatingCollector::hasAppData() {
  return KPSharedCollector<oZRatingCollector>::exists();
}

std::string oZRatingCollector::editionDisplayName() {
  const auto appData = oZAppData::getAppData();
  if (appData->isClassicVersion()) return "Vorandel";
  if (appData->isKovaVersion()) return "Quenlor";
  return "Vorandel X";
}

std::string oZRatingCollector::stringForEvent(int event) {
  return fmt::format("Event{:4d}", event);
}

// Reverses stringForEvent. `%4d` skips the padding spaces before it counts characters, so "Event
// 12" gives 12; a key without the prefix or without a number gives -1.
int oZRatingCollector::eventFromString(const std::string& key) {
  int event = 0;
  if (!key.starts_with("Event") || std::sscanf(key.c_str() + 5, "%4d", &event) != 1) return -1;
  return event;
}

// ---- Store

void oZRatingCollector::deserializeInfo() {
  std::error_code error;
  // This overload of exists does not throw; a path that cannot be examined counts as absent and
  // gives an empty store without the log line.
  const bool exists = std::filesystem::exists(options_.storePath, error);
  auto stored = exists ? plat::PropertyList::read(options_.storePath) : std::nullopt;
  if (stored && stored->isDictionary()) {
    mEvents = std::move(*stored);
    return;
  }
  if (exists)
    plat::logWarning("Usage counters in {} are unreadable; starting afresh", options_.storePath.string());
  mEvents = plat::Value::dictionary();
}

void oZRatingCollector::serializeInfo(const Guard&) {
  if (!plat::PropertyList::write(mEvents, options_.storePath))
    plat::logWarning("Usage counters could not be written to {}", options_.storePath.string());
}

// A new build clears only the two event counters; past answers, the ignored count and the
// needs-work mark stay and still weigh on the next decision.
void oZRatingCollector::resetStatsIfNewVersion() {
  Guard held(mLock);
  if (mEvents[kStatsForVersionKey].asString() == options_.buildVersion) return;
  mEvents[kStatsForVersionKey] = options_.buildVersion;
  resetStats(held);
  serializeInfo(held);
}

void oZRatingCollector::resetStats() {
  Guard held(mLock);
  resetStats(held);
}

// Erasing equals zeroing, as count reads an absent key as 0. Code that already holds the lock must
// use this overload: the public one would lock the non-recursive mutex a second time.
void oZRatingCollector::resetStats(const Guard&) {
  auto* events = mEvents.getDictionary();
  events->erase(stringForEvent(kAddLayerEvent));
  events->erase(stringForEvent(kSaveEvent));
}

plat::Value oZRatingCollector::events() {
  Guard held(mLock);
  return mEvents;
}

std::int64_t oZRatingCollector::count(const Guard&, const std::string& key) const {
  return mEvents[key].asInt(0);
}

void oZRatingCollector::registerEvent(int event) {
  Guard held(mLock);
  const std::string key = stringForEvent(event);
  mEvents[key] = count(held, key) + 1;
  serializeInfo(held);
}

// ---- Decision

bool oZRatingCollector::hasUserProvidedFeedbackForCurrentVersion() {
  Guard held(mLock);
  return hasFeedbackForCurrentVersion(held);
}

bool oZRatingCollector::hasUserProvidedFeedbackForOlderVersion() {
  Guard held(mLock);
  return hasFeedbackForOlderVersion(held);
}

// The time under kFeedbackProvidedKey tells that some build was answered, the flag under the
// build's own key that this one was. Without a time, this query and the older-version one are both
// false.
bool oZRatingCollector::hasFeedbackForCurrentVersion(const Guard&) const {
  return mEvents.contains(kFeedbackProvidedKey) && mEvents[options_.buildVersion].asBool(false);
}

bool oZRatingCollector::hasFeedbackForOlderVersion(const Guard&) const {
  return mEvents.contains(kFeedbackProvidedKey) && !mEvents[options_.buildVersion].asBool(false);
}

void oZRatingCollector::feedbackProvided() {
  Guard held(mLock);
  mEvents[options_.buildVersion] = true;
  mEvents[kFeedbackProvidedKey] = options_.unixNow();
  serializeInfo(held);
}

bool oZRatingCollector::shouldAskUserForFeedback() {
  Guard held(mLock);
  return shouldAskUserForFeedback(held);
}

bool oZRatingCollector::shouldAskUserForFeedback(const Guard& held) const {
  if (hasFeedbackForCurrentVersion(held)) return false;
  // Nothing in this class clears the mark, so "Needs work" ends the prompts for later builds too.
  if (mEvents[kNeedsWorkKey].asBool(false)) return false;
  if (const auto* given = mEvents.find(kFeedbackProvidedKey)) {
    // Seconds become days here: the pause is 60 × 86400 = 5184000 seconds, and an age of exactly
    // 60 days still refuses.
    if ((options_.unixNow() - given->asDouble()) / 86400 <= kFeedbackPauseDays) return false;
  }
  const std::int64_t added = count(held, stringForEvent(kAddLayerEvent));
  const std::int64_t saved = count(held, stringForEvent(kSaveEvent));
  const std::int64_t ignored = count(held, kRequestIgnoredKey);
  const std::int64_t base = hasFeedbackForOlderVersion(held) ? kThresholdAfterFeedback : kBaseThreshold;
  // Two ignored prompts and an older answer give min(4, 6) + 7 = 11; five ignored prompts and no
  // answer give min(10, 6) + 5 = 11.
  const std::int64_t threshold = std::min(2 * ignored, kMaxIgnoredRaise) + base;
  return saved >= threshold && added >= threshold;
}

// Queued to the main thread because the check may show an alert. The weak pointer lets a collector
// dropped in the meantime go without a prompt; it is empty from the start unless a shared_ptr owns
// the object.
void oZRatingCollector::checkAndAskIfRequired() {
  std::weak_ptr<oZRatingCollector> weak = weak_from_this();
  plat::DispatchQueue::main().async([weak] {
    if (const auto self = weak.lock()) self->doCheckAndAsfIfRequired();
  });
}

void oZRatingCollector::doCheckAndAsfIfRequired() {
  // One lock spans the decision, the clearing of the counters and the prompt, so the prompt
  // methods and showAlert must not take it again.
  Guard held(mLock);
  if (!shouldAskUserForFeedback(held)) return;
  // The two event names read the other way round; readers of the analytics
  // rely on them as they are.
  if (hasFeedbackForOlderVersion(held)) {
    askForNextTime(held);
    plat::Analytics::logEvent("feedback_asked_once");
  } else {
    askForFirstTime(held);
    plat::Analytics::logEvent("feedback_asked_again");
  }
}

// ---- Prompts

void oZRatingCollector::askForFirstTime(const Guard& held) {
  // Clearing and saving before the alert makes the next prompt wait for a full threshold of new
  // layers and saves, whatever the answer, even if the program quits with the alert open.
  resetStats(held);
  serializeInfo(held);
  showAlert(kFirstFeedback, L("Vorandel X Feedback"),
            L("Thanks for using Vorandel X! Are you enjoying the app?"),
            {{L("I love it!"), false}, {L("Needs work"), false}, {L("Cancel"), true}});
}

void oZRatingCollector::askForNextTime(const Guard& held) {
  resetStats(held);
  serializeInfo(held);
  showAlert(kNextFeedback, L("Vorandel X Feedback"),
            L("Thanks for using Vorandel X! Do you still love this app?"),
            {{L("I love it!"), false}, {L("Needs work"), false}, {L("Cancel"), true}});
}

void oZRatingCollector::askForAppStoreReview() {
  showAlert(kAppStoreReview, L("Vorandel X Feedback"),
            L("Would you like to write a review or leave a rating in the App Store?"),
            {{L("Yeah, why not!"), false}, {L("May be later"), true}});
}

void oZRatingCollector::askForEmailFeedback() {
  {
    // The inner block releases the lock before the alert is built. The mark is saved at this
    // point, so it stands even if the user then cancels the mail.
    Guard held(mLock);
    mEvents[kNeedsWorkKey] = true;
    serializeInfo(held);
  }
  showAlert(kEmailFeedback, L("Vorandel X Feedback"),
            L("Would you like to share your feedback to help us improving the app?"),
            {{L("Share feedback"), false}, {L("Cancel"), true}});
}

void oZRatingCollector::showAlert(int kind, const std::string& title, const std::string& message,
                                  const std::vector<std::pair<std::string, bool>>& buttons) {
  using namespace plat::ui;
  const auto presenter = oZUtility::topMostController();
  if (!presenter) {
    plat::logError("Rating prompt {} has no screen to show on", kind);
    return;
  }
  auto alert = AlertController::alertControllerWithTitleMessagePreferredStyle(
      replaceEditionName(title), replaceEditionName(message), AlertControllerStyle::Alert);
  std::weak_ptr<oZRatingCollector> weak = weak_from_this();
  for (std::size_t index = 0; index < buttons.size(); ++index) {
    const auto style = buttons[index].second ? AlertActionStyle::Cancel : AlertActionStyle::Default;
    // The captured index is the button's place in `buttons`, and the response methods branch on
    // it, so reordering the labels in a prompt changes what they do.
    alert->addAction(AlertAction::actionWithTitleStyleHandler(
        buttons[index].first, style, [weak, kind, index](AlertAction&) {
          if (const auto self = weak.lock())
            self->alertViewClickedButtonAtIndex(kind, static_cast<int>(index));
        }));
  }
  presenter->presentViewControllerAnimatedCompletion(alert, true);
}

void oZRatingCollector::alertViewClickedButtonAtIndex(int kind, int buttonIndex) {
  switch (kind) {
    case kFirstFeedback:
      firstFeedbackResponse(buttonIndex);
      break;
    case kNextFeedback:
      nextFeedbackResponse(buttonIndex);
      break;
    case kAppStoreReview:
      appStoreReviewResponse(buttonIndex);
      break;
    case kEmailFeedback:
      emailFeedbackResponse(buttonIndex);
      break;
    default:
      break;
  }
}

void oZRatingCollector::firstFeedbackResponse(int buttonIndex) {
  answerFeedback(buttonIndex, true);
}

void oZRatingCollector::nextFeedbackResponse(int buttonIndex) {
  answerFeedback(buttonIndex, false);
}

// Both opinion prompts share one button order: 0 loves it, 1 needs work, 2 cancels. The answer is
// stored before the follow-up alert opens, so it counts even if that alert is never answered.
void oZRatingCollector::answerFeedback(int buttonIndex, bool first) {
  switch (buttonIndex) {
    case 0:
      feedbackProvided();
      askForAppStoreReview();
      plat::Analytics::logEvent(first ? "feedback_positive_a" : "feedback_positive_b");
      break;
    case 1:
      feedbackProvided();
      askForEmailFeedback();
      // The second prompt's negative answer is logged under the positive
      // answer's name; readers of the analytics rely on it.
      plat::Analytics::logEvent(first ? "feedback_negative_a" : "feedback_positive_b");
      break;
    case 2:
      recordIgnored();
      plat::Analytics::logEvent(first ? "feedback_ignored_a" : "feedback_ignored_b");
      break;
    default:
      break;
  }
}

// Postponing counts as ignored although the positive answer is already stored: with no earlier
// ignored prompts, the threshold for a later build becomes 2 + 7 = 9.
void oZRatingCollector::appStoreReviewResponse(int buttonIndex) {
  if (buttonIndex == 0) {
    openAppStore();
    plat::Analytics::logEvent("feedback_app_store");
  } else if (buttonIndex == 1) {
    recordIgnored();
    plat::Analytics::logEvent("feedback_app_store_ignored");
  }
}

void oZRatingCollector::emailFeedbackResponse(int buttonIndex) {
  if (buttonIndex == 0) {
    sendSupportMail();
    plat::Analytics::logEvent("feedback_email");
  } else if (buttonIndex == 1) {
    recordIgnored();
    plat::Analytics::logEvent("feedback_email_ignore");
  }
}

void oZRatingCollector::recordIgnored() {
  Guard held(mLock);
  mEvents[kRequestIgnoredKey] = count(held, kRequestIgnoredKey) + 1;
  serializeInfo(held);
}

std::string oZRatingCollector::reviewPage() const {
  const auto appData = oZAppData::getAppData();
  if (appData->isClassicVersion()) return KPAboutLinks::kReviewPageClassic;
  return appData->isKovaVersion() ? KPAboutLinks::kReviewPageKova : KPAboutLinks::kReviewPageMain;
}

void oZRatingCollector::openAppStore() {
  oZUtility::openWebLink(reviewPage());
}

// ---- Feedback mail

void oZRatingCollector::sendSupportMail() {
  using plat::ui::MailComposeViewController;
  const auto presenter = oZUtility::topMostController();
  // When mail cannot be sent or no screen is up, the request ends here without a message to the
  // user.
  if (!MailComposeViewController::canSendMail() || !presenter) return;
  auto mail = plat::ui::ViewController::make<MailComposeViewController>();
  mail->setMailComposeDelegate(shared_from_this());
  mail->setToRecipients({KPAboutLinks::kSupportMailAddress});
  mail->setSubject(replaceEditionName(L("Vorandel X Feedback (iOS)")));
  mail->setMessageBodyIsHTML(getUserInfo(), false);
  presenter->presentViewControllerAnimatedCompletion(mail, true);
}

// The leading line breaks leave room above the block for the user's own words; the mail is
// composed as plain text, which keeps the breaks.
std::string oZRatingCollector::getUserInfo() {
  return fmt::format(
      "\n\n---------------------------------------\nInformation for debugging\nDevice: {}\niOS: {}\n"
      "App Version: {}\n-----------------------------------------",
      oZCommon::currentModelName(), systemVersion(), oZCommon::getAppVersionBuildString());
}

// Sent, cancelled and failed mails end alike: the result is ignored and the topmost controller is
// closed.
void oZRatingCollector::mailComposeControllerDidFinishWithResultError(plat::ui::MailComposeViewController&,
                                                                      plat::ui::MailComposeResult,
                                                                      const std::string&) {
  if (const auto top = oZUtility::topMostController()) top->dismissViewControllerAnimatedCompletion(true);
}
