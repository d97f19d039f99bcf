#pragma once

// The shape tool's view over the canvas. It keeps the shapes being edited
// (bottom first; the shape under edit, if any, is the last), its own undo
// and redo steps (KPShapeAction), and one painter for the chosen shape
// kind. Committed shapes are drawn into the store's shape target, a
// layer-sized shared-memory image with a premultiplied drawing context,
// which the shape pass lays over the layer; only the shape under edit is
// drawn live.
//
// Zoom mode lets the canvas gesture layer zoom and pan (it still forwards
// its touches here); edit mode takes the touches and the two-finger
// gestures for the shape under edit.
//
// On a layer that already holds shapes the view reloads the layer's stored
// pixels, draws its texts again over them and takes the shapes into its
// list; cancelling draws them over the layer again. Letting the view go
// resets the store's shape group and drops the shape target.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "features/KPToolView.h"
#include "platform/graphics/Forward.h"
#include "platform/ui/GestureRecognizer.h"
#include "shapes/KPShapeAction.h"
#include "shapes/KPShapePainterDelegate.h"

class KPMetalImage;
class KPShapeData;
class KPShapePainter;

class KPShapeView : public KPToolView,
                    public KPShapePainterDelegate,
                    public plat::ui::GestureRecognizerDelegate {
 public:
  // Codes of customButtonPressed.
  static constexpr int kDeleteButton = 2;
  static constexpr int kCommitButton = 4;

  ~KPShapeView() override;

  bool isShapeEditor() const override { return false; }
  // Cancelled: the layer's own shapes are drawn over it again.
  void cleanup() override;
  // The list as JSON objects.
  std::vector<plat::Value> getEditedShapes() const override;
  void enableZoom(bool enable) override;
  void scrollViewZoomed() override { setNeedsDisplay(); }

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

  // Puts the listed shape under edit: moved to the end of the list.
  void activateShapeAtIndex(int64_t index);
  // The shape goes to the painter of its kind; its style into the store.
  void activate(const KPShapeData& data);
  void createToolForCurrentIndex();

  // KPShapePainterDelegate
  void shapeCreated() override { enableZoom(false); }
  void shapeCancelled() override;
  void shapeAdded(const std::shared_ptr<KPShapeData>& data) override;
  void shapeAccepted(const std::shared_ptr<KPShapeData>& data) override;
  void shapeChanged(const std::shared_ptr<KPShapeData>&) override {}
  void shapeTransformed(const std::shared_ptr<KPShapeData>& data) override;
  void shapeRenderChange(const std::shared_ptr<KPShapeData>& data) override;

  // 2 deletes and 4 commits the shape under edit (both false without one;
  // 4 answers false always); every other code true.
  bool customButtonPressed(int button) override;
  void undo() override;
  void redo() override;
  void paramsChanging() override;
  void paramsChanged() override;
  void finalizeParams() override;
  void publishParams() override {}

  // GestureRecognizerDelegate: a pan never runs with another gesture.
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer&) override;

  // --- state, for hosts and tests
  const std::vector<std::shared_ptr<KPShapeData>>& shapeList() const { return mShapeList; }
  const std::vector<KPShapeAction>& undoQueue() const { return mUndoQueue; }
  const std::vector<KPShapeAction>& redoQueue() const { return mRedoQueue; }
  bool zoomEnabled() const { return mZoomEnabled; }
  int32_t currentToolIndex() const { return currentToolIndex_; }
  const std::shared_ptr<KPShapePainter>& shapePainter() const { return shapePainter_; }
  float contextViewScale() const { return contextViewScale_; }
  // The premultiplied context over the shape target, flipped to image rows.
  plat::graphics::BitmapContext* bitmapContext() const { return mBitmapContext.get(); }

 protected:
  explicit KPShapeView(plat::Rect frame = {});
  void didMake() override;
  void layoutSubviews() override;
  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

 private:
  void loadLayerShapes();
  void createShapeTarget();
  void setupGestureRecognizers();
  void removeGestureRecognizers();
  void pushStep(KPShapeAction step);
  // A copy carrying the live zoom, the original zoom (the live one when
  // unset) and the scale of the shape under edit (the view scale for none).
  std::shared_ptr<KPShapeData> scaledCopy(const KPShapeData& data) const;
  void fileChange(int32_t actionType, const std::shared_ptr<KPShapeData>& data);
  // Clears the target and draws the list into it; the last entry only with
  // `withLast`.
  void redrawTarget(bool withLast);
  void clearTarget();
  void showListState();
  void requestRender() const;
  void hitTest(const plat::ui::TouchList& touches);

  std::shared_ptr<KPMetalImage> shapeTarget_;
  std::unique_ptr<plat::graphics::BitmapContext> mBitmapContext;
  std::shared_ptr<plat::ui::GestureRecognizer> mPinchRecognizer;
  std::shared_ptr<plat::ui::GestureRecognizer> mRotationRecognizer;
  std::shared_ptr<plat::ui::GestureRecognizer> mPanRecognizer;
  std::vector<std::shared_ptr<KPShapeData>> mShapeList;
  std::vector<KPShapeAction> mUndoQueue;
  std::vector<KPShapeAction> mRedoQueue;
  bool mZoomEnabled = true;
  bool lastViewOnlyLayer = false;
  float contextViewScale_ = 1;
  int32_t currentToolIndex_ = 0;
  std::shared_ptr<KPShapePainter> shapePainter_;
};
