#pragma once

// The Metal loupe: shows the canvas composite itself around the brush, with
// a marker of the brush size at its centre, while the user paints a mask or
// marks objects for removal. Round (floating beside the finger) or square
// (in a corner). The side of the loupe is one value shared by every
// instance, replaced by each one made. It renders at most 60 times a second,
// through the current editor screen's renderOnTarget. It takes no touches.
// Main thread only.

#include <limits>
#include <memory>

#include "platform/ui/View.h"

class KPMetalImage;
class KPMTLImageView;

namespace plat::ui {
class ImageView;
}

class oZBlendGlassView : public plat::ui::View {
 public:
  static constexpr double kMinimumRenderInterval = 1000.0 / 60;  // milliseconds
  static constexpr double kSideChangeDuration = 0.3;
  static constexpr int kRenderViewTag = 100;

  static float loupeSize();

  void setFrame(const plat::Rect& frame) override;

  bool isSquare() const { return isSquare_; }
  void setIsSquare(bool square);
  bool showEdges() const { return showEdges_; }
  void setShowEdges(bool show) { showEdges_ = show; }
  float brushSize() const { return brushSize_; }
  void setBrushSize(float size) { brushSize_ = size; }
  float zoomScale() const { return zoomScale_; }
  void setZoomScale(float zoom) { zoomScale_ = zoom; }
  plat::Rect viewBounds() const { return viewBounds_; }
  plat::Point touchPoint() const { return touchPoint_; }
  bool showingBelow() const { return showingBelow_; }
  int liftBy() const { return liftBy_; }
  std::shared_ptr<KPMTLImageView> renderView() const { return renderView_; }
  std::shared_ptr<plat::ui::View> brushIndicator() const { return mBrushIndicator; }
  std::shared_ptr<KPMetalImage> target() const { return mTarget; }

  // Restyles and resizes the brush marker.
  void adjustZoom();
  void reset() { showingBelow_ = false; }
  // Places the loupe for a finger at this point of the top-most screen.
  void setTouchPoint(plat::Point point);
  void setTouchPointRound(plat::Point point);
  void setTouchPointSquare(plat::Point point);
  // Renders the canvas around this point of the canvas view.
  void setImagePoint(plat::Point point);
  void showAnimated();
  void hideAnimated();
  void hide() { removeFromSuperview(); }

 protected:
  // Sets the shared size.
  explicit oZBlendGlassView(int size);
  // The shared size of the device: 100 points on a phone, 160 otherwise.
  oZBlendGlassView();
  void layoutSubviews() override;

 private:
  void initialize();

  bool isSquare_ = false;
  bool showEdges_ = false;
  float brushSize_ = 0;
  float zoomScale_ = 0;
  std::shared_ptr<KPMTLImageView> renderView_;
  plat::Rect viewBounds_;
  plat::Point touchPoint_;
  std::shared_ptr<plat::ui::ImageView> theGlass_;
  std::shared_ptr<plat::ui::View> mBrushIndicator;
  std::shared_ptr<KPMetalImage> mTarget;
  plat::Point mLastImagePoint;
  // Long ago, so that the first point renders.
  double mLastLoupUpdateTime = -std::numeric_limits<double>::infinity();
  bool showingBelow_ = false;
  int liftBy_ = 0;
};
