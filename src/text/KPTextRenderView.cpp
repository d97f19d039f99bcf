// The text tool view: its list, text image, selection, buttons, panel and
// text-entry hand-off, undo records and drawing. Touches and gestures are in
// KPTextRenderViewGestures.cpp.

#include "text/KPTextRenderView.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "features/KPToolViewDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/GraphicsContext.h"
#include "text/KPTextAction.h"
#include "text/KPTextData.h"
#include "text/oZTextPickerViewController.h"
#include "uikit/oZInfoView.h"

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

}  // namespace

KPTextRenderView::KPTextRenderView(plat::Rect frame) : KPToolView(frame) {
  setBackgroundColor(plat::graphics::Color::clear());
  setMultipleTouchEnabled(true);
}

KPTextRenderView::~KPTextRenderView() {
  cancelAcceptTimer();
  KPTextData::cleaunp();
  removeGestureRecognizers();
}

void KPTextRenderView::didMake() {
  KPToolView::didMake();
  const auto data = oZAppData::getAppData();
  const auto layer = data->getCurrentLayer();
  mCurrentTextData = std::make_shared<KPTextData>();
  if (!layer || !layer->image()) {
    plat::reportInvariant("KPTextRenderView", "the text tool opened without a current layer image");
    return;
  }
  // The texts are about to be drawn as editable copies; left in the layer's image as well, they
  // would show twice.
  if (layer->hasText()) {
    // The layer's image shows its texts; the stored pixels do not.
    if (layer->reloadStoredColourKeepingAlpha()) {
      if (data->bakeSavedFilter(*layer)) layer->drawCompletedOnLayer();
    } else {
      plat::logError("Layer {} has no stored image; its texts are edited over its image as it is",
                     layer->layerID());
    }
  }
  lastViewOnlyLayer = data->viewOnlyLayer();
  layer->drawCompletedOnLayer();
  makeTextImage();
  mCurrentTextData->syncAttributesFromAppData(*store());
  // The history is cleared before the list is filled, because selecting or adding a text below
  // files a record that a later clear would lose.
  mUndoQueue.clear();
  mRedoQueue.clear();
  mShapeList.clear();
  const auto items = layer->textData();
  if (items && items->isArray() && items->size() > 0) {
    shapeCreated = shapeFloating = false;
    // Entries for which fromData gives null are dropped, so the list can be shorter than the
    // layer's array.
    for (const auto& item : *items->getArray())
      if (auto text = KPTextData::fromData(item)) mShapeList.push_back(std::move(text));
  }
  // A list left empty because no entry could be loaded is treated like a layer without texts: the
  // tool starts with one fresh text.
  if (!mShapeList.empty()) {
    activateShapeAtIndex(int64_t(mShapeList.size()) - 1);
  } else {
    shapeCreated = shapeFloating = true;
    shapeAdded(*mCurrentTextData);
  }
  mZoomEnabled = false;
  mCurrentSnaps = {};
  mSnappedX = mSnappedY = false;
  setupGestureRecognizers();
}

void KPTextRenderView::layoutSubviews() {
  KPToolView::layoutSubviews();
  // Applies the flag again because enableZoom can reach the parent only once the view has one.
  enableZoom(mZoomEnabled);
}

std::vector<plat::Value> KPTextRenderView::getEditedText() const {
  std::vector<plat::Value> items;
  items.reserve(mShapeList.size());
  // Reads the list, not mCurrentTextData: a panel change shows up here only after it has been
  // copied into the last item, as fileChangeRecord does.
  for (const auto& item : mShapeList) items.push_back(item->getData());
  return items;
}

// Zooming and editing exclude each other: while zoom is on, this view takes no touches. Outside
// the Kova version the parent's interaction is switched along with it.
void KPTextRenderView::enableZoom(bool on) {
  mZoomEnabled = on;
  setUserInteractionEnabled(!on);
  if (!oZAppData::getAppData()->isKovaVersion())
    if (const auto parent = superview()) parent->setUserInteractionEnabled(!on);
  setNeedsDisplay();
}

void KPTextRenderView::requestRender() const {
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

bool KPTextRenderView::snapToEdges() const {
  return store()->textToolEnableSnap();
}

oZBlendInfo KPTextRenderView::getCurrentBlendInfo() {
  const auto data = oZAppData::getAppData();
  const auto layer = data->getCurrentLayer();
  if (!layer || data->viewOnlyLayer()) return oZBlendInfoMakeDefault();
  return layer->blendInfo();
}

std::shared_ptr<KPTextData> KPTextRenderView::listFormOf(const KPTextData& viewItem) const {
  auto item = viewItem.duplicate();
  // With a placement angle of 30, a view angle of 40 is listed as 10, and viewFormOf turns that 10
  // back into 40. Both work on a duplicate, so the argument keeps its form.
  item->setAngle(viewItem.angle() - getCurrentBlendInfo().angle);
  return item;
}

std::shared_ptr<KPTextData> KPTextRenderView::viewFormOf(const KPTextData& listItem) const {
  auto item = listItem.duplicate();
  item->setAngle(listItem.angle() + getCurrentBlendInfo().angle);
  return item;
}

// ---- the text image

void KPTextRenderView::makeTextImage() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  // The old context draws into the old image's memory, so it goes before that image is replaced.
  mBitmapContext.reset();
  mTextImage = KPMetalImage::createWithShareableMemoryWithSize(layer->image()->size());
  // Handed to the store even if its memory turns out to be unreachable; the render filter binds
  // its own dummy when the image has no texture.
  store()->setTextToolTextImage(mTextImage);
  uint8_t* bytes = mTextImage->texture() ? mTextImage->rawData() : nullptr;
  if (!bytes) {
    plat::logError("No text image of {}x{}; the texts not selected stay unseen while the tool is open",
                   layer->image()->size().width, layer->image()->size().height);
    return;
  }
  const auto& texture = *mTextImage->texture();
  const int width = int(texture.width());
  const int height = int(texture.height());
  // Premultiplied, as the accept draws the texts into the layer.
  mBitmapContext = plat::graphics::BitmapContext::createWithData(
      {bytes, texture.cpuBytesPerRow() * texture.height()}, width, height, int(texture.cpuBytesPerRow()),
      {plat::graphics::BitmapKind::PremultipliedLast, plat::graphics::Origin::BottomLeft, 1.0});
  if (!mBitmapContext) return;
  // Flips the bottom-left origin to a top-left one: y becomes height - y, so in an image 100 high,
  // y = 10 lands at 90 from the bottom. The scale has to come before the translation for this
  // result.
  mBitmapContext->scaleBy(1, -1);
  mBitmapContext->translateBy(0, -height);
  drawListIntoTextImage(0);
}

void KPTextRenderView::drawListIntoTextImage(size_t count) {
  if (!mTextImage || !mBitmapContext) return;
  // The clear must have finished before the context draws into the same memory, or it could wipe
  // texts already drawn.
  mTextImage->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 0, 0xF, true);
  mTextImage->rawData();
  for (size_t i = 0; i < std::min(count, mShapeList.size()); ++i)
    KPTextData::applyTextOnContextOnBuffer(*mShapeList[i], *mBitmapContext, true);
  requestRender();
}

void KPTextRenderView::rebuildTextImage() {
  // Leaves out the last text, which this view draws live; with three texts, items 0 and 1 go into
  // the image.
  drawListIntoTextImage(mShapeList.empty() ? 0 : mShapeList.size() - 1);
}

void KPTextRenderView::drawItemIntoTextImage(const KPTextData& item) {
  if (!mTextImage || !mBitmapContext) return;
  mTextImage->rawData();
  KPTextData::applyTextOnContextOnBuffer(item, *mBitmapContext, true);
  requestRender();
}

// ---- selection

void KPTextRenderView::activateShapeAtIndex(int64_t index) {
  if (index < 0 || size_t(index) >= mShapeList.size()) {
    plat::reportInvariant("KPTextRenderView::activateShapeAtIndex", "index {} of {} texts", index,
                          mShapeList.size());
    return;
  }
  auto item = mShapeList[size_t(index)];
  // Selecting also raises the text to the top of the drawing order: index 0 of [A, B, C] gives [B,
  // C, A]. The record keeps the old index, 0, so that undo can put A back.
  mShapeList.erase(mShapeList.begin() + index);
  mShapeList.push_back(item);
  activate(*item);
  rebuildTextImage();
  fileRecord(KPTextAction::kSelect, index, *item);
  enableZoom(false);
}

void KPTextRenderView::activate(const KPTextData& item) {
  // Files no record, so undo and redo can select through here without adding history. The store
  // gets the item's attributes before the host is asked to sync its panel, which would otherwise
  // show the previous text's values.
  item.syncAppData(*store());
  mCurrentTextData = viewFormOf(item);
  shapeCreated = shapeFloating = selectedShape = true;
  setNeedsDisplay();
  if (const auto host = delegate()) host->toolSettingsNeedsSync();
}

void KPTextRenderView::shapeAdded(const KPTextData& item) {
  // The list gets its own copy, so live edits of mCurrentTextData do not reach it until they are
  // copied in.
  const auto listed = listFormOf(item);
  mShapeList.push_back(listed);
  fileRecord(KPTextAction::kAdd, int64_t(mShapeList.size()) - 1, *listed);
}

void KPTextRenderView::invokeShapeAccepted() {
  cancelAcceptTimer();
  if (!shapeCreated || mShapeList.empty()) return;
  // A separate copy is needed because shapeAccepted replaces mCurrentTextData while it is still
  // using its argument's text.
  const auto listed = listFormOf(*mCurrentTextData);
  shapeAccepted(*listed);
  shapeFloating = shapeCreated = selectedShape = false;
  oZInfoView::showMessage(L("Move/Scale image"));
}

void KPTextRenderView::shapeAccepted(const KPTextData& item) {
  enableZoom(true);
  // Expects the item in list form and a list that is not empty. The accepted text is the last one,
  // so drawing it over the image gives the right stacking without a rebuild.
  drawItemIntoTextImage(item);
  mShapeList.back()->copyFrom(item);
  removeCurrentShape();
  mCurrentTextData = std::make_shared<KPTextData>();
  mCurrentTextData->syncAttributesFromAppData(*store());
  mCurrentTextData->syncAppData(*store());
}

void KPTextRenderView::removeCurrentShape() {
  // Drops only the selection; the text stays in the list.
  selectedShape = shapeCreated = shapeFloating = false;
  setNeedsDisplay();
}

void KPTextRenderView::shapeCancelled() {
  enableZoom(true);
  removeCurrentShape();
}

bool KPTextRenderView::hasPendingAcceptance() const {
  return mAcceptTimer && mAcceptTimer->isValid();
}

void KPTextRenderView::cancelAcceptTimer() {
  if (mAcceptTimer) mAcceptTimer->invalidate();
  mAcceptTimer.reset();
}

void KPTextRenderView::finalizeParams() {
  cancelAcceptTimer();
}

void KPTextRenderView::selectLastOrNone() {
  // Rebuilding first keeps the text about to be selected out of the image; with an empty list it
  // just clears the image.
  rebuildTextImage();
  if (mShapeList.empty()) {
    removeCurrentShape();
  } else {
    activate(*mShapeList.back());
  }
}

// ---- buttons

bool KPTextRenderView::customButtonPressed(int button) {
  // False means that nothing was done: an unhandled number, or a delete with no text selected.
  switch (button) {
    case 2:
      return deleteSelected();
    case 3:
      store()->setTextToolEnableSnap(!store()->textToolEnableSnap());
      return true;
    case 4:
      return addItem();
    default:
      return false;
  }
}

bool KPTextRenderView::addItem() {
  cancelAcceptTimer();
  // Draws the whole list, including the text that was selected until now, before the new one is
  // pushed. With three texts all three go into the image, and the fourth is drawn live by the
  // view.
  drawListIntoTextImage(mShapeList.size());
  mCurrentTextData = std::make_shared<KPTextData>();
  mCurrentTextData->syncAttributesFromAppData(*store());
  mCurrentTextData->syncAppData(*store());
  selectedShape = false;
  shapeCreated = shapeFloating = true;
  enableZoom(false);
  shapeAdded(*mCurrentTextData);
  setNeedsDisplay();
  return true;
}

bool KPTextRenderView::deleteSelected() {
  if (!shapeCreated || mShapeList.empty()) return false;
  cancelAcceptTimer();
  const auto removed = mShapeList.back();
  mShapeList.pop_back();
  // The index is a filler: only the last text can be deleted, so undo appends it again and redo
  // pops it without reading the index.
  fileRecord(KPTextAction::kDelete, 0, *removed);
  removeCurrentShape();
  selectLastOrNone();
  return true;
}

// ---- panel and text entry

void KPTextRenderView::paramsChanging() {
  // Changes the live text only. The list keeps the state from before the drag, which paramsChanged
  // later needs as the record's previous state.
  if (!shapeCreated) return;
  const auto s = store();
  auto& item = *mCurrentTextData;
  item.setTextColor(s->textToolColor());
  item.setAlpha(s->textToolTextOpacity());
  item.setShadowColor(s->textToolShadowColor());
  item.setShadowOpacity(s->textToolShadowOpacity());
  item.setShadowOffset({s->textToolShadowOffsetX(), s->textToolShadowOffsetY()});
  item.setShadowBlurRadius(s->textToolShadowBlurAmount());
  item.setSpaceX(s->textToolSpacingX());
  item.setSpaceY(s->textToolSpacingY());
  item.setCurvature(s->textToolCurvature());
  item.setOutlineColor(s->textToolOutlineColor());
  item.setOutlineWidth(s->textToolOutlineWidth());
  setNeedsDisplay();
}

void KPTextRenderView::paramsChanged() {
  if (!shapeCreated) return;
  const auto s = store();
  auto& item = *mCurrentTextData;
  item.setTextColor(s->textToolColor());
  item.setShadowColor(s->textToolShadowColor());
  item.setFontName(s->textToolFont());
  item.setTextTextureIndex(s->textTileTextureIndex());
  item.setOutlineColor(s->textToolOutlineColor());
  item.setOutlineWidth(s->textToolOutlineWidth());
  // The item already carries what paramsChanging set, such as opacity and spacing, so a whole
  // slider drag ends up in one record.
  fileChangeRecord(KPTextAction::kStyle, item);
  setNeedsDisplay();
}

void KPTextRenderView::showTextPicker() {
  // A tap inside the text may have started the delayed acceptance, which would otherwise end the
  // selection while the text is being entered.
  cancelAcceptTimer();
  if (store()->textToolUsingCustomFont())
    oZTextPickerViewController::showWithFont(std::nullopt);
  else
    oZTextPickerViewController::show();
  oZTextPickerViewController::setDelegate(
      std::dynamic_pointer_cast<oZTextPickerViewControllerDelegate>(shared_from_this()));
}

void KPTextRenderView::textPickerTextModified() {
  // Told before the selection check, so the panel follows the store even when no text is selected.
  if (const auto host = delegate()) host->toolSettingsNeedsSync();
  if (!shapeCreated || mShapeList.empty()) return;
  const auto s = store();
  auto& item = *mCurrentTextData;
  item.setTextColor(s->textToolColor());
  item.setText(s->textToolText());
  item.setFontName(s->textToolFont());
  item.setAlignment(s->textToolTextAlignment());
  // Written to the list without a record, so the next transform or style change is compared with
  // the new wording.
  mShapeList.back()->copyFrom(*listFormOf(item));
  setNeedsDisplay();
  requestRender();
}

// ---- records

void KPTextRenderView::fileRecord(int32_t type, int64_t index, const KPTextData& item,
                                  std::shared_ptr<KPTextData> previous) {
  auto action = std::make_shared<KPTextAction>();
  action->setActionType(type);
  action->setObjectIndex(index);
  // Duplicated so that later edits of the text cannot alter the history. The previous state is
  // moved in as it is, so the caller must pass a copy of its own.
  action->setTextData(item.duplicate());
  action->setPreviousTextData(std::move(previous));
  mUndoQueue.push_back(std::move(action));
  // A new change starts a new branch: the undone records refer to list states that can no longer
  // be reached.
  mRedoQueue.clear();
}

void KPTextRenderView::fileChangeRecord(int32_t type, const KPTextData& viewItem) {
  if (mShapeList.empty()) return;
  const auto listed = listFormOf(viewItem);
  auto& last = *mShapeList.back();
  // An unchanged text files nothing, which also leaves the redo queue intact.
  if (listed->isEqual(last)) return;
  // The old state is duplicated before copyFrom overwrites it; in the reverse order, undo would
  // restore the new state.
  fileRecord(type, int64_t(mShapeList.size()) - 1, *listed, last.duplicate());
  last.copyFrom(*listed);
}

void KPTextRenderView::shapeTransformed(const KPTextData& item) {
  fileChangeRecord(KPTextAction::kTransform, item);
}

void KPTextRenderView::shapeRenderChange(const KPTextData& item) {
  fileChangeRecord(KPTextAction::kStyle, item);
}

void KPTextRenderView::replayChange(const KPTextAction& action, bool undoing) {
  // The index is the text's place when the change was filed. It still fits because records are
  // replayed strictly in order, so the list has the same arrangement again.
  const auto index = action.objectIndex();
  const auto& state = undoing ? action.previousTextData() : action.textData();
  if (index < 0 || size_t(index) >= mShapeList.size() || !state) {
    plat::reportInvariant("KPTextRenderView", "a change record names text {} of {}", index,
                          mShapeList.size());
    return;
  }
  mShapeList[size_t(index)]->copyFrom(*state);
}

void KPTextRenderView::undo() {
  if (mUndoQueue.empty()) return;
  cancelAcceptTimer();
  const auto action = mUndoQueue.back();
  mUndoQueue.pop_back();
  // Moved across directly, not through fileRecord, which would empty the redo queue.
  mRedoQueue.push_back(action);
  const auto index = action->objectIndex();
  switch (action->actionType()) {
    case KPTextAction::kAdd:
      // An added text was pushed last, and later reorderings have already been undone, so it is
      // last again.
      if (!mShapeList.empty()) mShapeList.pop_back();
      break;
    case KPTextAction::kDelete:
      mShapeList.push_back(action->textData()->duplicate());
      break;
    case KPTextAction::kTransform:
    case KPTextAction::kStyle:
      replayChange(*action, true);
      break;
    case KPTextAction::kSelect:
      // Reverses the move to the end: with index 0, [B, C, A] loses A at the back and gets it
      // again at the front, giving [A, B, C].
      if (!mShapeList.empty() && index >= 0 && size_t(index) < mShapeList.size()) {
        const auto item = mShapeList.back();
        mShapeList.pop_back();
        mShapeList.insert(mShapeList.begin() + index, item);
      }
      break;
    default:
      break;
  }
  // Whichever record was undone, the last text becomes the live one, so the image and the
  // selection are rebuilt from the list.
  selectLastOrNone();
  requestRender();
}

void KPTextRenderView::redo() {
  if (mRedoQueue.empty()) return;
  cancelAcceptTimer();
  const auto action = mRedoQueue.back();
  mRedoQueue.pop_back();
  mUndoQueue.push_back(action);
  const auto index = action->objectIndex();
  switch (action->actionType()) {
    case KPTextAction::kAdd:
      // A duplicate again, so that editing the restored text leaves the record as it was filed.
      mShapeList.push_back(action->textData()->duplicate());
      break;
    case KPTextAction::kDelete:
      if (!mShapeList.empty()) mShapeList.pop_back();
      break;
    case KPTextAction::kTransform:
    case KPTextAction::kStyle:
      replayChange(*action, false);
      break;
    case KPTextAction::kSelect:
      // The same move as in activateShapeAtIndex, without filing a new record.
      if (index >= 0 && size_t(index) < mShapeList.size()) {
        const auto item = mShapeList[size_t(index)];
        mShapeList.erase(mShapeList.begin() + index);
        mShapeList.push_back(item);
      }
      break;
    default:
      break;
  }
  selectLastOrNone();
  requestRender();
}

// ---- drawing

void KPTextRenderView::draw(plat::graphics::GraphicsContext& context) {
  if (!shapeCreated && !shapeFloating) return;
  const oZBlendInfo placement = getCurrentBlendInfo();
  const bool viewOnly = oZAppData::getAppData()->viewOnlyLayer();
  // Switching the layer-alone display changes which placement is in use, and the live angle still
  // contains the old one. It is worked out afresh from the list: a listed 10 under a placement
  // angle of 30 gives 40.
  if (viewOnly != lastViewOnlyLayer) {
    lastViewOnlyLayer = viewOnly;
    if (!mShapeList.empty() && shapeCreated)
      mCurrentTextData->setAngle(mShapeList.back()->angle() + placement.angle);
  }
  // The text image is in layer pixels and needs no placement; this view draws over the canvas, so
  // the layer's placement is passed along.
  KPTextData::applyTextOnContextBlendInfoOnBuffer(*mCurrentTextData, context, placement, false);
  drawSnapsWithZoomScale(context, 1.0f);
}
