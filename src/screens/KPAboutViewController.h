/*
 * Declares a screen that its host makes, wires and tears down. The host sets the about delegate
 * and, on tablets, the container, and calls cleanup() when it is dismissed. Links up to the
 * delegate and the container are weak, while the views, the timer and the settings and tutorial
 * controllers are held by shared pointers that start out null. The same object can act as delegate
 * for a mail composer and for a settings screen.
 */
#pragma once

// The hub behind the settings button of both interfaces: it opens the
// settings and the video tutorials, the store's review page, a support mail,
// the privacy and terms pages and the social profiles, advertises the video
// editor, shows the version and hides a tap gesture that toggles the
// internal mode. A navigation wrapper hosts it on phones, a split view on
// tablets.

#include <array>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/ViewController.h"
#include "screens/KPAboutViewControllerDelegate.h"
#include "screens/KPSettingsViewControllerDelegate.h"

// The members and accessors need only a declaration of these types, because a shared_ptr or
// weak_ptr accepts an incomplete type. Code that calls through such a pointer must include the
// full header itself.
class KPAboutWrapper_iPad;
class KPSettingsViewController;
class KPTutorialViewController;
namespace plat {
class Timer;
}
namespace plat::ui {
class Button;
class ImageView;
class Label;
class TapGestureRecognizer;
class VisualEffectView;
}  // namespace plat::ui

// The two delegate bases are interfaces this screen can hand itself out as, so mail and settings
// results arrive on the same object that holds the about delegate.
class KPAboutViewController : public plat::ui::ViewController,
                              public plat::ui::MailComposeViewControllerDelegate,
                              public KPSettingsViewControllerDelegate {
 public:
  static constexpr double kAnimationInterval = 0.01;
  static constexpr int kInternalModeTaps = 10;
  static constexpr double kTapInterval = 0.5;
  static constexpr double kTapMinimumDistance = 10;

  // Locks the weak link: the result is null when no delegate was set or when it has been
  // destroyed, so test it before each use. The returned pointer keeps the delegate alive while the
  // caller holds it.
  std::shared_ptr<KPAboutViewControllerDelegate> aboutDelegate() const { return aboutDelegate_.lock(); }
  void setAboutDelegate(const std::shared_ptr<KPAboutViewControllerDelegate>& delegate) {
    aboutDelegate_ = delegate;
  }
  // Set by the tablet wrapper in its didMake(). The phone wrapper never sets it, so a screen made
  // there gets null here unless something else calls setContainer().
  std::shared_ptr<KPAboutWrapper_iPad> container() const { return container_.lock(); }
  void setContainer(const std::shared_ptr<KPAboutWrapper_iPad>& container) { container_ = container; }

  // Actions.
  void close();
  void settings();
  void tutorial();
  void rateAndReview();
  void contactUs();
  void privacy();
  void termsOfUse();
  void instagram();
  void facebook();
  void showAdV();
  // Takes a plain location instead of a recognizer, so a tap can be fed in by a direct call.
  // Anything that spans several taps has to live in fields between calls.
  void tap(plat::Point location);
  void animateObjects();
  // Both wrappers call this from viewDidDisappear, before they report the close to the delegate.
  // They skip it when they are merely covered by another presented screen.
  void cleanup();

  // KPSettingsViewControllerDelegate.
  void deleteAllSessions() override;
  // The tablet wrapper implements the same interface and names itself delegate of the settings
  // screen it makes, so reports from that screen go to the wrapper and not through here.
  void sampleProjectsInstalled() override;
  // MailComposeViewControllerDelegate.
  void mailComposeControllerDidFinishWithResultError(plat::ui::MailComposeViewController&,
                                                     plat::ui::MailComposeResult,
                                                     const std::string&) override;

  // Static, so the text cannot depend on the state of a particular about screen and can be had
  // without making one.
  static std::string getUserInfo();

  // The square the emblem takes between the close button's bottom and the
  // tutorials button's top, centred in a view of that width.
  static plat::Rect emblemFrame(plat::Rect closeButton, plat::Rect tutorialButton, double viewWidth);

  // Outlets.
  const std::shared_ptr<plat::ui::Button>& settingsButton() const { return settingsButton_; }
  // Like the other outlets, this returns a reference to the member itself. Copy the shared_ptr if
  // the button must outlive this controller, and expect null straight after construction.
  const std::shared_ptr<plat::ui::Button>& tutorialButton() const { return tutorialButton_; }
  const std::shared_ptr<plat::ui::Button>& contactUsButton() const { return contactUsButton_; }
  const std::shared_ptr<plat::ui::Button>& ratingsButton() const { return ratingsButton_; }
  const std::shared_ptr<plat::ui::Button>& privacyButton() const { return privacyButton_; }
  const std::shared_ptr<plat::ui::Button>& termsOfUseButton() const { return termsOfUseButton_; }
  const std::shared_ptr<plat::ui::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<plat::ui::Button>& logoFacebookButton() const { return logoFacebookButton_; }
  const std::shared_ptr<plat::ui::Button>& logoInstagramButton() const { return logoInstagramButton_; }
  const std::shared_ptr<plat::ui::Button>& adButtonBiggerV() const { return adButtonBiggerV_; }
  const std::shared_ptr<plat::ui::Label>& versionLabel() const { return versionLabel_; }
  const std::shared_ptr<plat::ui::Label>& adLabelV() const { return adLabelV_; }
  const std::shared_ptr<plat::ui::ImageView>& ballon1() const { return ballon1_; }
  const std::shared_ptr<plat::ui::ImageView>& ballon2() const { return ballon2_; }
  const std::shared_ptr<plat::ui::ImageView>& waveBackground() const { return waveBackground_; }
  const std::shared_ptr<plat::Timer>& animationTimer() const { return mAnimationTimer; }
  const std::shared_ptr<KPSettingsViewController>& settingsViewController() const {
    return mSettingsViewController;
  }
  const std::shared_ptr<KPTutorialViewController>& tutorialViewController() const {
    return mTutorialViewController;
  }

 protected:
  // Protected, so outside code cannot construct the screen directly; both wrappers go through
  // ViewController::make. At this point no view exists and the counters and speeds are zero.
  KPAboutViewController() = default;

  void loadView() override;
  void viewDidLoad() override;

 private:
  void layoutViews();
  void placeEmblem();
  // The action is a pointer to a member function without parameters:
  // &KPAboutViewController::privacy fits, whereas tap does not, as it needs a location.
  std::shared_ptr<plat::ui::Button> addLinkButton(const std::shared_ptr<plat::ui::View>& parent,
                                                  void (KPAboutViewController::*action)());
  static void openWithFallback(const std::string& app, const std::string& web);
  // One step of a balloon's float, turning back `margin` points above the
  // view's bottom and at `ceiling`, the bottom of the close button.
  static void moveBalloon(plat::ui::View& balloon, double& speed, double margin, double base,
                          double viewHeight, double ceiling);

  // animationTimer() lets callers copy this pointer, so resetting it here need not destroy the
  // timer.
  std::shared_ptr<plat::Timer> mAnimationTimer;
  double mCloud1Speed = 0;
  double mCloud2Speed = 0;
  double mCloud3Speed = 0;
  // moveBalloon takes the speed by reference, so a step can store a changed value here for the
  // next step, which turning back relies on.
  double mBallon1Speed = 0;
  double mBallon2Speed = 0;
  std::shared_ptr<plat::ui::View> mDarkenView;
  std::shared_ptr<KPTutorialViewController> mTutorialViewController;
  std::shared_ptr<KPSettingsViewController> mSettingsViewController;
  std::shared_ptr<plat::ui::TapGestureRecognizer> mTapRecognizer;
  plat::Point mLastTapLocation;
  // With mLastTapLocation and mLastTapTime this carries the state of a tap series from one tap()
  // call to the next.
  int mTapCount = 0;
  double mLastTapTime = 0;
  // Weak, so the screen does not keep its delegate alive. Setting a new delegate simply replaces
  // the old one.
  std::weak_ptr<KPAboutViewControllerDelegate> aboutDelegate_;
  // Must stay weak: the tablet wrapper owns this screen through its own shared_ptr, and a strong
  // pointer back would form a cycle that frees neither.
  std::weak_ptr<KPAboutWrapper_iPad> container_;

  std::array<std::shared_ptr<plat::ui::ImageView>, 3> clouds_;
  std::shared_ptr<plat::ui::ImageView> ballon1_;
  std::shared_ptr<plat::ui::ImageView> ballon2_;
  std::shared_ptr<plat::ui::ImageView> waveBackground_;
  std::shared_ptr<plat::ui::View> containerView_;
  std::array<std::shared_ptr<plat::ui::VisualEffectView>, 6> visualEffectViews_;
  std::shared_ptr<plat::ui::VisualEffectView> visualEffectViewAdV_;
  std::shared_ptr<plat::ui::Label> adLabelV_;
  std::shared_ptr<plat::ui::Button> adButtonBiggerV_;
  std::shared_ptr<plat::ui::Button> settingsButton_;
  std::shared_ptr<plat::ui::Button> tutorialButton_;
  std::shared_ptr<plat::ui::Button> contactUsButton_;
  std::shared_ptr<plat::ui::Button> ratingsButton_;
  std::shared_ptr<plat::ui::Button> privacyButton_;
  std::shared_ptr<plat::ui::Button> termsOfUseButton_;
  std::shared_ptr<plat::ui::Button> closeButton_;
  std::shared_ptr<plat::ui::Button> logoFacebookButton_;
  std::shared_ptr<plat::ui::Button> logoInstagramButton_;
  std::shared_ptr<plat::ui::Label> versionLabel_;
  bool emblemShown_ = false;
};
