#pragma once

// The transparent overlay over the canvas of the pages that pick layers by
// tapping. It decides nothing about layers: it reports touches, turns a
// short, still touch into a tap 0.2 s after the finger lifts (any new touch
// in between cancels it, so double taps and pinches make no tap), and draws
// the outline of the current layer's placed rectangle, rotated with it.
// Taps are never reported in the classic edition. The tap timer holds the
// overlay weakly: a removed overlay never gets a late tap. Main thread only.

#include <array>
#include <memory>
#include <optional>

#include "document/oZBlendInfo.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Event.h"
#include "platform/ui/View.h"

class KPFilterViewDelegate;

class KPFilterView : public plat::ui::View {
 public:
  static constexpr double kTapDelay = 0.2;
  static constexpr int kMaxTapMoves = 49;
  static constexpr float kMaxTapDistance = 2;
  static constexpr double kLineWidth = 1.5;

  std::shared_ptr<KPFilterViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPFilterViewDelegate> delegate) { delegate_ = std::move(delegate); }
  bool disabledDrawLayerBoundary() const { return disabledDrawLayerBoundary_; }
  void setDisabledDrawLayerBoundary(bool disabled);

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void fireViewTappedEvent();
  bool hasPendingTap() const { return tapTimer_ != nullptr; }

  // The placement re-expressed relative to this view's bounds, for a canvas
  // image at `boundRect` zoomed by `zoomScale` about its centre and panned
  // by `contentOffset`.
  oZBlendInfo getInternalBlendInfoBoundRectContentOffsetZoomScale(const oZBlendInfo& info,
                                                                  plat::Rect boundRect,
                                                                  plat::Point contentOffset,
                                                                  float zoomScale) const;
  // The current layer's outline from the document and the canvas geometry.
  void convertBlendInfoToVertices();
  // The outline of a placement given relative to this view's bounds.
  void convertInternalBlendInfoToVertices(const oZBlendInfo& internal);
  const std::array<plat::Point, 4>& vertices() const { return vertices_; }

  bool shouldDraw() const;
  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;
  void drawOnContextWithZoomScale(plat::graphics::GraphicsContext& context, double zoomScale);
  void drawRectangleOnContextWithZoomScale(plat::graphics::GraphicsContext& context, double zoomScale);
  void flash() {}

 protected:
  explicit KPFilterView(plat::Rect frame = {});

 private:
  void cancelPendingTap();

  plat::Point beginLocation_;
  int moveCount_ = 0;
  std::array<plat::Point, 4> vertices_{};
  std::shared_ptr<plat::Timer> tapTimer_;
  plat::Point lastTouchPoint_;
  bool disabledDrawLayerBoundary_ = false;
  std::weak_ptr<KPFilterViewDelegate> delegate_;
  // The touches and event of the pending tap.
  plat::ui::TouchList tapTouches_;
  std::optional<plat::ui::Event> tapEvent_;
  // Set while the outline may not be drawn: the current layer index named
  // no layer.
  bool outlineInvalid_ = false;
};
