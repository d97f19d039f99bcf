/*
 * Edits the current layer's shadow parameters live and keeps a copy of the earlier ones for
 * cancelling. Slider and colour picker callbacks meet in syncParamsAndFinal, which reads the
 * slider itself, swaps edited parameters into the layer and decides whether the shadow image must
 * be rendered again. Deleting and cancelling write to the layer directly. The selected category
 * gives the single slider its meaning, so syncUI has to run whenever the category changes.
 */
#include "effects/light/KPShadowBottomBar.h"

#include <utility>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/light/KPShadowView.h"
#include "features/KPSettingsNameCell.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Localization.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPColorPicker.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZSlider.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

constexpr double kBarWidth = 375;
constexpr double kStripHeight = 40;
constexpr double kButtonSide = 40;
constexpr double kColorButtonWidth = 56;
constexpr double kColorTitleSize = 12;
constexpr double kInset = 10;
// Slightly more than 2, so that each item stays just under half the bar: 375 / 2.001 is about
// 187.4.
constexpr double kItemsOnStrip = 2 + 0.001;
constexpr const char* kRemovedMessage = "Shadow removed";

std::shared_ptr<KPLayer> currentLayer() {
  return oZAppData::getAppData()->getCurrentLayer();
}

std::shared_ptr<KPLayerStack> stack() {
  return oZAppData::getAppData()->getLayerStack();
}

}  // namespace

KPShadowBottomBar::~KPShadowBottomBar() = default;

void KPShadowBottomBar::loadView() {
  const std::weak_ptr<KPShadowBottomBar> weak =
      std::static_pointer_cast<KPShadowBottomBar>(shared_from_this());
  // The bar owns this view through setView, so the callback holds the bar weakly; a strong capture
  // would keep both alive for good.
  auto root = ui::View::make<ui::LayoutCallbackView>([weak] {
    if (const auto bar = weak.lock()) bar->layoutStrip();
  });
  root->setFrame(Rect{0, 0, kBarWidth, kBarHeight});
  root->setAutoresizesSubviews(true);
  auto strip = ui::View::make<ui::CollectionView>(Rect{0, 0, kBarWidth, kStripHeight},
                                                  std::make_shared<ui::CollectionViewFlowLayout>());
  strip->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  root->addSubview(strip);
  // Only a weak reference is kept; the root view owns the strip, so collectionView() can return
  // null.
  collectionView_ = strip;
  const double row = kStripHeight + 8;
  // At the nominal 375 width the slider spans 10 to 249, the colour button 259 to 315 and the
  // delete button 325 to 365, which leaves 10 between neighbours and at the right edge.
  sliderView_ = ui::View::make<oZSlider>(
      Rect{kInset, row, kBarWidth - 4 * kInset - kButtonSide - kColorButtonWidth, kButtonSide});
  sliderView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  colorButton_ = ui::View::make<ui::Button>(
      ui::ButtonType::Custom,
      Rect{kBarWidth - 2 * kInset - kButtonSide - kColorButtonWidth, row, kColorButtonWidth, kButtonSide});
  colorButton_->setAccessibilityLabel("Color");
  colorButton_->setTitleForState(L("Color"), ui::ControlStateNormal);
  colorButton_->setTitleFont(plat::graphics::Font::systemFont(kColorTitleSize));
  deleteButton_ = ui::View::make<ui::Button>(
      ui::ButtonType::Custom, Rect{kBarWidth - kInset - kButtonSide, row, kButtonSide, kButtonSide});
  deleteButton_->setAccessibilityLabel("Delete shadow");
  if (const auto bin = oZUtility::imageNamed("deleteBin"))
    deleteButton_->setImageForState(*bin, ui::ControlStateNormal);
  // On a wider bar the buttons keep their distance from the right edge while the slider takes up
  // the extra width.
  for (const auto& button : {colorButton_, deleteButton_}) {
    button->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    root->addSubview(button);
  }
  root->addSubview(sliderView_);
  setView(root);
}

void KPShadowBottomBar::viewDidLoad() {
  KPHomeToolsBottomBar::viewDidLoad();
  const auto self = std::static_pointer_cast<KPShadowBottomBar>(shared_from_this());
  if (const auto layer = currentLayer()) {
    if (const auto& params = layer->shadowParams()) {
      // A copy, so that edits made while the bar is open cannot reach it. It stays null when the
      // layer had no shadow, and homeToolToolbarClose reads that null as "remove the shadow
      // again".
      mOldParams = KPShadowParams::initWithParams(*params);
    } else if (const auto layers = stack()) {
      auto fresh = std::make_shared<KPShadowParams>();
      fresh->setAlpha(kNewShadowAlpha);
      layers->setShadowParamsOfLayer(layer, std::move(fresh));
    }
  }
  sliderView_->setMinValueMaxScaleBias(0, 1, 100, 0);
  // The aliasing constructor points at the delegate base but shares the bar's existing control
  // block, so no second, independent owner of the bar is created.
  sliderView_->setDelegate(std::shared_ptr<oZSliderDelegate>(self, static_cast<oZSliderDelegate*>(this)));
  colorButton_->setBorderColor(Color::white(0.3));
  colorButton_->setBorderWidth(1);
  colorButton_->setCornerRadius(3);
  colorButton_->setClipsToBounds(true);
  const std::weak_ptr<KPShadowBottomBar> weak = self;
  colorButton_->addTargetActionForControlEvents(
      this,
      [weak](ui::Control&) {
        if (const auto bar = weak.lock()) bar->color();
      },
      ui::ControlEventTouchUpInside);
  deleteButton_->addTargetActionForControlEvents(
      this,
      [weak](ui::Control&) {
        if (const auto bar = weak.lock()) bar->deleteShadow();
      },
      ui::ControlEventTouchUpInside);
  setupStrip();
  syncUI();
  shadowView()->syncWithLayer();
  askForComposite();
}

void KPShadowBottomBar::setupStrip() {
  const auto strip = collectionView();
  if (!strip) return;
  const auto self = std::static_pointer_cast<KPShadowBottomBar>(shared_from_this());
  // The order must match Category: the tapped item's index is used as the category without any
  // mapping.
  mSettingNames = {L("Opacity"), L("Blur amount")};
  // Done before layoutStrip, which takes the item height from the strip: 40 becomes 37, and the
  // items follow.
  if (oZAppData::getAppData()->isUIKova()) {
    Rect frame = strip->frame();
    frame.size.height -= 3;
    strip->setFrame(frame);
  }
  strip->registerCellFactoryForReuseIdentifier(
      [] { return ui::View::make<KPSettingsNameCell>(KPSettingsNameCell::kNominalFrame); },
      KPSettingsNameCell::kReuseIdentifier);
  strip->setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary().withAlpha(0.04));
  strip->setDelegate(
      std::shared_ptr<ui::CollectionViewDelegate>(self, static_cast<ui::CollectionViewDelegate*>(this)));
  strip->setDataSource(
      std::shared_ptr<ui::CollectionViewDataSource>(self, static_cast<ui::CollectionViewDataSource*>(this)));
  strip->setShowsHorizontalScrollIndicator(false);
  // Takes the place of the plain layout the strip was built with. Until this is set, layoutStrip
  // returns early, so layout passes that come before it do no harm.
  mFlowLayout = std::make_shared<ui::CollectionViewFlowLayout>();
  mFlowLayout->setMinimumInteritemSpacing(1);
  mFlowLayout->setMinimumLineSpacing(1);
  mFlowLayout->setScrollDirection(ui::ScrollDirection::Horizontal);
  mFlowLayout->setSectionInset({0, 1, 0, 1});
  // Gives the new layout its item size before the strip starts using it.
  layoutStrip();
  strip->setCollectionViewLayout(mFlowLayout);
  strip->selectItemAtIndexPathAnimatedScrollPosition(ui::IndexPath::forItemInSection(mCurrentCatagory, 0),
                                                     false, ui::ScrollPositionNone);
}

void KPShadowBottomBar::layoutStrip() {
  const auto strip = collectionView();
  if (!strip || !mFlowLayout) return;
  const plat::Size item{view()->bounds().size.width / kItemsOnStrip, strip->bounds().size.height};
  // This runs at every layout of the root view; without the check, each pass would invalidate the
  // strip's layout again even when nothing had changed size.
  if (item == mFlowLayout->itemSize()) return;
  mFlowLayout->setItemSize(item);
  mFlowLayout->invalidateLayout();
}

std::shared_ptr<KPHomeToolView> KPShadowBottomBar::toolView() {
  return shadowView();
}

// Built on first request and then kept, so toolView() and the bar's own syncs work on the same
// canvas view. The empty frame is meant to be resized by the host.
std::shared_ptr<KPShadowView> KPShadowBottomBar::shadowView() {
  if (!toolView_) {
    toolView_ = ui::View::make<KPShadowView>(Rect{});
    toolView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    toolView_->setBackgroundColor(Color::clear());
  }
  return toolView_;
}

// Parameters alone are not enough: a layer whose shadow is present but disabled counts as having
// none.
bool KPShadowBottomBar::isShadowEnabled() const {
  const auto layer = currentLayer();
  return layer && layer->shadowParams() && !layer->shadowParams()->disabled();
}

// The title takes the complement of each channel, so a button of 255, 200, 0 gets a title of 0,
// 55, 255.
void KPShadowBottomBar::setColorButtonColor(uint8_t red, uint8_t green, uint8_t blue) {
  colorButton_->setBackgroundColor(Color::fromBytes(red, green, blue));
  colorButton_->setTitleColorForState(
      Color::fromBytes(uint8_t(255 - red), uint8_t(255 - green), uint8_t(255 - blue)),
      ui::ControlStateNormal);
}

void KPShadowBottomBar::setDeleteEnabled(bool enabled) {
  deleteButton_->setEnabled(enabled);
  deleteButton_->setAlpha(enabled ? 1.0 : 0.5);
}

// Copies the layer's state into the controls, never the other way. Alpha 200 puts the slider at
// about 0.78 and blur 5 puts it at 0.1; without parameters the button turns black and the slider
// goes to 0.
void KPShadowBottomBar::syncUI() {
  const auto layer = currentLayer();
  const auto params = layer ? layer->shadowParams() : nullptr;
  if (params)
    setColorButtonColor(params->red(), params->green(), params->blue());
  else
    setColorButtonColor(0, 0, 0);
  // Resets the baseline that syncParamsAndFinal compares with to tell a blur change from other
  // edits.
  lastBlurRadius_ = params ? params->blurRadius() : 0;
  float value = 0;
  if (params)
    value = mCurrentCatagory == kOpacity ? float(params->alpha()) / 255 : params->blurRadius() / kMaxBlur;
  sliderView_->setValue(value);
  setDeleteEnabled(isShadowEnabled());
}

void KPShadowBottomBar::selectCategory(int64_t category) {
  mCurrentCatagory = category;
  syncUI();
}

void KPShadowBottomBar::sliderValueChanging(oZSlider&, float) {
  syncParamsAndFinal(false);
}

void KPShadowBottomBar::sliderValueChanged(oZSlider&, float) {
  syncParamsAndFinal(true);
}

// The layer must not be null. The image is cleared along with the parameters, because a leftover
// one would make the next new shadow look already rendered.
void KPShadowBottomBar::removeShadow(const std::shared_ptr<KPLayer>& layer) {
  if (const auto layers = stack()) layers->setShadowParamsOfLayer(layer, nullptr);
  layer->setShadowImage(nullptr);
}

// Uses the slider's current value whatever triggered the call, so a colour pick also reapplies the
// value of the selected category.
void KPShadowBottomBar::syncParamsAndFinal(bool final) {
  const auto layer = currentLayer();
  const auto layers = stack();
  if (!layer || !layers) return;
  const float value = sliderView_->value();
  const bool hadParams = layer->shadowParams() != nullptr;
  // Only opacity can remove the shadow; a blur of 0 is a valid setting. A value of 0.009 removes
  // it, while 0.01 keeps it with alpha 2 (2.55 truncated).
  if (mCurrentCatagory == kOpacity && value < kRemoveBelow) {
    // The message appears once per removal: further movement below the threshold finds no
    // parameters.
    if (hadParams) {
      oZInfoView::showMessage(L(kRemovedMessage));
      setDeleteEnabled(false);
    }
    removeShadow(layer);
  } else {
    // Blur cannot create a shadow. After a deletion, only raising the opacity brings one back,
    // starting from default parameters.
    if (mCurrentCatagory == kBlur && !hadParams) return;
    // Edits go to a copy, since a background render may still be reading the parameters now on the
    // layer.
    auto params = hadParams ? KPShadowParams::initWithParams(*layer->shadowParams())
                            : std::make_shared<KPShadowParams>();
    if (!hadParams) setDeleteEnabled(true);
    if (mCurrentCatagory == kBlur)
      params->setBlurRadius(value * kMaxBlur);
    else
      params->setAlpha(uint8_t(value * 255));
    // The picked colour counts only while the picker is open; otherwise the copied parameters keep
    // their own colour.
    if (mColorPicker) {
      params->setRed(mPickedColor.color[0]);
      params->setGreen(mPickedColor.color[1]);
      params->setBlue(mPickedColor.color[2]);
    }
    // Opacity alone needs no new image. One is needed when an enabled shadow has none yet, when
    // the blur differs from the last rendered one, or when the colour changed.
    const bool needed = (!params->disabled() && !layer->shadowImage()) ||
                        params->blurRadius() != lastBlurRadius_ || colorChanged_;
    colorChanged_ = false;
    // Read now because params is moved away on the next line.
    const float blur = params->blurRadius();
    layers->setShadowParamsOfLayer(layer, std::move(params));
    renderShadow(layer, final, needed);
    // The baseline moves only with an edit that renders.
    if (final || needed) lastBlurRadius_ = blur;
  }
  shadowView()->syncWithLayer();
  askForComposite();
}

// Renders on the calling thread for a final edit or when there is no image to show meanwhile, and
// on the background queue for other needed renders. During a blur drag on a fresh shadow, the
// first step therefore renders inline and later ones are queued.
void KPShadowBottomBar::renderShadow(const std::shared_ptr<KPLayer>& layer, bool final, bool needed) {
  const auto layers = stack();
  if (!layers) return;
  if (final || (needed && !layer->shadowImage())) {
    layers->updateShadowImageForLayerCommandBuffer(layer, nullptr);
  } else if (needed) {
    ++backgroundRenders_;
    // Queued work must not prolong the life of the stack or layer; if either is gone when the job
    // runs, the render is skipped.
    const std::weak_ptr<KPLayerStack> weakStack = layers;
    const std::weak_ptr<KPLayer> weakLayer = layer;
    oZAppData::getAppData()->backgroundQueue().async([weakStack, weakLayer] {
      const auto s = weakStack.lock();
      const auto l = weakLayer.lock();
      if (s && l) s->updateShadowImageForLayerCommandBuffer(l, nullptr);
      // Asked for after the render call, and from the main queue, so that the canvas picks up the
      // new image.
      plat::DispatchQueue::main().async([] { askForComposite(); });
    });
  }
}

void KPShadowBottomBar::updateShadow() {
  const auto layer = currentLayer();
  if (const auto layers = stack(); layer && layers)
    layers->updateShadowImageForLayerCommandBuffer(layer, nullptr);
  askForComposite();
}

void KPShadowBottomBar::askForComposite() {
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
}

void KPShadowBottomBar::color() {
  // One picker at a time; a second tap is ignored.
  if (mColorPicker) return;
  const auto layer = currentLayer();
  const auto params = layer ? layer->shadowParams() : nullptr;
  oZRGBAColor start{};
  if (params)
    start.color = {params->red(), params->green(), params->blue(), 255};
  else
    start.color = {0, 0, 0, 255};
  // Seeded with the shadow's own colour because syncParamsAndFinal applies mPickedColor as soon as
  // a picker exists, even if only the slider moves.
  mPickedColor = start;
  mColorPicker = ui::ViewController::make<KPColorPicker>();
  mColorPicker->setDelegate(
      std::shared_ptr<KPColorPickerDelegate>(std::static_pointer_cast<KPShadowBottomBar>(shared_from_this()),
                                             static_cast<KPColorPickerDelegate*>(this)));
  mColorPicker->showColorPickerAboveWithColor(int(view()->frame().size.height), start);
}

void KPShadowBottomBar::colorPickerColorChanging(const oZRGBAColor& color) {
  mPickedColor = color;
  setColorButtonColor(color.color[0], color.color[1], color.color[2]);
  // Set before the sync: the blur is unchanged, so this flag is what requests a new image.
  colorChanged_ = true;
  syncParamsAndFinal(false);
}

void KPShadowBottomBar::colorPickerColorChanged(const oZRGBAColor& color) {
  mPickedColor = color;
  setColorButtonColor(color.color[0], color.color[1], color.color[2]);
  colorChanged_ = true;
  syncParamsAndFinal(true);
}

void KPShadowBottomBar::colorPickerClosed() {
  if (!mColorPicker) return;
  // Cleared before the fade, so edits stop using the picked colour and a new picker can open at
  // once. The closures keep the old picker alive until it has left the screen.
  const auto picker = std::exchange(mColorPicker, nullptr);
  ui::ViewAnimator::animateWithDuration(
      kPickerFade, [picker] { picker->view()->setAlpha(0); },
      [picker](bool) { picker->view()->removeFromSuperview(); });
}

void KPShadowBottomBar::closePicker() {
  if (!mColorPicker) return;
  mColorPicker->view()->removeFromSuperview();
  mColorPicker = nullptr;
}

void KPShadowBottomBar::deleteShadow() {
  // Later edits read the slider, so leaving it up in the opacity category would bring the shadow
  // back at the next colour change.
  if (mCurrentCatagory == kOpacity) sliderView_->setValue(0);
  const auto layer = currentLayer();
  if (layer && layer->shadowParams()) {
    removeShadow(layer);
    oZInfoView::showMessage(L(kRemovedMessage));
    colorChanged_ = false;
    shadowView()->syncWithLayer();
    askForComposite();
  }
  setDeleteEnabled(isShadowEnabled());
}

void KPShadowBottomBar::homeToolToolbarClose() {
  const auto layer = currentLayer();
  if (const auto layers = stack(); layer && layers) {
    // Hands over a fresh copy and does so before the image is rebuilt, so that the rebuild works
    // from the restored parameters.
    layers->setShadowParamsOfLayer(layer, mOldParams ? KPShadowParams::initWithParams(*mOldParams) : nullptr);
    if (mOldParams)
      layers->updateShadowImageForLayerCommandBuffer(layer, nullptr);
    else
      layer->setShadowImage(nullptr);
  }
  askForComposite();
  closePicker();
  notifyClosed();
}

// The edits are already on the layer, so accepting only has to save them.
void KPShadowBottomBar::homeToolToolbarAccept() {
  const auto app = oZAppData::getAppData();
  if (const auto layers = stack()) layers->serialize();
  app->saveProjectSnapshotImage();
  closePicker();
  notifyClosed();
  plat::Analytics::logEvent("tool_used", plat::Value::dictionary({{"tool", "Cast Shadow"}}));
}

std::optional<std::string> KPShadowBottomBar::homeToolToolbarGetTutorialURL() {
  return std::nullopt;
}

int64_t KPShadowBottomBar::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return int64_t(mSettingNames.size());
}

std::shared_ptr<ui::CollectionViewCell> KPShadowBottomBar::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& strip, const ui::IndexPath& indexPath) {
  auto cell = strip.dequeueReusableCellWithReuseIdentifierForIndexPath(KPSettingsNameCell::kReuseIdentifier,
                                                                       indexPath);
  if (const auto nameCell = std::dynamic_pointer_cast<KPSettingsNameCell>(cell);
      nameCell && indexPath.item >= 0 && size_t(indexPath.item) < mSettingNames.size())
    nameCell->label()->setText(mSettingNames[size_t(indexPath.item)]);
  return cell;
}

void KPShadowBottomBar::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                               const ui::IndexPath& indexPath) {
  selectCategory(indexPath.item);
}
