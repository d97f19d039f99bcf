#pragma once

// The one editor state of the process, made on the first getAppData() and
// kept for the whole run. It holds the document (layer stack, histories),
// the tool state every screen shares, the feature catalogues, the edition
// and launch flags, and the engine plumbing: the 60 Hz render loop on the
// main run loop's display link, three registries of weakly held objects
// (render-loop clients, touch observers, autorotate handlers), the serial
// queue "METAL_BACKGROUND", the layer limit, and on phones the orientation
// dispatch with its transparent overlay view.
//
// Threads: the render loop, touch delivery and orientation changes run on
// the main thread. Registration and removal are safe from any thread. The
// render-loop pass and the touch notification call their objects without
// holding the registry lock, so objects may register or remove objects from
// inside their calls (the change counts from the next tick or event).
// currentFilter, selectionTarget and selectionSettings are read whole from
// any thread; the scalar flags are atomics.
//
// It is also what document actions and the history work on
// (KPActionContext): the stack, the toast, the mask history, the canvas zoom
// and the layer-content services of the filter, text, shape and adjustment
// subsystems.
//
// The feature parameter store is made once while the state initialises and
// is never replaced. Slots still empty: the mask and selection settings are
// owned here but made by their own subsystems' types, which set them once
// those exist; until then their getters answer null.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "core/oZAutorotateWrapperObject.h"
#include "core/oZFeatureCatalogue.h"
#include "core/oZNonRecursiveLock.h"
#include "core/oZSharedSlot.h"
#include "core/oZWeakRegistry.h"
#include "document/KPActionContext.h"
#include "document/oZBlendInfo.h"
#include "gpu/KPRenderLoopObject.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Forward.h"
#include "uikit/KPTouchEventObserverObject.h"

class KPActionHistory;
class KPFilterProjector;
class KPLayer;
class KPLayerStack;
class KPMaskSettings;
class KPMetalImage;
class KPSelectionSettings;
class KPUndoRedoManager;
class oZFeatureSettingsStore;
class oZImage;
class oZMaskHistory;

namespace plat {
class DisplayLink;
}  // namespace plat

class oZAppData : public std::enable_shared_from_this<oZAppData>, public KPActionContext {
 public:
  // The editions, told apart by the application identifier.
  static constexpr std::string_view kKovaEditionIdentifier = "com.vorandel.kova";
  // The build's own identifier, "com.vorandel.editor", is the main edition.
  static constexpr std::string_view kClassicEditionIdentifier = "com.vorandel.classic";
  static constexpr std::string_view kFirstEditionIdentifier = "com.vorandel.classic.first";

  // Posted with userInfo {"orientation": integer} when the device turns.
  static constexpr const char* kDeviceOrientationDidChangeNotification = "DeviceOrientationDidChange";

  static constexpr int kMaskToolMagicWand = 1;
  static constexpr int kMaskToolBrush = 2;

  // The per-tool undo ring of the tools that keep steps.
  static constexpr const char* kFeatureUndoRingName = "FEUR";
  static constexpr int32_t kFeatureUndoLevels = 15;

  // The shared instance, made on the first call. A call made on the same
  // thread while it is being made (by objects it creates) answers the
  // instance under construction; other threads wait for it to be complete.
  static std::shared_ptr<oZAppData> getAppData();
  // Drops the shared instance (its display link stops); the next
  // getAppData() makes a new one. For the end of the program and for tests.
  static void releaseSharedInstance();
  // The end of the shared instance at the end of the program: waits for the
  // work it left running off the main thread (the steps on its background
  // queue, a start-mask save), drops it and the GPU environments it
  // installed, and waits for the GPU work committed until then.
  static void shutDownSharedInstance();

  class ConstructionKey {
    friend class oZAppData;
    ConstructionKey() = default;
  };
  explicit oZAppData(ConstructionKey);
  ~oZAppData();
  oZAppData(const oZAppData&) = delete;
  oZAppData& operator=(const oZAppData&) = delete;

  // --- registries (null objects are ignored)
  void registerRenderObject(const std::shared_ptr<KPRenderLoop>& object);
  void unregisterRenderObject(const KPRenderLoop* object);
  void registerTouchEventObserver(const std::shared_ptr<KPTouchEventObserver>& observer);
  void unregisterTouchEventObserver(const KPTouchEventObserver* observer);
  // Do nothing while an orientation change is being dispatched.
  void registerAutorotateObject(const std::shared_ptr<oZAutorotateHandler>& handler);
  void unregisterAutorotateObject(const oZAutorotateHandler* handler);
  void notifyTouchEventObservers(const plat::ui::Event& event);
  // Registrations held, including those whose object is gone but that no
  // tick or event has dropped yet.
  size_t numberOfRenderObjects() const;
  size_t numberOfTouchEventObservers() const;

  // The display-link tick: calls every live render-loop client unless paused.
  void renderLoop();
  bool pauseMetalRenderLoop() const { return pauseMetalRenderLoop_; }
  void setPauseMetalRenderLoop(bool pause) { pauseMetalRenderLoop_ = pause; }

  // Orientation as the device reports it; acted on for 1, 3 and 4 only, on
  // the phone idiom with autorotation on.
  void deviceOrientationDidChange(int64_t orientation);
  int64_t currentOrientation() const { return currentOrientation_; }
  // The overlay, attached to the top-most screen's view before it is returned.
  std::shared_ptr<plat::ui::View> rotatedAppView();

  // --- catalogues
  oZFeatureCatalogue::FeatureList adjustFeatures() const { return adjustFeatures_.get(); }
  oZFeatureCatalogue::FeatureList distortFeatures() const { return distortFeatures_.get(); }
  oZFeatureCatalogue::FeatureList toolFeatures() const { return toolFeatures_.get(); }
  oZFeatureCatalogue::FeatureList drawFeatures() const { return drawFeatures_.get(); }
  oZFeatureCatalogue::FeatureList effectFeatures() const { return effectFeatures_.get(); }
  // Always null: the classic interface has no list of its own.
  oZFeatureCatalogue::FeatureList classicFeatures() const { return nullptr; }
  void initFeaturs();
  void initAdjustFeatures();
  void initToolsFeatures();
  void initDistortFeatures();
  void initDrawFeatures();
  void initEffectFeatures();
  void initClassicFeatures() {}
  // Rebuilds the tools list after the user switched interfaces.
  void userInterfaceSwitched();

  // --- edition and interface
  bool isKovaVersion() const { return isKovaVersion_; }
  bool isClassicVersion() const override { return isClassicVersion_; }
  bool isUIKova() const;

  // --- document
  std::shared_ptr<KPLayerStack> getLayerStack() const { return mLayerStack.get(); }
  void setLayerStack(std::shared_ptr<KPLayerStack> stack) { mLayerStack.set(std::move(stack)); }
  std::shared_ptr<KPLayer> getCurrentLayer() const;
  std::shared_ptr<KPLayer> getBaseLayer() const;
  std::shared_ptr<KPActionHistory> history() const { return history_.get(); }
  void setHistory(std::shared_ptr<KPActionHistory> history) { history_.set(std::move(history)); }
  std::shared_ptr<oZMaskHistory> maskHistory() const { return maskHistory_.get(); }
  void setMaskHistory(std::shared_ptr<oZMaskHistory> history) { maskHistory_.set(std::move(history)); }
  std::shared_ptr<KPUndoRedoManager> featureUndoRedoManager() const { return featureUndoRedoManager_.get(); }
  void setFeatureUndoRedoManager(std::shared_ptr<KPUndoRedoManager> manager) {
    featureUndoRedoManager_.set(std::move(manager));
  }

  // --- tool state
  std::shared_ptr<KPFilterProjector> currentFilter() const { return currentFilter_.get(); }
  void setCurrentFilter(std::shared_ptr<KPFilterProjector> filter) { currentFilter_.set(std::move(filter)); }
  // The one parameter store of the run, made at start-up.
  std::shared_ptr<oZFeatureSettingsStore> featureSettings() const { return featureSettings_.get(); }
  std::shared_ptr<KPMaskSettings> maskSettings() const { return maskSettings_.get(); }
  void setMaskSettings(std::shared_ptr<KPMaskSettings> settings) { maskSettings_.set(std::move(settings)); }
  std::shared_ptr<KPSelectionSettings> selectionSettings() const { return selectionSettings_.get(); }
  void setSelectionSettings(std::shared_ptr<KPSelectionSettings> settings) {
    selectionSettings_.set(std::move(settings));
  }
  std::shared_ptr<KPMetalImage> selectionTarget() const { return selectionTarget_.get(); }
  void setSelectionTarget(std::shared_ptr<KPMetalImage> target) { selectionTarget_.set(std::move(target)); }
  std::shared_ptr<KPMetalImage> maskTarget() const { return maskTarget_.get(); }
  void setMaskTarget(std::shared_ptr<KPMetalImage> target) { maskTarget_.set(std::move(target)); }
  std::shared_ptr<KPMetalImage> maskImageMask() const { return maskImageMask_.get(); }
  void setMaskImageMask(std::shared_ptr<KPMetalImage> image) { maskImageMask_.set(std::move(image)); }
  std::shared_ptr<oZImage> checkMarkImage() const { return checkMarkImage_.get(); }

  int32_t selectionMaxResolution() const { return selectionMaxResolution_; }
  void setSelectionMaxResolution(int32_t value) { selectionMaxResolution_ = value; }
  bool isSelectionModeRemove() const { return isSelectionModeRemove_; }
  void setIsSelectionModeRemove(bool value) { isSelectionModeRemove_ = value; }
  bool doNotShowSelection() const { return doNotShowSelection_; }
  void setDoNotShowSelection(bool value) { doNotShowSelection_ = value; }
  bool maskTargetVaild() const { return maskTargetVaild_; }
  void setMaskTargetVaild(bool value) { maskTargetVaild_ = value; }
  int32_t maskShapeIndex() const { return maskShapeIndex_; }
  void setMaskShapeIndex(int32_t value) { maskShapeIndex_ = value; }
  int32_t currentMaskToolIndex() const { return currentMaskToolIndex_; }
  void setCurrentMaskToolIndex(int32_t value) { currentMaskToolIndex_ = value; }
  // In the classic edition the stored bit means the opposite while the
  // Magic Wand is selected.
  bool isNegativeMask() const;
  void setIsNegativeMask(bool value);
  bool maskingStateNegative() const { return maskingStateNegative_; }
  void setMaskingStateNegative(bool value) { maskingStateNegative_ = value; }
  bool viewOnlyLayer() const { return viewOnlyLayer_; }
  void setViewOnlyLayer(bool value) { viewOnlyLayer_ = value; }
  int32_t viewMaskMode() const { return viewMaskMode_; }
  void setViewMaskMode(int32_t value) { viewMaskMode_ = value; }
  bool enableActiveFilter() const { return enableActiveFilter_; }
  void setEnableActiveFilter(bool value) { enableActiveFilter_ = value; }
  bool disableFilter() const { return disableFilter_; }
  void setDisableFilter(bool value) { disableFilter_ = value; }
  int32_t currentFilterCatagory() const { return currentFilterCatagory_; }
  void setCurrentFilterCatagory(int32_t value) { currentFilterCatagory_ = value; }
  bool displayLayerBorundary() const { return displayLayerBorundary_; }
  void setDisplayLayerBorundary(bool value) { displayLayerBorundary_ = value; }

  // --- launch state
  bool onboardingDone() const { return onboardingDone_; }
  void setOnboardingDone(bool value) { onboardingDone_ = value; }
  bool nextUIOnboardingDone() const { return nextUIOnboardingDone_; }
  void setNextUIOnboardingDone(bool value) { nextUIOnboardingDone_ = value; }
  // The magic lasso's "do not show this again" for its incomplete-loop box.
  bool disableIncompleteLoopError() const { return disableIncompleteLoopError_; }
  void setDisableIncompleteLoopError(bool value) { disableIncompleteLoopError_ = value; }
  bool copySampleProjectDone() const { return copySampleProjectDone_; }
  void setCopySampleProjectDone(bool value) { copySampleProjectDone_ = value; }
  bool loadingLastSession() const { return loadingLastSession_; }
  void setLoadingLastSession(bool value) { loadingLastSession_ = value; }
  std::shared_ptr<const plat::graphics::Image> pendingImageToEdit() const {
    return pendingImageToEdit_.get();
  }
  void setPendingImageToEdit(std::shared_ptr<const plat::graphics::Image> image) {
    pendingImageToEdit_.set(std::move(image));
  }
  std::string videoEditorImageTag() const;
  void setVideoEditorImageTag(std::string tag);
  std::string startMaskFileName() const;
  void setStartMaskFileName(std::string name);

  // --- stores and hand-offs (oZAppDataStores.cpp)
  static constexpr const char* kAppInfoStoreFileName = "appInfoStore";
  static constexpr const char* kMetadataFileName = "metadata";
  static constexpr const char* kProjectSnapshotFileName = "projectSnapshot.png";
  static constexpr int kProjectSnapshotSide = 512;
  static constexpr double kProjectSnapshotQuality = 0.8;
  static constexpr const char* kImageToEditFileName = "vorandelImageToEdit.png";
  static constexpr const char* kNewVideoScheme = "videoFromVorandelImage";
  static constexpr const char* kEditedImageScheme = "receiveVorandelEditedImage";
  static constexpr const char* kVideoEditorStorePageURL = "https://vorandel.app/vorandel-v";
  static constexpr const char* kUnloadedProjectsCrashKey = "crash_num_sessions";

  // The launch flags in "appInfoStore". The store always lives in the
  // data folder root, whether a session is open or not, so that flags saved
  // while a project is open are found at the next launch.
  // False (flags kept in memory) when the file cannot be written.
  bool serializeAppData() const;
  // Each flag present in the file is taken; a missing or unreadable file, or
  // a value that is no boolean, leaves the flag as it is.
  void deserializeAppData();

  // The session's photo metadata ("metadata" in the session folder),
  // normalised for export. Anything but a dictionary deletes the file.
  void loadMetadata(const plat::Value& properties);
  // Nothing when the file is missing, is a folder or holds no dictionary.
  std::optional<plat::Value> getMetadata() const;

  // "projectSnapshot.png" (JPEG data, 512 px on the longer side) of a stack
  // with layers. The posted form runs on the main queue after the work in
  // progress and writes into the session folder; the synchronous form writes
  // at once into the data folder root, or the redirect folder while a
  // project is packed. A failed write keeps the previous picture.
  void saveProjectSnapshotImage() override;
  void doSaveProjectSnapshot();
  void saveProjectSnapshotImageSync();
  // The same picture written into a folder given explicitly (a project being
  // packed); whether it was written.
  bool saveProjectSnapshotImageToFolder(const std::filesystem::path& folder);

  // Remembers the outgoing project's start-mask file, which
  // unloadCurrentProject() deletes.
  void projectMayUnload();
  // Drops the open project: the remembered start-mask file, then a new empty
  // layer stack, mask history and document history; counts the unload for
  // crash reports. The session folder and the current session stay as they
  // are.
  void unloadCurrentProject();
  static int64_t numberOfUnloadedProjects();

  // installSampleProjects, installSampleProject and sampleProjectsInstalled
  // join here from the start-up's sample-project installer.

  // The editor works on a picture handed over by the sibling video app.
  bool editingInternalSession() const { return !videoEditorImageTag().empty(); }
  // Keeps the current session (its mark) unless it is such a hand-over.
  void markIfCurrentSesionNotInternal();
  bool showCreateVideoOption() const { return true; }
  // Hands the flattened picture to the sibling video app through the app
  // group's "vorandelImageToEdit.png" and a link; as a new video, or back
  // to the app that handed it over (nothing unless editingInternalSession()).
  // When the app cannot be reached, the picture is deleted and its store
  // page is opened.
  void sendImageToVideoEditorAsSession(bool asNewVideo);
  // The link to the sibling app: "<scheme>://app?id=<tag>", the tag
  // percent-encoded as a query value; "(null)" stands for no tag.
  static std::string videoEditorLinkForSchemeTag(std::string_view scheme, std::string_view tag);

  // The document flattened on the GPU: the whole canvas at its size (no side
  // given) or fitted into a longer side, over the checkerboard. The
  // compositor provides it; without one, snapshots and hand-offs have no
  // picture and are skipped with a log line.
  using StackFlattener =
      std::function<std::shared_ptr<KPMetalImage>(const std::shared_ptr<KPLayerStack>&, std::optional<int>)>;
  void setStackFlattener(StackFlattener flattener);

  // --- what document actions work on (oZAppDataActions.cpp; main thread)
  // The open stack; an empty one is put in place when there is none.
  KPLayerStack& layerStack() override;
  void showMessage(const std::string& message) override;
  void showSaveFailure(const std::string& message) override;
  void refreshEditorView() override;
  void resetMaskHistory() override;
  // Through the canvas geometry's current editor screen; nothing without one.
  void resetZoomForCurrentLayer() override;
  // The layer's saved filter rendered into its image, when the filter is on
  // and live filters are off; whether it was rendered.
  bool bakeSavedFilter(KPLayer& layer) override;
  void resetSavedFilter(KPLayer& layer) override;
  void renderLayerText(KPLayer& layer) override;
  void renderLayerShape(KPLayer& layer) override;
  // The stored "adjustmentParams" filled into the layer's image and its
  // half-size copy.
  void activateAdjustParams(KPLayer& layer) override;

  // --- layer operations of the layer menu (oZAppDataLayerOperations.cpp;
  // main thread). Each changes the current stack, writes what changed and
  // records one action in the history; callers check their preconditions.
  // Deleting leaves the only layer alone.
  void deleteCurrentLayer();
  // Nothing for the bottom layer.
  void mergeDownLayer();
  void duplicateCurrentLayer();
  // "Scale To Base": the current layer redrawn at the canvas size, covering it.
  void scaleCurrentImageToBaseSize();
  // "Auto Crop": the current layer cut to its visible pixels, left in place.
  void cropCurrentLayerToMask();
  // `blendInfo` changed to fit an image of `size` centred inside `baseSize`
  // (the image's own size while the stack is empty), and returned.
  oZBlendInfo computeInitialBlendInfoForSizeBlendInfoWithBaseSize(plat::Size size, oZBlendInfo& blendInfo,
                                                                  plat::Size baseSize) const;
  // Refits every layer after the canvas size changed from `previousSize`,
  // unless its aspect barely changed; whether it did.
  bool recomputeBlendInfo(plat::Size previousSize);
  // The placement that keeps a crop (fractions of the layer's image) where
  // it was on the canvas, rotated layers included.
  oZBlendInfo computeCroppedBlendInfoForCropRectWithInitialBlendInfo(plat::Rect cropRect,
                                                                     const oZBlendInfo& blendInfo) const;

  // --- engine
  std::thread::id renderThread() const { return renderThread_; }
  const plat::DispatchQueue& backgroundQueue() const { return backgroundQueue_; }
  int64_t maxNumLayerSupported() const { return maxNumLayerSupported_; }

  // The layer limit: from the total memory in bytes when known (8 below
  // 1.5 GB, 12 below 2.5 GB, 24 from there), else the device model's limit.
  static int64_t layerLimitForMemory(std::optional<uint64_t> totalBytes, int64_t modelLimit);
  static int64_t layerLimitForModel();

 private:
  static std::shared_ptr<oZAppData> existingSharedInstance();
  void finishWorkInFlight() const;

  struct Edition {
    bool kova = false;
    bool classic = false;
  };
  static Edition editionForIdentifier(std::string_view identifier);

  void init();
  void initMisc();
  void loadAppInfo() const;
  void chooseLayerLimit();
  void observeDeviceOrientation();
  void makeRotatedAppView();
  void makeMaskTarget();
  void makeCheckMarkImage();
  void makeHistories();
  void installCompositorServices();
  void createDisplyaLink();
  oZFeatureCatalogue::Conditions catalogueConditions() const;
  void dispatchOrientation(int64_t orientation);
  void turnRotatedAppView(int64_t orientation);
  bool writeProjectSnapshotForSession(bool forSession);
  bool writeProjectSnapshotAt(const std::filesystem::path& path);
  std::shared_ptr<KPMetalImage> flattenedStack(std::optional<int> longerSide) const;
  bool stackHasLayers() const;

  // Registries.
  mutable std::shared_mutex mRWLock;
  oZWeakRegistry<KPRenderLoopObject> mRenderLoopObjects;
  mutable std::shared_mutex mEventRWLock;
  oZWeakRegistry<KPTouchEventObserverObject> mTouchEventObserverObjects;
  oZNonRecursiveLock mRotateObjectLock;
  oZWeakRegistry<oZAutorotateWrapperObject> mAutorotateObjects;
  int64_t mLastOrientation = 1;
  std::atomic<int64_t> currentOrientation_{1};
  std::shared_ptr<plat::DisplayLink> mDLTimer;
  plat::NotificationCenter::Observation orientationObservation_;
  std::atomic<bool> pauseMetalRenderLoop_{false};

  // Objects, read whole from any thread.
  oZSharedSlot<KPLayerStack> mLayerStack;
  oZSharedSlot<KPActionHistory> history_;
  oZSharedSlot<oZMaskHistory> maskHistory_;
  oZSharedSlot<KPUndoRedoManager> featureUndoRedoManager_;
  oZSharedSlot<KPFilterProjector> currentFilter_;
  oZSharedSlot<oZFeatureSettingsStore> featureSettings_;
  oZSharedSlot<KPMaskSettings> maskSettings_;
  oZSharedSlot<KPSelectionSettings> selectionSettings_;
  oZSharedSlot<KPMetalImage> selectionTarget_;
  oZSharedSlot<KPMetalImage> maskTarget_;
  oZSharedSlot<KPMetalImage> maskImageMask_;
  oZSharedSlot<oZImage> checkMarkImage_;
  oZSharedSlot<const plat::graphics::Image> pendingImageToEdit_;
  mutable std::mutex stringsMutex_;
  std::string videoEditorImageTag_;
  std::string startMaskFileName_;
  std::shared_ptr<plat::ui::View> rotatedAppView_;
  mutable std::mutex flattenerMutex_;
  StackFlattener stackFlattener_;
  // Catalogue lists; a screen keeps the list it read.
  oZSharedSlot<const oZFeatureCatalogue::Features> adjustFeatures_;
  oZSharedSlot<const oZFeatureCatalogue::Features> distortFeatures_;
  oZSharedSlot<const oZFeatureCatalogue::Features> toolFeatures_;
  oZSharedSlot<const oZFeatureCatalogue::Features> drawFeatures_;
  oZSharedSlot<const oZFeatureCatalogue::Features> effectFeatures_;

  // Flags.
  bool isKovaVersion_ = false;
  bool isClassicVersion_ = false;
  mutable std::mutex mMaskSignLock;
  bool storedNegativeMask_ = false;
  std::atomic<int32_t> selectionMaxResolution_{0};
  std::atomic<bool> isSelectionModeRemove_{false};
  std::atomic<bool> doNotShowSelection_{false};
  std::atomic<bool> maskTargetVaild_{false};
  std::atomic<int32_t> maskShapeIndex_{0};
  std::atomic<int32_t> currentMaskToolIndex_{kMaskToolBrush};
  std::atomic<bool> maskingStateNegative_{false};
  std::atomic<bool> viewOnlyLayer_{false};
  std::atomic<int32_t> viewMaskMode_{0};
  std::atomic<bool> enableActiveFilter_{false};
  std::atomic<bool> disableFilter_{false};
  std::atomic<int32_t> currentFilterCatagory_{0};
  std::atomic<bool> displayLayerBorundary_{false};
  std::atomic<bool> onboardingDone_{false};
  std::atomic<bool> nextUIOnboardingDone_{false};
  std::atomic<bool> disableIncompleteLoopError_{false};
  std::atomic<bool> copySampleProjectDone_{false};
  std::atomic<bool> loadingLastSession_{false};
  std::thread::id renderThread_;
  plat::DispatchQueue backgroundQueue_;
  std::atomic<int64_t> maxNumLayerSupported_{8};
};
