#pragma once

// The base of every shape painter: the on-canvas editor and the renderer of
// one kind of shape. It holds the style of the shape under edit, the three
// edit-state flags and weak links to its delegate and its view, and offers
// the shared services: the end handle, the nearness test, the coordinate
// conversions, the current layer's placement and the shadow rule. Its own
// gesture, touch and drawing operations do nothing; the painters override
// them.
//
// Committed shapes are drawn into bitmaps (a layer's image, the tool's
// shape target, the preview cells) through the class entry points, which
// make the painter of the record's tool ID (toolForToolID):
//   0 line, 1 arrow, 2 curved arrow, 3..6 the box shapes, 7..60 and every
//   other ID a stock-figure painter whose figure is ID - 7 (none outside
//   7..60: it draws nothing).
//
// Spaces: view points (the painter's view, y down), layer points (fractions
// of the current layer's image, y down; the records' geometry) and image
// points (pixels of the bitmap drawn on, whose owner flips it to y down).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "document/oZBlendInfo.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"

class KPShapeData;
class KPShapePainterDelegate;

namespace plat::ui {
class Event;
class GestureRecognizer;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
class TapGestureRecognizer;
class View;
}  // namespace plat::ui

class KPShapePainter {
 public:
  // Plain initialisation: no view, no delegate, a zero style.
  KPShapePainter() = default;
  virtual ~KPShapePainter() = default;
  KPShapePainter(const KPShapePainter&) = delete;
  KPShapePainter& operator=(const KPShapePainter&) = delete;

  // A painter of type P on `view`, its style reset (P's own reset).
  template <class P>
  static std::shared_ptr<P> initWithView(const std::shared_ptr<plat::ui::View>& view) {
    auto painter = std::make_shared<P>();
    painter->theView_ = view;
    painter->resetAllParams();
    return painter;
  }

  // --- gestures and touches (the tool view forwards them)
  virtual void tap(plat::ui::TapGestureRecognizer&) {}
  virtual void move(plat::ui::PanGestureRecognizer&) {}
  virtual void scale(plat::ui::PinchGestureRecognizer&) {}
  virtual void rotate(plat::ui::RotationGestureRecognizer&) {}
  virtual void touchesBeganWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {}
  virtual void touchesMovedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {}
  // True when the touch belonged to the shape under edit; false leaves the
  // tool view free to look for a committed shape under the finger.
  virtual bool touchesEndedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) { return false; }
  virtual void touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {}

  void redraw() {}
  // No painter keeps an image of its own.
  std::optional<plat::graphics::Image> getImage() const;

  // --- records
  // The shape under edit; null at the base.
  virtual std::shared_ptr<KPShapeData> getCurrentShapeData() const { return nullptr; }
  // A new record of this tool ID with the painter's style; its original
  // zoom is the painter's while a committed shape is edited, else 0.
  std::shared_ptr<KPShapeData> getBasicCurrentParamsForToolID(int32_t toolID) const;
  bool areParamsEqual(const KPShapeData& data) const;
  // Takes the record's shape for editing: every flag set, a new layout.
  virtual void activate(const KPShapeData& data);
  // The record's style into the painter (its shadow blur included).
  virtual void updateShapeData(const KPShapeData& data);
  void removeCurrentShape();
  // The shadow style from the shape group of the parameter store.
  virtual void resetAllParams();

  // --- services
  // At most 20 view points apart (single precision).
  static bool isPointNearPoint2(plat::Point a, plat::Point b);
  plat::Point viewPointToNormalizedPoint(plat::Point point) const;
  plat::Point normalizedPointToViewPoint(plat::Point point) const;
  static plat::Point layerPointToImagePoint(plat::Point point, plat::Size size);
  // The current layer's placement; all zero without a current layer, the
  // identity while only the current layer is shown.
  static oZBlendInfo getCurrentBlendInfo();

  // --- drawing
  // Live, into the tool view (`scale`: the larger of the placement's).
  virtual void drawOnContextBlendInfoScale(plat::graphics::GraphicsContext&, const oZBlendInfo&, float) {}
  void drawOnContextWithShapeData(plat::graphics::BitmapContext& context, const KPShapeData& data);
  // A committed record into a bitmap of `size` pixels, flipped to y down.
  virtual void drawOnContextOfSizeWithShapeData(plat::graphics::GraphicsContext&, plat::Size,
                                                const KPShapeData&) {}
  // The round end handle: a disc of the primary scheme colour, white rim.
  static void drawControlLayerPointOnContextAtScale(plat::graphics::GraphicsContext& context,
                                                    plat::Point point, float scale);
  // Whether a layer point lies on the record's shape, in the bitmap's pixels.
  virtual bool isPointOnShapeWithShapeDataOfContext(plat::Point, const KPShapeData&,
                                                    const plat::graphics::BitmapContext&) const {
    return false;
  }

  // --- class entry points for committed records
  static std::shared_ptr<KPShapePainter> toolForToolID(int32_t toolID);
  static void applyShapeDataOnContextOfSize(const KPShapeData& data, plat::graphics::GraphicsContext& context,
                                            plat::Size size);
  static void applyShapeDataOnContext(const KPShapeData& data, plat::graphics::BitmapContext& context);
  // The hit test of the painter of the record's tool ID.
  static bool isPointOnShapeOfToolWithShapeDataOfContext(plat::Point point, const KPShapeData& data,
                                                         const plat::graphics::BitmapContext& context);

  // The settings panel changed the store.
  virtual void paramsChanging() {}
  virtual void paramsChanged() {}

  // --- properties
  bool shapeCreated() const { return shapeCreated_; }
  void setShapeCreated(bool value) { shapeCreated_ = value; }
  bool shapeFloating() const { return shapeFloating_; }
  void setShapeFloating(bool value) { shapeFloating_ = value; }
  bool selectedShape() const { return selectedShape_; }
  void setSelectedShape(bool value) { selectedShape_ = value; }
  bool symmetry() const { return symmetry_; }
  virtual void setSymmetry(bool value) { symmetry_ = value; }
  bool fill() const { return fill_; }
  void setFill(bool value) { fill_ = value; }
  double originalZoom() const { return originalZoom_; }
  void setOriginalZoom(double value) { originalZoom_ = value; }
  double strokeWidth() const { return strokeWidth_; }
  void setStrokeWidth(double value) { strokeWidth_ = value; }
  double opacity() const { return opacity_; }
  void setOpacity(double value) { opacity_ = value; }
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double value) { shadowOpacity_ = value; }
  double shadowBlurAmount() const { return shadowBlurAmount_; }
  void setShadowBlurAmount(double value) { shadowBlurAmount_ = value; }
  plat::graphics::Color strokeColor() const { return strokeColor_; }
  void setStrokeColor(plat::graphics::Color value) { strokeColor_ = value; }
  plat::graphics::Color shadowColor() const { return shadowColor_; }
  void setShadowColor(plat::graphics::Color value) { shadowColor_ = value; }
  plat::Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(plat::Size value) { shadowOffset_ = value; }
  std::shared_ptr<KPShapePainterDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPShapePainterDelegate> value) { delegate_ = std::move(value); }
  std::shared_ptr<plat::ui::View> theView() const { return theView_.lock(); }

  // The shadow of a drawing, as the shadow rule gives it: on a bitmap of
  // `bitmapSize` pixels, or live on the view.
  struct Shadow {
    plat::graphics::Color color;  // alpha = shadow opacity
    double blur = 0;              // hundredths of the diagonal
    plat::Size offset;            // 0..1 each, 0.5 none
  };

 protected:
  static void setShadowOnBitmap(plat::graphics::GraphicsContext& context, const Shadow& shadow,
                                plat::Size bitmapSize);
  static void setShadowLive(plat::graphics::GraphicsContext& context, const Shadow& shadow);
  Shadow liveShadow() const;
  static Shadow shadowOfRecord(const KPShapeData& data);
  // The live canvas zoom; 0 without the canvas geometry.
  static double liveZoom();
  // Asks the view to draw again / lay out again; dropped without a view.
  void redisplay() const;
  void relayout() const;
  // The layer point of a view point and back; the point itself when no
  // layer is current.
  static plat::Point layerPointOfViewPoint(plat::Point point);
  static plat::Point viewPointOfLayerPoint(plat::Point point);

 private:
  bool shapeCreated_ = false;
  bool shapeFloating_ = false;
  bool selectedShape_ = false;
  bool symmetry_ = false;
  bool fill_ = false;
  double originalZoom_ = 0;
  plat::graphics::Color strokeColor_{};
  double strokeWidth_ = 0;
  double opacity_ = 0;
  plat::graphics::Color shadowColor_{};
  double shadowOpacity_ = 0;
  double shadowBlurAmount_ = 0;
  plat::Size shadowOffset_{};
  std::weak_ptr<KPShapePainterDelegate> delegate_;
  std::weak_ptr<plat::ui::View> theView_;
};
