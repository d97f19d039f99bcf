/*
 * Keeps an ordered list of segments, divides the bounds evenly among them and turns a touch into a
 * selection. Drawing and hit testing both use rectForSegmentAtIndex, so the cell that is painted
 * is the cell that answers a touch. A touch that begins on an enabled segment is held in touched_
 * until tracking ends, and it counts only when released on that same segment. Because selected_ is
 * a plain index, insertions and removals adjust it to stay with its segment. Value changes are
 * sent only from the end of a touch, not by the setters.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>

#include "platform/graphics/Path.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Touch.h"

namespace plat::ui {

SegmentedControl::SegmentedControl(const std::vector<std::string>& titles, Rect frame) : Control(frame) {
  for (const auto& title : titles) segments_.push_back({title, std::nullopt, true});
}

void SegmentedControl::insertSegment(Segment segment, int index) {
  // Out-of-range positions are clamped, not rejected: with three segments, 10 appends at 3 and -2
  // inserts at 0.
  const int at = std::clamp(index, 0, numberOfSegments());
  segments_.insert(segments_.begin() + at, std::move(segment));
  // A selection at or after the insertion point moves along with its segment: inserting at 1 while
  // 2 is selected gives 3. With no selection, -1 is below every clamped position and stays as it
  // is.
  if (selected_ >= at) ++selected_;
  setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithTitleAtIndex(const std::string& title, int index) {
  insertSegment({title, std::nullopt, true}, index);
}

void SegmentedControl::insertSegmentWithImageAtIndex(const graphics::Image& image, int index,
                                                     ImageRendering rendering) {
  insertSegment({"", image, true, rendering}, index);
}

void SegmentedControl::removeSegmentAtIndex(int index) {
  if (!validIndex(index)) return;
  segments_.erase(segments_.begin() + index);
  // Removing the selected segment clears the selection instead of handing it to a neighbour.
  // Removing an earlier one shifts it down, so removing 0 while 2 is selected leaves 1.
  if (selected_ == index) {
    selected_ = kNoSegment;
  } else if (selected_ > index) {
    --selected_;
  }
  setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
  segments_.clear();
  selected_ = kNoSegment;
  setNeedsDisplay();
}

std::string SegmentedControl::titleForSegmentAtIndex(int index) const {
  return validIndex(index) ? segments_[size_t(index)].title : std::string();
}

void SegmentedControl::setTitleForSegmentAtIndex(const std::string& title, int index) {
  if (!validIndex(index)) return;
  segments_[size_t(index)].title = title;
  setNeedsDisplay();
}

void SegmentedControl::setImageForSegmentAtIndex(std::optional<graphics::Image> image, int index) {
  if (!validIndex(index)) return;
  segments_[size_t(index)].image = std::move(image);
  setNeedsDisplay();
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int index) const {
  // An invalid index reads as disabled, which lets beginTrackingWithTouch pass kNoSegment in
  // unchecked.
  return validIndex(index) && segments_[size_t(index)].enabled;
}

void SegmentedControl::setEnabledForSegmentAtIndex(bool enabled, int index) {
  if (!validIndex(index)) return;
  segments_[size_t(index)].enabled = enabled;
  setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
  selected_ = validIndex(index) ? index : kNoSegment;
  setNeedsDisplay();
}

void SegmentedControl::setTintColor(const graphics::Color& color) {
  tint_ = color;
  setNeedsDisplay();
}

Rect SegmentedControl::rectForSegmentAtIndex(int index) const {
  // This also prevents a division by zero below, since no index is valid when there are no
  // segments.
  if (!validIndex(index)) return {};
  const Rect b = bounds();
  const double width = b.width() / numberOfSegments();
  return {b.x() + width * index, b.y(), width, b.height()};
}

int SegmentedControl::segmentAtPoint(Point point) const {
  for (int index = 0; index < numberOfSegments(); ++index) {
    if (rectForSegmentAtIndex(index).contains(point)) return index;
  }
  return kNoSegment;
}

bool SegmentedControl::beginTrackingWithTouch(const Touch& touch, const Event&) {
  touched_ = segmentAtPoint(touch.locationInView(this));
  if (!isEnabledForSegmentAtIndex(touched_)) touched_ = kNoSegment;
  setNeedsDisplay();
  return touched_ != kNoSegment;
}

void SegmentedControl::endTrackingWithTouch(const Touch* touch, const Event*) {
  const int released = touch ? segmentAtPoint(touch->locationInView(this)) : kNoSegment;
  const int chosen = touched_;
  // Cleared before any action is sent, so a handler finds the touch already over.
  touched_ = kNoSegment;
  setNeedsDisplay();
  // A null touch gives kNoSegment for released, so the press is dropped without an event.
  if (released != chosen || chosen == kNoSegment) return;
  if (momentary_) {
    sendActionsForControlEvents(ControlEventValueChanged);
  } else if (chosen != selected_) {
    // Stored before sending, so a handler reads the new index.
    selected_ = chosen;
    sendActionsForControlEvents(ControlEventValueChanged);
  }
}

void SegmentedControl::draw(graphics::GraphicsContext& context) {
  // The stroke is centred on its path, so insetting by half its width keeps the whole line inside
  // the bounds.
  const Rect b = bounds().insetBy(0.5, 0.5);
  context.setStrokeColor(tint_);
  context.setLineWidth(1);
  context.stroke(graphics::Path::roundedRect(b, 4));
  for (int index = 0; index < numberOfSegments(); ++index) {
    const Rect segment = rectForSegmentAtIndex(index);
    const bool filled = index == selected_ || index == touched_;
    const auto& item = segments_[size_t(index)];
    graphics::Color ink = filled ? graphics::Color::white() : tint_;
    // Alpha is scaled, not replaced, so a tint at 0.8 becomes 0.28 on a disabled segment.
    if (!item.enabled) ink.alpha *= 0.35;
    if (filled) {
      // A pressed segment that is not selected gets the lighter fill; pressing the selected one
      // leaves it at full tint.
      context.setFillColor(index == touched_ && index != selected_ ? tint_.withAlpha(0.4) : tint_);
      context.fillRect(segment);
    }
    // An image takes the place of the title and is centred at its own size, without scaling.
    if (item.image) {
      const Size size = item.image->size();
      context.drawImage(
          item.rendering == ImageRendering::Original ? *item.image : item.image->tintedAsTemplate(ink),
          {segment.midX() - size.width / 2, segment.midY() - size.height / 2, size.width, size.height});
      continue;
    }
    graphics::TextAttributes attributes;
    attributes.font = graphics::Font::systemFont(13);
    attributes.foregroundColor = ink;
    graphics::AttributedString text(item.title, attributes);
    graphics::ParagraphStyle paragraph;
    paragraph.alignment = graphics::TextAlignment::Center;
    paragraph.lineBreakMode = graphics::LineBreakMode::TruncatingTail;
    text.setParagraphStyle(paragraph);
    const double height = graphics::TextLayout::measure(text).height;
    graphics::TextLayout::drawInRect(
        text, context, {segment.x() + 4, segment.midY() - height / 2, segment.width() - 8, height});
  }
}

}  // namespace plat::ui
