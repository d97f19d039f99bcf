#pragma once

// One list of tutorial videos (Basics or Examples) as a grid of picture
// cells; choosing one opens its video in the video app or the browser.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "screens/oZTutorial.h"

namespace plat::ui {
class CollectionView;
class CollectionViewFlowLayout;
}  // namespace plat::ui

class KPTutorialSamplesVC : public plat::ui::ViewController,
                            public plat::ui::CollectionViewDataSource,
                            public plat::ui::CollectionViewDelegate {
 public:
  static constexpr const char* kCellIdentifier = "KPTutorialCellIdentifier";
  static constexpr double kTabletCellSize = 240;

  // The flow layout's figures for a list of this kind and width.
  struct FlowMetrics {
    plat::Size itemSize;
    double interitemSpacing = 0;
    double lineSpacing = 0;
    int64_t columns = 1;
  };
  static FlowMetrics flowMetricsForWidth(double width, bool basic, double expectedCellSize, double spacing);

  void updateFlowLayoutForSize(plat::Size size);
  void adjustInsetForBarVisibile(bool visible);
  void openTutorialAtIndex(int64_t index);

  bool samplesTypeBasic() const { return samplesTypeBasic_; }
  const std::vector<oZTutorial>& currentTutorials() const {
    return samplesTypeBasic_ ? mStreamingBasicTutorials : mStreamingExampleTutorials;
  }
  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<plat::ui::CollectionViewFlowLayout>& flowLayout() const { return mFlowLayout; }
  double expectedCellSize() const { return mExpectedCellSize; }

  void fillExampleVideoInfo();
  void fillBasicVideoInfo();
  void fillBasicVideoInfoClassic();

  // Data source and delegate.
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView&, const plat::ui::IndexPath&) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&, const plat::ui::IndexPath&) override;

 protected:
  // Type 0 is the Basics list, any other the Examples.
  explicit KPTutorialSamplesVC(int type) : samplesTypeBasic_(type == 0) {}

  void loadView() override;
  void viewDidLoad() override;

 private:
  void viewDidLayoutSubviews();

  std::vector<oZTutorial> mStreamingBasicTutorials;
  std::vector<oZTutorial> mStreamingExampleTutorials;
  double mExpectedCellSize = 0;
  double mMinimumInteritemSpacing = 0;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mFlowLayout;
  bool samplesTypeBasic_ = true;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
};
