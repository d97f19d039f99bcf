#pragma once

// A list of rows in sections, built on the collection view (reuse, batch
// updates and selection work the same way): rows stacked at their heights
// under section headers that show the data source's titles, separators
// between rows, and swipe to delete on rows the data source lets edit
// (a swipe left opens the row's Delete button; a tap on it commits the
// deletion through the data source; any other tap closes it).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/CollectionView.h"

namespace plat::ui {

class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewCellSeparatorStyle { None, SingleLine };

class TableView : public CollectionView {
 public:
  static constexpr double kDefaultRowHeight = 44;
  static constexpr double kPlainHeaderHeight = 28;
  static constexpr double kGroupedHeaderHeight = 38;
  using TableCellFactory = std::function<std::shared_ptr<TableViewCell>()>;

  ~TableView() override;

  TableViewStyle style() const { return style_; }
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style);

  std::shared_ptr<TableViewDataSource> dataSource() const { return tableDataSource_.lock(); }
  void setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource);
  std::shared_ptr<TableViewDelegate> delegate() const { return tableDelegate_.lock(); }
  void setDelegate(const std::shared_ptr<TableViewDelegate>& delegate);

  void registerCellFactoryForReuseIdentifier(TableCellFactory factory, const std::string& identifier);
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                               const IndexPath& indexPath);

  int64_t numberOfRowsInSection(int64_t section) { return numberOfItemsInSection(section); }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
  std::optional<IndexPath> indexPathForRowAtPoint(Point point) { return indexPathForItemAtPoint(point); }
  std::optional<IndexPath> indexPathForSelectedRow() const;
  void selectRowAtIndexPathAnimatedScrollPosition(std::optional<IndexPath> indexPath, bool animated,
                                                  uint32_t position) {
    selectItemAtIndexPathAnimatedScrollPosition(indexPath, animated, position);
  }
  void deselectRowAtIndexPathAnimated(const IndexPath& indexPath, bool animated) {
    deselectItemAtIndexPathAnimated(indexPath, animated);
  }
  void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths) { insertItemsAtIndexPaths(paths); }
  void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths) { deleteItemsAtIndexPaths(paths); }
  void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths) { reloadItemsAtIndexPaths(paths); }
  void scrollToRowAtIndexPathAtScrollPositionAnimated(const IndexPath& path, uint32_t position,
                                                      bool animated) {
    scrollToItemAtIndexPathAtScrollPositionAnimated(path, position, animated);
  }

  // The row whose Delete button shows, if any.
  std::optional<IndexPath> swipedRow() const;
  void closeSwipedRow();

  // For the layout.
  double heightForRowAtIndexPath(const IndexPath& indexPath);
  double heightForHeaderInSection(int64_t section);

 protected:
  explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);

  void didMoveToSuperview() override;

 private:
  class Adapter;
  class SwipeGate;
  void ensureSwipe();
  void handleSwipe(PanGestureRecognizer& swipe);

  TableViewStyle style_;
  double rowHeight_ = kDefaultRowHeight;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  std::weak_ptr<TableViewDataSource> tableDataSource_;
  std::weak_ptr<TableViewDelegate> tableDelegate_;
  std::shared_ptr<Adapter> adapter_;
  std::shared_ptr<PanGestureRecognizer> swipe_;
  std::shared_ptr<SwipeGate> swipeGate_;
  std::shared_ptr<TableViewCell> swipedCell_;
  double swipeStart_ = 0;
};

}  // namespace plat::ui
