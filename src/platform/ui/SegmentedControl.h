#pragma once

// A row of equal-width segments, each a title or an image; touching a
// segment selects it (sending a value change when the selection moves).
// Momentary controls show the touch but keep no selection.

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

namespace plat::ui {

class SegmentedControl : public Control {
 public:
  static constexpr int kNoSegment = -1;
  // How a segment's image is drawn: as a template in the segment's ink (the
  // tint, or white on the selected segment), or in its own colours.
  enum class ImageRendering { Template, Original };

  int numberOfSegments() const { return int(segments_.size()); }
  void insertSegmentWithTitleAtIndex(const std::string& title, int index);
  void insertSegmentWithImageAtIndex(const graphics::Image& image, int index,
                                     ImageRendering rendering = ImageRendering::Template);
  void removeSegmentAtIndex(int index);
  void removeAllSegments();
  std::string titleForSegmentAtIndex(int index) const;
  void setTitleForSegmentAtIndex(const std::string& title, int index);
  void setImageForSegmentAtIndex(std::optional<graphics::Image> image, int index);
  bool isEnabledForSegmentAtIndex(int index) const;
  void setEnabledForSegmentAtIndex(bool enabled, int index);

  int selectedSegmentIndex() const { return selected_; }
  // Out-of-range indices clear the selection.
  void setSelectedSegmentIndex(int index);
  bool isMomentary() const { return momentary_; }
  void setMomentary(bool momentary) { momentary_ = momentary; }
  graphics::Color tintColor() const { return tint_; }
  void setTintColor(const graphics::Color& color);

  Rect rectForSegmentAtIndex(int index) const;
  int segmentAtPoint(Point point) const;

  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override;

 protected:
  explicit SegmentedControl(const std::vector<std::string>& titles = {}, Rect frame = {});

  bool beginTrackingWithTouch(const Touch& touch, const Event& event) override;
  void endTrackingWithTouch(const Touch* touch, const Event* event) override;
  void layoutSubviews() override { setNeedsDisplay(); }

 private:
  struct Segment {
    std::string title;
    std::optional<graphics::Image> image;
    bool enabled = true;
    ImageRendering rendering = ImageRendering::Template;
  };
  bool validIndex(int index) const { return index >= 0 && index < numberOfSegments(); }
  void insertSegment(Segment segment, int index);

  std::vector<Segment> segments_;
  int selected_ = kNoSegment;
  int touched_ = kNoSegment;
  bool momentary_ = false;
  graphics::Color tint_{0, 0.478, 1, 1};
};

}  // namespace plat::ui
