#pragma once

// The export dialog: the user picks the blended image of the stack or the
// current layer alone, a file format for it, and one target (photo library,
// share, open with, mask library, project, PSD). The dialog saves nothing:
// it closes and then sends its delegate exactly one operation for the
// target (or exportDialogClosed), once it has left the screen.
//
// Classic: showDialog floats it as a card under the top bar over a dimmed
// backdrop, centred on the export button and kept on the screen; a touch
// outside closes it. Kova: the host presents it as a sheet; the close button
// or a swipe closes it. Either way the dialog lays itself out to the size it
// is shown at, each preview in its picture's proportions.
//
// Previews (at most 256 pixels on the long side) are made on the editor's
// background queue, the current layer's first; each is handed to the main
// thread and stored there. The blended image is made over black and over the
// checkerboard; the one matching the chosen format's transparency is shown,
// also when it arrives after a format switch. A stored HEIC choice where
// HEIC cannot be written reads as PNG. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "io/export/KPExportViewControllerDelegate.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/PresentationControllerDelegate.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPTouchObserverDelegate.h"
#include "uikit/oZSegmentedControlDelegate.h"

namespace plat::ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace plat::ui
class KPTouchObserver;
class oZImage;
class oZSegmentedControl;

class KPExportViewController : public plat::ui::ViewController,
                               public KPTouchObserverDelegate,
                               public oZSegmentedControlDelegate,
                               public plat::ui::PresentationControllerDelegate {
 public:
  enum Target { kClosed = -1, kCameraRoll = 0, kShare, kOpenWith, kMaskLibrary, kProject, kPSD };
  static constexpr int kPreviewSide = 256;
  static constexpr double kAnimationDuration = 0.2;
  static constexpr double kExpandedPreviewGrowth = 200;
  // A choice that cannot be taken shows this faint.
  static constexpr double kUnavailableAlpha = 0.4;

  static bool formatSupportsTransparency(int format) { return format == 2 || format == 3; }

  void showDialog();
  void hideDialog();
  void hideDialogKova();
  plat::Size getSize() const;
  void setInvokingRect(const plat::Rect& rect) { invokingRect_ = rect; }
  const plat::Rect& invokingRect() const { return invokingRect_; }
  std::shared_ptr<KPExportViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPExportViewControllerDelegate>& delegate) { delegate_ = delegate; }

  // Button actions.
  void saveToCameraRoll();
  void share();
  void openWithApp();
  void saveToMaskLib();
  void exportProject();
  void exportPSD();
  void createVideoWithVorandelV();
  void close();
  void blendedImageSelected();
  void currentLayerSelected();

  void touchedOutside(KPTouchObserver& observer) override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;
  void presentationControllerDidDismiss(plat::ui::PresentationController&) override;

  // State and outlets.
  int buttonIndex() const { return buttonIndex_; }
  bool isAnimating() const { return isAnimating_; }
  bool isCurrentLayerSelected() const { return isCurrentLayerSelected_; }
  const std::shared_ptr<oZImage>& currentLayerImage() const { return currentLayerImage_; }
  // The blended preview for the chosen format's transparency, and the other.
  const std::shared_ptr<oZImage>& blendedImage() const;
  const std::shared_ptr<oZImage>& otherBlendedImage() const;
  const std::shared_ptr<oZSegmentedControl>& formatSegmentedControl() const {
    return formatSegmentedControl_;
  }
  const std::shared_ptr<plat::ui::View>& backgroundView() const { return backgroundView_; }
  const std::shared_ptr<plat::ui::ImageView>& blendImageView() const { return blendImageView_; }
  const std::shared_ptr<plat::ui::ImageView>& currentLayerImageView() const { return currentLayerImageView_; }
  const std::shared_ptr<plat::ui::Button>& blendButtonView() const { return blendButtonView_; }
  const std::shared_ptr<plat::ui::Button>& currentLayerButtonView() const { return currentLayerButtonView_; }
  const std::shared_ptr<plat::ui::Label>& currentLayerLabel() const { return currentLayerLabel_; }
  const std::shared_ptr<plat::ui::Button>& cameraRollButton() const { return cameraRollButton_; }
  const std::shared_ptr<plat::ui::Button>& shareButton() const { return shareButton_; }
  const std::shared_ptr<plat::ui::Button>& maskLibButton() const { return maskLibButton_; }
  const std::shared_ptr<plat::ui::Label>& maskLibLabel() const { return maskLibLabel_; }
  const std::shared_ptr<plat::ui::Button>& createVideoButton() const { return createVideoButton_; }
  const std::shared_ptr<plat::ui::Button>& closeButton() const { return closeButton_; }

 protected:
  KPExportViewController() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<KPExportViewController> self();
  std::shared_ptr<plat::ui::Button> addTarget(const std::string& icon, const std::string& caption,
                                              std::shared_ptr<plat::ui::Label>& label);
  void loadPreviews();
  void loadTargets();
  void notePictureSizes();
  double previewCellHeight(double top);
  void layOut();
  void placePreview(const plat::Rect& cell, plat::Size picture, plat::ui::View& image, plat::ui::View& button,
                    plat::ui::View& caption);
  void styleButtons(bool kova);
  void addGradientToButton(plat::ui::Button& button);
  void addGradientToView(plat::ui::View& view);
  void moveCaptionsIntoPreviews();
  void viewDidLayoutSubviews();
  void setupSegmentControl();
  void chooseImage(bool currentLayer);
  void choose(int index, const char* event);
  void sendOutcome();
  void createCurrentLayerImage();
  void createBlendedImage();
  void setupCurrentImage();
  void setupBlendedImage();
  void storeBlended(std::shared_ptr<oZImage> image, bool overCheckerboard);
  int storedFileFormat() const;
  int storedMaskFormat() const;

  std::weak_ptr<KPExportViewControllerDelegate> delegate_;
  plat::Rect invokingRect_;
  plat::Size blendedPictureSize_;
  plat::Size currentLayerPictureSize_;
  int buttonIndex_ = 0;
  bool isAnimating_ = false;
  bool isCurrentLayerSelected_ = false;
  bool outcomeSent_ = false;
  std::shared_ptr<plat::ui::View> backgroundView_;
  std::shared_ptr<oZImage> currentLayerImage_;
  std::shared_ptr<oZImage> blendedOverBlack_;
  std::shared_ptr<oZImage> blendedOverCheckerboard_;
  std::shared_ptr<oZSegmentedControl> formatSegmentedControl_;
  std::shared_ptr<plat::ui::View> blendedLabelContainer_;
  std::shared_ptr<plat::ui::View> currentLayerLabelContainer_;
  std::shared_ptr<KPTouchObserver> mTouchObserver;

  std::shared_ptr<plat::ui::ImageView> blendImageView_;
  std::shared_ptr<plat::ui::Button> blendButtonView_;
  std::shared_ptr<plat::ui::ImageView> currentLayerImageView_;
  std::shared_ptr<plat::ui::Button> currentLayerButtonView_;
  std::shared_ptr<plat::ui::Label> blendedLabel_;
  std::shared_ptr<plat::ui::Label> currentLayerLabel_;
  std::shared_ptr<plat::ui::Label> selectImageLabel_;
  std::shared_ptr<plat::ui::Button> cameraRollButton_;
  std::shared_ptr<plat::ui::Label> cameraRollLabel_;
  std::shared_ptr<plat::ui::Button> shareButton_;
  std::shared_ptr<plat::ui::Label> shareLabel_;
  std::shared_ptr<plat::ui::Button> openWithAppButton_;
  std::shared_ptr<plat::ui::Label> openWithAppLabel_;
  std::shared_ptr<plat::ui::Button> maskLibButton_;
  std::shared_ptr<plat::ui::Label> maskLibLabel_;
  std::shared_ptr<plat::ui::Button> saveProjectButton_;
  std::shared_ptr<plat::ui::Button> savePSDButton_;
  std::shared_ptr<plat::ui::Button> createVideoButton_;
  std::shared_ptr<plat::ui::ImageView> vorandelVIconImageView_;
  std::shared_ptr<plat::ui::View> formatContainer_;
  std::shared_ptr<plat::ui::Button> closeButton_;
};
