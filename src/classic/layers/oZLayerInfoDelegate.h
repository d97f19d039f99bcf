#pragma once

// The layer panel, as the layer-info menu reports to it.

class oZLayerInfoDelegate {
 public:
  virtual ~oZLayerInfoDelegate() = default;
  virtual void liLayerStackWillModify() = 0;
  // The panel closes the menu and reloads its rows.
  virtual void liLayerStackModified() = 0;
  virtual void liSelectLayerAndMatch() = 0;
  virtual void liEditAdjustment() = 0;
};
