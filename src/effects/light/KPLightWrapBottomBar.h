#pragma once

// The light wrap as a Home tool: the panel under the canvas, the filter as
// the editor's current filter, "Mask" (paint or erase the selection the
// wrap stays away from, through the editor's selection tools, with their own
// undo and redo) and "Compare" (held down: the layer without the effect).
// Accepting bakes the effect into the layer's pixels as one "Light Wrap"
// step (the saved colour filter and text objects dropped, the files
// written); closing writes nothing. Releasing the bar resets the light-wrap
// group of the store. Main thread only.

#include <memory>

#include "classic/pages/KPHomeToolsBottomBar.h"
#include "features/KPToolSettingsDelegate.h"

class KPLightWrapFilter;
class KPLightWrapSettings;

class KPLightWrapBottomBar : public KPHomeToolsBottomBar, public KPToolSettingsDelegate {
 public:
  static constexpr const char* kName = "Light Wrap";
  static constexpr double kButtonAnimation = 0.12;
  static constexpr int kSelectionMaxResolution = 1024;

  ~KPLightWrapBottomBar() override;

  void setupButtons(const std::shared_ptr<KPMainViewController>& viewController) override;
  std::shared_ptr<KPHomeToolToolbar> toolbar() override;
  std::shared_ptr<KPHomeToolView> toolView() override;
  bool disableSelectLayer() override { return true; }
  bool allowViewLayer() override { return true; }
  void maskViewRemoved() override;

  void homeToolToolbarClose() override;
  void homeToolToolbarAccept() override;
  std::optional<std::string> homeToolToolbarGetTutorialURL() override;

  void toolSettingsParamsChanging() override { requestRender(); }
  void toolSettingsParamsChanged() override { requestRender(); }

  void rightButton2Tapped();
  void showOriginal();
  void showEdited();
  void undo();
  void redo();

  bool isInMaskMode() const { return isInMaskMode_; }
  const std::shared_ptr<KPLightWrapFilter>& filter() const { return mLightWrapFilter; }
  const std::shared_ptr<KPLightWrapSettings>& settings() const { return mLightWrapSettings; }

 protected:
  KPLightWrapBottomBar() = default;
  void viewDidLoad() override;

 private:
  static void requestRender();
  void showMaskButton(const char* image, const char* label);
  bool acceptCurrentTool();
  void restoreEditorState();

  std::shared_ptr<KPLightWrapSettings> mLightWrapSettings;
  std::shared_ptr<KPLightWrapFilter> mLightWrapFilter;
  std::shared_ptr<KPHomeToolView> toolView_;
  bool isInMaskMode_ = false;
};
