#pragma once

// A one-row strip of image sources (photo library, stock photos, mask
// library, colours, pasteboard, sessions) that tells its delegate which one
// the user picks. The host chooses the sources with a bit set before the
// view loads (1 photos, 2 stock, 4 mask library, 8 colours, 16 pasteboard,
// 32 sessions; higher bits are ignored); they appear in bit order. The
// cells share the width of the top-most screen (tablets: of this view),
// less 55 points when the host puts a cancel button after the strip.
//
// A bit set without any of the six sources shows an empty strip (and logs
// it). `selectedType` holds 1 until the first choice and afterwards the
// chosen position counted from 1; the delegate gets the type bit.
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/oZAutorotateHandler.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPInputSelectorDelegate.h"

namespace plat::ui {
class CollectionView;
class CollectionViewFlowLayout;
}  // namespace plat::ui

class KPInputSelector : public plat::ui::ViewController,
                        public plat::ui::CollectionViewDataSource,
                        public plat::ui::CollectionViewDelegate,
                        public oZAutorotateHandler {
 public:
  static constexpr double kCancelButtonWidth = 55;
  static constexpr int kSourceCount = 6;
  // Marks no position.
  static constexpr int64_t kNothingMarked = 1000;

  ~KPInputSelector() override;

  uint64_t inputTypes() const { return inputTypes_; }
  // Takes effect when the view loads.
  void setInputTypes(uint64_t types) { inputTypes_ = types; }
  bool showCancelButton() const { return showCancelButton_; }
  void setShowCancelButton(bool show) { showCancelButton_ = show; }
  std::shared_ptr<KPInputSelectorDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPInputSelectorDelegate>& delegate) { delegate_ = delegate; }
  uint64_t selectedType() const { return selectedType_; }
  std::shared_ptr<plat::ui::CollectionView> collectionView() const { return collectionView_.lock(); }
  void setCollectionView(const std::shared_ptr<plat::ui::CollectionView>& view) { collectionView_ = view; }

  // The shown sources in strip order.
  const std::vector<std::string>& iconNames() const { return mIconNames_; }
  const std::vector<std::string>& toolNames() const { return mToolNames_; }
  int64_t currentCatagory() const { return mCurrentCatagory_; }
  int64_t currentOrientation() const { return mCurrentOrientation_; }
  const std::shared_ptr<plat::ui::CollectionViewFlowLayout>& flowLayout() const { return mFlowLayout_; }

  void viewWillLayoutSubviews();
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getLayout();
  void computeCellSizeInFlow() {}
  void changeOrientationTo(int64_t orientation) override;
  void deselectAll();
  // Marks the position without telling the delegate.
  void selectIndex(int64_t index);
  // Marks the first position of the type; nothing when it is not shown.
  void selectType(uint64_t type);

  int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView&) override { return 1; }
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& collectionView,
                                              const plat::ui::IndexPath& indexPath) override;

 protected:
  KPInputSelector() = default;
  // Builds what the interface file named after the class holds: a view
  // with the strip as the `collectionView` outlet.
  void loadView() override;
  void viewDidLoad() override;

 private:
  int64_t shownCount() const { return static_cast<int64_t>(mIconNames_.size()); }
  // The width of one item for the given width, or nothing (logged) when no
  // source is shown.
  std::optional<double> itemWidthFor(double width) const;
  void markCell(int64_t index, bool selected);

  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mFlowLayout_;
  int64_t mCurrentOrientation_ = 1;
  std::vector<std::string> mIconNames_;
  std::vector<std::string> mToolNames_;
  int64_t mCurrentCatagory_ = kNothingMarked;
  std::array<uint64_t, kSourceCount> mInputTypes_{};
  bool showCancelButton_ = false;
  uint64_t inputTypes_ = 0;
  std::weak_ptr<KPInputSelectorDelegate> delegate_;
  uint64_t selectedType_ = 1;
  std::weak_ptr<plat::ui::CollectionView> collectionView_;
  // The loaded view holds the strip; this keeps it while the outlet is weak.
  std::shared_ptr<plat::ui::CollectionView> strip_;
};
