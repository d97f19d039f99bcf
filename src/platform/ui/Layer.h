#pragma once

// A layer of its own inside a view's layer tree (what is added with
// View::addSublayer): geometry as a view's (position is where the anchor
// point sits in the superlayer, the transform is a 4x4 one about the anchor
// point), opacity, background, corner radius, contents stretched over the
// bounds, sublayers, and keyed animations of "position", "opacity" and
// "transform". A view's layers and subviews are drawn in the order the view
// holds them (View::layerChildren); a layer's opacity multiplies what it and
// its sublayers draw. They take no touches.
//
// Held by std::shared_ptr (made with Layer::make<T>(...), constructors
// protected). Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/SharedOnly.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationTarget.h"
#include "platform/ui/LayerSprite.h"
#include "platform/ui/Transform3D.h"

namespace plat::ui {

class View;

class Layer : public AnimationTarget, public SharedOnly<Layer> {
 public:
  ~Layer() override;

  Point position() const { return position_; }
  void setPosition(Point position);
  Rect bounds() const { return bounds_; }
  void setBounds(const Rect& bounds);
  Point anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(Point anchorPoint);
  const Transform3D& transform() const { return transform_; }
  void setTransform(const Transform3D& transform);
  // The bounding box of the transformed bounds in the superlayer; setting it
  // sets the bounds' size and the position (under the current transform's
  // plane part when it scales or turns only by quarter turns).
  Rect frame() const;
  void setFrame(const Rect& frame);
  double opacity() const { return opacity_; }
  void setOpacity(double opacity);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  std::optional<graphics::Color> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<graphics::Color> color);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  const std::shared_ptr<const graphics::Image>& contents() const { return contents_; }
  void setContents(std::shared_ptr<const graphics::Image> contents);

  // The tree: a layer hangs from another layer or from a view.
  std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
  std::shared_ptr<View> hostView() const { return hostView_.lock(); }
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  // Moves the layer here from wherever it was; refused (false) for the layer
  // itself or one of its ancestors.
  bool addSublayer(const std::shared_ptr<Layer>& layer);
  void removeFromSuperlayer();
  bool isAttached() const { return !superlayer_.expired() || !hostView_.expired(); }

  // What is on screen (animations included).
  Point presentationPosition() const { return presentation_.position.value_or(position_); }
  double presentationOpacity() const { return presentation_.opacity.value_or(opacity_); }
  Transform3D presentationTransform() const { return presentation_.transform.value_or(transform_); }
  // Maps this layer's coordinates into its superlayer's (or host view's).
  Transform3D presentationTransformToSuperlayer() const;

  // The images the layer draws over its background.
  virtual std::vector<LayerSprite> sprites() const;
  // What the layer, its images and its sublayers cover, in its coordinates.
  Rect drawnExtent() const;

  std::optional<AnimatableValue> animatableModelValue(const std::string& keyPath) const override;
  void setAnimatedValue(const std::string& keyPath, std::optional<AnimatableValue> value) override;
  std::weak_ptr<AnimationTarget> weakAnimationTarget() override { return weak_from_this(); }

  // For View::addSublayer.
  void attachToView(const std::shared_ptr<View>& view);

 protected:
  Layer();

  // After the layer joined or left a superlayer or view.
  virtual void didChangeAttachment() {}

 private:
  struct Presentation {
    std::optional<Point> position;
    std::optional<double> opacity;
    std::optional<Transform3D> transform;
  };

  void detach();

  Point position_;
  Rect bounds_;
  Point anchorPoint_{0.5, 0.5};
  Transform3D transform_;
  double opacity_ = 1;
  bool hidden_ = false;
  std::optional<graphics::Color> backgroundColor_;
  double cornerRadius_ = 0;
  std::shared_ptr<const graphics::Image> contents_;
  std::weak_ptr<Layer> superlayer_;
  std::weak_ptr<View> hostView_;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  Presentation presentation_;
};

}  // namespace plat::ui
