#pragma once

// The Text feature's view over the canvas. It edits the current layer's
// texts as a list of copies (index 0 drawn first). At most one text is
// selected: the last of the list, kept live in view form (its angle plus the
// angle of the placement in use) and drawn by this view with its frame and
// handles. Every other text is drawn, premultiplied, into the store's text
// image (textToolTextImage, the layer's pixel size), which the feature's pass
// lays over the layer. The host takes the list (getEditedText) on accept.
//
// List form and view form: texts in the list and in records hold their
// angle relative to the layer; only the selected text holds the view angle.
// Every transfer between the two adds or takes off the placement's angle.
//
// Undo records (KPTextAction) live only as long as the view. Undoing a
// transform or style record restores the text as it was before that change.
//
// Touches (KPTextRenderViewGestures.cpp): a one-finger touch selects, moves,
// turns (side handles), quarter-turns (corner handle) and snaps the box to
// the canvas edges and centre lines; taps accept (outside, or 0.3 s after a
// tap inside) or open the text entry (double tap inside); pinch, rotation
// and a two-finger pan scale, turn and move it.
//
// Main thread only.

#include <array>
#include <memory>
#include <vector>

#include "document/oZBlendInfo.h"
#include "features/KPToolView.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/FeedbackGenerator.h"
#include "platform/ui/GestureRecognizer.h"
#include "text/KPTextToolGeometry.h"
#include "text/oZTextPickerViewControllerDelegate.h"

namespace plat {
class Timer;
namespace graphics {
class BitmapContext;
class GraphicsContext;
}  // namespace graphics
namespace ui {
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
}  // namespace ui
}  // namespace plat
class KPMetalImage;
class KPTextAction;
class KPTextData;

class KPTextRenderView : public KPToolView,
                         public plat::ui::GestureRecognizerDelegate,
                         public oZTextPickerViewControllerDelegate {
 public:
  // What a one-finger touch grabbed.
  enum ControlPoint : int32_t {
    kOutside = 0,
    kInside = 1,
    kNoneSelected = 4,
    kTopHandle = 6,
    kLeftHandle = 7,
    kBottomHandle = 8,
    kRightHandle = 9,
    kCornerHandle = 10,
  };
  static constexpr double kHandleHitRadius = 20;
  static constexpr double kHandleDistance = 22;
  static constexpr double kRightHandleDistance = 18;
  static constexpr double kAcceptDelay = 0.3;
  // Moved events of a touch that are ignored, and the most a tap may have.
  static constexpr int kIgnoredMoves = 5;
  static constexpr int kTapMoves = 6;
  static constexpr int kLateTapMoves = 11;
  // A pinch step never scales by less than this.
  static constexpr double kLeastPinchFactor = 0.01;

  ~KPTextRenderView() override;

  // --- host
  bool isTextEditor() const override { return true; }
  std::vector<plat::Value> getEditedText() const override;
  void enableZoom(bool on) override;
  bool customButtonPressed(int button) override;
  void paramsChanging() override;
  void paramsChanged() override;
  void undo() override;
  void redo() override;
  // The host is taking the list: a pending acceptance is dropped.
  void finalizeParams() override;

  // --- items
  const std::vector<std::shared_ptr<KPTextData>>& shapeList() const { return mShapeList; }
  const std::vector<std::shared_ptr<KPTextAction>>& undoQueue() const { return mUndoQueue; }
  const std::vector<std::shared_ptr<KPTextAction>>& redoQueue() const { return mRedoQueue; }
  const std::shared_ptr<KPTextData>& getCurrentTextData() const { return mCurrentTextData; }
  // The placement in use: the current layer's, or the default one while the
  // canvas shows the current layer alone.
  static oZBlendInfo getCurrentBlendInfo();
  void activateShapeAtIndex(int64_t index);
  void activate(const KPTextData& item);
  void shapeAdded(const KPTextData& item);
  void invokeShapeAccepted();
  void shapeAccepted(const KPTextData& item);
  void shapeTransformed(const KPTextData& item);
  void shapeRenderChange(const KPTextData& item);
  void shapeChanged(const KPTextData&) {}
  void shapeDidCreate() { enableZoom(false); }
  void shapeCancelled();
  void removeCurrentShape();
  bool snapToEdges() const;
  bool isShapeSelected() const { return shapeCreated; }
  bool zoomEnabled() const { return mZoomEnabled; }
  bool hasPendingAcceptance() const;
  const std::shared_ptr<KPMetalImage>& textImage() const { return mTextImage; }

  // --- text entry
  void showTextPicker();
  void textPickerTextModified() override;
  void textPickerClosed() override {}

  // --- geometry (view points)
  plat::Rect getTextRectForTextData(const KPTextData& item) const;
  std::array<plat::Point, 4> computeVertices() const;
  int32_t getActionForPoint(plat::Point point) const;
  static bool isPointNearPoint2(plat::Point p, plat::Point q);
  bool isPointOnText(plat::Point point, const KPTextData& item) const;
  void rotateOrthogonal();
  plat::Size getSnapDistanceFrom(plat::Point point) const;
  void moveFrame(plat::Size offset);
  void snapFrameToEdge();

  // --- touches and gestures
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void scale(plat::ui::PinchGestureRecognizer& pinch);
  void rotate(plat::ui::RotationGestureRecognizer& rotation);
  void move(plat::ui::PanGestureRecognizer& pan);
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer& other) override;
  const std::shared_ptr<plat::ui::PinchGestureRecognizer>& pinchRecognizer() const {
    return mPinchRecognizer;
  }
  const std::shared_ptr<plat::ui::RotationGestureRecognizer>& rotationRecognizer() const {
    return mRotationRecognizer;
  }
  const std::shared_ptr<plat::ui::PanGestureRecognizer>& panRecognizer() const { return mPanRecognizer; }
  int32_t currentControlPoint() const { return currentControlPoint_; }
  int64_t touchCount() const { return touchCount_; }

  // --- drawing
  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;
  void drawSnapsWithZoomScale(plat::graphics::GraphicsContext& context, float zoom) const;
  static void drawSnapLineOnContextFromPointToPointWithZoomScale(plat::graphics::GraphicsContext& context,
                                                                 plat::Point from, plat::Point to,
                                                                 float zoom);

 protected:
  explicit KPTextRenderView(plat::Rect frame);
  void didMake() override;
  void layoutSubviews() override;

 private:
  // List form <-> view form.
  std::shared_ptr<KPTextData> listFormOf(const KPTextData& viewItem) const;
  std::shared_ptr<KPTextData> viewFormOf(const KPTextData& listItem) const;
  void makeTextImage();
  // Clears the text image (waiting) and draws the list's first `count` items.
  void drawListIntoTextImage(size_t count);
  void rebuildTextImage();
  void drawItemIntoTextImage(const KPTextData& item);
  // After undo, redo and delete: the last item selected, or none.
  void selectLastOrNone();
  void fileRecord(int32_t type, int64_t index, const KPTextData& item,
                  std::shared_ptr<KPTextData> previous = nullptr);
  // A transform or style record when the item's list form changed.
  void fileChangeRecord(int32_t type, const KPTextData& viewItem);
  void replayChange(const KPTextAction& action, bool undoing);
  void cancelAcceptTimer();
  bool addItem();
  bool deleteSelected();
  void setupGestureRecognizers();
  void removeGestureRecognizers();
  plat::Point centerInView(const KPTextData& item) const;
  void setCenterFromView(KPTextData& item, plat::Point center) const;
  KPTextToolGeometry::Points snapPoints() const;
  void handleDrag(plat::Point previous, plat::Point current);
  void carrySnap(plat::Point before, plat::Point after);
  void handleTouchEnd(const plat::ui::Touch& touch);
  void handleTap(const plat::ui::Touch& touch);
  void twoFingerStep(const std::array<plat::Point, 2>& corners, double scaleFactor, double turn);
  std::array<plat::Point, 2> rotatedBoxCorners() const;
  void requestRender() const;

  std::shared_ptr<KPMetalImage> mTextImage;
  std::unique_ptr<plat::graphics::BitmapContext> mBitmapContext;
  std::shared_ptr<plat::ui::PinchGestureRecognizer> mPinchRecognizer;
  std::shared_ptr<plat::ui::RotationGestureRecognizer> mRotationRecognizer;
  std::shared_ptr<plat::ui::PanGestureRecognizer> mPanRecognizer;
  std::vector<std::shared_ptr<KPTextData>> mShapeList;
  std::vector<std::shared_ptr<KPTextAction>> mUndoQueue;
  std::vector<std::shared_ptr<KPTextAction>> mRedoQueue;
  std::shared_ptr<KPTextData> mCurrentTextData;
  int32_t mMoveCount = 0;
  bool mZoomEnabled = false;
  std::shared_ptr<plat::Timer> mAcceptTimer;
  plat::Rect mLastBoundRect;
  KPTextToolGeometry::Flags mCurrentSnaps{};
  double mSnapX = 0;
  double mSnapY = 0;
  bool mSnappedX = false;
  bool mSnappedY = false;
  bool shapeCreated = false;
  bool newlyCreated = false;
  bool shapeFloating = false;
  bool selectedShape = false;
  bool lastViewOnlyLayer = false;
  int32_t currentControlPoint_ = kOutside;
  double lastRotation = 0;
  double lastScale = 1;
  int64_t touchCount_ = 0;
  plat::ui::FeedbackGenerator impactGenerator{plat::ui::ImpactFeedbackStyle::Light};
  plat::Point lastTransPoint;
  plat::Point gestureCenter;
};
