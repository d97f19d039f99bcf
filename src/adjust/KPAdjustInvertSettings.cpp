/*
 * Lays four check buttons over the slider's row and keeps the adjustment's three channel flags in
 * step with them. The buttons hold the working state: a tap first settles the buttons that depend
 * on it, then writeChannels copies the three channel buttons into the adjustment and tells the
 * delegate. The flags are read back into the buttons when the view loads.
 */
#include "adjust/KPAdjustInvertSettings.h"

#include "adjust/KPLayerAdjustInvert.h"
#include "features/KPToolSettingsDelegate.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZCheckButtonView.h"
#include "uikit/oZSlider.h"

using plat::graphics::Color;

namespace {

constexpr std::array<const char*, 3> kNames{"Red", "Green", "Blue"};
constexpr std::array<Color, 3> kTints{Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0.26, 0.56, 1, 1}};
constexpr std::array<bool KPLayerAdjustInvert::*, 3> kFlags{
    &KPLayerAdjustInvert::invertRed, &KPLayerAdjustInvert::invertGreen, &KPLayerAdjustInvert::invertBlue};

}  // namespace

// The base view has to be loaded first, because its slider's frame is cut into four equal cells: a
// row 400 points wide gives buttons 100 wide at offsets 0, 100, 200 and 300.
void KPAdjustInvertSettings::loadView() {
  KPToolSettings::loadView();
  const plat::Rect row = sliderView()->frame();
  const double width = row.size.width / 4;
  for (size_t k = 0; k < 4; ++k) {
    auto button = plat::ui::View::make<oZCheckButtonView>(
        plat::Rect{row.origin.x + width * double(k), row.origin.y, width, row.size.height});
    button->setAutoresizingMask(plat::ui::AutoresizingFlexibleLeftMargin |
                                plat::ui::AutoresizingFlexibleRightMargin);
    view()->addSubview(button);
    (k < 3 ? channelButtons_[k] : allButton_) = button;
  }
}

void KPAdjustInvertSettings::viewDidLoad() {
  KPToolSettings::viewDidLoad();
  const auto* invert = dynamic_cast<const KPLayerAdjustInvert*>(adjust().get());
  // The panel owns the buttons, so a strong reference captured in their handlers would form an
  // ownership cycle. A tap after the panel is gone fails the lock and does nothing.
  const std::weak_ptr<KPAdjustInvertSettings> weakSelf =
      std::static_pointer_cast<KPAdjustInvertSettings>(shared_from_this());
  bool any = false;
  for (size_t k = 0; k < 3; ++k) {
    channelButtons_[k]->tintButtonColor(kTints[k]);
    channelButtons_[k]->setCheckButtonNameCallbackHandler(
        L(kNames[k]),
        [weakSelf](oZCheckButtonView&) {
          if (const auto self = weakSelf.lock()) self->invertColors();
        },
        shared_from_this());
    const bool on = invert && invert->*kFlags[k];
    channelButtons_[k]->setChecked(on);
    any = any || on;
  }
  allButton_->setCheckButtonNameCallbackHandler(
      L("All"),
      [weakSelf](oZCheckButtonView&) {
        if (const auto self = weakSelf.lock()) self->invertAll();
      },
      shared_from_this());
  allButton_->setChecked(any);
  // The slider only lent its frame to the buttons; it stays in the view tree, invisible.
  sliderView()->setAlpha(0);
}

std::optional<std::vector<std::string>> KPAdjustInvertSettings::getSettingNames() {
  return std::vector<std::string>{L("Invert Channel")};
}

// With an adjustment of another kind no flag is written, but the delegate is still told.
void KPAdjustInvertSettings::writeChannels() {
  if (auto* invert = dynamic_cast<KPLayerAdjustInvert*>(adjust().get()))
    for (size_t k = 0; k < 3; ++k) invert->*kFlags[k] = channelButtons_[k]->checked();
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}

void KPAdjustInvertSettings::invertColors() {
  bool all = true;
  for (const auto& button : channelButtons_) all = all && button->checked();
  allButton_->setChecked(all);
  writeChannels();
}

void KPAdjustInvertSettings::invertAll() {
  // The channel buttons must change before the write, since writeChannels reads them and not
  // "All".
  for (const auto& button : channelButtons_) button->setChecked(allButton_->checked());
  writeChannels();
}
