#pragma once

// Where the canvas is, for every screen, tool and pass of the editor: the
// margins the bars leave free, the bar heights, the zoom state of the canvas
// and the queue of zoom states still to be rendered (one per tick, oldest
// first), the flag that asks for a render on the next tick, weak links to
// the canvas views, the compositor and the current editor screen, and the
// conversion of points between view, layer and placement spaces.
//
// One instance per process, made at launch; every instance made becomes the
// shared one. It follows orientation changes as an autorotate handler of the
// editor state, which it creates when there is none yet.
//
// Threads: the zoom queue, the zoom state, the flags and the margins are
// safe from any thread (the scroll view and the render step may run on
// different ones); the conversions read the document and belong to the main
// thread.

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/oZAutorotateHandler.h"
#include "document/oZBlendInfo.h"
#include "gpu/KPZoomInfo.h"
#include "gpu/KPZoomInfoRecord.h"
#include "platform/graphics/Geometry.h"

class KPCommonViewController;
class KPLayerVisualizer;
class KPMetalImageView;
class oZVirtualScrollView;

class KPDataUIInterface : public oZAutorotateHandler, public std::enable_shared_from_this<KPDataUIInterface> {
 public:
  // Left, right, top, bottom, in points.
  using Margins = std::array<float, 4>;

  static constexpr const char* kResendFileName = "firResendFile";
  static constexpr float kFixedMargin = 5;

  // The shared instance, made when there is none.
  static std::shared_ptr<KPDataUIInterface> getDataUIInterface();
  // A new instance, which becomes the shared one.
  static std::shared_ptr<KPDataUIInterface> create();

  class ConstructionKey {
    friend class KPDataUIInterface;
    ConstructionKey() = default;
  };
  explicit KPDataUIInterface(ConstructionKey) {}

  // --- margins and bars
  Margins margins() const;
  void reset() { preludeChangeOrientationTo(1); }
  bool handlesPreludeChangeOrientation() const override { return true; }
  void preludeChangeOrientationTo(int64_t orientation) override;
  void changeOrientationTo(int64_t) override {}
  bool useBlurTopBottomBars() const { return useBlurTopBottomBars_; }
  // Grows by 36 while the Kova interface is active.
  float bottomBarHeight() const;
  void setBottomBarHeight(float height) { bottomBarHeight_ = height; }
  float bottomStripHeight() const { return 56; }
  float topBarHeight() const { return topBarHeight_; }
  float topMargin() const { return topMargin_; }
  float bottomMargin() const { return bottomMargin_; }
  // There is no status bar of its own here: the band of the top inset.
  double statusBarHeight() const { return topMargin_; }

  // --- zoom state and render requests
  void pushZoomInfo(const KPZoomInfoRecord& record);
  // The oldest queued state (dropped from the queue), or the last one taken
  // when the queue is empty.
  KPZoomInfoRecord popZoomInfo();
  bool hasPendingEvents() const;
  KPZoomInfoRecord zoomInfo() const;
  void setZoomInfo(const KPZoomInfoRecord& record);
  bool isZooming() const { return isZooming_; }
  void setIsZooming(bool value) { isZooming_ = value; }
  bool needsRender() const { return needsRender_; }
  void setNeedsRender(bool value) { needsRender_ = value; }

  // --- links (weak)
  std::shared_ptr<oZVirtualScrollView> scrollView() const;
  void setScrollView(std::weak_ptr<oZVirtualScrollView> view);
  std::shared_ptr<KPMetalImageView> imageView() const;
  void setImageView(std::weak_ptr<KPMetalImageView> view);
  std::shared_ptr<KPLayerVisualizer> layerVisualizer() const;
  void setLayerVisualizer(std::weak_ptr<KPLayerVisualizer> visualizer);
  std::shared_ptr<KPCommonViewController> viewController() const;
  void setViewController(std::weak_ptr<KPCommonViewController> controller);
  // The canvas view's viewBounds: read through this until the canvas view
  // class is part of the build, then from imageView() itself. Without a
  // reader the canvas is unsized.
  void setImageViewBoundsReader(std::function<plat::Rect()> reader);

  // --- canvas rectangles (zero when the canvas view or the image is unsized)
  plat::Rect getImageRect() const;
  plat::Rect getImageRectOnScreen() const;
  plat::Rect getImageRectOnScreenVisible() const;

  // --- conversions; nothing for a layer index that names no layer (which
  // also leaves a diagnostic record) or while no layer is current
  std::optional<plat::Point> convertViewPointToBasePoint(plat::Point point) const;
  std::optional<plat::Point> convertViewPointToCurrentLayerPoint(plat::Point point) const;
  std::optional<plat::Point> convertViewPointToLayerPointForLayer(plat::Point point, int index) const;
  plat::Point convertViewPointToBlendInfoPointForBlendInfo(plat::Point point, const oZBlendInfo& info) const;
  std::optional<plat::Point> convertCurrentLayerPointToViewPoint(plat::Point point) const;
  std::optional<plat::Point> convertLayerPointToViewPointForLayer(plat::Point point, int index) const;
  plat::Point convertBlendInfoPointToViewPointForBlendInfo(plat::Point point, const oZBlendInfo& info) const;

 private:
  void init();
  void readSafeAreaInsets();
  void sendPendingDiagnostic() const;
  plat::Rect canvasViewBounds() const;
  std::optional<oZBlendInfo> blendInfoForLayer(int index) const;
  void recordMissingLayer(int index, int count) const;

  mutable std::mutex marginsMutex_;
  Margins mMagins{};
  std::atomic<float> bottomBarHeight_{44};
  float topBarHeight_ = 64;
  float topMargin_ = 0;
  float bottomMargin_ = 0;
  bool useBlurTopBottomBars_ = false;

  mutable std::mutex mZoomInfoLock;
  std::deque<KPZoomInfo> mZoomInfoStack;
  KPZoomInfoRecord mLastZoomInfo;
  KPZoomInfoRecord zoomInfo_;
  std::atomic<bool> isZooming_{false};
  std::atomic<bool> needsRender_{false};

  mutable std::mutex linksMutex_;
  std::weak_ptr<oZVirtualScrollView> scrollView_;
  std::weak_ptr<KPMetalImageView> imageView_;
  std::weak_ptr<KPLayerVisualizer> layerVisualizer_;
  std::weak_ptr<KPCommonViewController> viewController_;
  std::function<plat::Rect()> imageViewBounds_;
};
