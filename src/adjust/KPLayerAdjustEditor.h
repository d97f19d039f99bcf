#pragma once

// Runs the editing of one adjustment layer in either interface: adds a new
// layer of a kind on top of the stack, or opens an existing one; shows the
// kind's panel under an editor toolbar and, for Gradient, the handles over
// the canvas; keeps the composite live while values change (every change
// updates the layer from its own adjustment object and asks for a render;
// nothing is written or recorded); offers compare, which hides the layer
// while held. Apply records exactly one history step (the added layer, or
// the change of an existing one even when nothing changed); cancel removes
// the new layer or restores the layer's whole attribute dictionary.
//
// One editor serves the process, and at most one panel is open: an add or
// edit while a panel is open is refused, as is an edit of a layer without
// an adjustment, and an add when the stack is full (with the toast
// "Maximum layers reached"). Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "adjust/KPLayerAdjustEditorDelegate.h"
#include "features/KPEditorToolbarDelegate.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/KPToolViewDelegate.h"
#include "kova/main/KPContextButtonDelegate.h"
#include "platform/foundation/Value.h"

namespace plat::ui {
class View;
}
class KPEditorToolbar;
class KPKovaViewController;
class KPLayer;
class KPMainViewController;
class KPToolSettings;
class KPToolView;
class oZVirtualScrollView;

class KPLayerAdjustEditor : public KPToolSettingsDelegate,
                            public KPEditorToolbarDelegate,
                            public KPToolViewDelegate,
                            public KPContextButtonDelegate,
                            public std::enable_shared_from_this<KPLayerAdjustEditor> {
 public:
  static constexpr int64_t kContextButtonSetID = 13;
  static constexpr int64_t kCompareButton = 5;
  static constexpr double kChromeAnimation = 0.2;
  static constexpr const char* kMaximumLayersMessage = "Maximum layers reached";

  struct UIInfo {
    std::shared_ptr<KPToolSettings> settings;
    std::shared_ptr<KPToolView> view;
  };

  static void addWithTypeDelegate(uint64_t type,
                                  const std::shared_ptr<KPLayerAdjustEditorDelegate>& delegate);
  static void editWithLayerDelegate(const std::shared_ptr<KPLayer>& layer,
                                    const std::shared_ptr<KPLayerAdjustEditorDelegate>& delegate);
  static bool isEditorActive();
  // The shared editor, or null before the first add or edit.
  static std::shared_ptr<KPLayerAdjustEditor> shared();
  // Drops the shared editor and clears the active flag (tests).
  static void releaseShared();
  // Links the layer panels' requests to the chooser and this editor.
  static void installLinks();
  // The kind's panel and tool view, not yet wired to anything.
  static UIInfo settingsPanelFor(uint64_t type);

  // Panel, toolbar and tool-view messages.
  void toolSettingsParamsChanging() override { updateLayerFromPanel(); }
  void toolSettingsParamsChanged() override { updateLayerFromPanel(); }
  bool handlesToolSettingsApply() const override { return true; }
  void toolSettingsApply() override { applyEdit(); }
  bool handlesToolSettingsCancel() const override { return true; }
  void toolSettingsCancel() override { cancelEdit(); }
  void toolbarAccept() override { applyEdit(); }
  void toolbarCancel() override { cancelEdit(); }
  void toolbarToogleViewLayer() override {}
  void toolbarOpenTutorialVideo() override {}
  void toolSettingsNeedsSync() override {}
  void toolViewParamsChanging() override { updateLayerFromPanel(); }
  void toolViewParamsChanged() override { updateLayerFromPanel(); }
  // Compare.
  void hideCurrentLayer();
  void showCurrentLayer();
  // Kova context buttons.
  void contextButtonTapped(int64_t button, int64_t setID) override;
  void contextButtonTouchedDown(int64_t button, int64_t setID) override;
  void contextButtonReleasedOutside(int64_t button, int64_t setID) override;
  void acceptButtonTapped(int64_t) override {}

  const std::shared_ptr<KPEditorToolbar>& toolbar() const { return toolbar_; }
  const std::shared_ptr<KPToolSettings>& bottomBar() const { return bottomBar_; }
  const std::optional<UIInfo>& currentUIInfo() const { return currentUIInfo_; }
  bool isAddingLayer() const { return isAddingLayer_; }
  const std::optional<plat::Value>& originalParams() const { return originalParams_; }

 private:
  void beginAdd(uint64_t type, const std::shared_ptr<KPLayerAdjustEditorDelegate>& delegate);
  void beginEdit(const std::shared_ptr<KPLayer>& layer,
                 const std::shared_ptr<KPLayerAdjustEditorDelegate>& delegate);
  std::shared_ptr<KPLayer> addAdjustmentLayer(uint64_t type, const plat::ui::View& canvasView,
                                              const oZVirtualScrollView& scrollView);
  void openPanel(const std::shared_ptr<KPLayer>& layer);
  void makePanel(const std::shared_ptr<KPLayer>& layer);
  void presentClassicPanel(const std::shared_ptr<KPLayer>& layer);
  void setUpClassicCompareButton(KPMainViewController& controller);
  void presentKovaPanel(const std::shared_ptr<KPLayer>& layer);
  void showToolName(uint64_t type);
  void updateLayerFromPanel();
  void applyEdit();
  void cancelEdit();
  void tellPanelHiding(bool applied);
  void close();
  void closeClassicPanel();
  void closeKovaPanel();
  void tellClosed();

  std::weak_ptr<KPLayerAdjustEditorDelegate> delegate_;
  std::shared_ptr<KPEditorToolbar> toolbar_;
  std::shared_ptr<KPToolSettings> bottomBar_;
  bool isAddingLayer_ = false;
  std::optional<plat::Value> originalParams_;
  bool originalUserInteractionEnabled_ = true;
  bool originalUserSingleTouchPanEnabled_ = true;
  bool originalContextMenuEnabled_ = true;
  std::array<double, 6> originalButtonsAlphas_{};
  std::array<bool, 6> originalButtonsEnabled_{};
  std::weak_ptr<plat::ui::View> originalTargetView_;
  std::optional<UIInfo> currentUIInfo_;
};
