#pragma once

// Camera Fill as a Home tool: the camera picture replaces the current
// layer's pixels on screen while the bar is open (drawn into the layer's
// edit copy by KPCameraToLayerRenderer). The bar starts with the back
// camera, 0.2 s after it loads; "Swap" changes camera 0.2 s later, "Snap"
// takes the still and enables accepting, "Retake" goes live again.
// Closing gives the layer its own pixels back; accepting writes the still
// into the layer as one "Camera Fill" step (its colour filter and text
// dropped), writes the stack and marks the session. Main thread only.

#include <memory>

#include "classic/pages/KPHomeToolsBottomBar.h"

namespace plat::ui {
class Button;
}
class KPCameraToLayerRenderer;

class KPCameraFillBottomBar : public KPHomeToolsBottomBar {
 public:
  static constexpr const char* kName = "Camera Fill";
  static constexpr double kStartDelay = 0.2;
  static constexpr double kFade = 0.2;
  static constexpr double kBarHeight = 64;

  std::shared_ptr<KPHomeToolView> toolView() override;
  void homeToolToolbarClose() override;
  void homeToolToolbarAccept() override;

  void swapCamera();
  void takeSnap();
  void retake();
  // Clears the layer's edit copy on the editor's render thread, with the
  // caller waiting; on that thread itself, at once.
  void removeEditedImage();

  const std::shared_ptr<KPCameraToLayerRenderer>& renderer() const { return mCameraToLayerRenderer; }
  const std::shared_ptr<plat::ui::Button>& swapButton() const { return swapButton_; }
  const std::shared_ptr<plat::ui::Button>& snapButton() const { return snapButton_; }
  const std::shared_ptr<plat::ui::Button>& resetButtn() const { return resetButtn_; }
  bool snapped() const { return snapped_; }

 protected:
  KPCameraFillBottomBar() = default;
  void viewDidLoad() override;

 private:
  void startCamera();
  bool acceptSnap();
  void enableAccept(bool enable);

  std::shared_ptr<KPCameraToLayerRenderer> mCameraToLayerRenderer;
  std::shared_ptr<KPHomeToolView> toolView_;
  std::shared_ptr<plat::ui::Button> swapButton_;
  std::shared_ptr<plat::ui::Button> snapButton_;
  std::shared_ptr<plat::ui::Button> resetButtn_;
  bool snapped_ = false;
};
