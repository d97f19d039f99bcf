#pragma once

// The sheet from which the kind of a new adjustment layer is picked: a grid
// of the 16 offered kinds (never Color Range) under the title
// "Adjustments", sliding up over the top-most screen. It goes away by
// sliding down after a pick, a tap outside it or a drag of more than 20 % of
// its height; once the slide-out has ended its delegate gets exactly one
// answer, the kind or the dismissal. One sheet serves the whole run; a
// second slide-in while it is shown is refused. On phones it takes the
// lower 60 % of the screen and dims the rest; on tablets it rises from
// behind the bottom bars, centred and 1.2 phone widths wide, and dims nothing. Main
// thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/oZAutorotateHandler.h"
#include "kova/panels/KPBottomBarsStill.h"
#include "kova/panels/KPDragDownToClose.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {
class CollectionView;
class CollectionViewFlowLayout;
class ImageView;
class Label;
class PanGestureRecognizer;
class TapGestureRecognizer;
class VisualEffectView;
}  // namespace plat::ui

class KPLayerAdjustSelectorDelegate;

class KPLayerAdjustSelector : public plat::ui::ViewController,
                              public plat::ui::CollectionViewDataSource,
                              public plat::ui::CollectionViewDelegate,
                              public plat::ui::GestureRecognizerDelegate,
                              public oZAutorotateHandler {
 public:
  static constexpr double kSlide = 0.2;
  static constexpr double kTitleHeight = 30;
  static constexpr double kHeaderHeight = 30;
  static constexpr double kItemSide = 90;
  static constexpr float kDismissFraction = 0.2f;
  static constexpr uint64_t kNoKind = 18;

  // Shows the shared sheet for `delegate`; false when it is already shown or
  // there is no screen to show it on (the completion then never runs).
  static bool slideInDelegateCompletion(const std::shared_ptr<KPLayerAdjustSelectorDelegate>& delegate,
                                        std::function<void(bool)> completion);
  // The shared sheet, or null before the first slide-in.
  static std::shared_ptr<KPLayerAdjustSelector> shared();
  // Drops the shared sheet (tests).
  static void releaseShared();

  bool isShown() const { return shown_; }
  const std::vector<uint64_t>& availableTypes() const { return availableTypes_; }
  uint64_t typeChoosen() const { return typeChoosen_; }
  std::optional<plat::Rect> originalFrame() const { return originalFrame_; }
  int64_t currentOrientation() const { return currentOrientation_; }
  std::shared_ptr<plat::ui::CollectionView> collectionView() const { return collectionView_; }
  std::shared_ptr<plat::ui::Label> topLabel() const { return topLabel_; }
  std::shared_ptr<plat::ui::View> backgroundView() const { return backgroundView_; }
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> flowLayout() const { return flowLayout_; }

  // Grid spacing between the items of a row for a sheet `width` wide.
  static double interitemSpacingForWidth(double width) { return (width - 380) * 0.25; }

  void backgroundTouched();
  void panGestureAction(plat::ui::GestureRecognizer& recognizer);
  void changeOrientationTo(int64_t orientation) override;

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView&, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      plat::ui::GestureRecognizer&, plat::ui::GestureRecognizer&) override {
    return true;
  }

 protected:
  KPLayerAdjustSelector();
  ~KPLayerAdjustSelector() override;
  void loadView() override;
  void viewDidLoad() override;

 private:
  bool slideIn(const std::shared_ptr<KPLayerAdjustSelectorDelegate>& delegate,
               std::function<void(bool)> completion);
  void updateFlowLayout();
  void slideOut(std::function<void()> then);
  void springBack();
  void makeBackground(plat::ui::View& host, double alpha);
  void tellSelected();
  void tellDismissed();

  std::shared_ptr<plat::ui::Label> topLabel_;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> flowLayout_;
  std::shared_ptr<plat::ui::PanGestureRecognizer> panGestureRecognizer_;
  std::optional<plat::Rect> originalFrame_;
  std::shared_ptr<plat::ui::View> backgroundView_;
  std::shared_ptr<plat::ui::TapGestureRecognizer> tapGestureRecognizer_;
  int64_t currentOrientation_ = 1;
  std::shared_ptr<plat::ui::VisualEffectView> blurView_;
  KPBottomBarsStill bottomBars_;
  std::vector<uint64_t> availableTypes_;
  uint64_t typeChoosen_ = kNoKind;
  std::weak_ptr<KPLayerAdjustSelectorDelegate> delegate_;
  KPDragDownToClose dragToClose_{kDismissFraction};
  bool shown_ = false;
  bool sliding_ = false;
};
