/*
 * Hosts the browser of saved masks: one can be picked for the photo source delegate, several can
 * be deleted or shared in edit mode, and .qmask files can be imported from the documents folder.
 * inEditMode_ decides what the buttons show and whether the right-hand one imports or exports.
 * Import and export put up the app cover first and start their work after a delay on the main
 * queue. The exporter's completed, cancelled and failed callbacks meet in endExport, which lifts
 * the cover, cleans up the packages and leaves edit mode.
 */
#include "maskscreens/KPMaskBrowserContainer.h"

#include <algorithm>
#include <system_error>

#include "core/KPPackageInstaller.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPSessionActionSheet.h"
#include "maskscreens/KPMaskBrowserView.h"
#include "maskscreens/oZMaskEmailExporter.h"
#include "maskscreens/oZMaskExporter.h"
#include "maskscreens/oZMaskLibrary.h"
#include "maskscreens/oZMaskPackger.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

namespace fs = std::filesystem;
using namespace plat::ui;
using plat::Rect;
using plat::graphics::Color;
using plat::graphics::Font;
using Choice = KPSessionActionSheet::Choice;

namespace {

constexpr double kMargin = 16;

// Leaves 20 points on either side, so a width of 375 gives a label 335 wide. The flexible top and
// bottom margins let it keep its relative height when the view is resized.
std::shared_ptr<Label> makeLabel(double y, double width, const Font& font, double alpha) {
  auto label = View::make<Label>(Rect{20, y, width - 40, 30});
  label->setFont(font);
  label->setTextColor(Color::white(alpha));
  label->setTextAlignment(plat::graphics::TextAlignment::Center);
  label->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin |
                             AutoresizingFlexibleBottomMargin);
  return label;
}

// The one place that names the export folder: prepareSelectedMasks creates and fills it, and
// cleanupTempMasks removes it, so both must get the same path.
fs::path outFolder() {
  return oZCommon::getLibraryPathForFileForSession(KPMaskBrowserContainer::kOutFolderName, false);
}

}  // namespace

// Buttons, sheets and delayed blocks capture this instead of a strong pointer, so none of them
// keeps the controller alive. It needs a controller already owned by a shared_ptr and so cannot be
// used in the constructor.
std::weak_ptr<KPMaskBrowserContainer> KPMaskBrowserContainer::weakSelf() {
  return std::static_pointer_cast<KPMaskBrowserContainer>(shared_from_this());
}

// Lays everything out for a nominal 375 by 600 root; the autoresizing masks carry the positions
// over to the real size. Texts and the first button actions follow in viewDidLoad.
void KPMaskBrowserContainer::loadView() {
  auto root = View::make<View>(Rect{0, 0, 375, 600});
  root->setBackgroundColor(Color::fromBytes(28, 28, 28));
  setView(root);
  const Rect b = root->bounds();
  headerLabel_ = makeLabel(b.height() / 2 - 40, b.width(), Font::namedOrSystem("Verdana", 19), 1);
  descriptionLabel_ = makeLabel(b.height() / 2 - 5, b.width(), Font::namedOrSystem("Verdana", 15), 0.7);
  root->addSubview(headerLabel_);
  root->addSubview(descriptionLabel_);
  const double y = b.height() - kButtonSide - kMargin;
  selectButton_ = makeRoundButton({kMargin, y, kButtonSide, kButtonSide},
                                  AutoresizingFlexibleTopMargin | AutoresizingFlexibleRightMargin);
  // Flexible margins on both sides keep this button centred as the width changes; its neighbours
  // each stay at their own edge.
  deleteButton_ = makeRoundButton(
      {(b.width() - kButtonSide) / 2, y, kButtonSide, kButtonSide},
      AutoresizingFlexibleTopMargin | AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin);
  itunesButton_ = makeRoundButton({b.width() - kMargin - kButtonSide, y, kButtonSide, kButtonSide},
                                  AutoresizingFlexibleTopMargin | AutoresizingFlexibleLeftMargin);
  selectButton_->setAccessibilityIdentifier("maskLibSelect");
  deleteButton_->setAccessibilityIdentifier("maskLibDelete");
  itunesButton_->setAccessibilityIdentifier("maskLibDocuments");
}

std::shared_ptr<YBBlurButton> KPMaskBrowserContainer::makeRoundButton(Rect frame, uint32_t autoresizing) {
  auto button = View::make<YBBlurButton>(frame, YBBlurButton::Origin::InterfaceFile);
  button->setAutoresizingMask(autoresizing);
  // Half the width as radius turns the square frame into a circle.
  button->setCornerRadius(frame.width() / 2);
  button->setClipsToBounds(true);
  button->button()->setImageEdgeInsets({6, 6, 6, 6});
  view()->addSubview(button);
  return button;
}

// Removes the earlier action before adding the new one. showEditButtonsAnimated calls this for the
// same button at every mode change, and with actions piling up one tap could start both an import
// and an export.
void KPMaskBrowserContainer::setButtonAction(YBBlurButton& button, void (KPMaskBrowserContainer::*action)()) {
  button.removeTargetActionForControlEvents(this, ControlEventTouchUpInside);
  const auto weak = weakSelf();
  button.addTargetActionForControlEvents(
      this,
      [weak, action](Control&) {
        if (auto self = weak.lock()) ((*self).*action)();
      },
      ControlEventTouchUpInside);
}

void KPMaskBrowserContainer::viewDidLoad() {
  KPPhotoSourceViewController::viewDidLoad();
  headerLabel_->setText(L("Nothing in Mask Library"));
  descriptionLabel_->setText(L("Find your saved masks here"));
  setButtonAction(*selectButton_, &KPMaskBrowserContainer::selectOrCancel);
  setButtonAction(*deleteButton_, &KPMaskBrowserContainer::deleteAction);
  // The image the delete button carries outside edit mode. It must exist before the
  // showEditButtonsAnimated call below, which dereferences it.
  mTranparentImage = std::make_shared<oZImage>(1, 1);
  mTranparentImage->fillWithColor(oZRGBAColor{255, 0, 0, 0});
  mTranparentImage->setAlpha(0);
  showEditButtonsAnimated(false, false);
  currentMaskIndex_ = -1;
}

void KPMaskBrowserContainer::viewWillAppear(bool animated) {
  KPPhotoSourceViewController::viewWillAppear(animated);
  // The view can appear many times, so the browser is made at the first appearance only and then
  // kept.
  if (!mMaskBrowserView) {
    mMaskBrowserView = View::make<KPMaskBrowserView>(view()->bounds());
    mMaskBrowserView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    mMaskBrowserView->setDelegate(std::static_pointer_cast<KPMaskBrowserContainer>(shared_from_this()));
    view()->addSubview(mMaskBrowserView);
    // The browser fills the view and was added last, so without this it would lie over the
    // buttons.
    for (const auto& button : {selectButton_, deleteButton_, itunesButton_})
      view()->bringSubviewToFront(button);
  }
  checkNumberOfMaskItems();
}

// With no saved masks the browser becomes fully transparent and the two labels beneath it show
// through. It is run again after an import or a deletion, as the count is read only here.
void KPMaskBrowserContainer::checkNumberOfMaskItems() {
  if (mMaskBrowserView) mMaskBrowserView->setAlpha(oZMaskLibrary().getMaskItemCount() > 0 ? 1 : 0);
}

void KPMaskBrowserContainer::tellPhotoAvailable(bool available) {
  if (auto delegate = photoSourceDelegate()) delegate->photoSourcePhotoAvailable(*this, available);
}

// The state is reset before the delegate hears of it, so currentMaskIndex_ is already -1 should it
// ask back.
void KPMaskBrowserContainer::sourceSelected() {
  resetAll();
  tellPhotoAvailable(false);
}

void KPMaskBrowserContainer::resetAll() {
  currentMaskIndex_ = -1;
  inEditMode_ = false;
  // Before the view is loaded there are no buttons to change, and viewDidLoad puts them into the
  // non-editing state itself.
  if (!isViewLoaded()) return;
  showEditButtonsAnimated(false, false);
  if (mMaskBrowserView) mMaskBrowserView->resetAll();
  checkNumberOfMaskItems();
}

void KPMaskBrowserContainer::maskSelectedFromView(int32_t index, View*) {
  currentMaskIndex_ = index;
  tellPhotoAvailable(true);
}

// Gives the three buttons their look for the mode and the right-hand one its action too. The
// change closures capture `editing` by reference, so they have to run before this method returns.
// Without animation the same path is taken with a duration of 0.
void KPMaskBrowserContainer::showEditButtonsAnimated(bool editing, bool animated) {
  const double duration = animated ? kFlipDuration : 0;
  const auto flip = [&](YBBlurButton& button, const std::function<void()>& change) {
    ViewAnimator::transitionWithView(button, duration, ViewTransition::FlipFromLeft, change);
  };
  flip(*selectButton_, [&] {
    selectButton_->setImageForState(oZUtility::imageNamed(editing ? "cancelMedium" : "selectButton"),
                                    ControlStateNormal);
  });
  flip(*deleteButton_, [&] {
    deleteButton_->setImageForState(editing ? oZUtility::imageNamed("deleteBin")
                                            : std::optional(*mTranparentImage->getAlphaBlendedUIImage()),
                                    ControlStateNormal);
    deleteButton_->setAlpha(editing ? 1 : 0);
  });
  flip(*itunesButton_, [&] {
    itunesButton_->setImageForState(oZUtility::imageNamed(editing ? "imageExport" : "iCloudDocs"),
                                    ControlStateNormal);
  });
  setButtonAction(*itunesButton_,
                  editing ? &KPMaskBrowserContainer::exportAction : &KPMaskBrowserContainer::itunes);
}

// Switching either way drops the single pick: an index chosen for the photo source has no meaning
// among several selected masks, so the delegate is told that no photo is available.
void KPMaskBrowserContainer::selectOrCancel() {
  inEditMode_ = !inEditMode_;
  showEditButtonsAnimated(inEditMode_, true);
  currentMaskIndex_ = -1;
  tellPhotoAvailable(false);
  if (mMaskBrowserView) mMaskBrowserView->enterEditMode(inEditMode_);
}

// Used once a deletion or an export is done. Unlike selectOrCancel it leaves currentMaskIndex_ and
// the delegate alone, since entering edit mode has already reset both.
void KPMaskBrowserContainer::leaveEditMode() {
  inEditMode_ = false;
  if (mMaskBrowserView) mMaskBrowserView->enterEditMode(false);
  showEditButtonsAnimated(false, true);
}

// --- import from the Documents folder

std::vector<std::string> KPMaskBrowserContainer::getDocFiles() {
  // Starting empty keeps a repeated scan from listing a file twice. The names stay in the member
  // because installMasks and deleteAllMasks work through this list and do not scan again.
  mDocFiles.clear();
  for (const fs::path& entry : plat::FileUtils::contentsOfDirectory(oZCommon::getDocFolder())) {
    // The comparison is case-sensitive: a.qmask is listed, a.QMASK is not, and neither is a folder
    // named a.qmask.
    if (entry.extension() == ".qmask" && plat::FileUtils::isRegularFile(entry))
      mDocFiles.push_back(entry.filename().string());
  }
  return mDocFiles;
}

void KPMaskBrowserContainer::itunes() {
  if (getDocFiles().empty()) {
    oZInfoView::showMessage(L("No mask file in documents"));
    return;
  }
  askToImport();
}

// Both actions apply to the files found by the scan in itunes(); a file that arrives while the
// sheet is open is neither imported nor deleted.
void KPMaskBrowserContainer::askToImport() {
  const auto weak = weakSelf();
  const std::vector<Choice> choices{{L("Cancel"), AlertActionStyle::Cancel, {}},
                                    {L("Import them"), AlertActionStyle::Default,
                                     [weak] {
                                       oZAppCoverView::coverAppWithMessageShowActivity(L("Installing..."),
                                                                                       true);
                                       // Installing runs on the main queue and holds it until the
                                       // last package is done. The delay gives the cover time to
                                       // appear first.
                                       plat::DispatchQueue::main().after(kInstallDelay, [weak] {
                                         const auto self = weak.lock();
                                         if (!self) return;
                                         const auto refused = self->installMasks();
                                         if (self->mMaskBrowserView) self->mMaskBrowserView->resetAll();
                                         self->checkNumberOfMaskItems();
                                         if (!refused.empty()) {
                                           // Joined with commas and none before the first, as in
                                           // "a.qmask, b.qmask".
                                           std::string names;
                                           for (const auto& name : refused)
                                             names += (names.empty() ? "" : ", ") + name;
                                           oZInfoView::showMessage(L("Corrupted mask") + ": " + names);
                                         }
                                         oZAppCoverView::uncover();
                                       });
                                     }},
                                    {L("Delete them"), AlertActionStyle::Destructive, [weak] {
                                       if (const auto self = weak.lock()) self->deleteAllMasks();
                                       oZInfoView::showMessage(L("All iTunes masks deleted"));
                                     }}};
  const std::string message =
      "There are " + std::to_string(mDocFiles.size()) + " mask files in iTunes Document folder";
  KPSessionActionSheet::present(L("iTunes Document Masks"), message, choices, itunesButton_);
}

// Works in two stages: the package is first staged under a size limit, then installed from the
// staged path. An empty path means staging failed, with the reason in `error`. A failure in either
// stage is logged and returned as false, leaving it to the caller to tell the user.
bool KPMaskBrowserContainer::installZipArchive(const fs::path& package) {
  std::string error;
  const fs::path staging = KPPackageInstaller::stageOpenedFile(
      package, KPPackageInstaller::kMaskStagingName, KPPackageInstaller::kMaxMaskPackageBytes, error);
  if (staging.empty()) {
    plat::logError("Mask package {} refused: {}", package.string(), error);
    return false;
  }
  // The installer's own messages are the opened-document path's; the
  // browser reports its whole import at the end.
  const auto result = KPPackageInstaller(KPStartupInterface::silent()).installMask(staging);
  if (!result.installed) plat::logError("Mask package {} refused: {}", package.string(), result.error);
  return result.installed;
}

// Returns the names that were refused. Each package is handled by itself, so a refusal does not
// stop the ones after it. mDocFiles is left as it was and is rebuilt by the next getDocFiles.
std::vector<std::string> KPMaskBrowserContainer::installMasks() {
  std::vector<std::string> refused;
  const fs::path documents = oZCommon::getDocFolder();
  for (const std::string& name : mDocFiles) {
    // A refused package stays where the user put it, to be looked into.
    if (installZipArchive(documents / name)) {
      plat::FileUtils::remove(documents / name);
    } else {
      refused.push_back(name);
    }
  }
  return refused;
}

// Removes the listed packages from the documents folder; masks already in the library are not
// touched.
void KPMaskBrowserContainer::deleteAllMasks() {
  const fs::path documents = oZCommon::getDocFolder();
  for (const std::string& name : mDocFiles) plat::FileUtils::remove(documents / name);
}

// --- deleting

void KPMaskBrowserContainer::deleteAction() {
  // With nothing selected a tap has no effect and edit mode stays on, so the user can go on
  // choosing.
  if (!inEditMode_ || !mMaskBrowserView || mMaskBrowserView->selectedMasks().empty()) return;
  const auto weak = weakSelf();
  KPSessionActionSheet::confirm(
      L("Delete masks"), L("Are you sure you want to delete the masks?"), L("Delete"),
      [weak] {
        if (auto self = weak.lock()) self->deleteSelectedMasks();
      },
      deleteButton_);
}

void KPMaskBrowserContainer::deleteSelectedMasks() {
  if (!mMaskBrowserView) return;
  // The library and the browser both work from the current selection, so edit mode, which could
  // clear it, is left only after both. The count is checked last, when the library has already
  // shrunk.
  oZMaskLibrary().deleteMaskItemsAtIndices(mMaskBrowserView->selectedMasks());
  mMaskBrowserView->deleteSelected();
  leaveEditMode();
  checkNumberOfMaskItems();
}

// --- sharing

void KPMaskBrowserContainer::exportAction() {
  if (!inEditMode_ || !mMaskBrowserView || mMaskBrowserView->selectedMasks().empty()) return;
  askToShare();
}

void KPMaskBrowserContainer::askToShare() {
  const auto weak = weakSelf();
  // Makes the handler for one exporter: it covers the app at once and packs after kPrepareDelay,
  // because packing holds the main queue and the cover has to be up before that.
  const auto exportWith = [weak](int exporter, bool thumbnails) {
    return [weak, exporter, thumbnails] {
      oZAppCoverView::coverAppWithMessageShowActivity(L("Preparing..."), true);
      plat::DispatchQueue::main().after(kPrepareDelay, [weak, exporter, thumbnails] {
        if (auto self = weak.lock()) self->exportSelectedWith(exporter, thumbnails);
      });
    };
  };
  const auto mail = [weak, exportWith] {
    const auto self = weak.lock();
    if (!self) return;
    // The limit is tested before the cover goes up. A refusal therefore leaves edit mode and the
    // selection as they were, and the user can deselect some masks and try again.
    if (self->mMaskBrowserView->selectedMasks().size() > oZMaskEmailExporter::kMaximumPackages) {
      oZInfoView::showMessage(L("Max 4 masks can be emailed"));
      return;
    }
    // exportWith only builds the handler; the second pair of parentheses runs it.
    exportWith(oZMaskExporter::kEmailExporter, false)();
  };
  KPSessionActionSheet::present(L("Share masks"), L("Share the selected masks"),
                                {{L("Cancel"), AlertActionStyle::Cancel, {}},
                                 {L("Email"), AlertActionStyle::Default, mail},
                                 {L("iCloud, AirDrop etc."), AlertActionStyle::Default,
                                  exportWith(oZMaskExporter::kGenericExporter, true)}},
                                itunesButton_);
}

// Looks up the folder of each selected mask and has them packed into the export folder. The
// selection is read afresh here, since time has passed since the sheet was opened, and an empty
// one gives an empty result.
std::vector<fs::path> KPMaskBrowserContainer::prepareSelectedMasks(bool createThumbnails) {
  const auto selected = mMaskBrowserView ? mMaskBrowserView->selectedMasks() : std::vector<int32_t>{};
  if (selected.empty()) return {};
  const oZMaskLibrary library;
  std::vector<fs::path> folders;
  for (const int32_t index : selected) {
    // An index without a folder is skipped. The shorter list shows up later: two packages for
    // three selected masks make exportSelectedWith report a failure.
    if (auto folder = library.getFolderAtIndex(index)) folders.push_back(*folder);
  }
  plat::FileUtils::createDirectories(outFolder());
  return oZMaskPackger().packageMaskItemsIntoPathCreateThumbnails(folders, outFolder(), createThumbnails);
}

void KPMaskBrowserContainer::exportSelectedWith(int exporterIndex, bool createThumbnails) {
  // Kept in a member because the outcome can come back through the delegate calls after this
  // method has returned.
  mMaskExporter = oZMaskExporter::getExporter(exporterIndex);
  if (!mMaskExporter) return;
  mMaskExporter->setDelegate(std::static_pointer_cast<KPMaskBrowserContainer>(shared_from_this()));
  const auto packages = prepareSelectedMasks(createThumbnails);
  // Sending fewer masks than were chosen would look like success.
  if (packages.empty() || (mMaskBrowserView && packages.size() != mMaskBrowserView->selectedMasks().size())) {
    maskExportFailed(L("The masks could not be packed"));
    return;
  }
  // Replaces the "Preparing..." text, now that packing is over and the exporter takes its turn.
  oZAppCoverView::updateMessage(mMaskExporter->getExportActionName());
  mMaskExporter->exportMasks(packages);
}

// The check mark goes through three steps that may each yield null; in that case the cover is
// lifted with no image.
void KPMaskBrowserContainer::maskExportCompleted() {
  const auto appData = oZAppData::getAppData();
  const auto mark = appData ? appData->checkMarkImage() : nullptr;
  const auto picture = mark ? mark->getAlphaBlendedUIImage() : nullptr;
  endExport(
      [picture] { oZAppCoverView::uncoverWithImage(picture ? std::optional(*picture) : std::nullopt); });
}

void KPMaskBrowserContainer::maskExportCancelled() {
  endExport([] { oZAppCoverView::uncover(); });
}

void KPMaskBrowserContainer::maskExportFailed(const std::string& message) {
  endExport([message] { oZAppCoverView::uncoverWithMessage(message); });
}

// The common end of an export, however it went. The caller supplies the way the cover is lifted,
// then the packages are removed and edit mode ends. An exporter must therefore call back only when
// it no longer needs the package files.
void KPMaskBrowserContainer::endExport(const std::function<void()>& uncover) {
  uncover();
  cleanupTempMasks();
  leaveEditMode();
}

void KPMaskBrowserContainer::cleanupTempMasks() {
  plat::FileUtils::remove(outFolder());
}
