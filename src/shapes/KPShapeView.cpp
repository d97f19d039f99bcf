/*
 * Runs the shape tool: it keeps a list of shapes, lets one be edited live and files each edit for
 * undo. The list's last entry is the one under edit; the painter draws it in the view, while the
 * entries before it are drawn into a target texture whose memory a bitmap context shares. Touches
 * and gestures go to the painter, which reports added, changed and accepted shapes back, and those
 * reports update the list and the undo queue. Undo and redo change the list first and then rebuild
 * target and painter from it. didMake must run before the rest, as it makes the painter, the
 * target and the recognizers.
 */
#include "shapes/KPShapeView.h"

#include <algorithm>
#include <utility>

#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerItemsOverlay.h"
#include "features/KPToolViewDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "shapes/KPShapeArrowPainter.h"
#include "shapes/KPShapeCurvedArrowPainter.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapeLinePainter.h"
#include "shapes/KPShapeRectPainter.h"
#include "shapes/KPShapeVectorPainter.h"
#include "uikit/oZInfoView.h"

namespace {

constexpr int kAllChannels = 15;

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

// Falls back to 1 without the interface, so that records still get a usable zoom.
double liveZoom() {
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  return geometry ? geometry->zoomInfo().zoomScale : 1.0;
}

}  // namespace

KPShapeView::KPShapeView(plat::Rect frame) : KPToolView(frame) {}

// The order matters: loading shapes needs the painter, and activating the top one redraws the
// target, so both are made before.
void KPShapeView::didMake() {
  KPToolView::didMake();
  setOpaque(false);
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  const bool hasShapes = layer && layer->shapeData() && layer->shapeData()->size() > 0;
  if (hasShapes) {
    layer->deserialize();
    // The filter writes into the layer's image, so it reads from a duplicate and not from the
    // pixels it is overwriting.
    if (const auto saved = KPActiveFilter::initWithParams(layer->attributes());
        saved && saved->isFilterActive() && layer->image())
      saved->filterImageOnTarget(layer->image()->createDuplicate(), layer->image());
    // The stored pixels hold neither shapes nor texts: the texts come back
    // over them, the shapes move into the tool.
    KPLayerItemsOverlay::drawItemsOnLayer(*layer, KPLayerItemsOverlay::texts());
    lastViewOnlyLayer = oZAppData::getAppData()->viewOnlyLayer();
  }
  if (layer) layer->drawCompletedOnLayer();
  createToolForCurrentIndex();
  createShapeTarget();
  if (hasShapes) loadLayerShapes();
  // Set after the load, because activating a shape has just switched zooming off. Only the flag
  // changes here; layoutSubviews applies it.
  mZoomEnabled = true;
  currentToolIndex_ = store()->shapeToolIndex();
  lastViewOnlyLayer = oZAppData::getAppData()->viewOnlyLayer();
  setupGestureRecognizers();
}

// The settings belong to the app and outlive this view, so the shape settings are reset here.
KPShapeView::~KPShapeView() {
  removeGestureRecognizers();
  if (const auto app = oZAppData::getAppData()) app->featureSettings()->resetShape();
}

// Puts the shapes into the layer's pixels, which didMake left without them. A layer that has no
// shape record stays as it is.
void KPShapeView::cleanup() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->shapeData()) return;
  KPLayerItemsOverlay::drawItemsOnLayer(*layer, KPLayerItemsOverlay::shapes());
  layer->drawCompletedOnLayer();
}

// Makes a clear texture of the layer image's size and a bitmap context on the same memory. On
// failure mBitmapContext stays null, which the methods that draw or hit test check.
void KPShapeView::createShapeTarget() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->image()) {
    plat::logError("The shape tool started without a current layer; it has no shape target");
    return;
  }
  shapeTarget_ = KPMetalImage::createWithShareableMemoryWithSize(layer->image()->size());
  store()->setShapeTarget(shapeTarget_);
  // Waits for the fill to finish, since the CPU draws into the same memory next and a late clear
  // would wipe that.
  shapeTarget_->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 0, kAllChannels, true);
  uint8_t* bytes = shapeTarget_->rawData();
  const auto& texture = shapeTarget_->texture();
  if (!bytes || !texture) {
    plat::logError("The shape target of {}x{} has no shared memory to draw on", layer->image()->size().width,
                   layer->image()->size().height);
    return;
  }
  // Premultiplied, so that a cleared target tells a black or translucent
  // shape from nothing.
  const int height = int(texture->height());
  mBitmapContext = plat::graphics::BitmapContext::createWithData(
      {bytes, texture->cpuBytesPerRow() * texture->height()}, int(texture->width()), height,
      int(texture->cpuBytesPerRow()),
      {plat::graphics::BitmapKind::PremultipliedLast, plat::graphics::Origin::BottomLeft, 1.0});
  if (!mBitmapContext) return;
  // Turns the bottom-left origin into a top-left one, as the layer points use. With a height of
  // 400, y = 0 lands at 400 from the bottom and y = 100 at 300. The shift comes second because it
  // is measured along the flipped axis.
  mBitmapContext->scaleBy(1, -1);
  mBitmapContext->translateBy(0, -height);
}

// Items that do not parse are skipped, so a position in the list may differ from that in the
// layer's record. The last shape is the topmost and becomes the one under edit.
void KPShapeView::loadLayerShapes() {
  shapePainter_->setShapeCreated(false);
  shapePainter_->setShapeFloating(false);
  const auto items = oZAppData::getAppData()->getCurrentLayer()->shapeData();
  for (const auto& item : *items->getArray())
    if (auto shape = KPShapeData::fromData(item)) mShapeList.push_back(std::move(shape));
  if (!mShapeList.empty()) activateShapeAtIndex(int64_t(mShapeList.size()) - 1);
}

// Needs the view to be owned by a shared_ptr already, so it cannot run in the constructor. The
// handlers look the painter up on each call and so follow a change of tool.
void KPShapeView::setupGestureRecognizers() {
  // The handlers hold the view weakly: the view keeps the recognizers, and a strong capture would
  // keep both alive for good.
  const std::weak_ptr<KPShapeView> weakSelf = std::static_pointer_cast<KPShapeView>(shared_from_this());
  const auto self = std::static_pointer_cast<KPShapeView>(shared_from_this());
  // Shares ownership with the view while pointing at its delegate base.
  const std::shared_ptr<plat::ui::GestureRecognizerDelegate> asDelegate(
      self, static_cast<plat::ui::GestureRecognizerDelegate*>(this));
  auto pinch = plat::ui::GestureRecognizer::make<plat::ui::PinchGestureRecognizer>([weakSelf](auto& r) {
    if (const auto view = weakSelf.lock(); view && view->shapePainter_)
      view->shapePainter_->scale(static_cast<plat::ui::PinchGestureRecognizer&>(r));
  });
  auto rotation = plat::ui::GestureRecognizer::make<plat::ui::RotationGestureRecognizer>([weakSelf](auto& r) {
    if (const auto view = weakSelf.lock(); view && view->shapePainter_)
      view->shapePainter_->rotate(static_cast<plat::ui::RotationGestureRecognizer&>(r));
  });
  auto pan = plat::ui::GestureRecognizer::make<plat::ui::PanGestureRecognizer>([weakSelf](auto& r) {
    if (const auto view = weakSelf.lock(); view && view->shapePainter_)
      view->shapePainter_->move(static_cast<plat::ui::PanGestureRecognizer&>(r));
  });
  // Exactly two fingers pan, which leaves one-finger drags to the touch methods.
  pan->setMinimumNumberOfTouches(2);
  pan->setMaximumNumberOfTouches(2);
  for (const std::shared_ptr<plat::ui::GestureRecognizer>& recognizer :
       {std::shared_ptr<plat::ui::GestureRecognizer>(pinch),
        std::shared_ptr<plat::ui::GestureRecognizer>(rotation),
        std::shared_ptr<plat::ui::GestureRecognizer>(pan)}) {
    recognizer->setDelegate(asDelegate);
    addGestureRecognizer(recognizer);
  }
  mPinchRecognizer = pinch;
  mRotationRecognizer = rotation;
  mPanRecognizer = pan;
}

// Goes through the members' addresses so that the reset clears the members themselves. A second
// call finds them null and does nothing.
void KPShapeView::removeGestureRecognizers() {
  for (auto* recognizer : {&mPinchRecognizer, &mRotationRecognizer, &mPanRecognizer}) {
    if (*recognizer) removeGestureRecognizer(*recognizer);
    recognizer->reset();
  }
}

// Only the asking recognizer decides: the pan gets no, pinch and rotation get yes, so a shape can
// be scaled and turned in one gesture.
bool KPShapeView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer&) {
  return dynamic_cast<plat::ui::PanGestureRecognizer*>(&asking) == nullptr;
}

void KPShapeView::layoutSubviews() {
  KPToolView::layoutSubviews();
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  const plat::Size view = bounds().size;
  if (layer && layer->image() && view.width > 0 && view.height > 0) {
    const plat::Size image = layer->image()->size();
    // Image pixels per view point when the image is fitted whole into the view. An image of 2000
    // by 1000 in a 500 by 500 view is the wider of the two, so the widths count: 2000 / 500 = 4.
    contextViewScale_ = image.width / image.height > view.width / view.height
                            ? static_cast<float>(image.width / view.width)
                            : static_cast<float>(image.height / view.height);
  }
  // Applies the flag again, as the superview it also acts on may not have been there when the flag
  // was set.
  enableZoom(mZoomEnabled);
}

// Bottom shape first, the one under edit last; loadLayerShapes depends on this order to reactivate
// the topmost.
std::vector<plat::Value> KPShapeView::getEditedShapes() const {
  std::vector<plat::Value> shapes;
  shapes.reserve(mShapeList.size());
  for (const auto& shape : mShapeList) shapes.push_back(shape->getData());
  return shapes;
}

// Zooming and shape editing exclude each other: while zoom is on, this view takes no touches, and
// neither does its superview unless isUIKova() holds.
void KPShapeView::enableZoom(bool enable) {
  mZoomEnabled = enable;
  setUserInteractionEnabled(!enable);
  if (!oZAppData::getAppData()->isUIKova())
    if (const auto parent = superview()) parent->setUserInteractionEnabled(!enable);
  setNeedsDisplay();
}

// ---- touches

void KPShapeView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  if (shapePainter_) shapePainter_->touchesBeganWithEvent(touches, event);
}

void KPShapeView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  if (shapePainter_) shapePainter_->touchesMovedWithEvent(touches, event);
}

void KPShapeView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  // A false return means the painter had no use for the touch, which then counts as a tap to pick
  // a shape.
  if (shapePainter_ && !shapePainter_->touchesEndedWithEvent(touches, event)) hitTest(touches);
}

void KPShapeView::touchesCancelledWithEvent(const plat::ui::TouchList& touches,
                                            const plat::ui::Event& event) {
  if (shapePainter_) shapePainter_->touchesCancelledWithEvent(touches, event);
}

void KPShapeView::hitTest(const plat::ui::TouchList& touches) {
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  if (touches.empty() || !geometry || !mBitmapContext) return;
  const auto point = geometry->convertViewPointToCurrentLayerPoint(touches.front()->locationInView(this));
  if (!point) return;
  // Runs from the end of the list, so where shapes overlap the topmost one wins.
  for (auto index = int64_t(mShapeList.size()) - 1; index >= 0; --index) {
    if (!KPShapePainter::isPointOnShapeOfToolWithShapeDataOfContext(*point, *mShapeList[size_t(index)],
                                                                    *mBitmapContext))
      continue;
    activateShapeAtIndex(index);
    oZInfoView::showMessage(L("Move/Scale shape"));
    return;
  }
}

// ---- the list

void KPShapeView::activateShapeAtIndex(int64_t index) {
  if (index < 0 || index >= int64_t(mShapeList.size())) {
    plat::logError("No shape {} to activate among {}", index, mShapeList.size());
    return;
  }
  // A copy of the pointer, not a reference, because the erase below would leave a reference
  // dangling.
  const auto shape = mShapeList[size_t(index)];
  mShapeList.erase(mShapeList.begin() + index);
  mShapeList.push_back(shape);
  activate(*shape);
  redrawTarget(false);
  requestRender();
  pushStep(KPShapeAction(KPShapeAction::kActivate, shape->duplicate(), index));
  enableZoom(false);
}

// Loads a record into a new painter and copies its style to the settings, without filing a step.
// Undo, redo and delete rely on that, as a filed step would clear the redo queue.
void KPShapeView::activate(const KPShapeData& data) {
  const auto values = store();
  // Store and member are set to the same index; otherwise the next paramsChanged would take the
  // difference for a change of tool and drop the shape.
  values->setShapeToolIndex(data.shapeToolID());
  currentToolIndex_ = data.shapeToolID();
  createToolForCurrentIndex();
  shapePainter_->activate(data);
  // The values are read back from the painter, so the settings match what it will draw with.
  values->setShapeStrokeWidth(static_cast<float>(shapePainter_->strokeWidth()));
  values->setShapeStrokeColor(shapePainter_->strokeColor());
  values->setShapeOpacity(static_cast<float>(shapePainter_->opacity()));
  values->setShapeFill(shapePainter_->fill());
  values->setShapeSymmetry(shapePainter_->symmetry());
  values->setShapeShadowColor(shapePainter_->shadowColor());
  values->setShapeShadowOpacity(shapePainter_->shadowOpacity());
  values->setShapeShadowBlurAmount(shapePainter_->shadowBlurAmount());
  values->setShapeShadowOffsetX(shapePainter_->shadowOffset().width);
  values->setShapeShadowOffsetY(shapePainter_->shadowOffset().height);
  if (const auto host = delegate()) host->toolSettingsNeedsSync();
}

void KPShapeView::createToolForCurrentIndex() {
  const auto self = std::static_pointer_cast<KPShapeView>(shared_from_this());
  // As an unsigned number a negative index is larger than 6 and ends in the figure branch: -1
  // gives type -8, which is outside the stock figures.
  const auto index = static_cast<uint32_t>(currentToolIndex_);
  std::shared_ptr<KPShapePainter> painter;
  if (index == 0) {
    painter = KPShapePainter::initWithView<KPShapeLinePainter>(self);
  } else if (index == 1) {
    painter = KPShapePainter::initWithView<KPShapeArrowPainter>(self);
  } else if (index == 2) {
    painter = KPShapePainter::initWithView<KPShapeCurvedArrowPainter>(self);
  } else if (index <= 6) {
    auto box = KPShapePainter::initWithView<KPShapeRectPainter>(self);
    // Indexes 3 and 4 are type 0, 5 and 6 are type 1; the first of each pair is the symmetric one.
    box->setType(index <= 4 ? 0 : 1);
    box->setSymmetry(index == 3 || index == 5);
    painter = box;
  } else {
    auto figure = KPShapePainter::initWithView<KPShapeVectorPainter>(self);
    figure->setVectorType(int32_t(index) - KPShapeData::kFirstFigureToolID);
    painter = figure;
  }
  painter->setDelegate(
      std::shared_ptr<KPShapePainterDelegate>(self, static_cast<KPShapePainterDelegate*>(this)));
  shapePainter_ = std::move(painter);
}

// ---- painter reports

void KPShapeView::shapeCancelled() {
  enableZoom(true);
  shapePainter_->removeCurrentShape();
}

// Prepares a painter's record for the list or the target. The original zoom is kept once it is
// set: a record with original zoom 2, edited at zoom 3, keeps 2 and gets zoom 3.
std::shared_ptr<KPShapeData> KPShapeView::scaledCopy(const KPShapeData& data) const {
  auto copy = data.duplicate();
  const double zoom = liveZoom();
  copy->setOriginalZoom(data.originalZoom() > 0 ? data.originalZoom() : zoom);
  copy->setZoom(zoom);
  // The shape under edit is the list's last entry; it keeps the scale it was
  // added or stored with, so that committing a stored shape keeps its width.
  copy->setScale(mShapeList.empty() ? contextViewScale_ : mShapeList.back()->scale());
  return copy;
}

// A new shape takes the current zoom as its original one too, and the view's present scale. It
// goes to the end of the list, where the shape under edit belongs.
void KPShapeView::shapeAdded(const std::shared_ptr<KPShapeData>& data) {
  auto added = data->duplicate();
  const double zoom = liveZoom();
  added->setZoom(zoom);
  added->setOriginalZoom(zoom);
  added->setScale(contextViewScale_);
  added->setActionType(KPShapeAction::kAdd);
  mShapeList.push_back(added);
  // The step keeps its own copy: later edits of the entry are steps of their own.
  pushStep(KPShapeAction(KPShapeAction::kAdd, added->duplicate(), int64_t(mShapeList.size()) - 1));
}

// Draws the shape into the target and then drops it from the painter, so it does not show twice.
// The list is left alone, since shapeAdded already put the shape there.
void KPShapeView::shapeAccepted(const std::shared_ptr<KPShapeData>& data) {
  enableZoom(true);
  const auto accepted = scaledCopy(*data);
  if (mBitmapContext) {
    shapePainter_->drawOnContextWithShapeData(*mBitmapContext, *accepted);
    shapeTarget_->rawData();
  }
  requestRender();
  shapePainter_->removeCurrentShape();
  oZInfoView::showMessage(L("Move/Scale image"));
}

// Moves and style changes differ only in the kind filed; undo and redo treat both alike.
void KPShapeView::shapeTransformed(const std::shared_ptr<KPShapeData>& data) {
  fileChange(KPShapeAction::kTransform, data);
}

void KPShapeView::shapeRenderChange(const std::shared_ptr<KPShapeData>& data) {
  fileChange(KPShapeAction::kStyle, data);
}

void KPShapeView::fileChange(int32_t actionType, const std::shared_ptr<KPShapeData>& data) {
  if (mShapeList.empty()) {
    plat::logError("A shape change (kind {}) arrived with no shape in the list", actionType);
    return;
  }
  const auto& last = mShapeList.back();
  // Nothing is filed when the painter still matches the entry, so a touch that changes nothing
  // costs no undo step.
  if (shapePainter_->areParamsEqual(*last)) return;
  auto changed = scaledCopy(*data);
  changed->setActionType(KPShapeAction::kTransform);
  // The duplicate of the old state has to be taken before copyFrom overwrites the entry, or undo
  // would restore the new state. The step keeps its own record, apart from the entry.
  pushStep(KPShapeAction(actionType, changed, int64_t(mShapeList.size()) - 1, last->duplicate()));
  last->copyFrom(*changed);
}

void KPShapeView::pushStep(KPShapeAction step) {
  mUndoQueue.push_back(std::move(step));
  // The steps to redo assume the list as undo left it, and a new step changes that.
  mRedoQueue.clear();
}

// ---- host commands

bool KPShapeView::customButtonPressed(int button) {
  if (button == kDeleteButton) {
    if (!shapePainter_->shapeCreated() || mShapeList.empty()) return false;
    const auto removed = mShapeList.back();
    mShapeList.pop_back();
    // The index is not used for this kind: the deleted shape is the last one, and undo appends it
    // again.
    pushStep(KPShapeAction(KPShapeAction::kDelete, removed->duplicate(), 0));
    shapePainter_->removeCurrentShape();
    redrawTarget(false);
    // The redraw above left out the new last shape, which now goes live: after deleting C from A,
    // B, C the target holds A and the painter B.
    if (!mShapeList.empty()) activate(*mShapeList.back());
    requestRender();
    return true;
  }
  if (button == kCommitButton) {
    if (!shapePainter_->shapeCreated()) return false;
    if (const auto current = shapePainter_->getCurrentShapeData()) shapeAccepted(current);
    // Covers the case where the painter gave no record and shapeAccepted did not run.
    shapePainter_->removeCurrentShape();
    return false;
  }
  return true;
}

void KPShapeView::undo() {
  if (mUndoQueue.empty()) return;
  // A copy, because pop_back destroys the element. The step moves to the other queue directly, as
  // pushStep would clear the redo queue.
  const KPShapeAction step = mUndoQueue.back();
  mUndoQueue.pop_back();
  mRedoQueue.push_back(step);
  const auto index = step.objectIndex();
  switch (step.actionType()) {
    case KPShapeAction::kAdd:
      // Steps are undone in reverse order, so the added shape is the last entry again by now.
      if (!mShapeList.empty()) mShapeList.pop_back();
      break;
    case KPShapeAction::kDelete: {
      // The list gets a fresh record, so that later edits to it do not reach into the step.
      auto restored = std::make_shared<KPShapeData>();
      restored->copyFrom(*step.shapeData());
      mShapeList.push_back(restored);
      break;
    }
    case KPShapeAction::kTransform:
    case KPShapeAction::kStyle:
      if (index >= 0 && index < int64_t(mShapeList.size()) && step.previousData())
        mShapeList[size_t(index)]->copyFrom(*step.previousData());
      break;
    case KPShapeAction::kActivate:
      // The index is checked before the pop, so after it the index is at most the new size, which
      // is still a valid place to insert. B, C, A with index 0 becomes A, B, C again.
      if (!mShapeList.empty() && index >= 0 && index < int64_t(mShapeList.size())) {
        const auto moved = mShapeList.back();
        mShapeList.pop_back();
        mShapeList.insert(mShapeList.begin() + index, moved);
      }
      break;
    default:
      break;
  }
  showListState();
}

// Mirrors undo: each case repeats the original change on the list, which by then is in the state
// the step was filed in.
void KPShapeView::redo() {
  if (mRedoQueue.empty()) return;
  const KPShapeAction step = mRedoQueue.back();
  mRedoQueue.pop_back();
  mUndoQueue.push_back(step);
  const auto index = step.objectIndex();
  switch (step.actionType()) {
    case KPShapeAction::kAdd:
      mShapeList.push_back(step.shapeData()->duplicate());
      break;
    case KPShapeAction::kDelete:
      if (!mShapeList.empty()) mShapeList.pop_back();
      break;
    case KPShapeAction::kTransform:
    case KPShapeAction::kStyle:
      if (index >= 0 && index < int64_t(mShapeList.size()))
        mShapeList[size_t(index)]->copyFrom(*step.shapeData());
      break;
    case KPShapeAction::kActivate:
      if (index >= 0 && index < int64_t(mShapeList.size())) {
        const auto moved = mShapeList[size_t(index)];
        mShapeList.erase(mShapeList.begin() + index);
        mShapeList.push_back(moved);
      }
      break;
    default:
      break;
  }
  showListState();
}

// Brings target and painter back in line with the list: everything but the last entry goes into
// the target, the last into the painter. An empty list clears both.
void KPShapeView::showListState() {
  redrawTarget(false);
  if (mShapeList.empty())
    shapePainter_->removeCurrentShape();
  else
    activate(*mShapeList.back());
  requestRender();
}

void KPShapeView::paramsChanging() {
  shapePainter_->paramsChanging();
}

void KPShapeView::paramsChanged() {
  const int32_t chosen = store()->shapeToolIndex();
  if (chosen != currentToolIndex_) {
    currentToolIndex_ = chosen;
    // With a new tool no listed shape is under edit, so the last one is drawn into the target too
    // before the painter lets go of it.
    redrawTarget(true);
    shapePainter_->removeCurrentShape();
    createToolForCurrentIndex();
    requestRender();
  }
  // Goes to the new painter if the tool has just changed, so it starts with the current settings.
  shapePainter_->paramsChanged();
}

// Commits the live shape in the same way as an accept from the painter; without a created shape it
// does nothing.
void KPShapeView::finalizeParams() {
  if (!shapePainter_->shapeCreated()) return;
  if (const auto current = shapePainter_->getCurrentShapeData()) shapeAccepted(current);
}

// ---- drawing

void KPShapeView::clearTarget() {
  if (!shapeTarget_) return;
  shapeTarget_->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 0, kAllChannels, true);
}

void KPShapeView::redrawTarget(bool withLast) {
  clearTarget();
  // The check for an empty list also keeps size() - 1 below from wrapping around.
  if (!mBitmapContext || mShapeList.empty()) return;
  const size_t count = withLast ? mShapeList.size() : mShapeList.size() - 1;
  // Drawn in list order, so later shapes cover earlier ones as the hit test expects.
  for (size_t i = 0; i < count; ++i) KPShapePainter::applyShapeDataOnContext(*mShapeList[i], *mBitmapContext);
  shapeTarget_->rawData();
}

void KPShapeView::requestRender() const {
  if (const auto geometry = KPDataUIInterface::getDataUIInterface()) geometry->setNeedsRender(true);
}

void KPShapeView::draw(plat::graphics::GraphicsContext& context) {
  if (!shapePainter_) return;
  const bool viewOnly = oZAppData::getAppData()->viewOnlyLayer();
  oZBlendInfo placement = viewOnly ? oZBlendInfoMakeDefault() : KPShapePainter::getCurrentBlendInfo();
  // The placement changes with this mode, so the painter is loaded again from the list's last
  // record; values worked out for the old placement would put the shape in the wrong spot.
  if (viewOnly != lastViewOnlyLayer) {
    lastViewOnlyLayer = viewOnly;
    if (!mShapeList.empty() && shapePainter_->shapeCreated())
      shapePainter_->updateShapeData(*mShapeList.back());
  }
  // A placement with unequal scales gives the larger one to the stroke width.
  shapePainter_->drawOnContextBlendInfoScale(
      context, placement, static_cast<float>(std::max(placement.scale.width, placement.scale.height)));
}
