/*
 * Builds the hue and saturation sliders and a row of four check boxes, and keeps the boxes and the
 * current filter in agreement. Filter values flow to the boxes in updateSliders; a toggle flows
 * back through invertColors or invertAll, which first settle the other boxes and then let
 * writeInversion store the channels and announce the change.
 */
#include "effects/stylise/oZHSISettings.h"

#include "effects/stylise/KPActiveFilterRecord.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "uikit/oZCheckButtonView.h"

using Record = KPActiveFilterRecord;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {
constexpr double kSide = 12;
constexpr double kBoxHeight = 30;
constexpr double kLabelHeight = 16;
constexpr Color kChannelTints[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0.26, 0.56, 1.0, 1}};
constexpr const char* kChannelNames[3] = {"Red", "Green", "Blue"};
}  // namespace

void oZHSISettings::viewDidLoad() {
  oZFilterSettings::viewDidLoad();
  // The sliders run from 0 to 1, so the getters and setters convert both ways. A hue of 0.5
  // becomes (0.5 + 1) / 2 = 0.75, shown as (0.75 - 0.5) * 360 = 90; a saturation of 1 becomes 0.5,
  // shown as 0.
  addSliderRows({
      {"Hue", nullptr, 360, -0.5f, [](const Record& r) { return (r.hue() + 1) * 0.5f; },
       [](Record& r, float v) { r.setHue(2 * v - 1); }},
      {"Saturation", nullptr, 200, -0.5f, [](const Record& r) { return r.saturation() * 0.5f; },
       [](Record& r, float v) { r.setSaturation(2 * v); }},
  });
  const double y = 2 + 2 * kRowHeight;
  const double width = getSize().width - 2 * kSide;
  addLabel("Invert Colors", {kSide, y, width, kLabelHeight});
  // Four equal boxes share the inner width: (320 - 24) / 4 = 74 each.
  const double boxWidth = width / 4;
  const auto self = std::static_pointer_cast<oZHSISettings>(shared_from_this());
  // The panel owns the boxes and they hold the callbacks, so a strong capture would form an
  // ownership cycle.
  const std::weak_ptr<oZHSISettings> weak = self;
  for (int i = 0; i < 4; ++i) {
    auto box = ui::View::make<oZCheckButtonView>(
        plat::Rect{kSide + boxWidth * i, y + kLabelHeight, boxWidth, kBoxHeight});
    box->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin);
    view()->addSubview(box);
    if (i < 3) {
      box->tintButtonColor(kChannelTints[i]);
      box->setCheckButtonNameCallbackHandler(
          L(kChannelNames[i]),
          [weak](oZCheckButtonView&) {
            if (const auto panel = weak.lock()) panel->invertColors();
          },
          self);
      channelButtons_[size_t(i)] = box;
    } else {
      box->setCheckButtonNameCallbackHandler(
          L("All"),
          [weak](oZCheckButtonView&) {
            if (const auto panel = weak.lock()) panel->invertAll();
          },
          self);
      invertAllCheckButton_ = box;
    }
  }
  updateSliders();
}

void oZHSISettings::updateSliders() {
  oZFilterSettings::updateSliders();
  // The "All" box is created last, so once it exists the three channel boxes do too.
  if (!mCurrentFilter || !invertAllCheckButton_) return;
  const bool flags[3] = {mCurrentFilter->invertRed(), mCurrentFilter->invertGreen(),
                         mCurrentFilter->invertBlue()};
  for (size_t i = 0; i < 3; ++i) channelButtons_[i]->setChecked(flags[i]);
  invertAllCheckButton_->setChecked(flags[0] && flags[1] && flags[2]);
}

// Reads the channel boxes, not "All", so callers must have set them before. The filter has no
// separate flag for "All"; it is derived from the three channels.
void oZHSISettings::writeInversion() {
  if (mCurrentFilter) {
    mCurrentFilter->setInvertRed(channelButtons_[0]->checked());
    mCurrentFilter->setInvertGreen(channelButtons_[1]->checked());
    mCurrentFilter->setInvertBlue(channelButtons_[2]->checked());
  }
  tellChanging();
  tellChanged();
}

void oZHSISettings::invertColors() {
  // With red and green checked, checking blue also checks "All"; clearing any one of them clears
  // it.
  bool all = true;
  for (const auto& box : channelButtons_) all = all && box->checked();
  invertAllCheckButton_->setChecked(all);
  writeInversion();
}

void oZHSISettings::invertAll() {
  // Clearing "All" clears all three channels, whatever mixture was set before.
  for (const auto& box : channelButtons_) box->setChecked(invertAllCheckButton_->checked());
  writeInversion();
}
