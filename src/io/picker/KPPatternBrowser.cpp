/*
 * Lets the user pick a colour or gradient and a format, and paints the image when the picker asks
 * for it. Two collection views share this object as data source and delegate: the large one lists
 * the presets, the strip lists the gradient types. Taps and the colour panel change a small state
 * of type, preset index and two colours, which updateUI pushes to the visible swatches. That state
 * is read from disk once at load and written back when the type changes or an image is requested.
 * A preset counts as chosen only after a tap, and until then getImage returns nothing unless a
 * custom size is in use.
 */
#include "io/picker/KPPatternBrowser.h"

#include <algorithm>
#include <cmath>

#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "io/picker/KPPatternCell.h"
#include "io/picker/KPPlainImageCell.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/VisualEffectView.h"
#include "uikit/KPGradientInfo.h"
#include "uikit/oZGradientView.h"
#include "uikit/oZRainbowColorViewController.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::CollectionView;
using plat::ui::IndexPath;
using plat::ui::View;
using plat::ui::ViewAnimator;

namespace {

constexpr const char* kGradCellIdentifier = "KPGradViewCellIdentifier";
constexpr double kPanelHeight = 130;
constexpr double kSizePanelHeight = 64;

// The stored alpha is ignored, so swatches and buttons are always opaque. A byte of 102 becomes
// 0.4.
Color opaqueColor(const oZRGBAColor& c) {
  return {c.color[0] / 255.0, c.color[1] / 255.0, c.color[2] / 255.0, 1};
}

// Works on a copy, so the stored colour keeps its alpha while the painted image gets an opaque
// one, matching the previews.
oZRGBAColor opaque(oZRGBAColor c) {
  c.color[3] = 255;
  return c;
}

}  // namespace

// Works only once a shared_ptr owns the browser, so it must not be called from a constructor.
std::shared_ptr<KPPatternBrowser> KPPatternBrowser::self() {
  return std::static_pointer_cast<KPPatternBrowser>(shared_from_this());
}

// ---- The interface file

void KPPatternBrowser::loadView() {
  // The callback can fire before the collection views are set up; viewDidLayoutSubviews checks for
  // that.
  auto root = View::make<plat::ui::LayoutCallbackView>([this] { viewDidLayoutSubviews(); });
  // A provisional size. With a height of 600 the panel starts at 470, and the autoresizing masks
  // carry the arrangement over to the real size.
  root->setFrame({0, 0, 375, 600});
  const Size size = root->bounds().size;
  previewCollectionView_ =
      View::make<CollectionView>(root->bounds(), std::make_shared<plat::ui::CollectionViewFlowLayout>());
  previewCollectionView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                              plat::ui::AutoresizingFlexibleHeight);
  root->addSubview(previewCollectionView_);
  panelView_ = View::make<View>(Rect{0, size.height - kPanelHeight, size.width, kPanelHeight});
  panelView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                  plat::ui::AutoresizingFlexibleTopMargin);
  root->addSubview(panelView_);
  // Installed before the size panel is built, because loadCustomSizePanel reads view() for its
  // width and its parent.
  setView(root);
  loadCustomSizePanel();
}

// Lays out two columns with the lock button between them. At a width of 375 the container is 355
// and a column 177.5. The 90-point controls are centred in their columns and then moved 20
// outwards, to x = 23.75 and 241.25, and the lock sits at 162.5.
void KPPatternBrowser::loadCustomSizePanel() {
  const double width = view()->bounds().width();
  buttonContainerView_ = View::make<View>(Rect{10, 10, width - 20, kSizePanelHeight});
  buttonContainerView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth);
  const double column = (width - 20) / 2;
  auto makeLabel = [&](double x, const std::string& text) {
    auto label = View::make<plat::ui::Label>(Rect{x, 4, 90, 22});
    label->setText(text);
    label->setTextColor(Color::white());
    label->setTextAlignment(plat::graphics::TextAlignment::Center);
    buttonContainerView_->addSubview(label);
    return label;
  };
  auto makeButton = [&](Rect frame) {
    auto button = View::make<plat::ui::Button>(plat::ui::ButtonType::Custom, frame);
    button->setTitleColorForState(Color::white(), plat::ui::ControlStateNormal);
    buttonContainerView_->addSubview(button);
    return button;
  };
  widthLabel_ = makeLabel(column / 2 - 45 - 20, L("Width"));
  heightLabel_ = makeLabel(column * 1.5 - 45 + 20, L("Height"));
  widthButton_ = makeButton({column / 2 - 45 - 20, 28, 90, 30});
  heightButton_ = makeButton({column * 1.5 - 45 + 20, 28, 90, 30});
  aspectLockButton_ = makeButton({column - 15, 28, 30, 30});
  // Their frames are nominal: wireControls hides both fields and listens for their editing events.
  textFieldWidth_ = View::make<plat::ui::TextField>(Rect{0, 0, 10, 10});
  textFieldHeight_ = View::make<plat::ui::TextField>(Rect{0, 0, 10, 10});
  for (const auto& field : {textFieldWidth_, textFieldHeight_}) buttonContainerView_->addSubview(field);
  view()->addSubview(buttonContainerView_);
}

// ---- Loading

void KPPatternBrowser::viewDidLoad() {
  // The order below matters. The tables, the expected cell size and the default colours must exist
  // before the collection views are set up, and the stored state must be read before the colour
  // buttons are placed by gradient type.
  KPPhotoSourceViewController::viewDidLoad();
  view()->setBackgroundColor(Color{28 / 255.0, 28 / 255.0, 28 / 255.0, 1});
  setTitle(L("Colors"));
  panelView_->setBackgroundColor(Color::clear());
  panelView_->setShadowColor(Color::black());
  panelView_->setShadowRadius(10);
  panelView_->setShadowOffset({0, 0});
  panelView_->setShadowOpacity(1);
  mBlurView = View::make<plat::ui::VisualEffectView>(plat::ui::BlurEffectStyle::Dark, panelView_->bounds());
  mBlurView->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  panelView_->addSubview(mBlurView);
  // The position in this list is the gradient type itself: a tapped row is passed on as the type,
  // so the order must match the types the painter understands.
  mGradIcons = {"gradientSolid", "gradientHorizontal", "gradientVertical", "gradientRadial"};
  mRatios = makeRatios();
  // Aims at two columns on a phone and at cells of about 240 elsewhere.
  mExpectedCellSize = oZCommon::isInterfaceiPhone() ? view()->bounds().width() / 2 : 240;
  // Defaults, replaced by deserialize when a stored state can be read.
  mColor1 = {{102, 221, 255, 255}};
  mColor2 = {{171, 110, 254, 255}};
  setupCollectionViews();
  sizeButtonDefaultColor_ = Color::black(0.5);
  buttonContainerView_->setBackgroundColor(Color::black(0.5));
  buttonContainerView_->setCornerRadius(5);
  Rect panel = buttonContainerView_->frame();
  // Moves the size panel below the top bar; without an interface object it stays where loadView
  // put it.
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) panel.origin.y += ui->topBarHeight();
  buttonContainerView_->setFrame(panel);
  view()->bringSubviewToFront(buttonContainerView_);
  for (const auto& button : {widthButton_, heightButton_}) {
    button->setBackgroundColor(sizeButtonDefaultColor_);
    button->setBorderWidth(1);
    button->setBorderColor(Color::white(0.3));
    button->setCornerRadius(3);
    button->setClipsToBounds(true);
  }
  wireControls();
  // The size panel starts out invisible, though it is already in place and wired.
  buttonContainerView_->setAlpha(0);
  deserialize();
  installColorButtonsAnimated(false);
  // Comes last because it writes to the colour buttons, which installColorButtonsAnimated creates.
  updateUI();
}

// Sets up the preview grid from loadView and creates the gradient strip inside the panel. The cell
// factories hold the browser weakly, since it owns the views that keep them.
void KPPatternBrowser::setupCollectionViews() {
  const auto owner = self();
  std::weak_ptr<KPPatternBrowser> weak = owner;
  previewCollectionView_->setBackgroundColor(Color::clear());
  updatePreviewFlowLayoutForSize(view()->bounds().size);
  previewCollectionView_->setAllowsMultipleSelection(false);
  previewCollectionView_->registerCellFactoryForReuseIdentifier(
      [weak] {
        const auto browser = weak.lock();
        // Reads the size when the cell is made, so a cell created after a layout change starts
        // with the current one. The fixed size serves if the browser is already gone.
        const Size item = browser ? browser->mPreviewFlowLayout->itemSize() : Size{100, 100};
        return View::make<KPPatternCell>(Rect{{0, 0}, item});
      },
      KPPatternCell::kReuseIdentifier);
  previewCollectionView_->setDataSource(owner);
  previewCollectionView_->setDelegate(owner);

  gradientCollectionView_ =
      View::make<CollectionView>(Rect{0, kStripTop, panelView_->bounds().width(), kStripHeight},
                                 std::make_shared<plat::ui::CollectionViewFlowLayout>());
  gradientCollectionView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth);
  gradientCollectionView_->setBackgroundColor(Color::clear());
  gradientCollectionView_->setAllowsMultipleSelection(false);
  gradientCollectionView_->setScrollEnabled(false);
  panelView_->addSubview(gradientCollectionView_);
  updateGradFlowLayoutForSize(gradientCollectionView_->bounds().size);
  gradientCollectionView_->registerCellFactoryForReuseIdentifier(
      [weak] {
        const auto browser = weak.lock();
        const Size item =
            browser && browser->mGradFlowLayout ? browser->mGradFlowLayout->itemSize() : Size{50, 46};
        return View::make<KPPlainImageCell>(Rect{{0, 0}, item});
      },
      kGradCellIdentifier);
  gradientCollectionView_->setDataSource(owner);
  gradientCollectionView_->setDelegate(owner);

  plat::ui::EdgeInsets inset = previewCollectionView_->contentInset();
  // The distance from the panel's top to the bottom of the view, for example 600 - 470 = 130, so
  // the last row can be scrolled clear of the panel.
  inset.bottom = view()->bounds().height() - panelView_->frame().y();
  previewCollectionView_->setContentInset(inset);
}

void KPPatternBrowser::wireControls() {
  std::weak_ptr<KPPatternBrowser> weak = self();
  // Connects a control's event to a member function. The handler locks a weak pointer first, so an
  // event that arrives after the browser is gone is ignored.
  auto on = [&](const std::shared_ptr<plat::ui::Control>& control, uint32_t events,
                void (KPPatternBrowser::*action)()) {
    control->addTargetActionForControlEvents(
        this,
        [weak, action](plat::ui::Control&) {
          if (auto browser = weak.lock()) ((*browser).*action)();
        },
        events);
  };
  on(widthButton_, plat::ui::ControlEventTouchUpInside, &KPPatternBrowser::editWidth);
  on(heightButton_, plat::ui::ControlEventTouchUpInside, &KPPatternBrowser::editHeight);
  on(aspectLockButton_, plat::ui::ControlEventTouchUpInside, &KPPatternBrowser::aspectLockUnlock);
  on(textFieldWidth_, plat::ui::ControlEventEditingChanged, &KPPatternBrowser::widthDidChange);
  on(textFieldHeight_, plat::ui::ControlEventEditingChanged, &KPPatternBrowser::heightDidChange);
  for (const auto& field : {textFieldWidth_, textFieldHeight_}) {
    field->setDelegate(self());
    field->setHidden(true);
  }
}

// Builds 11 plain ratios followed by 20 formats with fixed pixel sizes. The index into this list
// is what gets stored, so inserting or reordering entries changes the meaning of a saved choice.
// kPresetCount, against which deserialize checks that index, has to agree with the length.
std::vector<KPAspectInfo> KPPatternBrowser::makeRatios() {
  std::vector<KPAspectInfo> ratios;
  for (auto [w, h] : {std::pair{1, 1},
                      {5, 4},
                      {4, 3},
                      {3, 2},
                      {16, 10},
                      {16, 9},
                      {4, 5},
                      {3, 4},
                      {2, 3},
                      {10, 16},
                      {9, 16}})
    ratios.emplace_back(w, h);
  struct Format {
    int w, h;
    const char* name;
    const char* icon;
  };
  constexpr Format kFormats[] = {
      {320, 320, "Profile", "aspectInstagram"},    {1080, 566, "Landscape", "aspectInstagram"},
      {1080, 1350, "Portrait", "aspectInstagram"}, {1080, 1080, "Square", "aspectInstagram"},
      {2048, 2048, "Profile", "aspectFacebook"},   {2037, 754, "Cover", "aspectFacebook"},
      {1958, 745, "Page", "aspectFacebook"},       {1640, 922, "Group", "aspectFacebook"},
      {400, 400, "Profile", "aspectTwitter"},      {1500, 500, "Header", "aspectTwitter"},
      {800, 800, "Profile", "aspectYouTube"},      {2560, 1440, "Cover", "aspectYouTube"},
      {1280, 720, "Thumbnail", "aspectYouTube"},   {400, 400, "Profile", "aspectLinkedin"},
      {1584, 396, "Cover", "aspectLinkedin"},      {600, 600, "Profile", "aspectPinterest"},
      {800, 450, "Cover", "aspectPinterest"},      {500, 500, "Profile", "aspectWhatsApp"},
      {128, 128, "Profile", "aspectTumblr"},       {3000, 1055, "Header", "aspectTumblr"},
  };
  // The type passed here is what makes isPixelFormat true later, so these sizes are used as they
  // are instead of being scaled up.
  for (const Format& f : kFormats)
    ratios.emplace_back(f.w, f.h, KPAspectInfo::kTypePixelFormat, f.name, f.icon);
  return ratios;
}

void KPPatternBrowser::viewDidLayoutSubviews() {
  // A layout pass can come before setupCollectionViews has made the strip.
  if (!previewCollectionView_ || !gradientCollectionView_) return;
  updatePreviewFlowLayoutForSize(previewCollectionView_->bounds().size);
  updateGradFlowLayoutForSize(gradientCollectionView_->bounds().size);
}

void KPPatternBrowser::viewWillDisappear(bool animated) {
  KPPhotoSourceViewController::viewWillDisappear(animated);
  textFieldWidth_->resignFirstResponder();
  textFieldHeight_->resignFirstResponder();
  // After leaving the screen, getDimensions goes back to the chosen preset.
  useCustomSize_ = false;
}

// ---- Layouts

void KPPatternBrowser::updatePreviewFlowLayoutForSize(Size size) {
  const double w = size.width;
  // Rounds to the nearest count instead of down. With an expected size of 240, a width of 620
  // gives 2.58 and so 3 columns, while 100 gives 0.42, which is raised from 0 to 1.
  const int n = std::max(1, static_cast<int>(std::lround(static_cast<float>(w / mExpectedCellSize))));
  // Whole points, cut down, so a row of cells and its gaps fits the width.
  const int side = static_cast<int>(w - kMinimumInteritemSpacing * (n - 1)) / n;
  auto layout = std::make_shared<plat::ui::CollectionViewFlowLayout>();
  layout->setMinimumInteritemSpacing(kMinimumInteritemSpacing);
  layout->setItemSize({static_cast<double>(side), static_cast<double>(side)});
  // One column has no gap to spread the rest over.
  layout->setMinimumLineSpacing(n > 1 ? (w - side * n) / (n - 1) : 0);
  // Kept as a member because the cell factory reads the item size from it.
  mPreviewFlowLayout = layout;
  previewCollectionView_->setCollectionViewLayout(layout);
}

void KPPatternBrowser::updateGradFlowLayoutForSize(Size size) {
  auto layout = std::make_shared<plat::ui::CollectionViewFlowLayout>();
  // A quarter of the width for each of the four types, with the height capped at 50 points.
  layout->setItemSize({size.width / 4, std::min(size.height, 50.0)});
  layout->setMinimumInteritemSpacing(1);
  layout->setMinimumLineSpacing(1);
  layout->setScrollDirection(plat::ui::ScrollDirection::Horizontal);
  layout->setSectionInset({0, 1, 0, 1});
  mGradFlowLayout = layout;
  gradientCollectionView_->setCollectionViewLayout(layout);
}

// ---- Collection views

int64_t KPPatternBrowser::collectionViewNumberOfItemsInSection(CollectionView& collectionView, int64_t) {
  // The strip is recognised by its address; any other collection view is treated as the preview
  // grid.
  return &collectionView == gradientCollectionView_.get() ? static_cast<int64_t>(mGradIcons.size())
                                                          : static_cast<int64_t>(mRatios.size());
}

std::shared_ptr<plat::ui::CollectionViewCell> KPPatternBrowser::collectionViewCellForItemAtIndexPath(
    CollectionView& collectionView, const IndexPath& indexPath) {
  const bool strip = &collectionView == gradientCollectionView_.get();
  auto cell = collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(
      strip ? kGradCellIdentifier : KPPatternCell::kReuseIdentifier, indexPath);
  if (!cell) return cell;
  if (strip) {
    auto plain = std::dynamic_pointer_cast<KPPlainImageCell>(cell);
    const auto row = static_cast<size_t>(indexPath.item);
    if (plain && row < mGradIcons.size()) {
      // If the icon cannot be loaded, the cell's image is left as it is.
      if (auto icon = oZUtility::imageNamed(mGradIcons[row])) plain->imageView()->setImage(*icon);
    }
    return cell;
  }
  fillCell(*cell, indexPath.item);
  return cell;
}

void KPPatternBrowser::collectionViewWillDisplayCellForItemAtIndexPath(CollectionView& collectionView,
                                                                       plat::ui::CollectionViewCell& cell,
                                                                       const IndexPath& indexPath) {
  // Filled again just before display. updateUI reaches only visible cells, so one prepared earlier
  // may still have the previous colours or type.
  if (&collectionView == previewCollectionView_.get()) fillCell(cell, indexPath.item);
}

// Ignores a cell of another class or a row outside the table, so callers need not check either.
void KPPatternBrowser::fillCell(plat::ui::CollectionViewCell& cell, int64_t row) {
  auto* swatch = dynamic_cast<KPPatternCell*>(&cell);
  if (!swatch || row < 0 || row >= static_cast<int64_t>(mRatios.size())) return;
  swatch->setAspectInfo(mRatios[static_cast<size_t>(row)]);
  swatch->setGradientType(mCurrentGradientType);
  swatch->setColor1(opaqueColor(mColor1));
  swatch->setColor2(opaqueColor(mColor2));
}

void KPPatternBrowser::collectionViewDidSelectItemAtIndexPath(CollectionView& collectionView,
                                                              const IndexPath& indexPath) {
  const int row = static_cast<int>(indexPath.item);
  if (&collectionView == gradientCollectionView_.get()) {
    selectGradientType(row);
    return;
  }
  selectPreset(row);
}

void KPPatternBrowser::selectGradientType(int type) {
  // Keeps an unknown type out of the state, and so also out of what is stored.
  if (type < 0 || type >= kTypeCount) return;
  mCurrentGradientType = type;
  // Runs after the type is set, because the buttons' positions depend on it.
  installColorButtonsAnimated(true);
  serialize();
  updateUI();
}

void KPPatternBrowser::selectPreset(int row) {
  // The first tap on a preset selects it and a second tap on the same one opens the custom size
  // picker. The flag is needed because the index may come from disk: without it, the first tap on
  // the restored preset would open the picker at once.
  if (row == mCurrentAspectIndex && somethingSelected_) {
    showCustomSizePicker();
    return;
  }
  if (auto delegate = photoSourceDelegate()) delegate->photoSourcePhotoAvailable(*this, true);
  aspectLocked_ = true;
  mCurrentAspectIndex = row;
  somethingSelected_ = true;
}

// ---- Colours

void KPPatternBrowser::updateUI() {
  color1Button_->setBackgroundColor(opaqueColor(mColor1));
  color2Button_->setBackgroundColor(opaqueColor(mColor2));
  // Marks the current type in the strip. updateUI also runs for each change in the colour panel,
  // so the selection is set without animation.
  plat::ui::ViewAnimator::performWithoutAnimation([&] {
    gradientCollectionView_->selectItemAtIndexPathAnimatedScrollPosition(
        IndexPath::forItemInSection(mCurrentGradientType, 0), false, plat::ui::ScrollPositionNone);
  });
  // Cells outside the screen are skipped here and brought up to date when they are about to be
  // displayed.
  for (const auto& cell : previewCollectionView_->visibleCells()) {
    if (auto swatch = std::dynamic_pointer_cast<KPPatternCell>(cell)) {
      swatch->setGradientType(mCurrentGradientType);
      swatch->setColor1(opaqueColor(mColor1));
      swatch->setColor2(opaqueColor(mColor2));
    }
  }
}

// Creates the two buttons on the first call and only moves them on later ones.
void KPPatternBrowser::installColorButtonsAnimated(bool animated) {
  if (!color1Button_) {
    std::weak_ptr<KPPatternBrowser> weak = self();
    color1Button_ = View::make<plat::ui::Button>(plat::ui::ButtonType::Custom,
                                                 Rect{0, 0, kColorButtonSide, kColorButtonSide});
    color2Button_ = View::make<plat::ui::Button>(plat::ui::ButtonType::Custom,
                                                 Rect{0, 0, kColorButtonSide, kColorButtonSide});
    // One handler serves both buttons; the captured index decides which colour is edited.
    for (int index : {0, 1}) {
      const auto& button = index == 0 ? color1Button_ : color2Button_;
      button->setCornerRadius(kColorButtonSide / 2);
      button->setAccessibilityIdentifier(index == 0 ? "color1Button" : "color2Button");
      button->addTargetActionForControlEvents(
          this,
          [weak, index](plat::ui::Control&) {
            if (auto browser = weak.lock())
              index == 0 ? browser->color1Selected() : browser->color2Selected();
          },
          plat::ui::ControlEventTouchUpInside);
      panelView_->addSubview(button);
    }
  }
  const double stripBottom = gradientCollectionView_->frame().maxY();
  // Centres the buttons vertically in the space between the strip and the panel's lower edge.
  const double top = stripBottom + (panelView_->bounds().height() - stripBottom) / 2 - kColorButtonSide / 2;
  const double c = panelView_->bounds().width() / 2;
  const bool solid = mCurrentGradientType == oZGradientView::kSolid;
  auto place = [&] {
    // With a panel 375 wide the centre is 187.5. A solid fill puts both buttons at x = 172.5, the
    // second one transparent; the other types put them at 57.5 and 287.5.
    color1Button_->setFrame({solid ? c - 15 : c - 130, top, kColorButtonSide, kColorButtonSide});
    color2Button_->setFrame({solid ? c - 15 : c + 100, top, kColorButtonSide, kColorButtonSide});
    color2Button_->setAlpha(solid ? 0 : 1);
  };
  // In solid mode the second button lies exactly over the first and would take its taps. This
  // switches at once, outside the animation.
  color2Button_->setUserInteractionEnabled(!solid);
  if (animated)
    ViewAnimator::animateWithDuration(kButtonMoveDuration, place);
  else
    place();
}

void KPPatternBrowser::color1Selected() {
  // Set before the panel opens, because colorChanging uses it to choose the colour it overwrites.
  currentColorIndex_ = 0;
  showColorPicker(0);
}

void KPPatternBrowser::color2Selected() {
  currentColorIndex_ = 1;
  showColorPicker(1);
}

// Index 0 or 1 puts the border on one button and removes it from the other; any other value, such
// as -1, removes both.
void KPPatternBrowser::highlightColorButton(int index) {
  const Color primary = oZSettings::getSettings().getSchemeColorPrimary();
  color1Button_->setBorderWidth(index == 0 ? 2 : 0);
  color2Button_->setBorderWidth(index == 1 ? 2 : 0);
  color1Button_->setBorderColor(primary);
  color2Button_->setBorderColor(primary);
}

void KPPatternBrowser::showColorPicker(int index) {
  const auto top = oZUtility::topMostController();
  // Leaves before anything is changed, so a failure here does not leave the view with its touches
  // switched off.
  if (!top) {
    plat::logError("KPPatternBrowser: no screen to show the colour panel in");
    return;
  }
  mRainbowViewController = ViewController::make<oZRainbowColorViewController>();
  mRainbowViewController->setDelegate(self());
  const auto& button = index == 0 ? color1Button_ : color2Button_;
  const double y = button->convertPointToView({0, 0}, top->view().get()).y;
  const double h = top->view()->bounds().height();
  // The distance from the button's top edge to the bottom of the topmost screen: with the button
  // at 500 in a height of 800, it is 300.
  mRainbowViewController->showAbove(static_cast<int>(h - y));
  mRainbowViewController->setCurrentColor(index == 0 ? mColor1 : mColor2);
  // Touches stay off until colorPickerTouchedOutside turns them back on, so closing the panel in
  // another way would have to do the same.
  view()->setUserInteractionEnabled(false);
  highlightColorButton(index);
}

void KPPatternBrowser::colorChanging(const oZRGBAColor& color) {
  (currentColorIndex_ == 0 ? mColor1 : mColor2) = color;
  // Redraws on each intermediate colour, so the swatches follow the panel live.
  updateUI();
}

void KPPatternBrowser::colorChanged(const oZRGBAColor& color) {
  // The final colour takes the same route. Nothing is written to disk here; that waits for the
  // next change of type or the next getImage.
  colorChanging(color);
}

void KPPatternBrowser::colorPickerTouchedOutside() {
  if (mRainbowViewController) mRainbowViewController->view()->removeFromSuperview();
  mRainbowViewController.reset();
  highlightColorButton(-1);
  std::weak_ptr<KPPatternBrowser> weak = self();
  // Touches return after a delay, not at once. The weak pointer covers a browser that is released
  // during the wait.
  plat::DispatchQueue::main().after(kTouchesBackDelay, [weak] {
    if (auto browser = weak.lock()) browser->view()->setUserInteractionEnabled(true);
  });
}

// ---- Source

void KPPatternBrowser::sourceSelected() {
  // Returning to the source drops the choice but keeps the preset index and the colours. The
  // delegate is told that nothing is available until a preset is tapped again.
  somethingSelected_ = false;
  for (const auto& path : previewCollectionView_->indexPathsForSelectedItems())
    previewCollectionView_->deselectItemAtIndexPathAnimated(path, false);
  if (auto delegate = photoSourceDelegate()) delegate->photoSourcePhotoAvailable(*this, false);
  leaveCustomSize();
  restoreCurrentSwatch();
}

std::optional<plat::graphics::Image> KPPatternBrowser::getImageAndCropRect(Rect& cropRect) {
  // The unit rectangle stands for the whole picture: a painted image is never cropped here.
  cropRect = {0, 0, 1, 1};
  return getImage();
}

std::optional<KPNumberPair> KPPatternBrowser::getFixedSize() {
  // at() throws for an index outside the table; deserialize and the tapped row keep it inside.
  const KPAspectInfo& preset = mRatios.at(static_cast<size_t>(mCurrentAspectIndex));
  // A plain ratio such as 16 to 9 fixes no size, while a pixel format such as 1080 by 1350 returns
  // exactly that pair.
  if (!preset.isPixelFormat()) return std::nullopt;
  return KPNumberPair::pairWithAB(preset.width(), preset.height());
}

Size KPPatternBrowser::getDimensions() const {
  return useCustomSize_ ? mEditedSize : getDimensionsFromAspect();
}

// A pixel format is returned unchanged. A ratio is enlarged until its longer side reaches the
// GPU's limit: with 4096, 16 to 9 becomes 4096 by 2304 and 9 to 16 becomes 2304 by 4096. A square
// takes the second branch and gets 4096 on both sides.
Size KPPatternBrowser::getDimensionsFromAspect() const {
  const KPAspectInfo& preset = mRatios.at(static_cast<size_t>(mCurrentAspectIndex));
  if (preset.isPixelFormat()) return {preset.width(), preset.height()};
  const int m = oZCommon::getMaxSupportedGPUDim();
  // Converted to double before dividing, so 3 to 2 at 4096 gives about 2730.67 here and is cut to
  // 2730 only in getImage.
  const double w = preset.width();
  const double h = preset.height();
  const Size size = w > h ? Size{static_cast<double>(m), h * m / w} : Size{w * m / h, static_cast<double>(m)};
  return oZUtility::getMaxSizeForMaxDimArbitrarySize(m, size);
}

std::optional<plat::graphics::Image> KPPatternBrowser::getImage() {
  // Written before the check below, so the current colours and type are kept even when no image is
  // returned.
  serialize();
  if (!useCustomSize_ && !somethingSelected_) return std::nullopt;
  const Size size = getDimensions();
  // A fractional side rounds down, as the texture picker's divisions do.
  const int width = std::max(1, static_cast<int>(size.width));
  const int height = std::max(1, static_cast<int>(size.height));
  auto context = plat::graphics::BitmapContext::create(width, height);
  if (!context) {
    plat::logError("KPPatternBrowser: no bitmap of {} by {} for the image", width, height);
    return std::nullopt;
  }
  // The painter is never added to a screen; it only draws the gradient into the bitmap at full
  // size.
  auto painter = View::make<oZGradientView>();
  painter->setGradientType(mCurrentGradientType);
  painter->setColor1(opaque(mColor1));
  painter->setColor2(opaque(mColor2));
  painter->drawOnContextOfSize(*context, {static_cast<double>(width), static_cast<double>(height)});
  return context->makeImage();
}

void KPPatternBrowser::serialize() const {
  KPGradientInfo{mCurrentGradientType, mCurrentAspectIndex, mColor1, mColor2}.write();
}

void KPPatternBrowser::deserialize() {
  // Starts from the current values, and the members are assigned only after a successful read, so
  // a failed one leaves the defaults in place.
  KPGradientInfo info{mCurrentGradientType, mCurrentAspectIndex, mColor1, mColor2};
  if (!info.read()) return;
  // Both indices come from disk; one out of range would index past the tables.
  if (info.gradientType < 0 || info.gradientType >= kTypeCount) {
    plat::logWarning("KPPatternBrowser: stored gradient type {} is unknown; solid is used",
                     info.gradientType);
    // Each index is corrected on its own: a stored type of -1 with preset 3 becomes type 0, still
    // with preset 3 and the stored colours.
    info.gradientType = 0;
  }
  if (info.aspectType < 0 || info.aspectType >= kPresetCount) {
    plat::logWarning("KPPatternBrowser: stored preset {} is unknown; the first is used", info.aspectType);
    info.aspectType = 0;
  }
  mCurrentGradientType = info.gradientType;
  mCurrentAspectIndex = info.aspectType;
  mColor1 = info.color1;
  mColor2 = info.color2;
}
