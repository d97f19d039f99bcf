#pragma once

// The one design of the five brush panels (Paint, Effect, Smudge, Clone,
// Retouch), each panel class supplying its data in a Design: its sections
// and the controls each shows (switched by alpha, never added or removed),
// the size factor F of its size slider (size = v * F + 1), the brush its
// first opening in a run writes, its built-in presets and user-preset
// library, the brush designer type it opens, the store group its release
// resets besides the paint-brush group, and its outline option.
//
// All five edit the store's one paint-brush group; each panel class keeps
// its own brush in a KPBrushSnapshot: its first load in a run applies
// preset 0 and its first values, later loads write the snapshot back, and
// every release takes the snapshot and returns the group to its defaults.
// A brush naming a tip that is gone falls back to preset 0 at loading.
//
// The preset strip shows the built-in presets ("PR<n>") and then the user
// presets of the library ("UD<n>"); a long press on a user preset (only
// while the presets section shows) asks before deleting it. Presets are
// written into the store without telling the host: the brush reads them at
// its next stroke. Only the slider tells the host of a change.
//
// The view is built in code (loadView). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brushsettings/KPBrushChooserDelegate.h"
#include "core/oZAutorotateHandler.h"
#include "features/KPToolSettings.h"
#include "platform/graphics/Color.h"
#include "uikit/KPColorPickerDelegate.h"
#include "uikit/KPColorPickerHolder.h"

namespace plat::ui {
class AlertController;
class Label;
class LongPressGestureRecognizer;
}  // namespace plat::ui

class KPBrushSettingsLib;
class KPColorPicker;
class KPEditToolCell;
class oZBrushSizePreview;
class oZCheckButtonView;
class oZFeatureSettingsStore;
struct KPBrushPreset;

class KPBrushSettingsPanel : public KPToolSettings,
                             public oZAutorotateHandler,
                             public plat::ui::GestureRecognizerDelegate,
                             public KPColorPickerDelegate,
                             public KPBrushChooserDelegate {
 public:
  // The panel's controls, as bits of the sets each section shows.
  enum Control : uint32_t {
    kPresetStrip = 1u << 0,
    kSlider = 1u << 1,
    kSizeLabel = 1u << 2,
    kColorButton = 1u << 3,
    kDesignerButton = 1u << 4,
    kZoomCheck = 1u << 5,
    kFlipH = 1u << 6,
    kFlipV = 1u << 7,
  };
  enum class SliderRole { None, Size, Softness, Strength };
  struct Section {
    std::string name;
    uint32_t shows = 0;
    SliderRole slider = SliderRole::None;
  };
  enum class DeleteStyle { ActionSheet, Alert };

  struct Design {
    std::string className;
    std::vector<Section> sections;
    float sizeFactor = 100;
    float firstSize = 20;
    // Unset: the first opening keeps the store's colour.
    std::optional<plat::graphics::Color> firstColor;
    const std::vector<KPBrushPreset>* presets = nullptr;
    // The user-preset library, when the brush has one.
    std::function<std::shared_ptr<KPBrushSettingsLib>()> library;
    // Resource name of the thumbnail of built-in row r.
    std::function<std::string(int64_t)> thumbnail;
    // The brush designer's type, when the panel opens it.
    std::optional<int> designerType;
    bool delegatesDesigner = false;
    // A store group the release resets besides the paint-brush group.
    std::function<void(oZFeatureSettingsStore&)> extraReset;
    bool showOutline = true;
    bool checksTips = true;
    DeleteStyle deletion = DeleteStyle::ActionSheet;
  };

  static constexpr double kPresetStripHeight = 64;
  static constexpr double kPickerFade = 0.2;
  static constexpr double kTurnDuration = 0.3;
  static constexpr double kLongPressDuration = 0.2;
  static constexpr double kLongPressMovement = 5;
  static constexpr int kPresetsPerWidth = 6;

  ~KPBrushSettingsPanel() override;

  const Design& design() const { return design_; }

  // KPToolSettings
  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;
  void willUpdateSettings() override;
  void didUpdateSettings() override;
  void settingWillHideWithApply(bool apply) override;

  // Collection views: the category strip goes to the base.
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& view, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                              const plat::ui::IndexPath& indexPath) override;

  // The library's preset when row names one that could be read, else the
  // built-in row; any other row changes nothing.
  virtual void applyPresetForIndex(int64_t index);
  void usePreviousSettings();
  void saveCurrentSettings();
  bool hasBrushSnapshot() const;
  void showBrushSizeDisplayView();
  void hideBrushSizeDisplayView();
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getParamsLayout();
  void initGestureRecognizers();
  void deleteCustomSettingsAt(int64_t row);
  void updateVisibleCells();
  virtual int64_t numberOfPresets() const;

  // Actions of the controls.
  void color();
  void settings();
  void changeSizeWithZoom(oZCheckButtonView& button);
  // A long press that began at `point` of the panel's view.
  void longPressedAt(plat::Point point);

  // KPBrushChooserDelegate
  void settingsAdded() override;
  void settingsRemoved() override;
  // KPColorPickerDelegate
  void colorPickerColorChanging(const oZRGBAColor& color) override;
  void colorPickerColorChanged(const oZRGBAColor& color) override;
  bool handlesColorPickerClosed() const override { return true; }
  void colorPickerClosed() override;
  // oZAutorotateHandler
  void changeOrientationTo(int64_t orientation) override;
  // GestureRecognizerDelegate: deletion only while the presets show.
  bool gestureRecognizerShouldBegin(plat::ui::GestureRecognizer& recognizer) override;

  int64_t currentPreset() const { return mCurrentPreset; }
  std::shared_ptr<plat::ui::CollectionView> presetCollectionView() const {
    return presetCollectionView_.lock();
  }
  std::shared_ptr<plat::ui::Button> colorButton() const { return colorButton_.lock(); }
  std::shared_ptr<plat::ui::Button> settingsButton() const { return settingsButton_.lock(); }
  std::shared_ptr<plat::ui::Label> brushSizeLabel() const { return brushSizeLabel_.lock(); }
  std::shared_ptr<oZCheckButtonView> changeSizeWithZoomCheckbutton() const { return zoomCheck_.lock(); }
  std::shared_ptr<oZCheckButtonView> flipHCheckButton() const { return flipH_.lock(); }
  std::shared_ptr<oZCheckButtonView> flipVCheckButton() const { return flipV_.lock(); }
  const std::shared_ptr<KPColorPicker>& colorPicker() const { return mColorPicker.picker(); }
  const std::shared_ptr<plat::ui::LongPressGestureRecognizer>& longPressRecognizer() const {
    return mLongPressRecognizer;
  }
  const std::unique_ptr<oZBrushSizePreview>& sizePreview() const { return mBrushSizeDisplayView; }
  // The deletion question while it is up.
  std::shared_ptr<plat::ui::AlertController> deletionQuestion() const { return deletionQuestion_.lock(); }

 protected:
  explicit KPBrushSettingsPanel(Design design);

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillLayoutSubviews() override;

  static std::shared_ptr<oZFeatureSettingsStore> store();
  const Section* currentSection() const;
  // The first opening's brush: preset 0 and the first values.
  virtual void applyFirstBrush();
  // What the strip's row r shows.
  virtual void configureCell(KPEditToolCell& cell, int64_t row);
  virtual void didSelectPreset(int64_t row);
  // The store value the slider of this role shows, and writing it back.
  virtual float sliderValueFor(SliderRole role);
  virtual void takeSliderValue(SliderRole role, float value);
  // The check boxes' states shown with a section.
  virtual void loadCheckStates();
  void selectPresetRow(int64_t row, bool animated, bool centred);

  int64_t mCurrentPreset = 0;

 private:
  std::shared_ptr<KPBrushSettingsLib> library() const;
  int64_t numberOfBuiltInPresets() const;
  void showButtonColor(const plat::graphics::Color& color);
  void takePickedColor(const oZRGBAColor& color, bool store);
  void placeSliderRow();
  void checkTips();
  void deletePresetRow(int64_t row);
  template <class Interface>
  std::shared_ptr<Interface> as() {
    return std::shared_ptr<Interface>(shared_from_this(), static_cast<Interface*>(this));
  }

  Design design_;
  KPColorPickerHolder mColorPicker;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mPresetFlowLayout;
  std::unique_ptr<oZBrushSizePreview> mBrushSizeDisplayView;
  std::shared_ptr<plat::ui::LongPressGestureRecognizer> mLongPressRecognizer;
  std::weak_ptr<plat::ui::CollectionView> presetCollectionView_;
  std::weak_ptr<plat::ui::Button> colorButton_;
  std::weak_ptr<plat::ui::Button> settingsButton_;
  std::weak_ptr<plat::ui::Label> brushSizeLabel_;
  std::weak_ptr<oZCheckButtonView> zoomCheck_;
  std::weak_ptr<oZCheckButtonView> flipH_;
  std::weak_ptr<oZCheckButtonView> flipV_;
  std::weak_ptr<plat::ui::AlertController> deletionQuestion_;
  bool registeredForTurns_ = false;
};
