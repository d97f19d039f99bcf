#pragma once

// A narrow vertical strip of square cells, one per item of its delegate,
// on a hosting scroll view. A tap selects an item (a tap on the selected
// item is reported apart); a long press and drag lifts a cell above every
// screen and reorders it, and the delegate hears the move once the cell
// has settled, 0.15 s after the finger lifts. The list does not reorder
// the delegate's data: the host updates its model and reloads.
//
// Cells are squares of the list's width at the last load, 3 points apart;
// when they do not fill the list they sit at its bottom, also after the
// list's height changes (the selected cell is then kept in view). Every item's cell
// is built at load; the lazy windows only add cells for items that came
// after it. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"
#include "uikit/oZListScaffold.h"

class oZImage;
class oZScrollView;
class oZVListCell;
class oZVListDelegate;

namespace plat::ui {
class LongPressGestureRecognizer;
class TapGestureRecognizer;
}  // namespace plat::ui

class oZVListView : public plat::ui::View,
                    public plat::ui::ScrollViewDelegate,
                    public plat::ui::GestureRecognizerDelegate {
 public:
  static constexpr double kCellGap = 3;
  static constexpr double kMoveDuration = 0.15;
  static constexpr double kLiftScale = 1.2;
  static constexpr double kLiftAlpha = 0.5;
  static constexpr double kLongPressDuration = 0.2;
  static constexpr double kLongPressMovement = 5;

  ~oZVListView() override;

  void reloadData();
  // Nil outside the cells.
  std::shared_ptr<oZVListCell> cellForIndex(int index) const;
  void createCell(int index);
  void reloadDataForCell(int index);
  // Clears the created flag only; the cell stays where it is.
  void destroyCell(int index);
  bool isCellCreated(int index) const;
  int numberOfItems() const { return itemCount_; }
  double getHeightForItems(long count) const;
  plat::graphics::Image setupImageAtIndex(int index);
  // Slot `index` in the scroll view's content.
  plat::Rect slotFrame(int index) const;

  void changeSelectionToFrom(int to, int from);
  void setSelectedItemIndex(int index);
  int selectedItemIndex() const { return selectedItemIndex_; }
  void makeSelectionVisible();
  void unselectAll();
  void cleanup();

  void startCellSwap(int slot);
  void moveCellSwap(plat::Point point);
  void endCellSwap();
  void moveCellToNextPositionIsUp(int slot, bool up);

  void scrollViewDidScroll(plat::ui::ScrollView& scrollView) override;
  // A mouse's left drag lifts a cell only where cells can be moved;
  // elsewhere it leaves the drag to the list's scrolling.
  bool gestureRecognizerShouldBegin(plat::ui::GestureRecognizer& recognizer) override;
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

  std::shared_ptr<oZVListDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZVListDelegate>& delegate) { delegate_ = delegate; }
  bool disableSwap() const { return disableSwap_; }
  void setDisableSwap(bool value) { disableSwap_ = value; }
  bool textBelowImage() const { return textBelowImage_; }
  void setTextBelowImage(bool value) { textBelowImage_ = value; }
  // Kept for the hosts that show layers; the list draws no checkerboard.
  bool showCheckBoard() const { return showCheckBoard_; }
  void setShowCheckBoard(bool value) { showCheckBoard_ = value; }

  const std::shared_ptr<oZScrollView>& scrollView() const { return scrollView_; }
  const std::vector<std::shared_ptr<oZVListCell>>& cellViews() const { return cellViews_; }
  double buttonSize() const { return buttonSize_; }
  bool isCellSwapping() const { return isCellSwapping_; }
  const std::shared_ptr<oZVListCell>& swapCell() const { return swapCell_; }
  int currentSwapTarget() const { return currentSwapTarget_; }

 protected:
  explicit oZVListView(plat::Rect frame = {});
  void didMake() override;
  void layoutSubviews() override;

 private:
  void initialize();
  void initGestureRecognizers();
  void longPressed(plat::ui::GestureRecognizer& recognizer);
  void tap(plat::ui::GestureRecognizer& recognizer);
  // The first cell, in slot order and other than `skip`, whose bounds hold
  // the point (list coordinates); -1 for none.
  int slotAtPoint(plat::Point point, const oZVListCell* skip = nullptr) const;
  // Builds the missing cells of items first..last of the delegate's count.
  void createCellsInWindow(long first, long last);
  // Items per list extent, or 0 while the cells have no size.
  long cellsPerExtent(double extent) const;
  void fillCell(oZVListCell& cell, int index);
  // Puts every cell back in its slot for the list's present height (a
  // list they do not fill keeps them at its bottom) and keeps the selected
  // one in view.
  void placeCells();
  plat::Rect slotFrameOnScreen(int slot, const plat::ui::View& host) const;

  std::shared_ptr<oZScrollView> scrollView_;
  std::vector<std::shared_ptr<oZVListCell>> cellViews_;
  std::vector<std::shared_ptr<oZImage>> dummyImages_;
  oZListScaffold flags_;
  double buttonSize_ = 0;
  // The list's height when its cells were last put in their slots.
  double placedHeight_ = 0;
  bool isCellSwapping_ = false;
  std::shared_ptr<oZVListCell> swapCell_;
  plat::Point lastPoint_;
  int currentSwapTarget_ = 0;
  int fromSwapIndex_ = 0;
  int toSwapIndex_ = 0;
  int itemCount_ = 0;
  std::shared_ptr<plat::ui::LongPressGestureRecognizer> longPressRecognizer_;
  std::shared_ptr<plat::ui::TapGestureRecognizer> tapRecgonizer_;
  bool disableSwap_ = false;
  bool textBelowImage_ = false;
  bool showCheckBoard_ = false;
  int selectedItemIndex_ = -1;
  std::weak_ptr<oZVListDelegate> delegate_;
};
