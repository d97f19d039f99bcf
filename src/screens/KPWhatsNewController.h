#pragma once

// The sheet that lists what changed in each version: a card for the sibling
// video app (only while that app cannot be opened), then one card per
// version with its notes, the newest highlighted, and a review button under
// the list. It opens by itself once per version and build, and on demand.
// Presenting it records the version and build, whichever way it was opened;
// the caller's completion runs each time the sheet disappears.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace plat::ui {
class Button;
class ScrollView;
class View;
}  // namespace plat::ui

struct KPWhatsNewItemNode;
struct KPWhatsNewVersionNode;

class KPWhatsNewController : public plat::ui::ViewController {
 public:
  using Completion = std::function<void()>;

  // The sibling video app as the sheet shows it.
  static constexpr const char* kSiblingAppTitle = "Vorandel V";
  static constexpr const char* kSiblingAppClip = "promoVorandelV";

  // Shows the sheet unless it was shown for this version and build; then the
  // completion runs at once and the answer is false.
  static bool showInVCIfNeededWithVcCompletion(const std::shared_ptr<plat::ui::ViewController>& vc,
                                               Completion completion);
  static void showInVCWithVcCompletion(const std::shared_ptr<plat::ui::ViewController>& vc,
                                       Completion completion);
  static bool wasShownForCurrentVersion();
  static void showInCompletion(const std::shared_ptr<plat::ui::ViewController>& vc, Completion completion);

  // Actions.
  void close();
  void rateReviewUs();
  void openLink(const std::string& link);
  void openURLString(const std::string& string);
  void openReviewPage();

  std::shared_ptr<plat::ui::View> makePromoView(double width);
  std::shared_ptr<plat::ui::View> makeVersionView(const KPWhatsNewVersionNode& version, double width);
  std::shared_ptr<plat::ui::View> makeItemView(const KPWhatsNewItemNode& item, double width);

  const std::shared_ptr<plat::ui::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<plat::ui::Button>& reviewButton() const { return reviewButton_; }

 protected:
  KPWhatsNewController() = default;

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  void layoutViews();
  void addContentViews();

  std::shared_ptr<plat::ui::ScrollView> scrollView_;
  std::shared_ptr<plat::ui::Button> reviewButton_;
  bool viewsAdded_ = false;
  // The promotion and version cards, and the list width they were made for.
  std::vector<std::shared_ptr<plat::ui::View>> contentViews_;
  double contentWidth_ = 0;
  Completion completionBlock_;
};
