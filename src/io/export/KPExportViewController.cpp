/*
 * Builds the export dialog's views in code, places them and styles them as a classic card or a
 * Kova sheet. loadView creates the views, notes the picture sizes and runs layOut once;
 * viewDidLoad then relies on those frames to draw gradients and caption strips, connects the
 * buttons and starts both previews. Later layout passes of the root view run layOut again, which
 * works out the frames from the current bounds, so repeated passes do not add up. The Kova setting
 * decides the top inset, the preview height, the button look and where the captions live.
 */
#include "io/export/KPExportViewController.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Localization.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/ui/Button.h"
#include "platform/ui/GradientView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewRenderer.h"
#include "uikit/KPTouchObserver.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZSegmentedControl.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::Button;
using plat::ui::View;
using plat::ui::ViewAnimator;

namespace {

// The interface file's rows, from the top of the card.
constexpr double kMargin = 10;
// The row tops below hold for previews 110 high and no inset; layOut adds the Kova inset and the
// preview growth.
constexpr double kTitleTop = 6;
constexpr double kTitleHeight = 20;
// The Kova sheet's rounded top keeps its title and close button clear of the edge.
constexpr double kKovaTopInset = 12;
constexpr double kPreviewTop = 30;
constexpr double kPreviewHeight = 110;
// A classic caption ends at 30 + 110 + 2 + 20 = 162, just above the format row at 168.
constexpr double kCaptionHeight = 20;
constexpr double kFormatTop = 168;
constexpr double kFormatHeight = 32;
constexpr double kTargetTop = 210;
// Icon, gap and label end at 210 + 44 + 4 + 16 = 274, which leaves 10 points before the wide
// buttons.
constexpr double kTargetSide = 44;
constexpr double kWideButtonTop = 284;
constexpr double kWideButtonHeight = 34;
constexpr double kVideoTop = 334;
constexpr double kKovaCaptionHeight = 25;

}  // namespace

// Needs a shared_ptr to own the controller already, so it cannot be used in the constructor.
std::shared_ptr<KPExportViewController> KPExportViewController::self() {
  return std::static_pointer_cast<KPExportViewController>(shared_from_this());
}

// The video row ends at 334 + 34 = 368 and needs the taller size; without it the last row ends at
// 284 + 34 = 318, inside 343. previewCellHeight also derives the space below the previews from
// this height.
Size KPExportViewController::getSize() const {
  return {static_cast<double>(oZCommon::getiPhoneWidth()),
          oZAppData::getAppData()->showCreateVideoOption() ? 400.0 : 343.0};
}

// ---- The interface file

void KPExportViewController::loadView() {
  auto root = View::make<plat::ui::LayoutCallbackView>([this] { viewDidLayoutSubviews(); });
  root->setFrame({{0, 0}, getSize()});
  // loadPreviews and loadTargets add their parts to view(), so the root must be set before they
  // run.
  setView(root);
  selectImageLabel_ = View::make<plat::ui::Label>(Rect{});
  selectImageLabel_->setTextColor(Color::white());
  selectImageLabel_->setTextAlignment(plat::graphics::TextAlignment::Center);
  root->addSubview(selectImageLabel_);
  loadPreviews();
  formatContainer_ = View::make<View>(Rect{});
  root->addSubview(formatContainer_);
  loadTargets();
  notePictureSizes();
  // Must come last: layOut dereferences every view made above and uses the noted picture sizes.
  // Its frames are also what viewDidLoad measures.
  layOut();
}

void KPExportViewController::loadPreviews() {
  auto make = [&](std::shared_ptr<plat::ui::ImageView>& image, std::shared_ptr<Button>& button,
                  std::shared_ptr<plat::ui::Label>& caption) {
    image = View::make<plat::ui::ImageView>(Rect{});
    image->setContentMode(plat::ui::ContentMode::ScaleAspectFit);
    image->setBackgroundColor(Color::black(0.3));
    button = View::make<Button>(plat::ui::ButtonType::Custom, Rect{});
    caption = View::make<plat::ui::Label>(Rect{});
    caption->setTextColor(Color::white());
    caption->setFont(plat::graphics::Font::systemFont(13));
    caption->setTextAlignment(plat::graphics::TextAlignment::Center);
    // Added in this order, the button lies over the image with the same frame and takes the taps,
    // and the caption comes on top.
    for (const std::shared_ptr<View>& part :
         {std::shared_ptr<View>(image), std::shared_ptr<View>(button), std::shared_ptr<View>(caption)})
      view()->addSubview(part);
  };
  make(blendImageView_, blendButtonView_, blendedLabel_);
  make(currentLayerImageView_, currentLayerButtonView_, currentLayerLabel_);
}

// Makes one icon button with its caption below; the button is returned, the label goes out through
// the last parameter. Frames stay empty until layOut.
std::shared_ptr<Button> KPExportViewController::addTarget(const std::string& icon, const std::string& caption,
                                                          std::shared_ptr<plat::ui::Label>& label) {
  auto button = View::make<Button>(plat::ui::ButtonType::Custom, Rect{});
  button->setImageForState(oZUtility::imageNamed(icon), plat::ui::ControlStateNormal);
  // The icon name doubles as the identifier, so renaming the image changes the identifier too.
  button->setAccessibilityIdentifier(icon);
  view()->addSubview(button);
  label = View::make<plat::ui::Label>(Rect{});
  label->setText(L(caption));
  label->setTextColor(Color::white());
  label->setFont(plat::graphics::Font::systemFont(12));
  label->setTextAlignment(plat::graphics::TextAlignment::Center);
  view()->addSubview(label);
  return button;
}

void KPExportViewController::loadTargets() {
  cameraRollButton_ = addTarget("exportPhotos", "Photos", cameraRollLabel_);
  shareButton_ = addTarget("exportShare", "Share", shareLabel_);
  openWithAppButton_ = addTarget("exportOpenWith", "Open with", openWithAppLabel_);
  maskLibButton_ = addTarget("exportMaskLib", "Mask Lib", maskLibLabel_);
  auto wide = [&](const std::string& title) {
    auto button = View::make<Button>(plat::ui::ButtonType::Custom, Rect{});
    button->setTitleForState(L(title), plat::ui::ControlStateNormal);
    button->setTitleColorForState(Color::white(), plat::ui::ControlStateNormal);
    view()->addSubview(button);
    return button;
  };
  saveProjectButton_ = wide("Export Project");
  savePSDButton_ = wide("Export PSD");
  createVideoButton_ = wide("Create video with Vorandel V");
  vorandelVIconImageView_ = View::make<plat::ui::ImageView>(Rect{});
  // If the icon is not found, the image view stays empty but keeps its place.
  if (auto icon = oZUtility::imageNamed("vorandelV")) vorandelVIconImageView_->setImage(*icon);
  view()->addSubview(vorandelVIconImageView_);
  closeButton_ = View::make<Button>(plat::ui::ButtonType::Custom, Rect{});
  closeButton_->setImageForState(oZUtility::imageNamed("cancelSmall"), plat::ui::ControlStateNormal);
  // Hidden until viewDidLoad shows it for Kova; the classic card closes by a touch outside.
  closeButton_->setHidden(true);
  view()->addSubview(closeButton_);
}

// The proportions the previews are shown in: the canvas's, and the current
// layer's picture's.
void KPExportViewController::notePictureSizes() {
  // Read once while loading. Without a stack or a layer picture, the matching size keeps its
  // default value.
  const auto state = oZAppData::getAppData();
  if (const auto stack = state->getLayerStack()) blendedPictureSize_ = stack->baseSize();
  if (const auto layer = state->getCurrentLayer(); layer && layer->image())
    currentLayerPictureSize_ = layer->image()->size();
}

// ---- Layout, to whatever size the sheet or card is shown at

// A Kova sheet off a phone gives its previews the room the sheet has, up to
// the interface file's tablet height.
double KPExportViewController::previewCellHeight(double top) {
  if (!oZAppData::getAppData()->isUIKova() || oZCommon::isInterfaceiPhone()) return kPreviewHeight;
  // What the nominal size needs under the previews: 343 - 30 - 110 = 203, or 260 with the video
  // row.
  const double rowsBelow = getSize().height - kPreviewTop - kPreviewHeight;
  const double room = view()->bounds().height() - top - kPreviewTop - rowsBelow;
  // With 203 below and the inset of 12, a sheet 500 high leaves 500 - 12 - 30 - 203 = 255 for the
  // cell; one 600 high leaves 355, cut to 310. A short sheet still gets 110.
  return std::clamp(room, kPreviewHeight, kPreviewHeight + kExpandedPreviewGrowth);
}

void KPExportViewController::layOut() {
  const double width = view()->bounds().width();
  const double top = oZAppData::getAppData()->isUIKova() ? kKovaTopInset : 0;
  const double cellHeight = previewCellHeight(top);
  // Everything under the previews moves down with their height.
  const double below = top + cellHeight - kPreviewHeight;
  selectImageLabel_->setFrame({kMargin, top + kTitleTop, width - 2 * kMargin, kTitleHeight});
  // Centred on the title's middle line: 6 + 10 - 15 puts its top 1 point below the inset.
  closeButton_->setFrame({width - 34, top + kTitleTop + kTitleHeight / 2 - 15, 30, 30});
  // Two cells and three margins fill the width: at 320 each cell is 145 wide, at x 10 and 165,
  // ending at 310.
  const double cellWidth = (width - 3 * kMargin) / 2;
  placePreview({kMargin, top + kPreviewTop, cellWidth, cellHeight}, blendedPictureSize_, *blendImageView_,
               *blendButtonView_, *blendedLabel_);
  placePreview({2 * kMargin + cellWidth, top + kPreviewTop, cellWidth, cellHeight}, currentLayerPictureSize_,
               *currentLayerImageView_, *currentLayerButtonView_, *currentLayerLabel_);
  formatContainer_->setFrame({kMargin, below + kFormatTop, width - 2 * kMargin, kFormatHeight});
  // Four equal columns share the row; at width 320 each is 75 wide, so a 44 point button sits 15.5
  // in from its column's edge.
  const double step = (width - 2 * kMargin) / 4;
  int column = 0;
  for (const auto& [button, label] :
       {std::pair{cameraRollButton_, cameraRollLabel_}, std::pair{shareButton_, shareLabel_},
        std::pair{openWithAppButton_, openWithAppLabel_}, std::pair{maskLibButton_, maskLibLabel_}}) {
    const double x = kMargin + step * column++;
    button->setFrame({x + (step - kTargetSide) / 2, below + kTargetTop, kTargetSide, kTargetSide});
    label->setFrame({x, below + kTargetTop + kTargetSide + 4, step, 16});
  }
  saveProjectButton_->setFrame({kMargin, below + kWideButtonTop, cellWidth, kWideButtonHeight});
  savePSDButton_->setFrame({2 * kMargin + cellWidth, below + kWideButtonTop, cellWidth, kWideButtonHeight});
  // The 40 points on the left hold the 30 point icon and a gap of 10.
  createVideoButton_->setFrame(
      {kMargin + 40, below + kVideoTop, width - 2 * kMargin - 40, kWideButtonHeight});
  vorandelVIconImageView_->setFrame({kMargin, below + kVideoTop + 2, 30, 30});
}

// The preview takes its picture's proportions inside its cell; a caption
// left under it (the classic card's) stays under the cell.
void KPExportViewController::placePreview(const Rect& cell, Size picture, View& image, View& button,
                                          View& caption) {
  // Image and button share this frame, so the tappable area and the rounded corners match the
  // visible picture and not the whole cell.
  const Rect shown =
      plat::ui::ViewRenderer::contentRect(picture, cell, plat::ui::ContentMode::ScaleAspectFit);
  image.setFrame(shown);
  button.setFrame(shown);
  // In Kova the caption is a child of the button, and a frame in the root's coordinates would
  // throw it out of its strip.
  if (caption.superview() == view())
    caption.setFrame({cell.x(), cell.maxY() + 2, cell.width(), kCaptionHeight});
}

// ---- Loading

void KPExportViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto state = oZAppData::getAppData();
  const bool kova = state->isUIKova();
  view()->setBackgroundColor(kova ? Color{0.1, 0.1, 0.1, 1} : Color::black(0.6));
  // Held in a member so that it lives on after this method and can report through touchedOutside.
  mTouchObserver = KPTouchObserver::create();
  mTouchObserver->addObserveView(view());
  mTouchObserver->setDelegate(self());
  for (const std::shared_ptr<View>& part :
       {std::shared_ptr<View>(blendButtonView_), std::shared_ptr<View>(currentLayerButtonView_),
        std::shared_ptr<View>(blendImageView_), std::shared_ptr<View>(currentLayerImageView_)}) {
    // The radius needs the clipping below, which also trims the picture and, in Kova, the caption
    // strip to the rounded corners.
    part->setCornerRadius(6);
    part->setClipsToBounds(true);
  }
  selectImageLabel_->setText(L("Select the image to save"));
  blendedLabel_->setText(L("Blended Image"));
  currentLayerLabel_->setText(L("Current Layer Image"));
  // Uses the same setting as getSize, which drops the height for this row; the two tests must stay
  // in step.
  if (!state->showCreateVideoOption()) {
    createVideoButton_->setAlpha(0);
    vorandelVIconImageView_->setAlpha(0);
  }
  // Kova gradients are drawn at the button's present size, so this relies on the layOut call in
  // loadView.
  styleButtons(kova);
  closeButton_->setHidden(!kova);
  if (kova) {
    // From here on the captions follow their buttons, and placePreview leaves them alone.
    moveCaptionsIntoPreviews();
  } else {
    blendedLabel_->setBackgroundColor(Color::clear());
    currentLayerLabel_->setBackgroundColor(Color::clear());
  }
  // The controller owns the buttons and they keep these handlers, so a strong pointer here would
  // form a cycle and the dialog would never be freed.
  std::weak_ptr<KPExportViewController> weak = self();
  auto on = [&](const std::shared_ptr<Button>& button, void (KPExportViewController::*action)()) {
    // The handler copies the weak pointer and the action, since it outlives this lambda's locals;
    // a tap after the dialog is gone does nothing.
    button->addTargetActionForControlEvents(
        this,
        [weak, action](plat::ui::Control&) {
          if (auto dialog = weak.lock()) ((*dialog).*action)();
        },
        plat::ui::ControlEventTouchUpInside);
  };
  on(cameraRollButton_, &KPExportViewController::saveToCameraRoll);
  on(shareButton_, &KPExportViewController::share);
  on(openWithAppButton_, &KPExportViewController::openWithApp);
  on(maskLibButton_, &KPExportViewController::saveToMaskLib);
  on(saveProjectButton_, &KPExportViewController::exportProject);
  on(savePSDButton_, &KPExportViewController::exportPSD);
  on(createVideoButton_, &KPExportViewController::createVideoWithVorandelV);
  on(closeButton_, &KPExportViewController::close);
  on(blendButtonView_, &KPExportViewController::blendedImageSelected);
  on(currentLayerButtonView_, &KPExportViewController::currentLayerSelected);
  setupSegmentControl();
  // The blended image is the starting choice, made through the same action as a tap.
  blendedImageSelected();
  createCurrentLayerImage();
  createBlendedImage();
}

void KPExportViewController::styleButtons(bool kova) {
  // The close button and the two preview buttons are in neither list, so they get no theme or
  // gradient here.
  const std::vector<std::shared_ptr<Button>> icons{cameraRollButton_, shareButton_, openWithAppButton_,
                                                   maskLibButton_};
  const std::vector<std::shared_ptr<Button>> titled{saveProjectButton_, savePSDButton_, createVideoButton_};
  for (const auto& group : {icons, titled}) {
    for (const auto& button : group) {
      if (!kova) {
        oZUtility::applyThemeToButton(*button);
        continue;
      }
      button->setCornerRadius(6);
      addGradientToButton(*button);
    }
  }
}

// The button draws its image and title itself, so the gradient goes under
// both as its background image.
void KPExportViewController::addGradientToButton(Button& button) {
  const Size size = button.bounds().size;
  // At least one pixel each way, so that an empty button does not ask for a bitmap of size zero.
  auto context = plat::graphics::BitmapContext::create(std::max(1, static_cast<int>(size.width)),
                                                       std::max(1, static_cast<int>(size.height)));
  // Without a bitmap the button just goes without its gradient.
  if (!context) return;
  const auto diagonal = oZSettings::getSettings().getDiagonalGradient();
  std::vector<plat::graphics::GradientStop> stops;
  // Spreads the colours evenly: three land at 0, 0.5 and 1. A single colour goes to 0, which
  // avoids dividing by zero.
  for (size_t i = 0; i < diagonal.colors.size(); ++i)
    stops.push_back({diagonal.colors.size() > 1 ? double(i) / double(diagonal.colors.size() - 1) : 0,
                     diagonal.colors[i]});
  // The start and end points are fractions of the button: (1, 1) on a 145 x 34 button becomes
  // (145, 34). Extending both ends paints the areas beyond the line, which would otherwise stay
  // bare.
  context->drawLinearGradient(
      plat::graphics::Gradient(std::move(stops)),
      {diagonal.startPoint.x * size.width, diagonal.startPoint.y * size.height},
      {diagonal.endPoint.x * size.width, diagonal.endPoint.y * size.height},
      plat::graphics::GradientExtend::DrawsBeforeStart | plat::graphics::GradientExtend::DrawsAfterEnd);
  button.setBackgroundImageForState(context->makeImage(), plat::ui::ControlStateNormal);
  // Keeps the square bitmap inside the corner radius that styleButtons has set.
  button.setClipsToBounds(true);
}

// Unlike the button's bitmap, this is a live view that resizes with its target. It starts from the
// target's bounds, so the target needs its frame first.
void KPExportViewController::addGradientToView(View& target) {
  auto gradient = View::make<plat::ui::GradientView>(target.bounds());
  const auto diagonal = oZSettings::getSettings().getDiagonalGradient();
  gradient->setColors(diagonal.colors);
  gradient->setStartPoint(diagonal.startPoint);
  gradient->setEndPoint(diagonal.endPoint);
  gradient->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  // Index 0 puts the gradient beneath whatever the target already holds.
  target.insertSubviewAtIndex(gradient, 0);
}

void KPExportViewController::moveCaptionsIntoPreviews() {
  const Color primary = oZSettings::getSettings().getSchemeColorPrimary();
  auto move = [&](const std::shared_ptr<plat::ui::Label>& caption, const std::shared_ptr<Button>& button,
                  const std::shared_ptr<plat::ui::ImageView>& image, std::shared_ptr<View>& container) {
    // The strip lies along the button's bottom edge: in a button 110 high it starts at 85. The
    // button must have its frame by now.
    const Rect strip{0, button->bounds().height() - kKovaCaptionHeight, button->bounds().width(),
                     kKovaCaptionHeight};
    caption->removeFromSuperview();
    caption->setFrame(strip);
    // Height and distance from the bottom stay fixed while the width follows, so when the button
    // grows from 110 to 255 the strip moves from 85 to 230.
    caption->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                 plat::ui::AutoresizingFlexibleTopMargin);
    caption->setBackgroundColor(primary);
    button->addSubview(caption);
    view()->sendSubviewToBack(image);
    container = View::make<View>(strip);
    container->setAutoresizingMask(caption->autoresizingMask());
    container->setBackgroundColor(Color::clear());
    // The gradient strip starts invisible; it has the same frame as the caption and lies directly
    // under it.
    container->setAlpha(0);
    // Lets taps on the strip reach the button.
    container->setUserInteractionEnabled(false);
    // The caption must already be a child of the button, as it is the reference for this
    // insertion.
    button->insertSubviewBelowSubview(container, caption);
    addGradientToView(*container);
    // The picture is drawn by the image view behind the button, so the button has to stay
    // see-through.
    button->setBackgroundColor(Color::clear());
  };
  move(blendedLabel_, blendButtonView_, blendImageView_, blendedLabelContainer_);
  move(currentLayerLabel_, currentLayerButtonView_, currentLayerImageView_, currentLayerLabelContainer_);
}

void KPExportViewController::viewDidLayoutSubviews() {
  // The captions and gradient views inside the previews follow them through
  // their resizing masks.
  layOut();
}
