#pragma once

// The classic editor's Tools page: runs one feature at a time over the live
// canvas. Picking a record in the strip makes the feature's filter, tool
// view and panel; a repeating timer hands the tool view's parameter
// dictionaries to the filter, one per tick, and asks for a render at most at
// the filter's frame rate unless a dictionary must render. Accepting draws
// the filter once at full size into the current layer, writes the layer's
// new files and records one history action; cancelling leaves layer and
// files as they were. Between features the overlay shows the current
// layer's outline and taps select layers.
//
// What it promises:
// - A start is refused (toast, nothing made, the category reselected after
//   0.2 s) with no current layer, a hidden or adjustment layer, a filter
//   that needs a mask on a layer without one, and silently (log line) when
//   the record's classes are not all registered.
// - Apply does nothing while the filter runs or dictionaries wait; cancel
//   does nothing while the filter runs and drops dictionaries that wait.
// - A geometry filter's new outline is at least one preview pixel each way.
// What it leaves to callers: the editor renders; the page only asks for it.
// Main thread only, except the tap hit test on the background queue.

#include <memory>
#include <optional>
#include <string>

#include "classic/KPFilterViewDelegate.h"
#include "classic/pages/KPFrontPage.h"
#include "features/KPEditorToolbarDelegate.h"
#include "features/KPFeatureApply.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/KPToolViewDelegate.h"
#include "features/KPToolsBottomStripDelegate.h"
#include "platform/foundation/Value.h"

namespace plat {
class Timer;
}
namespace plat::graphics {
class GraphicsContext;
}
class KPEditorToolbar;
class KPFilterProjector;
class KPFilterView;
class KPLayer;
class KPMetalImage;
class KPToolSettings;
class KPToolView;
class KPToolsBottomStrip;
class oZEditFeature;

class KPToolsFrontPage : public KPFrontPage,
                         public KPToolsBottomStripDelegate,
                         public KPFilterViewDelegate,
                         public KPEditorToolbarDelegate,
                         public KPToolSettingsDelegate,
                         public KPToolViewDelegate {
 public:
  // The single-precision value of 1/60 s.
  static constexpr double kLoopInterval = static_cast<double>(1.0F / 60.0F);
  static constexpr double kRefusalReselectDelay = 0.2;
  static constexpr double kButtonDuration = 0.12;

  static std::shared_ptr<KPToolsFrontPage> create();
  ~KPToolsFrontPage() override;

  // --- page hooks
  std::shared_ptr<plat::ui::View> pageView() const override;
  std::shared_ptr<KPPageBottomStrip> bottomStrip() const override;
  void pageDidAppear() override;
  void pageWillDisappear() override;
  void scrollViewIsZooming() override;
  void scrollViewDidZoom() override;
  bool doubleTapZoom() override { return true; }
  bool singleTouchPan() override;
  void didRotateFromInterfaceOrientation(int64_t orientation) override;
  void layerStackModified() override;
  void setupButtons() override;
  void maskViewRemoved() override;
  void doRunRenderLoop() override {}

  void setupFGBGButton();
  void undo();
  void redo();
  void leftButton3Tapped();
  void rightButton1Tapped();
  void rightButton2Tapped();
  void updateCustomButtons();
  void showOriginal();
  void showEdited();
  void paramsProcessLoop();

  // --- delegates
  void bottomStripFeatureSelected(const oZEditFeature& feature) override;
  void filterViewTouched() override {}
  void filterViewTappedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void showLayerFrame();
  void toolbarCancel() override;
  void toolbarAccept() override;
  void toolbarToogleViewLayer() override;
  void toolbarOpenTutorialVideo() override;
  void toolSettingsParamsChanging() override;
  void toolSettingsParamsChanged() override;
  void toolSettingsNeedsSync() override;

  void cancelTextEdits();
  void cancelShapeEdits();
  void applyTextEdit();
  void applyShapeEdit();

  // --- state
  bool loopEnabled() const { return loopEnabled_; }
  void setLoopEnabled(bool enabled) { loopEnabled_ = enabled; }
  bool isInMaskMode() const { return isInMaskMode_; }
  bool isRunning() const;
  const std::shared_ptr<KPToolView>& toolView() const { return mToolView; }
  const std::shared_ptr<KPToolSettings>& toolSettings() const { return toolSettings_; }
  const std::shared_ptr<KPEditorToolbar>& editorToolbar() const { return mEditorToolbar; }
  const std::shared_ptr<KPFilterView>& filterView() const { return filterView_; }
  const std::shared_ptr<KPToolsBottomStrip>& toolsStrip() const { return mBottomStrip; }
  const std::string& editName() const { return mEditName; }
  const std::optional<std::string>& tutorialLink() const { return tutorialLink_; }
  const std::shared_ptr<plat::Timer>& paramPickTimer() const { return mParamPickTimer; }

 protected:
  KPToolsFrontPage() = default;

 private:
  // What an undo or redo of the document history leaves to do: store the
  // stack, redraw and refresh the layer panel and the switch.
  void afterHistoryStep();
  void setUp();
  void refuseStart(const std::string& toast);
  bool startRefusal(const oZEditFeature& feature);
  void showStartedFeature(const std::shared_ptr<KPFilterProjector>& filter);
  void connectButtons();
  void finishFeature(bool applied);
  void animateToIdleButtons();
  void dropToolView();
  void applyItemsEdit(KPFeatureApply::Items kind);
  void cancelItemsEdit(KPFeatureApply::Items kind);
  void requestRender() const;
  bool busy() const;
  void setMaskButtonImage();

  std::shared_ptr<KPToolsBottomStrip> mBottomStrip;
  std::shared_ptr<KPEditorToolbar> mEditorToolbar;
  std::shared_ptr<KPToolView> mToolView;
  double mLastRenderTime = 0;
  std::string mEditName;
  std::shared_ptr<plat::Timer> mParamPickTimer;
  bool loopEnabled_ = false;
  bool isInMaskMode_ = false;
  std::shared_ptr<KPToolSettings> toolSettings_;
  std::shared_ptr<KPFilterView> filterView_;
  std::optional<std::string> tutorialLink_;
};
