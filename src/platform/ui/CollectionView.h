#pragma once

// A scrolling grid of reusable cells placed by a layout. Cells are made
// only for the visible part (from the data source, which dequeues them by
// reuse identifier) and go back to their queue when scrolled away. Tapping
// selects (one item, or several when allowed). Batch updates (insert,
// delete, move and reload items) check the data source's new counts, carry
// the selection over to the items' new places, animate the visible cells to
// their new places and run the completion once. Interactive reordering
// lets a cell follow the finger while the others make room, and moves the
// item in the data source at the end. A long press on an item shows the
// context menu the delegate offers for it. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewLayoutAttributes.h"
#include "platform/ui/ScrollView.h"

namespace plat::ui {

class CollectionReusableView;
class CollectionViewCell;
class CollectionViewDataSource;
class CollectionViewDelegate;
class CollectionViewLayout;
class ContextMenuInteraction;
class TapGestureRecognizer;

enum ScrollPosition : uint32_t {
  ScrollPositionNone = 0,
  ScrollPositionTop = 1 << 0,
  ScrollPositionCenteredVertically = 1 << 1,
  ScrollPositionBottom = 1 << 2,
  ScrollPositionLeft = 1 << 3,
  ScrollPositionCenteredHorizontally = 1 << 4,
  ScrollPositionRight = 1 << 5,
};

class CollectionView : public ScrollView {
 public:
  static constexpr double kUpdateAnimationDuration = 0.3;
  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
  using SupplementaryFactory = std::function<std::shared_ptr<CollectionReusableView>()>;

  ~CollectionView() override;

  const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }
  void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);
  std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource);
  std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }
  // Also the scroll view's delegate.
  void setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate);

  void registerCellFactoryForReuseIdentifier(CellFactory factory, const std::string& identifier);
  void registerSupplementaryFactoryOfKindForReuseIdentifier(SupplementaryFactory factory,
                                                            const std::string& kind,
                                                            const std::string& identifier);
  // A queued cell (prepared for reuse) or a new one from the registered
  // factory; an unregistered identifier logs and gives a plain cell.
  std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifierForIndexPath(
      const std::string& identifier, const IndexPath& indexPath);
  std::shared_ptr<CollectionReusableView>
  dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(const std::string& kind,
                                                                        const std::string& identifier,
                                                                        const IndexPath& indexPath);

  // Reads the counts again and remakes the visible cells at the next layout.
  void reloadData();
  int64_t numberOfSections();
  int64_t numberOfItemsInSection(int64_t section);

  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleItems();
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath);
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
  // The item under a point of the content.
  std::optional<IndexPath> indexPathForItemAtPoint(Point point);
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const IndexPath& indexPath);
  void scrollToItemAtIndexPathAtScrollPositionAnimated(const IndexPath& indexPath, uint32_t position,
                                                       bool animated);

  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows);
  std::vector<IndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }
  // Without delegate calls; a null index path clears the selection.
  void selectItemAtIndexPathAnimatedScrollPosition(std::optional<IndexPath> indexPath, bool animated,
                                                   uint32_t position);
  void deselectItemAtIndexPathAnimated(const IndexPath& indexPath, bool animated);

  // Changes made inside `updates` (to the data source and through the calls
  // below) are applied together; the completion runs once, with false when
  // the data source's counts did not add up and everything was reloaded.
  void performBatchUpdatesCompletion(const std::function<void()>& updates,
                                     std::function<void(bool finished)> completion = {});
  // Deleted, moved-from and reloaded paths name the items before the
  // update; inserted and moved-to paths their places after it.
  void insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
  void deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
  void moveItemAtIndexPathToIndexPath(const IndexPath& from, const IndexPath& to);
  void reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);

  // Interactive reordering, normally driven by a long-press recogniser.
  bool beginInteractiveMovementForItemAtIndexPath(const IndexPath& indexPath);
  void updateInteractiveMovementTargetPosition(Point point);
  void endInteractiveMovement();
  void cancelInteractiveMovement();
  bool isMovingItem() const { return movement_.has_value(); }

  // For the layout.
  void layoutDidInvalidate();

 protected:
  CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout);

  void layoutSubviews() override;
  void contentOffsetDidChange() override;
  void didMoveToSuperview() override;

 private:
  class ContextMenus;
  struct Updates;
  struct Movement {
    IndexPath from;
    IndexPath target;
    Point point;
  };
  using SupplementaryKey = std::pair<std::string, IndexPath>;

  void ensureTap();
  void handleTap(Point point);
  void reloadCountsIfNeeded();
  void prepareLayoutIfNeeded();
  void updateVisibleElements();
  void placeCell(const IndexPath& indexPath, const CollectionViewLayoutAttributes& attributes);
  void placeSupplementary(const CollectionViewLayoutAttributes& attributes);
  void recycleCell(const IndexPath& indexPath);
  void recycleAll();
  void selectFromTap(const IndexPath& indexPath);
  // Positions shown while an item is being moved.
  IndexPath positionOfItem(const IndexPath& item) const;
  IndexPath itemAtPosition(const IndexPath& position) const;
  std::optional<IndexPath> positionAtPoint(Point point);
  void applyUpdates(Updates updates, std::function<void(bool)> completion);
  void animateToLayout(std::function<void(bool)> completion,
                       const std::vector<std::shared_ptr<CollectionViewCell>>& disappearing,
                       const std::set<IndexPath>& appearing);

  std::shared_ptr<CollectionViewLayout> layout_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  std::map<std::string, CellFactory> cellFactories_;
  std::map<std::pair<std::string, std::string>, SupplementaryFactory> supplementaryFactories_;
  std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> cellQueues_;
  std::map<std::pair<std::string, std::string>, std::vector<std::shared_ptr<CollectionReusableView>>>
      supplementaryQueues_;
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> cells_;
  std::map<SupplementaryKey, std::shared_ptr<CollectionReusableView>> supplementaries_;
  std::vector<int64_t> counts_;
  bool countsValid_ = false;
  bool layoutValid_ = false;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  std::set<IndexPath> selected_;
  std::unique_ptr<Updates> batch_;
  std::optional<Movement> movement_;
  std::shared_ptr<TapGestureRecognizer> tap_;
  std::shared_ptr<ContextMenus> contextMenus_;
  std::shared_ptr<ContextMenuInteraction> contextMenuInteraction_;
  bool updatingVisible_ = false;
};

}  // namespace plat::ui
