/*
 * Shows the add-layer menu and turns four of its choices into picker launches. Each of the four
 * drops the menu and then calls launchPickerForNewLayer, which the deriving screen supplies, with
 * its own source type.
 */
#include "classic/layers/KPLayerAddingHost.h"

#include "classic/layers/KPAddLayerMenu.h"
#include "io/picker/KPPhotoBrowserViewController.h"

using Picker = KPPhotoBrowserViewController;

// Breaks the build if the header's literal 31 stops matching the union of the picker's five types,
// so the header can do without including the picker.
static_assert(KPLayerAddingHost::kAllAddSources ==
              (Picker::kTypePhotos | Picker::kTypeStock | Picker::kTypeMaskLibrary | Picker::kTypeColors |
               Picker::kTypePasteboard));

void KPLayerAddingHost::showAddLayerMenu(std::weak_ptr<plat::ui::View> origin,
                                         std::weak_ptr<KPAddLayerMenuDelegate> host) {
  addLayerMenu_ = plat::ui::ViewController::make<KPAddLayerMenu>();
  addLayerMenu_->setOriginButton(std::move(origin));
  addLayerMenu_->setDelegate(std::move(host));
  addLayerMenu_->show();
}

void KPLayerAddingHost::addStockImageLayer() {
  pickNewLayerFrom(Picker::kTypeStock);
}
void KPLayerAddingHost::addMaskLibLayer() {
  pickNewLayerFrom(Picker::kTypeMaskLibrary);
}

// Every choice that opens the picker closes the menu first.
void KPLayerAddingHost::pickNewLayerFrom(uint64_t source) {
  addLayerMenu_.reset();
  launchPickerForNewLayer(source);
}

void KPLayerAddingHost::addColorLayer() {
  pickNewLayerFrom(Picker::kTypeColors);
}
void KPLayerAddingHost::addClipboardLayer() {
  pickNewLayerFrom(Picker::kTypePasteboard);
}
