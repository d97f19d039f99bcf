#pragma once

// The sheet from which the second interface's user picks a feature: a
// vertically scrolling grid of 90-point items under six section headers,
// "PROJECT" (Crop, Canvas Size) and the Adjust, Tools, Distort, Brush and
// Effect catalogues as they are when the sheet first loads. One sheet serves
// the whole run. On phones it takes the lower 60 % of the screen, full phone
// width, and dims the rest; on tablets it rises at the left edge from behind
// the bottom bars (a snapshot of them covers it while it moves), 1.2 phone
// widths wide, and dims nothing, yet a tap outside still closes it. It
// slides in and out in 0.2 s; it goes after a pick, a tap outside it or a
// drag, begun with the grid at its top, that ended past 20 % of its height.
// Once it has left the screen the delegate (held weakly, replaced on every
// show) hears exactly once: the pick or the close. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/oZAutorotateHandler.h"
#include "core/oZFeatureCatalogue.h"
#include "kova/panels/KPBottomBarsStill.h"
#include "kova/panels/KPDragDownToClose.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"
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

class KPToolChooserVCDelegate;
class oZAppData;

class KPToolChooserVC : public plat::ui::ViewController,
                        public plat::ui::CollectionViewDataSource,
                        public plat::ui::CollectionViewDelegateFlowLayout,
                        public plat::ui::GestureRecognizerDelegate,
                        public oZAutorotateHandler {
 public:
  static constexpr double kSlideDuration = 0.2;
  static constexpr double kItemSide = 90;
  static constexpr double kHeaderHeight = 30;
  static constexpr double kTitleHeight = 36;
  static constexpr float kCloseThreshold = 0.2F;

  struct Category {
    std::string name;  // localised
    oZFeatureCatalogue::FeatureList array;
  };
  struct ProjectTool {
    std::string name;  // localised
    std::string icon;
  };

  ~KPToolChooserVC() override;

  // Shows the shared sheet for `delegate`; the completion gets the slide-in's
  // finished flag.
  static void show(const std::shared_ptr<KPToolChooserVCDelegate>& delegate,
                   std::function<void(bool)> completion);
  // The shared sheet, or null before the first show.
  static std::shared_ptr<KPToolChooserVC> shared();
  // Drops the shared sheet (tests).
  static void releaseShared();

  // The spacing between the items of a row of a sheet `width` wide; negative
  // below 380 points.
  static double interitemSpacingForWidth(double width) { return (width - 380) * 0.25; }

  std::shared_ptr<KPToolChooserVCDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPToolChooserVCDelegate>& delegate) { delegate_ = delegate; }

  const std::shared_ptr<plat::ui::Label>& topLabel() const { return topLabel_; }
  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<plat::ui::CollectionViewFlowLayout>& flowLayout() const { return flowLayout_; }
  const std::vector<Category>& catagories() const { return catagories_; }
  const std::vector<ProjectTool>& projectTools() const { return projectTools_; }
  std::optional<plat::Rect> originalFrame() const { return originalFrame_; }
  const std::shared_ptr<plat::ui::View>& backgroundView() const { return backgroundView_; }
  const std::shared_ptr<plat::ui::ImageView>& bottomCapturedScreenView() const { return bottomBars_.view(); }
  int64_t currentOrientation() const { return currentOrientation_; }
  bool shouldFinish() const { return dragToClose_.shouldFinish(); }

  void presentOnPhone(std::function<void(bool)> completion);
  void presentOnPad(std::function<void(bool)> completion);
  void panGestureAction(plat::ui::GestureRecognizer& recognizer);
  void dismissAfterPan();
  void backgroundTouched();
  // Slides the sheet out, then runs `completion`.
  void dismiss(std::function<void()> completion);

  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      plat::ui::GestureRecognizer&, plat::ui::GestureRecognizer&) override {
    return true;
  }
  int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView&) override;
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  std::shared_ptr<plat::ui::CollectionReusableView>
  collectionViewViewForSupplementaryElementOfKindAtIndexPath(plat::ui::CollectionView& view,
                                                             const std::string& kind,
                                                             const plat::ui::IndexPath& indexPath) override;
  std::optional<plat::Size> collectionViewLayoutReferenceSizeForHeaderInSection(
      plat::ui::CollectionView& view, plat::ui::CollectionViewLayout&, int64_t) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                              const plat::ui::IndexPath& indexPath) override;
  void changeOrientationTo(int64_t orientation) override;

 protected:
  KPToolChooserVC();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews();

 private:
  void updateFlowLayout();
  void buildSections();
  void makeCollectionView();
  void makeBackground(plat::ui::View& host, double alpha);
  void place(plat::ui::ViewController& top, plat::Rect frame);
  void slideIn(double distance, std::function<void(bool)> completion);
  void snapBack();
  std::string sectionTitle(int64_t section) const;
  // What to tell the delegate for a pick at `indexPath`.
  std::function<void()> pickMessage(const plat::ui::IndexPath& indexPath);
  std::function<void()> closeMessage();

  std::shared_ptr<plat::ui::Label> topLabel_;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> flowLayout_;
  std::vector<Category> catagories_;
  std::vector<ProjectTool> projectTools_;
  std::shared_ptr<plat::ui::PanGestureRecognizer> panGestureRecognizer_;
  std::optional<plat::Rect> originalFrame_;
  std::shared_ptr<plat::ui::View> backgroundView_;
  std::shared_ptr<plat::ui::TapGestureRecognizer> tapGestureRecognizer_;
  int64_t currentOrientation_ = 1;
  std::shared_ptr<plat::ui::VisualEffectView> blurView_;
  KPBottomBarsStill bottomBars_;
  std::weak_ptr<KPToolChooserVCDelegate> delegate_;
  KPDragDownToClose dragToClose_{kCloseThreshold};
  std::weak_ptr<oZAppData> registeredWith_;
};
