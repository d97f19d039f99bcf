#pragma once

// The classic interface's what's-new sheet: three pages, each a looping
// clip with its description, turned by swipes and cross-faded between two
// square containers. The first page advertises the sibling video app with
// "GET", which opens its store page and keeps the sheet; the others close
// it with "Got it". It is shown at most once per short version, recorded in
// "WhatsNewFile" before it is presented.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

class KPAnimatorViewController;
class KPGradientButton;
namespace plat::ui {
class GradientLayer;
class Label;
class PageControl;
class SwipeGestureRecognizer;
class View;
}  // namespace plat::ui

class KPWhatsNewViewController : public plat::ui::ViewController {
 public:
  using Completion = std::function<void(bool shown)>;
  static constexpr const char* kRecordFileName = "WhatsNewFile";
  static constexpr const char* kGetTappedEvent = "whats_new_get_video_app";
  static constexpr double kPageFade = 0.3;
  static constexpr double kLargestSide = 400;
  static constexpr double kTitleTopMinimum = 50;

  // Shows the sheet unless this short version's entry is in the record;
  // the completion gets false at once when it is not shown.
  static bool showTipsIfRequired(Completion completion);
  static void doShowTips(Completion completion);
  // The sheet last shown, kept until the next one.
  static const std::shared_ptr<KPWhatsNewViewController>& sharedSheet();

  void close();
  void gotIt();
  void swipe(bool left);
  void doAnimationForPage(int page);

  int currentPage() const;
  const std::vector<std::shared_ptr<KPAnimatorViewController>>& animators() const { return mAnimators; }
  const std::array<std::shared_ptr<plat::ui::View>, 2>& containers() const { return mContainers; }
  int currentElementIndex() const { return mCurrentElementIndex; }
  const std::shared_ptr<plat::ui::PageControl>& pageControl() const { return pageControl_; }
  const std::shared_ptr<plat::ui::Label>& whatsNewLabel() const { return whatsNewLabel_; }
  const std::shared_ptr<plat::ui::Label>& featureDescription() const { return featureDescription_; }
  const std::shared_ptr<KPGradientButton>& gotItButton() const { return gotItButton_; }
  const std::shared_ptr<plat::ui::GradientLayer>& buttonGradient() const { return buttonGradient_; }

 protected:
  KPWhatsNewViewController() = default;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidDisappear(bool animated) override;

 private:
  void layoutViews();
  void styleButtonForPage(int page);

  std::vector<std::shared_ptr<KPAnimatorViewController>> mAnimators;
  std::array<std::shared_ptr<plat::ui::View>, 2> mContainers;
  int mCurrentElementIndex = 0;
  Completion block_;
  std::shared_ptr<plat::ui::PageControl> pageControl_;
  std::shared_ptr<plat::ui::Label> whatsNewLabel_;
  std::shared_ptr<plat::ui::Label> featureDescription_;
  std::shared_ptr<KPGradientButton> gotItButton_;
  std::shared_ptr<plat::ui::GradientLayer> buttonGradient_;
  std::array<std::shared_ptr<plat::ui::SwipeGestureRecognizer>, 2> swipes_;
};
