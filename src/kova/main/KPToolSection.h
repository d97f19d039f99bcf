#pragma once

// The root section of the Kova main screen (type editor): made on the
// screen's first layout and kept at the bottom of its section stack. Its
// overlay is a KPFilterView (clear, taking no touches) that draws the
// current layer's outline, and its bottom panel the home bar (Tools, Cast
// Shadow, Filter, Blend).
//
// It runs one editing feature at a time: a record picked in the tool
// chooser makes the editor's current filter, a tool view, an editor toolbar
// and a settings panel, pushed as one screen layer with the context-button
// set 100. A repeating 1/60 s timer hands the tool view's oldest parameter
// dictionary to the filter per tick (KPFeatureLoop). Accept writes the
// result into the current layer as one history step (KPFeatureApply), or
// commits a text or shape editor's items; cancel records nothing. Both pop
// the tool's screen layer and button set and leave the section idle.
//
// What it promises:
// - A tool runs exactly while currentFilter is set, and then its screen
//   layer and set 100 are on the screen's stacks: a start that cannot make
//   the filter, tool view, toolbar or panel is rolled back with a log line.
// - Undo and redo go to the selection brush in selection mode (set 102),
//   to the tool view while a tool runs, else to the document history.
// - A canvas tap hit-tests on "TOOL_SECTION_BACKGROUND" and changes the
//   current layer and outline flag on the main thread only.
// Main thread only, except that hit test.

#include <memory>
#include <optional>
#include <string>

#include "classic/KPFilterViewDelegate.h"
#include "classic/pages/KPHomeToolBottomBarDelegate.h"
#include "features/KPEditorToolbarDelegate.h"
#include "features/KPSelectionBottomBarDelegate.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/KPToolViewDelegate.h"
#include "kova/main/KPContextButtonDelegate.h"
#include "kova/main/KPContextButtonSet.h"
#include "kova/main/KPEditSection.h"
#include "kova/panels/KPMainBottomBarDelegate.h"
#include "kova/panels/KPToolChooserVCDelegate.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ViewControllerTransitioningDelegate.h"

namespace plat {
class Timer;
}
class KPEditorToolbar;
class KPFilterProjector;
class KPFilterView;
class KPHomeToolsBottomBar;
class KPMainBottomBar;
class KPSelectionBottomBar;
class KPSelectionBrushView;
class KPToolSettings;
class KPToolView;
class oZEditFeature;
class oZTransformSettingsViewController;

class KPToolSection : public KPEditSection,
                      public KPFilterViewDelegate,
                      public KPHomeToolBottomBarDelegate,
                      public KPToolViewDelegate,
                      public KPToolSettingsDelegate,
                      public KPEditorToolbarDelegate,
                      public plat::ui::ViewControllerTransitioningDelegate,
                      public KPSelectionBottomBarDelegate,
                      public KPMainBottomBarDelegate,
                      public KPToolChooserVCDelegate,
                      public KPContextButtonDelegate {
 public:
  static constexpr int64_t kRunningToolSetID = 100;
  static constexpr int64_t kHomeToolSetID = 101;
  static constexpr int64_t kSelectionSetID = 102;
  // The single-precision value of 1/60 s.
  static constexpr double kLoopInterval = static_cast<double>(1.0F / 60.0F);
  static constexpr const char* kFilterMustRender = "mustRender";
  static constexpr const char* kBackgroundQueueLabel = "TOOL_SECTION_BACKGROUND";

  // Made, registered with the render loop, its views' delegates set.
  static std::shared_ptr<KPToolSection> create(const std::shared_ptr<KPKovaViewController>& mainVC);

  KPToolSection(ConstructionKey key, const std::shared_ptr<KPKovaViewController>& mainVC);
  ~KPToolSection() override;

  // --- hooks
  KPSectionType sectionType() const override { return KPSectionType::editor; }
  std::shared_ptr<plat::ui::View> sectionView() const override;
  std::shared_ptr<plat::ui::ViewController> bottomPanel() const override;
  void recordSectionForCrashReports() override;
  void deactivate() override;
  void close() override;
  void hide() override;
  void layerStackWillShowMenu() override;
  void layerStackViewerWillShow() override;
  void sessionBrowserWillOpen() override;
  void layerStackModified() override;
  void orientationWillChangeTo(int64_t orientation, double duration) override;
  void orientationChangedTo(int64_t orientation) override;
  void viewWillTransitionTo(plat::Size size) override;
  void viewDidTransitionTo(plat::Size size) override;
  bool allowsSingleTouchPan() const override;
  void zoomChanging() override;
  void zoomChanged() override;
  void undo() override;
  void redo() override;

  // --- running a feature
  // Starts the record on the current layer, or refuses (toast or log line).
  void startFeature(const oZEditFeature& feature);
  void paramsProcessLoop();
  void updateCustomButtons();
  void customButtonPressed(int index);
  void maskButtonPressed();
  void showOriginal();
  void showEdited();
  static bool mustRenderParam(const plat::Value& params);
  void applyTextEdit();
  void applyShapeEdit();
  // Whether a tool runs (the editor has a current filter).
  static bool isRunning();

  // --- delegates of the running tool
  void toolbarAccept() override;
  void toolbarCancel() override;
  void toolbarToogleViewLayer() override;
  void toolbarOpenTutorialVideo() override;
  void toolSettingsParamsChanging() override;
  void toolSettingsParamsChanged() override;
  bool handlesToolSettingsApply() const override { return true; }
  void toolSettingsApply() override { toolbarAccept(); }
  bool handlesToolSettingsCancel() const override { return true; }
  void toolSettingsCancel() override { toolbarCancel(); }
  void toolSettingsNeedsSync() override;
  void filterViewTouched() override {}
  void filterViewTappedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

  // --- the context buttons (sets 100, 101, 102)
  void contextButtonTapped(int64_t index, int64_t setID) override;
  void contextButtonTouchedDown(int64_t index, int64_t setID) override;
  void contextButtonReleasedOutside(int64_t index, int64_t setID) override;
  void acceptButtonTapped(int64_t) override {}
  // The running tool's set, as built at the start (`start`) or when the
  // filter's buttons change.
  KPContextButtonSet runningToolButtons(bool start);

  // --- home bar, chooser and home tools
  void closeBlendSettings(bool deselect);
  void mainBottomBarTools() override;
  void mainBottomBarCastShadow() override;
  void mainBottomBarFilter() override;
  void mainBottomBarBlend() override;
  void toolChooserDidPickCrop(KPToolChooserVC& chooser) override;
  void toolChooserDidPickCanvasSize(KPToolChooserVC& chooser) override;
  void toolChooserDidPick(KPToolChooserVC& chooser,
                          const std::shared_ptr<const oZEditFeature>& feature) override;
  void toolChooserDidClose(KPToolChooserVC& chooser) override;
  void homeToolBottomBarClosed(KPHomeToolsBottomBar& bar) override;
  std::shared_ptr<plat::ui::PresentationController>
  presentationControllerForPresentedViewControllerPresentingViewControllerSourceViewController(
      const std::shared_ptr<plat::ui::ViewController>& presented,
      const std::shared_ptr<plat::ui::ViewController>& presenting, plat::ui::ViewController& source) override;

  // --- selection mode
  void enterSelectionMode();
  void selectionBottombarAccept() override;
  void selectionBottombarCancel() override;

  // --- state
  const std::shared_ptr<KPFilterView>& filterView() const { return filterView_; }
  const std::shared_ptr<KPMainBottomBar>& homeBar() const { return bottomPanelInternal_; }
  const std::shared_ptr<oZTransformSettingsViewController>& blendSettings() const { return blendSettings_; }
  const std::shared_ptr<KPHomeToolsBottomBar>& homeToolBottomBar() const { return homeToolBottomBar_; }
  const std::shared_ptr<KPToolView>& toolView() const { return toolView_; }
  const std::shared_ptr<KPToolSettings>& toolSettings() const { return toolSettings_; }
  const std::shared_ptr<KPEditorToolbar>& editorToolbar() const { return editorToolbar_; }
  const std::shared_ptr<KPSelectionBrushView>& selectionView() const { return selectionView_; }
  const std::shared_ptr<KPSelectionBottomBar>& selectionBottomBar() const { return selectionBottomBar_; }
  const std::shared_ptr<plat::Timer>& paramPickTimer() const { return paramPickTimer_; }
  const std::string& editName() const { return editName_; }
  const std::optional<std::string>& tutorialLink() const { return tutorialLink_; }
  bool loopEnabled() const { return loopEnabled_; }
  const plat::DispatchQueue& backgroundQueue() const { return mBackgroundQueue; }
  bool isInMaskMode() const { return isInMaskMode_; }

 private:
  std::shared_ptr<KPToolSection> self();
  void setUp();
  void requestRender() const;
  void stopTimer();
  bool busy() const;
  // Takes a start back: the filter, views and panel dropped, nothing pushed.
  void rollBackStart(const oZEditFeature& feature, const char* why);
  void showStartedFeature();
  void applyItemsEdit(bool text);
  // What both ends of a tool do to the screen and the editor state.
  void closeTool(bool applied);
  void openHomeTool(const char* className, const std::string& title);
  // An undo (`back`) or redo of the tool view, or else of the history.
  void step(bool back);
  void afterHistoryStep();
  void syncHomeToolOrToolView();

  plat::DispatchQueue mBackgroundQueue;
  std::shared_ptr<KPFilterView> filterView_;
  std::shared_ptr<KPMainBottomBar> bottomPanelInternal_;
  std::shared_ptr<oZTransformSettingsViewController> blendSettings_;
  std::shared_ptr<KPHomeToolsBottomBar> homeToolBottomBar_;
  std::shared_ptr<KPToolView> toolView_;
  double lastRenderTime_ = 0;
  std::string editName_;
  std::optional<std::string> tutorialLink_;
  std::shared_ptr<plat::Timer> paramPickTimer_;
  bool loopEnabled_ = false;
  bool isInMaskMode_ = false;
  std::shared_ptr<KPToolSettings> toolSettings_;
  std::shared_ptr<KPEditorToolbar> editorToolbar_;
  std::shared_ptr<KPSelectionBrushView> selectionView_;
  std::shared_ptr<KPSelectionBottomBar> selectionBottomBar_;
};
