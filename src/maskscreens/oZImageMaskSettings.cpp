/*
 * Builds the image mask panel and carries a chosen picture from the picker to the shared app data.
 * The load button asks for photo access, then opens the picker, which calls back into this class.
 * A library asset is fetched first and a direct image is used at once; both meet in
 * handOverPicture, which converts in the background and finishes in storePicture on the main
 * queue. The callbacks raise the loading cover, so each way out of that chain has to lift it.
 */
#include "maskscreens/oZImageMaskSettings.h"

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "gpu/KPMetalImage.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "masks/KPMaskSettings.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Button.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZCheckButtonView.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZSlider.h"

namespace ui = plat::ui;

oZImageMaskSettings::~oZImageMaskSettings() = default;

void oZImageMaskSettings::loadView() {
  oZMaskSettings::loadView();
  const auto values = settings();
  // The button and switch callbacks capture nothing and get the panel as an argument, so they do
  // not keep it alive.
  mLoadButton_ = addButton(L("Image"), captionFrame(6, 30), [](oZMaskSettings& panel) {
    static_cast<oZImageMaskSettings&>(panel).loadImageAsMask();
  });
  mInvertSwitch_ = addCheckButton(
      L("Invert mask"), controlFrame(6, 30), values->imageInvertColors(),
      [](oZMaskSettings& panel, bool) { static_cast<oZImageMaskSettings&>(panel).maskParamsChanging(); });
  mContrastLabel_ = addLabel(L("Contrast"), captionFrame(42, 34));
  mSliderContrast_ = addSlider(controlFrame(42, 34), values->imageContrast());
  mBrightnessLabel_ = addLabel(L("Brightness"), captionFrame(78, 34));
  mSliderBrigheness_ = addSlider(controlFrame(78, 34), values->imageBrightness());
}

// Writes all three values whichever control moved, then notifies the tool. A control that no
// longer exists leaves its stored value alone.
void oZImageMaskSettings::maskParamsChanging() {
  const auto values = settings();
  if (const auto invert = mInvertSwitch()) values->setImageInvertColors(invert->checked());
  if (const auto contrast = mSliderContrast()) values->setImageContrast(contrast->value());
  if (const auto brightness = mSliderBrigheness()) values->setImageBrightness(brightness->value());
  sendParamsChanged();
}

// Starts a fade that either sliderValueChanged or sliderCancelled has to undo.
void oZImageMaskSettings::sliderValueWillChange(oZSlider& slider) {
  fadeAllBut(std::static_pointer_cast<ui::View>(slider.shared_from_this()));
}

void oZImageMaskSettings::sliderValueChanging(oZSlider&, float) {
  maskParamsChanging();
}

// Only ends the fade; storing and sending happen in sliderValueChanging.
void oZImageMaskSettings::sliderValueChanged(oZSlider&, float) {
  unfade();
}

void oZImageMaskSettings::sliderCancelled(oZSlider&) {
  // No release report follows; without this the sheet would stay faded.
  unfade();
}

// ---- Permission ----

void oZImageMaskSettings::loadImageAsMask() {
  // The answer may come after the panel has gone. The weak reference then makes the callback do
  // nothing instead of opening a picker for a dead panel.
  const std::weak_ptr<ViewController> weakSelf = shared_from_this();
  photoAccess_.requestThen([weakSelf] {
    if (const auto self = std::static_pointer_cast<oZImageMaskSettings>(weakSelf.lock()))
      self->launchNewPhotoBrowser();
  });
}

void oZImageMaskSettings::launchNewPhotoBrowser() {
  const auto self = std::static_pointer_cast<oZImageMaskSettings>(shared_from_this());
  // This shared_ptr shares ownership with self but points at the delegate base of the same object,
  // so the picker gets the interface without a second owner count.
  mPhotoBrowserController_ = KPPhotoBrowserViewController::launchPhotoBrowserWithDelegateForTypesActiveType(
      std::shared_ptr<KPPhotoBrowserDelegate>(self, this), kPickerSources, 0);
}

// ---- Hand-over ----

std::shared_ptr<oZImage> oZImageMaskSettings::cappedPicture(const plat::graphics::Image& picture) {
  return oZImage::createWithImageWithMaxResolution(picture,
                                                   static_cast<float>(oZCommon::getMaxSupportedGPUDim()));
}

// Last step of both picture paths, run on the main queue. A null or zero-sized picture is logged
// and leaves the stored mask image as it was.
void oZImageMaskSettings::storePicture(const std::shared_ptr<oZImage>& picture) {
  if (picture && picture->width() > 0 && picture->height() > 0) {
    // The picture is stored before the cover goes and the message appears, so it is in place when
    // the user is told to accept it.
    oZAppData::getAppData()->setMaskImageMask(KPMetalImage::createWithImage(*picture));
    oZAppCoverView::uncover();
    oZInfoView::showMessage(L("Double tap to accept mask"));
    return;
  }
  plat::logError("oZImageMaskSettings: the picked picture could not be converted");
  oZAppCoverView::uncover();
}

void oZImageMaskSettings::handOverPicture(plat::graphics::Image picture) {
  // The job owns the picture and calls only static functions, so the hand-over completes even if
  // the panel is closed meanwhile.
  oZAppData::getAppData()->backgroundQueue().async([picture = std::move(picture)] {
    auto converted = cappedPicture(picture);
    // Back to the main queue, because storePicture changes the editor state and touches the cover
    // and the message view.
    plat::DispatchQueue::main().async([converted] { storePicture(converted); });
  });
}

void oZImageMaskSettings::photoBrowserLoadAssetWithCropRectFixedSize(const std::string& assetIdentifier,
                                                                     const plat::Rect& cropRect,
                                                                     std::optional<plat::Size>) {
  oZAppCoverView::coverAppWithMessageShowActivity(L("Loading..."), true);
  const auto assets =
      plat::photos::PhotoLibrary::shared()->fetchAssetsWithLocalIdentifiers({assetIdentifier});
  // The identifier may no longer match a photo. Leaving here without lifting the cover would block
  // the app behind it.
  if (assets.count() == 0) {
    plat::logError("oZImageMaskSettings: no photo {} in the library", assetIdentifier);
    oZAppCoverView::uncover();
    return;
  }
  oZUtility::loadImageFromAssetAsyncCropRectCompletion(
      assets.firstObject(), cropRect, [](std::optional<plat::graphics::Image> picture) {
        // An empty optional is the loader's failure report; it must be checked before the picture
        // is moved out below.
        if (!picture) {
          plat::logError("oZImageMaskSettings: the photo library delivered no picture");
          oZAppCoverView::uncover();
          return;
        }
        handOverPicture(std::move(*picture));
      });
}

// The image is already in memory, so the library steps are skipped. The crop rectangle and fixed
// size are not used on this path.
void oZImageMaskSettings::photoBrowserLoadImageWithCropRectFixedSize(const plat::graphics::Image& image,
                                                                     const plat::Rect&,
                                                                     std::optional<plat::Size>) {
  oZAppCoverView::coverAppWithMessageShowActivity(L("Loading..."), true);
  handOverPicture(image);
}

// Drops the panel's hold on the picker. The two load callbacks leave it set, and the next launch
// replaces it.
void oZImageMaskSettings::photoBrowserCancelled() {
  mPhotoBrowserController_.reset();
}
