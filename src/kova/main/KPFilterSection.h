#pragma once

// The Kova section that edits the saved colour filter of the current layer.
// While the section works on a layer, that layer's pixels in memory are its
// stored, unfiltered ones and the compositor applies the filter live;
// leaving the layer (a pick, a change of the stack, closing) bakes the
// filter into the pixels in memory. The section never writes image or mask
// files: the filter lives in the layer's attributes. Each closed settings
// panel whose filter ends different from the snapshot taken at the last
// category tap is one filter step, and so is each Reset. Layers with text
// or an adjustment get a notice instead of the categories, no live filter
// and no bake, and a button set of their own (undo and redo only) over the
// section's. A canvas tap picks the top-most visible layer under the
// finger: the lookup runs on the editor's background queue, the pick, bake
// and reload on the main thread, between render steps. Main thread, except
// that lookup and the bake after closing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "classic/KPFilterViewDelegate.h"
#include "effects/stylise/oZFilterSettingsDelegate.h"
#include "kova/main/KPContextButtonDelegate.h"
#include "kova/main/KPEditSection.h"
#include "kova/panels/KPBottomPanelFilterDelegate.h"
#include "platform/foundation/Value.h"

class KPBottomPanelFilter;
class KPFilterView;
class KPLayer;
class oZFilterSettingsViewController;

class KPFilterSection : public KPEditSection,
                        public KPFilterViewDelegate,
                        public oZFilterSettingsDelegate,
                        public KPBottomPanelFilterDelegate,
                        public KPContextButtonDelegate {
 public:
  static constexpr int64_t filterContextButtonSetID = 200;
  static constexpr double kDeselectDelay = 0.2;

  // Makes the main screen open this section for its filter type.
  static void install();
  // A section with its overlay and panel wired to it.
  static std::shared_ptr<KPFilterSection> create(const std::shared_ptr<KPKovaViewController>& mainVC);

  KPFilterSection(ConstructionKey key, const std::shared_ptr<KPKovaViewController>& mainVC);
  ~KPFilterSection() override;

  KPSectionType sectionType() const override { return KPSectionType::filter; }
  std::shared_ptr<plat::ui::ViewController> bottomPanel() const override;
  std::shared_ptr<plat::ui::View> sectionView() const override;
  void recordSectionForCrashReports() override;
  void activate() override;
  void close() override;
  void layerStackViewerWillShow() override;
  void layerStackWillShowMenu() override;
  void exportWillStart() override;
  void sessionBrowserWillOpen() override;
  // The edited layer is baked before the stack changes, so that no
  // operation reads its unfiltered pixels.
  void layerStackWillModify() override;
  void layerStackModified() override;
  void zoomChanging() override;
  void zoomChanged() override;
  // The edited layer's unfiltered pixels reloaded once after each change of
  // the edited layer, and the live filter turned on.
  void renderFrame() override;
  void undo() override;
  void redo() override;

  // --- operations
  void updateTextState();
  void updateAdjustmentState();
  // The edited layer's filter baked into its pixels in memory, when they
  // are unfiltered: at once (waiting for the GPU), or on the editor's
  // background queue followed by a render.
  void bakeFilter(bool synchronously);
  // The shown panel's category, or every group without a shown panel.
  void resetFilter();
  void commitFilterChange();
  void closeSettingsAndCommit();
  void notifySectionFinished();
  // The Reset button: one step at once; a shown panel goes on with a fresh
  // snapshot.
  void resetLayerFilter();
  void selectCategory(int64_t category);
  void compareStarted();
  void compareEnded();
  void textMerged();

  // --- overlay
  void filterViewTouched() override;
  void filterViewTappedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  // The pick of the layer the lookup found (-1 for none), on the main thread.
  void takeTappedLayer(int index);

  // --- settings panel
  void filterParamsChanging() override;
  void filterParamsChanged() override;

  // --- bottom panel
  void filterPanelDidClose() override { notifySectionFinished(); }
  void filterPanelWillClose() override;
  void filterPanelCategorySelected(int64_t category) override { selectCategory(category); }
  void filterPanelResetCategory(int64_t category) override;
  void filterPanelCategoryTappedAgain() override;
  void filterPanelWillMergeText() override {}
  void filterPanelTextMerged() override { textMerged(); }

  // --- context buttons of set 200
  void contextButtonTapped(int64_t index, int64_t setID) override;
  void contextButtonTouchedDown(int64_t index, int64_t setID) override;
  void contextButtonReleasedOutside(int64_t index, int64_t setID) override;
  void acceptButtonTapped(int64_t) override {}

  const std::shared_ptr<KPBottomPanelFilter>& filterPanel() const { return bottomPanelInternal_; }
  const std::shared_ptr<KPFilterView>& filterView() const { return filterView_; }
  const std::shared_ptr<oZFilterSettingsViewController>& filterSettings() const { return filterSettings_; }
  const std::optional<plat::Value>& attributesOld() const { return attributesOld_; }
  bool originalImageLoaded() const { return originalImageLoaded_; }
  bool isTextState() const { return isTextState_; }
  bool isAdjustmentState() const { return isAdjustmentState_; }
  void setIsTextState(bool state);
  void setIsAdjustmentState(bool state);
  int32_t currentEditingLayerID() const { return currentEditingLayerID_.load(); }

 private:
  void setUp();
  bool settingsShown() const;
  // The layer whose pixels the section reloads or bakes.
  std::shared_ptr<KPLayer> editedLayer() const;
  // The layer becomes the edited one, its unfiltered pixels due at the
  // next render step.
  void editLayer(const std::shared_ptr<KPLayer>& layer);
  // The layer edited again after an export ended its edit.
  void resumeEdit(const std::shared_ptr<KPLayer>& layer);
  void stepHistory(bool undo);
  // The guard set (undo and redo only) over the section's, or popped.
  void pushGuardSet(bool push);
  void deselectPanelLater();
  void redrawFilterView();
  static void requestRender();
  static bool refuseHiddenLayer();

  std::shared_ptr<KPBottomPanelFilter> bottomPanelInternal_;
  std::shared_ptr<KPFilterView> filterView_;
  std::shared_ptr<oZFilterSettingsViewController> filterSettings_;
  bool settingsWasVisible_ = false;
  std::optional<plat::Value> attributesOld_;
  // False until the edited layer's unfiltered pixels are in memory.
  bool originalImageLoaded_ = false;
  bool isTextState_ = false;
  bool isAdjustmentState_ = false;
  std::atomic<int32_t> currentEditingLayerID_{-1};
};
