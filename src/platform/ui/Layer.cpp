/*
 * Keeps a layer's geometry, look and place in the tree, and works out where it appears in its
 * parent. Setters change the model values and call View::noteChange; animations write separate
 * overrides through setAnimatedValue, which the presentation getters prefer. Parents own their
 * sublayers while the links upward are weak, so tree changes must hold a strong reference while a
 * layer moves.
 */
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/ui/View.h"

namespace plat::ui {

Layer::Layer() = default;

Layer::~Layer() {
  // Sublayers that are also held elsewhere live on, without a superlayer.
  for (auto& sublayer : sublayers_) sublayer->superlayer_.reset();
}

void Layer::setPosition(Point position) {
  View::noteChange();
  position_ = position;
}

void Layer::setBounds(const Rect& bounds) {
  View::noteChange();
  bounds_ = bounds.standardized();
}

void Layer::setAnchorPoint(Point anchorPoint) {
  View::noteChange();
  anchorPoint_ = anchorPoint;
}

void Layer::setTransform(const Transform3D& transform) {
  View::noteChange();
  transform_ = transform;
}

namespace {

// Moves the anchor point to the origin, applies the transform there, then moves it to the
// position, so scaling and turning happen about the anchor. Bounds of 100 by 50 at the origin with
// anchor 0.5, 0.5 and position 200, 100 land at 150, 75 when the transform is the identity.
Transform3D placement(Point position, const Rect& bounds, const Transform3D& transform, Point anchorPoint) {
  const double anchorX = bounds.x() + anchorPoint.x * bounds.width();
  const double anchorY = bounds.y() + anchorPoint.y * bounds.height();
  return Transform3D::translation(-anchorX, -anchorY)
      .concatenating(transform)
      .concatenating(Transform3D::translation(position.x, position.y))
      .flattened();
}

}  // namespace

Rect Layer::frame() const {
  // Bounds that cannot be projected give an empty frame.
  return placement(position_, bounds_, transform_, anchorPoint_).projectRect(bounds_).value_or(Rect{});
}

void Layer::setFrame(const Rect& frame) {
  const Rect standard = frame.standardized();
  const AffineTransform t = transform_.affine();
  Size size = standard.size;
  // Undo a plain scale so the frame comes out as asked.
  if (t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0)
    size = {size.width / std::abs(t.a), size.height / std::abs(t.d)};
  // Under a scale of 2 a requested width of 100 becomes a bounds width of 50. The size has to be
  // set before the position, as the correction below depends on where the new bounds land.
  setBounds({bounds_.origin, size});
  const Rect placed = this->frame();
  // Shifts by the difference between the wanted and the actual corner, which accounts for the
  // anchor point and the transform without separate formulas.
  setPosition({position_.x + standard.x() - placed.x(), position_.y + standard.y() - placed.y()});
}

void Layer::setOpacity(double opacity) {
  View::noteChange();
  // Clamping alone would let NaN through, so any value that is not finite becomes 0.
  opacity_ = std::clamp(std::isfinite(opacity) ? opacity : 0.0, 0.0, 1.0);
}

void Layer::setHidden(bool hidden) {
  View::noteChange();
  hidden_ = hidden;
}

void Layer::setBackgroundColor(std::optional<graphics::Color> color) {
  View::noteChange();
  backgroundColor_ = color;
}

void Layer::setCornerRadius(double radius) {
  View::noteChange();
  cornerRadius_ = std::max(0.0, radius);
}

void Layer::setContents(std::shared_ptr<const graphics::Image> contents) {
  View::noteChange();
  contents_ = std::move(contents);
}

bool Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
  if (!layer) return false;
  // Walks up from this layer, itself included: a layer placed below itself would form a cycle of
  // owning pointers and endless recursion in drawnExtent.
  for (const Layer* ancestor = this; ancestor; ancestor = ancestor->superlayer_.lock().get()) {
    if (ancestor == layer.get()) {
      logError("Layer : refusing to add a layer into its own subtree");
      return false;
    }
  }
  View::noteChange();
  auto keepAlive = layer;
  // Leaving the old place first means a layer that already hangs here moves to the end of the
  // list.
  layer->detach();
  sublayers_.push_back(layer);
  layer->superlayer_ = weak_from_this();
  layer->didChangeAttachment();
  return true;
}

void Layer::attachToView(const std::shared_ptr<View>& view) {
  // Detaching may drop the last owning reference, and the layer is still used afterwards.
  auto keepAlive = shared_from_this();
  detach();
  hostView_ = view;
  didChangeAttachment();
}

// Takes the layer out of its parent's list, or its host view's, and clears both links, so it hangs
// from one place at a time. Callers must hold a strong reference, as the links are reset after the
// erase.
void Layer::detach() {
  if (auto parent = superlayer_.lock()) {
    std::erase_if(parent->sublayers_, [this](const auto& sublayer) { return sublayer.get() == this; });
  } else if (auto view = hostView_.lock()) {
    view->removeSublayer(this);
  }
  superlayer_.reset();
  hostView_.reset();
}

void Layer::removeFromSuperlayer() {
  if (!isAttached()) return;
  View::noteChange();
  auto keepAlive = shared_from_this();
  detach();
  didChangeAttachment();
}

Transform3D Layer::presentationTransformToSuperlayer() const {
  // Position and transform include running animations; bounds and anchor point come from the
  // model.
  return placement(presentationPosition(), bounds_, presentationTransform(), anchorPoint_);
}

std::vector<LayerSprite> Layer::sprites() const {
  if (!contents_ || contents_->isEmpty()) return {};
  return {LayerSprite{contents_, bounds_, {}, graphics::Color::white(), 1}};
}

// Grows the bounds by each image and, recursively, by each sublayer's extent mapped into these
// coordinates. Animated positions count, hidden sublayers are included, and a sublayer that cannot
// be projected is left out.
Rect Layer::drawnExtent() const {
  Rect extent = bounds_;
  for (const LayerSprite& sprite : sprites())
    extent = extent.united(sprite.transform.applyToRect(sprite.rect));
  for (const auto& sublayer : sublayers_) {
    const auto projected = sublayer->presentationTransformToSuperlayer().projectRect(sublayer->drawnExtent());
    if (projected) extent = extent.united(*projected);
  }
  return extent;
}

std::optional<AnimatableValue> Layer::animatableModelValue(const std::string& keyPath) const {
  if (keyPath == "position") return position_;
  if (keyPath == "opacity") return opacity_;
  if (keyPath == "transform") return transform_;
  return std::nullopt;
}

// Replaces the override of one key path and leaves the model value alone. No value, or one of the
// wrong type, only clears the override, so the layer shows its model value again. An unknown path
// changes no override.
void Layer::setAnimatedValue(const std::string& keyPath, std::optional<AnimatableValue> value) {
  View::noteChange();
  if (keyPath == "position") {
    presentation_.position.reset();
    if (value && std::holds_alternative<Point>(*value)) presentation_.position = std::get<Point>(*value);
  } else if (keyPath == "opacity") {
    presentation_.opacity.reset();
    if (value && std::holds_alternative<double>(*value))
      presentation_.opacity = std::clamp(std::get<double>(*value), 0.0, 1.0);
  } else if (keyPath == "transform") {
    presentation_.transform.reset();
    if (value && std::holds_alternative<Transform3D>(*value))
      presentation_.transform = std::get<Transform3D>(*value);
  }
}

}  // namespace plat::ui
