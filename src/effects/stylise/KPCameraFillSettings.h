#pragma once

// Camera Fill's panel: no categories to pick (the strip is invisible) and
// three buttons in the slider's row: swap the camera, take the snap, and
// reset (retake), shown once camera access is known to be granted. On load
// it checks the back camera: granted sets the store's permission; denied
// shows the "Permission" alert; no camera the toast "No camera found".
// Snap and reset swap the visible buttons at once and tell the host 0.1 s
// later, when the filter has its request.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/oZAutorotateHandler.h"
#include "features/KPToolSettings.h"

namespace plat::ui {
class Button;
}

class KPCameraFillSettings : public KPToolSettings, public oZAutorotateHandler {
 public:
  static constexpr double kNotifyDelay = 0.1;

  std::optional<std::vector<std::string>> getSettingNames() override;
  void changeOrientationTo(int64_t orientation) override;

  void checkCameraPermissions();
  void swapCamera();
  void takeSnap();
  void resetCurrentSnap();

  const std::shared_ptr<plat::ui::Button>& swapButton() const { return swapButton_; }
  const std::shared_ptr<plat::ui::Button>& snapButton() const { return snapButton_; }
  const std::shared_ptr<plat::ui::Button>& resetButton() const { return resetButton_; }

 protected:
  KPCameraFillSettings() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void showButtons();
  void tellHostLater();

  std::shared_ptr<plat::ui::Button> swapButton_;
  std::shared_ptr<plat::ui::Button> snapButton_;
  std::shared_ptr<plat::ui::Button> resetButton_;
};
