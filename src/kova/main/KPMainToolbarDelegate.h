#pragma once

// What the Kova main screen does for the buttons of its top toolbar.

class KPMainToolbarDelegate {
 public:
  virtual ~KPMainToolbarDelegate() = default;
  virtual void mainToolbarHome() = 0;
  virtual void mainToolbarToggleViewOnlyLayer() = 0;
  virtual void mainToolbarToggleLayerStack() = 0;
  virtual void mainToolbarExport() = 0;
  virtual void mainToolbarSendToVideoEditor() = 0;
};
