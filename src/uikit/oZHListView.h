/*
 * Keeps the strip's squares, captions, images and custom views in four separate vectors and works
 * on them by cell index, singly or over a window of indexes. What fills the cells comes from a
 * delegate that is held weakly, so someone else has to own it. Selection, the press animation's
 * index and the layout sizes are plain fields that const getters expose. Setting the delegate or
 * the selection colour only stores the value and neither reloads nor redraws anything.
 */
#pragma once

// A one-row strip of square item views with a caption under each, on a
// hosting scroll view, filled by a delegate. An item shows the delegate's
// view, optionally under a tile cover and with a page-curl corner. A tap
// selects an item with a short press-and-release animation; a tap on a
// caption is reported apart. No reordering. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"
#include "uikit/oZListScaffold.h"

class oZImage;
class oZScrollView;
class oZHListDelegate;

namespace plat::ui {
class Label;
class TapGestureRecognizer;
}  // namespace plat::ui

class oZHListView : public plat::ui::View, public plat::ui::ScrollViewDelegate {
 public:
  static constexpr plat::graphics::Color kSelectionBlue{0, 0.6, 1.0, 1};
  static constexpr int kCoverTag = 1;
  static constexpr int kPageCurlTag = 2;
  static constexpr double kCaptionHeight = 13;
  static constexpr double kStepDuration = 0.1;

  ~oZHListView() override;

  void reloadData();
  void createCell(int index);
  void reloadDataForCell(int index);
  void destroyCell(int index);
  bool isCellCreated(int index) const;
  std::shared_ptr<plat::ui::View> getCustomView(int index) const;
  std::shared_ptr<plat::ui::Label> getTextLabel(int index) const;
  plat::Size getCellSize() const;
  plat::graphics::Image setupImageAtIndex(int index);

  void changeSelectionTo(int index);
  void setSelectedItemIndex(int index);
  // Is -1 until something is selected, so check it before using it as an index.
  int selectedItemIndex() const { return selectedItemIndex_; }
  void cleanup();

  void scrollViewDidScroll(plat::ui::ScrollView& scrollView) override;
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

  // Null once the delegate's owner has let it go. Keep the returned pointer for the length of a
  // call so that the delegate cannot vanish halfway.
  std::shared_ptr<oZHListDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZHListDelegate>& delegate) { delegate_ = delegate; }
  // Nothing: the blue above.
  const std::optional<plat::graphics::Color>& selectionColor() const { return selectionColor_; }
  void setSelectionColor(std::optional<plat::graphics::Color> color) { selectionColor_ = color; }

  const std::shared_ptr<oZScrollView>& scrollView() const { return scrollView_; }
  // A reference to the live vector, not a copy: take a copy before doing anything that may add or
  // remove cells while you iterate.
  const std::vector<std::shared_ptr<plat::ui::View>>& icons() const { return icons_; }
  const std::vector<std::shared_ptr<plat::ui::Label>>& texts() const { return texts_; }
  float buttonSize() const { return buttonSize_; }
  float buttonGap() const { return buttonGap_; }
  float inflateSize() const { return inflateSize_; }
  float marginSize() const { return marginSize_; }
  int animatingIndex() const { return animatingIndex_; }

 protected:
  // Protected, so outside code cannot construct the view directly.
  explicit oZHListView(plat::Rect frame = {});
  void didMake() override;

 private:
  void initialize();
  void initGestureRecognizers();
  void tap(plat::ui::GestureRecognizer& recognizer);
  plat::Rect squareFrame(int index) const;
  // The last argument has to be a member without parameters that returns nothing, the shape that
  // both step-done methods below share.
  void animatePressStep(double squareScale, double captionScale, void (oZHListView::*done)());
  void step1AnimationDone();
  void step2AnimationDone();
  // The bounds are long while createCell takes an int, so an index is narrowed on its way there.
  void createCellsInWindow(long first, long last);
  // Squares per list width, or 0 while the squares have no size.
  long squaresPerWidth() const;
  void setSquareBackground(int index, const plat::graphics::Color& color);
  void addCover(plat::ui::View& square);
  void addPageCurl(plat::ui::View& square);

  std::shared_ptr<oZScrollView> scrollView_;
  std::vector<std::shared_ptr<plat::ui::View>> icons_;
  std::vector<std::shared_ptr<plat::ui::Label>> texts_;
  std::vector<std::shared_ptr<oZImage>> dummyImages_;
  std::vector<std::shared_ptr<plat::ui::View>> customViews_;
  // Held by value, so its full header is included above, while types held only by pointer get by
  // with forward declarations.
  oZListScaffold flags_;
  // Starts at 0, which is also the first cell's index, so the value alone does not tell whether an
  // animation is running.
  int animatingIndex_ = 0;
  // These sizes are zero until they are assigned, so a division by them needs a check first.
  float buttonSize_ = 0;
  float buttonGap_ = 0;
  float inflateSize_ = 0;
  float marginSize_ = 0;
  std::shared_ptr<plat::ui::TapGestureRecognizer> tapRecognizer_;
  int selectedItemIndex_ = -1;
  std::weak_ptr<oZHListDelegate> delegate_;
  std::optional<plat::graphics::Color> selectionColor_;
};
