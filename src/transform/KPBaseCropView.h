#pragma once

// The crop rectangle laid over the canvas while the crop tool runs: dimmed
// surroundings, a thirds grid, corner marks and the crop size in pixels.
// The finger moves the rectangle or drags its edges and corners, optionally
// at a fixed width / height ratio. The rectangle is kept in the view's
// points but lives between gestures as fractions of the image rectangle on
// screen, so zooming or turning the device keeps the crop; the delegate
// hears the fractions only when a gesture ends. Main thread only.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "classic/pages/KPHomeToolView.h"

class KPBaseCropViewDelegate;

class KPBaseCropView : public KPHomeToolView {
 public:
  enum TouchType { None, Top, Left, Bottom, Right, TopLeft, TopRight, BottomLeft, BottomRight, Move };
  static constexpr double kGripDistance = 30;
  static constexpr double kMinimumSide = 2;

  // The image rectangle in this view's points; the canvas geometry's
  // rectangle on screen unless a test gives its own.
  using ImageRectProvider = std::function<plat::Rect()>;
  void setImageRectProvider(ImageRectProvider provider) { imageRectProvider_ = std::move(provider); }
  plat::Rect imageRect() const;

  plat::Rect getCropRect() const;
  // Fractions of the image rectangle.
  void setCropRect(plat::Rect fractions);
  void resetCropRect();
  double aspectRatio() const { return aspectRatio_; }
  // Not 0: the rectangle is fitted to the ratio at once.
  void setAspectRatio(double ratio);
  plat::Size cropImageSize() const { return cropImageSize_; }
  void setCropImageSize(plat::Size size) { cropImageSize_ = size; }
  void syncWithLayer() override;
  std::string getCropSizeAsString() const;
  plat::Rect cropRect() const { return cropRect_; }
  plat::Rect relativeCropRect() const { return relativeCropRect_; }
  TouchType getTouchType(plat::Point point) const;
  bool isDragging() const { return isDragging_; }
  static bool isTouchTypeCorner(int type) { return type >= TopLeft && type <= BottomRight; }

  std::shared_ptr<KPBaseCropViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPBaseCropViewDelegate> delegate) { delegate_ = std::move(delegate); }

  void drawOnContextWithZoomScale(plat::graphics::GraphicsContext& context, float zoom) const;
  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override { drawOnContextWithZoomScale(context, 1); }
  void layoutSubviews() override;
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

 protected:
  explicit KPBaseCropView(plat::Rect frame = {});
  void didMake() override;

 private:
  void initData();
  void computeRelativeCropRect();
  void computeAbsoluteCropRect();
  void setupCoverRects();
  void dragBy(plat::Point delta);
  void dragEdgeAtRatio(plat::Rect& r, plat::Point delta, const plat::Rect& image) const;
  void dragCornerAtRatio(plat::Rect& r, plat::Point delta, const plat::Rect& image) const;
  void report();
  void changed();

  std::weak_ptr<KPBaseCropViewDelegate> delegate_;
  ImageRectProvider imageRectProvider_;
  plat::Rect cropRect_;
  plat::Rect relativeCropRect_{0, 0, 1, 1};
  std::array<plat::Rect, 4> covers_{};
  TouchType currentTouchType_ = None;
  plat::Point lastTouchPoint_;
  bool isDragging_ = false;
  bool mDataInitialized_ = false;
  double aspectRatio_ = 0;
  plat::Size cropImageSize_;
};
