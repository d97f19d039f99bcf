#pragma once

// What the items a layer keeps over its pixels until they are merged (its
// shapes, KPShapeData, and its texts, KPTextData) share: the place on the
// layer (scale, centre, angle), the shadow, the mark of a record refused
// while it was read from a keyed archive, the hooks' shapes, and the
// handle drawing that their editors use. Each kind keeps its own defaults
// for these fields and its own stored forms. Main thread only.

#include <functional>

#include "platform/foundation/Archivable.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Geometry.h"

class KPLayer;

class KPItemData : public plat::Archivable {
 public:
  static bool supportsSecureCoding() { return true; }

  // --- properties (stored unchanged, no range checks)
  double scale() const { return scale_; }
  void setScale(double value) { scale_ = value; }
  plat::Point center() const { return center_; }
  void setCenter(plat::Point value) { center_ = value; }
  double angle() const { return angle_; }
  void setAngle(double value) { angle_ = value; }
  plat::graphics::Color shadowColor() const { return shadowColor_; }
  void setShadowColor(plat::graphics::Color value) { shadowColor_ = value; }
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double value) { shadowOpacity_ = value; }
  plat::Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(plat::Size value) { shadowOffset_ = value; }
  double shadowBlurRadius() const { return shadowBlurRadius_; }
  void setShadowBlurRadius(double value) { shadowBlurRadius_ = value; }
  // A record refused while it was read; its reader drops it.
  bool isDamaged() const { return damaged_; }

  // Hooks, so that tests can record what is drawn: a layer's items drawn
  // as a whole, and one item (its JSON object) on a context flipped to
  // image rows.
  using LayerRenderer = std::function<void(KPLayer& layer, bool standAlone)>;
  using ItemDrawer =
      std::function<void(const plat::Value& item, plat::graphics::GraphicsContext& context, bool onBuffer)>;

  // --- the editors' handles
  // A white disc of `radius` about `point`, cut into what is drawn under it.
  static void drawCircleOnContextAtPointOfRadiusWithZoomScale(plat::graphics::GraphicsContext& context,
                                                              plat::Point point, double radius, double zoom);
  // The icon's shape in the primary scheme colour, a square of twice
  // `radius` about `point`, turned by `angle`.
  static void drawBitmapOnContaxtAtPointOfRadiusWithAngle(const plat::graphics::Image& icon,
                                                          plat::graphics::GraphicsContext& context,
                                                          plat::Point point, double radius, double angle);
  // The image at `scale` times its size, at the screen's pixel scale.
  static plat::graphics::Image imageResizeScale(const plat::graphics::Image& image, float scale);

 protected:
  // The fields a new item of each kind starts with that differ.
  struct Defaults {
    double scale = 1;
    plat::graphics::Color shadowColor;
    plat::Size shadowOffset;
    double shadowBlurRadius = 0;
  };
  explicit KPItemData(const Defaults& defaults);

  double scale_;
  plat::Point center_{0.5, 0.5};
  double angle_ = 0;
  plat::graphics::Color shadowColor_;
  double shadowOpacity_ = 0;
  plat::Size shadowOffset_;
  double shadowBlurRadius_;
  bool damaged_ = false;
};
