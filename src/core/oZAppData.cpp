/*
 * Builds, wires up and tears down the one editor state of the process, and drives what hangs off
 * it: display-link ticks, touch notifications and device turns. The first getAppData() records the
 * object and then runs init(), which settles the edition, loads the saved flags, builds the
 * catalogues, fills the shared slots and installs the compositor services. Ticks and touch events
 * copy their registry under a lock, call the live objects without it, then lock again to drop dead
 * entries. Orientation dispatch instead holds its lock throughout. shutDownSharedInstance() waits
 * for background work, drops the instance and then drains the GPU.
 */
#include "core/oZAppData.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "adjust/oZCurvePresetDB.h"
#include "core/KPAppInfo.h"
#include "core/KPSystemInfo.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPActionHistory.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPUndoRedoManager.h"
#include "effects/stylise/KPActiveFilterRecord.h"
#include "extraction/KPModelProvider.h"
#include "features/KPSelectionSettings.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPEditorCompositorEnvironment.h"
#include "gpu/KPEditorProjectorEnvironment.h"
#include "gpu/KPLayerAdjust.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPMaskSettings.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

struct SharedInstance {
  // Recursive because init() runs with the lock held and the objects it creates may call
  // getAppData() again on the same thread; a plain mutex would deadlock there.
  std::recursive_mutex mutex;
  std::shared_ptr<oZAppData> instance;
};

SharedInstance& sharedInstance() {
  // A function-local static is built on first use, once even with several threads, so callers do
  // not depend on the initialisation order of globals.
  static SharedInstance shared;
  return shared;
}

constexpr int64_t kOrientationPortrait = 1;
constexpr int64_t kOrientationLandscapeLeft = 3;
constexpr int64_t kOrientationLandscapeRight = 4;
constexpr int kMaskTargetSide = 16;
constexpr int kAllChannels = 15;

// The device's total memory in bytes; none when the system does not tell,
// and the layer limit then follows the device model.
std::optional<uint64_t> totalMemoryBytes() {
  uint64_t total = 0;
  uint64_t used = 0;
  if (!KPSystemInfo::memoryTotalUsed(total, used)) return std::nullopt;
  return total;
}

// Decimal gigabytes, not units of 1024: 3,221,225,472 bytes give about 3.22. An unknown total
// gives 0, which here only reaches the analytics text, because layerLimitForMemory() answers
// before converting in that case.
float gigabytes(std::optional<uint64_t> bytes) {
  return bytes ? static_cast<float>(*bytes) / 1000.0f / 1000.0f / 1000.0f : 0.0f;
}

std::shared_ptr<plat::ui::View> topMostView() {
  const auto controller = oZUtility::topMostController();
  return controller ? controller->view() : nullptr;
}

}  // namespace

// ---- Creation ----

std::shared_ptr<oZAppData> oZAppData::getAppData() {
  auto& shared = sharedInstance();
  std::lock_guard lock(shared.mutex);
  if (!shared.instance) {
    // Recorded before init() so that objects init() creates reach this one.
    shared.instance = std::make_shared<oZAppData>(ConstructionKey{});
    shared.instance->init();
  }
  return shared.instance;
}

void oZAppData::releaseSharedInstance() {
  // Declared outside the locked block so that the last reference goes after the mutex is free: the
  // destructor touches the display link and the view tree, which should not happen under this
  // lock.
  std::shared_ptr<oZAppData> released;
  {
    auto& shared = sharedInstance();
    std::lock_guard lock(shared.mutex);
    released = std::move(shared.instance);
  }
}

void oZAppData::shutDownSharedInstance() {
  // Goes through existingSharedInstance(), since getAppData() would build a whole new state just
  // to shut it down. The background work is finished while the instance still exists, because its
  // queue and mask history belong to it.
  if (const auto instance = existingSharedInstance()) instance->finishWorkInFlight();
  releaseSharedInstance();
  KPFilterProjectorEnvironment::setCurrent(nullptr);
  KPCompositorEnvironment::setCurrent(nullptr);
  // The GPU runs in commit order: one empty command buffer completes after
  // everything committed before it.
  if (const auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer()) {
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  }
}

// Answers null when there is no instance and never makes one.
std::shared_ptr<oZAppData> oZAppData::existingSharedInstance() {
  auto& shared = sharedInstance();
  std::lock_guard lock(shared.mutex);
  return shared.instance;
}

void oZAppData::finishWorkInFlight() const {
  // A background step may hand a start mask to its writer, so the queue
  // drains first.
  backgroundQueue_.sync([] {});
  if (const auto history = maskHistory()) history->waitForWrites();
}

oZAppData::oZAppData(ConstructionKey) : backgroundQueue_("METAL_BACKGROUND") {}

// Both members are made in init(), not in the constructor, hence the null checks.
oZAppData::~oZAppData() {
  if (mDLTimer) mDLTimer->invalidate();
  if (rotatedAppView_) rotatedAppView_->removeFromSuperview();
}

// Exact comparison of the whole identifier. One that matches none of the three leaves both flags
// false, which is the main edition.
oZAppData::Edition oZAppData::editionForIdentifier(std::string_view identifier) {
  return {identifier == kKovaEditionIdentifier,
          identifier == kClassicEditionIdentifier || identifier == kFirstEditionIdentifier};
}

// Runs after construction rather than inside it, because weak_from_this() and shared_from_this()
// need a shared_ptr that already owns the object. The order matters: the edition flags feed the
// catalogue conditions, and the mask settings asked at the end are made in initMisc().
void oZAppData::init() {
  const Edition edition = editionForIdentifier(plat::Bundle::bundleIdentifier());
  isKovaVersion_ = edition.kova;
  isClassicVersion_ = edition.classic;
  mLayerStack.set(std::make_shared<KPLayerStack>());
  deserializeAppData();
  initFeaturs();
  initMisc();
  installCompositorServices();
  if (const auto settings = maskSettings(); settings && settings->peopleMaskUseDIS())
    KPModelProvider::loadDISModel();
}

void oZAppData::installCompositorServices() {
  // Passes read the selection, its overlay switch and the canvas margins
  // through their environment, the compositor reads the mask, the view
  // switches, the current filter and the zoom through its own: from now on
  // both are this editor state.
  KPFilterProjectorEnvironment::setCurrent(std::make_shared<KPEditorProjectorEnvironment>(weak_from_this()));
  // Both environments get a weak pointer: they are installed globally, and a strong one would keep
  // the editor state alive after releaseSharedInstance().
  KPCompositorEnvironment::setCurrent(std::make_shared<KPEditorCompositorEnvironment>(weak_from_this()));
  // Every user of a layer's adjustment shares the layer's one live object.
  KPLayerAdjust::setMaker([](const KPLayer& layer) { return layer.getAdjustment(); });
  oZCurveDB::setCurveDB(std::make_shared<oZCurvePresetDB>());
  // Every layer's saved colour filter is read and written through one record type.
  KPActiveFilterRecord::install();
  // With a longer side the picture is fitted into it; without one the canvas is flattened at its
  // own size. A null stack gives a null picture.
  setStackFlattener([](const std::shared_ptr<KPLayerStack>& stack,
                       std::optional<int> longerSide) -> std::shared_ptr<KPMetalImage> {
    if (!stack) return nullptr;
    if (longerSide) return stack->getFlattenImageOfSizeIsBlackBackground(*longerSide, false);
    return stack->getFlattenImage();
  });
}

void oZAppData::initMisc() {
  chooseLayerLimit();
  currentMaskToolIndex_ = kMaskToolBrush;
  // The store's colour resets read the scheme colour, so the preferences are
  // loaded by now.
  featureSettings_.set(std::make_shared<oZFeatureSettingsStore>());
  selectionSettings_.set(std::make_shared<KPSelectionSettings>());
  setMaskSettings(std::make_shared<KPMaskSettings>());
  makeHistories();
  currentOrientation_ = kOrientationPortrait;
  mLastOrientation = kOrientationPortrait;
  if (oZCommon::isInterfaceiPhone()) observeDeviceOrientation();
  makeRotatedAppView();
  makeMaskTarget();
  selectionMaxResolution_ = 0;
  makeCheckMarkImage();
  createDisplyaLink();
  // Records whichever thread runs init(), that is, the one that made the first getAppData() call.
  renderThread_ = std::this_thread::get_id();
  loadAppInfo();
}

void oZAppData::makeHistories() {
  auto ring = std::make_shared<KPUndoRedoManager>(kFeatureUndoRingName, kFeatureUndoLevels);
  ring->removeAllUndoRedo();
  setFeatureUndoRedoManager(std::move(ring));
  setMaskHistory(std::make_shared<oZMaskHistory>());
  // The history gets a weak pointer back because this object owns the history; two strong pointers
  // would keep each other alive.
  setHistory(std::make_shared<KPActionHistory>(weak_from_this()));
}

void oZAppData::loadAppInfo() const {
  KPAppInfo::Environment environment = KPAppInfo::defaultEnvironment();
  // Captures a copy of the flag, not this object, so the shared environment can call the closure
  // even after the instance is dropped.
  environment.isKovaVersion = [kova = isKovaVersion_] { return kova; };
  KPAppInfo::configureShared(std::move(environment));
  KPAppInfo::info();
}

// The newest model class is tested first, since each "or above" test also accepts everything
// newer: asking for the 6s first would give an iPhone 7 a limit of 12 instead of 24.
int64_t oZAppData::layerLimitForModel() {
  if (oZCommon::isInterfaceiPhone()) {
    if (oZCommon::isiPhone7OrAbove()) return 24;
    return oZCommon::isiPhone6sOrAbove() ? 12 : 8;
  }
  return oZCommon::isiPadProOrAbove() ? 24 : 10;
}

// Memory, when known, overrides the model entirely. For example 2,000,000,000 bytes are 2.0, at
// least 1.5 but below 2.5, so the limit is 12 whatever the model limit says.
int64_t oZAppData::layerLimitForMemory(std::optional<uint64_t> totalBytes, int64_t modelLimit) {
  if (!totalBytes) return modelLimit;
  const float gb = gigabytes(totalBytes);
  if (gb >= 2.5f) return 24;
  return gb >= 1.5f ? 12 : 8;
}

void oZAppData::chooseLayerLimit() {
  const auto total = totalMemoryBytes();
  int64_t limit = layerLimitForMemory(total, layerLimitForModel());
  // The model can overrule the memory reading upwards: a phone known to have 3 GB that reports 2.4
  // would get 12 from the memory rule, and is raised to 24 with the disagreement logged.
  if (oZCommon::isiPhoneHas3GBOrMore() && limit <= 23) {
    limit = 24;
    plat::Analytics::logEvent(fmt::format("memory_mismatch{}", limit),
                              plat::Value::dictionary({
                                  {"modelName", oZCommon::currentModelName()},
                                  {"memory", fmt::format("Total memory = {:f}", gigabytes(total))},
                              }));
  }
  maxNumLayerSupported_ = limit;
}

void oZAppData::observeDeviceOrientation() {
  orientationObservation_ = plat::NotificationCenter::defaultCenter().addObserver(
      kDeviceOrientationDidChangeNotification, nullptr, [this](const plat::Notification& notification) {
        // A notification without an "orientation" entry is ignored.
        if (const auto* orientation = notification.userInfo.find("orientation")) {
          deviceOrientationDidChange(orientation->asInt());
        }
      });
}

void oZAppData::makeRotatedAppView() {
  const auto host = topMostView();
  // With no screen yet, the overlay starts with an empty frame and no parent; rotatedAppView()
  // attaches and sizes it later.
  rotatedAppView_ = plat::ui::View::make<plat::ui::View>(host ? host->bounds() : plat::Rect{});
  rotatedAppView_->setBackgroundColor(plat::graphics::Color{1, 0, 0, 0});
  rotatedAppView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                       plat::ui::AutoresizingFlexibleHeight);
  // The overlay spans the whole screen, so it must not take touches meant for the views below it.
  rotatedAppView_->setUserInteractionEnabled(false);
  if (host) host->addSubview(rotatedAppView_);
}

void oZAppData::makeMaskTarget() {
  // A target that is already set is kept, so its contents are not overwritten with white.
  if (maskTarget()) return;
  auto target = KPMetalImage::createWithSize({kMaskTargetSide, kMaskTargetSide});
  target->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
  setMaskTarget(std::move(target));
}

void oZAppData::makeCheckMarkImage() {
  const auto check = oZUtility::imageNamed("check");
  // A missing picture is not fatal: the slot stays empty and checkMarkImage() answers null.
  if (!check) {
    plat::logWarning("No resource image \"check\" for the check mark");
    return;
  }
  const auto primary = oZSettings::getSettings().getSchemeColorPrimary();
  auto tinted = oZUtility::tintImageWithColorRedGreenBlue(*check, static_cast<float>(primary.red),
                                                          static_cast<float>(primary.green),
                                                          static_cast<float>(primary.blue));
  checkMarkImage_.set(std::move(tinted));
}

void oZAppData::createDisplyaLink() {
  // The link holds its target weakly, so a running display link does not keep the instance alive;
  // the destructor then stops it.
  mDLTimer = plat::DisplayLink::createWithWeakTarget(shared_from_this(), &oZAppData::renderLoop);
  mDLTimer->setPreferredFramesPerSecond(60);
  mDLTimer->addToMainRunLoop();
}

// ---- Registries ----

void oZAppData::registerRenderObject(const std::shared_ptr<KPRenderLoop>& object) {
  if (!object) return;
  std::unique_lock lock(mRWLock);
  mRenderLoopObjects.add(object);
}

void oZAppData::unregisterRenderObject(const KPRenderLoop* object) {
  if (!object) return;
  std::unique_lock lock(mRWLock);
  mRenderLoopObjects.remove(object);
}

void oZAppData::registerTouchEventObserver(const std::shared_ptr<KPTouchEventObserver>& observer) {
  if (!observer) return;
  std::unique_lock lock(mEventRWLock);
  mTouchEventObserverObjects.add(observer);
}

void oZAppData::unregisterTouchEventObserver(const KPTouchEventObserver* observer) {
  if (!observer) return;
  std::unique_lock lock(mEventRWLock);
  mTouchEventObserverObjects.remove(observer);
}

void oZAppData::registerAutorotateObject(const std::shared_ptr<oZAutorotateHandler>& handler) {
  if (!handler) return;
  // Only tries the lock, because deviceOrientationDidChange() holds it while calling the handlers:
  // waiting here from inside such a call would deadlock. A call that finds the lock taken is
  // dropped, not queued.
  std::unique_lock lock(mRotateObjectLock, std::try_to_lock);
  if (lock.owns_lock()) mAutorotateObjects.add(handler);
}

void oZAppData::unregisterAutorotateObject(const oZAutorotateHandler* handler) {
  if (!handler) return;
  std::unique_lock lock(mRotateObjectLock, std::try_to_lock);
  if (lock.owns_lock()) mAutorotateObjects.remove(handler);
}

size_t oZAppData::numberOfRenderObjects() const {
  std::shared_lock lock(mRWLock);
  return mRenderLoopObjects.wrappers().size();
}

size_t oZAppData::numberOfTouchEventObservers() const {
  std::shared_lock lock(mEventRWLock);
  return mTouchEventObserverObjects.wrappers().size();
}

void oZAppData::renderLoop() {
  if (pauseMetalRenderLoop_) return;
  // The clients run on a copy of the set, so that one that registers or
  // removes clients from its tick cannot deadlock on the lock; those that
  // composite the canvas run last.
  oZWeakRegistry<KPRenderLoopObject>::Wrappers wrappers;
  {
    std::shared_lock lock(mRWLock);
    wrappers = mRenderLoopObjects.wrappers();
  }
  // The partition is stable, so clients keep their registration order within each group: A,
  // canvas, B becomes A, B, canvas. The canvas is thus composited after the other clients have
  // done their work for this tick. Wrappers whose object is gone are sorted with the first group,
  // so the null object is never asked.
  std::stable_partition(wrappers.begin(), wrappers.end(), [](const auto& wrapper) {
    const auto object = wrapper->actualObject();
    return !object || !object->compositesCanvas();
  });
  const auto dead = oZWeakRegistry<KPRenderLoopObject>::visitLive(
      wrappers, [](KPRenderLoop& object) { object.runRenderLoop(); });
  if (dead.empty()) return;
  // The exclusive lock is taken only when something died, so an ordinary tick needs just the
  // shared one. Exactly the wrappers found dead are removed from the live set; writing the copy
  // back would lose registrations made during the tick.
  std::unique_lock lock(mRWLock);
  mRenderLoopObjects.removeWrappers(dead);
}

void oZAppData::notifyTouchEventObservers(const plat::ui::Event& event) {
  oZWeakRegistry<KPTouchEventObserverObject>::Wrappers snapshot;
  {
    std::shared_lock lock(mEventRWLock);
    // A copy, for the same reason as in renderLoop(): an observer may register or remove observers
    // from inside its call.
    snapshot = mTouchEventObserverObjects.wrappers();
  }
  const auto dead = oZWeakRegistry<KPTouchEventObserverObject>::visitLive(
      snapshot, [&event](KPTouchEventObserver& observer) { observer.eventOccured(event); });
  if (dead.empty()) return;
  std::unique_lock lock(mEventRWLock);
  mTouchEventObserverObjects.removeWrappers(dead);
}

// ---- Orientation ----

void oZAppData::deviceOrientationDidChange(int64_t orientation) {
  // Held until the dispatch is over, which is what makes registration calls from the handlers do
  // nothing.
  std::lock_guard lock(mRotateObjectLock);
  const bool accepted = orientation == kOrientationPortrait || orientation == kOrientationLandscapeLeft ||
                        orientation == kOrientationLandscapeRight;
  // Compares with the last orientation that was dispatched, not the last one reported, so a turn
  // that was not passed on does not count as a repeat.
  if (!accepted || orientation == mLastOrientation) return;
  currentOrientation_ = orientation;
  if (oZSettings::getSettings().enableAutorotateForiPhone() && oZCommon::isInterfaceiPhone()) {
    dispatchOrientation(orientation);
  }
}

void oZAppData::dispatchOrientation(int64_t orientation) {
  using Registry = oZWeakRegistry<oZAutorotateWrapperObject>;
  // Two full passes: every handler that wants a prelude gets it before the first one changes
  // orientation. The dead wrappers found here are left for the second pass, which collects and
  // removes them.
  Registry::visitLive(mAutorotateObjects.wrappers(), [orientation](oZAutorotateHandler& handler) {
    if (handler.handlesPreludeChangeOrientation()) handler.preludeChangeOrientationTo(orientation);
  });
  const auto dead = Registry::visitLive(
      mAutorotateObjects.wrappers(),
      [orientation](oZAutorotateHandler& handler) { handler.changeOrientationTo(orientation); });
  mAutorotateObjects.removeWrappers(dead);
  mLastOrientation = orientation;
  turnRotatedAppView(orientation);
}

void oZAppData::turnRotatedAppView(int64_t orientation) {
  const auto view = rotatedAppView_;
  const auto window = plat::ui::Application::shared().keyWindow();
  const auto root = window ? window->rootViewController() : nullptr;
  if (!view || !root) return;
  const plat::Rect bounds = root->view()->bounds();
  // The transform is reset first, because a frame set on a view that is still turned would be read
  // through the old rotation.
  view->setTransform(plat::AffineTransform::identity());
  view->setFrame(bounds);
  if (orientation != kOrientationPortrait) {
    // Single precision, as the overlay has always been turned.
    const double quarterTurn = static_cast<double>(std::numbers::pi_v<float> / 2);
    // Width and height are swapped before the turn so that the turned view covers the screen
    // again: bounds of 390 × 844 give a frame of 844 × 390, which a quarter turn makes 390 × 844.
    // Landscape right turns by the negative angle, landscape left by the positive one.
    view->setFrame({bounds.y(), bounds.x(), bounds.height(), bounds.width()});
    view->setTransform(plat::AffineTransform::rotation(
        orientation == kOrientationLandscapeRight ? -quarterTurn : quarterTurn));
  }
  // Set last, since the swapped frame has a different centre from the screen.
  view->setCenter(root->view()->center());
}

std::shared_ptr<plat::ui::View> oZAppData::rotatedAppView() {
  const auto host = topMostView();
  // Moves the overlay only when the top-most screen has changed. Without any screen it is returned
  // where it is.
  if (host && rotatedAppView_->superview() != host) {
    rotatedAppView_->removeFromSuperview();
    host->addSubview(rotatedAppView_);
    // Made before its first host had a size, it would stay empty and clip
    // every message to nothing; a turned overlay is fitted by the turn.
    if (rotatedAppView_->transform().isIdentity()) rotatedAppView_->setFrame(host->bounds());
  }
  return rotatedAppView_;
}

// ---- Catalogues ----

oZFeatureCatalogue::Conditions oZAppData::catalogueConditions() const {
  // Evaluated anew for each list, because the interface setting can change during the run while
  // the edition cannot.
  return {oZCommon::isFastBlurSupported(), isUIKova(), isKovaVersion_};
}

void oZAppData::initFeaturs() {
  initAdjustFeatures();
  initToolsFeatures();
  initDistortFeatures();
  initDrawFeatures();
  initEffectFeatures();
  initClassicFeatures();
}

void oZAppData::initAdjustFeatures() {
  adjustFeatures_.set(oZFeatureCatalogue::adjustFeatures(catalogueConditions()));
}

void oZAppData::initToolsFeatures() {
  toolFeatures_.set(oZFeatureCatalogue::toolFeatures(catalogueConditions()));
}

void oZAppData::initDistortFeatures() {
  distortFeatures_.set(oZFeatureCatalogue::distortFeatures(catalogueConditions()));
}

void oZAppData::initDrawFeatures() {
  drawFeatures_.set(oZFeatureCatalogue::drawFeatures(catalogueConditions()));
}

void oZAppData::initEffectFeatures() {
  effectFeatures_.set(oZFeatureCatalogue::effectFeatures(catalogueConditions()));
}

void oZAppData::userInterfaceSwitched() {
  // Only the tools list is rebuilt; the other catalogues keep the conditions they were built with.
  // Screens holding the old list keep it, as the slot is given a new one.
  initToolsFeatures();
}

bool oZAppData::isUIKova() const {
  return oZSettings::getSettings().useKovaUI();
}

// ---- Negative mask ----

bool oZAppData::isNegativeMask() const {
  std::lock_guard lock(mMaskSignLock);
  // The same inversion is applied on reading and writing, so a value set reads back unchanged
  // under the same tool. In the classic edition, setting true with the Magic Wand stores false and
  // reads true; after switching to the brush the same bit reads false.
  const bool inverted = isClassicVersion_ && currentMaskToolIndex_ == kMaskToolMagicWand;
  return inverted ? !storedNegativeMask_ : storedNegativeMask_;
}

void oZAppData::setIsNegativeMask(bool value) {
  std::lock_guard lock(mMaskSignLock);
  const bool inverted = isClassicVersion_ && currentMaskToolIndex_ == kMaskToolMagicWand;
  storedNegativeMask_ = inverted ? !value : value;
}

// ---- Document and launch state ----

std::shared_ptr<KPLayer> oZAppData::getCurrentLayer() const {
  // The local pointer keeps the stack alive during the call, even if another thread replaces it in
  // the slot meanwhile.
  const auto stack = getLayerStack();
  return stack ? stack->getCurrentLayer() : nullptr;
}

std::shared_ptr<KPLayer> oZAppData::getBaseLayer() const {
  const auto stack = getLayerStack();
  // Index 0 is the bottom of the stack.
  return stack ? stack->layerAtIndex(0) : nullptr;
}

std::string oZAppData::videoEditorImageTag() const {
  // Returns a copy made under the lock; a reference could be read while another thread assigns the
  // string.
  std::lock_guard lock(stringsMutex_);
  return videoEditorImageTag_;
}

void oZAppData::setVideoEditorImageTag(std::string tag) {
  std::lock_guard lock(stringsMutex_);
  videoEditorImageTag_ = std::move(tag);
}

std::string oZAppData::startMaskFileName() const {
  std::lock_guard lock(stringsMutex_);
  return startMaskFileName_;
}

void oZAppData::setStartMaskFileName(std::string name) {
  // Shares one mutex with the video editor tag; both are held only for a copy or a move.
  std::lock_guard lock(stringsMutex_);
  startMaskFileName_ = std::move(name);
}
