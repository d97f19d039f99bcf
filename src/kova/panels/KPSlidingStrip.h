#pragma once

// One row of items (icon and name) in a collection view, filled and answered
// by a delegate, with pushed child levels: a push slides a child strip in
// from the right over the row (0.2 s) and fades the row out; the child has a
// back button at its left end, and going back slides it out again and
// brings the row back. The strip turns its cells' icons when the device
// turns, for as long as it exists.
//
// A strip builds itself once, when it has a delegate and its frame is set
// or it lays out. Geometry, with W the strip's width, n the delegate's
// count and I the back button's room (48 above level 0, else 0): items are
// (W - I - (m - 1) * spacing) / m wide and 55 high, m = max(n, 5) + 0.1,
// spacing 16 below four items and 1 from four on; the row is as wide as its
// items and centred on the whole width, at y 5.
//
// A child is a subview of its parent and holds it weakly, so a panel that
// goes while a child shows takes both strips with it. Main thread only.

#include <cstdint>
#include <memory>

#include "core/oZAutorotateHandler.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"
#include "platform/ui/View.h"

namespace plat::ui {
class Button;
class CollectionView;
class CollectionViewFlowLayout;
}  // namespace plat::ui

class KPSlidingStripDelegate;
class oZAppData;

class KPSlidingStrip : public plat::ui::View,
                       public plat::ui::CollectionViewDataSource,
                       public plat::ui::CollectionViewDelegateFlowLayout,
                       public oZAutorotateHandler {
 public:
  static constexpr double topMargin = 5;
  static constexpr double stripHeight = 55;
  static constexpr double backButtonWidth = 40;
  static constexpr double backButtonMargin = 8;
  static constexpr double kSlideDuration = 0.2;
  static constexpr double kOrientationDuration = 0.3;

  ~KPSlidingStrip() override;

  // The level of the row the user sees: the pushed child's, else this one's.
  uint64_t activeLevel() const;
  // The row the user sees; asked for once the strip is built.
  std::shared_ptr<plat::ui::CollectionView> activeCollectionView() const;
  std::shared_ptr<KPSlidingStripDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPSlidingStripDelegate>& delegate) { delegate_ = delegate; }

  // Clears the selection of the own row, without animation.
  void deselectAll();
  // Slides the pushed child out and brings the own row back.
  void pop();
  // Pushes a child served by `delegate` on the deepest strip.
  void push(const std::shared_ptr<KPSlidingStripDelegate>& delegate);
  void setupIfNeeded();
  plat::Size stripItemSize() const;
  double stripItemSpacing() const;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> stripFlowLayout();
  // The back button's action: pops this strip off its parent.
  void back();
  plat::Rect collectionViewFrame() const;

  void setFrame(const plat::Rect& frame) override;

  uint64_t level() const { return level_; }
  int64_t currentOrientation() const { return currentOrientation_; }
  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<plat::ui::CollectionViewFlowLayout>& flowLayout() const { return flowLayout_; }
  const std::shared_ptr<plat::ui::Button>& backButton() const { return backButton_; }
  const std::shared_ptr<KPSlidingStrip>& pushedStrip() const { return pushedStrip_; }
  std::shared_ptr<KPSlidingStrip> parentStrip() const { return parentStrip_.lock(); }

  int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView&) override { return 1; }
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidDeselectItemAtIndexPath(plat::ui::CollectionView&,
                                                const plat::ui::IndexPath& indexPath) override;

  void changeOrientationTo(int64_t orientation) override;

 protected:
  // A root strip (level 0).
  explicit KPSlidingStrip(plat::Rect frame = {});
  // A child strip.
  KPSlidingStrip(uint64_t level, plat::Rect frame);

  void layoutSubviews() override;

 private:
  int64_t itemCount() const;
  void makeBackButton();

  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> flowLayout_;
  std::shared_ptr<plat::ui::Button> backButton_;
  std::shared_ptr<KPSlidingStrip> pushedStrip_;
  std::weak_ptr<KPSlidingStrip> parentStrip_;
  const uint64_t level_ = 0;
  int64_t currentOrientation_ = 1;
  std::weak_ptr<KPSlidingStripDelegate> delegate_;
  std::weak_ptr<oZAppData> registeredWith_;
};
