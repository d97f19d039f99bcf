#pragma once

// Shows the presented controller at its preferred size beside a source
// rectangle of a source view (below it when there is room, then above, to
// the right, to the left, as the permitted directions allow), kept inside
// the window by a margin. A tap outside dismisses it.

#include <cstdint>
#include <memory>

#include "platform/ui/PresentationController.h"

namespace plat::ui {

enum PopoverArrowDirection : uint32_t {
  PopoverArrowDirectionUp = 1 << 0,  // the popover lies below the source
  PopoverArrowDirectionDown = 1 << 1,
  PopoverArrowDirectionLeft = 1 << 2,
  PopoverArrowDirectionRight = 1 << 3,
  PopoverArrowDirectionAny = 0xf,
  PopoverArrowDirectionUnknown = 0,
};

class PopoverPresentationController : public PresentationController {
 public:
  static constexpr Size kDefaultContentSize{320, 480};
  static constexpr double kMargin = 10;
  static constexpr double kArrowGap = 8;

  std::shared_ptr<View> sourceView() const { return sourceView_.lock(); }
  void setSourceView(const std::shared_ptr<View>& view) { sourceView_ = view; }
  // In the source view's coordinates; its bounds when empty.
  Rect sourceRect() const { return sourceRect_; }
  void setSourceRect(Rect rect) { sourceRect_ = rect; }
  uint32_t permittedArrowDirections() const { return permitted_; }
  void setPermittedArrowDirections(uint32_t directions) { permitted_ = directions; }
  // Where the arrow points after placement.
  PopoverArrowDirection arrowDirection() const { return arrow_; }

  Rect frameOfPresentedViewInContainerView() const override;
  bool shouldRemovePresentersView() const override { return false; }
  bool dismissesOnTapOutside() const override { return true; }

 protected:
  PopoverPresentationController();

 private:
  std::weak_ptr<View> sourceView_;
  Rect sourceRect_;
  uint32_t permitted_ = PopoverArrowDirectionAny;
  mutable PopoverArrowDirection arrow_ = PopoverArrowDirectionUnknown;
};

}  // namespace plat::ui
