/*
 * Runs the text tool's settings row: it builds the controls, shows those of the current category
 * and carries values between them and the feature settings store. loadView creates the controls;
 * viewDidLoad fills and wires them, then sets mLoaded, and until that is set updateSlider does
 * nothing. From then on updateSlider and syncControls bring the store's values to the controls,
 * while sliders, buttons and pickers write to the store and then tell the delegate, as "changing"
 * during a movement and "changed" once it is done. Several controls are shared, so the category
 * and the two selection flags decide which value they edit.
 */
#include "text/KPTextSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "text/KPTextCell.h"
#include "text/KPTextExtension.h"
#include "text/KPTileTexturePicker.h"
#include "text/oZFontPickerViewController.h"
#include "uikit/KPColorPicker.h"
#include "uikit/oZSlider.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

oZRGBAColor rememberedColor(const Color& color) {
  // The cast cuts off the fraction, so 0.5 becomes 127, and the components must lie within 0 to 1
  // to fit a byte. The colour's own alpha is dropped for full opacity.
  return {{uint8_t(color.red * 255), uint8_t(color.green * 255), uint8_t(color.blue * 255), 255}};
}

Color colorOfBytes(const oZRGBAColor& picked) {
  return {picked.color[0] / 255.0, picked.color[1] / 255.0, picked.color[2] / 255.0, 1};
}

// A face of the family for the PostScript name the store keeps.
std::string postScriptNameOfFamily(const std::string& family) {
  // The regular face comes first, then the first face registered for the family; if there is
  // neither, the family name itself is returned.
  if (const auto font = plat::graphics::Font::withFamily(family, "Regular", 20))
    return font->postScriptName();
  const auto faces = plat::graphics::FontRegistry::faceNamesOfFamily(family);
  return faces.empty() ? family : faces.front();
}

}  // namespace

// Delegates are handed out as shared pointers built from this one, so the panel must already be
// owned by a shared_ptr when a picker is opened.
std::shared_ptr<KPTextSettings> KPTextSettings::self() {
  return std::static_pointer_cast<KPTextSettings>(shared_from_this());
}

std::optional<std::vector<std::string>> KPTextSettings::getSettingNames() {
  return std::vector<std::string>{L("Basic"), L("Font"), L("Spacing"), L("Shadow"), L("Curve"), L("Outline")};
}

std::shared_ptr<KPToolExtendedSettings> KPTextSettings::createSettings() {
  auto extension = ui::ViewController::make<KPTextExtension>();
  extension->setIsShapeSettings(false);
  return extension;
}

// ---- Building ----

void KPTextSettings::loadView() {
  KPToolSettings::loadView();
  const auto root = view();
  const auto main = sliderView();
  const Row at = row();
  const Rect frame = at.frame;
  const double width = at.width;
  const double right = at.right;
  const double middle = right - kGap - kButtonWidth;
  const double sliderX = at.sliderX;
  // Leaves room for two buttons at the left: with an edge of 10, buttons of 60 and gaps of 8 the
  // slider would start at 146.
  const double pairedX = kEdge + 2 * (kButtonWidth + kGap);
  constexpr uint32_t kStretch = ui::AutoresizingFlexibleWidth;
  constexpr uint32_t kRight = ui::AutoresizingFlexibleLeftMargin;

  main->setFrame({sliderX, frame.origin.y, middle - kGap - sliderX, frame.size.height});
  opacityLabel_ = makeRowLabel(at);
  shadowOpacitySlider_ = makeRowSlider(main->frame());
  // No button stands to the right of the curvature slider, so it runs on to the row's edge.
  curvatureSlider_ = makeRowSlider({sliderX, frame.origin.y, width - kEdge - sliderX, frame.size.height});
  spaceSlider_ = makeRowSlider({pairedX, frame.origin.y, width - kEdge - pairedX, frame.size.height});
  outlineWidthSlider_ = makeRowSlider({pairedX, frame.origin.y, middle - kGap - pairedX, frame.size.height});

  // Buttons share places: tile, offset and system fonts lie on the right slot, and the spacing and
  // outline pairs on the left ones. This works because showCategoryControls lists no two of one
  // slot together.
  colorButton_ = makeRowButton("Color", middle, at, kRight, "colorButton");
  tileButton_ = makeRowButton("", right, at, kRight, "tileButton");
  settingsButton_ = makeRowButton("Offset", right, at, kRight, "settingsButton");
  systemFontsButton_ = makeRowButton("System", right, at, kRight, "systemFontsButton");
  spaceXButton_ = makeRowButton("Letters", kEdge, at, 0, "spaceXButton");
  spaceYButton_ = makeRowButton("Lines", kEdge + kButtonWidth + kGap, at, 0, "spaceYButton");
  outlineAButton_ = makeRowButton("Filled", kEdge, at, 0, "outlineAButton");
  outlineBButton_ = makeRowButton("Hollow", kEdge + kButtonWidth + kGap, at, 0, "outlineBButton");

  // The grid is centred vertically on the slider row.
  const auto layout = getParamsLayout();
  fontCollectionView_ =
      ui::View::make<ui::CollectionView>(Rect{0, frame.origin.y, right - kGap, frame.size.height}, layout);
  fontCollectionView_->setAutoresizingMask(kStretch);
  for (const auto& control : allControls()) root->addSubview(control);
}

// loadView adds just these views to the panel, so a new control has to be listed here to appear.
std::vector<std::shared_ptr<ui::View>> KPTextSettings::allControls() const {
  return {colorButton_,  tileButton_,          settingsButton_,  systemFontsButton_,  spaceXButton_,
          spaceYButton_, outlineAButton_,      outlineBButton_,  fontCollectionView_, sliderView(),
          spaceSlider_,  shadowOpacitySlider_, curvatureSlider_, outlineWidthSlider_, opacityLabel_};
}

std::shared_ptr<ui::CollectionViewFlowLayout> KPTextSettings::getParamsLayout() {
  // Takes the height of the slider row, or the default height while there is no slider yet.
  return makeGridLayout(sliderView() ? sliderView()->frame().size.height : kSliderHeight, kVisibleFonts);
}

void KPTextSettings::viewDidLoad() {
  KPToolSettingsExtendedBase::viewDidLoad();
  spaceSlider_->setMinValueMaxScaleBias(0, 1, 100, 0);
  shadowOpacitySlider_->setMinValueMaxScaleBias(0, 1, 100, 0);
  curvatureSlider_->setMinValueMaxScaleBias(0, 1, 200, -0.5f);
  // The middle of this slider stands for a curvature of 0, so the snap makes it easy to return to
  // text without a curve.
  curvatureSlider_->setSnapAt(0.5f);
  outlineWidthSlider_->setMinValueMaxScaleBias(0, 1, 100, 0);
  outlineWidthSlider_->setSnapAt(0);
  for (const auto& slider :
       {sliderView(), spaceSlider_, shadowOpacitySlider_, curvatureSlider_, outlineWidthSlider_}) {
    slider->setHideFractions(true);
    slider->setDelegate(sliderDelegate());
  }

  const auto values = store();
  mSpaceXSelected = true;
  // The sign of the stored width tells the styles apart: zero or less is filled, above zero is
  // hollow.
  mOutlineASelected = values->textToolOutlineWidth() <= 0;
  sliderView()->setValue(static_cast<float>(values->textToolTextOpacity()));
  spaceSlider_->setValue(values->textToolSpacingX());
  shadowOpacitySlider_->setValue(values->textToolShadowOpacity());
  // Curvature is stored from -1 to 1 and shown from 0 to 1, so -0.4 appears as 0.3; updateSettings
  // does the reverse.
  curvatureSlider_->setValue(values->textToolCurvature() * 0.5f + 0.5f);
  // The slider shows only the size of the width, since the style is held by mOutlineASelected.
  outlineWidthSlider_->setValue(std::fabs(values->textToolOutlineWidth() / kOutlineScale));

  for (const auto& button : {colorButton_, tileButton_, settingsButton_, systemFontsButton_, spaceXButton_,
                             spaceYButton_, outlineAButton_, outlineBButton_})
    frameRowButton(*button);
  markButton(*colorButton_, Mark::JustPicked);
  markButton(*systemFontsButton_, Mark::Chosen);
  colorButton_->setClipsToBounds(true);
  tileButton_->setClipsToBounds(true);

  wireButton(colorButton_, [this] { color(); });
  wireButton(tileButton_, [this] { tileTexture(); });
  wireButton(settingsButton_, [this] { shadowSettings(); });
  wireButton(systemFontsButton_, [this] { systemFonts(); });
  wireButton(spaceXButton_, [this] { spaceX(); });
  wireButton(spaceYButton_, [this] { spaceY(); });
  wireButton(outlineAButton_, [this] { outlineA(); });
  wireButton(outlineBButton_, [this] { outlineB(); });

  setUpGrid(
      *fontCollectionView_, [] { return ui::View::make<KPTextCell>(KPTextCell::kNominalFrame); },
      KPTextCell::kReuseIdentifier);
  followOrientation();
  mCustomFontNames = oZUtility::getCustomFonts();
  // Maps a font name to its place in the grid for refreshFont. If a name occurs twice, emplace
  // keeps the first place.
  mCustomFontIndex.clear();
  for (size_t i = 0; i < mCustomFontNames.size(); ++i)
    mCustomFontIndex.emplace(mCustomFontNames[i], static_cast<int64_t>(i));
  fontCollectionView_->reloadData();
  // Has to be set before the call below, which would otherwise return at once and leave the row
  // without its category's controls.
  mLoaded = true;
  updateSlider();
}

void KPTextSettings::changeOrientationTo(int64_t orientation) {
  if (orientation != mCurrentOrientation) mCurrentOrientation = orientation;
}

// ---- Categories ----

void KPTextSettings::markButton(ui::Button& button, Mark mark) {
  // Read at each call, so a changed colour scheme shows the next time a button is marked.
  const Color primary = oZSettings::getSettings().getSchemeColorPrimary();
  switch (mark) {
    case Mark::Chosen:
      button.setBorderColor(primary.withAlpha(0.7));
      break;
    case Mark::Unchosen:
      button.setBorderColor(Color::white(0.3));
      break;
    case Mark::JustPicked:
      button.setBorderColor(primary.withAlpha(1));
      break;
  }
}

void KPTextSettings::showCategoryControls(int64_t category) {
  std::vector<std::shared_ptr<ui::View>> shown;
  switch (category) {
    case kBasic:
      shown = {opacityLabel_, sliderView(), colorButton_, tileButton_};
      break;
    case kFont:
      shown = {fontCollectionView_, systemFontsButton_};
      break;
    case kSpacing:
      shown = {spaceSlider_, spaceXButton_, spaceYButton_};
      break;
    case kShadow:
      shown = {opacityLabel_, shadowOpacitySlider_, colorButton_, settingsButton_};
      break;
    case kCurve:
      shown = {opacityLabel_, curvatureSlider_};
      break;
    case kOutline:
      shown = {colorButton_, outlineAButton_, outlineBButton_, outlineWidthSlider_};
      break;
    default:
      // An unknown category is logged and leaves the list empty, so showOnly gets no control to
      // show.
      plat::logError("KPTextSettings: no category {}", category);
      break;
  }
  showOnly(shown);
}

void KPTextSettings::syncControls() {
  // The outline style is worked out again because the store may have changed since the panel was
  // filled. The chosen spacing direction is not in the store and stays as it was.
  mOutlineASelected = store()->textToolOutlineWidth() <= 0;
  updateSlider();
}

void KPTextSettings::updateSlider() {
  // The base runs this once before the row's controls are set up.
  if (!mLoaded) return;
  hideExtendedSettings();
  const auto values = store();
  // Both flags are cleared for every category before the switch; only the spacing category sets
  // one again, through updateSpacingUI.
  values->setTextToolKeepWidthConstant(false);
  values->setTextToolKeepHeightConstant(false);
  showCategoryControls(mCurrentCatagory);
  switch (mCurrentCatagory) {
    case kBasic:
      refreshBasic();
      break;
    case kFont:
      refreshFont();
      break;
    case kSpacing:
      updateSpacingUI();
      break;
    case kShadow:
      refreshShadow();
      break;
    case kCurve:
      opacityLabel_->setText(L("Curvature"));
      curvatureSlider_->setValue(values->textToolCurvature() * 0.5f + 0.5f);
      break;
    case kOutline:
      refreshOutline();
      break;
    default:
      break;
  }
}

void KPTextSettings::refreshBasic() {
  const auto values = store();
  opacityLabel_->setText(L("Opacity"));
  sliderView()->setValue(static_cast<float>(values->textToolTextOpacity()));
  // Kept as the colour the picker starts from when color() opens it.
  mPickedTextColor = rememberedColor(values->textToolColor());
  showButtonColor(values->textToolColor());
  // An index of 0 or more means the text is filled with a tile, and the tile button is then marked
  // instead of the colour.
  const bool tiled = values->textTileTextureIndex() >= 0;
  markButton(*colorButton_, tiled ? Mark::Unchosen : Mark::Chosen);
  markButton(*tileButton_, tiled ? Mark::Chosen : Mark::Unchosen);
  updateTileTextureButton();
}

void KPTextSettings::refreshFont() {
  const auto values = store();
  // The old selection goes first, so that no grid font stays selected when a system font is in
  // use.
  for (const auto& path : fontCollectionView_->indexPathsForSelectedItems())
    fontCollectionView_->deselectItemAtIndexPathAnimated(path, false);
  if (!values->textToolUsingCustomFont()) {
    markButton(*systemFontsButton_, Mark::Chosen);
    return;
  }
  markButton(*systemFontsButton_, Mark::Unchosen);
  // With no custom fonts, even the fallback to the first item would point at a cell that does not
  // exist.
  if (mCustomFontNames.empty()) return;
  // A name missing from the list counts as the first font.
  const auto found = mCustomFontIndex.find(values->textToolFont());
  const int64_t index = found == mCustomFontIndex.end() ? 0 : found->second;
  fontCollectionView_->selectItemAtIndexPathAnimatedScrollPosition(
      ui::IndexPath::forItemInSection(index, 0), false, ui::ScrollPositionCenteredHorizontally);
}

void KPTextSettings::refreshShadow() {
  const auto values = store();
  opacityLabel_->setText(L("Shadow opacity"));
  shadowOpacitySlider_->setValue(values->textToolShadowOpacity());
  mPickedShadowColor = rememberedColor(values->textToolShadowColor());
  showButtonColor(values->textToolShadowColor());
}

void KPTextSettings::refreshOutline() {
  const auto values = store();
  updateOutlineUI();
  outlineWidthSlider_->setValue(std::fabs(values->textToolOutlineWidth() / kOutlineScale));
  mPickedOutlineColor = rememberedColor(values->textToolOutlineColor());
  showButtonColor(values->textToolOutlineColor());
}

void KPTextSettings::updateSpacingUI() {
  const auto values = store();
  markButton(*spaceXButton_, mSpaceXSelected ? Mark::Chosen : Mark::Unchosen);
  markButton(*spaceYButton_, mSpaceXSelected ? Mark::Unchosen : Mark::Chosen);
  // The snap point of the other direction is removed first and the new one set last, so the value
  // goes in while no snap point is in place.
  spaceSlider_->unsetSnap();
  spaceSlider_->setValue(mSpaceXSelected ? values->textToolSpacingX() : values->textToolSpacingY());
  spaceSlider_->setSnapAt(mSpaceXSelected ? kSpacingXSnap : kSpacingYSnap);
  // Letter spacing asks for a constant height and line spacing for a constant width. This only
  // switches a flag on; clearing the other is left to the callers.
  if (mSpaceXSelected)
    values->setTextToolKeepHeightConstant(true);
  else
    values->setTextToolKeepWidthConstant(true);
}

void KPTextSettings::updateOutlineUI() {
  markButton(*outlineAButton_, mOutlineASelected ? Mark::Chosen : Mark::Unchosen);
  markButton(*outlineBButton_, mOutlineASelected ? Mark::Unchosen : Mark::Chosen);
}

void KPTextSettings::updateTileTextureButton() {
  const int32_t index = store()->textTileTextureIndex();
  // Tile images are numbered from 1 and indices from 0, so index 4 loads "tile5". Without a tile,
  // at -1, the button shows the first one.
  const std::string name = "tile" + std::to_string(index < 0 ? 1 : index + 1);
  const auto tile = oZUtility::imageNamed(name);
  const plat::Size size = tileButton_->bounds().size;
  // The button may still have no size, so each side is at least one pixel.
  auto context =
      plat::graphics::BitmapContext::create(std::max(1, int(size.width)), std::max(1, int(size.height)));
  // On failure the button keeps the picture it had.
  if (!tile || !context) {
    plat::logError("The tile button cannot show \"{}\"", name);
    return;
  }
  context->setFillPattern(*tile);
  // Filling the whole area with the pattern shows the tile as it repeats, at the size of the
  // button.
  context->fillRect({0, 0, size.width, size.height});
  tileButton_->setBackgroundImageForState(context->makeImage(), ui::ControlStateNormal);
}

// ---- Sliders ----

void KPTextSettings::updateSettings() {
  const auto values = store();
  const oZSlider* moved = movingSlider();
  if (moved == sliderView().get()) {
    // Opacity is kept in two places, the text's placement and a value of its own, and both must
    // agree. The placement is read, changed and written back so that its other fields survive.
    oZBlendInfo placement = values->textToolTextBlendInfo();
    placement.alpha = sliderView()->value();
    values->setTextToolTextBlendInfo(placement);
    values->setTextToolTextOpacity(sliderView()->value());
  } else if (moved == spaceSlider_.get()) {
    // One slider serves both spacings; the selected direction decides which is written.
    mSpaceXSelected ? values->setTextToolSpacingX(spaceSlider_->value())
                    : values->setTextToolSpacingY(spaceSlider_->value());
  } else if (moved == shadowOpacitySlider_.get()) {
    values->setTextToolShadowOpacity(shadowOpacitySlider_->value());
  } else if (moved == curvatureSlider_.get()) {
    // Turns the slider's 0 to 1 back into -1 to 1: 0.75 is stored as 0.5.
    values->setTextToolCurvature((curvatureSlider_->value() - 0.5f) * 2);
  } else if (moved == outlineWidthSlider_.get()) {
    writeOutlineWidth(kLeastHollowFromSlider);
  } else {
    plat::logError("KPTextSettings: a change came from no slider of the panel");
  }
  if (auto host = delegate()) host->toolSettingsParamsChanging();
}

void KPTextSettings::writeOutlineWidth(float leastHollow) {
  const float v = outlineWidthSlider_->value();
  // Filled widths are stored as negative and hollow ones as positive, so at slider 0.5 the width
  // is minus or plus half of kOutlineScale, unless the hollow floor is higher. A stored 0 reads
  // back as filled, which is why the hollow branch takes a floor from its caller.
  store()->setTextToolOutlineWidth(mOutlineASelected ? (v > 0 ? -kOutlineScale * v : 0.0f)
                                                     : std::max(kOutlineScale * v, leastHollow));
}

// ---- Buttons ----

void KPTextSettings::spaceX() {
  mSpaceXSelected = true;
  updateSpacingUI();
  // updateSpacingUI switches on the height flag but does not clear the width flag that spaceY may
  // have left, so both are written here.
  store()->setTextToolKeepWidthConstant(false);
  store()->setTextToolKeepHeightConstant(true);
}

void KPTextSettings::spaceY() {
  mSpaceXSelected = false;
  updateSpacingUI();
  // The counterpart of spaceX: the height flag from the other direction has to be cleared here.
  store()->setTextToolKeepWidthConstant(true);
  store()->setTextToolKeepHeightConstant(false);
}

void KPTextSettings::outlineA() {
  mOutlineASelected = true;
  updateOutlineUI();
  // The floor is used only for hollow text, so its value does not matter here.
  writeOutlineWidth(0);
  if (auto host = delegate()) host->toolSettingsParamsChanged();
}

void KPTextSettings::outlineB() {
  mOutlineASelected = false;
  updateOutlineUI();
  // Even with the slider at 0, pressing this button stores at least its own floor, which differs
  // in name and purpose from the one used while sliding.
  writeOutlineWidth(kLeastHollowFromButton);
  if (auto host = delegate()) host->toolSettingsParamsChanged();
}

void KPTextSettings::tellChanged() {
  // The flag has to be in the store before the delegate is told, so that whoever reacts can
  // already read it.
  store()->setFinalChange(true);
  if (auto host = delegate()) host->toolSettingsParamsChanged();
}

// ---- Colours and tiles ----

void KPTextSettings::color() {
  // A second tap while the picker is open changes nothing.
  if (colorPicker()) return;
  hideExtendedSettings();
  const oZRGBAColor* start = nullptr;
  // The one colour button serves three categories, each with its own remembered start colour. In
  // the others there is nothing to pick, so the button is made transparent and no picker opens.
  switch (mCurrentCatagory) {
    case kBasic:
      start = &mPickedTextColor;
      break;
    case kShadow:
      start = &mPickedShadowColor;
      break;
    case kOutline:
      start = &mPickedOutlineColor;
      break;
    default:
      colorButton_->setAlpha(0);
      return;
  }
  openPicker(*start);
}

void KPTextSettings::takePickedColor(const oZRGBAColor& picked, bool final) {
  const auto values = store();
  const Color color = colorOfBytes(picked);
  showButtonColor(color);
  switch (mCurrentCatagory) {
    case kBasic:
      mPickedTextColor = picked;
      // A plain colour replaces the tile: -1 is what refreshBasic and updateTileTextureButton read
      // as no tile.
      values->setTextTileTextureIndex(-1);
      markButton(*colorButton_, Mark::JustPicked);
      markButton(*tileButton_, Mark::Unchosen);
      values->setTextToolColor(color);
      break;
    case kShadow:
      // Live steps reach the store, but only the final colour becomes the next start colour of the
      // picker.
      if (final) mPickedShadowColor = picked;
      values->setTextToolShadowColor(color);
      break;
    case kOutline:
      mPickedOutlineColor = picked;
      values->setTextToolOutlineColor(color);
      break;
    default:
      plat::logError("KPTextSettings: a colour came in category {}", mCurrentCatagory);
      // Leaves before the delegate is told, as nothing was stored.
      return;
  }
  if (final) {
    tellChanged();
  } else if (auto host = delegate()) {
    host->toolSettingsParamsChanging();
  }
  // Only the text's own colour also asks for a new rendering directly; the other two rely on the
  // delegate call above.
  if (mCurrentCatagory != kBasic) return;
  if (const auto geometry = KPDataUIInterface::getDataUIInterface()) geometry->setNeedsRender(true);
}

void KPTextSettings::tileTexture() {
  hideExtendedSettings();
  // The picker is made on first use and kept, so later taps show the same one again.
  if (!mTilleTexturePicker) {
    mTilleTexturePicker = ui::ViewController::make<KPTileTexturePicker>();
    // This pointer shares ownership with the panel while pointing at its delegate base, so no
    // second owner of the same object is created.
    mTilleTexturePicker->setDelegate(
        std::shared_ptr<KPTileTextureDelegate>(self(), static_cast<KPTileTextureDelegate*>(this)));
  }
  mTilleTexturePicker->showColorPickerAbove(static_cast<int>(view()->frame().size.height));
}

void KPTextSettings::tileSelected(int32_t index) {
  // Stored first because updateTileTextureButton reads the index from the store.
  store()->setTextTileTextureIndex(index);
  updateTileTextureButton();
  markButton(*tileButton_, Mark::JustPicked);
  markButton(*colorButton_, Mark::Unchosen);
  if (auto host = delegate()) host->toolSettingsParamsChanged();
}

// ---- Fonts ----

std::string KPTextSettings::fontCaption(int64_t position) {
  char caption[32];
  // The number is padded to two places: 7 gives "FN 7" and 12 gives "FN12". The buffer has room
  // for the longest value a long can hold.
  std::snprintf(caption, sizeof caption, "FN%2ld", static_cast<long>(position));
  return caption;
}

void KPTextSettings::fillGridCell(ui::CollectionViewCell& cell, int64_t item) {
  auto* const textCell = dynamic_cast<KPTextCell*>(&cell);
  if (!textCell) {
    plat::logError("KPTextSettings: the font grid made a cell that is no text cell");
    return;
  }
  // The item has to be a valid place in mCustomFontNames, as it is not checked here. The sample is
  // set in the font itself, and the caption below counts from 1.
  textCell->textLabel()->setFont(plat::graphics::Font::namedOrSystem(mCustomFontNames[size_t(item)], 20));
  textCell->textLabel()->setText("Abc");
  textCell->nameLabel()->setText(fontCaption(item + 1));
}

void KPTextSettings::gridItemSelected(int64_t item) {
  markButton(*systemFontsButton_, Mark::Unchosen);
  store()->setTextToolFont(mCustomFontNames[size_t(item)]);
  // This flag tells refreshFont to look the stored name up in the grid; without it the system
  // button would be marked.
  store()->setTextToolUsingCustomFont(true);
  tellChanged();
}

void KPTextSettings::systemFonts() {
  // This platform's font picker is always at hand.
  systemFontNew();
}

void KPTextSettings::systemFontNew() {
  const auto top = oZUtility::topMostController();
  if (!top) {
    plat::logWarning("The system font picker has no screen to show on");
    return;
  }
  // The member holds the picker while it is on screen; both the pick and the cancel callback let
  // it go.
  systemFontPicker_ = ui::ViewController::make<ui::FontPickerViewController>();
  systemFontPicker_->setDelegate(std::shared_ptr<ui::FontPickerViewControllerDelegate>(
      self(), static_cast<ui::FontPickerViewControllerDelegate*>(this)));
  top->presentViewControllerAnimatedCompletion(systemFontPicker_, true);
}

void KPTextSettings::fontPickerViewControllerDidPickFont(ui::FontPickerViewController& picker,
                                                         const std::string& family) {
  // Dismissed before the reset, since the member may hold the last reference and the picker must
  // not be used after that.
  picker.dismissViewControllerAnimatedCompletion(true);
  systemFontPicker_.reset();
  store()->setTextToolFont(postScriptNameOfFamily(family));
  store()->setTextToolUsingCustomFont(false);
  store()->setFinalChange(true);
  // Marks the system button and clears the grid's selection from the values just stored, before
  // the delegate hears of the change.
  syncControls();
  if (auto host = delegate()) host->toolSettingsParamsChanged();
}

void KPTextSettings::fontPickerViewControllerDidCancel(ui::FontPickerViewController& picker) {
  picker.dismissViewControllerAnimatedCompletion(true);
  systemFontPicker_.reset();
}

void KPTextSettings::systemFontOld() {
  const auto top = oZUtility::topMostController();
  // Without a screen there is nowhere to put the list, and if one is already open no second one is
  // added.
  if (!top || mFontPickerViewController) return;
  const auto values = store();
  mFontPickerViewController = ui::ViewController::make<oZFontPickerViewController>();
  // A custom font is not passed on as the current one; the list then starts with none.
  mFontPickerViewController->setCurrentFont(
      values->textToolUsingCustomFont() ? std::nullopt : std::optional<std::string>(values->textToolFont()));
  mFontPickerViewController->setSimplistic(false);
  mFontPickerViewController->setDelegate(
      std::shared_ptr<oZFontPickerDelegate>(self(), static_cast<oZFontPickerDelegate*>(this)));
  const plat::Size size = mFontPickerViewController->getSize();
  const auto& screen = top->view();
  const Rect panel = view()->convertRectToView(view()->bounds(), screen.get());
  const double screenHeight = screen->bounds().size.height;
  // The list hangs below the panel and is pushed up if it would pass the bottom margin. With a
  // screen of 800, a margin of 20 and a list of 400, a panel ending at 300 leaves it at 300, while
  // one ending at 500 moves it to 360.
  double y = std::max(panel.maxY(), kFontListMargin);
  if (y + size.height > screenHeight - kFontListMargin) y = screenHeight - kFontListMargin - size.height;
  const auto card = mFontPickerViewController->view();
  // The frame is set before the scaling, so it describes the full size; the animation then grows
  // the card from nine tenths to that size.
  card->setFrame({panel.midX() - size.width / 2, y, size.width, size.height});
  card->setTransform(plat::AffineTransform::scaling(0.9, 0.9));
  card->setAlpha(0);
  screen->addSubview(card);
  ui::ViewAnimator::animateWithDuration(kFontListAnimation, [card] {
    card->setTransform(plat::AffineTransform::identity());
    card->setAlpha(1);
  });
}

void KPTextSettings::closeFontList() {
  // Emptying the member first makes a second call return at once and lets a new list open while
  // the old one fades.
  const auto picker = std::exchange(mFontPickerViewController, nullptr);
  if (!picker) return;
  const auto card = picker->view();
  ui::ViewAnimator::animateWithDuration(
      kFontListAnimation,
      [card] {
        card->setTransform(plat::AffineTransform::scaling(0.9, 0.9));
        card->setAlpha(0);
      },
      [picker, card](bool) {
        card->removeFromSuperview();
        picker->cleanup();
      });
}

void KPTextSettings::fontPickedFontName(oZFontPickerViewController&, const std::string& fontName) {
  closeFontList();
  // The list delivers a font name that is stored as it is, whereas the system picker delivers a
  // family that must first be turned into one.
  store()->setTextToolFont(fontName);
  store()->setTextToolUsingCustomFont(false);
  store()->setFinalChange(true);
  syncControls();
  if (auto host = delegate()) host->toolSettingsParamsChanged();
}

void KPTextSettings::fontPickerClosed(oZFontPickerViewController&) {
  closeFontList();
}
