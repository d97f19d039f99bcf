#pragma once

// A row of dots, one per page, centred in the view; the current page's dot
// in its own colour.

#include <cstdint>
#include <vector>

#include "platform/ui/View.h"

namespace plat::ui {

class PageControl : public View {
 public:
  static constexpr double kDotDiameter = 7;
  // From one dot's centre to the next.
  static constexpr double kDotPitch = 16;

  int64_t numberOfPages() const { return pages_; }
  // Negative counts are taken as none; the current page stays on a dot.
  void setNumberOfPages(int64_t pages);
  int64_t currentPage() const { return current_; }
  // Clamped to the pages there are.
  void setCurrentPage(int64_t page);
  graphics::Color pageIndicatorTintColor() const { return dotTint_; }
  void setPageIndicatorTintColor(const graphics::Color& color);
  graphics::Color currentPageIndicatorTintColor() const { return currentTint_; }
  void setCurrentPageIndicatorTintColor(const graphics::Color& color);

  // Where each dot is drawn, in the view's coordinates.
  std::vector<Rect> dotFrames() const;

  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override;

 protected:
  explicit PageControl(Rect frame = {});

  void layoutSubviews() override { setNeedsDisplay(); }

 private:
  int64_t pages_ = 0;
  int64_t current_ = 0;
  graphics::Color dotTint_{1, 1, 1, 0.35};
  graphics::Color currentTint_{1, 1, 1, 1};
};

}  // namespace plat::ui
