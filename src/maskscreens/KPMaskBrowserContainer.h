#pragma once

// The image picker's "Mask lib" source: the grid of saved masks with three
// round buttons. Browsing, a tap picks a mask, which the picker hands to its
// owner by index. Editing, the user selects several masks to delete them or
// to share them as packages (mail, share sheet); the third button imports
// the packages found in the Documents folder. The picker keeps one instance
// for the whole run. Main thread only; the long steps run from short timers
// after the cover is up, so that it shows first.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/picker/KPPhotoSourceViewController.h"
#include "maskscreens/KPMaskBrowserViewDelegate.h"
#include "maskscreens/oZMaskExporterDelagate.h"
#include "platform/ui/Forward.h"

class KPMaskBrowserView;
class YBBlurButton;
class oZImage;
class oZMaskExporter;

class KPMaskBrowserContainer : public KPPhotoSourceViewController,
                               public oZMaskExporterDelagate,
                               public KPMaskBrowserViewDelegate {
 public:
  static constexpr double kButtonSide = 44;
  static constexpr double kInstallDelay = 0.1;
  static constexpr double kPrepareDelay = 0.2;
  static constexpr double kFlipDuration = 0.3;
  static constexpr const char* kOutFolderName = "MaskOut";

  // KPPhotoSourceViewController
  void sourceSelected() override;
  int32_t getMaskIndex() override { return currentMaskIndex_; }
  void resetAll() override;

  // KPMaskBrowserViewDelegate
  void maskSelectedFromView(int32_t index, plat::ui::View* cell) override;

  // oZMaskExporterDelagate
  void maskExportCompleted() override;
  void maskExportCancelled() override;
  void maskExportFailed(const std::string& message) override;

  // The buttons' actions.
  void selectOrCancel();
  void deleteAction();
  void itunes();
  void exportAction();
  void cancel() {}

  // Leaves editing and shows the browsing buttons.
  void leaveEditMode();
  void showEditButtonsAnimated(bool editing, bool animated);
  // The browser is shown when a fresh listing has an item.
  void checkNumberOfMaskItems();

  // The ".qmask" names directly in the Documents folder.
  std::vector<std::string> getDocFiles();
  // Installs every listed package; removes from the Documents folder only
  // those installed. The names of the others, which stay.
  std::vector<std::string> installMasks();
  void deleteAllMasks();
  // One package through the installer: true when it became an item.
  bool installZipArchive(const std::filesystem::path& package);
  void deleteSelectedMasks();
  // Packs the selected items into the "MaskOut" folder; empty without a selection.
  std::vector<std::filesystem::path> prepareSelectedMasks(bool createThumbnails);
  // Exporter 0, 1 or 2 with packages of the selection.
  void exportSelectedWith(int exporterIndex, bool createThumbnails);

  bool inEditMode() const { return inEditMode_; }
  const std::shared_ptr<KPMaskBrowserView>& browserView() const { return mMaskBrowserView; }
  const std::shared_ptr<oZMaskExporter>& maskExporter() const { return mMaskExporter; }
  const std::vector<std::string>& docFiles() const { return mDocFiles; }
  const std::shared_ptr<YBBlurButton>& selectButton() const { return selectButton_; }
  const std::shared_ptr<YBBlurButton>& deleteButton() const { return deleteButton_; }
  const std::shared_ptr<YBBlurButton>& itunesButton() const { return itunesButton_; }
  const std::shared_ptr<plat::ui::Label>& headerLabel() const { return headerLabel_; }
  const std::shared_ptr<plat::ui::Label>& descriptionLabel() const { return descriptionLabel_; }

 protected:
  KPMaskBrowserContainer() = default;
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  std::shared_ptr<YBBlurButton> makeRoundButton(plat::Rect frame, uint32_t autoresizing);
  void setButtonAction(YBBlurButton& button, void (KPMaskBrowserContainer::*action)());
  void askToImport();
  void askToShare();
  void endExport(const std::function<void()>& uncover);
  void cleanupTempMasks();
  void tellPhotoAvailable(bool available);
  std::weak_ptr<KPMaskBrowserContainer> weakSelf();

  std::shared_ptr<KPMaskBrowserView> mMaskBrowserView;
  std::shared_ptr<oZMaskExporter> mMaskExporter;
  std::vector<std::string> mDocFiles;
  std::shared_ptr<oZImage> mTranparentImage;
  std::shared_ptr<YBBlurButton> selectButton_;
  std::shared_ptr<YBBlurButton> deleteButton_;
  std::shared_ptr<YBBlurButton> itunesButton_;
  std::shared_ptr<plat::ui::Label> headerLabel_;
  std::shared_ptr<plat::ui::Label> descriptionLabel_;
  bool inEditMode_ = false;
  int32_t currentMaskIndex_ = -1;
};
