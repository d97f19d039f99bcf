/*
 * Builds the rows that the tool panels share and ties their controls to the panel. create() forces
 * the view to load, and the add functions then place controls into view() and route their events
 * back to the panel. From there sendParamsChanged() reaches the host, while fadeAllBut() and
 * unfade() reach the container. Both are held weakly, so these calls do nothing while no host or
 * container is set, as during loading.
 */
#include "maskscreens/oZMaskSettings.h"

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "masks/KPMaskSettings.h"
#include "maskscreens/oZMaskSettingsContainer.h"
#include "maskscreens/oZMaskSettingsDelegate.h"
#include "maskscreens/oZMaskToolTable.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "uikit/oZCheckButtonView.h"
#include "uikit/oZSlider.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::View;
namespace ui = plat::ui;

namespace {
// With a panel width of 375 a caption spans 8 to 120, its control starts at 126 and is 241 wide,
// and a full row is 359 wide.
constexpr double kMargin = 8;
constexpr double kCaptionWidth = 112;
constexpr double kGap = 6;
}  // namespace

std::shared_ptr<oZMaskSettings> oZMaskSettings::create(std::string_view className) {
  // An unknown name gives null here, so callers must check the result before they use the panel.
  auto panel = oZMakeMaskSettingsPanel(className);
  if (!panel) {
    plat::logError("oZMaskSettings: no settings panel is named \"{}\"", className);
    return nullptr;
  }
  // Asking for the root view loads the panel now, before any delegate is set.
  panel->view()->setBackgroundColor(Color::clear());
  return panel;
}

void oZMaskSettings::loadView() {
  auto root = View::make<View>(Rect{{0, 0}, kPanelSize});
  root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  // The root has to be set before a subclass adds rows, because the add functions put their views
  // into view().
  setView(root);
}

std::shared_ptr<KPMaskSettings> oZMaskSettings::settings() {
  return oZAppData::getAppData()->maskSettings();
}

Rect oZMaskSettings::captionFrame(double y, double height) {
  return {kMargin, y, kCaptionWidth, height};
}

// The width is what remains of kPanelSize after the caption, the gap and both margins. It is
// computed for the build size, and the flexible width mask of the controls takes up the rest when
// the panel is wider.
Rect oZMaskSettings::controlFrame(double y, double height) {
  const double x = kMargin + kCaptionWidth + kGap;
  return {x, y, kPanelSize.width - x - kMargin, height};
}

Rect oZMaskSettings::fullRowFrame(double y, double height) {
  return {kMargin, y, kPanelSize.width - 2 * kMargin, height};
}

std::shared_ptr<ui::Label> oZMaskSettings::addLabel(const std::string& text, Rect frame) {
  auto label = View::make<ui::Label>(frame);
  label->setText(text);
  label->setFont(plat::graphics::Font::namedOrSystem("Verdana", 13));
  label->setTextColor(Color::white(0.9));
  // Long, for instance translated, captions shrink to fit the fixed caption width, down to half
  // the font size: 13 points may become 6.5.
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(0.5);
  label->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin);
  view()->addSubview(label);
  return label;
}

// Starts from addLabel(), which has already put the label into the view, and then overrides its
// layout: zero lines means no line limit, and the flexible width replaces the fixed one with a
// flexible right margin.
std::shared_ptr<ui::Label> oZMaskSettings::addTip(const std::string& text, Rect frame) {
  auto label = addLabel(text, frame);
  label->setNumberOfLines(0);
  label->setTextAlignment(plat::graphics::TextAlignment::Center);
  label->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  return label;
}

std::shared_ptr<oZSlider> oZMaskSettings::addSlider(Rect frame, float value) {
  auto slider = View::make<oZSlider>(frame);
  slider->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  // shared_from_this() yields a ViewController pointer, which does not convert to the unrelated
  // delegate base. This constructor shares the panel's ownership count but points at its
  // oZSliderDelegate part. The panel must already be owned by a shared_ptr, so the add functions
  // cannot be called from a constructor.
  slider->setDelegate(
      std::shared_ptr<oZSliderDelegate>(shared_from_this(), static_cast<oZSliderDelegate*>(this)));
  slider->setMinValueMaxScaleBias(0, 1, 100, 0);
  slider->setValue(value);
  view()->addSubview(slider);
  return slider;
}

std::shared_ptr<oZSegmentedControl> oZMaskSettings::addSegment(std::vector<oZSegmentedControl::Item> items,
                                                               Rect frame, uint32_t selected) {
  auto segment = View::make<oZSegmentedControl>(std::move(items), frame, false);
  segment->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  // Same construction as in addSlider(), here pointing at the segmented control's delegate base.
  segment->setDelegate(std::shared_ptr<oZSegmentedControlDelegate>(
      shared_from_this(), static_cast<oZSegmentedControlDelegate*>(this)));
  segment->setSelectedSegmentIndex(selected);
  view()->addSubview(segment);
  return segment;
}

std::shared_ptr<oZSegmentedControl> oZMaskSettings::addImageSegment(const std::vector<std::string>& names,
                                                                    Rect frame, uint32_t selected) {
  std::vector<oZSegmentedControl::Item> items;
  for (const auto& name : names) {
    const auto image = oZUtility::imageNamed(name);
    if (!image) plat::logWarning("oZMaskSettings: no segment image \"{}\"", name);
    // A missing image still adds an empty item, so segment indices keep matching the positions in
    // `names`. If the second of three names is missing, the third is still index 2.
    items.emplace_back(image.value_or(plat::graphics::Image{}));
  }
  return addSegment(std::move(items), frame, selected);
}

std::shared_ptr<oZCheckButtonView> oZMaskSettings::addCheckButton(
    const std::string& name, Rect frame, bool checked, std::function<void(oZMaskSettings&, bool)> toggled) {
  auto button = View::make<oZCheckButtonView>(frame);
  // The panel owns its view and thereby this button, so a strong pointer in the callback would
  // form a cycle and neither would be freed. The callback does nothing once the panel is gone.
  const std::weak_ptr<ViewController> weakSelf = shared_from_this();
  button->setCheckButtonNameCallbackHandler(
      name,
      [weakSelf, toggled](oZCheckButtonView& sender) {
        // The pointer was taken from this very object, so the cast down needs no check. `toggled`
        // receives the panel as an argument, which spares callers from capturing it themselves.
        if (const auto self = std::static_pointer_cast<oZMaskSettings>(weakSelf.lock()))
          toggled(*self, sender.checked());
      },
      shared_from_this());
  button->setChecked(checked);
  view()->addSubview(button);
  return button;
}

std::shared_ptr<ui::Button> oZMaskSettings::addButton(const std::string& title, Rect frame,
                                                      std::function<void(oZMaskSettings&)> action) {
  auto button = View::make<ui::Button>(ui::ButtonType::Custom, frame);
  button->setTitleForState(title, ui::ControlStateNormal);
  button->setTitleColorForState(Color::white(), ui::ControlStateNormal);
  button->setTitleFont(plat::graphics::Font::namedOrSystem("Verdana", 13));
  oZUtility::applyThemeToButton(*button);
  // Weak for the same reason as in addCheckButton(): the button's action must not keep its own
  // panel alive.
  const std::weak_ptr<ViewController> weakSelf = shared_from_this();
  button->addTargetActionForControlEvents(
      this,
      [weakSelf, action](ui::Control&) {
        if (const auto self = std::static_pointer_cast<oZMaskSettings>(weakSelf.lock())) action(*self);
      },
      ui::ControlEventTouchUpInside);
  view()->addSubview(button);
  return button;
}

void oZMaskSettings::sendParamsChanged() {
  if (const auto host = delegate()) host->maskParamsChanged();
}

void oZMaskSettings::fadeAllBut(const std::shared_ptr<View>& view) {
  if (const auto container = parentController()) container->hideAllBut(view);
}

void oZMaskSettings::unfade() {
  if (const auto container = parentController()) container->unhide();
}
