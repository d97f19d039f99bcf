#pragma once

// Mask tool 6: a polygon built vertex by vertex. A tap far from the outline
// appends a vertex, a tap near a vertex grabs it for dragging, a tap near an
// edge inserts a vertex on it; tapping again a vertex the previous touch
// grabbed opens the "Delete" edit menu. Vertices may snap to image edges
// when the finger lifts. Accept (on the next display tick) rasterises the
// closed polygon with oZLassoAlgo into the alpha of a working copy of the
// layer and commits it as one merged mask step.
//
// Touches, buttons, the menu and drawing run on the main thread, the render
// tick too; the lock guards the vertices and the selection. Touches that
// come before the first tick has set the tool up wait, and that tick hands
// them to the hooks once the target is there.

#include <memory>
#include <mutex>
#include <vector>

#include "masks/KPMaskToolLoupe.h"
#include "masks/KPPolygonMaskMenuViewDelegate.h"
#include "masks/KPWaitingTouches.h"
#include "masks/oZMaskTool.h"
#include "platform/ui/FeedbackGenerator.h"

class KPMetalImage;
class KPPolygonMaskMenuView;
class oZImage;

namespace plat {
class Timer;
}

enum oZMaskPolygonTask : int {
  oZMaskPolygonTaskIdle = 0,
  oZMaskPolygonTaskSetup = 1,
  oZMaskPolygonTaskApply = 2
};

class oZMaskPolygon : public oZMaskTool,
                      public KPPolygonMaskMenuViewDelegate,
                      public std::enable_shared_from_this<oZMaskPolygon> {
 public:
  static constexpr float kNearDistance = 40;
  static constexpr int kMagnetReach = 20;
  static constexpr double kHideLoupeSeconds = 0.2;
  static constexpr const char* kAcceptedMessage = "Mask accepted";

  // Point states of a touch.
  static constexpr int kStateAdd = 1;
  static constexpr int kStateEdit = 2;
  static constexpr int kStateInsert = 3;

  oZMaskPolygon();
  ~oZMaskPolygon() override;

  void runMetalTask() override;
  bool needsApplyButton() const override { return true; }
  bool readyToApply() const override;
  void touchesBeganAndTouches(plat::Point point, long touches) override;
  void touchesMovedAndTouches(plat::Point point, long touches) override;
  void touchesEndedAndTouches(plat::Point point, long touches) override;
  void touchesCancelledAndTouches(plat::Point point, long touches) override;
  void drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                        plat::Size drawScale, float zoomScale,
                                                        plat::Size canvasSize) override;
  std::optional<std::string> buttonImageForIndex(int index) const override;
  bool isButtonEnabled(int index) const override;
  void buttonPressed(int index) override;
  void deleteCurrentPoint() override;
  void menuDismissed() override;

  void initTools();
  void applyPolygon();
  bool snapCurrentPoint();
  int findStateForPoint(plat::Point point);
  void showContextMenu();

  std::vector<plat::Point> vertices() const;
  int selectedPoint() const;
  int currentTask() const { return currentTask_; }
  bool initialized() const { return mSourceImage != nullptr; }
  const std::shared_ptr<KPMetalImage>& target() const { return mTarget; }
  const std::shared_ptr<KPPolygonMaskMenuView>& menuView() const { return mMenuView; }
  const KPMaskToolLoupe& loupe() const { return loupe_; }

 protected:
  void doApplyFloatingMask() override { applyPolygon(); }

 private:
  // Keeps a touch that came before the set-up; true when it was kept.
  bool keptForSetUp(int type, plat::Point point, long touches);
  void applyCompleted();
  void deleteSelectedLocked();
  void undoTouchLocked();
  void takeBackDoubleTapVertexLocked();
  void hideLoop();
  void drawLoop(plat::graphics::GraphicsContext& context, plat::Size drawScale,
                const std::vector<plat::Point>& points) const;
  void drawCircles(plat::graphics::GraphicsContext& context, plat::Size drawScale,
                   const std::vector<plat::Point>& points) const;
  plat::Point toTargetPixels(plat::Point layerPoint) const;
  void tellHost(bool redraw) const;

  std::vector<plat::Point> mPointsArray;
  std::shared_ptr<KPMetalImage> mTarget;
  std::shared_ptr<oZImage> mSourceImage;
  std::shared_ptr<oZImage> mEdgeImage;
  KPMaskToolLoupe loupe_;
  std::shared_ptr<plat::Timer> mHideLoupTimer;
  int mSelectedPoint = -1;
  int mLastSelectedPoint = -1;
  int mPointState = 0;
  int mPointLastState = 0;
  plat::Point mInsertedPoint;
  int64_t mInsertIndex = 0;
  plat::Point mTouchPoint;
  plat::Point mLastLocationBeforeEdit;
  int64_t mTotalTouches = 0;
  bool mCancelled = false;
  bool mWillApply = false;
  bool mTouchIgnored = false;
  KPWaitingTouches waiting_;
  mutable std::recursive_mutex mRWLock;
  int mMoveCount = 0;
  plat::Point mLastPoint;
  std::shared_ptr<KPPolygonMaskMenuView> mMenuView;
  plat::ui::FeedbackGenerator mImpactGenerator{plat::ui::ImpactFeedbackStyle::Medium};
  double mSR = 0, mSG = 0, mSB = 0, mSA = 1;
  int currentTask_ = oZMaskPolygonTaskSetup;
};
