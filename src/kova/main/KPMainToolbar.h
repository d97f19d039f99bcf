#pragma once

// The top toolbar of the Kova main screen: home, send to the video editor,
// view only the current layer, layer stack and export, left to right. Each
// button only tells the delegate. The screen sets whether the send button
// shows, whether the view-layer button is enabled and whether the layer
// panel is open; the view-layer icon follows the editor state's
// viewOnlyLayer. On a phone that rotates, the export, view-layer and
// layer-stack buttons turn with it. Built in code; main thread only.

#include <array>
#include <memory>
#include <string>

#include "core/oZAutorotateHandler.h"
#include "platform/ui/ViewController.h"

class KPMainToolbarDelegate;
class oZAppData;
namespace plat::ui {
class Button;
}

class KPMainToolbar : public plat::ui::ViewController, public oZAutorotateHandler {
 public:
  static constexpr double kHeight = 44;
  static constexpr double kButtonSide = 40;
  static constexpr double kIconSwap = 0.2;
  static constexpr double kTurnDuration = 0.3;
  static constexpr double kQuarterTurn = 1.570796251296997;
  static constexpr const char* kStackIcon = "layerStackViewer";
  static constexpr const char* kSingleLayerIcon = "viewSingleLayer";

  ~KPMainToolbar() override;

  const std::shared_ptr<plat::ui::Button>& homeButton() const { return homeButton_; }
  const std::shared_ptr<plat::ui::Button>& sendToVideoEditorButton() const {
    return sendToVideoEditorButton_;
  }
  const std::shared_ptr<plat::ui::Button>& viewLayerButton() const { return viewLayerButton_; }
  const std::shared_ptr<plat::ui::Button>& layerStackButton() const { return layerStackButton_; }
  const std::shared_ptr<plat::ui::Button>& exportButton() const { return exportButton_; }
  std::shared_ptr<KPMainToolbarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPMainToolbarDelegate>& delegate) { delegate_ = delegate; }
  // The icon the view-layer button shows.
  const std::string& viewLayerIconName() const { return viewLayerIconName_; }

  void setSendToVideoEditorVisible(bool visible);
  void setViewLayerEnabled(bool enabled);
  void setLayerStackActive(bool active);
  void updateViewLayerButton();

  // The button actions.
  void home();
  void sendToVideoEditor();
  void toggleViewOnlyLayer();
  void toggleViewStack();
  void exportImage();

  void changeOrientationTo(int64_t orientation) override;

 protected:
  KPMainToolbar() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void loadButtons();
  void wire(plat::ui::Button& button, void (KPMainToolbar::*action)());
  static void setIcon(plat::ui::Button& button, const char* name, bool active);

  std::shared_ptr<plat::ui::Button> homeButton_;
  std::shared_ptr<plat::ui::Button> sendToVideoEditorButton_;
  std::shared_ptr<plat::ui::Button> viewLayerButton_;
  std::shared_ptr<plat::ui::Button> layerStackButton_;
  std::shared_ptr<plat::ui::Button> exportButton_;
  std::weak_ptr<KPMainToolbarDelegate> delegate_;
  std::string viewLayerIconName_;
  std::weak_ptr<oZAppData> registeredWith_;
};
