#pragma once

// The export dialog's one outcome per dialog, on the main thread, after the
// dialog has left the screen. The flag is true when the current layer alone
// was chosen, false for the blended image.

class KPExportViewControllerDelegate {
 public:
  virtual ~KPExportViewControllerDelegate() = default;
  virtual void exportDialogCameraRoll(bool currentLayer) = 0;
  virtual void exportDialogShare(bool currentLayer) = 0;
  virtual void exportDialogOpenWith(bool currentLayer) = 0;
  virtual void exportDialogExportPSD() = 0;
  virtual void exportDialogExportProject() = 0;
  virtual void exportDialogMaskLibrary() = 0;
  virtual void exportDialogClosed() = 0;
};
