#pragma once

// The Filter page of the classic editor: the saved colour filter of the
// current layer, edited without touching its stored pixels. While the page
// shows a filterable layer, that layer's in-memory pixels are the stored,
// unfiltered ones and the compositor filters them live; leaving the page,
// or moving to another layer, bakes the filter into the in-memory pixels.
// The strip chooses a category, the panel host shows its panel; every
// editing run (from opening the panels until they close) whose values end
// different from its start is one filter undo step. The corner buttons are
// undo, redo, reset and compare, and in the classic edition the
// foreground/background switch. Layers with text or an adjustment are never
// reloaded, filtered or baked here.
//
// Main thread, except the GPU work of a bake after leaving and the layer
// lookup of a canvas tap, which run on the editor's background queue; their
// results are taken into use on the main thread.

#include <memory>
#include <optional>

#include "classic/KPFilterViewDelegate.h"
#include "classic/pages/KPFrontPage.h"
#include "effects/stylise/KPFilterBottomStripDelegate.h"
#include "effects/stylise/oZFilterSettingsDelegate.h"
#include "platform/foundation/Value.h"

class KPFilterBottomStrip;
class KPFilterView;
class KPLayer;
class oZFilterSettingsViewController;

class KPFilterFrontPage : public KPFrontPage,
                          public oZFilterSettingsDelegate,
                          public KPFilterViewDelegate,
                          public KPFilterBottomStripDelegate {
 public:
  static constexpr double kDeselectDelay = 0.2;
  static constexpr double kFlipDuration = 0.2;

  static std::shared_ptr<KPFilterFrontPage> create();

  // --- page hooks
  std::shared_ptr<plat::ui::View> pageView() const override;
  std::shared_ptr<KPPageBottomStrip> bottomStrip() const override;
  void setupButtons() override;
  void pageWillAppear() override;
  void pageDidAppear() override;
  void pageWillDisappear() override;
  void doRunRenderLoop() override;
  void scrollViewIsZooming() override;
  void scrollViewDidZoom() override;
  void willShowLayerStack() override { closeRun(); }
  void willShowLayerStackMenu() override { closeRun(); }
  void willShowExportDialog() override { closeRun(); }
  void willShowPhotosDialog() override { closeRun(); }
  void mightDropImage() override { closeRun(); }
  void layerStackModified() override;

  // --- buttons and bar hooks
  void undo();
  void redo();
  void reset();
  void compare();
  void uncompare();
  void rightButton1Tapped();
  void toolToggleViewLayer();
  void toolShowHideLayers();
  void toolReset();
  void settings();

  // --- own operations
  void setupFGBGButton();
  void showFilterSettings();
  void recordAction();
  void applyFilterOnCurrentLayerAndWait(bool wait);
  void applyFilter(bool wait);
  void currentLayerWillChange();
  void currentLayerDidChange();
  void showLayerFrame(bool show);

  // --- delegates
  void filterParamsChanging() override;
  void filterParamsChanged() override;
  void filterViewTouched() override;
  void filterViewTappedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void bottomStripFilterCatagory(int catagory) override;
  void bottomStripResetFilterCatagory(int catagory) override;
  void bottomStripHideFilterSettings() override;
  void bottomStripTextWillMerge() override;
  void bottomStripTextDidMerge() override;

  const std::shared_ptr<KPFilterBottomStrip>& filterStrip() const { return mBottomStrip; }
  const std::shared_ptr<oZFilterSettingsViewController>& filterSettingsViewController() const {
    return mFilterSettingsViewController;
  }
  const std::shared_ptr<KPFilterView>& filterView() const { return mFilterView; }
  const std::optional<plat::Value>& attributesOld() const { return attributesOld_; }
  bool originalImageLoaded() const { return originalImageLoaded_; }
  int32_t currentEditingLayerID() const { return currentEditingLayerID_; }

 protected:
  KPFilterFrontPage() = default;

 private:
  void setUp();
  void stepHistory(bool back);
  bool settingsShown() const;
  // The closers of a run: close the panels, clear the strip, record.
  void closeRun();
  void hideSettingsAndDeselect();
  void openRun();
  bool refuseHiddenLayer();
  void showEditButtons(bool show);
  // The tapped layer, found on the background queue, taken into use here.
  void takeTappedLayer(int index);
  void enterLayer(const std::shared_ptr<KPLayer>& layer);
  void deselectLater();
  void requestRender() const;
  std::shared_ptr<KPLayer> editedLayer() const;
  template <class Page>
  std::weak_ptr<Page> weakSelf() {
    return std::static_pointer_cast<Page>(shared_from_this());
  }

  std::shared_ptr<KPFilterBottomStrip> mBottomStrip;
  std::shared_ptr<oZFilterSettingsViewController> mFilterSettingsViewController;
  std::shared_ptr<KPFilterView> mFilterView;
  bool mSettingsWasVisible = false;
  bool originalImageLoaded_ = true;
  bool bakeQueued_ = false;
  int32_t currentEditingLayerID_ = -1;
  std::optional<plat::Value> attributesOld_;
};
