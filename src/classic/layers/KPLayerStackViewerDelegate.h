#pragma once

// What the layer panel asks of the screen that hosts it. The panel changes
// the stack itself only to make another layer current, to reorder layers
// and to match colours; every request to add or edit a layer comes here.

#include <cstdint>

class KPLayerStackViewerDelegate {
 public:
  virtual ~KPLayerStackViewerDelegate() = default;
  // A touch began outside the panel and the panel may close.
  virtual void lsViewCloseLayerStackViewer() = 0;
  virtual void lsViewLayerStackWillModify() = 0;
  virtual void lsViewLayerStackModified() = 0;
  virtual void lsViewCurrentLayerChanged() = 0;
  virtual void lsViewLayerStackAddNewPhotoLayer() = 0;
  virtual void lsViewLayerStackAddNewStockImageLayer() = 0;
  virtual void lsViewLayerStackAddNewMaskLibLayer() = 0;
  virtual void lsViewLayerStackAddNewColorLayer() = 0;
  virtual void lsViewLayerStackAddNewClipboardLayer() = 0;
  virtual void lsViewLayerStackAddNewEmptyLayer() = 0;
  virtual void lsViewLayerStackAddNewAdjustmentLayer(uint64_t type) = 0;
  virtual void lsViewLayerStackEditAdjustmentLayer() = 0;
  virtual void lsViewLayerStackWillShowMenu() = 0;
  // A layer was chosen to match colours with, before the matching starts.
  virtual void lsViewLayerStackWillEditLayer() = 0;
};
