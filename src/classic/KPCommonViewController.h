#pragma once

// The base of both editor screens (classic and Kova). Shared code holds only
// the current screen (through the canvas geometry) and reaches it through
// these hooks without knowing which interface is active: each hook left
// empty here is a no-op for a screen that does not fill it in. The canvas
// geometry links the current one weakly; the document reaches it there to
// refit the canvas after a change of the canvas size.
//
// It also carries out every export, so that both interfaces export alike
// (KPCommonViewControllerExport.cpp, KPCommonViewControllerProject.cpp):
// saves into the photo library, the share sheet, the open-in menu, project
// packages and layered PSD files. Each checks its steps: a failure uncovers
// with "Error" and shares nothing, and no half-written file is left. Each
// expects a current layer (the export dialog opens only with one). Main
// thread, except the composite's save, which works on a global queue.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classic/KPExportFileSteps.h"
#include "core/oZSharedSlot.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/ViewController.h"

class KPLayer;
class KPMetalImage;
class KPMetalImageCropper;
class KPRatingCollecting;
class oZImage;
class oZMaskLibrary;
class oZVirtualScrollView;
struct KPZoomInfoRecord;
namespace plat::graphics {
class Image;
}
namespace plat::ui {
struct ActivityItem;
class AlertController;
class ContextMenuInteraction;
class ImageView;
class TargetedPreview;
class View;
}  // namespace plat::ui

class KPCommonViewController : public plat::ui::ViewController,
                               public plat::ui::DocumentInteractionControllerDelegate {
 protected:
  KPCommonViewController() = default;

 public:
  // Fits the canvas zoom to the current layer again; the screens do it.
  virtual void resetZoomForCurrentLayer() {}
  // Flips between the composite and the current layer shown alone.
  virtual void toggleViewStack() {}
  // Lays a still picture over the canvas while it is rebuilt, and lifts it.
  virtual void freezeImageView() {}
  virtual void unfreezeImageView() {}
  // Refreshes of the layer panel, while one is shown.
  virtual void updateLayerStackView() {}
  virtual void selectCurrentLayerInStackView() {}
  virtual void updateCurrentLayerInStackView() {}
  // A step that could not be saved was taken back; the screen's pages hear
  // of it.
  virtual void stepTakenBack() {}
  // Draws the part of the canvas image last shown that `rect` gives (in
  // fractions of the canvas view: x, y, width, height), scaled, into
  // `target` on the GPU; the loupes show it. The screens do it.
  virtual void renderOnTarget(const plat::Rect& /*rect*/, const std::shared_ptr<KPMetalImage>& /*target*/) {}
  // The view that anchors popovers, and the view whose coordinates its frame
  // is in; none here.
  virtual std::shared_ptr<plat::ui::View> getExportButton() const { return nullptr; }
  virtual std::shared_ptr<plat::ui::View> getTopToolbar() const { return nullptr; }
  // The export dialog has left the screen.
  virtual void exportPopupClosed() {}

  // --- exports
  static constexpr const char* kOpenInFileName = "Redurizer.uro";
  static constexpr const char* kProjectWorkFolderName = "TestProject";
  static constexpr const char* kProjectPrefix = "PRJ_";
  static constexpr const char* kProjectExtension = ".vdl";
  static constexpr const char* kPSDFileName = "VorandlPSD.psd";
  static constexpr const char* kKovaPSDFileName = "QuenlorPSD.psd";
  static constexpr int kSaveRatingEvent = 1;

  // The session packed into a new "PRJ_<UUID>.vdl" in the data folder, on
  // the calling thread; nothing when a step failed (then no package and no
  // work folder is left).
  std::optional<std::filesystem::path> createProjectFile();
  // Into the photo library (the album when one is set); the caller has the
  // permission.
  void saveBlendedImage();
  void saveMaskedImage();
  void share(bool currentLayerOnly);
  void openWith(bool currentLayerOnly);
  void documentInteractionControllerDidDismissOpenInMenu(plat::ui::DocumentInteractionController&) override;
  void exportCurrentProject();
  void exportPSD();

  // The pixels of the export under way; null between exports.
  std::shared_ptr<oZImage> imagePixels() const { return imagePixels_.get(); }
  const std::shared_ptr<plat::ui::DocumentInteractionController>& documentController() const {
    return documentController_;
  }
  void setExportFileSteps(KPExportFileSteps steps) { fileSteps_ = std::move(steps); }
  // The rating counters of the Kova edition and of the others; null counts nothing.
  static void setRatingCollectors(std::shared_ptr<KPRatingCollecting> kova,
                                  std::shared_ptr<KPRatingCollecting> other);
  // The running edition's rating counter; null counts nothing.
  static std::shared_ptr<KPRatingCollecting> ratingCollector();
  // "Vorandel X" in `text` replaced by `productName` everywhere.
  static std::string withProductName(std::string text, std::string_view productName);

  // --- adding layers, alike on both screens (KPCommonViewControllerAdding.cpp)
  static constexpr int kAddRatingEvent = 0;
  // The canvas-size tool's resize (it re-places the layers and records the
  // step); until one is installed the canvas is never offered a new size.
  using CanvasResizer = std::function<void(plat::Size)>;
  static void setCanvasResizer(CanvasResizer resizer);
  static bool canFixCanvasSize();
  // The canvas's aspect with `layerSide` as its longer side.
  static plat::Size fixedCanvasSize(plat::Size canvas, double layerSide);
  // The canvas a layer of size `layer` asks for; none when the layer's
  // longer side fits the canvas's longer side.
  static std::optional<plat::Size> canvasSizeNeededFor(plat::Size layer, plat::Size canvas);
  // The photo library's access as the editors act on it: limited access
  // counts as granted (new photos may be saved), restricted as refused.
  enum class LibraryAccess { undecided, refused, granted };
  static LibraryAccess photoLibraryAccess();
  // True, with the toast "Maximum layers reached", when no layer may be added.
  static bool layerLimitReached();
  // The pixels become the new current layer on top (centred at 80 % of the
  // fitted size from the second layer on; an empty stack starts a new
  // session and history), written with the stack and recorded as one
  // action; then a larger canvas is offered when the layer needs one. Null
  // when the add could not be saved and was taken back; a new project left
  // without its first layer is closed for the session browser.
  std::shared_ptr<KPLayer> addPixelsAsLayer(oZImage& pixels, bool convert);
  static constexpr const char* kProjectNotCreatedMessage = "The project could not be created";
  // A new session for a first layer; when its folder cannot be made the
  // user is told why and the session browser comes back.
  bool startNewProject();
  // The session browser in place of the open project.
  virtual void openBrowser() {}
  // Offers a larger canvas when the layer's longer side exceeds the canvas's.
  void checkForResolutionMismatch(const std::shared_ptr<KPLayer>& layer);
  // One undoable resize, then the toast "Canvas Resized".
  void fixCanvasSizeTo(plat::Size size);

 protected:
  // --- the canvas, alike on both screens
  // What the canvas shows: the current layer's image while only it is
  // viewed (and there is one), else the whole canvas.
  static plat::Size zoomContentSize();
  // Fits the scroll view to that content within the bars' margins; the new
  // state becomes the current one and is queued for the next render.
  static void fitZoomToContent(oZVirtualScrollView& scrollView);
  // The state becomes the current one and is queued for the next render.
  static void queueZoomState(const KPZoomInfoRecord& state);
  // A step of a pinch or pan: queued, with a render asked for, only when the
  // zoom moved by more than 0.002 or the offset by a point or more.
  static void noteZoomStep(const oZVirtualScrollView& scrollView);
  // The end of a gesture: queued always, with a render asked for.
  static void noteZoomEnd(const oZVirtualScrollView& scrollView);
  // The part `rect` (fractions of the picture) of `picture` into `target`.
  static void cropPictureOnTarget(KPMetalImageCropper& cropper, const std::shared_ptr<KPMetalImage>& picture,
                                  const plat::Rect& rect, const std::shared_ptr<KPMetalImage>& target);

  // --- the first start, alike on both screens
  // Until the first-run pages are up the screen is black; the cover's
  // spinner shows the wait from the first frame. Both go once the screen is
  // in its window, as freezeUI does.
  static void coverFirstStart();
  // Ends both when the pages are up, or when they cannot be shown.
  static void uncoverFirstStart();

  // --- reading the current session's folder, alike on both screens
  // The last active session made current; false when there is none.
  static bool makeLastSessionCurrent();
  // The current session read into the editor state: the stack and its
  // layers (saved filters baked, texts and shapes drawn, adjustments
  // active), the history (or the load step), the mask history, a mask edit
  // left unfinished made one "Edit Mask" step, the top layer current (none
  // in a stack without layers). Whether the stack and every layer were read
  // whole; what was read stays either way.
  static bool readCurrentSession();
  // The "Corrupted project" alert over `presenter` and its event.
  static void reportCorruptedProject(plat::ui::ViewController& presenter);
  // The flattened picture handed back to the video app, the document closed
  // and no session current.
  static void handPictureToVideoEditor();

  // Covers the app, then runs the step from a one-shot main-loop timer, so
  // that the cover is drawn before the step blocks the main thread.
  void runAfterCover(const std::string& message, double delay,
                     std::function<void(KPCommonViewController&)> step);
  // Ends the cover with the editor state's check mark.
  static void uncoverWithCheckMark();
  // Over the top-most screen, animated; logged when there is none.
  static void presentAlertOnTop(const std::shared_ptr<plat::ui::AlertController>& alert);
  // The visualizer told the canvas's size, zoom and offset after a layer
  // was added; the screens do it.
  virtual void updateVisualizerForNewLayer() {}
  // The photo's metadata, read on a global queue, given to the editor state
  // on the main queue; nothing when the asset has no readable file.
  static void loadFirstPhotoMetadata(const std::string& assetIdentifier);
  // The photo-library asset's image cut to `crop`, handed to `loaded` on the
  // main queue; nothing (nullopt) when it is missing or has a side of zero.
  static void loadAssetImage(const std::string& assetIdentifier, const plat::Rect& crop,
                             std::function<void(std::optional<plat::graphics::Image>)> loaded);
  // The current layer's thumbnail (kept in `thumbnail`, shown by `preview`)
  // under the finger, half size on tablets; a press off `canvas` keeps it
  // out of sight. None without a current layer.
  std::shared_ptr<plat::ui::TargetedPreview> currentLayerPreview(
      plat::ui::ContextMenuInteraction& interaction, const std::shared_ptr<plat::ui::View>& canvas,
      std::shared_ptr<oZImage>& thumbnail, std::shared_ptr<plat::ui::ImageView>& preview);
  // The current layer saved as a new item of `library` (made on first use);
  // the cover ends with the check mark, or with "Error" when it failed.
  static void saveCurrentMaskIntoLibrary(std::shared_ptr<oZMaskLibrary>& library);

 private:
  std::shared_ptr<KPCommonViewController> sharedSelf();
  void saveBlendedImageInBackground();
  void doSaveMaskedImage();
  void saveImage(std::shared_ptr<const plat::graphics::Image> image, int saveFormat, double quality,
                 const plat::Value& metadata);
  void finishSave(bool saved);
  static void recordSaveForRating();
  // Uncovers with "Error" and lets the screen come back as after a sheet.
  void failExport();
  // The current layer's or the composite's pixels, kept in imagePixels().
  std::shared_ptr<oZImage> readExportPixels(bool currentLayerOnly);
  void doShare(bool currentLayerOnly);
  void doOpenWith(bool currentLayerOnly);
  plat::Rect openInAnchor();
  void doExportCurrentProject();
  void doExportPSD();
  // The written PSD under the name it is shared by; nullopt (and no file)
  // when the write failed or the file cannot be moved.
  std::optional<std::filesystem::path> keepWrittenPSD(const std::filesystem::path& written, bool ok);
  void sharePSD(const std::filesystem::path& file);
  // The one-item sheet from the top-most controller; `closed` runs when it
  // has gone, or at once when it could not be shown.
  void presentShareSheet(plat::ui::ActivityItem item, const std::string& subject,
                         std::function<void()> closed);
  bool writeProjectFolder(const std::filesystem::path& folder);
  static void restoreSavedFilter(KPLayer& layer);
  static bool reloadLayers();
  static void reloadHistory();
  static void finishUnfinishedMaskEdit();
  std::optional<std::filesystem::path> archiveProjectFolder(const std::filesystem::path& folder,
                                                            const std::string& name);

  oZSharedSlot<oZImage> imagePixels_;
  std::shared_ptr<plat::ui::DocumentInteractionController> documentController_;
  KPExportFileSteps fileSteps_ = KPExportFileSteps::standard();
};
