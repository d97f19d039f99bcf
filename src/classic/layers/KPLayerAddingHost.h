#pragma once

// What both editor screens answer alike when a layer is to be added: the
// layer panel's add entries are the add-layer menu's choices of the same
// names, and the stock, mask-library, colour and pasteboard choices close
// the menu and open the picker on their page. The photo, empty and
// adjustment choices, and how the picker is opened, stay each screen's own:
// the two screens ask for the photo library's permission and prepare the
// stack by different rules. Main thread only.

#include <cstdint>
#include <memory>

#include "classic/layers/KPAddLayerMenuDelegate.h"
#include "classic/layers/KPLayerStackViewerDelegate.h"

class KPAddLayerMenu;
namespace plat::ui {
class View;
}

class KPLayerAddingHost : public KPLayerStackViewerDelegate, public KPAddLayerMenuDelegate {
 public:
  // Every page the picker offers when a layer is added: photos, stock, the
  // mask library, colours and the pasteboard.
  static constexpr uint64_t kAllAddSources = 31;

  // The panel's entries are the menu's choices; four of those open the
  // picker on their own page.
  void lsViewLayerStackAddNewPhotoLayer() final { addPhotoLayer(); }
  void lsViewLayerStackAddNewEmptyLayer() final { addEmptyLayer(); }
  void lsViewLayerStackAddNewStockImageLayer() final { addStockImageLayer(); }
  void addStockImageLayer() final;
  void lsViewLayerStackAddNewMaskLibLayer() final { addMaskLibLayer(); }
  void addMaskLibLayer() final;
  void lsViewLayerStackAddNewColorLayer() final { addColorLayer(); }
  void addColorLayer() final;
  void lsViewLayerStackAddNewClipboardLayer() final { addClipboardLayer(); }
  void addClipboardLayer() final;
  void addLayerMenuHideDone() final { addLayerMenu_.reset(); }

  // The screen's own add-layer menu while it is shown.
  const std::shared_ptr<KPAddLayerMenu>& addLayerMenu() const { return addLayerMenu_; }

 protected:
  // The menu shown beside `origin`, reporting to `host` (this screen).
  void showAddLayerMenu(std::weak_ptr<plat::ui::View> origin, std::weak_ptr<KPAddLayerMenuDelegate> host);
  // Opens the picker on `source` (a KPPhotoBrowserViewController type) for
  // a new layer; the menu has been closed.
  virtual void launchPickerForNewLayer(uint64_t source) = 0;

  std::shared_ptr<KPAddLayerMenu> addLayerMenu_;

 private:
  void pickNewLayerFrom(uint64_t source);
};
