// Saves into the photo library, the share sheet and the open-in menu.

#include <mutex>
#include <utility>
#include <vector>

#include "classic/KPCommonViewController.h"
#include "classic/KPRatingCollecting.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageReadback.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "uikit/oZAppCoverView.h"

namespace fs = std::filesystem;

namespace {

// What each stored export format becomes; a code outside the table saves
// as the first.
struct Encoding {
  int saveFormat;
  double quality;
  bool withAlpha;
};

// The stored format setting is the index into this table, so the order of the rows is part of the
// saved settings: inserting a row in the middle would change what existing users get. Format 1
// gives a JPEG at quality 0.99 without alpha, format 3 a HEIC with alpha.
constexpr Encoding kBlendedEncodings[] = {
    {oZUtility::kSaveFormatJPEG, 0.8, false},
    {oZUtility::kSaveFormatJPEG, 0.99, false},
    {oZUtility::kSaveFormatPNG, 1.0, true},
    {oZUtility::kSaveFormatHEIC, 1.0, true},
};
constexpr int kMaskFormatPNG = 2;
constexpr int kPreserveMetadata = 2;

const Encoding& blendedEncoding(int format) {
  // The setting is checked before it indexes the table: with four rows, 0 to 3 pass, while -1 or 4
  // falls back to row 0, a JPEG at 0.8.
  const bool known = format >= 0 && format < static_cast<int>(std::size(kBlendedEncodings));
  return kBlendedEncodings[known ? format : 0];
}

// The encoded picture is never larger than its pixels.
uintmax_t rawBytes(const plat::graphics::Image& image) {
  // Four bytes per pixel. The factors are widened before the multiplication, because a 30000 by
  // 20000 picture needs 2,400,000,000 bytes, more than a 32-bit int holds.
  return uintmax_t(image.pixelWidth()) * uintmax_t(image.pixelHeight()) * 4;
}

// Whether a failed save can be put down to a full disk: where the picture is
// written first (the temporary folder) or where it goes (the photo library)
// has less room than the picture could take.
bool lacksRoomFor(uintmax_t bytes) {
  std::vector<fs::path> folders{oZCommon::getTmpPathForFile("")};
  // Without a photo library only the temporary folder is measured.
  if (const auto library = plat::photos::PhotoLibrary::shared()) folders.push_back(library->folder());
  for (const fs::path& folder : folders) {
    std::error_code error;
    const auto space = fs::space(folder, error);
    // A folder whose free space cannot be read does not count as full, and room for exactly the
    // needed bytes is enough. The first folder that falls short decides the answer.
    if (error || space.available >= bytes) continue;
    plat::logError("No space left in {} for a picture of up to {} bytes", folder.string(), bytes);
    return true;
  }
  return false;
}

// The mutex guards both pointers, which are replaced together. Readers copy the shared_ptr under
// the lock, so a collector in use outlives its replacement.
struct RatingCollectors {
  std::mutex mutex;
  std::shared_ptr<KPRatingCollecting> kova;
  std::shared_ptr<KPRatingCollecting> other;
};

RatingCollectors& ratingCollectors() {
  static RatingCollectors collectors;
  return collectors;
}

}  // namespace

// Needs a controller already owned by a shared_ptr; shared_from_this throws otherwise, so this
// cannot be called from the constructor.
std::shared_ptr<KPCommonViewController> KPCommonViewController::sharedSelf() {
  return std::static_pointer_cast<KPCommonViewController>(shared_from_this());
}

// Raises the cover at once and runs the step from a one-shot timer, after the caller has returned.
// Only a weak pointer waits with the timer, so a controller released during the delay is not kept
// alive; the cover is then taken off here, because no step will do it. A step that does run must
// take the cover off on every path.
void KPCommonViewController::runAfterCover(const std::string& message, double delay,
                                           std::function<void(KPCommonViewController&)> step) {
  oZAppCoverView::coverAppWithMessageShowActivity(message, true);
  std::weak_ptr<KPCommonViewController> weak = sharedSelf();
  plat::Timer::scheduled(delay, false, [weak, step = std::move(step)](plat::Timer&) {
    if (const auto self = weak.lock())
      step(*self);
    else
      oZAppCoverView::uncover();
  });
}

// The common failure end of the share, open-in, project and PSD exports. Saves into the photo
// library end in finishSave instead, which does not call exportPopupClosed.
void KPCommonViewController::failExport() {
  imagePixels_.set(nullptr);
  oZAppCoverView::uncoverWithMessage(L("Error"));
  exportPopupClosed();
}

namespace {

// The current layer's picture as the screen shows it, or the composite of
// the whole stack.
std::shared_ptr<KPMetalImage> exportImage(bool currentLayerOnly) {
  const auto appData = oZAppData::getAppData();
  const auto stack = appData->getLayerStack();
  const auto layer = stack ? stack->getCurrentLayer() : nullptr;
  // The composite needs a current layer too, so an empty document yields null in both modes and
  // callers have to check for it.
  if (!layer) {
    plat::reportInvariant("KPCommonViewController::exportImage", "an export without a current layer");
    return nullptr;
  }
  if (!currentLayerOnly) return stack->getFlattenImage();
  // The live filter is only drawn on screen: the file gets it rendered.
  if (!appData->enableActiveFilter()) return layer->image();
  return KPActiveFilter::imageUnderLiveFilter(layer->image(), layer->attributes());
}

// The composite read back once, straight into the picture the encoder takes;
// opaque pictures get their alpha set to full.
std::shared_ptr<const plat::graphics::Image> compositePicture(bool opaque) {
  const auto image = exportImage(false);
  auto picture = image ? KPMetalImageReadback::picture(image) : nullptr;
  if (!picture) {
    plat::logError("The image to export cannot be read back");
    return nullptr;
  }
  if (opaque) {
    const auto pixels = picture->mutablePixels();
    // Alpha is the fourth byte of each pixel, so the loop touches bytes 3, 7, 11 and so on and
    // leaves the colours as they are.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  }
  return picture;
}

}  // namespace

std::shared_ptr<oZImage> KPCommonViewController::readExportPixels(bool currentLayerOnly) {
  const auto image = exportImage(currentLayerOnly);
  auto pixels = image ? image->getPixelRepresentation() : nullptr;
  if (!pixels) plat::logError("The image to export cannot be read back");
  // Set on failure as well, so that null replaces the pixels of an earlier export. After a success
  // the pixels stay held until the export's end clears them.
  imagePixels_.set(pixels);
  return pixels;
}

// ---- Saves into the photo library

void KPCommonViewController::saveBlendedImage() {
  oZAppCoverView::coverAppWithMessageShowActivity(L("Saving..."), true);
  // The strong pointer keeps the controller alive until the background work is done, so a save
  // that has started is finished even if its screen goes away.
  plat::DispatchQueue::global().async([self = sharedSelf()] { self->saveBlendedImageInBackground(); });
}

// Runs on the global queue and hands the composite straight to saveImage, without going through
// imagePixels_. Format 2 saves a PNG with its alpha and no metadata; an unknown format 7 becomes a
// JPEG at 0.8 with alpha filled, and takes the stored metadata if the setting asks for it.
void KPCommonViewController::saveBlendedImageInBackground() {
  const Encoding& encoding = blendedEncoding(oZSettings::getSettings().exportFileFormat());
  auto image = compositePicture(!encoding.withAlpha);
  if (!image) return finishSave(false);
  plat::Value metadata;
  if (oZSettings::getSettings().exifPreserveMode() == kPreserveMetadata &&
      encoding.saveFormat != oZUtility::kSaveFormatPNG) {
    // With no stored metadata the value stays empty and the save goes on.
    if (auto stored = oZAppData::getAppData()->getMetadata()) metadata = std::move(*stored);
  }
  saveImage(std::move(image), encoding.saveFormat, encoding.quality, metadata);
}

void KPCommonViewController::saveMaskedImage() {
  runAfterCover("Saving...", 0.01, [](KPCommonViewController& self) { self.doSaveMaskedImage(); });
}

// Unlike the blended save, this reads back and converts the current layer inside the timer
// callback. The alpha is kept, since both possible formats, PNG and HEIC, are written from the
// alpha-blended picture.
void KPCommonViewController::doSaveMaskedImage() {
  const auto pixels = readExportPixels(true);
  const auto picture = pixels ? pixels->getAlphaBlendedUIImage() : nullptr;
  if (!picture) return finishSave(false);
  // Any mask format other than 2 saves as HEIC; quality is 1.0 either way and no metadata is
  // passed.
  const bool png = oZSettings::getSettings().exportMaskFormat() == kMaskFormatPNG;
  saveImage(picture, png ? oZUtility::kSaveFormatPNG : oZUtility::kSaveFormatHEIC, 1.0, plat::Value());
}

// The image must not be null, as it is dereferenced for its size; both callers check it first. The
// completion carries only the byte count, not the picture, and holds the controller until the
// result is in.
void KPCommonViewController::saveImage(std::shared_ptr<const plat::graphics::Image> image, int saveFormat,
                                       double quality, const plat::Value& metadata) {
  oZUtility::saveImageFormatQualityWithMetadataAlbumNameCompletionHandler(
      image, saveFormat, quality, metadata, oZSettings::getSettings().photoAlbumName(),
      [self = sharedSelf(), bytes = rawBytes(*image)](bool success, const std::string&) {
        // The disk is looked at only after a failure. The lines below are therefore reached just
        // when the save failed and a folder is short of room, and they replace finishSave with a
        // more precise message.
        if (success || !lacksRoomFor(bytes)) return self->finishSave(success);
        self->imagePixels_.set(nullptr);
        oZAppCoverView::uncoverWithMessage(L("No space left"));
      });
}

// Ends a library save, also straight from the background queue when the composite could not be
// read. Only a successful save counts towards the rating prompt.
void KPCommonViewController::finishSave(bool saved) {
  imagePixels_.set(nullptr);
  if (!saved) {
    oZAppCoverView::uncoverWithMessage(L("Error"));
    return;
  }
  // The end of an export as a user waits for it (tools/time-user-paths).
  plat::logInfo("export saved in the photo library");
  uncoverWithCheckMark();
  recordSaveForRating();
}

void KPCommonViewController::uncoverWithCheckMark() {
  const auto checkMark = oZAppData::getAppData()->checkMarkImage();
  const auto picture = checkMark ? checkMark->getAlphaBlendedUIImage() : nullptr;
  // Without a check mark picture the cover still comes off, just with no image.
  oZAppCoverView::uncoverWithImage(picture ? std::optional(*picture) : std::nullopt);
}

// Either collector may be null, in which case saves in that version record nothing.
void KPCommonViewController::setRatingCollectors(std::shared_ptr<KPRatingCollecting> kova,
                                                 std::shared_ptr<KPRatingCollecting> other) {
  auto& collectors = ratingCollectors();
  std::lock_guard lock(collectors.mutex);
  collectors.kova = std::move(kova);
  collectors.other = std::move(other);
}

std::shared_ptr<KPRatingCollecting> KPCommonViewController::ratingCollector() {
  auto& collectors = ratingCollectors();
  std::lock_guard lock(collectors.mutex);
  // The version is asked at each lookup, so both collectors can be set before it is known which
  // one applies.
  return oZAppData::getAppData()->isKovaVersion() ? collectors.kova : collectors.other;
}

void KPCommonViewController::recordSaveForRating() {
  const auto collector = ratingCollector();
  if (!collector) return;
  collector->registerEvent(kSaveRatingEvent);
  // The event is registered on the calling thread, but the question goes to the main queue. The
  // block owns the collector, so replacing it meanwhile does no harm.
  plat::DispatchQueue::main().async([collector] { collector->checkAndAskIfRequired(); });
}

// ---- Share sheet and open-in menu

void KPCommonViewController::share(bool currentLayerOnly) {
  runAfterCover(L("Processing..."), 0.1,
                [currentLayerOnly](KPCommonViewController& self) { self.doShare(currentLayerOnly); });
}

// The pixels stay in imagePixels_ while the sheet is open; its closing callback, or failExport,
// clears them.
void KPCommonViewController::doShare(bool currentLayerOnly) {
  const auto pixels = readExportPixels(currentLayerOnly);
  const auto picture = pixels ? pixels->getAlphaBlendedUIImage() : nullptr;
  if (!picture) return failExport();
  const std::string subject =
      oZAppData::getAppData()->isKovaVersion() ? L("Edited with Quenlor") : L("Vorandeld photo");
  // Weak, so an open sheet does not keep the controller alive; the pixels belong to the controller
  // and go with it.
  std::weak_ptr<KPCommonViewController> weak = sharedSelf();
  presentShareSheet(plat::ui::ActivityItem{.image = *picture}, subject, [weak] {
    if (const auto self = weak.lock()) {
      self->imagePixels_.set(nullptr);
      self->exportPopupClosed();
    }
  });
}

// Runs closed when the sheet completes, whether or not the user shared anything, and also when the
// sheet cannot be shown. Callers can therefore leave their cleanup to it, as the project and PSD
// exports do when they delete the shared file.
void KPCommonViewController::presentShareSheet(plat::ui::ActivityItem item, const std::string& subject,
                                               std::function<void()> closed) {
  std::vector<plat::ui::ActivityItem> items;
  items.push_back(std::move(item));
  auto sheet = plat::ui::ViewController::make<plat::ui::ActivityViewController>(std::move(items));
  sheet->setSubject(subject);
  sheet->setCompletionWithItemsHandler([closed](const std::string&, bool) { closed(); });
  const auto button = getExportButton();
  if (const auto popover = sheet->popoverPresentationController(); popover && button) {
    popover->setSourceView(button);
    // The source rect is in the button's own coordinates, hence bounds and not frame.
    popover->setSourceRect(button->bounds());
  }
  const auto presenter = oZUtility::topMostController();
  if (presenter && presenter->presentViewControllerAnimatedCompletion(sheet, true)) {
    // The cover stays until the sheet has been accepted for presentation; on failure the error
    // message removes it instead.
    oZAppCoverView::uncover();
    return;
  }
  plat::logError("The share sheet cannot be shown");
  oZAppCoverView::uncoverWithMessage(L("Error"));
  closed();
}

void KPCommonViewController::openWith(bool currentLayerOnly) {
  runAfterCover(L("Processing..."), 0.1,
                [currentLayerOnly](KPCommonViewController& self) { self.doOpenWith(currentLayerOnly); });
}

// The open-in menu takes a file, so the picture is written to the library folder as a PNG first. A
// missing picture, a failed encoder and a failed write all meet in one check and end in
// failExport.
void KPCommonViewController::doOpenWith(bool currentLayerOnly) {
  const auto pixels = readExportPixels(currentLayerOnly);
  const auto picture = pixels ? pixels->getAlphaBlendedUIImage() : nullptr;
  std::optional<std::vector<uint8_t>> png;
  if (auto destination = plat::imageio::ImageDestination::create(plat::imageio::kTypePng);
      picture && destination) {
    destination->addImage(*picture);
    png = destination->finalize();
  }
  // Once encoded, the pixels are no longer needed; the menu works from the file.
  imagePixels_.set(nullptr);
  const fs::path file = oZCommon::getLibraryPathForFileForSession(kOpenInFileName, false);
  if (!png || !plat::AtomicFile::write(file, std::span<const uint8_t>(*png))) return failExport();
  // Held in a member because the controller has to outlive this call while its menu is open. As
  // its delegate, this object learns of the dismissal and closes the export.
  documentController_ = plat::ui::DocumentInteractionController::interactionControllerWithURL(file);
  documentController_->setDelegate(sharedSelf());
  if (!documentController_->presentOpenInMenuFromRectInViewAnimated(openInAnchor(), view(), true)) {
    documentController_.reset();
    return failExport();
  }
  oZAppCoverView::uncover();
}

plat::Rect KPCommonViewController::openInAnchor() {
  const auto button = getExportButton();
  const auto toolbar = getTopToolbar();
  if (!button || !toolbar) {
    const plat::Rect bounds = view()->bounds();
    // Without a button or toolbar the menu points at an empty rect in the middle of the view:
    // bounds of 400 by 800 at the origin give the point 200, 400.
    return {bounds.x() + bounds.width() / 2, bounds.y() + bounds.height() / 2, 0, 0};
  }
  // The button's frame is in the toolbar's coordinates, so it is converted from there into the
  // view's.
  return view()->convertRectFromView(button->frame(), toolbar.get());
}

void KPCommonViewController::documentInteractionControllerDidDismissOpenInMenu(
    plat::ui::DocumentInteractionController&) {
  exportPopupClosed();
}
