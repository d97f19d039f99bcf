#pragma once

// The crop rectangle over the import dialog's photo. Its work area (the
// bounds inset by 10) is exactly where the photo shows; the rectangle is
// kept relative to it, so it survives new layouts and refits. One finger
// drags an edge, a corner or the whole rectangle (within 50 points of an
// edge, a corner or the centre), keeping a chosen ratio; a double tap frees
// the ratio and returns to the whole photo at zoom 1. Two fingers zoom
// (pinch) and move (pan) the photo through the delegate. The rectangle,
// its grid, corner marks and size label are drawn by an oZCropDrawView on
// top. Positions are rounded to whole points, halves away from zero.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "transform/KPAspectInfo.h"

namespace plat::ui {
class PanGestureRecognizer;
class PinchGestureRecognizer;
}  // namespace plat::ui
class oZCropDrawView;
class oZCropHelperViewDelegate;

class oZCropView : public plat::ui::View, public plat::ui::GestureRecognizerDelegate {
 public:
  enum TouchType { None, Top, Left, Bottom, Right, TopLeft, TopRight, BottomLeft, BottomRight, Move };

  static constexpr double kWorkAreaInset = 10;
  static constexpr double kGripDistance = 50;
  static constexpr double kMinimumSide = 2;
  static constexpr float kMaximumZoom = 10;
  static constexpr plat::Size kDefaultImageSize{1024, 768};

  // Full-resolution size of the photo, for the size label.
  plat::Size cropImageSize() const { return cropImageSize_; }
  void setImageSize(plat::Size size);
  plat::Rect cropRect() const { return cropRect_; }
  // Places the rectangle in the view's points (tests and restoring state).
  void setCropRect(const plat::Rect& rect);
  plat::Rect relativeCropRect() const { return relativeCropRect_; }
  // Recomputes the relative rectangle from the absolute one and answers it.
  plat::Rect getCropRect();
  float aspectRatio() const { return aspectRatio_; }
  void setAspectRatio(float ratio) { aspectRatio_ = ratio; }
  const std::optional<KPAspectInfo>& aspectInfo() const { return aspectInfo_; }
  // Takes the entry's ratio and fits the rectangle to it.
  void setAspectInfo(const KPAspectInfo& info);
  float zoomScale() const { return zoomScale_; }
  void setZoomScale(float zoom) { zoomScale_ = zoom; }
  int currentTouchType() const { return currentTouchType_; }
  bool isDragging() const { return isDragging_; }
  // The work area rounded to whole points.
  plat::Rect workArea() const;
  plat::Rect leftCoverRect() const { return leftCoverRect_; }
  plat::Rect rightCoverRect() const { return rightCoverRect_; }
  plat::Rect topCoverRect() const { return topCoverRect_; }
  plat::Rect bottomCoverRect() const { return bottomCoverRect_; }
  const std::shared_ptr<oZCropDrawView>& drawView() const { return drawView_; }

  std::shared_ptr<oZCropHelperViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZCropHelperViewDelegate>& delegate) { delegate_ = delegate; }

  // Which part of the rectangle a touch at `point` would take.
  TouchType touchTypeAtPoint(plat::Point point) const;
  // The pixels the crop will have as "WxH", or none before an image size is known.
  std::optional<std::string> getCropSizeAsString() const;
  void drawOnContextWithZoomScale(plat::graphics::GraphicsContext& context, float zoom) const;
  // A small square grip centred on a point.
  void addGripOnContextAtPointWithZoomScaleOfSize(plat::graphics::GraphicsContext& context, plat::Point point,
                                                  float zoom, double size) const;

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer& other) override;

 protected:
  explicit oZCropView(plat::Rect frame = {});
  void didMake() override;
  void layoutSubviews() override;

 private:
  void scale(plat::ui::PinchGestureRecognizer& pinch);
  void move(plat::ui::PanGestureRecognizer& pan);
  bool isSingleTouch(const plat::ui::Event& event) const;
  void dragBy(plat::Point delta);
  void reset();
  void absoluteFromRelative();
  void relativeFromAbsolute();
  void updateCoverRects();
  void redraw();

  plat::Rect cropRect_;
  plat::Rect relativeCropRect_{0, 0, 1, 1};
  plat::Size cropImageSize_ = kDefaultImageSize;
  float aspectRatio_ = 0;
  std::optional<KPAspectInfo> aspectInfo_;
  float zoomScale_ = 1;
  TouchType currentTouchType_ = None;
  plat::Point lastTouchPoint_;
  bool isDragging_ = false;
  float lastScale_ = 1;
  plat::Point lastTransPoint_;
  plat::Rect leftCoverRect_;
  plat::Rect rightCoverRect_;
  plat::Rect topCoverRect_;
  plat::Rect bottomCoverRect_;
  std::shared_ptr<plat::ui::PinchGestureRecognizer> pinch_;
  std::shared_ptr<plat::ui::PanGestureRecognizer> pan_;
  std::shared_ptr<oZCropDrawView> drawView_;
  std::weak_ptr<oZCropHelperViewDelegate> delegate_;
};
