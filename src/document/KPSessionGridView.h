#pragma once

// The grid of kept sessions, newest first: square thumbnails with their size
// on disk, a selection mode for deleting several, and per session the
// operations duplicate, prune and delete (from the cell's "more" button or
// its context menu). The shown list holds the store's marked sessions in the
// store's order (oldest first); item i shows position count - 1 - i.
//
// Thumbnails and sizes are read on the grid's own serial queue, one cell
// after another; a cell reused meanwhile drops the stale result (its tag is
// the request token). Everything else runs on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/KPSessionGridCellDelegate.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/Forward.h"
#include "platform/ui/View.h"

class KPSession;
class KPSessionBrowserViewDelegate;
class KPSessionGridCell;

class KPSessionGridView : public plat::ui::View,
                          public plat::ui::CollectionViewDataSource,
                          public plat::ui::CollectionViewDelegate,
                          public KPSessionGridCellDelegate {
 public:
  static constexpr const char* kCellIdentifier = "KPSessionGridViewCellIdentifier";
  static constexpr double kInteritemSpacing = 2;
  static constexpr double kTabletCellSize = 180;
  static constexpr double kBottomInset = 105;

  struct Metrics {
    int columns = 1;
    double side = 0;  // the items are square
    double lineSpacing = 1;
    friend bool operator==(const Metrics&, const Metrics&) = default;
  };
  // Columns as many as the expected size fits; the side shares the width
  // between them after the spacing (whole points); rows as far apart as the
  // items in a row end up.
  static Metrics metricsForWidth(double width, double expectedCellSize);
  // Bytes in MB (decimal), or GB above 1000 MB, with `decimals` places.
  static std::string sizeText(uint64_t bytes, int decimals);
  // The store's marked sessions in its order.
  static std::vector<std::string> shownSessions(const KPSession& store);

  ~KPSessionGridView() override;

  const std::vector<std::string>& sessions() const { return sessions_; }
  void setSessions(std::vector<std::string> sessions) { sessions_ = std::move(sessions); }
  std::shared_ptr<KPSessionBrowserViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPSessionBrowserViewDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<plat::ui::CollectionViewFlowLayout>& flowLayout() const { return layout_; }
  bool selectionMode() const { return selectionMode_; }
  bool wobbleAnimationON() const { return wobbleAnimationON_; }

  void reloadData();
  void setSelectionMode(bool on);
  std::vector<std::string> selectedSessions() const;
  // Deletes the selected items in one batch; the list must already be the new one.
  void deleteSelected();
  void showWobbleAnimation(bool on);
  // The item showing a session, if shown.
  std::optional<int64_t> itemForSession(const std::string& session) const;
  std::shared_ptr<KPSessionGridCell> cellForSession(const std::string& session);

  // The per-session operations.
  void showCellAction(KPSessionGridCell& cell);
  void confirmDeleteCell(KPSessionGridCell& cell);
  void conformCurrentSessionDelete(KPSessionGridCell& cell);
  void deleteSessions(KPSessionGridCell& cell);
  void confirmPruneSession(KPSessionGridCell& cell);
  void pruneSession(KPSessionGridCell& cell);
  void createDuplicate(KPSessionGridCell& cell);

  // KPSessionGridCellDelegate
  void sessionGridCellTapped(KPSessionGridCell& cell) override { showCellAction(cell); }
  void sessionGridCellDelete(KPSessionGridCell& cell) override { confirmDeleteCell(cell); }
  void sessionGridCellDuplicate(KPSessionGridCell& cell) override { createDuplicate(cell); }
  void sessionGridCellPrune(KPSessionGridCell& cell) override { confirmPruneSession(cell); }

  // CollectionViewDataSource
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView&, const plat::ui::IndexPath& indexPath) override;
  // CollectionViewDelegate
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&, const plat::ui::IndexPath&) override;
  void collectionViewWillDisplayCellForItemAtIndexPath(plat::ui::CollectionView&,
                                                       plat::ui::CollectionViewCell& cell,
                                                       const plat::ui::IndexPath&) override;
  std::shared_ptr<plat::ui::ContextMenuConfiguration>
  collectionViewContextMenuConfigurationForItemAtIndexPathPoint(plat::ui::CollectionView&,
                                                                const plat::ui::IndexPath& indexPath,
                                                                plat::Point) override;

 protected:
  KPSessionGridView(plat::Rect frame, KPSession& store, std::vector<std::string> sessions);
  // Shows the collection view, with this view as its data source and delegate.
  void didMake() override;

  void layoutSubviews() override;

 private:
  void applyLayout();
  const std::string& sessionForItem(int64_t item) const;
  bool isCurrentSession(const std::string& session) const;
  // Starts reading the session's thumbnail and size for the cell; a result
  // that arrives after the cell was filled again is dropped.
  void fillCell(const std::shared_ptr<KPSessionGridCell>& cell, const std::string& session);

  KPSession& mSessions;
  double expectedCellSize_ = kTabletCellSize;
  std::optional<Metrics> appliedMetrics_;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> layout_;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  plat::DispatchQueue mBackgroundQueue{"SESSIONS_BACKGROUND"};
  bool selectionMode_ = false;
  bool wobbleAnimationON_ = false;
  std::vector<std::string> sessions_;
  std::weak_ptr<KPSessionBrowserViewDelegate> delegate_;
};
