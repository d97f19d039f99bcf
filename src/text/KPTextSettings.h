#pragma once

// The Text feature's settings panel: six categories ("Basic", "Font",
// "Spacing", "Shadow", "Curve", "Outline") whose controls share the one
// row under the category strip; a category shows its controls (alpha 1)
// and hides the others (alpha 0). The panel writes only the store's text
// group and tells its host (toolSettingsParamsChanging while a value
// moves, toolSettingsParamsChanged when it is final); the host has the
// text tool copy the store into the edited text and asks the panel to
// syncControls when another text becomes current.
//
// Sliders run 0..1 and show scale x (value + bias). A slider event writes
// the key of the slider that moved and no other, so a slider of a hidden
// category never carries one text's value into another; syncControls also
// takes the outline mode again from the sign of the stored width.
//
// Companions: the colour picker (Basic, Shadow, Outline), the tile strip
// (Basic), the custom-font grid and the system font picker (Font), and the
// shadow sub-panel KPTextExtension (Shadow). Nothing is saved. Main thread.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/oZAutorotateHandler.h"
#include "core/oZColorFunctions.h"
#include "features/KPToolSettingsExtendedBase.h"
#include "platform/ui/FontPickerViewController.h"
#include "text/KPTileTextureDelegate.h"
#include "text/oZFontPickerDelegate.h"
#include "uikit/KPColorPickerDelegate.h"
#include "uikit/KPColorPickerHolder.h"

namespace plat::ui {
class Button;
class CollectionView;
class CollectionViewFlowLayout;
class Label;
}  // namespace plat::ui
class KPTileTexturePicker;
class oZFontPickerViewController;
class oZSlider;

class KPTextSettings : public KPToolSettingsExtendedBase,
                       public oZAutorotateHandler,
                       public KPColorPickerDelegate,
                       public oZFontPickerDelegate,
                       public KPTileTextureDelegate,
                       public plat::ui::FontPickerViewControllerDelegate {
 public:
  enum Category : int64_t { kBasic = 0, kFont, kSpacing, kShadow, kCurve, kOutline };
  // Stored outline width per slider unit, and the least width of a hollow
  // outline from the slider and from its mode button.
  static constexpr float kOutlineScale = 6;
  static constexpr float kLeastHollowFromSlider = 0.2f;
  static constexpr float kLeastHollowFromButton = 0.1f;
  static constexpr float kSpacingXSnap = 0.5f;
  static constexpr float kSpacingYSnap = 0.3f;
  static constexpr double kPickerFade = 0.2;
  static constexpr double kFontListAnimation = 0.15;
  static constexpr double kFontListMargin = 44;
  static constexpr int kVisibleFonts = 6;

  ~KPTextSettings() override;

  // --- panel hooks
  std::optional<std::vector<std::string>> getSettingNames() override;
  std::shared_ptr<KPToolExtendedSettings> createSettings() override;
  void syncControls() override;
  void updateSlider() override;
  void updateSettings() override;
  void willUpdateSettings() override;
  void settingWillHideWithApply(bool apply) override;
  void changeOrientationTo(int64_t orientation) override;

  // The slider that moves is the one whose key a change writes.
  void sliderValueWillChange(oZSlider& slider) override;
  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;
  void sliderCancelled(oZSlider& slider) override;

  // --- button actions
  void color();
  void tileTexture();
  void shadowSettings();
  void systemFonts();
  void spaceX();
  void spaceY();
  void outlineA();
  void outlineB();
  void systemFontNew();
  void systemFontOld();

  // --- pickers
  void colorPickerColorChanging(const oZRGBAColor& color) override;
  void colorPickerColorChanged(const oZRGBAColor& color) override;
  bool handlesColorPickerClosed() const override { return true; }
  void colorPickerClosed() override;
  void tileSelected(int32_t index) override;
  void tilePickerClosed() override {}
  void fontPickedFontName(oZFontPickerViewController& picker, const std::string& fontName) override;
  void fontPickerClosed(oZFontPickerViewController& picker) override;
  void fontPickerViewControllerDidPickFont(plat::ui::FontPickerViewController& picker,
                                           const std::string& family) override;
  void fontPickerViewControllerDidCancel(plat::ui::FontPickerViewController& picker) override;

  // --- the category strip (the base's) and the custom-font grid
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& view, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                              const plat::ui::IndexPath& indexPath) override;
  // The grid caption of a 1-based position: "FN 9", "FN10".
  static std::string fontCaption(int64_t position);

  // --- controls and state
  const std::shared_ptr<plat::ui::Button>& colorButton() const { return colorButton_; }
  const std::shared_ptr<plat::ui::Button>& tileButton() const { return tileButton_; }
  const std::shared_ptr<plat::ui::Button>& settingsButton() const { return settingsButton_; }
  const std::shared_ptr<plat::ui::Button>& systemFontsButton() const { return systemFontsButton_; }
  const std::shared_ptr<plat::ui::Button>& spaceXButton() const { return spaceXButton_; }
  const std::shared_ptr<plat::ui::Button>& spaceYButton() const { return spaceYButton_; }
  const std::shared_ptr<plat::ui::Button>& outlineAButton() const { return outlineAButton_; }
  const std::shared_ptr<plat::ui::Button>& outlineBButton() const { return outlineBButton_; }
  const std::shared_ptr<plat::ui::CollectionView>& fontCollectionView() const { return fontCollectionView_; }
  const std::shared_ptr<oZSlider>& shadowOpacitySlider() const { return shadowOpacitySlider_; }
  const std::shared_ptr<oZSlider>& spaceSlider() const { return spaceSlider_; }
  const std::shared_ptr<oZSlider>& curvatureSlider() const { return curvatureSlider_; }
  const std::shared_ptr<oZSlider>& outlineWidthSlider() const { return outlineWidthSlider_; }
  const std::shared_ptr<plat::ui::Label>& opacityLabel() const { return opacityLabel_; }
  // Every control of the row, in one list.
  std::vector<std::shared_ptr<plat::ui::View>> allControls() const;
  const std::shared_ptr<KPColorPicker>& colorPicker() const { return mColorPicker.picker(); }
  const std::shared_ptr<KPTileTexturePicker>& tileTexturePicker() const { return mTilleTexturePicker; }
  const std::shared_ptr<oZFontPickerViewController>& fontPickerViewController() const {
    return mFontPickerViewController;
  }
  const std::shared_ptr<plat::ui::FontPickerViewController>& systemFontPicker() const {
    return systemFontPicker_;
  }
  const std::vector<std::string>& customFontNames() const { return mCustomFontNames; }
  bool spaceXSelected() const { return mSpaceXSelected; }
  bool outlineASelected() const { return mOutlineASelected; }
  const oZRGBAColor& pickedTextColor() const { return mPickedTextColor; }
  const oZRGBAColor& pickedShadowColor() const { return mPickedShadowColor; }
  const oZRGBAColor& pickedOutlineColor() const { return mPickedOutlineColor; }
  int64_t currentOrientation() const { return mCurrentOrientation; }

 protected:
  KPTextSettings() = default;
  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void getParamsLayout();

 private:
  enum class Mark { Chosen, Unchosen, JustPicked };
  static void markButton(plat::ui::Button& button, Mark mark);
  void showCategoryControls(int64_t category);
  void updateSpacingUI();
  void updateOutlineUI();
  void updateTileTextureButton();
  void showButtonColor(const plat::graphics::Color& color);
  void refreshBasic();
  void refreshFont();
  void refreshShadow();
  void refreshOutline();
  void writeOutlineWidth(float leastHollow);
  void takePickedColor(const oZRGBAColor& color, bool final);
  void closeFontList();
  void tellChanged();
  std::shared_ptr<KPTextSettings> self();

  KPColorPickerHolder mColorPicker;
  std::shared_ptr<KPTileTexturePicker> mTilleTexturePicker;
  oZRGBAColor mPickedTextColor;
  oZRGBAColor mPickedShadowColor;
  oZRGBAColor mPickedOutlineColor;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mFontFlowLayout;
  bool mSpaceXSelected = true;
  bool mOutlineASelected = true;
  std::vector<std::string> mCustomFontNames;
  std::map<std::string, int64_t> mCustomFontIndex;
  std::shared_ptr<oZFontPickerViewController> mFontPickerViewController;
  std::shared_ptr<plat::ui::FontPickerViewController> systemFontPicker_;
  bool mLoaded = false;
  // The slider of the running drag; null between drags.
  const oZSlider* mMovingSlider = nullptr;

  std::shared_ptr<plat::ui::Button> colorButton_;
  std::shared_ptr<plat::ui::Button> tileButton_;
  std::shared_ptr<plat::ui::Button> settingsButton_;
  std::shared_ptr<plat::ui::Button> systemFontsButton_;
  std::shared_ptr<plat::ui::Button> spaceXButton_;
  std::shared_ptr<plat::ui::Button> spaceYButton_;
  std::shared_ptr<plat::ui::Button> outlineAButton_;
  std::shared_ptr<plat::ui::Button> outlineBButton_;
  std::shared_ptr<plat::ui::CollectionView> fontCollectionView_;
  std::shared_ptr<oZSlider> shadowOpacitySlider_;
  std::shared_ptr<oZSlider> spaceSlider_;
  std::shared_ptr<oZSlider> curvatureSlider_;
  std::shared_ptr<oZSlider> outlineWidthSlider_;
  std::shared_ptr<plat::ui::Label> opacityLabel_;
};
