#pragma once

// The settings of the mask from an image: a button that opens the image
// picker (photo albums, stock photos, pasteboard) once the photo library
// lets the program in, and the picture's contrast, brightness and invert,
// sent to the texture tool on every change. A picked picture is capped at
// the largest GPU side and handed to the tool through the editor state;
// the "Loading..." cover stays up until then, and comes down also when no
// picture arrives. Limited library access counts as granted. While a
// slider is dragged the container fades around it. Main thread only, but
// for the conversion of a picture handed over directly.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "io/picker/KPPhotoAccess.h"
#include "io/picker/KPPhotoBrowserDelegate.h"
#include "maskscreens/oZMaskSettings.h"

namespace plat {
class Timer;
}
class KPPhotoBrowserViewController;
class oZImage;

class oZImageMaskSettings : public oZMaskSettings, public KPPhotoBrowserDelegate {
 public:
  static constexpr uint64_t kPickerSources = 19;

  ~oZImageMaskSettings() override;

  // The picture as the tool gets it: scaled to fit the largest GPU side.
  static std::shared_ptr<oZImage> cappedPicture(const plat::graphics::Image& picture);

  void loadImageAsMask();
  int photoPermission() const { return photoAccess_.answer(); }

  std::shared_ptr<plat::ui::Button> mLoadButton() const { return mLoadButton_.lock(); }
  std::shared_ptr<oZSlider> mSliderContrast() const { return mSliderContrast_.lock(); }
  std::shared_ptr<oZSlider> mSliderBrigheness() const { return mSliderBrigheness_.lock(); }
  std::shared_ptr<oZCheckButtonView> mInvertSwitch() const { return mInvertSwitch_.lock(); }
  std::shared_ptr<plat::ui::Label> mContrastLabel() const { return mContrastLabel_.lock(); }
  std::shared_ptr<plat::ui::Label> mBrightnessLabel() const { return mBrightnessLabel_.lock(); }
  const std::shared_ptr<KPPhotoBrowserViewController>& mPhotoBrowserController() const {
    return mPhotoBrowserController_;
  }
  bool isWaitingForPermission() const { return photoAccess_.isWaiting(); }

  void sliderValueWillChange(oZSlider& slider) override;
  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;
  void sliderCancelled(oZSlider& slider) override;

  void photoBrowserLoadAssetWithCropRectFixedSize(const std::string& assetIdentifier,
                                                  const plat::Rect& cropRect,
                                                  std::optional<plat::Size> fixedSize) override;
  void photoBrowserLoadImageWithCropRectFixedSize(const plat::graphics::Image& image,
                                                  const plat::Rect& cropRect,
                                                  std::optional<plat::Size> fixedSize) override;
  void photoBrowserMaskAtIndex(int32_t) override {}
  void photoBrowserCancelled() override;
  void photoBrowserWillCancel() override {}

 protected:
  oZImageMaskSettings() = default;
  void loadView() override;

 private:
  void maskParamsChanging();
  void launchNewPhotoBrowser();
  // Converts on the background queue and stores the result on the main one.
  static void handOverPicture(plat::graphics::Image picture);
  static void storePicture(const std::shared_ptr<oZImage>& picture);

  std::weak_ptr<plat::ui::Button> mLoadButton_;
  std::weak_ptr<oZSlider> mSliderContrast_;
  std::weak_ptr<oZSlider> mSliderBrigheness_;
  std::weak_ptr<oZCheckButtonView> mInvertSwitch_;
  std::weak_ptr<plat::ui::Label> mContrastLabel_;
  std::weak_ptr<plat::ui::Label> mBrightnessLabel_;
  std::shared_ptr<KPPhotoBrowserViewController> mPhotoBrowserController_;
  KPPhotoAccess photoAccess_;
};
