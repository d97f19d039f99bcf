#pragma once

// The cast shadow's Home tool bar: a strip of "Opacity" and "Blur amount",
// one slider for the chosen entry (shown 0 to 100), a colour button and a
// delete button, with the canvas view (KPShadowView) it owns. Opening it
// gives a layer without a shadow a new default one (black, alpha 200, blur
// 5); cancel puts back the shadow the layer had, or none; accept saves the
// stack and the project preview and records no history step.
//
// Every bar edit runs syncParamsAndFinal: the layer's parameters are copied,
// edited and swapped in under the stack's shadow lock, so a render running
// on the background queue draws either the old shadow or the new one. A
// final edit renders at once; a non-final blur or colour edit renders on the
// editor's background queue when an image exists; an opacity edit only
// recomposites.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "classic/pages/KPHomeToolsBottomBar.h"
#include "core/oZColorFunctions.h"
#include "document/KPShadowParams.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "uikit/KPColorPickerDelegate.h"
#include "uikit/oZSliderDelegate.h"

namespace plat::ui {
class Button;
class CollectionView;
class CollectionViewFlowLayout;
}  // namespace plat::ui

class KPColorPicker;
class KPLayer;
class KPShadowView;
class oZSlider;

class KPShadowBottomBar : public KPHomeToolsBottomBar,
                          public oZSliderDelegate,
                          public KPColorPickerDelegate,
                          public plat::ui::CollectionViewDataSource,
                          public plat::ui::CollectionViewDelegate {
 public:
  enum Category : int64_t { kOpacity = 0, kBlur = 1 };
  static constexpr float kRemoveBelow = 0.01f;
  static constexpr float kMaxBlur = 50;
  static constexpr uint8_t kNewShadowAlpha = 200;
  static constexpr double kPickerFade = 0.2;
  static constexpr double kBarHeight = 100;

  ~KPShadowBottomBar() override;

  std::shared_ptr<KPHomeToolView> toolView() override;
  std::shared_ptr<KPShadowView> shadowView();
  bool allowZoom() override { return false; }

  void homeToolToolbarClose() override;
  void homeToolToolbarAccept() override;
  std::optional<std::string> homeToolToolbarGetTutorialURL() override;

  void sliderValueChanging(oZSlider&, float value) override;
  void sliderValueChanged(oZSlider&, float value) override;
  // The single path of every bar edit.
  void syncParamsAndFinal(bool final);
  void color();
  void deleteShadow();
  void enableShadow() { syncParamsAndFinal(true); }
  void updateShadow();
  bool isShadowEnabled() const;
  void syncUI();
  void selectCategory(int64_t category);

  void colorPickerColorChanging(const oZRGBAColor& color) override;
  void colorPickerColorChanged(const oZRGBAColor& color) override;
  bool handlesColorPickerClosed() const override { return true; }
  void colorPickerClosed() override;

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView&, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;

  int64_t currentCategory() const { return mCurrentCatagory; }
  const std::shared_ptr<KPShadowParams>& oldParams() const { return mOldParams; }
  bool colorChanged() const { return colorChanged_; }
  float lastBlurRadius() const { return lastBlurRadius_; }
  const std::shared_ptr<KPColorPicker>& colorPicker() const { return mColorPicker; }
  std::shared_ptr<oZSlider> sliderView() const { return sliderView_; }
  std::shared_ptr<plat::ui::Button> colorButton() const { return colorButton_; }
  std::shared_ptr<plat::ui::Button> deleteButton() const { return deleteButton_; }
  std::shared_ptr<plat::ui::CollectionView> collectionView() const { return collectionView_.lock(); }
  // Background renders asked for since the bar opened.
  int backgroundRenders() const { return backgroundRenders_; }

 protected:
  KPShadowBottomBar() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void setupStrip();
  // Two entries across the bar's width, at every layout.
  void layoutStrip();
  void setColorButtonColor(uint8_t red, uint8_t green, uint8_t blue);
  void setDeleteEnabled(bool enabled);
  void removeShadow(const std::shared_ptr<KPLayer>& layer);
  void renderShadow(const std::shared_ptr<KPLayer>& layer, bool final, bool needed);
  void closePicker();
  static void askForComposite();

  std::shared_ptr<KPColorPicker> mColorPicker;
  oZRGBAColor mPickedColor{};
  std::shared_ptr<KPShadowParams> mOldParams;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mFlowLayout;
  std::vector<std::string> mSettingNames;
  int64_t mCurrentCatagory = kOpacity;
  bool colorChanged_ = false;
  float lastBlurRadius_ = 0;
  int backgroundRenders_ = 0;
  std::shared_ptr<KPShadowView> toolView_;
  std::shared_ptr<oZSlider> sliderView_;
  std::shared_ptr<plat::ui::Button> colorButton_;
  std::shared_ptr<plat::ui::Button> deleteButton_;
  std::weak_ptr<plat::ui::CollectionView> collectionView_;
};
