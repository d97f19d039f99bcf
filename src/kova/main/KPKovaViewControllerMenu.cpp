// The Kova canvas's long-press menu of operations on the current layer,
// and images dropped from the desktop, each added as a new layer.

#include "classic/layers/KPLayerOperations.h"
#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "kova/main/KPEditSection.h"
#include "kova/main/KPKovaViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/ContextMenuConfiguration.h"
#include "platform/ui/DropSession.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuAction.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZVirtualScrollView.h"

namespace ui = plat::ui;

namespace {

// Builds the long-press menu for the current layer and takes in dropped images. A press is
// converted to the root view's coordinates and hit-tested there, and the finished menu is handed
// to the configuration; choosing a row calls one KPLayerOperations method with the index current
// at that moment. A drop passes its checks first, warns the open section, and then adds one layer
// for each loaded image.
KPLayerStack& layers() {
  return oZAppData::getAppData()->layerStack();
}

}  // namespace

void KPKovaViewController::setupContextMenu() {
  // The screen registers itself as delegate of both the interaction and the layer operations, so
  // shared ownership of it must exist before this runs: self() is cast here.
  contextInteraction_ =
      ui::ContextMenuInteraction::make(std::static_pointer_cast<ui::ContextMenuInteractionDelegate>(self()));
  contextInteraction_->attachToView(scrollView_);
  layerOperations_ = KPLayerOperations::create();
  layerOperations_->setDelegate(std::static_pointer_cast<KPLayerOperationDelegate>(self()));
  enableContextMenuInternal_ = true;
}

std::shared_ptr<ui::ContextMenuConfiguration>
KPKovaViewController::contextMenuInteractionConfigurationForMenuAtLocation(
    ui::ContextMenuInteraction& interaction, plat::Point location) {
  // While the flag is off a press yields no configuration, so no menu is built at all.
  if (!enableContextMenuInternal_) return nullptr;
  const auto host = interaction.view();
  // makeContextMenuAtLocation hit-tests from the root view, so the point has to leave the pressed
  // view's coordinates first. Without a host view it is used as it came.
  const plat::Point inRoot = host ? host->convertPointToView(location, view().get()) : location;
  // The menu is built now, so that a press off the canvas or without a
  // current layer shows nothing at all.
  const auto menu = makeContextMenuAtLocation(inRoot);
  if (!menu) return nullptr;
  return ui::ContextMenuConfiguration::configurationWithIdentifierActionProvider(
      "", [menu]() -> std::shared_ptr<ui::Menu> { return menu; });
}

std::shared_ptr<ui::TargetedPreview>
KPKovaViewController::contextMenuInteractionPreviewForHighlightingMenuWithConfiguration(
    ui::ContextMenuInteraction& interaction, ui::ContextMenuConfiguration&) {
  return currentLayerPreview(interaction, scrollView_, contextImage_, contextPreview_);
}

std::shared_ptr<ui::Menu> KPKovaViewController::makeContextMenuAtLocation(plat::Point location) {
  // The hit must be the scroll view itself. A press on a button or bar lying over the canvas finds
  // that view instead and gets no menu.
  if (view()->hitTestWithEvent(location, nullptr) != scrollView_) return nullptr;
  const auto layer = layers().getCurrentLayer();
  if (!layer) return nullptr;
  std::vector<std::shared_ptr<ui::MenuAction>> rows;
  // The rows refer weakly to the operations object, so an open menu does not keep it alive and a
  // late choice does nothing once it is gone.
  std::weak_ptr<KPLayerOperations> weak = layerOperations_;
  const auto row = [&](const std::string& title, const char* image,
                       void (KPLayerOperations::*operation)(int32_t),
                       uint32_t attributes = ui::MenuElementAttributesNone) {
    std::optional<plat::graphics::Image> picture;
    // The image is looked up before it is tinted; when the name finds none, the row shows its
    // title alone.
    if (oZUtility::imageNamed(image))
      picture = oZUtility::imageNamedImageWithColor(image, plat::graphics::Color::white());
    // The index is read when the action is chosen, not when the menu opened.
    rows.push_back(std::make_shared<ui::MenuAction>(
        title, picture,
        [weak, operation](ui::MenuAction&) {
          if (const auto target = weak.lock()) ((*target).*operation)(layers().currentLayerIndex());
        },
        attributes));
  };
  // Title and icon are settled while the menu is built: a hidden layer gets "Show Layer". Both
  // variants call the same operation.
  const bool hidden = layer->hidden();
  row(hidden ? L("Show Layer") : L("Hide Layer"), hidden ? "layerShow" : "layerHide",
      &KPLayerOperations::showHideLayer);
  row(L("Duplicate Layer"), "layerDuplicate", &KPLayerOperations::duplicateLayer);
  // The layer at index 0 has none beneath it to merge into, so its menu leaves this row out.
  if (layers().currentLayerIndex() != 0)
    row(L("Merge Down"), "layerMerge", &KPLayerOperations::mergeDownLayer);
  row(L("Auto Crop"), "layerCropToMask", &KPLayerOperations::autoCropLayer);
  row(L("Replace Image"), "layerReplace", &KPLayerOperations::replaceLayer);
  row(L("Delete Layer"), "layerDelete", &KPLayerOperations::deleteLayer,
      ui::MenuElementAttributesDestructive);
  return ui::Menu::menuWithTitleChildren(L("Current Layer"), std::move(rows));
}

// ---- Images dropped from the desktop

bool KPKovaViewController::dropInteractionCanHandleSession(ui::DropInteraction&,
                                                           const ui::DropSession& session) {
  if (!session.canLoadImages()) return false;
  if (oZAppData::getAppData()->currentFilter()) return false;
  if (layerLimitReached()) return false;
  // The section is warned last, once the content, filter and layer-limit checks have all passed,
  // so a refused drop does not reach it.
  if (const auto section = currentSection()) section->layerWillBeAdded();
  return true;
}

ui::DropOperation KPKovaViewController::dropInteractionSessionDidUpdate(ui::DropInteraction&,
                                                                        const ui::DropSession&) {
  return ui::DropOperation::Copy;
}

// Each image passes the layer limit again when its turn comes, so a drop of
// several stops at the limit.
void KPKovaViewController::dropInteractionPerformDrop(ui::DropInteraction&, const ui::DropSession& session) {
  auto weak = weakSelf();
  // Images go to the screen through a weak reference and are dropped if it is gone. The failure
  // message needs no screen, so it shows either way.
  session.loadImages(
      [weak](plat::graphics::Image image) {
        if (const auto screen = weak.lock()) screen->addImageLayer(image);
      },
      [](const std::filesystem::path&) { oZInfoView::showMessage(L("This file cannot be opened")); });
}
