/*
 * Runs removals on two working images and keeps them in step with an undo ring. preprocess makes
 * the images and calls removeObject, which inpaints from input to output, stores the changed
 * rectangle through commitAction and then makes both images equal again.
 * composeCommandEncoderForInput handles the undo, redo and clear flags before it binds the output
 * for drawing. The last outcome is shared by all instances behind a mutex.
 */
#include "brushes/KPObjectRemoverFilter.h"

#include <cstring>
#include <mutex>

#include "brushes/KPInpainter.h"
#include "brushes/KPObjectRemoverStep.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "document/KPUndoRedoManager.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageCropper.h"
#include "gpu/oZImageProjector.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "uikit/KPSaveFailureAlert.h"
#include "uikit/oZInfoView.h"

namespace {

constexpr int kAlphaChannel = 8;
constexpr int kAllChannels = 15;

std::mutex& resultMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out a bare reference, so callers hold resultMutex() for as long as they use it.
KPObjectRemoverFilter::Result& sharedResult() {
  static KPObjectRemoverFilter::Result result;
  return result;
}

// Turns a pixel rectangle into fractions of the image: x 50 in a width of 200 becomes 0.25. Both
// sides of the size must be nonzero.
plat::Rect fractionOf(plat::Rect rect, plat::Size size) {
  return {{rect.origin.x / size.width, rect.origin.y / size.height},
          {rect.size.width / size.width, rect.size.height / size.height}};
}

// Allows one pixel of overhang: an image 100 wide accepts a right edge at 101 but not at 101.5.
// Negative origins are not tested here, since KPObjectRemoverStep::read already refuses them.
bool fitsInside(plat::Rect rect, plat::Size size) {
  return rect.origin.x + rect.size.width <= size.width + 1 &&
         rect.origin.y + rect.size.height <= size.height + 1;
}

}  // namespace

KPObjectRemoverFilter::Result KPObjectRemoverFilter::lastResult() {
  std::lock_guard lock(resultMutex());
  return sharedResult();
}

void KPObjectRemoverFilter::resetLastResult() {
  std::lock_guard lock(resultMutex());
  sharedResult() = {};
}

void KPObjectRemoverFilter::report(int32_t sequence, int32_t code) {
  std::lock_guard lock(resultMutex());
  sharedResult() = {sequence, code};
}

KPObjectRemoverFilter::KPObjectRemoverFilter() = default;
KPObjectRemoverFilter::~KPObjectRemoverFilter() = default;

std::shared_ptr<KPUndoRedoManager> KPObjectRemoverFilter::ring() const {
  if (ring_) return ring_;
  const auto appData = oZAppData::getAppData();
  return appData ? appData->featureUndoRedoManager() : nullptr;
}

// Follows the ring rather than the pixels, so undoing every step makes the tool clean again.
bool KPObjectRemoverFilter::isDirty() const {
  const auto steps = ring();
  return steps && steps->numberOfUndo() > 0;
}

std::optional<std::string> KPObjectRemoverFilter::customRightButton2() const {
  const auto appData = oZAppData::getAppData();
  return appData && appData->isSelectionModeRemove() ? "maskingModeRemove" : "maskingModeAdd";
}

void KPObjectRemoverFilter::initUniformBuffers() {
  if (!metalContext() || !metalContext()->device()) return;
  // The 16 bytes hold the four floats that composeCommandEncoderForInput writes; the two sizes
  // must change together.
  mFSUniforms = metalContext()->device()->newBuffer(16);
  if (mFSUniforms) std::memset(mFSUniforms->contents(), 0, 16);
}

void KPObjectRemoverFilter::preprocess(const std::shared_ptr<KPMetalImage>& image) {
  // The copies are made only once, because later passes must keep the removals already in them.
  if (!mObjectRemovedInput && image) {
    mObjectRemovedInput = image->createDuplicate();
    mObjectRemovedOutput = image->createDuplicate();
  }
  removeObject();
}

void KPObjectRemoverFilter::removeObject() {
  const auto store = oZAppData::getAppData()->featureSettings();
  const int32_t sequence = store->objectRemoverSequence();
  if (sequence == lastObjectRemoverSequence_) return;
  // Stored before the work starts, so a request that fails is not run again on the next pass;
  // another try needs a different number.
  lastObjectRemoverSequence_ = sequence;
  if (!mObjectRemovedInput) return;
  if (!mInpainter) mInpainter = std::make_unique<KPInpainter>();
  // The mark travels to the inpainter in the input's alpha channel, which therefore says nothing
  // about the layer's opacity.
  if (const auto mark = store->objectRemoverMark())
    mObjectRemovedInput->copyChannelsChannelsWaitUntilCompleted(mark, kAlphaChannel, true);
  int32_t code = mInpainter->inpaintImageOnTarget(mObjectRemovedInput, mObjectRemovedOutput);
  if (code == KPInpainter::kNothingMarked) oZInfoView::showMessage(L("Nothing has been marked"));
  if (code == KPInpainter::kTooMuchMarked) oZInfoView::showMessage(L("Marked area is too big"));
  if (code == KPInpainter::kDone) {
    // The step is recorded while the input still holds the old pixels. Copying the output over
    // first would make the before and after crops identical.
    if (commitAction(mInpainter->lastInpaintRect())) {
      mObjectRemovedInput->copyImageWaitUntilCompleted(mObjectRemovedOutput, true);
    } else {
      // A removal that cannot be undone would leave the ring out of step with
      // the pixels: it is taken back.
      code = kNotRecorded;
      // The input was not overwritten, so it can restore the output.
      mObjectRemovedOutput->copyImageWaitUntilCompleted(mObjectRemovedInput, true);
      KPSaveFailureAlert::show(L("The removal could not be saved"));
    }
  }
  report(sequence, code);
}

// Sets the crop's alpha to 1 so that the mark kept in the input's alpha does not end up in the
// stored step. Relies on commitAction having created mCropper.
std::shared_ptr<oZImage> KPObjectRemoverFilter::opaqueCrop(const std::shared_ptr<KPMetalImage>& source,
                                                           plat::Rect rect) {
  const auto crop = mCropper->cropImageWithCropRect(source, rect);
  crop->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 1, kAlphaChannel, true);
  return crop->getPixelRepresentation();
}

bool KPObjectRemoverFilter::commitAction(plat::Rect rect) {
  const auto steps = ring();
  if (!steps) {
    plat::logError("KPObjectRemoverFilter: no tool undo ring for the step");
    return false;
  }
  if (!mCropper) mCropper = std::make_unique<KPMetalImageCropper>();
  if (!mProjector) mProjector = std::make_unique<oZImageProjector>(plat::gpu::ColorWriteMask::All);
  KPObjectRemoverStep step;
  step.rect = rect;
  step.before = opaqueCrop(mObjectRemovedInput, rect);
  step.after = opaqueCrop(mObjectRemovedOutput, rect);
  // The file is written before the ring advances, so a failed write adds no step to the ring.
  if (!step.before || !step.after || !step.write(steps->pathForCurrentAction())) return false;
  steps->commitAction(KPObjectRemoverStep::kActionName);
  return true;
}

// Reads the flag from the caller's params but erases it from the filter's own, so that one request
// does not fire again on the next pass. A missing or false flag is left alone.
bool KPObjectRemoverFilter::takeFlag(const plat::Value& params, const char* key) {
  const auto* value = params.find(key);
  if (!value || !value->asBool()) return false;
  if (const auto own = getParams())
    if (auto* dictionary = own->getDictionary()) dictionary->erase(key);
  return true;
}

void KPObjectRemoverFilter::projectCrop(const oZImage& crop, plat::Rect rect,
                                        const std::shared_ptr<KPMetalImage>& target) {
  // A replay can come before this filter has committed any removal, so the projector may not exist
  // yet.
  if (!mProjector) mProjector = std::make_unique<oZImageProjector>(plat::gpu::ColorWriteMask::All);
  const auto upload = KPMetalImage::createWithImage(crop);
  mProjector->projectImageOnTargetInsideRect(upload, target, fractionOf(rect, target->size()));
}

// Needs both copies to exist. The step is read and checked before any pixel changes, so a false
// return leaves both copies as they were. Undoing patches the input and copies it to the output,
// redoing goes the other way, and either ends with equal copies.
bool KPObjectRemoverFilter::replayStep(const std::filesystem::path& path, bool undoing) {
  const auto step = KPObjectRemoverStep::read(path);
  if (!step || !fitsInside(step->rect, mObjectRemovedOutput->size())) return false;
  const auto& changed = undoing ? mObjectRemovedInput : mObjectRemovedOutput;
  const auto& follower = undoing ? mObjectRemovedOutput : mObjectRemovedInput;
  projectCrop(undoing ? *step->before : *step->after, step->rect, changed);
  follower->copyImageWaitUntilCompleted(changed, true);
  return true;
}

bool KPObjectRemoverFilter::undoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>&,
                                                        const plat::Value& params) {
  if (!takeFlag(params, "objRemoverUndo")) return false;
  const auto steps = ring();
  // With nothing to undo the flag still counts as handled, hence true.
  if (!steps || !steps->undo()) return true;
  // After undo() the current path names the undone step's file, the same slot commitAction wrote
  // to before advancing the ring.
  if (!replayStep(steps->pathForCurrentAction(), true)) {
    // Nothing is lost: the copies stay, and the step stays undoable.
    steps->redo();
    oZInfoView::showMessage(L("The removal could not be undone"));
  }
  return true;
}

bool KPObjectRemoverFilter::redoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>&,
                                                        const plat::Value& params) {
  if (!takeFlag(params, "objRemoverRedo")) return false;
  const auto steps = ring();
  // Here the ring returns the path itself, or none when there is nothing to redo.
  const auto path = steps ? steps->redo() : std::nullopt;
  if (!path) return false;
  if (!replayStep(*path, false)) {
    // Moves the ring back, so it matches the unchanged copies and the step can be redone later.
    steps->undo();
    oZInfoView::showMessage(L("The removal could not be redone"));
  }
  return true;
}

bool KPObjectRemoverFilter::clearRedoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>&,
                                                             const plat::Value& params) {
  if (!takeFlag(params, "objRemoverClearRedo")) return false;
  if (const auto steps = ring()) steps->clearRedo();
  return true;
}

void KPObjectRemoverFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                          const KPFilterProjectorInput& input) {
  // Flags are handled before the output is bound below, so this same pass draws the replayed
  // pixels. If several are set, they run in the order undo, redo, clear.
  if (const auto params = getParamsCopy()) {
    undoIfRequiredOnInputParams(input.inputImage, *params);
    redoIfRequiredOnInputParams(input.inputImage, *params);
    clearRedoIfRequiredOnInputParams(input.inputImage, *params);
  }
  const auto store = oZAppData::getAppData()->featureSettings();
  const plat::graphics::Color colour = store->outlineColor();
  const float uniforms[4] = {static_cast<float>(colour.red), static_cast<float>(colour.green),
                             static_cast<float>(colour.blue), 0};
  if (mFSUniforms) std::memcpy(mFSUniforms->contents(), uniforms, sizeof(uniforms));
  encoder.setFragmentBuffer(mFSUniforms, 0, 1);
  if (mObjectRemovedOutput) encoder.setFragmentTexture(mObjectRemovedOutput->texture(), 1);
}
