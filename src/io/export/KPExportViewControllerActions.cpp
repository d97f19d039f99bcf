// The export dialog's behaviour: showing and hiding, the choice of image and
// format, the targets and the previews.

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPCheckboardProjector.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "io/export/KPExportViewController.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPTouchObserver.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZSegmentedControl.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::View;
using plat::ui::ViewAnimator;

namespace {

// The dialog grows from 90 percent of its size when it opens and shrinks back to that when it
// closes.
constexpr double kHiddenScale = 0.9;
// These numbers double as segment positions in the blended image's list: JPEG 0, JPEG-HQ 1, PNG 2,
// HEIC 3. Reordering the segments would change what an already stored format means.
constexpr int kFormatPNG = 2;
constexpr int kFormatHEIC = 3;

}  // namespace

// ---- Showing and hiding

void KPExportViewController::showDialog() {
  // A dialog already on screen is left as it is, so a second call adds no second backdrop.
  if (view()->superview()) return;
  const auto top = oZUtility::topMostController();
  if (!top) {
    plat::logError("KPExportViewController: no screen to show the dialog on");
    return;
  }
  const auto& host = top->view();
  backgroundView_ = View::make<View>(host->bounds());
  backgroundView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                       plat::ui::AutoresizingFlexibleHeight);
  backgroundView_->setBackgroundColor(Color::black(0.4));
  host->addSubview(backgroundView_);
  host->addSubview(view());
  isAnimating_ = true;
  const Size size = getSize();
  const float cx = static_cast<float>(invokingRect_.x() + invokingRect_.width() / 2);
  const float hostWidth = static_cast<float>(host->bounds().width());
  // Works on the dialog's right edge: centred on the invoking rectangle, then clamped between the
  // dialog's width and the host's. With a host of 1000 and a dialog of 400, a centre at 900 gives
  // 1100, cut to 1000, so x is 600; a centre at 100 gives 300, raised to 400, so x is 0.
  const double x =
      std::min(std::max(cx + static_cast<float>(size.width / 2), static_cast<float>(size.width)), hostWidth) -
      size.width;
  const auto ui = KPDataUIInterface::getDataUIInterface();
  view()->setFrame({x, ui ? ui->topBarHeight() : 0.0, size.width, size.height});
  // The hidden state is set before the animation, which needs it as the state to fade and grow
  // from.
  backgroundView_->setAlpha(0);
  view()->setAlpha(0);
  view()->setTransform(plat::AffineTransform::scaling(kHiddenScale, kHiddenScale));
  std::weak_ptr<KPExportViewController> weak = self();
  ViewAnimator::animateWithDuration(
      kAnimationDuration,
      [&] {
        backgroundView_->setAlpha(1);
        view()->setAlpha(1);
        view()->setTransform(plat::AffineTransform::identity());
      },
      [weak](bool) {
        if (auto dialog = weak.lock()) dialog->isAnimating_ = false;
      });
}

// Fades the dialog out, takes it off the screen and only then reports, so buttonIndex_ must be set
// before the call. Under the Kova interface the presenter dismisses it instead.
void KPExportViewController::hideDialog() {
  if (oZAppData::getAppData()->isUIKova()) {
    hideDialogKova();
    return;
  }
  isAnimating_ = true;
  // Unlike the weak pointer in showDialog(), this strong one keeps the dialog alive until the
  // completion has sent the outcome, even if its owner lets go sooner.
  const auto dialog = self();
  ViewAnimator::animateWithDuration(
      kAnimationDuration,
      [&] {
        if (backgroundView_) backgroundView_->setAlpha(0);
        view()->setAlpha(0);
        view()->setTransform(plat::AffineTransform::scaling(kHiddenScale, kHiddenScale));
      },
      [dialog](bool) {
        dialog->isAnimating_ = false;
        if (dialog->backgroundView_) dialog->backgroundView_->removeFromSuperview();
        dialog->view()->removeFromSuperview();
        dialog->sendOutcome();
      });
}

void KPExportViewController::hideDialogKova() {
  const auto dialog = self();
  const auto presenter = presentingViewController();
  if (!presenter) {
    // With no presenter there is no dismissal whose completion could report, so the outcome goes
    // out at once.
    sendOutcome();
    return;
  }
  presenter->dismissViewControllerAnimatedCompletion(true, [dialog] { dialog->sendOutcome(); });
}

// One operation per dialog, whichever way it closed.
void KPExportViewController::sendOutcome() {
  if (outcomeSent_) return;
  // Set before the delegate is called, so a delegate that closes the dialog again from its handler
  // gets no second report. It is set even when there is no delegate.
  outcomeSent_ = true;
  const auto target = delegate();
  if (!target) return;
  switch (buttonIndex_) {
    case kCameraRoll:
      return target->exportDialogCameraRoll(isCurrentLayerSelected_);
    case kShare:
      return target->exportDialogShare(isCurrentLayerSelected_);
    case kOpenWith:
      return target->exportDialogOpenWith(isCurrentLayerSelected_);
    case kPSD:
      return target->exportDialogExportPSD();
    case kProject:
      return target->exportDialogExportProject();
    case kMaskLibrary:
      return target->exportDialogMaskLibrary();
    // kClosed ends here, as does any index without a case of its own.
    default:
      return target->exportDialogClosed();
  }
}

void KPExportViewController::touchedOutside(KPTouchObserver&) {
  // Touches during an animation must be ignored: after choose() has picked a target, the dialog is
  // still fading out and sendOutcome() has yet to read buttonIndex_. Writing kClosed at that
  // moment would turn the chosen export into a plain close.
  if (!view()->superview() || isAnimating_ || oZAppData::getAppData()->isUIKova()) return;
  buttonIndex_ = kClosed;
  hideDialog();
}

void KPExportViewController::presentationControllerDidDismiss(plat::ui::PresentationController&) {
  // The presentation has already gone, so there is nothing to hide and the outcome is sent
  // directly.
  buttonIndex_ = kClosed;
  sendOutcome();
}

// ---- Targets

void KPExportViewController::choose(int index, const char* event) {
  // The index is stored before hiding because hideDialogKova() can call sendOutcome() immediately,
  // and that reads it.
  buttonIndex_ = index;
  plat::Analytics::logEvent(event);
  hideDialog();
}

void KPExportViewController::saveToCameraRoll() {
  choose(kCameraRoll, "export_save_image");
}
void KPExportViewController::share() {
  choose(kShare, "export_share_image");
}
void KPExportViewController::openWithApp() {
  choose(kOpenWith, "export_open_with");
}
void KPExportViewController::saveToMaskLib() {
  choose(kMaskLibrary, "export_save_mask");
}
void KPExportViewController::exportProject() {
  choose(kProject, "export_project");
}
void KPExportViewController::exportPSD() {
  choose(kPSD, "export_psd");
}

void KPExportViewController::createVideoWithVorandelV() {
  // This target bypasses choose(): it hands the image over directly, sets no buttonIndex_ and does
  // not itself hide the dialog or send an outcome.
  plat::Analytics::logEvent("save_video_to_vorandelv");
  oZAppData::getAppData()->sendImageToVideoEditorAsSession(true);
}

void KPExportViewController::close() {
  buttonIndex_ = kClosed;
  hideDialogKova();
}

// ---- Image and format

void KPExportViewController::blendedImageSelected() {
  chooseImage(false);
}

void KPExportViewController::currentLayerSelected() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  // For an adjustment layer the user gets a message and the previous choice stands. Having no
  // current layer does not stop the choice.
  if (layer && layer->isAdjustment()) {
    oZInfoView::showMessage(L("Adjustment layer cannot be saved."));
    return;
  }
  chooseImage(true);
}

// Both image choices meet here. It marks the chosen tile, switches the mask library target, which
// is enabled for the current layer only, and rebuilds the format list to suit.
void KPExportViewController::chooseImage(bool currentLayer) {
  const bool kova = oZAppData::getAppData()->isUIKova();
  const auto& settings = oZSettings::getSettings();
  const Color chosen = kova ? settings.getGradientColor1() : settings.getSchemeColorPrimary();
  const Color other{0.3, 0.3, 0.3, 1};
  maskLibButton_->setEnabled(currentLayer);
  maskLibLabel_->setAlpha(currentLayer ? 1 : kUnavailableAlpha);
  blendButtonView_->setBorderWidth(2);
  currentLayerButtonView_->setBorderWidth(2);
  blendButtonView_->setBorderColor(currentLayer ? other : chosen);
  currentLayerButtonView_->setBorderColor(currentLayer ? chosen : other);
  // Must be set before setupSegmentControl() below, which reads it to decide which formats to list
  // and which stored format to select.
  isCurrentLayerSelected_ = currentLayer;
  if (kova && blendedLabelContainer_ && currentLayerLabelContainer_) {
    blendedLabelContainer_->setAlpha(currentLayer ? 0 : 1);
    currentLayerLabelContainer_->setAlpha(currentLayer ? 1 : 0);
    blendedLabel_->setBackgroundColor(currentLayer ? other : Color::clear());
    currentLayerLabel_->setBackgroundColor(currentLayer ? Color::clear() : other);
  }
  setupSegmentControl();
}

// A stored HEIC choice where HEIC cannot be written would select a segment
// that does not exist and fail the save; it reads (and is kept) as PNG.
int KPExportViewController::storedFileFormat() const {
  // Although the method is const, it can change and save the settings. Callers that read the
  // settings directly afterwards, such as blendedImage(), then see the corrected format.
  auto& settings = oZSettings::getSettings();
  if (settings.exportFileFormat() == kFormatHEIC && !oZIsHEICWritingSupported()) {
    settings.setExportFileFormat(kFormatPNG);
    settings.serialize();
  }
  return settings.exportFileFormat();
}

// The current layer has a format setting of its own, with the same numbers and the same HEIC rule,
// so choosing one there leaves the blended image's format alone.
int KPExportViewController::storedMaskFormat() const {
  auto& settings = oZSettings::getSettings();
  if (settings.exportMaskFormat() == kFormatHEIC && !oZIsHEICWritingSupported()) {
    settings.setExportMaskFormat(kFormatPNG);
    settings.serialize();
  }
  return settings.exportMaskFormat();
}

// Builds a new control on each change of image, because the two lists differ: the current layer is
// offered no JPEG formats.
void KPExportViewController::setupSegmentControl() {
  const bool heic = oZIsHEICWritingSupported();
  std::vector<oZSegmentedControl::Item> items;
  if (!isCurrentLayerSelected_) {
    items = {L("JPEG"), L("JPEG-HQ")};
  }
  items.emplace_back(L("PNG"));
  if (heic) items.emplace_back(L("HEIC"));
  // Without this the old control would stay in the container beneath the new one.
  if (formatSegmentedControl_) formatSegmentedControl_->removeFromSuperview();
  formatSegmentedControl_ = View::make<oZSegmentedControl>(items, formatContainer_->bounds(), false);
  formatSegmentedControl_->setDelegate(self());
  formatSegmentedControl_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth);
  formatContainer_->setBackgroundColor(Color::clear());
  formatContainer_->addSubview(formatSegmentedControl_);
  // The current layer's list starts at PNG, so its positions are two below the format numbers:
  // HEIC, 3, is segment 1. A stored 0 would give -2; the check below keeps negative values from
  // wrapping to a huge unsigned index.
  const int selected = isCurrentLayerSelected_ ? storedMaskFormat() - 2 : storedFileFormat();
  if (selected >= 0) formatSegmentedControl_->setSelectedSegmentIndex(static_cast<uint32_t>(selected));
}

void KPExportViewController::segmentControlSegmentSelected(oZSegmentedControl&, int index) {
  auto& settings = oZSettings::getSettings();
  if (isCurrentLayerSelected_) {
    // Reverses the shift made in setupSegmentControl(): segment 0 is stored as 2, PNG.
    settings.setExportMaskFormat(index + 2);
  } else {
    // Compared before the new format is stored; afterwards both sides would be equal and the
    // preview would never change its backdrop.
    const bool swap =
        formatSupportsTransparency(settings.exportFileFormat()) != formatSupportsTransparency(index);
    settings.setExportFileFormat(index);
    if (swap) setupBlendedImage();
  }
  settings.serialize();
}

// ---- Previews

const std::shared_ptr<oZImage>& KPExportViewController::blendedImage() const {
  // Both versions are kept so that a format change only swaps pictures and renders nothing. Either
  // pointer is null until createBlendedImage() has delivered it.
  return formatSupportsTransparency(oZSettings::getSettings().exportFileFormat()) ? blendedOverCheckerboard_
                                                                                  : blendedOverBlack_;
}

const std::shared_ptr<oZImage>& KPExportViewController::otherBlendedImage() const {
  return formatSupportsTransparency(oZSettings::getSettings().exportFileFormat()) ? blendedOverBlack_
                                                                                  : blendedOverCheckerboard_;
}

void KPExportViewController::setupCurrentImage() {
  const auto picture = currentLayerImage_ ? currentLayerImage_->getAlphaBlendedUIImage() : nullptr;
  // When no picture can be had, the view keeps the one it shows.
  if (picture) currentLayerImageView_->setImage(*picture);
  // An adjustment layer has no picture to save: its tile says so and looks
  // unavailable, rather than offering a black picture.
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  const bool unavailable = layer && layer->isAdjustment();
  currentLayerLabel_->setText(unavailable ? L("Adjustment layer cannot be saved.")
                                          : L("Current Layer Image"));
  currentLayerLabel_->setAdjustsFontSizeToFitWidth(unavailable);
  currentLayerButtonView_->setAlpha(unavailable ? kUnavailableAlpha : 1);
  currentLayerImageView_->setAlpha(unavailable ? kUnavailableAlpha : 1);
}

void KPExportViewController::setupBlendedImage() {
  const auto& shown = blendedImage();
  const auto picture = shown ? shown->getAlphaBlendedUIImage() : nullptr;
  // An empty image replaces the old one here, so a preview on the wrong backdrop does not linger
  // while the right one is still missing.
  blendImageView_->setImage(picture ? *picture : plat::graphics::Image());
}

// The picture that arrives need not be the one on show. Since setupBlendedImage() chooses again by
// the current format, the order of arrival does not matter, nor does a format change made during
// rendering.
void KPExportViewController::storeBlended(std::shared_ptr<oZImage> image, bool overCheckerboard) {
  (overCheckerboard ? blendedOverCheckerboard_ : blendedOverBlack_) = std::move(image);
  setupBlendedImage();
}

// Reads the app state first, renders on the background queue, then returns to the main queue to
// store the pixels and update the tile. With no layer or no layer image, the tile is left
// untouched.
void KPExportViewController::createCurrentLayerImage() {
  const auto state = oZAppData::getAppData();
  const auto layer = state->getCurrentLayer();
  if (!layer || !layer->image()) return;
  const bool liveFilter = state->enableActiveFilter();
  // Held weakly so that a slow render does not keep a closed dialog alive; the layer is captured
  // strongly because the render needs it.
  std::weak_ptr<KPExportViewController> weak = self();
  state->backgroundQueue().async([weak, layer, liveFilter] {
    const auto source = layer->image();
    const Size size = oZUtility::getMaxSizeForMaxDimArbitrarySize(kPreviewSide, source->size());
    auto copy = KPMetalImage::createWithSize(size);
    auto backdrop = KPMetalImage::createWithSize(size);
    if (!copy || !backdrop) return;
    // The copy has to be complete before the filter, the fill and the paste below use it.
    copy->copyImageWaitUntilCompleted(source, true);
    if (liveFilter) copy = KPActiveFilter::imageUnderLiveFilter(copy, layer->attributes());
    // An adjustment layer carries no picture of its own: black, alpha kept.
    if (layer->isAdjustment())
      copy->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 1, 7, true);
    KPCheckboardProjector projector;
    // The four corners from -1 to 1 cover the whole backdrop. The layer is pasted on top, so the
    // checks show through wherever it is transparent.
    projector.projectCheckboardOnWithVertices(backdrop, {-1, -1, 1, -1, -1, 1, 1, 1});
    backdrop->pasteImageBlendModeWaitUntilCompleted(copy, 1, true);
    auto pixels = backdrop->getPixelRepresentation();
    plat::DispatchQueue::main().async([weak, pixels] {
      auto dialog = weak.lock();
      // The dialog may have gone by now, or the pixels may not have been readable; in both cases
      // the result is dropped.
      if (!dialog || !pixels) return;
      dialog->currentLayerImage_ = pixels;
      dialog->setupCurrentImage();
    });
  });
}

void KPExportViewController::createBlendedImage() {
  const auto state = oZAppData::getAppData();
  const auto stack = state->getLayerStack();
  if (!stack) return;
  // storedFileFormat() is used rather than the raw setting so that an unsupported HEIC is
  // corrected before a backdrop is picked.
  const bool transparent = formatSupportsTransparency(storedFileFormat());
  std::weak_ptr<KPExportViewController> weak = self();
  state->backgroundQueue().async([weak, stack, transparent] {
    // Renders the backdrop that suits the stored format first, so the visible preview is ready
    // soonest. For a format with transparency the order is checkerboard, then black.
    for (bool overCheckerboard : {transparent, !transparent}) {
      // The last argument asks for a black background, hence the negation.
      const auto flat = stack->getFlattenImageOfSizeIsBlackBackground(kPreviewSide, !overCheckerboard);
      auto pixels = flat ? flat->getPixelRepresentation() : nullptr;
      // Each picture is delivered on its own, so the first does not wait for the second. A failed
      // one is skipped and its slot keeps what it had.
      plat::DispatchQueue::main().async([weak, pixels, overCheckerboard] {
        if (auto dialog = weak.lock(); dialog && pixels) dialog->storeBlended(pixels, overCheckerboard);
      });
    }
  });
}
