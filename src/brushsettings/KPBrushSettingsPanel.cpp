/*
 * Runs a brush panel from its Design, which lists the sections, the controls each one shows, the
 * preset table and an optional library of user presets. loadView makes the controls, viewDidLoad
 * fills the parameter store from the kept snapshot or the first preset and connects the handlers,
 * and updateSlider shows what the current section needs. Sliders, check boxes, presets and the
 * colour picker write into the store that all panels share. The destructor therefore keeps a
 * snapshot under the panel's class name before it resets the brush values, and the next panel of
 * that class starts from it.
 */
#include "brushsettings/KPBrushSettingsPanel.h"

#include <algorithm>

#include "brushes/KPBrushSettingsLib.h"
#include "brushes/KPBrushTipLib.h"
#include "brushsettings/KPBrushChooser.h"
#include "brushsettings/KPBrushPreset.h"
#include "brushsettings/KPBrushQuestion.h"
#include "brushsettings/KPBrushSnapshot.h"
#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "features/KPSlideDownBar.h"
#include "features/oZFeatureSettingsStore.h"
#include "maskscreens/oZBrushSizePreview.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPColorPicker.h"
#include "uikit/KPEditToolCell.h"
#include "uikit/oZCheckButtonView.h"
#include "uikit/oZSlider.h"

namespace ui = plat::ui;
using plat::Rect;
using plat::graphics::Color;

namespace {

constexpr double kSliderRowY = 50;
constexpr double kPanelHeight = 108;
constexpr double kMargin = 8;
constexpr double kGap = 6;
constexpr double kLabelWidth = 80;
constexpr double kButtonWidth = 60;
constexpr double kButtonHeight = 30;
constexpr double kCheckWidth = 150;
constexpr float kPreviewSoftness = 0.01f;

void outline(ui::View& view) {
  view.setBorderColor(Color::white(0.3));
  view.setBorderWidth(1);
  view.setCornerRadius(3);
}

}  // namespace

KPBrushSettingsPanel::KPBrushSettingsPanel(Design design) : design_(std::move(design)) {}

KPBrushSettingsPanel::~KPBrushSettingsPanel() {
  if (mBrushSizeDisplayView) mBrushSizeDisplayView->hide();
  // A shared pointer to the panel can no longer be made in its destructor, hence the plain this.
  if (registeredForTurns_) oZAppData::getAppData()->unregisterAutorotateObject(this);
  // A panel whose view was not loaded has put no brush into the store; saving here would replace
  // the kept snapshot with values that are not its own.
  if (!isViewLoaded()) return;
  // The snapshot has to be taken before the reset below, or it would keep the reset values instead
  // of the user's brush.
  saveCurrentSettings();
  const auto settings = store();
  settings->resetPaintBrushParams();
  if (design_.extraReset) design_.extraReset(*settings);
}

std::shared_ptr<oZFeatureSettingsStore> KPBrushSettingsPanel::store() {
  return oZAppData::getAppData()->featureSettings();
}

// Null for a design without user presets, so callers test the result.
std::shared_ptr<KPBrushSettingsLib> KPBrushSettingsPanel::library() const {
  return design_.library ? design_.library() : nullptr;
}

int64_t KPBrushSettingsPanel::numberOfBuiltInPresets() const {
  return design_.presets ? int64_t(design_.presets->size()) : 0;
}

// The count of a library covers the built-in rows first and the user's after them. With 22
// built-ins and a library count of 24, rows 22 and 23 are the user's.
int64_t KPBrushSettingsPanel::numberOfPresets() const {
  if (const auto lib = library()) return lib->numberOfSettings();
  return numberOfBuiltInPresets();
}

// Null when the index is outside the sections. The negative test comes first because the cast
// would turn -1 into a huge number.
const KPBrushSettingsPanel::Section* KPBrushSettingsPanel::currentSection() const {
  if (mCurrentCatagory < 0 || size_t(mCurrentCatagory) >= design_.sections.size()) return nullptr;
  return &design_.sections[size_t(mCurrentCatagory)];
}

// --- building

void KPBrushSettingsPanel::loadView() {
  KPToolSettings::loadView();
  const auto root = view();
  const double width = root->frame().size.width;
  root->setFrame({0, 0, width, kPanelHeight});
  // The union of what the sections show. A control that no section asks for is not made here,
  // which is why later code tests each pointer before using it.
  uint32_t used = 0;
  for (const auto& section : design_.sections) used |= section.shows;

  const auto self = std::static_pointer_cast<KPBrushSettingsPanel>(shared_from_this());
  const std::weak_ptr<KPBrushSettingsPanel> weakSelf = self;
  // The button belongs to the panel's view, so its handler holds the panel weakly; a strong
  // pointer would make the two keep each other alive.
  auto makeButton = [&](const std::string& title, const std::string& identifier,
                        std::function<void(KPBrushSettingsPanel&)> action) {
    auto button = ui::View::make<ui::Button>(ui::ButtonType::Custom, Rect{0, 0, kButtonWidth, kButtonHeight});
    button->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    button->setTitleForState(L(title), ui::ControlStateNormal);
    button->setAccessibilityIdentifier(identifier);
    button->addTargetActionForControlEvents(
        this,
        [weakSelf, action](ui::Control&) {
          if (const auto panel = weakSelf.lock()) action(*panel);
        },
        ui::ControlEventTouchUpInside);
    root->addSubview(button);
    return button;
  };
  if (used & kColorButton) colorButton_ = makeButton("Color", "colorButton", [](auto& p) { p.color(); });
  if (used & kDesignerButton)
    settingsButton_ = makeButton("Brush", "settingsButton", [](auto& p) { p.settings(); });
  if (used & kSizeLabel) {
    auto label =
        ui::View::make<ui::Label>(Rect{kMargin, kSliderRowY, kLabelWidth, KPToolSettings::kSliderHeight});
    label->setText(L("Brush Size"));
    label->setTextColor(Color::white());
    label->setAdjustsFontSizeToFitWidth(true);
    root->addSubview(label);
    brushSizeLabel_ = label;
  }
  auto makeCheck = [&](const std::string& identifier) {
    auto check =
        ui::View::make<oZCheckButtonView>(Rect{0, kSliderRowY, kCheckWidth, KPToolSettings::kSliderHeight});
    check->setAccessibilityIdentifier(identifier);
    root->addSubview(check);
    return check;
  };
  if (used & kZoomCheck) zoomCheck_ = makeCheck("changeSizeWithZoom");
  if (used & kFlipH) flipH_ = makeCheck("flipH");
  if (used & kFlipV) flipV_ = makeCheck("flipV");
  if (used & kPresetStrip) {
    auto strip = ui::View::make<ui::CollectionView>(Rect{0, kSliderRowY, width, kPresetStripHeight},
                                                    std::make_shared<ui::CollectionViewFlowLayout>());
    strip->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    strip->setAccessibilityIdentifier("presetCollectionView");
    root->addSubview(strip);
    presetCollectionView_ = strip;
  }
  placeSliderRow();
}

// The slider row: the caption at the left, the buttons shown with the
// slider at the right (a button of another section takes the same place),
// the slider between; the check boxes on the same row.
void KPBrushSettingsPanel::placeSliderRow() {
  const auto slider = sliderView();
  const double width = view()->frame().size.width;
  // Collects the controls that appear in some section together with the slider. Only these take
  // width away from it.
  uint32_t withSlider = 0;
  for (const auto& section : design_.sections)
    if (section.shows & kSlider) withSlider |= section.shows;
  double right = width - kMargin;
  const double buttonY = kSliderRowY + (KPToolSettings::kSliderHeight - kButtonHeight) / 2;
  // Works from the right edge inwards. At width 320, right starts at 312 and the designer button
  // stands at 252. If it shares the row with the slider, right becomes 246 and the colour button
  // goes to 186; if not, right returns to 312 and the colour button takes the same place at 252.
  for (const auto& button : {settingsButton(), colorButton()}) {
    if (!button) continue;
    right -= kButtonWidth;
    button->setFrame({right, buttonY, kButtonWidth, kButtonHeight});
    const bool sharesRow = (withSlider & (button == settingsButton() ? kDesignerButton : kColorButton)) != 0;
    if (sharesRow)
      right -= kGap;
    else
      right += kButtonWidth;
  }
  // With a caption the slider starts at 88, without one at 8. If right ended at 246, the slider is
  // 158 or 238 wide.
  const double left = brushSizeLabel() ? kMargin + kLabelWidth : kMargin;
  slider->setFrame({left, kSliderRowY, right - left, KPToolSettings::kSliderHeight});
  if (const auto check = changeSizeWithZoomCheckbutton()) {
    Rect frame = check->frame();
    frame.origin.x = slider->frame().origin.x + slider->frame().size.width / 2 - frame.size.width / 2;
    check->setFrame(frame);
  }
  // The boxes stand side by side at 8 and 164; when the first is missing, the second moves up to
  // 8.
  double x = kMargin;
  for (const auto& check : {flipHCheckButton(), flipVCheckButton()}) {
    if (!check) continue;
    check->setFrame({x, kSliderRowY, kCheckWidth, KPToolSettings::kSliderHeight});
    x += kCheckWidth + kGap;
  }
}

void KPBrushSettingsPanel::viewDidLoad() {
  KPToolSettings::viewDidLoad();
  const auto settings = store();
  // A reference to the slot kept for this class, so the assignment below fills the slot itself. An
  // empty slot means that no panel of the class has stored a brush yet.
  auto& snapshot = KPBrushSnapshot::kept(design_.className);
  if (snapshot) {
    usePreviousSettings();
  } else {
    applyFirstBrush();
    snapshot = KPBrushSnapshot::take(*settings);
  }
  const auto self = std::static_pointer_cast<KPBrushSettingsPanel>(shared_from_this());
  const std::shared_ptr<void> handler = self;
  if (const auto check = changeSizeWithZoomCheckbutton()) {
    check->setAlpha(0);
    check->setCheckButtonNameCallbackHandler(
        L("Change size with zoom"), [this](oZCheckButtonView& button) { changeSizeWithZoom(button); },
        handler);
  }
  if (const auto check = flipHCheckButton())
    check->setCheckButtonNameCallbackHandler(
        L("Flip H"), [](oZCheckButtonView& b) { store()->setCloneFlipHorizontal(b.checked()); }, handler);
  if (const auto check = flipVCheckButton())
    check->setCheckButtonNameCallbackHandler(
        L("Flip V"), [](oZCheckButtonView& b) { store()->setCloneFlipVertical(b.checked()); }, handler);
  const auto strip = presetCollectionView();
  if (strip) {
    Rect frame = strip->frame();
    const Rect sliderFrame = sliderView()->frame();
    // Centres the strip on the slider row, as both share it. If the strip were 60 high and the
    // slider 30 at y 50, the strip would go to y 35.
    frame.origin.y = sliderFrame.origin.y - (frame.size.height - sliderFrame.size.height) / 2;
    strip->setFrame(frame);
  }
  if (const auto button = colorButton()) {
    outline(*button);
    button->setClipsToBounds(true);
    showButtonColor(settings->paintBrushColor());
  }
  // Starts hidden, like the zoom box above; updateSlider at the end shows whichever of them the
  // current section uses.
  sliderView()->setAlpha(0);
  if (const auto button = settingsButton()) outline(*button);
  if (strip) {
    strip->setDataSource(as<ui::CollectionViewDataSource>());
    strip->setDelegate(as<ui::CollectionViewDelegate>());
    const std::weak_ptr<KPBrushSettingsPanel> weakSelf = self;
    // Runs when the strip needs a new cell, not now. The panel is held weakly because its own view
    // holds the strip, and the fixed size serves while there is no panel or layout to ask.
    strip->registerCellFactoryForReuseIdentifier(
        [weakSelf] {
          plat::Size item{60, kPresetStripHeight};
          if (const auto panel = weakSelf.lock(); panel && panel->mPresetFlowLayout)
            item = panel->mPresetFlowLayout->itemSize();
          return ui::View::make<KPEditToolCell>(Rect{{0, 0}, item});
        },
        KPEditToolCell::kReuseIdentifier);
    strip->setBackgroundColor(Color::clear());
    strip->setShowsHorizontalScrollIndicator(false);
    strip->setCollectionViewLayout(getParamsLayout());
  }
  oZAppData::getAppData()->registerAutorotateObject(as<oZAutorotateHandler>());
  // Tells the destructor that there is a registration to take back; a panel that was never loaded
  // has none.
  registeredForTurns_ = true;
  mCurrentOrientation = oZAppData::getAppData()->currentOrientation();
  settings->setPaintBrushShowOutline(design_.showOutline);
  mCurrentPreset = 0;
  // Only a design with a library has presets to delete, so only then is the long press added. The
  // panel also takes over as delegate of the slide bar's pan, so that gestureRecognizerShouldBegin
  // decides for both.
  if (design_.library) {
    initGestureRecognizers();
    if (const auto& bar = slideBar(); bar && bar->panGestureRecognizer)
      bar->panGestureRecognizer->setDelegate(as<ui::GestureRecognizerDelegate>());
  }
  // A tip may have been deleted since the snapshot was taken, so the check has to follow the
  // restore.
  if (design_.checksTips) checkTips();
  updateSlider();
  // Hosts that show the panel without an appearance call get the mark too.
  selectPresetRow(mCurrentPreset, false, false);
}

// First use of this class: a preset carries neither size nor colour, so the design supplies them.
// Without a first colour the store keeps the one it has.
void KPBrushSettingsPanel::applyFirstBrush() {
  applyPresetForIndex(0);
  const auto settings = store();
  settings->setPaintBrushSize(design_.firstSize);
  if (design_.firstColor) settings->setPaintBrushColor(*design_.firstColor);
}

// A brush naming a tip that is gone falls back to preset 0.
void KPBrushSettingsPanel::checkTips() {
  if (KPBrushTipLib::getBrushTipLib()->areBrushTipsValid(store()->paintBrushTips())) return;
  plat::logInfo("{}: the brush names a tip that is gone; preset 1 takes its place", design_.className);
  mCurrentPreset = 0;
  applyPresetForIndex(0);
  // Brings the kept snapshot into line at once, so it does not go on naming the missing tip until
  // the destructor saves again.
  saveCurrentSettings();
}

void KPBrushSettingsPanel::viewDidAppear(bool animated) {
  KPToolSettings::viewDidAppear(animated);
  selectPresetRow(mCurrentPreset, false, false);
}

void KPBrushSettingsPanel::viewWillLayoutSubviews() {
  KPToolSettings::viewWillLayoutSubviews();
  const auto strip = presetCollectionView();
  if (!strip || !mPresetFlowLayout) return;
  // Replaces the width that getParamsLayout took from the top-most screen with one from the
  // panel's own width, again at each layout pass, so the cells follow a change of size.
  mPresetFlowLayout->setItemSize(
      {view()->bounds().size.width / kPresetsPerWidth, strip->bounds().size.height});
  mPresetFlowLayout->invalidateLayout();
}

std::shared_ptr<ui::CollectionViewFlowLayout> KPBrushSettingsPanel::getParamsLayout() {
  const auto strip = presetCollectionView();
  mPresetFlowLayout = std::make_shared<ui::CollectionViewFlowLayout>();
  mPresetFlowLayout->setMinimumInteritemSpacing(1);
  mPresetFlowLayout->setMinimumLineSpacing(1);
  const auto top = oZUtility::topMostController();
  // The screen's width serves as a first value, with the panel's own width in its place when no
  // screen is on top.
  const double width = top ? top->view()->bounds().size.width : view()->bounds().size.width;
  mPresetFlowLayout->setItemSize(
      {width / kPresetsPerWidth, strip ? strip->bounds().size.height : kPresetStripHeight});
  mPresetFlowLayout->setScrollDirection(ui::ScrollDirection::Horizontal);
  mPresetFlowLayout->setSectionInset({0, 1, 0, 1});
  return mPresetFlowLayout;
}

void KPBrushSettingsPanel::initGestureRecognizers() {
  const std::weak_ptr<KPBrushSettingsPanel> weakSelf =
      std::static_pointer_cast<KPBrushSettingsPanel>(shared_from_this());
  mLongPressRecognizer = ui::GestureRecognizer::make<ui::LongPressGestureRecognizer>(
      [weakSelf](ui::GestureRecognizer& recognizer) {
        const auto panel = weakSelf.lock();
        // A long press reports further states while the finger stays down and when it lifts.
        // Acting on the first one alone asks the question once for each press.
        if (!panel || recognizer.state() != ui::GestureState::Began) return;
        panel->longPressedAt(recognizer.locationInView(panel->view().get()));
      });
  mLongPressRecognizer->setMinimumPressDuration(kLongPressDuration);
  mLongPressRecognizer->setAllowableMovement(kLongPressMovement);
  mLongPressRecognizer->setDelegate(as<ui::GestureRecognizerDelegate>());
  view()->addGestureRecognizer(mLongPressRecognizer);
}

// The long press and, in the Kova interface, the slide-down pan (still
// asked whether its movement is mostly vertical) only while the presets
// show.
bool KPBrushSettingsPanel::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) {
  const auto* section = currentSection();
  // Refusing here keeps a press or pan over another section from reaching the strip, which is then
  // merely transparent and still in place.
  if (!section || !(section->shows & kPresetStrip)) return false;
  const auto& bar = slideBar();
  // The bar lost its place as the pan's delegate in viewDidLoad, so its own test has to be asked
  // for here.
  if (bar && bar->panGestureRecognizer.get() == &recognizer)
    return bar->gestureRecognizerShouldBegin(recognizer);
  return true;
}

// --- sections

std::optional<std::vector<std::string>> KPBrushSettingsPanel::getSettingNames() {
  // The names keep the order of the sections, the same order that mCurrentCatagory counts in.
  std::vector<std::string> names;
  for (const auto& section : design_.sections) names.push_back(L(section.name));
  return names;
}

void KPBrushSettingsPanel::updateSlider() {
  const auto* section = currentSection();
  // Without a loaded view there are no controls to show or fill; viewDidLoad calls this again once
  // they exist.
  if (!section || !isViewLoaded()) return;
  const auto show = [&](const std::shared_ptr<ui::View>& control, Control bit) {
    if (control) control->setAlpha((section->shows & bit) ? 1 : 0);
  };
  show(presetCollectionView(), kPresetStrip);
  show(sliderView(), kSlider);
  show(brushSizeLabel(), kSizeLabel);
  show(colorButton(), kColorButton);
  show(settingsButton(), kDesignerButton);
  show(changeSizeWithZoomCheckbutton(), kZoomCheck);
  show(flipHCheckButton(), kFlipH);
  show(flipVCheckButton(), kFlipV);
  // One slider serves several sections, so its value is read anew from the store for the role it
  // has now. A section without a role leaves it as it was.
  if (section->slider != SliderRole::None) sliderView()->setValue(sliderValueFor(section->slider));
  loadCheckStates();
}

void KPBrushSettingsPanel::loadCheckStates() {
  const auto* section = currentSection();
  if (!section) return;
  const auto settings = store();
  // Boxes of other sections are skipped; they are read when their section comes up.
  if (const auto check = changeSizeWithZoomCheckbutton(); check && (section->shows & kZoomCheck))
    check->setChecked(settings->paintBrushSizeChangeWithZoom());
  if (const auto check = flipHCheckButton(); check && (section->shows & kFlipH))
    check->setChecked(settings->cloneFlipHorizontal());
  if (const auto check = flipVCheckButton(); check && (section->shows & kFlipV))
    check->setChecked(settings->cloneFlipVertical());
}

float KPBrushSettingsPanel::sliderValueFor(SliderRole role) {
  // The inverse of takeSliderValue. With a factor of 99, size 50.5 gives (50.5 - 1) / 99 = 0.5.
  // The factor must not be zero.
  if (role == SliderRole::Size) return (store()->paintBrushSize() - 1) / design_.sizeFactor;
  return 0;
}

void KPBrushSettingsPanel::takeSliderValue(SliderRole role, float value) {
  if (role != SliderRole::Size) return;
  // The added 1 keeps the size at 1 when the slider stands at 0; with a factor of 99, a value of
  // 0.5 stores 50.5.
  store()->setPaintBrushSize(value * design_.sizeFactor + 1);
  // The preview reads its size from the store, so the new size has to be written before this
  // redraw.
  if (mBrushSizeDisplayView) mBrushSizeDisplayView->redraw();
}

// The way back from updateSlider: carries the controls' values into the store. It reads the
// current section only, because the shared slider's value has no meaning for another section's
// role. The flip boxes are left out, as their handlers write their values.
void KPBrushSettingsPanel::updateSettings() {
  const auto* section = currentSection();
  if (!section) return;
  if (section->slider != SliderRole::None) takeSliderValue(section->slider, sliderView()->value());
  if (const auto check = changeSizeWithZoomCheckbutton(); check && (section->shows & kZoomCheck))
    store()->setPaintBrushSizeChangeWithZoom(check->checked());
}

void KPBrushSettingsPanel::changeSizeWithZoom(oZCheckButtonView& button) {
  store()->setPaintBrushSizeChangeWithZoom(button.checked());
}

void KPBrushSettingsPanel::willUpdateSettings() {
  const auto* section = currentSection();
  // The circle on screen helps with the size alone, so a slider in another role brings up no
  // preview.
  if (section && section->slider == SliderRole::Size) showBrushSizeDisplayView();
}

void KPBrushSettingsPanel::didUpdateSettings() {
  hideBrushSizeDisplayView();
}

void KPBrushSettingsPanel::settingWillHideWithApply(bool) {
  // This is a reference into mColorPicker, so the view is taken off the screen first, while the
  // picker is certain to be there, and the close without a fade comes after it.
  const auto& picker = mColorPicker.picker();
  if (!picker) return;
  picker->view()->removeFromSuperview();
  mColorPicker.close(0);
}

// --- size preview

void KPBrushSettingsPanel::showBrushSizeDisplayView() {
  // Made at the first size change and kept for later ones. The size is passed as a function, not a
  // number, so each drawing asks the store for the newest one.
  if (!mBrushSizeDisplayView)
    mBrushSizeDisplayView = std::make_unique<oZBrushSizePreview>([] { return kPreviewSoftness; },
                                                                 [] { return store()->paintBrushSize(); });
  mBrushSizeDisplayView->showFor(view());
}

void KPBrushSettingsPanel::hideBrushSizeDisplayView() {
  if (mBrushSizeDisplayView && mBrushSizeDisplayView->isShown()) mBrushSizeDisplayView->hide();
}

// --- presets

void KPBrushSettingsPanel::applyPresetForIndex(int64_t index) {
  // The library goes first, as it knows the user's rows as well. When there is none, or it returns
  // false, the built-in table is tried, and an index outside that table leaves the store as it is.
  if (const auto lib = library(); lib && lib->applySettingsAtIndex(index)) return;
  if (index < 0 || index >= numberOfBuiltInPresets()) return;
  (*design_.presets)[size_t(index)].writeTo(*store());
}

void KPBrushSettingsPanel::usePreviousSettings() {
  if (const auto& snapshot = KPBrushSnapshot::kept(design_.className)) snapshot->writeTo(*store());
}

void KPBrushSettingsPanel::saveCurrentSettings() {
  // Overwrites the slot of the class with the values now in the store. The slot outlives the
  // panel, which is how a later one finds them.
  KPBrushSnapshot::kept(design_.className) = KPBrushSnapshot::take(*store());
}

bool KPBrushSettingsPanel::hasBrushSnapshot() const {
  return KPBrushSnapshot::kept(design_.className).has_value();
}

int64_t KPBrushSettingsPanel::collectionViewNumberOfItemsInSection(ui::CollectionView& view,
                                                                   int64_t section) {
  // The base class has collection views of its own and answers for them; the strip is told apart
  // by its address.
  if (&view != presetCollectionView().get())
    return KPToolSettings::collectionViewNumberOfItemsInSection(view, section);
  return numberOfPresets();
}

std::shared_ptr<ui::CollectionViewCell> KPBrushSettingsPanel::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
  if (&view != presetCollectionView().get())
    return KPToolSettings::collectionViewCellForItemAtIndexPath(view, indexPath);
  auto cell =
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(KPEditToolCell::kReuseIdentifier, indexPath);
  if (const auto toolCell = std::dynamic_pointer_cast<KPEditToolCell>(cell))
    configureCell(*toolCell, indexPath.item);
  return cell;
}

void KPBrushSettingsPanel::configureCell(KPEditToolCell& cell, int64_t row) {
  const int64_t builtIn = numberOfBuiltInPresets();
  std::optional<plat::graphics::Image> image;
  // With 12 built-ins, rows 0 to 11 read PR1 to PR12, row 12 reads UD1 and row 13 UD2. The library
  // is asked for its icon with the full row number, not with the user's count.
  if (row < builtIn) {
    cell.label()->setText("PR" + std::to_string(row + 1));
    if (design_.thumbnail) image = oZUtility::imageNamed(design_.thumbnail(row));
  } else {
    cell.label()->setText("UD" + std::to_string(row - builtIn + 1));
    if (const auto lib = library()) image = lib->iconForSettingsAtIndex(row);
  }
  // Cells are reused, so a preset without a picture gets an empty image; otherwise the picture of
  // an earlier row would stay.
  cell.imageView()->setImage(image.value_or(plat::graphics::Image{}));
  cell.imageView()->setTemplate(true);
  cell.setExpandedCell(false);
  cell.setOrientation(mCurrentOrientation);
}

void KPBrushSettingsPanel::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view,
                                                                  const ui::IndexPath& indexPath) {
  if (&view != presetCollectionView().get()) {
    KPToolSettings::collectionViewDidSelectItemAtIndexPath(view, indexPath);
    return;
  }
  didSelectPreset(indexPath.item);
}

void KPBrushSettingsPanel::didSelectPreset(int64_t row) {
  // Recorded so that deletions and a later viewDidAppear know which row is in use.
  mCurrentPreset = row;
  applyPresetForIndex(row);
}

// Marks a row without applying its values; callers that need them in the store call
// applyPresetForIndex themselves. A row outside the strip is ignored.
void KPBrushSettingsPanel::selectPresetRow(int64_t row, bool animated, bool centred) {
  const auto strip = presetCollectionView();
  if (!strip || row < 0 || row >= numberOfPresets()) return;
  strip->selectItemAtIndexPathAnimatedScrollPosition(
      ui::IndexPath::forItemInSection(row, 0), animated,
      centred ? ui::ScrollPositionCenteredHorizontally : ui::ScrollPositionNone);
}

void KPBrushSettingsPanel::updateVisibleCells() {
  const auto strip = presetCollectionView();
  if (!strip) return;
  for (const auto& path : strip->indexPathsForVisibleItems())
    if (const auto cell = std::dynamic_pointer_cast<KPEditToolCell>(strip->cellForItemAtIndexPath(path)))
      configureCell(*cell, path.item);
}

// --- user presets

void KPBrushSettingsPanel::settingsAdded() {
  const auto strip = presetCollectionView();
  if (!strip) return;
  // A saved preset is taken to be the library's last row. Its values are in the store already, so
  // the row is marked but not applied.
  mCurrentPreset = numberOfPresets() - 1;
  // The strip has to learn of the new row before that row can be selected.
  strip->reloadData();
  selectPresetRow(mCurrentPreset, true, true);
}

void KPBrushSettingsPanel::settingsRemoved() {
  if (const auto strip = presetCollectionView()) strip->reloadData();
  // Several user presets may have gone at once, so an old user row no longer says which preset it
  // was and row 0 takes over. A built-in row keeps its number. Either way the preset is written
  // again.
  if (mCurrentPreset >= numberOfBuiltInPresets()) mCurrentPreset = 0;
  applyPresetForIndex(mCurrentPreset);
}

void KPBrushSettingsPanel::longPressedAt(plat::Point point) {
  const auto strip = presetCollectionView();
  if (!strip) return;
  // The press was measured in the panel's view and the strip counts in its own scrolled
  // coordinates, hence the conversion. Between cells there is no path, and built-in rows cannot be
  // deleted.
  const auto path = strip->indexPathForItemAtPoint(view()->convertPointToView(point, strip.get()));
  if (!path || path->item < numberOfBuiltInPresets()) return;
  deleteCustomSettingsAt(path->item);
}

void KPBrushSettingsPanel::deleteCustomSettingsAt(int64_t row) {
  const auto presenter = ui::ViewController::topMostController();
  if (!presenter) {
    plat::logWarning("{}: no screen to ask about deleting preset {}", design_.className, row);
    return;
  }
  const auto style = design_.deletion == DeleteStyle::Alert ? ui::AlertControllerStyle::Alert
                                                            : ui::AlertControllerStyle::ActionSheet;
  auto question = ui::AlertController::alertControllerWithTitleMessagePreferredStyle(
      L("Delete Preset"), L("Are you sure you want to delete the preset?"), style);
  question->addAction(
      ui::AlertAction::actionWithTitleStyleHandler(L("Cancel"), ui::AlertActionStyle::Cancel));
  const std::weak_ptr<KPBrushSettingsPanel> weakSelf =
      std::static_pointer_cast<KPBrushSettingsPanel>(shared_from_this());
  // The question can stay on screen longer than the panel lives, so the handler holds the panel
  // weakly and does nothing once it is gone.
  question->addAction(ui::AlertAction::actionWithTitleStyleHandler(
      L("Delete"), ui::AlertActionStyle::Destructive, [weakSelf, row](ui::AlertAction&) {
        if (const auto panel = weakSelf.lock()) panel->deletePresetRow(row);
      }));
  deletionQuestion_ = question;
  KPBrushQuestion::presentAtCell(question, presetCollectionView(), row);
}

void KPBrushSettingsPanel::deletePresetRow(int64_t row) {
  const auto lib = library();
  const auto strip = presetCollectionView();
  if (!lib || !strip) return;
  // The strip takes its count from the library, so the preset must be gone there before the strip
  // animates the row away; otherwise the new count would not match the deletion.
  lib->removeCustomSettingsAt(row);
  const std::weak_ptr<KPBrushSettingsPanel> weakSelf =
      std::static_pointer_cast<KPBrushSettingsPanel>(shared_from_this());
  strip->performBatchUpdatesCompletion(
      [&] { strip->deleteItemsAtIndexPaths({ui::IndexPath::forItemInSection(row, 0)}); },
      [weakSelf, row](bool) {
        const auto panel = weakSelf.lock();
        if (!panel) return;
        // The rows behind the deleted one have moved up and need new labels: what read UD3 now
        // reads UD2.
        panel->updateVisibleCells();
        // If the deleted preset was in use, the one before it takes over. With 12 built-ins,
        // deleting row 12 while it is chosen applies row 11, the last built-in. Otherwise the
        // brush stays as it is.
        if (row != panel->mCurrentPreset) return;
        panel->mCurrentPreset -= 1;
        panel->applyPresetForIndex(panel->mCurrentPreset);
        panel->selectPresetRow(panel->mCurrentPreset, false, true);
      });
}

// --- colour

void KPBrushSettingsPanel::showButtonColor(const Color& color) {
  const auto button = colorButton();
  if (!button) return;
  button->setBackgroundColor(color.withAlpha(1));
  // The title takes the opposite of the background, channel by channel: on pure red (1, 0, 0) it
  // is cyan (0, 1, 1).
  button->setTitleColorForState(Color{1 - color.red, 1 - color.green, 1 - color.blue, 1},
                                ui::ControlStateNormal);
}

void KPBrushSettingsPanel::color() {
  // A second tap while the picker is open does nothing, so there is one picker at a time.
  if (mColorPicker.picker()) return;
  const Color stored = store()->paintBrushColor();
  // Channels run from 0 to 1 in the store and from 0 to 255 in the picker. The cast cuts off the
  // fraction, so 0.5 becomes 127.
  const oZRGBAColor start{
      {uint8_t(stored.red * 255), uint8_t(stored.green * 255), uint8_t(stored.blue * 255), 255}};
  mColorPicker.open(as<KPColorPickerDelegate>(), int(view()->frame().size.height), start);
}

void KPBrushSettingsPanel::takePickedColor(const oZRGBAColor& picked, bool keep) {
  const Color color{picked.color[0] / 255.0, picked.color[1] / 255.0, picked.color[2] / 255.0, 1};
  showButtonColor(color);
  // While the finger still moves, only the button follows; the store takes the colour when the
  // picker reports it as changed. The division above by 255.0 keeps the fractions that whole
  // numbers would lose.
  if (keep) store()->setPaintBrushColor(color);
}

void KPBrushSettingsPanel::colorPickerColorChanging(const oZRGBAColor& color) {
  takePickedColor(color, false);
}

void KPBrushSettingsPanel::colorPickerColorChanged(const oZRGBAColor& color) {
  takePickedColor(color, true);
}

void KPBrushSettingsPanel::colorPickerClosed() {
  mColorPicker.close(kPickerFade);
}

// --- designer and orientation

void KPBrushSettingsPanel::settings() {
  if (!design_.designerType) return;
  // The designer is made on first use, so it is shown before the delegate is set. With the panel
  // as delegate, settingsAdded and settingsRemoved keep the strip in step with the library.
  KPBrushChooser::showBrushChooserWithType(*design_.designerType);
  if (design_.delegatesDesigner) KPBrushChooser::setDelegate(as<KPBrushChooserDelegate>());
}

void KPBrushSettingsPanel::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  // Stored before the strip is looked for, because configureCell gives this value to cells that
  // come into view later. The animation below turns just those visible now.
  mCurrentOrientation = orientation;
  const auto strip = presetCollectionView();
  if (!strip) return;
  ui::ViewAnimator::animateWithDuration(kTurnDuration, [strip, orientation] {
    for (const auto& cell : strip->visibleCells())
      if (const auto toolCell = std::dynamic_pointer_cast<KPEditToolCell>(cell))
        toolCell->setOrientation(orientation);
  });
}
