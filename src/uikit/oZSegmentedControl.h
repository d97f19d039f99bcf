#pragma once

// A row (or column) of equal segments showing titles or images, separated
// and surrounded by 1-point gaps, with the scheme's diagonal gradient behind
// the selected one. The choice is made at touch-down: the touched index is
// the touch position divided by the segment length in whole numbers, and a
// new index is selected and reported. A touch in the few points past the
// last whole segment gives an index beyond the items: nothing new is
// selected, but the delegate is told the current index again.
//
// Items change only through setItemsIsVertical; the segment views are built
// at layout. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"
#include "uikit/oZSegmentedControlDelegate.h"

namespace plat::ui {
class GradientView;
}

class oZSegmentedControl : public plat::ui::View {
 public:
  using Item = std::variant<std::string, plat::graphics::Image>;

  void setItemsIsVertical(std::vector<Item> items, bool isVertical);
  size_t numberOfSegments() const { return objectArray_.size(); }
  // Selects without telling the delegate; an index past the last segment
  // changes nothing.
  void setSelectedSegmentIndex(uint32_t index) { selectSegment(index); }
  uint32_t selectedSegmentIndex() const { return selectedSegmentIndex_; }
  int touchBeginAtIndex() const { return touchBeginAtIndex_; }
  bool isVertical() const { return isVertical_; }

  // Segments are not edited one by one: these do nothing (and say so).
  void insertSegmentWithTitleAtIndex(const std::string& title, uint32_t index);
  void insertSegmentWithImageAtIndex(const plat::graphics::Image& image, uint32_t index);
  void removeSegmentAtIndexAnimated(uint32_t index, bool animated);
  void removeAllSegments();
  void setTitleForSegmentAtIndex(const std::string& title, uint32_t index);
  void setImageForSegmentAtIndex(const plat::graphics::Image& image, uint32_t index);
  std::optional<std::string> titleForSegmentAtIndex(uint32_t) const { return std::nullopt; }
  std::optional<plat::graphics::Image> imageForSegmentAtIndex(uint32_t) const { return std::nullopt; }

  void createSegments();
  std::shared_ptr<plat::ui::View> createViewAtIndex(size_t index);
  void selectSegment(uint32_t index);
  // Tells the delegate the selected index.
  void fireSelecttor();

  std::shared_ptr<oZSegmentedControlDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZSegmentedControlDelegate>& delegate) { delegate_ = delegate; }

  const std::vector<std::shared_ptr<plat::ui::View>>& viewsArray() const { return viewsArray_; }
  const std::vector<std::shared_ptr<plat::ui::GradientView>>& bgViewArray() const { return bgViewArray_; }

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {}

 protected:
  oZSegmentedControl(std::vector<Item> items, plat::Rect frame, bool isVertical);
  void layoutSubviews() override;

 private:
  void showSelection(size_t index, bool selected);
  void replaceCoverView();

  std::vector<Item> objectArray_;
  std::vector<std::shared_ptr<plat::ui::View>> viewsArray_;
  std::vector<std::shared_ptr<plat::ui::GradientView>> bgViewArray_;
  int touchBeginAtIndex_ = 0;
  bool isVertical_ = false;
  std::shared_ptr<plat::ui::View> coverView_;
  plat::graphics::Color colorUnselected_ = plat::graphics::Color::white(0.2);
  uint32_t selectedSegmentIndex_ = 0;
  std::weak_ptr<oZSegmentedControlDelegate> delegate_;
};
