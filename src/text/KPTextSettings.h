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

#include "core/oZColorFunctions.h"
#include "features/KPItemStyleSettings.h"
#include "platform/ui/FontPickerViewController.h"
#include "text/KPTileTextureDelegate.h"
#include "text/oZFontPickerDelegate.h"

class KPTileTexturePicker;
class oZFontPickerViewController;

class KPTextSettings : public KPItemStyleSettings,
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
  static constexpr double kFontListAnimation = 0.15;
  static constexpr double kFontListMargin = 44;
  static constexpr int kVisibleFonts = 6;

  // --- panel hooks
  std::optional<std::vector<std::string>> getSettingNames() override;
  std::shared_ptr<KPToolExtendedSettings> createSettings() override;
  void syncControls() override;
  void updateSlider() override;
  void updateSettings() override;
  void changeOrientationTo(int64_t orientation) override;

  // --- button actions
  void color();
  void tileTexture();
  void systemFonts();
  void spaceX();
  void spaceY();
  void outlineA();
  void outlineB();
  void systemFontNew();
  void systemFontOld();

  // --- pickers
  void tileSelected(int32_t index) override;
  void tilePickerClosed() override {}
  void fontPickedFontName(oZFontPickerViewController& picker, const std::string& fontName) override;
  void fontPickerClosed(oZFontPickerViewController& picker) override;
  void fontPickerViewControllerDidPickFont(plat::ui::FontPickerViewController& picker,
                                           const std::string& family) override;
  void fontPickerViewControllerDidCancel(plat::ui::FontPickerViewController& picker) override;

  // --- the custom-font grid
  // The grid caption of a 1-based position: "FN 9", "FN10".
  static std::string fontCaption(int64_t position);

  // --- controls and state
  const std::shared_ptr<plat::ui::Button>& tileButton() const { return tileButton_; }
  const std::shared_ptr<plat::ui::Button>& systemFontsButton() const { return systemFontsButton_; }
  const std::shared_ptr<plat::ui::Button>& spaceXButton() const { return spaceXButton_; }
  const std::shared_ptr<plat::ui::Button>& spaceYButton() const { return spaceYButton_; }
  const std::shared_ptr<plat::ui::Button>& outlineAButton() const { return outlineAButton_; }
  const std::shared_ptr<plat::ui::Button>& outlineBButton() const { return outlineBButton_; }
  const std::shared_ptr<plat::ui::CollectionView>& fontCollectionView() const { return fontCollectionView_; }
  const std::shared_ptr<oZSlider>& spaceSlider() const { return spaceSlider_; }
  const std::shared_ptr<oZSlider>& curvatureSlider() const { return curvatureSlider_; }
  const std::shared_ptr<oZSlider>& outlineWidthSlider() const { return outlineWidthSlider_; }
  std::vector<std::shared_ptr<plat::ui::View>> allControls() const override;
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

 protected:
  KPTextSettings() = default;
  void loadView() override;
  void viewDidLoad() override;
  // The custom-font grid: "Abc" in each font.
  const std::shared_ptr<plat::ui::CollectionView>& itemGrid() const override { return fontCollectionView_; }
  int64_t gridItemCount() const override { return static_cast<int64_t>(mCustomFontNames.size()); }
  void fillGridCell(plat::ui::CollectionViewCell& cell, int64_t item) override;
  void gridItemSelected(int64_t item) override;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getParamsLayout();
  // Basic, Shadow and Outline colours; Basic's also drops the tile.
  void takePickedColor(const oZRGBAColor& color, bool final) override;

 private:
  enum class Mark { Chosen, Unchosen, JustPicked };
  static void markButton(plat::ui::Button& button, Mark mark);
  void showCategoryControls(int64_t category);
  void updateSpacingUI();
  void updateOutlineUI();
  void updateTileTextureButton();
  void refreshBasic();
  void refreshFont();
  void refreshShadow();
  void refreshOutline();
  void writeOutlineWidth(float leastHollow);
  void closeFontList();
  void tellChanged();
  std::shared_ptr<KPTextSettings> self();

  std::shared_ptr<KPTileTexturePicker> mTilleTexturePicker;
  oZRGBAColor mPickedTextColor;
  oZRGBAColor mPickedShadowColor;
  oZRGBAColor mPickedOutlineColor;
  bool mSpaceXSelected = true;
  bool mOutlineASelected = true;
  std::vector<std::string> mCustomFontNames;
  std::map<std::string, int64_t> mCustomFontIndex;
  std::shared_ptr<oZFontPickerViewController> mFontPickerViewController;
  std::shared_ptr<plat::ui::FontPickerViewController> systemFontPicker_;

  std::shared_ptr<plat::ui::Button> tileButton_;
  std::shared_ptr<plat::ui::Button> systemFontsButton_;
  std::shared_ptr<plat::ui::Button> spaceXButton_;
  std::shared_ptr<plat::ui::Button> spaceYButton_;
  std::shared_ptr<plat::ui::Button> outlineAButton_;
  std::shared_ptr<plat::ui::Button> outlineBButton_;
  std::shared_ptr<plat::ui::CollectionView> fontCollectionView_;
  std::shared_ptr<oZSlider> spaceSlider_;
  std::shared_ptr<oZSlider> curvatureSlider_;
  std::shared_ptr<oZSlider> outlineWidthSlider_;
};
